/*
 * Drives the structure window's options dialog through its widgets and checks what reaches the
 * window, its molecule and the settings store. A test hands a callback to the fixture; the window
 * opens the dialog, the installed modal runner shows it, runs the callback in place of a user and
 * passes the dialog's result back. The callback has to press OK or Cancel itself, because that
 * sets the result the window acts on. The settings folder, the modal runner and the running-labels
 * flag outlive a test, so the fixture resets them. The last two tests use the colour and font
 * widgets without a dialog.
 */
#include "exchange/forms/options_dialog.h"

#include <gtest/gtest.h>

#include <QTest>

#include "exchange/display_options.h"
#include "exchange/forms/structure_window.h"
#include "platform/qt/desktop.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace exchange::forms {
namespace {

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name and is emptied first, so neither another test nor an
        // earlier run can supply stored options.
        const auto folder = std::filesystem::path(BUILD_FOLDER) / "options_dialog_settings" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        platform::setUserConfigFolder(folder);
        // The dialog shows its metafile tab for a window with a drawing, and unit conversion needs
        // a drawing with an extent, so the tests start from benzene.
        window_.ReadMolecule(geometry::testing::benzene().get());
        window_.resize(300, 200);
    }
    void TearDown() override {
        // The runner refers to the act parameter of changeOptions, which is gone once that call
        // has returned, so it must not stay installed.
        platform::qt::setModalRunner({});
        platform::setUserConfigFolder({});
        // The OK test switches this flag on outside the window, so destroying window_ would not
        // clear it.
        setStopRunningLabels(false);
    }
    // Opens the control's options dialog and lets act work on it before it closes.
    bool changeOptions(std::function<void(TEOptions&)> act) {
        // Capturing act by reference works because ChangeOptions, called below, runs the dialog
        // before this function returns.
        platform::qt::setModalRunner([&](QDialog& dialog) {
            dialog.show();
            // The cast to a reference throws std::bad_cast if some other dialog opens, so a stray
            // message box cannot pass for the options dialog.
            act(dynamic_cast<TEOptions&>(dialog));
            return dialog.result();
        });
        return window_.ChangeOptions();
    }
    TStructureWindow window_;
};

