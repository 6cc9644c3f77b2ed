// Crossings, flips, wedge normalisation, packing and equivalence classes of the layout code.
#include "geometry/layout_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/chem_codes.h"
#include "tests/geometry/inchi_library_fixture.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"

namespace geometry {
namespace {

using core::TSimpleMolecule;
using core::testing::molecule;

// A chain of five whose last bond folds back across the first.
std::unique_ptr<TSimpleMolecule> foldedChain() {
    return molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 1.5, 0.87}, {"C", 1, 1.73}, {"C", 0.5, -0.5}},
                    {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
}

TEST(FlipAboutBond, MirrorsTheSideOfTheSecondAtom) {
    auto mol = core::testing::molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 2, 1}}, {{1, 2}, {2, 3}});
    FlipAboutBond(*mol, 1);
    EXPECT_NEAR(mol->atoms().GetYCoor(3), -1, 1e-12);
    EXPECT_NEAR(mol->atoms().GetXCoor(3), 2, 1e-12);
    EXPECT_EQ(mol->atoms().GetXCoor(1), 0);
    // The part beyond is the second atom alone: nothing moves.
    FlipAboutBond(*mol, 2);
    EXPECT_NEAR(mol->atoms().GetYCoor(3), -1, 1e-12);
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

TEST(NormalizeWedgeBonds, LeavesWedgesAsDrawnWithoutTheInChILibrary) {
    core::testing::InChIBindingScope none(nullptr);
    auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 0}, {"C", 0, 1}, {"C", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    EXPECT_FALSE(NormalizeWedgeBonds(*mol));
    EXPECT_EQ(mol->bonds().GetBondType(1), 9);
}

class NormalizeWedgeBondsWithLibrary : public testing::InChILibraryTest {};

TEST_F(NormalizeWedgeBondsWithLibrary, ClearsAWedgeAtACentreOfEqualNeighboursOnly) {
    // 2,2-Dimethylpropane: four equal neighbours, the wedge means nothing.
    auto neopentane =
        molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", -1, 0}, {"C", 0, 1}, {"C", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    EXPECT_TRUE(NormalizeWedgeBonds(*neopentane));
    EXPECT_EQ(neopentane->bonds().GetBondType(1), 1);

    // Bromochlorofluoromethane with an explicit hydrogen: a true centre keeps its configuration.
    auto centre =
        molecule({{"C", 0, 0}, {"F", 1, 0}, {"Cl", -1, 0}, {"Br", 0, 1}, {"H", 0, -1}}, {{1, 2, 9}, {1, 3}, {1, 4}, {1, 5}});
    centre->DefineConn();
    const std::string before = centre->calculateInChIKey();
    NormalizeWedgeBonds(*centre);
    EXPECT_EQ(centre->calculateInChIKey(), before);
    int wedges = 0;
    for (std::uint32_t b = 1; b <= centre->nBonds(); ++b) wedges += core::chem::isWedge(centre->bonds().GetBondType(b));
    EXPECT_EQ(wedges, 1);
}

TEST(PackFragmentRects, PutsTwoEqualSquaresSideBySide) {
    std::vector<FragmentRect> rects{{1, 10, 10}, {2, 10, 10}};
    PackFragmentRects(rects, 2.0f / 3);
    EXPECT_EQ(rects[0].y, rects[1].y);
    EXPECT_EQ(std::abs(rects[1].x - rects[0].x), 10);
}

TEST(PackFragmentRects, PlacesManyFragmentsWithoutOverlap) {
    std::vector<FragmentRect> rects;
    const float sizes[][2] = {{12, 3}, {2, 9}, {5, 5}, {7, 2}, {1, 1}, {3, 8}, {9, 4}, {4, 4}, {6, 1}, {2, 2}};
    for (int i = 0; i < 10; ++i) rects.push_back({i + 1, sizes[i][0], sizes[i][1]});
    PackFragmentRects(rects, 2.0f / 3);
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const FragmentRect& a = rects[i];
            const FragmentRect& b = rects[j];
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "fragments " << a.firstAtom << " and " << b.firstAtom;
        }
}

TEST(RectOverlapsPlaced, SeesACrossingWithoutACornerInside) {
    // A wide flat rectangle placed; a tall thin candidate through its middle, between the points a
    // sampled border would test.
    std::vector<FragmentRect> rects{{1, 100, 2, 0, 0}, {2, 1, 20}};
    EXPECT_TRUE(RectOverlapsPlaced(rects, 1, -9, 54.5f));
    EXPECT_FALSE(RectOverlapsPlaced(rects, 1, 3, 54.5f));
}

TEST(CalculateEquivalenceClasses, GroupsAtomsBySpheresAndHandsThemOut) {
    // Propan-2-ol: the two methyls are equal; with the skeleton the oxygen joins them.
    auto mol = molecule({{"C"}, {"C"}, {"C"}, {"O"}}, {{1, 2}, {2, 3}, {2, 4}});
    core::TLongListar classes;
    std::vector<std::vector<std::int32_t>> spheres;
    CalculateEquivalenceClasses(*mol, classes, false, &spheres);
    EXPECT_EQ(classes.GetData(1), classes.GetData(3));
    EXPECT_NE(classes.GetData(1), classes.GetData(4));
    EXPECT_EQ(spheres.size(), 4u);
    CalculateEquivalenceClasses(*mol, classes, true);
    EXPECT_EQ(classes.GetData(1), classes.GetData(4));
}

}  // namespace
}  // namespace geometry
