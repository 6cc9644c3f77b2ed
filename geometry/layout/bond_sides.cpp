#include "geometry/layout/bond_sides.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>

#include "core/chem_codes.h"

namespace geometry::layout {

using core::chem::validAtom;

namespace {

constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

// Calls reached(x) for each neighbour x of atom as a walk reads them from its record, in place:
// entries past the 20 a record holds would read as atom 0, which names no atom.
template <typename Reached> void forNeighbours(const core::TSimpleMolecule& mol, std::uint32_t atom, Reached reached) {
    const std::byte* const record = mol.atoms().GetItemPtr(atom);
    const int count = std::min(static_cast<int>(record[offsetof(core::TSingleAtom, NB)]), core::kMaxAtomNeighbours);
    for (int k = 0; k < count; ++k) {
        std::uint16_t x = 0;
        std::memcpy(&x, record + offsetof(core::TSingleAtom, AC) + k * sizeof x, sizeof x);
        reached(std::uint32_t{x});
    }
}

}  // namespace

NeighbourTree::NeighbourTree(const core::TSimpleMolecule& mol, std::pmr::memory_resource* memory)
    : start_(mol.nAtoms() + 2, 0, memory),
      neighbours_(memory),
      order_(memory),
      place_(mol.nAtoms() + 1, kUnreached, memory),
      below_(mol.nAtoms() + 1, 0, memory),
      low_(mol.nAtoms() + 1, 0, memory),
      childLow_(mol.nAtoms() + 1, kUnreached, memory),
      parent_(mol.nAtoms() + 1, 0, memory),
      part_(mol.nAtoms() + 1, 0, memory) {
    const std::uint32_t n = mol.nAtoms();
    neighbours_.reserve(4 * std::size_t{n});
    for (std::uint32_t a = 1; a <= n; ++a) {
        start_[a] = static_cast<std::uint32_t>(neighbours_.size());
        forNeighbours(mol, a, [&](std::uint32_t x) {
            if (validAtom(x, n)) neighbours_.push_back(x);
        });
    }
    start_[n + 1] = static_cast<std::uint32_t>(neighbours_.size());
    // A table whose entries do not name each other in turn is walked as it reads, bond by bond.
    for (std::uint32_t a = 1; a <= n; ++a)
        for (const std::uint32_t x : neighboursOf(a)) {
            const std::span<const std::uint32_t> back = neighboursOf(x);
            if (std::find(back.begin(), back.end(), a) == back.end()) return;
        }
    order_.resize(2 * std::size_t{n});
    std::pmr::vector<std::pair<std::uint32_t, std::uint32_t>> stack(memory);  // (atom, next neighbour)
    stack.reserve(n);
    std::uint32_t base = 0;
    for (std::uint32_t root = 1; root <= n; ++root) {
        if (place_[root] != kUnreached) continue;
        std::uint32_t reached = 0;
        auto reach = [&](std::uint32_t a, std::uint32_t parent) {
            place_[a] = low_[a] = base + reached++;
            order_[place_[a]] = a;
            parent_[a] = parent;
            stack.push_back({a, 0});
        };
        reach(root, 0);
        while (!stack.empty()) {
            auto& [a, next] = stack.back();
            const std::span<const std::uint32_t> around = neighboursOf(a);
            if (next < around.size()) {
                const std::uint32_t x = around[next++];
                if (place_[x] == kUnreached) reach(x, a);
                else low_[a] = std::min(low_[a], place_[x]);
                continue;
            }
            const std::uint32_t done = a;
            below_[done] = base + reached - place_[done];
            stack.pop_back();
            if (stack.empty()) continue;
            const std::uint32_t parent = stack.back().first;
            low_[parent] = std::min(low_[parent], low_[done]);
            childLow_[parent] = std::min(childLow_[parent], low_[done]);
        }
        for (std::uint32_t k = base; k < base + reached; ++k) {
            part_[order_[k]] = reached;
            order_[k + reached] = order_[k];
        }
        base += 2 * reached;
    }
    usable_ = true;
}

std::optional<std::span<const std::uint32_t>> NeighbourTree::side(std::uint32_t start, std::uint32_t excluded) const {
    if (!usable_) return std::nullopt;
    // start below excluded: what hangs below start, unless it reaches above excluded.
    if (parent_[start] == excluded && low_[start] >= place_[excluded])
        return std::span<const std::uint32_t>(order_.data() + place_[start], below_[start]);
    // excluded below start: the part but what hangs below excluded, where each branch below excluded
    // is cut off with it.
    if (parent_[excluded] == start && childLow_[excluded] >= place_[excluded])
        return std::span<const std::uint32_t>(order_.data() + place_[excluded] + below_[excluded],
                                              part_[excluded] - below_[excluded]);
    return std::nullopt;
}

BondSides::BondSides(const core::TSimpleMolecule& mol, const NeighbourTree& tree, std::pmr::memory_resource* memory)
    : mol_(mol), tree_(tree), walker_(mol.atoms()), atoms_(memory), sides_(mol.nBonds() + 1, memory) {}

void BondSides::add(std::uint32_t bond, std::uint32_t start, std::uint32_t excluded) {
    last_ = bond;
    const std::uint32_t n = mol_.nAtoms();
    if (!validAtom(start, n) || !validAtom(excluded, n)) return;
    if (const auto cut = tree_.side(start, excluded)) {
        sides_[bond] = {*cut, false, 0, 0};
        return;
    }
    bool excludedReached = false;  // a ring back to excluded: the side is all the walk reaches
    const std::span<const std::uint16_t> walked = walker_.walk(start, excluded, excludedReached);
    const auto from = static_cast<std::uint32_t>(atoms_.size());
    atoms_.insert(atoms_.end(), walked.begin(), walked.end());
    sides_[bond] = {{}, true, from, static_cast<std::uint32_t>(atoms_.size())};
}

std::span<const std::uint32_t> BondSides::of(std::uint32_t bond) const {
    if (bond > last_) return {};
    const Side& side = sides_[bond];
    if (!side.walked) return side.cut;
    return {atoms_.data() + side.from, atoms_.data() + side.to};
}

}  // namespace geometry::layout
