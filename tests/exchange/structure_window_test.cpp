/*
 * Drives a structure control the way a user or an owning form would and checks what it draws,
 * reports, copies, pastes and stores. A test usually takes a ready-made molecule or a SMILES text,
 * puts it into a window, sends Qt events or triggers menu actions, and then reads the window's
 * document, highlight numbers or clipboard. The base fixture redirects process-wide state
 * (settings folder, printer output, runner of modal dialogs) before a test and releases the folder
 * and the runner afterwards; a derived fixture does the same for web addresses, the program folder
 * and the InChI library names. Pointer tests need a window that has been painted, because hit
 * positions are computed from the device coordinates of the drawing.
 */
#include "exchange/forms/structure_window.h"
#include "exchange/forms/print_preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMimeData>
#include <QTest>

#include <fstream>

#include "exchange/good_urls.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout_helpers.h"
#include "geometry/test_hooks.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace exchange::forms {
namespace {

using exchange::StructureDocument;
using geometry::testing::commonStructures;

// Hands the molecule over to the caller by moving it out of its entry. An unknown name records a
// failure without stopping the test and yields an empty molecule, so callers may dereference the
// result without a null check.
std::unique_ptr<geometry::TDrawMolecule> structureNamed(std::string_view name) {
    for (auto& entry : commonStructures())
        if (entry.name == name) return std::move(entry.molecule);
    ADD_FAILURE() << "no structure " << name;
    return std::make_unique<geometry::TDrawMolecule>();
}

// One call of OnSelection. The numbers start at -1 because 0 is a real answer of the control: no
// atom, or no bond, at that place.
struct Selection {
    int key = -1, x = 0, y = 0, atom = -1, bond = -1;
    Qt::MouseButtons buttons;
};

// Base fixture: the helpers expect a window built by shownWindow wherever device positions matter,
// and the modal runner installed here keeps a dialog from waiting for a user.
class StructureWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test a folder of its own: the tests run side by side.
        const auto folder = std::filesystem::path(BUILD_FOLDER) / "structure_window_settings" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Emptied before it becomes the settings folder, so that options saved by an earlier run
        // can't reach the windows of this one.
        std::filesystem::remove_all(folder);
        platform::setUserConfigFolder(folder);
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);  // a printer, whatever the machine has
        currentPrinter().setOutputFileName(QString::fromStdString((folder / "printed.pdf").string()));
        // Answers a dialog with Rejected instead of running it, after noting its title. The lambda
        // holds the fixture's this pointer, which is why TearDown has to remove it before the
        // fixture dies.
        platform::qt::setModalRunner([this](QDialog& dialog) {
            dialogs_.push_back(dialog.windowTitle().toStdString());
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override {
        platform::qt::setModalRunner({});
        platform::setUserConfigFolder({});
    }
    // A shown control of size w x h with the structure, painted once so that its atoms stand at
    // their device positions.
    std::unique_ptr<TStructureWindow> shownWindow(std::string_view structure, int w = 400, int h = 300) {
        auto window = std::make_unique<TStructureWindow>();
        window->resize(w, h);
        window->move(400, 300);  // room for an enlarged view on every side
        // The molecule is a temporary that is destroyed at the end of this statement, so the tests
        // rely on the window keeping no pointer to it.
        window->ReadMolecule(structureNamed(structure).get());
        window->show();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and can't be
        // used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The picture is thrown away; grabbing it forces the paint at once rather than whenever
        // the event loop gets to it.
        window->grab();
        return window;
    }
    // Converts an atom's structure coordinates into the control's pixels with the molecule's own
    // scaling. The result is right only after a paint at the current size. Atom numbers start at
    // 1.
    static QPoint atomAt(const TStructureWindow& window, int atom) {
        const auto& mol = window.Document().molecule();
        return {mol.XRoundForDC(mol.atoms().GetXCoor(atom)), mol.YRoundForDC(mol.atoms().GetYCoor(atom))};
    }
    // Halves the sum of the two end points; Qt rounds a QPoint divided by a number to the nearest
    // pixel, so ends at x 10 and 15 give 13.
    static QPoint bondMiddle(const TStructureWindow& window, int bond) {
        const auto& mol = window.Document().molecule();
        return (atomAt(window, mol.bonds().GetAtomNumber(bond, 1)) + atomAt(window, mol.bonds().GetAtomNumber(bond, 2))) / 2;
    }
    // The handler keeps a reference to the vector, so the vector must be alive for as long as
    // events are sent. The braces fill Selection in the order of its fields, which therefore must
    // not be rearranged on one side only.
    static void recordSelections(TStructureWindow& window, std::vector<Selection>& into) {
        window.OnSelection = [&into](QWidget*, int key, TShiftState shift, int x, int y, int atom, int bond) {
            into.push_back({key, x, y, atom, bond, shift.buttons});
        };
    }
    // Paste windows are direct children of their target, so counting the children of that type
    // shows whether one is left behind. A successful cast adds 1, a failed one 0.
    static int pasteWindows(const TStructureWindow& window) {
        int count = 0;
        for (const QObject* child : window.children()) count += dynamic_cast<const TStructureWindow*>(child) != nullptr;
        return count;
    }
    // Compares the caption exactly, with its ampersand. Hidden items are found too, so null means
    // that the menu has no such item at all, not that it is out of sight.
    static QAction* item(const TStructureWindow& window, const QString& caption) {
        for (QAction* action : window.PopupMenu()->actions())
            if (action->text() == caption) return action;
        return nullptr;
    }
    std::vector<std::string> dialogs_;
};

TEST_F(StructureWindowTest, NaphthaleneIsDrawnFittedIntoTheClientArea) {
    auto window = shownWindow("naphthalene");
    const QImage picture = platform::qt::testing::screenshot(*window, "structure_window_naphthalene");
    EXPECT_GT(platform::qt::testing::darkPixels(picture), 300);
    // Ten bonds: the drawing fills 15 % to 85 % of the width and 10 % to 90 % of the height.
    int minX = 10000, maxX = -1, minY = 10000, maxY = -1;
    for (int a = 1; a <= 10; ++a) {
        const QPoint p = atomAt(*window, a);
        minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
    }
    // In a window of 400 x 300 the band runs from 60 to 340 across and from 30 to 270 down; two
    // pixels are allowed for rounding.
    EXPECT_GE(minX, 60 - 2);
    EXPECT_LE(maxX, 340 + 2);
    EXPECT_GE(minY, 30 - 2);
    EXPECT_LE(maxY, 270 + 2);
    // The band measures 280 x 240 pixels. Coming within ten pixels of it in one direction is
    // enough, since the shape of the molecule may leave the other direction partly empty.
    EXPECT_TRUE(maxX - minX > 270 || maxY - minY > 230) << "the structure does not fill its band";
}

// The owner's document: an edit made on it is news to the control's owner, and it outlives the
// control, which stops listening when it goes.
TEST_F(StructureWindowTest, AControlOverItsOwnersDocumentHearsItsEditsAndLeavesItWhole) {
    auto document = std::make_shared<StructureDocument>();
    int modifications = 0;
    auto window = std::make_unique<TStructureWindow>(document);
    window->OnModify = [&](QWidget*) { ++modifications; };

    document->replace(*structureNamed("naphthalene"));
    EXPECT_EQ(modifications, 1);
    EXPECT_TRUE(window->IsModified());
    // Clearing through the control has to reach the shared document: the count goes from 1 to 2
    // and the document itself becomes empty.
    window->Clear();
    EXPECT_EQ(modifications, 2);
    EXPECT_TRUE(document->empty()) << "the control cleared the owner's structure, not a copy";

    // After this the handler must stay silent, so the next replacement leaves the count at 2 while
    // the document still takes the ten atoms.
    window.reset();
    document->replace(*structureNamed("naphthalene"));
    EXPECT_EQ(modifications, 2);
    EXPECT_EQ(document->molecule().nAtoms(), 10u);
}

TEST_F(StructureWindowTest, ASmallControlShowsTheFormulaAndItsEnlargedViewTheStructure) {
    auto window = shownWindow("naphthalene", 200, 60);
    // The control is 60 pixels high, below the limit of 80 set here, which makes it show the
    // formula and offer the enlarged view.
    window->SetMinSizeToShowHint(80);
    const QImage small = window->grab().toImage();
    EXPECT_GT(platform::qt::testing::darkPixels(small), 20);  // C10H8 in one line
    // The enter event is built by hand and sent directly, so the result does not depend on where
    // the real pointer is. Its x of 2 puts it at the left edge, which decides the side of the
    // view.
    QEnterEvent enter(QPointF(2, 30), QPointF(2, 30), window->mapToGlobal(QPointF(2, 30)));
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_NE(window->DataHint(), nullptr);
    const QImage view = window->DataHint()->grab().toImage();
    EXPECT_GE(view.height(), 150);
    // Ten times the dark pixels asked of the small picture: the view has to hold a drawing, not
    // the line of text again.
    EXPECT_GT(platform::qt::testing::darkPixels(view), 200);
    // Entered near the left edge: the view stands left of the control, one pixel off it.
    EXPECT_EQ(window->DataHint()->geometry().right() + 2, window->mapToGlobal(QPoint(0, 0)).x());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_EQ(window->DataHint(), nullptr);
}

TEST_F(StructureWindowTest, ThePointerHighlightsTheAtomOrBondUnderItAndAClickReportsIt) {
    auto window = shownWindow("naphthalene");
    std::vector<Selection> selections;
    recordSelections(*window, selections);
    window->SetHighlightAtom(true);
    window->SetHighlightBond(true);

    // Two pixels right and one down of the atom, so a near hit must count. The atom wins over the
    // bonds that end in it: the bond number stays 0.
    QTest::mouseMove(window.get(), atomAt(*window, 3) + QPoint(2, 1));
    EXPECT_EQ(window->HighlightAtomNo(), 3);
    EXPECT_EQ(window->HighlightBondNo(), 0);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, atomAt(*window, 3) + QPoint(2, 1));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].atom, 3);
    EXPECT_EQ(selections[0].bond, 0);
    EXPECT_TRUE(selections[0].buttons & Qt::LeftButton);

    QTest::mouseMove(window.get(), bondMiddle(*window, 5));
    EXPECT_EQ(window->HighlightAtomNo(), 0);
    EXPECT_EQ(window->HighlightBondNo(), 5);
    // The middle button is reported as well as the left one; the highlighted bond comes with the
    // click.
    QTest::mouseClick(window.get(), Qt::MiddleButton, {}, bondMiddle(*window, 5));
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].bond, 5);

    // Far from everything nothing is highlighted, and a left click on empty space is not reported.
    QTest::mouseMove(window.get(), QPoint(5, 5));
    EXPECT_EQ(window->HighlightAtomNo() + window->HighlightBondNo(), 0);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(selections.size(), 2u);
    // Unless empty space is to be reported too.
    window->SetEmptyNotify(true);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(selections.size(), 3u);
    // An empty place is reported with atom 0, not with the -1 that Selection starts with, and with
    // the position in the control's own coordinates.
    EXPECT_EQ(selections[2].atom, 0);
    EXPECT_EQ(selections[2].x, 5);
}

