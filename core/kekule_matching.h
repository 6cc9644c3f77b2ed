#pragma once
// A Kekule structure as a matching: each atom of the aromatic bonds that needs a double bond takes
// exactly one, along an aromatic bond to another atom that needs one. Where no such structure
// exists, a maximum matching leaves some atoms without a double bond; which ones can be left is a
// property of the graph, not of the atom order, and the caller's preference chooses among them.
#include <cstdint>
#include <span>
#include <vector>

#include "core/maximum_matching.h"
#include "core/molecule.h"

namespace core::kekule {

class KekuleMatching {
public:
    // needsDouble per atom from 1 (index 0 unused). The molecule's connection table must be current.
    // The searches take the atoms in the order given (atoms from 1; empty: by number), so that atoms
    // listed by their places in the structure get the same double bonds whatever their numbers.
    KekuleMatching(const TSimpleMolecule& mol, std::span<const std::uint8_t> needsDouble, MaximumMatching& matcher,
                   std::span<const std::uint32_t> order = {});

    // How many atoms that need a double bond every maximum matching leaves without one.
    [[nodiscard]] std::size_t shortfall() const { return shortfall_; }

    // Chooses the atoms left without a double bond, shortfall() of them: taken in the order of
    // preference (atoms from 1, most preferred first; every atom that needs a double bond must be
    // listed), each one that some maximum matching leaves free together with those already taken.
    // The atoms a matching covers form a matroid, so this greedy choice is the best for the order.
    std::vector<std::uint32_t> leaveWithout(std::span<const std::uint32_t> preference);

    // Once every atom but those chosen has its double bond: leaves the two atoms without one as well
    // where the others can still be paired; false, nothing changed, where they cannot.
    bool leaveWithoutPair(std::uint32_t first, std::uint32_t second);

    // Gives each aromatic bond its order: double where the matching holds it, single elsewhere.
    void apply(TSimpleMolecule& mol) const;

private:
    std::int32_t vertexOf(std::uint32_t atom) const { return atom < vertex_.size() ? vertex_[atom] : -1; }

    MaximumMatching& matcher_;
    std::vector<std::int32_t> vertex_;  // per atom from 1: its vertex, -1 when it needs no double bond
    std::vector<std::uint32_t> atomOf_;
    std::vector<std::uint32_t> from_, to_;  // the edges of vertex v: to_[from_[v] .. from_[v + 1])
    std::vector<std::int32_t> mate_;
    std::vector<std::uint8_t> aside_;  // vertices already chosen to go without
    std::size_t shortfall_ = 0;
};

}  // namespace core::kekule
