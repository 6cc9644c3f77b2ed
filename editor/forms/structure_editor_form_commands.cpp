/*
 * Turns clicks, menu picks and key presses in the editor window into numbered commands, and
 * carries out those that need a dialog, a file or the clipboard. CommandClick starts from the
 * sender's tag and keyDown from a key combination; what they do not finish on the spot goes to
 * SelectCommand. That offers the number to the model, then to runWindowCommand, and arms it as a
 * drawing command if neither takes it. Saving and record stepping share FFileName, FFormatName,
 * FCurrentRecord and FRecordHeader. New, Cut and Paste finish pending input, take an undo snapshot
 * and then change the drawing, in that order.
 */
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <charconv>

#include "core/string_list.h"
#include "editor/commands.h"
#include "editor/fast_templates.h"
#include "editor/forms/about_box.h"
#include "editor/forms/amino_acids_dialog.h"
#include "editor/forms/choice_dialogs.h"
#include "editor/forms/fast_templates_dialog.h"
#include "editor/forms/periodic_table.h"
#include "editor/forms/shortcut_keys.h"
#include "editor/forms/speedbar_setup.h"
#include "editor/forms/structure_editor_form.h"
#include "editor/forms/template_dialog.h"
#include "editor/virtual_keys.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/print_preview.h"
#include "exchange/forms/structure_number.h"
#include "exchange/forms/structure_open_dialog.h"
#include "exchange/structure_files.h"
#include "platform/errors.h"
#include "platform/qt/desktop.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

namespace strings = platform::strings;

using platform::text;
// Keeps the part of a hint before the bar: "Ring|Draws a ring" gives "Ring". Without a bar, find
// returns npos and substr returns the whole hint.
std::string shortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }
// Drops the mnemonic mark of a menu or tab text, so "&File" becomes "File". A second ampersand
// stays: "A&&B" becomes "A&B".
std::string withoutFirstAmpersand(std::string s) {
    if (const auto at = s.find('&'); at != std::string::npos) s.erase(at, 1);
    return s;
}

}  // namespace

// ---- clicks ----

