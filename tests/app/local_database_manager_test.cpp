#include "app/local_database_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/app/ldb_fixture.h"

namespace app {
namespace {

using testing::compoundBase;
using testing::scratchFolder;

TEST(LocalDatabaseManager, FindsTheCompoundByItsKeyWithNamesAndStructure) {
    const auto file = scratchFolder("lookup") / "comp.ldb";
    compoundBase(file, {{5, 1, "methane", "метан"}, {7, 3, "propane", "пропан"}});
    const TLocalDatabaseManager manager(file);
    EXPECT_EQ(manager.PhysicalRecordNumber(), 2);

    core::TSimpleMolecule molecule;
    std::string name, russian;
    manager.getData(7, &molecule, name, russian);
    EXPECT_EQ(name, "propane");
    EXPECT_EQ(russian, "пропан");
    EXPECT_EQ(molecule.nAtoms(), 3U);

    manager.getData(6, &molecule, name, russian);
    EXPECT_EQ(name, "");
    EXPECT_EQ(russian, "");
    EXPECT_EQ(molecule.nAtoms(), 0U);
}

// A float32 key cannot tell 16 777 216 from 16 777 217.
TEST(LocalDatabaseManager, KeysAboveSinglePrecisionFindTheirOwnCompound) {
    const auto file = scratchFolder("large-keys") / "comp.ldb";
    compoundBase(file, {{16'777'216, 1, "first", ""}, {16'777'217, 2, "second", ""}});
    const TLocalDatabaseManager manager(file);
    std::string name, russian;
    manager.getData(16'777'217, nullptr, name, russian);
    EXPECT_EQ(name, "second");
    manager.getData(16'777'216, nullptr, name, russian);
    EXPECT_EQ(name, "first");
}

}  // namespace
}  // namespace app
