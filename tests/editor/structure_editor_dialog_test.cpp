// The modal structure editor dialog and the component interface of the editor window behind it:
// a structure drawn with the mouse and handed back after OK, Enter and Esc, the chiral flag
// through the Variant and the texts, the clipboard entry, the panels of each edit type, and the
// settings "NARDO.INI" and the stored placement.
#include "editor/forms/structure_editor_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor/commands.h"
#include "editor/dialog_settings.h"
#include "exchange/forms/structure_window.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

// A chiral-flagged molfile of 2-butanol's skeleton.
const std::string kChiralMolfile =
    "butanol\n  test\n\n"
    "  5  4  0  0  1  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.3000    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.6000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    3.9000    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.3000    2.2500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n  2  3  1  0\n  3  4  1  0\n  2  5  1  1\n"
    "M  END\n";

class EditorDialogTest : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, emptied of what an earlier run left. Settings
    // and program files are redirected there before any dialog is built, so stored placements
    // cannot leak from one test into another.
    void SetUp() override {
        root = std::filesystem::path(BUILD_FOLDER) / "editor_dialog" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "program");
        platform::setUserConfigFolder(root / "config");
        platform::setProgramFolder(root / "program");
    }
    void TearDown() override {
        // Destroying the dialog stores its placement, so this has to happen while the test's own
        // folders are still in force.
        dialog.reset();
        platform::setProgramFolder({});
        platform::setUserConfigFolder({});
    }
    TFormSEDialog& open(bool query = false) {
        // The new dialog is built before the assignment destroys the one it replaces. The prompter
        // is set before the dialog is shown, so that messages are recorded by the test.
        dialog = std::make_unique<TFormSEDialog>(nullptr);
        editor().setPrompter(&prompter);
        dialog->SetIsQuery(query);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return *dialog;
    }
    TStructureEditorForm& editor() { return *dialog->SEActive->SE; }
    TEditStructure& surface() { return *editor().StructureWindow1; }
    geometry::TEditedMolecule& mol() { return surface().Document().molecule(); }
    // Converts an atom's drawing coordinates to the window pixels that mouse events need.
    QPoint at(std::uint32_t atom) {
        return {mol().XRoundForDC(mol().atoms().GetXCoor(atom)), mol().YRoundForDC(mol().atoms().GetYCoor(atom))};
    }
    void clickAt(QPoint p) {
        // The detour makes the second move a real change of position, even when the pointer
        // already stands at p from an earlier click.
        QTest::mouseMove(&surface(), p + QPoint(17, 23));
        QTest::mouseMove(&surface(), p);
        QTest::mouseClick(&surface(), Qt::LeftButton, {}, p);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&surface(), key, modifiers); }
    // A six-membered ring from its key, then every second ring bond made double.
    void drawBenzene() {
        press(Qt::Key_6, Qt::ControlModifier);
        clickAt({surface().width() / 2, surface().height() / 2});
        // A failed assertion leaves just this helper and not the calling test, so callers check
        // the drawing again.
        ASSERT_EQ(mol().nAtoms(), 6u);
        press(Qt::Key_2);
        for (std::uint32_t b : {1u, 3u, 5u}) {
            // The ends are looked up for each bond in turn, and the click goes to the middle
            // between them, away from both atoms.
            const std::uint32_t a1 = mol().bonds().GetAtomNumber(b, 1), a2 = mol().bonds().GetAtomNumber(b, 2);
            clickAt((at(a1) + at(a2)) / 2);
        }
    }
    void writeFile(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void storePlacement(const std::string& lines) {
        writeFile(platform::SettingsStore::fileOfKey(kDialogSettingsKey), "[Options]\n" + lines);
    }

    std::filesystem::path root;
    // The editor holds a pointer to the prompter. Members are destroyed in reverse order, so the
    // prompter declared before the dialog outlives it.
    testing::ScriptedPrompter prompter;
    std::unique_ptr<TFormSEDialog> dialog;
};

