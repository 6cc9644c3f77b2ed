#include "editor/forms/amino_acids_dialog.h"

#include <QEvent>
#include <QFont>

#include "editor/predefined_templates.h"

namespace editor::forms {

namespace {
constexpr int kPanelWidth = 233;
}

TAminoAcids::TAminoAcids(QWidget* AOwner, bool IsNitrogen, const std::filesystem::path& FileName)
    : TModalDialog(AOwner) {
    setWindowTitle("Amino Acids");
    resize(501, 272);
    setMinimumSize(kPanelWidth + 100, 272);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    FUsable = readTemplateRecord(FileName, kAminoAcidRecord, FMolecule) == TemplateRecordProblem::None &&
              aminoAcidRecordUsable(FMolecule);

    auto* panel = new QWidget(this);
    panel->setGeometry(0, 0, kPanelWidth, 272);
    for (const AminoAcid& acid : aminoAcids()) {
        auto* button = new QPushButton(acid.caption, panel);
        const int row = (acid.tag - 1) / 4, column = (acid.tag - 1) % 4;
        button->setGeometry(8 + 56 * column, 8 + 40 * row, 49, 33);
        button->setToolTip(acid.name);
        button->setEnabled(FUsable);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, tag = acid.tag] { ButtonClickNotify(tag); });
        Buttons[acid.tag - 1] = button;
    }
    RadioAtom = new QGroupBox("Atom to be added", panel);
    RadioAtom->setGeometry(8, 208, 118, 58);
    RadioNitrogen = new QRadioButton("Nitrogen", RadioAtom);
    RadioNitrogen->setGeometry(8, 16, 100, 18);
    RadioOxygen = new QRadioButton("Oxygen", RadioAtom);
    RadioOxygen->setGeometry(8, 36, 100, 18);
    (IsNitrogen ? RadioNitrogen : RadioOxygen)->setChecked(true);
    connect(RadioNitrogen, &QRadioButton::toggled, this, [this] { RadioAtomClick(); });
    BitCancel = new QPushButton("Cancel", panel);
    BitCancel->setToolTip("Skip the dialog execution");
    BitCancel->setGeometry(128, 236, 97, 25);
    connect(BitCancel, &QPushButton::clicked, this, &QDialog::reject);

    StructureWindow1 = new exchange::forms::TStructureWindow(this);
    StructureWindow1->setGeometry(kPanelWidth, 0, 501 - kPanelWidth, 272);
    StructureWindow1->setToolTip("Aminoacid structure");
    StructureWindow1->SetEditEnable(false);
    StructureWindow1->SetShowPopupMenu(false);
}

void TAminoAcids::showEvent(QShowEvent* event) {
    TModalDialog::showEvent(event);
    StructureWindow1->setGeometry(kPanelWidth, 0, width() - kPanelWidth, height());
    // Glycine comes first in tab order, so it is shown as the dialog opens.
    if (FUsable && FShown == 0) Buttons[0]->setFocus();
}

bool TAminoAcids::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (const AminoAcid& acid : aminoAcids())
            if (watched == Buttons[acid.tag - 1]) EnterNotify(acid.tag);
    return TModalDialog::eventFilter(watched, event);
}

void TAminoAcids::EnterNotify(int tag) {
    if (tag < 1 || tag > kAminoAcidCount || !FUsable) return;
    const AminoAcid& acid = aminoAcids()[tag - 1];
    FAminoName = acid.caption;
    core::TListar enumerator;
    const std::unique_ptr<core::TSimpleMolecule> fragment = FMolecule.ExtractFragment(acid.nitrogen, &enumerator);
    if (!fragment) return;
    geometry::TEditedMolecule& shown = displayMolecule();
    shown.MoleculeZero();
    shown.MoleculeCopy(fragment.get());
    FNitrogenEnumerator = enumerator.GetData(acid.nitrogen);
    FOxygenEnumerator = enumerator.GetData(acid.oxygen);
    FSelectedAtom = RadioOxygen->isChecked() ? FOxygenEnumerator : FNitrogenEnumerator;
    FShown = tag;
    boxAtom(FSelectedAtom, true);
    shown.DefineConn();
    StructureWindow1->RescaleStructure();
}

void TAminoAcids::RadioAtomClick() {
    if (FShown == 0) return;
    const int atom = RadioOxygen->isChecked() ? FOxygenEnumerator : FNitrogenEnumerator;
    if (atom == FSelectedAtom) return;
    boxAtom(FSelectedAtom, false);
    boxAtom(atom, true);
    FSelectedAtom = atom;
    StructureWindow1->update();
}

void TAminoAcids::ButtonClickNotify(int tag) {
    // A click always chooses the amino acid clicked, also when another one is shown.
    if (tag != FShown) EnterNotify(tag);
    if (FSelectedAtom != 0 && tag == FShown) done(kModalOk);
}

void TAminoAcids::boxAtom(int atom, bool boxed) {
    geometry::TEditedMolecule& shown = displayMolecule();
    if (atom < 1 || static_cast<std::uint32_t>(atom) > shown.nAtoms()) return;
    shown.atoms().SetABColor(atom, boxed ? StructureWindow1->ColorLabels() : geometry::kNoColor);
}

}  // namespace editor::forms
