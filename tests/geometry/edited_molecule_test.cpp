/*
 * Edits small molecules whose answers can be worked out by hand and checks the atom and bond
 * tables afterwards. The drawing calls (adding or deleting an atom, adding a bond) return the
 * rectangle to repaint, and kNothingToRepaint stands for a refused edit. Atoms and bonds are
 * numbered from 1, and deletion closes the gaps, so later expectations use the new numbers. The
 * static normalising routines change the molecule passed to them in place. Steps within a test
 * build on each other, so their order matters.
 */
#include "geometry/edited_molecule.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace geometry {
namespace {

using core::testing::AtomSpec;
using core::testing::BondSpec;

void build(TEditedMolecule& mol, const std::vector<AtomSpec>& atoms, const std::vector<BondSpec>& bonds) {
    core::testing::build(mol, atoms, bonds);
}

TEST(EditedMolecule, AddAtomStopsAtTheAtomLimit) {
    TEditedMolecule mol;
    // Neighbouring atoms lie 1 unit apart, within snapping distance, yet each call still adds a
    // record of its own; the count of 999 below relies on that.
    for (int k = 0; k < 998; ++k) mol.AddAtom(6, 0, k, 0);
    const platform::Rect last = mol.AddAtom(8, 0, 100, 50);
    EXPECT_EQ(mol.nAtoms(), 999u);
    const int b = mol.FontBoxSize();
    // The rectangle is centred on the new atom and reaches three font boxes to each side and two
    // up and down.
    EXPECT_EQ(last, (platform::Rect{100 - 3 * b, 50 - 2 * b, 100 + 3 * b, 50 + 2 * b}));
    EXPECT_EQ(mol.AddAtom(6, 0, 0, 0), kNothingToRepaint);
    EXPECT_EQ(mol.nAtoms(), 999u);
    // Snapping to the atom given: within 2 units on each axis.
    TEditedMolecule small;
    small.AddAtom(6, 0, 10, 10);
    // x is 1.5 away from the first atom's 10 and snaps to it; y is 30 away and stays 40, so the
    // axes snap independently.
    small.AddAtom(7, 1, 11.5, 40);
    EXPECT_EQ(small.atoms().GetXCoor(2), 10);
    EXPECT_EQ(small.atoms().GetYCoor(2), 40);
    EXPECT_EQ(small.atoms().GetValency(2), 3);
}

TEST(EditedMolecule, AddBondRaisesTheOrderOfAnExistingBond) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"single to double", 1, 2}, {"double to triple", 2, 3}, {"up wedge to double", 9, 2},
        {"triple stays", 3, 3},     {"aromatic stays", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEditedMolecule mol;
        build(mol, {{"C", 0, 0}, {"C", 30, 0}}, {{1, 2, c.type}});
        const platform::Rect rect = mol.AddBond(1, 2);
        EXPECT_EQ(mol.bonds().GetBondType(1), c.after);
        EXPECT_EQ(mol.nBonds(), 1u);
        // This holds for the triple and aromatic cases too: a bond whose order stays the same
        // still yields an area to repaint.
        EXPECT_NE(rect, kNothingToRepaint);
    }
    TEditedMolecule mol;
    build(mol, {{"C", 0, 0}, {"C", 30, 0}}, {});
    mol.AddBond(1, 2);
    EXPECT_EQ(mol.nBonds(), 1u);
    // Nothing here calls DefineConn after AddBond, so AddBond itself has to bring the neighbour
    // counts and lists up to date.
    EXPECT_EQ(mol.atoms().GetNB(1), 1);
    EXPECT_EQ(mol.atoms().GetAC(2, 1), 1);
    EXPECT_EQ(mol.AddBond(1, 1), kNothingToRepaint);
}

TEST(EditedMolecule, DeleteAtomTakesItsBondsAndRenumbers) {
    TEditedMolecule mol;
    // A centre with three neighbours, then one more atom bonded to the last of them.
    build(mol, {{"C", 0, 0}, {"C", 30, 0}, {"O", -30, 0}, {"N", 0, 30}, {"Cl", 0, 60}}, {{1, 2}, {1, 3}, {1, 4}, {4, 5}});
    const platform::Rect rect = mol.DeleteAtom(1);
    // The area spans the deleted atom and its three neighbours, x from -30 to 30 and y from 0 to
    // 30. The chlorine at y = 60 was not bonded to atom 1 and stays outside.
    EXPECT_EQ(rect, (platform::Rect{-30, 0, 30, 30}));
    ASSERT_EQ(mol.nAtoms(), 4u);
    ASSERT_EQ(mol.nBonds(), 1u);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(3), 7);
    // The surviving bond was 4-5; with atom 1 gone both ends move down by one, to 3-4.
    EXPECT_EQ(mol.bonds().GetAtomNumber(1, 1), 3);
    EXPECT_EQ(mol.bonds().GetAtomNumber(1, 2), 4);
    EXPECT_EQ(mol.DeleteAtom(9), kNothingToRepaint);
    // The old atoms 2 and 3 lost their only bond with the centre, so both go and the N-Cl pair
    // remains.
    EXPECT_EQ(mol.DeleteUnconnected(), 2);
    EXPECT_EQ(mol.nAtoms(), 2u);
}

