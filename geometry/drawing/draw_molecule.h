#pragma once
// The drawing level of the molecule: a TSimpleMolecule that also knows how to become a picture.
// It keeps the display options (colours, label font, font scaling, metafile spacings), fits its
// coordinates into a rectangle of device units, and draws itself on a canvas (screen, image,
// printer), into a recorded metafile (units of 1/254 inch) and as SVG text (pixels).
//
// Drawing works in place: RectResize rewrites the atom coordinates into device coordinates, so a
// caller that must keep the model coordinates draws a copy (MetafileSave restores them itself).
// Drawing never writes the chemistry of the model: valencies, charges and bonds stay as they are;
// only coordinates, the drawing extents, bracket geometry and (CheckSyntax) error boxes change.
//
// The topics are defined in:
//   draw_molecule.cpp           class, options, fonts, fitting, formula line, skeleton picture
//   draw_molecule_canvas.cpp    bonds, atoms, brackets, arrows and the valence check on a canvas
//   draw_molecule_metafile.cpp  the print-quality picture in 1/254 inch
//   draw_molecule_svg.cpp       SVG text
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "platform/canvas.h"
#include "platform/metafile.h"
#include "platform/picture_units.h"

namespace geometry {

// A colour as the option store keeps it: 0x00BBGGRR; kNoColor means "not set".
using TColor = std::uint32_t;
inline constexpr TColor kNoColor = 0xFFFFFFFF;
platform::Color toColor(TColor color);

// The label font as a logical-font description. height < 0: the character height in device
// units; > 0: the cell height; 0: the default height.
struct LogFont {
    int height = -12;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::string faceName = "Arial";
    friend bool operator==(const LogFont&, const LogFont&) = default;
};
// The canvas font of a logical font (colour black).
platform::Font fontOf(const LogFont& font);

enum TStructureBitmapType : std::uint8_t { sb_Full, sb_Minimal, sb_Maximal };

// The boxes of one atom's label in device units, each grown by gap when bonds keep out of it.
struct LabelBoxes {
    std::vector<platform::Rect> boxes;
    double gap = 1;
};

// Indices of the six drawing colours.
enum ReferenceColor : int {
    kForegroundColor = 1,    // bonds, labels, brackets, arrows
    kBackgroundColor = 2,    // the brush of every drawing
    kHighlightColor = 3,     // highlighted bonds, dots, radicals, atom label texts, error boxes
    kStereoColorER = 4,      // stereo marks E and R in colour mode
    kStereoColorZS = 5,      // stereo marks Z and S
    kStereoColorEither = 6,  // either-or and unknown marks
};

class TDrawMolecule : public core::TSimpleMolecule {
public:
    TDrawMolecule();
    ~TDrawMolecule() override;
    std::unique_ptr<core::TSimpleMolecule> Create() const override;

    // ---- canvas drawing (draw_molecule_canvas.cpp); coordinates must be device coordinates ----

    // One bond; pen, brush and font colour are restored, also when drawing fails.
    virtual void DrawBond(std::uint32_t BondN, platform::Canvas& Canvas);
    // One atom label with its marks.
    virtual void AtomDraw(std::uint32_t AtomN, platform::Canvas& Canvas);
    // The molecule without the atoms flagged (non-zero) in AE, with the bonds flagged in BE drawn
    // as not-xor lines; AE and BE count only when both are given. Bonds whose bit is set in BL (a
    // bit set of 32-bit words, bond n at bit n) take the highlight colour.
    virtual void FragmentOut(platform::Canvas& Canvas, const core::TListar* AE, const core::TListar* BE,
                             const core::TVirtArray* BL);
    virtual void DisplayMolecule(platform::Canvas& Canvas);
    // The molecular formula on one line, centred vertically in a window clientHeight high (the
    // formula is determined first); nothing below 10 units.
    virtual void DisplayFormula(platform::Canvas& Canvas, int clientHeight);
    // One bracket with its texts; records its geometry in the bracket record.
    void DrawBracket(std::uint32_t BrackNo, platform::Canvas& Canvas);
    // The structure editor's drag preparation: paints clientArea with the canvas's pen and brush,
    // lists in List[1..BN] every bond touching one of the atoms AtList[1..NAT], and draws the
    // rest of the molecule.
    void SaveWithout(platform::Canvas& Canvas, const platform::Rect& clientArea, std::uint16_t NAT, std::uint16_t& BN,
                     core::TListar& List, const core::TListar& AtList);
    // Rubber bands: bonds List[1..BN] (bonds 1..BN without a list) as not-xor lines of width 2;
    // drawing them twice removes them.
    void XORDraw(platform::Canvas& Canvas, std::uint16_t BN, const core::TListar* List);
    // The label font (its scaled height) as the canvas font, keeping the canvas font's colour.
    void SetFont(platform::Canvas& Canvas) const;
    // Inverts the square of half-side min(BSize, 8) around the atom; nothing for an invalid atom.
    void InvertAtom(std::uint32_t AtomN, std::uint16_t BSize, platform::Canvas& Canvas) const;
    // Inverts the two strips of the bracket's recorded geometry.
    void InvertBracket(std::uint32_t BracketN, platform::Canvas& Canvas) const;
    // Valence check: boxes every atom whose bonds, charge and radical exceed its element's maximum
    // valency (colour 3 as ABColor); error boxes of atoms that pass are cleared. True when all pass.
    bool CheckSyntax();
    // A line with near-axis snapping: 1 when made vertical, 2 when made horizontal, else 0.
    int DrawSnappedLine(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2);
    // The dotted line of coordination bonds, pixel by pixel.
    void DrawDottedLine(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2);
    // A line with a filled arrow head at (X2, Y2); W >= 0 sets the pen width.
    void DrawArrowLine(platform::Canvas& Canvas, int X1, int Y1, int X2, int Y2, int W);
    void DrawArrowLineEx(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2, double W, double HeadLength,
                         double HalfWidth);

