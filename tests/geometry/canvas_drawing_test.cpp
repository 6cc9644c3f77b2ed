// The screen picture on a recording canvas: one test per behaviour, checked on the primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/chem_codes.h"
#include "geometry/drawing/bond_layout.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/recording_canvas.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

using platform::DrawnPrimitive;
using Kind = platform::DrawnPrimitive::Kind;
using testing::Sketch;

// The molecule fitted into a 300 x 200 window and drawn as the display control draws it.
platform::RecordingCanvas draw(TDrawMolecule& mol, int width = 300, int height = 200) {
    // RectResize rewrites the atom coordinates, so after this call the molecule holds the
    // positions that were drawn, and devicePoint must be read after draw, not before. The margin
    // is 20 units on each side: a 300 x 200 window leaves a box of 260 x 160.
    mol.RectResize(20, 20, width - 20, height - 20, false);
    platform::RecordingCanvas canvas;
    mol.DisplayMolecule(canvas);
    return canvas;
}

// Copies the primitives in drawing order, which the tests rely on when they index the result. The
// copies stay usable after the canvas is cleared.
std::vector<DrawnPrimitive> ofKind(const platform::RecordingCanvas& canvas, Kind kind) {
    std::vector<DrawnPrimitive> result;
    for (const auto& p : canvas.primitives())
        if (p.kind == kind) result.push_back(p);
    return result;
}

// Matches the whole string and returns the first hit, or null when the text was not drawn. The
// pointer refers into the canvas's own list, so use it only while that canvas lives and before it
// is cleared.
const DrawnPrimitive* textOf(const platform::RecordingCanvas& canvas, const std::string& text) {
    for (const auto& p : canvas.primitives())
        if (p.kind == Kind::Text && p.text == text) return &p;
    return nullptr;
}

// Goes through the molecule's own rounding, so the result can be compared with drawn points for
// equality. Atom numbers start at 1.
platform::Point devicePoint(const TDrawMolecule& mol, std::uint32_t atom) {
    return {mol.XRoundForDC(mol.atoms().GetXCoor(atom)), mol.YRoundForDC(mol.atoms().GetYCoor(atom))};
}

// Dividing by 2.0 keeps half units, which integer division would drop.
double midpointDistance(const DrawnPrimitive& line, double x, double y) {
    return std::hypot((line.points[0].x + line.points[1].x) / 2.0 - x, (line.points[0].y + line.points[1].y) / 2.0 - y);
}

TEST(CanvasDrawing, EthanolShowsHydrogensAsTheOptionSays) {
    struct Case {
        core::TOption1Flags hydrogens;
        std::vector<std::string> texts;
    };
    // A label is written piece by piece, so H3C arrives as "C", "3", "H" in that order. The middle
    // carbon gets no text under any of the settings.
    const Case cases[] = {
        {core::hs_On, {"C", "3", "H", "O", "H"}},  // the terminal carbon is labelled H3C
        {core::hs_Hetero, {"O", "H"}},
        {core::hs_Off, {"O"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.hydrogens));
        auto mol = testing::ethanol();
        mol->FIOPT1 = c.hydrogens;
        const auto canvas = draw(*mol);
        // Compares the whole list, so a missing, extra or reordered text fails as well.
        EXPECT_EQ(canvas.texts(), c.texts);
        EXPECT_EQ(canvas.count(Kind::Line), 2u);  // two single bonds, one line each
    }
}

TEST(CanvasDrawing, HydrogensStandOnTheFreeSideOfTheLabel) {
    auto mol = testing::ethanol();  // the oxygen is the right end of the chain
    const auto canvas = draw(*mol);
    // Texts 0 to 2 belong to the methyl label and 3 and 4 to the hydroxyl; the checks below depend
    // on this order.
    const auto texts = ofKind(canvas, Kind::Text);
    // "C", then "3" and "H" at the left end: the hydrogens to the left of the carbon.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_LT(texts[1].points[0].x, texts[0].points[0].x);  // "3" left of "C"
    EXPECT_LT(texts[2].points[0].x, texts[1].points[0].x);  // "H" left of "3"
    // Device y grows downwards, so a larger y means lower on the screen.
    EXPECT_GT(texts[1].points[0].y, texts[0].points[0].y);  // the count is a subscript
    EXPECT_GT(texts[4].points[0].x, texts[3].points[0].x);  // "OH": H right of O
}

