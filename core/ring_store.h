#pragma once
// The rings found by one perception pass: the bonds of each ring in ring order, one ring after
// another, with each ring's start, size and aromatic flag. Rings are numbered from 1 and the store
// grows with the molecule, so no ring found is ever dropped.
#include <cstdint>
#include <span>
#include <vector>

namespace core {

class RingStore {
public:
    RingStore() = default;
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
    std::vector<std::uint16_t> bonds_;
    std::vector<std::uint32_t> start_{0};  // ring k occupies bonds_[start_[k - 1] .. start_[k] - 1]
    std::vector<std::uint8_t> aromatic_;
};

}  // namespace core