TEST_F(EditorDialogTest, BenzeneDrawnWithTheMouseComesBackAfterOk) {
    open(true);
    EXPECT_EQ(editor().commands().selection().CommandNo, command::AtomC) << "query editing arms the carbon atom";
    EXPECT_TRUE(editor().ChemistryPage->isTabVisible(static_cast<int>(Page::Query)));
    drawBenzene();
    ASSERT_EQ(mol().nBonds(), 6u);
    platform::qt::testing::screenshot(*dialog, "editor_dialog_query");
    QTest::mouseClick(editor().BitOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), kModalOk);

    // The result is read into a separate molecule, so the test sees what a host would get from the
    // returned bytes and not the editor's own state.
    core::TSimpleMolecule drawn;
    drawn.SetStructure(dialog->Molecule());
    drawn.DefineConn();
    drawn.DetermineFormula();
    EXPECT_EQ(drawn.nAtoms(), 6u);
    int doubles = 0;
    // Bond type 2 is a double bond; each comparison adds 0 or 1. Clicking bonds 1, 3 and 5 must
    // leave three of them.
    for (std::uint32_t b = 1; b <= drawn.nBonds(); ++b) doubles += drawn.bonds().GetBondType(b) == 2;
    EXPECT_EQ(doubles, 3);
}

TEST_F(EditorDialogTest, EnterIsOkEscIsCancelAndAnEmptyDrawingIsAnEmptyMolecule) {
    struct Case {
        Qt::Key key;
        int result;
    };
    for (const Case c : {Case{Qt::Key_Return, kModalOk}, Case{Qt::Key_Escape, kModalCancel}}) {
        SCOPED_TRACE(c.key);
        open();
        surface().setFocus();
        // The result is set to 0 beforehand, so that the code found afterwards must come from the
        // key.
        dialog->setResult(0);
        press(c.key);
        EXPECT_EQ(dialog->result(), c.result);
        core::TSimpleMolecule drawn;
        // An empty drawing still gives bytes that can be read, holding a molecule with no atoms,
        // after OK as well as after Cancel.
        drawn.SetStructure(dialog->Molecule());
        EXPECT_EQ(drawn.nAtoms(), 0u);
        EXPECT_FALSE(std::filesystem::exists(root / "program" / "autosave.tpl")) << "nothing drawn, nothing saved";
    }
}

TEST_F(EditorDialogTest, StructureEditingArmsNothingAndHidesTheQueryTab) {
    open();
    editor().SelectCommand(command::DrawCycle, "Cycle size: ", nullptr, 0, 5, "5");
    // open() has already set the edit type to false. Setting the same value again must not reset
    // the command armed in between.
    dialog->SetIsQuery(false);
    EXPECT_EQ(editor().commands().selection().CommandNo, command::DrawCycle) << "the edit type did not change";
    EXPECT_FALSE(editor().ChemistryPage->isTabVisible(static_cast<int>(Page::Query)));
    EXPECT_TRUE(editor().PanelEdit->isVisible());
    EXPECT_FALSE(editor().PanelMultidata->isVisible());
}

// The flag travels with the structure: the Chiral box is the user's say over it, the Variant and
// the texts carry it, and a text that cannot be read changes nothing.
TEST_F(EditorDialogTest, ChiralFlagThroughTheVariantAndTheTexts) {
    open();
    // The fifth field of the molfile's counts line is the chiral flag, here 1. Loading ticks the
    // box but does not count as a change by the user.
    editor().Set_Structure_MOL(kChiralMolfile);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(editor().CheckBoxChiral->isChecked());
    EXPECT_FALSE(editor().Get_Modified());
    EXPECT_EQ(mol().nAtoms(), 5u);

    const std::vector<std::byte> chiral = dialog->Molecule();
    // click() acts as the user's own click would. The bytes taken just before still carry the
    // flag, and those taken afterwards must not.
    editor().CheckBoxChiral->click();  // the user unticks the box
    core::TSimpleMolecule read;
    read.SetStructure(dialog->Molecule());
    EXPECT_EQ(read.Chiral(), 0) << "the box is applied";

    // Bringing back the earlier bytes replaces the user's choice: the incoming flag sets the box
    // again, and the structure counts as unmodified.
    dialog->SetMolecule(chiral);
    EXPECT_TRUE(editor().CheckBoxChiral->isChecked()) << "the box shows the flag that came in";
    EXPECT_FALSE(dialog->Modified());
    read.SetStructure(dialog->Molecule());
    EXPECT_EQ(read.Chiral(), 1);
    EXPECT_EQ(read.nAtoms(), 5u);

    // A text none can read: message, and box, flag and molecule as they were.
    for (auto set : {&TStructureEditorForm::Set_Structure_MOL, &TStructureEditorForm::Set_Structure_JCAMP,
                     &TStructureEditorForm::Set_Structure_SMD, &TStructureEditorForm::Set_Structure_HIN})
        (editor().*set)("no structure here");
    // The comparison covers every message since the test began, so it also proves that the steps
    // before the four failed reads were silent.
    EXPECT_EQ(
        prompter.texts(),
        (std::vector<std::string>{"Illegal MOL (Molecular Design Limited inc.) structure", "Illegal JCAMP structure",
                                  "Illegal SMD (Standard Molecular Data) structure", "Illegal HIN (HyperCube inc.) structure"}));
    EXPECT_TRUE(editor().CheckBoxChiral->isChecked());
    EXPECT_FALSE(editor().Get_Modified());
    EXPECT_EQ(mol().nAtoms(), 5u);

    // Each text written is read back to the same structure.
    const std::string hin = editor().Get_Structure_HIN();
    // The HIN text was taken before this step, so the last read depends on that text and not on
    // what the MOL text brought back.
    editor().Set_Structure_MOL(editor().Get_Structure_MOL());
    editor().Set_Structure_HIN(hin);
    EXPECT_EQ(mol().nAtoms(), 5u);
    // No picture for hosts; asking brings the search indices up to date.
    const auto screens = [&] {
        std::uint64_t bits = 0;
        for (int k = 1; k <= 5; ++k) bits += mol().GetScreens(k);
        return bits;
    };
    // The five words are zeroed first, so a sum other than 0 afterwards can come only from the
    // call that returns no picture.
    for (int k = 1; k <= 5; ++k) mol().SetScreens(k, 0);
    EXPECT_EQ(editor().Get_Structure_WMF(), nullptr);
    EXPECT_NE(screens(), 0u);
}

