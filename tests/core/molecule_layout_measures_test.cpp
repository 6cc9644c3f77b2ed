// Turning, mirroring and stretching parts of a drawing, and the layout measures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/molecule.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

void expectAt(const TSimpleMolecule& mol, std::uint32_t a, double x, double y) {
    EXPECT_NEAR(mol.atoms().GetXCoor(a), x, 1e-9) << "atom " << a;
    EXPECT_NEAR(mol.atoms().GetYCoor(a), y, 1e-9) << "atom " << a;
}

TEST(RotateFragment1, TurnsByTheAngleBetweenTheDirections) {
    auto mol = molecule({{"C", 3, 2}, {"C", 5, 2}}, {{1, 2}});
    mol->RotateFragment1(0, 2, 2, 3, 2, 3, 2, nullptr);
    expectAt(*mol, 1, 3, 2);
    // o = (1, 0), n = (0, 1): (Xc + 1, Yc) goes to (Xc, Yc + 1), and distances stay.
    mol->RotateFragment1(0, 2, 2, 3, 2, 2, 7, nullptr);
    expectAt(*mol, 1, 2, 3);
    expectAt(*mol, 2, 2, 5);
    // Only the listed atoms turn.
    TListar list(1);
    list.PutData(1, 2);
    mol->RotateFragment1(1, 2, 2, 2, 3, 1, 2, &list);
    expectAt(*mol, 1, 2, 3);
    expectAt(*mol, 2, -1, 2);
    // A direction of length 0 names no angle: nothing moves (it used to divide by zero).
    mol->RotateFragment1(0, 2, 2, 2, 2, 3, 3, nullptr);
    expectAt(*mol, 2, -1, 2);
}

TEST(ExchangeBonds, SwapsTheSubstituentsOfTheCommonAtom) {
    // C1 in the centre, O2 to the right with H4 beyond it, N3 below.
    auto mol = molecule({{"C", 0, 0}, {"O", 1, 0}, {"N", 0, 1}, {"H", 2, 0}}, {{1, 2}, {1, 3}, {2, 4}});
    EXPECT_EQ(mol->ExchangeBonds(1, 2), 0);
    expectAt(*mol, 2, 0, 1);
    expectAt(*mol, 4, 0, 2);
    expectAt(*mol, 3, 1, 0);

    auto apart = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 5, 0}, {"C", 6, 0}}, {{1, 2}, {3, 4}});
    EXPECT_EQ(apart->ExchangeBonds(1, 2), 1);
    expectAt(*apart, 2, 1, 0);
}

TEST(ChangeHeteroRightDown, MirrorsOnlyWhenMoreHeteroatomsLieBefore) {
    // Heteroatom left of the centre and above it: mirrored in both axes, the wedge changing sense twice.
    auto mol = molecule({{"O", 0, 0}, {"C", 2, 2}, {"C", 4, 4}}, {{1, 2, 9}, {2, 3}});
    mol->changeHeteroRightDown(nullptr, 0);
    expectAt(*mol, 1, 4, 4);
    expectAt(*mol, 3, 0, 0);
    EXPECT_EQ(mol->bonds().GetBondType(1), 9);

    // One heteroatom on each side: no mirror in x; one exactly on the centre counts as right.
    auto tie = molecule({{"O", 0, 0}, {"N", 4, 0}, {"S", 2, 0}, {"C", 3, 0}}, {{1, 3, 9}, {3, 2}, {2, 4}});
    tie->changeHeteroRightDown(nullptr, 0);
    expectAt(*tie, 1, 0, 0);
    EXPECT_EQ(tie->bonds().GetBondType(1), 9);

    // Mirrored in x only: an up wedge at a mirrored atom turns down.
    auto once = molecule({{"O", 0, 0}, {"C", 2, 0}}, {{1, 2, 9}});
    once->changeHeteroRightDown(nullptr, 0);
    expectAt(*once, 1, 2, 0);
    EXPECT_EQ(once->bonds().GetBondType(1), 10);

    // A molecule larger than most follows the same rule: a chain of 300 atoms along x with an oxygen
    // at each end of its left half.
    auto large = testing::chain(300, 1);
    for (const std::uint32_t a : {1u, 150u}) large->atoms().SetPeriodicPosition(a, 8);
    large->changeHeteroRightDown(nullptr, 0);
    expectAt(*large, 1, 299, 0);
    expectAt(*large, 150, 150, 0);
    expectAt(*large, 300, 0, 0);
}

TEST(FlipAroundAxes, MirrorsListedBondsAcrossTheAxisAndTurnsWedges) {
    auto mol = molecule({{"C", 0, 0}, {"C", 2, 0}, {"C", 1, 1}}, {{1, 2}, {1, 3, 9}, {2, 3}});
    TInt32List bonds;
    bonds.Add(2);
    bonds.Add(3);
    mol->flipAroundAxes(1, 2, bonds);
    expectAt(*mol, 1, 0, 0);
    expectAt(*mol, 2, 2, 0);
    expectAt(*mol, 3, 1, -1);
    EXPECT_EQ(mol->bonds().GetBondType(2), 10);
}

