/*
 * Fills the two dialogs of the query, the term chooser and the base-information window, with data
 * read from the folder that browser_.sdr() gives. Both reload on every show the program itself
 * asks for. The chooser keeps three groups of terms in memory and lists one at a time; its rows
 * follow the order of groups_[shownGroup_], so OK can match ticks to terms by row number and hand
 * texts and codes to onChosen.
 */
#include "reactions/forms/query_forms.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace reactions::forms {

namespace {
const QColor kChosenLetter(0xC0, 0xDC, 0xC0);
// The index in this array, in kLetterNames, in letters_ and in groups_ is the same group number,
// so the orders must change together.
constexpr std::array<char, 3> kGroupLetters{'E', 'Y', 'Z'};
constexpr std::array<const char*, 3> kLetterNames{"StaticText2", "StaticText5", "StaticText4"};

// The Window colour is painted only because the constructor turns on autoFillBackground for the
// letters.
void colour(QLabel* label, const QColor& background) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, background);
    label->setPalette(colours);
}
}  // namespace

TFTerms::TFTerms(const ReactionBrowser& browser, QWidget* parent) : QDialog(parent), browser_(browser) {
    setObjectName("FTerms");
    setWindowTitle("Выбор предметных характеристик");
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName("CheckListBox1");
    auto* letters = new QHBoxLayout;
    for (int g = 0; g < 3; ++g) {
        letters_[g] = new ClickableLabel(QString(QChar(kGroupLetters[g])), this);
        letters_[g]->setObjectName(kLetterNames[g]);
        letters_[g]->setFrameShape(QFrame::Box);
        letters_[g]->setAlignment(Qt::AlignCenter);
        letters_[g]->setFixedSize(24, 22);
        letters_[g]->setAutoFillBackground(true);
        colour(letters_[g], Qt::white);
        letters_[g]->onClick = [this, g] { showGroup(g); };
        letters->addWidget(letters_[g]);
    }
    letters->addStretch();
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    letters->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(letters);
    layout->addWidget(CheckListBox1, 1);
    resize(520, 520);
}

void TFTerms::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; reloading then would wipe the user's ticks.
    if (!event->spontaneous()) FormShow();
}

// Rows of the group shown last time stay listed, only unticked, and shownGroup_ still names that
// group.
void TFTerms::FormShow() {
    for (ClickableLabel* letter : letters_) colour(letter, Qt::white);
    for (int i = 0; i < CheckListBox1->count(); ++i) CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    runShowingErrors(this, [&] {
        for (int g = 0; g < 3; ++g) groups_[g] = readTermList(browser_.sdr(), kGroupLetters[g]);
    });
}

// Ticks are not carried over when the letter changes, so one choice covers a single group.
void TFTerms::showGroup(int group) {
    for (int g = 0; g < 3; ++g) colour(letters_[g], g == group ? kChosenLetter : QColor(Qt::white));
    CheckListBox1->clear();
    shownGroup_ = group;
    for (const TermLine& line : groups_[group]) {
        auto* item = new QListWidgetItem(toQString(line.text), CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once its check state has been set; the flag alone is not
        // enough.
        item->setCheckState(Qt::Unchecked);
    }
}

void TFTerms::clearList() {
    CheckListBox1->clear();
    shownGroup_ = -1;
}

void TFTerms::Button1Click() {
    std::vector<std::string> lines;
    std::vector<bool> checked;
    const std::vector<TermLine> none;
    const std::vector<TermLine>& shown = shownGroup_ < 0 ? none : groups_[shownGroup_];
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        const bool on = CheckListBox1->item(i)->checkState() == Qt::Checked;
        checked.push_back(on);
        if (on) lines.push_back(CheckListBox1->item(i)->text().toStdString());
    }
    // The rows may predate the reload in FormShow, so the flags are fitted to the group: 5 rows
    // against 7 terms gain two false entries.
    checked.resize(shown.size(), false);
    const ChosenTermCodes codes = chooseTerms(shown, checked);
    // This also runs with nothing ticked, so the receiver learns of an empty choice.
    if (onChosen) onChosen(lines, codes);
    accept();
}

TFBaseInfo::TFBaseInfo(const ReactionBrowser& browser, QWidget* parent) : QDialog(parent), browser_(browser) {
    setObjectName("FBaseInfo");
    setWindowTitle("Информация о базе данных");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(560, 420);
}

void TFBaseInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TFBaseInfo::FormShow() {
    Memo1->clear();
    runShowingErrors(this, [&] {
        for (const std::string& line : readBaseInfo(browser_.sdr())) Memo1->appendPlainText(toQString(line));
    });
}

}  // namespace reactions::forms
