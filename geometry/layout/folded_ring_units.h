#pragma once
// The ring units of a porphyrinoid (the pyrroles of a porphyrin, a chlorin or a corrole): five-membered
// rings that each share two bonds with one macrocycle. A drawing that puts a unit's outer atoms inside
// the macrocycle has folded the unit onto it: no bond need cross for that, yet it reads as nothing a
// chemist draws, where the porphyrin templates draw every unit outside.
#include <cstdint>
#include <vector>

#include "core/molecule.h"

namespace geometry::layout {

class FoldedRingUnits {
public:
    // The macrocycles of F (rings of 12 atoms or more) that carry three units or more, by the atoms'
    // numbers in AEnumerator, which F's numbers are now. F's connection table and rings (DB) must be
    // current.
    explicit FoldedRingUnits(const core::TSimpleMolecule& F);

    // The units F draws turned into their macrocycle.
    [[nodiscard]] std::int32_t count(const core::TSimpleMolecule& F) const;

private:
    struct Unit {
        // Its atom on the macrocycle between the other two shared ones, and its two atoms off it.
        std::uint32_t middle, first, second;
    };
    struct Macrocycle {
        std::vector<std::uint32_t> atoms;  // in order round the ring
        std::vector<Unit> units;
    };
    std::vector<Macrocycle> macrocycles_;
};

}  // namespace geometry::layout
