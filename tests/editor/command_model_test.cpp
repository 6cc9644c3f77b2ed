// The command model without a window: arming and its history, click rules, clicks that complete a
// command or are refused, immediate commands, undo and redo, and the availability rule.
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "editor/command_model.h"
#include "editor/command_registry.h"
#include "editor/command_states.h"
#include "editor/commands.h"
#include "platform/string_table.h"
#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

namespace strings = platform::strings;
namespace chem = core::chem;
using namespace command;

using platform::text;

// Stands in for the window: it counts the calls the tests look at, answers questions with preset
// values and ignores the rest.
class RecordingHost : public CommandHost {
public:
    int prompts = 0, stateUpdates = 0, beeps = 0, finished = 0, bracketWindowShown = 0;
    // Empty stands for a cancelled dialog, which is what a test gets unless it sets a number.
    std::optional<int> rGroupAnswer;
    std::vector<int> bracketsAdded;

    void ShowSelectionPrompt() override { ++prompts; }
    void UpdateCommandStates() override { ++stateUpdates; }
    void pendingInputFinished() override { ++finished; }
    void beep() override { ++beeps; }
    bool modifierHeld() const override { return false; }
    void clearHighlight() override {}
    void afterOperation() override {}
    std::optional<int> askRGroup() override { return rGroupAnswer; }
    void hideBracketsWindow() override {}
    void showBracketsWindow() override { ++bracketWindowShown; }
    void bracketAdded(int bracketNo) override { bracketsAdded.push_back(bracketNo); }
    void bracketChosen(int) override {}
};

// Puts a command model on top of the fixture's surface, so that tests arm and click as a user
// would and read the result from the molecule.
class CommandModelTest : public SurfaceTest {
protected:
    void arm(std::uint16_t number, std::uint16_t parameter = 0, const core::TSimpleMolecule* templ = nullptr,
             std::uint16_t bond = 0) {
        model.SelectArmedCommand(number, "caption", templ, bond, parameter, "text");
    }
    void clickAtom(std::uint16_t a, std::uint8_t button = 1) { model.Click({.button = button, .position = at(a), .atom = a}); }
    void clickBond(std::uint16_t b, std::uint8_t button = 1) {
        // Clicks halfway between the bond's two atoms. The bond number is passed along, so no hit
        // test has to find it.
        const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        model.Click({.button = button, .position = {(at(a1).x + at(a2).x) / 2, (at(a1).y + at(a2).y) / 2}, .bond = b});
    }
    void clickEmpty(platform::Point p) { model.Click({.position = p}); }
    // The element code of an atom. Compass points have 0, which is how the tests tell them from
    // real atoms.
    std::uint32_t codeOf(std::uint16_t a) const { return mol.atoms().GetPeriodicPosition(a); }

    // Has to come before the model, which is constructed with it and is destroyed first.
    RecordingHost host;
    CommandModel model{surface, host};
};

