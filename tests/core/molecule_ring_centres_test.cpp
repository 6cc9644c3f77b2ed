// Bond straightening and ring centres.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/molecule.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

// A bond of unit length from (0, 0) turned by degrees from the vertical.
std::unique_ptr<TSimpleMolecule> tiltedBond(double degrees) {
    // The angle is taken from the vertical, so sine gives x and cosine gives y. With unit length,
    // the sine is also the |dx| / length that the tests compare with 1 / ratio.
    const double r = degrees * std::numbers::pi / 180;
    return molecule({{"C", 0, 0}, {"C", std::sin(r), std::cos(r)}}, {{1, 2}});
}

TEST(CleanAtoms, StraightensOnlyNearlyAlignedBonds) {
    auto nearly = tiltedBond(3);  // |dx| / length = 0.052 < 1/10
    nearly->CleanAtoms(10);
    EXPECT_EQ(nearly->atoms().GetXCoor(1), nearly->atoms().GetXCoor(2));
    // The lower-numbered end moves to the other one.
    EXPECT_EQ(nearly->atoms().GetXCoor(1), std::sin(3 * std::numbers::pi / 180));

    auto tilted = tiltedBond(10);  // 0.17: stays
    tilted->CleanAtoms(10);
    EXPECT_NE(tilted->atoms().GetXCoor(1), tilted->atoms().GetXCoor(2));
}

TEST(CleanAtoms, ARatioOfZeroOrLessChangesNothing) {
    for (const int ratio : {0, -5}) {
        auto mol = tiltedBond(3);
        // The same 3 degree bond is straightened at ratio 10, so only the ratio can keep it here.
        // Atom 1 is the end that would move, hence the check on its x.
        mol->CleanAtoms(ratio);
        EXPECT_EQ(mol->atoms().GetXCoor(1), 0);
    }
}

TEST(CleanAtoms, ExactBondsAnchorTheirNeighbours) {
    // 1-2 exactly vertical, 2-3 nearly vertical: atom 2 stays, atom 3 takes its x.
    auto mol = molecule({{"C", 5, 0}, {"C", 5, 10}, {"C", 5.3, 20}}, {{1, 2}, {2, 3}});
    // Bond 2-3 leans by 0.3 over a length of about 10, a ratio of 0.03. Moving its lower-numbered
    // end, as for a lone bond, would put atom 2 at 5.3 and tilt the exact bond 1-2.
    mol->RedrawBonds();
    EXPECT_EQ(mol->atoms().GetXCoor(2), 5);
    EXPECT_EQ(mol->atoms().GetXCoor(3), 5);
}

TEST(CleanAtoms, ARegularHexagonWithVerticalSidesStaysAsItIs) {
    auto hexagon = testing::ring(6);
    for (std::uint32_t a = 1; a <= 6; ++a) {
        // Atom 1 lands at 90 degrees and each next one 60 further, so atoms 2 and 3 (150 and 210)
        // and atoms 5 and 6 (330 and 390) form the vertical sides.
        const double r = (30 + 60.0 * a) * std::numbers::pi / 180;
        hexagon->atoms().SetXCoor(a, std::cos(r));
        hexagon->atoms().SetYCoor(a, std::sin(r));
    }
    std::vector<double> before;
    // Folds x and y into one number per atom, so a shift along either axis alone shows up in the
    // comparison.
    for (std::uint32_t a = 1; a <= 6; ++a) before.push_back(hexagon->atoms().GetXCoor(a) + 7 * hexagon->atoms().GetYCoor(a));
    hexagon->CleanAtoms(10);
    for (std::uint32_t a = 1; a <= 6; ++a)
        EXPECT_EQ(hexagon->atoms().GetXCoor(a) + 7 * hexagon->atoms().GetYCoor(a), before[a - 1]);
}

TEST(CalculateRingCenters, EachRingBondGetsTheCentreOfItsSmallestRing) {
    // Naphthalene as two unit squares' worth of coordinates: rings left and right of x = 0.
    auto mol = testing::polyacene(2);
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        // Atoms 1-5 fill the lower row at x = 0 to 4 and atoms 6-10 the upper one: atom 7 gives i
        // = 1, so (1, 1). The rings meet at x = 2, with centres at (1, 0.5) and (3, 0.5).
        const std::uint32_t i = (a - 1) % 5;
        mol->atoms().SetXCoor(a, double(i));
        mol->atoms().SetYCoor(a, a <= 5 ? 0.0 : 1.0);
    }
    TCenter centres;
    mol->CalculateRingCenters(centres);
    ASSERT_GE(centres.MaxIndex(), mol->nBonds());
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) {
        ASSERT_EQ(centres.getCSize(b), 6) << "bond " << b;
        const double x1 = mol->atoms().GetXCoor(mol->bonds().GetAtomNumber(b, 1));
        const double x2 = mol->atoms().GetXCoor(mol->bonds().GetAtomNumber(b, 2));
        const double middle = (x1 + x2) / 2;
        // The shared bond has its middle at exactly 2 and may take either ring's centre, so
        // neither branch tests its x.
        if (middle < 2) {
            EXPECT_FLOAT_EQ(centres.GetCX(b), 1.0F) << "bond " << b;
        }
        if (middle > 2) {
            EXPECT_FLOAT_EQ(centres.GetCX(b), 3.0F) << "bond " << b;
        }
        EXPECT_FLOAT_EQ(centres.GetCY(b), 0.5F);
    }
}

TEST(CalculateRingCenters, LargeRingsAndChainsHaveNoCentre) {
    auto big = testing::ring(25);
    TCenter centres;
    big->CalculateRingCenters(centres);
    for (std::uint32_t b = 1; b <= big->nBonds(); ++b) EXPECT_EQ(centres.getCSize(b), 0);

    // More bonds than the usual 2000 entries: the table grows to every bond.
    auto chain = testing::chain(2101);
    // Starts with 10 entries, while 2101 chain atoms need 2100, one per bond.
    TCenter grown(10);
    chain->CalculateRingCenters(grown);
    EXPECT_EQ(grown.MaxIndex(), 2100u);
    EXPECT_EQ(grown.getCSize(2100), 0);

    TSimpleMolecule empty;
    TCenter untouched(3);
    // A marker value: it survives only if a molecule without atoms leaves the table as it was.
    untouched.putCSize(2, 9);
    empty.CalculateRingCenters(untouched);
    EXPECT_EQ(untouched.getCSize(2), 9);
}

}  // namespace
}  // namespace core
