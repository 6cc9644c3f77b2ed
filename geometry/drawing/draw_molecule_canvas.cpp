// The screen picture: bonds, atom labels, brackets and arrows in device pixels, after RectResize.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/chem_codes.h"
#include "core/groups_library.h"
#include "geometry/drawing/bond_layout.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace geometry {

using namespace core::chem;

using platform::Canvas;
using platform::Point;

namespace {

// The index is the valence itself, 0 to 20, so an entry added or dropped in the middle shifts all
// marks after it. WriteMassValenceAndCharge clamps its index by the size of this table, so the
// last entry also stands for larger valences.
const std::array<const char*, 21> kValencyMarks = {"(0)",   "(I)",    "(II)", "(III)", "(IV)",  "(V)", "(VI)",
                                                   "(VII)", "(VIII)", "(IX)", "(X)",   "XI",    "XII", "XIII",
                                                   "XIV",   "XV",     "XVI",  "XVII",  "XVIII", "XIX", "XX"};

// Pen, brush, font and pen mode as they were; put back when the drawing ends, however it ends.
class CanvasState {
public:
    // The four settings are copied before the drawing changes them. Instances nest: FragmentOut
    // holds one while DrawBond and AtomDraw make their own, and each inner one puts back what the
    // outer drawing had set.
    explicit CanvasState(Canvas& canvas)
        : canvas_(canvas), pen_(canvas.pen()), brush_(canvas.brush()), font_(canvas.font()), mode_(canvas.penMode()) {}
    ~CanvasState() {
        canvas_.setPen(pen_);
        canvas_.setBrush(brush_);
        canvas_.setFont(font_);
        canvas_.setPenMode(mode_);
    }
    // A copy would write the saved settings back a second time when it ended, over whatever had
    // been set on the canvas since.
    CanvasState(const CanvasState&) = delete;
    CanvasState& operator=(const CanvasState&) = delete;

private:
    // Held by reference, so the canvas has to outlive this object; the settings below are held by
    // value.
    Canvas& canvas_;
    platform::Pen pen_;
    platform::Brush brush_;
    platform::Font font_;
    platform::PenMode mode_;
};

// Reads the whole pen, changes one field and sets it again, so the width and style survive.
// DrawBond relies on this: it sets the pen width first, then the colour, then the style.
void setPenColor(Canvas& canvas, platform::Color color) {
    platform::Pen pen = canvas.pen();
    pen.color = color;
    canvas.setPen(pen);
}
void setPenStyle(Canvas& canvas, platform::PenStyle style) {
    platform::Pen pen = canvas.pen();
    pen.style = style;
    canvas.setPen(pen);
}
// Unlike the pen and font helpers this one replaces the whole brush, so nothing but the colour
// carries over from the earlier one.
void setBrushColor(Canvas& canvas, platform::Color color) { canvas.setBrush(platform::Brush{color}); }
void setFontColor(Canvas& canvas, platform::Color color) {
    platform::Font font = canvas.font();
    font.color = color;
    canvas.setFont(font);
}

// The colour of a stereo mark: E or R, Z or S, the rest.
int stereoColorIndex(int descriptor) {
    // Whatever is neither 1 nor 2 gives the third colour, 0 included, so callers first make sure
    // that there is a mark at all.
    return descriptor == 1 ? kStereoColorER : descriptor == 2 ? kStereoColorZS : kStereoColorEither;
}

// A point rounded from doubles; none when a value has no integer.
std::optional<Point> rounded(double x, double y) {
    // Both values must convert, since half a point is of no use; callers leave out the stroke when
    // they get none.
    const auto px = platform::roundChecked<int>(x), py = platform::roundChecked<int>(y);
    if (!px || !py) return std::nullopt;
    return Point{*px, *py};
}

// UTF-8 of one code point; empty for 0 and for what is no character.
std::string characterOf(std::uint32_t code) {
    // The code's bits are split into groups of six from the low end, with the lead byte taking the
    // rest. For 0x3B1 the two-byte branch gives 0xC0 | 0x0E = 0xCE and 0x80 | 0x31 = 0xB1.
    std::string out;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}
}  // namespace

void TDrawMolecule::SetFont(Canvas& Canvas) const {
    platform::Font font = fontOf(FStructureLogFont);
    // fontOf gives a black font, so the canvas's present colour is copied in first; a colour
    // chosen for a label or mark outlasts the change of font.
    font.color = Canvas.font().color;
    Canvas.setFont(font);
}

// Works on the rounded device points, so the test sees the one-pixel step that would show on the
// screen. From (10,10) to (11,40) the x values differ by 1 and the y values by 30, so the end
// moves to (10,40) and the result is 1. The first point stays put; DrawMultipleBond uses the
// result to move its parallel lines alike. When either end can't be placed nothing is drawn and
// the result is 0.
int TDrawMolecule::DrawSnappedLine(Canvas& Canvas, double X1, double Y1, double X2, double Y2) {
    const auto a = DevicePoint(X1, Y1);
    auto b = DevicePoint(X2, Y2);
    if (!a || !b) return 0;
    int result = 0;
    if (std::abs(a->x - b->x) == 1 && std::abs(a->y - b->y) > 5) {
        b->x = a->x;
        result = 1;
    }
    // At most one of the two snaps applies: the first needs a y distance above 5, this one a y
    // distance of exactly 1.
    if (std::abs(a->y - b->y) == 1 && std::abs(a->x - b->x) > 5) {
        b->y = a->y;
        result = 2;
    }
    Canvas.moveTo(*a);
    Canvas.lineTo(*b);
    return result;
}

// Walks from the first point in steps of length one, with c and s the cosine and sine of the
// line's angle, worked out from its slope m. From (0,0) to (30,40), m is 1.333, c is 0.6 and s is
// 0.8, so the end is reached after 50 steps. A vertical line gets the slope 1e10, which makes c
// practically 0 and s 1.
void TDrawMolecule::DrawDottedLine(Canvas& Canvas, double X1, double Y1, double X2, double Y2) {
    const auto a = DevicePoint(X1, Y1);
    const auto b = DevicePoint(X2, Y2);
    if (!a || !b) return;
    const double dx = std::abs(double(b->x) - a->x), dy = std::abs(double(b->y) - a->y);
    const double m = dx <= 1e-7 ? 1e10 : dy / dx;
    const double c = std::sqrt(1 / (m * m + 1));
    // The sine's formula divides by the square of the slope, so a horizontal line has to be caught
    // before it.
    const double s = m * m <= 1e-7 ? 0 : std::sqrt(1 / (1 / (m * m) + 1));
    const double sx = b->x >= a->x ? 1 : -1, sy = b->y >= a->y ? 1 : -1;
    const platform::Color ink = Canvas.pen().color, paper = Canvas.brush().color;
    // Each step moves one unit, so the end is near after about dx + dy steps; the bound keeps it so.
    const long long steps = static_cast<long long>(dx + dy) + 4;
    double x = a->x, y = a->y;
    for (long long i = 0; i <= steps; ++i) {
        const Point p{platform::roundClamped<int>(x), platform::roundClamped<int>(y)};
        // One pixel in three takes the pen's colour and the two between take the brush's, so the
        // gaps are painted over whatever lay beneath and are not left open.
        Canvas.setPixel(p, i % 3 == 0 ? ink : paper);
        // The steps are fractions and may miss the end point exactly, so being within one unit of
        // it on both axes ends the walk.
        if (std::abs(x - b->x) <= 1 && std::abs(y - b->y) <= 1) break;
        x += c * sx;
        y += s * sy;
    }
}

void TDrawMolecule::DrawArrowLine(Canvas& Canvas, int X1, int Y1, int X2, int Y2, int W) {
    const double length = std::hypot(double(X2) - X1, double(Y2) - Y1);
    // The head is a third of the line long and a sixth of it wide: a line of 60 gets a head of 20
    // with a half width of 5. W is passed on as it is, so a negative value keeps the pen's width.
    DrawArrowLineEx(Canvas, X1, Y1, X2, Y2, W, platform::roundClamped<int>(length / 3), platform::roundClamped<int>(length / 12));
}

