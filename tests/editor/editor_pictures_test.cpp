// What a chemist sees in the editor window: a picture and a tooltip on every button, every palette
// tab in view at the dialog's size, and screenshots of the window, its palette, the speed-bar
// setup and a wedged, labelled structure at three zoom levels, for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <set>

#include "editor/command_pictures.h"
#include "editor/commands.h"
#include "editor/forms/palette_tabs.h"
#include "editor/forms/speedbar_setup.h"
#include "editor/forms/structure_editor_dialog.h"
#include "editor/forms/structure_editor_panel.h"
#include "platform/program_folder.h"
#include "platform/recording_canvas.h"
#include "tests/editor/editor_window_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace editor::forms {
namespace {

using platform::qt::testing::savePicture;
using platform::qt::testing::screenshot;

// Checks the editor's icons, palette tabs and drawn structures by pixels and geometry, and saves
// images of them for viewing. The tests on the window fixture write settings if they need any,
// call open() and then inspect the live widgets. The tab test builds a dialog itself, with its own
// program and config folders, which it resets at the end. Icons are compared as 20 by 20 images
// made by pictureOf, while command pictures are compared without a window, as the primitives a
// recording canvas collects.
QImage pictureOf(const QIcon& icon) { return icon.pixmap(QSize(20, 20)).toImage(); }

using EditorPictures = EditorWindowTest;

TEST_F(EditorPictures, EveryPaletteCategoryAndSpeedBarButtonHasAPictureAndATooltip) {
    // Written before open(), so that the window comes up with four buttons on its speed bar and
    // one atom of the user's own.
    writeSettings(
        "[SPEEDBUTTONS]\nNumber=4\nButton1=601\nButton2=650\nButton3=653\nButton4=626\n"
        "[CUSTOM]\nNAtoms=1\nAtom1=35\n");
    open();
    std::vector<const TShortSpeedButton*> buttons;
    // findChildren also returns plain tool buttons; the cast keeps those that carry a command in
    // Tag.
    for (const QToolButton* b : window->findChildren<QToolButton*>())
        if (const auto* button = dynamic_cast<const TShortSpeedButton*>(b)) buttons.push_back(button);
    // Without a lower bound, a window with no buttons would pass the loop below unchecked.
    ASSERT_GT(buttons.size(), 130u);
    for (const TShortSpeedButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString() + " " + std::to_string(button->Tag));
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(pictureOf(button->icon()).isNull());
        // The button shows no text of its own, which is why the tooltip below may not be empty.
        EXPECT_FALSE(button->toolButtonStyle() != Qt::ToolButtonIconOnly);
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    EXPECT_EQ(window->speedBarButtons().size(), 4u);
    // A speed-bar button carries the Tag of the command it stands for. That finds its palette
    // button, and the two icons have to agree pixel by pixel.
    for (const TShortSpeedButton* copy : window->speedBarButtons())
        EXPECT_EQ(pictureOf(copy->icon()), pictureOf(window->paletteButton(copy->Tag)->icon())) << copy->Tag;

    // The category buttons of the menu mode: "Atoms" and "Attributes" no longer look alike.
    const QToolButton* atoms = window->findChild<QToolButton*>("ShortSpeedPopupAtoms");
    const QToolButton* attributes = window->findChild<QToolButton*>("ShortSpeedPopupAttributes");
    ASSERT_TRUE(atoms && attributes);
    EXPECT_EQ(atoms->toolTip(), "Atoms");
    EXPECT_EQ(attributes->toolTip(), "Attributes");
    std::set<QByteArray> categoryPictures;
    for (int m = 0; m < kCategoryCount; ++m) {
        const QImage picture = pictureOf(categoryIcon(m));
        // This constructor copies the pixels, which it has to: the image is gone at the end of
        // each pass while the set lives on.
        categoryPictures.insert(QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    }
    // Equal pictures fall together in the set, so its size reaches the number of categories only
    // when no two are alike.
    EXPECT_EQ(categoryPictures.size(), std::size_t{kCategoryCount}) << "every category looks different";

    // Switches to the menu mode first, so that the panel of category buttons is what the
    // screenshot takes.
    QTest::mouseClick(window->SpeedChangeMenu, Qt::LeftButton);
    screenshot(*window->PanelMenuButtons, "editor_category_buttons");
}

// Every command with a button draws something, each on its own: no two pictures are the same.
TEST(CommandPictures, EveryCommandOfThePaletteHasAPictureOfItsOwn) {
    std::set<std::string> drawings;
    int commands = 0;
    for (const CommandControl& control : commandControls()) {
        platform::RecordingCanvas canvas;
        ASSERT_TRUE(drawCommandPicture(canvas, control.tag)) << control.caption;
        EXPECT_FALSE(canvas.primitives().empty()) << control.caption;
        // Spells the drawing out as one string of kinds, texts, points, bounds, colours, widths
        // and font sizes. Two commands clash only if all of that agrees, so a different colour
        // alone is enough to tell them apart. The marks between numbers keep 1,23 from reading
        // like 12,3.
        std::string drawing;
        for (const auto& p : canvas.primitives()) {
            drawing += std::to_string(int(p.kind)) + p.text;
            for (const auto& point : p.points) drawing += std::to_string(point.x) + "," + std::to_string(point.y) + ";";
            for (const int v :
                 {p.bounds.left, p.bounds.top, p.bounds.right, p.bounds.bottom, int(p.pen.color.red), int(p.pen.color.green),
                  int(p.pen.color.blue), p.pen.width, int(p.pen.style), int(p.brush.color.red), int(p.brush.color.green),
                  int(p.font.color.red), int(p.font.color.green), int(p.font.color.blue), p.font.pixelSize})
                drawing += std::to_string(v) + ",";
        }
        // insert refuses a string it already holds, so the failure names the later command of the
        // pair.
        if (!drawings.insert(drawing).second) ADD_FAILURE() << "drawn before: " << control.caption;
        ++commands;
    }
    EXPECT_EQ(drawings.size(), std::size_t(commands));
    platform::RecordingCanvas none;
    // A number that is no command has to return false and also leave the canvas untouched.
    EXPECT_FALSE(drawCommandPicture(none, 9999));
    EXPECT_TRUE(none.primitives().empty());
}

TEST(PaletteTabs, AllSeventeenTabsAreInViewAtTheDialogsSizeWithoutArrows) {
    const auto root = std::filesystem::path(BUILD_FOLDER) / "editor_pictures_dialog";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "program");
    // Both folders are set before the dialog is built, so that it doesn't start from the settings
    // of whoever runs the test.
    platform::setUserConfigFolder(root / "config");
    platform::setProgramFolder(root / "program");
    {
        TFormSEDialog dialog(nullptr);
        dialog.SetIsQuery(true);  // a query shows every page, the query page too
        dialog.show();
        // The tabs' places are measured below, so the test waits until the window is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Pins the width that the rest of the test relies on: in a wider dialog the tabs could fit
        // for another reason.
        EXPECT_EQ(dialog.width(), 705);
        TStructureEditorForm& editor = *dialog.SEActive->SE;
        QApplication::processEvents();
        const auto* tabs = dynamic_cast<TPaletteTabs*>(editor.findChild<QWidget*>("PaletteTabs"));
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(editor.ChemistryPage->count(), kPageCount);
        // The page widget's own tab bar stays hidden, and the separate PaletteTabs widget shows
        // the tabs in several rows.
        EXPECT_FALSE(editor.ChemistryPage->tabBar()->isVisible()) << "its one row would need arrows";
        EXPECT_GE(tabs->rowCount(), 2);
        for (int i = 0; i < kPageCount; ++i) {
            SCOPED_TRACE(editor.ChemistryPage->tabText(i).toStdString());
            const QRect rect = tabs->tabRect(i);
            EXPECT_FALSE(rect.isEmpty());
            EXPECT_TRUE(tabs->rect().contains(rect)) << "inside the bar, all of it";
            // Wide enough for the whole caption in the bar's font, so no caption is cut short.
            EXPECT_GE(rect.width(), tabs->fontMetrics().horizontalAdvance(editor.ChemistryPage->tabText(i)));
            // Comparing with the earlier tabs only takes each pair once: tab 3 is held against 0,
            // 1 and 2.
            for (int j = 0; j < i; ++j) EXPECT_FALSE(rect.intersects(tabs->tabRect(j)));
        }
        // A click on a tab shows its page; its row moves next to the pages.
        const QRect attributes = tabs->tabRect(static_cast<int>(Page::Attributes));
        QTest::mouseClick(const_cast<TPaletteTabs*>(tabs), Qt::LeftButton, {}, attributes.center());
        EXPECT_EQ(editor.ChemistryPage->currentIndex(), static_cast<int>(Page::Attributes));
        // QRect::bottom() is top + height - 1, so this equality says that the row touches the
        // lower edge of the bar.
        EXPECT_EQ(tabs->tabRect(static_cast<int>(Page::Attributes)).bottom(), tabs->height() - 1);
        screenshot(dialog, "editor_dialog_705");
        // Without the query page (an exact structure) the tabs close up.
        dialog.SetIsQuery(false);
        QApplication::processEvents();
        // A page that is hidden keeps its index but gets an empty rectangle, so the other indices
        // don't shift.
        EXPECT_TRUE(tabs->tabRect(static_cast<int>(Page::Query)).isEmpty());
    }
    // Reset only after the block above has destroyed the dialog, so it lives entirely with the
    // test's folders, and later tests don't inherit them.
    platform::setProgramFolder({});
    platform::setUserConfigFolder({});
}

TEST_F(EditorPictures, ThePaletteTheSpeedBarSetupAndTheWindow) {
    open();
    window->resize(705, 468);
    parent->resize(705, 468);
    for (const Page page : {Page::Draw, Page::Bonds, Page::Attributes}) {
        window->ChemistryPage->setCurrentIndex(static_cast<int>(page));
        QApplication::processEvents();
        const QWidget* tabs = window->findChild<QWidget*>("PaletteTabs");
        // geometry() is relative to the parent widget, whereas grab() takes the window's own
        // coordinates. The two agree as long as the tabs and the pages sit in a parent that starts
        // at the window's corner.
        QRect area = tabs->geometry().united(window->ChemistryPage->geometry());
        savePicture(window->grab(area).toImage(), std::string("editor_palette_") + pageCaption(page));
    }
    // Every picture at twice the button's size, a row a page, for a closer look.
    QImage sheet(40 * 16, 44 * (kPageCount + 1), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in a block of its own, so that it has finished with the sheet before
        // the sheet is saved.
        QPainter painter(&sheet);
        // The next free column of each row. The commands needn't come sorted by page, since each
        // page counts for itself.
        int column[kPageCount + 1] = {};
        for (const CommandControl& control : commandControls()) {
            const int row = static_cast<int>(control.page);
            painter.drawPixmap(40 * column[row]++, 44 * row, commandIcon(control.tag).pixmap(QSize(40, 40)));
        }
        for (int m = 0; m < kCategoryCount; ++m)
            painter.drawPixmap(40 * m, 44 * kPageCount, categoryIcon(m).pixmap(QSize(40, 40)));
    }
    savePicture(sheet, "editor_button_pictures");
    // Three commands are chosen beforehand, so that both lists have items whose icons can be
    // checked.
    TSpeedbarSetup setup(window.get(), collectSpeedButtons(*window), {601, 650, 653});
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    for (int row = 0; row < setup.ProposedItems->count(); ++row)
        EXPECT_FALSE(setup.ProposedItems->item(row)->icon().isNull()) << setup.ProposedItems->item(row)->text().toStdString();
    for (int row = 0; row < setup.SelectedItems->count(); ++row) EXPECT_FALSE(setup.SelectedItems->item(row)->icon().isNull());
    screenshot(setup, "editor_speedbar_setup_pictures");
}

// The structure in the editor at bond lengths of 30, 60 and 125 pixels: bonds and wedges stop at
// the labels. The labels are written in a colour of their own, so that a pixel of the bonds' ink
// inside a label's box is a bond or a wedge that runs into it.
TEST_F(EditorPictures, AWedgedLabelledStructureAtThreeZoomLevels) {
    open();
    const auto structure = geometry::testing::labelledChiralAlcohol();
    const QColor labelInk(0, 0, 255);
    for (const int bond : {30, 60, 125}) {
        SCOPED_TRACE(bond);
        // Copied afresh for every zoom, since the loop below overwrites the coordinates; scaling
        // the previous result would multiply 30 by 60 and then by 125.
        mol().MoleculeCopy(structure.get());
        mol().FIOPT1 = structure->FIOPT1;
        const QSize client = window->StructureWindow1->size();
        for (std::uint32_t a = 1; a <= mol().nAtoms(); ++a) {
            // Places the structure's point (0.6, 0.2) in the middle of the window and scales
            // around it: at 60 pixels an atom at x = 1.6 lands 60 pixels right of the centre.
            mol().atoms().SetXCoor(a, client.width() / 2.0 + bond * (mol().atoms().GetXCoor(a) - 0.6));
            mol().atoms().SetYCoor(a, client.height() / 2.0 + bond * (mol().atoms().GetYCoor(a) - 0.2));
            mol().atoms().SetAFColor(a, exchange::forms::fromQColor(labelInk));
        }
        mol().DefineConn();
        window->StructureWindow1->update();
        const QImage picture = screenshot(*window->StructureWindow1, "editor_chiral_alcohol_bond" + std::to_string(bond));
        // The screenshot covers the whole widget, frame included, so the atoms' places have to be
        // moved by the corner of its contents.
        const QPoint origin = window->StructureWindow1->contentsRect().topLeft();
        // Pure label ink (0, 0, 255) passes here and fails the test for bond ink, whose brightest
        // channel has to stay below 100. Pale pixels at the edges of strokes count as neither.
        const auto isLabel = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
        const auto isBondInk = [](QColor c) { return std::max({c.red(), c.green(), c.blue()}) < 100; };
        int labels = 0;
        for (std::uint32_t a = 1; a <= mol().nAtoms(); ++a) {
            // The label's box: where its letters stand around the atom, within half a bond.
            const QPoint at =
                origin + QPoint(mol().XRoundForDC(mol().atoms().GetXCoor(a)), mol().YRoundForDC(mol().atoms().GetYCoor(a)));
            // Just under half a bond, in whole pixels: 13, 27 and 56 for the three zooms. A wider
            // search could take in a neighbour's letters and stretch the box over the bond between
            // them.
            const int reach = bond * 45 / 100;
            QRect box;
            for (int y = at.y() - reach; y <= at.y() + reach; ++y)
                for (int x = at.x() - reach; x <= at.x() + reach; ++x)
                    if (picture.rect().contains(x, y) && isLabel(picture.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
            // An atom drawn without letters has no box to check.
            if (box.isEmpty()) continue;
            ++labels;
            int bondInk = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) bondInk += isBondInk(picture.pixelColor(x, y));
            EXPECT_EQ(bondInk, 0) << "atom " << a << ", label box " << box.x() << "," << box.y() << " " << box.width() << "x"
                                  << box.height();
        }
        // Keeps the test from passing on nothing: if no label ink were recognised, each atom would
        // be skipped above and no bond ink counted.
        EXPECT_GE(labels, 3) << "OH, H and CH3 at least";
    }
    screenshot(*parent, "editor_window_chiral_alcohol");
}

}  // namespace
}  // namespace editor::forms
