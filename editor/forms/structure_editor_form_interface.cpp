// The editor window as a component of a host: edit type and activation, the structure exchanged as
// texts, a Variant, files and the clipboard, and the panel rule that shows what the state calls for.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/chem_codes.h"
#include "core/string_list.h"
#include "editor/commands.h"
#include "editor/forms/palette_tabs.h"
#include "editor/forms/structure_editor_form.h"
#include "exchange/exchange_formats.h"
#include "exchange/jcamp_exchange.h"
#include "exchange/molfile_exchange.h"
#include "exchange/other_formats.h"
#include "exchange/structure_files.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

namespace strings = platform::strings;

using platform::text;

// Translates the host's activation type into the surface's. The return after the switch covers a
// host value outside the three, which counts as none.
TActivateType surfaceActivation(TxActivateType type) {
    switch (type) {
        case atxNone: return atNone;
        case atxClick: return atClick;
        case atxDblClk: return atDblClk;
    }
    return atNone;
}

// Gives atom a the number a, counting from 1. The atom is copied out, changed and put back, since
// a change to the copy alone would not reach the molecule. AEnumerator has 16 bits, so number and
// index agree up to 65535.
void renumberAtoms(core::TSimpleMolecule& molecule) {
    for (std::uint32_t a = 1; a <= molecule.nAtoms(); ++a) {
        core::TSingleAtom atom = molecule.atoms().GetData(a);
        atom.AEnumerator = static_cast<std::uint16_t>(a);
        molecule.atoms().PutData(a, atom);
    }
}

}  // namespace

// ---- state ----

void TStructureEditorForm::Set_EditType(TxEditType value) {
    // Setting the same type again must not disturb the panels or replace the command the user has
    // armed.
    if (value == model_->EditType()) return;
    model_->SetEditType(value);
    // The rule reads the type from the model, so it has to come after SetEditType.
    applyPanelRule();
    // An active editor starts the new type with carbon in hand; an inactive one gets no command.
    if (value != etNone && activeState_)
        model_->ArmCommand(command::AtomC, text(strings::EditorAtomCaption), nullptr, 0, core::chem::kCarbon, "C");
}

// The hint is stored even while the editor is active, when showActivationHint does not show it, so
// it is ready for a later call in the inactive state.
void TStructureEditorForm::Set_ActivateType(TxActivateType value) {
    activateType_ = value;
    StructureWindow1->SetActivateType(surfaceActivation(value));
    switch (value) {
        case atxNone: activationHint_.clear(); break;
        case atxClick: activationHint_ = text(strings::EditorClickToEdit); break;
        case atxDblClk: activationHint_ = text(strings::EditorDoubleClickToEdit); break;
    }
    showActivationHint();
}

// The flag is set first because both calls read it. Unlike MakeActive, this keeps no copy of the
// molecule for a later cancel.
void TStructureEditorForm::Set_ActiveState(bool value) {
    activeState_ = value;
    showActivationHint();
    applyPanelRule();
}

// An active editor shows its prompts on the drawing instead.
void TStructureEditorForm::showActivationHint() {
    if (!activeState_) StructureWindow1->setToolTip(QString::fromStdString(activationHint_));
}

void TStructureEditorForm::Set_ShowNew(bool value) {
    if (value == showNew_) return;
    showNew_ = value;
    applyPanelRule();
}

bool TStructureEditorForm::Get_Modified() const { return document_->modified(); }

void TStructureEditorForm::Set_Modified(bool value) { document_->setModified(value); }

// ---- files ----

