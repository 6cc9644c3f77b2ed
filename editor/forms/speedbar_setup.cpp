/*
 * Lets the user put together an ordered list of command numbers by moving entries between two list
 * widgets. The vector FSpeed is the state that counts: the button handlers change it and then
 * refill the widgets from it, so a row of the right list is also an index into FSpeed. The left
 * list is derived, as the available commands less those in FSpeed. Refilling runs with signals
 * blocked, and the enabled state of the buttons is then set directly.
 */
#include "editor/forms/speedbar_setup.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <set>

namespace editor::forms {

namespace {

constexpr int kItemHeight = 22;

// The caption of the tab page that holds widget, or empty.
QString tabCaptionOf(const QWidget& widget) {
    // page stays one step behind parent, so at a stacked widget it is the stack's direct child,
    // the widget that the tab widget knows as a page. A stack outside a tab widget is passed over
    // and the climb goes on.
    const QWidget* page = &widget;
    for (const QWidget* parent = widget.parentWidget(); parent != nullptr; page = parent, parent = parent->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(parent);
        if (stack == nullptr) continue;
        if (const auto* tabs = qobject_cast<const QTabWidget*>(stack->parentWidget())) {
            const int index = tabs->indexOf(const_cast<QWidget*>(page));
            if (index >= 0) return tabs->tabText(index).remove('&');
        }
    }
    return {};
}

// The command number travels in the item's user data, where AddClick reads it back; the list that
// takes the item owns it.
QListWidgetItem* itemOf(const TFillRecord& record) {
    auto* item = new QListWidgetItem(record.FBM, record.FText);
    item->setSizeHint(QSize(0, kItemHeight));
    item->setData(Qt::UserRole, record.FTag);
    return item;
}

}  // namespace

std::vector<TFillRecord> collectSpeedButtons(const QWidget& owner) {
    std::vector<TFillRecord> records;
    std::set<int> collected;
    for (const QAbstractButton* button : owner.findChildren<QAbstractButton*>()) {
        // A button without the property gives 0 and is skipped. A number already seen is skipped
        // too, so of several buttons with one command the first one found supplies picture and
        // text.
        const int tag = button->property("Tag").toInt();
        if (tag == 0 || !collected.insert(tag).second) continue;
        // A tooltip "Cut|Cuts the selection" on a page captioned "&Edit" ends as "Icon: Cut Edit".
        const QString hint = button->toolTip().section('|', 0, 0);
        records.push_back({button->icon(), "Icon: " + hint + " " + tabCaptionOf(*button), tag});
    }
    std::sort(records.begin(), records.end(), [](const TFillRecord& a, const TFillRecord& b) { return a.FTag < b.FTag; });
    return records;
}

TSpeedbarSetup::TSpeedbarSetup(QWidget* AOwner, std::vector<TFillRecord> Available, std::vector<int> SpeedList)
    : TModalDialog(AOwner), FFillArray(std::move(Available)), FSpeed(std::move(SpeedList)) {
    setWindowTitle("Speedbar setup");
    resize(489, 279);
    std::sort(FFillArray.begin(), FFillArray.end(), [](const TFillRecord& a, const TFillRecord& b) { return a.FTag < b.FTag; });
    auto* proposedLabel = new QLabel("All available commands", this);
    ProposedItems = new QListWidget(this);
    ProposedItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProposedItems->setToolTip("All available commands for shortcuts, excluded selected, are listed here");
    auto* selectedLabel = new QLabel("Selected commands", this);
    SelectedItems = new QListWidget(this);
    SelectedItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SelectedItems->setToolTip("Selected for speedbar commands are listed here");
    auto button = [this](const char* text, const char* hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    Add = button(">", "Move selected items to speedbar");
    Delete = button("<", "Delete selected items from speedbar");
    PositionUp = button("Up", "Change position of selected items in speedbar to upper");
    PositionDown = button("Down", "Change position of selected items to down");
    BitOK = new QPushButton("OK", this);
    BitOK->setDefault(true);
    BitCancel = new QPushButton("Cancel", this);

    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QToolButton* b : {Add, Delete, PositionUp, PositionDown}) moves->addWidget(b);
    moves->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitOK);
    buttons->addWidget(BitCancel);
    auto* grid = new QGridLayout(this);
    grid->addWidget(proposedLabel, 0, 0);
    grid->addWidget(ProposedItems, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(selectedLabel, 0, 2);
    grid->addWidget(SelectedItems, 1, 2);
    grid->addLayout(buttons, 2, 0, 1, 3);

    connect(ProposedItems, &QListWidget::itemSelectionChanged, this, [this] { ProposedItemsClick(); });
    connect(SelectedItems, &QListWidget::itemSelectionChanged, this, [this] { SelectedItemsClick(); });
    connect(Add, &QToolButton::clicked, this, [this] { AddClick(); });
    connect(Delete, &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(PositionUp, &QToolButton::clicked, this, [this] { PositionUpClick(); });
    connect(PositionDown, &QToolButton::clicked, this, [this] { PositionDownClick(); });
    connect(BitOK, &QPushButton::clicked, this, [this] { done(kModalOk); });
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
    fillLists();
}

const TFillRecord* TSpeedbarSetup::recordOf(int tag) const {
    const auto found = std::find_if(FFillArray.begin(), FFillArray.end(), [tag](const TFillRecord& r) { return r.FTag == tag; });
    return found == FFillArray.end() ? nullptr : &*found;
}

std::vector<int> TSpeedbarSetup::Proposed() const {
    // Each speed-bar entry takes away the first equal available command.
    std::vector<int> available;
    for (const TFillRecord& record : FFillArray) available.push_back(record.FTag);
    for (const int tag : FSpeed) {
        const auto found = std::find(available.begin(), available.end(), tag);
        // With 3, 5, 9 available and 5, 5 on the bar, the first 5 turns the list into 3, 0, 9 and
        // the second finds nothing; dropping the zeros leaves 3, 9. Zero therefore cannot serve as
        // a command number here.
        if (found != available.end()) *found = 0;
    }
    std::erase(available, 0);
    return available;
}

void TSpeedbarSetup::fillLists() {
    {
        // Keeps clear from calling the click handler while the list is half built; the Add button
        // is set by hand below, since a fresh list has no selection.
        const QSignalBlocker quiet(ProposedItems);
        ProposedItems->clear();
        for (const int tag : Proposed()) ProposedItems->addItem(itemOf(*recordOf(tag)));
    }
    Add->setEnabled(false);
    fillSelected({});
}

void TSpeedbarSetup::fillSelected(const std::vector<int>& selectedRows) {
    {
        const QSignalBlocker quiet(SelectedItems);
        SelectedItems->clear();
        for (const int tag : FSpeed) {
            const TFillRecord* record = recordOf(tag);
            // A number with no available record still gets a row, showing the bare number, since
            // rows and FSpeed entries must stay in step.
            SelectedItems->addItem(record != nullptr ? itemOf(*record) : itemOf({QIcon(), QString::number(tag), tag}));
        }
        for (const int row : selectedRows)
            if (row >= 0 && row < SelectedItems->count()) SelectedItems->item(row)->setSelected(true);
    }
    SelectedItemsClick();
}

// Rows come out ascending, whatever order they were clicked in. The move and delete handlers rely
// on it for front, back and the direction of their loops.
std::vector<int> TSpeedbarSetup::selectedRows(const QListWidget& list) const {
    std::vector<int> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->isSelected()) rows.push_back(row);
    return rows;
}

void TSpeedbarSetup::ProposedItemsClick() { Add->setEnabled(!selectedRows(*ProposedItems).empty()); }

void TSpeedbarSetup::SelectedItemsClick() {
    const std::vector<int> rows = selectedRows(*SelectedItems);
    const bool any = !rows.empty();
    Delete->setEnabled(any);
    PositionUp->setEnabled(any && rows.front() != 0);
    PositionDown->setEnabled(any && rows.back() != SelectedItems->count() - 1);
}

void TSpeedbarSetup::AddClick() {
    for (const int row : selectedRows(*ProposedItems)) {
        if (FSpeed.size() >= kMaxSpeedBarEntries) break;
        FSpeed.push_back(ProposedItems->item(row)->data(Qt::UserRole).toInt());
    }
    fillLists();
}

void TSpeedbarSetup::DeleteClick() {
    const std::vector<int> rows = selectedRows(*SelectedItems);
    // From the last row up, so that an erased entry does not shift those still to be erased: for
    // rows 1 and 3, entry 3 goes first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) FSpeed.erase(FSpeed.begin() + *row);
    fillLists();
}

void TSpeedbarSetup::PositionUpClick() {
    std::vector<int> rows = selectedRows(*SelectedItems);
    if (rows.empty() || rows.front() == 0) return;
    // Ascending order moves a block as a whole: A B C D with rows 1 and 2 becomes B A C D, then B
    // C A D, and the selection follows to rows 0 and 1.
    for (const int row : rows) std::swap(FSpeed[row - 1], FSpeed[row]);
    for (int& row : rows) --row;
    fillSelected(rows);
}

void TSpeedbarSetup::PositionDownClick() {
    std::vector<int> rows = selectedRows(*SelectedItems);
    if (rows.empty() || rows.back() == static_cast<int>(FSpeed.size()) - 1) return;
    // Descending here: A B C D with rows 1 and 2 becomes A B D C, then A D B C. Ascending order
    // would carry B to the end instead.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) std::swap(FSpeed[*row], FSpeed[*row + 1]);
    for (int& row : rows) ++row;
    fillSelected(rows);
}

}  // namespace editor::forms