void TStructureEditorForm::CommandClick(QObject* sender) {
    // The tag stays 0 for a sender that is neither a speed button nor an action; such a call ends
    // in openCategoryMenu, which ignores 0.
    int tag = 0;
    std::string caption, category;
    if (auto* button = dynamic_cast<TShortSpeedButton*>(sender)) {
        tag = button->Tag;
        caption = shortHint(button->Hint);
        // The category is the title of the palette page that directly holds the button. A button
        // placed elsewhere, such as on another panel, gives -1 and leaves the category empty.
        const int pageIndex = ChemistryPage->indexOf(button->parentWidget());
        if (pageIndex >= 0) category = ChemistryPage->tabText(pageIndex).toStdString();
    } else if (auto* item = dynamic_cast<QAction*>(sender)) {
        tag = item->data().toInt();
        caption = withoutFirstAmpersand(item->text().toStdString());
        // A menu item does not know its category, so it comes from popupCommand_, which
        // openCategoryMenu set when it opened the menu.
        category = popupCommand_;
    }
    // Positive tags are command numbers; negative ones name a category menu. Opening a menu is no
    // command yet, so the status text and the prompt below are left alone.
    if (tag < 1) {
        openCategoryMenu(tag);
        return;
    }
    // The prefix is built once here and serves both as status text and as the caption handed on
    // below: "&Rings" becomes "Rings: ".
    if (!category.empty()) category = withoutFirstAmpersand(category) + ": ";
    ShowCommandStatus(category, caption, "");
    const auto number = static_cast<std::uint16_t>(tag);
    using namespace command;
    switch (number) {
        case DrawCycle:
        case AttributesValence: {
            // Both commands ask for one number and differ in its limits: a ring size from 3 to 100
            // starting at 6, or a valence from 0 to 7 starting at 4.
            const bool ring = number == DrawCycle;
            const std::string title = text(ring ? strings::EditorCycleSizeTitle : strings::EditorValenceTitle);
            TNumberDialog dialog(this);
            dialog.SetMinValue(ring ? 3 : 0);
            dialog.SetMaxValue(ring ? 100 : 7);
            dialog.NumberText->setText(ring ? "6" : "4");
            dialog.SetTitle(QString::fromStdString(title));
            int result = kModalCancel;
            runDialog([&] { result = dialog.exec(); });
            // An accepted number comes back added to kModalNumberBase, so a ring size of 6 returns
            // kModalNumberBase + 6 and n is 6. The offset keeps a valence of 0 apart from a
            // cancelled dialog.
            if (result >= kModalNumberBase) {
                const int n = result - kModalNumberBase;
                SelectCommand(number, title, nullptr, 0, static_cast<std::uint16_t>(n), std::to_string(n));
            }
            break;
        }
        case AtomPeriodic:
            // A result of 0 from askElement means that no element was chosen, and the command in
            // force stays.
            if (const int element = askElement(); element > 0)
                SelectCommand(number, text(strings::EditorAtomCaption), nullptr, 0, static_cast<std::uint16_t>(element),
                              core::TAtomArray::SymbolOfAtom(element));
            break;
        case AtomAmin: {
            TAminoAcids dialog(this, FIsNitrogen, FTemplateName);
            int result = kModalCancel;
            // A dialog that is not usable is not run; the result then stays kModalCancel and no
            // command is selected.
            if (dialog.usable()) runDialog([&] { result = dialog.exec(); });
            if (result == kModalOk) {
                // The choice is kept in the form so that the next dialog starts with it;
                // cancelling leaves the earlier one. SelectCommand must run before the dialog goes
                // out of scope, as it is given the dialog's molecule by address.
                FIsNitrogen = dialog.IsNitrogen();
                SelectCommand(number, category, &dialog.displayMolecule(), 0, static_cast<std::uint16_t>(dialog.SelectedAtom()),
                              caption);
            }
            break;
        }
        case GlossaryTemplates:
            // Without a display function the command does nothing. The callback captures nothing:
            // the form travels as the last argument and comes back as data, so the form must still
            // exist whenever the callback runs.
            if (glossaryDisplay_ != nullptr)
                glossaryDisplay_(
                    reinterpret_cast<std::intptr_t>(window()),
                    [](void* data, std::int32_t, std::int32_t atom, std::int32_t bond, const std::uint8_t* variant,
                       std::int32_t size) {
                        // A negative size has to be refused before the cast below, which would
                        // turn -1 into a huge span length.
                        if (data == nullptr || variant == nullptr || size < 0) return;
                        static_cast<TStructureEditorForm*>(data)->glossaryStructure(
                            atom, bond, {reinterpret_cast<const std::byte*>(variant), static_cast<std::size_t>(size)});
                    },
                    this);
            break;
        case SpeedFileNew: newStructure(); break;
        case SpeedFileOpen: openStructureFile(); break;
        // The true asks for the preview, as in PrintPreview; PrintOut passes false.
        case SpeedPrint: StructureWindow1->PrintStructure(FFileName, FHelpFile, true, 29); break;
        case SpeedFilePrinterSetup: {
            // The printer that printing and the print preview use.
            QPrintDialog dialog(&exchange::forms::currentPrinter(), this);
            runDialog([&] { platform::qt::execModal(dialog); });
            break;
        }
        case SpeedOptionsEditor: StructureWindow1->ChangeOptions(FHelpFile); break;
        case SpeedOptionsFormats: StructureWindow1->RegistrateFormat(); break;
        case SpeedHelpIndex:
        case SpeedHelpKeyboard:
        case SpeedHelpCommands:
        case SpeedHelpOnHelp:
            // One file holds all of help: the desktop's viewer for its kind shows it.
            platform::qt::openAddress(this, QUrl::fromLocalFile(QString::fromStdString(FHelpFile)));
            break;
        case Ring:
        case StereoRing:
        case CondencedRings:
        case ChainIons:
        case Groups:
        case UserDefine:
        case ScreenTemplates:
            // The sets up to Groups must be numbered in a row from Ring, since number - Ring + 1
            // picks the record: Ring itself gives 1, and a number two above it gives 3. UserDefine
            // and ScreenTemplates must lie above Groups, or the first test would take them.
            runTemplateDialog(
                caption,
                [this, number](TTemplateDialog& dialog) {
                    // The sets of Ring to Groups are the template file's records 1 to 5.
                    if (number <= Groups) return dialog.FillFromPredefined(number - Ring + 1, FTemplateName);
                    if (number == UserDefine) return dialog.FillFromFile({}, 0);
                    return dialog.FillFromMolecule(&document_->molecule());
                },
                number, category);
            break;
        case SpeedFastTemplates:
            // The dialog is given the live molecule, so unfinished input has to be settled before
            // it opens.
            model_->FinishPendingInput();
            runDialog([this] {
                TFormFastTemplates dialog(this, &document_->molecule(), &fastTemplatesIndex());
                dialog.exec();
            });
            UpdateCommandStates();
            break;
        case SpeedOptionsSpeedbar: {
            std::vector<int> list;
            // The tags of the present buttons, in bar order, are the dialog's starting list; on OK
            // its own list replaces the bar.
            for (const TShortSpeedButton* b : speedBarButtons()) list.push_back(b->Tag);
            TSpeedbarSetup dialog(this, collectSpeedButtons(*this), list);
            int result = kModalCancel;
            runDialog([&] { result = dialog.exec(); });
            if (result == kModalOk) {
                RebuildSpeedBar(dialog.SpeedList());
                UpdateCommandStates();
            }
            break;
        }
        case SpeedHelpAbout: AboutBoxDlg1.Execute(this); break;
        // Numbers without a case of their own need no question first and go straight on, with the
        // button or item text as the parameter text.
        default: SelectCommand(number, category, nullptr, 0, 0, caption);
    }
    ShowSelectionPrompt();
}

