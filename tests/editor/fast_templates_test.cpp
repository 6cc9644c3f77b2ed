// The fast-template file: records written byte for byte, the index built without writing, records
// added, re-keyed and removed by writing the file anew, and templates loaded at the bond length the
// editor expects.
#include "editor/fast_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "tests/support/molecule_builder.h"

namespace editor {
namespace {

using core::testing::build;

// A missing file reads as no bytes, so a test can compare contents without first asking whether
// the file exists. The error_code overload keeps that question from throwing.
std::vector<std::byte> fileBytes(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error) ? platform::readWholeFile(file) : std::vector<std::byte>{};
}

// Opening for output truncates, so a shorter content fully replaces a longer one. The stream is a
// temporary that closes with the statement, and the bytes can be read back at once.
void writeBytes(const std::filesystem::path& file, std::span<const std::byte> bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Works on one file in a folder emptied for the running test. Expected contents are put together
// by record and joined without going through TFastTemplates, so the class is not checked against
// itself.
class FastTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(BUILD_FOLDER) / "fast_templates" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file = folder / "FTempl.tdb";
        build(ethanol, {{"C", 0, 0}, {"C", 15, 0}, {"O", 30, 0}}, {{1, 2}, {2, 3}});
        build(methane, {{"C", 2, 3}}, {});
        build(benzene, {{"C", 0, 0}, {"C", 10, 0}, {"C", 15, 8}, {"C", 10, 16}, {"C", 0, 16}, {"C", -5, 8}},
              {{1, 2, 2}, {2, 3}, {3, 4, 2}, {4, 5}, {5, 6, 2}, {6, 1}});
    }
    // The bytes add writes for one record.
    std::vector<std::byte> record(std::int16_t shortCut, std::int16_t atom, std::int16_t bond, core::TSimpleMolecule& mol) {
        // Six bytes of shortcut, atom and bond go ahead of the molecule's own stream. A record's
        // length therefore varies with its molecule, and the tests sum the lengths of the records
        // before it to get an offset.
        platform::MemoryStream out;
        platform::ByteWriter w(out);
        w.i16(shortCut);
        w.i16(atom);
        w.i16(bond);
        mol.SaveToStream(out);
        return {out.data().begin(), out.data().end()};
    }
    // Three records: Ctrl+E ethanol by atom 3, Ctrl+M methane by atom 1, Ctrl+B benzene by bond 2.
    TFastTemplates threeRecords() {
        TFastTemplates index(file);
        index.load();
        EXPECT_EQ(index.add(kCtrlE, ethanol, 3, 0), TFastTemplates::AddResult::Added);
        EXPECT_EQ(index.add(kCtrlM, methane, 1, 0), TFastTemplates::AddResult::Added);
        EXPECT_EQ(index.add(kCtrlB, benzene, 0, 2), TFastTemplates::AddResult::Added);
        return index;
    }
    std::vector<std::byte> joined(std::initializer_list<std::vector<std::byte>> parts) {
        std::vector<std::byte> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // The low byte is the key and the high byte the modifier: 0x4045 is 0x40 for Ctrl with 0x45,
    // the code of "E". The tests use 0x4041, Ctrl+A, as a shortcut that no record has.
    static constexpr std::int16_t kCtrlE = 0x4045, kCtrlM = 0x404D, kCtrlB = 0x4042;
    std::filesystem::path folder, file;
    core::TSimpleMolecule ethanol, methane, benzene;
};

TEST_F(FastTemplatesTest, TheFirstAddCreatesTheFileWithItsRecordAtOffsetZero) {
    TFastTemplates index(file);
    index.load();
    EXPECT_EQ(index.count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file)) << "building the index writes nothing";
    ASSERT_EQ(index.add(kCtrlE, ethanol, 3, 0), TFastTemplates::AddResult::Added);
    EXPECT_EQ(fileBytes(file), record(kCtrlE, 3, 0, ethanol));
    // Items are numbered from 1, and the last of the four fields is the record's byte offset in
    // the file.
    EXPECT_EQ(index.item(1), (FastTemplateItem{kCtrlE, 3, 0, 0}));
}

