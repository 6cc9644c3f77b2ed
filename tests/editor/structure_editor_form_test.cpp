// The editor window driven by QTest: its settings, the commands its menu items and keys arm, the
// snapshots its own commands take, the autosaved structure, named templates and structure lists.
#include "editor/forms/structure_editor_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/chem_codes.h"
#include "editor/command_registry.h"
#include "editor/commands.h"
#include "editor/fast_templates.h"
#include "editor/forms/choice_dialogs.h"
#include "editor/forms/template_dialog.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/structure_open_dialog.h"
#include "exchange/test_hooks.h"
#include "exchange/version_info.h"
#include "platform/settings_store.h"
#include "platform/stream.h"
#include "platform/string_table.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_window_fixture.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

namespace strings = platform::strings;

using platform::text;

// The code applies to the first atom only and the rest are carbons, so chain(3) is propane and
// chain(2, 8) is an oxygen followed by a carbon, the methanol of the list test.
std::unique_ptr<core::TSimpleMolecule> chain(int atoms, int firstCode = 6) { return testing::chainMolecule(atoms, firstCode); }

// Binary mode keeps each byte as given, since text mode could alter a byte that happens to be a
// newline. The temporary stream closes at the end of the statement, so the file is complete when
// an editor opens it.
void writeBytes(const std::filesystem::path& file, const std::vector<std::byte>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(EditorWindowTest, OpensWithDefaultsArmsCarbonAndWritesEverySettingWhenClosed) {
    open();
    EXPECT_EQ(current().CommandNo, command::AtomC);
    EXPECT_EQ(window->commandLines(), (QStringList{"Atom: ", "C"}));
    EXPECT_EQ(window->HelpFile(), (folder / "str.hlp").string());
    EXPECT_TRUE(window->speedBarButtons().empty());
    EXPECT_EQ(window->ChemistryPage->currentIndex(), static_cast<int>(Page::Edit));
    EXPECT_FALSE(window->paletteButton(command::GlossaryTemplates)->isVisible());
    EXPECT_FALSE(window->paletteButton(command::SpeedEditUndoAction)->isEnabled()) << "nothing to undo";
    EXPECT_FALSE(window->paletteButton(command::Ring)->isEnabled()) << "no VEXIL.TPL";
    EXPECT_FALSE(window->paletteButton(command::GlossaryTemplates)->isEnabled()) << "no glossary library";
    draw(6);
    window->StructureWindow1->RescaleStructure();
    platform::qt::testing::screenshot(*parent, "editor_window");
    // Destroying the window is what writes the settings, so the store is read only afterwards. A
    // setting counts as written when its key exists, whatever its value.
    window.reset();
    const platform::SettingsStore stored = settings();
    for (const auto& [section, name] : std::vector<std::pair<const char*, const char*>>{{"CUSTOM", "NTemplates"},
                                                                                        {"FONT", "Name"},
                                                                                        {"COLORS", "UnknownStereo"},
                                                                                        {"DISPLAY", "HydrogenShow"},
                                                                                        {"OPERATE", "FlipElsewhere"},
                                                                                        {"SEARCH", "StereoSearch"},
                                                                                        {"METAFILE", "LineWidth"},
                                                                                        {"SPEEDBUTTONS", "Number"}})
        EXPECT_TRUE(stored.readValue(section, name)) << section << " " << name;
    // The window does have a help file name, built from its folder, but a name that came from this
    // default is not written back.
    EXPECT_FALSE(stored.readValue("HELP", "FileName"));
}

TEST_F(EditorWindowTest, SpeedBarTakesCommandsWithButtonsAndCustomAtomsOutsideTheTableAreDropped) {
    // One entry of each list is to be dropped: button 803 and atom 203. The counts written at
    // closing must then shrink with the lists, from 4 buttons to 3 and from 2 atoms to 1, or the
    // next reading would look for entries that are gone.
    std::string text =
        "[SPEEDBUTTONS]\nNumber=4\nButton1=614\nButton2=803\nButton3=799\nButton4=-5\n"
        "[CUSTOM]\nNAtoms=2\nAtom1=5\nAtom2=203\n";
    writeSettings(text);
    open();
    const auto buttons = window->speedBarButtons();
    ASSERT_EQ(buttons.size(), 3u) << "803 has no control";
    EXPECT_EQ(buttons[0]->Tag, command::AtomC);
    EXPECT_EQ(buttons[1]->Tag, command::GlossaryTemplates);
    // A button whose command is unavailable still keeps its place on the speed bar; it is only
    // disabled. That differs from 803, which is left out because no control exists for it.
    EXPECT_FALSE(buttons[1]->isEnabled()) << "the glossary is not bound";
    EXPECT_EQ(buttons[2]->Tag, -5);

    buttons[0]->click();
    EXPECT_EQ(current().CommandNo, command::AtomC);
    window.reset();
    const platform::SettingsStore stored = settings();
    EXPECT_EQ(stored.readInteger("CUSTOM", "NAtoms", -1), 1);
    EXPECT_EQ(stored.readInteger("CUSTOM", "Atom1", -1), 5);
    EXPECT_FALSE(stored.readValue("CUSTOM", "Atom2"));
    EXPECT_EQ(stored.readInteger("SPEEDBUTTONS", "Number", -1), 3);
}

TEST_F(EditorWindowTest, TheCisTransMenuItemArmsTheCisTransQuery) {
    open();
    draw(3);
    window->menuItem("CisTrans1")->trigger();
    EXPECT_EQ(current().CommandNo, command::BondCisTrans);
    // The transfer number carries which bond query was chosen, so it is checked beside the command
    // number; the second menu item below is told from this one by that number.
    EXPECT_EQ(current().TransferNumber, parameter::CisTransBond);
    EXPECT_EQ(window->commandLines().value(1), "Cis/trans");
    window->menuItem("Chain2")->trigger();
    EXPECT_EQ(current().TransferNumber, parameter::ChainBond);
}

TEST_F(EditorWindowTest, KeysArmCommandsThroughButtonsAndAccelerators) {
    open();
    draw(3);
    // The digit pressed with Ctrl is the ring size and goes straight into TransferNumber, so no
    // number dialog comes up. The plain digit 2 at the end of this test arms the double bond
    // instead.
    press(Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(current().CommandNo, command::DrawCycle);
    EXPECT_EQ(current().TransferNumber, 7);
    EXPECT_EQ(window->commandLines(), (QStringList{"Cycle size: ", "7"}));

    // The second press finds the command already armed and must leave it so: the same command, the
    // same atomic number 5 for boron and the same status text, with no toggling off.
    for (int time = 0; time < 2; ++time) {
        press(Qt::Key_B);
        EXPECT_EQ(current().CommandNo, command::AtomPeriodic);
        EXPECT_EQ(current().TransferNumber, 5);
        EXPECT_EQ(window->commandLines(), (QStringList{"Atom: ", "B"}));
    }
    // Nitrogen has a command of its own, so unlike boron it does not go through AtomPeriodic with
    // an atomic number.
    press(Qt::Key_N);
    EXPECT_EQ(current().CommandNo, command::AtomN);
    press(Qt::Key_ParenRight, Qt::ShiftModifier);
    EXPECT_EQ(current().CommandNo, command::AttributesValence);
    EXPECT_EQ(current().TransferNumber, 0);
    press(Qt::Key_2);
    EXPECT_EQ(current().CommandNo, command::BondDouble);
}

// A molfile of one atom, the file an editor is attached to.
std::filesystem::path attachedMolfile(const std::filesystem::path& folder) {
    // One atom is fewer than any test draws before saving, so the count in the file tells whether
    // a save took place: 1 means untouched, 3 or 4 means overwritten.
    const std::filesystem::path file = folder / "attached.mol";
    std::ofstream(file) << "attached\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                           "    0.0000    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";
    return file;
}

// The atom count of the molfile's counts line.
int molfileAtoms(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // The first three lines are the molfile's header; after the fourth read, line holds the counts
    // line.
    for (int k = 0; k < 4; ++k) std::getline(in, line);
    // The atom count stands in the first three columns, right-aligned, and stoi skips the blanks
    // before it. On a missing or empty file stoi throws, which fails the test instead of returning
    // a misleading 0.
    return std::stoi(line.substr(0, 3));
}

// Open with a molfile the reader refuses: the user is told the file and the reader's line and
// cause, and the drawing stays; a molfile read past a bond it dropped is shown, and the drop is said.
TEST_F(EditorWindowTest, OpenSaysWhyAFileWasRefusedAndWhatTheReaderChanged) {
    const auto molfile = [&](const char* name, const char* x, const char* bondType) {
        const std::filesystem::path file = root / name;
        std::ofstream(file) << "test\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                            << x << "    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            << "    1.5000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            << "  1  2" << bondType << "  0\nM  END\n";
        return file;
    };
    struct Case {
        const char* name;
        std::filesystem::path file;
        MessageKind kind;
        std::vector<std::string> says;
        std::uint32_t atoms;  // in the drawing afterwards
    };
    // The drawing holds 4 atoms before each reading and the file has 2, so 4 afterwards means the
    // drawing was left alone and 2 means the file replaced it.
    const Case cases[] = {
        {"letters in a coordinate",
         molfile("refused.mol", "    1.x000", "  1"),
         MessageKind::Error,
         {"Bad format of file: " + (root / "refused.mol").string() + "\n", "line 5", "1.x000"},
         4},
        {"a bond of type 10",
         molfile("changed.mol", "    0.0000", " 10"),
         MessageKind::Warning,
         {(root / "changed.mol").string() + " was read, with these changes:", "line 7", "type 10"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        draw(4);
        // The runner answers in place of a user: it picks the filter and the file in the open
        // dialog and accepts. Another kind of dialog is rejected, so it cannot be mistaken for a
        // choice of file.
        platform::qt::setModalRunner([&](QDialog& dialog) {
            auto* files = dynamic_cast<exchange::forms::TStructureOpenDialog*>(&dialog);
            if (files == nullptr) return int(QDialog::Rejected);
            files->SetFilterIndex(2);
            files->currentChanged(QString::fromStdString(c.file.string()));
            return int(QDialog::Accepted);
        });
        // Messages from opening the window or from the round before must not count towards the
        // single one expected here.
        prompter.messages.clear();
        QTest::mouseClick(window->paletteButton(command::SpeedFileOpen), Qt::LeftButton);
        // The runner is shared by the whole process and refers to this round's locals, so it is
        // removed before the first ASSERT, which may leave the test early.
        platform::qt::setModalRunner({});
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(prompter.messages[0].first, c.kind);
        const std::string& message = prompter.messages[0].second;
        for (const std::string& part : c.says) EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
        EXPECT_EQ(mol().nAtoms(), c.atoms);
        window.reset();
        parent.reset();
    }
}

TEST_F(EditorWindowTest, CtrlSAndCtrlCRunOneCommandEach) {
    open();
    const std::filesystem::path file = attachedMolfile(root);
    // The file is attached before drawing because attaching brings in the file's own structure,
    // which would replace atoms drawn earlier.
    window->Set_FileName(file.string());
    draw(3);
    // The modified mark is set by hand and the command states are refreshed after it, so that the
    // key meets a Save command that knows of the change.
    window->StructureWindow1->SetIsModified(true);
    window->UpdateCommandStates();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(molfileAtoms(file), 3) << "saved into the attached file";
    EXPECT_EQ(current().CommandNo, command::AtomC) << "no template dialog armed or opened";
    // With the clipboard emptied first, valid structure data found afterwards can only come from
    // this Ctrl+C.
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(current().CommandNo, command::AtomC);
    EXPECT_TRUE(window->StructureWindow1->HasValidClipboardData());
}

// The host's edit type is the one the command model obeys: a viewer takes no click and saves nothing.
TEST_F(EditorWindowTest, AViewerTakesNoClicksAndSavesNothing) {
    open();
    const std::filesystem::path file = attachedMolfile(root);
    window->Set_FileName(file.string());
    draw(3);
    window->StructureWindow1->SetIsModified(true);
    window->Set_EditType(etNone);
    EXPECT_EQ(window->Get_EditType(), etNone);
    // The click names a place but no atom or bond, so it falls on empty space, where the armed
    // carbon command would add an atom if the edit type allowed it.
    window->commands().Click({.position = {300, 300}});
    EXPECT_EQ(mol().nAtoms(), 3u) << "no carbon drawn";
    // The command is chosen directly and not through its button, so the refusal has to come from
    // the command handling and not from a disabled control.
    window->SelectCommand(command::SpeedFileSave, "Save", nullptr, 0, 0, {});
    EXPECT_EQ(molfileAtoms(file), 1) << "not saved";

    // The same click and the same save are repeated with only the edit type changed, which shows
    // that the type alone made the difference: 3 atoms become 4, and 4 reach the file.
    window->Set_EditType(etInplaceStructure);
    window->commands().Click({.position = {300, 300}});
    EXPECT_EQ(mol().nAtoms(), 4u);
    window->SelectCommand(command::SpeedFileSave, "Save", nullptr, 0, 0, {});
    EXPECT_EQ(molfileAtoms(file), 4);
}

// Every control is built for a command of the registry, and the registry's immediate commands are
// the ones that run when chosen instead of becoming the current command.
TEST_F(EditorWindowTest, ControlsAreTheRegistrysCommandsAndImmediateOnesAreNeverArmed) {
    open();
    for (const CommandControl& c : commandControls()) {
        const CommandInfo* info = findCommand(c.tag);
        ASSERT_NE(info, nullptr) << c.tag;
        ASSERT_NE(window->paletteButton(c.tag), nullptr) << info->name;
        // The control's object name is the registry's name for the command, so renaming a command
        // in one place only breaks this match.
        EXPECT_EQ(window->paletteButton(c.tag)->objectName(), info->name);
    }
    QTimer closeMessageBoxes;  // checking the syntax says its finding in a box
    closeMessageBoxes.callOnTimeout([] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    // The timer repeats because the loop below may raise more than one box. A modal box runs its
    // own event loop, and the timer fires inside it; without that SelectCommand would never
    // return.
    closeMessageBoxes.start(20);
    for (const CommandInfo& c : commandRegistry()) {
        if (!c.immediate) continue;
        window->SelectCommand(c.number, c.name, nullptr, 0, 0, {});
        EXPECT_EQ(current().CommandNo, command::AtomC) << c.name;
    }
}

TEST_F(EditorWindowTest, NumpadPlusOnAnEmptyStructureArmsNoChargeCommand) {
    open();
    // The charge command needs an atom to act on, so with an empty drawing the key leaves carbon
    // armed, and the same key works once two atoms exist.
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(current().CommandNo, command::AtomC);
    draw(2);
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(current().CommandNo, command::AttributesChargePlus);
}

TEST_F(EditorWindowTest, FastTemplatesArmTheTemplateCommandByTheirKey) {
    {
        // The index object ends with this block, before the window opens, so the window must find
        // the entry in the file FTempl.tdb.
        TFastTemplates index(folder / "FTempl.tdb");
        index.load();
        auto propane = chain(3);
        // The key joins a flag with the letter's code, here 0x4000 | 0x51 = 0x4051, and is the one
        // Ctrl+Q looks up below. The 2 given with the molecule comes back as CHA2 when the
        // template is armed.
        ASSERT_EQ(index.add(static_cast<std::int16_t>(0x4000 | 'Q'), *propane, 2, 0), TFastTemplates::AddResult::Added);
    }
    open();
    EXPECT_TRUE(window->paletteButton(command::SpeedFastTemplates)->isEnabled()) << "the index has entries";
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(current().CommandNo, command::Ring);
    EXPECT_EQ(current().CHA2, 2);
    EXPECT_EQ(current().TempMol->nAtoms(), 3u);
    EXPECT_EQ(window->commandLines().value(0), "Fast templates");
}

TEST_F(EditorWindowTest, TheRingButtonAsksTheSizeInTheNumberDialog) {
    open();
    // The answer is queued before the click because the click does not return until the dialog
    // closes. The zero timer fires in the dialog's own event loop, when the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TNumberDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->NumberText->setText("8");
        dialog->BitOK->click();
    });
    window->paletteButton(command::DrawCycle)->click();
    EXPECT_EQ(current().CommandNo, command::DrawCycle);
    EXPECT_EQ(current().TransferNumber, 8);
    EXPECT_EQ(window->commandLines(), (QStringList{"Cycle size: ", "8"}));
    EXPECT_TRUE(TStructureEditorForm::keyboardEnabled()) << "keys handled again after the dialog";
}

TEST_F(EditorWindowTest, TheAboutBoxNamesTheProgramWithItsVersionAndNotice) {
    exchange::VersionResource version = exchange::ownVersionResource("Quorvex", "Structure search", "quorvex");
    version.strings["ProductName"] = "Quorvex suite";  // the box names the program, not the product
    // While this resource is set the window takes its texts from it, which lets the test compare
    // them with known values. Passing null ends that.
    exchange::ReadOwnVersionInfo(&version);
    open();
    exchange::ReadOwnVersionInfo(nullptr);  // the window took its texts when it was made
    const std::string fileVersion = version.strings.at("FileVersion");
    EXPECT_EQ(window->AboutBoxDlg1.ProductName, "Quorvex");
    EXPECT_EQ(window->AboutBoxDlg1.Version.toStdString(), fileVersion);
    EXPECT_EQ(window->AboutBoxDlg1.Comments, "Structure search");
    EXPECT_TRUE(window->AboutBoxDlg1.Copyright.startsWith("Copyright "));

    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto* box = dynamic_cast<TAboutBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The texts are copied while the box is open, because the box is not there to ask once
        // trigger returns.
        shown = {box->windowTitle(), box->ProductName->text(), box->Version->text(), box->Copyright->text()};
        platform::qt::testing::screenshot(*box, "editor_about_box");
        box->BitBtn1->click();
    });
    window->menuItem("About1")->trigger();
    // Four texts also prove that the queued answer ran and found the box; without this check the
    // indexing below could go past the end of an empty list.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], "About Quorvex");
    EXPECT_EQ(shown[1], "Quorvex");
    EXPECT_EQ(shown[2].toStdString(), fileVersion);
    EXPECT_EQ(shown[3], window->AboutBoxDlg1.Copyright);
}

TEST_F(EditorWindowTest, TheBracketsWindowForgetsItsBracketWhenTheMoleculeChanges) {
    open();
    draw(3);
    window->paletteButton(command::ShortSpeedRandom)->click();
    EXPECT_TRUE(window->bracketsWindow()->isVisible());
    // Two clicks make one bracket: the first atom starts it and the third ends it. Brackets count
    // from 1, and a current bracket of 0 means that none is being edited.
    window->commands().Click({.atom = 1});
    window->commands().Click({.atom = 3});
    ASSERT_EQ(mol().brackets().MaxIndex(), 1u);
    EXPECT_EQ(window->bracketsWindow()->CurrentBracket(), 1);
    window->paletteButton(command::SpeedEditUndoAction)->click();
    EXPECT_EQ(mol().brackets().MaxIndex(), 0u);
    EXPECT_EQ(window->bracketsWindow()->CurrentBracket(), 0) << "the undone bracket is no longer edited";
    // Arming another command hides the brackets window, so it is visible only while its own
    // command is in use.
    window->paletteButton(command::AtomC)->click();
    EXPECT_FALSE(window->bracketsWindow()->isVisible());
}

TEST_F(EditorWindowTest, NewTakesASnapshotAndUndoBringsTheDrawingBack) {
    open();
    draw(4);
    window->paletteButton(command::SpeedFileNew)->click();
    EXPECT_EQ(mol().nAtoms(), 0u);
    ASSERT_TRUE(window->paletteButton(command::SpeedEditUndoAction)->isEnabled());
    window->paletteButton(command::SpeedEditUndoAction)->click();
    EXPECT_EQ(mol().nAtoms(), 4u);
    // Redo must restore the emptied drawing and still leave the four atoms available to the next
    // undo, so the last step checks that redo does not use up the snapshot.
    window->paletteButton(command::SpeedEditRedo)->click();
    EXPECT_EQ(mol().nAtoms(), 0u);
    window->paletteButton(command::SpeedEditUndoAction)->click();
    EXPECT_EQ(mol().nAtoms(), 4u) << "undo, redo, undo";
}

TEST_F(EditorWindowTest, AutosaveIsWrittenAtOkAndReloadedWithF4OnlyWhenItReads) {
    open();
    press(Qt::Key_F4);
    ASSERT_EQ(prompter.messages.size(), 1u) << "no autosave yet: the reader's error";
    EXPECT_EQ(mol().nAtoms(), 0u);

    draw(3);
    bool confirmed = false;
    window->OnOKClick = [&](QWidget*) { confirmed = true; };
    window->BitOK->click();
    EXPECT_TRUE(confirmed);
    ASSERT_TRUE(std::filesystem::exists(folder / kAutosaveFile));
    // The drawing is made to differ from the autosave, 5 atoms against 3, so that a reload shows
    // in the atom count.
    draw(5);
    press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(mol().nAtoms(), 5u) << "Ctrl+F4 is no reload";
    press(Qt::Key_F4);
    EXPECT_EQ(mol().nAtoms(), 3u);
    window->commands().UndoLastAction();
    EXPECT_EQ(mol().nAtoms(), 5u) << "the reload took a snapshot";

    std::ofstream(folder / kAutosaveFile, std::ios::trunc) << "\x02";
    press(Qt::Key_F4);
    EXPECT_EQ(mol().nAtoms(), 5u) << "a damaged autosave leaves the drawing";
    // The total is one message for the missing file and one for the damaged one; neither the good
    // reload nor Ctrl+F4 added any.
    EXPECT_EQ(prompter.messages.size(), 2u);
}

TEST_F(EditorWindowTest, NamedTemplatesStandInTheMenuLastFirstAfterTheSets) {
    std::vector<NamedStructure> entries;
    entries.push_back({"A", chain(1)});
    entries.push_back({"B", chain(2)});
    entries.push_back({"C", chain(3)});
    std::vector<std::byte> bytes = writeNamedTemplates(entries);
    // These five bytes begin a fourth entry that breaks off. The three entries before it must
    // still load, and the file is reported as damaged once.
    bytes.insert(bytes.end(), {std::byte{9}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{'D'}});
    writeBytes(folder / "TEMPL1.BIN", bytes);
    open();
    ASSERT_EQ(window->namedTemplates().size(), 3u);
    EXPECT_EQ(window->damagedFiles().size(), 1u) << "the torn last entry";
    const QList<QAction*> items = window->popupMenu(Popup::Templates)->actions();
    ASSERT_GE(items.size(), 8);
    // The fixed items end at index 4, so the named templates take 5, 6 and 7 in reverse of their
    // order in the file.
    EXPECT_EQ(items[4]->objectName(), "Groups1");
    EXPECT_EQ(items[5]->text(), "C");
    EXPECT_EQ(items[6]->text(), "B");
    EXPECT_EQ(items[7]->text(), "A");
    draw(1);
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TTemplateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Title(), "B");
        EXPECT_EQ(dialog->displayMolecule().nAtoms(), 2u);
        dialog->done(kModalOk);
    });
    // Index 6 is template B, so the dialog must show that name and two atoms. Accepting it arms
    // the template command with a molecule of the same two atoms.
    items[6]->trigger();
    EXPECT_EQ(current().CommandNo, command::Ring);
    EXPECT_EQ(current().TempMol->nAtoms(), 2u);
}