TEST_F(StructureWindowTest, WithoutTrackingOrWhileAHandlerRunsNothingIsHighlighted) {
    auto window = shownWindow("naphthalene");
    std::vector<Selection> selections;
    recordSelections(*window, selections);
    // Neither highlight switch has been set on this window yet, so even a pointer exactly on an
    // atom must leave the number at 0.
    QTest::mouseMove(window.get(), atomAt(*window, 2));
    EXPECT_EQ(window->HighlightAtomNo(), 0);
    window->SetHighlightAtom(true);
    window->SetNotificationEnable(false);
    // One pixel beside the previous point, so that the pointer really moves; still well within
    // reach of the atom, which leaves the disabled notification as the reason for the 0.
    QTest::mouseMove(window.get(), atomAt(*window, 2) + QPoint(1, 0));
    EXPECT_EQ(window->HighlightAtomNo(), 0);
}

TEST_F(StructureWindowTest, ARightClickOnEmptySpaceOpensTheMenuOrReportsIt) {
    auto window = shownWindow("naphthalene");
    std::vector<Selection> selections;
    recordSelections(*window, selections);
    window->SetEmptyNotify(true);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(5, 5));
    // The menu comes before the report: with both switched on, the click opens the menu and
    // OnSelection is not called. The menu being visible here also shows that the click returned
    // without waiting for a choice.
    EXPECT_TRUE(window->PopupMenu()->isVisible());
    EXPECT_TRUE(selections.empty());
    platform::qt::testing::screenshot(*window->PopupMenu(), "structure_window_menu");
    window->PopupMenu()->hide();
    // With the menu off, the same click falls through to the empty-space report, provided that
    // SetEmptyNotify is still on.
    window->SetShowPopupMenu(false);
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].atom, 0);
    EXPECT_EQ(selections[0].bond, 0);
}

