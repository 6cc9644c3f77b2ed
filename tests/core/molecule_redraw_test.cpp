// Rule-based 2-D coordinates: the whole-molecule layout, the modes, the stereo kept, bad lists.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/molecule.h"
#include "core/redraw_modes.h"
#include "core/rule_layout_work.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

std::unique_ptr<TSimpleMolecule> carbons(int atoms, const std::vector<BondSpec>& bonds) {
    return molecule(std::vector<AtomSpec>(static_cast<std::size_t>(atoms), AtomSpec{"C"}), bonds);
}

// Descriptors the drawing gives: R/S of every wedge root, E/Z of every chain double bond.
std::vector<std::uint16_t> stereoOf(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.AllAboutCycles();
    std::vector<std::uint16_t> result;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        std::uint16_t value = 0;
        if (chem::isWedge(mol.bonds().GetBondType(b))) mol.AnalizeRS(mol.bonds().GetAtomNumber(b, 1), value, false);
        else if (mol.bonds().GetBondType(b) == chem::kDoubleBond && mol.bonds().GetCyclic(b) < 2)
            mol.AnalizeZE(static_cast<std::uint16_t>(b), value);
        result.push_back(value);
    }
    return result;
}

// The layout rules every molecule of the table must meet.
void expectCleanLayout(TSimpleMolecule& mol, double lengthTolerance, double closest) {
    double mean = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) mean += mol.BondLength(b);
    mean /= mol.nBonds();
    EXPECT_NEAR(mean, 1.0, 0.15);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        EXPECT_NEAR(mol.BondLength(b), mean, lengthTolerance * mean) << "bond " << b;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
            EXPECT_GE(mol.interatomicDistance(i, j), closest * mean) << "atoms " << i << " and " << j;
}

// Phenyl rings on the atoms of a chain: on atom k of the chain a benzene ring joined by its atom 1.
std::unique_ptr<TSimpleMolecule> phenyls(int chain, const std::vector<std::uint16_t>& carriers) {
    auto mol = testing::chain(chain, 0);
    for (std::uint16_t carrier : carriers) {
        const auto first = static_cast<std::uint16_t>(mol->nAtoms() + 1);
        for (int i = 0; i < 6; ++i) testing::addAtom(*mol, {"C"});
        for (std::uint16_t i = 0; i < 6; ++i)
            testing::addBond(*mol, {static_cast<std::uint16_t>(first + i), static_cast<std::uint16_t>(first + (i + 1) % 6),
                                    static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 1)});
        testing::addBond(*mol, {carrier, first});
    }
    mol->DefineConn();
    return mol;
}

// Norbornane: the six-ring 1-6 bridged by atom 7 between 1 and 4.
std::unique_ptr<TSimpleMolecule> norbornane() {
    return carbons(7, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 4}});
}

// (E)-pent-2-ene drawn Z on purpose, and a wedged centre: C1-C2(=C3-C4-C5)... built by hand.
std::unique_ptr<TSimpleMolecule> drawnZ() {
    return molecule({{"C", 0, 0}, {"C", 0.87, 0.5}, {"C", 1.73, 0}, {"C", 1.73, -1}, {"C", 2.6, -1.5}},
                    {{1, 2}, {2, 3, 2}, {3, 4}, {4, 5}});
}

// (R or S)-bromochlorofluoromethane drawn with a wedge to fluorine, on a chain so that the layout moves it.
std::unique_ptr<TSimpleMolecule> wedgedCentre() {
    return molecule({{"C", 0, 0}, {"F", 1, 0}, {"Cl", -0.5, 0.87}, {"Br", -0.5, -0.87}, {"C", 0, 1.2}, {"C", 1, 2}},
                    {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}, {5, 6}});
}

