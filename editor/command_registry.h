#pragma once
// What each command number of the editor is: its name, whether it runs at once or is armed with the
// click rules of its row, the parameter it hands to its operation, and when it is available; and
// how arming fills the selection of the current command with rules and prompts. The forms, the
// command model and the availability rule all read this one table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/selection.h"

namespace editor {

// The click rules of an armed command, one row per group of commands alike.
enum class ClickRow {
    Defaults,  // armed with the defaults only (RotateClearZ, and the commands that are not armed)
    T,
    A,
    D1,
    D2,
    C,
    R,
    H,
    B1,
    B2,
    B3,
    S1,
    S2,
    Z1,
    Z2,
    Z3,
    M1,
    M2,
    F,
    G,
    X,
    Y,
    K1,
    K2,
};

// When the controls of a command are enabled (the rule is in editor/command_states.h).
enum class Availability {
    Always,
    Room,                 // the structure is below the atom limit
    RoomAndTemplateFile,  // ... and the predefined template sets were found
    RoomAndAtoms,
    Atoms,          // the structure has atoms
    Bonds,          // the structure has bonds
    AtomsModified,  // it has atoms and is modified
    UndoSnapshot,
    PreviousCommand,     // the history holds more than the current command
    ClipboardStructure,  // the clipboard holds a structure and there is room for it
    RedoCopy,
    FastTemplatesOrAtoms,
    Glossary,    // the glossary library is bound
    AminoAcids,  // the template file holds every amino acid
    HelpFile,    // the help file is there
};

inline constexpr int kNoPreset = -1;

// What an armed command does once its clicks are complete (the operations of editor/editing_surface.h).
enum class Operation {
    None,  // nothing of its own: run at once, given by a dialog, or not a structure edit
    Template,
    NewAtom,
    NewBond,
    MakeBond,
    DrawRing,
    DrawChain,
    DetermineRS,
    DetermineZE,
    NewStereo,
    Resize,
    Move,
    Rotate,
    RotateZ,
    Mirror,
    Delete,
    ChangeAtom,  // charge, radical, isotope, valence or reaction centre
    Redraw,
    ReflectGroups,
    AddBrackets,
    ChooseBracket,
    DeleteBrackets,
};

// Whether a first click on a bond flips the smaller side about it instead, when the option by
// which bond clicks flip is on.
enum class BondFlip {
    Never,
    Always,
    RightButton,         // when the click was with the right button
    SecondClickOrRight,  // when there was a second click, or the first was with the right button
};

struct CommandInfo {
    std::uint16_t number;
    const char* name;  // the name of its palette button (command::<name> in editor/commands.h)
    bool immediate;    // runs at once instead of being armed
    ClickRow row;
    int preset;  // the parameter rows A, B1 and B2 take from the command; kNoPreset: keep the armed one
    Availability availability;
    Operation operation;
    BondFlip flip;
};

// Every command, by number.
std::span<const CommandInfo> commandRegistry();
// The entry of a number or a name; null for a number or name that is no command (category buttons).
const CommandInfo* findCommand(int number);
const CommandInfo* findCommand(std::string_view name);

ClickRow clickRowOf(std::uint16_t number);

// Whether the number runs at once instead of being armed.
bool isImmediateCommand(std::uint16_t number);

// The parameter that rows A, B1 and B2 take from the command itself (atom code, bond type, query or
// stereo mark); kNoPreset for a command that keeps the parameter it was armed with.
int presetParameter(std::uint16_t number);

Availability availabilityOf(int number);

// The operation and the bond flip rule of a number; None and Never for a number that is no command.
Operation operationOf(std::uint16_t number);
BondFlip bondFlipOf(std::uint16_t number);

// The group commands: their first click is an acyclic bond, their second a side of it.
bool isGroupCommand(std::uint16_t number);

// Slot reset and click rules of arming: the click words 0, CommandNo, the prompts CM1/CM2 (caption
// and parameter text) copied to CM4/CM5, TransferNumber := parameter, then the row's rules and
// prompts. For the template row the caller has put the template's attachment atom and bond in
// CHA2 and CHB2 first. flipElsewhere: the option by which bond clicks flip (FIOPT9).
void fillArmedSelection(TSelection& selection, std::uint16_t number, const std::string& caption, const std::string& parameterText,
                        std::uint16_t parameter, bool flipElsewhere);

}  // namespace editor
