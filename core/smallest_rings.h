#pragma once
// The smallest rings through many bonds at once, for the rule layout.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "core/molecule.h"
#include "core/ring_perception_work.h"
#include "core/ring_store.h"

namespace core {

// rings := the distinct smallest rings through bonds, each as TSimpleMolecule::VaweBond finds it, in
// the order of the first of bonds that lies in it: one pass that starts no wave at a bridge, finds a ring
// that shares no atom with another ring once for all its bonds, and clears only what each wave
// reached, so that a long chain costs its bond count and not its square. BK and the molecule's ring
// perception (AllAboutCycles) must be current: a bond on no perceived ring starts no wave. The
// search works in the lists that work lends, and rings keeps its room from one call to the next.
void SmallestRingsThrough(const TSimpleMolecule& mol, std::span<const std::uint32_t> bonds, const TBondConnection& BK,
                          RingPerceptionWork& work, RingStore& rings);

// The smallest ring through one bond after another of a molecule whose connections BK holds, each as
// TSimpleMolecule::VaweBond finds it, the wave's lists kept from search to search: a caller that asks
// for the rings at each bond of an atom makes them once.
class SmallestRingSearch {
public:
    SmallestRingSearch(const TSimpleMolecule& mol, const TBondConnection& BK);
    ~SmallestRingSearch();
    SmallestRingSearch(const SmallestRingSearch&) = delete;
    SmallestRingSearch& operator=(const SmallestRingSearch&) = delete;
    // The ring's bonds in VaweBond's order, empty where the bond lies in no ring; good until the next search.
    std::span<const std::uint16_t> through(std::uint32_t bond);

private:
    struct Search;
    // The search lies within this object, not on the heap: a caller makes one for the few bonds at an
    // atom, and on the stack.
    static constexpr std::size_t kSearchBytes = 1280;
    alignas(std::max_align_t) std::array<std::byte, kSearchBytes> storage_;
    Search* search_;
};

}  // namespace core
