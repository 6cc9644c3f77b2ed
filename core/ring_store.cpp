/*
 * Keeps all rings in one flat bond list, where start_[k] is both the end of ring k and the start
 * of ring k + 1.
 */
#include "core/ring_store.h"

#include <cassert>

namespace core {

void RingStore::reserve(std::size_t ringCount, std::size_t bondEntries) {
    bonds_.reserve(bondEntries);
    start_.reserve(ringCount + 1);
    aromatic_.reserve(ringCount);
}

void RingStore::clear() {
    bonds_.clear();
    start_.assign(1, 0);
    aromatic_.clear();
}

std::uint32_t RingStore::add(std::span<const std::uint16_t> bonds) {
    bonds_.insert(bonds_.end(), bonds.begin(), bonds.end());
    start_.push_back(static_cast<std::uint32_t>(bonds_.size()));
    aromatic_.push_back(0);
    return count();
}

// After rings of 6 and 5 bonds start_ is 0, 6, 11, so bonds(2) views entries 6 to 10. A later add
// may move them.
std::span<const std::uint16_t> RingStore::bonds(std::uint32_t k) const {
    assert(k >= 1 && k <= count());
    return std::span<const std::uint16_t>(bonds_).subspan(start_[k - 1], size(k));
}

}  // namespace core
