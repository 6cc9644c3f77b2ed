#pragma once
// Maximum matchings of general graphs by Edmonds' search for augmenting paths, odd rings (blossoms)
// shrunk to their base as they are met: the Kekule structures of aromatic input are matchings of
// the atoms that need a double bond.
#include <cstdint>
#include <span>
#include <vector>

namespace core {

// Vertices from 0; the edges of vertex v are to[from[v] .. from[v + 1]), each listed at both ends;
// mate[v] holds v's partner or -1. One object serves many searches, so its work arrays are
// allocated once.
class MaximumMatching {
public:
    // Grows mate into a maximum matching; a matched vertex stays matched.
    void grow(std::span<const std::uint32_t> from, std::span<const std::uint32_t> to, std::vector<std::int32_t>& mate);
    // Looks for one augmenting path from the free vertex root that passes no vertex marked in
    // aside, and swaps the matching along it. True when one was found.
    bool augmentFrom(std::int32_t root, std::span<const std::uint32_t> from, std::span<const std::uint32_t> to,
                     std::vector<std::int32_t>& mate, std::span<const std::uint8_t> aside);

private:
    std::int32_t augmentingPath(std::int32_t root);
    std::int32_t commonBase(std::int32_t a, std::int32_t b);
    void markPath(std::int32_t v, std::int32_t common, std::int32_t child);
    void augment(std::int32_t end);
    bool takesPart(std::int32_t v) const { return aside_.empty() || !aside_[static_cast<std::size_t>(v)]; }

    std::span<const std::uint32_t> from_, to_;
    std::span<const std::uint8_t> aside_;
    std::vector<std::int32_t>* mate_ = nullptr;
    std::vector<std::int32_t> parent_, base_, queue_;
    std::vector<std::int32_t> touched_, blossomMarks_, onPathMarks_;  // what a search changed, to put back
    std::vector<std::uint8_t> used_, blossom_, onPath_;
};

}  // namespace core