// Returns the tip and the two rear corners of the head, rounded to whole units, or none when an
// input or a result is not finite. The base of the head lies HeadLength behind the tip on the
// line, and the corners lie HalfWidth to either side of it.
std::optional<std::array<PlanePoint, 3>> arrowHead(double X1, double Y1, double X2, double Y2, double HeadLength,
                                                   double HalfWidth) {
    for (const double v : {X1, Y1, X2, Y2, HeadLength, HalfWidth})
        if (!std::isfinite(v)) return std::nullopt;
    // A head longer than its line would need the square root of a negative number: it is cut to the line.
    HeadLength = std::clamp(HeadLength, 0.0, std::hypot(X2 - X1, Y2 - Y1));
    double bx, by;
    PlanePoint corner1, corner2;
    // The slope formula divides by the x distance and becomes useless near the vertical. Lines
    // that move 8 units or less sideways take the other branch, which lays the head exactly
    // upright.
    if (std::abs(X2 - X1) > 8) {
        const double a = (Y2 - Y1) / (X2 - X1);
        const double c = (X2 * Y1 - X1 * Y2) / (X2 - X1);
        // Coefficients of the quadratic for the x where the line y = a*x + c meets a circle of
        // radius HeadLength around the tip. From (0,0) to (30,0) with a head of 10 they are 1, -60
        // and 800, and the root term is 20.
        const double qa = 1 + a * a, qb = 2 * a * c - 2 * a * Y2 - 2 * X2;
        const double qc = X2 * X2 + Y2 * Y2 - HeadLength * HeadLength + c * c - 2 * Y2 * c;
        // Rounding can push the discriminant slightly below zero when the circle barely touches
        // the line; the clamp keeps the square root a number.
        const double root = std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc));
        double x = (-qb + root) / (2 * qa);
        // The line meets the circle on both sides of the tip, and the base is the crossing that
        // lies within the line. In the example above the first root is 40, outside 0 to 30, so the
        // second one, 20, is taken.
        if (x < std::min(X1, X2) || x > std::max(X1, X2)) x = (-qb - root) / (2 * qa);
        bx = std::nearbyint(x);
        by = std::nearbyint(a * bx + c);
        if (Y1 != Y2) {
            // The corners are moved along the normal of the line, (sin phi, -cos phi), once each
            // way, which keeps the head square to a slanted line.
            const double phi = std::atan(a);
            corner1 = {bx + HalfWidth * std::sin(phi), by - HalfWidth * std::cos(phi)};
            corner2 = {bx - HalfWidth * std::sin(phi), by + HalfWidth * std::cos(phi)};
        } else {
            corner1 = {bx, by - HalfWidth};
            corner2 = {bx, by + HalfWidth};
        }
    } else {
        // The head was cut to the full length of the line, but here it runs along y alone, so it
        // is cut again to the y distance. A line from (0,0) to (6,8) is 10 long, and its head may
        // be 8 at most.
        HeadLength = std::min(HeadLength, std::abs(Y2 - Y1));
        bx = X2;
        by = Y2 - HeadLength;
        // Subtracting fits a tip with the larger y; for a line running the other way the base
        // falls outside the line and is put on the other side of the tip.
        if (by < std::min(Y1, Y2) || by > std::max(Y1, Y2)) by = Y2 + HeadLength;
        corner1 = {bx - HalfWidth, by};
        corner2 = {bx + HalfWidth, by};
    }
    std::array<PlanePoint, 3> head{PlanePoint{X2, Y2}, corner1, corner2};
    // Finite inputs that are very large can still overflow in the squares above, so the results
    // are tested once more.
    for (PlanePoint& p : head) {
        p = {std::nearbyint(p.x), std::nearbyint(p.y)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    }
    return head;
}

void TDrawMolecule::DrawArrowLineEx(Canvas& Canvas, double X1, double Y1, double X2, double Y2, double W, double HeadLength,
                                    double HalfWidth) {
    // Everything is worked out before the canvas is touched, so an arrow that can't be placed
    // changes neither the picture nor the pen.
    const auto from = rounded(X1, Y1), tip = rounded(X2, Y2);
    const auto head = arrowHead(X1, Y1, X2, Y2, HeadLength, HalfWidth);
    if (!from || !tip || !head) return;
    // The new width stays on the canvas after the call, so a caller that needs the old one saves
    // it, as AtomDraw does for its whole label. A W that is not a number fails this test and
    // leaves the pen alone.
    if (W >= 0) {
        platform::Pen pen = Canvas.pen();
        pen.width = platform::roundClamped<int>(std::min(W, 1000.0));
        Canvas.setPen(pen);
    }
    Canvas.moveTo(*from);
    Canvas.lineTo(*tip);
    const auto corner1 = rounded((*head)[1].x, (*head)[1].y), corner2 = rounded((*head)[2].x, (*head)[2].y);
    if (!corner1 || !corner2) return;
    // The outline starts and ends at the tip and is filled with the current brush, so the brush
    // colour has to be set beforehand, as DrawAttachmentArrow does.
    const std::array<Point, 4> outline{*tip, *corner1, *corner2, *tip};
    Canvas.polygon(outline);
}

// One bond as DrawBond strokes it: its record, and its ends in model and device coordinates.
// Its lines run from (x1, y1) to (x2, y2), the ends cut back to the edges of the end atoms'
// labels; p1 and p2 are those ends rounded, and a wedge takes its width from span, the whole
// distance between the atoms.
struct TDrawMolecule::StrokedBond {
    core::TSingleBond record;
    std::uint32_t a1 = 0, a2 = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Point p1, p2;
    // The length can be 0 although the atoms lie apart, when both cut ends round to the same
    // pixel; the bond families that divide by it test it first.
    double dx = 0, dy = 0, length = 0;  // from p1 to p2
    double span = 0;
    const LabelBoxes* label1 = nullptr;
    const LabelBoxes* label2 = nullptr;
};

namespace {
// A wedge's half width at its wide end and the step of its strokes: what they have always been
// at a usual screen bond of 30 pixels, and in proportion on longer bonds, so that a wedge stays
// a triangle (not a thin line in steps) and a hash keeps its count of strokes at any zoom.
double wedgeHalfWidth(double span, double wedgeAngle) { return std::max(3.0, wedgeAngle * span / 120); }
// Up to a span of 30 the floor of 4 applies, since 30 / 7.5 is 4. At 60 the step is 8, and an
// uncut bond is still divided into 7 steps.
double strokeStep(double span) { return std::max(4.0, span / 7.5); }
}  // namespace

