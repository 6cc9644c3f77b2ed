#include "editor/forms/fast_templates_dialog.h"

#include <QResizeEvent>
#include <algorithm>

#include "editor/forms/picking_window.h"
#include "platform/qt/desktop.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {
constexpr platform::Color kFrameColor{0, 0, 255};
}

TFormFastTemplates::TFormFastTemplates(QWidget* AOwner, const core::TSimpleMolecule* AMol, TFastTemplates* AFastTemplates)
    : TModalDialog(AOwner), FFastTemplates(AFastTemplates) {
    if (FFastTemplates == nullptr)
        throw TNotInitialized(std::string(platform::loadResString(platform::strings::FastTemplatesNotInitialized)));
    setWindowTitle("Templates database");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* recordLabel = new QLabel("&Record", this);
    recordLabel->setGeometry(8, 6, 60, 16);
    rsRecordNo = new QSpinBox(this);
    rsRecordNo->setGeometry(8, 24, 60, 22);
    rsRecordNo->setRange(1, 1);
    recordLabel->setBuddy(rsRecordNo);
    auto* keyLabel = new QLabel("&Accelerator", this);
    keyLabel->setGeometry(76, 6, 100, 16);
    HotKey1 = new THotKeyEdit(this);
    HotKey1->setGeometry(76, 24, 110, 22);
    keyLabel->setBuddy(HotKey1);
    BitDelete = new QPushButton("&Delete", this);
    BitDelete->setGeometry(194, 22, 75, 25);
    StructureWindow2 = new exchange::forms::TStructureWindow(this);
    StructureWindow2->SetEditEnable(false);
    StructureWindow2->SetShowPopupMenu(false);
    StructureWindow2->OnPaint = [this](QWidget*, platform::Canvas& canvas) { StructureWindow2Paint(canvas); };
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Label3 = new QLabel("Click at atom or a bond to add to database", this);
    Label3->adjustSize();
    StructureWindow1 = new exchange::forms::TStructureWindow(this);
    makePickingWindow(*StructureWindow1, [this](int atom, int bond) { StructureWindow1Selection(atom, bond); });
    // The form may be narrowed to its left half, which holds the record and its preview.
    setMinimumSize(BitDelete->geometry().right() + 1 + 4, 24 + 22 + 120);
    resize(491, 275);

    if (AMol != nullptr) StructureWindow1->Document().molecule().MoleculeCopy(AMol);
    StructureWindow1->RescaleStructure();
    updateControls();
    connect(rsRecordNo, &QSpinBox::valueChanged, this, [this] { rsRecordNoChange(); });
    connect(BitDelete, &QPushButton::clicked, this, [this] { BitDeleteClick(); });
    if (FFastTemplates->count() > 0) rsRecordNoChange();
    if (StructureWindow1->Document().empty()) narrowToLeftHalf();
}

TFormFastTemplates::~TFormFastTemplates() = default;

void TFormFastTemplates::done(int result) {
    // A shortcut changed for the record shown is kept when the dialog closes.
    platform::absorbAnyFailure([this] { storeChangedShortcut(); },
                               [this](const std::exception& error) { platform::qt::showError(this, error); });
    TModalDialog::done(result);
}

void TFormFastTemplates::updateControls() {
    const auto count = static_cast<int>(FFastTemplates->count());
    rsRecordNo->setEnabled(count > 1);
    {
        const QSignalBlocker quiet(rsRecordNo);
        rsRecordNo->setMaximum(std::max(1, count));
    }
    BitDelete->setEnabled(count > 0);
    HotKey1->setEnabled(BitDelete->isEnabled() || !StructureWindow1->Document().empty());
}

void TFormFastTemplates::narrowToLeftHalf() { resize(Bevel1->x(), height()); }

void TFormFastTemplates::resizeEvent(QResizeEvent* event) {
    TModalDialog::resizeEvent(event);
    const int w = width(), h = height();
    const int bevel = std::max(w / 2, BitDelete->geometry().right() + 1 + 4);
    Bevel1->setGeometry(bevel, 0, 2, h);
    const int top = 52;
    StructureWindow2->setGeometry(4, top, std::max(0, bevel - 2 - 4), std::max(0, h - 4 - top));
    Label3->move(bevel + 8, 8);
    StructureWindow1->setGeometry(bevel + 4, top, std::max(0, w - 4 - (bevel + 4)), std::max(0, h - 4 - top));
}

void TFormFastTemplates::showError(int id, std::initializer_list<std::string> args) {
    platform::qt::showMessage(this, QMessageBox::Critical,
                              QString::fromStdString(platform::formatMessage(platform::loadResString(id), args)),
                              QMessageBox::Ok);
}

