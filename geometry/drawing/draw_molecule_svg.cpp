// SVG text of a molecule: one path for the straight bond lines, elements for dots, dashes,
// wedges and arrow heads, and labels on white rectangles. Sizes are taken at 120 per inch.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/chem_codes.h"
#include "core/groups_library.h"
#include "core/text_fields.h"
#include "geometry/drawing/bond_layout.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/numeric.h"

namespace geometry {

using namespace core::chem;

namespace {
// Turns a molecule into lines of SVG that are appended to the caller's buffer. SVGSave fits the
// atoms' stored coordinates to the picture, writes the frame and asks SvgBody for the drawing,
// which reads those changed coordinates. SvgBody lays out the labels first, because each label
// records the boxes it covers and the bond layout then ends its lines at them; bonds reach the
// text through SvgInk. The text itself runs the other way, bonds first and labels last, so that
// the labels paint over the lines. Text is measured with the font family that SvgBody stores, so
// it must be set before a label is laid out.
constexpr double kUnitsPerInch = 120;
constexpr double kMarginX = 15, kMarginY = 10;
// Lies outside the counts of 1 to 100 that SvgAtomLabel draws, so this value with either sign
// writes no hydrogens.
constexpr int kNoHydrogens = 1000;
const char* const kWhite = "white";
const char* const kBlack = "black";
const char* const kLineEnd = "\r\n";

// A number in fixed notation with a point, whatever the locale; never NaN.
std::string number(double value, int decimals) {
    // The result of fixedDecimals is dereferenced without a test, so the value is first made
    // finite and held within a billion either way.
    if (!std::isfinite(value)) value = 0;
    return *core::fixedDecimals(std::clamp(value, -1e9, 1e9), decimals, core::ZeroSign::Kept);
}
std::string number1(double value) { return number(value, 1); }
std::string number2(double value) { return number(value, 2); }
std::string whole(double value) { return std::to_string(platform::roundClamped<int>(value)); }

// Text and attribute values with the five XML specials escaped.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Working byte by byte leaves UTF-8 text intact, since the bytes of a multibyte character
    // never equal one of these ASCII specials.
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string circle(PlanePoint centre, double radius) {
    return "<circle fill=\"black\" stroke=\"black\" stroke-width=\"1\" cx=\"" + number1(centre.x) + "\" cy=\"" +
           number1(centre.y) + "\" r=\"" + number2(radius) + "\" />";
}

// Corners are whole numbers when rounded is set, as for dashes and wedges, and keep one decimal
// otherwise, as for arrow heads.
template <std::size_t N> std::string polygon(const std::array<PlanePoint, N>& corners, bool rounded) {
    std::string points;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) points += "  ";
        points += rounded ? whole(corners[i].x) + "," + whole(corners[i].y) : number1(corners[i].x) + "," + number1(corners[i].y);
    }
    return "<polygon fill=\"black\" stroke=\"black\" stroke-width=\"1\" points=\"" + points + "\" />";
}

// Each segment starts with its own M, so lines that share the one path are not joined to each
// other.
void pathSegment(std::string& pathData, PlanePoint from, PlanePoint to) {
    pathData += " M " + number1(from.x) + " " + number1(from.y) + " L " + number1(to.x) + " " + number1(to.y);
}