TEST_F(EditorWindowTest, TemplateFilesStandLeftOfAddAndCustomTemplatesRightInTheirStoredOrder) {
    const auto saved = [](int atoms) {
        platform::MemoryStream stream;
        chain(atoms)->SaveToStream(stream);
        return std::vector<std::byte>(stream.data().begin(), stream.data().end());
    };
    writeBytes(folder / "ring.ttp", saved(2));
    writeBytes(root / "butane.str", saved(4));
    writeBytes(root / "propane.str", saved(3));
    // The stored order, propane before butane, is the opposite of the alphabetical one, so a
    // window that sorted the templates would write them back swapped and fail below.
    writeSettings("[CUSTOM]\nNTemplates=2\nTemplate1=" + (root / "propane.str").string() +
                  "\nTemplate2=" + (root / "butane.str").string() + "\nNAtoms=1\nAtom1=5\n");
    open();
    window->ChemistryPage->setCurrentIndex(static_cast<int>(Page::Templates));
    std::vector<std::string> custom;
    const auto buttons = window->page(Page::Templates)->findChildren<TShortSpeedButton*>();
    for (const TShortSpeedButton* b : buttons)
        if (b->Tag == command::CustomTemplate) {
            // Both kinds of button carry the same tag, so the file name in the hint tells them
            // apart. For a custom template the part of the hint before the bar is its path.
            const bool file = b->Hint.find("ring.ttp") != std::string::npos;
            EXPECT_EQ(b->x() < window->AddTemplate->x(), file) << b->Hint;
            if (!file) custom.push_back(b->Hint.substr(0, b->Hint.find('|')));
        }
    EXPECT_EQ(custom.size(), 2u);
    platform::qt::testing::screenshot(*parent, "editor_window_templates");

    window.reset();
    const platform::SettingsStore stored = settings();
    EXPECT_EQ(stored.readString("CUSTOM", "Template1", ""), (root / "propane.str").string());
    EXPECT_EQ(stored.readString("CUSTOM", "Template2", ""), (root / "butane.str").string());
    EXPECT_EQ(stored.readInteger("CUSTOM", "NTemplates", -1), 2) << "the template file is not a custom template";
}