void TFormFastTemplates::StructureWindow1Selection(int SelectedAtom, int SelectedBond) {
    const std::int16_t shortCut = HotKey1->HotKey();
    try {
        switch (FFastTemplates->add(shortCut, StructureWindow1->Document().molecule(), SelectedAtom, SelectedBond)) {
            case TFastTemplates::AddResult::ShortcutEmpty:
                showError(platform::strings::FastTemplateShortcutEmpty, {});
                return;
            case TFastTemplates::AddResult::ShortcutUsed:
                showError(platform::strings::FastTemplateShortcutUsed, {ShortCutToText(shortCut).toStdString()});
                return;
            case TFastTemplates::AddResult::Added:
                break;
        }
    } catch (const platform::Exception&) {
        showError(platform::strings::FastTemplateCannotSave, {});
        return;
    }
    StructureWindow1->Clear();
    FLastRecord = -1;
    updateControls();
    narrowToLeftHalf();
    rsRecordNo->setValue(static_cast<int>(FFastTemplates->count()));
    rsRecordNoChange();
}

void TFormFastTemplates::rsRecordNoChange() {
    const int n = rsRecordNo->value();
    if (n == FLastRecord || n < 1 || static_cast<std::size_t>(n) > FFastTemplates->count()) return;
    platform::absorbAnyFailure([this] { storeChangedShortcut(); },
                               [this](const std::exception& error) { platform::qt::showError(this, error); });
    StructureWindow2->Clear();
    std::int16_t atom = 0, bond = 0;
    FHighlightAtom = FHighlightBond = 0;
    if (FFastTemplates->read(n, StructureWindow2->Document().molecule(), atom, bond)) {
        FHighlightAtom = static_cast<std::uint16_t>(atom);
        FHighlightBond = static_cast<std::uint16_t>(bond);
    }
    StructureWindow2->RescaleStructure();
    HotKey1->SetHotKey(FFastTemplates->item(n).ShortCut);
    FLastRecord = n;
}

void TFormFastTemplates::storeChangedShortcut() {
    if (FLastRecord < 1 || static_cast<std::size_t>(FLastRecord) > FFastTemplates->count()) return;
    // A shortcut that another record has is dropped without a word, as the field only shows it.
    FFastTemplates->rekey(FLastRecord, HotKey1->HotKey());
}

void TFormFastTemplates::BitDeleteClick() {
    const int n = rsRecordNo->value();
    if (n < 1 || static_cast<std::size_t>(n) > FFastTemplates->count()) return;
    if (!platform::qt::askYesNo(this, QString::fromUtf8(platform::loadResString(platform::strings::FastTemplateRemoveWarning))))
        return;
    try {
        FFastTemplates->remove(n);
    } catch (const platform::Exception& error) {
        platform::qt::showError(this, error);
        return;
    }
    FLastRecord = -1;
    const auto count = static_cast<int>(FFastTemplates->count());
    updateControls();
    if (count == 0) {
        StructureWindow2->Clear();
        HotKey1->SetHotKey(0);
        if (StructureWindow1->Document().empty()) done(kModalCancel);
        return;
    }
    {
        const QSignalBlocker quiet(rsRecordNo);
        rsRecordNo->setValue(std::min(n, count));
    }
    rsRecordNoChange();
}

void TFormFastTemplates::StructureWindow2Paint(platform::Canvas& canvas) {
    const geometry::TEditedMolecule& mol = StructureWindow2->Document().molecule();
    std::vector<std::uint32_t> framed;
    if (FHighlightBond >= 1 && static_cast<std::uint32_t>(FHighlightBond) <= mol.nBonds()) {
        framed = {mol.bonds().GetAtomNumber(FHighlightBond, 1), mol.bonds().GetAtomNumber(FHighlightBond, 2)};
    } else if (FHighlightAtom >= 1 && static_cast<std::uint32_t>(FHighlightAtom) <= mol.nAtoms()) {
        framed = {static_cast<std::uint32_t>(FHighlightAtom)};
    }
    const int box = mol.FontBoxSize();
    canvas.setBrush({kFrameColor, platform::BrushStyle::Solid});
    canvas.setPenMode(platform::PenMode::NotXor);
    for (const std::uint32_t atom : framed) {
        if (atom < 1 || atom > mol.nAtoms()) continue;
        const int x = mol.XRoundForDC(mol.atoms().GetXCoor(atom)), y = mol.YRoundForDC(mol.atoms().GetYCoor(atom));
        canvas.rectangle({x - box, y - box, x + box, y + box});
    }
    canvas.setPenMode(platform::PenMode::Copy);
}

}  // namespace editor::forms