TEST(ClickRules, EachRowAcceptsItsClicksWithItsPromptAndParameter) {
    struct Accepts {
        bool atom = false, bond = false, empty = false, bracket = false;
    };
    // What arming must put into the selection. Fields a row leaves out keep their defaults, so a
    // row also states what is refused: a target it does not name must come out false.
    struct Case {
        std::uint16_t number;
        bool flipElsewhere = false;
        Accepts first;
        bool buttonsEquivalent = false;
        bool second = false;
        int transfer = 0;
        std::string prompt{};
    };
    const std::string atomOrEmpty = text(strings::EditorPromptAtomOrEmptyButtons);
    // Two commands appear with flipping off and on. Flipping lets the carbon command take bonds as
    // well. The single bond command took them already, but its buttons stop being equivalent, as
    // the right one now flips.
    const Case cases[] = {
        {.number = AtomC, .first = {.atom = true, .empty = true}, .transfer = chem::kCarbon, .prompt = atomOrEmpty},
        {.number = AtomC,
         .flipElsewhere = true,
         .first = {.atom = true, .bond = true, .empty = true},
         .transfer = chem::kCarbon,
         .prompt = atomOrEmpty},
        {.number = AtomExactlyCoordianted,
         .first = {.atom = true},
         .transfer = parameter::ExactlyCoordinated,
         .prompt = atomOrEmpty},
        {.number = BondSingle,
         .first = {.atom = true, .bond = true},
         .buttonsEquivalent = true,
         .transfer = chem::kSingleBond,
         .prompt = text(strings::EditorPromptBondToChange)},
        {.number = BondSingle,
         .flipElsewhere = true,
         .first = {.atom = true, .bond = true},
         .transfer = chem::kSingleBond,
         .prompt = text(strings::EditorPromptBondToChange)},
        {.number = BondChain,
         .first = {.bond = true},
         .buttonsEquivalent = true,
         .transfer = parameter::ChainBond,
         .prompt = text(strings::EditorPromptBond)},
        {.number = BondCisTrans,
         .first = {.bond = true},
         .buttonsEquivalent = true,
         .transfer = parameter::CisTransBond,
         .prompt = text(strings::EditorPromptBond)},
        {.number = Grid,
         .first = {.atom = true},
         .buttonsEquivalent = true,
         .second = true,
         .prompt = text(strings::EditorPromptCompassCentre)},
        {.number = MoveGroup,
         .first = {.bond = true},
         .buttonsEquivalent = true,
         .second = true,
         .prompt = text(strings::EditorPromptGroupBond)},
        {.number = ResizeLarger,
         .first = {.atom = true, .empty = true},
         .buttonsEquivalent = true,
         .prompt = text(strings::EditorPromptEnlarge)},
        {.number = ResizeBondReduce,
         .first = {.bond = true, .empty = true},
         .buttonsEquivalent = true,
         .prompt = text(strings::EditorPromptReduce)},
        {.number = RotateZ,
         .first = {.atom = true, .empty = true},
         .buttonsEquivalent = true,
         .prompt = text(strings::EditorPromptRotationCentre)},
        {.number = ShortSpeedDeleteBrackets,
         .first = {.bracket = true},
         .buttonsEquivalent = true,
         .prompt = "Click at brackets"},
        {.number = RotateClearZ, .flipElsewhere = true, .first = {.bond = true, .empty = true}, .buttonsEquivalent = true},
    };
    for (const Case& c : cases) {
        // The lookup is dereferenced unchecked, so every number in the table has to be a
        // registered command.
        SCOPED_TRACE(std::string(findCommand(c.number)->name) + (c.flipElsewhere ? " flipping" : ""));
        TSelection s;
        fillArmedSelection(s, c.number, "caption", "text", 0, c.flipElsewhere);
        EXPECT_EQ(s.IsAtomSelection, c.first.atom);
        EXPECT_EQ(s.IsBondSelection, c.first.bond);
        EXPECT_EQ(s.IsEmptySelection, c.first.empty);
        EXPECT_EQ(s.IsBracketSelection, c.first.bracket);
        EXPECT_EQ(s.FirstButtonsEquivalent, c.buttonsEquivalent);
        EXPECT_EQ(s.SecondRequired, c.second);
        EXPECT_EQ(s.TransferNumber, c.transfer);
        EXPECT_EQ(s.CM3, c.prompt);
        EXPECT_EQ(s.CM4, "caption");
    }
}

