/*
 * Brings structures from disk into the editor as buttons and menu entries, and carries what the
 * user picks from them back into the editor. Files are read whole, parsed into molecules and, on
 * buttons, shown with a small picture. Template buttons keep just the path and read the file again
 * on a click, while named templates and structure lists stay in memory and are found by index.
 * Files of the editor's own folder that cannot be read are noted in damagedFiles_; a file the user
 * adds by hand is reported at once. List entries and the autosave both go through replaceDrawing,
 * which pushes an undo step first.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "editor/commands.h"
#include "editor/forms/structure_editor_form.h"
#include "editor/forms/template_dialog.h"
#include "exchange/forms/structure_open_dialog.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/stream.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

namespace strings = platform::strings;

using platform::text;
// Without a bar, find gives npos and the whole hint comes back. "ring.ttp|Delete" gives
// "ring.ttp", so the part before the bar must not hold a bar itself.
std::string shortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }

constexpr int kGlyphSize = 20;

// The bonds of a structure as a button's picture; a null icon when there is nothing to draw.
QIcon glyphOf(const core::TSimpleMolecule* molecule) {
    if (molecule == nullptr || molecule->nAtoms() == 0) return {};
    geometry::TDrawMolecule drawing;
    drawing.MoleculeCopy(molecule);
    drawing.DefineConn();
    std::unique_ptr<platform::Metafile> picture;
    try {
        picture = drawing.CreateBitmap(kGlyphSize, kGlyphSize, geometry::sb_Minimal);
    } catch (const platform::Exception&) {
        return {};  // a structure that cannot be drawn leaves its button without a picture
    }
    if (!picture) return {};
    QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the picture is played onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    platform::qt::PainterCanvas canvas(painter);
    picture->play(canvas);
    return QIcon(QPixmap::fromImage(image));
}

// The files of a folder with an extension (any case), in name order.
std::vector<std::filesystem::path> filesWithExtension(const std::filesystem::path& folder, std::string extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and so an empty result.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Only the file's own extension is lowered, so the caller must pass a lower-case one with
        // its dot: "RING.TTP" is found by ".ttp".
        if (ext == extension) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the buttons in the same order from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// On success problem is left as it was, so callers pass an empty string and test that afterwards.
// The size of the result cannot tell an empty file from an unreadable one.
std::vector<std::byte> readFileOrNothing(const std::filesystem::path& file, std::string& problem) {
    // Whatever stops the reading (a folder of that name too) costs only this file.
    return platform::absorbAnyFailure([&] { return platform::readWholeFile(file); },
                                      [&](const std::exception& error) {
                                          problem = error.what();
                                          return std::vector<std::byte>{};
                                      });
}

}  // namespace

// ---- the glossary library ----

void TStructureEditorForm::bindGlossary() {
    // The library handle stays in a member because the function taken from it is valid only while
    // the library is loaded.
    glossaryLibrary_ = platform::DynamicLibrary::open(kGlossaryLibrary);
    if (glossaryLibrary_) glossaryDisplay_ = glossaryLibrary_->function<TDisplayFromAX>(kGlossaryEntry);
}

void TStructureEditorForm::glossaryStructure(std::int32_t atom, std::int32_t bond, std::span<const std::byte> variant) {
    // Called back from the library's C code: nothing may pass back through it.
    runGuarded([&] {
        geometry::TEditedMolecule received;
        received.VariantToMolecule(variant);
        // Negative numbers become 0 before the narrowing to 16 bits, where -1 would turn into
        // 65535. The bond goes before the atom here, the reverse of the callback's order.
        model_->SelectArmedCommand(command::GlossaryTemplates, {}, &received, static_cast<std::uint16_t>(std::max(bond, 0)),
                                   static_cast<std::uint16_t>(std::max(atom, 0)), {});
    });
}

// ---- template buttons ----

TShortSpeedButton* TStructureEditorForm::placeTemplateButton(const std::string& hint, const core::TSimpleMolecule* picture) {
    // The button is made and wired here, but its place in the row is the caller's choice. The
    // button and the menu entry both end in customTemplateClick with the same path.
    QWidget* templates = page(Page::Templates);
    TShortSpeedButton* button = makeButton(templates, command::CustomTemplate, hint, QString());
    // Drops what makeButton connected to this form, so that a click runs just the handler below.
    // It has to come before that connect, which it would cut too.
    QObject::disconnect(button, nullptr, this, nullptr);
    const std::string path = shortHint(hint);
    // The path is captured by copy, as the handler runs long after the hint passed in may be gone.
    QObject::connect(button, &QToolButton::clicked, this, guarded([this, path] { customTemplateClick(path); }));
    button->installEventFilter(this);
    button->setAutoRaise(false);
    const QIcon glyph = glyphOf(picture);
    button->setIcon(glyph.isNull() ? commandIcon(command::Ring) : glyph);
    button->show();
    QAction* item = customMenu_->addAction(QString::fromStdString(std::filesystem::path(path).filename().string()));
    item->setToolTip(QString::fromStdString(hint));
    QObject::connect(item, &QAction::triggered, this, guarded([this, path] { customTemplateClick(path); }));
    customSeparator_->setVisible(true);
    return button;
}

// Returns false only for an empty path. A file that cannot be read still gets its button, so its
// place on the page does not vanish.
bool TStructureEditorForm::AddTemplateStreamFile(const std::string& path) {
    if (path.empty()) return false;
    std::string problem;
    const std::vector<std::byte> bytes = readFileOrNothing(path, problem);
    core::TSimpleMolecule molecule;
    platform::MemoryStream stream(bytes);
    // A negative result may leave a half-read molecule, which is cleared so that the button does
    // not picture it. The bytes of an unreadable file are not parsed at all.
    if (problem.empty() && molecule.LoadFromStream(stream, true, true) < 0) molecule.MoleculeZero();
    if (!problem.empty()) damagedFiles_.push_back(problem);
    // The stream files stand left of the Add button and the space before it.
    QHBoxLayout* row = pageRow(Page::Templates);
    // With the space at index 3 and the Add button at 4, the new button takes 3 and pushes them to
    // 4 and 5. The next one then lands at 4, after it.
    row->insertWidget(row->indexOf(AddTemplate) - 1, placeTemplateButton(path, &molecule));
    return true;
}

void TStructureEditorForm::AddTemplateClick() {
    exchange::forms::TStructureOpenDialog dialog(this);
    dialog.setNameFilters({exchange::forms::nameFilterOf(exchange::forms::templateFileType())});
    // Starts as Rejected, so nothing is added if the dialog never gets to set a result.
    int result = QDialog::Rejected;
    runDialog([&] { result = platform::qt::execModal(dialog); });
    if (result != QDialog::Accepted) return;
    // A file that cannot be read adds nothing, and the user is told why.
    std::string problem;
    if (!AddCustomTemplateFile(dialog.FileName().toStdString(), &problem)) prompter().showMessage(MessageKind::Error, problem);
}

// Stricter than AddTemplateStreamFile: a button appears only once a structure has been read. An
// empty path returns false without touching problem, which may be null.
bool TStructureEditorForm::AddCustomTemplateFile(const std::string& path, std::string* problem) {
    if (path.empty()) return false;
    std::string unreadable;
    const std::vector<std::byte> bytes = readFileOrNothing(path, unreadable);
    if (!unreadable.empty()) {
        if (problem) *problem = platform::formatMessage(text(strings::EditorTemplateFileUnreadable), {path});
        return false;
    }
    core::TSimpleMolecule molecule;
    std::string cause;
    // The plain record first, then the versioned one; the cause told is the versioned reader's.
    const auto read = [&](auto load) {
        try {
            // Each attempt gets its own stream, so the second reader starts at the first byte and
            // not where the first one stopped.
            platform::MemoryStream stream(bytes);
            if (load(stream) > 0) return true;
            cause = molecule.GetLastError();
        } catch (const platform::Exception& error) {
            cause = error.what();
        }
        return false;
    };
    // The second reader runs only if the first fails. A result of 0 counts as failure too, and if
    // no cause came with it the message falls back to "it holds no structure".
    if (!read([&](platform::MemoryStream& s) { return molecule.LoadFromStream(s, true, true); }) &&
        !read([&](platform::MemoryStream& s) { return molecule.LoadFromStreamEx(s, true, true); })) {
        if (problem)
            *problem = platform::formatMessage(text(strings::EditorTemplateFileDamaged),
                                               {path, cause.empty() ? std::string("it holds no structure") : cause});
        return false;
    }
    // The custom templates follow the Add button, each after the last, before the row's stretch.
    QHBoxLayout* row = pageRow(Page::Templates);
    // The hint joins the path and the delete text with a bar; placeTemplateButton cuts it there to
    // get the path back.
    row->insertWidget(row->count() - 1, placeTemplateButton(path + "|" + text(strings::EditorDeleteCustomHint), &molecule));
    return true;
}

// Nothing checks for files already shown, so a second call would add a second set of buttons.
void TStructureEditorForm::scanTemplateStreamFiles() {
    for (const std::filesystem::path& file : filesWithExtension(FFilePath, ".ttp")) AddTemplateStreamFile(file.string());
}

// The extension picks the reader, in any case of letters: "ring.ttp" becomes ".TTP" and is read
// with its labels, anything else as a plain structure file. Since the file is read anew, changes
// made to it after the button was created are seen.
void TStructureEditorForm::customTemplateClick(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    runTemplateDialog(
        path,
        [&](TTemplateDialog& dialog) {
            return extension == ".TTP" ? dialog.FillFromTextNameFile(path) : dialog.FillFromFile(path, 1);
        },
        command::Ring, text(strings::EditorTemplateCaption));
    ShowSelectionPrompt();
}

// A code outside the range is ignored without a message. The same code given twice makes two
// buttons.
void TStructureEditorForm::AddCustomAtom(int atomCode) {
    if (atomCode < 1 || atomCode > kLastCustomAtomCode) return;
    QWidget* atoms = page(Page::Atoms);
    const std::string symbol = core::TAtomArray::SymbolOfAtom(atomCode);
    TShortSpeedButton* button = makeButton(atoms, command::CustomAtom, symbol + "|" + text(strings::EditorDeleteCustomHint),
                                           QString::fromStdString(symbol));
    button->setIcon(elementIcon(symbol));
    // As in placeTemplateButton, the standard connections go first, so that the click arms this
    // atom and nothing else.
    QObject::disconnect(button, nullptr, this, nullptr);
    QObject::connect(button, &QToolButton::clicked, this, guarded([this, atomCode, symbol] {
                         SelectCommand(command::AtomPeriodic, text(strings::EditorAtomCaption), nullptr, 0,
                                       static_cast<std::uint16_t>(atomCode), symbol);
                         ShowSelectionPrompt();
                     }));
    button->installEventFilter(this);
    button->setAutoRaise(false);
    // The row's last item is the stretch: with 8 items the button takes index 7 and the stretch
    // moves to 8.
    pageRow(Page::Atoms)->insertWidget(pageRow(Page::Atoms)->count() - 1, button);
    button->show();
}

void TStructureEditorForm::customControlMouseDown(TShortSpeedButton* button) {
    const std::string question = text(strings::EditorDeleteCustomQuestion) + shortHint(button->Hint);
    if (QMessageBox::question(this, QString(), QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The row closes up behind the button.
    button->deleteLater();
    // deleteLater keeps the object alive until control is back in the event loop, since the
    // button's own event may still be in progress. It is hidden before it loses its parent,
    // because a widget without a parent is a window of its own. Nothing on disk is removed.
    button->hide();
    button->setParent(nullptr);
}

// ---- named templates and structure lists ----

void TStructureEditorForm::loadNamedTemplates() {
    // The file is optional: when it is absent the menu stays as it is and no problem is noted.
    const std::filesystem::path file = platform::findIgnoringCase(FFilePath, kNamedTemplatesFile);
    if (file.empty()) return;
    std::string problem;
    const std::vector<std::byte> bytes = readFileOrNothing(file, problem);
    // Damage does not discard the result; whatever entries the reader returned still go into the
    // menu.
    NamedStructures read = readNamedTemplates(bytes, file.filename().string());
    if (!problem.empty()) damagedFiles_.push_back(problem);
    if (!read.damage.empty()) damagedFiles_.push_back(read.damage);
    namedTemplates_ = std::move(read.entries);
    QMenu* menu = popupMenu(Popup::Templates);
    const QList<QAction*> items = menu->actions();
    // The sixth action, if there is one, is the first insertion point. With a null pointer
    // insertAction appends at the end.
    QAction* before = items.size() > 5 ? items[5] : nullptr;
    // Each entry goes in after the five set items: the menu shows the file's last entry first.
    for (std::size_t k = 0; k < namedTemplates_.size(); ++k) {
        auto* item = new QAction(QString::fromStdString(namedTemplates_[k].name), menu);
        item->setData(static_cast<int>(k + 1));
        menu->insertAction(before, item);
        // Moving the insertion point to the new item reverses the order: A, B, C from the file
        // appear as C, B, A.
        before = item;
        // The handler keeps the index and looks the entry up when clicked, so namedTemplates_ must
        // not be reordered or shortened while the menu exists.
        QObject::connect(
            item, &QAction::triggered, this, guarded([this, k] {
                runTemplateDialog(
                    namedTemplates_[k].name,
                    [this, k](TTemplateDialog& dialog) { return dialog.FillFromMolecule(namedTemplates_[k].molecule.get()); },
                    command::Ring, text(strings::EditorTemplateCaption));
                ShowSelectionPrompt();
            }));
    }
}

void TStructureEditorForm::LoadCustomControls() {
    // The list buttons follow the file commands after a gap, before the row's stretch.
    QHBoxLayout* row = pageRow(Page::File);
    row->insertSpacing(row->count() - 1, 16);
    for (const std::filesystem::path& file : filesWithExtension(FFilePath, kStructureListExtension)) {
        std::string problem;
        const std::vector<std::byte> bytes = readFileOrNothing(file, problem);
        NamedStructures read = readStructureList(bytes, file.filename().string());
        if (!problem.empty()) damagedFiles_.push_back(problem);
        if (!read.damage.empty()) damagedFiles_.push_back(read.damage);
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromStdString(file.stem().string()));
        structureListMenus_.push_back(menu);
        auto* button = new TShortSpeedButton(page(Page::File));
        button->Hint = file.stem().string();
        button->setToolTip(QString::fromStdString(button->Hint));
        // The menu was pushed just before, so the last index is this button's own menu.
        button->Tag = static_cast<int>(structureListMenus_.size() - 1);
        button->setObjectName(QString::fromStdString("List_" + file.stem().string()));
        // The first structure serves as the picture. This must come before the loop below, which
        // moves the molecules out of read.entries.
        const QIcon glyph = glyphOf(read.entries.empty() ? nullptr : read.entries.front().molecule.get());
        button->setIcon(glyph.isNull() ? commandIcon(command::SpeedFileOpen) : glyph);
        row->insertWidget(row->count() - 1, button);
        row->insertSpacing(row->count() - 1, 3);
        QObject::connect(button, &QToolButton::clicked, this,
                         [menu, button] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
        for (NamedStructure& entry : read.entries) {
            // Positions run on across all the lists: if the first file has 3 entries they get 0 to
            // 2, and the second file starts at 3. One number is thus enough to find a structure.
            const int position = static_cast<int>(listStructures_.size());
            QAction* item = menu->addAction(QString::fromStdString(entry.name));
            item->setData(position);
            QObject::connect(item, &QAction::triggered, this, guarded([this, position] { LoadListEntry(position); }));
            listStructures_.push_back(std::move(entry.molecule));
        }
    }
}

void TStructureEditorForm::replaceDrawing(const core::TSimpleMolecule* molecule) {
    // Pending input is finished first, so that it belongs to the old drawing, and the undo step is
    // pushed before the copy overwrites that drawing.
    model_->FinishPendingInput();
    model_->PushUndo();
    document_->molecule().MoleculeCopy(molecule);
    document_->molecule().DefineConn();
    StructureWindow1->RescaleStructure();
    document_->setModified(true);
}

void TStructureEditorForm::LoadListEntry(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= listStructures_.size()) return;
    replaceDrawing(listStructures_[position].get());
    // Positions are unique across the menus, so a single item matches. Its name replaces the
    // clipboard's text.
    for (QMenu* menu : structureListMenus_)
        for (QAction* item : menu->actions())
            if (item->data().toInt() == position) QApplication::clipboard()->setText(item->text());
    refreshFormulaInformation();
}

// ---- OK, Cancel, New, the autosaved structure ----

void TStructureEditorForm::BitOKClick() {
    // Comes before the autosave, so that input still in progress is part of what is saved and of
    // what the host sees.
    model_->FinishPendingInput();
    // A folder without write access keeps its last autosave; OK goes on.
    platform::absorbAnyFailure([this] { writeAutosave(FFilePath / kAutosaveFile, document_->molecule()); },
                               [](const std::exception&) {});
    if (OnOKClick) OnOKClick(this);
}

void TStructureEditorForm::BitCancelClick() {
    model_->FinishPendingInput();
    if (OnCancelClick) OnCancelClick(this);
}

void TStructureEditorForm::BitNewClick() {
    if (!OnNewClick) return;
    // The host refuses a new record by clearing canAdd; a handler that leaves it alone agrees.
    // Until then nothing has changed.
    bool canAdd = true;
    OnNewClick(this, canAdd);
    if (!canAdd) return;
    document_->setModified(false);
    LabelModified->clear();
    ++FDataCount;
    // The new record is the last one and becomes current: a count of 3 turns into 4, with record 4
    // selected.
    FCurrentRecord = FDataCount;
    // A second record makes the record stepping available.
    applyPanelRule();
}

void TStructureEditorForm::ReloadAutosave() {
    runGuarded([this] {
        // Reads into a local molecule, so if the reading throws, the present drawing and its undo
        // steps are untouched.
        core::TSimpleMolecule loaded;
        readAutosave(FFilePath / kAutosaveFile, loaded);
        replaceDrawing(&loaded);
        refreshFormulaInformation();
    });
}

}  // namespace editor::forms
