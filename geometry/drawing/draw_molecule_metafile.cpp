// The print-quality picture: the molecule in units of 1/254 inch on a page given in inches, with
// line widths, spacings, wedges and hashes proportional to the drawing, labels on opaque boxes and
// multiple bonds joined at their atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/groups_library.h"
#include "geometry/drawing/bond_layout.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/scope_exit.h"

namespace geometry {

using namespace core::chem;

using platform::Canvas;
using platform::Point;

namespace {
// The page limit in inches. With 254 units to the inch it comes to about 252 inches, and
// MetafileSave cuts the right and bottom edges of the page to it.
constexpr double kLargestPage = 64000.0 / platform::kPrintUnitsPerInch;
// A limit in metafile units, counted from the origin in both directions. A solid line or wedge
// with a coordinate past it is left out whole, not shortened.
constexpr double kLargestPosition = 32000;

// The index is the valency itself, so 0 gives "(0)" and 4 gives "(IV)". The last entry, at index
// 10, also serves larger valencies, so a longer table must keep this order.
const std::array<const char*, 11> kValencyMarks = {"(0)",  "(I)",   "(II)",   "(III)", "(IV)", "(V)",
                                                   "(VI)", "(VII)", "(VIII)", "(IX)",  "(X)"};

double lengthOf(PlanePoint a) { return std::hypot(a.x, a.y); }

// Gives nothing when either coordinate cannot be rounded to an int. Callers must test the result
// and leave out the shape that needed the point.
std::optional<Point> rounded(PlanePoint p) {
    const auto x = platform::roundChecked<int>(p.x), y = platform::roundChecked<int>(p.y);
    if (!x || !y) return std::nullopt;
    return Point{*x, *y};
}

// A line through two points, for joining bond lines.
struct Segment {
    PlanePoint from, to;
};
PlanePoint intersection(const Segment& a, const Segment& b) {
    PlanePoint result;
    // The output arguments take y before x. LayMultipleBond is the only user and first checks the
    // sine between the two bonds, because nearly parallel lines meet far away or nowhere.
    core::LineIntersection(a.from.x, a.from.y, a.to.x, a.to.y, b.from.x, b.from.y, b.to.x, b.to.y, result.y, result.x);
    return result;
}
// For a point already known to lie on the segment's line, being in its box means lying between its
// ends. The slack allows for rounding and matters most for a horizontal or vertical bond, whose
// box has no thickness.
bool withinBox(PlanePoint p, const Segment& s) {
    constexpr double slack = 0.01;
    return p.x >= std::min(s.from.x, s.to.x) - slack && p.x <= std::max(s.from.x, s.to.x) + slack &&
           p.y >= std::min(s.from.y, s.to.y) - slack && p.y <= std::max(s.from.y, s.to.y) + slack;
}

// The label list is indexed directly by atom number. A null result means that nothing is to be cut
// at this atom: no labels were measured, the list is too short, or the atom has no boxes.
const LabelBoxes* labelAt(const TDrawMolecule::BondLayout& layout, std::uint32_t atom) {
    if (layout.labels == nullptr || atom >= layout.labels->size() || (*layout.labels)[atom].boxes.empty()) return nullptr;
    return &(*layout.labels)[atom];
}

// The lines of one bond without what lies in the labels of its atoms, handed on to another ink.
// A line is cut at the label of the atom its end lies nearer to.
class ClippedInk : public TDrawMolecule::BondInk {
public:
    // Holds a reference to the other ink and pointers to the label boxes without owning them, so
    // it must not outlive either. LayBond keeps it on the stack for the length of one bond.
    ClippedInk(TDrawMolecule::BondInk& ink, PlanePoint p1, PlanePoint p2, const LabelBoxes* label1, const LabelBoxes* label2)
        : ink_(ink), p1_(p1), p2_(p2), label1_(label1), label2_(label2) {}
    void solid(PlanePoint a, PlanePoint b) override {
        if (const auto line = cut(a, b)) ink_.solid(line->first, line->second);
    }
    void dotted(PlanePoint a, PlanePoint b) override {
        if (const auto line = cut(a, b)) ink_.dotted(line->first, line->second);
    }
    void dashed(PlanePoint a, PlanePoint b) override {
        if (const auto line = cut(a, b)) ink_.dashed(line->first, line->second);
    }
    // Passed on uncut. LayBond hands wedges their place between the labels beforehand, and a
    // stereo mark is text at the middle of the bond.
    void wedge(const std::array<PlanePoint, 3>& corners) override { ink_.wedge(corners); }
    void stereoMark(PlanePoint middle, const std::string& text) override { ink_.stereoMark(middle, text); }

private:
    std::optional<std::pair<PlanePoint, PlanePoint>> cut(PlanePoint a, PlanePoint b) const {
        // A layout may run a line from the second atom to the first, as LayEitherBond does with
        // its last stroke, so the labels are matched by distance and not by argument order. A tie
        // goes to the first atom.
        const bool aAtFirst = lengthOf(a - p1_) <= lengthOf(a - p2_);
        return outsideLabels(a, b, aAtFirst ? label1_ : label2_, aAtFirst ? label2_ : label1_);
    }
    TDrawMolecule::BondInk& ink_;
    PlanePoint p1_, p2_;
    const LabelBoxes* label1_;
    const LabelBoxes* label2_;
};

// Draws the shared bond geometry on a canvas in metafile units.
class CanvasInk : public TDrawMolecule::BondInk {
public:
    using LineFunction = void (TDrawMolecule::*)(Canvas&, double, double, double, double);
    // The line styles come in as member functions of the molecule, so the ink only forwards
    // coordinates and the pen and dash rules stay with the molecule. Both references must outlive
    // the ink.
    CanvasInk(TDrawMolecule& molecule, Canvas& canvas, LineFunction solidLine, LineFunction dottedLine, LineFunction dashedLine)
        : molecule_(molecule), canvas_(canvas), solid_(solidLine), dotted_(dottedLine), dashed_(dashedLine) {}
    void solid(PlanePoint a, PlanePoint b) override { (molecule_.*solid_)(canvas_, a.x, a.y, b.x, b.y); }
    void dotted(PlanePoint a, PlanePoint b) override { (molecule_.*dotted_)(canvas_, a.x, a.y, b.x, b.y); }
    void dashed(PlanePoint a, PlanePoint b) override { (molecule_.*dashed_)(canvas_, a.x, a.y, b.x, b.y); }
    void wedge(const std::array<PlanePoint, 3>& corners) override {
        std::array<Point, 3> points;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto p = rounded(corners[i]);
            // All three corners are checked before anything is painted, so one corner that cannot
            // be placed drops the whole wedge and no partial shape appears.
            if (!p || std::abs(p->x) > kLargestPosition || std::abs(p->y) > kLargestPosition) return;
            points[i] = *p;
        }
        canvas_.polygon(points);
        // The outline is drawn over the filled shape with a pen of width 0. The former pen has to
        // come back, because dotted and dashed lines draw with whatever pen the canvas holds.
        const platform::Pen before = canvas_.pen();
        platform::Pen thin = before;
        thin.width = 0;
        canvas_.setPen(thin);
        canvas_.polyline(points);
        canvas_.setPen(before);
    }
    void stereoMark(PlanePoint middle, const std::string& text) override {
        const auto at = rounded(middle);
        if (!at) return;
        // The brush is white only while the mark is written. Later dots and dashes are filled with
        // the current brush, so leaving it white would empty them.
        const platform::Brush before = canvas_.brush();
        canvas_.setBrush(platform::Brush{platform::kWhite});
        const platform::Size extent = canvas_.textExtent(text);
        // Centres the text on the point: an extent of 20 by 30 around (100, 100) starts at (90,
        // 85).
        canvas_.textOut({at->x - extent.width / 2, at->y - extent.height / 2}, text);
        canvas_.setBrush(before);
    }

private:
    TDrawMolecule& molecule_;
    Canvas& canvas_;
    LineFunction solid_, dotted_, dashed_;
};
}  // namespace