// Category menus have the tags -1, -2 and so on: -1 gives m = 0 and -3 gives m = 2. Tag 0 gives -1
// and is dropped, as is a number past the last category.
void TStructureEditorForm::openCategoryMenu(int tag) {
    const int m = -tag - 1;
    if (m < 0 || m >= kCategoryCount) return;
    // Cuts the first five characters off the popup's name and keeps the rest as the category for
    // the item that CommandClick receives next. A name shorter than five characters would make
    // substr throw.
    popupCommand_ = std::string(popupName(static_cast<Popup>(m))).substr(5);
    const QPoint below = PanelMenuButtons->mapToGlobal(QPoint(0, PanelMenuButtons->height()));
    popups_[m]->popup(QPoint(QCursor::pos().x(), below.y()));
}

// The single way in for commands from clicks, keys and dialogs. The molecule may be null and is
// lent for this call: keyDown passes the address of a local one, so a kept pointer would dangle.
void TStructureEditorForm::SelectCommand(std::uint16_t number, const std::string& caption, const core::TSimpleMolecule* molecule,
                                         std::uint16_t bond, std::uint16_t parameter, const std::string& parameterText) {
    // The order counts: a number that RunImmediate takes does not reach runWindowCommand. Either
    // may have changed the drawing, so the formula is refreshed, and the armed command is not
    // replaced.
    if (model_->RunImmediate(number) || runWindowCommand(number)) {
        refreshFormulaInformation();
        return;
    }
    model_->SelectArmedCommand(number, caption, molecule, bond, parameter, parameterText);
}

// Returns true for a command that belongs to the window, even when it had nothing to do, as in
// saving an empty drawing. A false would make SelectCommand arm the number as a drawing tool.
bool TStructureEditorForm::runWindowCommand(std::uint16_t number) {
    TEditStructure& surface = *StructureWindow1;
    TSelection& s = model_->selection();
    using namespace command;
    switch (number) {
        case SpeedFileSave:
            model_->withCompassHidden([this] { SaveCurrentStructure(); });
            ShowSelectionPrompt();
            return true;
        case SpeedFileSaveAs:
            model_->withCompassHidden([this, &surface] {
                // Leaves just the lambda; the prompt is still refreshed and the command still
                // counts as handled.
                if (document_->empty()) return;
                document_->molecule().SetChiral(CheckBoxChiral->isChecked());
                surface.SaveStructure({}, {});
            });
            ShowSelectionPrompt();
            return true;
        case SpeedPrint: return true;
        case SpeedEditCut:
            model_->FinishPendingInput();
            // The snapshot comes after pending input is finished and before the cut, so Undo
            // brings back the drawing as it stood just before.
            model_->PushUndo();
            surface.Cut();
            // The selection's first step belongs to the drawing before the cut, so a started
            // action must not go on from it.
            s.FirstDone = false;
            ShowSelectionPrompt();
            if (s.CommandNo == Grid) model_->RestoreCommand();
            return true;
        case SpeedEditCopy:
            // Copying leaves the drawing as it is, so unlike Cut it takes no snapshot. The states
            // are updated since the new clipboard content can bear on them.
            model_->withCompassHidden([&surface] { surface.CopyClipboard(); });
            UpdateCommandStates();
            ShowSelectionPrompt();
            return true;
        case SpeedEditPaste:
            model_->FinishPendingInput();
            model_->PushUndo();
            // A drawing that already has content takes the window form of paste; an empty one
            // takes the plain form.
            if (!document_->empty()) surface.PasteClipboardWindow();
            else surface.PasteClipboard();
            s.FirstDone = false;
            ShowSelectionPrompt();
            return true;
        case SpeedEditSyntax:
            model_->withCompassHidden([&surface] { surface.CheckSyntax(); });
            ShowSelectionPrompt();
            return true;
        default: return false;
    }
}

