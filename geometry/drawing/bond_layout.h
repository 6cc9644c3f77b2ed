#pragma once
// Inside the drawing code: the parameters and the output of the print-quality bond geometry
// (TDrawMolecule::LayBond), which the metafile writer draws on a canvas and the SVG writer writes
// as elements.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "geometry/drawing/draw_molecule.h"

namespace geometry {

struct PlanePoint {
    double x = 0, y = 0;
};

struct TDrawMolecule::BondLayout {
    const core::TCenter* centers = nullptr;  // ring centres by bond number
    double average = 1;                      // average bond length in units
    double unitsPerInch = 254;
    // Spacings of ring double bonds, triple bonds and other multiple bonds: above 0 a percentage
    // of the average bond, otherwise minus a length in inches.
    double ringSpacing = 20, tripleSpacing = 30, otherSpacing = 20;
    double hashStep = 12.7;  // units between the strokes of a hashed bond
    std::vector<std::vector<std::uint32_t>> bondsAt;  // bonds at each atom, in bond order
};

struct TDrawMolecule::BondInk {
    virtual ~BondInk() = default;
    virtual void solid(PlanePoint from, PlanePoint to) = 0;
    virtual void dotted(PlanePoint from, PlanePoint to) = 0;
    virtual void dashed(PlanePoint from, PlanePoint to) = 0;
    virtual void wedge(const std::array<PlanePoint, 3>& corners) = 0;
    // A double-bond stereo mark centred at the bond's middle.
    virtual void stereoMark(PlanePoint middle, const std::string& text) {}
};

// The head of an arrow from (x1, y1) to its tip (x2, y2): tip, first corner, second corner, each
// rounded to whole units. A head longer than the line is cut to it; none where a value is not a
// number.
std::optional<std::array<PlanePoint, 3>> arrowHead(double x1, double y1, double x2, double y2, double headLength,
                                                   double halfWidth);

// The bonds at each atom, in bond order (entry 0 unused).
std::vector<std::vector<std::uint32_t>> bondsAtAtoms(const core::TSimpleMolecule& molecule);

}  // namespace geometry
