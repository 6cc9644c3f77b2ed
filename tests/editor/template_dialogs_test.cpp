// The template dialog and the fast-template dialog driven by the mouse and keyboard: what each
// fill shows or reports, the click that closes with 1, and the records the fast-template dialog
// adds, re-keys and deletes in its file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "editor/fast_templates.h"
#include "editor/forms/fast_templates_dialog.h"
#include "editor/forms/template_dialog.h"
#include "editor/predefined_templates.h"
#include "editor/text_molecule.h"
#include "platform/qt/desktop.h"
#include "platform/stream.h"
#include "platform/test_hooks.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/pictures.h"
#include "tools/editor_data.h"

namespace editor::forms {
namespace {

using platform::qt::testing::screenshot;

// Where atom `atom` of a display control's molecule is drawn.
QPoint atomPoint(const exchange::forms::TStructureWindow& window, std::uint32_t atom) {
    // Atoms are counted from 1, as in the bond lists passed to build, so atom 1 is the first one.
    const geometry::TEditedMolecule& mol = window.Document().molecule();
    // The molecule is drawn inside the control's frame, while a click is given from the widget's
    // corner. The top left of the contents has to be added, or the point is off by the frame's
    // width.
    return QPoint(mol.XRoundForDC(mol.atoms().GetXCoor(atom)), mol.YRoundForDC(mol.atoms().GetYCoor(atom))) +
           window.contentsRect().topLeft();
}

// The pointer comes to the point from aside, so that what lies there lights up, then clicks.
void clickAt(QWidget* widget, QPoint p) {
    // The pointer first rests 17 right and 23 below, so the second move is a real change of
    // position even when the pointer already stood on p.
    QTest::mouseMove(widget, p + QPoint(17, 23));
    QTest::mouseMove(widget, p);
    QTest::mouseClick(widget, Qt::LeftButton, {}, p);
}

// Gives each test a folder of freshly written editor data and replaces the running of modal
// dialogs, so that no message box waits for a user. The texts of the boxes gather in messages, and
// each modal dialog gets the current value of answer as its result.
class DialogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::path(BUILD_FOLDER) / "template_dialogs" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files of an earlier run go first. Records left in a template index would otherwise upset
        // the counts and offsets that the tests expect.
        std::filesystem::remove_all(folder);
        tools::writeEditorData(folder);
        templateFile = folder / kTemplateFileName;
        // The runner reads answer when a dialog comes up, not when it is installed, so a test can
        // change the reply between two clicks.
        platform::qt::setModalRunner([this](QDialog& dialog) {
            // Other modal dialogs are answered too, but only message boxes leave a text.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages.push_back(box->text().toStdString());
            return answer;
        });
    }
    // The runner holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { platform::qt::setModalRunner({}); }
    // Call this before atomPoint, whose coordinates match the picture only after the first paint.
    // A failed ASSERT here leaves just this helper, and the calling test goes on.
    void showAndPaint(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        widget.grab();  // the first paint fits the structures
    }

    std::filesystem::path folder, templateFile;
    std::vector<std::string> messages;
    int answer = QMessageBox::Ok;
};

using TemplateDialogTest = DialogFolder;

TEST_F(TemplateDialogTest, AClickOnAnAtomClosesWithOneAndNamesIt) {
    TTemplateDialog dialog;
    dialog.SetTitle("Ring");
    ASSERT_TRUE(dialog.FillFromPredefined(1, templateFile));
    EXPECT_EQ(dialog.displayMolecule().nAtoms(), tools::templateSet(1)->nAtoms());
    // The size is set before the first paint, so the structure is fitted to the size at which it
    // is clicked.
    dialog.resize(645, 450);
    showAndPaint(dialog);
    screenshot(dialog, "template_dialog");

    clickAt(dialog.StructureWindow1, QPoint(3, 3));  // the corner holds nothing
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);

    clickAt(dialog.StructureWindow1, atomPoint(*dialog.StructureWindow1, 4));
    EXPECT_EQ(dialog.result(), kModalOk);
    EXPECT_EQ(dialog.SelectedAtom(), 4);
    // A click picks either an atom or a bond, and 0 means that none was picked.
    EXPECT_EQ(dialog.SelectedBond(), 0);
    EXPECT_EQ(dialog.Title(), "Ring");
}

