#include "geometry/layout/crowding_relief.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/plane_vector.h"
#include "exchange/smiles_reader.h"

namespace geometry::layout {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// mol: smiles read undrawn, its atoms placed at points in order, its connection table current.
void place(core::TSimpleMolecule& mol, const char* smiles, const std::vector<core::PlaneVector>& points) {
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(smiles, mol, false, &problem)) << problem;
    EXPECT_EQ(mol.nAtoms(), points.size());
    for (std::uint32_t a = 1; a <= mol.nAtoms() && a <= points.size(); ++a) core::placeAtom(mol.atoms(), a, points[a - 1]);
    mol.DefineConn();
}

TEST(NearestAtoms, PairAndDistanceInMeanBonds) {
    struct Case {
        const char* name;
        const char* smiles;
        std::vector<core::PlaneVector> points;
        std::uint32_t first, second;
        double distance;
    };
    const double folded = std::hypot(0.3, 0.1) / ((1 + std::hypot(0.7, 0.1)) / 2);
    const std::vector<Case> cases = {
        {"no bonds to measure by", "C.C", {{0, 0}, {1, 0}}, 0, 0, 0},
        {"two atoms nearer than any bond", "CCC", {{0, 0}, {1, 0}, {0.3, 0.1}}, 1, 3, folded},
        // Pairs exactly as near (a square, and a mirror image): the first in atom order is taken.
        {"square", "CCCC", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 2, 1},
        {"mirror image",
         "CC(C)C",
         {{-1, 0}, {0, 0}, {0.5, 0.4}, {0.5, -0.4}},
         2,
         3,
         std::hypot(0.5, 0.4) / ((1 + 2 * std::hypot(0.5, 0.4)) / 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        place(mol, c.smiles, c.points);
        const NearestPair nearest = NearestAtoms(mol);
        EXPECT_EQ(nearest.first, c.first);
        EXPECT_EQ(nearest.second, c.second);
        EXPECT_NEAR(nearest.distance, c.distance, 1e-12);
    }
}

TEST(RelaxCrowdedDrawing, PartsAtomsOnOneSpotAndKeepsBonds) {
    // A chain folded so that its ends lie on one spot: they part to more than half a bond (closer is
    // a fault of the drawing), as far as the angles drawn let them. An odd and an even count of atoms,
    // which the sums over partners take in pairs.
    struct Case {
        const char* smiles;
        std::vector<core::PlaneVector> points;
    };
    const std::vector<Case> cases = {
        {"CCC", {{0, 0}, {0.6, 0.8}, {0, 0}}},
        {"CCCC", {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        core::TSimpleMolecule mol;
        place(mol, c.smiles, c.points);
        ASSERT_TRUE(RelaxCrowdedDrawing(mol));
        const double bond = mol.AverageBondLength();
        const std::uint32_t last = mol.nAtoms();
        EXPECT_GT(core::length(core::atomPosition(mol.atoms(), 1) - core::atomPosition(mol.atoms(), last)) / bond, 0.6);
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) EXPECT_NEAR(mol.BondLength(b) / bond, 1, 0.1);
    }
}

TEST(RelaxCrowdedDrawing, LeavesABalancedDrawingWhereItIs) {
    // Every spring at its length: a triangle (bonds only) and a square (bonds and the diagonals two
    // bonds apart), an odd and an even count of atoms, drawn far from the origin. No atom may move:
    // nothing but the atoms' own springs may pull.
    struct Case {
        const char* smiles;
        std::vector<core::PlaneVector> points;
    };
    const double h = std::sqrt(3.0) / 2;
    const std::vector<Case> cases = {
        {"C1CC1", {{500, 300}, {501, 300}, {500.5, 300 + h}}},
        {"C1CCC1", {{-40, 7}, {-39, 7}, {-39, 8}, {-40, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        core::TSimpleMolecule mol;
        place(mol, c.smiles, c.points);
        ASSERT_TRUE(RelaxCrowdedDrawing(mol));
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
            EXPECT_LT(core::length(core::atomPosition(mol.atoms(), a) - c.points[a - 1]), 1e-9) << "atom " << a;
    }
}

TEST(RelaxCrowdedDrawing, TakesTheMeanBondItIsGivenAsItsOwn) {
    // The layout passes the mean it has already measured: the nearest pair and the relaxed drawing
    // are the same bit for bit as where each measures the mean itself. A folded chain, and a metal
    // whose bonds are spread round it.
    struct Case {
        const char* smiles;
        std::vector<core::PlaneVector> points;
    };
    const std::vector<Case> cases = {
        {"CCCCC", {{0, 0}, {1.1, 0}, {1.3, 0.9}, {0.3, 1.2}, {0.1, 0.05}}},
        {"[Ni](O)(O)(O)C", {{0, 0}, {1, 0}, {0.9, 0.3}, {-0.2, 1.1}, {-1, -0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        core::TSimpleMolecule measured, given;
        place(measured, c.smiles, c.points);
        place(given, c.smiles, c.points);
        const double mean = given.AverageBondLength();
        const NearestPair before = NearestAtoms(measured), beforeGiven = NearestAtoms(given, mean);
        EXPECT_EQ(bits(before.distance), bits(beforeGiven.distance));
        EXPECT_EQ(before.first, beforeGiven.first);
        EXPECT_EQ(before.second, beforeGiven.second);
        ASSERT_TRUE(RelaxCrowdedDrawing(measured));
        ASSERT_TRUE(RelaxCrowdedDrawing(given, mean));
        for (std::uint32_t a = 1; a <= measured.nAtoms(); ++a) {
            EXPECT_EQ(bits(measured.atoms().GetXCoor(a)), bits(given.atoms().GetXCoor(a))) << "atom " << a;
            EXPECT_EQ(bits(measured.atoms().GetYCoor(a)), bits(given.atoms().GetYCoor(a))) << "atom " << a;
        }
    }
}

TEST(RelaxCrowdedDrawing, LeavesTooLargeAndBondlessDrawingsUntouched) {
    core::TSimpleMolecule chain;
    place(chain, std::string(201, 'C').c_str(), std::vector<core::PlaneVector>(201));
    EXPECT_FALSE(RelaxCrowdedDrawing(chain));
    EXPECT_EQ(chain.atoms().GetXCoor(2), 0);
    core::TSimpleMolecule apart;
    place(apart, "C.C.C", {{0, 0}, {0, 0}, {1, 0}});
    EXPECT_FALSE(RelaxCrowdedDrawing(apart));
    EXPECT_EQ(apart.atoms().GetXCoor(2), 0);
}

TEST(RelaxCrowdedDrawing, LeavesDrawingsWithCoordinatesThatAreNoNumbersUntouched) {
    // An atom apart from the bonds, so that the mean bond is still measured: its coordinate would
    // spread through every atom's sums.
    struct Case {
        const char* name;
        double x;
    };
    const Case cases[] = {
        {"no number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::TSimpleMolecule mol;
        place(mol, "CC.C", {{0, 0}, {0.1, 0}, {c.x, 0}});
        EXPECT_FALSE(RelaxCrowdedDrawing(mol));
        EXPECT_EQ(mol.atoms().GetXCoor(2), 0.1);
    }
}

// A row of partners as the relaxation builds it: count partners spread over a drawing some bonds
// wide, each with its weight and pull, and one entry (the atom's own) far off with weight 0.
struct RandomRow {
    std::vector<double> xs, ys, weight, pull;
    SpringRow row() const { return {xs.data(), ys.data(), weight.data(), pull.data(), xs.size()}; }
};
RandomRow randomRow(std::mt19937& random, std::size_t count) {
    std::uniform_real_distribution<double> place(-6, 6), firmness(0.05, 10);
    RandomRow r;
    for (std::size_t j = 0; j < count; ++j) {
        const double w = firmness(random), length = 1 + std::abs(place(random)) / 2;
        r.xs.push_back(place(random));
        r.ys.push_back(place(random));
        r.weight.push_back(w / (length * length));
        r.pull.push_back(w / length);
    }
    const std::size_t own = random() % count;
    r.xs[own] = 1e100, r.ys[own] = 0, r.weight[own] = 0, r.pull[own] = 0;
    return r;
}

TEST(SpringSums, EveryWidthGivesTheSameSumsBitForBit) {
    // A drawing must not depend on the processor that drew it: the widths add the same terms in the
    // same order. Rows of an odd and an even count of pairs (four at a time leaves a pair over, or
    // not), and rows the sums must refuse: a partner on the atom's spot or all but on it, and a
    // coordinate that is no number; an infinite one is summed, the same way by both.
    if (!springSumsWidthAvailable(SpringSumsWidth::Four)) GTEST_SKIP() << "this processor sums two partners at a time only";
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double dx, dy;  // a partner's offset from the atom, or a coordinate given outright where here is false
        bool fromHere;
        bool apart;
    };
    const Case cases[] = {
        {"all apart", 0, 0, false, true},  // no partner changed
        {"a partner on the atom's spot", 0, 0, true, false},
        {"a partner all but on the atom's spot", 1e-13, -1e-13, true, false},
        {"a partner a hundredth of a bond away", 0.01, 0, true, true},
        {"an x that is no number", nan, 0, false, false},
        {"a y that is no number", 0, nan, false, false},
        {"an infinite x", inf, 0, false, true},
    };
    std::mt19937 random(20251215);
    std::uniform_real_distribution<double> place(-6, 6);
    for (const Case& c : cases)
        for (std::size_t count = 2; count <= 26; count += 2)
            for (int trial = 0; trial < 20; ++trial) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " partners, trial " + std::to_string(trial));
                RandomRow r = randomRow(random, count);
                const core::PlaneVector here{place(random), place(random)};
                const bool changed = c.fromHere || c.dx != 0 || c.dy != 0 || std::isnan(c.dx) || std::isnan(c.dy);
                if (changed) {
                    // Any place, the last pair (which four at a time may take two at a time) included.
                    const std::size_t j = trial % 4 == 0 ? count - 1 : random() % count;
                    r.weight[j] = 0.5, r.pull[j] = 0.6;
                    r.xs[j] = c.fromHere ? here.x + c.dx : std::isnan(c.dx) || std::isinf(c.dx) ? c.dx : r.xs[j];
                    r.ys[j] = c.fromHere ? here.y + c.dy : std::isnan(c.dy) ? c.dy : r.ys[j];
                }
                const core::PlaneVector untouched{-7, -7};
                core::PlaneVector two = untouched, four = untouched;
                const bool apartTwo = springSumsApart(r.row(), here, two, SpringSumsWidth::Two);
                const bool apartFour = springSumsApart(r.row(), here, four, SpringSumsWidth::Four);
                EXPECT_EQ(apartTwo, c.apart);
                EXPECT_EQ(apartFour, c.apart);
                EXPECT_EQ(bits(two.x), bits(four.x));
                EXPECT_EQ(bits(two.y), bits(four.y));
                if (!c.apart) {
                    EXPECT_EQ(bits(two.x), bits(untouched.x));
                    EXPECT_EQ(bits(two.y), bits(untouched.y));
                }
            }
}

TEST(SpringSums, SumWhereEachSpringPutsTheAtom) {
    // Each spring puts the atom at its length from the partner, along the line they are drawn on,
    // weighted: weight * there + (here - there) * pull / distance, summed over the row.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-6, 6);
    for (const SpringSumsWidth width : {SpringSumsWidth::Two, SpringSumsWidth::Four}) {
        if (!springSumsWidthAvailable(width)) continue;
        for (std::size_t count = 2; count <= 14; count += 2) {
            SCOPED_TRACE(std::to_string(count) + " partners, width " + std::to_string(static_cast<int>(width)));
            const RandomRow r = randomRow(random, count);
            const core::PlaneVector here{place(random), place(random)};
            core::PlaneVector wanted{0, 0};
            for (std::size_t j = 0; j < count; ++j) {
                if (r.weight[j] == 0) continue;
                const core::PlaneVector there{r.xs[j], r.ys[j]};
                wanted = wanted + there * r.weight[j] + (here - there) * (r.pull[j] / core::length(here - there));
            }
            core::PlaneVector sums;
            ASSERT_TRUE(springSumsApart(r.row(), here, sums, width));
            EXPECT_NEAR(sums.x, wanted.x, 1e-9 * (1 + std::abs(wanted.x)));
            EXPECT_NEAR(sums.y, wanted.y, 1e-9 * (1 + std::abs(wanted.y)));
        }
    }
}

}  // namespace
}  // namespace geometry::layout
