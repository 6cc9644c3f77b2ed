#pragma once
// The armed command of the structure editor and the clicks made for it. The editor window fills a
// selection when a command is armed and as the clicks come; one operation of the editing surface
// reads it (some operations write click fields back, so that the next click continues from the last).
#include <cstdint>
#include <memory>
#include <string>

#include "core/virt_array.h"
#include "geometry/edited_molecule.h"
#include "platform/canvas.h"

namespace editor {

// The capacity of a selection's atom list.
inline constexpr std::uint32_t kSelectionListSize = 2000;

class TSelection {
public:
    // An empty template molecule and an atom list of 2000 zero entries.
    TSelection();
    ~TSelection();
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

    // A deep copy of every field: the list and the template molecule are this selection's own
    // afterwards, so that two selections never share them.
    void Copy(const TSelection& Selection);

    std::uint16_t CommandNo = 0;
    // Atom and bond under the cursor at the first and the second click; 0 = none. The template
    // commands keep the template's own attachment atom and bond in CHA2 and CHB2.
    std::uint16_t CHA1 = 0, CHB1 = 0;
    std::uint16_t CHA2 = 0, CHB2 = 0;
    // Bracket at the first click; CHC2 is never set.
    std::uint16_t CHC1 = 0, CHC2 = 0;
    platform::Point CurPos1, CurPos2;
    bool IsS1 = false, IsC1 = false;  // Shift, Ctrl held at the first click
    bool IsS2 = false, IsC2 = false;
    // 1 = left button, 2 = any other.
    std::uint8_t MouseButton1 = 1, MouseButton2 = 1;
    // The command's parameter: atom code, bond type, query or stereo mark, ring size or valence.
    std::uint16_t TransferNumber = 0;
    // Atoms of a group or fragment chosen with the clicks, up to the first 0.
    core::TListar ListA{kSelectionListSize};
    bool SecondRequired = false;
    std::string CM1, CM2, CM3;  // prompt lines while the first click is awaited
    bool IsAtomSelection = false, IsBondSelection = false, IsBracketSelection = false;
    // The template of the template commands; owned.
    std::unique_ptr<geometry::TEditedMolecule> TempMol;
    std::string CM4, CM5, CM6;  // prompt lines while the second click is awaited
    bool SecondAtomSelection = false, SecondBondSelection = false;
    bool FirstDone = false;
    bool IsEmptySelection = false, SecondEmptySelection = false;
    bool FirstButtonsEquivalent = false, SecondButtonsEquivalent = false;
    bool SecondBracketSelection = false;
};

}  // namespace editor
