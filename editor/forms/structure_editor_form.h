#pragma once
// The structure editor's window: the palette of numbered commands on pages (or behind category
// buttons), the speed bar, the editing surface, the status line and the panel of OK, Cancel and
// record stepping. The command model without a window (editor/command_model.h) does what each
// command does; this window offers the commands, runs their dialogs and the commands that need the
// window (files, clipboard, printing), keeps the settings, and maps keys to commands.
//
// The topics are defined in:
//   structure_editor_form.cpp            creation, layout, settings, status lines, availability
//   structure_editor_form_commands.cpp   command clicks, dialogs, immediate window commands, keys
//   structure_editor_form_templates.cpp  custom templates, named templates, structure lists,
//                                        the glossary library, OK, Cancel, New and the autosave
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/string_list.h"
#include "editor/accelerators.h"
#include "editor/command_model.h"
#include "editor/editor_settings.h"
#include "editor/fast_templates.h"
#include "editor/forms/about_box.h"
#include "editor/forms/brackets_dialog.h"
#include "editor/forms/command_controls.h"
#include "editor/forms/edit_structure.h"
#include "editor/template_files.h"
#include "exchange/forms/structure_info.h"
#include "platform/dynamic_library.h"
#include "platform/metafile.h"
#include "platform/qt/desktop.h"

namespace editor::forms {

class TTemplateDialog;

// The glossary library's entry and the callback through which it hands a structure back:
// the data pointer first, then an unused value, the attachment atom and bond, and the address of
// the structure Variant's bytes and their count.
extern "C" {
using TGlossaryCallback = void (*)(void* data, std::int32_t unused, std::int32_t atom, std::int32_t bond,
                                   const std::uint8_t* variant, std::int32_t variantSize);
using TDisplayFromAX = void (*)(std::intptr_t mainWindow, TGlossaryCallback callback, void* data);
}
inline constexpr const char* kGlossaryLibrary = "Glossary.dll";
inline constexpr const char* kGlossaryEntry = "DisplayFromAX";

// The events the host sets (the host panel and the modal editor dialog).
using TNotifyEvent = std::function<void(QWidget* Sender)>;
using TNewClickEvent = std::function<void(QWidget* Sender, bool& CanAdd)>;
using TRecordChangeEvent = std::function<void(QWidget* Sender, int RecordNo, bool& CanChange)>;

// What a host lets the editor do: only show the structure, edit it, or edit a query. The command
// model holds it, since its clicks and operations obey it; this is its name in the host interface.
using TxEditType = TEditType;
// Which click on the drawing asks a host to activate the editor.
enum TxActivateType { atxNone, atxClick, atxDblClk };
// The text formats a host exchanges structures in.
enum TxTextFormatID { tfNone, tfMolfile, tfJCAMP, tfSMD, tfHIN };

class TStructureEditorForm : public QWidget, private CommandHost {
public:
    // folder: where the editor's files are looked up (the program folder when empty).
    explicit TStructureEditorForm(QWidget* parent = nullptr, std::filesystem::path folder = {});
    ~TStructureEditorForm() override;

    // ---- the parts ----

    // The structure edited; the editing surface paints it.
    exchange::StructureDocument& Document() const { return *document_; }
    TEditStructure* StructureWindow1 = nullptr;
    QTabWidget* ChemistryPage = nullptr;
    QWidget* PanelMenuButtons = nullptr;
    QWidget* PanelSpeedBar = nullptr;
    QWidget* PanelEdit = nullptr;
    QWidget* PanelMultidata = nullptr;
    QScrollArea* SpeedBar = nullptr;
    QCheckBox* CheckBoxChiral = nullptr;
    QPushButton* SpeedChangeMenu = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;
    QPushButton* BitNew = nullptr;
    QLabel* LabelModified = nullptr;
    QSpinBox* rxSpinRecord = nullptr;
    QCheckBox* CheckShowHint = nullptr;
    QComboBox* ComboGroup = nullptr;
    exchange::forms::TRString* RLCommand = nullptr;
    exchange::forms::TRString* RLMessage = nullptr;
    exchange::forms::TRString* RLInfo = nullptr;
    TShortSpeedButton* AddTemplate = nullptr;
    TShortSpeedButton* AddAtom = nullptr;
    // The about box's texts, taken from the program's version information when the window is made.
    TAboutBoxDlg AboutBoxDlg1;