TEST_F(FastTemplatesTest, AddsAfterTheRecordsAndTheIndexReadsTheFileAlike) {
    TFastTemplates index = threeRecords();
    const auto r1 = record(kCtrlE, 3, 0, ethanol), r2 = record(kCtrlM, 1, 0, methane), r3 = record(kCtrlB, 0, 2, benzene);
    ASSERT_EQ(fileBytes(file), joined({r1, r2, r3}));
    TFastTemplates again(file);
    again.load();
    EXPECT_EQ(again.items(), index.items());
    // Record 3 starts where the first two end, so its offset is the sum of their lengths.
    EXPECT_EQ(again.item(3).offset, static_cast<std::int32_t>(r1.size() + r2.size()));
    // The result is an item number, which leaves 0 free to mean that no record has the shortcut.
    EXPECT_EQ(FindFastTemplate(kCtrlM, again), 2u);
    EXPECT_EQ(FindFastTemplate(0x4041, again), 0u);
}

TEST_F(FastTemplatesTest, RefusesAnEmptyOrUsedShortcutWithoutWriting) {
    TFastTemplates index = threeRecords();
    const std::vector<std::byte> before = fileBytes(file);
    EXPECT_EQ(index.add(0, methane, 1, 0), TFastTemplates::AddResult::ShortcutEmpty);
    // The molecule and atom differ from those stored under Ctrl+M; the shortcut alone decides the
    // refusal.
    EXPECT_EQ(index.add(kCtrlM, ethanol, 1, 0), TFastTemplates::AddResult::ShortcutUsed);
    EXPECT_EQ(index.count(), 3u);
    EXPECT_EQ(fileBytes(file), before);
}

TEST_F(FastTemplatesTest, RemovingShiftsTheLaterRecordsUp) {
    const auto r1 = record(kCtrlE, 3, 0, ethanol), r2 = record(kCtrlM, 1, 0, methane), r3 = record(kCtrlB, 0, 2, benzene);
    {
        TFastTemplates index = threeRecords();
        index.remove(3);
        EXPECT_EQ(fileBytes(file), joined({r1, r2}));
        EXPECT_EQ(index.item(1).offset, 0);
        EXPECT_EQ(index.item(2).offset, static_cast<std::int32_t>(r1.size()));
    }
    // threeRecords adds to the file it finds. With records 1 and 2 still there, its adds of Ctrl+E
    // and Ctrl+M would be refused as used.
    std::filesystem::remove(file);
    {
        TFastTemplates index = threeRecords();
        index.remove(1);
        EXPECT_EQ(fileBytes(file), joined({r2, r3}));
        // Methane was item 2 and is now item 1, with its offset moved from the length of the
        // ethanol record to 0.
        EXPECT_EQ(index.item(1), (FastTemplateItem{kCtrlM, 1, 0, 0}));
        EXPECT_EQ(index.item(2).offset, static_cast<std::int32_t>(r2.size()));
        // Removing item 1 twice empties the index, because benzene moves from place 2 to place 1
        // after the first call.
        index.remove(1);
        index.remove(1);
        EXPECT_EQ(index.count(), 0u);
        EXPECT_TRUE(fileBytes(file).empty());
    }
}

TEST_F(FastTemplatesTest, ATornRecordIsLeftOutButNotCutWhileReading) {
    threeRecords();
    std::vector<std::byte> torn = fileBytes(file);
    // One byte less tears the last record and leaves the first two whole, hence the count of 2
    // below.
    torn.pop_back();
    writeBytes(file, torn);
    TFastTemplates index(file);
    index.load();
    EXPECT_EQ(index.count(), 2u);
    EXPECT_EQ(fileBytes(file), torn) << "the index is built by reading only";

    // The next change writes the whole records and the new one; the torn tail could never be read.
    ASSERT_EQ(index.add(kCtrlB, benzene, 1, 0), TFastTemplates::AddResult::Added);
    TFastTemplates again(file);
    again.load();
    EXPECT_EQ(again.items(), index.items());
    EXPECT_EQ(again.count(), 3u);
}

TEST_F(FastTemplatesTest, EveryTruncationIndexesTheWholeRecordsOnly) {
    threeRecords();
    const std::vector<std::byte> whole = fileBytes(file);
    TFastTemplates full(file);
    full.load();
    // Tries the lengths from 0 to one byte short of the whole file, so the cuts fall inside the
    // six leading bytes, inside molecules and exactly between records.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        writeBytes(file, std::span(whole.data(), n));
        TFastTemplates index(file);
        index.load();
        std::size_t expected = 0;
        // A record is whole when the next one's offset, or the file size for the last record, is
        // at most n. Items count from 1, so expected + 2 is the item after the one being tested.
        // With records at 0, 60 and 90 in 150 bytes, a cut at 89 gives 1 and a cut at 90 gives 2.
        while (expected < full.count() &&
               static_cast<std::size_t>(expected + 1 < full.count() ? full.item(expected + 2).offset : whole.size()) <= n)
            ++expected;
        EXPECT_EQ(index.count(), expected) << "cut after " << n << " bytes";
    }
}

