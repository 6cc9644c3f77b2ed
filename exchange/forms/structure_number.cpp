/*
 * Lets the user pick one structure of a file by number while seeing it drawn. The constructor
 * builds the controls, indexes the file once and shows structure 1; later changes of the spin box
 * go through rxStrNumChange to preview, which reads that one structure into FMolecule and hands
 * its address to the preview window. OK only closes the dialog, leaving the chosen number in
 * rxStrNum.
 */
#include "exchange/forms/structure_number.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/qt/desktop.h"

namespace exchange::forms {

namespace {
constexpr int kPanelWidth = 73;
// The lowest byte is red and the highest blue, so 0xFFFF00 is blue with green, not yellow.
constexpr geometry::TColor kFuchsia = 0xFF00FF, kLime = 0x00FF00, kAqua = 0xFFFF00;

// The preview's look: stereo colours that stand out on white, a larger serif font that follows the
// preview's size, no border.
void setUpPreview(TStructureWindow& preview) {
    preview.SetColor_R_E(kFuchsia);
    preview.SetColor_S_Z(kLime);
    preview.SetColorUndefined(kAqua);
    geometry::LogFont font = logFontOf(preview.font());
    font.faceName = "Times New Roman";
    // By the LOGFONT convention a negative height is that of the characters, here 16 pixels, and
    // not of the whole line cell.
    font.height = -16;
    preview.setFont(fontOfLogFont(font));
    preview.SetHasBorder(false);
    preview.SetAutoFontScale(true);
    preview.SetMinSizeToShowHint(100);
    preview.SetSizeDataHint(150);
}
}  // namespace

TFormStructureNumber::TFormStructureNumber(QWidget* AOwner, std::string AFormatName, std::string AFileName, int AMaxValue)
    : QDialog(AOwner), FFormatName(std::move(AFormatName)), FFileName(std::move(AFileName)) {
    setWindowTitle("Multiply structures-select a structure");
    resize(290, 230);
    auto* panel = new QWidget(this);
    panel->setFixedWidth(kPanelWidth);
    auto* label = new QLabel("&Number", panel);
    rxStrNum = new QSpinBox(panel);
    // A count of zero or less still leaves the valid range 1..1.
    rxStrNum->setRange(1, std::max(1, AMaxValue));
    rxStrNum->setValue(1);
    label->setBuddy(rxStrNum);
    BitOK = new QPushButton("OK", panel);
    BitOK->setDefault(true);
    BitCancel = new QPushButton("Cancel", panel);
    auto* column = new QVBoxLayout(panel);
    column->addWidget(label);
    column->addWidget(rxStrNum);
    column->addStretch();
    column->addWidget(BitOK);
    column->addWidget(BitCancel);
    StructureWindow1 = new TStructureWindow(this);
    setUpPreview(*StructureWindow1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(panel);
    row->addWidget(StructureWindow1, 1);
    // The form keeps room for the panel and some of the preview.
    setMinimumSize(kPanelWidth + 150, 50 + panel->sizeHint().height());

    try {
        // A file that cannot be read does not stop the dialog from opening: without an index,
        // preview returns at once and the view stays empty.
        FIndex = std::make_unique<exchange::StructureFileIndex>(FFileName, FFormatName);
    } catch (const platform::EInOutError&) {
        FIndex.reset();
    }
    // Called directly, because the spin box already stands at 1 and no change signal would come
    // for it.
    preview(1);
    connect(rxStrNum, &QSpinBox::valueChanged, this, platform::qt::showingErrors(this, [this] { rxStrNumChange(); }));
    connect(BitOK, &QPushButton::clicked, this, [this] { BitOKClick(); });
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormStructureNumber::~TFormStructureNumber() = default;

bool TFormStructureNumber::preview(int number) {
    if (!FIndex) return false;
    if (!exchange::LoadStructureNumber(*FIndex, FFormatName, number, FMolecule, nullptr)) return false;
    // The window gets a pointer, so the structure is a member that lives as long as the dialog and
    // is reused for each number.
    StructureWindow1->ReadMolecule(&FMolecule);
    StructureWindow1->RescaleStructure();
    return true;
}

void TFormStructureNumber::rxStrNumChange() {
    const int n = rxStrNum->value();
    if (n >= 1 && n <= rxStrNum->maximum()) preview(n);
}

void TFormStructureNumber::BitOKClick() {
    const int n = rxStrNum->value();
    if (n >= rxStrNum->minimum() && n <= rxStrNum->maximum()) {
        accept();
        return;
    }
    platform::qt::showMessage(
        this, QMessageBox::Critical,
        QString("Illegal structure number typed. It should be in the range of 1..%1").arg(rxStrNum->maximum()), QMessageBox::Ok);
    rxStrNum->setFocus();
}

}  // namespace exchange::forms