TEST_F(EditorDialogTest, CopyKeepsTheStructureFormatsBesideTheText) {
    open();
    editor().Set_Structure_MOL(kChiralMolfile);
    // The clipboard is emptied first, so that the formats found below must come from this copy.
    QApplication::clipboard()->clear();
    editor().CopyToClipboard(tfMolfile);
    const QMimeData* entry = QApplication::clipboard()->mimeData();
    ASSERT_NE(entry, nullptr);
    // Although a molfile was asked for, the entry carries the structure's own binary format as
    // well as the text.
    EXPECT_TRUE(entry->hasFormat(exchange::forms::kConnectionMatrixMimeType));
    EXPECT_TRUE(entry->text().contains("M  END"));

    // Text of a format the clipboard does not know as a structure still pastes.
    QApplication::clipboard()->setText(QString::fromStdString(editor().Get_Structure_HIN()));
    // The editor is emptied, which the next line checks, so the five atoms after pasting must come
    // from the clipboard. It now holds the HIN text alone, since setText replaces every format.
    dialog->ClearNotifications();
    EXPECT_EQ(mol().nAtoms(), 0u);
    editor().PasteFromClipboard();
    EXPECT_EQ(mol().nAtoms(), 5u);
    // Text that is no structure gives a message and leaves the five atoms pasted before in place.
    QApplication::clipboard()->setText("nothing chemical");
    editor().PasteFromClipboard();
    EXPECT_EQ(prompter.texts().back(), "Chemical structure is absent at clipboard");
    EXPECT_EQ(mol().nAtoms(), 5u);
}

TEST_F(EditorDialogTest, NewButtonAndRecordsFollowTheHandlers) {
    open();
    int asked = 0;
    // Setting a handler shows the New button and setting null hides it. The handler is given the
    // dialog as sender, not the editor inside it.
    dialog->SetOnNewClick([&](QWidget* sender, bool&) {
        EXPECT_EQ(sender, dialog.get());
        ++asked;
    });
    EXPECT_TRUE(editor().BitNew->isVisible());
    editor().BitNew->click();
    EXPECT_EQ(asked, 1);
    dialog->SetOnNewClick(nullptr);
    EXPECT_FALSE(editor().BitNew->isVisible());

    // The arguments are the number of records, the current one and the handler. Here the record
    // box runs up to 4 and stands on 2.
    dialog->SetDBCommunication(4, 2, [](QWidget*, int, bool&) {});
    EXPECT_TRUE(editor().PanelMultidata->isVisible());
    EXPECT_EQ(editor().rxSpinRecord->maximum(), 4);
    EXPECT_EQ(editor().rxSpinRecord->value(), 2);
    // Without a handler the numbers passed along are ignored: count and current record both become
    // 0 and the panel is hidden.
    dialog->SetDBCommunication(4, 2, nullptr);
    EXPECT_EQ(editor().Get_DataCount(), 0);
    EXPECT_EQ(editor().Get_CurrentRecord(), 0);
    EXPECT_FALSE(editor().PanelMultidata->isVisible());
}

