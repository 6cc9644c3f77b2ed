// The brackets tool window: what each bracket type shows, the texts it takes when editing is
// finished and the messages it refuses others with, and the bracket it writes into, which is
// forgotten whenever the molecule changes.
#include "editor/forms/brackets_dialog.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>

#include "platform/qt/desktop.h"
#include "platform/test_hooks.h"
#include "tests/support/pictures.h"

namespace editor::forms {
namespace {

// Each test starts with a shown form bound to an array of two brackets. Message boxes never open:
// their texts are collected in messages, and changes counts the form's notifications to the
// editor.
class BracketsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A refusal would otherwise wait for someone to press OK. The runner notes the text of a
        // QMessageBox and answers Ok for whatever dialog is run.
        platform::qt::setModalRunner([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) messages.push_back(box->text().toStdString());
            return static_cast<int>(QMessageBox::Ok);
        });
        form.SetBracketArray(&brackets, [this] { ++changes; });
        form.show();
        // Focus and key events need a window that is on screen. A fatal failure here makes gtest
        // skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The runner holds this, so it has to go before the fixture is destroyed.
    void TearDown() override { platform::qt::setModalRunner({}); }

    // Bracket types count from 1 and combo rows from 0: type 10 is row 9.
    void chooseType(int type) { form.ComboBracketType->setCurrentIndex(type - 1); }
    // Types the text and ends the editing with Return.
    static void enter(TFormBracketsSetting& target, const char* text) {
        target.EditSRU->setFocus();
        target.EditSRU->selectAll();
        // Clears the field explicitly, because keyClicks sends nothing for an empty text and the
        // old text would then be judged instead.
        QTest::keyClick(target.EditSRU, Qt::Key_Backspace);
        QTest::keyClicks(target.EditSRU, QString::fromUtf8(text));
        QTest::keyClick(target.EditSRU, Qt::Key_Return);
    }
    void enter(const char* text) { enter(form, text); }
    int groupNo(int n = 1) const { return brackets.GetGroupNo(n); }

    // Declared before the form, which is given its address, so it is destroyed after the form.
    core::TBracketArray brackets{2};
    TFormBracketsSetting form;
    std::vector<std::string> messages;
    int changes = 0;
};

TEST_F(BracketsDialogTest, ANewFormMakesTheNextBracketAnSruLabelledN) {
    // Unit 3 and group 0 differ from what the form writes, so the checks below can only pass if
    // SafeChangeAndFill stored its settings.
    brackets.SetBracketType(1, 1);
    brackets.SetGroupNo(1, 0);
    brackets.SetUnitType(1, 3);
    EXPECT_EQ(form.LabelSRU->text(), "SRU label:");
    EXPECT_EQ(form.EditSRU->text(), "n");
    platform::qt::testing::screenshot(form, "brackets_dialog");
    form.SafeChangeAndFill(1);
    EXPECT_EQ(brackets.GetBracketType(1), kSruBracket);
    EXPECT_EQ(brackets.GetUnitType(1), 1) << "head-to-tail";
    // An SRU keeps its label as a character code in the group number: "n" is stored as 110.
    EXPECT_EQ(groupNo(), 'n');
    EXPECT_EQ(changes, 1);
}

