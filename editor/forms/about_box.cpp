/*
 * Builds the About dialog from two sources: the program texts carried by TAboutBoxDlg and the
 * facts about the computer. Execute gathers the facts, creates the box on the stack and runs it
 * until it closes. The constructor does all the work, turning each fact into a caption and value
 * row; nothing is refreshed while the box is open.
 */
#include "editor/forms/about_box.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>
#include <cmath>

#include "platform/program_folder.h"
#include "platform/qt/desktop.h"

namespace editor::forms {

namespace {

// A negative size means unknown and leaves the field empty. Units are of 1024 bytes, rounded down:
// 8388608 bytes show as 8192 KB.
QString kilobytes(std::int64_t bytes) { return bytes < 0 ? QString() : QString::number(bytes / 1024) + " KB"; }

// The first test also prevents a division by zero. 8 of 16 units available show as 50%, 1 of 3 as
// 33%.
QString availableShare(const platform::SystemFacts& facts) {
    if (facts.physicalTotal <= 0 || facts.physicalAvailable < 0) return {};
    return QString::number(
               std::llround(100.0 * static_cast<double>(facts.physicalAvailable) / static_cast<double>(facts.physicalTotal))) +
           "%";
}

// A failed query answers -1 bytes, which the box shows as 0 MB.
QString megabytes(std::int64_t bytes) { return QString::number(bytes / 1'000'000) + " MB"; }

// Changes a copy of the label's own font, so that family and size stay those of the surrounding
// text.
QLabel* boldLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, const TAboutBoxDlg& texts, const platform::SystemFacts& facts) : TModalDialog(parent) {
    setWindowTitle("About " + texts.ProductName);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ProgramIcon = new QLabel(panel);
    ProgramIcon->setFixedSize(32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    // boldLabel takes a plain C string, so the QString is set afterwards; the bold font stays.
    ProductName = boldLabel("", panel);
    ProductName->setText(texts.ProductName);
    Version = new QLabel(texts.Version, panel);
    Copyright = new QLabel(texts.Copyright, panel);
    Comments = new QLabel(texts.Comments, panel);
    Comments->setWordWrap(true);
    auto* panelGrid = new QGridLayout(panel);
    panelGrid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    panelGrid->addWidget(ProductName, 0, 1);
    panelGrid->addWidget(Version, 1, 1);
    panelGrid->addWidget(Copyright, 2, 1);
    panelGrid->addWidget(Comments, 3, 0, 1, 2);

    auto* factsForm = new QFormLayout;
    // Adds one row and returns the value label, so that a member can refer to it. Captures by
    // reference, which is sound because it is called only inside the constructor. The labels
    // belong to the dialog, and Qt deletes them with it.
    auto fact = [&](const char* caption, const QString& value) {
        auto* label = new QLabel(value, this);
        factsForm->addRow(boldLabel(caption, this), label);
        return label;
    };
    UserName = fact("User:", QString::fromStdString(facts.userName));
    CompanyName = fact("Computer:", QString::fromStdString(facts.computerName));
    WinPlatform = fact("Operating system:", QString::fromStdString(facts.systemName));
    WinVersion = fact("Windows Version:", QString::fromStdString(facts.systemVersion));
    CPU = fact("CPU:", QString::fromStdString(facts.processor));
    PhysicalTotal = fact("Total physical memory:", kilobytes(facts.physicalTotal));
    FreeMemory = fact("Available physical memory:", kilobytes(facts.physicalAvailable));
    // The value is the available share of physical memory, worked out from the same two numbers as
    // the rows above.
    FreeResources = fact("USER memory available:", availableShare(facts));
    // Counts in units of 1000000 bytes, unlike the memory rows with their 1024.
    FreeDisk = fact("Free disk space:", megabytes(facts.freeDisk));

    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setDefault(true);
    // The code given to done is the one Execute compares with, so both must stay the same
    // constant.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(kModalOk); });
    auto* column = new QVBoxLayout(this);
    column->addWidget(panel);
    column->addLayout(factsForm);
    column->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    // Ties the dialog to the size its contents ask for, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

bool TAboutBoxDlg::Execute(QWidget* parent) const {
    // The facts are queried anew at each call, so memory and disk figures are those of the moment
    // the box opens.
    TAboutBox box(parent, *this, platform::systemFacts(platform::programFolder()));
    return platform::qt::execModal(box) == kModalOk;
}

}  // namespace editor::forms
