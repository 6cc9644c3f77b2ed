#pragma once
// The host panel of the structure editor (TSEClassInternal): a panel that creates one editor window
// filling it and passes the editor's component interface on to whoever embeds the panel.
#include <QFrame>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/forms/structure_editor_form.h"

namespace editor::forms {

class TSEClassInternal : public QFrame {
public:
    // The panel lives in owner (a widget), and its editor window in the panel.
    explicit TSEClassInternal(QWidget* owner);

    // The editor window, created with the panel and owned by it.
    TStructureEditorForm* SE;

    TxEditType EditType() const { return SE->Get_EditType(); }
    void SetEditType(TxEditType value) { SE->Set_EditType(value); }
    TxActivateType ActivateType() const { return SE->Get_ActivateType(); }
    void SetActivateType(TxActivateType value) { SE->Set_ActivateType(value); }
    const std::string& FileName() const { return SE->Get_FileName(); }
    void SetFileName(const std::string& value) { SE->Set_FileName(value); }
    bool Modified() const { return SE->Get_Modified(); }
    void SetModified(bool value) { SE->Set_Modified(value); }
    bool ShowNew() const { return SE->Get_ShowNew(); }
    void SetShowNew(bool value) { SE->Set_ShowNew(value); }
    bool CanDeactivate() const { return SE->Get_CanDeactivate(); }
    void SetCanDeactivate(bool value) { SE->Set_CanDeactivate(value); }
    bool ActiveState() const { return SE->Get_ActiveState(); }
    void SetActiveState(bool value) { SE->Set_ActiveState(value); }
    int DataCount() const { return SE->Get_DataCount(); }
    void SetDataCount(int value) { SE->Set_DataCount(value); }
    int CurrentRecord() const { return SE->Get_CurrentRecord(); }
    void SetCurrentRecord(int value) { SE->Set_CurrentRecord(value); }

    // The events are the editor window's own.
    TNotifyEvent& OnModify() { return SE->OnModify; }
    TNotifyEvent& OnOKClick() { return SE->OnOKClick; }
    TNotifyEvent& OnCancelClick() { return SE->OnCancelClick; }
    TNewClickEvent& OnNewClick() { return SE->OnNewClick; }
    TRecordChangeEvent& OnRecordChange() { return SE->OnRecordChange; }

    std::string Structure_MOL() { return SE->Get_Structure_MOL(); }
    void SetStructure_MOL(const std::string& value) { SE->Set_Structure_MOL(value); }
    std::string Structure_JCAMP() { return SE->Get_Structure_JCAMP(); }
    void SetStructure_JCAMP(const std::string& value) { SE->Set_Structure_JCAMP(value); }
    std::string Structure_SMD() { return SE->Get_Structure_SMD(); }
    void SetStructure_SMD(const std::string& value) { SE->Set_Structure_SMD(value); }
    std::string Structure_HIN() { return SE->Get_Structure_HIN(); }
    void SetStructure_HIN(const std::string& value) { SE->Set_Structure_HIN(value); }
    std::string Structure_JME() { return SE->Get_Structure_JME(); }
    // Loads the text and repaints: the modified flag, the scale and the host are left alone.
    void SetStructure_JME(const std::string& value);
    std::unique_ptr<platform::Metafile> Structure_WMF() { return SE->Get_Structure_WMF(); }
    std::vector<std::byte> Molecule() { return SE->Get_Molecule(); }
    void SetMolecule(std::span<const std::byte> value) { SE->Set_Molecule(value); }

    // -1 when the control is shown, 0 when hidden; any value but 0 shows it.
    std::int16_t VisibleRunLabel() const;
    void SetVisibleRunLabel(std::int16_t value);
    std::int16_t VisibleChiral() const;
    void SetVisibleChiral(std::int16_t value);

    void MakeActive(bool IsActive, bool IsCancel) { SE->MakeActive(IsActive, IsCancel); }
    void PasteFromClipboard() { SE->PasteFromClipboard(); }
    void CopyToClipboard(TxTextFormatID StrFormat) { SE->CopyToClipboard(StrFormat); }
    void SetDatabaseCommunication(int TotalCount, int CurrentRecord) { SE->SetDatabaseCommunication(TotalCount, CurrentRecord); }
    void PrintOut() { SE->PrintOut(); }
    void PrintPreview() { SE->PrintPreview(); }
    bool SaveFile() { return SE->SaveFile(); }
    bool SaveAsFile(const std::string& StrFileName, const std::string& StrFormatName) {
        return SE->SaveAsFile(StrFileName, StrFormatName);
    }
    void AcceptChanges(bool IsStrModified) { SE->AcceptChanges(IsStrModified); }
    void ActivateTemplate() { SE->ActivateTemplate(); }
    void ChangeCounter(bool) {}
};

}  // namespace editor::forms
