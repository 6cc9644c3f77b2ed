#pragma once
// The room one side of a reaction scheme takes across the picture.
#include "core/molecule.h"

namespace app {

struct SideRange {
    double low = 0;
    double high = 0;
};

// The x-range of the molecules of one side, already arranged in a row. A side of at most one
// point (one atom, or none: a reaction without reactants or without products) widens to one bond
// length around it; bondLength 0 then becomes 1. An empty side is the point 0: an empty molecule
// has no x-range, and taking one from its atoms would give the picture a width that is no number.
SideRange reactionSideRange(const core::TSimpleMolecule& side, double& bondLength);

}  // namespace app