// Two atoms joined by bridges of the given length: the skeleton of [2.2.2]cryptand has three of eight.
std::unique_ptr<TSimpleMolecule> bridged(int bridges, int length) {
    std::vector<BondSpec> bonds;
    for (int k = 0; k < bridges; ++k) {
        const auto first = static_cast<std::uint16_t>(3 + k * length), last = static_cast<std::uint16_t>(first + length - 1);
        bonds.push_back({1, first});
        for (std::uint16_t a = first; a < last; ++a) bonds.push_back({a, static_cast<std::uint16_t>(a + 1)});
        bonds.push_back({last, 2});
    }
    return carbons(2 + bridges * length, bonds);
}

// A xanthene dye (an eosin) with a benzoic acid on its middle ring, atoms as a SMILES reader numbers
// O=C(O)c1ccccc1-c1c2ccc(=O)c(Br)c-2oc2c(Br)c(O)ccc12: the rules put the carboxyl's oxygen exactly on
// a xanthene ring atom, in either mirror image of the benzoic acid.
std::unique_ptr<TSimpleMolecule> xantheneDye() {
    std::vector<AtomSpec> atoms;
    for (const char* symbol : {"O", "C", "O",  "C", "C", "C", "C", "C",  "C", "C", "C", "C", "C", "C",
                               "O", "C", "Br", "C", "O", "C", "C", "Br", "C", "O", "C", "C", "C"})
        atoms.push_back({symbol});
    return molecule(atoms, {{2, 1, 2}, {3, 2},      {4, 2},      {5, 4, 2},   {6, 5},      {7, 6, 2},   {8, 7},      {9, 8, 2},
                            {9, 4},    {10, 9},     {11, 10, 2}, {12, 11},    {13, 12, 2}, {14, 13},    {15, 14, 2}, {16, 14},
                            {17, 16},  {18, 16, 2}, {18, 11},    {19, 18},    {20, 19},    {21, 20, 2}, {22, 21},    {23, 21},
                            {24, 23},  {25, 23, 2}, {26, 25},    {27, 26, 2}, {27, 10},    {27, 20}});
}

// A calix[4]arene, atoms as a SMILES reader numbers Oc1c2Cc3cccc(Cc4cccc(Cc5cccc(Cc1ccc2)c5O)c4O)c3O:
// the rules draw its sixteen-membered ring before the benzene rings on it, and three hydroxyls,
// pointing out of the macrocycle, land across the far side of their own benzene rings.
std::unique_ptr<TSimpleMolecule> calixarene() {
    std::vector<AtomSpec> atoms(32, AtomSpec{"C"});
    for (const std::size_t oxygen : {1, 28, 30, 32}) atoms[oxygen - 1] = {"O"};
    return molecule(atoms,
                    {{1, 2},      {2, 3, 2},   {3, 4},   {4, 5},      {5, 6, 2}, {6, 7},      {7, 8, 2},  {8, 9},      {9, 10},
                     {10, 11},    {11, 12, 2}, {12, 13}, {13, 14, 2}, {14, 15},  {15, 16},    {16, 17},   {17, 18, 2}, {18, 19},
                     {19, 20, 2}, {20, 21},    {21, 22}, {22, 23},    {23, 2},   {23, 24, 2}, {24, 25},   {25, 26, 2}, {26, 3},
                     {21, 27, 2}, {27, 17},    {27, 28}, {15, 29, 2}, {29, 11},  {29, 30},    {9, 31, 2}, {31, 5},     {31, 32}});
}

// Crossing bonds plus atoms closer than half the mean bond.
int crowdingOf(const TSimpleMolecule& mol) {
    double mean = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) mean += mol.BondLength(b);
    mean /= mol.nBonds();
    int count = CountCrossings(mol, false, 0);
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j) count += mol.interatomicDistance(i, j) < mean / 2;
    return count;
}

