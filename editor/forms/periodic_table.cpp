#include "editor/forms/periodic_table.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/atom_array.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

// The short-period form: transition metals of periods 4 to 6 in two rows each, the noble gases in
// the last column. Columns 0..9 stand at x = 10 + 30 c, column 10 at x = 310; 0 is an empty place.
// Colour classes: r alkali and alkaline-earth metals, y main groups, a transition metals, g the rest.
struct TableRow {
    int y;
    int elements[11];
    const char* classes;  // one letter per column
};
constexpr TableRow kRows[] = {
    {10, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "r         r"},
    {35, {3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10}, "rryyyyy   y"},
    {60, {11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 18}, "rryyyyy   y"},
    {85, {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 0}, "rraaaaaaaa "},
    {110, {29, 30, 31, 32, 33, 34, 35, 0, 0, 0, 36}, "aayyyyy   y"},
    {135, {37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 0}, "rraaaaaaaa "},
    {160, {47, 48, 49, 50, 51, 52, 53, 0, 0, 0, 54}, "aayyyyy   y"},
    {185, {55, 56, 57, 72, 73, 74, 75, 76, 77, 78, 0}, "rraaaaaaaa "},
    {210, {79, 80, 81, 82, 83, 84, 85, 0, 0, 0, 86}, "aayyyyy   y"},
    {235, {87, 88, 89, 104, 105, 106, 107, 108, 109, 110, 111}, "rragggggggg"},
    {260, {112, 113, 114, 115, 116, 0, 0, 0, 0, 0, 0}, "ggggg      "},
};
constexpr QSize kButtonSize{29, 24};
// The table's size in the dialog at the design font.
constexpr QSize kDialogTableSize{458, 321};
// The lanthanides and actinides, in two rows of smaller buttons below the table.
constexpr int kLanthanides = 58, kActinides = 90, kInnerSeries = 14;
constexpr QSize kInnerButtonSize{22, 22};

QColor classColor(char colourClass) {
    switch (colourClass) {
        case 'r': return QColor(255, 0, 0);
        case 'y': return QColor(255, 255, 0);
        case 'a': return QColor(0, 255, 255);
        default: return QColor(0, 255, 0);
    }
}

struct ButtonPlace {
    QRect rect;
    char colourClass;
};

// The design place of every element, indexed by element number - 1.
std::vector<ButtonPlace> designPlaces() {
    std::vector<ButtonPlace> places(kPeriodicTableElements);
    for (const TableRow& row : kRows)
        for (int column = 0; column < 11; ++column) {
            const int element = row.elements[column];
            if (element == 0) continue;
            const int x = column < 10 ? 10 + 30 * column : 310;
            places[element - 1] = {QRect(QPoint(x, row.y), kButtonSize), row.classes[column]};
        }
    for (int n = 0; n < kInnerSeries; ++n) {
        places[kLanthanides + n - 1] = {QRect(QPoint(14 + 23 * n, 300), kInnerButtonSize), 'g'};
        places[kActinides + n - 1] = {QRect(QPoint(14 + 23 * n, 325), kInnerButtonSize), 'g'};
    }
    return places;
}

int scaled(int value, double factor) { return static_cast<int>(std::nearbyint(value * factor)); }

}  // namespace

TMTable::TMTable(QWidget* AOwner) : QFrame(AOwner) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    resize(FInitialWidth, FInitialHeight);
    for (const QRect& bevel : {QRect(5, 5, 340, 285), QRect(9, 295, 332, 60)}) {
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        frame->setGeometry(bevel);
        designRects_.emplace_back(frame, bevel);
    }
    const std::vector<ButtonPlace> places = designPlaces();
    for (int element = 1; element <= kPeriodicTableElements; ++element) {
        auto* button = new TColorButton(this);
        const ButtonPlace& place = places[element - 1];
        button->setText(QString::fromStdString(core::TAtomArray::SymbolOfAtom(element)));
        button->setProperty("Tag", element);
        button->setGeometry(place.rect);
        button->SetColor(classColor(place.colourClass));
        connect(button, &QToolButton::clicked, this, [this, button] { buttonClick(button); });
        buttons_.push_back(button);
        designRects_.emplace_back(button, place.rect);
    }
}

void TMTable::SetButtonColor(bool value) {
    if (value == buttonColor_) return;
    buttonColor_ = value;
    const std::vector<ButtonPlace> places = designPlaces();
    for (int element = 1; element <= kPeriodicTableElements; ++element)
        buttons_[element - 1]->SetColor(value ? palette().color(QPalette::Button) : classColor(places[element - 1].colourClass));
}

void TMTable::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const double fx = static_cast<double>(width()) / FInitialWidth;
    const double fy = static_cast<double>(height()) / FInitialHeight;
    for (const auto& [child, rect] : designRects_)
        child->setGeometry(scaled(rect.left(), fx), scaled(rect.top(), fy), scaled(rect.width(), fx), scaled(rect.height(), fy));
}

QSize TMTable::sizeHint() const {
    const QFontMetrics metrics(font());
    const double factor = std::max({1.0, (metrics.horizontalAdvance("Uup") + 8) / double(kButtonSize.width()),
                                    (metrics.height() + 6) / double(kButtonSize.height())});
    return {scaled(kDialogTableSize.width(), factor), scaled(kDialogTableSize.height(), factor)};
}

void TMTable::buttonClick(TColorButton* button) {
    const int element = button->property("Tag").toInt();
    if (element >= 1 && element <= kPeriodicTableElements && OnBtnClick) OnBtnClick(this, element);
}

TMTDialog::TMTDialog(QWidget* parent) : TMDIChildForm(parent) {
    setWindowTitle("Periodic Table");
    FFirstString = platform::loadResString(platform::strings::EditorPeriodicTableTitle);
    FCommandMessage = platform::loadResString(platform::strings::EditorPeriodicTableMessage);
    MTable1 = new TMTable;
    MTable1->OnBtnClick = [this](QWidget*, int element) { done(kModalNumberBase + element); };
    BitCancel = new QPushButton("Cancel");
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(MTable1, 1);
    layout->addWidget(BitCancel, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TMTDialog::SetColorType(bool value) {
    if (value == colorType_) return;
    colorType_ = value;
    MTable1->SetButtonColor(!value);
}

}  // namespace editor::forms
