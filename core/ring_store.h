#pragma once
// The rings found by one perception pass: the bonds of each ring in ring order, one ring after
// another, with each ring's start, size and aromatic flag. Rings are numbered from 1 and the store
// grows with the molecule, so no ring found is ever dropped.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

namespace core {

class RingStore {
public:
    // In memory, where the caller's lists are laid (a pass's own room on the stack).
    explicit RingStore(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : bonds_(memory), start_(1, 0, memory), aromatic_(memory) {}
    // Room for about ringCount rings of bondEntries bonds in all, so that a pass need not regrow.
    void reserve(std::size_t ringCount, std::size_t bondEntries);
    void clear();

    // Stores the ring and returns its number.
    std::uint32_t add(std::span<const std::uint16_t> bonds);
    std::uint32_t count() const { return static_cast<std::uint32_t>(aromatic_.size()); }
    // Bond entries of all rings together.
    std::size_t bondEntries() const { return bonds_.size(); }

    // Ring k, 1..count().
    std::span<const std::uint16_t> bonds(std::uint32_t k) const;
    std::uint32_t size(std::uint32_t k) const { return start_[k] - start_[k - 1]; }
    // The position of ring k's first bond in the run of all rings, counted from 1.
    std::uint32_t address(std::uint32_t k) const { return start_[k - 1] + 1; }
    bool aromatic(std::uint32_t k) const { return aromatic_[k - 1] != 0; }
    void setAromatic(std::uint32_t k) { aromatic_[k - 1] = 1; }

private:
    std::pmr::vector<std::uint16_t> bonds_;
    std::pmr::vector<std::uint32_t> start_;  // ring k occupies bonds_[start_[k - 1] .. start_[k] - 1]
    std::pmr::vector<std::uint8_t> aromatic_;
};

}  // namespace core
