#pragma once
// The ring systems of a drawing that mending moves only whole: what the flip search and the
// alternatives' bounds take as faults no move can mend.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "core/plane_vector.h"

namespace geometry::layout {

// A drawing's ring bonds joined into ring systems. A flip or a stretch about a chain bond and a turn
// of a terminal atom carry each ring system along rigidly, unless a chain bond closes a ring (a flip
// about it would bend the system), so the faults within one system stay in every mended drawing.
class RigidRingSystems {
public:
    struct RingBond {
        std::uint32_t first, second;
    };

    // position: every atom's position, by atom number (0 unused); mol's rings current. mean: the
    // mean bond, the scale of every margin. memory: where the lists are kept.
    RigidRingSystems(const core::TSimpleMolecule& mol, std::span<const core::PlaneVector> position, double mean,
                     std::pmr::memory_resource* memory = std::pmr::get_default_resource());

    // Whether the systems stay whole under every move: no chain bond closes a ring, and the drawing
    // lies near enough for the margins to hold. Nothing below counts where they do not.
    bool rigid() const { return rigid_; }
    // The system of a ring atom (the number of one of its atoms); an atom outside every ring is its own.
    std::uint32_t systemOf(std::uint32_t atom) const { return system_[atom]; }
    std::span<const RingBond> ringBonds() const { return ringBonds_; }
    // Pairs of bonds of one system that cross clearly beyond rounding, as the crossing count sees
    // them: the four turns and the two bonds' directions clear of zero.
    std::int32_t clearCrossings() const;

private:
    std::span<const core::PlaneVector> position_;
    double margin_ = 0;
    bool rigid_ = false;
    // By atom number: the system, and (made with it) the roots of the systems joined by chain bonds
    // past it, in one list.
    std::pmr::vector<std::uint32_t> system_;
    std::pmr::vector<RingBond> ringBonds_;
};

}  // namespace geometry::layout
