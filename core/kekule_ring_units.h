#pragma once
// The porphyrin-like units of a ring system with several of them, and the rings drawn aromatic
// beside them, by which the heteroatom engine of AlternateAromaticBonds judges its attempts there;
// and the five-membered rings drawn aromatic, by which it judges every system that may keep a
// hydrogen in one.
// Not for use outside it.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/kekule_engine_view.h"
#include "core/molecule.h"

namespace core::kekule {

// A ring system with two units of a macrocycle (a fused porphine tape), or with one and a
// five-membered ring of its own that may keep a hydrogen (a porphine fused to a
// triazoloquinoxaline), is judged unit by unit and ring by ring: one count over the whole system,
// which its units' and rings' electrons added up say nothing about, took a tape's right structure
// for a wrong one.
class RingUnits {
public:
    void find(const EngineView& in);
    // 0: one count over the system; 1: one unit and rings of its own; 2: several units.
    std::uint8_t judged(std::size_t system) const { return system < judged_.size() ? judged_[system] : 0; }
    std::int32_t unitOf(std::uint32_t atom) const { return unitOf_[atom]; }
    std::size_t unitCount() const { return unitCount_; }
    // Whether the bonds leave every unit (4n + 2 electrons round the circuit) and every ring drawn
    // aromatic outside them (six electrons) of the system aromatic. doubled: per atom from 0, a
    // double bond; keepsHydrogen: per atom from 0. What hold keeps is replaced.
    bool aromatic(std::size_t system, std::span<const std::uint8_t> doubled, std::span<const std::uint8_t> keepsHydrogen);
    // How many of the five-membered rings drawn aromatic that hold a candidate of the system for a
    // hydrogen have six pi electrons, of how many, in a system without a macrocycle (whose circuit,
    // not its pyrrolenine rings, carries the 4n + 2); ringDouble: per atom from 0, a double bond
    // that lies in a ring. A large fused system can reach 4n + 2 over the whole with none of those
    // rings aromatic (a ladder of pyrrolopyridines read without its NH).
    std::pair<int, int> fiveRingsPassing(std::size_t system, std::span<const std::uint8_t> ringDouble,
                                         std::span<const std::uint8_t> keepsHydrogen);
    // How many units and rings, as aromatic judges them, of the systems counted (per ring system)
    // the bonds leave aromatic, of how many; held so that passingWithHydrogens can tell it for a few
    // atoms changed from their own units and rings alone.
    std::pair<int, int> hold(std::span<const std::uint8_t> counted, std::span<const std::uint8_t> doubled,
                             std::span<const std::uint8_t> keepsHydrogen);
    // The held count of passing units and rings with the given atoms (each once) keeping a hydrogen
    // and without a double bond.
    int passingWithHydrogens(std::span<const std::uint32_t> atoms);

private:
    // A ring drawn with aromatic bonds: bond k (from 0) joins its atoms k and k + 1, atom 0 its lowest.
    struct DrawnRing {
        std::array<std::uint32_t, 6> bonds;
        std::size_t size;
        std::uint32_t atom;
    };
    void findDrawnRings();
    void findDrawnRingsOnce();
    void findUnits();
    template <typename Visit> void forRingAtoms(const DrawnRing& ring, const Visit& visit) const;
    bool lonePair(std::uint32_t atom, std::span<const std::uint8_t> keepsHydrogen) const;
    int electrons(std::uint32_t atom, std::span<const std::uint8_t> doubled, std::span<const std::uint8_t> keepsHydrogen) const {
        return doubled[atom] ? 1 : lonePair(atom, keepsHydrogen) ? 2 : 0;
    }
    static bool unitPasses(int count) { return count % 4 == 2; }
    static bool ringPasses(int sum) { return sum == 6; }

    EngineView in_;
    std::vector<DrawnRing> rings_;
    std::vector<std::int32_t> unitOf_;  // per atom from 0, -1 none
    std::vector<std::uint8_t> judged_;  // per ring system
    std::size_t unitCount_ = 0;
    std::vector<std::uint8_t> oneSystem_;
    // What hold keeps: the electrons per atom from 0, per unit and per drawn ring (-1 not counted),
    // the drawn rings of each atom (from ringsFrom_[a]), and the passing count.
    std::vector<int> heldElectrons_, heldUnits_, heldRings_;
    std::vector<std::uint32_t> ringsFrom_, ringsOfAtoms_;
    int heldPassing_ = 0;
    bool ringsFound_ = false;
    std::vector<std::uint32_t> scratchFrom_;
    std::vector<std::pair<std::size_t, int>> changedUnits_, changedRings_;
};

}  // namespace core::kekule