TEST(ClickRules, TemplatesFollowTheirAttachmentAndTheRingCommandShowsItsSize) {
    TSelection s;
    // The attachment is set before the call because fillArmedSelection decides from it which
    // clicks a template takes, and it must leave the value in place.
    s.CHA2 = 3;
    fillArmedSelection(s, Ring, "Template: ", "", 3, false);
    EXPECT_TRUE(s.IsAtomSelection);
    EXPECT_FALSE(s.FirstButtonsEquivalent);
    EXPECT_EQ(s.CHA2, 3);

    // With an attachment bond alone the ring can be laid on a bond but not hung on an atom, so
    // atom clicks are turned off.
    s.CHA2 = 0;
    s.CHB2 = 2;
    fillArmedSelection(s, Ring, "Template: ", "", 0, false);
    EXPECT_FALSE(s.IsAtomSelection);
    EXPECT_TRUE(s.IsBondSelection);
    EXPECT_EQ(s.CM3, text(strings::EditorPromptBondOrEmpty));

    // The ring command makes its own caption and ignores the texts passed in. The size 7 appears
    // twice: as text for the user and as the number the drawing uses.
    fillArmedSelection(s, DrawCycle, "ignored", "ignored", 7, false);
    EXPECT_EQ(s.CM1, text(strings::EditorCycleSizeCaption));
    EXPECT_EQ(s.CM2, "7");
    EXPECT_EQ(s.TransferNumber, 7);
}

TEST(CommandRegistry, EachCommandIsFoundByItsNumberAndByItsName) {
    for (const CommandInfo& c : commandRegistry()) {
        SCOPED_TRACE(c.name);
        // Compares addresses, not contents: a lookup has to return the registry's own entry, and
        // two entries with one number or name would make one of them fail.
        EXPECT_EQ(findCommand(c.number), &c);
        EXPECT_EQ(findCommand(c.name), &c) << "names are unique";
    }
    EXPECT_EQ(findCommand(-3), nullptr) << "a category button";
    EXPECT_EQ(findCommand(803), nullptr);
    EXPECT_EQ(findCommand("Ring1"), nullptr) << "a menu item's name";
    // Immediate commands never wait for a click, so an operation to run on a click would never be
    // reached.
    for (const CommandInfo& c : commandRegistry())
        if (c.immediate) {
            EXPECT_EQ(c.operation, Operation::None) << c.name << " runs at once, with no clicks";
        }
}

// Armed on a drawing with bond clicks flipping, each command either mirrors the smaller side
// across the clicked bond or runs its own edit, as its rule for that button says.
TEST_F(CommandModelTest, ABondClickFlipsOrEditsAsTheCommandSays) {
    struct Case {
        std::uint16_t number;
        std::uint8_t button;
        bool flips;
        int bondType;  // of the clicked bond afterwards
    };
    const Case cases[] = {
        {AtomN, 1, true, chem::kSingleBond},        // an atom command flips with either button
        {BondDouble, 1, false, chem::kDoubleBond},  // a bond command draws its bond on the left
        {BondDouble, 2, true, chem::kSingleBond},   // and flips on the right
        {StereoZE, 2, false, chem::kSingleBond},    // never flips
        {Ring, 2, true, chem::kSingleBond},         // flips on the right before a second click
        {MoveBond, 2, false, chem::kSingleBond},
    };
    // The drawing is built anew for each case. Bond 2 lies on the line y = 100 with only the
    // methyl beyond its right end and two atoms beyond its left, so the methyl is the smaller
    // side. A flip takes it from 70 to 130.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(findCommand(c.number)->name) + (c.button == 1 ? ", left" : ", right"));
        mol.MoleculeZero();
        const auto main = chain(3, 100, 100);
        const auto methyl = atom("C", 190, 70);
        bond(main[2], methyl);
        bond(main[0], atom("C", 70, 130));
        // Has to be set before arming, because the click rules are worked out when the command is
        // armed.
        mol.FIOPT9 = true;
        arm(c.number);
        clickBond(2, c.button);
        EXPECT_NEAR(y(methyl), c.flips ? 130 : 70, 1e-6);
        EXPECT_EQ(mol.bonds().GetBondType(2), c.bondType);
        // The three chain atoms, the methyl and the atom on the left: neither a flip nor a bond
        // edit may draw a new one.
        EXPECT_EQ(mol.nAtoms(), 5u);
    }
}