// Lists the bond numbers at each atom, in rising order. Slot 0 stays empty so that atom numbers
// index the result directly. Bonds with a missing atom, or with the same atom at both ends, are
// left out, which lets users of the lists read both atoms without checking again.
std::vector<std::vector<std::uint32_t>> bondsAtAtoms(const core::TSimpleMolecule& molecule) {
    std::vector<std::vector<std::uint32_t>> result(molecule.nAtoms() + 1);
    for (std::uint32_t b = 1; b <= molecule.nBonds(); ++b) {
        const std::uint32_t a1 = molecule.bonds().GetAtomNumber(b, 1), a2 = molecule.bonds().GetAtomNumber(b, 2);
        if (a1 == 0 || a2 == 0 || a1 > molecule.nAtoms() || a2 > molecule.nAtoms() || a1 == a2) continue;
        result[a1].push_back(b);
        result[a2].push_back(b);
    }
    return result;
}

namespace {
// Bonds in metafile units, spaced by the molecule's metafile spacings.
TDrawMolecule::BondLayout metafileLayout(const TDrawMolecule& molecule, const core::TCenter& centers, double average) {
    TDrawMolecule::BondLayout layout;
    // Only the address is kept, so the ring centres must live as long as the layout. The labels
    // are not set here; MetafileSave adds them, while MetafileBond draws without them.
    layout.centers = &centers;
    layout.average = average;
    layout.unitsPerInch = platform::kPrintUnitsPerInch;
    layout.ringSpacing = molecule.WMFCyclicDistance();
    layout.tripleSpacing = molecule.WMFTripleDistance();
    layout.otherSpacing = molecule.WMFAcyclicDistance();
    // The strokes of a hashed wedge stand about a twentieth of an inch apart, unless the bond is
    // too short for five steps.
    layout.hashStep = platform::kPrintUnitsPerInch / 20;
    layout.bondsAt = bondsAtAtoms(molecule);
    return layout;
}
}  // namespace

// Places dots of radius e with their centres 5e apart. From (0, 0) to (100, 0) with e = 4 the
// centres fall at 0, 20, 40, 60 and 80; the next point lands on the end and stops the loop without
// a dot. Ends that are not finite give no dots.
std::vector<PlanePoint> dotCentres(PlanePoint a, PlanePoint b, double e) {
    std::vector<PlanePoint> centres;
    if (!finite(a) || !finite(b)) return centres;
    const double dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    // The direction is worked out from the slope. A vertical line gets a huge slope in place of a
    // division by zero, and a nearly horizontal one gets a sine of 0 for the same reason. Signs
    // are put back in the step.
    const double m = dx <= 1e-7 ? 1e10 : dy / dx;
    const double c = std::sqrt(1 / (m * m + 1));
    const double s = m * m <= 1e-7 ? 0 : std::sqrt(1 / (1 / (m * m) + 1));
    const PlanePoint step{c * e * (b.x >= a.x ? 1 : -1), s * e * (b.y >= a.y ? 1 : -1)};
    // Bounds the loop for lines where no step lands within e of the end, since the distance test
    // alone would then let it run on.
    const double most = std::min(std::hypot(dx, dy) / (5 * e) + 2, kMostStrokes);
    PlanePoint p = a;
    for (double i = 0; i < most; ++i) {
        centres.push_back(p);
        p = p + 5 * step;
        if (!(std::abs(p.x - b.x) > e || std::abs(p.y - b.y) > e)) break;
    }
    return centres;
}

// Each dash is 3p long and starts 8p after the one before. With p = 2 and a line of 54 the dashes
// are 0 to 6, 16 to 22, 32 to 38 and 48 to 54, where the end is reached. A line shorter than 1e-6
// has no usable direction and gives none.
std::vector<Dash> dashes(PlanePoint a, PlanePoint b, double p) {
    std::vector<Dash> result;
    if (!finite(a) || !finite(b)) return result;
    const double L = lengthOf(b - a);
    if (L < 1e-6) return result;
    const PlanePoint u = (1 / L) * (b - a);
    // As with the dots, the count is bounded by the length, because the end of a dash need not
    // fall within p of the line's end.
    const double most = std::min(L / (8 * p) + 2, kMostStrokes);
    PlanePoint start = a;
    for (double i = 0; i < most; ++i) {
        const PlanePoint end = start + 3 * p * u;
        result.push_back({start, end});
        start = start + 8 * p * u;
        if (!(std::abs(end.x - b.x) > p || std::abs(end.y - b.y) > p)) break;
    }
    return result;
}

// Each direction runs from the bond's first atom to its second, so the sign depends on how the
// atoms are stored. The sine taken from it does not. Bad numbers, bonds of no length and
// overflowing lengths give 0, the value of a right angle.
double TDrawMolecule::BondDirectionCosine(std::uint32_t Bond1, std::uint32_t Bond2) const {
    auto direction = [this](std::uint32_t b) -> PlanePoint {
        if (b == 0 || b > nBonds()) return {};
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (a1 == 0 || a2 == 0 || a1 > nAtoms() || a2 > nAtoms()) return {};
        return {FAtom.GetXCoor(a2) - FAtom.GetXCoor(a1), FAtom.GetYCoor(a2) - FAtom.GetYCoor(a1)};
    };
    const PlanePoint d1 = direction(Bond1), d2 = direction(Bond2);
    const double l1 = lengthOf(d1), l2 = lengthOf(d2);
    if (!(l1 > 0) || !(l2 > 0) || !std::isfinite(l1 * l2)) return 0;
    return (d1.x * d2.x + d1.y * d2.y) / (l1 * l2);
}

