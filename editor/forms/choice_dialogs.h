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

    int Selected() const { return FSelected; }

    std::array<QToolButton*, 9> SpeedR{};
    QPushButton* BitCancel = nullptr;

private:
    void SpeedR1Click(int tag);

    int FSelected = 0;
};

// A list of the numbers MinValue..MaxValue with a line above it. OK or a double click closes with
// 2000 + the number in the line when it lies within the bounds (FSelection := it), and as Cancel
// (2) otherwise.
class TNumberDialog : public TMDIChildForm {
public:
    explicit TNumberDialog(QWidget* parent = nullptr);

    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    QString Title() const { return windowTitle(); }
    void SetTitle(const QString& value);
    // The number chosen; 0 before a choice.
    int Selection() const { return FSelection; }

    void BitOKClick();

    QLineEdit* NumberText = nullptr;
    QListWidget* NumberList = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;

private:
    void fillList();

    int FMinValue = 0, FMaxValue = 0;
    int FSelection = 0;
};

}  // namespace editor::forms
