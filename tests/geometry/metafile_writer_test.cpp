// The print-quality picture, in units of 1/254 inch, recorded and inspected.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/drawing/draw_molecule.h"
#include "platform/metafile.h"
#include "platform/recording_canvas.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

using platform::DrawnPrimitive;
using Kind = platform::DrawnPrimitive::Kind;
using testing::Sketch;

// Returns copies in drawing order, so indices such as lines[0] follow the order in which the
// picture was made.
std::vector<DrawnPrimitive> ofKind(const platform::RecordingCanvas& canvas, Kind kind) {
    std::vector<DrawnPrimitive> result;
    for (const auto& p : canvas.primitives())
        if (p.kind == kind) result.push_back(p);
    return result;
}

// Coordinates the molecule had before a picture was made, to compare with afterwards.
std::vector<std::pair<double, double>> coordinatesOf(const TDrawMolecule& mol) {
    std::vector<std::pair<double, double>> result;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) result.emplace_back(mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a));
    return result;
}

TEST(MetafileSave, ATwoAtomMoleculeSpansTheMiddleOfItsPageAndIsLeftAsItWas) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto first = s.at(0, 0, "O");
    s.bond(first, s.at(1, 0, "O"));
    s.finish();
    const auto before = coordinatesOf(*mol);
    platform::RecordingCanvas canvas;
    mol->MetafileSave(canvas, 0, 0, 2, 1, nullptr, -30, false, 0);
    // Margins of a quarter of the width: the atoms stand at 0.5 and 1.5 inches, 254 units apart,
    // exactly the longest bond allowed, so it is not shrunk; the line stops at their labels.
    const auto lines = ofKind(canvas, Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    std::vector<platform::DrawnPrimitive> labels;
    for (const auto& text : ofKind(canvas, Kind::Text))
        if (text.text == "O") labels.push_back(text);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NEAR((labels[0].bounds.left + labels[0].bounds.right) / 2, 127, 3);  // a label's box is 1.2 letters wide
    EXPECT_NEAR((labels[1].bounds.left + labels[1].bounds.right) / 2, 381, 3);
    // The line has to start right of the first label and end left of the second, which also fixes
    // its direction from the first atom to the second.
    EXPECT_GT(lines[0].points[0].x, labels[0].bounds.right);
    EXPECT_LT(lines[0].points[1].x, labels[1].bounds.left);
    EXPECT_EQ(lines[0].points[0].y, 127);
    EXPECT_EQ(lines[0].points[1].y, 127);
    EXPECT_EQ(lines[0].pen.width, 1);  // 0.005 inch
    // The doubles are compared exactly: coordinates scaled for the page and then scaled back could
    // differ in the last digits and fail here.
    EXPECT_EQ(coordinatesOf(*mol), before);
    EXPECT_EQ(mol->ScaledLogFont().height, -12);
}

TEST(MetafileSave, ABadPageDrawsNothing) {
    auto mol = testing::ethanol();
    const auto before = coordinatesOf(*mol);
    platform::RecordingCanvas canvas;
    mol->MetafileSave(canvas, -1, 0, -0.5, 1, nullptr, -30, false, 0);  // X1 cut to 0, beyond X2
    // A not-a-number compares false with everything, so a plain test for X2 lying before X1 would
    // let this page through.
    mol->MetafileSave(canvas, 0, 0, std::numeric_limits<double>::quiet_NaN(), 1, nullptr, -30, false, 0);
    // Both calls draw on the same canvas, so one check covers them.
    EXPECT_TRUE(canvas.primitives().empty());
    EXPECT_EQ(coordinatesOf(*mol), before);
}

TEST(MetafileSave, BenzeneInnerLinesAreScaledTowardsTheRingCentre) {
    auto mol = testing::benzene();
    platform::RecordingCanvas canvas;
    // A drawn bond of 20 screen pixels: 52.9 units, so a fifth of it is within the spacing bounds.
    mol->MetafileSave(canvas, 0, 0, 3, 3, nullptr, -30, true, 20);
    const auto lines = ofKind(canvas, Kind::Line);
    // Six ring bonds and one inner line for each of the three double bonds.
    ASSERT_EQ(lines.size(), 9u);
    double cx = 0, cy = 0;
    // Nine lines have 18 end points, hence the division. The figure is symmetric about the ring
    // centre, so their mean is that centre.
    for (const auto& l : lines) cx += (l.points[0].x + l.points[1].x) / 18.0, cy += (l.points[0].y + l.points[1].y) / 18.0;
    std::vector<double> reach;
    // One end of each line is enough, because both ends lie equally far from the centre. After
    // sorting, entries 0 to 2 are the inner lines and 3 to 8 the outer ones.
    for (const auto& l : lines) reach.push_back(std::hypot(l.points[0].x - cx, l.points[0].y - cy));
    std::sort(reach.begin(), reach.end());
    // Three inner lines at 0.8 of the radius, six outer lines at the radius.
    EXPECT_NEAR(reach[0] / reach[8], 0.8, 0.03);
    EXPECT_NEAR(reach[2] / reach[8], 0.8, 0.03);
    EXPECT_NEAR(reach[3] / reach[8], 1.0, 0.02);
    // In a regular hexagon the radius equals the side, so the largest reach is also the drawn bond
    // length.
    EXPECT_NEAR(reach[8], 52.9, 1.5);
}

