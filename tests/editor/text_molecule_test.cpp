// Custom template files: a plain molecule record followed by its labels, written byte for byte and
// read back; damaged label blocks refused with the label code and an empty molecule.
#include "editor/text_molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/byte_reader.h"
#include "platform/canvas.h"
#include "platform/stream.h"
#include "tests/support/molecule_builder.h"

namespace editor {
namespace {

using core::testing::build;

std::vector<std::byte> plainRecordOf(core::TSimpleMolecule& mol) {
    platform::MemoryStream out;
    mol.SaveToStream(out);
    // The bytes are copied out, as the stream ends with this function.
    return {out.data().begin(), out.data().end()};
}

// Builders for the label block: the count, then each label's x, y, length and bytes.
struct LabelBlock {
    platform::MemoryStream out;
    // Writes into out, which is declared first so that it exists when the writer is bound to it.
    platform::ByteWriter w{out};
    // The count is written as given and never compared with the labels that follow, so a test can
    // claim more labels than it writes.
    LabelBlock& count(std::int32_t n) {
        w.i32(n);
        return *this;
    }
    // The length is taken from the text, which makes a well-formed label of 18 bytes plus the
    // text.
    LabelBlock& label(double x, double y, std::string_view bytes) {
        return head(x, y, static_cast<std::int16_t>(bytes.size())).text(bytes);
    }
    // The fixed part of a label: two doubles and a 16-bit length, 18 bytes. Kept apart from the
    // text so that the length can disagree with it.
    LabelBlock& head(double x, double y, std::int16_t length) {
        w.f64(x);
        w.f64(y);
        w.i16(length);
        return *this;
    }
    LabelBlock& text(std::string_view bytes) {
        w.bytes(bytes.data(), bytes.size());
        return *this;
    }
    // Takes the record by value and appends the block to that copy, so one plain record can serve
    // many blocks.
    std::vector<std::byte> after(std::vector<std::byte> record) const {
        record.insert(record.end(), out.data().begin(), out.data().end());
        return record;
    }
};

class TextMoleculeTest : public ::testing::Test {
protected:
    void SetUp() override { build(ethane, {{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}}); }
    // Made by the plain molecule's own writer, so the tests hold the structure part of a labelled
    // file to exactly that format.
    std::vector<std::byte> ethaneRecord() { return plainRecordOf(ethane); }
    core::TSimpleMolecule ethane;
};

TEST_F(TextMoleculeTest, WritesTheRecordThenEachLabelByteForByte) {
    TTextMolecule mol;
    mol.MoleculeCopy(&ethane);
    mol.AddText("ab", 3, 4);
    mol.AddText("", -2, 7);
    mol.AddText("\xD0\x96", 0, 0);  // a Cyrillic letter: one byte in the file's code page
    platform::MemoryStream out;
    const std::int32_t length = mol.SaveToStream(out);

    LabelBlock expected;
    // The block is 61 bytes: 4 for the count, then 20, 18 and 19 for the labels. The last text
    // takes two bytes in memory but one in the file, so its stored length is 1.
    expected.count(3).label(3, 4, "ab").label(-2, 7, "").label(0, 0, "\xC6");
    const std::vector<std::byte> bytes = expected.after(ethaneRecord());
    ASSERT_EQ(std::vector<std::byte>(out.data().begin(), out.data().end()), bytes);
    // The returned length covers the structure and the labels together.
    EXPECT_EQ(length, static_cast<std::int32_t>(bytes.size()));
}

TEST_F(TextMoleculeTest, NoLabelsIsTheRecordAndFourZeroBytes) {
    TTextMolecule mol;
    mol.MoleculeCopy(&ethane);
    platform::MemoryStream out;
    mol.SaveToStream(out);
    std::vector<std::byte> expected = ethaneRecord();
    // The count is written even when it is zero, as a 32-bit integer.
    expected.insert(expected.end(), 4, std::byte{0});
    ASSERT_EQ(std::vector<std::byte>(out.data().begin(), out.data().end()), expected);

    TTextMolecule back;
    // Loading must replace the labels already there, not add to them.
    back.AddText("stale", 1, 1);
    platform::MemoryStream in(expected);
    EXPECT_EQ(back.LoadFromStream(in, true, true), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(back.labelCount(), 0u);
    EXPECT_EQ(back.nAtoms(), 2u);
}

TEST_F(TextMoleculeTest, ReadsLabelsBackInSinglePrecision) {
    LabelBlock block;
    // The file holds doubles. Neither 0.1 nor a third of a million fits single precision exactly,
    // while 12.5 does.
    block.count(2).label(0.1, -1e6 / 3, "Benzoyl").label(12.5, 0, "\xC6");
    const std::vector<std::byte> bytes = block.after(ethaneRecord());
    TTextMolecule mol;
    platform::MemoryStream in(bytes);
    ASSERT_EQ(mol.LoadFromStream(in, true, true), static_cast<std::int32_t>(bytes.size()));
    ASSERT_EQ(mol.labelCount(), 2u);
    EXPECT_EQ(mol.texts()[0], "Benzoyl");
    EXPECT_EQ(mol.texts()[1], "\xD0\x96");
    // Exact equality is right here, since both sides round the same double to a float once.
    EXPECT_EQ(mol.labelX(0), static_cast<float>(0.1));
    EXPECT_EQ(mol.labelY(0), static_cast<float>(-1e6 / 3));
    EXPECT_EQ(mol.labelX(1), 12.5f);
}

TEST_F(TextMoleculeTest, RefusesADamagedLabelBlockAndKeepsNothing) {
    std::vector<std::pair<const char*, std::vector<std::byte>>> cases;
    // Each block follows a sound structure, so a refusal can come only from the labels.
    auto add = [&](const char* name, LabelBlock& block) { cases.emplace_back(name, block.after(ethaneRecord())); };
    LabelBlock negative;
    negative.count(-1);
    LabelBlock tooMany;
    // One label of 19 bytes stands where 1000 are announced.
    tooMany.count(1000).label(0, 0, "a");
    LabelBlock hugeCount;
    // Multiplied by the 18 bytes a label needs at least, this count no longer fits in 32 bits, so
    // a size check done in that width would go wrong.
    hugeCount.count(0x7FFFFFFF);
    LabelBlock textPastEnd;
    // The length promises 10 bytes and the stream ends after 3.
    textPastEnd.count(1).head(0, 0, 10).text("abc");
    LabelBlock negativeLength;
    negativeLength.count(1).head(0, 0, -5).text("abcdef");
    LabelBlock notANumber;
    notANumber.count(1).label(std::nan(""), 0, "a");
    LabelBlock infinite;
    infinite.count(1).label(0, INFINITY, "a");
    LabelBlock beyondFloat;
    // A finite double, but far above the largest float of about 3.4e38, so it would turn infinite
    // when narrowed.
    beyondFloat.count(1).label(1e300, 0, "a");
    // Nothing is written, so the stream ends right after the structure, where the count should
    // begin.
    LabelBlock noCount;
    add("negative label count", negative);
    add("more labels than bytes", tooMany);
    add("count near 2^31", hugeCount);
    add("text runs past the end", textPastEnd);
    add("negative text length", negativeLength);
    add("x is not a number", notANumber);
    add("y is infinite", infinite);
    add("x beyond single precision", beyondFloat);
    add("count missing", noCount);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TTextMolecule mol;
        // A label from before, so that the zero count below proves that a failed load clears the
        // molecule.
        mol.AddText("old", 0, 0);
        platform::MemoryStream in(bytes);
        EXPECT_EQ(mol.LoadFromStream(in, true, true), kLabelBlockField);
        EXPECT_EQ(mol.nAtoms(), 0u);
        EXPECT_EQ(mol.labelCount(), 0u);
        EXPECT_FALSE(mol.GetLastError().empty());
    }
}

TEST_F(TextMoleculeTest, EveryTruncationFailsCleanly) {
    TTextMolecule mol;
    mol.MoleculeCopy(&ethane);
    mol.AddText("label", 5, 5);
    platform::MemoryStream out;
    mol.SaveToStream(out);
    const std::vector<std::byte> whole(out.data().begin(), out.data().end());
    const std::size_t recordSize = ethaneRecord().size();
    // Runs from an empty stream to one byte short of the whole, so the intact file is left out.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        TTextMolecule cut;
        platform::MemoryStream in(std::span(whole.data(), n));
        // From recordSize on the structure is complete and the cut lies in the 27 bytes of the
        // label block: 4 for the count, 18 for the fixed part and 5 for the text.
        const std::int32_t result = cut.LoadFromStream(in, true, true);
        // Inside the structure the plain record's own field codes come through.
        if (n < recordSize) EXPECT_TRUE(result >= -10 && result < 0) << "cut after " << n << " bytes: " << result;
        else EXPECT_EQ(result, kLabelBlockField) << "cut after " << n << " bytes";
        EXPECT_EQ(cut.nAtoms(), 0u);
        EXPECT_EQ(cut.labelCount(), 0u);
    }
}

TEST_F(TextMoleculeTest, EmptyingRemovesTheLabelsWithTheAtoms) {
    TTextMolecule mol;
    mol.MoleculeCopy(&ethane);
    mol.AddText("a", 1, 1);
    mol.MoleculeZero();
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_EQ(mol.labelCount(), 0u);
}

TEST_F(TextMoleculeTest, FittingMovesLabelsWithTheAtoms) {
    TTextMolecule mol;
    mol.MoleculeCopy(&ethane);
    mol.DefineConn();
    // Placed exactly on atom 2, so whatever scale and shift the fit chooses, the two must still
    // coincide afterwards.
    mol.AddText("on atom 2", 30, 0);
    mol.RectResize(100, 50, 300, 250, false);
    EXPECT_NEAR(mol.labelX(0), mol.atoms().GetXCoor(2), 1e-3);
    EXPECT_NEAR(mol.labelY(0), mol.atoms().GetYCoor(2), 1e-3);

    TTextMolecule labelsOnly;
    labelsOnly.AddText("alone", 7, 9);
    // Without atoms there is no structure to fit, so the label keeps its place.
    labelsOnly.RectResize(100, 50, 300, 250, false);
    EXPECT_EQ(labelsOnly.labelX(0), 7.0f);
    EXPECT_EQ(labelsOnly.labelY(0), 9.0f);
}

}  // namespace
}  // namespace editor