// The bond geometry as SVG: straight lines into the one path, the rest as elements.
class SvgInk : public TDrawMolecule::BondInk {
public:
    // Holds references to the path text and the element list, so both must outlive this object. A
    // negative line width counts as zero.
    SvgInk(std::string& pathData, std::vector<std::string>& elements, double lineWidth)
        : pathData_(pathData), elements_(elements), lineWidth_(std::max(lineWidth, 0.0)) {}
    void solid(PlanePoint a, PlanePoint b) override {
        if (finite(a) && finite(b)) pathSegment(pathData_, a, b);
    }
    void dotted(PlanePoint a, PlanePoint b) override {
        // The same value is the circles' radius and the measure handed to dotCentres. A line width
        // of 0.01 gives 0.01 * 120 + 1 = 2.2.
        const double e = lineWidth_ * kUnitsPerInch + 1;
        for (const PlanePoint p : dotCentres(a, b, e)) elements_.push_back(circle(p, e));
    }
    void dashed(PlanePoint a, PlanePoint b) override {
        // Half the thickness of a dash: a line width of 0.02 gives 0.02 * 120 / 2 + 1 = 2.2, so
        // the dash is 4.4 across.
        const double p = lineWidth_ * kUnitsPerInch / 2 + 1;
        const double L = std::hypot(b.x - a.x, b.y - a.y);
        // u points along the bond and n is u turned by a right angle, so adding and subtracting p
        // * n gives the two long sides of a dash.
        const PlanePoint u = (1 / L) * (b - a), n{-u.y, u.x};
        for (const Dash& dash : dashes(a, b, p)) {
            elements_.push_back(polygon(
                std::array<PlanePoint, 4>{dash.start + p * n, dash.end + p * n, dash.end - p * n, dash.start - p * n}, true));
            elements_.push_back(circle(dash.start, p));
            elements_.push_back(circle(dash.end, p));
        }
    }
    // One corner that is not finite drops the whole wedge, because number would otherwise write
    // that coordinate as 0 and stretch the shape to the picture's edge.
    void wedge(const std::array<PlanePoint, 3>& corners) override {
        for (const PlanePoint& p : corners)
            if (!finite(p)) return;
        elements_.push_back(polygon(corners, true));
    }

private:
    std::string& pathData_;
    std::vector<std::string>& elements_;
    double lineWidth_;
};
}  // namespace

// Measures in the family last stored by SvgBody. With no measurer set the size is an estimate, so
// label widths and the places where bonds stop can differ between the two cases.
platform::Size TDrawMolecule::SvgTextExtent(const std::string& text, int fontHeight) {
    platform::Font font;
    font.name = fSVGFontFamilyName.empty() ? "Arial" : fSVGFontFamilyName;
    // The sign of the height is dropped and zero becomes 1, so the font has a positive pixel size.
    font.pixelSize = std::max(1, std::abs(fontHeight));
    if (fSvgMeasurer == nullptr) return platform::estimateTextExtent(font, text);
    fSvgMeasurer->setFont(font);
    return fSvgMeasurer->textExtent(text);
}

