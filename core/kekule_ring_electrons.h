#pragma once
// The pi electrons of the rings drawn aromatic, by which the choice of the atoms that go without a
// double bond keeps every such ring aromatic where it can: a ring holds 4n + 2 of them. An atom with
// a double bond in the ring system gives one, whichever bond of the system it is; so the count of a
// ring follows from which atoms go without, not from the matching that pairs the others.
#include <cstdint>
#include <span>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "core/molecule.h"

namespace core::kekule {

// How many rings of each kind hold 4n + 2 electrons, compared kind by kind: a macrocycle's circuit
// first (a porphyrin's inner ring decides where its NH go), then five-membered rings, then the rest.
struct AromaticRingScore {
    int circuits = 0, fiveRings = 0, others = 0;
    auto operator<=>(const AromaticRingScore&) const = default;
    AromaticRingScore operator-(const AromaticRingScore& o) const {
        return {circuits - o.circuits, fiveRings - o.fiveRings, others - o.others};
    }
    bool positive() const { return *this > AromaticRingScore{}; }
};

class RingElectrons {
public:
    // needsDouble per atom from 1; ring perception (AllAboutCycles) and bonds current.
    RingElectrons(const TSimpleMolecule& mol, const TBondConnection& bonds, std::span<const std::uint8_t> needsDouble);

    // The electrons atom gives when it goes without a double bond: two for a lone pair (a neutral
    // nitrogen-like atom, an anion), none otherwise.
    [[nodiscard]] int electronsWithout(std::uint32_t atom) const;
    // The score with the atoms marked in without (per atom from 1) going without a double bond.
    [[nodiscard]] AromaticRingScore score(std::span<const std::uint8_t> without) const;
    // What marking the given atoms too would change in score(without).
    [[nodiscard]] AromaticRingScore change(std::span<const std::uint8_t> without, std::span<const std::uint32_t> atoms) const;
    // Whether the atom lies in some ring drawn aromatic.
    [[nodiscard]] bool inRing(std::uint32_t atom) const { return ringFrom_[atom] != ringFrom_[atom + 1]; }

private:
    struct Ring {
        std::vector<std::uint32_t> atoms;
        int fixedElectrons = 0;  // from the atoms that need no double bond
        int kind = 0;            // 0 circuit, 1 five-membered, 2 other
    };
    int electrons(const Ring& ring, std::span<const std::uint8_t> without, std::span<const std::uint32_t> extra) const;
    static void add(AromaticRingScore& score, int kind, int count);

    std::span<const std::uint8_t> needs_;
    std::vector<Ring> rings_;
    std::vector<std::int8_t> withoutElectrons_;          // per atom from 1, see electronsWithout
    std::vector<std::uint32_t> ringFrom_, ringsOfAtom_;  // the rings of atom a: ringsOfAtom_[ringFrom_[a] .. ringFrom_[a + 1])
};

}  // namespace core::kekule
