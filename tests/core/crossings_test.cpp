// The segment test and the crossing count of a drawing, and the quality index that counts them.
#include "core/crossings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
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

// Every pair of bonds with finite ends, in bond order, and every pair of finite atoms, each put to its
// one test: the count however the pairs are ordered or passed over.
std::int32_t plainCount(const TSimpleMolecule& mol, std::span<const PlaneVector> position, double closeness, std::int32_t limit) {
    if (mol.nBonds() < 2) return 0;
    auto finite = [&](std::uint32_t a) { return std::isfinite(position[a].x) && std::isfinite(position[a].y); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bonds;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (a1 >= 1 && a1 <= mol.nAtoms() && a2 >= 1 && a2 <= mol.nAtoms() && finite(a1) && finite(a2)) bonds.push_back({a1, a2});
    }
    std::int64_t total = 0;
    for (std::size_t i = 0; i < bonds.size(); ++i)
        for (std::size_t j = i + 1; j < bonds.size(); ++j) {
            const auto [u1, u2] = bonds[i];
            const auto [v1, v2] = bonds[j];
            if (u1 == v1 || u1 == v2 || u2 == v1 || u2 == v2) continue;
            if (segmentsCrossAt(position[u1], position[u2], position[v1], position[v2], closeness)) ++total;
        }
    if (closeness > 0) {
        const NearTest near(2 * closeness);
        for (std::uint32_t a = 1; a < position.size(); ++a)
            for (std::uint32_t b = a + 1; b < position.size(); ++b)
                if (finite(a) && finite(b) && near(position[b] - position[a])) ++total;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, limit));
}

// A random molecule of a few bonds (whose pairs the counter compares all) or many (which it sweeps),
// drawn at random; on a coarse grid half the time, where bonds run along one line, share ends or lie
// on one another, atoms stand on one point, and atoms stand exactly as far apart as the reach.
struct RandomDrawing {
    std::unique_ptr<TSimpleMolecule> mol;
    std::vector<PlaneVector> position;
};
PlaneVector randomPoint(std::mt19937& random, bool onGrid) {
    if (onGrid) return {static_cast<double>(random() % 5) / 2, static_cast<double>(random() % 5) / 2};
    std::uniform_real_distribution<double> along(-3, 3);
    return {along(random), along(random)};
}
RandomDrawing randomDrawing(std::mt19937& random, std::uint32_t bondCount, bool onGrid) {
    const auto atomCount = static_cast<std::uint16_t>(2 + random() % (bondCount + 1));
    std::vector<testing::AtomSpec> atoms(atomCount, testing::AtomSpec{"C"});
    std::vector<testing::BondSpec> bonds;
    while (bonds.size() < bondCount) {
        const auto a1 = static_cast<std::uint16_t>(1 + random() % atomCount),
                   a2 = static_cast<std::uint16_t>(1 + random() % atomCount);
        if (a1 != a2) bonds.push_back({a1, a2});
    }
    RandomDrawing drawing{molecule(atoms, bonds), std::vector<PlaneVector>(atomCount + 1)};
    for (std::uint32_t a = 1; a <= atomCount; ++a) drawing.position[a] = randomPoint(random, onGrid);
    return drawing;
}
// Now and then a point that is no number or infinitely far, which nothing may count.
PlaneVector unusualOr(std::mt19937& random, PlaneVector p) {
    switch (random() % 40) {
        case 0: return {std::numeric_limits<double>::quiet_NaN(), p.y};
        case 1: return {p.x, -std::numeric_limits<double>::infinity()};
        default: return p;
    }
}
const double kClosenesses[] = {0, 0.05, 0.25, 0.5};
const std::int32_t kLimits[] = {1, 2, 3, 7, std::numeric_limits<std::int32_t>::max()};

TEST(CountCrossings, CountsAsEveryPairPutToItsTestDoes) {
    std::mt19937 random(23);
    for (int trial = 0; trial < 300; ++trial) {
        RandomDrawing d = randomDrawing(random, 2 + random() % 60, trial % 2 == 0);
        for (std::uint32_t a = 1; a <= d.mol->nAtoms(); ++a) {
            d.position[a] = unusualOr(random, d.position[a]);
            placeAtom(d.mol->atoms(), a, d.position[a]);
        }
        for (const double closeness : kClosenesses)
            for (const std::int32_t limit : kLimits) {
                SCOPED_TRACE("trial " + std::to_string(trial) + ", closeness " + std::to_string(closeness) + ", limit " +
                             std::to_string(limit));
                EXPECT_EQ(countCrossingsUpTo(*d.mol, closeness, limit), plainCount(*d.mol, d.position, closeness, limit));
            }
    }
}