TEST_F(EditorWindowTest, StructureListsBecomeButtonsWhoseEntriesReplaceTheDrawingUndoably) {
    std::vector<NamedStructure> entries;
    entries.push_back({"methanol", chain(2, 8)});
    entries.push_back({"propane", chain(3)});
    writeBytes(folder / "solvents.ctl", writeStructureList(entries));
    std::vector<std::byte> damaged = writeStructureList(entries);
    // Losing three bytes breaks only the second entry, so the list keeps its first entry and its
    // menu has one item.
    damaged.resize(damaged.size() - 3);
    writeBytes(folder / "torn.ctl", damaged);
    writeBytes(folder / "nonsense.ctl", {std::byte{0xFF}, std::byte{0xFF}, std::byte{1}});
    open();
    ASSERT_EQ(window->structureListMenus().size(), 3u) << "damaged lists do not stop the editor";
    EXPECT_EQ(window->damagedFiles().size(), 2u);
    // The menus follow the order of the file names: nonsense, solvents, torn. The unreadable list
    // still takes index 0, which puts solvents at 1.
    const QMenu* solvents = window->structureListMenus()[1];
    ASSERT_EQ(solvents->actions().size(), 2);
    EXPECT_EQ(solvents->actions()[1]->text(), "propane");
    EXPECT_EQ(window->structureListMenus()[2]->actions().size(), 1) << "torn.ctl keeps its whole first entry";

    draw(5);
    solvents->actions()[1]->trigger();
    EXPECT_EQ(mol().nAtoms(), 3u);
    // Choosing an entry also puts its name on the clipboard as text, replacing what was there.
    EXPECT_EQ(QApplication::clipboard()->text(), "propane");
    window->commands().UndoLastAction();
    EXPECT_EQ(mol().nAtoms(), 5u);
}

