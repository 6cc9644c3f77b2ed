/*
 * Builds a modal picker in which one template record is the source of every structure shown. The
 * constructor reads the record and settles whether the dialog is usable. After that, focus on a
 * button reaches EnterNotify through eventFilter, which cuts the fragment out of the record and
 * puts it into the display document. The radio group only switches between two remembered atom
 * numbers, and the paint hook frames the one in force. A click closes the dialog only when its own
 * amino acid is on display with an attachment atom.
 */
#include "editor/forms/amino_acids_dialog.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/predefined_templates.h"
#include "platform/qt/desktop.h"

namespace editor::forms {

TAminoAcids::TAminoAcids(QWidget* AOwner, bool IsNitrogen, const std::filesystem::path& FileName) : TModalDialog(AOwner) {
    setWindowTitle("Amino Acids");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    // The record is examined only if it was read without a problem. The result gates the buttons,
    // the first focus and EnterNotify.
    usable_ =
        readTemplateRecord(FileName, kAminoAcidRecord, record_) == TemplateRecordProblem::None && aminoAcidRecordUsable(record_);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(7);
    for (const AminoAcid& acid : aminoAcids()) {
        auto* button = new QPushButton(acid.caption);
        // As narrow as the caption allows, so that the structure gets the rest of the width.
        const QFontMetrics metrics(bold);
        // A caption 30 pixels wide stays at the floor of 49, since 30 + 14 is 44; one of 40 pixels
        // gets 54.
        button->setMinimumSize(std::max(49, metrics.horizontalAdvance(button->text()) + 14), std::max(33, metrics.height() + 14));
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setToolTip(acid.name);
        button->setEnabled(usable_);
        // A push button has no signal for gaining the focus, so the dialog watches the button's
        // events instead.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this,
                platform::qt::showingErrors(this, [this, tag = acid.tag] { ButtonClickNotify(tag); }));
        // Tags start at 1 and fill rows of four: tag 6 goes to row 1, column 1.
        buttons->addWidget(button, (acid.tag - 1) / 4, (acid.tag - 1) % 4);
        Buttons[acid.tag - 1] = button;
    }
    RadioAtom = new QGroupBox("Atom to be added");
    RadioNitrogen = new QRadioButton("Nitrogen");
    RadioOxygen = new QRadioButton("Oxygen");
    auto* atoms = new QVBoxLayout(RadioAtom);
    atoms->addWidget(RadioNitrogen);
    atoms->addWidget(RadioOxygen);
    (IsNitrogen ? RadioNitrogen : RadioOxygen)->setChecked(true);
    // Connected after the initial check, so that check raises no call. One button is enough,
    // because the two exclude each other and every switch toggles both.
    connect(RadioNitrogen, &QRadioButton::toggled, this, platform::qt::showingErrors(this, [this] { RadioAtomClick(); }));
    BitCancel = new QPushButton("Cancel");
    BitCancel->setToolTip("Skip the dialog execution");
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioAtom);
    bottom->addWidget(BitCancel, 0, Qt::AlignBottom);
    auto* panel = new QVBoxLayout;
    panel->addLayout(buttons);
    panel->addStretch();
    panel->addLayout(bottom);

    // The window shares the document behind displayMolecule, so EnterNotify changes the picture by
    // editing that molecule.
    StructureWindow1 = new exchange::forms::TStructureWindow(shownDocument_, this);
    StructureWindow1->setMinimumWidth(100);
    StructureWindow1->setToolTip("Aminoacid structure");
    StructureWindow1->SetEditEnable(false);
    StructureWindow1->SetShowPopupMenu(false);
    StructureWindow1->OnPaint = [this](QWidget*, platform::Canvas& canvas) { frameAttachment(canvas); };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 0, 0);
    layout->addLayout(panel);
    layout->addWidget(StructureWindow1, 1);
    resize(501, 272);
}

// Setting the focus is what loads the first structure, by way of eventFilter. A later show keeps
// the amino acid already displayed.
void TAminoAcids::showEvent(QShowEvent* event) {
    TModalDialog::showEvent(event);
    // Glycine comes first in tab order, so it is shown as the dialog opens.
    if (usable_ && shown_ == 0) Buttons[0]->setFocus();
}

bool TAminoAcids::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (const AminoAcid& acid : aminoAcids())
            if (watched == Buttons[acid.tag - 1]) platform::qt::runShowingErrors(this, [&] { EnterNotify(acid.tag); });
    return TModalDialog::eventFilter(watched, event);
}

// When no fragment comes back, the previous structure stays and shown_ keeps its tag, which tells
// ButtonClickNotify not to close.
void TAminoAcids::EnterNotify(int tag) {
    if (tag < 1 || tag > kAminoAcidCount || !usable_) return;
    const AminoAcid& acid = aminoAcids()[tag - 1];
    aminoName_ = acid.caption;
    core::TListar enumerator;
    const std::unique_ptr<core::TSimpleMolecule> fragment = record_.ExtractFragment(acid.nitrogen, &enumerator);
    if (!fragment) return;
    geometry::TEditedMolecule& shown = displayMolecule();
    shown.MoleculeZero();
    shown.MoleculeCopy(fragment.get());
    // The table's atom numbers refer to the whole record; the enumerator filled by the extraction
    // translates them into numbers within the fragment.
    nitrogenAtom_ = enumerator.GetData(acid.nitrogen);
    oxygenAtom_ = enumerator.GetData(acid.oxygen);
    selectedAtom_ = RadioOxygen->isChecked() ? oxygenAtom_ : nitrogenAtom_;
    shown_ = tag;
    shown.DefineConn();
    StructureWindow1->RescaleStructure();
}

void TAminoAcids::RadioAtomClick() {
    if (shown_ == 0) return;
    const int atom = RadioOxygen->isChecked() ? oxygenAtom_ : nitrogenAtom_;
    if (atom == selectedAtom_) return;
    selectedAtom_ = atom;
    StructureWindow1->update();
}

void TAminoAcids::ButtonClickNotify(int tag) {
    // A click always chooses the amino acid clicked, also when another one is shown.
    if (tag != shown_) EnterNotify(tag);
    if (selectedAtom_ != 0 && tag == shown_) done(kModalOk);
}

// The canvas holds the label font the structure was drawn with: the frame is the symbol's box.
void TAminoAcids::frameAttachment(platform::Canvas& canvas) const {
    const geometry::TEditedMolecule& shown = shownDocument_->molecule();
    // Painting also happens before anything is shown, when the number is 0. Atom numbers run from
    // 1 to nAtoms.
    if (selectedAtom_ < 1 || static_cast<std::uint32_t>(selectedAtom_) > shown.nAtoms()) return;
    const platform::Size symbol = canvas.textExtent(shown.atoms().GetAtomName(selectedAtom_));
    const int x = shown.XRoundForDC(shown.atoms().GetXCoor(selectedAtom_));
    const int y = shown.YRoundForDC(shown.atoms().GetYCoor(selectedAtom_));
    // The frame leaves two pixels at the sides and one above and below: a 10 by 12 symbol centred
    // on (50, 40) gets the corners (43, 33) and (57, 47).
    const int left = x - symbol.width / 2 - 2, top = y - symbol.height / 2 - 1;
    canvas.setPen({geometry::toColor(StructureWindow1->ColorLabels()), 1, platform::PenStyle::Solid});
    canvas.setBrush({geometry::toColor(StructureWindow1->ColorBack()), platform::BrushStyle::Clear});
    canvas.rectangle({left, top, left + symbol.width + 4, top + symbol.height + 2});
}

}  // namespace editor::forms
