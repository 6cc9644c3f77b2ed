#pragma once
// Pictures of stored structures and reaction schemes for the formula index: recorded metafiles
// whose units are 1/254 inch (tenths of a millimetre), framed at the size asked for in inches.
// A picture plays back on any canvas and saves as an Enhanced Metafile (platform::Metafile).
#include <memory>
#include <span>

#include "core/molecule.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/metafile.h"
#include "platform/picture_units.h"

namespace app {

// Units of the pictures per inch, and the screen's pixels per inch that font heights are given in.

// The x (or y) range of a molecule's atoms; a molecule without atoms is a point at 0, never the
// empty range a min/max fold would leave.
struct CoordinateRange {
    double low = 0, high = 0;
    double extent() const { return high - low; }
};
CoordinateRange coordinateRange(const core::TSimpleMolecule& mol, bool vertical);

// target becomes one molecule holding copies of all molecules side by side, left to right in list
// order, two mean bond lengths apart, each centred on the line y = 0. The vertical centring stays
// on the molecules given; a molecule without atoms takes no room.
void arrangeMoleculesInRow(geometry::TDrawMolecule& target, std::span<core::TSimpleMolecule* const> molecules);

// The scheme reactants -> products in a picture width x height inches (0 or less: 4 x 2), the
// reactants left of the arrow and the products right of it. option is the hydrogen display
// (FIOPT1), fontHeight the label height in screen pixels. The molecules are scaled to one bond
// length and centred vertically, in place. A side without molecules is drawn as a point of one
// bond length, so a scheme with an empty side still has its arrow. Null when both sides are empty.
std::unique_ptr<platform::Metafile> drawReactionScheme(std::span<core::TSimpleMolecule* const> reactants,
                                                       std::span<core::TSimpleMolecule* const> products, int option,
                                                       bool fontScaling, int fontHeight, double height, double width);

// The molecule in a picture width x height inches; the molecule itself is not changed.
std::unique_ptr<platform::Metafile> drawStructureMetafile(const core::TSimpleMolecule& molecule, int fontHeight, int option,
                                                          bool fontScaling, double height, double width);

}  // namespace app
