// The ring systems mending moves only whole, and the crossings within them no move can mend.
#include "geometry/layout/rigid_ring_systems.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/plane_vector.h"
#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

using core::testing::AtomSpec;
using core::testing::BondSpec;

struct Case {
    const char* name;
    std::vector<AtomSpec> atoms;
    std::vector<BondSpec> bonds;
    bool staleRingBond;  // the first bond's ring value reset to a chain bond's, as a stale perception leaves it
    bool rigid;
    int crossings;
};

// A four-ring drawn as a bow tie: its bonds 1-2 and 3-4 cross.
std::vector<AtomSpec> bowTie(double x = 0, double scale = 1) {
    return {{"C", x, 0}, {"C", x + scale, scale}, {"C", x + scale, 0}, {"C", x, scale}};
}

TEST(RigidRingSystems, CountsClearCrossingsWithinOneSystemOnly) {
    std::vector<AtomSpec> tieAndChain = bowTie();
    tieAndChain.push_back({"C", -1, 0});
    // Two triangles joined by a chain bond, drawn across one another.
    const std::vector<AtomSpec> twoTriangles = {{"C", 0, 0},    {"C", 2, 0},   {"C", 1, 1},
                                                {"C", 1, -0.5}, {"C", 2, 0.6}, {"C", 0, 0.6}};
    // Both rings of a bicycle fold over: 1-2 crosses 3-4, the bridge 1-5-3 lies apart.
    std::vector<AtomSpec> folded = bowTie();
    folded.push_back({"C", 0.5, -1});
    const Case cases[] = {
        {"bow tie", bowTie(), {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, false, true, 1},
        {"bow tie with a chain", tieAndChain, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}}, false, true, 1},
        {"two systems across", twoTriangles, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}, {3, 4}}, false, true, 0},
        {"bicycle folded", folded, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {5, 3}}, false, true, 1},
        {"a chain bond closes a ring", bowTie(), {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, true, false, 0},
        {"too far out for the margins", bowTie(1e12), {{1, 2}, {2, 3}, {3, 4}, {4, 1}}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = core::testing::molecule(c.atoms, c.bonds);
        mol->AllAboutCycles();
        if (c.staleRingBond) mol->bonds().SetCyclic(1, 0);
        const std::vector<core::PlaneVector> position = core::atomPositions(mol->atoms());
        const RigidRingSystems systems(*mol, position, mol->AverageBondLength());
        EXPECT_EQ(systems.rigid(), c.rigid);
        EXPECT_EQ(systems.clearCrossings(), c.crossings);
    }
}

TEST(RigidRingSystems, PassesOverBondsThatOnlyTouchOrRunAlongOneAnother) {
    // A four-ring folded flat: 1-2 and 3-4 lie on one line and overlap, and 2 touches 3-4 at its
    // middle. The count sees neither as a crossing, so neither is one no move can mend.
    auto mol = core::testing::molecule({{"C", 0, 0}, {"C", 2, 0}, {"C", 1, 0}, {"C", 3, 0}}, {{1, 2}, {2, 4}, {4, 3}, {3, 1}});
    mol->AllAboutCycles();
    const std::vector<core::PlaneVector> position = core::atomPositions(mol->atoms());
    const RigidRingSystems systems(*mol, position, 1.0);
    EXPECT_TRUE(systems.rigid());
    EXPECT_EQ(systems.clearCrossings(), 0);
}

}  // namespace
}  // namespace geometry::layout
