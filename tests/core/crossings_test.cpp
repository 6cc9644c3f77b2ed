// The segment test and the crossing count of a drawing, and the quality index that counts them.
#include "core/crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/plane_vector.h"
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

// A search counts trial after trial, each mostly the one before with a few atoms moved, and the
// counter first asks whether the faults of its last count still stand: each count must be exactly the
// one a fresh count makes, whatever the counter saw before and whatever the limit.
TEST(CrossingCounter, CountsEveryTrialDrawingAsAFreshCountDoes) {
    // Two squares' worth of atoms, with bonds that cross and atoms that crowd as they move.
    auto mol = molecule({{"C", 0, 0}, {"C", 2, 2}, {"C", 0, 2}, {"C", 2, 0}, {"C", 1, 0}, {"C", 1, 2}, {"C", 0, 1}, {"C", 2, 1}},
                        {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 5}, {2, 8}});
    CrossingCounter counter(*mol);
    std::vector<PlaneVector> position(mol->nAtoms() + 1);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> along(-0.5, 2.5);
    const double closenesses[] = {0, 0.05, 0.2};
    const std::int32_t limits[] = {1, 2, 3, std::numeric_limits<std::int32_t>::max()};
    for (int trial = 0; trial < 400; ++trial) {
        // One atom moves; now and then to a point that is no number or infinitely far, which nothing
        // may count.
        const auto atom = static_cast<std::uint32_t>(1 + random() % mol->nAtoms());
        const auto unusual = random() % 30;
        mol->atoms().SetXCoor(atom, unusual == 0 ? std::numeric_limits<double>::quiet_NaN() : along(random));
        mol->atoms().SetYCoor(atom, unusual == 1 ? std::numeric_limits<double>::infinity() : along(random));
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) position[a] = atomPosition(mol->atoms(), a);
        const double closeness = closenesses[random() % 3];
        const std::int32_t limit = limits[random() % 4];
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_EQ(counter.upTo(position, closeness, limit), countCrossingsUpTo(*mol, closeness, limit));
    }
}

TEST(CrossingCounter, PassesOverAFaultWhoseAtomWentInfinitelyFar) {
    // A cross; then the horizontal bond's end goes to infinity, where the segment test alone would
    // still find the bonds crossing.
    auto mol = molecule({{"C", 0, 1}, {"C", 3, 1}, {"C", 1, 0}, {"C", 1, 2}}, {{1, 2}, {3, 4}});
    CrossingCounter counter(*mol);
    std::vector<PlaneVector> position{{}, {0, 1}, {3, 1}, {1, 0}, {1, 2}};
    ASSERT_EQ(counter.upTo(position, 0, 1), 1);
    position[2].x = std::numeric_limits<double>::infinity();
    EXPECT_EQ(counter.upTo(position, 0, 1), 0);
}

// A search that moves one atom at a time judges the move by the crossings of that atom's bonds: the
// whole count must change by exactly as much as they do, at every closeness.
TEST(CrossingCounter, CrossingsAtAnAtomChangeAsTheWholeCountDoesWhenItAloneMoves) {
    // Atom 1 ends three bonds (one of them to atom 2, a terminal atom); the last bond names an atom
    // the molecule lacks.
    auto mol = molecule({{"C", 0, 0}, {"C", 2, 2}, {"C", 0, 2}, {"C", 2, 0}, {"C", 1, 0}, {"C", 1, 2}, {"C", 0, 1}, {"C", 2, 1}},
                        {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {1, 5}, {1, 8}, {4, 6}});
    mol->bonds().SetAtomNumber(7, 2, 99);
    CrossingCounter counter(*mol), whole(*mol);
    std::vector<PlaneVector> position(mol->nAtoms() + 1);
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) position[a] = atomPosition(mol->atoms(), a);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> along(-0.5, 2.5);
    const double closenesses[] = {0, 0.05, 0.2};
    auto bondCrossings = [&](double closeness) {
        const std::int32_t all = whole.upTo(position, closeness, std::numeric_limits<std::int32_t>::max());
        std::vector<PlaneVector> points(position.begin() + 1, position.end());
        return all - (closeness > 0 ? countNearPairs(points, 2 * closeness, std::numeric_limits<std::int32_t>::max()) : 0);
    };
    for (int trial = 0; trial < 300; ++trial) {
        const auto atom = static_cast<std::uint32_t>(1 + random() % 2);
        const double closeness = closenesses[random() % 3];
        const std::int32_t wholeBefore = bondCrossings(closeness), atBefore = counter.crossingsAt(position, atom, closeness);
        const auto unusual = random() % 30;
        position[atom] = {unusual == 0 ? std::numeric_limits<double>::quiet_NaN() : along(random),
                          unusual == 1 ? std::numeric_limits<double>::infinity() : along(random)};
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_EQ(bondCrossings(closeness) - wholeBefore, counter.crossingsAt(position, atom, closeness) - atBefore);
    }
}

TEST(CountNearPairs, CountsPairsNearerThanTheReachUpToTheLimit) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), far = std::numeric_limits<double>::infinity();
    const std::int32_t all = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::vector<PlaneVector> points;
        std::int32_t limit, count;
    };
    const Case cases[] = {
        {"a pair exactly the reach apart is not near", {{0, 0}, {1, 0}, {0, 1}}, all, 0},
        // The middle point lies within reach of both ends, which lie apart; listed out of order.
        {"a near pair however the points are listed", {{0, 0}, {1.4, 0}, {0.7, 0.1}}, all, 2},
        {"near along x, apart along y", {{0, 0}, {0.1, 5}, {0.2, -5}}, all, 0},
        {"points that are no numbers or infinitely far are near nothing",
         {{0, 0}, {nan, 0}, {0, nan}, {far, far}, {0.5, 0.5}},
         all,
         1},
        {"the count stops at the limit", {{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}}, 4, 4},
        {"and counts them all below it", {{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}}, 7, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(countNearPairs(c.points, 1.0, c.limit), c.count);
    }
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