TEST(IncreaseBondLength, MovesTheWholeSideOfTheFirstAtomOfAChainBond) {
    auto mol = testing::chain(4, 1);  // x = 0, 1, 2, 3
    mol->increaseBondLength(2, 0.5);  // bond 2-3: atom 2's side is 1 and 2
    expectAt(*mol, 1, -0.5, 0);
    expectAt(*mol, 2, 0.5, 0);
    expectAt(*mol, 3, 2, 0);
    mol->increaseBondLength(2, 0);
    expectAt(*mol, 1, -0.5, 0);

    auto ring = testing::ring(4);
    for (std::uint32_t a = 1; a <= 4; ++a) ring->atoms().SetXCoor(a, a);
    ring->increaseBondLength(1, 3);
    for (std::uint32_t a = 1; a <= 4; ++a) EXPECT_EQ(ring->atoms().GetXCoor(a), a);
}

// A regular polygon of n atoms and side length side, from sines and cosines: every bond the same
// length up to rounding.
std::unique_ptr<TSimpleMolecule> polygon(int n, double side) {
    auto mol = testing::ring(n);
    const double radius = side / (2 * std::sin(std::numbers::pi / n));
    for (int i = 0; i < n; ++i) {
        mol->atoms().SetXCoor(i + 1, 17 + radius * std::cos(2 * std::numbers::pi * i / n));
        mol->atoms().SetYCoor(i + 1, -3 + radius * std::sin(2 * std::numbers::pi * i / n));
    }
    return mol;
}

TEST(NormalizeBondLength, ScalesToTheTargetAndRatesTheResult) {
    auto lone = molecule({{"C", 5, 5}}, {});
    EXPECT_EQ(lone->normalizeBondLength(2.5), 2.5);
    expectAt(*lone, 1, 5, 5);

    // All bonds equal: nothing is an outlier, the drawing is scaled to unit bonds exactly.
    for (const int n : {4, 6, 7, 12}) {
        SCOPED_TRACE(n);
        auto mol = polygon(n, 30);
        EXPECT_NEAR(mol->normalizeBondLength(0), 0, 1e-9);
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) EXPECT_NEAR(mol->BondLength(b), 1, 1e-9);
    }

    // One far outlier does not enter the mean.
    auto stretched = testing::chain(10, 1);
    stretched->atoms().SetXCoor(10, 100);
    stretched->normalizeBondLength(2);
    EXPECT_NEAR(stretched->BondLength(1), 2, 1e-9);
}

TEST(NormalizedStructureExtent, IsInBondLengthsAndNeverBelowOne) {
    auto lone = molecule({{"C", 0, 0}}, {});
    EXPECT_EQ(lone->normalizedStructureWidth(), 1.0);
    auto chain = testing::chain(5, 2);
    EXPECT_EQ(chain->normalizedStructureWidth(), 4.0);
    EXPECT_EQ(chain->normalizedStructureHeight(), 1.0);
}

TEST(LayoutMeasures, CountCrowdedChainBondsAndOrthoSubstituents) {
    // 2,3-dimethylbutane: the central bond has two carbons beyond each end.
    auto branched = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}}, {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {3, 6}});
    branched->AllAboutCycles();
    EXPECT_EQ(branched->getNGauscheCarbons(), 2);
    // A double bond at an end of that bond takes it out.
    branched->bonds().SetBondType(1, 2);
    EXPECT_EQ(branched->getNGauscheCarbons(), 0);

    // o-Xylene with aromatic bonds: one ring bond has a methyl at each end.
    auto xylene = molecule({{"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}, {"C"}},
                           {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}, {1, 7}, {2, 8}});
    xylene->AllAboutCycles();
    EXPECT_EQ(xylene->getNOrtho(), 1);
}

TEST(GetRingBondDirection, TellsWhereTheNeighbouringBondsLie) {
    // Bond 1-2 along x; neighbours 3 (of 1) and 4 (of 2).
    auto zigzag = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 1}, {"C", 2, -1}}, {{1, 2}, {1, 3}, {2, 4}});
    EXPECT_EQ(zigzag->getRingBondDirection(1, 0.5, 5), 1);
    auto cis = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 1}, {"C", 2, 1}}, {{1, 2}, {1, 3}, {2, 4}});
    EXPECT_EQ(cis->getRingBondDirection(1, 0.5, -5), 2);
    EXPECT_EQ(cis->getRingBondDirection(1, 0.5, 5), 3);
    EXPECT_EQ(cis->getRingBondDirection(2, 0.5, 5), 0) << "a bond to a terminal atom";
}

}  // namespace
}  // namespace core
