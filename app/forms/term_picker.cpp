/*
 * Lets the user tick terms from several dictionaries and attach a comment to each. SetDataVA makes
 * a radio button per dictionary and copies the caller's records into FDataRecord, one list for all
 * dictionaries, which GetDataVA and GetData hand back. RadioIDClick shows the chosen dictionary
 * and ticks the rows that have a record; ticks and comments change the records at once. A row
 * ticked by typing its code is provisional: FDummySelected remembers it until it becomes a record
 * or is dropped. updating_ is true while the code itself changes the list, which keeps the list's
 * signals from acting as user input.
 */
#include "app/forms/term_picker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/forms/test_hooks.h"
#include "platform/errors.h"
#include "platform/qt/text.h"
#include "platform/text_codec.h"

namespace app::forms {

namespace {

// One sink shared by all dialogs of this kind, created at first use so that it can be set at any
// moment. While it is empty, messages go to a message box.
std::function<void(const QString&)>& messageSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

using platform::qt::toQString;

// The characters of a UTF-8 text, each as a text of its own.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    while (!text.empty()) {
        const std::string_view first = platform::utf8Prefix(text, 1);
        // An empty prefix would remove nothing and the loop would never end.
        if (first.empty()) break;
        result.emplace_back(first);
        text.remove_prefix(first.size());
    }
    return result;
}

// Each row carries its term's code under this role; records are matched by dictionary and code,
// not by row number.
constexpr int kCodeRole = Qt::UserRole;

}  // namespace

TFormDisplayList::TFormDisplayList(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Subject information");
    QFont bold = font();
    bold.setFamily("MS Sans Serif");
    bold.setBold(true);
    setFont(bold);

    Label1 = new QLabel(toQString("Определение предметной характеристики"), this);
    RadioID = new QGroupBox(toQString("ПХ"), this);
    new QGridLayout(RadioID);
    buttons_ = new QButtonGroup(this);
    ListTerms = new QListWidget(this);
    ListTerms->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Label4 = new QLabel(toQString("Комментарий"), this);
    EditComment = new QLineEdit(this);
    EditComment->setMaxLength(static_cast<int>(kTermTextLength));
    Label2 = new QLabel(toQString("ПХ:"), this);
    EditID = new QLineEdit(this);
    Label3 = new QLabel(toQString("Фрагмент текста"), this);
    EditSubstring = new QLineEdit(this);
    BitSearch = new QPushButton(toQString("Поиск"), this);
    BitOK = new QPushButton("OK", this);
    BitOK->setDefault(true);
    // OK is enabled by updateOk once there is a record, or by EditIDChange as soon as a typed code
    // ticks a row.
    BitOK->setEnabled(false);
    BitCancel = new QPushButton(toQString("Отмена"), this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    grid->addWidget(RadioID, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(ListTerms, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(Label4);
    commentRow->addWidget(EditComment, 1);
    grid->addLayout(commentRow, 2, 0, 1, 2);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(Label2);
    bottomRow->addWidget(EditID);
    bottomRow->addWidget(Label3);
    bottomRow->addWidget(EditSubstring, 1);
    bottomRow->addWidget(BitSearch);
    bottomRow->addSpacing(8);
    bottomRow->addWidget(BitOK);
    bottomRow->addWidget(BitCancel);
    grid->addLayout(bottomRow, 3, 0, 1, 2);
    resize(640, 420);

    // fLastEntered follows the focus among these widgets only. BitOK is not one of them, so going
    // from EditID to OK leaves EditID as the last entered, and ListTermsClick can still store the
    // typed term.
    for (QWidget* watched : std::initializer_list<QWidget*>{RadioID, EditID, EditSubstring, EditComment, BitSearch, ListTerms})
        watched->installEventFilter(this);

    // Qt sends buttonClicked for the user's clicks but not for setChecked, so code that chooses a
    // button calls RadioIDClick itself.
    connect(buttons_, &QButtonGroup::buttonClicked, this, [this] { RadioIDClick(); });
    // itemChanged and currentRowChanged also fire when the program changes the list, hence the
    // updating_ test in both handlers.
    connect(ListTerms, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!updating_) ListTermsClickCheck(item);
    });
    connect(ListTerms, &QListWidget::currentRowChanged, this, [this] {
        if (!updating_) ListTermsClick();
    });
    connect(EditComment, &QLineEdit::textEdited, this, [this] { EditCommentChange(); });
    connect(EditID, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so its place is kept: typing "b" between "A"
            // and "1" leaves the cursor at 2, not 3. setText does not send textEdited, so this
            // handler does not call itself.
            const int cursor = EditID->cursorPosition();
            EditID->setText(upper);
            EditID->setCursorPosition(cursor);
        }
        EditIDChange();
    });
    connect(BitSearch, &QPushButton::clicked, this, [this] { BitSearchClick(); });
    connect(BitOK, &QPushButton::clicked, this, [this] { BitOKClick(); });
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the size set by resize above: half of it is taken off the screen's centre to get the
    // top left corner.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TFormDisplayList::~TFormDisplayList() = default;