TEST(RedrawMolecule, LaysOutATableOfMoleculesCleanly) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        double lengthTolerance = 0.10;
        double closest = 0.5;
    };
    Case cases[] = {
        {"hexane", testing::chain(6, 0)},
        {"2,2-dimethylbutane", carbons(6, {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {2, 6}})},
        {"hex-3-yne", molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4, 3}, {4, 5}, {5, 6}})},
        {"benzene", testing::ring(6)},
        {"naphthalene", testing::polyacene(2)},
        {"anthracene", testing::polyacene(3)},
        {"spiro[4.5]decane",
         carbons(10, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 1}})},
        // The rules draw the second bridge on a circle over the first ring's chord: its bonds are
        // shorter than the ring bonds and its atoms come within 0.45 bond of the bridge atom.
        {"norbornane", norbornane(), 0.25, 0.4},
        {"cyclododecane", testing::ring(12)},
        {"cyclohexyl on a chain", carbons(9, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 8}, {8, 9}})},
        {"Z double bond", drawnZ()},
        {"triphenylmethane", phenyls(1, {1, 1, 1})},
        {"1,1,2-triphenylpropane", phenyls(3, {1, 1, 2})},
        {"a salt read without coordinates", molecule({{"C"}, {"O"}, {"N"}, {"C"}}, {{1, 2}, {3, 4}})},
        {"stereocentre", wedgedCentre()},
        // The third bridge goes straight across the ring the first two make, not along it.
        {"[2.2.2]cryptand's skeleton", bridged(3, 8)},
        // The carboxyl turned a little about its ring atom, off the xanthene's.
        {"a xanthene dye with an ortho carboxyl", xantheneDye()},
        // Past the size whose room is measured through a grid of the atoms placed.
        {"twenty phenyls along a chain of 100 atoms",
         phenyls(100, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> before = stereoOf(*c.mol);
        c.mol->RedrawMolecule();
        expectCleanLayout(*c.mol, c.lengthTolerance, c.closest);
        EXPECT_EQ(stereoOf(*c.mol), before);
    }
}

TEST(RedrawMolecule, LentWorkListsGiveTheDrawingOfFreshOnes) {
    // One set of lists lent to molecules of every kind in turn, larger and smaller than the one
    // before: nothing a layout leaves in them may reach the next drawing.
    std::unique_ptr<TSimpleMolecule> (*const makers[])() = {[] { return bridged(3, 8); },
                                                            [] { return testing::chain(6, 0); },
                                                            xantheneDye,
                                                            wedgedCentre,
                                                            [] {
                                                                return phenyls(3, {1, 1, 2});
                                                            },
                                                            norbornane,
                                                            drawnZ,
                                                            [] { return testing::polyacene(3); }};
    RuleLayoutWork work;
    for (int round = 0; round < 2; ++round)
        for (std::size_t k = 0; k < std::size(makers); ++k) {
            SCOPED_TRACE(k);
            auto fresh = makers[k]();
            auto lent = makers[k]();
            fresh->RedrawMolecule();
            lent->RedrawMolecule(work);
            for (std::uint32_t a = 1; a <= fresh->nAtoms(); ++a) {
                EXPECT_EQ(lent->atoms().GetXCoor(a), fresh->atoms().GetXCoor(a)) << "atom " << a;
                EXPECT_EQ(lent->atoms().GetYCoor(a), fresh->atoms().GetYCoor(a)) << "atom " << a;
            }
            for (std::uint32_t b = 1; b <= fresh->nBonds(); ++b)
                EXPECT_EQ(lent->bonds().GetBondType(b), fresh->bonds().GetBondType(b)) << "bond " << b;
        }
}

