#pragma once
// The molecule as the heteroatom engine of AlternateAromaticBonds sees it, for the parts that judge
// or move its attempts. Not for use outside it.
#include <cstdint>
#include <span>

#include "core/molecule.h"

namespace core::kekule {

// Atoms and bonds from 0 in the arrays, from 1 in bondList (the bonds of atom a from 1 at
// bondList[bondFrom[a] .. bondFrom[a + 1])). Kept as spans: the engine's arrays must outlive the
// work of one run.
struct EngineView {
    const TSimpleMolecule* mol = nullptr;
    std::span<const std::uint32_t> bondFrom, bondList;
    std::span<const std::int32_t> first, second, fixed, systemOf;
    std::span<const std::uint8_t> hydrogenRank;  // 2: a candidate for a hydrogen in a five-membered ring
    std::span<const std::uint8_t> macrocycle;    // per ring system: it holds a macrocycle
    std::size_t systems = 0;

    std::span<const std::uint32_t> bondsOf(std::uint32_t a) const {
        return bondList.subspan(bondFrom[a], bondFrom[a + 1] - bondFrom[a]);
    }
    std::uint32_t otherEnd(std::uint32_t b, std::uint32_t a) const {
        const std::uint32_t a1 = mol->bonds().GetAtomNumber(b, 1);
        return a1 == a ? mol->bonds().GetAtomNumber(b, 2) : a1;
    }
};

}  // namespace core::kekule