// An armed command's click edits the atom it lands on: its element (with the right button), its
// charge, or the whole fragment away.
TEST_F(CommandModelTest, AnAtomClickRunsTheCommandsEdit) {
    const auto main = chain(3, 100, 100);
    arm(AtomN);
    // The right button changes the clicked atom itself. The charge and the deletion that follow
    // use the left one.
    clickAtom(main[1], 2);
    EXPECT_EQ(codeOf(main[1]), chem::kNitrogen);
    arm(AttributesChargePlus);
    clickAtom(main[1]);
    EXPECT_EQ(mol.atoms().GetCharge(main[1]), 1);
    arm(DeleteFragment);
    clickAtom(main[0]);
    // One click on an end atom removes all three, as they are connected.
    EXPECT_EQ(mol.nAtoms(), 0u);
}

TEST_F(CommandModelTest, TheModelRunsNoCommandThatIsArmed) {
    for (const CommandInfo& c : commandRegistry())
        if (!c.immediate) {
            // Commands that need a click must be turned down here, so that a caller knows to arm
            // them instead.
            EXPECT_FALSE(model.RunImmediate(c.number)) << c.name;
        }
}

TEST_F(CommandModelTest, HistoryKeepsFourCommandsAndRestoresThePreviousOne) {
    // Five commands go into four places. Entry 1 is the newest, so the history reads P, O, N, H.
    for (std::uint16_t number : {AtomC, AtomH, AtomN, AtomO, AtomP}) arm(number);
    EXPECT_EQ(model.NSelection(), 4);
    EXPECT_EQ(model.selection(1).CommandNo, AtomP);
    EXPECT_EQ(model.selection(4).CommandNo, AtomH) << "the carbon dropped";

    // Restoring drops the current command and brings the one before it to the front, so the
    // history shrinks by one each time.
    model.RestoreCommand();
    EXPECT_EQ(model.selection(1).CommandNo, AtomO);
    EXPECT_EQ(model.NSelection(), 3);
    model.RestoreCommand();
    model.RestoreCommand();
    EXPECT_EQ(model.NSelection(), 1);
    // The last command is never dropped: something stays armed, and the restore command is
    // disabled to match.
    model.RestoreCommand();
    EXPECT_EQ(model.NSelection(), 1);
    EXPECT_EQ(model.selection(1).CommandNo, AtomH);
    EXPECT_FALSE(IsCommandEnabled(SpeedEditCommand, model.context()));
}

TEST_F(CommandModelTest, CancelledRGroupDialogLeavesThePreviousCommandCurrent) {
    arm(AtomN);
    // The host has no answer yet, as if the dialog had been cancelled. The nitrogen command must
    // stay current, with no half-armed entry in front of it.
    arm(ShortSpeedMarkush);
    EXPECT_EQ(model.selection(1).CommandNo, AtomN);
    host.rGroupAnswer = 3;
    arm(ShortSpeedMarkush);
    EXPECT_EQ(model.selection(1).CommandNo, ShortSpeedMarkush);
    // The answer is stored as an offset from the base code, so group 3 becomes kRAtomBase + 3.
    EXPECT_EQ(model.selection(1).TransferNumber, chem::kRAtomBase + 3);
}

TEST_F(CommandModelTest, CompassOnAnEmptySurfaceStartsFromACarbonInTheMiddle) {
    // The compass needs a centre atom. With nothing drawn the model supplies one and counts it as
    // the first click, so the user can go straight on to a point.
    arm(Grid);
    ASSERT_GE(mol.nAtoms(), 2u);
    EXPECT_EQ(codeOf(1), chem::kCarbon);
    EXPECT_EQ(at(1).x, view.client.width / 2);
    EXPECT_EQ(at(1).y, view.client.height / 2);
    EXPECT_TRUE(model.IsCompassSettled());
    EXPECT_TRUE(model.selection(1).FirstDone);
    EXPECT_EQ(codeOf(static_cast<std::uint16_t>(mol.nAtoms())), 0u) << "compass points at the end";

    // Finishing takes away the compass points but keeps the carbon, and the command waits for its
    // first click again.
    model.FinishPendingInput();
    EXPECT_EQ(mol.nAtoms(), 1u);
    EXPECT_FALSE(model.selection(1).FirstDone);
}