TEST(RedrawMolecule, MirrorsAPartThatTheRulesRunIntoAnother) {
    // Three rings joined by oxygens through a ring atom with two chain bonds: each ring is placed
    // well from its neighbours, yet the rules put the third ring's fluorine on the first ring.
    std::vector<AtomSpec> atoms;
    for (const char* symbol : {"C", "C", "C", "C", "C", "O", "F", "C", "C", "C", "C", "C", "C",
                               "O", "O", "S", "C", "C", "C", "C", "C", "C", "O", "N", "F"})
        atoms.push_back({symbol});
    auto mol =
        molecule(atoms, {{1, 2},      {2, 3},      {3, 4},      {4, 5},      {5, 1},   {2, 6},   {4, 7},   {8, 9, 2}, {9, 10},
                         {10, 11, 2}, {11, 12},    {12, 13, 2}, {13, 8},     {4, 14},  {14, 10}, {9, 15},  {11, 16},  {17, 18, 2},
                         {18, 19},    {19, 20, 2}, {20, 21},    {21, 22, 2}, {22, 17}, {11, 23}, {23, 19}, {18, 24},  {20, 25}});
    mol->RedrawMolecule();
    expectCleanLayout(*mol, 0.10, 0.5);
}

TEST(RedrawMolecule, TurnsSubstituentsOffWhatTheRulesPutThemOn) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
    };
    Case cases[] = {
        // Each hydroxyl turned across its ring atom into the macrocycle.
        {"calix[4]arene", calixarene()},
        // CCC(C)(S(=O)(=O)CC)S(=O)(=O)CC: the sulfonyl centres are tidied before the relief, which
        // used to leave an oxygen on an ethyl carbon after the tidying swapped its substituents.
        {"a disulfone",
         molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"S"}, {"O"}, {"O"}, {"C"}, {"C"}, {"S"}, {"O"}, {"O"}, {"C"}, {"C"}},
                  {{2, 1},
                   {3, 2},
                   {4, 3},
                   {5, 3},
                   {6, 5, 2},
                   {7, 5, 2},
                   {8, 5},
                   {9, 8},
                   {10, 3},
                   {11, 10, 2},
                   {12, 10, 2},
                   {13, 10},
                   {14, 13}})},
        // CC(CC(C(O)=O)(c1ccccc1)c1ccccc1)N(C)C: the methyl on the chain's CH lay on the carboxyl
        // carbon; a chain atom's substituent is turned too.
        {"a diphenyl amino acid",
         molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"O"}, {"O"}, {"C"}, {"C"}, {"C"}, {"C"},
                   {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"N"}, {"C"}, {"C"}},
                  {{2, 1},      {3, 2},      {4, 3},      {5, 4},      {6, 5},  {7, 5, 2}, {8, 4},      {9, 8, 2},
                   {10, 9},     {11, 10, 2}, {12, 11},    {13, 12, 2}, {13, 8}, {14, 4},   {15, 14, 2}, {16, 15},
                   {17, 16, 2}, {18, 17},    {19, 18, 2}, {19, 14},    {20, 2}, {21, 20},  {22, 20}})},
        // S=C1N(C(=O)NC(=O)C1(C(C)(C)C)C(C)(C)C)C: a tert-butyl ran across the ring's carbonyl.
        {"a di-tert-butyl thiobarbiturate", molecule({{"S"},
                                                      {"C"},
                                                      {"N"},
                                                      {"C"},
                                                      {"O"},
                                                      {"N"},
                                                      {"C"},
                                                      {"O"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"},
                                                      {"C"}},
                                                     {{2, 1, 2},
                                                      {3, 2},
                                                      {4, 3},
                                                      {5, 4, 2},
                                                      {6, 4},
                                                      {7, 6},
                                                      {8, 7, 2},
                                                      {9, 7},
                                                      {9, 2},
                                                      {10, 9},
                                                      {11, 10},
                                                      {12, 10},
                                                      {13, 10},
                                                      {14, 9},
                                                      {15, 14},
                                                      {16, 14},
                                                      {17, 14},
                                                      {18, 3}})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> before = stereoOf(*c.mol);
        c.mol->RedrawMolecule();
        EXPECT_EQ(crowdingOf(*c.mol), 0);
        EXPECT_EQ(stereoOf(*c.mol), before);
    }
}

