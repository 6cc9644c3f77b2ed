// Where bonds stop: the boxes that atom labels cover, measured before the bonds are drawn.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/drawing/bond_layout.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace geometry {

platform::Rect letterBox(platform::Point topLeft, platform::Size extent) {
    // The letters fill the cell from about 15% below its top (the leading) to about 18% above
    // its bottom (the descent).
    const int above = platform::roundClamped<int>(extent.height * 0.15);
    const int below = platform::roundClamped<int>(extent.height * 0.18);
    return {topLeft.x, topLeft.y + above, topLeft.x + extent.width, topLeft.y + extent.height - below};
}

double labelGap(int letterHeight) { return std::max(1.0, letterHeight / 10.0); }

void TextBoxCanvas::textOut(platform::Point topLeft, std::string_view text) {
    if (text.empty()) return;
    boxes_.push_back(letterBox(topLeft, textExtent(text)));
}

platform::Size TextBoxCanvas::textExtent(std::string_view text) {
    const platform::Font before = measurer_.font();
    measurer_.setFont(font());
    const platform::Size extent = measurer_.textExtent(text);
    measurer_.setFont(before);
    return extent;
}

namespace {
// The stretch of the line a + t (b - a) that lies in the box: tEnter > tExit when it misses.
std::pair<double, double> crossing(PlanePoint a, PlanePoint b, const platform::Rect& box, double gap) {
    double tEnter = -std::numeric_limits<double>::infinity(), tExit = std::numeric_limits<double>::infinity();
    const double low[2] = {box.left - gap, box.top - gap}, high[2] = {box.right + gap, box.bottom + gap};
    const double from[2] = {a.x, a.y}, along[2] = {b.x - a.x, b.y - a.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(along[axis]) < 1e-12) {
            if (from[axis] < low[axis] || from[axis] > high[axis]) return {1, 0};
            continue;
        }
        double t1 = (low[axis] - from[axis]) / along[axis], t2 = (high[axis] - from[axis]) / along[axis];
        if (t1 > t2) std::swap(t1, t2);
        tEnter = std::max(tEnter, t1);
        tExit = std::min(tExit, t2);
    }
    return {tEnter, tExit};
}
}  // namespace

double leaveLabel(PlanePoint a, PlanePoint b, const LabelBoxes& label) {
    double leave = 0;
    if (!finite(a) || !finite(b)) return leave;
    for (const platform::Rect& box : label.boxes) {
        const auto [enter, exit] = crossing(a, b, box, label.gap);
        // A box met past the middle belongs to the drawing beyond, not to this end's label.
        if (enter <= exit && exit > 0 && enter < 0.5) leave = std::max(leave, exit);
    }
    return leave;
}

std::optional<std::pair<PlanePoint, PlanePoint>> outsideLabels(PlanePoint a, PlanePoint b, const LabelBoxes* atA,
                                                               const LabelBoxes* atB) {
    const double fromA = atA != nullptr ? leaveLabel(a, b, *atA) : 0;
    const double fromB = atB != nullptr ? leaveLabel(b, a, *atB) : 0;
    if (fromA + fromB >= 1) return std::nullopt;
    return std::pair{a + fromA * (b - a), b + fromB * (a - b)};
}

std::vector<std::pair<PlanePoint, PlanePoint>> piecesOutsideLabels(PlanePoint a, PlanePoint b,
                                                                   std::span<const LabelBoxes> labels) {
    if (!finite(a) || !finite(b)) return {};
    std::vector<std::pair<double, double>> covered;  // stretches of t in [0, 1] inside a box
    for (const LabelBoxes& label : labels) {
        if (label.boxes.empty()) continue;
        platform::Rect whole = label.boxes.front();
        for (const platform::Rect& box : label.boxes)
            whole = {std::min(whole.left, box.left), std::min(whole.top, box.top), std::max(whole.right, box.right),
                     std::max(whole.bottom, box.bottom)};
        const auto [enter, exit] = crossing(a, b, whole, label.gap);
        if (enter <= exit && exit > 0 && enter < 1) covered.emplace_back(std::max(enter, 0.0), std::min(exit, 1.0));
    }
    std::sort(covered.begin(), covered.end());
    std::vector<std::pair<PlanePoint, PlanePoint>> pieces;
    double from = 0;
    for (const auto& [enter, exit] : covered) {
        if (enter > from) pieces.emplace_back(a + from * (b - a), a + enter * (b - a));
        from = std::max(from, exit);
    }
    if (from < 1) pieces.emplace_back(a + from * (b - a), b);
    return pieces;
}

}  // namespace geometry

namespace geometry {

void TDrawMolecule::MeasureLabels(platform::Canvas& Canvas, bool forMetafile, const core::TListar* excluded) {
    fLabelBoxes.assign(nAtoms() + 1, LabelBoxes{});
    TextBoxCanvas measuring(Canvas);
    // In the label font, as the labels will be drawn, whatever font the canvas holds now.
    platform::Font font = forMetafile ? Canvas.font() : fontOf(FStructureLogFont);
    font.color = Canvas.font().color;
    measuring.setFont(font);
    const double gap = labelGap(measuring.textExtent("H").height);
    fMeasuringLabels = true;
    const platform::ScopeExit done([this] { fMeasuringLabels = false; });
    // Laying the labels out also widens the drawing's extents; the drawing sets them anew.
    const int extents[] = {FMinXDraw, FMaxXDraw, FMinYDraw, FMaxYDraw};
    for (std::uint32_t a = 1; a <= nAtoms(); ++a) {
        if (excluded != nullptr && excluded->IsValidIndex(a) && excluded->GetData(a) != 0) continue;
        const int code = FAtom.GetPeriodicPosition(a);
        if (code == 0 || CarbonUnlabelled(a, forMetafile) || (!forMetafile && fRedPoint > 0)) continue;
        measuring.clear();
        if (forMetafile) MetafileAtomLabel(measuring, a, nullptr);
        else AtomDraw(a, measuring);
        fLabelBoxes[a] = LabelBoxes{measuring.boxes(), gap};
    }
    FMinXDraw = extents[0], FMaxXDraw = extents[1], FMinYDraw = extents[2], FMaxYDraw = extents[3];
}

const LabelBoxes* TDrawMolecule::LabelOf(std::uint32_t AtomN) const {
    if (AtomN >= fLabelBoxes.size() || fLabelBoxes[AtomN].boxes.empty()) return nullptr;
    return &fLabelBoxes[AtomN];
}

}  // namespace geometry