TEST(CanvasDrawing, BenzeneDrawsItsSecondLinesInsideTheRing) {
    auto mol = testing::benzene();
    const auto canvas = draw(*mol);
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 9u);  // three single bonds, three double bonds of two lines
    EXPECT_TRUE(canvas.texts().empty());
    double cx = 0, cy = 0;
    // The ring's centre is the mean of its six drawn corners, taken after draw has fitted the
    // molecule.
    for (std::uint32_t a = 1; a <= 6; ++a) cx += devicePoint(*mol, a).x / 6.0, cy += devicePoint(*mol, a).y / 6.0;
    // Each double bond: its axis line, then its second line, 3 units further in.
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) {
        if (mol->bonds().GetBondType(b) != core::chem::kDoubleBond) continue;
        const auto p1 = devicePoint(*mol, mol->bonds().GetAtomNumber(b, 1));
        // The axis is recognised by starting exactly at the bond's first atom. A single bond of
        // the ring meets that atom too, so this relies on the double bond's axis being the first
        // line in the list that starts there.
        const auto axis = std::find_if(lines.begin(), lines.end(), [&](const DrawnPrimitive& l) { return l.points[0] == p1; });
        ASSERT_NE(axis, lines.end());
        // The second line is read from the next element, so there must be one before it is
        // dereferenced.
        ASSERT_NE(axis + 1, lines.end());
        // The inner line should be about 3 units nearer to the centre; asking for only 1.5 leaves
        // room for the rounding to whole units.
        EXPECT_LT(midpointDistance(*(axis + 1), cx, cy), midpointDistance(*axis, cx, cy) - 1.5) << "bond " << b;
    }
}

TEST(CanvasDrawing, ACloseToVerticalLineIsDrawnVertical) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto top = s.at(10, 10);
    // The end is 1 unit to the side over a height of 20. Drawing moves it from x = 11 to x = 10,
    // the x of the first atom.
    s.bond(top, s.at(11, 30), 2);
    s.finish();
    mol->FIOPT1 = core::hs_Off;  // no labels, whose edges the lines would stop at
    // The draw helper is not used here: its fitting would scale the coordinates and the slant of
    // one unit would be lost.
    platform::RecordingCanvas canvas;
    mol->DisplayMolecule(canvas);  // device coordinates as they are
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[1], (platform::Point{10, 30}));
    EXPECT_EQ(lines[1].points[0].x, lines[1].points[1].x);  // the second line follows the snapped end
}

TEST(CanvasDrawing, AChargedIsotopeShowsMassLeftAndChargeRightAboveTheLabel) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c = s.at(0, 0);
    const auto o = s.branch(c, 0, "O");
    mol->atoms().SetCharge(o, -1);
    // The difference is added to the usual mass number of the element: 16 + 2 gives the "18"
    // looked up below.
    mol->atoms().SetIzotopDifference(o, 2);
    s.finish();
    const auto canvas = draw(*mol);
    const auto* label = textOf(canvas, "O");
    const auto* mass = textOf(canvas, "18");
    const auto* charge = textOf(canvas, "-");
    // Stops the test when a text is missing, because the lines below dereference all three
    // pointers.
    ASSERT_TRUE(label && mass && charge);
    // In whole units this allows the mass to touch the label's left edge but not to overlap it.
    EXPECT_LT(mass->bounds.right, label->bounds.left + 1);
    EXPECT_LT(mass->points[0].y, label->points[0].y);
    EXPECT_GE(charge->points[0].x, label->bounds.right);
    EXPECT_LT(charge->points[0].y, label->points[0].y);
    const auto texts = canvas.texts();
    // The methyl's three hydrogens are one "H" text plus a count. A hydrogen left on the oxygen
    // would make a second "H".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "H"), 1);  // the methyl's: the oxide has none left
}