TEST(RedrawMolecule, FollowsTheRulesForSmallCases) {
    // Two atoms: a horizontal bond of length 1 centred on the old centroid.
    auto pair = molecule({{"C", 10, 10}, {"O", 10, 40}}, {{1, 2}});
    pair->RedrawMolecule();
    EXPECT_NEAR(pair->atoms().GetXCoor(1), 9.5, 1e-9);
    EXPECT_NEAR(pair->atoms().GetXCoor(2), 10.5, 1e-9);
    EXPECT_NEAR(pair->atoms().GetYCoor(1), 25, 1e-9);
    EXPECT_NEAR(pair->atoms().GetYCoor(2), 25, 1e-9);

    // Butane: a 120 degree zig-zag, the ends on opposite sides of the middle bond.
    auto butane = testing::chain(4, 0);
    butane->RedrawMolecule();
    EXPECT_NEAR(butane->interatomicDistance(1, 3), std::sqrt(3.0), 1e-9);
    EXPECT_NEAR(butane->interatomicDistance(1, 4), std::sqrt(7.0), 1e-9);

    // A molecule of atoms without bonds keeps its coordinates.
    auto lone = molecule({{"Na", 3, 4}, {"Cl", 5, 6}}, {});
    lone->RedrawMolecule();
    EXPECT_EQ(lone->atoms().GetXCoor(2), 5);
}

TEST(Redraw, KeepsGroupIdsWhateverTheirSize) {
    // The stereo record used to be kept in GroupID x 10, which overflows above 6552.
    auto mol = wedgedCentre();
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        TSingleAtom atom = mol->atoms().GetData(a);
        atom.GroupID = static_cast<std::uint16_t>(60000 + a);
        mol->atoms().PutData(a, atom);
    }
    mol->RedrawMolecule();
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) EXPECT_EQ(mol->atoms().GetData(a).GroupID, 60000 + a);
}

TEST(Redraw, LaysOutWhatItCanOfListsWithRepeatsAndStrayBonds) {
    auto mol = testing::chain(5, 0);
    // Atom 2 listed twice, atom 5 missing, bond 4 (to atom 5) listed anyway, bond 9 does not exist.
    const std::vector<std::uint16_t> atomItems{1, 2, 2, 3, 4}, bondItems{1, 2, 3, 4, 9};
    TListar atoms(5), bonds(5);
    for (std::uint32_t i = 0; i < 5; ++i) {
        atoms.PutData(i + 1, atomItems[i]);
        bonds.PutData(i + 1, bondItems[i]);
    }
    const std::uint16_t atomCount = 5, bondCount = 5;
    mol->atoms().SetXCoor(5, 77);
    mol->Redraw(atoms, bonds, atomCount, bondCount, kRedrawInPlace, 1, 0, false);
    for (std::uint32_t b = 1; b <= 3; ++b) EXPECT_NEAR(mol->BondLength(b), mol->BondLength(1), 1e-9);
    EXPECT_GT(mol->BondLength(1), 0);
}

TEST(Redraw, AnchoredModeKeepsTheAnchorBond) {
    // A propyl fragment (atoms 2-4) hanging on atom 1 through bond 1, drawn crumpled.
    auto mol = molecule({{"O", 100, 100}, {"C", 100, 130}, {"C", 101, 131}, {"C", 102, 129}}, {{1, 2}, {2, 3}, {3, 4}});
    TListar atoms(4), bonds(3);
    for (std::uint16_t a = 1; a <= 4; ++a) atoms.PutData(a, a);
    for (std::uint16_t b = 1; b <= 3; ++b) bonds.PutData(b, b);
    const std::uint16_t atomCount = 4, bondCount = 3;
    mol->Redraw(atoms, bonds, atomCount, bondCount, kRedrawFromAnchor, 1, 1, false);
    EXPECT_NEAR(mol->atoms().GetXCoor(1), 100, 1e-9);
    EXPECT_NEAR(mol->atoms().GetYCoor(1), 100, 1e-9);
    EXPECT_NEAR(mol->atoms().GetXCoor(2), 100, 1e-9);
    EXPECT_NEAR(mol->atoms().GetYCoor(2), 130, 1e-9);
    EXPECT_NEAR(mol->BondLength(2), 30, 1e-9);
    EXPECT_NEAR(mol->BondLength(3), 30, 1e-9);
}

