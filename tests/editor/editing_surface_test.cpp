// The surface itself: selections, the working area, repaint areas, error boxes and the drag pattern.
#include <stdexcept>

#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

// Fills a selection, copies it and then changes the copy. Were the template or the list shared
// between the two, the source would show two atoms or the value 9.
TEST(Selection, CopyLeavesTwoSelectionsWithTheirOwnListAndTemplate) {
    TSelection source;
    source.CommandNo = command::Ring;
    source.ListA.PutData(1, 7);
    core::TSingleAtom a{};
    core::TAtomArray::AtomZero(a);
    source.TempMol->atoms().Append(&a, 1);

    TSelection copy;
    copy.Copy(source);
    EXPECT_EQ(copy.CommandNo, command::Ring);
    EXPECT_EQ(copy.ListA.GetData(1), 7);
    ASSERT_EQ(copy.TempMol->nAtoms(), 1u);

    copy.TempMol->atoms().Append(&a, 1);
    copy.ListA.PutData(1, 9);
    EXPECT_EQ(source.TempMol->nAtoms(), 1u);
    EXPECT_EQ(source.ListA.GetData(1), 7);
    EXPECT_EQ(copy.ListA.MaxIndex(), kSelectionListSize);
}

using Surface = SurfaceTest;

TEST_F(Surface, WorkingAreaLeavesTwentyPixelsAtTheSidesAndTenAtTopAndBottom) {
    EXPECT_TRUE(surface.InsideBoundaries()) << "no atoms";
    struct Case {
        double x, y;
        bool inside;
    };
    // The lower limits belong to the area and the upper ones do not: x 20 and y 10 are inside, x
    // 580 and y 390 are outside. Each outside case breaks a single limit.
    const Case cases[] = {{20, 10, true},    {579.4, 389.4, true}, {19.4, 200, false},
                          {580, 200, false}, {300, 9, false},      {300, 390, false}};
    for (const Case& c : cases) {
        // Without this an outside atom from the case before would still be there and decide the
        // result.
        mol.MoleculeZero();
        atom("C", 300, 200);
        atom("C", c.x, c.y);
        EXPECT_EQ(surface.InsideBoundaries(), c.inside) << c.x << ", " << c.y;
    }
}

TEST_F(Surface, CompassPointOutsideTheWorkingAreaFitsTheStructureIn) {
    // The limit on the right is 580, so a compass point thirty pixels to the right of 570, at 600,
    // would fall outside.
    const auto a = atom("C", 570, 200);
    mol.FIOPT8 = true;
    bool shown = false;
    std::uint16_t centre = a;
    surface.SetCompass(shown, centre);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(surface.InsideBoundaries());
    EXPECT_GE(view.wholeRepaints, 1);
}

TEST_F(Surface, RepaintAreasFollowTheLetterSizeAndIgnoreWhatIsNotThere) {
    const auto a = atom("C", 100, 50), b = atom("C", 130, 50);
    bond(a, b);
    // There are two atoms and one bond, so 0 and the first number past the end are tried for both.
    // Neither may cause a repaint of any kind.
    surface.InvalidateAtom(0);
    surface.InvalidateAtom(3);
    surface.InvalidateBond(0);
    surface.InvalidateBond(2);
    EXPECT_TRUE(view.areas.empty());
    EXPECT_EQ(view.wholeRepaints, 0);

    surface.InvalidateAtom(a);
    surface.InvalidateBond(1);
    ASSERT_EQ(view.areas.size(), 2u);
    EXPECT_EQ(view.areas[0], (platform::Rect{100 - 24, 50 - 14, 100 + 24, 50 + 28}));
    // Margins are laid around the box that holds both ends, giving 76, 22, 170, 78. The margin is
    // wider on the right, 40 against 24.
    EXPECT_EQ(view.areas[1], (platform::Rect{100 - 24, 50 - 28, 130 + 40, 50 + 28}));

    mol.bonds().SetAtomNumber(1, 2, 5);  // a bond to an atom that is gone
    surface.InvalidateBond(1);
    // With one end missing there is no box to work out, so the whole view is repainted.
    EXPECT_EQ(view.wholeRepaints, 1);
}

TEST_F(Surface, ErrorBoxesGoAtTheThirdTickAfterTheTimerStarted) {
    const auto c = atom("C", 100, 100);
    // A step of 1.57 radians is about a quarter turn, so the four neighbours stand crosswise, 30
    // pixels from the centre.
    for (int k = 0; k < 4; ++k) bond(c, atom("C", 100 + 30 * std::cos(k * 1.57), 100 + 30 * std::sin(k * 1.57)));
    // click() fills sel and returns it, so the parameter can be set in the same statement. Here
    // the hit is bond 1 and no atom.
    click(command::BondSingle + 1, 0, 1, at(c)).TransferNumber = core::chem::kDoubleBond;
    surface.NewBond(sel);  // a double bond on a carbon with four bonds
    EXPECT_EQ(mol.bonds().GetBondType(1), core::chem::kDoubleBond) << "made all the same";
    // Three single bonds and a double one make five on a carbon. The bond is still made, and the
    // atom's background colour carries the error mark.
    EXPECT_NE(mol.atoms().GetABColor(c), core::chem::kNoColour);
    EXPECT_TRUE(view.errorTimer);

    surface.ErrTimerTick();
    surface.markErrorBox(c);  // enabling again does not restart the count
    surface.ErrTimerTick();
    EXPECT_NE(mol.atoms().GetABColor(c), core::chem::kNoColour);
    // The third tick since the first mark; had the second mark restarted the count, the box would
    // still be there.
    surface.ErrTimerTick();
    EXPECT_EQ(mol.atoms().GetABColor(c), core::chem::kNoColour);
    EXPECT_FALSE(view.errorTimer);

    // The next box waits its three ticks again.
    surface.markErrorBox(c);
    surface.ErrTimerTick();
    surface.ErrTimerTick();
    EXPECT_NE(mol.atoms().GetABColor(c), core::chem::kNoColour);
    surface.ErrTimerTick();
    EXPECT_EQ(mol.atoms().GetABColor(c), core::chem::kNoColour);
}