void TDrawMolecule::DrawBond(std::uint32_t BondN, Canvas& Canvas) {
    if (BondN == 0 || BondN > nBonds()) return;
    const CanvasState saved(Canvas);
    // One bad bond must not stop the picture, whatever it raises; the canvas is put back by CanvasState.
    platform::absorbAnyFailure(
        [&] {
            // A width of 0 means that none was chosen, and the canvas's own pen width stays in
            // force.
            if (fBMPenWidth > 0) {
                platform::Pen pen = Canvas.pen();
                pen.width = fBMPenWidth;
                Canvas.setPen(pen);
            }
            StrokedBond bond;
            bond.record = FBond.GetData(BondN);
            bond.a1 = bond.record.AT[0];
            bond.a2 = bond.record.AT[1];
            // Both atom numbers are tested before they are used to read coordinates. The return
            // leaves just the lambda, and the canvas is restored as after any other bond.
            if (bond.a1 == 0 || bond.a2 == 0 || bond.a1 > nAtoms() || bond.a2 > nAtoms()) return;
            bond.x1 = FAtom.GetXCoor(bond.a1), bond.y1 = FAtom.GetYCoor(bond.a1);
            bond.x2 = FAtom.GetXCoor(bond.a2), bond.y2 = FAtom.GetYCoor(bond.a2);
            if (!DevicePoint(bond.x1, bond.y1) || !DevicePoint(bond.x2, bond.y2)) return;
            // Measured before the ends are cut back to the labels. Taken afterwards, a wedge at a
            // labelled atom would come out narrower than an equally long one without a label.
            bond.span = std::hypot(bond.x2 - bond.x1, bond.y2 - bond.y1);
            bond.label1 = LabelOf(bond.a1);
            bond.label2 = LabelOf(bond.a2);
            const auto visible = outsideLabels({bond.x1, bond.y1}, {bond.x2, bond.y2}, bond.label1, bond.label2);
            if (!visible) return;  // the labels meet: no room for the bond between them
            bond.x1 = visible->first.x, bond.y1 = visible->first.y;
            bond.x2 = visible->second.x, bond.y2 = visible->second.y;
            const auto p1 = DevicePoint(bond.x1, bond.y1), p2 = DevicePoint(bond.x2, bond.y2);
            if (!p1 || !p2) return;
            bond.p1 = *p1;
            bond.p2 = *p2;
            bond.dx = double(p2->x) - p1->x;
            bond.dy = double(p2->y) - p1->y;
            bond.length = std::hypot(bond.dx, bond.dy);

            int type = bond.record.TB;
            // With FIOPT2 off, types numbered above kAnyBond are drawn as plain single lines. The
            // change is made to the local copy, so the bond's record keeps its type.
            if (type > kAnyBond && !FIOPT2) type = kSingleBond;
            TColor ink = FReferenceColor[kForegroundColor];
            const bool stereoColoured = bond.record.BStereo != 0 && FIOPT3 == core::st_Color;
            if (stereoColoured) {
                ink = FReferenceColor[static_cast<std::size_t>(stereoColorIndex(bond.record.BStereo))];
                // The font takes the stereo colour too, because DrawBondQueryMarks writes its
                // texts later with whatever font colour is set here.
                setFontColor(Canvas, toColor(ink));
            }
            // The bond's own colour comes last and so wins over the stereo colour and the
            // foreground. It also wins over the highlight of FragmentOut, which works by
            // exchanging the foreground entry. The fill of a solid wedge is chosen separately
            // below and keeps the stereo colour.
            if (bond.record.BColor != kNoColor) ink = bond.record.BColor;
            setPenColor(Canvas, toColor(ink));
            const bool dotted = type == kSingleOrDoubleBond || type == kCoordinationBond || type == kAnyBond;
            setPenStyle(Canvas, dotted                          ? platform::PenStyle::Dot
                                : type == kDoubleOrAromaticBond ? platform::PenStyle::DashDot
                                                                : platform::PenStyle::Solid);

            // A type without a case gets no line, but its query marks are still drawn after the
            // switch.
            switch (type) {
                case kSingleBond:
                case kAnyBond: DrawSnappedLine(Canvas, bond.x1, bond.y1, bond.x2, bond.y2); break;
                case kDoubleBond:
                case kTripleBond:
                case kAromaticBond:
                case kSingleOrDoubleBond:
                case kDoubleOrAromaticBond: DrawMultipleBond(Canvas, bond, type); break;
                case kCoordinationBond: DrawDottedLine(Canvas, bond.x1, bond.y1, bond.x2, bond.y2); break;
                case kWedgeUp:
                    DrawSolidWedge(
                        Canvas, bond,
                        stereoColoured ? FReferenceColor[static_cast<std::size_t>(stereoColorIndex(bond.record.BStereo))] : ink);
                    break;
                case kWedgeDown: DrawHashedWedge(Canvas, bond); break;
                case kEitherBond: DrawEitherBond(Canvas, bond); break;
                default: break;
            }
            DrawBondQueryMarks(Canvas, bond);
        },
        [](const std::exception&) {});
}

// The snapped line and a parallel line (two for a triple bond) towards the rest of the neighbours
// of one end, the ring's inside for a ring bond.
void TDrawMolecule::DrawMultipleBond(Canvas& Canvas, const StrokedBond& bond, int type) {
    const std::uint32_t a1 = bond.a1, a2 = bond.a2;
    const Point p1 = bond.p1;
    std::uint32_t side = 0;
    // The side is chosen at an end that has a neighbour besides the other atom of the bond; the
    // first atom is tried first. When neither end has two neighbours, side stays 0 and the
    // parallel line goes to the positive side.
    if (FAtom.GetNB(a1) >= 2) side = a1;
    else if (FAtom.GetNB(a2) >= 2) side = a2;
    const int snapped = DrawSnappedLine(Canvas, bond.x1, bond.y1, bond.x2, bond.y2);
    const int k = FIOPT5 == core::ls_Small ? 2 : FIOPT5 == core::ls_Large ? 4 : 3;
    int sign = 1;
    std::uint32_t reference = 0;
    if (side != 0) {
        // The first neighbour may be the other atom of this very bond, which says nothing about a
        // side, so the second one is taken then. A number past the last atom counts as no
        // reference.
        reference = FAtom.GetAC(side, 1);
        if (reference == a1 || reference == a2) reference = FAtom.GetAC(side, 2);
        if (reference > nAtoms()) reference = 0;
    }
    // The offset runs along one axis and not square to the bond: flat bonds shift in y, steep ones
    // in x. With k = 3 and sign -1, a bond from (0,0) to (40,10) gets its second line from (0,-3)
    // to (40,7).
    const bool moreHorizontal = std::abs(bond.x1 - bond.x2) > std::abs(bond.y1 - bond.y2);
    int ox = 0, oy = 0;
    if (moreHorizontal) {
        // When the reference atom has the smaller y, the shift turns negative, so the second line
        // moves to the reference's side; the x test below does the same for steep bonds.
        if (reference != 0 && FAtom.GetYCoor(side) > FAtom.GetYCoor(reference)) sign = -1;
        oy = k * sign;
    } else {
        if (reference != 0 && FAtom.GetXCoor(side) > FAtom.GetXCoor(reference)) sign = -1;
        ox = k * sign;
    }
    // Set after the first line was drawn, so an aromatic bond has one solid line and one dotted
    // line.
    if (type == kAromaticBond || type == kSingleOrDoubleBond) setPenStyle(Canvas, platform::PenStyle::Dot);
    Point end = bond.p2;
    // Repeats the snap of the first line. Without it a first line made vertical or horizontal
    // would have a partner that ends one pixel off.
    if (snapped == 1) end.x = p1.x;
    if (snapped == 2) end.y = p1.y;
    // The side lines run along the whole bond and are cut at the labels on their own, since they
    // leave a label elsewhere than the bond's axis does.
    const bool labelled = bond.label1 != nullptr || bond.label2 != nullptr;
    // With a label at either end, the side lines start from the atoms' uncut positions and are cut
    // below. Without labels they start from the rounded and snapped points, so they stay exactly
    // parallel to the first line.
    const PlanePoint from{labelled ? FAtom.GetXCoor(a1) : p1.x, labelled ? FAtom.GetYCoor(a1) : p1.y};
    const PlanePoint to{labelled ? FAtom.GetXCoor(a2) : end.x, labelled ? FAtom.GetYCoor(a2) : end.y};
    // Here side is the direction of the shift, 1 or -1, and hides the atom number of the same name
    // outside the loop. The second pass runs for triple bonds alone.
    for (const int side : {1, -1}) {
        if (side == -1 && type != kTripleBond) break;
        const PlanePoint shift{double(side * ox), double(side * oy)};
        const auto line = outsideLabels(from + shift, to + shift, bond.label1, bond.label2);
        // A line that finds no room between the labels is left out by itself; the other one of a
        // triple bond is still tried.
        if (!line) continue;
        const auto a = rounded(line->first.x, line->first.y), b = rounded(line->second.x, line->second.y);
        if (!a || !b) continue;
        Canvas.moveTo(*a);
        Canvas.lineTo(*b);
    }
}