    CommandModel& commands() { return *model_; }
    // The palette button and the menu item of a command; null when there is none.
    TShortSpeedButton* paletteButton(int tag) const;
    QAction* menuItem(const char* name) const;
    // The first custom template or custom atom button (tag 6 or 24); null when there is none.
    TShortSpeedButton* customButton(int tag) const;
    QMenu* popupMenu(Popup popup) const { return popups_.at(static_cast<int>(popup)); }
    QWidget* page(Page p) const { return pages_.at(static_cast<int>(p)); }
    // The speed bar's buttons, top to bottom.
    std::vector<TShortSpeedButton*> speedBarButtons() const;
    QStringList messageLines() const { return RLMessage->RText(); }
    QStringList commandLines() const { return RLCommand->RText(); }
    TFormBracketsSetting* bracketsWindow() const { return brackets_; }

    // ---- commands ----

    // A palette button, speed-bar copy or menu item was clicked (its tag and its caption).
    void CommandClick(QObject* sender);
    void SelectCommand(std::uint16_t number, const std::string& caption, const core::TSimpleMolecule* molecule,
                       std::uint16_t bond, std::uint16_t parameter, const std::string& parameterText);
    void ShowCommandStatus(const std::string& first, const std::string& second, const std::string& message);
    void ShowSelectionPrompt() override;
    void UpdateCommandStates() override;
    bool IsCommandEnabled(int number) const;
    // The keyboard handling of the window (its key preview): true when a command took the key.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Whether keys are handled: off while a dialog of the editor or the group-name box is open.
    static bool keyboardEnabled();

    // ---- templates, lists, OK (structure_editor_form_templates.cpp) ----

    void BitOKClick();
    void BitCancelClick();
    void BitNewClick();
    // F4: the autosaved structure replaces the drawing, read aside first: a missing or damaged
    // file leaves the drawing and is reported.
    void ReloadAutosave();
    // "Add...": a template file chosen in the open dialog becomes a custom template button.
    void AddTemplateClick();
    // False, with why in problem when given, for a file that holds no structure the editor reads.
    bool AddCustomTemplateFile(const std::string& path, std::string* problem = nullptr);
    bool AddTemplateStreamFile(const std::string& path);
    void AddCustomAtom(int atomCode);
    // A structure-list entry (its position among all entries) replaces the drawing, undoably.
    void LoadListEntry(int position);
    const std::vector<NamedStructure>& namedTemplates() const { return namedTemplates_; }
    const std::vector<QMenu*>& structureListMenus() const { return structureListMenus_; }
    // Files that could not be read whole at creation: told once, when the window is first shown.
    const std::vector<std::string>& damagedFiles() const { return damagedFiles_; }
    bool glossaryBound() const { return glossaryDisplay_ != nullptr; }
    // What the glossary hands back: armed as GlossaryTemplates.
    void glossaryStructure(std::int32_t atom, std::int32_t bond, std::span<const std::byte> variant);

    // ---- the host's part ----

    TNotifyEvent OnOKClick, OnCancelClick, OnModify;
    // The drawing asked for activation by its click (the editor is then active), or lost the focus.
    TNotifyEvent OnActivate, OnDeactivate;
    TNewClickEvent OnNewClick;
    TRecordChangeEvent OnRecordChange;
    // The help file the help commands show (from the settings).
    const std::string& HelpFile() const { return FHelpFile; }

    // Every message box of the window goes through here; null gives them back to the dialogs.
    void setPrompter(Prompter* prompter);
    Prompter& prompter();

    // ---- the component interface for hosts (structure_editor_form_interface.cpp) ----
    //
    // The panel rule (applyPanelRule) shows the editing panels, the palette and the record stepping
    // that the edit type, the active state, the New button and the record count call for. A text
    // getter first sets the molecule's chiral flag from CheckBoxChiral; a text setter that reads
    // the text ticks the box after the molecule's flag, clears the modified flag, renumbers,
    // rescales and tells the host once, and one that cannot read it changes nothing but says so.

