#pragma once
// One breadth-first walk over a molecule's neighbour lists, shared by every walk that lists a
// fragment or the side of a bond.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/stack_or_heap.h"

namespace core {

// Breadth-first walks over AC and NB. The visit marks carry the number of the walk, so one walker
// serves many walks without clearing its marks; every walk costs the size of what it reaches. A
// layout asks for thousands of walks (each side of every bond it turns), nearly all in molecules of
// up to kOnStack atoms, whose marks and order live on the stack; larger ones take them on the heap.
class FragmentWalker {
public:
    explicit FragmentWalker(const TAtomArray& atoms)
        : atoms_(atoms), atomCount_(atoms.NAtoms()), mark_(atomCount_ + std::size_t{1}), order_(atomCount_) {
        std::fill(mark_.values().begin(), mark_.values().end(), 0u);
    }
    FragmentWalker(const FragmentWalker&) = delete;
    FragmentWalker& operator=(const FragmentWalker&) = delete;

    // The atoms connected to AT without passing through ATEx, AT first, in the order reached; valid
    // until the next walk. reachedExcluded := whether ATEx was met from an atom other than AT. Empty
    // for an invalid AT.
    std::span<const std::uint16_t> walk(std::uint32_t AT, std::uint32_t ATEx, bool& reachedExcluded) {
        reached_ = 0;
        reachedExcluded = false;
        const std::uint32_t n = atomCount_;
        if (!chem::validAtom(AT, n) || AT > kLargestNumber) return {};
        ++stamp_;
        visit(AT);
        for (std::size_t i = 0; i < reached_; ++i) {
            // The atom's record is found once, and its neighbours read in place; entries past the
            // 20 a record holds would read as atom 0, which names no atom.
            const std::byte* const at = atoms_.GetItemPtr(order_[i]);
            const int nb = std::min(static_cast<int>(at[offsetof(TSingleAtom, NB)]), kMaxAtomNeighbours);
            for (int k = 0; k < nb; ++k) {
                std::uint16_t x = 0;
                std::memcpy(&x, at + offsetof(TSingleAtom, AC) + k * sizeof x, sizeof x);
                if (ATEx != 0 && x == ATEx) {
                    if (i > 0) reachedExcluded = true;
                    continue;
                }
                if (chem::validAtom(x, n) && mark_[x] != stamp_) visit(x);
            }
        }
        return order_.values().first(reached_);
    }
    // Whether the last walk reached the atom.
    bool reached(std::uint32_t atom) const { return atom <= atomCount_ && mark_[atom] == stamp_; }

private:
    // Each atom is visited once in a walk: the order never holds more than the atom count.
    void visit(std::uint32_t atom) {
        mark_[atom] = stamp_;
        order_[reached_++] = static_cast<std::uint16_t>(atom);
    }

    static constexpr std::uint32_t kLargestNumber = 65535;  // atom numbers are 16-bit
    static constexpr std::size_t kOnStack = 256;
    const TAtomArray& atoms_;
    std::uint32_t atomCount_;
    std::uint32_t stamp_ = 0;
    std::size_t reached_ = 0;
    StackOrHeap<std::uint32_t, kOnStack> mark_;
    StackOrHeap<std::uint16_t, kOnStack> order_;
};

}  // namespace core
