// The crossing minimiser's flips and stretches.
#include "geometry/layout/crossings_and_flips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/crossings.h"
#include "core/plane_vector.h"
#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

using core::CountCrossings;
using core::TSimpleMolecule;
using core::testing::molecule;

// A chain of five whose last bond folds back across the first.
std::unique_ptr<TSimpleMolecule> foldedChain() {
    return molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 1.5, 0.87}, {"C", 1, 1.73}, {"C", 0.5, -0.5}},
                    {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
}

// The angles between each atom's bonds, each atom's sorted.
std::vector<std::vector<double>> anglesAtEachAtom(const TSimpleMolecule& mol) {
    std::vector<std::vector<double>> angles;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const core::PlaneVector here = core::atomPosition(mol.atoms(), a);
        std::vector<double> at;
        for (int i = 1; i <= mol.atoms().GetNB(a); ++i)
            for (int j = i + 1; j <= mol.atoms().GetNB(a); ++j) {
                const core::PlaneVector u = core::atomPosition(mol.atoms(), mol.atoms().GetAC(a, i)) - here;
                const core::PlaneVector v = core::atomPosition(mol.atoms(), mol.atoms().GetAC(a, j)) - here;
                at.push_back(std::atan2(std::abs(core::cross(u, v)), core::dot(u, v)));
            }
        std::sort(at.begin(), at.end());
        angles.push_back(at);
    }
    return angles;
}

TEST(MinimizeCrossings, UnfoldsAChainThatCrossesItself) {
    auto mol = foldedChain();
    ASSERT_GT(CountCrossings(*mol, false, mol->AverageBondLength() / 6), 0);
    EXPECT_EQ(MinimizeCrossings(*mol), 0);
    EXPECT_EQ(CountCrossings(*mol, false, mol->AverageBondLength() / 6), 0);
}

TEST(MinimizeCrossings, CombinesFlipsThatHelpOnlyTogether) {
    // A nitrofuran hydrazone as the rule layout drew it: the urea's oxygen lies on the furan's. No
    // single flip clears it without a crossing elsewhere; two flips about the chain together do.
    auto mol = molecule({{"N", 2.886781, 1.572090},
                         {"C", 1.908634, 1.364178},
                         {"O", 1.239503, 2.107323},
                         {"N", 1.599617, 0.413121},
                         {"C", 2.268747, -0.330023},
                         {"C", 1.959730, -1.281080},
                         {"C", 2.628861, -2.024225},
                         {"O", 2.319844, -2.975281},
                         {"N", 0.621469, 0.205210},
                         {"C", -0.047661, 0.948355},
                         {"C", 0.261356, 1.899411},
                         {"C", -0.326430, 2.708428},
                         {"C", 0.261356, 3.517445},
                         {"C", 1.212412, 3.208428},
                         {"O", 1.212412, 2.208428},
                         {"N", 2.021429, 3.796213},
                         {"O", 2.934975, 3.389477},
                         {"O", 1.916901, 4.790735}},
                        {{2, 1},
                         {3, 2, 2},
                         {4, 2},
                         {5, 4},
                         {6, 5},
                         {7, 6},
                         {8, 7},
                         {9, 4},
                         {10, 9, 2},
                         {11, 10},
                         {12, 11, 2},
                         {13, 12},
                         {14, 13, 2},
                         {15, 14},
                         {15, 11},
                         {16, 14},
                         {17, 16},
                         {18, 16, 2}});
    const double mean = mol->AverageBondLength();
    ASSERT_GT(CountCrossings(*mol, false, mean / 6), 0);
    const std::vector<std::vector<double>> before = anglesAtEachAtom(*mol);
    EXPECT_EQ(MinimizeCrossings(*mol), 0);
    // Mended by flips alone, which keep every bond's length and every angle between bonds (a stretch
    // or a turn would not).
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) EXPECT_NEAR(mol->BondLength(b), 1.0, 0.01) << b;
    const std::vector<std::vector<double>> after = anglesAtEachAtom(*mol);
    for (std::size_t a = 0; a < before.size(); ++a)
        for (std::size_t k = 0; k < before[a].size(); ++k) EXPECT_NEAR(after[a][k], before[a][k], 1e-6) << a + 1;
}

// The layout scores a drawing the search left as it was by the count the search returned.
TEST(MinimizeCrossings, ReturnsTheCountOfADrawingItCannotMend) {
    // A cyclobutane drawn as a bow tie, with a methyl: its ring bonds cross, and no flip or stretch
    // of the chain bond clears them.
    auto mol =
        molecule({{"C", 0, 0}, {"C", 1, 1}, {"C", 1, 0}, {"C", 0, 1}, {"C", -1, 0}}, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}});
    std::vector<core::PlaneVector> before;
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) before.push_back(core::atomPosition(mol->atoms(), a));
    const std::int32_t left = MinimizeCrossings(*mol);
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        EXPECT_EQ(mol->atoms().GetXCoor(a), before[a - 1].x) << a;
        EXPECT_EQ(mol->atoms().GetYCoor(a), before[a - 1].y) << a;
    }
    EXPECT_EQ(left, 1);
    EXPECT_EQ(left, CountCrossings(*mol, false, mol->AverageBondLength() / 6));
}

// A ring system's own crossings stay in every drawing the search tries; the search stops at them,
// but not before it has mended all the others.
TEST(MinimizeCrossings, MendsWhatLiesOutsideOneRingSystemsOwnCrossings) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        std::int32_t left;
    };
    Case cases[2] = {
        // A bow-tie cyclobutane with a chain on it that folds back across its first bond.
        {"a chain folded across itself on a ring crossing itself",
         molecule({{"C", 0, 0},
                   {"C", 1, 1},
                   {"C", 1, 0},
                   {"C", 0, 1},
                   {"C", 2, 0},
                   {"C", 2.5, 0.87},
                   {"C", 2, 1.73},
                   {"C", 1.5, -0.5}},
                  {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {3, 5}, {5, 6}, {6, 7}, {7, 8}}),
         1},
        // A cyclopropane on a chain bond, drawn across a cyclobutane: two ring systems crossing each
        // other, which a flip about the chain bond parts.
        {"two ring systems across each other",
         molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 1, 1}, {"C", 0, 1}, {"C", 2, 0}, {"C", 0.5, 0.5}, {"C", 1.6, 0.9}},
                  {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 2}, {5, 6}, {6, 7}, {7, 5}}),
         0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(CountCrossings(*c.mol, false, c.mol->AverageBondLength() / 6), c.left);
        EXPECT_EQ(MinimizeCrossings(*c.mol), c.left);
        EXPECT_EQ(CountCrossings(*c.mol, false, c.mol->AverageBondLength() / 6), c.left);
    }
}

TEST(MinimizeCrossings, NeverFlipsAboutADoubleBondWhoseSenseIsDrawn) {
    // C1=C2 drawn E with C3 on C1 and the chain C4-C5 on C2; C5 lies across C1-C3. A flip about the
    // double bond would clear the crossing and turn the bond Z.
    auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -0.5, -0.87}, {"C", 1.5, 0.87}, {"C", -0.25, -0.2}},
                        {{1, 2, 2}, {1, 3}, {2, 4}, {4, 5}});
    mol->AllAboutCycles();
    std::uint16_t before = 0, after = 0;
    mol->AnalizeZE(1, before);
    ASSERT_NE(before, 0);
    MinimizeCrossings(*mol);
    mol->DefineConn();
    mol->AnalizeZE(1, after);
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace geometry::layout
