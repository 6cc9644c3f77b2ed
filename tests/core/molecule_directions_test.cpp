#include "core/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/errors.h"
#include "tests/support/molecule_builder.h"

namespace core {
namespace {

using testing::AtomSpec;
using testing::BondSpec;
using testing::molecule;

constexpr double kBond = DefaultBondLength;

// A point one bond length from (x, y) at the angle given in degrees (internal coordinates: the angle
// runs from +x towards +y).
AtomSpec at(std::string_view symbol, double degrees, double x = 0, double y = 0) {
    const double r = degrees * std::numbers::pi / 180;
    return {symbol, x + kBond * std::cos(r), y + kBond * std::sin(r)};
}

struct Direction {
    double x, y;
};

Direction unitVector(const TSimpleMolecule& mol, std::uint32_t atom) {
    Direction d{0, 0};
    mol.UnitVector(atom, d.x, d.y);
    return d;
}

double cross(Direction a, Direction b) { return a.x * b.y - a.y * b.x; }

TEST(UnitVector, ExactDirectionsForSimpleNeighbourhoods) {
    struct Case {
        const char* name;
        std::vector<AtomSpec> atoms;  // atom 1 is the one asked about
        std::vector<BondSpec> bonds;
        Direction expected;
    };
    const double h = 0.8660254;
    const Case cases[] = {
        {"lone atom", {{"C"}}, {}, {1, 0}},
        {"end of a triple bond goes straight on", {{"C"}, at("C", 30)}, {{1, 2, 3}}, {-h, -0.5}},
        {"two neighbours at 120 degrees", {{"C"}, at("C", 30), at("C", 150)}, {{1, 2}, {1, 3}}, {0, -1}},
        {"two opposite neighbours along x", {{"C"}, at("C", 0), at("C", 180)}, {{1, 2}, {1, 3}}, {0, -1}},
        {"two opposite neighbours along y", {{"C"}, at("C", 90), at("C", 270)}, {{1, 2}, {1, 3}}, {-1, 0}},
        {"three balanced neighbours in a chain",
         {{"C"}, at("C", 90), at("C", 210), at("C", 330)},
         {{1, 2}, {1, 3}, {1, 4}},
         {0.5, -h}},
        {"four neighbours",
         {{"C"}, at("C", 0), at("C", 90), at("C", 180), at("C", 270)},
         {{1, 2}, {1, 3}, {1, 4}, {1, 5}},
         {std::sqrt(2.0) / 2, -std::sqrt(2.0) / 2}},
        {"neighbour on top of the atom", {{"C"}, {"C"}}, {{1, 2}}, {0.3826834, -0.9238795}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule(c.atoms, c.bonds);
        const Direction d = unitVector(*mol, 1);
        EXPECT_NEAR(d.x, c.expected.x, 1e-7);
        EXPECT_NEAR(d.y, c.expected.y, 1e-7);
    }
}

TEST(UnitVector, ChainEndContinuesTheZigZagAndSnaps) {
    // 1 - 2 - 3 drawn at 120 degrees, slightly off the standard directions.
    auto mol = molecule({{"C", 0, 0}, at("C", -29), {"C"}}, {{1, 2}, {2, 3}});
    mol->atoms().SetXCoor(3, mol->atoms().GetXCoor(2) + kBond * std::cos(31 * std::numbers::pi / 180));
    mol->atoms().SetYCoor(3, mol->atoms().GetYCoor(2) + kBond * std::sin(31 * std::numbers::pi / 180));
    const Direction d = unitVector(*mol, 1);
    const Direction toNeighbour{mol->atoms().GetXCoor(2) / kBond, mol->atoms().GetYCoor(2) / kBond};
    const Direction onward{mol->atoms().GetXCoor(3) - mol->atoms().GetXCoor(2),
                           mol->atoms().GetYCoor(3) - mol->atoms().GetYCoor(2)};
    // 120 degrees from the bond, on the other side of it than the next bond: a zig-zag.
    EXPECT_NEAR(d.x * toNeighbour.x + d.y * toNeighbour.y, -0.5, 0.03);
    EXPECT_LT(cross(toNeighbour, d) * cross(toNeighbour, onward), 0);
    // Near 211 degrees, within 0.04 of the standard direction at 210 degrees: snapped onto it.
    EXPECT_DOUBLE_EQ(d.x, -0.8660254);
    EXPECT_DOUBLE_EQ(d.y, -0.5);
}

TEST(UnitVector, RingAtomPointsAwayFromItsRings) {
    // A hexagon around the origin with a substituent on atom 1: the free direction at atom 2
    // continues a ring bond outward, away from the centroid.
    std::vector<AtomSpec> atoms;
    for (int i = 0; i < 6; ++i) atoms.push_back(at("C", 60.0 * i));
    atoms.push_back(at("C", 0, 2 * kBond, 0));
    std::vector<BondSpec> bonds;
    for (int i = 1; i <= 6; ++i) bonds.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 6 + 1)});
    bonds.push_back({1, 7});
    auto mol = molecule(atoms, bonds);
    mol->AllAboutCycles();
    const Direction d = unitVector(*mol, 1);
    // Atom 1 sits at (30, 0); its ring bonds go to 60 and 300 degrees around the ring; continuing
    // either through atom 1 points outward, and the one continued is a ring bond, not the substituent.
    const double x1 = mol->atoms().GetXCoor(1), y1 = mol->atoms().GetYCoor(1);
    const double cx = 0, cy = 0;
    EXPECT_NEAR(std::hypot(d.x, d.y), 1, 1e-9);
    EXPECT_GT((x1 - cx) * d.x + (y1 - cy) * d.y, 0);
    bool continuesRingBond = false;
    for (std::uint32_t n : {2u, 6u}) {
        const double ux = (x1 - mol->atoms().GetXCoor(n)) / kBond, uy = (y1 - mol->atoms().GetYCoor(n)) / kBond;
        continuesRingBond = continuesRingBond || (std::abs(ux - d.x) < 1e-9 && std::abs(uy - d.y) < 1e-9);
    }
    EXPECT_TRUE(continuesRingBond);
}

