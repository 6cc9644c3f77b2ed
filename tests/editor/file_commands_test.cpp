// The editor's file and clipboard commands driven as a user drives them: an open or a save that
// fails is told and the editor keeps its drawing, a typed extension chooses the format it names, a
// template file "Add..." refuses says why, and a pasted structure takes the drawing's bond length.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/commands.h"
#include "exchange/exchange_formats.h"
#include "exchange/forms/structure_window.h"
#include "platform/qt/desktop.h"
#include "platform/scope_exit.h"
#include "platform/stream.h"
#include "platform/test_hooks.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_window_fixture.h"
#include "tests/support/system_conditions.h"

namespace editor::forms {
namespace {

// The file dialogs answer with the file (and, when given, the filter) the test chose; every
// message box is read and closed.
class FileCommandsTest : public EditorWindowTest {
public:
    void SetUp() override {
        EditorWindowTest::SetUp();
        platform::qt::setModalRunner([this](QDialog& dialog) {
            if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return static_cast<int>(QMessageBox::Ok);
            }
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            if (filter >= 0) files.selectNameFilter(files.nameFilters().at(filter));
            files.selectFile(QString::fromStdString(chosen));
            return static_cast<int>(QDialog::Accepted);
        });
    }
    void TearDown() override {
        platform::qt::setModalRunner({});
        EditorWindowTest::TearDown();
    }
    // Every error the user was told, in the window's own box or in a message box.
    std::string told() const {
        std::string all;
        for (const auto& [kind, text] : prompter.messages)
            if (kind == MessageKind::Error) all += text + "\n";
        for (const std::string& text : boxes) all += text + "\n";
        return all;
    }
    void clickCommand(std::uint16_t command) { QTest::mouseClick(window->paletteButton(command), Qt::LeftButton); }
    static std::string contents(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string chosen;
    int filter = -1;  // the dialog's filter is left as it comes
    std::vector<std::string> boxes;
};

// A molfile opened with the dialog left on "Templates (*.tpl)": the template reader refuses it,
// the user is told, and the editor, its drawing and its undo stay as they were.
TEST_F(FileCommandsTest, AnOpenThatFailsIsToldAndTheDrawingStays) {
    const std::filesystem::path molfile = root / "ethanol.mol";
    std::ofstream(molfile) << "ethanol\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                              "    0.0000    0.0000    0.0000 C   0  0\n"
                              "    1.3000    0.7500    0.0000 C   0  0\n"
                              "    2.6000    0.0000    0.0000 O   0  0\n"
                              "  1  2  1  0\n  2  3  1  0\nM  END\n";
    open();
    draw(4);
    ASSERT_FALSE(window->paletteButton(command::SpeedEditUndoAction)->isEnabled());
    chosen = molfile.string();
    filter = exchange::kTemplateFilterIndex - 1;
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_NE(told().find("ethanol.mol"), std::string::npos) << told();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(mol().nAtoms(), 4u) << "the drawing is kept";
    EXPECT_FALSE(window->paletteButton(command::SpeedEditUndoAction)->isEnabled()) << "nothing to undo";
    press(Qt::Key_2);
    EXPECT_EQ(current().CommandNo, command::BondDouble) << "the editor goes on taking keys";
}

// A molfile the user may not read, opened with the dialog on a structure format: the file is named
// with the system's reason, and the drawing stays.
TEST_F(FileCommandsTest, AnOpenOfAFileThatCannotBeReadSaysWhy) {
    const std::filesystem::path molfile = root / "secret.mol";
    std::ofstream(molfile) << "water\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                              "    0.0000    0.0000    0.0000 O   0  0\nM  END\n";
    open();
    draw(4);
    chosen = molfile.string();
    filter = exchange::kTemplateFilterIndex;  // the first structure format after the templates
    const platform::testing::UnreadableFile refusing(molfile);
    ASSERT_EQ(refusing.failure(), "");
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(told(), "Cannot open file \"" + molfile.string() + "\". Permission denied\n");
    EXPECT_EQ(mol().nAtoms(), 4u) << "the drawing is kept";
}

// A template file that reads replaces the empty drawing, and Undo takes it back.
TEST_F(FileCommandsTest, AnOpenedTemplateFileCanBeUndone) {
    const std::filesystem::path file = root / "chain.tpl";
    {
        exchange::forms::TStructureWindow source;
        source.Document().replace(*testing::chainMolecule(3));
        ASSERT_TRUE(source.SaveStructure(file.string(), core::TemplateFileTypeName()));
    }
    open();
    chosen = file.string();
    filter = exchange::kTemplateFilterIndex - 1;
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(told(), "");
    EXPECT_EQ(mol().nAtoms(), 3u);
    ASSERT_TRUE(window->paletteButton(command::SpeedEditUndoAction)->isEnabled());
    window->paletteButton(command::SpeedEditUndoAction)->click();
    EXPECT_EQ(mol().nAtoms(), 0u);
}

// Save as, and Save without a file attached, to a place that cannot be written: told, and the
// editor keeps the drawing unsaved.
TEST_F(FileCommandsTest, ASaveThatFailsIsToldAndTheDrawingStays) {
    struct Case {
        const char* name;
        std::function<void(FileCommandsTest&)> save;
    };
    const Case cases[] = {
        {"Save as", [](FileCommandsTest& t) { t.clickCommand(command::SpeedFileSaveAs); }},
        {"Save without a file", [](FileCommandsTest& t) { t.press(Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        draw(3);
        window->StructureWindow1->SetIsModified(true);
        prompter.messages.clear();
        boxes.clear();
        chosen = "/proc/x.mol";
        c.save(*this);
        // The file, and why the system refused it.
        EXPECT_NE(told().find("Can not save to file: /proc/x.mol\nNo such file or directory"), std::string::npos) << told();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(mol().nAtoms(), 3u);
        EXPECT_TRUE(window->Get_Modified()) << "nothing was saved";
        window.reset();
        parent.reset();
    }
}

// A save into the attached SD file that cannot be read back, by Save and by stepping on from an
// edited record: the file is named with the system's reason, as Save as names them, and the edited
// record stays.
TEST_F(FileCommandsTest, ASaveIntoTheAttachedFileSaysWhyItFailed) {
    struct Case {
        const char* name;
        std::function<void(FileCommandsTest&)> save;
    };
    const Case cases[] = {
        {"Save", [](FileCommandsTest& t) { t.press(Qt::Key_S, Qt::ControlModifier); }},
        {"the next record", [](FileCommandsTest& t) { t.window->rxSpinRecord->setValue(2); }},
    };
    const std::filesystem::path file = root / "two.sdf";
    const std::string record =
        "x\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 N   0  0\nM  END\n$$$$\n";
    std::ofstream(file) << record << record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        window->Set_FileName(file.string());
        ASSERT_EQ(window->Get_DataCount(), 2);
        draw(3);
        window->Document().setModified(true);
        prompter.messages.clear();
        boxes.clear();
        {
            const platform::testing::UnreadableFile refusing(file);
            ASSERT_EQ(refusing.failure(), "");
            c.save(*this);
        }
        EXPECT_EQ(told(), "Can not save to file: " + file.string() + "\nPermission denied\n");
        EXPECT_EQ(window->Get_CurrentRecord(), 1);
        EXPECT_EQ(mol().nAtoms(), 3u);
        EXPECT_TRUE(window->Get_Modified()) << "nothing was saved";
        window.reset();
        parent.reset();
    }
}

// After a save as MOL, "mytempl.tpl" typed with the filter still on MOL is a template file, which
// "Add..." takes; a molfile named ".tpl" is refused, and "Add..." says why.
TEST_F(FileCommandsTest, ATypedExtensionChoosesItsFormatAndAddSaysWhyItRefuses) {
    open();
    draw(3);
    const std::filesystem::path asMolfile = root / "first.mol", asTemplate = root / "mytempl.tpl";
    chosen = asMolfile.string();
    filter = 3;  // MOL, after the template files, the picture and SVG
    clickCommand(command::SpeedFileSaveAs);
    ASSERT_NE(contents(asMolfile).find("M  END"), std::string::npos) << "saved as a molfile";
    chosen = asTemplate.string();
    filter = -1;
    clickCommand(command::SpeedFileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(asTemplate));
    EXPECT_EQ(contents(asTemplate).find("M  END"), std::string::npos) << "no molfile text under a template's name";
    const std::size_t buttons = window->page(Page::Templates)->findChildren<TShortSpeedButton*>().size();
    window->AddTemplate->click();
    EXPECT_EQ(window->page(Page::Templates)->findChildren<TShortSpeedButton*>().size(), buttons + 1) << told();
    EXPECT_EQ(told(), "");

    const std::filesystem::path disguised = root / "disguised.tpl";
    std::filesystem::copy_file(asMolfile, disguised);
    chosen = disguised.string();
    window->AddTemplate->click();
    EXPECT_EQ(window->page(Page::Templates)->findChildren<TShortSpeedButton*>().size(), buttons + 1);
    EXPECT_NE(told().find("disguised.tpl"), std::string::npos) << "the refusal names the file: " << told();
}

// A structure pasted into a drawing arrives in a paste window, fitted to that small window; placed
// with Insert, or by clicking beside it, it takes the drawing's bond length.
TEST_F(FileCommandsTest, APastedStructureTakesTheDrawingsBondLength) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Insert" : "focus taken away");
        exchange::forms::TStructureWindow source;
        source.Document().replace(*testing::chainMolecule(16));
        source.CopyClipboard();
        open();
        mol().MoleculeCopy(testing::chainMolecule(4).get());
        mol().DefineConn();
        window->StructureWindow1->RescaleStructure();
        window->StructureWindow1->repaint();
        window->UpdateCommandStates();
        const std::uint32_t oldBonds = mol().nBonds();
        press(Qt::Key_V, Qt::ControlModifier);
        exchange::forms::TStructureWindow* pasted = nullptr;
        for (QObject* child : window->StructureWindow1->children())
            if (auto* w = dynamic_cast<exchange::forms::TStructureWindow*>(child)) pasted = w;
        ASSERT_NE(pasted, nullptr) << "a paste window";
        QApplication::processEvents();
        if (byKey) QTest::keyClick(pasted, Qt::Key_Insert);
        else window->StructureWindow1->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(mol().nBonds(), oldBonds + 15);
        // The whole drawing is refitted to the surface afterwards: one scale for old and new bonds.
        const double drawing = mol().BondLength(1);
        for (std::uint32_t b = oldBonds + 1; b <= mol().nBonds(); ++b)
            EXPECT_NEAR(mol().BondLength(b), drawing, drawing * 0.1) << "bond " << b;
        window.reset();
        parent.reset();
    }
}

}  // namespace
}  // namespace editor::forms
