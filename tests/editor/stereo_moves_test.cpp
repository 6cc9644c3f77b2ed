// Stereo marks, flips, moving, rotating, mirroring, resizing and deleting.
#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

using namespace core::chem;

class Stereo : public SurfaceTest {
protected:
    // CHFClBr drawn flat around (300, 200); the centre is atom 1, its hydrogen atom 2.
    void bromochlorofluoromethane() {
        // Tests use the stored numbers, since atoms placed before this call take the first ones.
        // The four neighbours differ, which makes the centre chiral, but with plain bonds the flat
        // drawing does not say which hand it has.
        centre = atom("C", 300, 200);
        hydrogen = atom("H", 315, 174);
        fluorine = atom("F", 330, 200);
        chlorine = atom("Cl", 285, 226);
        bromine = atom("Br", 285, 174);
        toHydrogen = bond(centre, hydrogen);
        toFluorine = bond(centre, fluorine);
        bond(centre, chlorine);
        bond(centre, bromine);
    }
    // Of the four bonds, these two are kept because tests put a wedge on the one to fluorine and
    // look for one on the one to hydrogen.
    std::uint16_t centre = 0, hydrogen = 0, fluorine = 0, chlorine = 0, bromine = 0, toHydrogen = 0, toFluorine = 0;
};

// The second argument is the mouse button: 1 reports the configuration in a message, 2 stores it
// on the atom. A carbon with two drawn neighbours has no configuration and gives a message of its
// own.
TEST_F(Stereo, DeterminedConfigurationIsReportedOrStored) {
    const auto methylene = atom("C", 100, 100);
    bond(methylene, atom("C", 130, 100));
    bond(methylene, atom("O", 85, 126));
    surface.DetermineRS(methylene, 1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Non-chiral atom"});
    bromochlorofluoromethane();
    // The wedge gives the flat drawing depth, so a configuration can be perceived. The expected
    // message follows from the perceived value, 1 for R and 2 for S; a 0 would be taken for S
    // below, hence the assertion.
    mol.bonds().SetBondType(toFluorine, kWedgeUp);
    const std::uint16_t perceived = rs(centre);
    ASSERT_NE(perceived, 0);
    // Messages accumulate in the prompter, so the one about the methylene has to go before the
    // next comparison.
    prompter.messages.clear();
    surface.DetermineRS(centre, 1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{perceived == 1 ? "R-configuration" : "S-configuration"});
    EXPECT_EQ(mol.atoms().GetStereo(centre), 0) << "the left button only reports";
    surface.DetermineRS(centre, 2);
    EXPECT_EQ(mol.atoms().GetStereo(centre), perceived);
}

TEST_F(Stereo, DoubleBondConfigurationIsReportedOrStored) {
    // The bond is horizontal at y = 200 and both chlorines lie at y = 174, on the same side of it,
    // which makes it Z.
    const auto a = atom("C", 300, 200), b = atom("C", 330, 200);
    const auto ab = bond(a, b, kDoubleBond);
    bond(a, atom("Cl", 285, 174));
    bond(b, atom("Cl", 345, 174));
    surface.DetermineZE(ab, 1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Z configuration"});
    surface.DetermineZE(ab, 2);
    EXPECT_EQ(mol.bonds().GetStereo(ab), 2) << "Z is stored as 2";
}

TEST_F(Stereo, MarkTogglesAndARightClickDrawsTheWedgeThatAgrees) {
    bromochlorofluoromethane();
    // The click fills sel, which the second NewStereo call reuses unchanged: the same command on
    // the same atom sets the mark to 1 and then takes it back to 0.
    click(command::StereoR, centre, 0, at(centre));
    surface.NewStereo(sel);
    EXPECT_EQ(mol.atoms().GetStereo(centre), 1);
    surface.NewStereo(sel);
    EXPECT_EQ(mol.atoms().GetStereo(centre), 0);

    for (const std::uint16_t cmd : {command::StereoR, command::StereoS}) {
        const int mark = cmd == command::StereoR ? 1 : 2;
        SCOPED_TRACE(mark);
        // Each pass has to start from a flat, unmarked drawing; otherwise the wedge drawn for R
        // would still be there when S is tried.
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) mol.bonds().SetBondType(b, kSingleBond);
        mol.atoms().SetStereo(centre, 0);
        click(cmd, centre, 0, at(centre), 2);
        surface.NewStereo(sel);
        EXPECT_EQ(mol.atoms().GetStereo(centre), mark);
        EXPECT_TRUE(isWedge(mol.bonds().GetBondType(toHydrogen))) << "the hydrogen's bond is chosen";
        // A wedge has a direction, so it is not enough that the bond is one: the centre must be
        // its first atom.
        EXPECT_EQ(mol.bonds().GetAtomNumber(toHydrogen, 1), centre);
        // The configuration is perceived again from the drawing, independently of the stored mark,
        // which proves that the wedge and the mark agree.
        EXPECT_EQ(rs(centre), mark);
    }

    // A centre whose wedges say R, marked S: every wedge turns over.
    mol.atoms().SetStereo(centre, 0);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) mol.bonds().SetBondType(b, kSingleBond);
    mol.bonds().SetBondType(toFluorine, kWedgeUp);
    // Which wedge gives R depends on the geometry, so the test tries up and takes down if that
    // gives S. The assertion after it holds the starting point fixed.
    if (rs(centre) != 1) mol.bonds().SetBondType(toFluorine, kWedgeDown);
    ASSERT_EQ(rs(centre), 1);
    click(command::StereoS, centre, 0, at(centre), 2);
    surface.NewStereo(sel);
    EXPECT_EQ(rs(centre), 2);
    // Taking the mark away takes the wedges away.
    surface.NewStereo(sel);
    EXPECT_EQ(mol.atoms().GetStereo(centre), 0);
    EXPECT_EQ(mol.bonds().GetBondType(toFluorine), kSingleBond);
}

