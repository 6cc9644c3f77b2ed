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

#include "tests/support/molecule_builder.h"

namespace geometry::layout {
namespace {

using core::TSimpleMolecule;
using core::testing::molecule;

// A molecule of n carbons joined by the bonds given, drawn nowhere in particular.
std::unique_ptr<TSimpleMolecule> graph(std::uint16_t n, const std::vector<core::testing::BondSpec>& bonds) {
    return molecule(std::vector<core::testing::AtomSpec>(n, core::testing::AtomSpec{"C"}), bonds);
}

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
    struct Case {
        const char* name;
        std::unique_ptr<TSimpleMolecule> mol;
    };
    Case cases[] = {
        {"a branched chain", graph(7, {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {5, 6}, {5, 7}})},
        // The search's first atom lies on the ring, and on a chain hanging from it.
        {"a ring between chains", graph(8, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {3, 7}, {7, 8}})},
        {"a chain between rings", graph(8, {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 5}})},
        {"a triangle closing at the search's first atom", graph(4, {{1, 2}, {2, 3}, {3, 1}, {2, 4}})},
        // Bicyclo[2.2.2]octane with a methyl on a bridgehead and an ethyl on a bridge.
        {"a cage",
         graph(11, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}, {1, 7}, {7, 8}, {8, 4}, {1, 9}, {2, 10}, {10, 11}})},
        {"parts apart", graph(7, {{1, 2}, {3, 4}, {4, 5}, {5, 3}, {6, 7}})},
        {"a bond between two atoms twice", graph(4, {{1, 2}, {2, 1}, {2, 3}, {3, 4}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSidesAsWalked(*c.mol);
    }
}

// A table that lists atom 3 among atom 2's neighbours but not atom 2 among atom 3's is walked as it
// reads, from either end.
TEST(BondSides, WalkATableThatDoesNotNameAnAtomBack) {
    auto mol = graph(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}});
    ASSERT_EQ(mol->atoms().GetNB(3), 2);
    mol->atoms().SetAC(3, 1, mol->atoms().GetAC(3, 2));
    mol->atoms().SetNB(3, 1);
    expectSidesAsWalked(*mol, false);
}

TEST(BondSides, HoldTheAtomsAWalkReachesInRandomMolecules) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const auto n = static_cast<std::uint16_t>(2 + random() % 14);
        std::vector<core::testing::BondSpec> bonds;
        // A tree with a few bonds more: rings, fused and bridged, and now and then a part apart.
        for (std::uint16_t a = 2; a <= n; ++a)
            if (random() % 8 != 0) bonds.push_back({static_cast<std::uint16_t>(1 + random() % (a - 1)), a});
        for (std::uint32_t k = 0, more = random() % 4; k < more; ++k) {
            const auto a1 = static_cast<std::uint16_t>(1 + random() % n), a2 = static_cast<std::uint16_t>(1 + random() % n);
            if (a1 != a2) bonds.push_back({a1, a2});
        }
        if (bonds.empty()) continue;
        SCOPED_TRACE("trial " + std::to_string(trial));
        expectSidesAsWalked(*graph(n, bonds));
    }
}

}  // namespace
}  // namespace geometry::layout
