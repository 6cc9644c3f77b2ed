#pragma once
// Inside the drawing code: the parameters and the output of the print-quality bond geometry
// (TDrawMolecule::LayBond), which the metafile writer draws on a canvas and the SVG writer writes
// as elements, and the small pieces of geometry and text the canvas, metafile and SVG pictures share.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/auxiliary_arrays.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/picture_units.h"

namespace geometry {

struct PlanePoint {
    double x = 0, y = 0;
};
inline PlanePoint operator+(PlanePoint a, PlanePoint b) { return {a.x + b.x, a.y + b.y}; }
inline PlanePoint operator-(PlanePoint a, PlanePoint b) { return {a.x - b.x, a.y - b.y}; }
inline PlanePoint operator*(double k, PlanePoint a) { return {k * a.x, k * a.y}; }
inline bool finite(PlanePoint a) { return std::isfinite(a.x) && std::isfinite(a.y); }

// Strokes of one dotted, dashed or wavy line: enough for the longest line a page holds.
inline constexpr double kMostStrokes = 20000;

// A charge as a label shows it: "+", "-", "2+", "3-".
inline std::string chargeText(int charge) {
    const int size = std::abs(charge);
    return (size == 1 ? std::string() : std::to_string(size)) + (charge < 0 ? "-" : "+");
}

struct TDrawMolecule::BondLayout {
    const core::TCenter* centers = nullptr;  // ring centres by bond number
    double average = 1;                      // average bond length in units
    double unitsPerInch = platform::kPrintUnitsPerInch;
    // Spacings of ring double bonds, triple bonds and other multiple bonds: above 0 a percentage
    // of the average bond, otherwise minus a length in inches.
    double ringSpacing = 20, tripleSpacing = 30, otherSpacing = 20;
    double hashStep = 12.7;                           // units between the strokes of a hashed bond
    std::vector<std::vector<std::uint32_t>> bondsAt;  // bonds at each atom, in bond order
    // The atoms' labels, which the bonds stop at (by atom number); none: bonds run atom to atom.
    const std::vector<LabelBoxes>* labels = nullptr;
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

// The centres of the dots of a dotted line from a towards b: every 5 * e along it, the first at a,
// until one comes within e of b. None when a point is not a number.
std::vector<PlanePoint> dotCentres(PlanePoint a, PlanePoint b, double e);
// The dashes of a dashed line from a towards b: 3 * p long, one every 8 * p, until a dash ends
// within p of b. None for a line shorter than 1e-6 or a point that is not a number.
struct Dash {
    PlanePoint start, end;
};
std::vector<Dash> dashes(PlanePoint a, PlanePoint b, double p);

// The bonds at each atom, in bond order (entry 0 unused).
std::vector<std::vector<std::uint32_t>> bondsAtAtoms(const core::TSimpleMolecule& molecule);

// Where the letters of a text lie in its cell, given the cell's top-left corner and the text's
// extent: without the leading above and the descent below.
platform::Rect letterBox(platform::Point topLeft, platform::Size extent);
// The room between a label's letters and the bonds that leave it, for a font whose "H" is
// letterHeight high.
double labelGap(int letterHeight);

// A canvas that draws nothing and keeps the boxes (letterBox) of the texts written on it, measured
// by another canvas: a label laid out here covers what it covers when it is drawn there.
class TextBoxCanvas : public platform::Canvas {
public:
    explicit TextBoxCanvas(platform::Canvas& measurer) : measurer_(measurer) {}
    const std::vector<platform::Rect>& boxes() const { return boxes_; }
    void clear() { boxes_.clear(); }

    void line(platform::Point, platform::Point) override {}
    void polyline(std::span<const platform::Point>) override {}
    void polygon(std::span<const platform::Point>) override {}
    void ellipse(const platform::Rect&) override {}
    void arc(const platform::Rect&, platform::Point, platform::Point) override {}
    void setPixel(platform::Point, platform::Color) override {}
    void textOut(platform::Point topLeft, std::string_view text) override;
    platform::Size textExtent(std::string_view text) override;

private:
    platform::Canvas& measurer_;
    std::vector<platform::Rect> boxes_;
};

// A label's boxes (LabelBoxes, draw_molecule.h) hold the middle of each text's cell, where its
// letters are (leading above, descent below): a bond comes as close to a letter from above as from
// the side.
// How far along the segment from a to b (0 at a, 1 at b) it leaves the label boxes at a for good:
// the furthest exit from a box it enters before its middle; 0 when it meets none there.
double leaveLabel(PlanePoint a, PlanePoint b, const LabelBoxes& label);
// The segment from a to b without what lies in the label at either end; none when nothing is left.
std::optional<std::pair<PlanePoint, PlanePoint>> outsideLabels(PlanePoint a, PlanePoint b, const LabelBoxes* atA,
                                                               const LabelBoxes* atB);
// The pieces of the segment from a to b that lie outside every label, a label being the box around
// all its texts kept its gap away: a line that passes labels (a bracket) is broken where it would
// cross one, and never runs between the letters of a label written letter by letter.
std::vector<std::pair<PlanePoint, PlanePoint>> piecesOutsideLabels(PlanePoint a, PlanePoint b,
                                                                   std::span<const LabelBoxes> labels);

}  // namespace geometry