// Page Down steps one record whichever way it comes: from the record box itself (the editor's own
// key handling) or to the dialog with the focus outside the editor (passed on by the dialog).
TEST_F(EditorDialogTest, AKeyReachesTheEditorOnce) {
    open();
    std::vector<int> asked;
    dialog->SetDBCommunication(5, 1, [&](QWidget* sender, int record, bool&) {
        EXPECT_EQ(sender, dialog.get());
        asked.push_back(record);
    });
    editor().rxSpinRecord->setFocus();
    QTest::keyClick(editor().rxSpinRecord, Qt::Key_PageDown);
    // Starting at record 1 of 5, one step asks for record 2. If the editor and the dialog both
    // acted on the key, a second request would follow.
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(editor().Get_CurrentRecord(), 2);

    dialog->setFocus();
    // The focus is on the dialog itself, so the ring command can be armed only if the dialog
    // passes the key on. It must not cause another record request.
    QTest::keyClick(dialog.get(), Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(editor().commands().selection().CommandNo, command::DrawCycle);
    EXPECT_EQ(asked, std::vector<int>{2});
}

TEST_F(EditorDialogTest, NardoIniShowsTheFormulaAndTheChiralBox) {
    struct Case {
        const char* file;
        bool formula, chiral;
    };
    // The settings are independent, and without a file both are off. The third case writes the
    // section name in lower case, which must be found all the same.
    const Case cases[] = {
        {nullptr, false, false},
        {"[Options]\nVisibleFormula=1\n", true, false},
        {"[options]\nVisibleChiral=1\nVisibleFormula=0\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // The file of the previous case is removed, so that the case without one really starts
        // without it. Each pass opens a new dialog to have the file read again.
        std::filesystem::remove(root / "program" / "NARDO.INI");
        if (c.file) writeFile(root / "program" / "NARDO.INI", c.file);
        open();
        EXPECT_EQ(dialog->InfoVisible(), c.formula);
        EXPECT_EQ(editor().CheckBoxChiral->isVisible(), c.chiral);
    }
}

TEST_F(EditorDialogTest, PlacementNeedsAllFourValuesAndStaysOnScreen) {
    open();
    // No placement is stored yet, so this is the size the dialog has by itself, the one it must
    // fall back to.
    const QSize design = dialog->size();
    // A closing dialog writes its own placement. It has to go before the test's file is written,
    // or it would overwrite the three values.
    dialog.reset();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    storePlacement("LEFT=10\nTOP=20\nWIDTH=600\n");
    open();
    EXPECT_EQ(dialog->size(), design) << "three values are not a placement";

    storePlacement("LEFT=10\nTOP=20\nWIDTH=600\nHEIGHT=400\n");
    open();
    EXPECT_EQ(dialog->pos(), QPoint(10, 20));
    EXPECT_EQ(dialog->size(), QSize(600, 400));
    dialog->move(30, 40);
    // Closing stores the moved position together with the unchanged size, which the fresh store
    // below reads back.
    dialog.reset();
    const platform::SettingsStore written(kDialogSettingsKey);
    EXPECT_EQ(readDialogPlacement(written), (ScreenRect{30, 40, 600, 400}));

    storePlacement("LEFT=50000\nTOP=-9000\nWIDTH=600\nHEIGHT=400\n");
    open();
    // QRect::right() is the last column inside the rectangle, so the edge is right() + 1. A left
    // of 50000 becomes that edge minus the width of 600, and a top of -9000 becomes the screen's
    // top.
    EXPECT_EQ(dialog->pos(), QPoint(screen.right() + 1 - 600, screen.top())) << "off every screen: moved onto one";
    EXPECT_EQ(dialog->size(), QSize(600, 400));
}

TEST(KeptOnScreen, MovesAndShrinksIntoTheAreaItOverlapsMost) {
    const ScreenRect areas[] = {{0, 0, 1000, 800}, {1000, 0, 800, 600}};
    struct Case {
        const char* name;
        ScreenRect placement, kept;
    };
    // A placement is shifted before it is shrunk. At x = 1700 with width 500 it would end at 2200,
    // but the second area ends at 1800, so x becomes 1300. A height of 900 does not fit into 600,
    // so the top goes to 0 and the height is cut. With no overlap at all, the first area is taken.
    const Case cases[] = {
        {"inside", {100, 100, 500, 400}, {100, 100, 500, 400}},
        {"right edge of the second", {1700, 100, 500, 400}, {1300, 100, 500, 400}},
        {"off every screen", {-5000, -5000, 500, 400}, {0, 0, 500, 400}},
        {"taller than its screen", {1100, 100, 500, 900}, {1100, 0, 500, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptOnScreen(c.placement, areas), c.kept);
    }
}

}  // namespace
}  // namespace editor::forms
