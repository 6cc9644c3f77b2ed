#pragma once
// The atoms on one side of each chain bond of a drawing, which the crossing search mirrors and moves
// trial after trial: most are cut from one depth-first search of the neighbour table, the rest walked.
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <vector>

#include "core/fragment_walker.h"
#include "core/molecule.h"

namespace geometry::layout {

// Each part's atoms in the order a depth-first search of the neighbour table reaches them, twice
// over: what hangs below an atom lies in one run of that order, and so does the rest of its part. A
// side can be cut from it at once where no ring joins the bond's two atoms; a cage's side is most of
// the molecule, which a walk for each bond would cover bond after bond.
class NeighbourTree {
public:
    NeighbourTree(const core::TSimpleMolecule& mol, std::pmr::memory_resource* memory);
    // The atoms reached from start without passing excluded, its neighbour, where the tree holds
    // them in one run; nothing where it does not (a ring between them, which stale ring values leave,
    // or a neighbour table whose entries do not name each other in turn).
    [[nodiscard]] std::optional<std::span<const std::uint32_t>> side(std::uint32_t start, std::uint32_t excluded) const;

private:
    std::span<const std::uint32_t> neighboursOf(std::uint32_t a) const {
        return {neighbours_.data() + start_[a], neighbours_.data() + start_[a + 1]};
    }

    std::pmr::vector<std::uint32_t> start_;  // by atom: where its neighbours begin in neighbours_
    std::pmr::vector<std::uint32_t> neighbours_;
    std::pmr::vector<std::uint32_t> order_;     // each part's atoms as reached, then again
    std::pmr::vector<std::uint32_t> place_;     // by atom: its place in the first run of order_
    std::pmr::vector<std::uint32_t> below_;     // by atom: it and the atoms reached below it
    std::pmr::vector<std::uint32_t> low_;       // by atom: the first place a neighbour of it or below it has
    std::pmr::vector<std::uint32_t> childLow_;  // by atom: the least low_ of the atoms just below it
    std::pmr::vector<std::uint32_t> parent_;    // by atom: the atom it was reached from (0 for none)
    std::pmr::vector<std::uint32_t> part_;      // by atom: how many atoms its part has
    bool usable_ = false;
};

// The sides of bonds, all in one list: a search reads them trial after trial, and walked one by one
// into lists of their own they took two allocations a bond. A side holds fragmentOf's atoms, in an
// order of its own.
class BondSides {
public:
    BondSides(const core::TSimpleMolecule& mol, const NeighbourTree& tree, std::pmr::memory_resource* memory);
    // The atoms reached from start without passing excluded (fragmentOf's atoms), as bond's side.
    // Bonds are added in ascending order; a bond passed over has no side.
    void add(std::uint32_t bond, std::uint32_t start, std::uint32_t excluded);
    [[nodiscard]] std::span<const std::uint32_t> of(std::uint32_t bond) const;

private:
    // A side cut from the tree, or walked into atoms_ (whose room may move as it grows).
    struct Side {
        std::span<const std::uint32_t> cut;
        bool walked = false;
        std::uint32_t from = 0, to = 0;
    };
    const core::TSimpleMolecule& mol_;
    const NeighbourTree& tree_;
    core::FragmentWalker walker_;  // fragmentOf's walk, for the sides the tree cannot cut
    std::uint32_t last_ = 0;
    std::pmr::vector<std::uint32_t> atoms_;
    std::pmr::vector<Side> sides_;  // by bond number
};

}  // namespace geometry::layout
