/*
 * Keeps one bracket of an array and a few controls in step. Loading a bracket puts its number into
 * the field remembered for its type, refills the edit from that field and writes the result back.
 * A change in a control goes the other way through apply, which takes the edit's text if the type
 * accepts it and writes type, unit and group number to the current bracket. The remembered values
 * serve both directions and survive a switch of type. SetBracketArray has to come before any
 * bracket can be read or written.
 */
#include "editor/forms/brackets_dialog.h"

#include <QGridLayout>
#include <QScreen>
#include <charconv>
#include <optional>

#include "platform/errors.h"
#include "platform/qt/desktop.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

// Group numbers are stored as 16-bit values, so a larger one would be cut off when apply writes
// it.
constexpr int kMaxGroupNo = 65535;
constexpr int kMinRepeatCount = 2;

// The whole trimmed text has to be a number: "12a" stops the parse before its end and is refused,
// as are a leading plus sign, an empty text and a value too large for int. The bounds are
// inclusive.
std::optional<int> wholeNumber(const QString& text, int low, int high) {
    const std::string digits = text.trimmed().toStdString();
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// Only ASCII letters count, so the code of an accepted label fits the single char that holds it.
bool isLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Both shown for component number 0 and recognised when read back, so display and parsing have to
// use the same text.
QString noneText() { return QString::fromUtf8(platform::loadResString(platform::strings::BracketNoComponent)); }

}  // namespace

TFormBracketsSetting::TFormBracketsSetting(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("Brackets settings");
    resize(378, 91);
    auto* typeLabel = new QLabel("Bracket t&ype", this);
    ComboBracketType = new QComboBox(this);
    typeLabel->setBuddy(ComboBracketType);
    // Items are added in type order from 1, because selectedType takes the type to be the index
    // plus 1.
    for (int type = 1; type <= kBracketTypes; ++type)
        ComboBracketType->addItem(QString::fromStdString(core::TBracketArray::GetBracketDescription(type) + " (" +
                                                         core::TBracketArray::GetBracketAbbreviation(type) + ")"));
    ComboBracketType->setCurrentIndex(kSruBracket - 1);
    LabelRepeat = new QLabel("&Polymer-repeat pattern:", this);
    ComboPolymer = new QComboBox(this);
    LabelRepeat->setBuddy(ComboPolymer);
    ComboPolymer->addItems({"head-to-tail", "head-to-head (hh)", "either/unknown (eu)"});
    LabelSRU = new QLabel("SRU label", this);
    EditSRU = new QLineEdit("n", this);
    LabelSRU->setBuddy(EditSRU);
    CheckAddAtom = new QCheckBox("Automaticall add * atom for polymers ", this);
    CheckAddAtom->setChecked(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(ComboBracketType, 1, 0);
    grid->addWidget(LabelRepeat, 0, 1);
    grid->addWidget(ComboPolymer, 1, 1);
    grid->addWidget(LabelSRU, 2, 0);
    grid->addWidget(EditSRU, 3, 0);
    grid->addWidget(CheckAddAtom, 3, 1);

    using platform::qt::showingErrors;
    // The signals are connected after the lists are filled and the first choice is made, so
    // building the form runs no apply. The direct call of adaptToType then sets up the edit
    // without a notification.
    connect(ComboBracketType, &QComboBox::currentIndexChanged, this, showingErrors(this, [this] { ComboBracketTypeChange(); }));
    connect(ComboPolymer, &QComboBox::currentIndexChanged, this, showingErrors(this, [this] { ComboPolymerChange(); }));
    connect(EditSRU, &QLineEdit::editingFinished, this, showingErrors(this, [this] { EditSRUChange(); }));
    adaptToType();
}

// The edit loses the focus while the window is taken apart: that is no end of editing to check.
TFormBracketsSetting::~TFormBracketsSetting() { EditSRU->blockSignals(true); }

void TFormBracketsSetting::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show places the window; later ones leave it where the user moved it.
    if (placed_) return;
    placed_ = true;
    // right() is the last column inside the screen, hence the + 1: on columns 0 to 1919 a frame
    // 400 wide starts at 1520.
    if (const QScreen* screen = this->screen()) move(screen->geometry().right() + 1 - frameGeometry().width(), 0);
}

// The pointer is used by later calls, so it has to be replaced here before the array it points to
// is destroyed.
void TFormBracketsSetting::SetBracketArray(core::TBracketArray* ABracketArray, std::function<void()> AOnBracketChanged) {
    FBracketArray = ABracketArray;
    FOnBracketChanged = std::move(AOnBracketChanged);
    FCurrentBracket = 0;
}

void TFormBracketsSetting::SetCurrentBracket(int n) {
    FCurrentBracket = n;
    if (FBracketArray == nullptr || n < 1 || static_cast<std::uint32_t>(n) > FBracketArray->MaxIndex()) return;
    const int type = FBracketArray->GetBracketType(n), unit = FBracketArray->GetUnitType(n);
    const int groupNo = FBracketArray->GetGroupNo(n);
    {
        // Unblocked, the first index change would run apply and write the old unit and number into
        // the bracket before the loaded ones are in place.
        const QSignalBlocker quietType(ComboBracketType), quietUnit(ComboPolymer);
        if (type >= 1 && type <= kBracketTypes) ComboBracketType->setCurrentIndex(type - 1);
        if (unit >= 1 && unit <= ComboPolymer->count()) ComboPolymer->setCurrentIndex(unit - 1);
    }
    // The number goes to the field of its own type only. For a label the low byte is the
    // character: 110 becomes 'n'.
    if (type == kComponentBracket) FComponentNo = groupNo;
    else if (type == kMultipleGroupBracket) FRepeatCount = groupNo;
    else if (type == kSruBracket) FSRU = static_cast<char>(groupNo & 0xFF);
    ComboBracketTypeChange();
}

