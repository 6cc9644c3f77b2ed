/*
 * Builds small structure bases in scratch folders, registers them, and compares the resulting
 * entries and binary companion files with expected values. Start-up registration looks for
 * comp.ldb in the program folder, so a test sets that folder before the call, and failures come
 * back in the result instead of as exceptions. Direct registration returns a pointer to a shared
 * entry, or null when there is no file; asking again for the same base returns the same entry with
 * a higher use count. The registry and the program folder outlive a single test, which is why the
 * fixture resets them.
 */
#include "app/structure_base_registry.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "app/local_database_manager.h"
#include "core/common.h"
#include "platform/program_folder.h"
#include "platform/stream.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/system_conditions.h"

namespace app {
namespace {

using testing::compoundBase;
using testing::scratchFolder;

// Every test starts with an empty registry and the program folder pointed at its own folder.
class StructureBaseRegistry : public ::testing::Test {
protected:
    void SetUp() override { ClearStructureBaseRegistry(); }
    void TearDown() override {
        ClearStructureBaseRegistry();
        platform::setProgramFolder({});
    }
};

std::vector<std::byte> plainRecord(core::TSimpleMolecule& molecule) {
    platform::MemoryStream stream;
    molecule.SaveToStream(stream);
    return {stream.data().begin(), stream.data().end()};
}

TEST_F(StructureBaseRegistry, StartUpWritesEveryStructureToCompBin) {
    const auto folder = scratchFolder("registry-start");
    compoundBase(folder / "comp.ldb", {{1, 2, "ethane", ""}, {2, 3, "propane", ""}});
    platform::setProgramFolder(folder);
    const CompoundBaseRegistration result = RegisterCompoundBaseAtStart();
    EXPECT_TRUE(result.registered);
    EXPECT_EQ(result.error, "");

    std::vector<std::byte> expected = plainRecord(*core::testing::chain(2));
    // Taken before the second record is appended, because this is the offset at which the first
    // structure ends.
    const std::size_t firstEnd = expected.size();
    const std::vector<std::byte> second = plainRecord(*core::testing::chain(3));
    expected.insert(expected.end(), second.begin(), second.end());
    // The records lie back to back, with no header or separator, so the whole file equals the two
    // joined.
    EXPECT_EQ(platform::readWholeFile(folder / "comp.bin"), expected);

    // Start-up already holds one use of this base, so registering it again finds that entry and
    // brings the count to 2.
    const StructureBaseEntry* entry = RegisterStructureBase(folder / "comp.ldb", false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->useCount, 2);
    // Each number is the offset just past a structure: the first runs from 0 to firstEnd, the
    // second from firstEnd to the end of the file.
    EXPECT_EQ(entry->structureEnds,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(firstEnd), static_cast<std::int32_t>(expected.size())}));
    // II (integer) and SN, SN-RUS (texts) are kept; the structure field is not a value.
    ASSERT_EQ(entry->fieldNames.Count(), 3);
    // Values run record by record, at record * 3 + field. Index 3 is therefore field 0 of the
    // second record, its II of 2, and index 4 is its SN.
    EXPECT_EQ(entry->values.Count(), 6);
    EXPECT_EQ(entry->values.Strings(3), "2");
    EXPECT_EQ(entry->values.number(3), 2);
    EXPECT_EQ(entry->values.Strings(4), "propane");
}

TEST_F(StructureBaseRegistry, WithoutCompLdbNothingIsRegisteredAndCompBinIsLeftAlone) {
    const auto folder = scratchFolder("registry-missing");
    std::ofstream(folder / "comp.bin") << "old";
    platform::setProgramFolder(folder);
    const CompoundBaseRegistration result = RegisterCompoundBaseAtStart();
    EXPECT_FALSE(result.registered);
    // A missing base is no error: registered is false and the message stays empty, unlike the
    // damaged base below.
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(platform::readWholeFile(folder / "comp.bin").size(), 3U);
}

