// The context menu of the structure display control and the commands that live only in it: the
// InChI items, the web searches and the parse dialog.
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QUrl>

#include "exchange/forms/options_dialog.h"
#include "exchange/forms/print_preview.h"
#include "exchange/forms/structure_info.h"
#include "exchange/forms/structure_texts.h"
#include "exchange/forms/structure_window.h"
#include "exchange/good_urls.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/qt/text.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace exchange::forms {

namespace {

using platform::qt::toQString;

// buildPopupMenu makes one item for each number from 1 up to this one, so raising it needs a
// caption and a hint string for the added number.
constexpr int kLastNumberedItem = 19;
// Each value is three things at once: the offset of the caption and the hint in the string table,
// the data stored in the menu item, and the tag menuItemClick switches on. Renumbering one means
// moving its strings too. The numbers 4, 10, 14 and 18 have no name here but still get an item.
enum MenuItem : int {
    kLoad = 1,
    kSave = 2,
    kRegisterFormat = 3,
    kEdit = 5,
    kRefresh = 6,
    kEditSeparator = 7,
    kCopy = 8,
    kPaste = 9,
    kRedraw = 11,
    kCleanBonds = 12,
    kStereo = 13,
    kOptions = 15,
    kInfo = 16,
    kCheckSyntax = 17,
    kPrint = 19,
};
// Tags of the InChI items (getInChI).
enum InChIItem : int { kInChIText = 1, kInChIKey = 2, kInternetSearch = 3 };

const char* const kParseCaption = "Parse Smile/InChI...";

// Shows a value the user may select and copy; the answer is not used.
void showValue(QWidget* parent, const QString& caption, const QString& prompt, const QString& value) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    platform::qt::execModal(dialog);
}

// New coordinates for the whole structure, by the whole-molecule layout (ring-system templates).
void redrawCoordinates(geometry::TEditedMolecule& molecule) { geometry::layout::FineRedrawMolecule(molecule); }

}  // namespace

// Tags tell the commands apart: 1 to 19 for the numbered items, 0 for the parse item, negative
// numbers for the listed searches. The InChI items carry no tag and call getInChI directly.
void TStructureWindow::buildPopupMenu() {
    popupMenu_ = new QMenu(this);
    popupMenu_->setToolTipsVisible(true);
    for (int n = 1; n <= kLastNumberedItem; ++n) {
        // Item 8, for example, takes its caption from StructureMenuCaption + 8 and its hint from
        // StructureMenuHint + 8.
        const QString caption = toQString(platform::loadResString(platform::strings::StructureMenuCaption + n));
        // A "-" caption stands for a separator, which shows no text.
        QAction* item = caption == "-" ? popupMenu_->addSeparator() : popupMenu_->addAction(caption);
        // Separators get their number as well, which lets PreparePopupMenu find and hide
        // kEditSeparator.
        item->setData(n);
        item->setToolTip(toQString(platform::loadResString(platform::strings::StructureMenuHint + n)));
        connect(item, &QAction::triggered, this, [this, n] { menuItemClick(n); });
        // The parse item has no number of its own and is placed by the caption of the paste item,
        // so a changed caption in the string table would drop it. It is found again by its object
        // name, since its data reads as 0.
        if (caption.toUpper() == "P&ASTE") {
            QAction* parse = popupMenu_->addAction(kParseCaption);
            parse->setObjectName("ParseItem");
            connect(parse, &QAction::triggered, this, [this] { menuItemClick(0); });
        }
    }
    // Both the InChI items and the searches need an InChI or its key, so without the library the
    // menu ends with the numbered items.
    if (!geometry::LoadInChILibrary()) return;
    popupMenu_->addSeparator();
    if (const std::vector<std::string>* searches = goodURLs()) {
        QMenu* resources = popupMenu_->addMenu("Search in resources...");
        for (std::size_t k = 0; k < searches->size(); ++k) {
            QAction* item = resources->addAction(toQString(splitWebSearch((*searches)[k]).caption));
            // One-based and negative, so that it meets neither the parse item's 0 nor a numbered
            // item: the first search gets -1, the third -3.
            const int tag = -static_cast<int>(k + 1);
            item->setData(tag);
            connect(item, &QAction::triggered, this, [this, tag] { menuItemClick(tag); });
        }
    } else {
        QAction* item = popupMenu_->addAction("Search in the Internet");
        // This item and the two below bypass menuItemClick, so they need their own showingErrors
        // wrapper: getInChI throws when the structure has no atoms.
        connect(item, &QAction::triggered, this, platform::qt::showingErrors(this, [this] { getInChI(kInternetSearch); }));
    }
    popupMenu_->addSeparator();
    connect(popupMenu_->addAction("InChI..."), &QAction::triggered, this,
            platform::qt::showingErrors(this, [this] { getInChI(kInChIText); }));
    connect(popupMenu_->addAction("InChI key..."), &QAction::triggered, this,
            platform::qt::showingErrors(this, [this] { getInChI(kInChIKey); }));
}

