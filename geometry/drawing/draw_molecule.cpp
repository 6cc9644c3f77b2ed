/*
 * Scales a molecule's coordinates and label font to a drawing area, renders a bare bond skeleton
 * as a metafile, and answers per-atom questions about labels. Scaling rewrites the atoms'
 * coordinates in place, so the picture code works on a copy and leaves its own molecule alone. Two
 * font heights are kept: the nominal one in FFontHeight and the one in use in FStructureLogFont,
 * which follows the bond length. The font must therefore be rescaled after the coordinates change,
 * as RectResize does last. Atoms and bonds are numbered from 1, and coordinates that are not
 * finite are left out of boxes and drawings.
 */
#include "geometry/drawing/draw_molecule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"

namespace geometry {

using namespace core::chem;

using core::TAtomArray;
using core::TSimpleMolecule;

namespace {
constexpr double kSilverLevel = 0xC0;

// The box of the finite coordinates; a coordinate that is not a number takes no part.
struct Box {
    // The box starts inside out (minimum at plus infinity, maximum at minus infinity), so the
    // first finite point sets all four sides. The initialisers refer to earlier members, so the
    // declaration order of the fields matters.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    double minZ = minX;
    void reach(double x, double y) {
        // A point counts as a pair: one bad coordinate drops the other too, so a side never comes
        // from an atom that cannot be placed.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // True until reach has accepted a point; a single point gives a box of zero size that is not
    // empty.
    bool empty() const { return minX > maxX; }
};
}  // namespace

// The lowest byte becomes the first channel: 0x0000FF gives {255, 0, 0} and 0xFF0000 gives {0, 0,
// 255}.
platform::Color toColor(TColor color) {
    return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
            static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

platform::Font fontOf(const LogFont& font) {
    platform::Font result;
    result.name = font.faceName.empty() ? "Arial" : font.faceName;
    // The sign of the height is dropped here, so -16 and 16 both give 16 pixels; a height of 0
    // falls back to 12.
    const int pixels = font.height == 0 ? 12 : std::abs(font.height);
    result.pixelSize = pixels;
    result.size = std::max(1, platform::roundClamped<int>(pixels * 72.0 / platform::kScreenPixelsPerInch));
    result.bold = font.weight >= 700;
    result.italic = font.italic;
    return result;
}

TDrawMolecule::TDrawMolecule() {
    // Entry 0 is a filler, because the accessors below take indexes 1 to 6.
    FReferenceColor = {kNoColor, 0x000000, 0xFFFFFF, 0x0000FF, 0xFF00FF, 0x00FF00, 0xFFFF00};
    FStructureLogFont.height = FFontHeight;
    // Must follow the height assignment, since the box is measured from FStructureLogFont.
    MeasureFontBoxSize();
}

TDrawMolecule::~TDrawMolecule() = default;

// The result is an empty molecule with default options; nothing of this one is carried over, so
// options need CopyAllOptions.
std::unique_ptr<TSimpleMolecule> TDrawMolecule::Create() const { return std::make_unique<TDrawMolecule>(); }

// An index outside 1 to 6 reads as kNoColor, and the setter ignores it.
TColor TDrawMolecule::GetReferenceColor(int index) const {
    return index >= 1 && index <= 6 ? FReferenceColor[static_cast<std::size_t>(index)] : kNoColor;
}

void TDrawMolecule::SetReferenceColor(int index, TColor value) {
    if (index >= 1 && index <= 6) FReferenceColor[static_cast<std::size_t>(index)] = value;
}

// Returns the nominal height rather than the scaled one in use. A font read here and set on
// another molecule is thus scaled once, not twice.
LogFont TDrawMolecule::StructureLogFont() const {
    LogFont result = FStructureLogFont;
    result.height = FFontHeight;
    return result;
}

void TDrawMolecule::SetStructureLogFont(const LogFont& value) {
    FStructureLogFont = value;
    FFontHeight = value.height;
    // Measured here as well as in the scaling, which returns early when there are no atoms or font
    // scaling is off.
    MeasureFontBoxSize();
    ScaleFontToBondLength(FPixPerInch);
}

void TDrawMolecule::MeasureFontBoxSize() {
    const platform::Size extent = platform::estimateTextExtent(fontOf(FStructureLogFont), "N");
    // Half the height of an "N", held between 4 and 8: a height of 14 gives 7, a height of 30
    // gives 8.
    FFontBoxSize = static_cast<std::uint16_t>(std::clamp(extent.height / 2, 4, 8));
}

// A drawn bond of a quarter inch keeps the nominal height; the font follows the bond length
// between the bounds. The result is the unbounded height.
double TDrawMolecule::ScaleFontToBondLength(int pixelsPerInch) {
    double result = FFontHeight;
    if (nAtoms() == 0 || !FIsFontScale) return result;
    // Without bonds there is no length to follow, so a height left from an earlier scaling is put
    // back to nominal.
    if (nBonds() == 0) {
        FStructureLogFont.height = FFontHeight;
    } else {
        // With a nominal height of -12, an average bond of 48 and 96 pixels per inch, h is -12 *
        // 48 * 4 / 96 = -24. If the largest size is 20, the font gets -20 while -24 is returned.
        const double h = FFontHeight * AverageBondLength() * 4 / std::max(pixelsPerInch, 1);
        if (std::isfinite(h)) {
            const int r = platform::roundClamped<int>(h);
            int height = r;
            if (std::abs(r) < std::abs(FMinFontSize)) height = std::abs(FMinFontSize);
            else if (std::abs(r) > std::abs(FMaxFontSize)) height = std::abs(FMaxFontSize);
            // The bounds are compared by size alone, so a clamped height needs its minus sign
            // back.
            if (height != r && r <= 0) height = -height;
            FStructureLogFont.height = height;
            result = h;
        }
    }
    MeasureFontBoxSize();
    return result;
}

void TDrawMolecule::CopyAllOptions(const TDrawMolecule* Source) {
    if (Source == nullptr || Source == this) return;
    FIOPT1 = Source->FIOPT1;
    FIOPT2 = Source->FIOPT2;
    FIOPT3 = Source->FIOPT3;
    FIOPT4 = Source->FIOPT4;
    FIOPT5 = Source->FIOPT5;
    FIOPT7 = Source->FIOPT7;
    FIOPT8 = Source->FIOPT8;
    FIOPT9 = Source->FIOPT9;
    FIOPT10 = Source->FIOPT10;
    FIOPT11 = Source->FIOPT11;
    FIOPT12 = Source->FIOPT12;
    FIOPT13 = Source->FIOPT13;
    FIOPT15 = Source->FIOPT15;
    FIOPT16 = Source->FIOPT16;
    // Scaling first, so that the font is scaled for this molecule under the copied rule.
    FIsFontScale = Source->FIsFontScale;
    // Passes the source's nominal height; the scaling inside uses this molecule's own bonds and
    // FPixPerInch.
    SetStructureLogFont(Source->StructureLogFont());
    FReferenceColor = Source->FReferenceColor;
    FLineWidth = Source->FLineWidth;
    FCenterRatio = Source->FCenterRatio;
    FCenterRatio1 = Source->FCenterRatio1;
    FCenterRatio2 = Source->FCenterRatio2;
    FSAngle = Source->FSAngle;
    FSor = Source->FSor;
}

// Fits the molecule into the rectangle with one scale for both axes and centres it along the axis
// with room to spare. The stored fields allow the way back: old x = (x - FXMinText - FCorrXText) *
// FRText + FRXMinText, and likewise for y. The early returns leave coordinates and transform
// untouched and give the nominal font height.
double TDrawMolecule::RectResize(double XMin, double YMin, double XMax, double YMax, bool forPrint) {
    const double result = FFontHeight;
    const std::uint32_t n = nAtoms();
    if (n == 0 || !fAutoScaleStructure) return result;
    if (!std::isfinite(XMin) || !std::isfinite(YMin) || !std::isfinite(XMax) || !std::isfinite(YMax)) return result;
    // An empty or reversed range becomes one unit wide, which keeps W and H above zero for the
    // divisions below.
    if (XMin >= XMax) XMin = XMax - 1;
    if (YMin >= YMax) YMin = YMax - 1;
    const double W = XMax - XMin, H = YMax - YMin;

    if (n == 1) {
        // One atom goes to the centre; the transform says so, with a scale of 1.
        FRXMinText = FAtom.GetXCoor(1);
        // The old position must be stored before the atom is moved, or the transform could not
        // lead back to it.
        FRYMintext = FAtom.GetYCoor(1);
        FRText = 1;
        FCorrXText = W / 2;
        FCorrYText = H / 2;
        FXMinText = XMin;
        FYMinText = YMin;
        FAtom.SetXCoor(1, XMin + W / 2);
        FAtom.SetYCoor(1, YMin + H / 2);
        FAtom.SetZCoor(1, 0);
        return result;
    }

    Box box;
    for (std::uint32_t a = 1; a <= n; ++a) {
        box.reach(FAtom.GetXCoor(a), FAtom.GetYCoor(a));
        const double z = FAtom.GetZCoor(a);
        if (std::isfinite(z)) box.minZ = std::min(box.minZ, z);
    }
    // No atom has a usable position, so there is nothing to scale.
    if (box.empty()) return result;
    if (!std::isfinite(box.minZ)) box.minZ = 0;
    const double average = AverageBondLength();
    const double reach = std::isfinite(average) ? average : 0;
    // Brackets get one average bond of extra room at the left and right; the height is not
    // widened.
    if (FBrackets.MaxIndex() > 0) {
        box.minX -= reach;
        box.maxX += reach;
    }
    // Runs while the coordinates are still the old ones, so that the added points and the box
    // share one scale.
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (!FAtom.GetRC(a)) continue;
        double u = 0, v = 0;
        FreeDirection(a, u, v);
        box.reach(FAtom.GetXCoor(a) + reach * u, FAtom.GetYCoor(a) + reach * v);
    }

    // Coordinates are divided by the scale, so the larger ratio is the one that fits both ways. A
    // 10 by 4 box in a 100 by 100 area gives sx = 0.1 and sy = 0.04: the scale is 0.1, the drawing
    // is 100 by 40, and offsetY is 30.
    const double sx = (box.maxX - box.minX) / W, sy = (box.maxY - box.minY) / H;
    double scale, offsetX = 0, offsetY = 0;
    if (sy < sx) {
        scale = sx < 1e-9 ? 1 : sx;
        offsetY = (H - (box.maxY - box.minY) / scale) / 2;
    } else {
        // A scale of 1 stands in when all points coincide, which avoids a division by zero.
        scale = sy < 1e-9 ? 1 : sy;
        offsetX = (W - (box.maxX - box.minX) / scale) / 2;
    }
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetXCoor(a, (FAtom.GetXCoor(a) - box.minX) / scale + offsetX + XMin);
        FAtom.SetYCoor(a, (FAtom.GetYCoor(a) - box.minY) / scale + offsetY + YMin);
        FAtom.SetZCoor(a, (FAtom.GetZCoor(a) - box.minZ) / scale);
    }
    FCorrXText = offsetX;
    FXMinText = XMin;
    FCorrYText = offsetY;
    FYMinText = YMin;
    FRXMinText = box.minX;
    FRYMintext = box.minY;
    FRText = scale;
    // Comes last because the average bond length has to be that of the new coordinates.
    return ScaleFontToBondLength(FPixPerInch);
}

// The result is null for a zero width or height and for any failure while drawing, so callers must
// test it.
std::unique_ptr<platform::Metafile> TDrawMolecule::CreateBitmap(std::uint16_t Width, std::uint16_t Height,
                                                                TStructureBitmapType BitmapType) const {
    if (Width == 0 || Height == 0) return nullptr;
    // No drawing operation reports an error: a skeleton that cannot be drawn is no picture.
    return platform::absorbAnyFailure([&] { return skeletonPicture(Width, Height, BitmapType); },
                                      [](const std::exception&) { return std::unique_ptr<platform::Metafile>(); });
}

std::unique_ptr<platform::Metafile> TDrawMolecule::skeletonPicture(std::uint16_t Width, std::uint16_t Height,
                                                                   TStructureBitmapType BitmapType) const {
    // RectResize moves atoms, so the work is done on a separate molecule and this one stays const.
    auto skeleton = std::make_unique<TDrawMolecule>();
    if (BitmapType == sb_Full) {
        skeleton->MoleculeCopy(this);
    } else {
        const std::uint32_t n = nAtoms();
        std::vector<bool> visited(n + 1, false);
        std::uint32_t smallestAtom = 0, smallestSize = 0, largestAtom = 0, largestSize = 0;
        for (std::uint32_t a = 1; a <= n; ++a) {
            if (visited[a]) continue;
            const std::vector<std::uint16_t> fragment = fragmentOf(a).atoms;
            const auto size = static_cast<std::uint32_t>(fragment.size());
            for (const std::uint16_t x : fragment) visited[x] = true;
            visited[a] = true;
            // Single atoms have no bond to show and are passed over. When every fragment is a
            // single atom, the skeleton stays empty and the picture is only its background.
            if (size < 2) continue;
            // Strict comparisons keep the first fragment found among equals. Fragments of 1, 6 and
            // 3 atoms give the 3 for sb_Minimal and the 6 for the other partial type.
            if (smallestAtom == 0 || size < smallestSize) smallestAtom = a, smallestSize = size;
            if (largestAtom == 0 || size > largestSize) largestAtom = a, largestSize = size;
        }
        const std::uint32_t first = BitmapType == sb_Minimal ? smallestAtom : largestAtom;
        if (first != 0) {
            const std::unique_ptr<TSimpleMolecule> part = ExtractFragment(first, nullptr);
            if (part) skeleton->MoleculeCopy(part.get());
        }
    }
    skeleton->DefineConn();
    skeleton->RectResize(0, 0, Width, Height, false);

    auto picture = std::make_unique<platform::Metafile>(platform::Size{Width, Height});
    const auto silver = static_cast<std::uint8_t>(kSilverLevel);
    picture->setPen(platform::Pen{platform::Color{silver, silver, silver}, 1, platform::PenStyle::Clear});
    picture->setBrush(platform::Brush{platform::Color{silver, silver, silver}});
    picture->rectangle({0, 0, Width, Height});
    picture->setPen(platform::Pen{});
    for (std::uint32_t b = 1; b <= skeleton->nBonds(); ++b) {
        const auto from = skeleton->DevicePoint(skeleton->FAtom.GetXCoor(skeleton->FBond.GetAtomNumber(b, 1)),
                                                skeleton->FAtom.GetYCoor(skeleton->FBond.GetAtomNumber(b, 1)));
        const auto to = skeleton->DevicePoint(skeleton->FAtom.GetXCoor(skeleton->FBond.GetAtomNumber(b, 2)),
                                              skeleton->FAtom.GetYCoor(skeleton->FBond.GetAtomNumber(b, 2)));
        // A bond with an end that has no finite position is left out; the others are still drawn.
        if (from && to) picture->line(*from, *to);
    }
    return picture;
}

// Width and height carry the wished size in and the size to use out. Both come back as 0 when
// bondLength is 0, there are no atoms, or no atom has a finite position.
void TDrawMolecule::scaleBondLength(int bondLength, double& width, double& height) {
    const double wished = width, wishedHeight = height;
    width = 0;
    height = 0;
    const std::uint32_t n = nAtoms();
    if (bondLength == 0 || n == 0) return;
    double average = AverageBondLength();
    // Covers a molecule without a measurable bond, whose coordinates are then simply multiplied by
    // bondLength.
    if (average == 0 || !std::isfinite(average)) average = 1;
    const double factor = bondLength / average;
    Box box;
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetXCoor(a, FAtom.GetXCoor(a) * factor);
        FAtom.SetYCoor(a, FAtom.GetYCoor(a) * factor);
        box.reach(FAtom.GetXCoor(a), FAtom.GetYCoor(a));
    }
    if (box.empty()) return;
    // The margins are 0.7 of a bond on both sides, 0.3 at the low y side and 0.5 at the high one.
    // One horizontal bond scaled to 20 thus needs 20 + 28 = 48 by 0 + 16 = 16.
    const double shiftX = -box.minX + 0.7 * bondLength, shiftY = -box.minY + 0.3 * bondLength;
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetXCoor(a, FAtom.GetXCoor(a) + shiftX);
        FAtom.SetYCoor(a, FAtom.GetYCoor(a) + shiftY);
    }
    width = box.maxX - box.minX + 1.4 * bondLength;
    height = box.maxY - box.minY + 0.8 * bondLength;
    // Centring needs room in both directions: for the 48 by 16 drawing, a wish of 100 by 50 shifts
    // the atoms by 26 and 17. If either wish is too small, neither axis is centred and the needed
    // size is returned.
    if (wished >= width && wishedHeight >= height) {
        for (std::uint32_t a = 1; a <= n; ++a) {
            FAtom.SetXCoor(a, FAtom.GetXCoor(a) + (wished - width) / 2);
            FAtom.SetYCoor(a, FAtom.GetYCoor(a) + (wishedHeight - height) / 2);
        }
        width = wished;
        height = wishedHeight;
    }
}

