#pragma once
// The main form (TFMain): the result tree grouped by group key, the query (counts, fragments,
// terms) and the read, search and reset commands. It creates the other six forms and keeps them
// for the whole run; the tables it shows live in its ReactionBrowser.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <array>

#include "reactions/forms/form_support.h"
#include "reactions/reaction_browser.h"

namespace reactions::forms {

class TFPict;
class TFTerms;
class TFAddition;
class TFStruct;
class TFBiblio;
class TFBaseInfo;

class TFMain : public QMainWindow {
public:
    explicit TFMain(SdrFolder sdr, QWidget* parent = nullptr);
    ~TFMain() override;

    // Handlers, named after their controls.
    void FormShow();
    void Button1Click();  // "Читать базу"
    void BitBtn1Click();  // "Поиск"
    void Button2Click();  // "Reset"
    void ComboBox2Click(int index);
    void ComboBox3Click(int index);
    void ComboBox2DblClick();
    void ComboBox3DblClick();
    void ComboBox4Click(int index);
    void TreeView1DblClick();
    void Label30Click();
    void N2Click();
    void N3Click();

    // The tree's double click up to the hand-over: true when item shows a reaction, which is then
    // SelectedHit (the card is shown by TreeView1DblClick).
    bool selectForCard(QTreeWidgetItem* item);

    // The query as the search reads it from the controls.
    ReactionQuery query() const;

    const ReactionBrowser& browser() const { return browser_; }
    const CardSelection& selection() const { return selection_; }

    // One side of the equation on the query panel: five formula and five name fields, numbered.
    struct SideFields {
        QLabel* formulaHeading;
        QLabel* nameHeading;
        std::array<QLineEdit*, 5> formulas;
        std::array<QLabel*, 5> formulaNumbers;
        std::array<QLineEdit*, 5> names;
        std::array<QLabel*, 5> nameNumbers;
    };

    QTreeWidget* TreeView1;
    QComboBox* ComboBox2;     // reactant count
    QComboBox* ComboBox3;     // product count
    QComboBox* ComboBox4;     // stage count
    SideFields reactantSide;  // Panel1
    SideFields productSide;   // Panel2
    ClickableLabel* Label30;
    QListWidget* ListBox1;  // chosen terms
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QPushButton* Button2;
    QLabel* Label32;

    TFPict* FPict;
    TFTerms* FTerms;
    TFAddition* FAddition;
    TFStruct* FStruct;
    TFBiblio* FBiblio;
    TFBaseInfo* FBaseInfo;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree();
    void reportEmptyEquations();
    void chooseCount(SideFields& side, QComboBox* box, int index, int& filter);
    void clearCount(SideFields& side, QComboBox* box, int& filter, int largest);

    ReactionBrowser browser_;
    CardSelection selection_;
    int reactantCount_ = 0;
    int productCount_ = 0;
    int stageCount_ = 0;
    ChosenTermCodes chosenTerms_;
};

}  // namespace reactions::forms
