/*
 * Turns armed commands and mouse clicks into edits of the molecule on the editing surface.
 * FSelection is a history with the armed command in slot 0; Click fills that slot with one or two
 * clicks and passes it to ExecuteCommand, which takes an undo snapshot and calls the matching
 * surface operation. FirstDone says which of the two clicks comes next. The compass of the Grid
 * command consists of real atoms at the end of the atom list, so code that replaces the command or
 * restores a snapshot has to keep FIsCompassSettled, FirstDone and those atoms in step.
 * RunImmediate serves the commands that need no click.
 */
#include "editor/command_model.h"

#include <exception>

#include "core/chem_codes.h"
#include "editor/command_registry.h"
#include "editor/commands.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace editor {

namespace {

namespace strings = platform::strings;

using platform::text;

// Whether the last atom is a compass point (code 0): what a snapshot taken with the compass on ends with.
bool endsWithCompass(const core::TSimpleMolecule& mol) {
    // The count is tested first because atoms are numbered from 1: an empty molecule has no last
    // atom to read.
    return mol.nAtoms() > 0 && mol.atoms().GetPeriodicPosition(mol.nAtoms()) == 0;
}

constexpr double kTemplateBondLength = 30;

// The kind of ChangeChargeIsotop that each attribute command asks for.
parameter::AtomChange atomChangeOf(std::uint16_t number) {
    // A number without a case here becomes ReactionCentre, so a new attribute command that maps to
    // Operation::ChangeAtom needs its own case.
    switch (number) {
        case command::AttributesChargePlus: return parameter::ChargeUp;
        case command::AttributesChargeMinus: return parameter::ChargeDown;
        case command::AttributesRadical: return parameter::Radical;
        case command::AttributesIsotopePlus: return parameter::IsotopeUp;
        case command::AttributesIsotopeEasy: return parameter::IsotopeDown;
        case command::AttributesValence: return parameter::Valence;
        default: return parameter::ReactionCentre;
    }
}

}  // namespace

CommandModel::CommandModel(EditingSurface& surface, CommandHost& host) : surface_(surface), host_(host) {}

// ---- the history ----

void CommandModel::ArmCommand(std::uint16_t number, const std::string& caption, const core::TSimpleMolecule* templateMolecule,
                              std::uint16_t attachmentBond, std::uint16_t parameter, const std::string& parameterText) {
    // The shift runs from the oldest slot down, so each selection is copied on before its own slot
    // is overwritten; the oldest one drops out. Slot 0 still holds the previous command afterwards
    // and is refilled below.
    for (int slot = kHistorySize - 1; slot > 0; --slot) FSelection[slot].Copy(FSelection[slot - 1]);
    if (FNSelection < kHistorySize) ++FNSelection;
    host_.hideBracketsWindow();

    TSelection& s = FSelection[0];
    const ClickRow row = clickRowOf(number);
    // For a T row these two fields carry the template's parameter and attachment bond before any
    // click. For other rows they are zeroed, since flipWanted reads them on a first click and
    // would otherwise see what the previous command left.
    s.CHA2 = row == ClickRow::T ? parameter : 0;
    s.CHB2 = row == ClickRow::T ? attachmentBond : 0;
    fillArmedSelection(s, number, caption, parameterText, parameter, surface_.molecule().FIOPT9);
    if (row == ClickRow::T) armTemplate(s, templateMolecule);
    // R groups count from 1, so an answer of 1 gives kFirstRAtom itself. Without an answer slot 0
    // is copied back from slot 1, which leaves the previous command armed.
    if (number == command::ShortSpeedMarkush) {
        if (const std::optional<int> r = host_.askRGroup())
            s.TransferNumber = static_cast<std::uint16_t>(core::chem::kFirstRAtom - 1 + *r);
        else s.Copy(FSelection[1]);
    }
    if (row == ClickRow::C) armCompassOnSmallStructure(s);
    if (number == command::ShortSpeedRandom || number == command::ShortSpeedHeadtoTail) host_.showBracketsWindow();
    host_.ShowSelectionPrompt();
}

