/*
 * Opens, reads, appends to and indexes compound bases through the manager, from intact files to
 * ones cut short or patched byte by byte. The damage tests share one pattern: write a good base,
 * load its bytes, change them with the helpers, write them to disk and open the result. What they
 * pin down is the line between a file that is refused, a tail that is dropped and a record that is
 * read with blank values. The other tests cover key lookup, reference counting, index order,
 * refused writes and the guessing of field types in an SDF file.
 */
#include "app/local_database_manager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "core/common.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/system_conditions.h"

namespace app {
namespace {

using testing::compoundBase;
using testing::scratchFolder;

TEST(LocalDatabaseManager, FindsTheCompoundByItsKeyWithNamesAndStructure) {
    const auto file = scratchFolder("lookup") / "comp.ldb";
    compoundBase(file, {{5, 1, "methane", "метан"}, {7, 3, "propane", "пропан"}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    EXPECT_EQ(manager->PhysicalRecordNumber(), 2);

    core::TSimpleMolecule molecule;
    std::string name, russian;
    // The key is the value of II, not a record number: 7 is held by record 2.
    manager->getData(7, &molecule, name, russian);
    EXPECT_EQ(name, "propane");
    EXPECT_EQ(russian, "пропан");
    EXPECT_EQ(molecule.nAtoms(), 3U);

    // An unknown key blanks both names and empties the molecule, so nothing of propane from the
    // call before is left behind.
    manager->getData(6, &molecule, name, russian);
    EXPECT_EQ(name, "");
    EXPECT_EQ(russian, "");
    EXPECT_EQ(molecule.nAtoms(), 0U);
}

// A manager lives as long as anyone holds it, and keeps the owner it was made for.
TEST(LocalDatabaseManager, LivesAsLongAsItsHoldersAndKeepsItsOwner) {
    const auto file = scratchFolder("holders") / "comp.ldb";
    compoundBase(file, {{5, 1, "methane", ""}});
    struct Window : platform::TComponent {
    } window;
    // The window is declared before this reference and so is destroyed after it; the manager never
    // outlives its owner here.
    platform::Ref<TLocalDatabaseManager> held = TLocalDatabaseManager::Create(&window, file);
    EXPECT_EQ(held->Owner(), &window);
    EXPECT_EQ(TLocalDatabaseManager::Create(nullptr, file)->Owner(), nullptr);

    TLocalDatabaseManager* manager = held.get();
    EXPECT_EQ(manager->AddRef(), 2) << "the holder and this reference";
    // A release that leaves other holders returns false; the one that drops the count to zero
    // returns true, and the pointer must not be used after it.
    EXPECT_FALSE(manager->release());
    {
        const platform::Ref<TLocalDatabaseManager> another = held;
        EXPECT_EQ(manager->AddRef(), 3);
        EXPECT_FALSE(manager->release());
    }
    // The count has to be raised before the holder is reset. In the other order the reset would
    // free the manager and the raw pointer below would dangle.
    manager->AddRef();
    held.reset();  // the holder lets go; the reference taken by hand keeps the manager
    std::string name, russian;
    manager->getData(5, nullptr, name, russian);
    EXPECT_EQ(name, "methane");
    // The last release frees it: the sanitizer build would see a leak or a second free.
    EXPECT_TRUE(manager->release());
}

// A float32 key cannot tell 16 777 216 from 16 777 217.
TEST(LocalDatabaseManager, KeysAboveSinglePrecisionFindTheirOwnCompound) {
    const auto file = scratchFolder("large-keys") / "comp.ldb";
    compoundBase(file, {{16'777'216, 1, "first", ""}, {16'777'217, 2, "second", ""}});
    // Lookup takes two routes, the index if II is in it and the records of the file otherwise;
    // both must compare keys as integers.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "through the index" : "by reading the file");
        const auto manager = TLocalDatabaseManager::Create(nullptr, file);
        if (indexed) manager->SetIndexFields({"II"});
        std::string name, russian;
        manager->getData(16'777'217, nullptr, name, russian);
        EXPECT_EQ(name, "second");
        manager->getData(16'777'216, nullptr, name, russian);
        EXPECT_EQ(name, "first");
        // An absent key right next to the stored ones must give nothing rather than its neighbour.
        manager->getData(16'777'218, nullptr, name, russian);
        EXPECT_EQ(name, "");
    }
}

std::vector<std::byte> fileBytes(const std::filesystem::path& file) { return platform::readWholeFile(file); }

// Replaces the whole file, so a shorter content leaves no old bytes behind it; binary mode keeps
// the bytes from being translated. The stream closes on return, before a manager opens the file.
void writeBytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes with a length, lowest byte first: 20 becomes 14 00 00 00 and -1 becomes
// four times FF. The value is made unsigned before it is shifted, and at() throws if the place is
// outside the bytes.
void putLength(std::vector<std::byte>& bytes, std::size_t at, std::int32_t length) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::byte>((static_cast<std::uint32_t>(length) >> (8 * k)) & 0xFF);
}

TEST(LocalDatabaseManager, EveryTruncationOpensWithTheWholeRecordsOrIsRefused) {
    const auto folder = scratchFolder("truncations");
    compoundBase(folder / "whole.ldb", {{1, 2, "ethane", ""}, {2, 3, "propane", ""}});
    const std::vector<std::byte> whole = fileBytes(folder / "whole.ldb");
    std::vector<std::uint64_t> ends;
    {
        const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "whole.ldb");
        ASSERT_EQ(manager->PhysicalRecordNumber(), 2);
    }
    // The first four bytes hold the header's length without themselves, hence the 4. Two bytes of
    // it are read because one is too few: with four fields the header takes at least 70 + 4 * 170
    // = 750 bytes. The same sum gives the offset of the first record block.
    const std::uint64_t headerEnd =
        4 + static_cast<std::uint32_t>(std::to_integer<int>(whole[0]) | std::to_integer<int>(whole[1]) << 8);
    const auto cut = folder / "cut.ldb";
    // The loop stops one byte short of the whole file, so even the longest cut damages the second
    // record.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("cut after " + std::to_string(n) + " bytes");
        writeBytes(cut, std::vector<std::byte>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        // A cut inside the header is refused. A cut exactly at its end is a valid base without
        // records.
        if (n < headerEnd) {
            EXPECT_THROW(TLocalDatabaseManager::Create(nullptr, cut), platform::EInOutError);
            continue;
        }
        const auto manager = TLocalDatabaseManager::Create(nullptr, cut);
        const auto record = manager->CreateAllEntry();
        // Whatever number of records the manager reports, those must be readable and the next one
        // must not.
        for (std::int32_t p = 1; p <= manager->PhysicalRecordNumber(); ++p) EXPECT_TRUE(manager->ReadRecord(p, *record));
        EXPECT_FALSE(manager->ReadRecord(manager->PhysicalRecordNumber() + 1, *record));
        EXPECT_TRUE(manager->ErrorRecords().empty()) << "a cut block is no record in error";
        ends.push_back(static_cast<std::uint64_t>(manager->PhysicalRecordNumber()));
    }
    // The first cut that opens holds the header alone, so no record; the last lacks a single byte
    // of propane, so ethane is the one record left.
    EXPECT_EQ(ends.front(), 0U);
    EXPECT_EQ(ends.back(), 1U);
}

// An interrupted append leaves part of a block at the end; the next append must not write behind it.
TEST(LocalDatabaseManager, AppendAfterATruncatedTailCutsTheTailFirst) {
    const auto file = scratchFolder("append-after-tail") / "comp.ldb";
    compoundBase(file, {{1, 2, "ethane", ""}, {2, 3, "propane", ""}});
    std::vector<std::byte> bytes = fileBytes(file);
    // Five bytes less leave the propane block incomplete, so the base opens with ethane alone.
    bytes.resize(bytes.size() - 5);
    writeBytes(file, bytes);
    {
        const auto manager = TLocalDatabaseManager::Create(nullptr, file);
        ASSERT_EQ(manager->PhysicalRecordNumber(), 1);
        const auto record = manager->CreateAllEntry();
        record->SEFromName("II")->SetLongValue(3);
        record->SEFromName("SN")->SetStringvalue("butane");
        // Written behind the tail, the new block would lose its first five bytes to the old one,
        // whose length still claims them, and reading would go on from the wrong place.
        ASSERT_EQ(manager->AppendSingleRecord(*record), 0);
        // The new record takes number 2, the place of the one that was cut.
        EXPECT_EQ(record->PhysicalEN(), 2);
    }
    const auto reopened = TLocalDatabaseManager::Create(nullptr, file);
    EXPECT_EQ(reopened->PhysicalRecordNumber(), 2);
    std::string name, russian;
    reopened->getData(3, nullptr, name, russian);
    EXPECT_EQ(name, "butane");
    reopened->getData(1, nullptr, name, russian);
    EXPECT_EQ(name, "ethane");
}

TEST(LocalDatabaseManager, BlockLengthsAreCheckedAgainstTheFile) {
    const auto folder = scratchFolder("block-lengths");
    compoundBase(folder / "whole.ldb", {{1, 2, "ethane", ""}});
    const std::vector<std::byte> whole = fileBytes(folder / "whole.ldb");
    // Offset of the first record block, whose first four bytes are its length.
    const std::size_t record =
        4 + static_cast<std::uint32_t>(std::to_integer<int>(whole[0]) | std::to_integer<int>(whole[1]) << 8);
    // Negative lengths, down to the smallest 32-bit value, and lengths far past the end of this
    // small file. The smallest value is written as a subtraction because 2147483648 does not fit
    // an int. Unlike a cut tail, which is dropped, these make the open fail.
    for (const std::int32_t length : {-1, -2147483647 - 1, 1'000'000, 2'000'000'000}) {
        SCOPED_TRACE(length);
        std::vector<std::byte> bytes = whole;
        putLength(bytes, record, length);
        writeBytes(folder / "bad.ldb", bytes);
        try {
            const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "bad.ldb");
            ADD_FAILURE() << "opened";
        } catch (const LocalDatabaseError& e) {
            // The message has to name the file, so the exception is caught and its text compared,
            // not just its type.
            EXPECT_EQ(std::string(e.what()), "Ошибка в файле: " + (folder / "bad.ldb").string());
        }
    }
    // A record block that ends before its values is read as far as it goes.
    std::vector<std::byte> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(record + 4 + 20));
    // Twenty bytes hold the version and the dates and no value at all; the length is patched to
    // agree, so the block is short but whole.
    putLength(bytes, record, 20);
    writeBytes(folder / "short.ldb", bytes);
    const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "short.ldb");
    ASSERT_EQ(manager->PhysicalRecordNumber(), 1);
    const auto entry = manager->CreateAllEntry();
    EXPECT_TRUE(manager->ReadRecord(1, *entry));
    // Values that the block does not reach come out as an empty molecule and the missing integer,
    // not as leftovers.
    EXPECT_EQ(entry->GetSingleEntry(0)->Molecule()->nAtoms(), 0U);
    EXPECT_EQ(entry->SEFromName("II")->LongValue(), core::MissingInteger);
}