TEST(EditedMolecule, GroupsAndFragmentsAreDeletedWhole) {
    TEditedMolecule mol;
    build(mol, {{"C"}, {"C"}, {"O"}, {"N"}, {"C"}}, {{1, 2}, {2, 3}, {4, 5}});
    std::uint16_t n = 0, toAtom = 0, toBond = 0;
    core::TListar list;
    mol.MakeGroup(n, toAtom, toBond, list, 2, 3);
    // The group is the oxygen alone, hanging on atom 2: n counts the atoms in the list and toAtom
    // is the atom outside the group that it is attached to.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(list.GetData(1), 3);
    EXPECT_EQ(toAtom, 2);
    // Atom 4 only names the fragment; its partner, atom 5, and their bond go with it.
    mol.DeleteFragment(4);
    EXPECT_EQ(mol.nAtoms(), 3u);
    EXPECT_EQ(mol.nBonds(), 2u);

    core::TInt32List doomed;
    doomed.Add(1);
    mol.deleteAtomList(doomed);
    EXPECT_EQ(mol.nAtoms(), 2u);
    ASSERT_EQ(mol.nBonds(), 1u);
    // The oxygen was atom 3 and is atom 2 once atom 1 has been taken out.
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(2), 8);
    EXPECT_EQ(mol.atoms().GetEnumerator(1), 1);
}

TEST(EditedMolecule, DrawCycleBuildsTheRingOnTheFreeSide) {
    {
        TEditedMolecule mol;
        build(mol, {{"C", 0, 0}, {"C", 30, 0}}, {{1, 2}});
        double xv = 0, yv = 0;
        mol.BondUnitVector(1, xv, yv);
        // u = (atom 1 - atom 2) / length = (-1, 0); n = (-u.y, u.x) = (0, -1).
        EXPECT_DOUBLE_EQ(xv, 0);
        EXPECT_DOUBLE_EQ(yv, -1);
        mol.drawCycle(1, 6);
        mol.DefineConn();
        // Two ring atoms and one ring bond exist already, so a six-membered ring adds four atoms
        // and five bonds.
        EXPECT_EQ(mol.nAtoms(), 6u);
        EXPECT_EQ(mol.nBonds(), 6u);
        // With both sides of the bond empty, the ring follows the unit vector computed above,
        // towards negative y.
        for (std::uint32_t a = 3; a <= 6; ++a) EXPECT_LT(mol.atoms().GetYCoor(a), 0) << a;
        for (std::uint32_t b = 1; b <= 6; ++b) EXPECT_NEAR(mol.BondLength(b), 30, 1e-9) << b;
    }
    {
        TEditedMolecule mol;
        // Three substituents below the bond: the ring goes above.
        build(mol, {{"C", 0, 0}, {"C", 30, 0}, {"C", -10, -25}, {"C", 10, -25}, {"C", 40, -25}},
              {{1, 2}, {1, 3}, {1, 4}, {2, 5}});
        // The bond has the same ends as before, so its unit vector again points to negative y; the
        // substituents there must outweigh it. Five atoms exist, and the ring adds atoms 6 to 8.
        mol.drawCycle(1, 5);
        for (std::uint32_t a = 6; a <= 8; ++a) EXPECT_GT(mol.atoms().GetYCoor(a), 0) << a;
    }
}

TEST(EditedMolecule, MoleculesAndFragmentsRespectTheLimits) {
    auto nine = core::testing::chain(9);
    TEditedMolecule big;
    for (int k = 0; k < 990; ++k) big.AddAtom(6, 0, k * 40.0, 0);
    {
        TEditedMolecule copy;
        copy.AddMoleculeNoScale(big);
        // 990 + 9 = 999 just fits; the next nine atoms are refused with a plain false.
        EXPECT_TRUE(copy.AddMolecule(0, 0, 1, *nine));
        EXPECT_EQ(copy.nAtoms(), 999u);
        EXPECT_FALSE(copy.AddMoleculeNoScale(*nine));
    }
    TEditedMolecule fragment;
    fragment.AddMoleculeNoScale(*nine);
    core::TListar list(9);
    for (std::uint16_t k = 1; k <= 9; ++k) list.PutData(k, k);
    try {
        // The total is again 999, which AddMolecule accepted, but AddFragment already refuses it,
        // and does so by throwing. The check on big afterwards shows that the refusal leaves the
        // molecule at its old size.
        big.AddFragment(fragment, 9, 0, 0, 0, list, 0, 0, 0, 0, 1, 1, 0, 0);
        ADD_FAILURE() << "accepted";
    } catch (const platform::EIntOverflow& e) {
        EXPECT_STREQ(e.what(), "Number of atoms in molecule and added fragment exceed overall maximum");
    }
    EXPECT_EQ(big.nAtoms(), 990u);
}

