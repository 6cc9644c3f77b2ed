#pragma once
// The pi electrons of the rings drawn aromatic, by which the choice of the atoms that go without a
// double bond keeps such rings aromatic where it can: a ring, or rings fused together, hold 4n + 2
// of them. An atom with a double bond in the ring system gives one, whichever bond of the system it
// is; so the count follows from which atoms go without, not from the matching that pairs the others.
#include <cstdint>
#include <span>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "core/molecule.h"

namespace core::kekule {

// What a choice keeps aromatic, compared field by field: a macrocycle's circuits first (a
// porphyrin's inner ring decides where its NH go), then the ring bonds that lie in a ring or a
// fused pair or system of rings with 4n + 2 electrons (as a toolkit perceives aromaticity), then
// the five-membered rings and the other rings that hold 4n + 2 on their own.
struct AromaticRingScore {
    int circuits = 0, coveredBonds = 0, fiveRings = 0, otherRings = 0;
    auto operator<=>(const AromaticRingScore&) const = default;
    bool positive() const { return *this > AromaticRingScore{}; }
    AromaticRingScore operator-() const { return {-circuits, -coveredBonds, -fiveRings, -otherRings}; }
};

class RingElectrons {
public:
    // needsDouble per atom from 1; ring perception (AllAboutCycles) and bonds current. No atom goes
    // without a double bond yet.
    RingElectrons(const TSimpleMolecule& mol, const TBondConnection& bonds, std::span<const std::uint8_t> needsDouble);

    // The electrons an atom that needs a double bond gives when it goes without: two for a lone pair
    // (a neutral nitrogen-like atom, an anion), none otherwise.
    [[nodiscard]] int electronsWithout(std::uint32_t atom) const { return withoutElectrons_[atom]; }
    // Whether the atom lies in some ring drawn aromatic.
    [[nodiscard]] bool inRing(std::uint32_t atom) const { return ringFrom_[atom] != ringFrom_[atom + 1]; }
    // What letting the given atoms go without a double bond too would change.
    [[nodiscard]] AromaticRingScore change(std::span<const std::uint32_t> atoms);
    // Lets the atoms go without a double bond.
    void leaveWithout(std::span<const std::uint32_t> atoms);

private:
    enum class Kind : std::uint8_t { Circuit, FiveRing, OtherRing, Fused };
    // A ring, or rings fused together, whose electrons are counted as one.
    struct Cycle {
        std::vector<std::uint32_t> atoms;  // ascending
        std::vector<std::uint32_t> bonds;  // every bond of its rings, ascending
        int fixedElectrons = 0;            // from the atoms that need no double bond
        Kind kind = Kind::OtherRing;
        bool aromatic = false;
    };
    void addRing(const TSimpleMolecule& mol, std::span<const std::uint16_t> ring, std::span<const int> fixed);
    void addFused(std::span<const std::size_t> rings, std::span<const int> fixed);
    void listCyclesOfAtoms();
    [[nodiscard]] bool aromaticWith(const Cycle& cycle, std::span<const std::uint32_t> extra) const;
    static void count(AromaticRingScore& score, Kind kind, int sign);

    std::span<const std::uint8_t> needs_;
    std::vector<Cycle> cycles_;
    std::vector<std::int8_t> withoutElectrons_;           // per atom from 1, see electronsWithout
    std::vector<std::uint8_t> without_;                   // per atom from 1: goes without a double bond
    std::vector<std::uint32_t> ringFrom_, cyclesOfAtom_;  // the cycles of atom a: cyclesOfAtom_[ringFrom_[a] .. ringFrom_[a + 1])
    std::vector<std::int32_t> cover_;                     // per bond from 1: the aromatic cycles it lies in
    std::vector<std::int32_t> coverChange_;               // per bond, scratch of change()
    std::vector<std::uint32_t> touched_, touchedBonds_;
};

}  // namespace core::kekule
