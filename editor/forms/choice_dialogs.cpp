/*
 * Lets the user pick one small number and hands it back through the modal result and a stored
 * field. The R group dialog closes with a plain OK, so its caller has to read the field; the
 * number dialog also codes the number into the result. There the list merely fills the line above
 * it, and BitOKClick reads only that line, so typed and picked numbers take the same path.
 */
#include "editor/forms/choice_dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <charconv>

#include "platform/string_table.h"

namespace editor::forms {

TFormSelectR::TFormSelectR(QWidget* parent) : TModalDialog(parent) {
    setWindowTitle("Attached abbreviation selection");
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    for (int k = 1; k <= 9; ++k) {
        auto* button = new QToolButton;
        button->setText(QString("R%1").arg(k));
        button->setMinimumSize(31, 31);
        connect(button, &QToolButton::clicked, this, [this, k] { SpeedR1Click(k); });
        row->addWidget(button);
        SpeedR[k - 1] = button;
    }
    BitCancel = new QPushButton("Cancel");
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 4, 6);
    layout->addLayout(row);
    layout->addWidget(BitCancel, 0, Qt::AlignRight);
    // As small as its buttons at the font in use, and not resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The choice is stored before done ends the modal run, after which the caller reads it.
void TFormSelectR::SpeedR1Click(int tag) {
    selected_ = tag;
    done(kModalOk);
}

TNumberDialog::TNumberDialog(QWidget* parent) : TMDIChildForm(parent) {
    resize(187, 177);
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
    minValue_ = value;
    fillList();
}

void TNumberDialog::SetMaxValue(int value) {
    maxValue_ = value;
    fillList();
}

// Both setters call this, so the bounds may be momentarily reversed: setting 3 and then 8 on a new
// dialog fills nothing at first, then 3 to 8. At most 1000 rows are made, and the wider type keeps
// the subtraction from overflowing.
void TNumberDialog::fillList() {
    if (maxValue_ < minValue_ || static_cast<long long>(maxValue_) - minValue_ >= 1000) return;
    // Without this, a change of the current row during the refill could overwrite the number in
    // the line.
    const QSignalBlocker quiet(NumberList);
    NumberList->clear();
    for (int n = minValue_; n <= maxValue_; ++n) NumberList->addItem(QString::number(n));
}

void TNumberDialog::SetTitle(const QString& value) {
    setWindowTitle(value);
    FFirstString = value.toStdString();
}

void TNumberDialog::BitOKClick() {
    const std::string text = NumberText->text().trimmed().toStdString();
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || n < minValue_ || n > maxValue_) {
        done(kModalCancel);
        return;
    }
    selection_ = n;
    // The offset keeps a chosen 1 from looking like kModalOk.
    done(kModalNumberBase + n);
}

}  // namespace editor::forms