// One triangle from the first atom, its wide end across the bond at the second atom (or at the
// edge of its label).
void TDrawMolecule::DrawSolidWedge(Canvas& Canvas, const StrokedBond& bond, TColor fill) {
    setBrushColor(Canvas, toColor(fill));
    const double length = std::hypot(bond.x2 - bond.x1, bond.y2 - bond.y1);
    // Written as a negated comparison so that a length that is not a number is turned away along
    // with zero.
    if (!(length > 0)) return;
    const double half = wedgeHalfWidth(bond.span, FSAngle);
    // The normal of the bond, scaled to the half width. From (10,10) to (70,10) with a wedge angle
    // of 10 the half width is 10 * 60 / 120 = 5, so the corners are (70,15) and (70,5).
    const double nx = -half * (bond.y2 - bond.y1) / length, ny = half * (bond.x2 - bond.x1) / length;
    const auto corner1 = rounded(bond.x2 + nx, bond.y2 + ny), corner2 = rounded(bond.x2 - nx, bond.y2 - ny);
    if (!corner1 || !corner2) return;
    const std::array<Point, 3> wedge{bond.p1, *corner1, *corner2};
    Canvas.polygon(wedge);
    Canvas.polyline(wedge);
}

// Strokes across the bond, widening from its first atom to the wide end of a solid wedge.
void TDrawMolecule::DrawHashedWedge(Canvas& Canvas, const StrokedBond& bond) {
    const double length = bond.length, dx = bond.dx, dy = bond.dy;
    if (length <= 0) return;
    const double step = strokeStep(bond.span), widest = wedgeHalfWidth(bond.span, FSAngle);
    // The count of whole steps that fit; a remainder at the far end stays empty. For a bond of 60
    // without labels the step is 8 and n is 7, so the last and widest stroke crosses at 56.
    const int n = static_cast<int>(length / step);
    // Testing n in the loop condition also guards the division by n below: a bond shorter than one
    // step gets no strokes. The stroke for a = 0 has no width and marks the narrow end.
    for (int a = 0; n >= 1 && a <= n; ++a) {
        const double h = widest * a / n;
        const double cx = bond.p1.x + step * a * dx / length, cy = bond.p1.y + step * a * dy / length;
        const auto from = rounded(cx - h * dy / length, cy + h * dx / length);
        const auto to = rounded(cx + h * dy / length, cy - h * dx / length);
        if (!from || !to) continue;
        Canvas.moveTo(*from);
        Canvas.lineTo(*to);
    }
}

// The zigzag of an either bond, its strokes as long as a hash's steps.
void TDrawMolecule::DrawEitherBond(Canvas& Canvas, const StrokedBond& bond) {
    const double length = bond.length, dx = bond.dx, dy = bond.dy;
    const Point p1 = bond.p1;
    if (length <= 0) return;
    const double step = strokeStep(bond.span), amplitude = wedgeHalfWidth(bond.span, FSAngle);
    const int n = static_cast<int>(length / step);
    // The sign swaps sides after each step. A stroke ends at +o times the normal, and the next
    // one, with o reversed, starts at -o times it, which is the same point, so the strokes join
    // into one zigzag.
    int o = 1;
    const double nx = amplitude * dy / length, ny = -amplitude * dx / length;
    for (int a = 0; a < n; ++a) {
        const auto from = rounded(p1.x + step * a * dx / length - o * nx, p1.y + step * a * dy / length - o * ny);
        const auto to = rounded(p1.x + step * (a + 1) * dx / length + o * nx, p1.y + step * (a + 1) * dy / length + o * ny);
        if (from && to) {
            Canvas.moveTo(*from);
            Canvas.lineTo(*to);
        }
        o = -o;
    }
}

// At the bond's middle: "Ch" or "Rn" for a chain or ring query, the E/Z mark when marks are
// symbols, a circle for a cis/trans query.
void TDrawMolecule::DrawBondQueryMarks(Canvas& Canvas, const StrokedBond& bond) {
    // The values 4 and 5 combine two queries: 4 gives "Ch" and the circle, 5 gives "Rn" and the
    // circle, while 3 gives the circle alone.
    const int special = bond.record.Special;
    const bool chainQuery = special == 1 || special == 4;
    const bool ringQuery = special == 2 || special == 5;
    const bool cisTransQuery = special >= 3 && special <= 5;
    if (!(chainQuery || ringQuery || cisTransQuery || bond.record.BStereo != 0)) return;
    // The middle is that of the visible part, since p1 and the length were taken after the cut at
    // the labels. For a bond of length 0 it stays at p1, which avoids the division.
    Point middle = bond.p1;
    if (bond.length > 0) {
        const double half = std::trunc(bond.length / 2);
        middle = {bond.p1.x + platform::roundClamped<int>(half * bond.dx / bond.length),
                  bond.p1.y + platform::roundClamped<int>(half * bond.dy / bond.length)};
    }
    auto centred = [&](const std::string& text) {
        const platform::Size extent = Canvas.textExtent(text);
        Canvas.textOut({middle.x - extent.width / 2, middle.y - extent.height / 2}, text);
    };
    if (chainQuery) centred("Ch");
    if (ringQuery) centred("Rn");
    if (bond.record.BStereo != 0 && FIOPT3 == core::st_Symbol)
        centred(bond.record.BStereo == 1 ? "E" : bond.record.BStereo == 2 ? "Z" : "?");
    if (cisTransQuery) Canvas.ellipse({middle.x - 5, middle.y - 5, middle.x + 5, middle.y + 5});
}

// An atom's label as AtomDraw writes it, piece by piece around the atom: left and right are the
// label's edges so far, top and h its top and half its height; every piece widens the drawing's
// extents.
struct TDrawMolecule::AtomLabel {
    TDrawMolecule& molecule;
    Canvas& canvas;
    int X = 0, Y = 0;  // the atom's device position
    int left = 0, right = 0, top = 0, h = 0;

    // The extents can only grow here, so they must be given a starting point for each picture;
    // FragmentOut sets them to the position of atom 1.
    void reach(int fromX, int fromY, int toX, int toY) {
        molecule.FMinXDraw = std::min(molecule.FMinXDraw, fromX);
        molecule.FMaxXDraw = std::max(molecule.FMaxXDraw, toX);
        molecule.FMinYDraw = std::min(molecule.FMinYDraw, fromY);
        molecule.FMaxYDraw = std::max(molecule.FMaxYDraw, toY);
    }
    // An empty text has width 0 without asking the canvas; the count of a single hydrogen is such
    // a text.
    int width(const std::string& text) const { return text.empty() ? 0 : canvas.textExtent(text).width; }
    int height(const std::string& text) const { return canvas.textExtent(text).height; }
    // Writes and widens the extents but leaves left and right alone. The caller moves the edge
    // itself afterwards, or the next piece would land on top of this one.
    void write(int atX, int atY, const std::string& text) {
        if (text.empty()) return;
        canvas.textOut({atX, atY}, text);
        const platform::Size extent = canvas.textExtent(text);
        reach(atX, atY, atX + extent.width, atY + extent.height);
    }
};

namespace {
// "[C,N,O]" or "not [C,N]".
std::string atomListText(const core::TSingleAtom& atom) {
    // The codes are read up to the first 0, which ends the list early, and the separator goes
    // before each symbol but the first.
    std::string text = (atom.Special & kNotListBit) != 0 ? "not [" : "[";
    bool first = true;
    for (std::uint8_t code : atom.AList) {
        if (code == 0) break;
        if (!first) text += ",";
        text += core::TAtomArray::SymbolOfAtom(code);
        first = false;
    }
    return text + "]";
}
}  // namespace