TEST(UnitVector, NaphthaleneFusionAtomContinuesTheSharedBond) {
    // Two hexagons sharing the vertical bond 1-2 at x = 0.
    const double h = kBond * std::sqrt(3.0) / 2;
    auto mol = molecule({{"C", 0, -15},
                         {"C", 0, 15},
                         {"C", h, 30},
                         {"C", 2 * h, 15},
                         {"C", 2 * h, -15},
                         {"C", h, -30},
                         {"C", -h, 30},
                         {"C", -2 * h, 15},
                         {"C", -2 * h, -15},
                         {"C", -h, -30}},
                        {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {2, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 1}});
    mol->AllAboutCycles();
    const Direction d = unitVector(*mol, 1);
    EXPECT_DOUBLE_EQ(d.x, 0);
    EXPECT_DOUBLE_EQ(d.y, -1);
    double x = 0, y = 0;
    EXPECT_TRUE(mol->RingAtomUnitVector(2, 0, x, y, nullptr));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
}

TEST(RingAtomUnitVector, RefusesAnAtomOutsideTwoRingBonds) {
    auto mol = molecule({{"C"}, at("C", 0), at("C", 120), at("C", 240)}, {{1, 2}, {1, 3}, {1, 4}});
    double x = 7, y = 7;
    EXPECT_FALSE(mol->RingAtomUnitVector(1, 0, x, y, nullptr));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

TEST(RingAtomUnitVector, FindsTheRingsWhereverTheChainBondIsListed) {
    // A hexagon with a substituent on atom 1, its bond listed last or first: the two ring bonds are
    // found either way, and give the same direction.
    std::vector<AtomSpec> atoms;
    for (int i = 0; i < 6; ++i) atoms.push_back(at("C", 60.0 * i));
    atoms.push_back({"C", 2 * kBond, 10});
    std::vector<BondSpec> ring;
    for (int i = 1; i <= 6; ++i) ring.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i % 6 + 1)});
    std::vector<BondSpec> chainLast = ring, chainFirst{{1, 7}};
    chainLast.push_back({1, 7});
    chainFirst.insert(chainFirst.end(), ring.begin(), ring.end());
    double lastX = 7, lastY = 7, firstX = 7, firstY = 7;
    EXPECT_TRUE(molecule(atoms, chainLast)->RingAtomUnitVector(1, 0, lastX, lastY, nullptr));
    EXPECT_TRUE(molecule(atoms, chainFirst)->RingAtomUnitVector(1, 0, firstX, firstY, nullptr));
    EXPECT_NEAR(std::hypot(lastX, lastY), 1, 1e-9);
    EXPECT_EQ(firstX, lastX);
    EXPECT_EQ(firstY, lastY);
}

