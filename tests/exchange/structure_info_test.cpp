/*
 * Checks the widgets that present a structure's formula data and the running label that displays
 * long text. Molecules and formulas are set directly, and the results are read from label texts,
 * text positions and counts of dark pixels in grabbed images. The label tests stop a run before
 * starting it at a chosen step, so that the position checked is a known one.
 */
#include "exchange/forms/structure_info.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace exchange::forms {
namespace {

TEST(StructureInfo, EthanolShowsItsFormulaWeightsAndComposition) {
    auto ethanol = geometry::testing::ethanol();
    TStrInfo info;
    info.SetMolecule(ethanol.get());
    const core::TFormula& formula = ethanol->BFormula();
    EXPECT_EQ(core::FormulaToText(formula), "C2H6O");
    EXPECT_EQ(info.MolWeight->text(), "46.07");
    // This weight fits the lightest isotopes, 2 * 12 + 6 * 1.0078 + 15.995 = 46.04, while the
    // 46.07 above fits the average atomic weights.
    EXPECT_EQ(info.IsMolWeight->text(), "46.04");
    // Each element takes four fragments, so three elements give 12. Carbon's share is 24.02 /
    // 46.07 = 52.14 %.
    const QStringList fragments = info.Composition->RText();
    ASSERT_EQ(fragments.size(), 12);
    EXPECT_EQ(fragments.mid(0, 4), (QStringList{" C-", "52.14", "%;", ""}));
    EXPECT_EQ(fragments.mid(4, 4), (QStringList{" H-", "13.13", "%;", ""}));
    EXPECT_EQ(fragments.mid(8, 4), (QStringList{" O-", "34.73", "%;", ""}));
    info.show();
    const QImage picture = platform::qt::testing::screenshot(info, "structure_information_ethanol");
    EXPECT_GT(platform::qt::testing::darkPixels(picture), 400);
}

TEST(StructureInfo, AMoleculeWithoutWeightShowsNoComposition) {
    geometry::TDrawMolecule empty;
    TStrInfo info;
    info.SetMolecule(&empty);
    EXPECT_EQ(info.MolWeight->text(), "0.00");
    EXPECT_EQ(info.IsMolWeight->text(), "0.00");
    // With a total weight of 0 there are no shares to work out, so the list stays empty.
    EXPECT_TRUE(info.Composition->RText().isEmpty());
    info.SetMolecule(nullptr);  // nothing happens
}

TEST(FormulaDrawWindow, CountsAreSubscriptsAndQueryAtomsAddAQuestionMark) {
    TFormulaDrawWindow window;
    window.resize(120, 20);
    core::TFormula formula;
    formula.ND = 3;
    // The two arrays run in parallel: atomic numbers 6, 1 and 8 with counts 2, 6 and 1 make C2H6O.
    formula.EList[0] = 6, formula.ENumber[0] = 2;
    formula.EList[1] = 1, formula.ENumber[1] = 6;
    formula.EList[2] = 8, formula.ENumber[2] = 1;
    window.SetFormula(formula);
    const QImage plain = window.grab().toImage();
    formula.IQ = 1;
    window.SetFormula(formula);
    const QImage query = window.grab().toImage();
    EXPECT_GT(platform::qt::testing::darkPixels(plain), 30);
    // The extra dark pixels are the question mark, as the rest of the formula is unchanged.
    EXPECT_GT(platform::qt::testing::darkPixels(query), platform::qt::testing::darkPixels(plain));
    window.resize(120, 9);  // too low for anything
    EXPECT_EQ(platform::qt::testing::darkPixels(window.grab().toImage()), 0);
}

TEST(RunningLabel, ATextThatFitsStandsCentredAndALongerOneRunsFromTheRight) {
    TRLabel label;
    label.resize(300, 20);
    label.SetRText({"short"});
    EXPECT_EQ(label.Direction(), rdStatic);
    EXPECT_FALSE(label.isRunning());
    EXPECT_EQ(label.textOrigin().x(), (300 - label.textSize().width()) / 2);

    label.SetRText({"a text that is far too long for the label", " and goes on and on"});
    EXPECT_EQ(label.Direction(), rdRightToLeft);
    EXPECT_TRUE(label.isRunning());
    EXPECT_EQ(label.GetCurrentStep(), 0);
    EXPECT_EQ(label.textOrigin().x(), 300);  // enters at the right edge
    label.RLStop();
    // Starting at the last step shows the end of the run without waiting for it.
    label.RLStart(label.Steps());
    EXPECT_EQ(label.textOrigin().x(), -label.textSize().width());  // and leaves at the left
}

TEST(RunningLabel, SpeedAndStepsStayWithinTheirBounds) {
    TRLabel label;
    // Values outside the range are moved to the nearest bound: 0 becomes 1, and 5000 becomes 1000.
    label.SetSpeed(0);
    EXPECT_EQ(label.Speed(), 1);
    label.SetSpeed(5000);
    EXPECT_EQ(label.Speed(), 1000);
    label.SetSteps(0);
    EXPECT_EQ(label.Steps(), 1);
    label.SetRText({"a text that is far too long for the label of a hundred pixels"});
    EXPECT_GE(label.textOrigin().x(), -label.textSize().width());  // no division by a step count of 0
}

TEST(RunningLabel, ReverseMirrorsTheStepAndOnEndStopsAfterOnePass) {
    TRLabel label;
    label.resize(50, 20);
    label.SetRText({"a text that is far too long"});
    label.RLStop();
    label.RLStart(10);
    label.RLReverse();
    // Step 10 turns into 56, so a step and its mirror image add up to 66.
    EXPECT_EQ(label.GetCurrentStep(), 56);
    EXPECT_EQ(label.Direction(), rdLeftToRight);

    label.RLStop();
    int ends = 0;
    label.OnEnd = [&](QWidget*) { ++ends; };
    label.SetSpeed(1);
    label.RLStart(0);
    // qWaitFor keeps processing events while it waits, so the label can run; five seconds is the
    // limit for the pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label.isRunning(); }, 5000));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(label.GetCurrentStep(), 0);
}

}  // namespace
}  // namespace exchange::forms