TEST(CanvasDrawing, WedgeIsAFilledTriangleAndHashIsStrokesUnlessStereoBondsAreOff) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto centre = s.at(0, 0);
    // Bond type 9 is drawn as the filled wedge and type 10, on the next bond, as the hash.
    s.branch(centre, 0, "C", 9);
    s.branch(centre, 150, "C", 10);  // bent: the centre goes without a label
    s.finish();
    mol->FIOPT1 = core::hs_Off;
    auto canvas = draw(*mol, 240, 100);  // bonds of 100 units
    const auto wedges = ofKind(canvas, Kind::Polygon);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(wedges[0].points.size(), 3u);
    // The centre was sketched first, so it is atom 1, and both bonds start from it.
    EXPECT_EQ(wedges[0].points[0], devicePoint(*mol, 1));  // narrow end at the first atom
    EXPECT_EQ(wedges[0].brush.color, platform::kBlack);
    EXPECT_EQ(canvas.count(Kind::Line), 8u);  // hash: strokes 0..7, as many as on a short bond

    // With this option off each stereo bond becomes one plain line. The molecule is already
    // fitted, so it is displayed again directly, on a cleared canvas so that the counts cover this
    // drawing alone.
    mol->FIOPT2 = false;
    canvas.clear();
    mol->DisplayMolecule(canvas);
    EXPECT_EQ(canvas.count(Kind::Polygon), 0u);
    EXPECT_EQ(canvas.count(Kind::Line), 2u);
}

TEST(CanvasDrawing, WavyBondIsAZigzagWithoutAStraightLine) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto left = s.at(0, 0);
    // The bond runs along y = 0 and is 8 units long, which gives room for two strokes: from y = 3
    // to -3 and back to 3. A straight bond line would show up as a third line.
    s.bond(left, s.at(8, 0), 11);
    s.finish();
    mol->FIOPT1 = core::hs_Off;
    platform::RecordingCanvas canvas;
    mol->DisplayMolecule(canvas);
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points[0].y, 3);
    EXPECT_EQ(lines[0].points[1].y, -3);
    EXPECT_EQ(lines[1].points[1].y, 3);
}

TEST(CanvasDrawing, BracketDrawsItsSidesRecordsItsGeometryAndInvertsIt) {
    auto structures = testing::commonStructures();
    auto& polymer = structures[11].molecule;
    // The structure is picked by position, so the name is checked to catch a change in the order
    // of the common structures.
    ASSERT_STREQ(structures[11].name, "polyethylene");
    auto canvas = draw(*polymer);
    // Drawing writes the bracket's device geometry back into its record, so the record is read
    // only after draw.
    const core::TSingleBracket bracket = polymer->brackets().GetData(1);
    EXPECT_LT(bracket.X1, bracket.X2);
    EXPECT_LT(bracket.YMin, bracket.YMax);
    EXPECT_GT(bracket.DeltaX, 0);
    EXPECT_NE(textOf(canvas, "n"), nullptr);  // the repeat count of the SRU

    canvas.clear();
    // Inverting works from the geometry recorded by the last drawing, so the molecule must have
    // been displayed first.
    polymer->InvertBracket(1, canvas);
    const auto strips = ofKind(canvas, Kind::Invert);
    ASSERT_EQ(strips.size(), 2u);
    // Each side is a strip DeltaX wide, lying inward from the outer edge. With X1 = 50, X2 = 200
    // and DeltaX = 6 the strips would run from 50 to 56 and from 194 to 200.
    EXPECT_EQ(strips[0].bounds, (platform::Rect{bracket.X1, bracket.YMin, bracket.X1 + bracket.DeltaX, bracket.YMax}));
    EXPECT_EQ(strips[1].bounds, (platform::Rect{bracket.X2 - bracket.DeltaX, bracket.YMin, bracket.X2, bracket.YMax}));
}

TEST(CanvasDrawing, ABracketNamingNoAtomStandsAroundTheWholePicture) {
    auto mol = testing::ethanol();
    core::TSingleBracket bracket{};
    core::TBracketArray::BracketZero(bracket);
    bracket.BTYPE = 2;  // a component, no polymer: the bracket goes around its atoms
    mol->brackets().Append(&bracket, 1);
    // The returned canvas is not needed; the call is made for the geometry it stores in the
    // bracket record.
    draw(*mol);
    const core::TSingleBracket drawn = mol->brackets().GetData(1);
    // The start values lie far outside the window, so the first atom replaces both.
    int minX = 32000, maxX = -32000;
    for (std::uint32_t a = 1; a <= 3; ++a)
        minX = std::min(minX, devicePoint(*mol, a).x), maxX = std::max(maxX, devicePoint(*mol, a).x);
    EXPECT_LT(drawn.X1, minX);
    EXPECT_GT(drawn.X2, maxX);
}

