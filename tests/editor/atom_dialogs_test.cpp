// The periodic table, R-group, number and amino acid dialogs driven by the mouse and keyboard: the
// modal result each closes with and what the caller reads afterwards; a screenshot of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/chem_codes.h"
#include "editor/forms/amino_acids_dialog.h"
#include "editor/forms/choice_dialogs.h"
#include "editor/forms/periodic_table.h"
#include "editor/predefined_templates.h"
#include "platform/stream.h"
#include "tests/support/pictures.h"
#include "tools/editor_data.h"

namespace editor::forms {
namespace {

using platform::qt::testing::screenshot;

// Clicks need a laid out, exposed window, so this waits for one. A failed ASSERT here leaves only
// this helper: the failure is recorded and the calling test goes on.
void showAndWait(QWidget& widget) {
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(PeriodicTableDialog, AClickOnAnElementClosesWithTwoThousandAndItsNumber) {
    // Elements from both parts of the table: 58 and 103 have their buttons in the inner series,
    // the others in the main one. A click closes the dialog, so each element gets a fresh one;
    // iron, for instance, closes with 2000 + 26 = 2026.
    for (const int element : {1, 26, 58, 103, 116}) {
        SCOPED_TRACE(element);
        TMTDialog dialog;
        showAndWait(dialog);
        if (element == 26) screenshot(dialog, "periodic_table_dialog");
        QTest::mouseClick(dialog.MTable1->button(element), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 2000 + element);
        EXPECT_FALSE(dialog.isVisible());
    }
    TMTDialog dialog;
    showAndWait(dialog);
    QTest::mouseClick(dialog.BitCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalCancel);
    TMTDialog escaped;
    showAndWait(escaped);
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), kModalCancel);
}

TEST(PeriodicTableDialog, ButtonsStandInTheShortPeriodFormAndGrowWithTheTable) {
    // row and column in the main table, or in the two rows of lanthanides and actinides below it
    struct Case {
        int element;
        const char* symbol;
        bool innerSeries;
        int row, column;
        QColor color;
    };
    const QColor red(255, 0, 0), yellow(255, 255, 0), aqua(0, 255, 255), lime(0, 255, 0);
    const Case cases[] = {
        {1, "H", false, 0, 0, red},    {2, "He", false, 0, 10, red},    {6, "C", false, 1, 3, yellow},
        {26, "Fe", false, 3, 7, aqua}, {29, "Cu", false, 4, 0, aqua},   {36, "Kr", false, 4, 10, yellow},
        {72, "Hf", false, 7, 3, aqua}, {111, "Rg", false, 9, 10, lime}, {116, "Lv", false, 10, 4, lime},
        {58, "Ce", true, 0, 0, lime},  {71, "Lu", true, 0, 13, lime},   {90, "Th", true, 1, 0, lime},
    };
    TMTable table;
    showAndWait(table);
    // Hydrogen's parent serves as the reference for the main table: a button with another parent
    // widget belongs to the inner series, whose rows and columns count from 0 again.
    const QWidget* mainTable = table.button(1)->parentWidget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        const TColorButton* button = table.button(c.element);
        EXPECT_EQ(button->text(), c.symbol);
        EXPECT_EQ(button->Color(), c.color);
        EXPECT_EQ(button->parentWidget() != mainTable, c.innerSeries);
        auto* grid = qobject_cast<QGridLayout*>(button->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        // Starting row and column at -1 makes a button that its layout does not hold fail both
        // comparisons, since getItemPosition then writes nothing.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(button), &row, &column, &rows, &columns);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << "the symbol fits";
    }
    EXPECT_LT(table.button(1)->y(), table.button(3)->y());
    // Cerium's button has another parent widget, so its top left corner is mapped into the table's
    // coordinates before its height is compared.
    EXPECT_LT(table.button(116)->geometry().bottom(), table.mapTo(&table, table.button(58)->mapTo(&table, QPoint())).y())
        << "the inner series stand below the table";

    const QSize before = table.button(26)->size();
    table.resize(table.size() * 2);
    QApplication::processEvents();
    // The multiplication comes first because 18 / 10 alone would be 1 in integers. A button 30
    // pixels wide must grow beyond 54 when the table doubles, which leaves room for margins that
    // do not scale.
    EXPECT_GT(table.button(26)->width(), before.width() * 18 / 10);
    EXPECT_GT(table.button(26)->height(), before.height() * 18 / 10);
}

TEST(PeriodicTableDialog, PlainColoursAndBack) {
    TMTDialog dialog;
    // Taken before the colours are switched off: the palette's button colour is what every element
    // must show in the plain state.
    const QColor face = dialog.MTable1->palette().color(QPalette::Button);
    dialog.SetColorType(false);
    // ASSERT stops at the first wrong element, so one broken switch does not report a failure for
    // the whole table.
    for (int element = 1; element <= kPeriodicTableElements; ++element)
        ASSERT_EQ(dialog.MTable1->button(element)->Color(), face) << element;
    dialog.SetColorType(true);
    EXPECT_EQ(dialog.MTable1->button(1)->Color(), QColor(255, 0, 0));
    EXPECT_EQ(dialog.MTable1->button(26)->Color(), QColor(0, 255, 255));
    EXPECT_EQ(dialog.MTable1->button(92)->Color(), QColor(0, 255, 0));
}

TEST(RGroupDialog, EachButtonClosesWithOneAndTellsItsNumber) {
    for (const int k : {1, 9}) {
        TFormSelectR dialog;
        showAndWait(dialog);
        if (k == 9) screenshot(dialog, "r_group_dialog");
        // SpeedR counts from 0 while the R numbers count from 1, so R9 is SpeedR[8].
        QTest::mouseClick(dialog.SpeedR[k - 1], Qt::LeftButton);
        EXPECT_EQ(dialog.result(), kModalOk);
        EXPECT_EQ(dialog.Selected(), k);
        // Shows how a caller turns the choice into an atom code: the first R atom is 141, so R1
        // gives 141 and R9 gives 149.
        EXPECT_EQ(core::chem::kFirstRAtom - 1 + dialog.Selected(), 140 + k);
    }
    TFormSelectR dialog;
    showAndWait(dialog);
    QTest::mouseClick(dialog.BitCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalCancel);
    // 0 is no R number, so a caller can tell that nothing was chosen even without the modal
    // result.
    EXPECT_EQ(dialog.Selected(), 0);
}

TEST(NumberDialog, OkTakesANumberWithinTheBoundsAndAnythingElseIsCancel) {
    struct Case {
        const char* typed;
        int result;
    };
    // The bounds 3 and 100 are themselves accepted, while 2 and 101 just miss them. Spaces round a
    // number are ignored, but "6x" is refused as a whole and not read as 6. An accepted number
    // closes with 2000 plus itself; a result of 2 is Cancel, although the OK button was clicked.
    const Case cases[] = {{"6", 2006}, {"100", 2100}, {"3", 2003}, {"2", 2},     {"101", 2},
                          {"abc", 2},  {"", 2},       {"6x", 2},   {" 7 ", 2007}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TNumberDialog dialog;
        dialog.SetMinValue(3);
        dialog.SetMaxValue(100);
        dialog.SetTitle("Cycle size: ");
        showAndWait(dialog);
        // keyClicks types into whatever the field already holds, so the field is emptied first to
        // make the typed text the whole input.
        dialog.NumberText->clear();
        QTest::keyClicks(dialog.NumberText, c.typed);
        QTest::mouseClick(dialog.BitOK, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.result);
        // Selection follows the result: 2006 must give 6, and a refused entry must give 0.
        EXPECT_EQ(dialog.Selection(), c.result > 2000 ? c.result - 2000 : 0);
    }
}

TEST(NumberDialog, TheValenceListHoldsZeroToSevenAndADoubleClickChooses) {
    TNumberDialog dialog;
    dialog.SetMinValue(0);
    dialog.SetMaxValue(7);
    dialog.NumberText->setText("4");
    dialog.SetTitle("Valence: ");
    ASSERT_EQ(dialog.NumberList->count(), 8);
    for (int n = 0; n <= 7; ++n) EXPECT_EQ(dialog.NumberList->item(n)->text(), QString::number(n));
    showAndWait(dialog);
    screenshot(dialog, "number_dialog");
    QListWidgetItem* five = dialog.NumberList->item(5);
    // visualItemRect answers in viewport coordinates and an item view takes its mouse events
    // there, so both clicks go to the viewport. The list starts at 0, so row 5 holds 5 and the
    // double click closes with 2005.
    const QPoint at = dialog.NumberList->visualItemRect(five).center();
    QTest::mouseClick(dialog.NumberList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog.NumberList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.result(), 2005);
}

TEST(NumberDialog, BoundsTooFarApartLeaveTheListAsItWas) {
    TNumberDialog dialog;
    dialog.SetMinValue(1);
    dialog.SetMaxValue(1000);
    // The range 1 to 1000 takes 1000 - 1 + 1 = 1000 rows and is still filled in. One more, 1001,
    // leaves the old rows standing, so the count does not change.
    EXPECT_EQ(dialog.NumberList->count(), 1000);
    dialog.SetMaxValue(1001);
    EXPECT_EQ(dialog.NumberList->count(), 1000);
}

// Gives each test a template file of its own and reads the amino acid record from it separately
// from the dialog, so that expected atom numbers are worked out without asking the dialog under
// test.
class AminoAcidsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so that tests run side by side in separate processes do
        // not write over each other's files.
        folder =
            std::filesystem::path(BUILD_FOLDER) / "amino_acids" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, such as a shortened template file; a folder that does
        // not exist is no error.
        std::filesystem::remove_all(folder);
        tools::writeEditorData(folder);
        file = folder / kTemplateFileName;
        // A fatal failure in SetUp makes googletest skip the test body, so no test works on a
        // record that was not read.
        ASSERT_EQ(readTemplateRecord(file, kAminoAcidRecord, record), TemplateRecordProblem::None);
    }
    // The amino acid shown follows the keyboard focus, and Qt gives a widget the focus only in an
    // active window. Being exposed, which is enough for showAndWait, would not do here.
    void showActive(QWidget& dialog) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // The display atom that stands for atom `original` of record 6 once amino acid tag is shown.
    int shownNumber(int tag, int original) {
        core::TListar enumerator;
        // Tags count from 1 and the list from 0, hence tag - 1. The extraction starts from the
        // acid's nitrogen and fills the enumerator, which is then read at the old number to get
        // the new one.
        record.ExtractFragment(aminoAcids()[tag - 1].nitrogen, &enumerator);
        return enumerator.GetData(original);
    }
    // What the dialog shows round a display atom: the box of the label-coloured pixels near it
    // (empty when there are none), the dark pixels of the atom's symbol inside that box, and the
    // label-coloured pixels inside its edges (a frame has none, a filled box hides the symbol).
    struct Frame {
        QRect box;
        int symbolPixels = 0, filledPixels = 0;
    };
    Frame frameAt(TAminoAcids& dialog, int atom) {
        const exchange::forms::TStructureWindow& view = *dialog.StructureWindow1;
        const QImage picture = dialog.StructureWindow1->grab().toImage();
        const geometry::TEditedMolecule& shown = dialog.displayMolecule();
        // Atom coordinates are relative to the drawing area, while the grabbed picture includes
        // the widget's border, so the corner of the contents is added.
        const QPoint at = view.contentsRect().topLeft() + QPoint(shown.XRoundForDC(shown.atoms().GetXCoor(atom)),
                                                                 shown.YRoundForDC(shown.atoms().GetYCoor(atom)));
        const QColor label = exchange::forms::toQColor(view.ColorLabels());
        // Adds up the differences of the three channels, so slightly blended pixels still count:
        // 20 + 20 + 19 = 59 passes, 60 does not.
        const auto isLabel = [&](QColor c) {
            return std::abs(c.red() - label.red()) + std::abs(c.green() - label.green()) + std::abs(c.blue() - label.blue()) < 60;
        };
        Frame frame;
        // Searches 14 pixels to each side, a square of 29 by 29, and skips points outside the
        // picture. Uniting a pixel with the null rectangle gives just that pixel, so the box grows
        // from the first hit.
        for (int y = at.y() - 14; y <= at.y() + 14; ++y)
            for (int x = at.x() - 14; x <= at.x() + 14; ++x)
                if (picture.rect().contains(x, y) && isLabel(picture.pixelColor(x, y))) frame.box |= QRect(x, y, 1, 1);
        // Cuts off the one pixel edge, so the frame itself is not counted as filling. With no hit
        // the rectangle ends before it begins, the loops do not run and both counts stay 0.
        const QRect inside = frame.box.adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Judges by the brightest channel, so a strong pure colour such as (0, 0, 255) is
                // not taken for a dark symbol pixel.
                frame.symbolPixels += std::max({c.red(), c.green(), c.blue()}) < 100;
                frame.filledPixels += isLabel(c);
            }
        return frame;
    }

    std::filesystem::path folder, file;
    core::TSimpleMolecule record;
};