// How far to the right of the atom the bond passes at the atom's own height; negative means to the
// left. For a bond from (10, 0) to (20, 10) and an atom at (5, 5) the result is 10. Bonds of the
// atom itself, level bonds and bonds above or below it give the large kNone.
double TDrawMolecule::HorizontalBondOffset(std::uint32_t Atom, std::uint32_t Bond) const {
    constexpr double kNone = 1e9;
    if (Atom == 0 || Atom > nAtoms() || Bond == 0 || Bond > nBonds()) return kNone;
    const std::uint32_t a1 = FBond.GetAtomNumber(Bond, 1), a2 = FBond.GetAtomNumber(Bond, 2);
    if (a1 == Atom || a2 == Atom || a1 == 0 || a2 == 0 || a1 > nAtoms() || a2 > nAtoms()) return kNone;
    const double x1 = FAtom.GetXCoor(a1), y1 = FAtom.GetYCoor(a1), x2 = FAtom.GetXCoor(a2), y2 = FAtom.GetYCoor(a2);
    // Written as a negated comparison so that a coordinate that is not a number also ends here. A
    // level bond has no single crossing point, and dividing by its height would fail.
    if (!(std::abs(y2 - y1) >= 1e-8)) return kNone;
    const double x = FAtom.GetXCoor(Atom), y = FAtom.GetYCoor(Atom);
    // The bond counts as beside the atom a little beyond its ends too, by a tenth of its length.
    const double g = 0.1 * std::hypot(x2 - x1, y2 - y1);
    if (!(y > std::min(y1, y2) - g && y < std::max(y1, y2) + g)) return kNone;
    return x1 + (y - y1) * (x2 - x1) / (y2 - y1) - x;
}

bool TDrawMolecule::HydrogensOnRight(std::uint32_t AtomN) const {
    const double u = LabelSide(AtomN);
    // A clear preference from LabelSide settles it: positive means right. Only values within 0.1
    // of zero go on to the search over all bonds.
    if (std::abs(u) >= 0.1) return u > 0;
    // Nothing to tell from the neighbours: the nearest bond beside the atom decides.
    double nearest = 100000;
    std::uint32_t chosen = 0;
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        const double offset = std::abs(HorizontalBondOffset(AtomN, b));
        if (offset < nearest) {
            nearest = offset;
            chosen = b;
        }
    }
    return chosen == 0 || HorizontalBondOffset(AtomN, chosen) < 0;
}

// One bond as LayBond lays it out: its ends, its direction, and the measures of the bonds around
// it that decide where its lines end.
struct TDrawMolecule::LaidBond {
    const TDrawMolecule& molecule;
    const BondLayout& layout;
    std::uint32_t number = 0, a1 = 0, a2 = 0;
    PlanePoint p1, p2;
    double L = 0;  // length
    PlanePoint u;  // unit vector from p1 to p2
    int type = 0;
    bool inRing = false;
    double d = 0;     // half the spacing of its parallel lines
    double span = 0;  // between the atoms, when p1 and p2 stop at labels: a wedge's width follows it

    // A size of 0 stands for a bond outside any ring, and an index the centres do not hold is
    // treated the same way. The layout takes any other value as ring membership.
    int ringSize(std::uint32_t b) const { return layout.centers->IsValidIndex(b) ? layout.centers->getCSize(b) : 0; }
    double spacingOf(std::uint32_t b) const {
        if (ringSize(b) != 0) return layout.ringSpacing;
        return molecule.FBond.GetBondType(b) == kTripleBond ? layout.tripleSpacing : layout.otherSpacing;
    }
    // Half the spacing of bond b's lines; clamped to the molecule's line distances when asked.
    double distanceOf(std::uint32_t b, bool clamped) const {
        const double U = layout.unitsPerInch;
        const double S = spacingOf(b);
        // A positive spacing is a percentage of the average bond length and is halved here: an
        // average of 200 and a spacing of 12 give 12. A zero or negative one is a length in inches
        // and counts as the half already: -0.05 at 254 units to the inch gives 12.7.
        double result = S > 0 ? layout.average * std::abs(S) / 100 / 2 : std::abs(S) * U;
        // The limits are full line distances, hence the halves. The upper one is raised to at
        // least the lower, since std::clamp requires its bounds in order.
        if (clamped)
            result = std::clamp(result, molecule.FMinLineDistance * U / 2,
                                std::max(molecule.FMinLineDistance, molecule.FMaxLineDistance) * U / 2);
        return result;
    }
    // The bonds at an end atom other than this one.
    std::vector<std::uint32_t> otherBonds(std::uint32_t atom) const {
        std::vector<std::uint32_t> result;
        if (atom < layout.bondsAt.size())
            for (std::uint32_t b : layout.bondsAt[atom])
                if (b != number) result.push_back(b);
        return result;
    }
    double sineTo(std::uint32_t b) const {
        const double c = molecule.BondDirectionCosine(number, b);
        // Rounding can take the cosine slightly past 1; the absolute value keeps the square root
        // from getting a negative number. The result has no sign, so it tells how far from
        // parallel two bonds are but not to which side they turn.
        return std::sqrt(std::abs(1 - c * c));
    }
    // Does not check the atom numbers. It is meant for bonds taken from otherBonds, whose lists
    // hold only bonds with two valid atoms.
    Segment lineOf(std::uint32_t b) const {
        const core::TAtomArray& atoms = molecule.FAtom;
        const std::uint32_t e1 = molecule.FBond.GetAtomNumber(b, 1), e2 = molecule.FBond.GetAtomNumber(b, 2);
        return Segment{{atoms.GetXCoor(e1), atoms.GetYCoor(e1)}, {atoms.GetXCoor(e2), atoms.GetYCoor(e2)}};
    }
};