// Rounding a value that is not finite has no meaning, so such a point gives nullopt, which callers
// must check before drawing.
std::optional<platform::Point> TDrawMolecule::DevicePoint(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return platform::Point{XRoundForDC(x), YRoundForDC(y)};
}

// Points right, (1, 0), for an atom number out of range or when UnitVector yields something that
// is not finite, so callers can use the result unchecked.
void TDrawMolecule::FreeDirection(std::uint32_t AtomN, double& XV, double& YV) const {
    XV = 1;
    YV = 0;
    if (AtomN == 0 || AtomN > nAtoms()) return;
    UnitVector(AtomN, XV, YV);
    if (!std::isfinite(XV) || !std::isfinite(YV)) {
        XV = 1;
        YV = 0;
    }
}

// Only the sign and zero carry a side: positive means the free side is to the right. For a nearly
// vertical free direction or a single neighbour, the x offsets from the neighbours are summed
// instead: an atom at x = 5 with neighbours at 3 and 4 gives 2 + 1 = 3.
double TDrawMolecule::LabelSide(std::uint32_t AtomN) const {
    double u = 0, v = 0;
    FreeDirection(AtomN, u, v);
    const int neighbours = FAtom.GetNB(AtomN);
    if (std::abs(u) < 0.1 || neighbours == 1) {
        u = 0;
        const double x = FAtom.GetXCoor(AtomN);
        for (int k = 1; k <= neighbours; ++k) {
            const std::uint32_t other = FAtom.GetAC(AtomN, k);
            if (other != 0 && other <= nAtoms()) u += x - FAtom.GetXCoor(other);
        }
    }
    return std::isfinite(u) ? u : 0;
}

