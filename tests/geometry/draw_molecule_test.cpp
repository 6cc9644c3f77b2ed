// Fitting into a rectangle, font scaling, copying options and the skeleton picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/drawing/draw_molecule.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

using testing::Sketch;

// The first position becomes atom 1 and the second atom 2, joined by one bond. Equal x or y values
// give a range of zero in that direction, which the fitting tests make use of.
std::unique_ptr<TDrawMolecule> twoAtoms(double x1, double y1, double x2, double y2) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto first = s.at(x1, y1);
    s.bond(first, s.at(x2, y2));
    s.finish();
    return mol;
}

TEST(RectResize, FitsTheLongerSideAndCentresTheOther) {
    // A vertical bond is scaled by its y range and centred horizontally; a horizontal one the other way.
    auto vertical = twoAtoms(5, 0, 5, 10);
    // The y range of 10 fills the height of 100, a scale of 10. The x range is zero, so both atoms
    // go to the middle of the width, x = 100.
    vertical->RectResize(0, 0, 200, 100, false);
    EXPECT_DOUBLE_EQ(vertical->atoms().GetXCoor(1), 100);
    EXPECT_DOUBLE_EQ(vertical->atoms().GetYCoor(1), 0);
    EXPECT_DOUBLE_EQ(vertical->atoms().GetYCoor(2), 100);

    auto horizontal = twoAtoms(0, 3, 10, 3);
    // Here x sets the scale, and y lands midway between 20 and 220, at 120.
    horizontal->RectResize(10, 20, 110, 220, false);
    EXPECT_DOUBLE_EQ(horizontal->atoms().GetXCoor(1), 10);
    EXPECT_DOUBLE_EQ(horizontal->atoms().GetXCoor(2), 110);
    EXPECT_DOUBLE_EQ(horizontal->atoms().GetYCoor(1), 120);
}

TEST(RectResize, ASingleAtomGoesToTheCentreWithAConsistentTransform) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    s.at(7, -3, "O");
    s.finish();
    EXPECT_EQ(mol->RectResize(0, 0, 100, 60, false), -12);
    EXPECT_DOUBLE_EQ(mol->atoms().GetXCoor(1), 50);
    EXPECT_DOUBLE_EQ(mol->atoms().GetYCoor(1), 30);
    // The transform maps the old position onto the new one, with no zero scale to divide by.
    EXPECT_EQ(mol->TextScale(), 1);
}

TEST(RectResize, EmptyMoleculeOrAutoScaleOffChangesNothing) {
    TDrawMolecule empty;
    EXPECT_EQ(empty.RectResize(0, 0, 100, 100, false), -12);
    auto mol = testing::ethanol();
    mol->SetAutoScaleStructure(false);
    // The coordinate is kept to be compared exactly: with auto scaling off it must not move at
    // all.
    const double x = mol->atoms().GetXCoor(2);
    EXPECT_EQ(mol->RectResize(0, 0, 100, 100, false), -12);
    EXPECT_EQ(mol->atoms().GetXCoor(2), x);
}

TEST(RectResize, CoordinatesThatAreNotNumbersStayOutOfTheBox) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto a2 = s.at(10, 0);
    s.bond(s.at(0, 0), a2);
    const auto broken = s.branch(a2, 0);
    mol->atoms().SetXCoor(broken, std::numeric_limits<double>::quiet_NaN());
    s.finish();
    mol->RectResize(0, 0, 100, 100, false);
    // Only the real numbers set the range: x from 0 to 10 is stretched to 100, as if the broken
    // atom were not there.
    EXPECT_DOUBLE_EQ(mol->atoms().GetXCoor(a2), 100);
    EXPECT_TRUE(std::isnan(mol->atoms().GetXCoor(broken)));
}

TEST(FontScaling, FollowsTheDrawnBondLengthWithinItsBounds) {
    struct Case {
        double bondLength;
        int height;
    };
    // The height is 12 x length x 4 / 96, held between 4 and 20. A bond of 24 gives 12 and one of
    // 8 gives 4; 100 would give 50 and is held to 20, and 2 would give 1 and is raised to 4.
    for (const Case c : {Case{24, -12}, Case{8, -4}, Case{100, -20}, Case{2, -4}}) {
        SCOPED_TRACE(c.bondLength);
        auto mol = twoAtoms(0, 0, 1, 0);
        mol->SetFontScaling(true);
        // The box is as wide as the wanted bond, so the fitted bond gets exactly that length.
        mol->RectResize(0, 0, c.bondLength, 1, false);
        EXPECT_EQ(mol->ScaledLogFont().height, c.height);
        EXPECT_EQ(mol->FontHeight(), -12);  // the nominal height stays
    }
}