void TDrawMolecule::LayBond(std::uint32_t BondN, const BondLayout& layout, BondInk& ink) const {
    if (BondN == 0 || BondN > nBonds() || layout.centers == nullptr) return;
    const std::uint32_t a1 = FBond.GetAtomNumber(BondN, 1), a2 = FBond.GetAtomNumber(BondN, 2);
    if (a1 == 0 || a2 == 0 || a1 > nAtoms() || a2 > nAtoms()) return;
    const PlanePoint p1{FAtom.GetXCoor(a1), FAtom.GetYCoor(a1)}, p2{FAtom.GetXCoor(a2), FAtom.GetYCoor(a2)};
    const double L = lengthOf(p2 - p1);
    // A bond of no length (or one that cannot be placed) has no direction to draw along.
    if (!finite(p1) || !finite(p2) || !(L > 0) || !std::isfinite(L)) return;
    LaidBond bond{*this, layout, BondN, a1, a2, p1, p2, L, (1 / L) * (p2 - p1)};
    bond.type = FBond.GetBondType(BondN);
    bond.inRing = bond.ringSize(BondN) != 0;
    bond.d = bond.distanceOf(BondN, true);
    bond.span = L;

    const LabelBoxes* label1 = labelAt(layout, a1);
    const LabelBoxes* label2 = labelAt(layout, a2);
    ClippedInk clipped(ink, p1, p2, label1, label2);
    // Single and multiple bonds are laid out right up to the atoms and then cut at the labels, so
    // their joins do not depend on the label size. The detour is skipped when neither atom has a
    // label.
    BondInk& lines = label1 != nullptr || label2 != nullptr ? clipped : ink;
    switch (bond.type) {
        case kSingleBond:
        case kCoordinationBond:
        case kAnyBond: LaySingleBond(bond, lines); break;
        case kDoubleBond:
        case kTripleBond:
        case kAromaticBond:
        case kSingleOrDoubleBond:
        case kDoubleOrAromaticBond:
            // A triple bond in a ring is drawn with parallel lines as well, because the ring
            // layout adds only one inner line.
            if (!bond.inRing || bond.type == kTripleBond) LayMultipleBond(bond, lines);
            else LayRingMultipleBond(bond, lines);
            break;
        case kWedgeUp:
        case kWedgeDown:
        case kEitherBond: {
            // A wedge, a hash or a zigzag is laid out anew between the labels' edges.
            const auto visible = outsideLabels(p1, p2, label1, label2);
            if (!visible) break;
            // Only the ends and the length change. The unit vector still holds, since the visible
            // part lies along the same bond, and span keeps the full length so that a label does
            // not make a wedge narrower.
            bond.p1 = visible->first;
            bond.p2 = visible->second;
            bond.L = lengthOf(bond.p2 - bond.p1);
            if (!(bond.L > 0)) break;
            if (bond.type == kWedgeUp) LaySolidWedge(bond, ink);
            else if (bond.type == kWedgeDown) LayHashedWedge(bond, ink);
            else LayEitherBond(bond, ink);
            break;
        }
        default: break;
    }

    const int stereo = FBond.GetStereo(BondN);
    // The mark goes to the middle between the atoms, not of the visible part, and through the
    // uncut ink. Any stereo value other than 1 and 2 shows as a question mark.
    if (stereo != 0 && FIOPT3 == core::st_Symbol) ink.stereoMark(0.5 * (p1 + p2), stereo == 1 ? "E" : stereo == 2 ? "Z" : "?");
}

void TDrawMolecule::LaySingleBond(const LaidBond& bond, BondInk& ink) const {
    PlanePoint q1 = bond.p1, q2 = bond.p2;
    if (!bond.inRing) {
        // Single bonds reach the outer lines of a neighbouring double bond.
        for (const int end : {1, 2}) {
            const std::uint32_t atom = end == 1 ? bond.a1 : bond.a2;
            const std::vector<std::uint32_t> others = bond.otherBonds(atom);
            // Both counts are tested because they have different sources: the atom's stored number
            // of neighbours and the bond list, which leaves out malformed bonds. At a branched
            // atom the line stops at the atom.
            if (FAtom.GetNB(atom) != 2 || others.size() != 1) continue;
            const std::uint32_t b = others[0];
            const int otherType = FBond.GetBondType(b);
            // A range test on the bond codes, so it depends on their numeric order. A new code
            // placed between these two would be treated as a double bond here.
            if (otherType < kDoubleBond || otherType > kSingleOrDoubleBond) continue;
            const double s = bond.sineTo(b);
            // A sine of 0.3 is an angle of about 17 degrees. Below it the bonds are nearly in
            // line, and the division that follows would lengthen the line by more than three times
            // the spacing.
            if (!(s > 0.3)) continue;
            // The distance along this bond to a line lying beside the neighbour's axis. With a
            // half spacing of 6 and bonds at 120 degrees the sine is 0.87 and the line grows by
            // 6.9.
            const double push = bond.distanceOf(b, end == 1) / s;
            if (end == 1) q1 = q1 - push * bond.u;
            else q2 = q2 + push * bond.u;
        }
    }
    if (bond.type == kSingleBond) ink.solid(q1, q2);
    else if (bond.type == kCoordinationBond) ink.dotted(q1, q2);
    else ink.dashed(q1, q2);
}

// Two or three lines side by side, each end joined to the lines of the neighbouring bonds.
void TDrawMolecule::LayMultipleBond(const LaidBond& bond, BondInk& ink) const {
    const int type = bond.type;
    const PlanePoint n{bond.u.y, -bond.u.x};
    // A and B lie at distance d on either side of the bond. The axis is joined along with them but
    // drawn only for a triple bond.
    Segment A{bond.p1 + bond.d * n, bond.p2 + bond.d * n}, B{bond.p1 - bond.d * n, bond.p2 - bond.d * n}, axis{bond.p1, bond.p2};
    for (const int end : {1, 2}) {
        const std::uint32_t atom = end == 1 ? bond.a1 : bond.a2;
        auto endOf = [end](Segment& s) -> PlanePoint& { return end == 1 ? s.from : s.to; };
        const std::vector<std::uint32_t> others = bond.otherBonds(atom);
        const int neighbours = FAtom.GetNB(atom);
        if (neighbours == 2 && others.size() == 1) {
            if (!(bond.sineTo(others[0]) > 0.3)) continue;
            const Segment other = bond.lineOf(others[0]);
            // With a single neighbour each line is cut or lengthened until it meets the
            // neighbour's axis. On the inside of the bend it gets shorter, on the outside longer,
            // so the ends stay flush.
            endOf(A) = intersection(A, other);
            endOf(B) = intersection(B, other);
            endOf(axis) = intersection(axis, other);
        } else if (neighbours == 3 && others.size() == 2) {
            // At a branching atom each neighbour moves only the line on its own side. Its axis is
            // crossed with A first, and a crossing within the neighbour's length shows that it
            // lies on that side; otherwise B is tried. The middle line still ends at the atom.
            for (const std::uint32_t b : others) {
                if (!(bond.sineTo(b) > 0.3)) continue;
                const Segment other = bond.lineOf(b);
                const PlanePoint onA = intersection(other, A);
                if (withinBox(onA, other)) {
                    endOf(A) = onA;
                    continue;
                }
                const PlanePoint onB = intersection(other, B);
                if (withinBox(onB, other)) endOf(B) = onB;
            }
        }
    }
    // The two side lines tell the types apart: both dashed for single or double, only B dashed for
    // aromatic, both solid for the rest.
    if (type == kSingleOrDoubleBond) ink.dashed(A.from, A.to);
    else ink.solid(A.from, A.to);
    if (type == kAromaticBond || type == kSingleOrDoubleBond) ink.dashed(B.from, B.to);
    else ink.solid(B.from, B.to);
    if (type == kTripleBond) ink.solid(axis.from, axis.to);
}

