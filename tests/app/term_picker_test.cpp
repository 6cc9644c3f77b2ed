// The term picker, headless, driven as the user drives it. The set-up test leaves a picture of the
// dialog under the build folder ("tests/screenshots/term_picker.png") for a person to look at.
#include "app/forms/term_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <fstream>
#include <tuple>

#include "app/forms/test_hooks.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "tests/support/pictures.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
using namespace app::forms;
namespace {

using Terms = std::vector<std::tuple<std::string, std::int32_t, std::string>>;
// Turns records into tuples, which bring the comparison and the printing that EXPECT_EQ needs.
Terms asTuples(const std::vector<TTermRecord>& records) {
    Terms terms;
    for (const TTermRecord& r : records) terms.emplace_back(r.Key, r.Code, r.Text);
    return terms;
}

void writeCp1251(const std::filesystem::path& file, const std::string& utf8) {
    std::ofstream(file, std::ios::binary) << platform::utf8ToCp1251(utf8);
}

class TermPicker : public ::testing::Test {
protected:
    // The order matters: the files must exist and the program folder must point at them before
    // LoadTermDictionaries reads them, and the dialog is built on top of the loaded dictionaries.
    void SetUp() override {
        const auto folder = testFolder();
        writeCp1251(folder / "comp.A", "00001A01 ИК-спектры\n00012A12 ЯМР-спектры\n00013A13 Масс-спектры\n");
        writeCp1251(folder / "comp.B", "00003B03 Синтез\n00004B04 Катализ\n");
        platform::setProgramFolder(folder);
        LoadTermDictionaries();
        // Messages are collected here instead of being shown, so a test can compare them. The sink
        // captures the fixture, so it must be taken out before the fixture dies.
        setTermPickerMessageSink([this](const QString& text) { messages_.push_back(text.toStdString()); });
        picker_ = std::make_unique<TFormDisplayList>();
    }
    // Undoes SetUp in reverse: the dialog goes first, while the dictionaries and the sink it may
    // use still exist, then the global state is cleared for the next test.
    void TearDown() override {
        picker_.reset();
        setTermPickerMessageSink({});
        FreeTermDictionaries();
        platform::setProgramFolder({});
    }

    // The captions keep Qt's "&" mnemonic mark, so the button of dictionary A reads "&A".
    std::vector<std::string> buttonCaptions() const {
        std::vector<std::string> captions;
        for (const QRadioButton* button : picker_->RadioID->findChildren<QRadioButton*>())
            captions.push_back(button->text().toStdString());
        return captions;
    }
    std::vector<std::string> listTexts() const {
        std::vector<std::string> texts;
        for (int row = 0; row < picker_->ListTerms->count(); ++row)
            texts.push_back(picker_->ListTerms->item(row)->text().toStdString());
        return texts;
    }
    bool checked(int row) const { return picker_->ListTerms->item(row)->checkState() == Qt::Checked; }
    // The user ticks or unticks the box of a row.
    void toggle(int row) {
        // The row must exist, as item() gives null for any other. Setting the check state makes
        // the list emit itemChanged, which is how the dialog hears of a tick.
        QListWidgetItem* item = picker_->ListTerms->item(row);
        item->setCheckState(checked(row) ? Qt::Unchecked : Qt::Checked);
    }
    // The user types into an edit (only what the user types runs the edit's rule).
    static void type(QLineEdit* edit, const QString& text) {
        // setText does not emit textEdited, so the signal is sent by hand. The edit's rule may
        // rewrite the text at that point, as it turns "b04" into "B04".
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // Delivers the focus event directly, since real focus needs an active window and most of these
    // tests do not show the dialog. sendEvent returns after delivery, so the event can live on the
    // stack.
    void focus(QWidget* widget) {
        QFocusEvent event(QEvent::FocusIn);
        QApplication::sendEvent(widget, &event);
    }
    Terms chosen() const {
        std::vector<TTermRecord> terms;
        picker_->GetDataVA(terms);
        return asTuples(terms);
    }

    std::unique_ptr<TFormDisplayList> picker_;
    std::vector<std::string> messages_;
};

TEST_F(TermPicker, OffersTheDictionariesThatExistAndShowsTheChosenOne) {
    const std::vector<TTermRecord> terms{{"A", 12, "в растворе"}, {"B", 4, ""}};
    // "AB C" asks for three dictionaries, but there is no file for C and the blank names none, so
    // two buttons appear. The lower-case "b" still opens dictionary B.
    picker_->SetDataVA("AB C", &terms, "b");
    EXPECT_EQ(picker_->windowTitle().toStdString(), "Subject information");
    EXPECT_EQ(buttonCaptions(), (std::vector<std::string>{"&A", "&B"}));
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"B03 Синтез", "B04 Катализ"}));
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(1));
    // The chosen term B 4 stands in the second row, and the dialog makes it the current one.
    EXPECT_EQ(picker_->ListTerms->currentRow(), 1);
    // Two terms are chosen, yet OK is disabled: nothing differs so far from what was handed in.
    EXPECT_FALSE(picker_->BitOK->isEnabled());

    picker_->show();
    EXPECT_FALSE(platform::qt::testing::isBlank(platform::qt::testing::screenshot(*picker_, "term_picker")));
    // The program speaks Russian: every button but "OK" names its work in Russian.
    for (const QPushButton* button : picker_->findChildren<QPushButton*>())
        EXPECT_TRUE(button->text() == "OK" || button->text().contains(QRegularExpression("[А-Яа-я]")))
            << button->text().toStdString();

    // Switching to A replaces the list and brings up the comment of A 12. The choice spans both
    // dictionaries, so B 4 is still returned though its list is no longer shown.
    picker_->RadioID->findChildren<QRadioButton*>()[0]->click();
    EXPECT_EQ(picker_->ListTerms->count(), 3);
    EXPECT_TRUE(checked(1));
    EXPECT_EQ(picker_->EditComment->text().toStdString(), "в растворе");
    EXPECT_EQ(chosen(), asTuples(terms));
}