TEST_F(Surface, DragTurnsSelectionEventsOffAndPutsThePromptBack) {
    prompt = "Click on an atom";
    const auto a = atom("C", 100, 100);
    click(command::AtomC, a, 0, at(a)).TransferNumber = core::chem::kCarbon;
    // The click is on an existing atom, so NewAtom does not finish at once: it starts a drag that
    // stays open until the release.
    surface.NewAtom(sel);
    ASSERT_TRUE(surface.dragging());
    EXPECT_FALSE(view.notifications);
    EXPECT_TRUE(view.dragging);
    EXPECT_EQ(prompt, "Move the Mouse while holding the button down (Shift-any size, Ctrl-any angle)");
    drag({{150, 100}});
    EXPECT_FALSE(surface.dragging());
    EXPECT_TRUE(view.notifications);
    EXPECT_FALSE(view.dragging);
    EXPECT_EQ(prompt, "Click on an atom");
}

TEST_F(Surface, RightButtonDragEndsOnlyWithTheRightButton) {
    const auto a = atom("C", 100, 100), b = atom("C", 130, 100);
    bond(a, b);
    // The last argument, 2, makes this a right-button drag, and the release has to name the same
    // button.
    surface.IconMove(click(command::MoveAtom, b, 0, at(b), 2));
    surface.dragMove({140, 120}, {});
    surface.dragRelease(1, {140, 120}, {});
    EXPECT_TRUE(surface.dragging()) << "the left button's release does not end it";
    surface.dragRelease(2, {150, 130}, {});
    EXPECT_FALSE(surface.dragging());
    // The release carries its own position and the atom goes there, not to the last move at
    // (140,120).
    EXPECT_EQ(at(b), (platform::Point{150, 130}));
}

TEST_F(Surface, LostGrabEndsTheDragAsARelease) {
    const auto a = atom("C", 100, 100);
    surface.IconMove(click(command::MoveAtom, a, 0, at(a)));
    surface.dragMove({120, 110}, {});
    surface.dragLost();
    EXPECT_FALSE(surface.dragging());
    EXPECT_TRUE(view.notifications);
    EXPECT_TRUE(view.modified);
    // A lost grab brings no position, so the atom stays where the last move put it, and the change
    // is kept rather than undone.
    EXPECT_EQ(at(a), (platform::Point{120, 110}));
}

// A surface whose moving step fails, as a broken descendant's would.
class FailingMoveSurface : public EditingSurface {
public:
    using EditingSurface::EditingSurface;
    // Called from dragMove while an atom is being moved, so IconMove succeeds and the failure
    // comes with the drag already running.
    void AtomMove(std::uint16_t, int, int, const core::TListar&) override { throw std::runtime_error("move failed"); }
};

TEST_F(Surface, DragThatThrowsRestoresTheSurface) {
    // Shares the fixture's molecule and view, so the checks on view below tell what this second
    // surface did.
    FailingMoveSurface failing(mol, view, prompter);
    std::string shown = "Click on an atom";
    failing.FCommandChange = [&shown](const std::string& text) { return std::exchange(shown, text); };
    const auto a = atom("C", 100, 100);
    failing.IconMove(click(command::MoveAtom, a, 0, at(a)));
    ASSERT_TRUE(failing.dragging());
    // The exception reaches the caller, but the drag is closed and the notifications and prompt
    // are back before it does.
    EXPECT_THROW(failing.dragMove({120, 100}, {}), std::runtime_error);
    EXPECT_FALSE(failing.dragging());
    EXPECT_TRUE(view.notifications);
    EXPECT_FALSE(view.dragging);
    EXPECT_EQ(shown, "Click on an atom");
}

TEST_F(Surface, BracketsAreAddedAtTwoAtomsAndDeleted) {
    const auto a = chain(3, 100, 100);
    sel.CommandNo = command::ShortSpeedRandom;
    sel.CHA1 = a[0];
    // The first and last atoms of the chain, so the brackets enclose all three.
    sel.CHA2 = a[2];
    surface.AddBrackets(sel);
    ASSERT_EQ(mol.brackets().MaxIndex(), 1u);
    EXPECT_EQ(mol.brackets().GetBracketType(1), 1);
    EXPECT_TRUE(view.modified);
    // Brackets are chosen by their number, which starts from 1.
    sel.CHC1 = 1;
    surface.DeleteBrackets(sel);
    EXPECT_EQ(mol.brackets().MaxIndex(), 0u);
}

}  // namespace
}  // namespace editor::testing
