// The command model without a window: arming and its history, click rules, clicks that complete a
// command or are refused, immediate commands, undo and redo, and the availability rule.
#include <string>
#include <vector>

#include "editor/command_model.h"
#include "editor/command_states.h"
#include "editor/command_table.h"
#include "platform/string_table.h"
#include "tests/editor/editor_fixture.h"

namespace editor::testing {
namespace {

namespace strings = platform::strings;

std::string text(int id) { return std::string(platform::loadResString(id)); }

class RecordingHost : public CommandHost {
public:
    int prompts = 0, stateUpdates = 0, beeps = 0, finished = 0, bracketWindowShown = 0;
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

class CommandModelTest : public SurfaceTest {
protected:
    void arm(std::uint16_t number, std::uint16_t parameter = 0, const core::TSimpleMolecule* templ = nullptr,
             std::uint16_t bond = 0) {
        model.SelectArmedCommand(number, "caption", templ, bond, parameter, "text");
    }
    void clickAtom(std::uint16_t a, std::uint8_t button = 1) { model.Click({.button = button, .position = at(a), .atom = a}); }
    void clickBond(std::uint16_t b, std::uint8_t button = 1) {
        const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        model.Click({.button = button, .position = {(at(a1).x + at(a2).x) / 2, (at(a1).y + at(a2).y) / 2}, .bond = b});
    }
    void clickEmpty(platform::Point p) { model.Click({.position = p}); }
    std::uint32_t codeOf(std::uint16_t a) const { return mol.atoms().GetPeriodicPosition(a); }

    RecordingHost host;
    CommandModel model{surface, host};
};

TEST(ClickRules, EachRowAcceptsItsClicksWithItsPromptAndParameter) {
    struct Case {
        std::uint16_t number;
        bool flip;
        bool atom, bond, empty, bracket, buttonsEquivalent, second;
        int transfer;
        std::string prompt;
    };
    const Case cases[] = {
        {614, false, true, false, true, false, false, false, 6, text(strings::EditorPromptAtomOrEmptyButtons)},
        {614, true, true, true, true, false, false, false, 6, text(strings::EditorPromptAtomOrEmptyButtons)},
        {629, false, true, false, false, false, false, false, 300, text(strings::EditorPromptAtomOrEmptyButtons)},
        {632, false, true, true, false, false, true, false, 1, text(strings::EditorPromptBondToChange)},
        {632, true, true, true, false, false, false, false, 1, text(strings::EditorPromptBondToChange)},
        {642, false, false, true, false, false, true, false, 200, text(strings::EditorPromptBond)},
        {644, false, false, true, false, false, true, false, 202, text(strings::EditorPromptBond)},
        {611, false, true, false, false, false, true, true, 0, text(strings::EditorPromptCompassCentre)},
        {662, false, false, true, false, false, true, true, 0, text(strings::EditorPromptGroupBond)},
        {654, false, true, false, true, false, true, false, 0, text(strings::EditorPromptEnlarge)},
        {657, false, false, true, true, false, true, false, 0, text(strings::EditorPromptReduce)},
        {670, false, true, false, true, false, true, false, 0, text(strings::EditorPromptRotationCentre)},
        {775, false, false, false, false, true, true, false, 0, "Click at brackets"},
        {671, true, false, true, true, false, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + (c.flip ? " flipping" : ""));
        TSelection s;
        fillArmedSelection(s, c.number, "caption", "text", 0, c.flip);
        EXPECT_EQ(s.IsAtomSelection, c.atom);
        EXPECT_EQ(s.IsBondSelection, c.bond);
        EXPECT_EQ(s.IsEmptySelection, c.empty);
        EXPECT_EQ(s.IsBracketSelection, c.bracket);
        EXPECT_EQ(s.FirstButtonsEquivalent, c.buttonsEquivalent);
        EXPECT_EQ(s.SecondRequired, c.second);
        EXPECT_EQ(s.TransferNumber, c.transfer);
        EXPECT_EQ(s.CM3, c.prompt);
        EXPECT_EQ(s.CM4, "caption");
    }
}

TEST(ClickRules, TemplatesFollowTheirAttachmentAndTheRingCommandShowsItsSize) {
    TSelection s;
    s.CHA2 = 3;
    fillArmedSelection(s, 601, "Template: ", "", 3, false);
    EXPECT_TRUE(s.IsAtomSelection);
    EXPECT_FALSE(s.FirstButtonsEquivalent);
    EXPECT_EQ(s.CHA2, 3);

    s.CHA2 = 0;
    s.CHB2 = 2;
    fillArmedSelection(s, 601, "Template: ", "", 0, false);
    EXPECT_FALSE(s.IsAtomSelection);
    EXPECT_TRUE(s.IsBondSelection);
    EXPECT_EQ(s.CM3, text(strings::EditorPromptBondOrEmpty));

    fillArmedSelection(s, 612, "ignored", "ignored", 7, false);
    EXPECT_EQ(s.CM1, text(strings::EditorCycleSizeCaption));
    EXPECT_EQ(s.CM2, "7");
    EXPECT_EQ(s.TransferNumber, 7);
}

TEST_F(CommandModelTest, HistoryKeepsFourCommandsAndRestoresThePreviousOne) {
    for (std::uint16_t number : {614, 615, 616, 617, 618}) arm(number);
    EXPECT_EQ(model.FNSelection, 4);
    EXPECT_EQ(model.selection(1).CommandNo, 618);
    EXPECT_EQ(model.selection(4).CommandNo, 615) << "614 dropped";

    model.RestoreCommand();
    EXPECT_EQ(model.selection(1).CommandNo, 617);
    EXPECT_EQ(model.FNSelection, 3);
    model.RestoreCommand();
    model.RestoreCommand();
    EXPECT_EQ(model.FNSelection, 1);
    model.RestoreCommand();
    EXPECT_EQ(model.FNSelection, 1);
    EXPECT_EQ(model.selection(1).CommandNo, 615);
    EXPECT_FALSE(IsCommandEnabled(811, model.context()));
}

TEST_F(CommandModelTest, CancelledRGroupDialogLeavesThePreviousCommandCurrent) {
    arm(616);
    arm(768);
    EXPECT_EQ(model.selection(1).CommandNo, 616);
    host.rGroupAnswer = 3;
    arm(768);
    EXPECT_EQ(model.selection(1).CommandNo, 768);
    EXPECT_EQ(model.selection(1).TransferNumber, 143);
}

TEST_F(CommandModelTest, CompassOnAnEmptySurfaceStartsFromACarbonInTheMiddle) {
    arm(611);
    ASSERT_GE(mol.nAtoms(), 2u);
    EXPECT_EQ(codeOf(1), 6u);
    EXPECT_EQ(at(1).x, view.client.width / 2);
    EXPECT_EQ(at(1).y, view.client.height / 2);
    EXPECT_TRUE(model.FIsCompassSettled);
    EXPECT_TRUE(model.selection(1).FirstDone);
    EXPECT_EQ(codeOf(static_cast<std::uint16_t>(mol.nAtoms())), 0u) << "compass points at the end";

    model.FinishPendingInput();
    EXPECT_EQ(mol.nAtoms(), 1u);
    EXPECT_FALSE(model.selection(1).FirstDone);
}

TEST_F(CommandModelTest, UndoThenRedoThenUndoNeverSkipsAState) {
    arm(614);
    clickEmpty({100, 100});
    clickEmpty({200, 100});
    clickEmpty({300, 100});
    ASSERT_EQ(mol.nAtoms(), 3u);

    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 2u);
    EXPECT_TRUE(IsCommandEnabled(835, model.context()));
    model.RedoLastAction();
    EXPECT_EQ(mol.nAtoms(), 3u);
    EXPECT_FALSE(IsCommandEnabled(835, model.context()));
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 2u) << "the state before the redone step, not one earlier";
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u);
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 0u);
    EXPECT_FALSE(IsCommandEnabled(809, model.context()));
}