void CommandModel::SelectArmedCommand(std::uint16_t number, const std::string& caption,
                                      const core::TSimpleMolecule* templateMolecule, std::uint16_t attachmentBond,
                                      std::uint16_t parameter, const std::string& parameterText) {
    // Pending input is finished while slot 0 still holds the old command, because
    // FinishPendingInput looks there for Grid. Called after ArmCommand, it would miss the old Grid
    // and could remove a compass that arming had just placed.
    DiscardRedo();
    FinishPendingInput();
    ArmCommand(number, caption, templateMolecule, attachmentBond, parameter, parameterText);
}

void CommandModel::armTemplate(TSelection& s, const core::TSimpleMolecule* templateMolecule) {
    if (templateMolecule != nullptr) s.TempMol->MoleculeCopy(templateMolecule);
    if (s.CommandNo != command::GlossaryTemplates) return;
    // Structures of the glossary come at any scale: they are brought to the editor's bond length.
    s.TempMol->DefineConn();
    const double length = s.TempMol->AverageBondLength();
    // The average is a divisor below, so a structure without a positive one keeps its scale.
    if (length <= 0) return;
    core::TAtomArray& atoms = s.TempMol->atoms();
    for (std::uint32_t a = 1; a <= s.TempMol->nAtoms(); ++a) {
        // Scaling is about the origin: with an average bond of 1.5 the factor is 20, and x = 4.5
        // becomes 90. The length was measured before the loop, so atoms already moved do not
        // affect it.
        atoms.SetXCoor(a, atoms.GetXCoor(a) * kTemplateBondLength / length);
        atoms.SetYCoor(a, atoms.GetYCoor(a) * kTemplateBondLength / length);
    }
}

// With at most one atom there is no centre to choose, so the first click is made on the user's
// behalf: an empty drawing gets a carbon in the middle of the view, the compass is set on atom 1,
// and the next click counts as the second. The snapshot comes before the carbon is added, so undo
// leads back to the empty drawing.
void CommandModel::armCompassOnSmallStructure(TSelection& s) {
    geometry::TEditedMolecule& mol = surface_.molecule();
    if (mol.nAtoms() > 1) return;
    if (mol.nAtoms() == 0) {
        PushUndo();
        const platform::Size client = surface_.view().clientSize();
        mol.AddAtom(core::chem::kCarbon, 0, client.width / 2.0, client.height / 2.0);
    }
    s.CHA1 = 1;
    surface_.SetCompass(FIsCompassSettled, s.CHA1);
    s.FirstDone = true;
}

void CommandModel::RestoreCommand() {
    // Slot 0 is the armed command itself, so going back takes at least two entries. With B armed
    // after A the count is 2; afterwards A is in slot 0 and the count is 1, at which point the
    // command states are refreshed because no further step back is possible.
    if (FNSelection <= 1) return;
    FinishPendingInput();
    for (int slot = 0; slot < kHistorySize - 1; ++slot) FSelection[slot].Copy(FSelection[slot + 1]);
    --FNSelection;
    if (FNSelection <= 1) host_.UpdateCommandStates();
    // The restored command starts again at its first click: the one recorded in it may name atoms
    // or bonds that later edits have renumbered.
    FSelection[0].FirstDone = false;
    host_.ShowSelectionPrompt();
    surface_.view().invalidateAll();
}

void CommandModel::FinishPendingInput() {
    // Removing the compass takes its atoms out of the molecule. A Grid command then has to wait
    // for a new centre; with FirstDone left set, the next click would count as a second one
    // without a compass. The host is notified below whether or not there was a compass.
    if (FIsCompassSettled) {
        surface_.view().repaintNow();
        host_.clearHighlight();
        bool shown = false;
        surface_.DrawCompass(shown);
        surface_.DeleteCompass();
        FIsCompassSettled = false;
        if (FSelection[0].CommandNo == command::Grid) FSelection[0].FirstDone = false;
    }
    host_.pendingInputFinished();
}

// ---- clicks ----

