/*
 * Lets the user page through stored templates, change their shortcuts, delete them or add one
 * offered structure, working on an index the caller owns. lastRecord_ names the record whose
 * shortcut stands in HotKey1; moving to another record or closing the dialog first writes that
 * field back through storeChangedShortcut. An add or a delete sets lastRecord_ to -1, which both
 * stops that write-back and makes the next rsRecordNoChange load afresh. Record numbers start at 1
 * and are compared with the index's count before use.
 */
#include "editor/forms/fast_templates_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "editor/forms/picking_window.h"
#include "platform/qt/desktop.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {
constexpr platform::Color kFrameColor{0, 0, 255};
}

TFormFastTemplates::TFormFastTemplates(QWidget* AOwner, const core::TSimpleMolecule* AMol, TFastTemplates* AFastTemplates)
    : TModalDialog(AOwner), index_(AFastTemplates) {
    // This comes before the widgets are built, as updateControls further down already reads the
    // index's count.
    if (index_ == nullptr) throw TNotInitialized(platform::text(platform::strings::FastTemplatesNotInitialized));
    setWindowTitle("Templates database");
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* recordLabel = new QLabel("&Record");
    rsRecordNo = new QSpinBox;
    // The number reads 1 even while the index is empty, so the handlers compare it with the count
    // before they use it.
    rsRecordNo->setRange(1, 1);
    rsRecordNo->setMinimumWidth(60);
    recordLabel->setBuddy(rsRecordNo);
    auto* keyLabel = new QLabel("&Accelerator");
    HotKey1 = new THotKeyEdit;
    HotKey1->setMinimumWidth(110);
    keyLabel->setBuddy(HotKey1);
    BitDelete = new QPushButton("&Delete");
    auto* record = new QGridLayout;
    record->addWidget(recordLabel, 0, 0);
    record->addWidget(rsRecordNo, 1, 0);
    record->addWidget(keyLabel, 0, 1);
    record->addWidget(HotKey1, 1, 1);
    record->addWidget(BitDelete, 1, 2);
    record->setColumnStretch(3, 1);
    StructureWindow2 = new exchange::forms::TStructureWindow(record_, this);
    StructureWindow2->SetEditEnable(false);
    StructureWindow2->SetShowPopupMenu(false);
    StructureWindow2->OnPaint = [this](QWidget*, platform::Canvas& canvas) { StructureWindow2Paint(canvas); };
    auto* left = new QVBoxLayout;
    left->addLayout(record);
    left->addWidget(StructureWindow2, 1);

    Bevel1 = new QFrame;
    Bevel1->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    Label3 = new QLabel("Click at atom or a bond to add to database");
    StructureWindow1 = new exchange::forms::TStructureWindow(candidate_, this);
    makePickingWindow(*StructureWindow1, [this](int atom, int bond) { StructureWindow1Selection(atom, bond); });
    auto* right = new QVBoxLayout;
    right->addWidget(Label3);
    right->addWidget(StructureWindow1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(left, 1);
    layout->addWidget(Bevel1);
    layout->addLayout(right, 1);
    resize(491, 275);

    // The copy must come before updateControls, which asks whether there is a structure to add.
    if (AMol != nullptr) candidate_->molecule().MoleculeCopy(AMol);
    StructureWindow1->RescaleStructure();
    updateControls();
    connect(rsRecordNo, &QSpinBox::valueChanged, this, platform::qt::showingErrors(this, [this] { rsRecordNoChange(); }));
    connect(BitDelete, &QPushButton::clicked, this, platform::qt::showingErrors(this, [this] { BitDeleteClick(); }));
    // The spin box already stands at 1, so no valueChanged comes for the first record and it is
    // loaded by hand.
    if (index_->count() > 0) rsRecordNoChange();
    if (candidate_->empty()) narrowToLeftHalf();
}

TFormFastTemplates::~TFormFastTemplates() = default;

// A failed write is reported but does not keep the dialog open. When lastRecord_ is -1 there is
// nothing to write.
void TFormFastTemplates::done(int result) {
    // A shortcut changed for the record shown is kept when the dialog closes.
    platform::absorbAnyFailure([this] { storeChangedShortcut(); },
                               [this](const std::exception& error) { platform::qt::showError(this, error); });
    TModalDialog::done(result);
}

void TFormFastTemplates::updateControls() {
    const auto count = static_cast<int>(index_->count());
    rsRecordNo->setEnabled(count > 1);
    {
        // A maximum below the current value makes the spin box clamp it and signal. With record 5
        // of 5 shown, a deletion sets the maximum to 4 and the value follows to 4; the blocker
        // keeps that from loading a record before the caller is ready.
        const QSignalBlocker quiet(rsRecordNo);
        rsRecordNo->setMaximum(std::max(1, count));
    }
    BitDelete->setEnabled(count > 0);
    // The field re-keys the record shown and also gives the shortcut for a structure to be added,
    // so either one is enough to enable it.
    HotKey1->setEnabled(BitDelete->isEnabled() || !candidate_->empty());
}

// Without a structure to add, the right half has nothing to offer: the form keeps its left half,
// which holds the record and its preview.
void TFormFastTemplates::narrowToLeftHalf() {
    // The bevel's x is valid only once the layout has placed it, so the layout runs before the
    // parts are hidden. The second run takes the hidden parts out of the minimum width, which
    // could otherwise hold the resize back.
    layout()->activate();
    const int leftHalf = Bevel1->x();
    for (QWidget* part : std::initializer_list<QWidget*>{Bevel1, Label3, StructureWindow1}) part->hide();
    layout()->activate();
    resize(leftHalf, height());
}

void TFormFastTemplates::showError(int id, std::initializer_list<std::string> args) {
    platform::qt::showMessage(this, QMessageBox::Critical,
                              QString::fromStdString(platform::formatMessage(platform::loadResString(id), args)),
                              QMessageBox::Ok);
}

void TFormFastTemplates::StructureWindow1Selection(int SelectedAtom, int SelectedBond) {
    const std::int16_t shortCut = HotKey1->HotKey();
    try {
        // A refusal or a failed save returns with the structure still on the right, so the user
        // can choose another shortcut and click again.
        switch (index_->add(shortCut, candidate_->molecule(), SelectedAtom, SelectedBond)) {
            case TFastTemplates::AddResult::ShortcutEmpty: showError(platform::strings::FastTemplateShortcutEmpty, {}); return;
            case TFastTemplates::AddResult::ShortcutUsed:
                showError(platform::strings::FastTemplateShortcutUsed, {ShortCutToText(shortCut).toStdString()});
                return;
            case TFastTemplates::AddResult::Added: break;
        }
    } catch (const platform::Exception&) {
        showError(platform::strings::FastTemplateCannotSave, {});
        return;
    }
    StructureWindow1->Clear();
    // HotKey1 now holds the new template's shortcut; with the old number kept, rsRecordNoChange
    // would write it to the record shown before.
    lastRecord_ = -1;
    updateControls();
    narrowToLeftHalf();
    // The maximum was raised by updateControls, or this value would be clamped. For a first record
    // the value stays 1 and nothing is signalled, so the direct call loads it; where the signal
    // has already loaded the record, that call returns at once.
    rsRecordNo->setValue(static_cast<int>(index_->count()));
    rsRecordNoChange();
}

void TFormFastTemplates::rsRecordNoChange() {
    const int n = rsRecordNo->value();
    if (n == lastRecord_ || n < 1 || static_cast<std::size_t>(n) > index_->count()) return;
    // The write-back runs while lastRecord_ and HotKey1 still belong to the record being left.
    platform::absorbAnyFailure([this] { storeChangedShortcut(); },
                               [this](const std::exception& error) { platform::qt::showError(this, error); });
    StructureWindow2->Clear();
    std::int16_t atom = 0, bond = 0;
    highlightAtom_ = highlightBond_ = 0;
    if (index_->read(n, record_->molecule(), atom, bond)) {
        // The 16-bit numbers are read back as unsigned: 40000 arrives as -25536 and becomes 40000
        // again.
        highlightAtom_ = static_cast<std::uint16_t>(atom);
        highlightBond_ = static_cast<std::uint16_t>(bond);
    }
    StructureWindow2->RescaleStructure();
    HotKey1->SetHotKey(index_->item(n).ShortCut);
    // Set last, so that if the read throws, the number and the hot-key field still describe the
    // previous record.
    lastRecord_ = n;
}

void TFormFastTemplates::storeChangedShortcut() {
    if (lastRecord_ < 1 || static_cast<std::size_t>(lastRecord_) > index_->count()) return;
    // A shortcut that another record has is dropped without a word, as the field only shows it.
    index_->rekey(lastRecord_, HotKey1->HotKey());
}

void TFormFastTemplates::BitDeleteClick() {
    const int n = rsRecordNo->value();
    if (n < 1 || static_cast<std::size_t>(n) > index_->count()) return;
    if (!platform::qt::askYesNo(this, QString::fromUtf8(platform::loadResString(platform::strings::FastTemplateRemoveWarning))))
        return;
    index_->remove(n);
    // The number n may now belong to another record, which must be neither skipped as already
    // shown nor given the deleted record's shortcut.
    lastRecord_ = -1;
    const auto count = static_cast<int>(index_->count());
    updateControls();
    if (count == 0) {
        StructureWindow2->Clear();
        HotKey1->SetHotKey(0);
        // With no record left and nothing to add, the dialog has no further use and closes.
        if (candidate_->empty()) done(kModalCancel);
        return;
    }
    {
        const QSignalBlocker quiet(rsRecordNo);
        // Deleting 3 of 5 stays at 3, deleting 5 of 5 goes to 4. As the value may not change, the
        // load is left to the direct call below.
        rsRecordNo->setValue(std::min(n, count));
    }
    rsRecordNoChange();
}

void TFormFastTemplates::StructureWindow2Paint(platform::Canvas& canvas) {
    const geometry::TEditedMolecule& mol = record_->molecule();
    std::vector<std::uint32_t> framed;
    // A bond takes precedence and frames both its ends; otherwise the atom alone is framed.
    // Numbers start at 1, so 0 frames nothing.
    if (highlightBond_ >= 1 && static_cast<std::uint32_t>(highlightBond_) <= mol.nBonds()) {
        framed = {mol.bonds().GetAtomNumber(highlightBond_, 1), mol.bonds().GetAtomNumber(highlightBond_, 2)};
    } else if (highlightAtom_ >= 1 && static_cast<std::uint32_t>(highlightAtom_) <= mol.nAtoms()) {
        framed = {static_cast<std::uint32_t>(highlightAtom_)};
    }
    const int box = mol.FontBoxSize();
    canvas.setBrush({kFrameColor, platform::BrushStyle::Solid});
    // Not-xor combines the box with what is already drawn instead of covering it, so the atom's
    // symbol stays readable: white takes the brush colour, black its inverse. The mode is put back
    // to Copy for later drawing on this canvas.
    canvas.setPenMode(platform::PenMode::NotXor);
    for (const std::uint32_t atom : framed) {
        if (atom < 1 || atom > mol.nAtoms()) continue;
        const int x = mol.XRoundForDC(mol.atoms().GetXCoor(atom)), y = mol.YRoundForDC(mol.atoms().GetYCoor(atom));
        // The box reaches FontBoxSize to each side: size 6 at (100, 50) gives 94, 44 to 106, 56.
        canvas.rectangle({x - box, y - box, x + box, y + box});
    }
    canvas.setPenMode(platform::PenMode::Copy);
}

}  // namespace editor::forms