TEST(MetafileSave, AWedgeIsDrawnEvenWithStereoBondsOffAndShortHashesGetSixStrokes) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto centre = s.at(0, 0);
    s.branch(centre, 0, "C", 9);
    s.branch(centre, 120, "C", 10);
    s.finish();
    mol->FIOPT2 = false;
    mol->FIOPT1 = core::hs_Off;
    platform::RecordingCanvas canvas;
    mol->MetafileSave(canvas, 0, 0, 3, 1, nullptr, -30, true, 20);  // bonds of 52.9 units
    // The bond of type 9 becomes one triangle and leaves no line of its own, so every line on the
    // canvas comes from the bond of type 10.
    const auto wedges = ofKind(canvas, Kind::Polygon);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_EQ(wedges[0].points.size(), 3u);
    EXPECT_EQ(ofKind(canvas, Kind::Line).size(), 6u);  // hash strokes
}

TEST(MetafileSave, LabelsSitOnOpaqueBoxesWithHydrogensAndMarks) {
    auto structures = testing::commonStructures();
    auto& acetate = structures[3].molecule;
    // The structure is picked by position; checking its name stops the test if the list is ever
    // reordered.
    ASSERT_STREQ(structures[3].name, "sodium_acetate_18O");
    platform::RecordingCanvas canvas;
    acetate->MetafileSave(canvas, 0, 0, 3, 2, nullptr, -30, false, 0);
    const auto texts = canvas.texts();
    for (const char* expected : {"O", "18", "-", "N", "a", "+", "C", "H", "3"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // Every text stands on a box of the background colour drawn just before it.
    const auto& all = canvas.primitives();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != Kind::Text) continue;
        // Asserted before i - 1 is used, since an unsigned zero would wrap round to a huge index.
        ASSERT_GT(i, 0u);
        // The box hides bond lines already drawn beneath the label, so it has to come before its
        // text; drawn after, it would cover the letters.
        EXPECT_EQ(all[i - 1].kind, Kind::Polygon);
        EXPECT_EQ(all[i - 1].brush.color, platform::kWhite);
    }
}

TEST(MetafileSave, PropertyTextsStandAboveTheirAtomsInSmallItalics) {
    auto mol = testing::ethanol();
    // Entry a - 1 belongs to atom a: the second text goes to an unlabelled carbon and the third to
    // the oxygen.
    const std::vector<std::string> properties{"", "δ 58.1", "δ 3.7"};
    platform::RecordingCanvas canvas;
    mol->MetafileSave(canvas, 0, 0, 3, 2, &properties, -40, true, 0);
    // These point into the canvas's own list and stay valid because nothing more is drawn on it.
    const DrawnPrimitive* unlabelled = nullptr;
    const DrawnPrimitive* oxygen = nullptr;
    const DrawnPrimitive* labelled = nullptr;
    for (const auto& p : canvas.primitives()) {
        if (p.kind != Kind::Text) continue;
        if (p.text == "δ 58.1") unlabelled = &p;
        if (p.text == "δ 3.7") labelled = &p;
        if (p.text == "O") oxygen = &p;
    }
    ASSERT_TRUE(unlabelled && labelled && oxygen);
    EXPECT_TRUE(unlabelled->font.italic);
    // Three quarters of the 40 passed to the call.
    EXPECT_EQ(unlabelled->font.pixelSize, 30);
    // Y grows downwards, so the property text must end above the oxygen's label; the added unit
    // lets the two touch.
    EXPECT_LT(labelled->bounds.bottom, oxygen->points[0].y + 1);
}

TEST(MetafileSave, DegenerateGeometryAndSettingsEndAndDrawNothingBroken) {
    // Two atoms on one point, a wavy bond with no step, dashed bonds with a negative line width.
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto a = s.at(0, 0);
    const auto b = s.at(2, 0);
    s.bond(a, b, 11);
    s.bond(b, s.branch(b, 60), 8);
    const auto c = s.branch(b, -60);
    s.bond(b, c, 4);
    const auto twin = s.at(5, 5);
    // The duplicate is held outside the atom list while the list grows. Appended last, it gets the
    // number nAtoms(), and the double bond to it has zero length.
    core::TSingleAtom copy = mol->atoms().GetData(twin);
    mol->atoms().Append(&copy, 1);
    s.bond(twin, static_cast<std::uint16_t>(mol->nAtoms()), 2);
    s.finish();
    mol->SetWavyStep(0);
    mol->SetLineWidth(-1);
    platform::RecordingCanvas canvas;
    mol->MetafileSave(canvas, 0, 0, 4, 4, nullptr, -30, true, 0);
    EXPECT_GT(canvas.count(Kind::Line), 2u);
    // A page of 4 inches is 1016 units wide, so this bound does not check placement. It catches
    // coordinates that ran away, as after a division by a zero length or step.
    for (const auto& p : canvas.primitives())
        for (const auto& point : p.points) EXPECT_LE(std::abs(point.x) + std::abs(point.y), 64000);
}

TEST(MetafileSave, RecordsIntoAMetafileThatSavesAsEmf) {
    auto structures = testing::commonStructures();
    for (auto& [name, mol] : structures) {
        SCOPED_TRACE(name);
        // The size is the same 3 by 2 inches as the page below, given in units of 254 to the inch.
        platform::Metafile picture(platform::Size{3 * 254, 2 * 254}, 254);
        mol->MetafileSave(picture, 0, 0, 3, 2, nullptr, -30, false, 0);
        EXPECT_FALSE(picture.empty());
        const auto bytes = picture.toEmf();
        EXPECT_GT(bytes.size(), 100u);
    }
}

}  // namespace
}  // namespace geometry