TEST_F(EditorWindowTest, EachNewWindowListsTheExchangeFormatsKeptInTheSettings) {
    exchange::InitExchangeFormats();
    platform::SettingsStore kept("Software\\Ostrelin\\Vexil");
    kept.writeInteger("EXCHANGEFORMATS", "Number", 1);
    kept.writeString("EXCHANGEFORMATS", "ChemFormat1", IMPORT_LIBRARY);
    // The settings are saved before the window opens because the window reads the list of formats
    // from the store.
    kept.save();
    open();
    ASSERT_EQ(exchange::ExchangeFormats().size(), 1u);
    EXPECT_EQ(exchange::ExchangeFormats().front().LibraryPath, IMPORT_LIBRARY);
    window.reset();
    // The list belongs to the process and not to a window, so a second window must rebuild it;
    // adding to it would give 2 entries here.
    open();
    EXPECT_EQ(exchange::ExchangeFormats().size(), 1u);
    exchange::FreeExchangeFormats();
}

// A record of an SD file, as another program wrote it: a molfile of one atom, then its data items.
std::string sdRecord(const std::string& name, const std::string& symbol, const std::string& item) {
    std::string atom = "    0.0000    0.0000    0.0000 " + symbol;
    // The three coordinates and a blank take 31 columns and the symbol field the next three, so a
    // one-letter symbol is padded to 34 to keep the numbers after it in their columns.
    atom.resize(34, ' ');
    return name + "\r\n  other program\r\n\r\n  1  0  0  0  0  0  0  0  0  0999 V2000\r\n" + atom +
           " 0  0  0  0  0  0  0  0  0  0  0  0\r\nM  END\r\n> <ID>\r\n" + item + "\r\n\r\n> <NOTE>\r\nkept\r\n\r\n$$$$\r\n";
}