void TStructureEditorForm::Set_FileName(const std::string& value) {
    if (value == FFileName) return;
    // An empty name detaches the file: names, header and record numbers are reset, while the
    // molecule stays on the drawing.
    if (value.empty()) {
        FFileName.clear();
        FFormatName.clear();
        FRecordHeader.Clear();
        FDataCount = 0;
        FCurrentRecord = 0;
        applyPanelRule();
        return;
    }
    int count = 0;
    std::string format;
    std::string reason;
    try {
        exchange::IdentifyStructureFile(value, exchange::ListedFormats(), count, format);
    } catch (const platform::EInOutError& error) {
        reason = std::string("\n") + error.what();
    }
    // An unknown format and an unreadable file both end here, as each leaves format empty; for the
    // latter the system's reason is added on a new line.
    if (format.empty()) {
        prompter().showMessage(MessageKind::Error, platform::formatMessage(text(strings::EditorBadFile), {value}) + reason);
        FFileName.clear();
        return;
    }
    FFileName = value;
    FFormatName = format;
    document_->setModified(false);
    // Count and current record must be set before applyPanelRule, which copies them into the
    // record box: a file of 12 structures gives the range 1 to 12, standing at 1.
    FDataCount = count;
    FCurrentRecord = 1;
    applyPanelRule();
    // The old file's header goes before the load fills in the new one, so a later save cannot
    // write it into this file. If the load returns false, afterLoad and its notification are
    // skipped.
    FRecordHeader.Clear();
    if (document_->load(FFileName, FFormatName, 1, &FRecordHeader)) afterLoad();
}

bool TStructureEditorForm::SaveAsFile(const std::string& StrFileName, const std::string& StrFormatName) {
    syncChiral();
    return StructureWindow1->SaveStructure(StrFileName, StrFormatName);
}

// Returns false for an empty drawing or when editing is off. With no attached file the surface's
// save decides the result. A StructureFileError from the direct save goes to the caller, with no
// message shown here.
bool TStructureEditorForm::SaveFile() {
    if (document_->empty() || model_->EditType() == etNone) return false;
    syncChiral();
    if (FFileName.empty() || FFormatName.empty()) return StructureWindow1->SaveStructure(FFileName, FFormatName);
    document_->save(FFileName, FFormatName, FCurrentRecord, &FRecordHeader);
    return true;
}

// For a host that keeps the records itself. Clearing the file name makes rxSpinRecordChange pass
// the number to the host instead of reading a file.
void TStructureEditorForm::SetDatabaseCommunication(int TotalCount, int CurrentRecord) {
    FFileName.clear();
    FDataCount = TotalCount;
    FCurrentRecord = CurrentRecord;
    applyPanelRule();
}

// ---- the structure as a Variant and as texts ----

void TStructureEditorForm::syncChiral() { document_->molecule().SetChiral(CheckBoxChiral->isChecked() ? 1 : 0); }

// The host hears of a structure that was loaded, unmodified, renumbered and fitted to the window.
void TStructureEditorForm::afterLoad() {
    geometry::TEditedMolecule& mol = document_->molecule();
    document_->setModified(false);
    renumberAtoms(mol);
    StructureWindow1->RescaleStructure();
    surfaceModified();
    refreshFormulaInformation();
}

std::vector<std::byte> TStructureEditorForm::Get_Molecule() { return document_->molecule().Structure(); }

// Follows the steps of afterLoad without its call to surfaceModified, and clears the modified
// label itself. The atoms are renumbered because the new structure may bring other numbers.
void TStructureEditorForm::Set_Molecule(std::span<const std::byte> value) {
    geometry::TEditedMolecule& mol = document_->molecule();
    mol.SetStructure(value);
    document_->setModified(false);
    renumberAtoms(mol);
    LabelModified->clear();
    StructureWindow1->RescaleStructure();
    refreshFormulaInformation();
}

// Reading this text is not free of effects: syncChiral changes the document's own molecule before
// it is written. The other text getters work the same way.
std::string TStructureEditorForm::Get_Structure_MOL() {
    syncChiral();
    std::string out;
    exchange::WriteMolfileV2000(document_->molecule(), nullptr, false, out);
    return out;
}

std::string TStructureEditorForm::Get_Structure_JCAMP() {
    syncChiral();
    std::string out;
    exchange::WriteJcampCS(document_->molecule(), nullptr, false, out);
    return out;
}

std::string TStructureEditorForm::Get_Structure_SMD() {
    syncChiral();
    std::string out;
    exchange::WriteSmd(document_->molecule(), false, out);
    return out;
}