TEST(EditedMolecule, AddFragmentFusesATemplateOnABond) {
    // A benzene template laid on the bond of ethane: two atoms merge, four are new, and the double
    // bonds at the fused atoms are repaired so that no carbon exceeds four.
    TEditedMolecule mol;
    build(mol, {{"C", 0, 0}, {"C", 30, 0}, {"C", -30, 0}}, {{1, 2}, {1, 3}});
    TEditedMolecule benzene;
    std::vector<AtomSpec> ring;
    // The hexagon is centred at (15, 25.98) with radius 30 and starts at -120 degrees, so k = 0
    // gives (0, 0) and k = 1 gives (30, 0): ring atoms 1 and 2 lie on the host's atoms 1 and 2.
    for (int k = 0; k < 6; ++k)
        ring.push_back(
            {"C", 15 + 30 * std::cos(M_PI / 3 * k - 2 * M_PI / 3), 25.98 + 30 * std::sin(M_PI / 3 * k - 2 * M_PI / 3)});
    build(benzene, ring, {{1, 2, 2}, {2, 3}, {3, 4, 2}, {4, 5}, {5, 6, 2}, {6, 1}});
    core::TListar list(6);
    for (std::uint16_t k = 1; k <= 6; ++k) list.PutData(k, k);
    ASSERT_TRUE(mol.AddFragment(benzene, 6, 0, 1, 1, list, 0, 0, 0, 0, 1, 1, 0, 0));
    // 3 + 6 atoms less the 2 merged make 7; 2 + 6 bonds less the shared one make 7.
    EXPECT_EQ(mol.nAtoms(), 7u);
    EXPECT_EQ(mol.nBonds(), 7u);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) EXPECT_LE(mol.atoms().GetCurrValence(a), 4) << a;
}

TEST(EditedMolecule, RemoveHydrogenCountsWhatItRemoves) {
    // Methanol drawn C1, O2, H3..H6 with H6 on the oxygen.
    TEditedMolecule mol;
    build(mol, {{"C"}, {"O"}, {"H"}, {"H"}, {"H"}, {"H"}}, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}});
    core::TListar hydrogens;
    core::TLongListar numbers;
    TEditedMolecule::RemoveHydrogen(mol, &hydrogens, &numbers, true);
    ASSERT_EQ(mol.nAtoms(), 2u);
    EXPECT_EQ(hydrogens.GetData(1), 3);
    EXPECT_EQ(hydrogens.GetData(2), 1);
    // A kept atom maps to its new number, a removed hydrogen to minus the number of the atom that
    // carried it. The heavy atoms come first here, so their old and new numbers coincide.
    const std::int32_t expected[] = {1, 2, -1, -1, -1, -2};
    for (std::uint32_t k = 1; k <= 6; ++k) EXPECT_EQ(numbers.GetData(k), expected[k - 1]) << k;
}

TEST(EditedMolecule, SemipolarAndStereoBondNormalisation) {
    TEditedMolecule nitro;
    build(nitro, {{"C"}, {"N"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4}});
    nitro.atoms().SetCharge(2, 1);
    nitro.atoms().SetCharge(4, -1);
    TEditedMolecule::ATomBondChange(nitro);
    // The charge-separated N-O bond becomes double and the +1 and -1 cancel, leaving both N-O
    // bonds drawn alike.
    EXPECT_EQ(nitro.bonds().GetBondType(3), 2);
    EXPECT_EQ(nitro.atoms().GetCharge(2), 0);
    EXPECT_EQ(nitro.atoms().GetCharge(4), 0);

    TEditedMolecule either;
    build(either, {{"C"}, {"C"}, {"O"}}, {{1, 2, 11}, {2, 3, 9}});
    TEditedMolecule ignored;
    // The copy is taken first because StereoBondChange edits its argument, and the ss_Ignore case
    // below needs the wedge still in place.
    ignored.MoleculeCopy(&either);
    // ss_Replace turns type 11 into a single bond but keeps the wedge of type 9; the result is
    // true here, where a wedge remains, and false below, where none does.
    EXPECT_TRUE(TEditedMolecule::StereoBondChange(either, core::ss_Replace));
    EXPECT_EQ(either.bonds().GetBondType(1), 1);
    EXPECT_EQ(either.bonds().GetBondType(2), 9);
    either.bonds().SetBondType(2, core::chem::kSingleBond);
    either.bonds().SetBondType(1, 11);
    EXPECT_FALSE(TEditedMolecule::StereoBondChange(either, core::ss_Replace));
    EXPECT_EQ(either.bonds().GetBondType(1), 1);
    EXPECT_FALSE(TEditedMolecule::StereoBondChange(ignored, core::ss_Ignore));
    EXPECT_EQ(ignored.bonds().GetBondType(2), 1);
    TEditedMolecule::ExchangeStereo(either);

    TEditedMolecule deuterated;
    deuterated.FIOPT11 = false;
    core::TFormula formula;
    formula.ND = 2;
    formula.EList[0] = 6;
    formula.EList[1] = 135;
    formula.ENumber[0] = 1;
    formula.ENumber[1] = 4;
    // With FIOPT11 off, element 135 is rewritten as element 1 while its count of 4 and the number
    // of entries stay. These arrays count from 0, unlike the atom tables.
    deuterated.CorrectFormula(formula);
    EXPECT_EQ(formula.ND, 2);
    EXPECT_EQ(formula.EList[1], 1);
    EXPECT_EQ(formula.ENumber[1], 4);
}

