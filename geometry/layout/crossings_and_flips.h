#pragma once
// Crossing bonds mended: chain bonds flipped and stretched while that lowers the crossing count.
// Coordinates are the atoms' RX, RY.
#include <cstdint>
#include <optional>
#include <span>

#include "core/molecule.h"
#include "core/plane_vector.h"

namespace geometry::layout {

// Moves everything reached from the bond's first atom without passing the second by the bond's own
// vector, doubling its length ((1, 1) for a bond of length 0).
void StretchBond(core::TSimpleMolecule& mol, std::uint32_t bond);
// Flips and stretches chain bonds while that lowers the crossing count; returns the count left (that
// of the drawing it leaves: where it moves no atom, CountCrossings(mol, false, mean bond / 6)).
// Double bonds whose E/Z the drawing defines are never flipped about: that would invert them.
// Runs DefineConn and AllAboutCycles when there is anything to mend, unless perceived: mol's
// connections and rings are current. meanBondLength, when given, is mol's AverageBondLength as it
// stands (the caller has it). positions, when given (one more than mol's atoms), are mol's as they
// stand (positions[a] for atom a, the caller's copy): they are not read from mol again.
std::int32_t MinimizeCrossings(core::TSimpleMolecule& mol, std::optional<double> meanBondLength = std::nullopt,
                               bool perceived = false, std::span<const core::PlaneVector> positions = {});

}  // namespace geometry::layout
