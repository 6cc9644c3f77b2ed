/*
 * Builds a clickable table of elements from one constant grid and wraps it in a dialog whose
 * result carries the element chosen. The grid gives both the place and the colour class of an
 * element; the two inner series are placed by counting up from their first element. A click
 * travels from a button through its "Tag" property to buttonClick, then to OnBtnClick, which the
 * dialog turns into a modal result.
 */
#include "editor/forms/periodic_table.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/atom_array.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

// The short-period form: transition metals of periods 4 to 6 in two rows each, the noble gases in
// the last column; 0 is an empty place. Colour classes: r alkali and alkaline-earth metals, y main
// groups, a transition metals, g the rest.
struct TableRow {
    int elements[11];
    const char* classes;  // one letter per column
};
// Each class string must be 11 characters long, as it is read at the same column as the element;
// blanks stand under the zeros. Together with the inner series, the grid must place each element
// from 1 to 116 exactly once: 57 is followed by 72 and 89 by 104, because 58 to 71 and 90 to 103
// have their own rows.
constexpr TableRow kRows[] = {
    {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "r         r"},
    {{3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10}, "rryyyyy   y"},
    {{11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 18}, "rryyyyy   y"},
    {{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 0}, "rraaaaaaaa "},
    {{29, 30, 31, 32, 33, 34, 35, 0, 0, 0, 36}, "aayyyyy   y"},
    {{37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 0}, "rraaaaaaaa "},
    {{47, 48, 49, 50, 51, 52, 53, 0, 0, 0, 54}, "aayyyyy   y"},
    {{55, 56, 57, 72, 73, 74, 75, 76, 77, 78, 0}, "rraaaaaaaa "},
    {{79, 80, 81, 82, 83, 84, 85, 0, 0, 0, 86}, "aayyyyy   y"},
    {{87, 88, 89, 104, 105, 106, 107, 108, 109, 110, 111}, "rragggggggg"},
    {{112, 113, 114, 115, 116, 0, 0, 0, 0, 0, 0}, "ggggg      "},
};
// The lanthanides and actinides, in two rows of their own below the table.
constexpr int kLanthanides = 58, kActinides = 90, kInnerSeries = 14;

QColor classColor(char colourClass) {
    switch (colourClass) {
        case 'r': return QColor(255, 0, 0);
        case 'y': return QColor(255, 255, 0);
        case 'a': return QColor(0, 255, 255);
        default: return QColor(0, 255, 0);
    }
}

// The colour class of every element, indexed by element number - 1; the inner series are 'g'.
std::vector<char> colourClasses() {
    // Starting from 'g' covers the inner series, which the grid does not list. Element 26, for
    // example, stands in the fourth row at column 7, whose letter is 'a'; element 58 is not found
    // there and stays 'g'. The numbers in the grid index this vector directly, so they must not
    // exceed kPeriodicTableElements.
    std::vector<char> classes(kPeriodicTableElements, 'g');
    for (const TableRow& row : kRows)
        for (int column = 0; column < 11; ++column)
            if (row.elements[column] != 0) classes[row.elements[column] - 1] = row.classes[column];
    return classes;
}

}  // namespace

TMTable::TMTable(QWidget* AOwner) : QFrame(AOwner) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    const std::vector<char> classes = colourClasses();
    // Buttons are made in element order, so element n is at buttons_[n - 1], which button() relies
    // on. They have no parent yet; the grids below hand each one to its frame, so an element left
    // out of both grids would have no owner.
    for (int element = 1; element <= kPeriodicTableElements; ++element) {
        auto* button = new TColorButton;
        button->setText(QString::fromStdString(core::TAtomArray::SymbolOfAtom(element)));
        // buttonClick reads the element number back from this property.
        button->setProperty("Tag", element);
        button->SetColor(classColor(classes[element - 1]));
        // Every button grows with the table, from the size its symbol needs at the font in use.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, button] { buttonClick(button); });
        buttons_.push_back(button);
    }
    auto* mainTable = new QFrame;
    mainTable->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* mainGrid = new QGridLayout(mainTable);
    mainGrid->setContentsMargins(4, 4, 4, 4);
    mainGrid->setSpacing(1);
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row)
        for (int column = 0; column < 11; ++column)
            if (const int element = kRows[row].elements[column]; element != 0) mainGrid->addWidget(button(element), row, column);
    auto* innerSeries = new QFrame;
    innerSeries->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* innerGrid = new QGridLayout(innerSeries);
    innerGrid->setContentsMargins(4, 4, 4, 4);
    innerGrid->setHorizontalSpacing(1);
    innerGrid->setVerticalSpacing(3);
    // The counts run from 58 to 71 in the upper row and from 90 to 103 in the lower one.
    for (int n = 0; n < kInnerSeries; ++n) {
        innerGrid->addWidget(button(kLanthanides + n), 0, n);
        innerGrid->addWidget(button(kActinides + n), 1, n);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(5);
    // The stretch factors equal the numbers of button rows, 11 and 2, so that extra height is
    // shared out about evenly per row.
    layout->addWidget(mainTable, static_cast<int>(std::size(kRows)));
    layout->addWidget(innerSeries, 2);
}

// True means plain here: the buttons take the palette's button colour and the class colours are
// dropped. Going back to false works the classes out again from the grid.
void TMTable::SetButtonColor(bool value) {
    if (value == buttonColor_) return;
    buttonColor_ = value;
    const std::vector<char> classes = colourClasses();
    for (int element = 1; element <= kPeriodicTableElements; ++element)
        buttons_[element - 1]->SetColor(value ? palette().color(QPalette::Button) : classColor(classes[element - 1]));
}

void TMTable::buttonClick(TColorButton* button) {
    const int element = button->property("Tag").toInt();
    // A missing property reads as 0 and is rejected by the range. OnBtnClick is tested because
    // calling an empty std::function throws.
    if (element >= 1 && element <= kPeriodicTableElements && OnBtnClick) OnBtnClick(this, element);
}

TMTDialog::TMTDialog(QWidget* parent) : TMDIChildForm(parent) {
    setWindowTitle("Periodic Table");
    FFirstString = platform::loadResString(platform::strings::EditorPeriodicTableTitle);
    FCommandMessage = platform::loadResString(platform::strings::EditorPeriodicTableMessage);
    MTable1 = new TMTable;
    // Element 8 closes the dialog with 2008. The results run from 2001 to 2116 and so cannot be
    // confused with OK or Cancel.
    MTable1->OnBtnClick = [this](QWidget*, int element) { done(kModalNumberBase + element); };
    BitCancel = new QPushButton("Cancel");
    // The slot is virtual, so TModalDialog's version runs and the result is kModalCancel rather
    // than Qt's own 0.
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(MTable1, 1);
    layout->addWidget(BitCancel, 0, Qt::AlignRight);
    // The dialog is held at its size hint and cannot be resized, so the expanding buttons do not
    // grow here.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMTDialog::SetColorType(bool value) {
    if (value == colorType_) return;
    colorType_ = value;
    // The two flags have opposite senses: colours on here means plain off in the table. Their
    // starting values, true and false, already agree.
    MTable1->SetButtonColor(!value);
}

}  // namespace editor::forms