TEST_F(TemplateDialogTest, CancelGivesTwo) {
    TTemplateDialog dialog;
    core::TSimpleMolecule chain;
    core::testing::build(chain, {{"C", 0, 0}, {"C", 30, 0}, {"N", 60, 0}}, {{1, 2}, {2, 3}});
    ASSERT_TRUE(dialog.FillFromMolecule(&chain));
    showAndPaint(dialog);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalCancel);
    // Leaving by the button picks nothing, so the caller finds 0 here and not an atom number.
    EXPECT_EQ(dialog.SelectedAtom(), 0);
}

TEST_F(TemplateDialogTest, AFillWithoutATemplateSaysWhy) {
    // Three records: the template sets 4 and 5 are missing.
    std::vector<std::byte> bytes = platform::readWholeFile(templateFile);
    // The records have no table of positions here, so the end of the third is found by loading
    // three in turn and asking the stream where it stands.
    platform::MemoryStream in(bytes);
    for (int n = 1; n <= 3; ++n) {
        core::TSimpleMolecule skipped;
        // A load gives a positive number on success. Without this check a failed read would put
        // the cut in the wrong place.
        ASSERT_GT(skipped.LoadFromStream(in, true, false), 0);
    }
    // The cut falls exactly between two records, so the short file is whole as far as it goes and
    // set 5 is absent rather than damaged.
    bytes.resize(static_cast<std::size_t>(in.position()));
    const std::filesystem::path shortFile = folder / "short.tpl";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a dialog opens it.
    std::ofstream(shortFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::byte> labelled = platform::readWholeFile(folder / "Benzoyl.ttp");
    // The labels end the file, so the loss of three bytes leaves the structure whole and cuts the
    // text of the label. The file opens, and the fill must report damage rather than a missing
    // file.
    labelled.resize(labelled.size() - 3);
    const std::filesystem::path cutTemplate = folder / "cut.ttp";
    std::ofstream(cutTemplate, std::ios::binary)
        .write(reinterpret_cast<const char*>(labelled.data()), static_cast<std::streamsize>(labelled.size()));

    struct Case {
        const char* name;
        std::function<bool(TTemplateDialog&)> fill;
        // Only the beginning of the message, since the one for a damaged file goes on with the
        // details after the colon.
        std::string says;
    };
    const Case cases[] = {
        {"no template file", [&](TTemplateDialog& d) { return d.FillFromPredefined(1, folder / "absent.tpl"); },
         "Template file " + (folder / "absent.tpl").string() + " is not found or cannot be read"},
        {"a short template file", [&](TTemplateDialog& d) { return d.FillFromPredefined(5, shortFile); },
         "Template file " + shortFile.string() + " holds no template set 5"},
        {"no custom template", [&](TTemplateDialog& d) { return d.FillFromTextNameFile(folder / "absent.ttp"); },
         "Template file " + (folder / "absent.ttp").string() + " is not found or cannot be read"},
        {"a cut custom template", [&](TTemplateDialog& d) { return d.FillFromTextNameFile(cutTemplate); },
         "Template file " + cutTemplate.string() + " is damaged: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so a message or molecule left by the case before cannot
        // satisfy the checks.
        TTemplateDialog dialog;
        EXPECT_FALSE(c.fill(dialog));
        EXPECT_TRUE(dialog.FailureMessage().starts_with(c.says)) << dialog.FailureMessage();
        EXPECT_EQ(dialog.displayMolecule().nAtoms(), 0u);
    }
    TTemplateDialog dialog;
    // Set 3 is the last record in the short file. It must still load, which shows that the refusal
    // of set 5 comes from the count and not from the shortened file as such.
    EXPECT_TRUE(dialog.FillFromPredefined(3, shortFile));
    EXPECT_TRUE(dialog.FailureMessage().empty());
}

TEST_F(TemplateDialogTest, ACustomTemplateIsShownWithItsLabels) {
    TTemplateDialog dialog;
    ASSERT_TRUE(dialog.FillFromTextNameFile(folder / "Benzoyl.ttp"));
    // The dialog hands out its molecule as a plain one. The cast gives null unless a labelled
    // molecule is really held, and the labels can be read only through that type.
    const auto* labelled = dynamic_cast<const TTextMolecule*>(&dialog.displayMolecule());
    ASSERT_NE(labelled, nullptr);
    ASSERT_EQ(labelled->labelCount(), 1u);
    EXPECT_EQ(labelled->texts()[0], "Benzoyl: attach at the methyl");
    showAndPaint(dialog);
    const QImage picture = screenshot(dialog, "template_dialog_custom");
    // Only pixels of exactly this green count, so smoothed edges of letters are left out. The low
    // bound of 20 leaves room for different fonts.
    int green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) == QColor(0, 0x80, 0)) ++green;
    EXPECT_GT(green, 20) << "the label is drawn in green";
}