TEST_F(Stereo, MirrorsAndFlipsKeepTheConfiguration) {
    bromochlorofluoromethane();
    const auto tail = atom("C", 360, 200);
    bond(fluorine, tail);  // fluorine turned into a link, so that a flip has a side to move
    mol.atoms().SetAtomName(fluorine, "O");
    mol.bonds().SetBondType(toFluorine, kWedgeUp);
    const std::uint16_t before = rs(centre);
    ASSERT_NE(before, 0);
    // Mirroring the coordinates alone would turn R into S. The configuration survives only if the
    // wedges are adjusted along with them, which is what rs() checks after each mirror.
    for (const std::uint16_t cmd : {command::MirrorX, command::MirrorY}) {
        click(cmd, centre, 0, at(centre));
        surface.Mirror(sel);
        EXPECT_EQ(rs(centre), before) << cmd;
    }
    // With neither an atom nor a bond hit, the mirror takes the whole structure and uses the
    // clicked point in place of an atom.
    click(command::MirrorX, 0, 0, {250, 250});
    surface.Mirror(sel);
    EXPECT_EQ(rs(centre), before) << "the whole structure about the click";

    // Flipping the smaller side of the bond O-C: the side with the centre is larger.
    core::TListar side;
    std::uint16_t count = 0;
    const auto link = static_cast<std::uint16_t>(mol.bondNumber(fluorine, tail));
    // RingBond has to run before FlipSmall: it returns false for a bond outside rings and supplies
    // the side and the count that FlipSmall is given.
    ASSERT_FALSE(mol.RingBond(link, side, count));
    // The link runs along y = 200 from (330, 200) to (360, 200). The tail lies on that axis, so
    // turning its side over must not move it.
    const double tailY = y(tail);
    surface.FlipSmall(side, link, count);
    EXPECT_EQ(rs(centre), before);
    EXPECT_NEAR(y(tail), tailY, 1e-9) << "a terminal atom lies on the axis";
}

// The link joins the two rings at y = 200. With its substituent the small side has 6 atoms; the
// large side has 7 with the methyl, so the five-membered ring is the one to turn.
TEST_F(Stereo, FlipSmallMirrorsTheSmallerRingAndLeavesAMethylAlone) {
    const auto small = ring(5, 200, 200, 0);    // atom small[0] points right
    const auto large = ring(6, 300, 200, 180);  // atom large[0] points left
    const auto link = bond(small[0], large[0]);
    const auto methyl = atom("C", 300, 120);
    const auto toMethyl = bond(large[1], methyl);
    const auto wedge = bond(small[1], atom("C", 200, 150), kWedgeUp);
    core::TListar side;
    std::uint16_t count = 0;

    // The methyl comes first because view.modified is still false here; after the real flip below
    // the flag could no longer show that nothing happened.
    ASSERT_FALSE(mol.RingBond(toMethyl, side, count));
    surface.FlipSmall(side, toMethyl, count);
    EXPECT_FALSE(view.modified) << "a methyl does not flip";

    ASSERT_FALSE(mol.RingBond(link, side, count));
    const double before = y(small[1]);
    surface.FlipSmall(side, link, count);
    EXPECT_TRUE(view.modified);
    // Mirroring across y = 200 takes y to 2 * 200 - y, that is 400 - y. Turning the ring over also
    // brings its front to the back, so the wedge up becomes a wedge down.
    EXPECT_NEAR(y(small[1]), 400 - before, 1e-6) << "mirrored across the horizontal link";
    EXPECT_EQ(mol.bonds().GetBondType(wedge), kWedgeDown);
    EXPECT_NEAR(y(methyl), 120, 1e-9) << "the larger ring stays";
}

