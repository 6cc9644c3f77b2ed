#pragma once
// Where a ring system holds several hydrogens on nitrogens of its five-membered rings, they go as
// far apart as the bonds allow: a porphyrin's two NH sit on opposite pyrroles (the 21H,23H
// tautomer, the one the standard InChI and a chemist read), not on neighbouring ones, which the
// attempts may give as readily. A hydrogen moves from one nitrogen to another along a path of
// alternating bonds whose orders are swapped, so every valence, and the electron count, stays.
// A nitrogen of the rings that carries a substituent instead counts as taken. Only a move that
// spreads them further is made (the closest pair first, then all pairs), so a single hydrogen,
// or a set already spread, stays where the attempts put it.
// Not for use outside it.
#include <cstdint>
#include <span>
#include <vector>

#include "core/kekule_engine_view.h"

namespace core::kekule {

class HydrogenSpread {
public:
    // order: per bond from 0, 1 or 2, the attempt taken, changed in place; target: per atom from 0,
    // the bond order sum the atom must reach; structureRank: per atom from 0, a rank that follows
    // from the structure alone.
    void spread(const EngineView& in, std::span<const std::int32_t> target, std::span<const std::uint32_t> structureRank,
                std::vector<std::int32_t>& order);

private:
    static constexpr std::uint32_t kTakenForGood = 0x80000000u;  // a substituent, not a hydrogen, that cannot move
    static constexpr std::uint32_t kUnreached = 0xFFFFFFFFu, kStart = 0xFFFFFFFEu;

    void spreadInSystem(std::vector<std::int32_t>& order, std::vector<std::uint32_t>& taken, std::vector<std::uint32_t>& free);
    // The free nitrogens that a hydrogen at start reaches along open bonds single, double, single,
    // ..., double, each by a path that passes no atom twice; the path to each is read back by
    // pathStep. An atom is reached once by a single bond and once by a double one: a path round a
    // five-membered ring passes its atoms the other way round from the way they were first reached.
    std::vector<std::uint32_t> alternatingEnds(const std::vector<std::int32_t>& order, std::uint32_t start,
                                               const std::vector<std::uint32_t>& free);
    // The state before the given one on the path found last (atom * 2 + reached by a single bond).
    std::size_t pathStep(std::size_t state) const { return 2 * std::size_t{cameFrom_[state]} + (state % 2 == 0 ? 1 : 0); }

    EngineView in_;
    std::span<const std::int32_t> target_;
    std::span<const std::uint32_t> structureRank_;
    std::uint32_t n_ = 0, m_ = 0;
    // Kept between runs, so that a file of records does not allocate them anew for each.
    std::vector<std::vector<std::uint32_t>> taken_, free_;
    std::vector<int> sum_, steps_;
    std::vector<std::uint8_t> onPath_;
    std::vector<std::uint32_t> queue_, cameBy_, cameFrom_;
};

}  // namespace core::kekule