TEST(EditedMolecule, EquivalenceClassesJoinTerminalPairs) {
    // Acetic acid: C1 methyl, C2 carboxyl, O3 (=O), O4 (-OH): the two oxygens count as one class.
    TEditedMolecule work;
    core::TLongListar classes;
    auto acid = core::testing::molecule({{"C"}, {"C"}, {"O"}, {"O"}}, {{1, 2}, {2, 3, 2}, {2, 4}});
    TEditedMolecule::CalculateChemicalEquivalenceClasses(*acid, classes, work);
    ASSERT_EQ(classes.MaxIndex(), 4u);
    // One oxygen is doubly and the other singly bonded, so bond orders alone would separate them;
    // only the joining of terminal pairs makes them equal.
    EXPECT_EQ(classes.GetData(3), classes.GetData(4));
    EXPECT_NE(classes.GetData(1), classes.GetData(2));
    EXPECT_EQ(classes.GetData(1), 1);
    // Propane: the two ends are equal by symmetry alone.
    TEditedMolecule::CalculateChemicalEquivalenceClasses(*core::testing::chain(3), classes, work);
    // classes and work still hold the acid's results from the call before, so this also shows that
    // both can be reused for a smaller molecule.
    EXPECT_EQ(classes.GetData(1), classes.GetData(3));
    EXPECT_NE(classes.GetData(1), classes.GetData(2));
}

TEST(EditedMolecule, CorrectStereoBondClearsWedgesThatMeanNothing) {
    // A wedge at the central carbon of tert-butanol (three equal methyls) goes; one at the centre of
    // butan-2-ol stays.
    auto tertButanol = core::testing::molecule({{"C", 0, 0}, {"C", -30, 0}, {"C", 30, 0}, {"C", 0, 30}, {"O", 0, -30}},
                                               {{1, 2}, {1, 3}, {1, 4}, {1, 5, 9}});
    TEditedMolecule::CorrectStereoBond(*tertButanol);
    EXPECT_EQ(tertButanol->bonds().GetBondType(4), 1);
    auto butanol = core::testing::molecule({{"C", 0, 0}, {"C", -26, 15}, {"C", 26, 15}, {"C", 52, 0}, {"O", 0, -30}},
                                           {{1, 2}, {1, 3}, {3, 4}, {1, 5, 9}});
    TEditedMolecule::CorrectStereoBond(*butanol);
    // Methyl, ethyl, oxygen and the undrawn hydrogen all differ, so the wedge carries meaning
    // here.
    EXPECT_EQ(butanol->bonds().GetBondType(4), 9);
}

TEST(EditedMolecule, BracketsAtTwoAtomsAreChangedNotRepeated) {
    TEditedMolecule mol;
    build(mol, {{"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}});
    mol.AddBrackets(1, 3, 2, 1, 0);
    // The same two atoms in reverse order count as the same pair, so the existing entry takes type
    // 5 and no second one appears.
    mol.AddBrackets(3, 1, 5, 1, 0);
    ASSERT_EQ(mol.brackets().MaxIndex(), 1u);
    EXPECT_EQ(mol.brackets().GetBracketType(1), 5);
    // The molecule has three atoms; a bracket naming atom 9 is ignored.
    mol.AddBrackets(1, 9, 2, 1, 0);
    EXPECT_EQ(mol.brackets().MaxIndex(), 1u);
    mol.DeleteBrackets(1);
    EXPECT_EQ(mol.brackets().MaxIndex(), 0u);
}

}  // namespace
}  // namespace geometry