TEST(Redraw, TemplateModeLaysOutListedAtomsAmongFixedOnes) {
    // A fixed ring of four (bond length 30) and a chain of two listed atoms on it.
    auto mol = molecule({{"C", 0, 0}, {"C", 30, 0}, {"C", 30, 30}, {"C", 0, 30}, {"C"}, {"C"}},
                        {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {2, 5}, {5, 6}});
    TListar atoms(2), bonds(2);
    atoms.PutData(1, 5);
    atoms.PutData(2, 6);
    bonds.PutData(1, 5);
    bonds.PutData(2, 6);
    const std::uint16_t atomCount = 2, bondCount = 2;
    mol->Redraw(atoms, bonds, atomCount, bondCount, kRedrawAmongFixed, 0, 0, false);
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) EXPECT_NEAR(mol->BondLength(b), 1, 1e-9) << "bond " << b;
    EXPECT_GT(mol->interatomicDistance(5, 3), 1.2);
}

TEST(Redraw, PlacesRingsBeyondTheOldFixedTableSizes) {
    auto mol = testing::polyacene(400);  // 3,600 ring-atom entries
    mol->RedrawMolecule();
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) ASSERT_NEAR(mol->BondLength(b), 1, 1e-6) << "bond " << b;
}

TEST(Redraw, PushesApartAtomsOnOnePointWhenAsked) {
    // Two separate pairs on one spot: their seeds coincide.
    auto mol = molecule({{"C"}, {"C"}, {"O"}, {"O"}}, {{1, 2}, {3, 4}});
    mol->FIOPT7 = true;
    mol->RedrawMolecule();
    for (std::uint32_t i = 1; i <= 4; ++i)
        for (std::uint32_t j = i + 1; j <= 4; ++j) EXPECT_GT(mol->interatomicDistance(i, j), 0.1) << i << ", " << j;
}

TEST(RedrawSulfur, PutsTheTwoOxygensOppositeEachOther) {
    // Dimethyl sulfone drawn as a cross with the oxygens at right angles.
    auto mol =
        molecule({{"S", 0, 0}, {"O", 1, 0}, {"O", 0, 1}, {"C", -1, 0}, {"C", 0, -1}}, {{1, 2, 2}, {1, 3, 2}, {1, 4}, {1, 5}});
    mol->RedrawSulfur();
    EXPECT_NEAR(mol->interatomicDistance(2, 3), 2, 1e-9);
}

TEST(RedrawSulfur, TheRuleLayoutPutsTheTwoOxygensOppositeEachOther) {
    // Methyl phenyl sulfone, laid out with its rings found by the layout and by the caller (as the
    // whole-molecule layout calls it, its formula never found): the sulfonyl tidied alike.
    for (const bool perceived : {false, true}) {
        SCOPED_TRACE(perceived ? "rings found by the caller" : "rings found by the layout");
        auto mol = molecule({{"S"}, {"O"}, {"O"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                            {{1, 2, 2}, {1, 3, 2}, {1, 4}, {1, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 5}});
        mol->DefineConn();
        if (perceived) mol->AllAboutCycles();
        RuleLayoutWork work;
        const TListar& numbers = work.numbersUpTo(mol->nBonds());
        mol->Redraw(work, numbers, numbers, static_cast<std::uint16_t>(mol->nAtoms()), static_cast<std::uint16_t>(mol->nBonds()),
                    kRedrawInPlace, 1, 0, false, perceived);
        EXPECT_NEAR(mol->interatomicDistance(2, 3), mol->BondLength(1) + mol->BondLength(2), 1e-9);
    }
}

}  // namespace
}  // namespace core