// Nothing reads comp.bin: a folder the program cannot write to, or a damaged base, is reported and
// the program goes on.
TEST_F(StructureBaseRegistry, ADamagedBaseIsReportedNotRaised) {
    const auto folder = scratchFolder("registry-damaged");
    // The length is given because the bytes include zeros; without it the string would end at the
    // first one.
    std::ofstream(folder / "comp.ldb", std::ios::binary) << std::string("\x10\x00\x00\x00\x72\x17\xDE\xFF", 8);
    platform::setProgramFolder(folder);
    // Declared outside the macro, whose statement has a scope of its own, so that the checks below
    // can read it.
    CompoundBaseRegistration result;
    EXPECT_NO_THROW(result = RegisterCompoundBaseAtStart());
    EXPECT_FALSE(result.registered);
    EXPECT_EQ(result.error, "Ошибка в файле: " + (folder / "comp.ldb").string());
    // An empty path here tells the caller that the base failed, not the writing of comp.bin.
    EXPECT_TRUE(result.unwrittenFile.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "comp.bin"));
}

// A "comp.bin" that cannot be written (a folder stands in its place) is told apart from a failure
// of the base: the registration names it.
TEST_F(StructureBaseRegistry, ACompanionFileThatCannotBeWrittenIsNamed) {
    const auto folder = scratchFolder("registry-companion");
    compoundBase(folder / "comp.ldb", {{1, 1, "methane", ""}});
    // The inner folder keeps comp.bin from being empty, so a plain file removal cannot clear it
    // out of the way either.
    std::filesystem::create_directories(folder / "comp.bin" / "in the way");
    platform::setProgramFolder(folder);
    const CompoundBaseRegistration result = RegisterCompoundBaseAtStart();
    EXPECT_FALSE(result.registered);
    EXPECT_EQ(result.unwrittenFile, folder / "comp.bin");
    EXPECT_NE(result.error, "");
}

TEST_F(StructureBaseRegistry, AFolderWithoutWriteAccessIsReportedNotRaised) {
    const auto readOnly = scratchFolder("registry-read-only");
    compoundBase(readOnly / "comp.ldb", {{1, 1, "methane", ""}});
    // The base has to be written before access is taken away. If the folder could not be made
    // read-only the test stops, as it would prove nothing.
    const platform::testing::ReadOnlyPath refusing(readOnly);
    ASSERT_EQ(refusing.failure(), "");
    platform::setProgramFolder(readOnly);
    CompoundBaseRegistration result;
    EXPECT_NO_THROW(result = RegisterCompoundBaseAtStart());
    EXPECT_FALSE(result.registered);
    EXPECT_NE(result.error, "");
    EXPECT_FALSE(std::filesystem::exists(readOnly / "comp.bin"));
}

TEST_F(StructureBaseRegistry, SameBaseInAnotherCaseIsNotReadAgain) {
    const auto folder = scratchFolder("registry-case");
    compoundBase(folder / "comp.ldb", {{1, 1, "methane", ""}});
    const StructureBaseEntry* first = RegisterStructureBase(folder / "comp.ldb", false);
    ASSERT_NE(first, nullptr);
    // On a file system that tells case apart this is a second file, yet the path differs only in
    // case and so leads to the first entry.
    std::filesystem::copy_file(folder / "comp.ldb", folder / "COMP.LDB");
    const StructureBaseEntry* second = RegisterStructureBase(folder / "COMP.LDB", false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->useCount, 2);
    // An absent file and an empty path both give null without an exception.
    EXPECT_EQ(RegisterStructureBase(folder / "absent.ldb", false), nullptr);
    EXPECT_EQ(RegisterStructureBase("", false), nullptr);
}