void TDrawMolecule::AtomDraw(std::uint32_t AtomN, Canvas& Canvas) {
    if (AtomN == 0 || AtomN > nAtoms()) return;
    const CanvasState saved(Canvas);
    const core::TSingleAtom atom = FAtom.GetData(AtomN);
    // An atom that can't be placed is left out whole, before anything is drawn or added to the
    // extents.
    const auto position = DevicePoint(atom.RX, atom.RY);
    if (!position) return;
    AtomLabel label{*this, Canvas, position->x, position->y};
    const int X = label.X, Y = label.Y;

    if ((atom.RL & kAttachmentBit) != 0) DrawAttachmentArrow(Canvas, AtomN, *position);
    // Takes the atom's position itself into the extents, so that atoms drawn without a label count
    // too.
    label.reach(X, Y, X, Y);

    // With fRedPoint set, the picture shows dots instead of labels: at 7, atoms with NA 7 get a
    // square of nine pixels and those with another non-zero NA get nothing. An atom with NA 0 gets
    // the dot in either mode.
    if (atom.NA == 0 || fRedPoint > 0) {
        if (atom.NA == 0 || atom.NA == fRedPoint)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) Canvas.setPixel({X + dx, Y + dy}, toColor(FReferenceColor[kHighlightColor]));
        return;
    }

    const bool listAtom = (atom.Special & kAtomListBits) != 0;
    std::string text = listAtom ? atomListText(atom) : LabelName(AtomN);
    // A group has two spellings in the library. When they are equal the name goes through the
    // ordinary label path below. Otherwise it is written here and the method returns, so no
    // number, hydrogens, charge or marks are added to it.
    if (atom.NA == kGroupAtom && atom.GroupID != 0) {
        const std::string name = core::GroupLibraryGetSingleName(atom.GroupID, 0);
        const std::string reversed = core::GroupLibraryGetSingleName(atom.GroupID, 1);
        if (name == reversed) {
            text = name;
        } else {
            // The name that reads away from the bonds.
            const int wM = label.width("M") / 2, hM = label.height("M") / 2;
            // Half the width of an "M" is the overlap that keeps the letter next to the bond on
            // the atom. With X = 100, half width 5 and a reversed name 30 wide, the text runs from
            // 75 to 105.
            if (LabelSide(AtomN) > 0) label.write(X - wM, Y - hM, name);
            else label.write(X + wM - label.width(reversed), Y - hM, reversed);
            return;
        }
    }

    const std::string mark = core::atomLabel(atom);
    // Comes before the test for unlabelled carbons, so a carbon without a symbol still shows its
    // mark. It is left out while labels are measured, so bonds are not cut back for it.
    if (!mark.empty() && !fMeasuringLabels) {
        const platform::Color before = Canvas.font().color;
        setFontColor(Canvas, toColor(FReferenceColor[kHighlightColor]));
        label.write(X, Y + label.height("8") / 2, mark);
        setFontColor(Canvas, before);
    }

    if (CarbonUnlabelled(AtomN, false)) return;
    // The order from here on is the order on the picture: WriteAtomSymbol sets the label's edges,
    // and each later piece writes at an edge and moves it outwards. Exchanging two calls exchanges
    // their texts.
    WriteAtomSymbol(label, atom, text, listAtom);
    // The atom number comes before the hydrogens, so hydrogens on the right side follow the
    // number.
    if (FIOPT4) {
        const std::string number = std::to_string(AtomN);
        label.write(label.right + 2, label.top, number);
        label.right += label.width(number) + 2;
    }
    WriteLabelHydrogens(label, AtomN, atom, listAtom);
    label.right += 1;
    WriteMassValenceAndCharge(label, AtomN, atom);
    DrawRadicalDots(label, atom);
    WriteQueryAndStereoMarks(label, atom);
}

// The arrow of an attachment point, pointing away from the atom.
void TDrawMolecule::DrawAttachmentArrow(Canvas& Canvas, std::uint32_t AtomN, Point position) {
    // Put back by hand at the end, because the state saved by AtomDraw returns only after the
    // whole label, and the label is still to be written with the earlier pen and brush.
    const platform::Color penBefore = Canvas.pen().color, brushBefore = Canvas.brush().color;
    setPenColor(Canvas, toColor(FReferenceColor[kForegroundColor]));
    setBrushColor(Canvas, toColor(FReferenceColor[kForegroundColor]));
    double u = 0, v = 0;
    FreeDirection(AtomN, u, v);
    // The arrow reaches half an average bond from the atom's centre, so with bonds of 40 its tip
    // lies 20 away in the free direction.
    const double half = AverageBondLength() / 2;
    if (const auto head = DevicePoint(FAtom.GetXCoor(AtomN) + u * half, FAtom.GetYCoor(AtomN) + v * half))
        DrawArrowLine(Canvas, position.x, position.y, head->x, head->y, -1);
    setPenColor(Canvas, penBefore);
    setBrushColor(Canvas, brushBefore);
}

// The symbol (or list) centred on the atom, a list with its last letter there, in the stereo or
// the atom's own colour, over its error box; a box around query atoms 175 to 179. Sets the
// label's edges.
void TDrawMolecule::WriteAtomSymbol(AtomLabel& label, const core::TSingleAtom& atom, const std::string& text, bool listAtom) {
    Canvas& Canvas = label.canvas;
    const int X = label.X, Y = label.Y;
    // Three choices in rising order: the foreground, the stereo colour when marks are shown as
    // colours, then the atom's own colour. The last one that applies is kept.
    TColor ink = FReferenceColor[kForegroundColor];
    if (atom.AStereo >= 1 && atom.AStereo <= 3 && FIOPT3 == core::st_Color)
        ink = FReferenceColor[static_cast<std::size_t>(stereoColorIndex(atom.AStereo))];
    if (atom.AFColor != kNoColor) ink = atom.AFColor;
    setFontColor(Canvas, toColor(ink));

    const platform::Size labelExtent = Canvas.textExtent(text);
    const int w = labelExtent.width, h = labelExtent.height / 2;
    // b is the distance from the start of the text to the atom. A list 50 wide with an "A" of 8
    // gives 42, so the text runs from X - 42 to X + 8 and bonds meet it at its end; other texts
    // are centred.
    const int b = listAtom ? w - label.width("A") : w / 2;
    if (atom.ABColor != kNoColor) {
        // The error box behind the label.
        const platform::Brush brushBefore = Canvas.brush();
        const platform::Pen penBefore = Canvas.pen();
        // The clear pen keeps the box from having an outline. Box and text share the same
        // rectangle, so the box has to be drawn first or it would cover the symbol.
        Canvas.setPen(platform::Pen{toColor(atom.ABColor), 1, platform::PenStyle::Clear});
        setBrushColor(Canvas, toColor(atom.ABColor));
        Canvas.rectangle({X - b, Y - h, X - b + w, Y - h + labelExtent.height});
        Canvas.setBrush(brushBefore);
        Canvas.setPen(penBefore);
    }
    label.write(X - b, Y - h, text);
    label.right = X + b;
    label.left = X - b;
    label.top = Y - h;
    label.h = h;

    if (atom.NA >= 175 && atom.NA <= 179) {
        setPenColor(Canvas, toColor(ink));
        const double l = X - b - 1, t = Y - h + 1, r = X + b, btm = Y + h - 1;
        DrawSnappedLine(Canvas, l, t, r, t);
        DrawSnappedLine(Canvas, r, t, r, btm);
        DrawSnappedLine(Canvas, r, btm, l, btm);
        DrawSnappedLine(Canvas, l, btm, l, t);
        // After the box the rest of the label goes on in the foreground colour. For other atoms
        // the ink stays set, so their hydrogens, charge and marks take the colour of the symbol.
        setFontColor(Canvas, toColor(FReferenceColor[kForegroundColor]));
    }
}

// "H" and its count on the label's free side, where the hydrogen option shows them.
void TDrawMolecule::WriteLabelHydrogens(AtomLabel& label, std::uint32_t AtomN, const core::TSingleAtom& atom, bool listAtom) {
    const bool isCarbon = atom.NA == kCarbon;
    // With hs_On, atoms other than carbon show hydrogens, and a carbon does so when it has at most
    // one neighbour, is nearly linear or carries an error box. With hs_Hetero carbons show none.
    const bool showHydrogens = (FIOPT1 == core::hs_On && atom.NB <= 1) ||
                               (!isCarbon && (FIOPT1 == core::hs_On || FIOPT1 == core::hs_Hetero)) ||
                               (isCarbon && FIOPT1 == core::hs_On && (NearlyLinear(AtomN) || atom.ABColor != kNoColor));
    if (!showHydrogens) return;
    // An atom list names several elements and so has no hydrogen count of its own. A negative
    // result, from an atom with more bonds than its valence, is treated like 0 below.
    const int n = listAtom ? 0 : ImplicitHydrogens(AtomN);
    if (n <= 0) return;
    const std::string count = n == 1 ? std::string() : std::to_string(n);
    // On the right the pieces follow in reading order, with the count half a text height lower as
    // a subscript.
    if (LabelSide(AtomN) > 0) {
        label.write(label.right, label.top, "H");
        label.right += label.width("H");
        label.write(label.right, label.top + label.h, count);
        label.right += label.width(count);
    } else {
        // On the left the pieces are placed from the symbol outwards, so the count comes first and
        // the "H" before it. With left at 95, a count 6 wide and an "H" 9 wide, the count starts
        // at 88 and the "H" at 79, which reads as H3N.
        label.left -= label.width(count) + 1;
        label.write(label.left, label.top + label.h, count);
        label.left -= label.width("H");
        label.write(label.left, label.top, "H");
    }
}

