/*
 * Gives each new selection an empty template molecule of its own and copies one selection into
 * another field by field. Copy construction and assignment are deleted, so a field added to the
 * class must be added to Copy by hand, or the target keeps its old value.
 */
#include "editor/selection.h"

namespace editor {

TSelection::TSelection() : TempMol(std::make_unique<geometry::TEditedMolecule>()) {}

TSelection::~TSelection() = default;

void TSelection::Copy(const TSelection& Selection) {
    if (&Selection == this) return;
    CommandNo = Selection.CommandNo;
    CHA1 = Selection.CHA1;
    CHB1 = Selection.CHB1;
    CHA2 = Selection.CHA2;
    CHB2 = Selection.CHB2;
    CHC1 = Selection.CHC1;
    CHC2 = Selection.CHC2;
    CurPos1 = Selection.CurPos1;
    CurPos2 = Selection.CurPos2;
    IsS1 = Selection.IsS1;
    IsC1 = Selection.IsC1;
    IsS2 = Selection.IsS2;
    IsC2 = Selection.IsC2;
    MouseButton1 = Selection.MouseButton1;
    MouseButton2 = Selection.MouseButton2;
    TransferNumber = Selection.TransferNumber;
    // AssignTo runs from the object to its argument, so the source stands on the left here, unlike
    // in the lines around it.
    Selection.ListA.AssignTo(ListA);
    SecondRequired = Selection.SecondRequired;
    CM1 = Selection.CM1;
    CM2 = Selection.CM2;
    CM3 = Selection.CM3;
    IsAtomSelection = Selection.IsAtomSelection;
    IsBondSelection = Selection.IsBondSelection;
    IsBracketSelection = Selection.IsBracketSelection;
    // The contents go into the molecule already owned here, and the pointer stays, so TempMol must
    // not be null.
    TempMol->MoleculeCopy(Selection.TempMol.get());
    CM4 = Selection.CM4;
    CM5 = Selection.CM5;
    CM6 = Selection.CM6;
    SecondAtomSelection = Selection.SecondAtomSelection;
    SecondBondSelection = Selection.SecondBondSelection;
    FirstDone = Selection.FirstDone;
    IsEmptySelection = Selection.IsEmptySelection;
    SecondEmptySelection = Selection.SecondEmptySelection;
    FirstButtonsEquivalent = Selection.FirstButtonsEquivalent;
    SecondButtonsEquivalent = Selection.SecondButtonsEquivalent;
    SecondBracketSelection = Selection.SecondBracketSelection;
}

}  // namespace editor
