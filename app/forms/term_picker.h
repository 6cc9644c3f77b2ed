#pragma once
// The term picker: a modal dialog in which the user checks subject terms of the offered
// dictionaries (one radio button per dictionary key), adds a comment to each, chooses a term by
// its ID or finds one by a fragment of its text. The chosen terms of all dictionaries are kept
// together and handed back as term records.
#include <QDialog>
#include <QString>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/term_dictionaries.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace app::forms {

class TFormDisplayList : public QDialog {
public:
    explicit TFormDisplayList(QWidget* parent = nullptr);
    ~TFormDisplayList() override;

    // Offers the dictionaries named by the characters of TermsDisplay whose file exists, starts
    // from a copy of Terms (null: none) and shows first the dictionary whose button caption holds
    // TermSelected (ignoring case), else the first one.
    void SetDataVA(const std::string& TermsDisplay, const std::vector<TTermRecord>* Terms, const std::string& TermSelected);
    void GetDataVA(std::vector<TTermRecord>& Terms) const;
    // The same exchange with the chosen terms in their stream form (WriteTermRecords); empty data
    // stands for none. Damaged data raises platform::ParseError and changes nothing.
    void SetData(const std::string& TermsDisplay, std::span<const std::byte> Data, const std::string& TermSelected);
    std::vector<std::byte> GetData() const;

    // The event handlers, public so that a test can drive them as the user would.
    void RadioIDClick();
    void ListTermsClickCheck(QListWidgetItem* item);
    void ListTermsClick();
    void EditCommentChange();
    void EditIDChange();
    void BitSearchClick();
    void BitOKClick();
    void WMShowFoundTerm(int index);

    QLabel* Label1 = nullptr;
    QGroupBox* RadioID = nullptr;
    QListWidget* ListTerms = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EditComment = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EditID = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditSubstring = nullptr;
    QPushButton* BitSearch = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRadioButton* chosenButton() const;
    QString buttonKey(const QRadioButton* button) const;
    void clearButtons();
    void setComment(const QString& text);
    void setChecked(QListWidgetItem* item, bool checked);
    TTermRecord recordOf(const QListWidgetItem* item) const;
    void makeCurrent(int row);
    void forgetProvisional();
    void updateOk();

    bool FCommentModified = false;
    int FDummySelected = -1;
    std::vector<TTermRecord> FDataRecord;
    std::string FFileExtension;
    QObject* fLastEntered = nullptr;

    QButtonGroup* buttons_ = nullptr;
    std::vector<QRadioButton*> radioButtons_;
    bool updating_ = false;  // programmatic changes of the list do not run the user's rules
};

}  // namespace app::forms