void CommandModel::Click(const SurfaceClick& click) {
    if (FEditType == etNone) return;
    TSelection& s = FSelection[0];
    const std::uint32_t atoms = surface_.molecule().nAtoms();
    // The right button is refused on compass points, the last compassPoints() atoms. With 20
    // atoms, 8 of them points, atom 12 passes (12 + 8 is not above 20) and atoms 13 to 20 are
    // refused.
    if (FIsCompassSettled && click.button == 2 && click.atom > 0 &&
        click.atom + static_cast<std::uint32_t>(surface_.compassPoints()) > atoms) {
        host_.beep();
        return;
    }
    if (!s.FirstDone) {
        s.CHA1 = click.atom;
        s.CHB1 = click.bond;
        s.CHC1 = static_cast<std::uint16_t>(click.bracket);
        s.CurPos1 = click.position;
        s.IsS1 = click.shift;
        s.IsC1 = click.ctrl;
        s.MouseButton1 = click.button;
        // The first of two clicks is only recorded. Group commands already reject a ring bond
        // here, since cutting it would not split off a side to act on; FirstDone stays false, so
        // the next click is again a first one.
        if (s.SecondRequired) {
            core::TListar side(atoms + 1);
            std::uint16_t count = 0;
            if (isGroupCommand(s.CommandNo) && s.CHB1 > 0 && surface_.molecule().RingBond(s.CHB1, side, count)) {
                refuse(strings::EditorCyclicBond);
                return;
            }
            s.FirstDone = true;
            if (s.CommandNo == command::Grid && s.CHA1 > 0) surface_.SetCompass(FIsCompassSettled, s.CHA1);
            host_.ShowSelectionPrompt();
            return;
        }
        // A flip takes the place of the armed operation. flipAtBond takes its own snapshot, so
        // ExecuteCommand must not run as well.
        if (flipWanted(s)) {
            flipAtBond(s.CHB1);
            return;
        }
        // A notice of the last operation ("Unconnected atom!") goes before the next one: a drag
        // would otherwise bring it back when it ends, after the bond it draws has made it untrue.
        host_.ShowSelectionPrompt();
        ExecuteCommand(s);
        return;
    }

    s.CHA2 = click.atom;
    s.CHB2 = click.bond;
    s.CurPos2 = click.position;
    s.IsS2 = click.shift;
    s.IsC2 = click.ctrl;
    s.MouseButton2 = click.button;
    // After a refusal FirstDone stays set: the group bond of the first click stands and only the
    // second click has to be repeated.
    if (isGroupCommand(s.CommandNo) && !defineGroup(s)) return;
    if (s.CommandNo == command::Grid && s.CHB2 > 0) {
        geometry::TEditedMolecule& mol = surface_.molecule();
        // The centre's position is read before the flip, because the shift of the compass is the
        // difference between the new position and this one.
        const double x = s.CHA1 > 0 ? mol.atoms().GetXCoor(s.CHA1) : 0, y = s.CHA1 > 0 ? mol.atoms().GetYCoor(s.CHA1) : 0;
        if (!flipAtBond(s.CHB2)) return;
        // The compass follows its centre when the flip moved it.
        if (FIsCompassSettled && s.CHA1 > 0) {
            const double dx = mol.atoms().GetXCoor(s.CHA1) - x, dy = mol.atoms().GetYCoor(s.CHA1) - y;
            const std::uint32_t n = mol.nAtoms();
            // The points are the last atoms of the list: with 20 atoms and 8 points the loop runs
            // from 13 to 20.
            for (std::uint32_t a = n - surface_.compassPoints() + 1; a <= n; ++a) {
                mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) + dx);
                mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) + dy);
            }
        }
        surface_.view().invalidateAll();
        return;
    }
    ExecuteCommand(s);
    // These three commands keep FirstDone set, so each further click is taken as another second
    // click. Other commands go back to waiting for a first one.
    if (s.CommandNo != command::Continous && s.CommandNo != command::Grid && s.CommandNo != command::ResizeLikeBond) {
        s.FirstDone = false;
        host_.ShowSelectionPrompt();
    }
}