// Picks the target from the attached names: the format "clipboard", in either case of letters,
// copies; a file name with a format writes to that file; with one of them absent the surface's own
// save takes over. The chiral box is put into the molecule first, so that each route carries it.
void TStructureEditorForm::SaveCurrentStructure() {
    TEditStructure& surface = *StructureWindow1;
    if (document_->empty() || model_->EditType() == etNone) return;
    document_->molecule().SetChiral(CheckBoxChiral->isChecked());
    const QString format = QString::fromStdString(FFormatName).toUpper();
    if (format == "CLIPBOARD") {
        surface.CopyClipboard();
    } else if (!FFileName.empty() && !FFormatName.empty()) {
        saveIntoAttachedFile();
    } else {
        surface.SaveStructure(FFileName, FFormatName);
    }
}

// Writes the drawing back to record FCurrentRecord with its header. The result matters to
// rxSpinRecordChange, which stays on the record after a false. Exceptions other than
// StructureFileError pass on to the caller.
bool TStructureEditorForm::saveIntoAttachedFile() {
    try {
        document_->save(FFileName, FFormatName, FCurrentRecord, &FRecordHeader);
        return true;
    } catch (const exchange::StructureFileError& error) {
        prompter().showMessage(MessageKind::Error, error.what());  // the file, and the system's reason where it has one
        return false;
    }
}

void TStructureEditorForm::newStructure() {
    // New on an empty surface changes nothing and takes no snapshot.
    if (document_->empty()) return;
    // Input is finished before the snapshot so that it is part of what Undo restores.
    model_->FinishPendingInput();
    model_->PushUndo();
    StructureWindow1->Clear();
    refreshFormulaInformation();
}

void TStructureEditorForm::openStructureFile() {
    exchange::forms::TStructureOpenDialog dialog(this);
    if (platform::qt::execModal(dialog) != QDialog::Accepted) return;
    const std::string file = dialog.FileName().toStdString();
    const int filter = dialog.FilterIndex();
    // Remembered before the file is read, so the folder and filter are kept even if the reading
    // fails.
    exchange::forms::LastStructureOpen() = {QFileInfo(dialog.FileName()).absolutePath().toStdString(), filter};
    // The first filter leaves the reading to the surface. Later filters go through format
    // detection below, which can also ask for a record.
    if (filter <= 1) {
        // The snapshot once the file has read: a failed open leaves Undo as it was.
        StructureWindow1->LoadStructure(file, 1, [&] { model_->PushUndo(); });
        return;
    }
    int count = 0;
    std::string format;
    try {
        exchange::IdentifyStructureFile(file, exchange::ListedFormats(), count, format);
    } catch (const platform::EInOutError& error) {
        prompter().showMessage(MessageKind::Error, error.what());  // the file and the system's reason
        return;
    }
    if (format.empty()) return;
    // A file with one structure is read without a question; from two on, the picker sets n, and
    // cancelling it ends the open with the drawing unchanged.
    int n = 1;
    if (count >= 2) {
        exchange::forms::TFormStructureNumber picker(this, format, file, count);
        if (platform::qt::execModal(picker) != QDialog::Accepted) return;
        n = picker.rxStrNum->value();
    }
    // Read aside: a structure that does not read leaves the drawing and the undo stack as they were,
    // and the user learns the reader's line and cause.
    std::unique_ptr<geometry::TDrawMolecule> loaded;
    try {
        loaded = exchange::LoadBuiltinFormatStructure(file, format, n);
    } catch (const platform::Exception& error) {
        prompter().showMessage(MessageKind::Error, error.what());
        return;
    }
    // Warnings do not stop the load: the structure was read, and the message comes before it
    // replaces the drawing.
    if (!loaded->GetLastError().empty())
        prompter().showMessage(MessageKind::Warning, exchange::StructureReadWarnings(file, loaded->GetLastError()));
    replaceDrawing(loaded.get());
}