TEST_F(CommandModelTest, UndoThenRedoThenUndoNeverSkipsAState) {
    arm(AtomC);
    // Each click stores the state before it, so the stack holds 0, 1 and 2 atoms while three are
    // drawn.
    clickEmpty({100, 100});
    clickEmpty({200, 100});
    clickEmpty({300, 100});
    ASSERT_EQ(mol.nAtoms(), 3u);

    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 2u);
    EXPECT_TRUE(IsCommandEnabled(SpeedEditRedo, model.context()));
    // Redo has to store the two-atom state again before it brings back three. Otherwise the next
    // undo would jump from 3 atoms to 1.
    model.RedoLastAction();
    EXPECT_EQ(mol.nAtoms(), 3u);
    EXPECT_FALSE(IsCommandEnabled(SpeedEditRedo, model.context()));
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 2u) << "the state before the redone step, not one earlier";
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u);
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_FALSE(IsCommandEnabled(SpeedEditUndoAction, model.context()));
}

TEST_F(CommandModelTest, TwentySnapshotsAreKeptAndTheTwentyFirstDropsTheOldest) {
    arm(AtomC);
    // The clicks store states of 0 to 20 atoms, 21 in all. The stack keeps 20, so the empty
    // drawing is lost.
    for (int k = 0; k < 21; ++k) clickEmpty({20 + 25 * k, 100});
    ASSERT_EQ(mol.nAtoms(), 21u);
    EXPECT_EQ(model.undoStack().count(), 20u);
    for (int k = 20; k >= 1; --k) {
        model.UndoLastAction();
        EXPECT_EQ(mol.nAtoms(), static_cast<std::uint32_t>(k));
    }
    // The stack is empty now, and the oldest state kept had one atom; undoing again must not fall
    // back to an empty drawing.
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u) << "the 21st undo does nothing";
}

TEST_F(CommandModelTest, ArmingDiscardsOnlyTheRedoCopy) {
    arm(AtomC);
    clickEmpty({100, 100});
    clickEmpty({200, 100});
    model.UndoLastAction();
    // Undo leaves one atom, with one older state on the stack and a copy for redo. Only that copy
    // may go: the last undo below still has to reach the empty drawing.
    model.DiscardRedo();
    arm(AtomH);
    EXPECT_FALSE(IsCommandEnabled(SpeedEditRedo, model.context()));
    EXPECT_TRUE(IsCommandEnabled(SpeedEditUndoAction, model.context()));
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 0u);
}

TEST_F(CommandModelTest, ImmediateCommandsTakeASnapshotFirst) {
    for (std::uint16_t number :
         {StereoAuto, ResizeFullScreen, DeleteUnconnected, RedrawStructure, RedrawBond, SpeedEditUndoIcon}) {
        SCOPED_TRACE(findCommand(number)->name);
        mol.MoleculeZero();
        const auto a = atom("C", 100, 100), b = atom("C", 130, 100);
        bond(a, b);
        atom("H", 160, 160);  // unconnected: DeleteUnconnected deletes it
        // The stack is carried from one command to the next, so the growth is measured against
        // this count.
        const std::size_t before = model.undoStack().count();
        ASSERT_TRUE(model.RunImmediate(number));
        EXPECT_EQ(model.undoStack().count(), before + 1);
        // Snapshot 1 is the newest. It must hold all three atoms even for DeleteUnconnected, which
        // shows that it was taken before the edit.
        EXPECT_EQ(model.undoStack().snapshot(1).nAtoms(), 3u);
        model.UndoLastAction();
        EXPECT_EQ(mol.nAtoms(), 3u);
        // Position is checked as well as the count, since a command that only moves atoms leaves
        // the count alone.
        EXPECT_DOUBLE_EQ(x(1), 100);
    }
    // False tells the caller that the model did not handle the command and that the window has to.
    EXPECT_FALSE(model.RunImmediate(SpeedFileSave)) << "the window's own";
}

