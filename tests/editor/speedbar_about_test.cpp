// The speed-bar setup and the about box: the commands proposed and chosen, their order after each
// button, the result codes, and the facts the about box shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "editor/forms/about_box.h"
#include "editor/forms/speedbar_setup.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

using platform::qt::testing::screenshot;

// Builds one record per tag, in the order given and with an empty icon, so that tests can pass
// unsorted tags and see what order the dialog makes of them.
std::vector<TFillRecord> available(std::initializer_list<int> tags) {
    std::vector<TFillRecord> records;
    for (const int tag : tags) records.push_back({QIcon(), "Icon: command " + QString::number(tag), tag});
    return records;
}

// Reads the command tags row by row from the items' user data, so the result shows both the
// content and the order of a list.
std::vector<int> tagsOf(const QListWidget& list) {
    std::vector<int> tags;
    for (int row = 0; row < list.count(); ++row) tags.push_back(list.item(row)->data(Qt::UserRole).toInt());
    return tags;
}

// Clears the old selection first, so that exactly the given rows end up selected. Each row must
// exist, because item() returns null for a row out of range.
void select(QListWidget& list, std::initializer_list<int> rows) {
    list.clearSelection();
    for (const int row : rows) list.item(row)->setSelected(true);
}

class SpeedbarSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // The tags are unsorted on purpose. The two on the bar, 632 and 601, must keep their given
    // order, while the other four are proposed in ascending order.
    TSpeedbarSetup dialog{nullptr, available({700, 614, 650, 601, 632, 613}), {632, 601}};
};

TEST_F(SpeedbarSetupTest, CommandsOnTheSpeedBarAreNotProposedAndComeBackInTheirPlace) {
    EXPECT_EQ(tagsOf(*dialog.ProposedItems), (std::vector<int>{613, 614, 650, 700}));
    EXPECT_EQ(tagsOf(*dialog.SelectedItems), (std::vector<int>{632, 601}));
    // Nothing is selected in the proposed list yet, so there is nothing to add.
    EXPECT_FALSE(dialog.Add->isEnabled());
    screenshot(dialog, "speedbar_setup");
    // Row 0 is command 632. Once deleted from the bar it returns between 614 and 650, its place by
    // tag, and is not appended at the end.
    select(*dialog.SelectedItems, {0});
    QTest::mouseClick(dialog.Delete, Qt::LeftButton);
    EXPECT_EQ(dialog.SpeedList(), (std::vector<int>{601}));
    EXPECT_EQ(tagsOf(*dialog.ProposedItems), (std::vector<int>{613, 614, 632, 650, 700}));
}

TEST_F(SpeedbarSetupTest, AddingAppendsInTheOrderOfTheProposedList) {
    dialog.ProposedItems->clearSelection();
    // The rows are selected out of order to show that the order of selecting does not count: the
    // commands arrive on the bar as 613, 650, 700, after the two already there.
    for (const int row : {3, 0, 2}) dialog.ProposedItems->item(row)->setSelected(true);  // 700, 613, 650
    ASSERT_TRUE(dialog.Add->isEnabled());
    QTest::mouseClick(dialog.Add, Qt::LeftButton);
    EXPECT_EQ(dialog.SpeedList(), (std::vector<int>{632, 601, 613, 650, 700}));
    EXPECT_EQ(tagsOf(*dialog.ProposedItems), (std::vector<int>{614}));
}