// Shared by the commands that choose a template; fill decides where the templates come from and
// returns false if there are none. The chosen molecule belongs to the dialog, so SelectCommand is
// called while the dialog still exists.
void TStructureEditorForm::runTemplateDialog(const std::string& title, const std::function<bool(TTemplateDialog&)>& fill,
                                             std::uint16_t number, const std::string& caption) {
    TTemplateDialog dialog(this);
    dialog.SetTitle(QString::fromStdString(title));
    // A template source that gives nothing is said, not shown as an empty dialog.
    if (!fill(dialog)) {
        if (!dialog.FailureMessage().empty()) prompter().showMessage(MessageKind::Error, dialog.FailureMessage());
        return;
    }
    int result = kModalCancel;
    runDialog([&] { result = dialog.exec(); });
    if (result != kModalOk) return;
    SelectCommand(number, caption, &dialog.displayMolecule(), static_cast<std::uint16_t>(dialog.SelectedBond()),
                  static_cast<std::uint16_t>(dialog.SelectedAtom()), dialog.Title().toStdString());
}

// Returns the atomic number, or 0 for no choice. A result of kModalNumberBase + 6 gives 6, carbon;
// a cancelled dialog falls outside 1 to 116 once the base is subtracted.
int TStructureEditorForm::askElement() {
    TMTDialog dialog(this);
    dialog.SetColorType(FPeriodicColor);
    int result = kModalCancel;
    runDialog([&] { result = dialog.exec(); });
    const int element = result - kModalNumberBase;
    return element >= 1 && element <= 116 ? element : 0;
}

// An OK without a selected group counts as no answer, so a returned value is at least 1.
std::optional<int> TStructureEditorForm::askRGroup() {
    TFormSelectR dialog(this);
    int result = kModalCancel;
    runDialog([&] { result = dialog.exec(); });
    if (result != kModalOk || dialog.Selected() < 1) return std::nullopt;
    return dialog.Selected();
}

// Reads the index on first use and keeps it for the life of the form. The dialog for fast
// templates and the key lookup share this object, so a change made in the dialog is seen by the
// next key press.
TFastTemplates& TStructureEditorForm::fastTemplatesIndex() {
    if (!fastTemplates_) {
        fastTemplates_ = std::make_unique<TFastTemplates>(FFilePath / "FTempl.tdb");
        fastTemplates_->load();
    }
    return *fastTemplates_;
}

// ---- record stepping ----

void TStructureEditorForm::rxSpinRecordChange() {
    const int n = rxSpinRecord->value();
    // The record already shown is skipped, so setting the box back to it neither saves nor loads.
    if (n < 1 || n > FDataCount || n == FCurrentRecord) return;
    bool canChange = true;
    // The host is asked before anything is saved or loaded, and can refuse by clearing canChange.
    if (OnRecordChange) OnRecordChange(this, n, canChange);
    if (!canChange) return;
    // Without a file the host owns the records, as after SetDatabaseCommunication; the form notes
    // the number and leaves the structure to the host's handler.
    if (FFileName.empty()) {
        FCurrentRecord = n;
        return;
    }
    TEditStructure& surface = *StructureWindow1;
    if (document_->modified() && !saveIntoAttachedFile()) {
        // The edits would be lost with the next record: the current one stays.
        const QSignalBlocker quiet(rxSpinRecord);
        rxSpinRecord->setValue(FCurrentRecord);
        return;
    }
    // The record is read into a separate molecule and header, so a failed load leaves the drawing,
    // the header and FCurrentRecord together on the old record.
    geometry::TEditedMolecule loaded;
    core::TStringList header;
    if (exchange::LoadStructureNumber(FFileName, FFormatName, n, loaded, &header)) {
        // The header moves on with the molecule because saveIntoAttachedFile writes both back into
        // the same record.
        FRecordHeader = std::move(header);
        document_->molecule().MoleculeCopy(&loaded);
        document_->molecule().DefineConn();
        document_->setModified(false);
        surface.RescaleStructure();
        surfaceModified();
        FCurrentRecord = n;
    }
    UpdateCommandStates();
}

