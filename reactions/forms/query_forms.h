#pragma once
// The term chooser (TFTerms) and the base-information window (TFBaseInfo) of the query.
#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <functional>

#include "reactions/forms/form_support.h"
#include "reactions/query_terms.h"
#include "reactions/reaction_browser.h"

namespace reactions::forms {

class TFTerms : public QDialog {
public:
    explicit TFTerms(const ReactionBrowser& browser, QWidget* parent = nullptr);

    void FormShow();
    void StaticText2Click() { showGroup(0); }  // E
    void StaticText5Click() { showGroup(1); }  // Y
    void StaticText4Click() { showGroup(2); }  // Z
    void Button1Click();
    // Empties the list, as the main form's "Reset" does.
    void clearList();

    // Called by OK with the whole texts of the checked lines and their codes.
    std::function<void(const std::vector<std::string>& lines, const ChosenTermCodes& codes)> onChosen;

    QListWidget* CheckListBox1;
    std::array<ClickableLabel*, 3> letters_;  // StaticText2 "E", StaticText5 "Y", StaticText4 "Z"
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showGroup(int group);

    const ReactionBrowser& browser_;
    std::array<std::vector<TermLine>, 3> groups_;
    int shownGroup_ = -1;
};

class TFBaseInfo : public QDialog {
public:
    explicit TFBaseInfo(const ReactionBrowser& browser, QWidget* parent = nullptr);
    void FormShow();

    QPlainTextEdit* Memo1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const ReactionBrowser& browser_;
};

}  // namespace reactions::forms
