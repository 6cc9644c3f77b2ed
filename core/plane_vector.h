#pragma once
// Plane vectors in the molecule's internal coordinates (x to the right, y downward), for the layout
// code that places, turns and mirrors atoms.
#include <cmath>
#include <cstdint>

#include "core/atom_array.h"

namespace core {

struct PlaneVector {
    double x = 0, y = 0;
};

inline PlaneVector operator+(PlaneVector a, PlaneVector b) { return {a.x + b.x, a.y + b.y}; }
inline PlaneVector operator-(PlaneVector a, PlaneVector b) { return {a.x - b.x, a.y - b.y}; }
inline PlaneVector operator*(PlaneVector a, double k) { return {a.x * k, a.y * k}; }
inline double dot(PlaneVector a, PlaneVector b) { return a.x * b.x + a.y * b.y; }
// The z component of a x b.
inline double cross(PlaneVector a, PlaneVector b) { return a.x * b.y - a.y * b.x; }
inline double length(PlaneVector v) { return std::hypot(v.x, v.y); }
// v / |v|; v itself when its length is exactly 0.
inline PlaneVector unit(PlaneVector v) {
    const double l = length(v);
    return l == 0 ? v : PlaneVector{v.x / l, v.y / l};
}
// (vx cos a + vy sin a, -vx sin a + vy cos a): with y downward, a positive angle turns
// counter-clockwise as the drawing is seen.
inline PlaneVector turn(PlaneVector v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}
inline PlaneVector atomPosition(const TAtomArray& atoms, std::uint32_t a) { return {atoms.GetXCoor(a), atoms.GetYCoor(a)}; }
inline void placeAtom(TAtomArray& atoms, std::uint32_t a, PlaneVector p) {
    atoms.SetXCoor(a, p.x);
    atoms.SetYCoor(a, p.y);
}

}  // namespace core