TEST_F(AminoAcidsDialogTest, TheFocusedAminoAcidIsShownWithItsAttachmentBoxed) {
    // The true makes the nitrogen the attachment at first; with false, as in the test of Cancel,
    // it is the oxygen.
    TAminoAcids dialog(nullptr, true, file);
    showActive(dialog);
    QApplication::processEvents();
    EXPECT_EQ(dialog.AminoName(), "Gly") << "glycine comes first and is shown as the dialog opens";

    constexpr int kCys = 18;
    // Focus only shows the acid; the click at the end of the test is what chooses it and closes
    // the dialog.
    dialog.Buttons[kCys - 1]->setFocus();
    QApplication::processEvents();
    const AminoAcid& cys = aminoAcids()[kCys - 1];
    geometry::TEditedMolecule& shown = dialog.displayMolecule();
    EXPECT_EQ(dialog.AminoName(), "Cys");
    // Cysteine's heavy atoms are three carbons, one nitrogen, two oxygens and one sulfur.
    EXPECT_EQ(shown.nAtoms(), 8u) << "seven heavy atoms and the alpha hydrogen";
    const int nitrogen = shownNumber(kCys, cys.nitrogen), oxygen = shownNumber(kCys, cys.oxygen);
    EXPECT_EQ(dialog.SelectedAtom(), nitrogen);
    EXPECT_EQ(shown.atoms().GetPeriodicPosition(nitrogen), core::chem::kNitrogen);
    screenshot(dialog, "amino_acids_dialog");
    // The "N" of H2N stands readable inside a frame of the label colour.
    const Frame atNitrogen = frameAt(dialog, nitrogen);
    EXPECT_FALSE(atNitrogen.box.isEmpty()) << "the attachment is framed";
    EXPECT_GT(atNitrogen.symbolPixels, 5) << "the symbol shows inside the frame";
    EXPECT_EQ(atNitrogen.filledPixels, 0) << "a frame, not a filled box";

    QTest::mouseClick(dialog.RadioOxygen, Qt::LeftButton);
    EXPECT_EQ(dialog.SelectedAtom(), oxygen);
    EXPECT_EQ(shown.atoms().GetPeriodicPosition(oxygen), core::chem::kOxygen);
    const Frame atOxygen = frameAt(dialog, oxygen);
    EXPECT_FALSE(atOxygen.box.isEmpty());
    EXPECT_GT(atOxygen.symbolPixels, 5);
    EXPECT_TRUE(frameAt(dialog, nitrogen).box.isEmpty()) << "the frame moved to the oxygen";
    screenshot(dialog, "amino_acids_dialog_oxygen");
    EXPECT_FALSE(dialog.IsNitrogen());

    // Clicking the acid must keep the oxygen picked by the radio button and not go back to the
    // nitrogen the dialog opened with.
    QTest::mouseClick(dialog.Buttons[kCys - 1], Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalOk);
    EXPECT_EQ(dialog.SelectedAtom(), oxygen);
}