TEST(CopyAllOptions, CopiesTheDisplayOptionsAndScalesTheFontForItself) {
    auto source = twoAtoms(0, 0, 1, 0);
    source->FIOPT1 = core::hs_Hetero;
    source->SetReferenceColor(kForegroundColor, 0x123456);
    source->SetWMFCyclicDistance(-0.02);
    LogFont font;
    font.height = -24;
    font.faceName = "DejaVu Sans";
    source->SetFontScaling(true);
    source->SetStructureLogFont(font);

    auto target = twoAtoms(0, 0, 1, 0);
    // The target is fitted before the copy, because the copied font is scaled by the target's own
    // bond length, not by that of the source.
    target->RectResize(0, 0, 8, 1, false);  // a short bond here: a small font
    target->CopyAllOptions(source.get());
    EXPECT_EQ(target->FIOPT1, core::hs_Hetero);
    EXPECT_EQ(target->GetReferenceColor(kForegroundColor), 0x123456u);
    EXPECT_EQ(target->WMFCyclicDistance(), -0.02);
    EXPECT_EQ(target->FontHeight(), -24);
    EXPECT_EQ(target->StructureLogFont().faceName, "DejaVu Sans");
    EXPECT_EQ(target->ScaledLogFont().height, -8);  // -24 x 8 x 4 / 96

    const LogFont before = target->StructureLogFont();
    target->CopyAllOptions(nullptr);
    EXPECT_EQ(target->StructureLogFont(), before);
}

TEST(CreateBitmap, TheMinimalPictureShowsOnlyTheSmallestFragment) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    // The molecule has a ring of six bonds, a pair with one bond and a lone atom, so the number of
    // lines tells which parts were drawn.
    s.ring(6, 0, 0);
    const auto a = s.at(5, 0);
    s.branch(a, 0);
    s.at(9, 9);  // a lone atom is no fragment
    s.finish();

    const auto minimal = mol->CreateBitmap(120, 80, sb_Minimal);
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->frame(), (platform::Size{120, 80}));
    std::size_t lines = 0;
    // The test yields a bool, which adds 1 for each line record.
    for (const auto& record : minimal->records()) lines += std::holds_alternative<platform::records::Line>(record);
    EXPECT_EQ(lines, 1u);
    const auto full = mol->CreateBitmap(120, 80, sb_Full);
    lines = 0;
    for (const auto& record : full->records()) lines += std::holds_alternative<platform::records::Line>(record);
    // Six ring bonds and the one of the pair; the lone atom adds no line.
    EXPECT_EQ(lines, 7u);
    EXPECT_EQ(mol->atoms().GetXCoor(a), 5);  // the molecule itself keeps its coordinates
}

TEST(ScaleBondLength, ReportsThePictureSizeWithItsMargin) {
    auto mol = twoAtoms(0, 0, 2, 0);
    // The sizes go in as the room available and come back as the size of the picture; zero leaves
    // it to the molecule.
    double width = 0, height = 0;
    mol->scaleBondLength(30, width, height);
    // One bond of 30 plus a margin of 0.7 bond on either side makes 72. The height has no range of
    // its own, so only its margins of 0.4 bond above and below remain, 24 in all.
    EXPECT_DOUBLE_EQ(width, 30 + 1.4 * 30);
    EXPECT_DOUBLE_EQ(height, 0.8 * 30);
    EXPECT_DOUBLE_EQ(mol->atoms().GetXCoor(1), 0.7 * 30);

    // Both values exceed the 72 x 24 needed, so they come back unchanged and the bond's middle
    // lies at x = 100.
    width = 200, height = 100;  // room to spare: centred in it
    mol->scaleBondLength(30, width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_DOUBLE_EQ((mol->atoms().GetXCoor(1) + mol->atoms().GetXCoor(2)) / 2, 100);
}

}  // namespace
}  // namespace geometry