// Adds an ethanol molecule and an index of fast templates. The index outlives the dialogs a test
// opens, so a record added through one dialog is there for the next.
class FastTemplatesDialogTest : public DialogFolder {
protected:
    void SetUp() override {
        // The base goes first, because it makes the folder in which the index keeps its file.
        DialogFolder::SetUp();
        core::testing::build(ethanol, {{"C", 0, 0}, {"C", 26, 15}, {"O", 52, 0}}, {{1, 2}, {2, 3}});
        index = std::make_unique<TFastTemplates>(folder / "FTempl.tdb");
        index->load();
    }
    // Typing only fills the accelerator field. The index changes later, on a click on an atom or
    // when the dialog leaves the record.
    static void pressKey(TFormFastTemplates& dialog, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        dialog.HotKey1->setFocus();
        QTest::keyClick(dialog.HotKey1, key, modifiers);
    }
    // Adds ethanol through a dialog of its own, under Ctrl+key, by the atom given.
    void addEthanol(Qt::Key key, std::uint32_t atom = 3) {
        TFormFastTemplates dialog(nullptr, &ethanol, index.get());
        showAndPaint(dialog);
        pressKey(dialog, key, Qt::ControlModifier);
        // The key must be in place before this click, because the click is what adds the record
        // and it is refused without an accelerator.
        clickAt(dialog.StructureWindow1, atomPoint(*dialog.StructureWindow1, atom));
    }
    // Read from disk at each call, so the tests compare what was really written and not what the
    // index holds in memory.
    std::vector<std::byte> fileBytes() const { return platform::readWholeFile(index->file()); }

    core::TSimpleMolecule ethanol;
    std::unique_ptr<TFastTemplates> index;
};

TEST_F(FastTemplatesDialogTest, AClickOnAnAtomAddsTheStructureUnderTheAccelerator) {
    TFormFastTemplates dialog(nullptr, &ethanol, index.get());
    showAndPaint(dialog);
    EXPECT_FALSE(dialog.BitDelete->isEnabled());
    EXPECT_TRUE(dialog.HotKey1->isEnabled());
    pressKey(dialog, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(dialog.HotKey1->text(), "Ctrl+E");
    screenshot(dialog, "fast_templates_dialog");
    // Taken before the click, because adding the structure narrows the dialog to this width.
    const int leftHalf = dialog.Bevel1->x();
    clickAt(dialog.StructureWindow1, atomPoint(*dialog.StructureWindow1, 3));

    ASSERT_EQ(index->count(), 1u);
    // The accelerator is the key code with 0x4000 added for Ctrl: 0x45 for E gives 0x4045. The 3
    // is the clicked atom, and the first record starts at offset 0.
    EXPECT_EQ(index->item(1), (FastTemplateItem{0x4045, 3, 0, 0}));
    EXPECT_EQ(dialog.StructureWindow1->Document().molecule().nAtoms(), 0u) << "the structure went into the file";
    EXPECT_EQ(dialog.LastRecord(), 1);
    EXPECT_EQ(dialog.HighlightAtom(), 3);
    EXPECT_EQ(dialog.StructureWindow2->Document().molecule().nAtoms(), 3u);
    EXPECT_TRUE(dialog.BitDelete->isEnabled());
    EXPECT_EQ(dialog.width(), leftHalf) << "narrowed to the left half";
    screenshot(dialog, "fast_templates_dialog_record");
    EXPECT_TRUE(messages.empty());
}

TEST_F(FastTemplatesDialogTest, AnEmptyOrUsedAcceleratorIsRefusedWithItsMessage) {
    addEthanol(Qt::Key_E);
    const std::vector<std::byte> before = fileBytes();
    {
        // The dialog lives in a block of its own, so the final comparison also covers whatever
        // closing it might write.
        TFormFastTemplates dialog(nullptr, &ethanol, index.get());
        showAndPaint(dialog);
        pressKey(dialog, Qt::Key_E, Qt::ControlModifier);
        clickAt(dialog.StructureWindow1, atomPoint(*dialog.StructureWindow1, 1));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Shortcut Ctrl+E is already used");
        // Backspace empties the field, so the second click meets the other refusal.
        pressKey(dialog, Qt::Key_Backspace, Qt::NoModifier);
        clickAt(dialog.StructureWindow1, atomPoint(*dialog.StructureWindow1, 1));
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1], "Choose an accelerator for the template first");
        // A refused click keeps the structure in the left window, ready for another try with a
        // different key.
        EXPECT_EQ(dialog.StructureWindow1->Document().molecule().nAtoms(), 3u);
    }
    EXPECT_EQ(index->count(), 1u);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(FastTemplatesDialogTest, DeletesOnlyWhenTheAnswerIsYes) {
    addEthanol(Qt::Key_E);
    addEthanol(Qt::Key_M, 1);
    const std::vector<std::byte> before = fileBytes();
    // With no structure given, the dialog only shows and deletes the records already there.
    TFormFastTemplates dialog(nullptr, nullptr, index.get());
    showAndPaint(dialog);
    EXPECT_TRUE(dialog.rsRecordNo->isEnabled());
    dialog.rsRecordNo->setValue(2);
    // The second record was added by its atom 1, so this shows that the record changed along with
    // the number.
    EXPECT_EQ(dialog.HighlightAtom(), 1);

    // Anything but Yes must keep the record, including 0, which is the value of no button.
    for (const int notYes : {static_cast<int>(QMessageBox::No), static_cast<int>(QMessageBox::Cancel), 0}) {
        answer = notYes;
        QTest::mouseClick(dialog.BitDelete, Qt::LeftButton);
        EXPECT_EQ(index->count(), 2u) << "answer " << notYes;
    }
    EXPECT_EQ(messages.back(), "Warning! The selected record will be removed irrecoverably! Proceed?");
    EXPECT_EQ(fileBytes(), before);
    // Read before the deletion, since afterwards there is no item 2 to ask.
    const std::int32_t secondOffset = index->item(2).offset;
    answer = QMessageBox::Yes;
    QTest::mouseClick(dialog.BitDelete, Qt::LeftButton);
    ASSERT_EQ(index->count(), 1u);
    EXPECT_EQ(index->item(1).ShortCut, 0x4045);
    EXPECT_EQ(fileBytes().size(), static_cast<std::size_t>(secondOffset)) << "cut where the second record began";
    EXPECT_EQ(dialog.LastRecord(), 1) << "the record before it is shown";
    EXPECT_FALSE(dialog.rsRecordNo->isEnabled());

    // The answer is still Yes, so this removes the last record.
    QTest::mouseClick(dialog.BitDelete, Qt::LeftButton);
    EXPECT_EQ(index->count(), 0u);
    EXPECT_FALSE(dialog.isVisible()) << "nothing left to show or add";
}