    // ---- metafile picture (draw_molecule_metafile.cpp) ----

    // The molecule in units of 1/254 inch on the page X1, Y1, X2, Y2 (inches). AtomProperties,
    // when given, holds an extra text per atom (entry n - 1 for atom n). The molecule (its
    // coordinates too) is left as it was found.
    virtual void MetafileSave(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2,
                              const std::vector<std::string>* AtomProperties, int RecommendedFontHeight, bool IsTransparent,
                              double recommendedBondLengthPix);
    // The cosine of the angle between two bonds taken from their first to their second atom; 0
    // when either has no length.
    double BondDirectionCosine(std::uint32_t Bond1, std::uint32_t Bond2) const;
    // The horizontal distance from an atom to a bond's line at the atom's height, 1e9 when it has
    // none (see draw_molecule_metafile.cpp).
    double HorizontalBondOffset(std::uint32_t Atom, std::uint32_t Bond) const;

    // ---- SVG (draw_molecule_svg.cpp) ----

    // Appends an SVG document of bmWidth x bmHeight pixels to outBuffer, one element group per
    // line; nothing for an empty molecule or a picture too small for its margins. The
    // coordinates stay in the document's pixels afterwards. Defaults: font height 16, family
    // "Arial", bond length 40 pixels. bondLabel is not used.
    void SVGSave(std::vector<std::string>& outBuffer, const core::TVirtArray* bondLabel, const std::string& centerText,
                 int bmWidth, int bmHeight, int RecommendedFontHeight, std::string fontFamilyName,
                 double recommendedBondLengthPix, bool arrowDrawIsotope);
    // Texts of the SVG writer are measured on this canvas while it is set (it must outlive the
    // molecule's use of it); without one by estimateTextExtent.
    void setSvgMeasuringCanvas(platform::Canvas* canvas) { fSvgMeasurer = canvas; }

    // The print-quality geometry of one bond, shared by the metafile and SVG writers: the layout
    // says the units and spacings, the ink draws what comes out (bond_layout.h, inside the
    // drawing code).
    struct BondLayout;
    struct BondInk;
    void LayBond(std::uint32_t BondN, const BondLayout& layout, BondInk& ink) const;

    // ---- options, fonts and fitting (draw_molecule.cpp) ----

    // Copies the display options of Source (nothing when null): option bytes, label font (nominal
    // height; the scaled height is this molecule's own), font scaling, colours, line width,
    // metafile spacings, wedge angle and zigzag.
    virtual void CopyAllOptions(const TDrawMolecule* Source);
    // Fits the coordinates into the rectangle (y keeps its direction) and returns the label font
    // height that applies afterwards.
    virtual double RectResize(double XMin, double YMin, double XMax, double YMax, bool forPrint);
    // A picture Width x Height of the bonds alone on silver: the whole molecule, or its smallest
    // or largest fragment of two atoms or more. Null when there is nothing to draw.
    std::unique_ptr<platform::Metafile> CreateBitmap(std::uint16_t Width, std::uint16_t Height,
                                                     TStructureBitmapType BitmapType) const;
    // Rescales the coordinates to bond length bondLength with a margin; width and height come in
    // as the wished size and go out as the picture's size.
    void scaleBondLength(int bondLength, double& width, double& height);