std::string fileText(const std::filesystem::path& file) {
    // Binary reading keeps the carriage returns, which the byte-for-byte comparisons with the
    // records depend on.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(EditorWindowTest, ARecordSavedBackIntoItsSdFileKeepsItsNameAndDataItemsAndTheOtherRecords) {
    open();
    const std::filesystem::path file = root / "three.sdf";
    const std::string r1 = sdRecord("first", "N", "1"), r2 = sdRecord("second", "O", "2"), r3 = sdRecord("third", "S", "3");
    std::ofstream(file, std::ios::binary) << r1 << r2 << r3;
    window->Set_FileName(file.string());
    ASSERT_EQ(window->Get_DataCount(), 3);
    ASSERT_EQ(mol().nAtoms(), 1u);
    mol().atoms().SetPeriodicPosition(1, core::chem::kPhosphorus);
    window->Document().setModified(true);
    ASSERT_TRUE(window->SaveFile());
    std::string saved = fileText(file);
    ASSERT_TRUE(saved.ends_with(r2 + r3)) << saved;
    // The first record is what remains once the two untouched ones are cut off the end. Its length
    // is not assumed, since its molfile part is written anew.
    std::string first = saved.substr(0, saved.size() - r2.size() - r3.size());
    EXPECT_TRUE(first.starts_with("first\r\n")) << first;
    EXPECT_NE(first.find(" P "), std::string::npos) << first;
    EXPECT_TRUE(first.ends_with("M  END\r\n> <ID>\r\n1\r\n\r\n> <NOTE>\r\nkept\r\n\r\n$$$$\r\n")) << first;

    // Stepping on from an edited record saves it back with its own items, and the next record's
    // items are the ones its save keeps.
    window->rxSpinRecord->setValue(2);
    ASSERT_EQ(window->Get_CurrentRecord(), 2);
    mol().atoms().SetPeriodicPosition(1, core::chem::kSulfur);
    window->Document().setModified(true);
    // No save is called here: the step to record 3 itself must write the edited record 2. The file
    // then has the first record as saved before, record 2 with its own items and record 3
    // unchanged.
    window->rxSpinRecord->setValue(3);
    ASSERT_EQ(window->Get_CurrentRecord(), 3);
    saved = fileText(file);
    EXPECT_TRUE(saved.starts_with(first)) << saved;
    EXPECT_TRUE(saved.ends_with("M  END\r\n> <ID>\r\n2\r\n\r\n> <NOTE>\r\nkept\r\n\r\n$$$$\r\n" + r3)) << saved;
}

}  // namespace
}  // namespace editor::forms