// The atoms' coordinates are scaled and shifted in place and not put back, so a caller that still
// needs the old ones must keep a copy.
void TDrawMolecule::SVGSave(std::vector<std::string>& outBuffer, const core::TVirtArray* bondLabel, const std::string& centerText,
                            int bmWidth, int bmHeight, int RecommendedFontHeight, std::string fontFamilyName,
                            double recommendedBondLengthPix, bool arrowDrawIsotope) {
    const double usableWidth = double(bmWidth) - 2 * kMarginX, usableHeight = double(bmHeight) - 2 * kMarginY;
    // Returns with the buffer untouched. The smallest picture drawn is 60 by 40: a width of 59
    // leaves 59 - 30 = 29 and a height of 39 leaves 39 - 20 = 19, and both are refused.
    if (nAtoms() == 0 || usableWidth <= 29 || usableHeight <= 19) return;
    const int fontHeight = RecommendedFontHeight == 0 ? 16 : RecommendedFontHeight;
    if (fontFamilyName.empty()) fontFamilyName = "Arial";
    // Written as a negated comparison so that NaN is caught too; infinity needs the second test.
    if (!(recommendedBondLengthPix > 0) || !std::isfinite(recommendedBondLengthPix)) recommendedBondLengthPix = 40;

    DefineConn();
    DetermineFormula();
    AllAboutCycles();

    const std::uint32_t n = nAtoms();
    // Without a usable bond length, half the average atom distance sets the scale. Zero afterwards
    // means that there is no length to scale by, as with a single atom.
    double average = nBonds() > 0 ? AverageBondLength() : 0;
    if (!(average > 0)) average = AverageAtomDistance() / 2;
    if (!std::isfinite(average)) average = 0;
    if (average > 0) {
        // With an average of 2 and a wanted length of 40 the factor is 20, so the average bond
        // comes out 40 long.
        const double factor = recommendedBondLengthPix / average;
        for (std::uint32_t a = 1; a <= n; ++a) {
            FAtom.SetXCoor(a, FAtom.GetXCoor(a) * factor);
            FAtom.SetYCoor(a, FAtom.GetYCoor(a) * factor);
        }
    }
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const double x = FAtom.GetXCoor(a), y = FAtom.GetYCoor(a);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The limits are still crossed when no atom had finite coordinates; zeros keep the sizes below
    // from becoming huge negative numbers.
    if (minX > maxX) minX = maxX = minY = maxY = 0;
    const double dx = maxX - minX, dy = maxY - minY;
    double scale = 1, shiftX, shiftY;
    // With no length to go by, atom 1 is put in the middle: for a width of 200 its x becomes 15 +
    // 170 / 2 = 100.
    if (average == 0) {
        shiftX = kMarginX + usableWidth / 2 - FAtom.GetXCoor(1);
        shiftY = kMarginY + usableHeight / 2 - FAtom.GetYCoor(1);
    } else if (dx <= usableWidth && dy <= usableHeight) {
        // Centres the drawing between the margins. A drawing 100 wide in a picture 200 wide starts
        // at 15 + (170 - 100) / 2 = 50 and ends at 150.
        shiftX = -minX + kMarginX + (usableWidth - dx) / 2;
        shiftY = -minY + kMarginY + (usableHeight - dy) / 2;
    } else {
        // Drawn at its natural size and scaled down as a whole; the margins are laid out in the
        // unscaled units, so that they keep their size in the picture.
        if (dy / usableHeight >= dx / usableWidth) {
            // The tighter direction sets the scale, which is above 1 here. A drawing 200 high in a
            // picture 120 high gives 200 / 100 = 2; its top margin of 10 * 2 = 20 units shrinks
            // back to 10.
            scale = dy / usableHeight;
            shiftX = -minX + (bmWidth * scale - dx) / 2;
            shiftY = -minY + kMarginY * scale;
        } else {
            scale = dx / usableWidth;
            shiftX = -minX + kMarginX * scale;
            shiftY = -minY + (bmHeight * scale - dy) / 2;
        }
    }
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetXCoor(a, FAtom.GetXCoor(a) + shiftX);
        FAtom.SetYCoor(a, FAtom.GetYCoor(a) + shiftY);
    }

    // Begins and ends inside a quoted value, so that it can follow width=" both in the svg element
    // and in the background rectangle.
    const std::string size = std::to_string(bmWidth) + "\" height=\"" + std::to_string(bmHeight);
    outBuffer.push_back("<svg width=\"" + size + "\" viewBox=\"0 0 " + std::to_string(bmWidth) + " " + std::to_string(bmHeight) +
                        "\"  xmlns=\"http://www.w3.org/2000/svg\" style=\"background-color:white\">");
    // The rectangles behind the labels carry no colours of their own, and without the rect rule
    // they would inherit the group's black fill. The text rule likewise cancels the group's
    // stroke, which would thicken the letters.
    outBuffer.push_back(std::string("<style type=\"text/css\"><![CDATA[ circle { stroke: ") + kWhite + "; fill: " + kWhite +
                        "; stroke-width: 1.0;} rect { stroke: " + kWhite + "; fill: " + kWhite +
                        "; stroke-width: 1.0;} text { stroke-width: 0; fill: " + kBlack + "} line { stroke: black;} ]]></style>");
    // The inverse of scale, so a scale of 2 is written as 0.50000. A drawing that fits gets no
    // transform.
    const std::string transform = scale != 1 ? "transform=\"scale(" + number(1 / scale, 5) + ")\"" : std::string();
    outBuffer.push_back("<g font-size=\"" + std::to_string(fontHeight) + "\" font-family=\"" + escaped(fontFamilyName) +
                        "\" stroke=\"black\" stroke-width=\"1\" fill=\"black\" " + transform + ">");
    outBuffer.push_back("<rect x=\"0\" y=\"0\" width=\"" + size + "\" />");
    // Must follow the shift above, since the body is written from the stored coordinates.
    outBuffer.push_back(SvgBody(arrowDrawIsotope, fontFamilyName, fontHeight));
    if (!centerText.empty())
        outBuffer.push_back("<text x=\"20\" y=\"" + std::to_string(bmHeight / 2) + "\">" + escaped(centerText) + "</text>");
    outBuffer.push_back("</g>");
    outBuffer.push_back("</svg>");
}