// Checks the second click of a group command and has MakeGroup build the group from it, with
// s.ListA passed for its atoms. It runs before ExecuteCommand takes its snapshot, so a refused
// click adds nothing to the undo list.
bool CommandModel::defineGroup(TSelection& s) {
    geometry::TEditedMolecule& mol = surface_.molecule();
    if (s.CHB2 != 0 && s.CHB2 == s.CHB1) {
        refuse(strings::EditorSameGroupBond);
        return false;
    }
    // A click on a bond stands for that bond's first atom. Either end would do for the fragment
    // test below, as bonded atoms share a fragment.
    std::uint16_t anchor = s.CHA2;
    if (anchor == 0 && s.CHB2 > 0 && s.CHB2 <= mol.nBonds())
        anchor = static_cast<std::uint16_t>(mol.bonds().GetAtomNumber(s.CHB2, 1));
    // The flag stays false for a click on nothing (anchor 0) and for a group bond out of range, so
    // both are refused with the same message as an atom of another fragment.
    bool inFragment = false;
    if (anchor > 0 && s.CHB1 > 0 && s.CHB1 <= mol.nBonds()) {
        const std::int32_t end1 = mol.bonds().GetAtomNumber(s.CHB1, 1), end2 = mol.bonds().GetAtomNumber(s.CHB1, 2);
        for (const std::uint16_t a : mol.fragmentOf(anchor).atoms) inFragment = inFragment || a == end1 || a == end2;
    }
    if (!inFragment) {
        refuse(strings::EditorOtherFragment);
        return false;
    }
    std::uint16_t n = 0;
    const std::uint16_t groupBond = s.CHB1;
    mol.MakeGroup(n, s.CHA1, s.CHB1, s.ListA, groupBond, anchor);
    return true;
}

// Decides whether a first click flips the bond under it instead of running the command. FlipSmall
// does so regardless of the option; other commands need FIOPT9 and a bond, and then follow
// bondFlipOf. Click asks this only for commands without a required second click, so CHA2 and CHB2
// do not come from the current click but were set earlier, as by ArmCommand.
bool CommandModel::flipWanted(const TSelection& s) const {
    const std::uint16_t n = s.CommandNo;
    if (n == command::FlipSmall) return true;
    if (!surface_.molecule().FIOPT9 || s.CHB1 == 0) return false;
    const bool right = s.MouseButton1 == 2;
    if (n == command::Ring && s.CHA2 != 0 && s.CHB2 != 0) return false;
    switch (bondFlipOf(n)) {
        case BondFlip::Never: return false;
        case BondFlip::Always: return true;
        case BondFlip::RightButton: return right;
        case BondFlip::SecondClickOrRight: return s.CHA2 != 0 || right;
    }
    return false;
}

// Returns true only when the flip was made, which the Grid branch of Click relies on before it
// moves the compass. Both checks precede PushUndo, so a refused flip leaves no snapshot. RingBond
// also fills side and count, which FlipSmall then takes over.
bool CommandModel::flipAtBond(std::uint16_t bond) {
    geometry::TEditedMolecule& mol = surface_.molecule();
    if (bond == 0 || bond > mol.nBonds()) return false;
    core::TListar side(mol.nAtoms() + 1);
    std::uint16_t count = 0;
    if (mol.RingBond(bond, side, count)) {
        refuse(strings::EditorCyclicBond);
        return false;
    }
    PushUndo();
    surface_.FlipSmall(side, bond, count);
    surface_.view().setModified();
    return true;
}

void CommandModel::refuse(int message) {
    surface_.error(text(message));
    host_.ShowSelectionPrompt();
}

// ---- operations ----

