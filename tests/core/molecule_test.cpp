/*
 * Checks a molecule object through its public interface: its state when new, emptying, copying,
 * atom deletion, geometry and coordinate rounding. The tests build small structures from literal
 * atoms and bonds, and a shared filler gives the emptying and copying tests a molecule with
 * content in each part they look at. Atoms, bonds and brackets are numbered from 1, while fragment
 * codes are read from 0. Structure and settings are treated as two groups: emptying drops the
 * first and keeps the second, and copying transfers the first without the options.
 */
#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/string_list.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::build;
using testing::molecule;

// The four numbers fill BOND1 and then BOND2, so bracket(2, 0, 5, 4) holds atom 2 on one side and
// atoms 5 and 4 on the other. A 0 stands for an unused place, since atom numbers start at 1.
TSingleBracket bracket(std::uint16_t b11, std::uint16_t b12, std::uint16_t b21, std::uint16_t b22, std::uint8_t type = 1) {
    TSingleBracket b{};
    TBracketArray::BracketZero(b);
    b.BTYPE = type;
    b.BOND1[0] = b11;
    b.BOND1[1] = b12;
    b.BOND2[0] = b21;
    b.BOND2[1] = b22;
    return b;
}

// Returns the four numbers in the order bracket() takes them, so an expected array reads like that
// call. The index k starts at 1 and must not exceed MaxIndex(), which is why the tests assert the
// count first.
std::array<std::uint16_t, 4> entries(const TSimpleMolecule& mol, std::uint32_t k) {
    const TSingleBracket b = mol.brackets().GetData(k);
    return {b.BOND1[0], b.BOND1[1], b.BOND2[0], b.BOND2[1]};
}

