#pragma once
// What the edited molecule needs from the layout helpers, which belong to the layout code: the atom
// equivalence classes by coordination spheres. Callers pass an implementation; until the layout code
// brings its own, defaultLayoutHelpers() computes the classes here, from the same atom and bond
// invariants and sphere codes (geometry/search_indices.h) that the layout code uses.
#include <cstdint>

#include "core/molecule.h"

namespace geometry {

class LayoutHelpers {
public:
    virtual ~LayoutHelpers() = default;
    // Equivalence classes of the atoms of mol as it stands (its connection table current): classes
    // 1, 2, ... in the order of each class's first atom; two atoms share a class when their sphere
    // codes agree at every distance. With skeleton, every atom counts as a carbon and every bond as
    // single. classes is resized to the atom count.
    virtual void CalculateEquivalenceClasses(const core::TSimpleMolecule& mol, core::TLongListar& classes,
                                             bool skeleton) const = 0;
};

// The implementation of this folder; lives for the whole run.
const LayoutHelpers& defaultLayoutHelpers();

}  // namespace geometry