TEST_F(CommandModelTest, GroupCommandsRefuseRingBondsTheSameBondAndOtherFragments) {
    const auto ringAtoms = ring(6, 150, 150);
    const auto chainAtoms = chain(2, 300, 300);
    // Six ring atoms, two in a separate chain and this one tied to the ring make nine. Its bond is
    // the only one outside the ring in that fragment, so it can split off a group.
    const auto tail = atom("C", 150 + 60, 150);
    const auto link = bond(ringAtoms[0], tail);
    arm(DeleteGroup);

    // Bond 1 is part of the ring. Cutting it leaves the ring in one piece, so no group is
    // separated and the first click is not taken.
    clickBond(1);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorCyclicBond));
    EXPECT_FALSE(model.selection(1).FirstDone);

    clickBond(link);
    ASSERT_TRUE(model.selection(1).FirstDone);
    // The same bond again cannot tell which side is meant. The second click has to choose a side,
    // as the click on the tail does further down.
    clickBond(link);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorSameGroupBond));
    clickAtom(chainAtoms[1]);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorOtherFragment));
    EXPECT_TRUE(model.selection(1).FirstDone) << "the first click stays taken";
    EXPECT_EQ(mol.nAtoms(), 9u);

    clickAtom(tail);
    EXPECT_EQ(mol.nAtoms(), 8u) << "the tail deleted as the group";
    // Both clicks make a single step for undo, and the refused ones in between add none.
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 9u);
}

TEST_F(CommandModelTest, BondClickWithFlipElsewhereFlipsTheSmallerSide) {
    const auto c = chain(3, 100, 100);
    const auto methyl = atom("C", 190, 70);
    bond(c[2], methyl);
    bond(c[0], atom("C", 70, 130));
    mol.FIOPT9 = true;
    arm(AtomC);
    // A carbon command takes no bond clicks of its own; this permission comes from the flip option
    // alone.
    EXPECT_TRUE(model.selection(1).IsBondSelection);
    clickBond(2);
    EXPECT_NEAR(y(methyl), 130, 1e-6) << "the smaller side mirrored across the bond's line";
    EXPECT_EQ(mol.nAtoms(), 5u) << "nothing drawn";
    model.UndoLastAction();
    EXPECT_NEAR(y(methyl), 70, 1e-6);

    mol.FIOPT9 = false;
    // The option is read when a command is armed, so switching it off takes effect for the carbon
    // command only after arming it again.
    arm(AtomC);
    EXPECT_FALSE(model.selection(1).IsBondSelection);
}

TEST_F(CommandModelTest, UndoUnderTheCompassBringsItBackAroundItsCentre) {
    const auto a = atom("C", 200, 200);
    // There is one atom, and the compass opens around it without a click.
    arm(Grid);
    ASSERT_TRUE(model.IsCompassSettled());
    const std::uint32_t points = static_cast<std::uint32_t>(surface.compassPoints());
    const auto withCompass = mol.nAtoms();
    ASSERT_EQ(withCompass, 1 + points);
    // The points are added after the real atoms, so the last atom is one of them. Clicking it
    // makes a bonded atom there and moves the compass on, which is why the centre is no longer the
    // first atom.
    clickAtom(static_cast<std::uint16_t>(mol.nAtoms()));  // a compass point: draws a bond there
    ASSERT_EQ(mol.nBonds(), 1u);
    ASSERT_NE(model.selection(1).CHA1, a);

    model.UndoLastAction();
    EXPECT_EQ(mol.nBonds(), 0u);
    // The undone state has its compass again, with the same number of points. The selection must
    // follow: its centre goes back to the first atom, or the next bond would start from the wrong
    // one.
    EXPECT_EQ(mol.nAtoms(), withCompass);
    EXPECT_TRUE(model.IsCompassSettled());
    EXPECT_TRUE(model.selection(1).FirstDone);
    EXPECT_EQ(model.selection(1).CHA1, a);
}