// Fits the items to the present structure, clipboard and edit rights. buildPopupMenu must have run
// before, because the results of numbered() are used without a null test.
void TStructureWindow::PreparePopupMenu() {
    const QList<QAction*> items = popupMenu_->actions();
    auto numbered = [&](int n) -> QAction* {
        for (QAction* item : items)
            if (item->data().toInt() == n) return item;
        return nullptr;
    };
    // Undoes what an earlier call hid or disabled. The loop stops after the print item, so the
    // InChI items and searches behind it keep their state.
    for (QAction* item : items) {
        item->setVisible(true);
        item->setEnabled(true);
        if (item->data().toInt() == kPrint) break;
    }
    const bool empty = molecule().nAtoms() == 0;
    numbered(kLoad)->setVisible(FEditEnable);
    numbered(kSave)->setEnabled(!empty);
    numbered(kEdit)->setVisible(FEditEnable && OnEdit != nullptr);
    numbered(kRefresh)->setVisible(false);
    // Reads the visibility set two lines above, so the edit item has to be settled first.
    numbered(kEditSeparator)->setVisible(FEditEnable && numbered(kEdit)->isVisible());
    numbered(kCopy)->setEnabled(!empty);
    numbered(kPaste)->setVisible(FEditEnable);
    numbered(kPaste)->setEnabled(HasValidClipboardData());
    for (QAction* item : items)
        if (item->objectName() == "ParseItem") item->setVisible(FEditEnable);
    // hasPrinter() is asked only when there is something to print.
    numbered(kPrint)->setEnabled(!empty && hasPrinter());
}

// The whole switch runs inside runShowingErrors, so an exception from a command ends up in that
// one place and not in Qt's signal code.
void TStructureWindow::menuItemClick(int tag) {
    platform::qt::runShowingErrors(this, [&] {
        switch (tag) {
            case 0: parseText(); break;
            case kLoad: LoadStructure({}, 0); break;
            case kSave: SaveStructure({}, {}); break;
            case kRegisterFormat: RegistrateFormat(); break;
            case kEdit:
                if (OnEdit) OnEdit(this);
                break;
            case kCopy: CopyClipboard(); break;
            case kPaste:
                if (molecule().nAtoms() > 0) PasteClipboardWindow();
                else PasteClipboard();
                break;
            // These three work on the molecule in place and share the ending: FFirstRun is set
            // before the repaint is requested.
            case kRedraw:
            case kCleanBonds:
            case kStereo:
                if (tag == kRedraw) redrawCoordinates(molecule());
                else if (tag == kCleanBonds) molecule().RedrawBonds();
                else molecule().CalculateStereo();
                FFirstRun = true;
                update();
                break;
            case kOptions: ChangeOptions(); break;
            case kInfo: ShowInformation(); break;
            case kCheckSyntax: CheckSyntax(); break;
            case kPrint: PrintStructure({}, {}, true, 0); break;
            default:
                // Turns the tag back into a one-based list line, -3 into 3. A positive number
                // without a case, such as kRefresh, does nothing.
                if (tag < 0) webSearch(-tag);
        }
    });
}

// The text is read into a separate molecule, so a refused text leaves the shown structure as it
// was.
void TStructureWindow::parseText() {
    const std::optional<QString> text = platform::qt::askText(this, "Update structure", "Smiles/InChI string");
    if (!text) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    core::TSimpleMolecule parsed;
    // A thrown failure becomes false here, so the cursor below is restored on that path too; Qt
    // keeps override cursors on a stack and each one set needs its restore.
    const bool read = platform::absorbAnyFailure([&] { return readInChIOrSmiles(text->toStdString(), parsed); },
                                                 [](const std::exception&) { return false; });
    QApplication::restoreOverrideCursor();
    if (!read) {
        platform::qt::showMessage(this, QMessageBox::Warning, QString("Can not parse string \"%1\".").arg(*text),
                                  QMessageBox::Ok);
        return;
    }
    molecule().MoleculeCopy(&parsed);
    RescaleStructure();
    update();
}