    double WMFCyclicDistance() const { return FCenterRatio; }
    void SetWMFCyclicDistance(double value) { FCenterRatio = value; }
    double WMFAcyclicDistance() const { return FCenterRatio1; }
    void SetWMFAcyclicDistance(double value) { FCenterRatio1 = value; }
    double WMFTripleDistance() const { return FCenterRatio2; }
    void SetWMFTripleDistance(double value) { FCenterRatio2 = value; }
    // The label font with its nominal height; setting it rescales the font to the bond length.
    LogFont StructureLogFont() const;
    void SetStructureLogFont(const LogFont& value);
    bool FontScaling() const { return FIsFontScale; }
    void SetFontScaling(bool value) { FIsFontScale = value; }
    std::uint16_t FontBoxSize() const { return FFontBoxSize; }
    int FontHeight() const { return FFontHeight; }
    // The label font as used, with its scaled height.
    const LogFont& ScaledLogFont() const { return FStructureLogFont; }
    int MinXDraw() const { return FMinXDraw; }
    int MaxXDraw() const { return FMaxXDraw; }
    int MinYDraw() const { return FMinYDraw; }
    int MaxYDraw() const { return FMaxYDraw; }
    bool AutoScaleStructure() const { return fAutoScaleStructure; }
    void SetAutoScaleStructure(bool value) { fAutoScaleStructure = value; }
    int redPoint() const { return fRedPoint; }
    void SetredPoint(int value) { fRedPoint = value; }
    int BMPenWidth() const { return fBMPenWidth; }
    void SetBMPenWidth(int value) { fBMPenWidth = value; }
    bool AddMargins() const { return fAddMargins; }
    void SetAddMargins(bool value) { fAddMargins = value; }
    double LineWidth() const { return FLineWidth; }
    void SetLineWidth(double inches) { FLineWidth = inches; }
    double WedgeAngle() const { return FSAngle; }
    void SetWedgeAngle(double value) { FSAngle = value; }
    double WavyStep() const { return FSor; }
    void SetWavyStep(double inches) { FSor = inches; }
    // Colour index 1..6 (see ReferenceColor); index outside gives kNoColor and is not stored.
    TColor GetReferenceColor(int index) const;
    void SetReferenceColor(int index, TColor value);
    // The transform of the last RectResize: x' = (x - RXMin) / R + CorrX + XMin, alike for y.
    double TextScale() const { return FRText; }

protected:
    // CreateBitmap's drawing, which may raise.
    std::unique_ptr<platform::Metafile> skeletonPicture(std::uint16_t Width, std::uint16_t Height,
                                                        TStructureBitmapType BitmapType) const;
    // Label font height for a drawn bond length at pixelsPerInch (see draw_molecule.cpp).
    double ScaleFontToBondLength(int pixelsPerInch);
    void MeasureFontBoxSize();

    // Device position of a coordinate pair; none for a value that is not a number or infinite,
    // so that a primitive that cannot be placed is left out.
    std::optional<platform::Point> DevicePoint(double x, double y) const;
    // The free direction at an atom (UnitVector), (1, 0) for an invalid atom or a broken coordinate.
    void FreeDirection(std::uint32_t AtomN, double& XV, double& YV) const;
    // The side on which an atom's hydrogens and group names go: the x of the free direction, or
    // the sum of the x distances from its neighbours when that is near zero or the atom has one.
    double LabelSide(std::uint32_t AtomN) const;
    // Whether a carbon with two neighbours lies on a nearly straight line between them.
    bool NearlyLinear(std::uint32_t AtomN) const;
    // Whether a carbon goes without a label under the canvas rule (see AtomDraw).
    bool CarbonUnlabelled(std::uint32_t AtomN, bool forMetafile) const;
    // The atom's name with the letter that tells apart R groups of the same number.
    std::string LabelName(std::uint32_t AtomN) const;
    // Whether a label's hydrogens go to its right in the metafile and SVG pictures: the label side,
    // and where that tells nothing, the nearest bond beside the atom.
    bool HydrogensOnRight(std::uint32_t AtomN) const;
    // Implicit hydrogens: valency - used valence - |charge| - radical.
    int ImplicitHydrogens(std::uint32_t AtomN) const;

    // Bonds stop at the edges of labels: before the bonds are drawn, each label is laid out on a
    // canvas that draws nothing (texts measured by Canvas) and its boxes are kept (label_boxes.cpp).
    // Atoms flagged in excluded (when given) and atoms drawn without a label get none.
    void MeasureLabels(platform::Canvas& Canvas, bool forMetafile, const core::TListar* excluded = nullptr);
    // The label of an atom as last measured; null when it has none.
    const LabelBoxes* LabelOf(std::uint32_t AtomN) const;
    std::vector<LabelBoxes> fLabelBoxes;  // entry 0 unused
    bool fMeasuringLabels = false;        // AtomDraw leaves out what is not part of the label

