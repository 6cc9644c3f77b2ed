// The sides of bonds the crossing search mirrors and moves.
#include "geometry/layout/bond_sides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory_resource>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/bond_side_shapes.h"

namespace geometry::layout {
namespace {

using core::TSimpleMolecule;

std::vector<std::uint32_t> sorted(std::span<const std::uint32_t> atoms) {
    std::vector<std::uint32_t> list(atoms.begin(), atoms.end());
    std::sort(list.begin(), list.end());
    return list;
}
std::vector<std::uint32_t> sorted(const std::vector<std::uint16_t>& atoms) {
    return sorted(std::vector<std::uint32_t>(atoms.begin(), atoms.end()));
}

// Every bond's side in either direction, cut from the tree or walked, holds exactly the atoms
// fragmentOf reaches: the search asks it of every bond its ring values call a chain bond, and stale
// values call ring bonds so, where a ring joins the bond's atoms and no run of the tree holds the side.
// The tree cuts each bond no ring passes through where the neighbour table names each atom back.
void expectSidesAsWalked(const TSimpleMolecule& mol, bool namedBack = true) {
    std::pmr::monotonic_buffer_resource memory;
    const NeighbourTree tree(mol, &memory);
    BondSides fromSecond(mol, tree, &memory), fromFirst(mol, tree, &memory);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        fromSecond.add(b, mol.bonds().GetAtomNumber(b, 2), mol.bonds().GetAtomNumber(b, 1));
        fromFirst.add(b, mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2));
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        const TSimpleMolecule::Fragment second = mol.fragmentOf(a2, a1), first = mol.fragmentOf(a1, a2);
        EXPECT_EQ(sorted(fromSecond.of(b)), sorted(second.atoms)) << "bond " << b << " from its second atom";
        EXPECT_EQ(sorted(fromFirst.of(b)), sorted(first.atoms)) << "bond " << b << " from its first atom";
        for (const auto& [start, excluded, walked] : {std::tuple(a2, a1, &second), std::tuple(a1, a2, &first)}) {
            const auto cut = tree.side(start, excluded);
            if (cut) EXPECT_EQ(sorted(*cut), sorted(walked->atoms)) << "bond " << b << " cut from atom " << start;
            else EXPECT_TRUE(walked->reachesExcluded || !namedBack) << "bond " << b << " not cut from atom " << start;
        }
    }
}

TEST(BondSides, HoldTheAtomsAWalkReaches) {
    for (const core::testing::NamedShape& shape : core::testing::bondSideShapes()) {
        SCOPED_TRACE(shape.name);
        expectSidesAsWalked(*core::testing::carbonGraph(shape.atoms, shape.bonds));
    }
}

// A table that lists atom 3 among atom 2's neighbours but not atom 2 among atom 3's is walked as it
// reads, from either end.
TEST(BondSides, WalkATableThatDoesNotNameAnAtomBack) {
    auto mol = core::testing::carbonGraph(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    ASSERT_EQ(mol->atoms().GetNB(3), 2);
    mol->atoms().SetAC(3, 1, mol->atoms().GetAC(3, 2));
    mol->atoms().SetNB(3, 1);
    expectSidesAsWalked(*mol, false);
}

TEST(BondSides, HoldTheAtomsAWalkReachesInRandomMolecules) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const auto mol = core::testing::randomCarbonGraph(random);
        if (!mol) continue;
        SCOPED_TRACE("trial " + std::to_string(trial));
        expectSidesAsWalked(*mol);
    }
}

}  // namespace
}  // namespace geometry::layout
