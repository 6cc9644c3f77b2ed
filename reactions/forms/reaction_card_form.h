#pragma once
// The reaction card (TFPict), the structure form (TFStruct) and the bibliography form (TFBiblio).
// Each fills itself whenever it is shown, from the card's copy of the record; picture areas and
// lists are emptied first, so nothing of the previous reaction stays on screen.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

#include "platform/qt/picture_view.h"
#include "reactions/forms/form_support.h"
#include "reactions/reaction_browser.h"

namespace reactions::forms {

class TFAddition;

class TFStruct : public QDialog {
public:
    TFStruct(const ReactionBrowser& browser, const CardSelection& selection, QWidget* parent = nullptr);

    // Set before showing: the caption is prefix + position, the picture that of the name.
    void setRequest(std::string_view prefix, int position, std::string_view name);
    // Modeless from the card: an open form comes to the front without refilling.
    void showFromCard();
    // Modal from the stage form: an open modeless form is closed first, since a shown form
    // cannot also be run modally.
    void showModalFromStages();
    void FormShow();

    QLineEdit* Edit1;
    platform::qt::PictureView* Image1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ReactionBrowser& browser_;
    const CardSelection& selection_;
    std::string prefix_;
    int position_ = 0;
    std::string name_;
};

class TFBiblio : public QDialog {
public:
    TFBiblio(const ReactionBrowser& browser, const CardSelection& selection, QWidget* parent = nullptr);
    void FormShow();
    void SpeedButton1Click();

    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QToolButton* SpeedButton1;
    QStackedWidget* pages_;  // Memo1 and Image1 in the same place; one is shown
    QPlainTextEdit* Memo1;
    platform::qt::PictureView* Image1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ReactionBrowser& browser_;
    const CardSelection& selection_;
};

class TFPict : public QDialog {
public:
    TFPict(const ReactionBrowser& browser, CardSelection& selection, TFStruct& structure, TFBiblio& bibliography,
           QWidget* parent = nullptr);
    void setStageForm(TFAddition* stages) { stages_ = stages; }
    void FormShow();
    void ListBox2Click(QListWidgetItem* item);

    QLabel* Label12;
    QLabel* Label13;
    QLineEdit* Edit1;
    platform::qt::PictureView* Image1;
    QListWidget* ListBox2;  // products
    QListWidget* ListBox1;  // subject terms
    QLabel* Label14;
    ClickableLabel* Label16;
    ClickableLabel* Label7;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ReactionBrowser& browser_;
    CardSelection& selection_;
    TFStruct& structure_;
    TFBiblio& bibliography_;
    TFAddition* stages_ = nullptr;
};

}  // namespace reactions::forms
