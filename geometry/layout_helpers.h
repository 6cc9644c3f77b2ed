#pragma once
// Tools that judge and mend a 2-D layout: crossing bonds and crowded atoms counted, parts of a
// molecule mirrored about a chain bond or pushed out along it, wedges normalised, separate fragments
// packed into one picture; and the atom equivalence classes by coordination spheres that the wedge
// normaliser, the crossing minimiser and the redraw templates share. Coordinates are the atoms' RX,
// RY; routines that walk the molecule need its connection table current (DefineConn).
#include <cstdint>
#include <optional>
#include <vector>

#include "core/crossings.h"
#include "core/molecule.h"

namespace geometry {

// ---- equivalence classes ----

// Equivalence classes of the atoms of mol as it stands: classes 1, 2, ... in the order of each class's
// first atom; two atoms share a class when their sphere codes agree at every distance. With
// skeleton, every atom counts as a carbon and every bond as single. classes is resized to the atom
// count. sphereLists, when given, receives each atom's sphere codes (entry a - 1 for atom a).
void CalculateEquivalenceClasses(const core::TSimpleMolecule& mol, core::TLongListar& classes, bool skeleton,
                                 std::vector<std::vector<std::int32_t>>* sphereLists = nullptr);

// The same behind an interface, for callers that take the classes from elsewhere in tests.
class LayoutHelpers {
public:
    virtual ~LayoutHelpers() = default;
    virtual void CalculateEquivalenceClasses(const core::TSimpleMolecule& mol, core::TLongListar& classes,
                                             bool skeleton) const = 0;
};

// The implementation of this folder; lives for the whole run.
const LayoutHelpers& defaultLayoutHelpers();

// ---- crossings ----

// The segment test and the crossing count live beside the molecule, whose quality index counts them.
using core::BondPointOffset;
using core::CountCrossings;
using core::SegmentsCross;

// Whether two bonds cross within tolerance; bonds whose extents lie apart never do.
bool BondsCross(const core::TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2, double tolerance);

// ---- arcs ----

// The places of steps - 1 atoms between p and q on the arc on which all steps bonds of the chain are
// of length bond, bulging to the side towards points to; empty when the chain cannot span the distance.
std::vector<core::PlaneVector> EvenArc(core::PlaneVector p, core::PlaneVector q, int steps, double bond,
                                       core::PlaneVector towards);

// ---- flips and stretches ----

// Mirrors across the bond's line everything reached from its second atom without passing the first.
void FlipAboutBond(core::TSimpleMolecule& mol, std::uint32_t bond);
// Moves everything reached from the bond's first atom without passing the second by the bond's own
// vector, doubling its length ((1, 1) for a bond of length 0).
void StretchBond(core::TSimpleMolecule& mol, std::uint32_t bond);
// Flips and stretches chain bonds while that lowers the crossing count; returns the count left.
// Double bonds whose E/Z the drawing defines are never flipped about: that would invert them.
// Runs DefineConn and AllAboutCycles when there is anything to mend. meanBondLength, when given,
// is mol's AverageBondLength as it stands (the caller has it).
std::int32_t MinimizeCrossings(core::TSimpleMolecule& mol, std::optional<double> meanBondLength = std::nullopt);

// ---- wedges ----

// Moves wedges onto bonds to hydrogen or chain bonds, clears wedges at atoms that are no stereocentre
// and either bonds at double bonds that are not stereogenic. Each step is kept only when the
// InChIKey stays the same; without the InChI library the wedges stay as drawn. True when something
// changed.
bool NormalizeWedgeBonds(core::TSimpleMolecule& mol);

// ---- packing ----

// The bounding rectangle of one fragment; x and y are its lower-left corner, set by the packing.
struct FragmentRect {
    std::int32_t firstAtom = 0;
    float width = 0, height = 0;
    float y = 0, x = 0;
};

// Places the rectangles (widest first) so that the picture's height over width comes near ratio.
void PackFragmentRects(std::vector<FragmentRect>& rects, float ratio);
// Places rects[n] (0-based) beside or above those before it, inside their bounding box when it can.
void PlaceFragmentRect(std::vector<FragmentRect>& rects, std::size_t n, float ratio);
// Whether rects[n] at (x, y) would overlap (or touch) one of the rectangles before it.
bool RectOverlapsPlaced(const std::vector<FragmentRect>& rects, std::size_t n, float y, float x);
// Whether the point lies in the rectangle, bounds included.
bool PointInRect(const FragmentRect& rect, float x, float y);

}  // namespace geometry