using Moves = SurfaceTest;

TEST_F(Moves, LoneAtomMovesWithACrossAndGoesNegativeSmoothly) {
    const auto a = atom("C", 30, 30);
    // IconMove starts the drag from the clicked selection, dragMove updates it and dragRelease
    // ends it. With no bonds to stretch, a lone atom is shown as a cross of two strokes reaching 5
    // pixels either way from the pointer, so (20, 25) gives a first stroke from (15, 20) to (25,
    // 30).
    surface.IconMove(click(command::MoveAtom, a, 0, at(a)));
    surface.dragMove({20, 25}, {});
    const Overlay overlay = surface.drag()->overlay();
    ASSERT_EQ(overlay.marks.size(), 2u);
    EXPECT_EQ(overlay.marks[0], (Segment{{15, 20}, {25, 30}}));
    EXPECT_EQ(surface.drag()->movingAtoms(), std::vector<std::uint16_t>{a});
    surface.dragMove({-10, -4}, {});
    surface.dragRelease(1, {-10, -4}, {});
    // The fit brings it back into the working area afterwards; the move itself went to (-10, -4).
    mol.FIOPT8 = false;
    const auto b = atom("C", 30, 30);
    surface.IconMove(click(command::MoveAtom, b, 0, at(b)));
    drag({{0, 10}, {-10, -4}});
    EXPECT_EQ(at(b), (platform::Point{-10, -4}));
}

TEST_F(Moves, BondAndFragmentMovesCarryTheirAtoms) {
    const auto c = chain(3, 100, 100);
    const auto other = atom("C", 300, 300);
    // Bond 1 joins the first two atoms. Dragging it from (115, 100) to (115, 130) adds 30 to their
    // y, while the third atom stays at y = 100 and the second bond stretches.
    surface.IconMove(click(command::MoveBond, 0, 1, {115, 100}));
    EXPECT_EQ(surface.drag()->overlay().rubberBands.size(), 2u) << "the bonds touching the moving atoms";
    drag({{115, 130}});
    EXPECT_EQ(at(c[0]), (platform::Point{100, 130}));
    EXPECT_EQ(at(c[1]), (platform::Point{130, 130}));
    EXPECT_EQ(at(c[2]), (platform::Point{160, 100}));

    // Bond 2 now has its middle at (145, 115). The drag of 20 pixels carries the whole chain, so
    // the third atom goes from y = 100 to 120, and the separate atom stays.
    surface.IconMove(click(command::MoveMolecule, 0, 2, {145, 115}));
    drag({{145, 135}});
    EXPECT_EQ(at(c[2]), (platform::Point{160, 120}));
    EXPECT_EQ(at(other), (platform::Point{300, 300}));
}

TEST_F(Moves, MovesAndSizesOnNothingChangeNothing) {
    chain(2, 100, 100);
    // A selection without atom and bond must not start a drag at all, so that no later mouse move
    // can act on it.
    for (const std::uint16_t cmd : {command::MoveAtom, command::MoveBond, command::MoveGroup, command::MoveMolecule}) {
        surface.IconMove(click(cmd, 0, 0, {300, 300}));
        EXPECT_FALSE(surface.dragging()) << cmd;
    }
    for (const std::uint16_t cmd : {command::ResizeBondEnlarge, command::ResizeBondReduce, command::ResizeLikeBond}) {
        surface.Resize(click(cmd, 0, 0, {300, 300}));
        EXPECT_EQ(at(2), (platform::Point{130, 100})) << cmd;
    }
    // Like bond measured on nothing, or applied to nothing.
    click(command::ResizeLikeBond, 0, 0, {300, 300});
    // CHB1 is the bond whose length is measured and CHB2 the bond to be changed. A 0 in either one
    // makes the command do nothing.
    sel.CHB2 = 1;
    surface.Resize(sel);
    sel.CHB1 = 1;
    sel.CHB2 = 0;
    surface.Resize(sel);
    EXPECT_EQ(at(2), (platform::Point{130, 100}));
    EXPECT_FALSE(view.modified);
}

