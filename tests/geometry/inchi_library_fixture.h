#pragma once
// Tests that need the real InChI library: it is bound and loaded before each test, and whatever
// binding was registered before the test is registered again after it.
#include <gtest/gtest.h>

#include "core/inchi_requests.h"
#include "geometry/inchi_binding.h"
#include "geometry/test_hooks.h"
#include "platform/program_folder.h"
#include "tests/support/inchi_binding_scope.h"

namespace geometry::testing {

class InChILibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        installInChIBinding();
        ASSERT_TRUE(LoadInChILibrary()) << "the InChI library (libinchi1) is needed for these tests";
    }
    void TearDown() override {
        setInChILibraryNames({});
        platform::setProgramFolder({});
    }

private:
    core::testing::InChIBindingScope previous_{core::inChIBinding()};
};

}  // namespace geometry::testing