TEST_F(StructureWindowTest, TheMenuOffersWhatTheStructureAndTheSwitchesAllow) {
    // One window serves the cases in turn, so the loop has to set structure, edit switch and
    // handler anew for each, or a case would inherit them from the one before.
    TStructureWindow window;
    struct Case {
        const char* name;
        bool atoms, editEnable, onEdit;
        std::vector<std::pair<QString, bool>> visible, enabled;
    };
    // The Edit item needs three things together: atoms, editing allowed and an OnEdit handler. The
    // first case lacks atoms and handler, the second has them all, the third lacks only the
    // permission. Turning editing off also hides loading, pasting and parsing, but leaves copying
    // enabled.
    const Case cases[] = {
        {"empty",
         false,
         true,
         false,
         {{"&Load...", true}, {"&Edit...", false}, {"&Refresh", false}, {"P&aste", true}, {"Parse Smile/InChI...", true}},
         {{"&Save as...", false}, {"&Copy", false}, {"&Print...", false}, {"Re&draw", true}}},
        {"a structure and an editor",
         true,
         true,
         true,
         {{"&Load...", true}, {"&Edit...", true}, {"&Refresh", false}},
         {{"&Save as...", true}, {"&Copy", true}, {"&Print...", true}}},
        {"no editing",
         true,
         false,
         true,
         {{"&Load...", false},
          {"&Edit...", false},
          {"&Refresh", false},
          {"P&aste", false},
          {"Parse Smile/InChI...", false},
          {"&Options...", true}},
         {{"&Copy", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.atoms) window.ReadMolecule(structureNamed("ethanol").get());
        else window.Clear();
        window.SetEditEnable(c.editEnable);
        window.OnEdit = c.onEdit ? TNotifyEvent([](QWidget*) {}) : TNotifyEvent();
        // Visibility and enabling are worked out here from the current state, so the call must
        // follow the three settings above.
        window.PreparePopupMenu();
        for (const auto& [caption, shown] : c.visible) {
            ASSERT_NE(item(window, caption), nullptr) << caption.toStdString();
            EXPECT_EQ(item(window, caption)->isVisible(), shown) << caption.toStdString();
        }
        for (const auto& [caption, on] : c.enabled) EXPECT_EQ(item(window, caption)->isEnabled(), on) << caption.toStdString();
        // The separator after "&Edit..." goes with it; a separator shows a line, not a caption.
        const QList<QAction*> actions = window.PopupMenu()->actions();
        // Index 6 is the place of that separator counted from the top, hidden items included; an
        // item added above it shifts the number.
        EXPECT_EQ(actions[6]->isSeparator() && actions[6]->isVisible(), item(window, "&Edit...")->isVisible());
        for (const QAction* action : actions)
            if (action->isSeparator()) {
                EXPECT_TRUE(action->text().isEmpty()) << action->text().toStdString();
            }
    }
}

TEST_F(StructureWindowTest, RedrawGivesAScrambledDrawingEvenBonds) {
    auto window = shownWindow("naphthalene");
    // A reference to the document's own molecule: writing through it scrambles the drawing in the
    // window, and reading it after the redraw gives the new coordinates.
    auto& mol = window->Document().molecule();
    const double scrambled[][2] = {{0, 0}, {5, 1}, {2, 7}, {9, 9}, {1, 4}, {7, 2}, {3, 3}, {8, 5}, {4, 8}, {6, 6}};
    for (std::uint32_t a = 1; a <= 10; ++a)
        mol.atoms().SetXCoor(a, scrambled[a - 1][0]), mol.atoms().SetYCoor(a, scrambled[a - 1][1]);
    item(*window, "Re&draw")->trigger();
    double shortest = 1e300, longest = 0;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        const double length =
            std::hypot(mol.atoms().GetXCoor(a1) - mol.atoms().GetXCoor(a2), mol.atoms().GetYCoor(a1) - mol.atoms().GetYCoor(a2));
        shortest = std::min(shortest, length), longest = std::max(longest, length);
    }
    // The longest bond may exceed the shortest by less than 10 %, which the scattered points above
    // are far from meeting.
    EXPECT_LT(longest / shortest, 1.1);
    // A new layout changes coordinates only and does not count as an edit.
    EXPECT_FALSE(window->IsModified());
}

// Re&draw lays a cage out from its template: adamantane as textbooks draw it, with the one crossing
// of that drawing, where the rule layout alone crosses more bonds.
TEST_F(StructureWindowTest, RedrawDrawsACageFromItsTemplate) {
    geometry::TDrawMolecule adamantane;
    ASSERT_TRUE(exchange::ReadSmiles("C1C2CC3CC1CC(C2)C3", adamantane, false));
    adamantane.RedrawMolecule();
    // Makes sure that the starting layout has more than one crossing; otherwise the final count of
    // 1 would prove nothing about the redraw.
    ASSERT_GT(geometry::CountCrossings(adamantane, false, 0), 1);
    auto window = std::make_unique<TStructureWindow>();
    window->resize(400, 300);
    window->ReadMolecule(&adamantane);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    item(*window, "Re&draw")->trigger();
    window->Document().molecule().DefineConn();
    EXPECT_EQ(geometry::CountCrossings(window->Document().molecule(), false, 0), 1);
    platform::qt::testing::screenshot(*window, "structure_window_redrawn_adamantane");
}

// Starts from naphthalene with 10 atoms and a paste window with the 3 of ethanol. Insert adds them
// (13), Space puts ethanol in place of the target's structure (3), and Delete drops the paste
// window and leaves the target unmodified (10).
TEST_F(StructureWindowTest, PasteWindowKeysAddSubstituteOrDropTheStructure) {
    struct Case {
        Qt::Key key;
        std::uint32_t atoms;
        bool modified;
    };
    const Case cases[] = {{Qt::Key_Insert, 13, true}, {Qt::Key_Space, 3, true}, {Qt::Key_Delete, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto target = shownWindow("naphthalene");
        // The paste window belongs to its target and goes away once a key has decided it, so this
        // pointer must not be used after the key press.
        TStructureWindow* paste = target->OpenPasteWindow(*structureNamed("ethanol"));
        EXPECT_TRUE(target->HasPasteWindow());
        EXPECT_EQ(paste->contentsRect().size(), QSize(180, 150));
        platform::qt::testing::screenshot(*target, "structure_window_paste_window");
        QTest::keyClick(paste, c.key);
        // Lets queued work of the closing paste window run before the target is examined.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(target->Document().molecule().nAtoms(), c.atoms);
        EXPECT_EQ(target->IsModified(), c.modified);
        EXPECT_FALSE(target->HasPasteWindow()) << "the paste window is freed";
        EXPECT_EQ(pasteWindows(*target), 0);
    }
}

TEST_F(StructureWindowTest, APasteWindowThatLosesTheFocusMergesOnce) {
    auto target = shownWindow("naphthalene");
    TStructureWindow* paste = target->OpenPasteWindow(*structureNamed("ethanol"));
    paste->setFocus();
    // Closing a window that has the focus also takes the focus from it, and both events can lead
    // to a merge. One merge gives 10 + 3 = 13 atoms; a second would give 16.
    target->ClosePasteWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(target->Document().molecule().nAtoms(), 13u);
    EXPECT_TRUE(target->IsModified());
    EXPECT_EQ(pasteWindows(*target), 0);
}

TEST_F(StructureWindowTest, ACopiedStructurePastesIntoAnotherControlAndIntoAPasteWindowThere) {
    auto source = shownWindow("naphthalene");
    source->CopyClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // One copy offers several forms side by side, so that a receiving program can take the richest
    // one it understands.
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->hasFormat(kSvgMimeType));
    EXPECT_TRUE(data->hasFormat(kConnectionMatrixMimeType));
    EXPECT_TRUE(data->hasFormat(kMolfileMimeType));

    TStructureWindow empty;
    int loads = 0;
    empty.OnPasteLoadChange = [&](QWidget*) { ++loads; };
    EXPECT_TRUE(empty.HasValidClipboardData());
    empty.PasteClipboard();
    EXPECT_EQ(empty.Document().molecule().nAtoms(), 10u);
    EXPECT_EQ(empty.Document().molecule().nBonds(), 11u);
    EXPECT_TRUE(empty.IsModified());
    // At least one call is required; the exact number is left open.
    EXPECT_GE(loads, 1);

    auto full = shownWindow("ethanol");
    // Unlike PasteClipboard above, this leaves the clipboard's structure in a separate window
    // first, so the target keeps its 3 atoms.
    full->PasteClipboardWindow();
    EXPECT_TRUE(full->HasPasteWindow());
    EXPECT_EQ(full->Document().molecule().nAtoms(), 3u) << "the target is unchanged until the paste window is decided";
    full->ClosePasteWindow();
}

TEST_F(StructureWindowTest, SmilesTextDoesNotOfferPasteButAPasteStartedAnywayReadsIt) {
    QGuiApplication::clipboard()->setText("c1ccccc1O phenol");
    TStructureWindow window;
    // Plain text alone does not count as a structure when paste is offered, yet the paste below
    // tries to read it. Six ring carbons and the oxygen make 7 atoms; the word after the blank
    // adds none.
    EXPECT_FALSE(window.HasValidClipboardData());
    window.PasteClipboard();
    EXPECT_EQ(window.Document().molecule().nAtoms(), 7u);
    EXPECT_TRUE(window.IsModified());
}

// The clipboard and the parse dialog read a text alike: a standard InChI through the library, any
// other text (and an InChI the library cannot build) as SMILES.
TEST_F(StructureWindowTest, TextsArePastedAndParsedAsInChIFirstThenAsSmiles) {
    // Without the library the InChI cases could not be read, so the test stops here instead of
    // reporting misleading failures.
    ASSERT_TRUE(geometry::LoadInChILibrary());
    struct Case {
        const char* name;
        const char* text;
        bool offersPaste;
        std::uint32_t atoms;  // 0: nothing is read
        const char* formula;
    };
    // The atom counts leave out implicit hydrogens while the formulas include them: ethanol has 3
    // atoms but reads C2 H6 O. Only the InChI texts make the control offer a paste.
    const Case cases[] = {
        {"standard InChI", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", true, 3, "C2 H6 O"},
        {"InChI with isotopes", "InChI=1S/CH4O/c1-2/h2H,1H3/i1+1", true, 2, "C H4 O"},
        {"SMILES", "OCC", false, 3, "C2 H6 O"},
        {"an unclosed branch", "CC(C", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(c.text);
        TStructureWindow pasted;
        EXPECT_EQ(pasted.HasValidClipboardData(), c.offersPaste);
        pasted.PasteClipboard();
        EXPECT_EQ(pasted.Document().molecule().nAtoms(), c.atoms);
        EXPECT_EQ(pasted.IsModified(), c.atoms > 0);

        auto parsed = shownWindow("naphthalene");
        std::vector<QString> messages;
        // Replaces the fixture's runner for this case: the input dialog is filled with the text
        // and accepted, while a message box is recorded and dismissed. It refers to locals of the
        // loop body.
        platform::qt::setModalRunner([&](QDialog& dialog) {
            if (auto* input = dynamic_cast<QInputDialog*>(&dialog)) {
                input->setTextValue(c.text);
                return int(QDialog::Accepted);
            }
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) messages.push_back(box->text());
            return int(QDialog::Rejected);
        });
        item(*parsed, "Parse Smile/InChI...")->trigger();
        if (c.atoms > 0) {
            EXPECT_EQ(parsed->Document().molecule().nAtoms(), c.atoms);
            EXPECT_EQ(parsed->Document().molecule().DetermineFormula(), c.formula);
            EXPECT_TRUE(messages.empty());
        } else {
            // A text that can't be parsed must not cost the user the drawing: the ten atoms stay
            // and exactly one message names the text.
            EXPECT_EQ(parsed->Document().molecule().nAtoms(), 10u) << "the shown structure stays";
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], QString("Can not parse string \"%1\".").arg(c.text));
        }
        // Parsing leaves the structure unmodified even when it succeeds, whereas the paste above
        // sets the flag.
        EXPECT_FALSE(parsed->IsModified());
    }
}

