#pragma once
// The modal results of the editor's dialogs: 1 for a choice made (OK), 2 for Cancel, and 2000 + n
// where a dialog hands back a number n (an element, a ring size, a valence). Closing the window or
// pressing Escape is Cancel.
#include <QDialog>
#include <string>

namespace editor::forms {

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;
inline constexpr int kModalNumberBase = 2000;

class TModalDialog : public QDialog {
public:
    explicit TModalDialog(QWidget* parent) : QDialog(parent) {}
    void reject() override { done(kModalCancel); }
};

// The base of the template, periodic-table and number dialogs: the prompt lines and the selection
// the editor shows while the dialog's choice is awaited.
class TMDIChildForm : public TModalDialog {
public:
    explicit TMDIChildForm(QWidget* parent) : TModalDialog(parent) {}

    std::string FFirstString, FSecondString, FCommandMessage;
    bool FAtomSelection = false;
    bool FBondSelection = false;
    bool FButtonEquivalent = true;
};

}  // namespace editor::forms