    // DrawBond's bond families (draw_molecule_canvas.cpp), along one bond as it strokes it.
    struct StrokedBond;
    void DrawMultipleBond(platform::Canvas& Canvas, const StrokedBond& bond, int type);
    void DrawSolidWedge(platform::Canvas& Canvas, const StrokedBond& bond, TColor fill);
    void DrawHashedWedge(platform::Canvas& Canvas, const StrokedBond& bond);
    void DrawEitherBond(platform::Canvas& Canvas, const StrokedBond& bond);
    void DrawBondQueryMarks(platform::Canvas& Canvas, const StrokedBond& bond);

    // AtomDraw's pieces (draw_molecule_canvas.cpp), written around one atom's label.
    struct AtomLabel;
    void DrawAttachmentArrow(platform::Canvas& Canvas, std::uint32_t AtomN, platform::Point position);
    void WriteAtomSymbol(AtomLabel& label, const core::TSingleAtom& atom, const std::string& text, bool listAtom);
    void WriteLabelHydrogens(AtomLabel& label, std::uint32_t AtomN, const core::TSingleAtom& atom, bool listAtom);
    void WriteMassValenceAndCharge(AtomLabel& label, std::uint32_t AtomN, const core::TSingleAtom& atom);
    void DrawRadicalDots(AtomLabel& label, const core::TSingleAtom& atom);
    void WriteQueryAndStereoMarks(AtomLabel& label, const core::TSingleAtom& atom);

    // Metafile pieces (draw_molecule_metafile.cpp).
    void MetafileBond(platform::Canvas& Canvas, std::uint32_t BondN, const core::TCenter& Centers, double AverageBond);
    void MetafileAtomLabel(platform::Canvas& Canvas, std::uint32_t AtomN, const std::vector<std::string>* AtomProperties);
    void MetafileSolidLine(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2);
    void MetafileDottedLine(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2);
    void MetafileDashedLine(platform::Canvas& Canvas, double X1, double Y1, double X2, double Y2);
    void MetafileText(int X, int Y, platform::Canvas& Canvas, const std::string& Text);

    // LayBond's bond families (draw_molecule_metafile.cpp), along one bond as it lays it out.
    struct LaidBond;
    void LaySingleBond(const LaidBond& bond, BondInk& ink) const;        // single, coordination, any
    void LayMultipleBond(const LaidBond& bond, BondInk& ink) const;      // outside rings, and triple
    void LayRingMultipleBond(const LaidBond& bond, BondInk& ink) const;  // the others in rings
    void LaySolidWedge(const LaidBond& bond, BondInk& ink) const;
    void LayHashedWedge(const LaidBond& bond, BondInk& ink) const;
    void LayEitherBond(const LaidBond& bond, BondInk& ink) const;

    // SVG pieces (draw_molecule_svg.cpp).
    std::string SvgBody(bool arrowDrawIsotope, const std::string& fontFamilyName, int fontHeight);
    std::string SvgAtomLabel(std::uint32_t a, bool arrowDrawIsotope, int fontHeight, LabelBoxes& boxes);
    void SvgIsotopeArrows(double average, std::string& pathData, std::vector<std::string>& elements);
    platform::Size SvgTextExtent(const std::string& text, int fontHeight);

    int FMinXDraw = 0, FMaxXDraw = 0, FMinYDraw = 0, FMaxYDraw = 0;
    bool fCharSeparate = false;
    double FCorrXText = 0;
    double FXMinText = 0;
    double FCorrYText = 0;
    double FYMinText = 0;
    double FRXMinText = 0, FRYMintext = 0;
    double FRText = 0;
    std::uint16_t FFontBoxSize = 4;
    int FFontHeight = -12;
    int fSvgFontHeight = 0;
    std::string fSVGFontFamilyName;
    platform::Canvas* fSvgMeasurer = nullptr;
    LogFont FStructureLogFont;
    std::array<TColor, 7> FReferenceColor{};  // entries 1..6
    double FLineWidth = 0.005;
    double FCenterRatio = 20;
    double FCenterRatio1 = 20;
    double FCenterRatio2 = 30;
    double FSAngle = 10;
    double FSor = 0.05;
    bool fAddMargins = true;
    bool FIsFontScale = false;
    int FMinFontSize = 4, FMaxFontSize = 20;
    double FMinLineDistance = 1.0 / platform::kScreenPixelsPerInch, FMaxLineDistance = 1.0 / 16;
    double FMaxBondLength = 1.0;
    int FPixPerInch = static_cast<int>(platform::kScreenPixelsPerInch);
    bool fAutoScaleStructure = true;
    int fBMPenWidth = 0;
    int fRedPoint = 0;
};

}  // namespace geometry