void CommandModel::ExecuteCommand(TSelection& s) {
    if (FEditType == etNone) return;
    const bool modifier = host_.modifierHeld();
    // The snapshot is requested before the dispatch, while the molecule is still unchanged, and
    // for every operation, even one that turns out to change nothing.
    PushUndo();
    host_.clearHighlight();
    EditingSurface& e = surface_;
    const std::uint16_t n = s.CommandNo;
    using namespace command;
    switch (operationOf(n)) {
        case Operation::None: break;
        case Operation::Template: e.Template(s); break;
        case Operation::NewAtom: e.NewAtom(s); break;
        case Operation::NewBond: e.NewBond(s); break;
        case Operation::MakeBond: e.MakeBond(s, FIsCompassSettled); break;
        case Operation::DrawRing: e.MakePoli(s); break;
        case Operation::DrawChain: e.DrawChain(s); break;
        case Operation::DetermineRS: e.DetermineRS(s.CHA1, s.MouseButton1); break;
        case Operation::DetermineZE: e.DetermineZE(s.CHB1, s.MouseButton1); break;
        case Operation::NewStereo: e.NewStereo(s); break;
        case Operation::Resize: e.Resize(s); break;
        case Operation::Move: e.IconMove(s); break;
        case Operation::Rotate: e.Rotate(s); break;
        case Operation::RotateZ: e.ZROT(s); break;
        case Operation::Mirror: e.Mirror(s); break;
        case Operation::Delete: e.IconDelete(s); break;
        case Operation::ChangeAtom: e.ChangeChargeIsotop(s.CHA1, atomChangeOf(n), s.TransferNumber, modifier); break;
        case Operation::Redraw:
            e.CleanAll(s);
            // Several commands share the Redraw operation; only RedrawMolecule also fits the
            // result to the window.
            if (n == RedrawMolecule) fitToWindow();
            break;
        case Operation::ReflectGroups: e.reflectCycles(s); break;
        case Operation::AddBrackets:
            e.AddBrackets(s);
            // The count is read after AddBrackets, so it takes in what that call added.
            host_.bracketAdded(static_cast<int>(e.molecule().brackets().MaxIndex()));
            break;
        case Operation::ChooseBracket: host_.bracketChosen(s.CHC1); break;
        case Operation::DeleteBrackets: e.DeleteBrackets(s); break;
    }
    host_.afterOperation();
}

void CommandModel::fitToWindow() {
    surface_.fitIntoWindow();
    surface_.view().invalidateAll();
}

// Runs a command that acts at once, and returns false when number is not one. Such a command does
// not enter the history: s is the armed selection, which stays in slot 0 unless a branch steps
// back from Grid.
bool CommandModel::RunImmediate(std::uint16_t number) {
    geometry::TEditedMolecule& mol = surface_.molecule();
    TSelection& s = FSelection[0];
    using namespace command;
    switch (number) {
        case StereoAuto:
            PushUndo();
            withCompassHidden([&] { mol.CalculateStereo(); });
            surface_.view().setModified();
            surface_.view().invalidateAll();
            host_.ShowSelectionPrompt();
            host_.UpdateCommandStates();
            return true;
        case ResizeFullScreen:
            PushUndo();
            fitToWindow();
            host_.ShowSelectionPrompt();
            return true;
        case DeleteUnconnected: {
            // The compass goes before the snapshot and the deletion, so its atoms are in neither.
            // Deleting may renumber atoms, hence the reset of FirstDone below, and an armed Grid
            // gives way to the command before it.
            FinishPendingInput();
            PushUndo();
            const int deleted = mol.DeleteUnconnected();
            s.FirstDone = false;
            if (s.CommandNo == Grid) RestoreCommand();
            host_.ShowSelectionPrompt();
            // Set after ShowSelectionPrompt, so that the result of the deletion is not replaced by
            // the prompt of the armed command.
            surface_.setPrompt(deleted > 0
                                   ? text(strings::EditorDeletedStart) + std::to_string(deleted) + text(strings::EditorDeletedEnd)
                                   : text(strings::EditorNoUnconnected));
            if (deleted > 0) surface_.view().setModified();
            surface_.view().invalidateAll();
            return true;
        }
        case RedrawStructure:
        case RedrawBond:
            FinishPendingInput();
            PushUndo();
            if (number == RedrawStructure) geometry::layout::FineRedrawMolecule(mol);
            else mol.RedrawBonds();
            surface_.view().setModified();
            // The drawing is rescaled only when the redraw carried it past the boundaries and
            // FIOPT8 allows it.
            if (!surface_.InsideBoundaries() && mol.FIOPT8) surface_.fitIntoWindow();
            surface_.view().invalidateAll();
            s.FirstDone = false;
            host_.ShowSelectionPrompt();
            if (s.CommandNo == Grid) RestoreCommand();
            return true;
        case SpeedEditUndoAction: UndoLastAction(); return true;
        case SpeedEditUndoIcon: {
            PushUndo();
            bool changed = false;
            withCompassHidden([&] {
                changed = mol.fastRemoveHydrogens(true, true);
                // The call stands before the || so that it runs even when the first removal has
                // already changed something.
                changed = mol.removeStereoHydrogens() || changed;
            });
            if (changed) surface_.view().setModified();
            surface_.view().invalidateAll();
            return true;
        }
        case SpeedEditCommand: RestoreCommand(); return true;
        case SpeedEditRedo: RedoLastAction(); return true;
        default: return false;
    }
}

