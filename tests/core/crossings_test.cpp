// The segment test and the crossing count of a drawing, and the quality index that counts them.
#include "core/crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/molecule.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::molecule;

TEST(CountCrossings, CountsCrossingBondPairsAndCrowdedAtoms) {
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
        double closeness;
        std::int32_t count;
    };
    Case cases[] = {
        {"two bonds crossing as an X", molecule({{"C", 0, 0}, {"C", 2, 2}, {"C", 0, 2}, {"C", 2, 0}}, {{1, 2}, {3, 4}}), 0, 1},
        {"bonds sharing an atom never cross", molecule({{"C", 0, 0}, {"C", 2, 0}, {"C", 1, 0}}, {{1, 2}, {1, 3}}), 0.1, 0},
        {"parallel bonds far apart", molecule({{"C", 0, 0}, {"C", 2, 1}, {"C", 0, 3}, {"C", 2, 4}}, {{1, 2}, {3, 4}}), 0.1, 0},
        {"parallel bonds overlapping within the tolerance",
         molecule({{"C", 0, 0}, {"C", 1, 2}, {"C", 0.3, 0.5}, {"C", 1.3, 2.5}}, {{1, 2}, {3, 4}}), 0.1, 1},
        {"an end touching the middle of another bond",
         molecule({{"C", 0, 0}, {"C", 0, 2}, {"C", 0.02, 1}, {"C", 1, 1}}, {{1, 2}, {3, 4}}), 0.05, 1},
        {"crowded atoms count with a positive closeness",
         molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 1.2, 0.25}, {"C", 2, 1.05}}, {{1, 2}, {3, 4}}), 0.2, 1},
        {"one bond: nothing counts, not even atoms on one point", molecule({{"C", 0, 0}, {"C", 0, 0}}, {{1, 2}}), 0.1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountCrossings(*c.mol, false, c.closeness), c.count);
    }
}

TEST(CountCrossings, StopsAtTheFirstHitWhenAsked) {
    // A hash sign: two horizontal bonds crossing two vertical ones.
    auto hash = molecule({{"C", 0, 1}, {"C", 3, 1}, {"C", 0, 2}, {"C", 3, 2}, {"C", 1, 0}, {"C", 1, 3}, {"C", 2, 0}, {"C", 2, 3}},
                         {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    EXPECT_EQ(CountCrossings(*hash, false, 0), 4);
    EXPECT_EQ(CountCrossings(*hash, true, 0), 1);
}

TEST(CountCrossings, PassesOverCoordinatesThatAreNoNumbersAndCountsTheRest) {
    // The X of the first case, and a third bond with a coordinate that is not a number, listed first:
    // the count used to end at the fault before it reached the X.
    auto mol = molecule({{"C", 5, 5}, {"C", 6, 6}, {"C", 0, 0}, {"C", 2, 2}, {"C", 0, 2}, {"C", 2, 0}}, {{1, 2}, {3, 4}, {5, 6}});
    mol->atoms().SetXCoor(1, std::numeric_limits<double>::quiet_NaN());
    mol->atoms().SetYCoor(2, std::numeric_limits<double>::infinity());
    EXPECT_EQ(CountCrossings(*mol, false, 0.1), 1);
}

TEST(BondPointOffset, GivesNoAnswerForHorizontalBondsAndPointsBeyondTheBond) {
    EXPECT_EQ(BondPointOffset(0, 0, 2, 0, 1, 0), 1e9);
    EXPECT_EQ(BondPointOffset(0, 0, 0, 2, 1, 5), 1e9);
    EXPECT_DOUBLE_EQ(BondPointOffset(0, 0, 2, 2, 0, 1), 1);
}

// Asked with nothing installed first: both programs ask it outside the layout tests.
TEST(QualityIndex, SubtractsCrossingsAndAddsWedges) {
    auto mol = molecule({{"C", 0, 0}, {"C", 2, 2}, {"C", 0, 2}, {"C", 2, 0}, {"C", 3, 0}}, {{1, 2}, {3, 4}, {4, 5, 9}});
    EXPECT_EQ(mol->qualityIndex(), -1 + 1);
}

}  // namespace
}  // namespace core