TEST(RingAtomUnitVector, TellsFusedFromBridgedRingsOfAnySize) {
    // Atom 1 joined to atom 2 by three paths of `between` atoms each, or by a bond and two such
    // paths: the rings at atom 1 then share a path (bridged: no direction) or one bond (fused).
    // Rings of 42 bonds are held apart from the usual sizes, and must be compared all the same.
    auto paths = [](int between, bool fused) {
        std::vector<BondSpec> bonds;
        std::uint16_t next = 3;
        if (fused) bonds.push_back({1, 2});
        for (int p = fused ? 1 : 0; p < 3; ++p) {
            std::uint16_t previous = 1;
            for (int k = 0; k < between; ++k, ++next) {
                bonds.push_back({previous, next});
                previous = next;
            }
            bonds.push_back({previous, 2});
        }
        // Every atom on a circle, in its own place.
        std::vector<AtomSpec> atoms;
        for (int a = 1; a < next; ++a) atoms.push_back(at("C", 360.0 * a / next, 0, 0));
        for (AtomSpec& atom : atoms) atom.x *= 10, atom.y *= 10;
        return molecule(atoms, bonds);
    };
    struct Case {
        const char* name;
        int between;
        bool fused;
    };
    const Case cases[] = {
        {"bicyclo[2.2.2]octane", 2, false},
        {"three paths of 20", 20, false},
        {"naphthalene's rings", 4, true},
        {"two fused rings of 42", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double x = 7, y = 7;
        EXPECT_EQ(paths(c.between, c.fused)->RingAtomUnitVector(1, 0, x, y, nullptr), c.fused);
        if (c.fused) EXPECT_NEAR(std::hypot(x, y), 1, 1e-9);
        else EXPECT_EQ(x, 7);
    }
}

TEST(RingAtomUnitVector, AnswersFalseWhenItChoseNoDirection) {
    // Atom 1 in a ring whose two other atoms lie on one point, with the molecule's centroid (the
    // unconnected atom 4 pulls it) exactly where both ring bonds would continue: no candidate lies
    // farther from it than 0, so none is chosen, and the answer must say so.
    auto mol = molecule({{"C", 0, 0}, {"C", 1, 0}, {"C", 1, 0}, {"C", -6, 0}}, {{1, 2}, {2, 3}, {3, 1}});
    double x = 7, y = 7;
    EXPECT_FALSE(mol->RingAtomUnitVector(1, 0, x, y, nullptr));
    EXPECT_EQ(x, 7);
}

TEST(FarthestNeighbour, NeedsTwoNeighbours) {
    auto mol = molecule({{"C"}, at("C", 0), at("C", 90, 60, 0), at("C", 180)}, {{1, 2}, {2, 3}, {1, 4}});
    // Centroid at (15, 7.5): of atom 1's neighbours 2 (at 30, 0) and 4 (at -30, 0), 4 is farther.
    EXPECT_EQ(mol->FarthestNeighbour(1, 0), 4u);
    EXPECT_EQ(mol->FarthestNeighbour(1, 4), 2u);
    for (const std::uint32_t atom : {3u, 0u, 99u}) {
        try {
            mol->FarthestNeighbour(atom, 0);
            ADD_FAILURE() << "no error for atom " << atom;
        } catch (const platform::EInOutError& e) {
            EXPECT_STREQ(e.what(), "Cannot use this method for number of connected atoms less than 2.");
        }
    }
}

TEST(NearestAtom, LeavesOutTheAtomGiven) {
    auto mol = molecule({{"C", 0, 0}, {"C", 10, 0}, {"C", 40, 0}}, {});
    EXPECT_EQ(mol->NearestAtom(0, 1, 0), 1u);
    EXPECT_EQ(mol->NearestAtom(1, 1, 0), 2u);
    TSimpleMolecule empty;
    EXPECT_EQ(empty.NearestAtom(0, 0, 0), 0u);
}

TEST(SuggestUV, WidestGapDecidesForOneAttachment) {
    struct Case {
        const char* name;
        double a1, a2, a3;
        Direction expected;
    };
    const Case cases[] = {
        {"0, 60 and 120 degrees: opposite the middle", 0, 60, 120, {-0.5, -0.8660254}},
        {"90, 200 and 340 degrees: between 200 and 340, pointing away", 90, 200, 340, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = molecule({{"C"}, at("C", c.a1), at("C", c.a2), at("C", c.a3)}, {{1, 2}, {1, 3}, {1, 4}});
        double ux = 0, uy = 0, shift = -1, scale = -1;
        mol->suggestUV(1, 1, {}, ux, uy, shift, scale);
        EXPECT_NEAR(ux, c.expected.x, 1e-6);
        EXPECT_NEAR(uy, c.expected.y, 1e-6);
        EXPECT_EQ(shift, 0);
        EXPECT_EQ(scale, 1);
    }
}

TEST(SuggestUV, SubstituentSizeSetsScaleAndShift) {
    // Neighbours at 0, 90 and 180 degrees: two of them nearly opposite, so the substituents decide.
    auto mol = molecule({{"C"}, at("C", 0), at("C", 90), at("C", 180)}, {{1, 2}, {1, 3}, {1, 4}});
    auto small = testing::chain(2);
    auto four = testing::chain(4);
    auto large = testing::chain(6);
    struct Case {
        const char* name;
        std::vector<const TSimpleMolecule*> substituents;
        double scale;
        bool scored;
    };
    const Case cases[] = {
        {"two atoms", {small.get()}, 1, false},
        {"four atoms", {four.get(), small.get()}, 0.5, false},
        {"six atoms", {large.get()}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double ux = 0, uy = 0, shift = -1, scale = -1;
        mol->suggestUV(1, 1, c.substituents, ux, uy, shift, scale);
        EXPECT_EQ(scale, c.scale);
        EXPECT_NEAR(std::hypot(ux, uy), 1, 1e-9);
        if (c.scored) {
            EXPECT_GE(shift, 1);
            // Turned 45 degrees from a bond continuation: never along a bond.
            EXPECT_GT(std::abs(ux), 0.5);
            EXPECT_GT(std::abs(uy), 0.5);
        } else {
            EXPECT_EQ(shift, 0);
            // The continuation whose test point lies nearest another atom: of the bond from the
            // neighbour at 0 degrees, pointing at the neighbour at 180 degrees.
            EXPECT_NEAR(ux, -1, 1e-9);
            EXPECT_NEAR(uy, 0, 1e-9);
        }
    }
}

}  // namespace
}  // namespace core