TEST_F(TermPicker, UncheckingATermForgetsItsComment) {
    picker_->SetDataVA("A", nullptr, "");
    // The comment edit works on the current row, so row 2 (A13) is made current before it is
    // ticked and commented.
    picker_->ListTerms->setCurrentRow(2);
    toggle(2);
    EXPECT_TRUE(picker_->BitOK->isEnabled());
    type(picker_->EditComment, "ЭУ, 70 эВ");
    EXPECT_EQ(chosen(), (Terms{{"A", 13, "ЭУ, 70 эВ"}}));
    toggle(2);
    EXPECT_TRUE(chosen().empty());
    // The choice is empty again, as it was at the start, so OK goes back to disabled.
    EXPECT_FALSE(picker_->BitOK->isEnabled());
    toggle(2);
    EXPECT_EQ(chosen(), (Terms{{"A", 13, ""}}));
    EXPECT_EQ(picker_->EditComment->text(), "");
    // A comment typed on an unchecked item goes nowhere.
    picker_->ListTerms->setCurrentRow(0);
    // Row 0 is unticked: the typed text is wiped from the edit, and the one chosen term, A 13,
    // stays as it was.
    type(picker_->EditComment, "x");
    EXPECT_EQ(picker_->EditComment->text(), "");
    EXPECT_EQ(chosen().size(), 1u);
}

TEST_F(TermPicker, AnIdChoosesTheDictionaryAndATermProvisionally) {
    picker_->SetDataVA("AB", nullptr, "");
    focus(picker_->EditID);
    type(picker_->EditID, "b04");  // upper-cased as typed
    EXPECT_EQ(picker_->EditID->text(), "B04");
    EXPECT_EQ(listTexts().front(), "B03 Синтез");
    // The ID alone switches the list to B and moves to its second row, B04, without a click on the
    // button.
    EXPECT_EQ(picker_->ListTerms->currentRow(), 1);
    EXPECT_TRUE(checked(1));
    EXPECT_TRUE(picker_->BitOK->isEnabled());
    EXPECT_TRUE(chosen().empty());  // provisional until the current-item rule takes it
    // Another ID drops the provisional item.
    type(picker_->EditID, "B03");
    EXPECT_FALSE(checked(1));
    EXPECT_TRUE(checked(0));
    // Accepting makes the provisional B03 a chosen term. B04, dropped earlier, leaves no trace in
    // the result.
    picker_->BitOKClick();
    EXPECT_EQ(picker_->result(), QDialog::Accepted);
    EXPECT_EQ(chosen(), (Terms{{"B", 3, ""}}));
}

TEST_F(TermPicker, SearchWrapsAroundAndReportsWhatItCannotFind) {
    picker_->SetDataVA("A", nullptr, "");
    // Starting on the last row forces the search to wrap to reach row 0. The lower-case "ик-"
    // finds "ИК-спектры", so case is ignored.
    picker_->ListTerms->setCurrentRow(2);
    type(picker_->EditSubstring, "ик-");
    picker_->BitSearchClick();
    EXPECT_EQ(picker_->ListTerms->currentRow(), 0);
    EXPECT_FALSE(checked(0));   // found is highlighted, not chosen
    picker_->BitSearchClick();  // the only match again, after going round
    EXPECT_EQ(picker_->ListTerms->currentRow(), 0);
    type(picker_->EditSubstring, "ЭПР");
    picker_->BitSearchClick();
    // Exactly one message: the two searches that wrapped and found their text reported nothing.
    EXPECT_EQ(messages_, (std::vector<std::string>{"Фрагмент текста ЭПР не найден"}));
    EXPECT_TRUE(chosen().empty());
}

TEST_F(TermPicker, ExchangesTheChosenTermsInTheirStreamForm) {
    // A round trip: the bytes written by WriteTermRecords go in through SetData, and GetData must
    // give back the same bytes.
    const std::vector<TTermRecord> terms{{"A", 1, "комментарий"}};
    platform::MemoryStream stream;
    WriteTermRecords(stream, &terms);
    const std::vector<std::byte> data(stream.data().begin(), stream.data().end());
    picker_->SetData("A", data, "A");
    EXPECT_TRUE(checked(0));
    EXPECT_EQ(picker_->GetData(), data);
    // Empty data means no chosen terms, and it replaces the earlier choice on the same dialog.
    picker_->SetData("A", {}, "");
    EXPECT_TRUE(chosen().empty());
}

}  // namespace
}  // namespace app::testing
