/*
 * Puts the structure editor panel into a modal dialog and passes the panel's events on to the
 * caller's handlers with the dialog as sender. The constructor sets the panel up, restores the
 * stored placement and activates the panel; the destructor stores the placement again. OK and
 * Cancel first run the caller's handler and then end the dialog. The molecule and its modified
 * flag live in the panel, so the accessors go through it.
 */
#include "editor/forms/structure_editor_dialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "editor/dialog_settings.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

constexpr int kDesignWidth = 705, kDesignHeight = 468;
constexpr int kSurfaceFontPixels = 14;

std::vector<ScreenRect> availableAreas() {
    std::vector<ScreenRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        areas.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    return areas;
}

}  // namespace

TFormSEDialog::TFormSEDialog(QWidget* owner) : TModalDialog(owner) {
    setObjectName("FormSEDialog");
    setWindowTitle("Structure Editor");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);

    SEActive = new TSEClassInternal(this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(SEActive);
    TStructureEditorForm& editor = *SEActive->SE;
    QFont surfaceFont = editor.StructureWindow1->font();
    surfaceFont.setPixelSize(kSurfaceFontPixels);
    editor.StructureWindow1->setFont(surfaceFont);
    editor.StructureWindow1->SetLineSpacing(core::ls_Large);

    SEActive->SetActivateType(atxNone);
    SEActive->SetActiveState(false);
    SEActive->SetCanDeactivate(false);
    SEActive->SetEditType(etInplaceStructure);
    SEActive->SetShowNew(false);

    // The handlers are looked up when the event comes, so the caller may set or change them after
    // construction. They run before done, while the dialog is still open.
    SEActive->OnOKClick() = [this](QWidget*) {
        if (OnOKClick) OnOKClick(this);
        done(kModalOk);
    };
    SEActive->OnCancelClick() = [this](QWidget*) {
        if (OnCancelClick) OnCancelClick(this);
        done(kModalCancel);
    };
    SEActive->OnModify() = [this](QWidget*) {
        if (OnModify) OnModify(this);
    };
    SEActive->OnNewClick() = [this](QWidget*, bool& canAdd) {
        if (FOnNew) FOnNew(this, canAdd);
    };
    SEActive->OnRecordChange() = [this](QWidget*, int record, bool& canChange) {
        if (OnRecordChange) OnRecordChange(this, record, canChange);
    };

    const DialogDisplayOptions shown = readDialogDisplayOptions(platform::programFolder());
    SEActive->SetVisibleRunLabel(shown.visibleFormula ? -1 : 0);
    SEActive->SetVisibleChiral(shown.visibleChiral ? -1 : 0);
    placeFromSettings();

    SEActive->SetShowNew(true);
    SEActive->SetShowNew(false);
    SEActive->MakeActive(true, true);
}

// Written here rather than in a button handler, so the placement is kept whichever way the dialog
// ends.
TFormSEDialog::~TFormSEDialog() {
    // Settings that cannot be written cost the placement, never the caller's work.
    platform::absorbAnyFailure([this] { writePlacement(); }, [](const std::exception&) {});
}

// All four values or none; a placement that would open off every screen is moved onto one.
void TFormSEDialog::placeFromSettings() {
    const platform::SettingsStore store(kDialogSettingsKey);
    const std::optional<ScreenRect> stored = readDialogPlacement(store);
    if (!stored) return;
    const std::vector<ScreenRect> areas = availableAreas();
    const ScreenRect kept = keptOnScreen(*stored, areas);
    move(kept.left, kept.top);
    resize(kept.width, kept.height);
}

void TFormSEDialog::writePlacement() const {
    platform::SettingsStore store(kDialogSettingsKey);
    // x and y include the window frame while width and height leave it out, matching move and
    // resize in placeFromSettings; other measures would make the window creep from one use to the
    // next.
    writeDialogPlacement(store, {x(), y(), width(), height()});
    store.save();
}

std::vector<std::byte> TFormSEDialog::Molecule() {
    // The Chiral box is brought into the molecule first, so the bytes carry its present state.
    SEActive->SE->syncChiral();
    return SEActive->Molecule();
}

void TFormSEDialog::SetMolecule(std::span<const std::byte> value) {
    SEActive->SetMolecule(value);
    // The tick only mirrors the loaded molecule, so it must not pass for a change by the user. It
    // is read from the document after SetMolecule, which has to come first.
    const QSignalBlocker quiet(SEActive->SE->CheckBoxChiral);
    SEActive->SE->CheckBoxChiral->setChecked(SEActive->SE->Document().molecule().Chiral() != 0);
}

void TFormSEDialog::SetOnNewClick(TNewClickEvent handler) {
    FOnNew = std::move(handler);
    SEActive->SetShowNew(static_cast<bool>(FOnNew));
}

void TFormSEDialog::SetDBCommunication(int ATotal, int ACurrent, TRecordChangeEvent AOnRecordChange) {
    OnRecordChange = std::move(AOnRecordChange);
    // The numbers count only together with a handler: 10 and 3 without one are passed on as 0 and
    // 0.
    if (OnRecordChange) SEActive->SetDatabaseCommunication(ATotal, ACurrent);
    else SEActive->SetDatabaseCommunication(0, 0);
}

void TFormSEDialog::ClearNotifications() {
    // The handlers go first, so emptying the molecule below does not reach the caller; the
    // modified flag is cleared after it, so it ends false whatever the loading did.
    OnRecordChange = nullptr;
    SetOnNewClick(nullptr);
    OnModify = nullptr;
    setWindowTitle(QString::fromUtf8(platform::loadResString(platform::strings::EditorDialogCaption).data()));
    SetMolecule({});
    SetModified(false);
    SEActive->SetDatabaseCommunication(0, 0);
}

void TFormSEDialog::showEvent(QShowEvent* event) {
    TModalDialog::showEvent(event);
    SEActive->setFocus();
}

// Keys that reach the dialog without passing through the editor window go to the editor's key
// handler here; those the editor window saw already are not handed to it twice. Esc is the editor's
// Cancel button, so that a pending drawing is finished first.
void TFormSEDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        SEActive->SE->BitCancel->click();
        return;
    }
    const QWidget* focus = focusWidget();
    // A key that a focused child leaves unused climbs through its parents, so with the focus
    // inside the editor its own keyPressEvent has already tried FormKeyDown.
    const bool passedEditor = focus != nullptr && SEActive->SE->isAncestorOf(focus);
    if (!passedEditor && SEActive->SE->FormKeyDown(event->key(), event->modifiers())) return;
    TModalDialog::keyPressEvent(event);
}

}  // namespace editor::forms
