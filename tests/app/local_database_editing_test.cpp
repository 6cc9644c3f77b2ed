/*
 * Changes small bases through a manager and checks the results twice where it matters: through the
 * same manager, whose index has to follow the change, and through a second manager that opens the
 * file afresh. Edits, deletion, header rewriting, copying, searching and appending a ready record
 * block are covered. Record numbers count from 1 and shift down after a deletion, so the expected
 * numbers depend on the order of the steps.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/local_database_manager.h"
#include "platform/errors.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/molecule_builder.h"

namespace app {
namespace {

using testing::compoundBase;
using testing::scratchFolder;

// Lists the records in file order as "SN  II", with two spaces between the values; a missing value
// leaves its side blank, so a record without II ends in the two spaces.
std::vector<std::string> namesInFile(const TLocalDatabaseManager& manager) {
    core::TStringList lines;
    manager.FillRecordNames(lines, {"SN", "II"});
    std::vector<std::string> out;
    for (int i = 0; i < lines.Count(); ++i) out.push_back(lines.Strings(i));
    return out;
}

TEST(LocalDatabaseEditing, EditsAndDeletesKeepTheFileAndItsIndexInStep) {
    const auto file = scratchFolder("editing") / "comp.ldb";
    compoundBase(file, {{1, 1, "a", ""}, {2, 2, "b", ""}, {3, 3, "c", ""}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    // The index is built before the edits, so the later lookups show whether it was updated along
    // with the file.
    manager->SetIndexFields({"SN", "II"});
    const auto record = manager->CreateAllEntry();

    ASSERT_TRUE(manager->ReadRecord(2, *record));
    record->SEFromName("II")->SetLongValue(9);  // same length: written in place
    EXPECT_EQ(manager->EditRecord(2, *record), 0);
    record->SEFromName("SN")->SetStringvalue("longer name");  // another length: the file is rewritten
    EXPECT_EQ(manager->EditRecord(2, *record), 0);
    EXPECT_EQ(manager->EditRecord(3, *record), 4) << "the record was read from another place";
    EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "comp.tmpdata"));
    // The keys are now 1, 9 and 3, the 9 coming from the edit written in place.
    EXPECT_EQ(manager->GetMaxIndexValue("II"), "9");
    EXPECT_EQ(manager->IndexExists("sn", "LONGER NAME", 0), 2);
    // The third argument names a record to leave out: record 2 is the sole holder of 9, so nothing
    // else is found and the answer is 0.
    EXPECT_EQ(manager->IndexExists("II", "9", 2), 0);
    EXPECT_THROW(manager->IndexExists("II", "nine", 0), platform::EConvertError);
    EXPECT_THROW(manager->IndexExists("absent", "1", 0), platform::Exception);

    EXPECT_EQ(manager->DeleteRecord(1), 0);
    EXPECT_EQ(manager->PhysicalRecordNumber(), 2);
    // The remaining records are renumbered: old 2 and 3 become 1 and 2, and the selection follows.
    EXPECT_EQ(manager->Selection(), (std::vector<std::int32_t>{1, 2}));
    // Ordered by II the keys are 3 and 9, so "c" comes first although it is the second record.
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "SN", "II"), "c");
    EXPECT_EQ(namesInFile(*manager), (std::vector<std::string>{"longer name  9", "c  3"}));

    const auto reopened = TLocalDatabaseManager::Create(nullptr, file);
    EXPECT_EQ(namesInFile(*reopened), (std::vector<std::string>{"longer name  9", "c  3"}));
}

TEST(LocalDatabaseEditing, HeaderRewriteKeepsTheRecords) {
    const auto file = scratchFolder("edit-header") / "comp.ldb";
    compoundBase(file, {{1, 1, "a", ""}, {2, 2, "b", ""}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    // Header texts take room by their length, so a new description can shift the record blocks
    // behind it; the reopened base shows they are still found.
    manager->HeaderMan().DBDescription = "Соединения";
    manager->EditHeader();
    const auto reopened = TLocalDatabaseManager::Create(nullptr, file);
    EXPECT_EQ(reopened->PhysicalRecordNumber(), 2);
    EXPECT_EQ(namesInFile(*reopened), (std::vector<std::string>{"a  1", "b  2"}));
}

TEST(LocalDatabaseEditing, CopiesAndSearches) {
    const auto folder = scratchFolder("copy-search");
    compoundBase(folder / "from.ldb", {{1, 1, "methane", ""}, {2, 3, "propane", ""}, {3, 2, "Ethane", ""}});
    compoundBase(folder / "to.ldb", {});
    const auto from = TLocalDatabaseManager::Create(nullptr, folder / "from.ldb");
    const auto to = TLocalDatabaseManager::Create(nullptr, folder / "to.ldb");
    EXPECT_EQ(to->CopyFromManager(*from), 3);
    EXPECT_EQ(namesInFile(*to), namesInFile(*from));

    std::vector<std::int32_t> hits;
    // An unknown field is passed over. With false, part of a value is enough and case is ignored,
    // so "methane" and "Ethane" both match.
    to->NameStringSearch("ETHANE", {"SN", "absent"}, false, hits);
    EXPECT_EQ(hits, (std::vector<std::int32_t>{1, 3}));
    // With true the whole value must match, which drops "methane"; the hit list is replaced, not
    // added to.
    to->NameStringSearch("ETHANE", {"SN"}, true, hits);
    EXPECT_EQ(hits, (std::vector<std::int32_t>{3}));

    // Two joined carbons are found in propane and in ethane itself, but not in methane.
    to->StructureSearch(*core::testing::chain(2), hits);
    EXPECT_EQ(hits, (std::vector<std::int32_t>{2, 3}));
}

TEST(LocalDatabaseEditing, AppendsADocumentBlock) {
    const auto file = scratchFolder("document") / "comp.ldb";
    compoundBase(file, {});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    const auto record = manager->CreateAllEntry();
    record->SEFromName("SN")->SetStringvalue("from the clipboard");
    platform::MemoryStream block;
    record->SaveToStreamDB(block);
    const std::vector<std::byte> bytes(block.data().begin(), block.data().end());
    // A null block is no error: it returns 0, as success does, and appends nothing.
    EXPECT_EQ(manager->AppendDocumentFromHandle(nullptr), 0);
    EXPECT_EQ(manager->PhysicalRecordNumber(), 0);
    EXPECT_EQ(manager->AppendDocumentFromHandle(&bytes), 0);
    EXPECT_EQ(namesInFile(*manager), (std::vector<std::string>{"from the clipboard  "}));
}

}  // namespace
}  // namespace app
