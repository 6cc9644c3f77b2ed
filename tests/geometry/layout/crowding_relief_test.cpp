#include "geometry/layout/crowding_relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/plane_vector.h"
#include "exchange/smiles_reader.h"

namespace geometry::layout {
namespace {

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

}  // namespace
}  // namespace geometry::layout
