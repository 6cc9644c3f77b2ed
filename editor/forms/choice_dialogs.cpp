#include "editor/forms/choice_dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <charconv>

#include "platform/string_table.h"

namespace editor::forms {

TFormSelectR::TFormSelectR(QWidget* parent) : TModalDialog(parent) {
    setWindowTitle("Attached abbreviation selection");
    setFixedSize(309, 79);
    for (int k = 1; k <= 9; ++k) {
        auto* button = new QToolButton(this);
        button->setText(QString("R%1").arg(k));
        button->setGeometry(2 + 34 * (k - 1), 2, 31, 31);
        connect(button, &QToolButton::clicked, this, [this, k] { SpeedR1Click(k); });
        SpeedR[k - 1] = button;
    }
    BitCancel = new QPushButton("Cancel", this);
    BitCancel->setGeometry(309 - 97 - 4, 79 - 25 - 6, 97, 25);
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormSelectR::SpeedR1Click(int tag) {
    FSelected = tag;
    done(kModalOk);
}

TNumberDialog::TNumberDialog(QWidget* parent) : TMDIChildForm(parent) {
    setFixedSize(187, 177);
    FCommandMessage = platform::loadResString(platform::strings::EditorNumberMessage);
    NumberText = new QLineEdit(this);
    NumberList = new QListWidget(this);
    BitOK = new QPushButton("OK", this);
    BitOK->setDefault(true);
    BitCancel = new QPushButton("Cancel", this);
    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(NumberText);
    list->addWidget(NumberList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(BitOK);
    buttons->addWidget(BitCancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout(this);
    row->addLayout(list);
    row->addLayout(buttons);
    connect(NumberList, &QListWidget::currentTextChanged, NumberText, &QLineEdit::setText);
    connect(NumberList, &QListWidget::itemDoubleClicked, this, [this] { BitOKClick(); });
    connect(BitOK, &QPushButton::clicked, this, [this] { BitOKClick(); });
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNumberDialog::SetMinValue(int value) {
    FMinValue = value;
    fillList();
}

void TNumberDialog::SetMaxValue(int value) {
    FMaxValue = value;
    fillList();
}

void TNumberDialog::fillList() {
    if (FMaxValue < FMinValue || static_cast<long long>(FMaxValue) - FMinValue >= 1000) return;
    const QSignalBlocker quiet(NumberList);
    NumberList->clear();
    for (int n = FMinValue; n <= FMaxValue; ++n) NumberList->addItem(QString::number(n));
}

void TNumberDialog::SetTitle(const QString& value) {
    setWindowTitle(value);
    FFirstString = value.toStdString();
}

void TNumberDialog::BitOKClick() {
    const std::string text = NumberText->text().trimmed().toStdString();
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || n < FMinValue || n > FMaxValue) {
        done(kModalCancel);
        return;
    }
    FSelection = n;
    done(kModalNumberBase + n);
}

}  // namespace editor::forms