// Each amino acid as the dialog shows it has no atom on another (its alpha hydrogen once lay on
// the "N" of H2N); a few are kept as pictures for a person to look at ("amino_acid_Val.png" ...).
TEST_F(AminoAcidsDialogTest, EachAminoAcidIsShownWithNoAtomOnAnother) {
    TAminoAcids dialog(nullptr, true, file);
    showActive(dialog);
    for (const AminoAcid& acid : aminoAcids()) {
        const std::string name = acid.caption;
        SCOPED_TRACE(name);
        dialog.Buttons[acid.tag - 1]->setFocus();
        QApplication::processEvents();
        // Must hold before anything is measured: if the focus had not moved, the distances of the
        // previous acid would be checked under this one's name.
        ASSERT_EQ(dialog.AminoName(), acid.caption);
        const geometry::TEditedMolecule& shown = dialog.displayMolecule();
        // The limit scales with the drawing: at a mean bond length of 30, two atoms must stand at
        // least 15 apart.
        const double least = 0.5 * shown.AverageBondLength();
        // Atoms count from 1, and b starts above a, so each pair is measured once: 28 pairs for 8
        // atoms.
        for (std::uint32_t a = 1; a <= shown.nAtoms(); ++a)
            for (std::uint32_t b = a + 1; b <= shown.nAtoms(); ++b)
                EXPECT_GE(std::hypot(shown.atoms().GetXCoor(a) - shown.atoms().GetXCoor(b),
                                     shown.atoms().GetYCoor(a) - shown.atoms().GetYCoor(b)),
                          least)
                    << "atoms " << a << " and " << b;
        if (name == "Val" || name == "Leu" || name == "Ile" || name == "Thr" || name == "Phe")
            screenshot(dialog, "amino_acid_" + name);
    }
}