    TxEditType Get_EditType() const { return model_->EditType(); }
    void Set_EditType(TxEditType value);
    TxActivateType Get_ActivateType() const { return activateType_; }
    void Set_ActivateType(TxActivateType value);
    bool Get_ActiveState() const { return activeState_; }
    void Set_ActiveState(bool value);
    bool Get_CanDeactivate() const { return canDeactivate_; }
    void Set_CanDeactivate(bool value) { canDeactivate_ = value; }
    bool Get_ShowNew() const { return showNew_; }
    void Set_ShowNew(bool value);
    int Get_DataCount() const { return FDataCount; }
    void Set_DataCount(int value) { FDataCount = value; }
    int Get_CurrentRecord() const { return FCurrentRecord; }
    void Set_CurrentRecord(int value) { FCurrentRecord = value; }
    bool Get_Modified() const;
    void Set_Modified(bool value);
    const std::string& Get_FileName() const { return FFileName; }
    void Set_FileName(const std::string& value);
    // The molecule Variant; the molecule's own chiral flag travels in it, the check box is not read.
    std::vector<std::byte> Get_Molecule();
    void Set_Molecule(std::span<const std::byte> value);
    std::string Get_Structure_MOL();
    std::string Get_Structure_JCAMP();
    std::string Get_Structure_SMD();
    std::string Get_Structure_HIN();
    std::string Get_Structure_JME();
    void Set_Structure_MOL(const std::string& value);
    void Set_Structure_JCAMP(const std::string& value);
    void Set_Structure_SMD(const std::string& value);
    void Set_Structure_HIN(const std::string& value);
    // No picture is made for hosts (GetStructureWmfHandle).
    std::unique_ptr<platform::Metafile> Get_Structure_WMF();
    // Save through the display control (with its file dialog when no file is named), or into the
    // attached file: false when nothing was saved (no structure, a viewer, a cancelled dialog);
    // StructureFileError, naming the file and the system's reason, when nothing could be written.
    bool SaveAsFile(const std::string& StrFileName, const std::string& StrFormatName);
    bool SaveFile();
    void AcceptChanges(bool IsStrModified);
    // One clipboard entry: the surface's structure formats and, for a text format, that text beside them.
    void CopyToClipboard(TxTextFormatID StrFormat);
    void PasteFromClipboard();
    void PrintOut();
    void PrintPreview();
    void SetDatabaseCommunication(int TotalCount, int CurrentRecord);
    void ActivateTemplate();
    void MakeActive(bool IsActive, bool IsCancel);
    // Sets the molecule's chiral flag from CheckBoxChiral.
    void syncChiral();
    void applyPanelRule();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // CommandHost
    void pendingInputFinished() override;
    void beep() override;
    bool modifierHeld() const override;
    void clearHighlight() override;
    void afterOperation() override;
    std::optional<int> askRGroup() override;
    void hideBracketsWindow() override;
    void showBracketsWindow() override;
    void bracketAdded(int bracketNo) override;
    void bracketChosen(int bracketNo) override;