std::string TStructureEditorForm::Get_Structure_HIN() {
    syncChiral();
    std::string out;
    exchange::WriteHin(document_->molecule(), false, out);
    return out;
}

std::string TStructureEditorForm::Get_Structure_JME() {
    syncChiral();
    return document_->molecule().GetJMEString();
}

// A text that cannot be read leaves the molecule, the box and the modified flag as they were.
void TStructureEditorForm::setStructureText(const std::function<bool(core::TSimpleMolecule&)>& read, int errorId) {
    geometry::TEditedMolecule& mol = document_->molecule();
    if (!read(mol)) {
        prompter().showMessage(MessageKind::Error, text(errorId));
        return;
    }
    // Here the flag goes from molecule to box, the reverse of syncChiral. Without this step the
    // next text getter would overwrite the flag just read with the box's old state.
    CheckBoxChiral->setChecked(mol.Chiral() != 0);
    afterLoad();
}

std::unique_ptr<platform::Metafile> TStructureEditorForm::Get_Structure_WMF() {
    return exchange::GetStructureWmfHandle(document_->molecule());
}

void TStructureEditorForm::Set_Structure_MOL(const std::string& value) {
    setStructureText([&](core::TSimpleMolecule& m) { return exchange::ReadMolfile(m, value, nullptr); },
                     strings::EditorIllegalMol);
}

void TStructureEditorForm::Set_Structure_JCAMP(const std::string& value) {
    setStructureText([&](core::TSimpleMolecule& m) { return exchange::ReadJcampCS(m, value, nullptr); },
                     strings::EditorIllegalJcamp);
}

void TStructureEditorForm::Set_Structure_SMD(const std::string& value) {
    setStructureText([&](core::TSimpleMolecule& m) { return exchange::ReadSmd(m, value); }, strings::EditorIllegalSmd);
}

void TStructureEditorForm::Set_Structure_HIN(const std::string& value) {
    setStructureText([&](core::TSimpleMolecule& m) { return exchange::ReadHin(m, value); }, strings::EditorIllegalHin);
}

// ---- clipboard and printing ----

void TStructureEditorForm::CopyToClipboard(TxTextFormatID StrFormat) {
    if (document_->empty()) return;
    // The surface fills the clipboard first; with tfNone that is the whole result.
    StructureWindow1->CopyClipboard();
    std::string shown;
    switch (StrFormat) {
        case tfNone: return;
        case tfMolfile: shown = Get_Structure_MOL(); break;
        case tfJCAMP: shown = Get_Structure_JCAMP(); break;
        case tfSMD: shown = Get_Structure_SMD(); break;
        case tfHIN: shown = Get_Structure_HIN(); break;
    }
    // The text joins the surface's formats in the same entry, so a paste elsewhere finds both.
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto entry = std::make_unique<QMimeData>();
    // Setting new data replaces the whole clipboard entry, so the surface's formats are copied
    // over beforehand. The old data belongs to the clipboard and may not be used after that.
    if (const QMimeData* copied = clipboard->mimeData())
        for (const QString& format : copied->formats()) entry->setData(format, copied->data(format));
    entry->setText(QString::fromStdString(shown));
    // The clipboard takes ownership, hence the release.
    clipboard->setMimeData(entry.release());
}