// Above the label: the isotope's mass on the left; an unusual valence and the charge on the right.
void TDrawMolecule::WriteMassValenceAndCharge(AtomLabel& label, std::uint32_t AtomN, const core::TSingleAtom& atom) {
    const int top = label.top, h = label.h;
    // Both 0 and kNoIsotope mean that no isotope was set. The mass is written rounded, half a text
    // height above the label.
    if (atom.IZ != 0 && atom.IZ != kNoIsotope) {
        const std::string mass = std::to_string(platform::roundClamped<int>(FAtom.GetAtomMass(AtomN)));
        label.write(label.left - label.width(mass) - 1, top - h, mass);
        label.left = label.X - label.width(mass) - 1;
    }

    // Where the hydrogens of other atoms are shown, no mark is written for them; with hydrogens
    // off, any atom whose valence differs from its element's usual one gets the mark. A carbon
    // gets it under either setting.
    if (core::TAtomArray::ValencyOfAtom(atom.NA) != atom.NV && (FIOPT1 == core::hs_Off || atom.NA == kCarbon)) {
        // Valencies past the table are shown as the last mark; the model keeps its own value.
        const std::string mark = kValencyMarks[std::min<std::size_t>(atom.NV, kValencyMarks.size() - 1)];
        label.write(label.right, top - h, mark);
        label.right += label.width(mark) + 1;
    }

    // A charge of ten or more either way is not written. The right edge was moved past the valence
    // mark, so the two stand side by side.
    if (atom.NC != 0 && std::abs(int{atom.NC}) < 10) {
        const std::string charge = chargeText(atom.NC);
        label.write(label.right, top - h, charge);
        label.right += label.width(charge);
    }
}

// One dot of four pixels above the atom for a radical of 1, two for a radical of 2.
void TDrawMolecule::DrawRadicalDots(AtomLabel& label, const core::TSingleAtom& atom) {
    const int X = label.X, top = label.top;
    const platform::Color dots = toColor(FReferenceColor[kHighlightColor]);
    if (atom.RL == 1) {
        for (const Point p : {Point{X, top - 3}, Point{X + 1, top - 3}, Point{X + 1, top - 2}, Point{X, top - 2}})
            label.canvas.setPixel(p, dots);
    } else if (atom.RL == 2) {
        // Two squares of four pixels, at X - 3 and X - 2 and at X + 2 and X + 3, so they stand
        // mirrored around the atom.
        for (const int px : {X - 3, X - 2, X + 2, X + 3})
            for (const int py : {top - 3, top - 2}) label.canvas.setPixel({px, py}, dots);
    }
}

// The query flags ("{}" exactly coordinated, "@" aromatic, "e", "(u)" unsaturated, "(s)" saturated)
// and the R/S mark when marks are symbols.
void TDrawMolecule::WriteQueryAndStereoMarks(AtomLabel& label, const core::TSingleAtom& atom) {
    Canvas& Canvas = label.canvas;
    const int top = label.top;
    if ((atom.Special & kExactlyCoordinatedBit) != 0) {
        label.write(label.left - label.width("{"), top, "{");
        // The left edge moves past the brace, so the "e" below is written outside it.
        label.left -= label.width("{") + 1;
        label.write(label.right, top, "}");
        label.right += label.width("}");
    }
    if ((atom.Special & kAromaticAtomBit) != 0) {
        label.write(label.right, top, "@");
        label.right += label.width("@");
    }
    if ((atom.Special & 0x04) != 0) label.write(label.left - label.width("e"), top - 4, "e");
    if ((atom.Special & (kUnsaturatedBit | kSaturatedBit)) != 0) {
        const platform::Font normal = Canvas.font();
        platform::Font small = normal;
        // Two thirds of the normal height, so 12 becomes 8. The lower bound matters for tiny
        // fonts, where 1 * 2 / 3 would give 0.
        small.pixelSize = std::max(1, normal.pixelHeight() * 2 / 3);
        Canvas.setFont(small);
        for (const auto& [bit, mark] : {std::pair{kUnsaturatedBit, "(u)"}, std::pair{kSaturatedBit, "(s)"}}) {
            if ((atom.Special & bit) == 0) continue;
            label.write(label.right, top + 4, mark);
            label.right += label.width(mark);
        }
        // The normal font has to be back before the stereo mark, which is written at full size.
        Canvas.setFont(normal);
    }

    // Comes last, so that the mark stands to the right of the hydrogens, charge and query flags
    // already written.
    if (FIOPT3 == core::st_Symbol && atom.AStereo >= 1 && atom.AStereo <= 3)
        label.write(label.right, top, atom.AStereo == 1 ? "(R)" : atom.AStereo == 2 ? "(S)" : "(?)");
}

void TDrawMolecule::FragmentOut(Canvas& Canvas, const core::TListar* AE, const core::TListar* BE, const core::TVirtArray* BL) {
    const CanvasState saved(Canvas);
    const TColor foreground = FReferenceColor[kForegroundColor];
    // Highlighting works by exchanging the foreground entry for the time of one bond, so an
    // exception in between would leave the molecule with the wrong colour; this guard puts it back
    // on any way out.
    const platform::ScopeExit keepForeground([&] { FReferenceColor[kForegroundColor] = foreground; });
    setBrushColor(Canvas, toColor(FReferenceColor[kBackgroundColor]));
    const bool useLists = AE != nullptr && BE != nullptr;
    // An index past the end of the list counts as not flagged, so the lists may be shorter than
    // the molecule.
    auto flagged = [](const core::TListar* list, std::uint32_t index) {
        return list != nullptr && list->IsValidIndex(index) && list->GetData(index) != 0;
    };
    const std::uint32_t bondCount = nBonds();
    // The bit set is used when it reaches the word of the last bond. With 40 bonds, 40 >> 5 is 1,
    // so word 1 must exist; a shorter set turns highlighting off for the whole picture.
    const bool highlights = BL != nullptr && BL->MaxIndex() >= (bondCount >> 5);
    std::vector<std::uint32_t> xorBonds;
    // Has to come before the bonds, which are drawn first but must already stop at the edges of
    // labels written later. Excluded atoms get no boxes, so bonds run right up to them.
    MeasureLabels(Canvas, false, useLists ? AE : nullptr);
    // The boxes hold device positions of this picture. Left in place, they would cut bonds in a
    // later drawing after the coordinates have moved.
    const platform::ScopeExit forgetLabels([this] { fLabelBoxes.clear(); });
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        if (useLists && flagged(BE, b)) {
            xorBonds.push_back(b);
            continue;
        }
        if (highlights && core::GetBitInVirtArray(BL, b)) FReferenceColor[kForegroundColor] = FReferenceColor[kHighlightColor];
        DrawBond(b, Canvas);
        FReferenceColor[kForegroundColor] = foreground;
    }
    for (std::uint32_t k = 1; k <= FBrackets.MaxIndex(); ++k) DrawBracket(k, Canvas);
    SetFont(Canvas);
    if (nAtoms() > 0) {
        // The extents start anew from atom 1, even when that atom is excluded, and the labels then
        // widen them. A position that can't be placed counts as (0, 0).
        const auto first = DevicePoint(FAtom.GetXCoor(1), FAtom.GetYCoor(1)).value_or(Point{});
        FMinXDraw = FMaxXDraw = first.x;
        FMinYDraw = FMaxYDraw = first.y;
        for (std::uint32_t a = 1; a <= nAtoms(); ++a)
            if (!(useLists && flagged(AE, a))) AtomDraw(a, Canvas);
        FMaxYDraw += Canvas.textExtent("3").height;
    }
    if (!xorBonds.empty()) {
        // These lines come last and run from atom to atom without regard to labels. In this pen
        // mode the same line drawn again takes itself away, which suits the moving bonds of an
        // editor.
        Canvas.setPenMode(platform::PenMode::NotXor);
        for (std::uint32_t b : xorBonds) {
            const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
            if (a1 == 0 || a2 == 0 || a1 > nAtoms() || a2 > nAtoms()) continue;
            DrawSnappedLine(Canvas, FAtom.GetXCoor(a1), FAtom.GetYCoor(a1), FAtom.GetXCoor(a2), FAtom.GetYCoor(a2));
        }
    }
}