// ---- undo ----

std::uint16_t CommandModel::compassCentreOfCurrent() const {
    // The centre is stored beside each snapshot, so that afterRestore can put it back into CHA1; 0
    // means that Grid is not armed.
    return FSelection[0].CommandNo == command::Grid ? FSelection[0].CHA1 : 0;
}

void CommandModel::PushUndo() {
    undo_.push(surface_.molecule(), compassCentreOfCurrent());
    host_.UpdateCommandStates();
}

void CommandModel::DiscardRedo() {
    undo_.discardRedo();
    host_.UpdateCommandStates();
}

void CommandModel::UndoLastAction() {
    const std::optional<std::uint16_t> compassAtom = undo_.undo(surface_.molecule(), compassCentreOfCurrent());
    // An empty result means there was nothing to undo. It differs from a value of 0, which is a
    // restored snapshot without a compass centre.
    if (!compassAtom) return;
    afterRestore(*compassAtom);
}

void CommandModel::RedoLastAction() {
    std::optional<std::uint16_t> compassAtom;
    // A platform exception from redo is shown as an error and ends the call, so afterRestore does
    // not run on a failed redo.
    try {
        compassAtom = undo_.redo(surface_.molecule(), compassCentreOfCurrent());
    } catch (const platform::Exception& e) {
        surface_.error(e.what());
        return;
    }
    if (!compassAtom) return;
    afterRestore(*compassAtom);
}

void CommandModel::afterRestore(std::uint16_t compassAtom) {
    geometry::TEditedMolecule& mol = surface_.molecule();
    TSelection& s = FSelection[0];
    // With Grid armed, a restored compass is taken up as if its centre had just been clicked, and
    // the next click is the second one. In the other cases pending input is ended and the command
    // waits for its first click.
    if (endsWithCompass(mol) && s.CommandNo == command::Grid) {
        s.CHA1 = compassAtom;
        FIsCompassSettled = true;
        s.FirstDone = true;
    } else {
        // A compass restored under another command would stay behind as atoms without an element.
        if (endsWithCompass(mol)) {
            FIsCompassSettled = true;
        }
        FinishPendingInput();
        s.FirstDone = false;
    }
    // Connections are rebuilt after the branches above, since FinishPendingInput may have removed
    // the compass atoms from the restored molecule.
    mol.DefineConn();
    surface_.view().setModified();
    host_.ShowSelectionPrompt();
    surface_.view().invalidateAll();
    host_.UpdateCommandStates();
}

CommandContext CommandModel::context() const {
    CommandContext c;
    // While a compass stands, its points are included in this count.
    c.atoms = surface_.molecule().nAtoms();
    c.bonds = surface_.molecule().nBonds();
    c.undoSnapshots = undo_.count();
    c.redoAvailable = undo_.redoAvailable();
    c.armedCommands = FNSelection;
    return c;
}

}  // namespace editor