    // Every handler of the window runs its work through runGuarded (or, connected to a signal,
    // guarded): a failure is told in the window's error box, and the window and its drawing stay.
    template <typename Work> bool runGuarded(Work&& work) {
        return platform::qt::runShowingErrors(this, work, [this](QWidget*, const std::exception& error) {
            prompter().showMessage(MessageKind::Error, error.what());
        });
    }
    template <typename Work> auto guarded(Work work) {
        return [this, work = std::move(work)] { runGuarded(work); };
    }
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    void buildLayout();
    void buildPalette();
    void buildStatusBar();
    TShortSpeedButton* makeButton(QWidget* parent, int tag, const std::string& hint, const QString& glyph);
    void readSettings();
    void SaveEditorSettings();
    void RebuildSpeedBar(const std::vector<int>& numbers);
    void refreshFormulaInformation();
    // Replaces the drawing with a copy of the molecule, after a snapshot, so that undo brings it back.
    void replaceDrawing(const core::TSimpleMolecule* molecule);
    void SpeedChangeMenuClick();
    void CheckShowHintClick(bool fromMenu);
    void surfaceModified();
    void openCategoryMenu(int tag);
    // The window's immediate commands (files, clipboard, syntax); false for any other number.
    bool runWindowCommand(std::uint16_t number);
    void SaveCurrentStructure();
    // The drawing into the record of the attached file; false, the failure said, when nothing was written.
    bool saveIntoAttachedFile();
    void openStructureFile();
    void newStructure();
    void groupSelected(int atom, int x, int y, int group);
    void ComboGroupChange();
    void rxSpinRecordChange();
    void runDialog(const std::function<void()>& dialog);
    // The periodic table: the element chosen, 0 when cancelled.
    int askElement();
    // The fast-template index of "FTempl.tdb", read once.
    TFastTemplates& fastTemplatesIndex();
    // A template dialog titled title, filled by fill; when the user picks an atom or a bond of the
    // template, number is armed with it. A source that gives nothing shows no dialog.
    void runTemplateDialog(const std::string& title, const std::function<bool(TTemplateDialog&)>& fill, std::uint16_t number,
                           const std::string& caption);
    // Custom controls (structure_editor_form_templates.cpp).
    void bindGlossary();
    void loadNamedTemplates();
    void LoadCustomControls();
    void scanTemplateStreamFiles();
    void customTemplateClick(const std::string& path);
    void customControlMouseDown(TShortSpeedButton* button);
    QHBoxLayout* pageRow(Page p) const { return pageRows_[static_cast<int>(p)]; }
    TShortSpeedButton* placeTemplateButton(const std::string& hint, const core::TSimpleMolecule* picture);

    // The attached structure file and its format (Get_FileName, Set_FileName).
    std::string FFileName, FFormatName;
    // What surrounds the record shown, as the loader read it (name and comment lines, SD data
    // items): a save into its place writes it back with the structure.
    core::TStringList FRecordHeader;
    int FCurrentRecord = 0;
    int FDataCount = 0;
    std::string FHelpFile;
    std::filesystem::path FFilePath;
    std::string FTemplateName;
    bool FPeriodicColor = false;
    bool FAutoCheckSyntax = true;
    bool FIsNitrogen = true;
    int FNSpeedButtons = 0;
    std::unique_ptr<CommandModel> model_;
    std::array<QWidget*, kPageCount> pages_{};
    std::array<QHBoxLayout*, kPageCount> pageRows_{};
    std::array<QMenu*, kCategoryCount + 1> popups_{};
    std::vector<TShortSpeedButton*> paletteButtons_;
    std::vector<QAction*> menuItems_;
    QMenu* customMenu_ = nullptr;
    QAction* customSeparator_ = nullptr;
    QAction* showHintsItem_ = nullptr;
    QWidget* speedBarContents_ = nullptr;
    std::vector<AcceleratorRow> accelerators_;
    std::string popupCommand_;
    int groupAtom_ = 0;
    std::vector<NamedStructure> namedTemplates_;
    std::vector<QMenu*> structureListMenus_;
    std::vector<std::unique_ptr<core::TSimpleMolecule>> listStructures_;
    std::unique_ptr<platform::DynamicLibrary> glossaryLibrary_;
    TDisplayFromAX glossaryDisplay_ = nullptr;
    std::vector<std::string> damagedFiles_;
    std::unique_ptr<TFastTemplates> fastTemplates_;
    TFormBracketsSetting* brackets_ = nullptr;
    bool bracketsPlaced_ = false;
    bool bracketWindowWrites_ = false;
    bool aminoAcidsAvailable_ = false;
    bool damagedFilesTold_ = false;
    EditorSettings settings_;
    Prompter* prompter_ = nullptr;
    std::unique_ptr<DialogPrompter> dialogs_;

    // The component interface's state.
    void afterLoad();
    void setStructureText(const std::function<bool(core::TSimpleMolecule&)>& read, int errorId);
    void showActivationHint();
    TxActivateType activateType_ = atxDblClk;
    bool activeState_ = true;
    bool showNew_ = false;
    bool canDeactivate_ = false;
    std::string activationHint_;
    std::shared_ptr<exchange::StructureDocument> document_ = std::make_shared<exchange::StructureDocument>();
    std::unique_ptr<core::TSimpleMolecule> storedMolecule_;
};

}  // namespace editor::forms