// One atom's label as SVG, its rectangles first and then the texts over them; its boxes go to
// boxes, so that the bonds stop at its letters. Empty for an atom drawn without a label.
std::string TDrawMolecule::SvgAtomLabel(std::uint32_t a, bool arrowDrawIsotope, int fontHeight, LabelBoxes& boxes) {
    const core::TSingleAtom atom = FAtom.GetData(a);
    if (atom.NA == 0 || !std::isfinite(atom.RX) || !std::isfinite(atom.RY)) return {};
    // Size of the mass number, charge and hydrogen count: a height of 16 gives 10.67, rounded to
    // 11.
    const int small = platform::roundClamped<int>(fontHeight * 2.0 / 3.0);
    const bool isotope = atom.IZ != 0 && atom.IZ != kNoIsotope;
    // Zero means that no mass number is written, either because the atom has no isotope mark or
    // because SvgIsotopeArrows shows it instead.
    const int mass =
        isotope && !arrowDrawIsotope ? platform::roundClamped<int>(core::TAtomArray::MassOfAtom(atom.NA) + atom.IZ) : 0;
    int hydrogens = 0;
    std::string text;
    if (atom.NA == kGroupAtom && atom.GroupID != 0) {
        const bool right = LabelSide(a) > 0;
        hydrogens = right ? kNoHydrogens : -kNoHydrogens;
        text = core::GroupLibraryGetSingleName(atom.GroupID, right ? 0 : 1);
    } else {
        if (FAtom.GetAtomName(a).empty() || CarbonUnlabelled(a, true)) return {};
        const bool isCarbon = atom.NA == kCarbon;
        const bool right = HydrogensOnRight(a);
        // A carbon with two or more neighbours gets no hydrogens even under hs_On. Under hs_Hetero
        // only atoms other than carbon get them.
        if ((atom.NB <= 1 && FIOPT1 == core::hs_On) || (!isCarbon && (FIOPT1 == core::hs_On || FIOPT1 == core::hs_Hetero))) {
            const int count = ImplicitHydrogens(a);
            // The sign carries the side: negative counts go to the right of the label and positive
            // ones to the left.
            if (count > 0) hydrogens = right ? -count : count;
        }
        text = core::TAtomArray::SymbolOfAtom(atom.NA);
        if (hydrogens == 0) hydrogens = right ? -kNoHydrogens : kNoHydrogens;
    }

    const double F = fontHeight, X = atom.RX, Y = atom.RY;
    // How much taller a full-size H is than a small one. Mass and charge are raised by this amount
    // to stand as superscripts.
    const double d = SvgTextExtent("H", fontHeight).height - SvgTextExtent("H", small).height;
    const platform::Size label = SvgTextExtent(text, fontHeight);
    // x0 and R are the free edges on the left and right, moved outwards as parts are added. With X
    // = 100 and a label 12 wide, x0 is 93 and R is 107.
    double x0 = X - label.width / 2.0 - 1;
    const double top = Y - F / 2, baseline = Y + 0.38 * F;
    double R = x0 + label.width + 2;
    std::vector<std::string> rects, texts;
    rects.push_back("<rect  x=\"" + number1(x0) + "\" y=\"" + number1(top) + "\" width=\"" + number1(label.width + 3) +
                    "\" height=\"" + std::to_string(label.height) + "\" />");
    const auto letters = [&](double left, platform::Size extent) {
        const platform::Point cell{platform::roundClamped<int>(left), platform::roundClamped<int>(top)};
        boxes.boxes.push_back(letterBox(cell, extent));
    };
    letters(x0, label);
    texts.push_back(" <text x=\"" + number1(x0) + "\" y=\"" + number1(baseline) + "\">" + escaped(text) + "</text>");
    // Adds one raised part: its box for the bonds, its white rectangle and its text. The box uses
    // the measured width, the rectangle the wider boxWidth.
    auto smallPart = [&](double left, double boxWidth, const std::string& part) {
        letters(left, SvgTextExtent(part, small));
        rects.push_back("<rect x=\"" + number1(left) + "\" y=\"" + number1(top) + "\" width=\"" + number1(boxWidth) +
                        "\" height=\"" + std::to_string(SvgTextExtent(part, small).height) + "\" />");
        texts.push_back(" <text x=\"" + number1(left) + "\" y=\"" + number1(baseline - d) + "\" font-size=\"" +
                        std::to_string(small) + "\">" + escaped(part) + "</text>");
    };
    // Mass and charge come before the hydrogens because they move x0 and R, and the hydrogens must
    // start beyond them.
    if (mass != 0) {
        const std::string t = std::to_string(mass);
        const double m = SvgTextExtent(t, small).width + 2;
        x0 -= m + 1;
        smallPart(x0, m + 1, t);
    }
    if (atom.NC != 0) {
        const std::string t = chargeText(atom.NC);
        const double m = SvgTextExtent(t, small).width + 2;
        smallPart(R, m + 1, t);
        R += m + 1;
    }
    const int count = std::abs(hydrogens);
    // The digits are left out for a single hydrogen. With H 12 wide and a digit 6 wide, H3 takes
    // 12 + 2 + 6 + 1 = 21 units.
    if (count >= 1 && count <= 100) {
        std::string spans = "<tspan font-size=\"" + std::to_string(fontHeight) + "\">H</tspan>";
        double g = SvgTextExtent("H", fontHeight).width + 2;
        if (count > 1) {
            spans += "<tspan font-size=\"" + std::to_string(small) + "\">" + std::to_string(count) + "</tspan>";
            g += SvgTextExtent(std::to_string(count), small).width + 1;
        }
        const double left = hydrogens > 0 ? x0 - g : R;
        letters(left, {platform::roundClamped<int>(g), label.height});
        rects.push_back("<rect x=\"" + number1(left) + "\" y=\"" + number1(top) + "\" width=\"" +
                        number1(hydrogens > 0 ? g + 1 : g + 2) + "\" height=\"" + std::to_string(label.height) + "\" />");
        texts.push_back(" <text x=\"" + number1(left) + "\" y=\"" + number1(baseline) + "\" font-size=\"" +
                        std::to_string(small) + "\">" + spans + "</text>");
    }
    // Set only for a label that is drawn; the early returns above leave the atom's boxes as they
    // came.
    boxes.gap = labelGap(SvgTextExtent("H", fontHeight).height);
    std::string out;
    // The label's rectangle reaches 1 unit past R, where the next part starts, so writing each
    // part's rectangle and text together could let one part cover another's letters.
    for (const std::string& r : rects) out += r + kLineEnd;
    for (const std::string& t : texts) out += t + kLineEnd;
    return out;
}