// A line that passes labels (a bracket's side) is broken around each whole label, its gap away.
TEST(CanvasDrawing, ALinePassingLabelsIsBrokenAroundEachWholeLabel) {
    using Pieces = std::vector<std::pair<double, double>>;  // from y to y along x = 5
    // A LabelBoxes holds the boxes of one label and the gap to keep from them. This one spans y 40
    // to 50 with gap 2, so it cuts out 38 to 52.
    const LabelBoxes oh{{{0, 40, 10, 50}}, 2};
    // The line touches neither letter, yet the label counts as a whole: the cut runs from 39 to
    // 51.
    const LabelBoxes letterByLetter{{{0, 40, 3, 50}, {7, 40, 10, 50}}, 1};  // x = 5 runs between its letters
    // With its gap this label takes 44 to 61, which overlaps the 38 to 52 of the one above. The
    // two cuts merge into 38 to 61, with no sliver of line between them.
    const LabelBoxes below{{{0, 45, 10, 60}}, 1};
    const LabelBoxes aside{{{20, 40, 30, 50}}, 2};
    struct Case {
        const char* what;
        double from, to;
        std::vector<LabelBoxes> labels;
        Pieces pieces;
    };
    // The pieces keep the direction of the line: going upwards from 100 to 0 gives 100 to 52 first
    // and then 38 to 0. A line that lies wholly within a cut yields no piece at all.
    const Case cases[] = {
        {"no labels", 0, 100, {}, {{0, 100}}},
        {"a label beside the line", 0, 100, {aside}, {{0, 100}}},
        {"through a label", 0, 100, {oh}, {{0, 38}, {52, 100}}},
        {"between the letters of a label", 0, 100, {letterByLetter}, {{0, 39}, {51, 100}}},
        {"through two labels that overlap", 0, 100, {oh, below}, {{0, 38}, {61, 100}}},
        {"from inside a label", 45, 100, {oh}, {{52, 100}}},
        {"upwards through a label", 100, 0, {oh}, {{100, 52}, {38, 0}}},
        {"inside a label", 42, 48, {oh}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pieces pieces;
        for (const auto& [a, b] : piecesOutsideLabels({5, c.from}, {5, c.to}, c.labels)) {
            EXPECT_DOUBLE_EQ(a.x, 5);
            EXPECT_DOUBLE_EQ(b.x, 5);
            pieces.emplace_back(a.y, b.y);
        }
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            EXPECT_NEAR(pieces[k].first, c.pieces[k].first, 1e-9);
            EXPECT_NEAR(pieces[k].second, c.pieces[k].second, 1e-9);
        }
    }
}

TEST(CanvasDrawing, AnAtomWithTooManyBondsIsBoxedUntilItIsMended) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto carbon = s.at(0, 0);
    for (int k = 0; k < 5; ++k) s.branch(carbon, 72.0 * k, "F");
    s.finish();
    // CheckSyntax does more than report: it also stores the box colour in the atom, which the
    // drawing then uses. It has to run before draw for the box to appear.
    EXPECT_FALSE(mol->CheckSyntax());
    // Stored colours carry red in the low byte, so 0x0000FF is the same red as the drawn
    // Color{255, 0, 0} below.
    EXPECT_EQ(mol->atoms().GetABColor(carbon), 0x0000FFu);
    const auto canvas = draw(*mol);
    const auto boxes = ofKind(canvas, Kind::Polygon);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].brush.color, (platform::Color{255, 0, 0}));
    const auto* label = textOf(canvas, "C");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(boxes[0].points[0], label->points[0]);  // the box lies behind the label

    // Removes one bond, starting at number 5. The connections are then worked out again so that
    // the next check sees a carbon with four bonds; the fifth fluorine stays behind as a lone
    // atom.
    mol->bonds().Delete(5, 1);
    mol->DefineConn();
    EXPECT_TRUE(mol->CheckSyntax());
    EXPECT_EQ(mol->atoms().GetABColor(carbon), kNoColor);  // the old box is gone
}