bool TDrawMolecule::NearlyLinear(std::uint32_t AtomN) const {
    if (FAtom.GetNB(AtomN) != 2) return false;
    const std::uint32_t n1 = FAtom.GetAC(AtomN, 1), n2 = FAtom.GetAC(AtomN, 2);
    if (n1 == 0 || n2 == 0 || n1 > nAtoms() || n2 > nAtoms()) return false;
    const double x = FAtom.GetXCoor(AtomN), y = FAtom.GetYCoor(AtomN);
    const double px = x - FAtom.GetXCoor(n1), py = y - FAtom.GetYCoor(n1);
    const double qx = x - FAtom.GetXCoor(n2), qy = y - FAtom.GetYCoor(n2);
    const double d = std::hypot(px, py) * std::hypot(qx, qy);
    // The quotient is the cosine of the angle between the two bonds, so the test passes below
    // -0.9, an angle above about 154 degrees. At 120 degrees the sum is 0.5 and the test fails.
    // The bound on d also keeps out neighbours lying on the atom, where the angle is undefined.
    return d > 0.001 && (px * qx + py * qy) / d + 1 < 0.1;
}

// True when a carbon can be drawn as a bare corner or line end. For a metafile, FIOPT3 cannot hide
// a stereo mark and the atom's colour does not force a label; otherwise both count.
bool TDrawMolecule::CarbonUnlabelled(std::uint32_t AtomN, bool forMetafile) const {
    const core::TSingleAtom atom = FAtom.GetData(AtomN);
    if (atom.NA != kCarbon) return false;
    const bool noIsotope = atom.IZ == 0 || atom.IZ == kNoIsotope;
    const bool stereoHidden = forMetafile ? atom.AStereo == 0 : (atom.AStereo == 0 || FIOPT3 == core::st_Off);
    // A carbon without neighbours would vanish unlabelled, and one between two nearly straight
    // bonds would look like a single long bond, so both keep their label.
    const bool plain = atom.NV == 4 && atom.NC == 0 && noIsotope && atom.RL == 0 && stereoHidden && atom.NB >= 1 && !FIOPT4 &&
                       atom.Special == 0 && !NearlyLinear(AtomN) && (forMetafile || atom.ABColor == kNoColor);
    if (!plain) return false;
    // With FIOPT1 at hs_On, carbons at a chain's end are labelled as well.
    return !(atom.NB <= 1 && FIOPT1 == core::hs_On);
}

