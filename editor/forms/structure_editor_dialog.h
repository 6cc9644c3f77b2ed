#pragma once
// The modal dialog "Structure Editor" (TFormSEDialog): one host panel filling it, created for one
// use. The formula-index window draws its exact and fragment queries here and reads the drawn
// structure from Molecule after OK. The dialog reads "NARDO.INI" for the controls it shows and
// keeps its placement in the settings store (editor/dialog_settings.h).
#include <span>
#include <vector>

#include "editor/forms/modal_dialog.h"
#include "editor/forms/structure_editor_panel.h"

namespace editor::forms {

class TFormSEDialog : public TModalDialog {
public:
    explicit TFormSEDialog(QWidget* owner);
    ~TFormSEDialog() override;

    // The drawn structure as a molecule Variant with the Chiral box's flag; writing ticks the box
    // after the molecule's own flag, so that the flag comes back as it went in.
    std::vector<std::byte> Molecule();
    void SetMolecule(std::span<const std::byte> value);
    bool Modified() const { return SEActive->Modified(); }
    void SetModified(bool value) { SEActive->SetModified(value); }
    // Query editing (the Query tab, the carbon atom armed) or structure editing.
    bool IsQuery() const { return SEActive->EditType() == etInplaceQuery; }
    void SetIsQuery(bool value) { SEActive->SetEditType(value ? etInplaceQuery : etInplaceStructure); }
    bool InfoVisible() const { return SEActive->VisibleRunLabel() != 0; }

    TNotifyEvent OnModify, OnOKClick, OnCancelClick;
    // Sender is the dialog in every event it raises.
    TNewClickEvent OnNewClick() const { return FOnNew; }
    // The New button is shown exactly when a handler is set.
    void SetOnNewClick(TNewClickEvent handler);
    TRecordChangeEvent OnRecordChange;

    void SetDBCommunication(int ATotal, int ACurrent, TRecordChangeEvent AOnRecordChange);
    void ClearNotifications();
    void readStructureDisplayOptions() {}

    TSEClassInternal* SEActive;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeFromSettings();
    void writePlacement() const;

    TNewClickEvent FOnNew;
};

}  // namespace editor::forms