// Nothing is read from the bracket first: whatever type, unit and number it held are overwritten.
void TFormBracketsSetting::SafeChangeAndFill(int BracketNo) {
    FCurrentBracket = BracketNo;
    apply();
}

// The edit is refilled before apply parses it. The other way round, a component number 5 still
// standing there would be taken as a repeat count of 5.
void TFormBracketsSetting::ComboBracketTypeChange() {
    adaptToType();
    apply();
}

void TFormBracketsSetting::adaptToType() {
    const int type = selectedType();
    const bool polymer = core::TBracketArray::GetBracketIsPolymer(type);
    LabelRepeat->setEnabled(polymer);
    ComboPolymer->setEnabled(polymer);
    CheckAddAtom->setEnabled(polymer);
    LabelSRU->setEnabled(true);
    EditSRU->setEnabled(true);
    switch (type) {
        case kComponentBracket:
            setEditText(FComponentNo == 0 ? noneText() : QString::number(FComponentNo));
            LabelSRU->setText("Order:");
            break;
        case kMultipleGroupBracket:
            setEditText(QString::number(FRepeatCount));
            LabelSRU->setText("Repeat count:");
            break;
        case kSruBracket:
            setEditText(FSRU == 0 ? QString() : QString(QChar::fromLatin1(FSRU)));
            LabelSRU->setText("SRU label:");
            break;
        // The old text stays in the disabled edit, which does no harm: groupNoOfText gives 0 for
        // these types without reading it.
        default: LabelSRU->setEnabled(false); EditSRU->setEnabled(false);
    }
}

void TFormBracketsSetting::setEditText(const QString& text) {
    const QSignalBlocker quiet(EditSRU);
    EditSRU->setText(text);
}

// For a component "7" gives 7, for a multiple group "1" gives nothing, and for an SRU label "n"
// gives its code, 110.
std::optional<int> TFormBracketsSetting::groupNoOfText(int type, const QString& text) {
    switch (type) {
        case kComponentBracket:
            if (text.compare(noneText(), Qt::CaseInsensitive) == 0) return 0;
            return wholeNumber(text, 0, kMaxGroupNo);
        case kMultipleGroupBracket:
            // A group repeated once is no multiple group.
            return wholeNumber(text, kMinRepeatCount, kMaxGroupNo);
        case kSruBracket:
            if (text.size() != 1 || !isLetter(text[0])) return std::nullopt;
            return text[0].unicode();
        default: return 0;
    }
}

void TFormBracketsSetting::EditSRUChange() {
    if (checking_) return;
    const int type = selectedType();
    // This tests whether there is a value, not the value itself, so a valid 0 is applied too.
    if (groupNoOfText(type, EditSRU->text())) {
        apply();
        return;
    }
    std::string refusal;
    if (type == kSruBracket) {
        refusal = platform::loadResString(platform::strings::BracketBadLabel);
    } else {
        // The lower bound named in the message has to match the one groupNoOfText checks for the
        // type.
        const int low = type == kMultipleGroupBracket ? kMinRepeatCount : 0;
        refusal = platform::formatMessage(platform::loadResString(platform::strings::BracketIllegalValue),
                                          {std::to_string(low), std::to_string(kMaxGroupNo)});
    }
    checking_ = true;
    platform::qt::showMessage(this, QMessageBox::Critical, QString::fromStdString(refusal), QMessageBox::Ok);
    checking_ = false;
}

void TFormBracketsSetting::apply() {
    // A text the type does not take leaves the last one it took: nothing invalid reaches a bracket.
    const int type = selectedType();
    const std::optional<int> typed = groupNoOfText(type, EditSRU->text());
    if (typed && type == kComponentBracket) FComponentNo = *typed;
    if (typed && type == kMultipleGroupBracket) FRepeatCount = *typed;
    if (typed && type == kSruBracket) FSRU = static_cast<char>(*typed);
    // Bracket numbers run from 1 to MaxIndex. With none current, the values are still remembered
    // above for the next bracket.
    if (FBracketArray != nullptr && FCurrentBracket >= 1 &&
        static_cast<std::uint32_t>(FCurrentBracket) <= FBracketArray->MaxIndex()) {
        FBracketArray->SetBracketType(FCurrentBracket, static_cast<std::uint8_t>(type));
        FBracketArray->SetUnitType(FCurrentBracket, static_cast<std::uint8_t>(ComboPolymer->currentIndex() + 1));
        // Types without a number or label are written with 0. The label passes through unsigned
        // char because a plain char may be signed: a loaded byte of 233 would otherwise be stored
        // as 65513.
        int groupNo = 0;
        if (type == kComponentBracket) groupNo = FComponentNo;
        else if (type == kMultipleGroupBracket) groupNo = FRepeatCount;
        else if (type == kSruBracket) groupNo = static_cast<unsigned char>(FSRU);
        FBracketArray->SetGroupNo(FCurrentBracket, static_cast<std::uint16_t>(groupNo));
    }
    // Raised on every apply, also when no bracket was written.
    if (FOnBracketChanged) FOnBracketChanged();
}

}  // namespace editor::forms
