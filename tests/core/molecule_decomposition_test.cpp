// Cutting a molecule into ring systems and the rest.
#include <gtest/gtest.h>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::addAtom;
using testing::addBond;
using testing::polyacene;

using MoleculeList = std::vector<std::unique_ptr<TSimpleMolecule>>;

// Toluene has one lone ring and a methyl, which is not enough to cut: the call answers false,
// leaves the list empty and keeps all seven atoms. A lone ring does count for decomposeForCyclic,
// tested further down.
TEST(DecomposeForRedraw, LeavesAMoleculeWithoutRingSystemsAlone) {
    auto toluene = testing::ring(6);
    addAtom(*toluene, {"C"});
    addBond(*toluene, {1, 7});
    toluene->DefineConn();
    MoleculeList list;
    EXPECT_FALSE(toluene->decomposeForRedraw(list, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(toluene->nAtoms(), 7u);
}

TEST(DecomposeForRedraw, CutsASubstituentOffANaphthalene) {
    // 1-Methylnaphthalene with the methyl carbon as atom 1.
    TSimpleMolecule mol;
    addAtom(mol, {"C", 7, 8});
    auto naphthalene = polyacene(2);
    for (std::uint32_t a = 1; a <= naphthalene->nAtoms(); ++a) {
        // Ring atom a becomes atom a + 1, because the methyl already holds number 1. Setting RX to
        // a gives the ring atoms different x values, so the check that the pseudo-atom has x = 1
        // shows that it was placed on atom 2.
        TSingleAtom atom = naphthalene->atoms().GetData(a);
        atom.RX = a;
        mol.atoms().Append(&atom, 1);
    }
    for (std::uint32_t b = 1; b <= naphthalene->nBonds(); ++b)
        addBond(mol, {static_cast<std::uint16_t>(naphthalene->bonds().GetAtomNumber(b, 1) + 1),
                      static_cast<std::uint16_t>(naphthalene->bonds().GetAtomNumber(b, 2) + 1)});
    addBond(mol, {1, 2});
    mol.DefineConn();
    MoleculeList list;
    ASSERT_TRUE(mol.decomposeForRedraw(list, nullptr));
    ASSERT_EQ(list.size(), 2u);
    // The ring system comes first, marked by UserData 1, and the rest follows with UserData 0.
    // That rest has two atoms: the methyl carbon and the pseudo-atom, which also takes the
    // molecule from 11 to 12 atoms.
    EXPECT_EQ(list[0]->nAtoms(), 10u);
    EXPECT_EQ(list[0]->UserData(), 1);
    EXPECT_EQ(list[0]->Chiral(), 1);
    EXPECT_EQ(list[1]->nAtoms(), 2u);
    EXPECT_EQ(list[1]->UserData(), 0);
    // The cut molecule: the pseudo-atom stands where the ring atom is and carries cut number 1.
    ASSERT_EQ(mol.nAtoms(), 12u);
    EXPECT_EQ(mol.atoms().GetPeriodicPosition(12), chem::kStarAtom);
    EXPECT_EQ(mol.atoms().GetAFColor(12), 1u);
    EXPECT_EQ(mol.atoms().GetXCoor(12), 1);
    // A ring atom keeps one cut number per colour byte, so the mask reads its first cut, which
    // must match the pseudo-atom's colour.
    EXPECT_EQ(mol.atoms().GetAFColor(2) & 0xFF, 1u);
}

TEST(DecomposeForRedraw, JoinsTwoRingSystemsByOneCutNumber) {
    auto mol = polyacene(2);
    const std::uint32_t half = mol->nAtoms();
    auto second = polyacene(2);
    for (std::uint32_t a = 1; a <= half; ++a) addAtom(*mol, {"C"});
    // The second naphthalene occupies atoms 11 to 20, so its bond ends move up by half. The bond 1
    // to 11, added after the loop, is the one to be cut.
    for (std::uint32_t b = 1; b <= second->nBonds(); ++b)
        addBond(*mol, {static_cast<std::uint16_t>(second->bonds().GetAtomNumber(b, 1) + half),
                       static_cast<std::uint16_t>(second->bonds().GetAtomNumber(b, 2) + half)});
    addBond(*mol, {1, static_cast<std::uint16_t>(half + 1)});
    mol->DefineConn();
    MoleculeList list;
    ASSERT_TRUE(mol->decomposeForRedraw(list, nullptr));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Chiral() + list[1]->Chiral(), 1);
    EXPECT_EQ(mol->atoms().GetAFColor(1), mol->atoms().GetAFColor(half + 1));
    // Before the cut there are 11 + 11 + 1 = 23 bonds and afterwards 22: the linking bond is gone
    // and no pseudo-atom bond replaces it. The equal colours at its two ends are what records the
    // connection.
    EXPECT_EQ(mol->nBonds(), 2 * second->nBonds());
}

TEST(DecomposeForRedraw, RefusesCutsThatDoNotFitTheirBytes) {
    // A naphthalene atom with five chain bonds would need a fifth cut byte.
    auto crowded = polyacene(2);
    for (int i = 0; i < 5; ++i) {
        addAtom(*crowded, {"C"});
        addBond(*crowded, {1, static_cast<std::uint16_t>(crowded->nAtoms())});
    }
    crowded->DefineConn();
    MoleculeList list;
    EXPECT_FALSE(crowded->decomposeForRedraw(list, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(crowded->nAtoms(), 15u);

    // 256 methyls around a long acene need cut numbers past 255.
    auto many = polyacene(130);
    const std::uint32_t ringAtoms = many->nAtoms();
    // With one methyl per ring atom, no atom needs a second cut byte, so the refusal comes from
    // the total of 256 cuts alone. nAtoms() is read after addAtom and therefore names the new
    // methyl.
    for (std::uint32_t a = 1; a <= 256; ++a) {
        addAtom(*many, {"C"});
        addBond(*many, {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(many->nAtoms())});
    }
    ASSERT_LE(256u, ringAtoms);
    many->DefineConn();
    EXPECT_FALSE(many->decomposeForRedraw(list, nullptr));
    EXPECT_EQ(many->nAtoms(), ringAtoms + 256);
}

TEST(RemoveAcyclicNonSP3, CutsOffSaturatedChainsOnly) {
    // Ethylbenzene: the ethyl goes, its ring atom becomes a radical.
    auto ethylbenzene = testing::ring(6);
    addAtom(*ethylbenzene, {"C"});
    addAtom(*ethylbenzene, {"C"});
    addBond(*ethylbenzene, {1, 7});
    addBond(*ethylbenzene, {7, 8});
    ethylbenzene->DefineConn();
    ethylbenzene->AllAboutCycles();
    MoleculeList pieces;
    // Whatever the name suggests, the part taken off is the saturated chain: the two ethyl carbons
    // go into one piece and the six ring atoms stay.
    ethylbenzene->removeAcyclicNonSP3(&pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->nAtoms(), 2u);
    EXPECT_EQ(ethylbenzene->nAtoms(), 6u);
    int radicals = 0;
    // The comparison adds 0 or 1 per atom, so this counts radical atoms and not the radical values
    // themselves.
    for (std::uint32_t a = 1; a <= 6; ++a) radicals += ethylbenzene->atoms().GetRadical(a) != 0;
    EXPECT_EQ(radicals, 1);

    // Vinyl stays: its carbon has a double bond.
    auto vinyl = testing::ring(6);
    addAtom(*vinyl, {"C"});
    addAtom(*vinyl, {"C"});
    addBond(*vinyl, {1, 7});
    addBond(*vinyl, {7, 8, 2});
    vinyl->DefineConn();
    vinyl->AllAboutCycles();
    pieces.clear();
    vinyl->removeAcyclicNonSP3(&pieces);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(vinyl->nAtoms(), 8u);
}

TEST(DecomposeForCyclic, HandsOutTheRingSystemsAndKeepsTheMolecule) {
    auto biphenyl = testing::ring(6);
    for (int i = 0; i < 6; ++i) addAtom(*biphenyl, {"C"});
    // The last bond goes from 12 back to 7 and closes the second ring; with the first ring and the
    // link 1 to 7 that makes 6 + 6 + 1 = 13 bonds, all still present after the call.
    for (std::uint16_t i = 7; i <= 12; ++i) addBond(*biphenyl, {i, static_cast<std::uint16_t>(i == 12 ? 7 : i + 1)});
    addBond(*biphenyl, {1, 7});
    biphenyl->DefineConn();
    biphenyl->AllAboutCycles();
    MoleculeList list;
    biphenyl->decomposeForCyclic(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->nAtoms(), 6u);
    EXPECT_EQ(biphenyl->nBonds(), 13u);
}

TEST(IsSP3Carbon, AcceptsSingleAndStereoBondsOnly) {
    // Atom 1 has just the stereo bond of type 11, which counts as single. Atom 2 is a carbon but
    // fails through its double bond, and atom 3 is an oxygen.
    auto mol = testing::molecule({{"C"}, {"C"}, {"O"}, {"C"}}, {{1, 2, 11}, {2, 3, 2}, {2, 4}});
    EXPECT_TRUE(mol->isSP3carbon(1, nullptr));
    EXPECT_FALSE(mol->isSP3carbon(2, nullptr));
    EXPECT_FALSE(mol->isSP3carbon(3, nullptr));
}

TEST(ContainsEqualList, MatchesWholeSequencesOnly) {
    std::vector<std::unique_ptr<TInt32List>> lists;
    TInt32List wanted;
    EXPECT_FALSE(TSimpleMolecule::ContainsEqualList(lists, wanted));
    // The first list is a prefix of the wanted 1, 2, 3, so the search must pass over it and find
    // the second. Adding 4 then makes both stored lists prefixes, and neither may match.
    for (const auto& items : {std::vector<std::int32_t>{1, 2}, std::vector<std::int32_t>{1, 2, 3}}) {
        lists.push_back(std::make_unique<TInt32List>());
        for (std::int32_t i : items) lists.back()->Add(i);
    }
    for (std::int32_t i : {1, 2, 3}) wanted.Add(i);
    EXPECT_TRUE(TSimpleMolecule::ContainsEqualList(lists, wanted));
    wanted.Add(4);
    EXPECT_FALSE(TSimpleMolecule::ContainsEqualList(lists, wanted));
}

}  // namespace
}  // namespace core
