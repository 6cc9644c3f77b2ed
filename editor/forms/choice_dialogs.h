#pragma once
// Two small modal choices of the editor: an R group R1..R9, and a number from a list (a ring size,
// a valence).
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <array>

#include "editor/forms/modal_dialog.h"

namespace editor::forms {

// "Attached abbreviation selection": a click on R1..R9 closes with 1 and Selected() tells which.
class TFormSelectR : public TModalDialog {
public:
    explicit TFormSelectR(QWidget* parent = nullptr);

    int Selected() const { return selected_; }

    std::array<QToolButton*, 9> SpeedR{};
    QPushButton* BitCancel = nullptr;

private:
    void SpeedR1Click(int tag);

    int selected_ = 0;
};

// A list of the numbers MinValue..MaxValue with a line above it. OK or a double click closes with
// 2000 + the number in the line when it lies within the bounds (Selection() tells it), and as Cancel
// (2) otherwise.
class TNumberDialog : public TMDIChildForm {
public:
    explicit TNumberDialog(QWidget* parent = nullptr);

    int MinValue() const { return minValue_; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value);
    QString Title() const { return windowTitle(); }
    void SetTitle(const QString& value);
    // The number chosen; 0 before a choice.
    int Selection() const { return selection_; }

    void BitOKClick();

    QLineEdit* NumberText = nullptr;
    QListWidget* NumberList = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;

private:
    void fillList();

    int minValue_ = 0, maxValue_ = 0;
    int selection_ = 0;
};

}  // namespace editor::forms