TEST_F(CommandModelTest, TwentySnapshotsAreKeptAndTheTwentyFirstDropsTheOldest) {
    arm(614);
    for (int k = 0; k < 21; ++k) clickEmpty({20 + 25 * k, 100});
    ASSERT_EQ(mol.nAtoms(), 21u);
    EXPECT_EQ(model.undoStack().count(), 20u);
    for (int k = 20; k >= 1; --k) {
        model.UndoLastAction();
        EXPECT_EQ(mol.nAtoms(), static_cast<std::uint32_t>(k));
    }
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u) << "the 21st undo does nothing";
}

TEST_F(CommandModelTest, ArmingDiscardsOnlyTheRedoCopy) {
    arm(614);
    clickEmpty({100, 100});
    clickEmpty({200, 100});
    model.UndoLastAction();
    model.DiscardRedo();
    arm(615);
    EXPECT_FALSE(IsCommandEnabled(835, model.context()));
    EXPECT_TRUE(IsCommandEnabled(809, model.context()));
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 0u);
}

TEST_F(CommandModelTest, ImmediateCommandsTakeASnapshotFirst) {
    for (std::uint16_t number : {653, 659, 679, 686, 689, 810}) {
        SCOPED_TRACE(number);
        mol.MoleculeZero();
        const auto a = atom("C", 100, 100), b = atom("C", 130, 100);
        bond(a, b);
        atom("H", 160, 160);  // unconnected: 679 deletes it
        const std::size_t before = model.undoStack().count();
        ASSERT_TRUE(model.RunImmediate(number));
        EXPECT_EQ(model.undoStack().count(), before + 1);
        EXPECT_EQ(model.undoStack().snapshot(1).nAtoms(), 3u);
        model.UndoLastAction();
        EXPECT_EQ(mol.nAtoms(), 3u);
        EXPECT_DOUBLE_EQ(x(1), 100);
    }
    EXPECT_FALSE(model.RunImmediate(804)) << "the window's own";
}

