#pragma once
// What the editing operations share inside the editor library: angles and snapping, bond checks
// and the texts of the string table.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "core/molecule.h"
#include "core/plane_vector.h"
#include "platform/string_table.h"

namespace editor::geometry_steps {

inline constexpr double kDegrees = 180 / std::numbers::pi;

// The direction of a unit vector in degrees, growing with y (downwards on the screen); a vector
// pointing left (x at or below -0.999) gives +180 or -180 by the sign of y.
inline double directionAngle(double x, double y) {
    if (x <= -0.999) return 2 * std::atan(y > 0 ? 1e9 : -1e9) * kDegrees;
    return 2 * std::atan(y / (x + 1)) * kDegrees;
}

// To the nearest multiple of 30 degrees (halves to even).
inline double snap30(double degrees) { return std::nearbyint(degrees / 30) * 30; }

struct Vector {
    double x = 0, y = 0;
};

// (x, y) turned about (cx, cy) by degrees, growing with y as directionAngle does (core::turn's
// angle the other way).
inline Vector turned(double x, double y, double cx, double cy, double degrees) {
    const core::PlaneVector r = core::turn({x - cx, y - cy}, -degrees / kDegrees);
    return {cx + r.x, cy + r.y};
}

using platform::text;

inline bool validBond(const core::TSimpleMolecule& mol, std::uint32_t bond) { return bond != 0 && bond <= mol.nBonds(); }

// The distance from an atom to its first neighbour, or the default bond length without one.
double referenceLength(const core::TSimpleMolecule& mol, std::uint32_t atom);

}  // namespace editor::geometry_steps