TEST_F(Moves, RotationEndsOnItsAngleRoundedOnlyNearFifteenDegrees) {
    struct Case {
        int pixels;
        bool ctrl;
        double degrees;
    };
    // One pixel turns by 0.01 radian, and a drag to the left counts as positive. So -78 pixels is
    // 0.78 radian or 44.7 degrees, near enough to 45 to be rounded, while 1.1 degrees is not drawn
    // back to 0. With Ctrl a pixel is worth 0.002 radian.
    const Case cases[] = {
        {-40, false, 0.4 * 180 / M_PI},  // 22.9: not near a multiple of 15
        {-78, false, 45},                // 44.7 rounds to 45
        {78, false, -45},
        {-2, false, 0.02 * 180 / M_PI},  // about one degree: kept
        {-40, true, 0.08 * 180 / M_PI},  // Ctrl: five times slower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        mol.MoleculeZero();
        const auto a = chain(2, 285, 200);  // centred on (300, 200)
        surface.Rotate(click(command::RotateMolecule, a[0], 0, {300, 250}));
        ASSERT_TRUE(surface.dragging());
        // The stop halfway must leave no trace in the result: the angle follows from the whole
        // distance to the starting point, not from a sum of rounded steps.
        surface.dragMove({300 + c.pixels / 2, 250}, {false, c.ctrl});
        surface.dragMove({300 + c.pixels, 250}, {false, c.ctrl});
        surface.dragRelease(1, {300 + c.pixels, 250}, {false, c.ctrl});
        // The second atom starts directly to the right of the centre (300, 200), at angle 0, so
        // its direction afterwards is the angle turned.
        const double angle = std::atan2(y(a[1]) - 200, x(a[1]) - 300) * 180 / M_PI;
        EXPECT_NEAR(angle, c.degrees, 1e-6);
        EXPECT_NEAR(distance(a[0], a[1]), 30, 1e-9);
    }
}

TEST_F(Moves, BondMadeHorizontalOrVerticalKeepsItsMiddle) {
    // The middle of the bond is (110, 115). Both rotations must leave it there, the second one
    // starting from the already horizontal bond.
    const auto a = atom("C", 100, 100), b = atom("C", 120, 130);
    const auto ab = bond(a, b);
    bond(b, atom("C", 150, 130));
    surface.Rotate(click(command::RotateHorizontal, 0, ab, {110, 115}));
    EXPECT_NEAR(y(a), y(b), 1e-9);
    EXPECT_NEAR((x(a) + x(b)) / 2, 110, 1e-9);
    EXPECT_NEAR((y(a) + y(b)) / 2, 115, 1e-9);
    surface.Rotate(click(command::RorateVertical, 0, ab, {110, 115}));
    EXPECT_NEAR(x(a), x(b), 1e-9);
    EXPECT_NEAR((y(a) + y(b)) / 2, 115, 1e-9);
}

TEST_F(Moves, RotationInDepthTurnsAboutTheVerticalAxis) {
    const auto a = chain(2, 300, 200);
    // The fit after a drag could shift the atoms, so it is switched off to keep the coordinates
    // comparable.
    mol.FIOPT8 = false;
    surface.ZROT(click(command::RotateZ, a[0], 0, {300, 200}));
    // 157 pixels at 0.01 radian are 1.57, just short of half pi. The clicked atom at x = 300 is on
    // the axis; the other, 30 to its right, ends behind or before it with its y unchanged. The
    // rest of the angle explains the tolerance of 0.1.
    drag({{300 - 157, 200}});  // a quarter turn
    EXPECT_NEAR(x(a[1]), 300, 0.1);
    EXPECT_NEAR(mol.atoms().GetZCoor(a[1]), -30, 0.1);
    EXPECT_NEAR(y(a[1]), 200, 1e-9);
}