void TStructureEditorForm::PasteFromClipboard() {
    // The surface's own formats go first; text is tried when it finds none of them.
    if (StructureWindow1->HasValidClipboardData()) {
        StructureWindow1->PasteClipboard();
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const std::string pasted = data != nullptr && data->hasText() ? data->text().toStdString() : std::string();
    geometry::TEditedMolecule& mol = document_->molecule();
    // The readers are tried in this order and the first success ends the search. The order decides
    // which format wins if a text could pass for more than one.
    const bool read = !pasted.empty() && (exchange::ReadHin(mol, pasted) || exchange::ReadMolfile(mol, pasted, nullptr) ||
                                          exchange::ReadJcampCS(mol, pasted, nullptr) || exchange::ReadSmd(mol, pasted));
    if (!read) {
        prompter().showMessage(MessageKind::Error, text(strings::EditorNoClipboardStructure));
        return;
    }
    afterLoad();
}

void TStructureEditorForm::PrintOut() { StructureWindow1->PrintStructure(FFileName, FHelpFile, false, 29); }

void TStructureEditorForm::PrintPreview() { StructureWindow1->PrintStructure(FFileName, FHelpFile, true, 29); }

// ---- modification, activation, panels ----

void TStructureEditorForm::AcceptChanges(bool IsStrModified) {
    UpdateCommandStates();
    LabelModified->setText(IsStrModified ? "Modified" : QString());
    if (OnModify) OnModify(this);
}

void TStructureEditorForm::ActivateTemplate() {
    ChemistryPage->setCurrentWidget(page(Page::Templates));
    page(Page::Templates)->update();
}

// Going active keeps a copy of the molecule, and leaving with IsCancel puts it back. Leaving
// without it keeps the edits and the modified flag. A call that would not change the state returns
// at once, so a second activation does not overwrite the copy.
void TStructureEditorForm::MakeActive(bool IsActive, bool IsCancel) {
    if (IsActive == activeState_) return;
    activeState_ = IsActive;
    geometry::TEditedMolecule& mol = document_->molecule();
    if (IsActive) {
        storedMolecule_ = std::make_unique<core::TSimpleMolecule>();
        storedMolecule_->MoleculeCopy(&mol);
        applyPanelRule();
        return;
    }
    if (!canDeactivate_) return;
    // The copy can be absent if the editor became active through Set_ActiveState; the drawing then
    // stays as edited.
    if (IsCancel && storedMolecule_ != nullptr) {
        mol.MoleculeCopy(storedMolecule_.get());
        renumberAtoms(mol);
        StructureWindow1->RescaleStructure();
        document_->setModified(false);
        LabelModified->clear();
        refreshFormulaInformation();
    }
    applyPanelRule();
}

// Panel heights follow from the layouts: a hidden control takes no room.
void TStructureEditorForm::applyPanelRule() {
    const bool editing = model_->EditType() != etNone;
    // The New button needs editing to be allowed but not an active editor.
    const bool newShown = showNew_ && editing;
    BitNew->setVisible(newShown);
    const bool manyRecords = FDataCount > 1;
    rxSpinRecord->setEnabled(manyRecords);
    if (auto* label = PanelMultidata->findChild<QLabel*>()) label->setEnabled(manyRecords);
    // This panel holds more than the record box: it also appears for New alone, and the box is
    // then disabled.
    PanelMultidata->setVisible(manyRecords || newShown);
    const bool edit = activeState_ && editing;
    PanelEdit->setVisible(edit);
    SpeedBar->setVisible(edit && FNSpeedButtons > 0);
    PanelSpeedBar->setVisible(edit || manyRecords || newShown);
    ChemistryPage->setTabVisible(static_cast<int>(Page::Query), model_->EditType() == etInplaceQuery);
    if (auto* tabs = dynamic_cast<TPaletteTabs*>(findChild<QWidget*>("PaletteTabs"))) tabs->refresh();
    // While editing, exactly one of the two palettes is shown: the tabbed pages, or the row of
    // menu buttons if the switch is down.
    const bool menus = SpeedChangeMenu->isChecked();
    ChemistryPage->setVisible(edit && !menus);
    PanelMenuButtons->setVisible(edit && menus);
    const bool tools = edit;
    RLCommand->parentWidget()->setVisible(tools);
    StructureWindow1->SetNotificationEnable(tools);
    // With editing off, the surface offers its own popup menu.
    StructureWindow1->SetShowPopupMenu(model_->EditType() == etNone);
    if (manyRecords) {
        // Signals are held back because a new range can change the value: a box at 8 given the
        // range 1 to 3 jumps to 3, which would look like the user stepping to that record.
        const QSignalBlocker quiet(rxSpinRecord);
        rxSpinRecord->setRange(1, FDataCount);
        rxSpinRecord->setValue(FCurrentRecord);
    }
}

}  // namespace editor::forms