TEST_F(OptionsDialogTest, ApplyThenCancelReturnsEveryValueAsItWas) {
    auto& mol = window_.Document().molecule();
    mol.SetWMFCyclicDistance(-0.0173);  // an inch value that a single-precision copy would not keep
    const geometry::LogFont font = mol.StructureLogFont();
    const auto foreground = window_.ColorForeground();
    const bool accepted = changeOptions([](TEOptions& dialog) {
        dialog.ColorGrids[0]->SetFColor(Qt::red);
        dialog.HydrogenCombo->setCurrentIndex(2);
        dialog.CheckAtomNumbers->setChecked(true);
        dialog.NonModalFontDialog1->FontStyle->setCurrentIndex(3);
        dialog.MainPage->setCurrentIndex(0);
        dialog.ButtonApplyClick();
        // This edit comes after Apply, so Cancel has to drop a pending value as well as undo the
        // applied ones; the line width is expected to stay 0.005.
        dialog.SpinWidth->setValue(0.05);
        dialog.ButtonCancelClick();
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(window_.ColorForeground(), foreground);
    EXPECT_EQ(window_.ShowHydrogen(), core::hs_On);
    EXPECT_FALSE(window_.ShowNumbers());
    EXPECT_EQ(mol.StructureLogFont(), font);
    // Compared without a tolerance: a value restored from a rounded spin box or a float copy would
    // fail here.
    EXPECT_EQ(mol.WMFCyclicDistance(), -0.0173);
    EXPECT_EQ(mol.LineWidth(), 0.005);
}

TEST_F(OptionsDialogTest, ClickingApplyShowsTheChangeInTheControlAndCancelTakesItBack) {
    const auto foreground = window_.ColorForeground();
    geometry::TColor applied = foreground;
    bool hydrogensApplied = false;
    const bool accepted = changeOptions([&](TEOptions& dialog) {
        // Apply is enabled on tabs 0 to 2 only, and a mouse click does nothing on a disabled
        // button, so one of those tabs must be current.
        dialog.MainPage->setCurrentIndex(0);
        dialog.ColorGrids[0]->SetFColor(Qt::red);
        dialog.HydrogenCombo->setCurrentIndex(2);
        QTest::mouseClick(dialog.ButtonApply, Qt::LeftButton);
        // Read inside the callback, between the two clicks, because Cancel puts the old colour
        // back before changeOptions returns.
        applied = window_.ColorForeground();
        hydrogensApplied = window_.ShowHydrogen() != core::hs_On;
        QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(applied, fromQColor(Qt::red)) << "Apply reaches the control while the dialog is open";
    EXPECT_TRUE(hydrogensApplied);
    EXPECT_EQ(window_.ColorForeground(), foreground);
    EXPECT_EQ(window_.ShowHydrogen(), core::hs_On);
}

TEST_F(OptionsDialogTest, OkWritesTheOptionsAndStoresThemForTheUser) {
    const bool accepted = changeOptions([](TEOptions& dialog) {
        dialog.ColorGrids[1]->SetFColor(QColor(250, 250, 5));  // nearest grid colour: yellow
        dialog.StereoCombo->setCurrentIndex(1);
        dialog.DoubleCombo->setCurrentIndex(2);
        dialog.CheckRunLabel->setChecked(true);
        dialog.CheckAtomShift->setChecked(true);
        dialog.ButtonOKClick();
    });
    EXPECT_TRUE(accepted);
    // The colour number holds red in its lowest byte, then green, then blue, so yellow (255, 255,
    // 0) is 255 + 255 * 256 = 65535, or 0x00FFFF. The store keeps the same number as decimal text.
    EXPECT_EQ(window_.ColorBack(), 0x00FFFFu);
    EXPECT_EQ(window_.StereoNotes(), core::st_Symbol);
    EXPECT_EQ(window_.LineSpacing(), core::ls_Large);
    EXPECT_TRUE(window_.AtomShift());
    EXPECT_TRUE(stopRunningLabels());
    const platform::SettingsStore stored(platform::programSettingsKey());
    EXPECT_EQ(stored.readString("StrDisplay", "RunLabel", ""), "1");
    EXPECT_EQ(stored.readString("StrDisplay", "BackColor", ""), "65535");
    EXPECT_EQ(stored.readString("StrDisplay", "StereoDisplay", ""), "1");
    EXPECT_EQ(stored.readString("StrDisplay", "DoubleBondDistance", ""), "2");
    EXPECT_EQ(stored.readString("StrDispaly", "FondWeight", ""), "400");
    // A new control reads them back.
    TStructureWindow other;
    // This window never saw the dialog, so the yellow background and the stereo setting checked
    // below must come from the stored options.
    other.readRegistryOptions();
    EXPECT_EQ(other.ColorBack(), 0x00FFFFu);
    EXPECT_EQ(other.StereoNotes(), core::st_Symbol);
}

TEST_F(OptionsDialogTest, OnlyWhatWasHandedOverIsShownAndApplyOnlyOnTheDisplayTabs) {
    changeOptions([](TEOptions& dialog) {
        EXPECT_FALSE(dialog.MainPage->isTabVisible(5)) << "no search option was handed over";
        EXPECT_TRUE(dialog.MainPage->isTabVisible(4));
        // isHidden tells whether the widget itself was hidden; isVisible would also be false for a
        // shown widget on a tab that is not current.
        EXPECT_TRUE(dialog.CheckFlip->isHidden());
        EXPECT_TRUE(dialog.CheckSyntax->isHidden());
        EXPECT_TRUE(dialog.CheckTable->isHidden());
        EXPECT_TRUE(dialog.SpinCompass->isHidden());
        EXPECT_FALSE(dialog.SpinBondRedraw->isHidden());
        EXPECT_TRUE(dialog.SpinHeight->isHidden() && !dialog.SpinHeight->isEnabled())
            << "the metafile's font height is never asked";
        for (int tab = 0; tab < 5; ++tab) {
            dialog.MainPage->setCurrentIndex(tab);
            EXPECT_EQ(dialog.ButtonApply->isEnabled(), tab <= 2) << "tab " << tab;
        }
        // The loop above ends with tab 4 current, and that is the page in this first picture.
        platform::qt::testing::screenshot(dialog, "options_dialog_metafile");
        dialog.MainPage->setCurrentIndex(0);
        platform::qt::testing::screenshot(dialog, "options_dialog_font");
        dialog.MainPage->setCurrentIndex(1);
        platform::qt::testing::screenshot(dialog, "options_dialog_colors");
        dialog.MainPage->setCurrentIndex(2);
        platform::qt::testing::screenshot(dialog, "options_dialog_view");
        dialog.MainPage->setCurrentIndex(3);
        platform::qt::testing::screenshot(dialog, "options_dialog_edit");
        dialog.ButtonCancelClick();
    });
    window_.Clear();
    changeOptions([](TEOptions& dialog) {
        EXPECT_FALSE(dialog.MainPage->isTabVisible(4)) << "nothing to draw into a metafile";
        dialog.MainPage->setCurrentIndex(0);
        // Without a drawing Apply stays disabled even on tab 0, where the loop above found it
        // enabled.
        EXPECT_FALSE(dialog.ButtonApply->isEnabled());
        dialog.ButtonCancelClick();
    });
}

// The lamp goes from gray to red when an option on its tab changes, and a click on the red lamp
// restores the tab and turns it yellow.
TEST_F(OptionsDialogTest, ALampRestoresItsTabOnlyWhenItIsRed) {
    changeOptions([](TEOptions& dialog) {
        TGraphicLight* viewLamp = dialog.Lights[2];
        EXPECT_EQ(viewLamp->ActiveLight(), alGray);
        dialog.CheckAtomNumbers->setChecked(true);
        EXPECT_EQ(viewLamp->ActiveLight(), alRed);
        QTest::mouseClick(viewLamp, Qt::LeftButton);
        EXPECT_FALSE(dialog.CheckAtomNumbers->isChecked());
        EXPECT_EQ(viewLamp->ActiveLight(), alYellow);
        dialog.HydrogenCombo->setCurrentIndex(1);
        // Forced to yellow while the combo still holds a change, so the click shows that the
        // lamp's colour, not the pending change, decides whether the tab is restored.
        viewLamp->SetActiveLight(alYellow);
        QTest::mouseClick(viewLamp, Qt::LeftButton);
        EXPECT_EQ(dialog.HydrogenCombo->currentIndex(), 1) << "a yellow lamp restores nothing";
        dialog.ButtonCancelClick();
    });
}

TEST_F(OptionsDialogTest, DistancesSwitchUnitsAndBackWhereTheDrawingHasAnExtent) {
    // The molecule holds this inch distance as a negative number, while the spin box shows its
    // size, which is why 0.02 is expected below.
    window_.Document().molecule().SetWMFAcyclicDistance(-0.02);
    changeOptions([](TEOptions& dialog) {
        dialog.DistanceUnits[0][1]->setChecked(true);
        EXPECT_EQ(dialog.SpinAcyclic->maximum(), 50);
        EXPECT_GT(dialog.SpinAcyclic->value(), 1);
        dialog.DistanceUnits[0][0]->setChecked(true);
        EXPECT_DOUBLE_EQ(dialog.SpinAcyclic->maximum(), 0.1);
        // The trip through the other unit may round the value, so anything from 0.0185 to 0.0215
        // passes.
        EXPECT_NEAR(dialog.SpinAcyclic->value(), 0.02, 0.0015);
        dialog.ButtonCancelClick();
    });
    // One atom has no extent: the value stays as it is, in the other unit's range.
    core::TSimpleMolecule single;
    geometry::testing::Sketch(window_.Document().molecule()).at(0, 0, "N");
    changeOptions([](TEOptions& dialog) {
        const double before = dialog.SpinCyclic->value();
        dialog.DistanceUnits[1][0]->setChecked(true);
        // Dividing by an extent of zero would give infinity or NaN, which this catches before the
        // comparison.
        EXPECT_TRUE(std::isfinite(dialog.SpinCyclic->value()));
        // With no extent to convert by, the number is just clamped to the inch range: 25 would
        // become 0.1, while 0.02 would stay 0.02.
        EXPECT_NEAR(dialog.SpinCyclic->value(), std::clamp(before, 0.001, 0.1), 1e-9);
        dialog.ButtonCancelClick();
    });
}

TEST(OptionWidgets, ColoursTakeTheNearestGridColourAndUnlistedOnesAreNumbered) {
    // (130, 0, 0) is not in the grid; (128, 0, 0) is two steps of red away and wins.
    EXPECT_EQ(TSelectedColorGrid::gridColors()[TSelectedColorGrid::nearestIndex(QColor(130, 0, 0))], QColor(128, 0, 0));
    TColorComboBox combo;
    for (int k = 1; k <= 11; ++k) combo.SetColor(QColor(k, 2 * k, 3 * k));
    EXPECT_EQ(combo.currentText(), "Custom11");
    EXPECT_EQ(combo.itemText(combo.count() - 2), "Custom10");
    // This is the colour added for k = 3, so the combo has to select the existing entry again
    // instead of adding a twelfth.
    combo.SetColor(QColor(3, 6, 9));
    EXPECT_EQ(combo.currentText(), "Custom3");
}

TEST(OptionWidgets, TheFontPanelReadsAndWritesLogicalFonts) {
    TNonModalFontDialog panel;
    geometry::LogFont font;
    font.faceName = "DejaVu Sans";
    font.weight = 700;
    font.italic = true;
    font.height = -16;
    panel.SetLogFont(font);
    EXPECT_EQ(panel.FontStyle->currentText(), "Bold Italic");
    // A negative height gives the character size in pixels; at 96 dots per inch 16 pixels are 16 *
    // 72 / 96 = 12 points, and the way back gives 12 * 96 / 72 = 16 again.
    EXPECT_EQ(panel.FontSize->currentText(), "12");
    const geometry::LogFont back = panel.LogFont();
    EXPECT_EQ(back.weight, 700);
    EXPECT_TRUE(back.italic);
    EXPECT_EQ(back.height, -16);
}

}  // namespace
}  // namespace exchange::forms