// Throws on a structure without atoms, so callers go through showingErrors.
void TStructureWindow::getInChI(int tag) {
    if (molecule().nAtoms() == 0) throw platform::EInOutError(platform::text(platform::strings::StructureAbsent));
    switch (tag) {
        case kInChIText:
            showValue(this, "InChI", "Значение",
                      QString::fromStdString(geometry::InChIOfMolecule(molecule(), core::InChIAtomLimit, false)));
            break;
        case kInChIKey:
            showValue(this, "InChI key", "",
                      QString::fromStdString(geometry::InChIKeyOfMolecule(molecule(), core::InChIAtomLimit, false)));
            break;
        case kInternetSearch: {
            const std::string key = geometry::InChIKeyOfMolecule(molecule(), core::InChIAtomLimit, false);
            // The quotation marks are part of the search text and are encoded together with the
            // key. fromEncoded then takes the address as already encoded, so its percent signs are
            // not encoded a second time.
            const std::string address =
                platform::text(platform::strings::MainWebSearchAddress) + platform::percentEncode("\"" + key + "\"");
            platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(address)));
            break;
        }
        default: break;
    }
}

// line counts from 1. It is checked against the list as it is now, since the menu item keeps only
// a number and the list can be reloaded or freed after the menu was built.
void TStructureWindow::webSearch(int line) {
    const std::vector<std::string>* searches = goodURLs();
    if (!searches || line < 1 || static_cast<std::size_t>(line) > searches->size()) return;
    const std::string key = geometry::InChIKeyOfMolecule(molecule(), core::InChIAtomLimit, false);
    // A full InChIKey has 27 characters: blocks of 14, 10 and 1 joined by two hyphens. A result of
    // another length is not stored.
    if (key.size() == 27) molecule().SetinChIKey(key);  // kept with the structure, as a computed key is
    const std::string address = formatSearchUrl(splitWebSearch((*searches)[line - 1]).urlFormat, key);
    platform::qt::openAddress(this, QUrl::fromEncoded(QByteArray::fromStdString(address)));
}

// The dialog is handed the addresses of the molecule's own option fields. Returns true only when
// the dialog was accepted.
bool TStructureWindow::ChangeOptions(const std::string& HelpFile) {
    (void)HelpFile;  // the dialog has its own help file
    TEOptions dialog(this);
    dialog.SetHelpFile((platform::programFolder() / "str.hlp").string());
    geometry::TEditedMolecule& mol = molecule();
    dialog.SetReferenceColor(&mol);
    dialog.SetIOPT1(OptionRef<core::TOption1Flags>::of(&mol.FIOPT1));
    dialog.SetIOPT2(OptionRef<bool>::of(&mol.FIOPT2));
    // Font scaling sits behind a getter and a setter, so it is passed as a pair of functions. They
    // hold mol by reference, which outlives the local dialog.
    dialog.SetFontCheck({[&mol] { return mol.FontScaling(); }, [&mol](bool v) { mol.SetFontScaling(v); }});
    dialog.SetIOPT3(OptionRef<core::TOption3Flags>::of(&mol.FIOPT3));
    dialog.SetIOPT4(OptionRef<bool>::of(&mol.FIOPT4));
    dialog.SetIOPT5(OptionRef<core::TOption5Flags>::of(&mol.FIOPT5));
    dialog.SetIOPT7(OptionRef<bool>::of(&mol.FIOPT7));
    dialog.SetIOPT8(OptionRef<bool>::of(&mol.FIOPT8));
    dialog.SetIOPT16(OptionRef<std::uint8_t>::of(&mol.FIOPT16));
    dialog.SetMolecule(&mol);
    dialog.SetApplyEnable(mol.nAtoms() > 0);
    const bool confirmed = platform::qt::execModal(dialog) == QDialog::Accepted;
    if (confirmed) setFont(fontOfLogFont(mol.StructureLogFont()));
    // Runs after a cancelled dialog as well; only the font change depends on acceptance.
    RescaleStructure();
    return confirmed;
}

void TStructureWindow::ShowInformation() {
    TStrInfo info(this);
    info.SetMolecule(&molecule());
    platform::qt::execModal(info);
}

// Has to run before a menu is built, as buildPopupMenu reads the list then. A failed read is
// swallowed and leaves the list null, so the menu falls back to the single Internet search.
void InitializeStructureWindows() {
    platform::absorbAnyFailure(
        [] {
            if (!goodURLs()) LoadGoodURLs();
        },
        [](const std::exception&) {});
}

}  // namespace exchange::forms