// A multiple bond of a ring: the bond itself, and an inner line, the bond scaled towards the centre
// of its ring.
void TDrawMolecule::LayRingMultipleBond(const LaidBond& bond, BondInk& ink) const {
    const int type = bond.type;
    const PlanePoint p1 = bond.p1, p2 = bond.p2;
    const double U = bond.layout.unitsPerInch;
    if (type == kSingleOrDoubleBond) ink.dashed(p1, p2);
    else ink.solid(p1, p2);
    const PlanePoint c{bond.layout.centers->GetCX(bond.number), bond.layout.centers->GetCY(bond.number)};
    // Both ends are taken relative to the ring centre and scaled by the same k, which keeps the
    // inner line parallel to the bond and shortens it to k times its length.
    const PlanePoint q1 = p1 - c, q2 = p2 - c;
    const double reach = lengthOf(q1);
    if (!(reach > 0) || !finite(c)) return;
    const double S = bond.layout.ringSpacing;
    double k;
    if (S > 0) {
        // A percentage of the way to the centre: a spacing of 12 gives k = 0.88.
        k = 1 - std::abs(S) / 100;
    } else {
        // Here the spacing is in inches. Delta is the distance of the centre from the bond's line,
        // so a spacing of -0.05 at 254 units to the inch is 25.4 units, and with delta at 173 k
        // becomes about 0.85. A spacing of 0 leaves k at 0, to be raised by the limits below.
        k = 2 * U * std::abs(S);
        if (S < 0) {
            const double delta = std::abs(q1.x * q2.y - q2.x * q1.y) / bond.L;
            if (!(delta > 0)) return;
            k = 1 - k / delta;
        }
    }
    // The shift is measured from the first atom towards the centre and held between the line
    // distances. Both tests use the same shift, and as the upper limit is not below the lower one,
    // at most one applies.
    const double shift = (1 - k) * reach;
    const double least = FMinLineDistance * U, most = std::max(FMinLineDistance, FMaxLineDistance) * U;
    if (shift < least) k = 1 - least / reach;
    if (shift > most) k = 1 - most / reach;
    // Last bounds on k. The inner line comes no nearer the centre than halfway, and a k above 1,
    // which would put it outside the ring, is replaced by 0.9.
    if (k < 0.5) k = 0.5;
    if (k > 1) k = 0.9;
    const PlanePoint i1 = c + k * q1, i2 = c + k * q2;
    if (type == kAromaticBond || type == kSingleOrDoubleBond) ink.dashed(i1, i2);
    else ink.solid(i1, i2);
}

void TDrawMolecule::LaySolidWedge(const LaidBond& bond, BondInk& ink) const {
    const PlanePoint p1 = bond.p1, p2 = bond.p2;
    const double half = FSAngle * bond.span / 120;
    // The broad end is spread along x or y, not square to the bond: a bond at least as high as it
    // is wide widens sideways, any other up and down. The point is at the first atom. With FSAngle
    // 8 and a span of 150, half is 10 and the end is 20 wide.
    const PlanePoint w = std::abs(p1.x - p2.x) <= std::abs(p1.y - p2.y) ? PlanePoint{half, 0} : PlanePoint{0, half};
    ink.wedge({p1, p2 - w, p2 + w});
}

// Strokes across the bond, widening from its first atom.
void TDrawMolecule::LayHashedWedge(const LaidBond& bond, BondInk& ink) const {
    const double L = bond.L;
    const PlanePoint u = bond.u;
    double t = bond.layout.hashStep > 0 ? bond.layout.hashStep : 1;
    double n = std::trunc(L / t);
    // A short bond still gets five steps, spread evenly over its length. Otherwise the layout's
    // step is kept: a length of 200 with a step of 12.7 gives 15 steps, thus 16 strokes counting
    // the one of no length at the first atom.
    if (n < 5) {
        n = 5;
        t = L / 5;
    }
    n = std::min(n, kMostStrokes);
    const PlanePoint across{-u.y, u.x};
    for (int i = 0; i <= static_cast<int>(n); ++i) {
        const PlanePoint at = bond.p1 + (i * t) * u;
        // Grows in proportion to i. With a step of 12.7, FSAngle 8, a span of 150 and 254 units to
        // the inch, the last stroke reaches 15 to each side.
        const double half = (i * t / n) * FSAngle * bond.span / bond.layout.unitsPerInch / 4;
        ink.solid(at - half * across, at + half * across);
    }
}

// The zigzag of an either bond.
void TDrawMolecule::LayEitherBond(const LaidBond& bond, BondInk& ink) const {
    const double L = bond.L;
    const PlanePoint p1 = bond.p1, p2 = bond.p2, u = bond.u;
    // The zigzag's step is bounded below, so that no setting makes it endless.
    const double step = std::max(FSor * bond.layout.unitsPerInch / 2, 0.5);
    double n = std::isfinite(step) ? std::min(std::trunc(L / step), kMostStrokes) : 2;
    // The number of steps must be even, because each inner stroke covers two of them. An odd count
    // is raised by one and 0 becomes 2.
    if (static_cast<long long>(n) % 2 == 1) n += 1;
    if (n == 0) n = 2;
    const double a = L / n;
    const auto s = static_cast<float>(2 * a);
    const int half = static_cast<int>(n) / 2;
    const PlanePoint p0 = p1 - a * u, m{-u.y, u.x};
    double amplitude = a;
    // With only two steps there is no room for an inner stroke, so a plain line is drawn.
    if (half < 2) {
        ink.solid(p1, p2);
        return;
    }
    // For a length of 100 and 8 steps, a is 12.5 and the corners lie at 12.5, 37.5, 62.5 and 87.5,
    // on alternating sides. Flipping the amplitude after each stroke makes the next one start
    // where the last ended. The first and last turns add the short strokes to the atoms.
    for (int i = 1; i <= half - 1; ++i) {
        const PlanePoint from = p0 + (i * double(s)) * u + amplitude * m;
        const PlanePoint to = p0 + ((i + 1) * double(s)) * u - amplitude * m;
        ink.solid(from, to);
        if (i == 1) ink.solid(p1, from);
        if (i == half - 1) ink.solid(p2, to);
        amplitude = -amplitude;
    }
}

void TDrawMolecule::MetafileSolidLine(Canvas& Canvas, double X1, double Y1, double X2, double Y2) {
    for (const double v : {X1, Y1, X2, Y2})
        if (!(std::abs(v) <= kLargestPosition)) return;
    const platform::Pen before = Canvas.pen();
    platform::Pen pen = before;
    // The line width is held in inches: 0.01 comes to 2.54 units before rounding. The cap of 1000
    // is applied before the conversion to int, and a negative width becomes 0.
    pen.width = std::max(0, platform::roundClamped<int>(std::min(FLineWidth * platform::kPrintUnitsPerInch, 1000.0)));
    Canvas.setPen(pen);
    DrawSnappedLine(Canvas, X1, Y1, X2, Y2);
    Canvas.setPen(before);
}

void TDrawMolecule::MetafileDottedLine(Canvas& Canvas, double X1, double Y1, double X2, double Y2) {
    // The dot radius is one unit more than the line width and at least 3, which also keeps the
    // spacing in dotCentres above zero. Dots take the canvas's current pen and brush, so the
    // caller must have set them.
    const double e = std::max(FLineWidth * platform::kPrintUnitsPerInch + 1, 3.0);
    const int r = platform::roundClamped<int>(e);
    for (const PlanePoint p : dotCentres({X1, Y1}, {X2, Y2}, e))
        if (const auto centre = rounded(p)) Canvas.ellipse({centre->x - r, centre->y - r, centre->x + r, centre->y + r});
}

