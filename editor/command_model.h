#pragma once
// The editor's commands without its window: the four-entry history of armed commands, the clicks
// that complete the armed command, the operation each command runs on the editing surface, the
// immediate commands that only touch the molecule, and undo with redo.
//
// Every change of the molecule is preceded by an undo snapshot, whether a click, a flip or an
// immediate command makes it; a command that changes nothing takes none where that is known
// beforehand (New on an empty surface).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "editor/command_states.h"
#include "editor/editing_surface.h"
#include "editor/selection.h"
#include "editor/undo_stack.h"
#include "platform/scope_exit.h"

namespace editor {

// How the editor is used by its host (the host sets it through the editor window's Set_EditType);
// with etNone no click is processed and no operation runs.
enum TEditType { etNone, etInplaceStructure, etInplaceQuery };

// What the command model asks of its window.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    // Shows the prompt of the click now awaited by the current command and sets the surface's click rules.
    virtual void ShowSelectionPrompt() = 0;
    virtual void UpdateCommandStates() = 0;
    // The window's part of ending pending input: group-name box hidden, keyboard on, OK default.
    virtual void pendingInputFinished() = 0;
    // A refused click on a compass point.
    virtual void beep() = 0;
    // Whether Ctrl or Shift is held at this moment.
    virtual bool modifierHeld() const = 0;
    // The surface forgets its highlighted atom or bond before an operation, and looks again after it.
    virtual void clearHighlight() = 0;
    virtual void afterOperation() = 0;
    // The R-group dialog of ShortSpeedMarkush: the chosen R number, nothing when cancelled.
    virtual std::optional<int> askRGroup() = 0;
    // The brackets window: hidden whenever a command is armed, shown by ShortSpeedRandom and ShortSpeedHeadtoTail.
    virtual void hideBracketsWindow() = 0;
    virtual void showBracketsWindow() = 0;
    // A bracket was added (its number), or clicked to become the brackets window's current one.
    virtual void bracketAdded(int bracketNo) = 0;
    virtual void bracketChosen(int bracketNo) = 0;
};

// One click on the surface, as the surface reports it.
struct SurfaceClick {
    int bracket = 0;
    std::uint8_t button = 1;  // 1 left, 2 any other
    bool shift = false, ctrl = false;
    platform::Point position{};
    std::uint16_t atom = 0, bond = 0;
};

class CommandModel {
public:
    static constexpr int kHistorySize = 4;

    CommandModel(EditingSurface& surface, CommandHost& host);

    // ---- the history of armed commands ----

    // Slot 1 the current command, slots 2 to 4 the previous ones, newest first.
    TSelection& selection(int slot = 1) { return FSelection.at(slot - 1); }
    const TSelection& selection(int slot = 1) const { return FSelection.at(slot - 1); }
    // How many slots hold a command, 0 to 4.
    int NSelection() const { return FNSelection; }
    // Whether the drawing compass of Grid stands on the surface.
    bool IsCompassSettled() const { return FIsCompassSettled; }
    // What the host lets the clicks and operations do; with etNone no click is processed.
    TEditType EditType() const { return FEditType; }
    void SetEditType(TEditType value) { FEditType = value; }

    // Shifts the history and makes the command current with its click rules and prompts. A template
    // command takes a copy of templateMolecule (when given); parameter is its attachment atom.
    void ArmCommand(std::uint16_t number, const std::string& caption, const core::TSimpleMolecule* templateMolecule,
                    std::uint16_t attachmentBond, std::uint16_t parameter, const std::string& parameterText);
    // How every command that is not immediate becomes current: the redo copy goes, pending input
    // ends, and the command is armed.
    void SelectArmedCommand(std::uint16_t number, const std::string& caption, const core::TSimpleMolecule* templateMolecule,
                            std::uint16_t attachmentBond, std::uint16_t parameter, const std::string& parameterText);
    // SpeedEditCommand: the previous command becomes current again.
    void RestoreCommand();
    // Takes a settled compass off the surface (a current Grid loses its first click), then the window's part.
    void FinishPendingInput();

    // ---- clicks and operations ----

    // A click that matched the awaited click's rules: recorded, validated, and then an operation
    // or a flip runs, or the second click is awaited.
    void Click(const SurfaceClick& click);
    // Takes an undo snapshot and runs the operation of the selection's command.
    void ExecuteCommand(TSelection& selection);
    // The immediate commands that only touch the molecule (stereo labels, fit to the window, deleting
    // unconnected atoms, redrawing, undo, removing hydrogens, the previous command, redo); false for
    // any other number.
    bool RunImmediate(std::uint16_t number);
    // Runs f with a settled compass taken off the molecule, put back afterwards.
    template <typename F> void withCompassHidden(F&& f);

    // ---- undo ----

    void PushUndo();
    void DiscardRedo();
    void UndoLastAction();
    void RedoLastAction();
    const UndoStack& undoStack() const { return undo_; }

    // The parts of the availability rule that the model knows; the window adds the rest.
    CommandContext context() const;

    EditingSurface& surface() { return surface_; }

private:
    std::uint16_t compassCentreOfCurrent() const;
    // After an undo or redo: a restored compass stays only under a current Grid.
    void afterRestore(std::uint16_t compassAtom);
    // Whether a single click flips the smaller side of the clicked bond instead of running the command.
    bool flipWanted(const TSelection& s) const;
    // Flips the smaller side of bond; false (with the error box) for a ring bond.
    bool flipAtBond(std::uint16_t bond);
    void refuse(int message);
    void fitToWindow();
    void armTemplate(TSelection& s, const core::TSimpleMolecule* templateMolecule);
    void armCompassOnSmallStructure(TSelection& s);
    // The group of a group command from its second click; false (with the error box) when refused.
    bool defineGroup(TSelection& s);

    EditingSurface& surface_;
    CommandHost& host_;
    std::array<TSelection, kHistorySize> FSelection;
    int FNSelection = 0;
    bool FIsCompassSettled = false;
    TEditType FEditType = etInplaceStructure;
    UndoStack undo_;
};

template <typename F> void CommandModel::withCompassHidden(F&& f) {
    if (!FIsCompassSettled) {
        f();
        return;
    }
    surface_.DeleteCompass();
    const platform::ScopeExit restore([this] { surface_.RestoreCompass(); });
    f();
}

}  // namespace editor