void TDrawMolecule::DisplayMolecule(Canvas& Canvas) { FragmentOut(Canvas, nullptr, nullptr, nullptr); }

void TDrawMolecule::DisplayFormula(Canvas& Canvas, int clientHeight) {
    if (clientHeight < 10) return;
    const CanvasState saved(Canvas);
    const int H = clientHeight;
    const int t = Canvas.textExtent("C").height;
    // A first guess at how far the digits hang below the symbols, used to centre both together.
    // With a window of 40 and text of 15, d is 5 and y is (40 - 15 - 5) / 2 = 10.
    int d = t / 3;
    int y = platform::roundClamped<int>((H - t - d) / 2.0);
    if (y < 0) y = 0;
    // Symbol and lowered digits together need about 1.25 text heights. In a window of 20 the limit
    // is 19 / 1.25 = 15.2, so text 24 high is scaled by 15.2 / 24, and the digits are lowered by
    // whatever height is left.
    if (t > (H - 1) / 1.25) {
        platform::Font font = Canvas.font();
        font.pixelSize = std::max(1, platform::roundClamped<int>(font.pixelHeight() * ((H - 1) / 1.25) / t));
        Canvas.setFont(font);
        d = H - Canvas.textExtent("C").height;
    } else {
        d = t / 4;
    }
    DetermineFormula();
    const core::TFormula& formula = BFormula();
    int x = 1;
    for (int i = 0; i < formula.ND; ++i) {
        const std::string symbol = core::TAtomArray::SymbolOfAtom(formula.EList[static_cast<std::size_t>(i)]);
        const int count = formula.ENumber[static_cast<std::size_t>(i)];
        Canvas.textOut({x, y}, symbol);
        const int symbolWidth = Canvas.textExtent(symbol).width;
        // A count of 1 is not written. With a symbol 9 wide at x = 1 and digits 12 wide, the
        // digits start at 11 and the next symbol at 24.
        if (count > 1) {
            const std::string digits = std::to_string(count);
            Canvas.textOut({x + symbolWidth + 1, y + d}, digits);
            x += symbolWidth + Canvas.textExtent(digits).width + 2;
        } else {
            x += symbolWidth + 1;
        }
    }
}

void TDrawMolecule::DrawBracket(std::uint32_t BrackNo, Canvas& Canvas) {
    if (BrackNo == 0 || BrackNo > FBrackets.MaxIndex() || nAtoms() == 0) return;
    const CanvasState saved(Canvas);
    setPenColor(Canvas, toColor(FReferenceColor[kForegroundColor]));
    setFontColor(Canvas, toColor(FReferenceColor[kForegroundColor]));
    core::TSingleBracket bracket = FBrackets.GetData(BrackNo);
    const std::uint32_t n = nAtoms();
    auto valid = [n](std::uint32_t a) { return a >= 1 && a <= n; };

    std::vector<bool> inside(n + 1, false);
    bool any = false;
    // Each side of the bracket contributes the whole fragment of its first atom. When both sides
    // lie in one fragment, the second is already marked and is skipped.
    for (const std::uint32_t start : {std::uint32_t{bracket.BOND1[0]}, std::uint32_t{bracket.BOND2[0]}}) {
        if (!valid(start) || inside[start]) continue;
        for (const std::uint16_t a : fragmentOf(start).atoms) inside[a] = true;
        inside[start] = true;
        any = true;
    }
    // A bracket that names no atom stands around the whole picture.
    if (!any) std::fill(inside.begin(), inside.end(), true);
    // The start values are reversed on purpose: if no atom can be placed, the smallest x stays
    // above the largest, and the test below ends the drawing before the record is changed.
    int minX = 32000, maxX = -32000, minY = 32000, maxY = -32000;
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (!inside[a]) continue;
        const auto p = DevicePoint(FAtom.GetXCoor(a), FAtom.GetYCoor(a));
        if (!p) continue;
        minX = std::min(minX, p->x), maxX = std::max(maxX, p->x);
        minY = std::min(minY, p->y), maxY = std::max(maxY, p->y);
    }
    if (minX > maxX) return;

    struct SidePoint {
        Point at;
        bool singleAtom = false;
    };
    // A side stands at the middle of its bond when both atoms are given, at the atom when the
    // second is 0, and at the fallback edge at half height when the first is not valid.
    auto sidePoint = [&](const std::uint16_t ends[2], int fallbackX) {
        SidePoint result{{fallbackX, (minY + maxY) / 2}, false};
        if (!valid(ends[0])) return result;
        double px = FAtom.GetXCoor(ends[0]), py = FAtom.GetYCoor(ends[0]);
        result.singleAtom = ends[1] == 0;
        if (valid(ends[1])) {
            px = (px + FAtom.GetXCoor(ends[1])) / 2;
            py = (py + FAtom.GetYCoor(ends[1])) / 2;
        }
        if (const auto p = DevicePoint(px, py)) result.at = *p;
        return result;
    };
    const SidePoint p1 = sidePoint(bracket.BOND1, minX), p2 = sidePoint(bracket.BOND2, maxX);
    // The record does not say which side is left, so the positions decide.
    SidePoint right = p1.at.x >= p2.at.x ? p1 : p2;
    SidePoint left = p1.at.x >= p2.at.x ? p2 : p1;

    const int e = XRoundForDC(AverageBondLength());
    const int hA = Canvas.textExtent("A").height / 2;
    const int top = minY - hA, bottom = maxY + hA;
    // The bracket's lines stop at the labels they would cross, as bonds do.
    const auto stroke = [&](Point from, Point to) {
        const PlanePoint a{double(from.x), double(from.y)}, b{double(to.x), double(to.y)};
        for (const auto& [start, end] : piecesOutsideLabels(a, b, fLabelBoxes))
            Canvas.line({platform::roundClamped<int>(start.x), platform::roundClamped<int>(start.y)},
                        {platform::roundClamped<int>(end.x), platform::roundClamped<int>(end.y)});
    };
    // A polymer bracket stays where it cuts the bonds. Where a side names a single atom, a line
    // one average bond long leads out to a "*" in place of the chain. Other brackets move out to
    // the edges of the enclosed atoms.
    if (core::TBracketArray::GetBracketIsPolymer(bracket.BTYPE)) {
        if (left.singleAtom) {
            stroke(left.at, {left.at.x - e, left.at.y});
            Canvas.textOut({left.at.x - e, left.at.y - hA}, "*");
        }
        if (right.singleAtom) {
            stroke(right.at, {right.at.x + e, right.at.y});
            Canvas.textOut({right.at.x + e, right.at.y - hA}, "*");
        }
    } else {
        left.at.x = minX;
        right.at.x = maxX;
    }
    const int tick = e / 5;
    // The bracket stands four fifths of a bond outside each side, with its ticks pointing inwards.
    // With e = 40, tick is 8, so sides at 100 and 200 give brackets at 68 and 232.
    const int x1 = left.at.x - e + tick, x2 = right.at.x + e - tick;
    bracket.YMin = top;
    bracket.YMax = bottom;
    bracket.X1 = x1;
    bracket.X2 = x2;
    bracket.DeltaX = tick;
    // Stores the geometry of this drawing in the record, where InvertBracket reads it; after the
    // coordinates change, the bracket must be drawn again before it can be inverted in the right
    // place.
    FBrackets.PutData(BrackNo, bracket);

    stroke({x1, top}, {x1, bottom});
    stroke({x1, bottom}, {x1 + tick, bottom});
    stroke({x1, top}, {x1 + tick, top});
    stroke({x2, top}, {x2, bottom});
    stroke({x2, bottom}, {x2 - tick, bottom});
    stroke({x2, top}, {x2 - tick, top});

    std::string text = core::TBracketArray::GetBracketAbbreviation(bracket.BTYPE);
    // Type 2 adds the number to the abbreviation, type 15 shows the number alone, and type 16
    // takes the number as the code of the character to show.
    if (bracket.BTYPE == 2) text += std::to_string(bracket.GroupNo);
    if (bracket.BTYPE == 15) text = std::to_string(bracket.GroupNo);
    if (bracket.BTYPE == 16) text = characterOf(bracket.GroupNo);
    const int textX = right.at.x + e + hA / 2;
    if (!text.empty()) {
        // Beside the bracket's lower end; below it when a label stands there.
        int textY = bottom - hA;
        const platform::Size extent = Canvas.textExtent(text);
        // Tests whether the text, placed at height y, overlaps a label's box. The comparisons are
        // strict, so edges that merely touch do not count.
        auto hitsLabel = [&](int y) {
            for (const LabelBoxes& label : fLabelBoxes)
                for (const platform::Rect& box : label.boxes)
                    if (textX < box.right && box.left < textX + extent.width && y < box.bottom && box.top < y + extent.height)
                        return true;
            return false;
        };
        if (hitsLabel(textY)) textY = bottom;
        Canvas.textOut({textX, textY}, text);
    }
    if (bracket.UTYPE == 2) Canvas.textOut({textX, top}, "hh");
    if (bracket.UTYPE == 3) Canvas.textOut({textX, top}, "eu");
}