void TDrawMolecule::MetafileDashedLine(Canvas& Canvas, double X1, double Y1, double X2, double Y2) {
    // A negative line width would make the dashes go backwards for ever: half a dash is at least 1.
    const double p = std::max(FLineWidth * platform::kPrintUnitsPerInch / 2 + 1, 1.0);
    const int r = platform::roundClamped<int>(p);
    const PlanePoint a{X1, Y1}, b{X2, Y2};
    // Two equal points make this division meaningless, but dashes returns nothing for such a line
    // and the vectors then go unused.
    const PlanePoint u = (1 / lengthOf(b - a)) * (b - a), n{-u.y, u.x};
    for (const Dash& dash : dashes(a, b, p)) {
        // Each dash is a bar reaching p to either side of the line, with a disc at both tips to
        // round it off. If a corner cannot be rounded, the whole dash is skipped.
        const auto c1 = rounded(dash.start + p * n), c2 = rounded(dash.end + p * n), c3 = rounded(dash.end - p * n),
                   c4 = rounded(dash.start - p * n);
        if (!c1 || !c2 || !c3 || !c4) continue;
        const std::array<Point, 4> quad{*c1, *c2, *c3, *c4};
        Canvas.polygon(quad);
        Canvas.polyline(quad);
        for (const PlanePoint tip : {dash.start, dash.end})
            if (const auto centre = rounded(tip)) Canvas.ellipse({centre->x - r, centre->y - r, centre->x + r, centre->y + r});
    }
}

void TDrawMolecule::MetafileText(int X, int Y, Canvas& Canvas, const std::string& Text) {
    if (Text.empty()) return;
    const platform::Size extent = Canvas.textExtent(Text);
    const platform::Pen penBefore = Canvas.pen();
    const platform::Brush brushBefore = Canvas.brush();
    // The box takes the page's background colour and a clear pen, so it hides the bonds under the
    // text without leaving a frame. X and Y are the top left corner. Anything drawn here earlier
    // is covered, which makes the order of calls matter.
    const platform::Color paper = toColor(FReferenceColor[kBackgroundColor]);
    Canvas.setPen(platform::Pen{paper, 1, platform::PenStyle::Clear});
    Canvas.setBrush(platform::Brush{paper});
    Canvas.rectangle({X, Y, X + extent.width, Y + extent.height});
    Canvas.setPen(penBefore);
    Canvas.setBrush(brushBefore);
    Canvas.textOut({X, Y}, Text);
}

void TDrawMolecule::MetafileBond(Canvas& Canvas, std::uint32_t BondN, const core::TCenter& Centers, double AverageBond) {
    // The layout, with its lists of bonds at atoms, is built anew for this one bond. For a whole
    // molecule MetafileSave builds it once and shares it.
    const BondLayout layout = metafileLayout(*this, Centers, AverageBond);
    CanvasInk ink(*this, Canvas, &TDrawMolecule::MetafileSolidLine, &TDrawMolecule::MetafileDottedLine,
                  &TDrawMolecule::MetafileDashedLine);
    LayBond(BondN, layout, ink);
}