void setTermPickerMessageSink(std::function<void(const QString&)> sink) { messageSink() = std::move(sink); }

bool TFormDisplayList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) fLastEntered = watched;
    return QDialog::eventFilter(watched, event);
}

// ---- set-up and exchange ----

void TFormDisplayList::SetDataVA(const std::string& TermsDisplay, const std::vector<TTermRecord>* Terms,
                                 const std::string& TermSelected) {
    // The dialog can be filled again: the earlier buttons go first, and the records are replaced
    // as a whole, null meaning none.
    clearButtons();
    auto* layout = static_cast<QGridLayout*>(RadioID->layout());
    for (const std::string& key : characters(TermsDisplay)) {
        if (!termDictionaryFileExists(key)) continue;
        auto* button = new QRadioButton("&" + toQString(key), RadioID);
        // The number is both the button's id and its cell in a grid of two columns: 3 goes to row
        // 1, column 1. Keys without a dictionary file take no number and leave no gap.
        const int n = static_cast<int>(radioButtons_.size());
        layout->addWidget(button, n / 2, n % 2);
        buttons_->addButton(button, n);
        radioButtons_.push_back(button);
    }
    FDataRecord = Terms != nullptr ? *Terms : std::vector<TTermRecord>();

    // The first button is the fallback when TermSelected is empty or matches no caption.
    QRadioButton* chosen = radioButtons_.empty() ? nullptr : radioButtons_.front();
    if (!TermSelected.empty()) {
        for (QRadioButton* button : radioButtons_) {
            if (button->text().contains(toQString(TermSelected), Qt::CaseInsensitive)) {
                chosen = button;
                break;
            }
        }
    }
    if (chosen != nullptr) chosen->setChecked(true);
    // Without any button this returns at once and the list stays as it was.
    RadioIDClick();
}

void TFormDisplayList::GetDataVA(std::vector<TTermRecord>& Terms) const { Terms = FDataRecord; }

// The records are read in full before the dialog is touched, so an exception while reading leaves
// its state alone.
void TFormDisplayList::SetData(const std::string& TermsDisplay, std::span<const std::byte> Data,
                               const std::string& TermSelected) {
    std::vector<TTermRecord> terms;
    if (!Data.empty()) {
        platform::MemoryStream stream(Data);
        ReadTermRecords(stream, terms);
    }
    SetDataVA(TermsDisplay, &terms, TermSelected);
}

std::vector<std::byte> TFormDisplayList::GetData() const {
    platform::MemoryStream stream;
    WriteTermRecords(stream, &FDataRecord);
    return {stream.data().begin(), stream.data().end()};
}

// ---- the handlers ----