TEST(LocalDatabaseManager, MissingAndForeignFilesHaveTheirMessages) {
    const auto folder = scratchFolder("foreign");
    try {
        const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "absent.ldb");
        ADD_FAILURE() << "opened";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Не могу открыть файл: " + (folder / "absent.ldb").string());
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the base is opened. Its first four bytes would make an impossible header length too, yet the
    // file is reported as foreign and not as damaged.
    std::ofstream(folder / "text.ldb") << "$$$$ not a base\n";
    try {
        const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "text.ldb");
        ADD_FAILURE() << "opened";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Это не локальные данные!");
    }
}

TEST(LocalDatabaseManager, RecordNumbersAndTheHeaderOnlyBase) {
    const auto folder = scratchFolder("numbers");
    compoundBase(folder / "empty.ldb", {});
    {
        const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "empty.ldb");
        EXPECT_EQ(manager->PhysicalRecordNumber(), 0);
        EXPECT_TRUE(manager->Selection().empty());
        const auto record = manager->CreateAllEntry();
        EXPECT_FALSE(manager->ReadRecord(1, *record));
        // The names start filled, so the empty result shows that a lookup in a base without
        // records clears them.
        std::string name = "x", russian = "y";
        manager->getData(1, nullptr, name, russian);
        EXPECT_EQ(name + russian, "");
    }
    compoundBase(folder / "three.ldb", {{10, 1, "a", ""}, {20, 2, "b", ""}, {30, 3, "c", ""}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, folder / "three.ldb");
    const auto record = manager->CreateAllEntry();
    // The sign of a record number is dropped: -3 reads record 3, and the entry reports 3. Zero and
    // numbers past the last record are refused.
    EXPECT_TRUE(manager->ReadRecord(-3, *record));
    EXPECT_EQ(record->PhysicalEN(), 3);
    EXPECT_EQ(record->SEFromName("ii")->LongValue(), 30);
    EXPECT_FALSE(manager->ReadRecord(0, *record));
    EXPECT_FALSE(manager->ReadRecord(4, *record));
    core::TSimpleMolecule molecule;
    // This takes a record number, not a key: record 2 has two carbons, while its key is 20.
    manager->GetStructure(2, molecule);
    EXPECT_EQ(molecule.nAtoms(), 2U);
}