// The arrows that mark an isotope by its difference from the usual mass: one arrow, or two at 45
// degrees on either side of the atom's free direction, as long as its first bond.
void TDrawMolecule::SvgIsotopeArrows(double average, std::string& pathData, std::vector<std::string>& elements) {
    const std::uint32_t n = nAtoms();
    for (std::uint32_t a = 1; a <= n; ++a) {
        const int difference = FAtom.GetIzotopDifference(a);
        // Multiples of 3 get no arrow. The remainder keeps its sign in C++, so 1 and 4 give one
        // arrow while 2 and -1 give two.
        if (difference == kNoIsotope || difference % 3 == 0) continue;
        const PlanePoint at{FAtom.GetXCoor(a), FAtom.GetYCoor(a)};
        double b = 0;
        if (FAtom.GetNB(a) > 0) {
            const std::uint32_t first = FAtom.GetAC(a, 1);
            if (first >= 1 && first <= n) b = std::hypot(FAtom.GetXCoor(first) - at.x, FAtom.GetYCoor(first) - at.y);
        } else {
            b = average;
        }
        // Coinciding atoms, an invalid first neighbour or a useless average would leave no length,
        // so the arrow is then 1 long.
        if (!(b > 0) || !std::isfinite(b)) b = 1;
        double u = 0, v = 0;
        FreeDirection(a, u, v);
        std::vector<PlanePoint> directions;
        if (difference % 3 == 1) {
            directions.push_back({u, v});
        } else {
            // Turns the free direction by 45 degrees each way: (1, 0) becomes (0.71, -0.71) and
            // (0.71, 0.71).
            const double k = std::sqrt(2.0) / 2;
            directions.push_back({k * (u + v), k * (v - u)});
            directions.push_back({k * (u - v), k * (u + v)});
        }
        for (const PlanePoint& d : directions) {
            const PlanePoint tip = at + b * d;
            if (!finite(at) || !finite(tip)) continue;
            pathSegment(pathData, at, tip);
            // The shaft is already in the path, so it stays when arrowHead returns nothing. A
            // length of 40 passes 13 and 3 as the head's measures.
            if (const auto head =
                    arrowHead(at.x, at.y, tip.x, tip.y, platform::roundClamped<int>(b / 3), platform::roundClamped<int>(b / 12)))
                elements.push_back(polygon(*head, false));
        }
    }
}