TEST(CheckSyntax, NitrogenAndTheAllowedIons) {
    struct Case {
        const char* name;
        const char* centre;
        int bonds;
        int charge;
        bool passes;
        bool boxed;
    };
    // Failing and being boxed are separate results: neutral nitrogen with four bonds fails without
    // a box, while six bonds bring both.
    const Case cases[] = {
        {"neutral nitrogen with four bonds", "N", 4, 0, false, false},
        {"ammonium", "N", 4, 1, true, false},
        {"nitrogen with six bonds", "N", 6, 0, false, true},
        {"borate", "B", 4, -1, true, false},
        {"oxonium", "O", 3, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mol = std::make_unique<TDrawMolecule>();
        Sketch s(*mol);
        const auto centre = s.at(0, 0, c.centre);
        mol->atoms().SetCharge(centre, c.charge);
        // Spreads the neighbours evenly round the centre: four bonds stand at 0, 90, 180 and 270
        // degrees.
        for (int k = 0; k < c.bonds; ++k) s.branch(centre, 360.0 / c.bonds * k);
        s.finish();
        EXPECT_EQ(mol->CheckSyntax(), c.passes);
        EXPECT_EQ(mol->atoms().GetABColor(centre) != kNoColor, c.boxed);
    }
}

TEST(CanvasDrawing, DrawingLeavesTheChemistryOfTheModelAlone) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto metal = s.at(0, 0, "Fe");
    s.branch(metal, 0, "Cl");
    s.finish();
    // A valency past every table, as a foreign record may carry it.
    core::TSingleAtom atom = mol->atoms().GetData(metal);
    atom.NV = 25;
    // GetData hands out a copy, so the changed record must be put back to take effect.
    mol->atoms().PutData(metal, atom);
    // Fitting moves the atoms on purpose, so it is done before the records are saved for
    // comparison.
    mol->RectResize(0, 0, 100, 100, false);
    std::vector<core::TSingleAtom> before;
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) before.push_back(mol->atoms().GetData(a));

    platform::RecordingCanvas canvas;
    mol->FIOPT1 = core::hs_Off;
    mol->DisplayMolecule(canvas);
    platform::Metafile picture;
    // Saving a metafile lays the molecule out for another page. Whatever it changes in an atom
    // record for that must be restored by the time it returns.
    mol->MetafileSave(picture, 0, 0, 2, 1, nullptr, -30, false, 0);
    for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
        const core::TSingleAtom after = mol->atoms().GetData(a);
        // Compares every byte, so a change in any field of the record is caught. Atoms count from
        // 1 and the vector from 0.
        EXPECT_EQ(std::memcmp(&after, &before[a - 1], sizeof after), 0) << "atom " << a;
    }
    EXPECT_NE(textOf(canvas, "XX"), nullptr);  // the last mark of the table stands for it
}

TEST(CanvasDrawing, ABrokenCoordinateLeavesOutWhatCannotBePlaced) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto a = s.at(10, 10, "O");
    const auto b = s.branch(a, 0, "N");
    s.branch(b, 90, "S");
    s.finish();
    mol->atoms().SetXCoor(b, std::numeric_limits<double>::quiet_NaN());
    // Atom 3 is the sulfur. Converting 1e300 straight to an int is undefined in C++, so the value
    // has to be limited before it is rounded.
    mol->atoms().SetYCoor(3, 1e300);
    platform::RecordingCanvas canvas;
    mol->DisplayMolecule(canvas);
    EXPECT_EQ(canvas.count(Kind::Line), 0u);  // both bonds touch the broken atom
    EXPECT_EQ(textOf(canvas, "N"), nullptr);
    const auto* sulfur = textOf(canvas, "S");
    ASSERT_NE(sulfur, nullptr);  // a huge coordinate is held to the device range
    EXPECT_LE(sulfur->points[0].y, 32000);
}

TEST(CanvasDrawing, RadicalsGetDotsAndAtomNumbersFollowTheLabel) {
    auto structures = testing::commonStructures();
    auto& tempo = structures[12].molecule;
    ASSERT_STREQ(structures[12].name, "tempo");
    // Turns on the atom numbers; the "1" looked up below is that of the nitrogen, and numbers such
    // as 10 do not match because textOf compares whole strings.
    tempo->FIOPT4 = true;
    const auto canvas = draw(*tempo);
    EXPECT_EQ(canvas.count(Kind::Pixel), 4u);  // one radical: four dots
    const auto* nitrogen = textOf(canvas, "N");
    const auto* number = textOf(canvas, "1");
    ASSERT_TRUE(nitrogen && number);
    EXPECT_GE(number->points[0].x, nitrogen->bounds.right + 1);
}