TEST(LocalDatabaseManager, IndexGivesValuesInRecordOrTheFieldsOrder) {
    const auto file = scratchFolder("index") / "comp.ldb";
    compoundBase(file, {{30, 1, "c", ""}, {10, 2, "a", ""}, {20, 3, "b", ""}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    // Field names match without regard to case. A structure may be named too, but it gives no text
    // later.
    manager->SetIndexFields({"II", "sn", "STRUCTURE"});
    // Without an ordering field, n is the record number, so 1 gives 30, the key of the first
    // record. With one, n counts along that field's order: by II the smallest key is 10, whose
    // name is "a", and by SN the third name is "c".
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "II"), "30");
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "SN", "II"), "a");
    EXPECT_EQ(manager->GetIndexOrderedValue(3, "SN", "SN"), "c");
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "STRUCTURE"), "");
    // A field outside the index gives an empty text, not an exception.
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "SN-RUS", "II"), "");
    const auto record = manager->CreateAllEntry();
    record->SEFromName("II")->SetLongValue(5);
    record->SEFromName("SN")->SetStringvalue("first");
    ASSERT_EQ(manager->AppendSingleRecord(*record), 0);
    // Key 5 is below 10, so the appended record moves to the front at once, without the index
    // being set again.
    EXPECT_EQ(manager->GetIndexOrderedValue(1, "SN", "II"), "first");
    std::vector<std::int32_t> hits;
    // The hits are record numbers: 10 and 20 lie in the range, 30 and 5 do not. The lower bound
    // itself counts.
    manager->NumericSearch("II", 10, 25, hits);
    EXPECT_EQ(hits, (std::vector<std::int32_t>{2, 3}));
}