TEST_F(FastTemplatesTest, RekeyingRewritesTheFirstTwoBytes) {
    TFastTemplates index = threeRecords();
    std::vector<std::byte> expected = fileBytes(file);
    EXPECT_FALSE(index.rekey(2, kCtrlB)) << "used by record 3";
    EXPECT_FALSE(index.rekey(2, 0)) << "an empty key reaches nothing";
    // Both refusals must leave the file untouched; the same bytes then serve as the base for the
    // expected change.
    EXPECT_EQ(fileBytes(file), expected);
    ASSERT_TRUE(index.rekey(2, 0x2070));  // Shift+F1
    const auto at = static_cast<std::size_t>(index.item(2).offset);
    // The shortcut is stored low byte first, so 0x2070 becomes 0x70 and then 0x20. The record
    // keeps its length, and the bytes after these two stay where they were.
    expected[at] = std::byte{0x70};
    expected[at + 1] = std::byte{0x20};
    EXPECT_EQ(fileBytes(file), expected);
    EXPECT_EQ(index.item(2).ShortCut, 0x2070);
}

TEST_F(FastTemplatesTest, LoadsTheTemplateAtTheEditorsBondLength) {
    TFastTemplates index = threeRecords();
    core::TSimpleMolecule mol;
    // Neither value is a valid answer, so the 3 and 0 checked below must come from the call.
    std::int16_t bond = -1, atom = -1;
    ASSERT_TRUE(LoadFastTemplate(kCtrlE, index, mol, bond, atom));
    EXPECT_EQ(atom, 3);
    EXPECT_EQ(bond, 0);
    EXPECT_NEAR(mol.AverageBondLength(), kFastTemplateBondLength, 0.2);
    EXPECT_GT(mol.atoms().GetNB(2), 0) << "connection table built";

    core::TSimpleMolecule stored;
    // Reads record 2 without the scaling, as the reference for the load that follows. Here atom is
    // passed before bond, while LoadFastTemplate is passed bond before atom; both have the same
    // type, so a swap would compile.
    ASSERT_TRUE(index.read(2, stored, atom, bond));
    ASSERT_TRUE(LoadFastTemplate(kCtrlM, index, mol, bond, atom));
    EXPECT_EQ(mol.nAtoms(), 1u);
    EXPECT_EQ(mol.atoms().GetXCoor(1), stored.atoms().GetXCoor(1)) << "a structure without bonds is not scaled";
    EXPECT_EQ(mol.atoms().GetYCoor(1), stored.atoms().GetYCoor(1));

    EXPECT_FALSE(LoadFastTemplate(0x4041, index, mol, bond, atom));
}

TEST_F(FastTemplatesTest, AFailedWriteLeavesFileAndIndexAsTheyWere) {
    // The parent folder does not exist. Loading takes that as an empty index, and it is the first
    // write that throws.
    TFastTemplates nowhere(folder / "absent folder" / "FTempl.tdb");
    nowhere.load();
    EXPECT_THROW(nowhere.add(kCtrlE, ethanol, 1, 0), platform::EInOutError);
    EXPECT_EQ(nowhere.count(), 0u);

    // A file that lost records since its index was built is not written over from the index.
    TFastTemplates index = threeRecords();
    const std::vector<FastTemplateItem> items = index.items();
    std::vector<std::byte> shorter = fileBytes(file);
    // Cuts the file where record 2 began, so record 1 is left while the index still lists three.
    shorter.resize(static_cast<std::size_t>(index.item(2).offset));
    writeBytes(file, shorter);
    EXPECT_THROW(index.add(0x4041, benzene, 1, 0), platform::EInOutError);
    EXPECT_THROW(index.remove(1), platform::EInOutError);
    EXPECT_THROW(index.rekey(1, 0x4041), platform::EInOutError);
    // The three calls fail before changing anything: neither the index nor the shortened file
    // differs from what it was before them.
    EXPECT_EQ(index.items(), items);
    EXPECT_EQ(fileBytes(file), shorter);
}

}  // namespace
}  // namespace editor