TEST_F(StructureWindowTest, AStructureTooLargeForAV2000MolfileIsCopiedInEveryFormThatHoldsIt) {
    TStructureWindow source;
    // A chain of 1010 carbons has 1009 bonds. The counts line of a V2000 molfile has three digits
    // for each number, so 999 is the most it can state.
    ASSERT_TRUE(exchange::ReadSmiles(std::string(1010, 'C'), source.Document().molecule(), false));
    source.CopyClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_TRUE(data->hasFormat(kConnectionMatrixMimeType));
    ASSERT_TRUE(data->hasFormat(kMolfileMimeType));
    // The MIME type stays the same; only the version inside changes, so a reader has to go by the
    // content and not by the type.
    EXPECT_TRUE(data->data(kMolfileMimeType).contains("M  V30 COUNTS 1010 1009"));
    TStructureWindow pasted;
    pasted.PasteClipboard();
    EXPECT_EQ(pasted.Document().molecule().nAtoms(), 1010u);
    EXPECT_EQ(pasted.Document().molecule().nBonds(), 1009u);
}

TEST_F(StructureWindowTest, MolfilesOnTheClipboardAreReadInEitherVersionUpToTheirZeroByte) {
    const std::string v3000 =
        "\r\n  other program\r\n\r\n  0  0  0  0  0  0  0  0  0  0999 V3000\r\n"
        "M  V30 BEGIN CTAB\r\nM  V30 COUNTS 3 2 0 0 0\r\nM  V30 BEGIN ATOM\r\n"
        "M  V30 1 O 1.299038 -0.250000 0.000000 0\r\nM  V30 2 C 0.000000 0.500000 0.000000 0\r\n"
        "M  V30 3 C -1.299038 -0.250000 0.000000 0\r\nM  V30 END ATOM\r\nM  V30 BEGIN BOND\r\n"
        "M  V30 1 1 1 2\r\nM  V30 2 1 2 3\r\nM  V30 END BOND\r\nM  V30 END CTAB\r\nM  END\r\n";
    auto naphthalene = shownWindow("naphthalene");
    naphthalene->CopyClipboard();
    // Taken out before the loop puts other data on the clipboard; the byte array keeps its content
    // after the clipboard changes.
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(kMolfileMimeType);
    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint32_t atoms;
    };
    // The second case adds bytes behind the copied molfile; the length 9 is given because the
    // literal holds zero bytes, at which a plain conversion would stop. Reading past the end of
    // the molfile would meet this slack.
    const Case cases[] = {
        {"V3000 from another program", QByteArray::fromStdString(v3000), 3},
        {"V2000 as copied, with slack after its zero byte", copied + QByteArray("garbage\0\0", 9), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Not deleted here: the clipboard takes ownership in setMimeData.
        auto data = new QMimeData;
        data->setData(kMolfileMimeType, c.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        TStructureWindow window;
        EXPECT_TRUE(window.HasValidClipboardData());
        window.PasteClipboard();
        EXPECT_EQ(window.Document().molecule().nAtoms(), c.atoms);
        EXPECT_TRUE(window.IsModified());
    }
}

TEST_F(StructureWindowTest, ClipboardFormsThatCannotBeReadPasteNothing) {
    struct Case {
        const char* name;
        const char* format;
        QByteArray bytes;
    };
    // The molfile announces two atoms and one bond but breaks off in the first atom line. The
    // matrix needs its length of 5 spelled out because of the zero bytes in it.
    const Case cases[] = {
        {"molfile cut in its atom block", kMolfileMimeType,
         QByteArray("\r\n  test\r\n\r\n  2  1  0  0  0  0  0  0  0  0999 V2000\r\n    0.0000")},
        {"connection matrix of a few bytes", kConnectionMatrixMimeType, QByteArray("\x09\x04\x00\x00\xff", 5)},
        {"words", "text/plain", QByteArray("xylene, not drawn")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = new QMimeData;
        data->setData(c.format, c.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        auto window = shownWindow("ethanol");
        int loads = 0;
        window->OnPasteLoadChange = [&](QWidget*) { ++loads; };
        window->PasteClipboard();
        // A failed paste must be invisible: ethanol keeps its 3 atoms, the modified flag stays off
        // and no load is announced.
        EXPECT_EQ(window->Document().molecule().nAtoms(), 3u);
        EXPECT_FALSE(window->IsModified());
        EXPECT_EQ(loads, 0);
    }
}

TEST_F(StructureWindowTest, StoredDisplayOptionsAreReadIntoTheMolecule) {
    platform::SettingsStore store(platform::programSettingsKey());
    store.writeInteger("StrDisplay", "BackColor", 0x00FFFF);
    store.writeInteger("StrDisplay", "HydrogenShow", 2);
    store.writeInteger("StrDisplay", "StereoDisplay", 7);  // no such choice: left as it is
    // The font values go into a section of their own, and its name and the key FondWeight must be
    // spelled as readRegistryOptions looks them up, or the font checks below fail.
    store.writeString("StrDispaly", "FontName", "DejaVu Serif");
    store.writeInteger("StrDispaly", "FontHeight", -20);
    store.writeInteger("StrDispaly", "FondWeight", 700);
    // Written out before the window reads its options, which it does from the store and not from
    // this object.
    store.save();
    TStructureWindow window;
    window.readRegistryOptions();
    EXPECT_EQ(window.ColorBack(), 0x00FFFFu);
    EXPECT_EQ(window.ShowHydrogen(), core::hs_Hetero);
    EXPECT_EQ(window.StereoNotes(), core::st_Color);
    EXPECT_EQ(window.font().family(), "DejaVu Serif");
    EXPECT_TRUE(window.font().bold());
    EXPECT_EQ(window.Document().molecule().StructureLogFont().height, -20);
}

}  // namespace
}  // namespace exchange::forms

namespace exchange::forms {
namespace {

// For tests that touch the search items and the InChI library. What they set is shared by the
// whole process, so it is put back after each test, whether it passed or not.
class StructureWindowSearches : public StructureWindowTest {
protected:
    void TearDown() override {
        // An address list left loaded would change the search items in a later test's menu, which
        // expects none.
        FreeGoodURLs();
        platform::setProgramFolder({});
        geometry::setInChILibraryNames({});
        platform::qt::setAddressSink({});
        StructureWindowTest::TearDown();
    }
    // Null stands both for a missing item and for an item without a submenu.
    static QMenu* submenu(const TStructureWindow& window, const QString& caption) {
        for (QAction* action : window.PopupMenu()->actions())
            if (action->text() == caption) return action->menu();
        return nullptr;
    }
};

TEST_F(StructureWindowSearches, WebSearchLinesBecomeSortedItemsThatSendTheKeyEncoded) {
    const auto folder = std::filesystem::path(BUILD_FOLDER) / "good_urls_menu";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadGoodURLs reads it. A line holds the caption, a tab and the address, with %s where
    // the key goes.
    std::ofstream(folder / "GoodURLs.txt") << "Zeta\thttps://z.example/?k=%s&again=%s&literal=%d\nalpha\thttps://a.example/%s\n";
    platform::setProgramFolder(folder);
    LoadGoodURLs();
    std::vector<std::string> addresses;
    platform::qt::setAddressSink([&](const QUrl& address) { addresses.push_back(address.toEncoded().toStdString()); });
    TStructureWindow window;
    window.ReadMolecule(geometry::testing::ethanol().get());
    QMenu* searches = submenu(window, "Search in resources...");
    ASSERT_NE(searches, nullptr);
    ASSERT_EQ(searches->actions().size(), 2);
    // The file lists Zeta first. Sorting by character code would keep it there, since capitals
    // come before small letters, so this order shows that case is ignored.
    EXPECT_EQ(searches->actions()[0]->text(), "alpha");
    // Item 1 is Zeta, whose address has two places for the key; both must be filled.
    searches->actions()[1]->trigger();
    ASSERT_EQ(addresses.size(), 1u);
    const std::string key = "LFQSCWFLJHTTHZ-UHFFFAOYSA-N";  // ethanol
    // "%d" is no place for anything: it stays a literal text (a percent sign, encoded).
    EXPECT_EQ(addresses[0], "https://z.example/?k=" + key + "&again=" + key + "&literal=%25d");
    // A loaded list takes the place of the general Internet search.
    EXPECT_EQ(item(window, "Search in the Internet"), nullptr);
}

// Re&draw keeps each configuration: a trans double bond of a ring fused to others, and a hydrazone on
// a piece the template route lays out apart from its core.
TEST_F(StructureWindowSearches, RedrawKeepsTheIsomer) {
    const struct {
        const char* smiles;
        const char* key;
    } cases[] = {
        {"C[C@H]1CCCC(=O)CCC/C=C/c2cc(O)cc(O)c2C(=O)O1", "MBMQEIFVQACCCH-QBODLPLBSA-N"},  // zearalenone
        {"CC1(C)[C@@H]2CC[C@@H](/C=N\\NC(N)=S)[C@@H]1C2", "ALBXFLPGBPHGHE-LAZNNKDLSA-N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        geometry::TDrawMolecule mol;
        ASSERT_TRUE(exchange::ReadSmiles(c.smiles, mol, true));
        auto window = std::make_unique<TStructureWindow>();
        window->resize(500, 400);
        window->ReadMolecule(&mol);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        item(*window, "Re&draw")->trigger();
        // An InChI key covers the stereochemistry in its second block, so a double bond or centre
        // turned over by the new layout would change the text after the first hyphen.
        EXPECT_EQ(geometry::MoleculeToInChIKey(window->Document().molecule(), false), c.key);
        if (c.key[0] == 'M') platform::qt::testing::screenshot(*window, "structure_window_redrawn_zearalenone");
    }
}

TEST_F(StructureWindowSearches, WithoutAListTheInternetIsSearchedAndWithoutTheLibraryNothing) {
    std::vector<std::string> addresses;
    platform::qt::setAddressSink([&](const QUrl& address) { addresses.push_back(address.toEncoded().toStdString()); });
    {
        // Lives in a block of its own, so that it is gone before the library names change below.
        TStructureWindow window;
        window.ReadMolecule(geometry::testing::ethanol().get());
        ASSERT_NE(item(window, "Search in the Internet"), nullptr);
        ASSERT_NE(item(window, "InChI key..."), nullptr);
        item(window, "Search in the Internet")->trigger();
        ASSERT_EQ(addresses.size(), 1u);
        // Only the path and the query are compared. %22 is an encoded quotation mark: the key is
        // searched for as a whole phrase.
        EXPECT_NE(addresses[0].find("/search?q=%22LFQSCWFLJHTTHZ-UHFFFAOYSA-N%22"), std::string::npos) << addresses[0];
    }
    // A name that can't be loaded stands for a machine without the library. The window is made
    // after this, and its menu then lacks the items that depend on an InChI or its key.
    geometry::setInChILibraryNames({"libno-such-inchi.so"});
    TStructureWindow window;
    EXPECT_EQ(item(window, "Search in the Internet"), nullptr);
    EXPECT_EQ(item(window, "InChI..."), nullptr);
    EXPECT_EQ(submenu(window, "Search in resources..."), nullptr);
}

TEST_F(StructureWindowTest, AMovableControlShowsItsFrameAroundAnUnchangedClientAndFollowsADrag) {
    QWidget parent;
    parent.resize(600, 400);
    // The parent deletes it; the parent is on the stack, so the control lives until the end of the
    // test.
    auto* window = new TStructureWindow(&parent);
    window->setGeometry(100, 100, 200, 150);
    window->SetSize_and_Move(true);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // The client area in the parent's coordinates. Comparing there shows whether it stays put when
    // the frame changes the control's own position and size.
    const QRect client = window->contentsRect().translated(window->pos());
    QEnterEvent enter(QPointF(100, 75), QPointF(100, 75), window->mapToGlobal(QPointF(100, 75)));
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(window->IsFramed());
    // The frame has to grow outwards, so that the drawing does not jump when the pointer enters.
    EXPECT_EQ(window->contentsRect().translated(window->pos()), client);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, 75));
    // Built by hand to carry the left button as held during the move, which is what makes it a
    // drag; the event itself is caused by no button.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 95), window->mapToGlobal(QPointF(130, 95)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(130, 95));
    // From (100, 75) to (130, 95) the pointer moved by 30 and 20, and the client must have moved
    // by the same.
    EXPECT_EQ(window->contentsRect().translated(window->pos()), client.translated(30, 20));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    EXPECT_FALSE(window->IsFramed());
    EXPECT_EQ(window->contentsRect().size(), client.size());
}

}  // namespace
}  // namespace exchange::forms