// One counter through a search's trial drawings: a few atoms moved, a part mirrored, the drawing
// turned a quarter (so that it spans farther along the other axis), points that become no numbers
// and numbers again.
TEST(CrossingCounter, CountsEveryTrialDrawingAsEveryPairPutToItsTestDoes) {
    std::mt19937 random(41);
    for (const std::uint32_t bondCount : {3u, 12u, 24u, 25u, 40u, 70u}) {
        for (const bool onGrid : {false, true}) {
            RandomDrawing d = randomDrawing(random, bondCount, onGrid);
            CrossingCounter counter(*d.mol);
            for (int trial = 0; trial < 150; ++trial) {
                std::vector<PlaneVector>& p = d.position;
                switch (random() % 4) {
                    case 0: {
                        const std::uint32_t a = 1 + random() % (p.size() - 1);
                        p[a] = unusualOr(random, randomPoint(random, onGrid));
                        break;
                    }
                    case 1:
                        for (std::size_t a = 1 + random() % 3; a < p.size(); a += 3) p[a].x = 2 - p[a].x;
                        break;
                    case 2:
                        for (std::size_t a = 1; a < p.size(); ++a) p[a] = {p[a].y, -p[a].x};
                        break;
                    default:
                        for (std::size_t a = 1; a < p.size(); ++a)
                            if (!std::isfinite(p[a].x) || !std::isfinite(p[a].y)) p[a] = randomPoint(random, onGrid);
                }
                const double closeness = kClosenesses[random() % std::size(kClosenesses)];
                const std::int32_t limit = kLimits[random() % std::size(kLimits)];
                SCOPED_TRACE(std::to_string(bondCount) + " bonds, trial " + std::to_string(trial));
                EXPECT_EQ(counter.upTo(p, closeness, limit), plainCount(*d.mol, p, closeness, limit));
            }
        }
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

// A search that moves some atoms judges the move by the faults they take part in: the whole count, and
// the crowded pairs at any reach, must change by exactly as much as that part does. Random drawings of
// a few bonds and of many, a few atoms marked (by a list that may end before the last atom), moved
// together, now and then to a point that is no number or infinitely far.
TEST(CrossingCounter, FaultsOfMovedAtomsChangeAsTheWholeCountDoes) {
    std::mt19937 random(31);
    const std::int32_t all = std::numeric_limits<std::int32_t>::max();
    for (int trial = 0; trial < 300; ++trial) {
        const bool onGrid = trial % 2 == 0;
        RandomDrawing d = randomDrawing(random, 1 + random() % 50, onGrid);
        std::vector<PlaneVector>& p = d.position;
        std::vector<bool> moved(1 + random() % p.size(), false);
        for (std::uint32_t k = 0, marks = 1 + random() % 4; k < marks; ++k) moved[random() % moved.size()] = true;
        const double closeness = kClosenesses[random() % std::size(kClosenesses)], reach = 0.3 + random() % 3 * 0.35;
        CrossingCounter counter(*d.mol);
        auto nearPairs = [&] { return countNearPairs(std::vector<PlaneVector>(p.begin() + 1, p.end()), reach, all); };
        const std::int32_t wholeBefore = counter.upTo(p, closeness, all), nearBefore = nearPairs();
        const std::int32_t partBefore = counter.faultsOfMoved(p, moved, closeness),
                           nearPartBefore = countNearPairsOfMoved(p, moved, reach);
        for (std::uint32_t a = 1; a < moved.size(); ++a)
            if (moved[a]) p[a] = unusualOr(random, randomPoint(random, onGrid));
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_EQ(counter.upTo(p, closeness, all) - wholeBefore, counter.faultsOfMoved(p, moved, closeness) - partBefore);
        EXPECT_EQ(nearPairs() - nearBefore, countNearPairsOfMoved(p, moved, reach) - nearPartBefore);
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