// A text index is ordered as the user's language orders its words, not by their bytes: a capital
// and "ё" stand where a reader looks for them.
TEST(LocalDatabaseManager, TextIndexOrdersFollowTheUsersCollation) {
    // Copied into a string, because the text that setlocale points to may change with the next
    // call.
    const std::string previous = std::setlocale(LC_COLLATE, nullptr);
    // The first of the three locales that is installed stays set; if none is, nothing was changed
    // and the test is skipped.
    if (std::setlocale(LC_COLLATE, "de_DE.UTF-8") == nullptr && std::setlocale(LC_COLLATE, "ru_RU.UTF-8") == nullptr &&
        std::setlocale(LC_COLLATE, "en_US.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a collation installed";
    const auto file = scratchFolder("collation") / "comp.ldb";
    compoundBase(file, {{1, 1, "яблоко", ""}, {2, 1, "ёж", ""}, {3, 1, "banana", ""}, {4, 1, "Жук", ""}, {5, 1, "Apple", ""}});
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    manager->SetIndexFields({"SN"});
    std::vector<std::string> ordered;
    for (std::int32_t n = 1; n <= 5; ++n) ordered.push_back(manager->GetIndexOrderedValue(n, "SN", "SN"));
    // Put back before the comparison, since the collation belongs to the whole process and later
    // tests would inherit it. Plain UTF-8 byte order would give Apple, banana, Жук, яблоко, ёж, so
    // the expected list cannot come from comparing bytes.
    std::setlocale(LC_COLLATE, previous.c_str());
    EXPECT_EQ(ordered, (std::vector<std::string>{"Apple", "banana", "ёж", "Жук", "яблоко"}));
}

TEST(LocalDatabaseManager, AppendToAReadOnlyFileLeavesItAlone) {
    const auto file = scratchFolder("read-only") / "comp.ldb";
    compoundBase(file, {{1, 1, "a", ""}});
    // The file is made first, because from here on writing to it is refused. The next line stops
    // the test if that could not be arranged; otherwise the append might succeed and the checks
    // would mean nothing.
    const platform::testing::ReadOnlyPath refusing(file);
    ASSERT_EQ(refusing.failure(), "");
    const auto manager = TLocalDatabaseManager::Create(nullptr, file);
    const auto before = fileBytes(file);
    const auto record = manager->CreateAllEntry();
    EXPECT_EQ(manager->AppendSingleRecord(*record), 1);
    // Comparing the whole content also rules out a partial write.
    EXPECT_EQ(fileBytes(file), before);
    manager->SetCanModify(false);
    EXPECT_EQ(manager->AppendSingleRecord(*record), 1);
}

TEST(LocalDatabaseManager, PreScanGuessesEachItemsType) {
    const auto file = scratchFolder("pre-scan") / "items.sdf";
    // Two records, each closed by "$$$$". Count holds 1 and 2 and stays an integer; Mass holds 1
    // and 2.5 and widens to a number; Name holds x and 5 and stays text; Note has two lines in the
    // second record and becomes lines. The item without a name in angle brackets gives no field,
    // and names that differ in case are one field.
    std::ofstream(file, std::ios::binary) << "> <Count>\n1\n\n> <Mass>\n1\n\n> <Name>\nx\n\n> <Note>\none\n\n"
                                             "> no name here\nx\n\n$$$$\n"
                                             "> <count>\n2\n\n> <MASS>\n2.5\n\n> <Name>\n5\n\n> <Note>\none\ntwo\n\n$$$$\n";
    core::TStringList fields;
    EXPECT_EQ(ScanSDFFields(file, fields), 2);
    std::vector<std::pair<std::string, std::int32_t>> found;
    for (int i = 0; i < fields.Count(); ++i) found.emplace_back(fields.Strings(i), fields.number(i));
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::int32_t>>{
                         {"COUNT", kFieldInteger}, {"MASS", kFieldNumber}, {"NAME", kFieldText}, {"NOTE", kFieldLines}}));
}

}  // namespace
}  // namespace app