TEST_F(CommandModelTest, CompassInASnapshotUndoneUnderAnotherCommandLeavesNoPoints) {
    atom("C", 200, 200);
    arm(Grid);
    // The snapshot taken by this click contains compass points, since the compass was open at the
    // time.
    clickAtom(static_cast<std::uint16_t>(mol.nAtoms()));
    arm(AtomC);
    EXPECT_EQ(mol.nAtoms(), 2u);
    // With the carbon command armed nothing would clear those points later, so the undo itself has
    // to drop them. One real atom is left, and none with code 0.
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) EXPECT_NE(codeOf(static_cast<std::uint16_t>(a)), 0u);
}

TEST_F(CommandModelTest, RightClickOnACompassPointBeeps) {
    atom("C", 200, 200);
    arm(Grid);
    const auto atoms = mol.nAtoms();
    // A compass point is a place to draw to, not an atom to edit, so the right button gets a beep
    // and the drawing stays as it was.
    clickAtom(static_cast<std::uint16_t>(atoms), 2);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(mol.nAtoms(), atoms);
}

TEST_F(CommandModelTest, RandomBracketsTellTheBracketsWindowTheNewNumber) {
    const auto c = chain(3, 100, 100);
    arm(ShortSpeedRandom);
    // The window appears on arming, before any atom is chosen, so that the settings can be made
    // first.
    EXPECT_EQ(host.bracketWindowShown, 1);
    clickAtom(c[0]);
    // The two clicks mark the ends of the bracketed part. The host is told of the bracket once,
    // when the second completes it.
    clickAtom(c[2]);
    ASSERT_EQ(host.bracketsAdded.size(), 1u);
    EXPECT_EQ(host.bracketsAdded[0], 1);
}

TEST(CommandStates, AvailabilityFollowsTheStructureAndTheHistory) {
    struct Case {
        int number;
        CommandContext context;
        bool enabled;
    };
    // Pairs of rows sit on either side of a limit: a template or a paste is allowed at one atom
    // below kEditedAtomLimit and refused at it. DrawCycle stays enabled even there, as the surface
    // refuses a ring that does not fit when it is clicked. Context fields left out count as zero
    // or false, so each row names the conditions that matter. Category buttons such as -3 need
    // nothing.
    const Case cases[] = {
        {Ring, {.atoms = geometry::kEditedAtomLimit, .templateFileFound = true}, false},
        {Ring, {.atoms = geometry::kEditedAtomLimit - 1, .templateFileFound = true}, true},
        {Ring, {.atoms = 1, .templateFileFound = false}, false},
        {Normal, {.atoms = geometry::kEditedAtomLimit}, false},
        {SpeedEditPaste, {.atoms = geometry::kEditedAtomLimit, .clipboardHasStructure = true}, false},
        {SpeedEditPaste, {.atoms = geometry::kEditedAtomLimit - 1, .clipboardHasStructure = true}, true},
        {ScreenTemplates, {.atoms = 0}, false},
        {AttributesChargePlus, {.atoms = 0}, false},
        {AttributesChargePlus, {.atoms = 1}, true},
        {StereoZE, {.atoms = 2, .bonds = 0}, false},
        {SpeedFileSave, {.atoms = 2, .modified = false}, false},
        {SpeedFileSave, {.atoms = 2, .modified = true}, true},
        {SpeedFastTemplates, {.atoms = 0, .fastTemplatesExist = true}, true},
        {SpeedFastTemplates, {.atoms = 0}, false},
        {GlossaryTemplates, {.atoms = 5}, false},
        {GlossaryTemplates, {.glossaryBound = true}, true},
        {DrawCycle, {.atoms = geometry::kEditedAtomLimit}, true},
        {AtomAmin, {.atoms = 3}, false},
        {AtomAmin, {.aminoAcidsAvailable = true}, true},
        {-3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsCommandEnabled(c.number, c.context), c.enabled);
    }
}

}  // namespace
}  // namespace editor::testing