TEST_F(CommandModelTest, GroupCommandsRefuseRingBondsTheSameBondAndOtherFragments) {
    const auto ringAtoms = ring(6, 150, 150);
    const auto chainAtoms = chain(2, 300, 300);
    const auto tail = atom("C", 150 + 60, 150);
    const auto link = bond(ringAtoms[0], tail);
    arm(677);

    clickBond(1);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorCyclicBond));
    EXPECT_FALSE(model.selection(1).FirstDone);

    clickBond(link);
    ASSERT_TRUE(model.selection(1).FirstDone);
    clickBond(link);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorSameGroupBond));
    clickAtom(chainAtoms[1]);
    EXPECT_EQ(prompter.texts().back(), text(strings::EditorOtherFragment));
    EXPECT_TRUE(model.selection(1).FirstDone) << "the first click stays taken";
    EXPECT_EQ(mol.nAtoms(), 9u);

    clickAtom(tail);
    EXPECT_EQ(mol.nAtoms(), 8u) << "the tail deleted as the group";
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 9u);
}

TEST_F(CommandModelTest, BondClickWithFlipElsewhereFlipsTheSmallerSide) {
    const auto c = chain(3, 100, 100);
    const auto methyl = atom("C", 190, 70);
    bond(c[2], methyl);
    bond(c[0], atom("C", 70, 130));
    mol.FIOPT9 = true;
    arm(614);
    EXPECT_TRUE(model.selection(1).IsBondSelection);
    clickBond(2);
    EXPECT_NEAR(y(methyl), 130, 1e-6) << "the smaller side mirrored across the bond's line";
    EXPECT_EQ(mol.nAtoms(), 5u) << "nothing drawn";
    model.UndoLastAction();
    EXPECT_NEAR(y(methyl), 70, 1e-6);

    mol.FIOPT9 = false;
    arm(614);
    EXPECT_FALSE(model.selection(1).IsBondSelection);
}

TEST_F(CommandModelTest, UndoUnderTheCompassBringsItBackAroundItsCentre) {
    const auto a = atom("C", 200, 200);
    arm(611);
    ASSERT_TRUE(model.FIsCompassSettled);
    const std::uint32_t points = static_cast<std::uint32_t>(surface.compassPoints());
    const auto withCompass = mol.nAtoms();
    ASSERT_EQ(withCompass, 1 + points);
    clickAtom(static_cast<std::uint16_t>(mol.nAtoms()));  // a compass point: draws a bond there
    ASSERT_EQ(mol.nBonds(), 1u);
    ASSERT_NE(model.selection(1).CHA1, a);

    model.UndoLastAction();
    EXPECT_EQ(mol.nBonds(), 0u);
    EXPECT_EQ(mol.nAtoms(), withCompass);
    EXPECT_TRUE(model.FIsCompassSettled);
    EXPECT_TRUE(model.selection(1).FirstDone);
    EXPECT_EQ(model.selection(1).CHA1, a);
}

TEST_F(CommandModelTest, CompassInASnapshotUndoneUnderAnotherCommandLeavesNoPoints) {
    atom("C", 200, 200);
    arm(611);
    clickAtom(static_cast<std::uint16_t>(mol.nAtoms()));
    arm(614);
    EXPECT_EQ(mol.nAtoms(), 2u);
    model.UndoLastAction();
    EXPECT_EQ(mol.nAtoms(), 1u);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) EXPECT_NE(codeOf(static_cast<std::uint16_t>(a)), 0u);
}

TEST_F(CommandModelTest, RightClickOnACompassPointBeeps) {
    atom("C", 200, 200);
    arm(611);
    const auto atoms = mol.nAtoms();
    clickAtom(static_cast<std::uint16_t>(atoms), 2);
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(mol.nAtoms(), atoms);
}

TEST_F(CommandModelTest, RandomBracketsTellTheBracketsWindowTheNewNumber) {
    const auto c = chain(3, 100, 100);
    arm(773);
    EXPECT_EQ(host.bracketWindowShown, 1);
    clickAtom(c[0]);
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
    const Case cases[] = {
        {601, {.atoms = 999, .templateFileFound = true}, false},
        {601, {.atoms = 998, .templateFileFound = true}, true},
        {601, {.atoms = 1, .templateFileFound = false}, false},
        {608, {.atoms = 999}, false},
        {815, {.atoms = 999, .clipboardHasStructure = true}, false},
        {815, {.atoms = 998, .clipboardHasStructure = true}, true},
        {607, {.atoms = 0}, false},
        {680, {.atoms = 0}, false},
        {680, {.atoms = 1}, true},
        {646, {.atoms = 2, .bonds = 0}, false},
        {804, {.atoms = 2, .modified = false}, false},
        {804, {.atoms = 2, .modified = true}, true},
        {798, {.atoms = 0, .fastTemplatesExist = true}, true},
        {798, {.atoms = 0}, false},
        {799, {.atoms = 5}, false},
        {799, {.glossaryBound = true}, true},
        {612, {.atoms = 999}, true},
        {625, {.atoms = 3}, false},
        {625, {.aminoAcidsAvailable = true}, true},
        {-3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsCommandEnabled(c.number, c.context), c.enabled);
    }
}

}  // namespace
}  // namespace editor::testing
