/*
 * Pins the exact text in which TSimpleMolecule writes itself in five forms, and for three of them
 * checks what the readers rebuild from such text. The forms share one pattern: an atom count,
 * fixed-width atom records, then a bond count and fixed-width bond records, so a changed field
 * width shifts everything behind it. Small molecules with hand-computed coordinates feed the
 * writers, and their text is compared whole or passed back to a reader. Failure shows differently
 * by routine: the coordinate reader throws EConvertError, the compact readers return false, and a
 * writer returns an empty string.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

// The built-in ring-system templates of the layout code whose text is known to us.
const char* const kLayoutTemplates[] = {
    "05A53816506A53810000A00008692A99998857A6567442806020101030401050203050504",
};

// Lists the atom pairs in bond order, each pair in its stored direction. Nothing is sorted, so a
// reader that swapped two ends or reordered the bonds would fail the comparison.
std::vector<std::pair<int, int>> bondEnds(const TSimpleMolecule& mol) {
    std::vector<std::pair<int, int>> out;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        out.emplace_back(mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2));
    return out;
}

// C at the origin, O- at (6, 0), and a third atom at (6, 1): the larger extent is 6, so the third
// atom's y is 1 x 9999 / 6 = 1666.5, which rounds to the even 1666.
std::unique_ptr<TSimpleMolecule> threeAtoms(std::string_view third = "C") {
    // The oxygen is the only charged atom, which lets the tests tell its record from those of its
    // neighbours in both coordinate forms.
    auto mol = molecule({{"C", 0, 0}, {"O", 6, 0}, {third, 6, 1}}, {{1, 2, 2}, {2, 3, 1}});
    mol->atoms().SetCharge(2, -1);
    return mol;
}

// C at the origin, Cl- at (10, 3), N+ with a radical of 2 at (3, 10): in the compact string
// 3 x 255 / 10 = 76.5 rounds to the even 76.
std::unique_ptr<TSimpleMolecule> compactSample() {
    // Both axes span 10, so one scale serves x and y, and atoms 2 and 3 have mirrored coordinates.
    // A writer that exchanged x and y would therefore show up in the expected text.
    auto mol = molecule({{"C", 0, 0}, {"Cl", 10, 3}, {"N", 3, 10}}, {{1, 2, 1}, {1, 3, 2}});
    mol->atoms().SetCharge(2, -1);
    mol->atoms().SetCharge(3, 1);
    mol->atoms().SetRadical(3, 2);
    return mol;
}

// ---- coordinate strings ----

TEST(CoordinateString, LayoutTemplatesDecodeToConnectedRingSystems) {
    for (const char* text : kLayoutTemplates) {
        SCOPED_TRACE(text);
        TSimpleMolecule mol;
        mol.setCoordinatesString(text);
        ASSERT_GT(mol.nAtoms(), 0u);
        EXPECT_TRUE(mol.MoleculeIsSingleFragment());
        // RingBond needs somewhere to put these two results; only its return value matters here.
        TListar reached;
        std::uint16_t count = 0;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            EXPECT_TRUE(mol.RingBond(b, reached, count)) << "bond " << b << " lies in no ring";
            // The coordinate string gives a bond as two atom numbers with no type, so the reader
            // has to supply one, and it is 8.
            EXPECT_EQ(mol.bonds().GetBondType(b), 8);
        }
        // An atom in a ring has at least two neighbours. The check also shows that the reader
        // fills in the neighbour counts itself, since no call here rebuilds them.
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) EXPECT_GE(mol.atoms().GetNB(a), 2) << "atom " << a;
    }
}

TEST(CoordinateString, ReadsTheFirstLayoutTemplateAtomByAtom) {
    TSimpleMolecule mol;
    mol.setCoordinatesString(kLayoutTemplates[0]);
    // Four decimal digits stand for ten-thousandths, so a field of 5381 reads as 0.5381 and the
    // largest possible value is 0.9999.
    const double expected[][2] = {{0.5381, 0.6506}, {0.5381, 0}, {0, 0.8692}, {0.9999, 0.8857}, {0.6567, 0.4428}};
    ASSERT_EQ(mol.nAtoms(), 5u);
    for (std::uint32_t a = 1; a <= 5; ++a) {
        EXPECT_EQ(mol.atoms().GetPeriodicPosition(a), 213);
        EXPECT_EQ(mol.atoms().GetValency(a), 0);
        EXPECT_EQ(mol.atoms().GetSpecial(a), 0);
        EXPECT_DOUBLE_EQ(mol.atoms().GetXCoor(a), expected[a - 1][0]);
        EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(a), expected[a - 1][1]);
    }
    // The ends stay as the text gives them: the first bond is 2 to 1, not 1 to 2.
    EXPECT_EQ(bondEnds(mol), (std::vector<std::pair<int, int>>{{2, 1}, {1, 3}, {4, 1}, {5, 2}, {3, 5}, {5, 4}}));
    // Written again with no atom marked, the template gives its own text back.
    const TListar none;
    // An empty list is not the same as no list: with it, no atom is written as E. The digits
    // survive because the larger extent is 0.9999, so scaling multiplies by 9999 / 0.9999 = 10000
    // and 0.5381 becomes 5381 again.
    EXPECT_EQ(mol.GetCoordinatesString(&none), kLayoutTemplates[0]);
}

TEST(CoordinateString, AtomKindsReadAsTheirCodes) {
    TSimpleMolecule mol;
    // Each record is one kind character followed by four digits of x and four of y; the closing 00
    // is the bond count. A and E both give code 213, so only the special value checked below tells
    // them apart.
    mol.setCoordinatesString(
        "05"
        "100000000"
        "E00000000"
        "N00009999"
        "J00000000"
        "A00000000"
        "00");
    ASSERT_EQ(mol.nAtoms(), 5u);
    const int codes[] = {101, 213, 7, 0, 213};
    for (std::uint32_t a = 1; a <= 5; ++a) EXPECT_EQ(mol.atoms().GetPeriodicPosition(a), codes[a - 1]) << a;
    EXPECT_EQ(mol.atoms().GetSpecial(2), 1);  // "E": exactly coordinated
    EXPECT_EQ(mol.atoms().GetSpecial(5), 0);
    EXPECT_DOUBLE_EQ(mol.atoms().GetYCoor(3), 0.9999);
}

TEST(CoordinateString, WritesKindsAndScaledCoordinates) {
    auto mol = threeAtoms();
    // Without a list the writer picks the E atoms itself, here the charged oxygen.
    EXPECT_EQ(mol->GetCoordinatesString(),
              "03"
              "A00000000"
              "E99990000"
              "A99991666"
              "02"
              "0102"
              "0203");
    // The list holds atom numbers and counts its positions from 1. It replaces the writer's own
    // choice instead of adding to it: the oxygen falls back to A and only atom 3 becomes E.
    TListar marked(1);
    marked.PutData(1, 3);
    EXPECT_EQ(mol->GetCoordinatesString(&marked),
              "03"
              "A00000000"
              "A99990000"
              "E99991666"
              "02"
              "0102"
              "0203");
}

TEST(CoordinateString, ExtendedFormCarriesCodesStatesAndBondTypes) {
    auto mol = threeAtoms("A");
    mol->atoms().SetRadical(3, 1);
    mol->bonds().SetBondType(2, 11);
    // Counts and atom numbers take three digits here. An atom is a two-digit code, one state digit
    // and two four-digit coordinates: the state is 0 for the plain carbon, 5 for the charge of -1
    // and 9 for the radical. The leading digit of a bond is a code of its own, not the stored
    // type: type 2 is written as 1 and type 11 as 7.
    EXPECT_EQ(mol->GetCoordinatesStringEx(nullptr),
              "003"
              "06"
              "0"
              "0000"
              "0000"
              "08"
              "5"
              "9999"
              "0000"
              "99"
              "9"
              "9999"
              "1666"
              "002"
              "1"
              "001"
              "002"
              "7"
              "002"
              "003");
}

TEST(CoordinateString, RefusesMalformedStrings) {
    const std::string oneAtom = "01A00000000";
    const std::string twoAtoms = "02A00000000A00010001";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"a count that is not a number", "0A"},
        {"a negative count", "-1"},
        {"a coordinate that is not a number", "01A000x0000"},
        {"fewer atoms than counted", "02A00000000"},
        {"fewer bonds than counted", twoAtoms + "02" + "0102"},
        {"characters after the last bond", twoAtoms + "01" + "0102" + "0"},
        {"a bond to atom 0", twoAtoms + "01" + "0100"},
        {"a bond to an atom past the count", oneAtom + "01" + "0102"},
        {"a bond count that is not a number", oneAtom + "x0"},
    };
    // Each case starts from a filled molecule, so the zero counts prove that a failed read
    // discards the old contents as well as whatever it had read before the error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = threeAtoms();
        EXPECT_THROW(mol->setCoordinatesString(c.text), platform::EConvertError);
        EXPECT_EQ(mol->nAtoms(), 0u);
        EXPECT_EQ(mol->nBonds(), 0u);
    }
}

// ---- compact strings ----

TEST(CompactString, WritesSymbolsChargesAndScaledCoordinates) {
    auto mol = compactSample();
    // An atom takes seven characters: a symbol padded in front to two, one hexadecimal digit for
    // the charge plus 8, and two digits each for x and y. So -1 is written as 7, 0 as 8 and +1 as
    // 9. A bond is one type digit and two two-digit ends.
    EXPECT_EQ(mol->getCompactString(),
              "03"
              "_C800"
              "00"
              "Cl7FF"
              "4C"
              "_N94C"
              "FF"
              "02"
              "10102"
              "20103");
}

TEST(CompactString, ReadsBackWhatItWrites) {
    auto mol = compactSample();
    TSimpleMolecule read;
    ASSERT_TRUE(read.LoadCompactString(mol->getCompactString()));
    ASSERT_EQ(read.nAtoms(), 3u);
    EXPECT_EQ(read.atoms().GetPeriodicPosition(2), 17);
    EXPECT_EQ(read.atoms().GetCharge(2), -1);
    EXPECT_EQ(read.atoms().GetCharge(3), 1);
    // The compact form has no valency field, so this value is worked out by the reader.
    EXPECT_EQ(read.atoms().GetValency(3), 3);
    EXPECT_EQ(read.atoms().GetXCoor(2), 255);  // plain numbers, not rescaled
    EXPECT_EQ(read.atoms().GetYCoor(2), 76);
    EXPECT_EQ(bondEnds(read), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
    EXPECT_EQ(read.bonds().GetBondType(2), 2);
    EXPECT_EQ(read.atoms().GetNB(1), 2);  // connections rebuilt
    EXPECT_GT(read.MolWeight(), 0.0f);    // formula rebuilt
}

TEST(CompactString, OneCarbon) {
    TSimpleMolecule mol;
    ASSERT_TRUE(mol.LoadCompactString("01_C8000000"));
    ASSERT_EQ(mol.nAtoms(), 1u);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(1), 6);
    EXPECT_EQ(mol.atoms().GetCharge(1), 0);
    EXPECT_EQ(mol.atoms().GetValency(1), 4);
    EXPECT_EQ(mol.atoms().GetXCoor(1), 0);
}

TEST(CompactString, ChargesOutsideOneDigitAreHeldToItsRange) {
    // +8 would be the digit 16, which the form cannot hold: it must not come back as -8.
    auto mol = molecule({{"N", 0, 0}, {"O", 1, 0}}, {{1, 2}});
    mol->atoms().SetCharge(1, 8);
    // With the offset of 8, -9 would give -1, below the lowest digit. The limits are +7, written
    // as F, and -8, written as 0.
    TSingleAtom oxygen = mol->atoms().GetData(2);
    oxygen.NC = -9;
    mol->atoms().PutData(2, oxygen);
    TSimpleMolecule read;
    ASSERT_TRUE(read.LoadCompactString(mol->getCompactString()));
    EXPECT_EQ(read.atoms().GetCharge(1), 7);
    EXPECT_EQ(read.atoms().GetCharge(2), -8);
    ASSERT_TRUE(read.LoadFullCompactString(mol->getFullCompactString()));
    EXPECT_EQ(read.atoms().GetCharge(1), 7);
    EXPECT_EQ(read.atoms().GetCharge(2), -8);
}

TEST(CompactString, MalformedDataFailsAndEmptiesTheMolecule) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"too few characters for the atoms", "01Xx"},
        {"a count that is not hexadecimal", "0G_C8000000"},
        {"an unknown symbol", "01Qj8000000"},
        {"a charge that is not a digit", "01_CZ000000"},
        {"a coordinate that is not hexadecimal", "01_C80x0000"},
        {"a bond to atom 0",
         "02"
         "_C80000"
         "_C80100"
         "01"
         "10100"},
        {"a bond to an atom past the count",
         "02"
         "_C80000"
         "_C80100"
         "01"
         "10103"},
        {"fewer bonds than counted",
         "02"
         "_C80000"
         "_C80100"
         "02"
         "10102"},
        {"a bond end that is not hexadecimal",
         "02"
         "_C80000"
         "_C80100"
         "01"
         "101-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = compactSample();
        EXPECT_FALSE(mol->LoadCompactString(c.text));
        EXPECT_EQ(mol->nAtoms(), 0u);
        EXPECT_EQ(mol->nBonds(), 0u);
    }
    auto mol = compactSample();
    // The atom count alone needs two characters, so this text fails before the molecule is
    // cleared, unlike the cases above.
    EXPECT_FALSE(mol->LoadCompactString("0"));
    EXPECT_EQ(mol->nAtoms(), 3u) << "one character leaves the molecule alone";
}

TEST(FullCompactString, WritesValencyRadicalAndFineCoordinates) {
    auto mol = compactSample();
    // After the symbol come one digit each for charge plus 8, valency and radical, then four
    // hexadecimal digits per coordinate. The larger extent maps to 65500 (FFDC), so 3 becomes 3 x
    // 65500 / 10 = 19650 (4CC2). Bond types take two digits here.
    EXPECT_EQ(mol->getFullCompactString(),
              "03"
              "_C840"
              "0000"
              "0000"
              "Cl710"
              "FFDC"
              "4CC2"
              "_N932"
              "4CC2"
              "FFDC"
              "02"
              "010102"
              "020103");
}

TEST(FullCompactString, ReadsTheLargerExtentAsTenUnitsAndARadicalAsOne) {
    auto mol = compactSample();
    TSimpleMolecule read;
    ASSERT_TRUE(read.LoadFullCompactString(mol->getFullCompactString()));
    ASSERT_EQ(read.nAtoms(), 3u);
    EXPECT_DOUBLE_EQ(read.atoms().GetXCoor(2), 10.0);
    EXPECT_DOUBLE_EQ(read.atoms().GetYCoor(2), 3.0);
    // The text carries the 2 that was set, yet the reader returns 1, so this radical does not
    // survive a round trip unchanged.
    EXPECT_EQ(read.atoms().GetRadical(3), 1);
    EXPECT_EQ(read.atoms().GetValency(2), 1);
    EXPECT_EQ(bondEnds(read), (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}}));
    // The molecule still holds the three atoms just read; a bond to atom 3 of 2 must fail and
    // empty it.
    EXPECT_FALSE(
        read.LoadFullCompactString("02"
                                   "_C840"
                                   "0000"
                                   "0000"
                                   "_C840"
                                   "0001"
                                   "0000"
                                   "01"
                                   "010103"));
    EXPECT_EQ(read.nAtoms(), 0u);
}

TEST(FullCompactString, RoundsHalvesToEven) {
    // 3 x 65500 / 8 = 24562.5
    auto mol = molecule({{"C", 0, 0}, {"C", 8, 3}}, {{1, 2}});
    // 24562 is 5FF2; rounding the half upward would end in 5FF3.
    EXPECT_EQ(mol->getFullCompactString(),
              "02"
              "_C840"
              "0000"
              "0000"
              "_C840"
              "FFDC"
              "5FF2"
              "01"
              "010102");
}

TEST(ResourceString, ScalesEachAxisOnItsOwn) {
    auto mol = molecule({{"C", 0, 0}, {"Cl", 10, 1}, {"N", 3, 2}}, {{1, 2, 1}, {1, 3, 2}});
    mol->atoms().SetCharge(2, -1);
    mol->atoms().SetRadical(3, 2);
    // y: 1 x 65500 / 2 = 32750 (7FEE), 2 x 65500 / 2 = 65500 (FFDC); x: 3 x 65500 / 10 = 19650 (4CC2)
    EXPECT_EQ(mol->getResourceString(),
              "03"
              "06"
              "7F"
              "0"
              "0000"
              "0000"
              "11"
              "7E"
              "0"
              "FFDC"
              "7FEE"
              "07"
              "7F"
              "1"
              "4CC2"
              "FFDC"
              "02"
              "1"
              "01"
              "02"
              "2"
              "01"
              "03");
}

// ---- every form ----

TEST(MoleculeStrings, AnEmptyMoleculeHasTheShortestForms) {
    TSimpleMolecule mol;
    // With no atoms the text stops after the atom count and no bond count follows.
    EXPECT_EQ(mol.GetCoordinatesString(), "00");
    EXPECT_EQ(mol.GetCoordinatesStringEx(), "000");
    EXPECT_EQ(mol.getCompactString(), "00");
    EXPECT_EQ(mol.getFullCompactString(), "00");
    EXPECT_EQ(mol.getResourceString(), "00");
    auto full = compactSample();
    EXPECT_TRUE(full->LoadCompactString("00"));
    EXPECT_EQ(full->nAtoms(), 0u);
    full = compactSample();
    full->setCoordinatesString("00");
    EXPECT_EQ(full->nAtoms(), 0u);
}

TEST(MoleculeStrings, AtomsOnOneVerticalWriteXAsZero) {
    auto mol = molecule({{"C", 5, 0}, {"C", 5, 2}, {"O", 5, 4}}, {{1, 2}, {2, 3}});
    const std::string coordinates = mol->GetCoordinatesString();
    const std::string extended = mol->GetCoordinatesStringEx();
    const std::string compact = mol->getCompactString();
    const std::string full = mol->getFullCompactString();
    const std::string resource = mol->getResourceString();
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        // The offsets are the count's width, the record width times the atom index, and the
        // characters ahead of x. The x extent is zero, which matters most for the resource string,
        // where x has no other extent to be scaled by.
        EXPECT_EQ(coordinates.substr(2 + 9 * a + 1, 4), "0000");
        EXPECT_EQ(extended.substr(3 + 11 * a + 3, 4), "0000");
        EXPECT_EQ(compact.substr(2 + 7 * a + 3, 2), "00");
        EXPECT_EQ(full.substr(2 + 13 * a + 5, 4), "0000");
        EXPECT_EQ(resource.substr(2 + 13 * a + 5, 4), "0000");
    }
    EXPECT_EQ(compact.substr(2 + 7 * 2 + 5, 2), "FF");
}

TEST(MoleculeStrings, WritersRefuseWhatTheirWidthsCannotHold) {
    using Writer = std::function<std::string(TSimpleMolecule&)>;
    const Writer coordinates = [](TSimpleMolecule& m) { return m.GetCoordinatesString(); };
    const Writer extended = [](TSimpleMolecule& m) { return m.GetCoordinatesStringEx(); };
    const Writer compact = [](TSimpleMolecule& m) { return m.getCompactString(); };
    const Writer full = [](TSimpleMolecule& m) { return m.getFullCompactString(); };
    const Writer resource = [](TSimpleMolecule& m) { return m.getResourceString(); };
    auto withCode = [](int code) {
        auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}}, {{1, 2}});
        mol->atoms().SetPeriodicPosition(2, static_cast<std::uint8_t>(code));
        return mol;
    };
    // Changes a copy of the whole atom record and puts it back, which places a field value without
    // going through its own setter.
    auto withRecord = [](const std::function<void(TSingleAtom&)>& change) {
        auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}}, {{1, 2}});
        TSingleAtom atom = mol->atoms().GetData(2);
        change(atom);
        mol->atoms().PutData(2, atom);
        return mol;
    };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TSimpleMolecule>()> make;
        std::vector<Writer> writers;
    };
    // Each value lies just past a field's limit: 100 needs a third decimal digit, 256 a third
    // hexadecimal one, and a charge of -128 plus 127 falls below zero. Twenty fused rings have 82
    // atoms but 101 bonds, so there the bond count alone is too wide.
    const Case cases[] = {
        {"100 atoms", [] { return testing::chain(100); }, {coordinates}},
        {"101 bonds", [] { return testing::polyacene(20); }, {coordinates}},
        {"1000 atoms", [] { return testing::chain(1000); }, {extended}},
        {"256 atoms", [] { return testing::chain(256); }, {compact, full}},
        {"a symbol of three letters", [&] { return withCode(113); }, {compact, full}},
        {"a code without a symbol", [&] { return withCode(139); }, {compact, full}},
        {"a valency past one digit", [&] { return withRecord([](TSingleAtom& a) { a.NV = 16; }); }, {full}},
        {"a charge of -128", [&] { return withRecord([](TSingleAtom& a) { a.NC = -128; }); }, {resource}},
        {"a coordinate that is not a number",
         [&] { return withRecord([](TSingleAtom& a) { a.RX = std::numeric_limits<double>::quiet_NaN(); }); },
         {coordinates, extended, compact, full, resource}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t w = 0; w < c.writers.size(); ++w) {
            // The writers take the molecule by non-const reference, so each gets a new one and
            // cannot affect the next.
            auto mol = c.make();
            // The empty string means refusal and differs from the 00 or 000 of a molecule without
            // atoms.
            EXPECT_EQ(c.writers[w](*mol), "") << "writer " << w;
        }
    }
}

}  // namespace
}  // namespace core