// A molecule with something in every part that copying and emptying deal with.
void fillEverything(TSimpleMolecule& mol) {
    build(mol, {{"C", 0, 0}, {"C", 30, 0}, {"O", 60, 0}}, {{1, 2}, {2, 3}});
    const TSingleBracket b = bracket(1, 0, 3, 0);
    mol.brackets().Append(&b, 1);
    mol.SetMoleculeName("ethanol");
    mol.SetChiral(1);
    mol.SetMolWeight(46.07f);
    mol.SetUnC1(11);
    mol.SetUnC2(-12);
    mol.SetScreens(3, 0xDEADBEEF);
    mol.SetinChIKey("LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    TStringList keys;
    keys.Add("LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    mol.setFragments(&keys);
    // The sizes differ from the empty state, so a list that emptying or copying overlooks shows up
    // in MaxIndex() alone, without looking at its contents.
    mol.FragmentCodeList().ReDim(2);
    mol.StrCodes().ReDim(1);
}

TEST(Molecule, NewMoleculeIsEmptyWithItsFallbacks) {
    const TSimpleMolecule mol;
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_EQ(mol.nBonds(), 0u);
    EXPECT_EQ(mol.brackets().MaxIndex(), 0u);
    EXPECT_EQ(mol.DataVersion(), 1033);
    EXPECT_FALSE(mol.IsQueryVersion());
    EXPECT_EQ(mol.ListarSize(), 1u);
    // With no bonds the mean falls back to 1 and not 0, so a scale divided by it stays finite. The
    // mean atom distance below falls back to 0.
    EXPECT_EQ(mol.AverageBondLength(), 1.0);
    EXPECT_EQ(mol.AverageAtomDistance(), 0.0);
    EXPECT_EQ(mol.usualBondLength(1), 30.0);
    EXPECT_EQ(mol.GetMoleculeSizeVector(), (platform::Point{30000, 30000}));
    EXPECT_EQ(mol.FIOPT1, hs_On);
    EXPECT_EQ(mol.FIOPT3, st_Color);
    EXPECT_EQ(mol.FIOPT12, ss_Replace);
    EXPECT_EQ(mol.FIOPT13, sb_EqualDouble);
    EXPECT_EQ(mol.FIOPT15, 12);
    EXPECT_EQ(mol.FIOPT16, 10);
    EXPECT_TRUE(mol.groupImportEnabled());
    EXPECT_TRUE(mol.scaleCoor());
}

TEST(Molecule, QueryBitOfTheDataVersionIsClearedByEmptying) {
    TSimpleMolecule mol;
    // The stored word combines a number with a query flag in bit 15: 1033 + 32768 must read back
    // as version 1033 with the flag set.
    mol.SetDataVersion(1033 + 32768);
    EXPECT_EQ(mol.DataVersion(), 1033);
    EXPECT_TRUE(mol.IsQueryVersion());
    mol.MoleculeZero();
    EXPECT_FALSE(mol.IsQueryVersion());
    EXPECT_EQ(mol.DataVersion(), 1033);
}

TEST(Molecule, EmptyingClearsTheStructureAndKeepsTheSettings) {
    TSimpleMolecule mol;
    fillEverything(mol);
    mol.FIOPT4 = true;
    mol.SetUserData(7);
    mol.SetLastError("earlier");
    mol.MoleculeZero();

    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_EQ(mol.nBonds(), 0u);
    EXPECT_EQ(mol.brackets().MaxIndex(), 0u);
    EXPECT_EQ(mol.MoleculeName(), "");
    EXPECT_EQ(mol.MolWeight(), 0.0f);
    EXPECT_EQ(mol.GetScreens(3), 0u);
    EXPECT_EQ(mol.GetinChIKey(), "");
    EXPECT_EQ(mol.nFrag(), 0);
    // The codes of the previous structure must not survive into the next one.
    EXPECT_EQ(mol.FragmentCodeList().MaxIndex(), 0u);
    EXPECT_EQ(mol.StrCodes().MaxIndex(), 0u);

    // Options, user data and the last error belong to the object and not to the structure, so they
    // must outlive the emptying.
    EXPECT_TRUE(mol.FIOPT4);
    EXPECT_EQ(mol.UserData(), 7);
    EXPECT_EQ(mol.GetLastError(), "earlier");
}

TEST(Molecule, CopyTakesTheStructureButNotTheOptions) {
    TSimpleMolecule source;
    fillEverything(source);
    source.FIOPT4 = true;
    source.SetUserData(5);
    source.SetDataVersion(1033 + 32768);

    // A fresh target still has its defaults, so a false FIOPT4, a user value of 0 and a clear
    // query flag show that the source's values did not come across.
    TSimpleMolecule copy;
    copy.MoleculeCopy(&source);
    EXPECT_EQ(copy.nAtoms(), 3u);
    EXPECT_EQ(copy.nBonds(), 2u);
    EXPECT_EQ(entries(copy, 1), (std::array<std::uint16_t, 4>{1, 0, 3, 0}));
    EXPECT_EQ(copy.MoleculeName(), "ethanol");
    EXPECT_EQ(copy.GetScreens(3), 0xDEADBEEFu);
    EXPECT_EQ(copy.GetinChIKey(), source.GetinChIKey());
    EXPECT_EQ(copy.getFragCode(0), source.getFragCode(0));
    EXPECT_EQ(copy.FragmentCodeList().MaxIndex(), 2u);
    EXPECT_FALSE(copy.FIOPT4);
    EXPECT_EQ(copy.UserData(), 0);
    EXPECT_FALSE(copy.IsQueryVersion());
}

// The target starts with more atoms than the source and with a bracket on atoms 4 and 5, which the
// result lacks. Deleting atoms also edits brackets, so giving up the surplus atoms must not touch
// the bracket taken from the source, nor may the old one remain beside it.
TEST(Molecule, CopyOntoALargerMoleculeKeepsTheSourcesBrackets) {
    TSimpleMolecule source;
    fillEverything(source);
    TSimpleMolecule target;
    build(target, {{"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {});
    const TSingleBracket b = bracket(4, 0, 5, 0);
    target.brackets().Append(&b, 1);
    target.MoleculeCopy(&source);
    ASSERT_EQ(target.brackets().MaxIndex(), 1u);
    EXPECT_EQ(entries(target, 1), (std::array<std::uint16_t, 4>{1, 0, 3, 0}));
}

// Copying onto itself needs its own check, because a copy that empties the target first would lose
// the source with it.
TEST(Molecule, CopyWithoutSourceOrOntoItselfChangesNothing) {
    TSimpleMolecule mol;
    fillEverything(mol);
    mol.MoleculeCopy(nullptr);
    mol.MoleculeCopy(&mol);
    EXPECT_EQ(mol.nAtoms(), 3u);
    EXPECT_EQ(mol.nBonds(), 2u);
    EXPECT_EQ(mol.brackets().MaxIndex(), 1u);
    EXPECT_EQ(mol.nFrag(), 1);
    EXPECT_EQ(mol.getFragCode(0), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    EXPECT_EQ(mol.MoleculeName(), "ethanol");
}

TEST(Molecule, DeletingAtomsKeepsBracketsInStep) {
    TSimpleMolecule mol;
    build(mol, std::vector<testing::AtomSpec>(6, {"C"}), {});
    for (const TSingleBracket& b : {bracket(2, 0, 5, 4), bracket(1, 3, 6, 0), bracket(6, 0, 2, 0)}) mol.brackets().Append(&b, 1);

    mol.atoms().Delete(3, 1);  // bracket 2 names atom 3 and goes; the others move down above 3
    ASSERT_EQ(mol.brackets().MaxIndex(), 2u);
    EXPECT_EQ(entries(mol, 1), (std::array<std::uint16_t, 4>{2, 0, 4, 3}));
    EXPECT_EQ(entries(mol, 2), (std::array<std::uint16_t, 4>{5, 0, 2, 0}));

    // Atom 4 is named by the first remaining bracket, which goes. The other one, 5-2, becomes
    // number 1 and its atom 5 moves down to 4. Unused places stay 0 through every renumbering.
    mol.atoms().Delete(4, 1);
    ASSERT_EQ(mol.brackets().MaxIndex(), 1u);
    EXPECT_EQ(entries(mol, 1), (std::array<std::uint16_t, 4>{4, 0, 2, 0}));

    mol.atoms().Delete(1, 2);  // two at once: every bracket goes
    EXPECT_EQ(mol.brackets().MaxIndex(), 0u);
}

TEST(Molecule, DeviceCoordinatesAreHeldAndRoundedHalfToEven) {
    const TSimpleMolecule mol;
    struct Case {
        double r;
        std::int32_t expected;
    };
    // Results are held within -32000 to 32000. Ties go to the even neighbour, so 2.5 gives 2 but
    // 3.5 gives 4. NaN compares false with both limits and has no defined integer conversion, so
    // it needs the separate result 0.
    const Case cases[] = {{32000.4, 32000},
                          {2.5, 2},
                          {3.5, 4},
                          {-2.5, -2},
                          {-40000, -32000},
                          {40000, 32000},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        EXPECT_EQ(mol.XRoundForDC(c.r), c.expected);
        EXPECT_EQ(mol.YRoundForDC(c.r), c.expected);
    }
}

TEST(Molecule, SizeVectorGivesTheLargerSide30000) {
    struct Case {
        const char* name;
        std::vector<testing::AtomSpec> atoms;
        platform::Point expected;
    };
    // One factor scales both sides: for 10 by 5 it is 30000 / 10 = 3000, giving 30000 by 15000.
    // The second case spans x 3 to 8 and y 2 to 12, so the position of the drawing plays no part.
    // Without any extent there is nothing to divide by, and the answer is a square.
    const Case cases[] = {
        {"10 wide and 5 high", {{"C", 0, 0}, {"C", 10, 5}}, {30000, 15000}},
        {"5 wide and 10 high", {{"C", 3, 2}, {"C", 8, 12}, {"C", 4, 7}}, {15000, 30000}},
        {"two atoms on one point", {{"C", 4, 4}, {"C", 4, 4}}, {30000, 30000}},
        {"one atom", {{"C", 4, 4}}, {30000, 30000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(molecule(c.atoms, {})->GetMoleculeSizeVector(), c.expected);
    }
}

TEST(Molecule, BondLengthsAndDistances) {
    // A right triangle 3-4-5 with the hypotenuse left unbonded.
    auto mol = molecule({{"C", 0, 0}, {"C", 3, 0}, {"C", 3, 4}}, {{1, 2}, {2, 3}});
    EXPECT_EQ(mol->BondLength(1), 3.0);
    EXPECT_EQ(mol->BondLength(2), 4.0);
    // Bond numbers run from 1 to 2 here, so 0 and 3 name no bond and give length 0.
    EXPECT_EQ(mol->BondLength(0), 0.0);
    EXPECT_EQ(mol->BondLength(3), 0.0);
    EXPECT_EQ(mol->AverageBondLength(), 3.5);
    // This mean covers every pair of atoms, bonded or not: (3 + 4 + 5) / 3 = 4, whereas the bond
    // mean above is (3 + 4) / 2.
    EXPECT_DOUBLE_EQ(mol->AverageAtomDistance(), 4.0);
    EXPECT_EQ(mol->ListarSize(), 3u);

    // A bond whose end names no atom has no length (and must not read past the atoms).
    testing::addBond(*mol, {2, 9});
    EXPECT_EQ(mol->BondLength(3), 0.0);
    EXPECT_EQ(mol->AverageBondLength(), 7.0 / 3);  // it still counts among the bonds
}

// The layout passes a mean on in place of taking it again, and a drawing must not move by a bit
// either way: the mean is the lengths added in bond order.
TEST(Molecule, MeanBondLengthAddsTheLengthsInBondOrder) {
    // The fixed seed repeats the same molecules on each run with a given standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-40, 40);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TSimpleMolecule mol;
        const std::uint32_t n = 2 + round;
        for (std::uint32_t a = 0; a < n; ++a) testing::addAtom(mol, {"C", coordinate(random), coordinate(random)});
        // Now and then an end past the atoms, which adds nothing.
        std::uniform_int_distribution<int> atom(1, static_cast<int>(n) + 1);
        // The upper limit n + 1 is one past the last atom. Both ends may also fall on the same
        // atom, which gives length 0 and still counts in the divisor.
        for (std::uint32_t b = 0; b < 3 * n; ++b)
            testing::addBond(mol, {static_cast<std::uint16_t>(atom(random)), static_cast<std::uint16_t>(atom(random))});
        double sum = 0;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) sum += mol.BondLength(b);
        // The comparison is exact on purpose. Floating-point sums depend on the order of addition,
        // so adding in another order or dividing each length separately could change the last bit.
        EXPECT_EQ(mol.AverageBondLength(), sum / mol.nBonds());
    }
}

TEST(Molecule, EnumeratorExportClearsEveryEnumeratorEitherWay) {
    for (bool value : {true, false}) {
        auto mol = molecule({{"C"}, {"O"}}, {{1, 2}});
        // Different nonzero values on both atoms make the clearing visible for each, whichever way
        // the export is switched.
        mol->atoms().SetEnumerator(1, 4);
        mol->atoms().SetEnumerator(2, 9);
        mol->SetEnumeratorExport(value);
        EXPECT_EQ(mol->atoms().GetEnumerator(1), 0);
        EXPECT_EQ(mol->atoms().GetEnumerator(2), 0);
    }
}

TEST(Molecule, TemplateFileTypeComesFromTheStringTable) {
    EXPECT_EQ(TemplateFileTypeName(), "Templates");
    // The extension comes without a leading dot, so code that builds a file name has to supply it.
    EXPECT_EQ(TemplateFileExtension(), "tpl");
}

}  // namespace
}  // namespace core