void TDrawMolecule::InvertAtom(std::uint32_t AtomN, std::uint16_t BSize, Canvas& Canvas) const {
    if (AtomN == 0 || AtomN > nAtoms()) return;
    const auto p = DevicePoint(FAtom.GetXCoor(AtomN), FAtom.GetYCoor(AtomN));
    if (!p) return;
    // The cap keeps the square at 16 units a side however large BSize is. Inverting the same
    // square again brings the picture back, as long as the atom has not moved.
    const int s = std::min<int>(BSize, 8);
    Canvas.invertRect({p->x - s, p->y - s, p->x + s, p->y + s});
}

void TDrawMolecule::InvertBracket(std::uint32_t BracketN, Canvas& Canvas) const {
    if (BracketN == 0 || BracketN > FBrackets.MaxIndex()) return;
    const core::TSingleBracket b = FBrackets.GetData(BracketN);
    // The strips are as wide as the ticks and as high as the bracket, so they cover its lines but
    // not the space between them.
    Canvas.invertRect({b.X1, b.YMin, b.X1 + b.DeltaX, b.YMax});
    Canvas.invertRect({b.X2 - b.DeltaX, b.YMin, b.X2, b.YMax});
}

void TDrawMolecule::XORDraw(Canvas& Canvas, std::uint16_t BN, const core::TListar* List) {
    if (BN == 0) return;
    const CanvasState saved(Canvas);
    Canvas.setPenMode(platform::PenMode::NotXor);
    // The pen is fixed here and not taken from the canvas, because the second drawing removes the
    // first only when both use the same pen.
    Canvas.setPen(platform::Pen{toColor(0x7F7F7F), 2, platform::PenStyle::Solid});
    for (std::uint32_t k = 1; k <= BN; ++k) {
        // An entry past the end of the list reads as bond 0, which the next test skips, so a BN
        // that is too large does no harm.
        const std::uint32_t b = List != nullptr ? (List->IsValidIndex(k) ? List->GetData(k) : 0) : k;
        if (b == 0 || b > nBonds()) continue;
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (a1 == 0 || a2 == 0 || a1 > nAtoms() || a2 > nAtoms()) continue;
        DrawSnappedLine(Canvas, FAtom.GetXCoor(a1), FAtom.GetYCoor(a1), FAtom.GetXCoor(a2), FAtom.GetYCoor(a2));
    }
}

void TDrawMolecule::SaveWithout(Canvas& Canvas, const platform::Rect& clientArea, std::uint16_t NAT, std::uint16_t& BN,
                                core::TListar& List, const core::TListar& AtList) {
    // Fills the area before anything else, which removes the earlier picture; what is drawn below
    // is the part that stays still during the drag.
    Canvas.rectangle(clientArea);
    std::vector<bool> moving(nAtoms() + 1, false);
    for (std::uint32_t k = 1; k <= NAT && AtList.IsValidIndex(k); ++k) {
        const std::uint32_t a = AtList.GetData(k);
        if (a >= 1 && a <= nAtoms()) moving[a] = true;
    }
    // The count starts from 0 whatever the caller passed in. List and BN come out in the form that
    // XORDraw takes, so the listed bonds can be drawn as rubber bands.
    BN = 0;
    std::vector<bool> listed(nBonds() + 1, false);
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        const bool touches = (a1 <= nAtoms() && moving[a1]) || (a2 <= nAtoms() && moving[a2]);
        if (!touches) continue;
        ++BN;
        // The list grows as bonds are found, so the caller need not size it beforehand.
        if (!List.IsValidIndex(BN)) List.ReDim(BN);
        List.PutData(BN, static_cast<std::uint16_t>(b));
        listed[b] = true;
    }
    SetFont(Canvas);
    // MeasureLabels wants one flag per atom, while AtList holds atom numbers, so the moving atoms
    // are turned into flags first.
    core::TListar excluded(nAtoms() + 1);
    for (std::uint32_t a = 1; a <= nAtoms(); ++a) excluded.PutData(a, moving[a] ? 1 : 0);
    MeasureLabels(Canvas, false, &excluded);
    const platform::ScopeExit forgetLabels([this] { fLabelBoxes.clear(); });
    for (std::uint32_t b = 1; b <= nBonds(); ++b)
        if (!listed[b]) DrawBond(b, Canvas);
    for (std::uint32_t a = 1; a <= nAtoms(); ++a)
        if (!moving[a]) AtomDraw(a, Canvas);
}

bool TDrawMolecule::CheckSyntax() {
    const std::uint32_t n = nAtoms();
    // Boxes of an earlier check go first, so that an atom mended since shows no error.
    FAtom.ClearBColor();
    std::vector<float> sum(n + 1, 0.0F);
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        const int type = FBond.GetBondType(b);
        // Aromatic bonds count one and a half each, which is why the sums are kept as fractions.
        const float valence = type == kAromaticBond ? 1.5F : static_cast<float>(core::TBondArray::GetValence(type));
        if (a1 >= 1 && a1 <= n) sum[a1] += valence;
        if (a2 >= 1 && a2 <= n) sum[a2] += valence;
    }
    bool result = true;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const int code = FAtom.GetPeriodicPosition(a);
        const int charge = FAtom.GetCharge(a);
        // The conversion drops a half that is left over: three aromatic bonds sum to 4.5 and count
        // as 4. Charge enters by its size, so either sign uses up valency.
        const int bound = static_cast<int>(sum[a] + 0.1F) + std::abs(charge) + FAtom.GetRadical(a);
        if (bound > core::TAtomArray::MaxValencyOfAtom(code)) {
            // These charged atoms are allowed more than the maximum. Code 5 with bonds summing to
            // 4 and a charge of -1 comes to 4 + 1 = 5, since the charge is counted as well.
            const bool allowed = (code == 5 && charge == -1) || (code == 15 && charge == -1) || (code == 8 && charge == 1);
            if (!allowed) {
                FAtom.SetABColor(a, FReferenceColor[kHighlightColor]);
                result = false;
            }
        }
        // A stricter rule for nitrogen, applied whatever the maximum in the table is: a total of 4
        // or more passes here with a charge of +1, as for three single bonds and that charge. This
        // test affects the result alone and sets no error box.
        if (code == kNitrogen && bound >= 4 && charge != 1) result = false;
    }
    return result;
}

}  // namespace geometry
