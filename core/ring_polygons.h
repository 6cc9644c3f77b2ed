#pragma once
// Rings as drawn, for the placement of hydrogens drawn as atoms: a hydrogen inside a ring's polygon
// reads as a bond across the ring and hides its shape.
#include <cstdint>
#include <vector>

#include "core/molecule.h"
#include "core/plane_vector.h"

namespace core {

// A ring as drawn: its atoms and their positions in order round it.
struct RingPolygon {
    std::vector<std::uint32_t> atoms;
    std::vector<PlaneVector> corners;
    PlaneVector low, high;  // the corners' bounding box
};

// The smallest ring through each bond of mol's drawing, each ring once. A fused or bridged system's
// atom of three ring bonds has each of its rings, and the gap between two of its bonds that belong to
// different rings lies inside none. The connection table must be current.
std::vector<RingPolygon> ringPolygons(const TSimpleMolecule& mol);

// Whether p lies inside the ring's polygon (judged ring by ring, so a cage drawn with its rings
// overlapping keeps each).
bool insideRing(const RingPolygon& ring, PlaneVector p);
bool insideAnyRing(const std::vector<RingPolygon>& rings, PlaneVector p);

// The atoms round which no place keeps every hydrogen out of the rings: an atom that stands inside
// the polygon of a ring it is no member of (a group drawn inside a macrocycle), or one of a bridged
// system, two of whose rings share more than one bond (drawn flat, a bridge crosses the inside of the
// other rings' outline, and the outline need not be one of the smallest rings).
class RingEnclosure {
public:
    RingEnclosure(const std::vector<RingPolygon>& rings, std::uint32_t atomCount);
    // Whether atom, standing at p, is one of them.
    [[nodiscard]] bool encloses(std::uint32_t atom, PlaneVector p) const;

private:
    const std::vector<RingPolygon>& rings_;
    std::vector<bool> bridged_;  // by atom number
};

// Which hydrogens inside rings are counted: all, or those whose own atom the rings do not enclose
// (RingEnclosure), which a placement of the hydrogens can mend.
enum class InsideRings { All, Mendable };
// The hydrogen atoms of mol that stand inside the polygon of one of its rings, those counted. The
// connection table must be current.
std::int32_t hydrogensInsideRings(const TSimpleMolecule& mol, InsideRings counted = InsideRings::All);

}  // namespace core