void TDrawMolecule::MetafileAtomLabel(Canvas& Canvas, std::uint32_t AtomN, const std::vector<std::string>* AtomProperties) {
    if (AtomN == 0 || AtomN > nAtoms()) return;
    const core::TSingleAtom atom = FAtom.GetData(AtomN);
    if (atom.NA == 0) return;
    const auto position = DevicePoint(atom.RX, atom.RY);
    if (!position) return;
    const int X = position->x, Y = position->y;
    auto width = [&Canvas](const std::string& text) { return text.empty() ? 0 : Canvas.textExtent(text).width; };
    auto height = [&Canvas](const std::string& text) { return Canvas.textExtent(text).height; };
    auto scaled = [](int w, double f) { return platform::roundClamped<int>(w * f); };

    if (atom.NA == kGroupAtom && atom.GroupID != 0) {
        const double u = LabelSide(AtomN);
        // Half the width of an M puts the first or last letter over the atom. With the free side
        // on the right the name starts there and runs right; otherwise the library's other name
        // ends there. A group shows nothing else, hence the early return.
        const int wM = width("M") / 2, hM = height("M") / 2;
        if (u > 0) {
            MetafileText(X - wM, Y - hM, Canvas, core::GroupLibraryGetSingleName(atom.GroupID, 0));
        } else {
            const std::string reversed = core::GroupLibraryGetSingleName(atom.GroupID, 1);
            MetafileText(X + wM - width(reversed), Y - hM, Canvas, reversed);
        }
        return;
    }

    if ((atom.RL & kAttachmentBit) != 0) {
        const platform::Pen penBefore = Canvas.pen();
        const platform::Brush brushBefore = Canvas.brush();
        Canvas.setPen(platform::Pen{toColor(FReferenceColor[kForegroundColor]), penBefore.width, penBefore.style});
        Canvas.setBrush(platform::Brush{toColor(FReferenceColor[kForegroundColor])});
        double u = 0, v = 0;
        FreeDirection(AtomN, u, v);
        // The arrow is half an average bond long and points where the atom has room. It is drawn
        // before the name, whose box then covers its start.
        const double half = AverageBondLength() / 2;
        if (const auto head = DevicePoint(atom.RX + u * half, atom.RY + v * half))
            DrawArrowLine(Canvas, X, Y, head->x, head->y, 10);
        Canvas.setPen(penBefore);
        Canvas.setBrush(brushBefore);
    }

    const std::string name = LabelName(AtomN);
    if (FAtom.GetAtomName(AtomN).empty()) return;
    // Atoms count from 1 and the property list from 0. A list shorter than the molecule leaves the
    // remaining atoms without a property.
    const std::string property =
        AtomProperties != nullptr && AtomN - 1 < AtomProperties->size() ? (*AtomProperties)[AtomN - 1] : std::string();
    auto writeProperty = [&](double lift) {
        if (property.empty()) return;
        const platform::Font normal = Canvas.font();
        // The letter height is taken in the normal font, before the change, while the width below
        // is measured in the small one. Changing this order would shift the text off centre.
        const int letter = height(name.substr(0, 1));
        platform::Font small = normal;
        small.pixelSize = std::max(1, normal.pixelHeight() * 3 / 4);
        small.italic = true;
        Canvas.setFont(small);
        MetafileText(X - width(property) / 2, Y - platform::roundClamped<int>(letter * lift), Canvas, property);
        Canvas.setFont(normal);
    };

    if (CarbonUnlabelled(AtomN, true)) {
        writeProperty(1.0);
        return;
    }
    if (std::abs(X) > 30000 || std::abs(Y) > 30000) return;

    // The background box is wider than the text. Letters set one by one advance by 1.19 of their
    // width, so a name of several letters needs the larger factor: two letters of width 20 take
    // 43.8, and the box is 50.
    const double f = fCharSeparate && name.size() > 1 ? 1.25 : 1.2;
    const int q = scaled(width(name), f);
    const int r = height(name) / 2;
    int x0 = X - q / 2;
    {
        const platform::Pen penBefore = Canvas.pen();
        const platform::Brush brushBefore = Canvas.brush();
        const platform::Color paper = toColor(FReferenceColor[kBackgroundColor]);
        Canvas.setPen(platform::Pen{paper, 1, platform::PenStyle::Clear});
        Canvas.setBrush(platform::Brush{paper});
        Canvas.rectangle({x0, Y - r, x0 + q, Y + r});
        Canvas.setPen(penBefore);
        Canvas.setBrush(brushBefore);
    }
    if (fCharSeparate) {
        double x = x0;
        int previousWidth = 0;
        for (std::size_t i = 0; i < name.size(); ++i) {
            // One character at a time: a UTF-8 sequence stays whole.
            std::size_t next = i + 1;
            while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
            const std::string character = name.substr(i, next - i);
            // Advances by the width of the character before, which is 0 for the first. With widths
            // 20 and 10 the second starts 23.8 to the right of x0.
            x += 1.19 * previousWidth;
            MetafileText(platform::roundClamped<int>(x), Y - r, Canvas, character);
            previousWidth = width(character);
            i = next - 1;
        }
    } else {
        MetafileText(x0, Y - r, Canvas, name);
    }
    // From here on R is the right edge of what has been written and x0 the left edge. Each
    // addition starts at its edge and moves it on, so the order of the blocks below is the order
    // of reading.
    int R = x0 + q;

    if (FIOPT4) {
        const std::string number = std::to_string(AtomN);
        MetafileText(R, Y - r, Canvas, number);
        R += width(number);
    }

    const bool isCarbon = atom.NA == kCarbon;
    // With hs_On hydrogens appear at atoms with at most one neighbour and at everything but
    // carbon; with hs_Hetero only at atoms other than carbon. A carbon inside a chain shows none.
    const bool showHydrogens =
        (atom.NB <= 1 && FIOPT1 == core::hs_On) || (!isCarbon && (FIOPT1 == core::hs_On || FIOPT1 == core::hs_Hetero));
    if (showHydrogens) {
        // An atom that stands for a list of elements has no definite hydrogen count, so none is
        // written.
        const int n = (atom.Special & kAtomListBits) != 0 ? 0 : ImplicitHydrogens(AtomN);
        if (n > 0) {
            const std::string count = n == 1 ? std::string() : std::to_string(n);
            const bool toRight = HydrogensOnRight(AtomN);
            const int hydrogenWidth = scaled(width("H"), 1.2);
            if (toRight) {
                MetafileText(R, Y - r, Canvas, "H");
                R += hydrogenWidth;
                // Written from Y and not from Y - r, half a letter lower, as a subscript. For a
                // single hydrogen the count is empty and takes no width.
                MetafileText(R, Y, Canvas, count);
                R += scaled(width(count), 1.2);
            } else if (count.empty()) {
                // The H alone gets an extra gap of about one screen pixel, converted to print
                // units.
                x0 -= hydrogenWidth +
                      static_cast<int>(platform::kPrintUnitsPerInch) / static_cast<int>(platform::kScreenPixelsPerInch);
                MetafileText(x0, Y - r, Canvas, "H");
            } else {
                // On the left the pieces are placed from the name outwards, the count first and
                // then the H, so that the result still reads H before its count.
                x0 -= scaled(width(count), 1.2);
                MetafileText(x0, Y, Canvas, count);
                x0 -= hydrogenWidth;
                MetafileText(x0, Y - r, Canvas, "H");
            }
        }
        R += 1;
    }

    if (atom.IZ != 0 && atom.IZ != kNoIsotope) {
        const std::string mass = std::to_string(platform::roundClamped<int>(FAtom.GetAtomMass(AtomN)));
        // Set left of x0, which hydrogens on that side have already moved. A top at Y - 2r lies
        // half a letter above the name, as a superscript.
        MetafileText(x0 - width(mass), Y - 2 * r, Canvas, mass);
    }
    // The mark appears only for a valency that differs from the element's usual one. Where
    // hydrogens are being shown, atoms other than carbon do without it.
    if (core::TAtomArray::ValencyOfAtom(atom.NA) != atom.NV && (FIOPT1 == core::hs_Off || isCarbon)) {
        // Valencies past the table are shown as the last mark; the model keeps its own value.
        const std::string mark = kValencyMarks[std::min<std::size_t>(atom.NV, kValencyMarks.size() - 1)];
        MetafileText(R, Y - 2 * r, Canvas, mark);
        R += width(mark);
    }
    if (atom.NC != 0 && std::abs(int{atom.NC}) < 10) {
        const std::string charge = chargeText(atom.NC);
        MetafileText(R, Y - 2 * r, Canvas, charge);
        R += scaled(width(charge), 1.2);
    }
    if (atom.AStereo >= 1 && atom.AStereo <= 3) {
        MetafileText(R, Y - r, Canvas, atom.AStereo == 1 ? "(R)" : atom.AStereo == 2 ? "(S)" : "(?)");
    }
    writeProperty(1.5);
}