TEST_F(SpeedbarSetupTest, MovingKeepsTheSelectionAndStopsAtTheEnds) {
    TSpeedbarSetup setup(nullptr, available({1, 2, 3, 4}), {1, 2, 3, 4});
    select(*setup.SelectedItems, {0, 2});
    // One selected entry at the top blocks the whole selection, although row 2 on its own could
    // still go up. Down stays enabled because the last row is not selected.
    EXPECT_FALSE(setup.PositionUp->isEnabled()) << "the first entry cannot go up";
    EXPECT_TRUE(setup.PositionDown->isEnabled());
    select(*setup.SelectedItems, {1, 2});
    // Entries 2 and 3 move up as a block past entry 1, giving 2, 3, 1, 4. The selection has to
    // travel with them to rows 0 and 1, so that a further click moves the same entries; Up is now
    // disabled, as the block has reached the top.
    setup.PositionUpClick();
    EXPECT_EQ(setup.SpeedList(), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_TRUE(setup.SelectedItems->item(0)->isSelected());
    EXPECT_TRUE(setup.SelectedItems->item(1)->isSelected());
    EXPECT_FALSE(setup.SelectedItems->item(2)->isSelected());
    EXPECT_FALSE(setup.PositionUp->isEnabled());
    select(*setup.SelectedItems, {1, 2});
    // Rows 1 and 2 now hold 3 and 1. They go down past 4 in their own order, giving 2, 4, 3, 1.
    setup.PositionDownClick();
    EXPECT_EQ(setup.SpeedList(), (std::vector<int>{2, 4, 3, 1}));
    EXPECT_TRUE(setup.SelectedItems->item(2)->isSelected());
    EXPECT_TRUE(setup.SelectedItems->item(3)->isSelected());
    EXPECT_FALSE(setup.PositionDown->isEnabled()) << "the last entry cannot go down";
}

TEST_F(SpeedbarSetupTest, DeletingEveryEntryProposesEveryCommand) {
    select(*dialog.SelectedItems, {0, 1});
    QTest::mouseClick(dialog.Delete, Qt::LeftButton);
    EXPECT_TRUE(dialog.SpeedList().empty());
    EXPECT_EQ(tagsOf(*dialog.ProposedItems), (std::vector<int>{601, 613, 614, 632, 650, 700}));
    // The deleted entries took the selection with them, so Delete has nothing left to act on.
    EXPECT_FALSE(dialog.Delete->isEnabled());
}

TEST_F(SpeedbarSetupTest, TheSpeedBarTakesAtMostTwoHundredEntries) {
    std::vector<int> full;
    for (int tag = 1; tag <= 199; ++tag) full.push_back(tag);
    std::vector<TFillRecord> records;
    for (int tag = 1; tag <= 205; ++tag) records.push_back({QIcon(), QString::number(tag), tag});
    // With 199 of 205 commands on the bar, six are proposed: 200 to 205. All six are selected, but
    // one place is free, so command 200 is added and the rest are refused.
    TSpeedbarSetup setup(nullptr, records, full);
    EXPECT_EQ(setup.ProposedItems->count(), 6);
    setup.ProposedItems->selectAll();
    setup.AddClick();
    EXPECT_EQ(setup.SpeedList().size(), kMaxSpeedBarEntries);
    EXPECT_EQ(setup.SpeedList().back(), 200);
}

TEST_F(SpeedbarSetupTest, OkAndCancelCloseWithTheirCodes) {
    QTest::mouseClick(dialog.BitOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), kModalOk);
    // A second dialog is needed because the first already carries the result of its OK click.
    TSpeedbarSetup other(nullptr, available({1}), {});
    other.show();
    QTest::mouseClick(other.BitCancel, Qt::LeftButton);
    EXPECT_EQ(other.result(), kModalCancel);
}

// A button counts as a command when its "Tag" property is not 0. Of two buttons with tag 614, one
// record remains, the one from the tab page. Its text joins the hint up to the '|' with the page
// caption without its '&'. The records come out with 601 before 614, although 614 was created
// first.
TEST(SpeedButtons, EachTaggedButtonIsCollectedOnceWithItsHintAndPage) {
    QWidget owner;
    auto* tabs = new QTabWidget(&owner);
    auto* atoms = new QWidget;
    tabs->addTab(atoms, "&Atoms");
    auto button = [](QWidget* parent, int tag, const char* hint) {
        auto* b = new QToolButton(parent);
        b->setProperty("Tag", tag);
        b->setToolTip(hint);
        return b;
    };
    button(atoms, 614, "Carbon|Places a carbon atom");
    button(&owner, 601, "Ring");
    button(&owner, 614, "Carbon again");
    button(&owner, 0, "Not a command");
    const std::vector<TFillRecord> records = collectSpeedButtons(owner);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].FTag, 601);
    // A button outside any tab page has an empty page name, which leaves the trailing space.
    EXPECT_EQ(records[0].FText, "Icon: Ring ");
    EXPECT_EQ(records[1].FTag, 614);
    EXPECT_EQ(records[1].FText, "Icon: Carbon Atoms");
}

TEST(AboutBox, ShowsTheProductAndTheMachine) {
    TAboutBoxDlg texts;
    texts.ProductName = "Quorvex structure editor";
    texts.Version = "1.0.0.0";
    texts.Copyright = "All rights reserved";
    texts.Comments = "Draws structures for the searches";
    platform::SystemFacts facts;
    facts.userName = "chemist";
    facts.computerName = "bench-1";
    facts.systemName = "Linux";
    facts.systemVersion = "6.1.0";
    facts.processor = "x86_64";
    // The LL suffix makes the product 64 bits wide; 2 * 1024 * 1024 * 1024 is 2147483648, one more
    // than a 32-bit int holds.
    facts.physicalTotal = 2LL * 1024 * 1024 * 1024;
    facts.physicalAvailable = facts.physicalTotal / 4;
    // A negative figure marks a query that failed; the box shows it as 0 MB and not as a negative
    // size.
    facts.freeDisk = -1;
    TAboutBox box(nullptr, texts, facts);
    EXPECT_EQ(box.windowTitle(), "About Quorvex structure editor");
    // Memory is shown in units of 1024 bytes: 2147483648 / 1024 = 2097152. A quarter of it is
    // available, hence 524288 KB and 25%.
    EXPECT_EQ(box.PhysicalTotal->text(), "2097152 KB");
    EXPECT_EQ(box.FreeMemory->text(), "524288 KB");
    EXPECT_EQ(box.FreeResources->text(), "25%");
    EXPECT_EQ(box.FreeDisk->text(), "0 MB") << "a failed query";
    EXPECT_EQ(box.UserName->text(), "chemist");
    EXPECT_EQ(box.Version->text(), "1.0.0.0");
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    screenshot(box, "about_box");
    QTest::mouseClick(box.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(box.result(), kModalOk);
}

}  // namespace
}  // namespace editor::forms