std::string TDrawMolecule::SvgBody(bool arrowDrawIsotope, const std::string& fontFamilyName, int fontHeight) {
    const std::uint32_t n = nAtoms();
    if (n == 0) return {};
    // Clears fCharSeparate on leaving, also when an exception ends the drawing.
    struct SeparateOff {
        bool& flag;
        ~SeparateOff() { flag = false; }
    } separateOff{fCharSeparate};
    fSvgFontHeight = fontHeight;
    // Must be set before the labels are made, since SvgTextExtent measures with it.
    fSVGFontFamilyName = fontFamilyName;

    core::TCenter centers(std::max<std::uint32_t>(nBonds(), 1));
    CalculateRingCenters(centers);
    double average = nBonds() > 0 ? AverageBondLength() : AverageAtomDistance() / 2;
    if (!std::isfinite(average)) average = 0;

    // The labels come first, so that the bonds stop at their letters as they do on the screen.
    std::vector<std::string> labels(n + 1);
    // Indexed by atom number from 1, so entry 0 stays empty. The layout keeps a pointer to this
    // list and to centers, so both must live until the last bond is laid.
    std::vector<LabelBoxes> boxes(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) labels[a] = SvgAtomLabel(a, arrowDrawIsotope, fontHeight, boxes[a]);

    std::string pathData;
    std::vector<std::string> elements;
    SvgInk ink(pathData, elements, FLineWidth);
    BondLayout layout;
    layout.centers = &centers;
    layout.average = average;
    layout.unitsPerInch = kUnitsPerInch;
    layout.ringSpacing = 20;
    layout.tripleSpacing = 18;
    layout.otherSpacing = 12;
    layout.hashStep = 6;
    layout.bondsAt = bondsAtAtoms(*this);
    layout.labels = &boxes;
    for (std::uint32_t b = 1; b <= nBonds(); ++b) LayBond(b, layout, ink);
    // Adds to the path text as well as the elements, so it must run before the path is written out
    // below.
    if (arrowDrawIsotope) SvgIsotopeArrows(average, pathData, elements);

    const double strokeWidth = std::max(FLineWidth, 0.0) * kUnitsPerInch + 1;
    std::string body = "<path stroke=\"black\" stroke-width=\"" + number2(strokeWidth) + "\" d=\"" + pathData + "\" />";
    body += kLineEnd;
    for (const std::string& element : elements) body += element + kLineEnd;
    for (const std::string& label : labels) body += label;
    return body;
}

}  // namespace geometry