void TFormDisplayList::RadioIDClick() {
    const QRadioButton* button = chosenButton();
    if (button == nullptr) return;
    // Covers clearing, filling, ticking and selecting, each of which would send signals;
    // ListTermsClick is called once at the end instead.
    updating_ = true;
    ListTerms->clear();
    // The provisional row number belongs to the old list and means nothing in the new one.
    FDummySelected = -1;
    FFileExtension = buttonKey(button).toStdString();
    for (const TermEntry& entry : GetTermDictionary(FFileExtension)) {
        auto* item = new QListWidgetItem(toQString(entry.text), ListTerms);
        item->setData(kCodeRole, entry.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    int firstChecked = -1;
    for (const TTermRecord& record : FDataRecord) {
        // The probe repeats the record's own code, so the test comes down to whether the record
        // belongs to the dictionary shown.
        if (!sameTerm(record, {FFileExtension, record.Code, {}})) continue;
        for (int row = 0; row < ListTerms->count(); ++row) {
            if (ListTerms->item(row)->data(kCodeRole).toInt() != record.Code) continue;
            ListTerms->item(row)->setCheckState(Qt::Checked);
            // Records stand in the order they were added, not in row order, so the lowest row is
            // sought: records for rows 9 and 4 make row 4 current. With no record it stays -1, no
            // current row.
            if (firstChecked < 0 || row < firstChecked) firstChecked = row;
            break;
        }
    }
    ListTerms->setCurrentRow(firstChecked);
    updating_ = false;
    ListTermsClick();
}

void TFormDisplayList::ListTermsClickCheck(QListWidgetItem* item) {
    // A box can be ticked on a row that is not current. That row is made current first, because
    // the comment field speaks of the current row.
    if (item != nullptr && ListTerms->currentItem() != item) {
        updating_ = true;
        ListTerms->setCurrentItem(item);
        updating_ = false;
    }
    QListWidgetItem* current = ListTerms->currentItem();
    if (current == nullptr) {
        setComment({});
        return;
    }
    // The user's own check decides about the provisional item: it is no longer provisional.
    if (ListTerms->row(current) == FDummySelected) FDummySelected = -1;
    const TTermRecord record = recordOf(current);
    // FindTermRecord counts from 1 and returns 0 for no record: a result of 3 means
    // FDataRecord[2].
    const std::size_t index = FindTermRecord(FDataRecord, record);
    QString comment;
    // Ticking a term that already has a record shows its comment; otherwise a record with an empty
    // comment is added. Unticking removes the record together with its comment.
    if (current->checkState() == Qt::Checked) {
        if (index > 0) comment = toQString(FDataRecord[index - 1].Text);
        else FDataRecord.push_back(record);
    } else if (index > 0) {
        FDataRecord.erase(FDataRecord.begin() + (index - 1));
    }
    setComment(comment);
    updateOk();
}

void TFormDisplayList::ListTermsClick() {
    QListWidgetItem* current = ListTerms->currentItem();
    if (current == nullptr || current->checkState() != Qt::Checked) {
        setComment({});
        return;
    }
    const TTermRecord record = recordOf(current);
    const std::size_t index = FindTermRecord(FDataRecord, record);
    if (index > 0) {
        setComment(toQString(FDataRecord[index - 1].Text));
    } else if (fLastEntered == EditID) {
        FDataRecord.push_back(record);
        if (ListTerms->row(current) == FDummySelected) FDummySelected = -1;
        updateOk();
    }
}

void TFormDisplayList::EditCommentChange() {
    FCommentModified = true;
    QListWidgetItem* current = ListTerms->currentItem();
    // A comment belongs to a ticked term; with none current, the typed text is wiped.
    if (current == nullptr || current->checkState() != Qt::Checked) {
        setComment({});
        return;
    }
    TTermRecord record = recordOf(current);
    record.Text = std::string(platform::utf8Prefix(EditComment->text().toStdString(), kTermTextLength));
    const std::size_t index = FindTermRecord(FDataRecord, record);
    // Typing a comment also settles a provisional row: it gets its record here and is then no
    // longer provisional.
    if (index > 0) FDataRecord[index - 1] = record;
    else FDataRecord.push_back(record);
    if (ListTerms->row(current) == FDummySelected) FDummySelected = -1;
    updateOk();
}

void TFormDisplayList::EditIDChange() {
    setComment({});
    const QString id = EditID->text();
    if (!id.isEmpty()) {
        // The first character picks the dictionary: "B12" typed while another is shown switches to
        // the first button whose key starts with B.
        const QString first = id.left(1).toUpper();
        for (QRadioButton* button : radioButtons_) {
            if (buttonKey(button).left(1).toUpper() != first) continue;
            if (button != chosenButton()) {
                button->setChecked(true);
                RadioIDClick();
                updating_ = true;
                // RadioIDClick selects the first ticked row; the typed code starts from no
                // selection instead.
                ListTerms->setCurrentRow(-1);
                updating_ = false;
            }
            break;
        }
    }
    int found = -1;
    // The first row that starts with the typed text wins, so a partial code already finds
    // something. An empty field or no match ends in a beep, before any provisional row is dropped.
    for (int row = 0; !id.isEmpty() && row < ListTerms->count(); ++row) {
        if (ListTerms->item(row)->text().startsWith(id, Qt::CaseSensitive)) {
            found = row;
            break;
        }
    }
    if (found < 0) {
        QApplication::beep();
        return;
    }
    // Typing "B", "B1", "B12" makes a new guess at each key, and the previous one is unticked
    // here. This has to precede the check below: a row found twice would still be ticked, and
    // ListTermsClick would store it as the user's choice.
    forgetProvisional();
    makeCurrent(found);
    QListWidgetItem* item = ListTerms->item(found);
    if (item->checkState() == Qt::Checked) {
        ListTermsClick();
        return;
    }
    setChecked(item, true);
    // Set directly, because the row has no record yet and updateOk would look only at the records.
    // BitOKClick creates the record.
    BitOK->setEnabled(true);
    ListTerms->scrollToItem(item);
    FDummySelected = found;
}

void TFormDisplayList::BitSearchClick() {
    const int count = ListTerms->count();
    if (count == 0) return;
    const int start = ListTerms->currentRow();
    const QString text = EditSubstring->text().toUpper();
    auto matches = [&](int row) { return ListTerms->item(row)->text().toUpper().contains(text); };
    int found = -1;
    // The search starts below the current row and wraps round to include it: with 10 rows and row
    // 6 current, it tries 7 to 9, then 0 to 6. With no current row, start is -1, the first loop
    // covers the whole list and the second is skipped. An empty fragment matches any row, so it
    // steps to the next.
    for (int row = start + 1; row < count && found < 0; ++row)
        if (matches(row)) found = row;
    for (int row = 0; start >= 0 && row <= start && found < 0; ++row)
        if (matches(row)) found = row;
    if (found < 0) {
        const QString message = toQString(platform::formatMessage("Фрагмент текста %s не найден", {text.toStdString()}));
        if (messageSink()) messageSink()(message);
        else QMessageBox::critical(this, windowTitle(), message, QMessageBox::Ok);
        return;
    }
    // Taking the focus also makes the list the last entered field, so ListTermsClick does not
    // treat the row as a typed code.
    ListTerms->setFocus();
    forgetProvisional();
    makeCurrent(found);
    if (ListTerms->item(found)->checkState() == Qt::Checked) ListTermsClick();
    else FDummySelected = found;
    // Runs once control is back in the event loop, and is dropped if the dialog is destroyed
    // first. The list may be refilled in between, so WMShowFoundTerm checks the row again.
    QMetaObject::invokeMethod(
        this, [this, found] { WMShowFoundTerm(found); }, Qt::QueuedConnection);
}

void TFormDisplayList::WMShowFoundTerm(int index) {
    if (index < 0 || index >= ListTerms->count()) return;
    makeCurrent(index);
    ListTerms->scrollToItem(ListTerms->item(index));
}

void TFormDisplayList::BitOKClick() {
    // Turns a term still provisional from a typed code into a record. It must come before accept,
    // after which the caller collects the records.
    ListTermsClick();
    BitOK->setFocus();
    QCoreApplication::processEvents();
    accept();
}

// ---- helpers ----

QRadioButton* TFormDisplayList::chosenButton() const { return static_cast<QRadioButton*>(buttons_->checkedButton()); }

// Undoes the "&" that SetDataVA puts before the key as the keyboard shortcut mark: "&B" gives "B".
QString TFormDisplayList::buttonKey(const QRadioButton* button) const {
    QString caption = button->text();
    if (caption.startsWith('&')) caption.remove(0, 1);
    return caption;
}

void TFormDisplayList::clearButtons() {
    for (QRadioButton* button : radioButtons_) {
        buttons_->removeButton(button);
        delete button;
    }
    radioButtons_.clear();
}

void TFormDisplayList::setComment(const QString& text) {
    // Setting even the same text would move the cursor and clear the undo history.
    if (EditComment->text() != text) EditComment->setText(text);
}

void TFormDisplayList::setChecked(QListWidgetItem* item, bool checked) {
    // A plain flag, not a counter: the false below would also end a caller's own guarded section,
    // so neither this nor makeCurrent belongs inside one.
    updating_ = true;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    updating_ = false;
}

// Serves both as a search key and as a new record without a comment. It takes the dictionary from
// FFileExtension, so the item must come from the list now shown.
TTermRecord TFormDisplayList::recordOf(const QListWidgetItem* item) const {
    return {FFileExtension, item->data(kCodeRole).toInt(), {}};
}

void TFormDisplayList::makeCurrent(int row) {
    updating_ = true;
    ListTerms->setCurrentRow(row);
    updating_ = false;
}

void TFormDisplayList::forgetProvisional() {
    if (FDummySelected >= 0 && FDummySelected < ListTerms->count()) {
        QListWidgetItem* item = ListTerms->item(FDummySelected);
        // A row that has gained a record in the meantime keeps its tick; only an unstored guess is
        // unticked.
        if (FindTermRecord(FDataRecord, recordOf(item)) == 0) setChecked(item, false);
    }
    FDummySelected = -1;
}

void TFormDisplayList::updateOk() { BitOK->setEnabled(!FDataRecord.empty()); }

}  // namespace app::forms
