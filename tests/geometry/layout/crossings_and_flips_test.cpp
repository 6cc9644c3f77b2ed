// The crossing minimiser's flips and stretches.
#include "geometry/layout/crossings_and_flips.h"

#include <gtest/gtest.h>

#include "core/crossings.h"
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

TEST(MinimizeCrossings, UnfoldsAChainThatCrossesItself) {
    auto mol = foldedChain();
    ASSERT_GT(CountCrossings(*mol, false, mol->AverageBondLength() / 6), 0);
    EXPECT_EQ(MinimizeCrossings(*mol), 0);
    EXPECT_EQ(CountCrossings(*mol, false, mol->AverageBondLength() / 6), 0);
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