TEST_F(Moves, EnlargingFourTimesDoublesAndKeepsTheFixedPoint) {
    const auto a = chain(2, 100, 100);
    // One step multiplies lengths by the fourth root of 2, about 1.189, so four steps take the
    // bond from 30 to 60. The clicked atom is the fixed point.
    for (int k = 0; k < 4; ++k) surface.Resize(click(command::ResizeLarger, a[0], 0, at(a[0])));
    EXPECT_NEAR(distance(a[0], a[1]), 60, 1e-9);
    EXPECT_EQ(at(a[0]), (platform::Point{100, 100}));
    // No atom is passed here, so the click point itself is fixed. It is where the second atom now
    // lies, at 100 + 60.
    surface.Resize(click(command::ResizeSmaller, 0, 0, {160, 100}));
    EXPECT_NEAR(x(a[1]), 160, 1e-9) << "the click point stays";
    EXPECT_NEAR(distance(a[0], a[1]), 60 / std::pow(2.0, 0.25), 1e-9);
}

TEST_F(Moves, BondLengthChangesMoveTheSmallerSideOrRefuseARingBond) {
    const auto small = ring(5, 200, 200, 0);
    const auto large = ring(6, 300, 200, 180);
    const auto link = bond(small[0], large[0]);
    const double linkLength = mol.BondLength(link);
    // The six-membered ring has a radius of 30 / (2 sin 30°) = 30, so its atom at the link stays
    // at x = 270. The link grows by one step, from about 44.5 to 52.9, by shifting the
    // five-membered ring.
    surface.Resize(click(command::ResizeBondEnlarge, 0, link, {0, 0}));
    EXPECT_NEAR(mol.BondLength(link), linkLength * std::pow(2.0, 0.25), 1e-6);
    EXPECT_NEAR(x(large[0]), 300 - 30 / (2 * std::sin(M_PI / 6)), 1e-9) << "the larger ring stays";
    EXPECT_NEAR(mol.BondLength(1), 30, 1e-6) << "the smaller ring moved whole";

    // Bond 1 belongs to the ring drawn first. It cannot change alone without distorting the ring,
    // so the command gives a message.
    surface.Resize(click(command::ResizeBondReduce, 0, 1, {0, 0}));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"This bond belongs to a ring"});

    // Like bond: a ring bond scales the whole structure.
    click(command::ResizeLikeBond, 0, link, {0, 0});
    sel.CHB2 = 1;
    // Both values are taken before the command, because the measured link is scaled too. Bond 1
    // goes from 30 to about 52.9, a factor of 1.76, and the link grows by the same factor.
    const double reference = mol.BondLength(link), ratio = mol.BondLength(link) / mol.BondLength(2);
    surface.Resize(sel);
    EXPECT_NEAR(mol.BondLength(1), reference, 1e-6);
    EXPECT_NEAR(mol.BondLength(link) / mol.BondLength(2), ratio, 1e-9) << "everything scaled alike";
}

TEST_F(Moves, ExchangingGroupsNeedsACommonAtom) {
    const auto c = chain(4, 100, 100);
    (void)c;
    // In a chain of four atoms bond 1 joins atoms 1 and 2, and bond 3 joins atoms 3 and 4, so
    // there is no centre whose groups could be exchanged.
    click(command::MirrorExchangeGroups, 0, 1, {0, 0});
    sel.CHB2 = 3;
    surface.Mirror(sel);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The two defined bonds have no common atom"});
}

TEST_F(Moves, DeletingByAtomBondGroupAndFragment) {
    const auto c = chain(3, 100, 100);
    const auto other = chain(2, 300, 300);
    surface.IconDelete(click(command::DeleteBond, 0, 1, {0, 0}));
    EXPECT_EQ(mol.nBonds(), 2u);
    // Removing the first atom moves the numbers above it down by one. The second chain becomes
    // atoms 3 and 4 with bond 2 between them, which is why the next command passes bond 2 and
    // finds atom 3.
    surface.IconDelete(click(command::DeleteAtom, c[0], 0, {0, 0}));
    EXPECT_EQ(mol.nAtoms(), 4u);
    surface.IconDelete(click(command::DeleteFragment, 0, 2, {0, 0}));
    EXPECT_EQ(sel.CHA1, 3) << "the bond's first atom stands for the click";
    EXPECT_EQ(mol.nAtoms(), 2u);
    (void)other;
    surface.IconDelete(click(command::DeleteAtom, 0, 0, {0, 0}));
    EXPECT_EQ(mol.nAtoms(), 2u);
}

}  // namespace
}  // namespace editor::testing