TEST(CanvasDrawing, RGroupsOfOneNumberAreToldApartByLetters) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c = s.at(0, 0);
    // R1 occurs twice and its labels get the letters a and b. R2 occurs once and stays as it is.
    s.branch(c, 0, "R1");
    s.branch(c, 120, "R1");
    s.branch(c, 240, "R2");
    s.finish();
    const auto texts = draw(*mol).texts();
    for (const char* expected : {"R1a", "R1b", "R2"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST(CanvasDrawing, ExcludedAtomsAndRubberBandBonds) {
    auto mol = testing::ethanol();
    mol->RectResize(20, 20, 280, 180, false);
    core::TListar atomsOut(3), bondsOut(2);
    // The lists work as flags by number: a 1 at index 3 leaves out atom 3, the oxygen, and a 1 at
    // index 2 marks the second bond.
    atomsOut.PutData(3, 1);
    bondsOut.PutData(2, 1);
    platform::RecordingCanvas canvas;
    mol->FragmentOut(canvas, &atomsOut, &bondsOut, nullptr);
    EXPECT_EQ(textOf(canvas, "O"), nullptr);
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].penMode, platform::PenMode::Copy);
    // The marked bond is still drawn, but in NotXor mode: drawing the same line again in that mode
    // restores what was beneath it, as a rubber band needs.
    EXPECT_EQ(lines[1].penMode, platform::PenMode::NotXor);
    EXPECT_EQ(canvas.penMode(), platform::PenMode::Copy);  // put back afterwards

    canvas.clear();
    mol->InvertAtom(2, 20, canvas);
    const auto square = ofKind(canvas, Kind::Invert);
    ASSERT_EQ(square.size(), 1u);
    EXPECT_EQ(square[0].bounds.width(), 16);
}

TEST(CanvasDrawing, HighlightedBondsTakeTheHighlightColour) {
    auto mol = testing::ethanol();
    mol->RectResize(20, 20, 280, 180, false);
    core::TVirtArray bits(1, 4);
    // Bit numbers follow bond numbers from 1, so bit 2 colours the second line and leaves the
    // first black.
    core::SetBitInVirtArray(&bits, 2, true);
    platform::RecordingCanvas canvas;
    mol->FragmentOut(canvas, nullptr, nullptr, &bits);
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen.color, platform::kBlack);
    EXPECT_EQ(lines[1].pen.color, (platform::Color{255, 0, 0}));
    // The highlight colour must not stay behind as the molecule's foreground colour, or later
    // drawings would come out red.
    EXPECT_EQ(mol->GetReferenceColor(kForegroundColor), 0u);
}

TEST(ArrowLine, AHeadLongerThanItsLineIsCutToIt) {
    TDrawMolecule mol;
    platform::RecordingCanvas canvas;
    // The line is about 22 units long and the head asks for 100. Uncut, it would reach back from
    // (20, 10) to about (-69, -35), outside the limit of 40 checked below.
    mol.DrawArrowLineEx(canvas, 0, 0, 20, 10, -1, 100, 4);
    mol.DrawArrowLineEx(canvas, 0, 0, 2, 30, -1, 100, 4);  // nearly vertical
    const auto heads = ofKind(canvas, Kind::Polygon);
    ASSERT_EQ(heads.size(), 2u);
    for (const auto& head : heads) {
        ASSERT_EQ(head.points.size(), 4u);
        for (const auto& p : head.points) {
            EXPECT_LE(std::abs(p.x), 40);
            EXPECT_LE(std::abs(p.y), 40);
        }
    }
    // The first point of the head is its tip, at the end of the line.
    EXPECT_EQ(heads[0].points[0], (platform::Point{20, 10}));
}

TEST(DisplayFormula, WritesSymbolsWithSubscriptCounts) {
    auto mol = testing::ethanol();
    platform::RecordingCanvas canvas;
    mol->DisplayFormula(canvas, 40);
    // A count of one is not written, so the oxygen stands alone.
    EXPECT_EQ(canvas.texts(), (std::vector<std::string>{"C", "2", "H", "6", "O"}));
    const auto texts = ofKind(canvas, Kind::Text);
    EXPECT_GT(texts[1].points[0].y, texts[0].points[0].y);
    canvas.clear();
    // At this smaller size nothing is written at all, not even the symbols.
    mol->DisplayFormula(canvas, 9);
    EXPECT_TRUE(canvas.primitives().empty());
}

}  // namespace
}  // namespace geometry

