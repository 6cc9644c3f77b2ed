#pragma once
// A fixture for tests that need the groups library: the test double is made the program folder's
// library for each test and released after it, so that no test sees another's binding.
#include <gtest/gtest.h>

#include "core/groups_library.h"
#include "platform/program_folder.h"

namespace core::testing {

class WithGroupsDouble : public ::testing::Test {
protected:
    void SetUp() override {
        GroupLibraryRelease();
        platform::setProgramFolder(GROUPS_DOUBLE_FOLDER);
    }
    void TearDown() override {
        platform::setProgramFolder({});
        GroupLibraryRelease();
    }
};

}  // namespace core::testing