TEST_F(FastTemplatesDialogTest, AnAcceleratorChangedForARecordIsStoredWhenAnotherIsShown) {
    addEthanol(Qt::Key_E);
    addEthanol(Qt::Key_M, 1);
    TFormFastTemplates dialog(nullptr, nullptr, index.get());
    showAndPaint(dialog);
    ASSERT_EQ(dialog.LastRecord(), 1);
    // Record 1 still has Ctrl+E at this point. The new key waits in the field until the next line
    // shows another record.
    pressKey(dialog, Qt::Key_F5, Qt::NoModifier);
    dialog.rsRecordNo->setValue(2);
    EXPECT_EQ(index->item(1).ShortCut, 0x74);
    // The file begins with the accelerator of record 1, low byte first: F5 is 0x74 without a
    // modifier, so the bytes are 74 00 where Ctrl+E had 45 40.
    std::vector<std::byte> bytes = fileBytes();
    EXPECT_EQ(bytes[0], std::byte{0x74});
    EXPECT_EQ(bytes[1], std::byte{0x00});

    pressKey(dialog, Qt::Key_F5, Qt::NoModifier);  // record 1's key: dropped without a word
    dialog.rsRecordNo->setValue(1);
    // Record 2 keeps Ctrl+M, which is 0x4D with 0x4000 added, because no two records may share a
    // key.
    EXPECT_EQ(index->item(2).ShortCut, 0x404D);
    pressKey(dialog, Qt::Key_F6, Qt::NoModifier);
    // Even leaving by reject stores the pending key, here F6 as 0x75.
    dialog.reject();
    EXPECT_EQ(index->item(1).ShortCut, 0x75) << "kept when the dialog closes";
    EXPECT_TRUE(messages.empty());
}

TEST_F(FastTemplatesDialogTest, WithoutAnIndexTheDialogRefusesToOpen) {
    try {
        // The constructor itself must throw, so the line after it runs only when the refusal is
        // missing.
        TFormFastTemplates dialog(nullptr, &ethanol, nullptr);
        ADD_FAILURE() << "opened";
    } catch (const TNotInitialized& error) {
        EXPECT_STREQ(error.what(), "Data not initialized");
    }
}

}  // namespace
}  // namespace editor::forms