namespace geometry {
namespace {

// Where a text's letters are: its cell without the leading above and the descent below.
platform::Rect lettersOf(const DrawnPrimitive& text) {
    const platform::Rect& cell = text.bounds;
    // Integer division rounds the margins down. A cell from 100 to 120 gives letters from 103 to
    // 117.
    return {cell.left, cell.top + cell.height() * 15 / 100, cell.right, cell.bottom - cell.height() * 18 / 100};
}

bool inside(const platform::Rect& box, double x, double y) {
    // The edges do not count as inside, so a line that just touches the box is accepted.
    return x > box.left && x < box.right && y > box.top && y < box.bottom;
}

// The first drawn line or outline that enters the letters of a text, as "what at x, y in text".
std::string inkInLetters(const platform::RecordingCanvas& canvas) {
    for (const DrawnPrimitive& text : canvas.primitives()) {
        if (text.kind != Kind::Text) continue;
        const platform::Rect letters = lettersOf(text);
        for (const DrawnPrimitive& p : canvas.primitives()) {
            if (p.kind != Kind::Line && p.kind != Kind::Polyline && p.kind != Kind::Polygon) continue;
            const std::size_t n = p.points.size();
            // A polygon has one more side, from its last point back to the first, and the modulo
            // below wraps round for it. A line or polyline stays open.
            for (std::size_t k = 0; k + 1 < n + (p.kind == Kind::Polygon ? 1 : 0); ++k) {
                const platform::Point a = p.points[k], b = p.points[(k + 1) % n];
                // Samples 65 points on each side, about 2 units apart on a line of 125. The step
                // 1/64 is exact in binary, so the end point at t = 1 is included.
                for (double t = 0; t <= 1; t += 1.0 / 64) {
                    const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
                    if (inside(letters, x, y))
                        return "ink at " + std::to_string(x) + ", " + std::to_string(y) + " in \"" + text.text + "\"";
                }
            }
        }
    }
    // An empty result means no ink was found, so a failed comparison prints where the first ink
    // lies.
    return {};
}

TEST(CanvasDrawing, BondsWedgesAndTheBracketTextStopAtLabelsAtEveryScale) {
    for (const int bondLength : {30, 60, 125}) {
        SCOPED_TRACE(bondLength);
        auto mol = testing::labelledChiralAlcohol();
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
            // Scales the sketch and moves it one bond length plus 40 units in. At a bond length of
            // 60 a coordinate of 0.5 lands on 40 + 60 * 1.5 = 130.
            mol->atoms().SetXCoor(a, 40 + bondLength * (mol->atoms().GetXCoor(a) + 1));
            mol->atoms().SetYCoor(a, 40 + bondLength * (mol->atoms().GetYCoor(a) + 1));
        }
        platform::RecordingCanvas canvas;
        mol->DisplayMolecule(canvas);
        // The bonds (the bracket stands around the whole chain, labels and all, as it always has).
        platform::RecordingCanvas bonds;
        auto unbracketed = testing::labelledChiralAlcohol();
        // Takes over the scaled atoms, then drops the brackets, so that the ink check sees the
        // same bonds without the bracket's sides.
        unbracketed->MoleculeCopy(mol.get());
        unbracketed->brackets().ReDim(0);
        unbracketed->DisplayMolecule(bonds);
        EXPECT_EQ(inkInLetters(bonds), "");
        // Every bond is still drawn: five bonds, the wedge one triangle, the hash in strokes.
        EXPECT_EQ(canvas.count(Kind::Polygon), 1u);
        const auto wedge = ofKind(canvas, Kind::Polygon)[0];
        // Point 0 is the narrow end, so the distance between points 1 and 2 is the width of the
        // wide end. For a bond of 125 it must be at least about 17.9.
        const double wide =
            std::hypot(double(wedge.points[1].x - wedge.points[2].x), double(wedge.points[1].y - wedge.points[2].y));
        EXPECT_GE(wide, bondLength / 7.0) << "the wide end grows with the bond";
        // The bracket's "n" stands clear of every label.
        const DrawnPrimitive* n = textOf(canvas, "n");
        ASSERT_NE(n, nullptr);
        for (const DrawnPrimitive& text : ofKind(canvas, Kind::Text)) {
            if (&text == n || text.text == "n") continue;
            const platform::Rect a = lettersOf(*n), b = lettersOf(text);
            // Two boxes overlap only when they do so in both x and y; boxes that share just an
            // edge pass.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << text.text;
        }
    }
}

}  // namespace
}  // namespace geometry