TEST_F(AminoAcidsDialogTest, CancelAfterBrowsingChoosesNothing) {
    TAminoAcids dialog(nullptr, false, file);
    showActive(dialog);
    for (int tag : {3, 7, 20}) {
        dialog.Buttons[tag - 1]->setFocus();
        QApplication::processEvents();
    }
    EXPECT_EQ(dialog.AminoName(), "Pro");
    // Browsing alone already gives SelectedAtom a number, here the oxygen of tag 20, because the
    // dialog was opened with false. The modal result is what tells the caller that the choice was
    // dropped.
    EXPECT_EQ(dialog.SelectedAtom(), shownNumber(20, aminoAcids()[19].oxygen));
    QTest::mouseClick(dialog.BitCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalCancel);
}

TEST_F(AminoAcidsDialogTest, AShortTemplateFileOffersNothingToChoose) {
    // Five records: the sixth, the amino acids, is missing.
    const std::vector<std::byte> whole = platform::readWholeFile(file);
    platform::MemoryStream in(whole);
    for (int n = 1; n <= 5; ++n) {
        core::TSimpleMolecule skipped;
        // Each load must consume a whole record, since the stream position after the fifth is
        // where the file is cut.
        ASSERT_GT(skipped.LoadFromStream(in, true, false), 0);
    }
    const std::filesystem::path shortFile = folder / "short.tpl";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the dialog opens the file.
    std::ofstream(shortFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(in.position()));

    TAminoAcids dialog(nullptr, true, shortFile);
    EXPECT_FALSE(dialog.usable());
    showActive(dialog);
    for (QPushButton* button : dialog.Buttons) EXPECT_FALSE(button->isEnabled());
    // A disabled button takes no click, so the dialog must stay open with an empty molecule and no
    // selected atom.
    QTest::mouseClick(dialog.Buttons[0], Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.displayMolecule().nAtoms(), 0u);
    EXPECT_EQ(dialog.SelectedAtom(), 0);
}

}  // namespace
}  // namespace editor::forms