void TDrawMolecule::MetafileSave(Canvas& Canvas, double X1, double Y1, double X2, double Y2,
                                 const std::vector<std::string>* AtomProperties, int RecommendedFontHeight, bool IsTransparent,
                                 double recommendedBondLengthPix) {
    if (nAtoms() == 0) return;
    X2 = std::min(X2, kLargestPage);
    Y2 = std::min(Y2, kLargestPage);
    X1 = std::max(X1, 0.0);
    Y1 = std::max(Y1, 0.0);
    // The negated comparisons turn away an empty page and also one whose size is not a number.
    // Nothing has been changed at this point, so there is nothing to put back.
    if (!(X2 > X1) || !(Y2 > Y1)) return;
    const double W = X2 - X1, H = Y2 - Y1;

    // Everything the drawing changes is put back, however the drawing ends.
    const std::array<double, 6> drawingDoubles{FLineWidth, FCenterRatio, FCenterRatio1, FCenterRatio2, FSAngle, FSor};
    const int scaledHeight = FStructureLogFont.height, nominalHeight = FFontHeight;
    // A copy of the whole molecule, taken before RectResize fits the drawing to the page in
    // metafile units. The restore step copies it back.
    core::TSimpleMolecule model;
    model.MoleculeCopy(this);
    const platform::Pen penBefore = Canvas.pen();
    const platform::Brush brushBefore = Canvas.brush();
    const platform::Font fontBefore = Canvas.font();
    const platform::PenMode modeBefore = Canvas.penMode();
    auto restore = [&] {
        FPixPerInch = static_cast<int>(platform::kScreenPixelsPerInch);
        fCharSeparate = false;
        FStructureLogFont.height = scaledHeight;
        FFontHeight = nominalHeight;
        FLineWidth = drawingDoubles[0];
        FCenterRatio = drawingDoubles[1];
        FCenterRatio1 = drawingDoubles[2];
        FCenterRatio2 = drawingDoubles[3];
        FSAngle = drawingDoubles[4];
        FSor = drawingDoubles[5];
        MoleculeCopy(&model);
        Canvas.setPen(penBefore);
        Canvas.setBrush(brushBefore);
        Canvas.setFont(fontBefore);
        Canvas.setPenMode(modeBefore);
    };
    // Armed before the first change below, so it also runs when something throws. Any new setting
    // changed further down must be saved above and added to restore.
    const platform::ScopeExit putBack(restore);

    FPixPerInch = static_cast<int>(platform::kPrintUnitsPerInch);
    double mx = 0, my = 0;
    if (fAddMargins) {
        // The fewer the bonds, the wider the side margins: on a page 10 inches wide, two bonds
        // leave 2.5 inches on each side and seven leave 1.5.
        mx = (nBonds() <= 2 ? 0.25 : nBonds() <= 6 ? 0.2 : 0.15) * W;
        my = 0.1 * H;
    } else {
        // Without margins only the left and top edges move in, by a tenth of the page. X1 and Y1
        // themselves change, so the white background further down starts there too.
        X1 += 0.1 * W;
        Y1 += 0.1 * H;
    }
    double left = (X1 + mx) * platform::kPrintUnitsPerInch, top = (Y1 + my) * platform::kPrintUnitsPerInch;
    double right = (X2 - mx) * platform::kPrintUnitsPerInch, bottom = (Y2 - my) * platform::kPrintUnitsPerInch;

    FFontHeight = RecommendedFontHeight;
    double h = RectResize(left, top, right, bottom, true);
    const double limit = recommendedBondLengthPix > 0
                             ? recommendedBondLengthPix * platform::kPrintUnitsPerInch / platform::kScreenPixelsPerInch
                             : FMaxBondLength * platform::kPrintUnitsPerInch;
    double average = nBonds() > 0 ? AverageBondLength() : 0;
    if (average > limit && limit > 0) {
        // Shrinks the target rectangle about its centre so that the average bond comes down to the
        // limit. With an average of 300 and a limit of 200, edges at 0 and 900 move to 150 and
        // 750. The fit is then repeated from the same font height, and the average is measured
        // again.
        const double k = limit / average;
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        left = cx - (cx - left) * k;
        right = cx + (right - cx) * k;
        top = cy - (cy - top) * k;
        bottom = cy + (bottom - cy) * k;
        FFontHeight = RecommendedFontHeight;
        h = RectResize(left, top, right, bottom, true);
        average = AverageBondLength();
    }

    platform::Font font = fontOf(FStructureLogFont);
    // A font height of 0 stands for the usual 12 pixels of the screen, at this resolution.
    int height = RecommendedFontHeight != 0
                     ? RecommendedFontHeight
                     : -platform::roundClamped<int>(12 * platform::kPrintUnitsPerInch / platform::kScreenPixelsPerInch);
    if (FIsFontScale) {
        // The height from the fit may not be finite, for which the recommended one steps in. The
        // bound of 400 also keeps the arithmetic that follows in range.
        h = std::clamp(std::isfinite(h) ? h : double(height), -400.0, 400.0);
        height = platform::roundClamped<int>(h);
        const double points = std::abs(height) * 72.0 / platform::kScreenPixelsPerInch;
        const double least =
            platform::roundClamped<int>(FMinFontSize * platform::kPrintUnitsPerInch * 0.8 / platform::kScreenPixelsPerInch);
        const double most = std::min(
            400, platform::roundClamped<int>(FMaxFontSize * platform::kPrintUnitsPerInch * 0.8 / platform::kScreenPixelsPerInch));
        // The smallest size is limited by the largest, so that contradictory settings still give
        // std::clamp its bounds in order. The sign is set aside for the comparison and put back
        // afterwards.
        const double bounded = std::clamp(points, std::min(least, most), most);
        height = (height < 0 ? -1 : 1) * platform::roundClamped<int>(bounded * platform::kScreenPixelsPerInch / 72.0);
    }
    font.pixelSize = std::max(1, std::abs(height));
    font.color = toColor(FReferenceColor[kForegroundColor]);
    Canvas.setFont(font);

    // Holds room for at least one entry even when the molecule has no bonds. The centres are
    // calculated only after the last fit, because the inner ring lines use them together with the
    // fitted coordinates.
    core::TCenter centers(std::max<std::uint32_t>(nBonds(), 1));
    CalculateRingCenters(centers);

    Canvas.setPenMode(platform::PenMode::Copy);
    Canvas.setBrush(platform::Brush{platform::kWhite});
    const int penWidth = std::max(0, platform::roundClamped<int>(std::min(FLineWidth * platform::kPrintUnitsPerInch, 1000.0)));
    if (!IsTransparent) {
        Canvas.setPen(platform::Pen{platform::kWhite, 1, platform::PenStyle::Clear});
        const auto fill = [&](double v, double shift) {
            return platform::roundClamped<int>(v * platform::kPrintUnitsPerInch + shift);
        };
        // The white ground is inset by the pen width on all four sides.
        Canvas.rectangle({fill(X1, penWidth), fill(Y1, penWidth), fill(X2, -penWidth), fill(Y2, -penWidth)});
    }
    Canvas.setBrush(platform::Brush{platform::kBlack});
    Canvas.setPen(platform::Pen{platform::kBlack, penWidth, platform::PenStyle::Solid});
    // The labels are measured with the same font and the same separate letters as they are drawn
    // with below. Otherwise the bonds would be cut at boxes of another size than the visible
    // labels.
    fCharSeparate = true;
    MeasureLabels(Canvas, true);
    fCharSeparate = false;
    const platform::ScopeExit forgetLabels([this] { fLabelBoxes.clear(); });
    BondLayout layout = metafileLayout(*this, centers, average);
    // The layout points at the member itself, so the boxes must stay unchanged until the last bond
    // is drawn. They are cleared when the function ends.
    layout.labels = &fLabelBoxes;
    CanvasInk ink(*this, Canvas, &TDrawMolecule::MetafileSolidLine, &TDrawMolecule::MetafileDottedLine,
                  &TDrawMolecule::MetafileDashedLine);
    // Bonds come before labels: the opaque boxes of the labels then cover any line that still
    // reaches into them.
    for (std::uint32_t b = 1; b <= nBonds(); ++b) LayBond(b, layout, ink);

    Canvas.setBrush(platform::Brush{toColor(FReferenceColor[kBackgroundColor])});
    fCharSeparate = true;
    for (std::uint32_t a = 1; a <= nAtoms(); ++a) MetafileAtomLabel(Canvas, a, AtomProperties);
    fCharSeparate = false;
    for (std::uint32_t k = 1; k <= FBrackets.MaxIndex(); ++k) DrawBracket(k, Canvas);
}

}  // namespace geometry
