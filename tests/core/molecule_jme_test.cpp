/*
 * Exercises two ways of carrying a molecule as data: JME text, which is written and read back, and
 * a big-endian binary stream, which is written and compared byte by byte. Molecules to be written
 * come from the shared builder and are then adjusted through their setters, while reading starts
 * from an empty or an already filled TSimpleMolecule. A refused text must leave no atoms and no
 * bonds, with the reason in GetLastError; blank text also empties the molecule but leaves that
 * string empty. Expected streams are put together field by field with BigEndianBytes, in the order
 * the writer emits them.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

// Keeps empty tokens, so a doubled, leading or trailing blank raises the count and shows up as a
// fault in the written text. Empty text gives one empty token, not none.
std::vector<std::string> blankSeparated(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (std::size_t blank; (blank = text.find(' ', start)) != std::string::npos; start = blank + 1)
        tokens.push_back(text.substr(start, blank - start));
    tokens.push_back(text.substr(start));
    return tokens;
}

// ---- JME text ----

TEST(JMEText, WritesSymbolsWithChargeSignsAndTwoDecimals) {
    auto mol = molecule({{"C", 0, 0}, {"O", 1.5, 0}}, {{1, 2}});
    mol->atoms().SetCharge(2, -1);
    EXPECT_EQ(mol->GetJMEString(), "2 1 C 0.00 0.00 O- 1.50 0.00 1 2 1");
}

TEST(JMEText, RoundsCoordinatesHalvesToEven) {
    // These values are exact in binary, so they are true ties and not near misses: 0.125 goes to
    // 0.12, -0.375 to -0.38 and 2.625 to 2.62, each ending in an even digit.
    auto mol = molecule({{"C", 0.125, -0.375}, {"C", 2.625, 1}}, {{1, 2}});
    EXPECT_EQ(mol->GetJMEString(), "2 1 C 0.12 -0.38 C 2.62 1.00 1 2 1");
}

TEST(JMEText, ReadsAtomsChargesCoordinatesAndBonds) {
    TSimpleMolecule mol;
    // The blanks at both ends must not count as tokens. The last bond carries -1, which is stored
    // as type 9.
    mol.SetJMEString("  3 2 C 0.00 0.00 N+ 1.50 -0.87 Cl- 3.00 0.00 1 2 2 2 3 -1  ");
    EXPECT_EQ(mol.GetLastError(), "");
    ASSERT_EQ(mol.nAtoms(), 3u);
    const int codes[] = {6, 7, 17}, valencies[] = {4, 3, 1}, charges[] = {0, 1, -1};
    for (std::uint32_t a = 1; a <= 3; ++a) {
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(a), codes[a - 1]);
        EXPECT_EQ(mol.atoms().GetValency(a), valencies[a - 1]);
        EXPECT_EQ(mol.atoms().GetCharge(a), charges[a - 1]);
        EXPECT_EQ(mol.atoms().GetNB(a), 0) << "the caller builds the connection table";
    }
    EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(2), -0.87);
    ASSERT_EQ(mol.nBonds(), 2u);
    EXPECT_EQ(mol.bonds().GetBondType(1), 2);
    EXPECT_EQ(mol.bonds().GetBondType(2), 9);
    EXPECT_EQ(mol.bonds().GetAtomNumber(2, 2), 3);
}

TEST(JMEText, ChargesKeepOnlyTheirSign) {
    auto mol = molecule({{"N", 0, 0}}, {});
    // A charge of 2 is written as a bare plus, so reading the text back gives 1: the round trip
    // keeps the sign and loses the size.
    mol->atoms().SetCharge(1, 2);
    EXPECT_EQ(mol->GetJMEString(), "1 0 N+ 0.00 0.00");
    TSimpleMolecule read;
    read.SetJMEString(mol->GetJMEString());
    EXPECT_EQ(read.atoms().GetCharge(1), 1);
}

TEST(JMEText, BondTypeTokens) {
    struct Case {
        const char* token;
        int type;
    };
    // Types are taken as they stand, -1 and -2 stand for 9 and 10, and the tokens out of range or
    // not numeric fall back to a single bond instead of failing the read.
    const Case cases[] = {{"1", 1},   {"3", 3}, {"-1", 9}, {"-2", 10}, {"9", 9},
                          {"10", 10}, {"0", 1}, {"-3", 1}, {"12", 1},  {"x", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        TSimpleMolecule mol;
        mol.SetJMEString(std::string("2 1 C 0 0 C 1 0 1 2 ") + c.token);
        ASSERT_EQ(mol.nBonds(), 1u) << mol.GetLastError();
        EXPECT_EQ(mol.bonds().GetBondType(1), c.type);
    }
    // A wedge is written as its own type and reads back unchanged.
    auto wedge = molecule({{"C", 0, 0}, {"O", 1, 0}}, {{1, 2, 10}});
    TSimpleMolecule read;
    read.SetJMEString(wedge->GetJMEString());
    EXPECT_EQ(read.bonds().GetBondType(1), 10);
}

TEST(JMEText, CoordinatesThatAreNotNumbersReadAsZero) {
    TSimpleMolecule mol;
    // A token counts as a number as a whole or not at all: 1.5x gives 0, not 1.5. 1e400 overflows
    // a double, and nan and -inf are not finite, so these read as 0 too, while a leading plus is
    // accepted.
    mol.SetJMEString("3 0 C abc 1e400 C nan +2.5 C 1.5x -inf");
    ASSERT_EQ(mol.nAtoms(), 3u);
    const double expected[][2] = {{0, 0}, {0, 2.5}, {0, 0}};
    for (std::uint32_t a = 1; a <= 3; ++a) {
        EXPECT_EQ(mol.atoms().GetXCoor(a), expected[a - 1][0]) << a;
        EXPECT_EQ(mol.atoms().GetYCoor(a), expected[a - 1][1]) << a;
    }
}

TEST(JMEText, AtomsWithoutASymbolKeepTheTokensInStep) {
    auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}, {"O", 2, 0}}, {{1, 2}, {2, 3}});
    // Code 139 has no symbol to write, so a question mark holds its place. Without it each later
    // token would move up by one and the reader would take coordinates for symbols. The charge
    // sign still follows the mark.
    mol->atoms().SetPeriodicPosition(2, 139);
    mol->atoms().SetCharge(2, 1);
    const std::string text = mol->GetJMEString();
    EXPECT_EQ(blankSeparated(text).size(), 2u + 3 * 3 + 3 * 2) << text;
    EXPECT_EQ(text, "3 2 C 0.00 0.00 ?+ 1.00 0.00 O 2.00 0.00 1 2 1 2 3 1");
    TSimpleMolecule read;
    read.SetJMEString(text);
    ASSERT_EQ(read.nAtoms(), 3u);
    EXPECT_EQ(read.atoms().GetPeriodicPosition(2), 0);
    EXPECT_EQ(read.atoms().GetCharge(2), 1);
    EXPECT_EQ(read.atoms().GetPeriodicPosition(3), 8);
    EXPECT_EQ(read.bonds().GetAtomNumber(2, 2), 3);
}

TEST(JMEText, EmptyTextAndEmptyMolecule) {
    TSimpleMolecule mol;
    EXPECT_EQ(mol.GetJMEString(), "");
    for (const char* text : {"", "   "}) {
        // Starts with an atom in place, so the test sees that blank text clears the old contents
        // and is no error.
        auto full = molecule({{"C", 0, 0}}, {});
        full->SetJMEString(text);
        EXPECT_EQ(full->nAtoms(), 0u);
        EXPECT_EQ(full->GetLastError(), "");
    }
}

TEST(JMEText, RefusesCountsTheTokensDoNotBear) {
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    // A text needs 2 + 3 * atoms + 3 * bonds tokens. For "2 1" that is 2 + 6 + 3 = 11, and the row
    // that is one short has 10.
    const Case cases[] = {
        {"a huge atom count", "999999999 0", "counts"},
        {"a count past the token list", "60000 0 C 0 0", "tokens"},
        {"one token short", "2 1 C 0 0 O 0 0 1 2", "tokens"},
        {"an atom count that is not a number", "x 0", "counts"},
        {"no bond count", "1", "counts"},
        {"a negative bond count", "1 -1 C 0 0", "counts"},
        {"a bond to an atom past the count", "2 1 C 0 0 O 0 0 1 3 1", "bond 1"},
        {"a bond to atom 0", "2 1 C 0 0 O 0 0 0 2 1", "bond 1"},
        {"a bond end that is not a number", "2 1 C 0 0 O 0 0 1 b 1", "bond 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule({{"C", 0, 0}}, {});
        // The time limit catches a reader that allocates or loops by the stated count before
        // comparing it with the tokens present.
        const auto started = std::chrono::steady_clock::now();
        mol->SetJMEString(c.text);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "sized from the counts";
        EXPECT_EQ(mol->nAtoms(), 0u);
        EXPECT_EQ(mol->nBonds(), 0u);
        EXPECT_NE(mol->GetLastError().find(c.says), std::string::npos) << mol->GetLastError();
    }
}

// ---- big-endian molecule stream ----

// Values most significant byte first, as the stream's layout table has them.
struct BigEndianBytes {
    std::vector<std::uint8_t> data;
    // Keeps the low bytes of the value, so 0xC180 with size 2 appends C1 and then 80. The size
    // must not exceed 4, since shifting a 32-bit value by 32 or more is undefined.
    BigEndianBytes& put(std::uint32_t value, int size) {
        for (int i = size - 1; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Writes the bit pattern of the float, not its value converted to an integer.
    BigEndianBytes& single(float value) { return put(std::bit_cast<std::uint32_t>(value), 4); }
};

std::vector<std::uint8_t> javaStream(TSimpleMolecule& mol) {
    platform::MemoryStream out;
    mol.SaveJavaStream(out);
    std::vector<std::uint8_t> bytes(out.data().size());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(out.data()[i]);
    return bytes;
}

TEST(JavaStream, AnEmptyMoleculeIsFourZeroBytes) {
    TSimpleMolecule mol;
    // With no atoms the stream ends after the atom count; the other header fields are not written.
    EXPECT_EQ(javaStream(mol), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(JavaStream, OneAtomScaledToTheLargerExtent) {
    auto mol = molecule({{"C", 2, -1}}, {});
    mol->atoms().SetCharge(1, -1);
    // This value leaves no trace in the expected atom record, whereas the charge of -1 appears
    // there as 0xFFFF.
    mol->atoms().SetIzotopDifference(1, -128);
    mol->SetUnC1(0x01020304);
    mol->SetUnC2(-2);
    mol->SetChiral(1);
    const std::vector<std::uint8_t> bytes = javaStream(*mol);
    BigEndianBytes expected;
    // The larger absolute coordinate, 2, ends the header and sets the scale: x = 2 becomes 32000
    // and y = -1 becomes -16000.
    expected.put(1, 4).put(0x01020304, 4).put(0xFFFFFFFE, 4).single(mol->MolWeight()).put(1, 1).single(2.0f);
    expected.put(6, 1).put(4, 1).put(0xFFFF, 2).put(0, 2).put(0, 1).put(32000, 2).put(0xC180, 2);  // -16000
    // The bond count is written even when it is zero.
    expected.put(0, 4);
    EXPECT_EQ(bytes, expected.data);
    EXPECT_GT(mol->MolWeight(), 0.0f) << "the weight written is computed first";
}

TEST(JavaStream, BondsAndHalvesRoundedToEven) {
    // M = 64000: atom 2 at (5, 1) maps to 2.5 and 0.5, which round to 2 and 0.
    auto mol = molecule({{"C", 64000, 0}, {"O", 5, 1}}, {{1, 2, 2}});
    mol->atoms().SetRadical(2, 2);
    mol->bonds().SetCyclic(1, 7);
    const std::vector<std::uint8_t> bytes = javaStream(*mol);
    BigEndianBytes expected;
    expected.put(2, 4).put(0, 4).put(0, 4).single(mol->MolWeight()).put(0, 1).single(64000.0f);
    expected.put(6, 1).put(4, 1).put(0, 2).put(0, 2).put(0, 1).put(32000, 2).put(0, 2);
    expected.put(8, 1).put(2, 1).put(0, 2).put(0, 2).put(2, 1).put(2, 2).put(0, 2);
    // Bond count, then for the bond its type, its cyclic value and its two atom numbers at four
    // bytes each.
    expected.put(1, 4).put(2, 1).put(7, 1).put(1, 4).put(2, 4);
    EXPECT_EQ(bytes, expected.data);
}

}  // namespace
}  // namespace core
