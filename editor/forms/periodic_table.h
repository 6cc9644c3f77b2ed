#pragma once
// The periodic table as a panel of 116 colour buttons in the short-period form, which scale with
// the panel, and the modal "Periodic Table" dialog that returns the element clicked.
#include <QFrame>
#include <QPushButton>
#include <QRect>
#include <functional>
#include <vector>

#include "editor/forms/color_button.h"
#include "editor/forms/modal_dialog.h"

namespace editor::forms {

inline constexpr int kPeriodicTableElements = 116;

// Sender: the table; ButtonN: the element number.
using TMTClickNotifyEvent = std::function<void(QWidget* Sender, int ButtonN)>;

class TMTable : public QFrame {
public:
    explicit TMTable(QWidget* AOwner = nullptr);

    // False: each button in its class colour (alkali metals red, main groups yellow, transition
    // metals aqua, the rest lime); true: every button plain.
    bool ButtonColor() const { return buttonColor_; }
    void SetButtonColor(bool value);
    // The button of element n (1..116).
    TColorButton* button(int element) const { return buttons_.at(element - 1); }

    TMTClickNotifyEvent OnBtnClick;

private:
    void buttonClick(TColorButton* button);

    bool buttonColor_ = false;
    std::vector<TColorButton*> buttons_;
};

class TMTDialog : public TMDIChildForm {
public:
    explicit TMTDialog(QWidget* parent = nullptr);

    // True: buttons in their class colours; false: plain.
    bool ColorType() const { return colorType_; }
    void SetColorType(bool value);

    TMTable* MTable1 = nullptr;
    QPushButton* BitCancel = nullptr;

private:
    bool colorType_ = true;
};

}  // namespace editor::forms