TEST_F(BracketsDialogTest, EachTypeTakesItsOwnTextsWhenEditingIsFinished) {
    struct Case {
        int type;
        const char* typed;
        int groupNo;          // after the text, when it is taken
        const char* refusal;  // the message otherwise
    };
    // The refused texts lie just outside the ranges or have the wrong form. After a refusal the
    // group number is the type's starting value: 2 for a multiple group, 0 for a component, "n"
    // for an SRU. "<NONE>" in capitals is read as 0 too.
    const Case cases[] = {
        {kMultipleGroupBracket, "3", 3, nullptr},
        {kMultipleGroupBracket, "1", 2, "Illegal value. Legal values are 2..65535"},
        {kMultipleGroupBracket, "65536", 2, "Illegal value. Legal values are 2..65535"},
        {kComponentBracket, "5", 5, nullptr},
        {kComponentBracket, "<NONE>", 0, nullptr},
        {kComponentBracket, "65536", 0, "Illegal value. Legal values are 0..65535"},
        {kComponentBracket, "-1", 0, "Illegal value. Legal values are 0..65535"},
        {kSruBracket, "Q", 'Q', nullptr},
        {kSruBracket, "ab", 'n', "Bad label. Legal values are signle letter a..z or A..Z"},
        {kSruBracket, "1", 'n', "Bad label. Legal values are signle letter a..z or A..Z"},
        {kSruBracket, "", 'n', "Bad label. Legal values are signle letter a..z or A..Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.typed);
        // A new form for each case keeps a value accepted by one case from serving as the last
        // good value of the next. The array is shared, but SafeChangeAndFill overwrites bracket 1.
        TFormBracketsSetting fresh;
        fresh.SetBracketArray(&brackets, {});
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        fresh.SafeChangeAndFill(1);
        fresh.ComboBracketType->setCurrentIndex(c.type - 1);
        // Only messages raised by the typed text count, not those from choosing the type.
        messages.clear();
        enter(fresh, c.typed);
        EXPECT_EQ(groupNo(), c.groupNo);
        EXPECT_EQ(brackets.GetBracketType(1), c.type);
        if (c.refusal) {
            // Exactly one message: ending the edit with Return must not report the same refusal
            // twice.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.refusal);
            EXPECT_EQ(fresh.EditSRU->text(), QString::fromUtf8(c.typed)) << "the text stays for correction";
            // A bracket added while the text is refused takes the last value the type took.
            fresh.SafeChangeAndFill(2);
            EXPECT_EQ(groupNo(2), c.groupNo);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(BracketsDialogTest, NothingIsCheckedWhileTyping) {
    form.SafeChangeAndFill(1);
    chooseType(kMultipleGroupBracket);
    form.EditSRU->setFocus();
    // Selecting the starting "2" lets the first key replace it, so the field ends as 12 with no
    // digit left over.
    form.EditSRU->selectAll();
    QTest::keyClicks(form.EditSRU, "1");  // on the way to 12
    EXPECT_TRUE(messages.empty());
    QTest::keyClicks(form.EditSRU, "2");
    QTest::keyClick(form.EditSRU, Qt::Key_Tab);  // the focus leaves: editing is finished
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(groupNo(), 12);
}

TEST_F(BracketsDialogTest, TypesShowTheirLabelAndEnableTheirControls) {
    form.SafeChangeAndFill(1);
    chooseType(kMultipleGroupBracket);
    EXPECT_EQ(form.LabelSRU->text(), "Repeat count:");
    EXPECT_EQ(form.EditSRU->text(), "2");
    EXPECT_FALSE(form.ComboPolymer->isEnabled());
    chooseType(kComponentBracket);
    EXPECT_EQ(form.LabelSRU->text(), "Order:");
    EXPECT_EQ(form.EditSRU->text(), "<none>");
    chooseType(10);  // mer: no number
    EXPECT_FALSE(form.EditSRU->isEnabled());
    EXPECT_FALSE(form.CheckAddAtom->isEnabled());
    EXPECT_EQ(groupNo(), 0);
    EXPECT_EQ(brackets.GetBracketType(1), 10);
    chooseType(1);  // any polymer
    EXPECT_TRUE(form.ComboPolymer->isEnabled());
    EXPECT_TRUE(form.CheckAddAtom->isEnabled());
    // Unit types are shifted like bracket types: row 2 is stored as unit 3.
    form.ComboPolymer->setCurrentIndex(2);
    EXPECT_EQ(brackets.GetUnitType(1), 3);
}

TEST_F(BracketsDialogTest, LoadingABracketShowsItAndWritesItBackUnchanged) {
    brackets.SetBracketType(2, kMultipleGroupBracket);
    brackets.SetGroupNo(2, 4);
    brackets.SetUnitType(2, 2);
    // Filling the controls must not trigger the defaults of a newly chosen type: picking this type
    // by hand gives a count of 2, but the loaded 4 has to survive. The whole load notifies the
    // editor once.
    form.SetCurrentBracket(2);
    EXPECT_EQ(form.CurrentBracket(), 2);
    EXPECT_EQ(form.ComboBracketType->currentIndex() + 1, kMultipleGroupBracket);
    EXPECT_EQ(form.LabelSRU->text(), "Repeat count:");
    EXPECT_EQ(form.EditSRU->text(), "4");
    EXPECT_EQ(groupNo(2), 4);
    EXPECT_EQ(brackets.GetUnitType(2), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(BracketsDialogTest, AChangedMoleculeLeavesNoBracketToEdit) {
    form.SetCurrentBracket(2);
    form.MoleculeChanged();  // bracket 2 was deleted, or an undo brought back another molecule
    EXPECT_EQ(form.CurrentBracket(), 0);
    // Taken after the form has let go of the bracket, so a later difference could only come from
    // the two edits below.
    const core::TSingleBracket before = brackets.GetData(2);
    chooseType(kComponentBracket);
    enter("7");
    EXPECT_EQ(brackets.GetBracketType(2), before.BTYPE);
    EXPECT_EQ(groupNo(2), before.GroupNo);

    // A number past the array, as after a deletion the form was not told of, writes nothing.
    form.SafeChangeAndFill(2);
    // The form still holds number 2 while the array now ends at 1. Choosing a type must neither
    // write there nor grow the array back.
    brackets.ReDim(1);
    // SafeChangeAndFill has notified as well, so the count is compared with its value at this
    // point.
    const int notified = changes;
    chooseType(kSruBracket);
    EXPECT_EQ(changes, notified + 1) << "the editor is still told to repaint";
    EXPECT_EQ(brackets.MaxIndex(), 1u);
}

}  // namespace
}  // namespace editor::forms