TEST_F(StructureBaseRegistry, FieldTypesOfALocalDatabase) {
    const auto file = scratchFolder("registry-types") / "types.ldb";
    core::TStringList fields;
    // Of these seven fields four are registered: the structure, OK and MW are left out. W changes
    // from kFieldNumber4 to kFieldNumber, and BF, declared as text, becomes a formula while bf
    // stays text. Both are left empty in the record, so their values do not decide it.
    for (auto [name, type] : std::initializer_list<std::pair<const char*, std::int32_t>>{{"STRUCTURE", kFieldStructure},
                                                                                         {"W", kFieldNumber4},
                                                                                         {"BF", kFieldText},
                                                                                         {"bf", kFieldText},
                                                                                         {"OK", kFieldBoolean},
                                                                                         {"NOTE", kFieldLines},
                                                                                         {"MW", kFieldNumber}})
        fields.Add(name, type);
    {
        // The block releases the manager before the same file is registered and read.
        const auto manager = TLocalDatabaseManager::Create(nullptr, file, &fields);
        const auto record = manager->CreateAllEntry();
        record->SEFromName("W")->SetAsString("2.5");
        record->SEFromName("MW")->SetAsString("16");
        ASSERT_EQ(manager->AppendSingleRecord(*record), 0);
    }
    const StructureBaseEntry* entry = RegisterStructureBase(file, false);
    ASSERT_NE(entry, nullptr);
    std::vector<std::pair<std::string, std::int32_t>> registered;
    for (int i = 0; i < entry->fieldNames.Count(); ++i)
        registered.emplace_back(entry->fieldNames.Strings(i), entry->fieldNames.number(i));
    EXPECT_EQ(registered, (std::vector<std::pair<std::string, std::int32_t>>{
                              {"W", kFieldNumber}, {"BF", kFieldFormula}, {"bf", kFieldText}, {"NOTE", kFieldLines}}));
    ASSERT_EQ(entry->values.Count(), 4);
    EXPECT_EQ(entry->values.Strings(0), "2.50");
    // A kFieldNumber value keeps the bits of a float in its integer slot, so it must be cast back,
    // whereas the integer II above is stored as it is. 2.5 is exact in binary and can be compared
    // for equality.
    EXPECT_EQ(std::bit_cast<float>(entry->values.number(0)), 2.5F);
    // The record was given no structure, yet an empty molecule is still written for it. The
    // companion takes the base's own name and folder.
    EXPECT_EQ(platform::readWholeFile(file.parent_path() / "types.bin"), plainRecord(*std::make_unique<core::TSimpleMolecule>()));
}

TEST_F(StructureBaseRegistry, SdFileItemsAreTypedByTheirValues) {
    const auto file = scratchFolder("registry-sd") / "items.sdf";
    std::string text;
    // Each column settles one type: 12, 15 and 3.5 are numbers; C6H6 and H2O make a formula column
    // despite the empty value between them; the exclamation marks leave the third as text.
    const char* values[][3] = {{"12", "C6H6", "a text!"}, {"15", "", "x!"}, {"3.5", "H2O", "y!"}};
    for (const auto& v : values) {
        text +=
            "\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
            "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";
        // A blank line closes each data item and $$$$ closes the record.
        text += std::string("> <n>\n") + v[0] + "\n\n> <f>\n" + v[1] + "\n\n> <t>\n" + v[2] + "\n\n$$$$\n";
    }
    std::ofstream(file, std::ios::binary) << text;
    const StructureBaseEntry* entry = RegisterStructureBase(file, true);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->fieldNames.Count(), 3);
    EXPECT_EQ(entry->fieldNames.Strings(0), "N");
    EXPECT_EQ(entry->fieldNames.number(0), kFieldNumber);
    EXPECT_EQ(entry->fieldNames.number(1), kFieldFormula);
    EXPECT_EQ(entry->fieldNames.number(2), kFieldText);
    // Three records of three fields make nine, so the empty formula keeps its slot and the
    // positions hold: index 6 is 2 * 3 + 0, the third record's number, and index 2 is the first
    // record's text, stored in upper case.
    ASSERT_EQ(entry->values.Count(), 9);
    EXPECT_EQ(std::bit_cast<float>(entry->values.number(0)), 12.0F);
    EXPECT_EQ(std::bit_cast<float>(entry->values.number(6)), 3.5F);
    EXPECT_EQ(entry->values.Strings(2), "A TEXT!");
    EXPECT_EQ(entry->structureEnds.size(), 3U);
}

}  // namespace
}  // namespace app