// Atoms that share a code in the R range are told apart by a letter in atom order: the second of
// three gets 'b', a lone one gets none. From the 26th on they all get 'z', and removing an earlier
// one shifts the letters after it.
std::string TDrawMolecule::LabelName(std::uint32_t AtomN) const {
    std::string name = FAtom.GetAtomName(AtomN);
    const int code = FAtom.GetPeriodicPosition(AtomN);
    if (code < kFirstRAtom || code > kLastRAtom) return name;
    int before = 0, total = 0;
    for (std::uint32_t a = 1; a <= nAtoms(); ++a) {
        if (FAtom.GetPeriodicPosition(a) != code) continue;
        ++total;
        if (a < AtomN) ++before;
    }
    if (total > 1) name += static_cast<char>('a' + std::min(before, 25));
    return name;
}

// The result is not clamped: a valency of 3 with 4 in use and a charge of +1 gives 3 - 4 - 1 = -2
// before the radical is taken off. Callers must treat values below 1 as no hydrogens.
int TDrawMolecule::ImplicitHydrogens(std::uint32_t AtomN) const {
    return FAtom.GetValency(AtomN) - FAtom.GetCurrValence(AtomN) - std::abs(int{FAtom.GetCharge(AtomN)}) -
           FAtom.GetRadical(AtomN);
}

}  // namespace geometry
