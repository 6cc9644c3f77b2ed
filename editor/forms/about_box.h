#pragma once
// The about box of the editor: the product's name, version, legal notice and comments, and facts
// about the machine. TAboutBoxDlg keeps the four texts (the editor fills them once from its
// version information) and shows a new TAboutBox on every Execute.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "editor/forms/modal_dialog.h"
#include "platform/system_facts.h"

namespace editor::forms {

class TAboutBoxDlg;

class TAboutBox : public TModalDialog {
public:
    TAboutBox(QWidget* parent, const TAboutBoxDlg& texts, const platform::SystemFacts& facts);

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* UserName = nullptr;
    QLabel* CompanyName = nullptr;
    QLabel* WinPlatform = nullptr;
    QLabel* WinVersion = nullptr;
    QLabel* CPU = nullptr;
    QLabel* PhysicalTotal = nullptr;
    QLabel* FreeMemory = nullptr;
    QLabel* FreeResources = nullptr;
    QLabel* FreeDisk = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

class TAboutBoxDlg {
public:
    QString ProductName, Version, Copyright, Comments;

    // Shows the box modally over parent; true when it was closed with OK.
    bool Execute(QWidget* parent) const;
};

}  // namespace editor::forms
