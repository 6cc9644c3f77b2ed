/*
 * Checks the routines that load the group library from the program folder at run time and forward
 * to its exports. Each test points the program folder at the whole double, the partial one or an
 * empty folder, then calls the routines and compares what comes back. The outcome of loading is
 * kept between calls, a failed one included, so the fixture releases the library before and after
 * each test. Without that, one test's library would answer the next test's calls.
 */
#include "core/groups_library.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "platform/program_folder.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// The test doubles of the library, built beside the tests: the whole one as "libLemtrak.so", and
// one that exports GetGroupIndex alone under the second name the program tries, "Lemtrak.so".
const fs::path kWholeLibraryFolder = GROUPS_DOUBLE_FOLDER;
const fs::path kPartialLibraryFolder = GROUPS_PARTIAL_DOUBLE_FOLDER;

class GroupsLibrary : public ::testing::Test {
protected:
    void SetUp() override { GroupLibraryRelease(); }
    void TearDown() override {
        // The program folder is process-wide too, so it is reset here. The temporary folder goes
        // last, after the library has been released.
        platform::setProgramFolder({});
        GroupLibraryRelease();
        if (!emptyFolder_.empty()) fs::remove_all(emptyFolder_);
    }
    // A program folder without the library.
    fs::path emptyFolder() {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        emptyFolder_ = fs::temp_directory_path() / ("groups_library_test_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left under the same name, since a leftover library
        // file would make the folder count as complete.
        fs::remove_all(emptyFolder_);
        fs::create_directories(emptyFolder_);
        return emptyFolder_;
    }

private:
    fs::path emptyFolder_;
};

// What every routine gives when there is no group data; buffers start dirty to see them cleared.
void expectNoGroupData(int group) {
    TGroupFormula counts;
    counts.fill(7);
    GroupLibraryGetMWFormula(group, counts);
    EXPECT_EQ(counts, TGroupFormula{});
    int atoms = 9, bonds = 9;
    std::array<TSingleBond, kGroupMaxBonds> bondRecords{};
    std::array<TSingleAtom, kGroupMaxAtoms> atomRecords{};
    GroupLibraryGetMolecule(group, atoms, bonds, bondRecords, atomRecords);
    EXPECT_EQ(atoms, 0);
    EXPECT_EQ(bonds, 0);
    EXPECT_EQ(GroupLibraryGetNames(), "");
    EXPECT_EQ(GroupLibraryGetSingleName(group, 0), "");
}

TEST_F(GroupsLibrary, WithoutTheLibraryEveryRoutineGivesNoGroupData) {
    platform::setProgramFolder(emptyFolder());
    expectNoGroupData(1);
    // Without a library the index is 0, while a loaded library answers -1 for a name it does not
    // know.
    EXPECT_EQ(GroupLibraryGetIndex("Me"), 0);
}

TEST_F(GroupsLibrary, AMissingLibraryIsLookedForOnceUntilReleased) {
    const fs::path folder = emptyFolder();
    platform::setProgramFolder(folder);
    EXPECT_EQ(GroupLibraryGetIndex("Me"), 0);
    // The file now exists, but the failed search is remembered, so the next call still gives 0.
    // Only the release leads to a new search.
    fs::copy_file(kWholeLibraryFolder / "libLemtrak.so", folder / "libLemtrak.so");
    EXPECT_EQ(GroupLibraryGetIndex("Me"), 0);
    GroupLibraryRelease();
    EXPECT_EQ(GroupLibraryGetIndex("Me"), 1);
}

TEST_F(GroupsLibrary, ForwardsToTheExports) {
    platform::setProgramFolder(kWholeLibraryFolder);

    TGroupFormula counts;
    counts.fill(7);
    GroupLibraryGetMWFormula(2, counts);
    TGroupFormula phenyl{};
    // Slots are indexed by atomic number minus one: C6H5 has 6 in slot 5 and 5 in slot 0.
    phenyl[6 - 1] = 6;
    phenyl[1 - 1] = 5;
    EXPECT_EQ(counts, phenyl);

    int atoms = 0, bonds = 0;
    std::array<TSingleBond, kGroupMaxBonds> bondRecords{};
    std::array<TSingleAtom, kGroupMaxAtoms> atomRecords{};
    GroupLibraryGetMolecule(2, atoms, bonds, bondRecords, atomRecords);
    EXPECT_EQ(atoms, 6);
    EXPECT_EQ(bonds, 5);
    // Looks at the last filled records, index 5 of 6 atoms and 4 of 5 bonds, where a wrong record
    // size would show.
    EXPECT_EQ(atomRecords[5].NA, 6);
    EXPECT_EQ(bondRecords[4].AT[1], 6);

    // Names cross the boundary in Windows-1251 and come back as UTF-8.
    EXPECT_EQ(GroupLibraryGetNames(), "Me\nPh\nФен\nCO2Et\n");
    EXPECT_EQ(GroupLibraryGetSingleName(3, 0), "Фен");
    EXPECT_EQ(GroupLibraryGetSingleName(4, 1), "EtO2C");
    EXPECT_EQ(GroupLibraryGetIndex("Фен"), 3);
    EXPECT_EQ(GroupLibraryGetIndex("CO2Et"), 4);
    EXPECT_EQ(GroupLibraryGetIndex("Xyz"), -1);
}

TEST_F(GroupsLibrary, RefusesCountsAndLengthsPastTheBuffers) {
    platform::setProgramFolder(kWholeLibraryFolder);
    for (const int group : {51, 52, 53}) {  // 51 atoms, 81 bonds, a negative count
        SCOPED_TRACE(group);
        int atoms = 9, bonds = 9;
        std::array<TSingleBond, kGroupMaxBonds> bondRecords{};
        std::array<TSingleAtom, kGroupMaxAtoms> atomRecords{};
        GroupLibraryGetMolecule(group, atoms, bonds, bondRecords, atomRecords);
        EXPECT_EQ(atoms, 0);
        EXPECT_EQ(bonds, 0);
    }
    // An oversized length is cut to the buffer's capacity, and a negative one gives an empty name.
    EXPECT_EQ(GroupLibraryGetSingleName(54, 0), std::string(kGroupNameCapacity, 'x'));  // claims 100000
    EXPECT_EQ(GroupLibraryGetSingleName(55, 0), "");                                    // claims -7
}

TEST_F(GroupsLibrary, AMissingExportGivesNoGroupDataWhileTheOthersWork) {
    platform::setProgramFolder(kPartialLibraryFolder);
    EXPECT_EQ(GroupLibraryGetIndex("Ph"), 2);
    expectNoGroupData(2);
}

}  // namespace
}  // namespace core