// ---- keys ----

bool TStructureEditorForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    bool handled = false;
    // A key whose command failed was taken all the same.
    return !runGuarded([&] { handled = keyDown(key, modifiers); }) || handled;
}

// The first match wins, in this order: paging in the record box, palette shortcuts, the
// accelerator table, F4, then fast templates. A false leaves the key to others.
bool TStructureEditorForm::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!keyboardEnabled()) return false;
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
    const std::uint16_t vk = virtualKeyOf(static_cast<Qt::Key>(key), modifiers);
    if (vk == 0) return false;
    if (rxSpinRecord->hasFocus() && (vk == kVirtualPageUp || vk == kVirtualPageDown) && !shift && !ctrl && !alt) {
        // Page Up steps to the previous record and Page Down to the next: from 5 they give 4 and
        // 6. The spin box keeps the value within its range.
        rxSpinRecord->setValue(rxSpinRecord->value() + (vk == kVirtualPageUp ? -1 : 1));
        return true;
    }
    const std::uint16_t shortCut = vk | (shift ? kShortCutShift : 0) | (ctrl ? kShortCutCtrl : 0) | (alt ? kShortCutAlt : 0);
    for (TShortSpeedButton* button : paletteButtons_)
        if (button->ShortCut == shortCut && button->isEnabled()) {
            button->click();
            return true;
        }
    if (const AcceleratorRow* row = matchAccelerator(accelerators_, vk, shift, ctrl, alt)) {
        // The prompt also tells whether the command is available: it stays empty if no enabled
        // button or menu item carries the number, and the key then goes on to F4 and the fast
        // templates.
        std::string prompt;
        if (const TShortSpeedButton* button = paletteButton(row->command); button && button->isEnabled()) prompt = button->Hint;
        else
            for (QAction* item : menuItems_)
                if (item->data().toInt() == row->command && item->isEnabled()) {
                    prompt = item->text().toStdString();
                    break;
                }
        if (!prompt.empty()) {
            prompt = shortHint(withoutFirstAmpersand(prompt));
            std::uint16_t command = row->command;
            std::string parameterText;
            // AtomD keeps an element number in additional and is turned into the general element
            // command: 7 becomes AtomPeriodic with the text "N". For other commands a nonzero
            // value is shown as a number after the prompt.
            if (command == command::AtomD) {
                parameterText = core::TAtomArray::SymbolOfAtom(row->additional);
                prompt = text(strings::EditorAtomCaption);
                command = command::AtomPeriodic;
            } else if (row->additional != 0) {
                parameterText = std::to_string(row->additional);
                prompt += ": ";
            }
            SelectCommand(command, prompt, nullptr, 0, row->additional, parameterText);
            return true;
        }
    }
    if (vk == kVirtualF4 && !shift && !ctrl && !alt) {
        ReloadAutosave();
        return true;
    }
    // Last resort: the whole combination, modifiers included, is looked up in the user's
    // templates. The first key that gets this far also loads the index.
    core::TSimpleMolecule fastTemplate;
    std::int16_t bond = 0, atom = 0;
    if (!LoadFastTemplate(static_cast<std::int16_t>(shortCut), fastTemplatesIndex(), fastTemplate, bond, atom)) return false;
    // Negative numbers become 0 before the unsigned cast, which would otherwise turn -1 into
    // 65535.
    SelectCommand(command::Ring, "Fast templates", &fastTemplate, static_cast<std::uint16_t>(std::max<int>(bond, 0)),
                  static_cast<std::uint16_t>(std::max<int>(atom, 0)), {});
    return true;
}

}  // namespace editor::forms
