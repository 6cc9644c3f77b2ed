#pragma once
// "Amino Acids": twenty buttons, one per amino acid of the template file's record 6. Focusing a
// button shows that amino acid cut out of the record with its attachment atom framed in the label
// colour, the nitrogen or the oxygen as the radio group says; clicking it closes with 1. The caller
// then reads the display molecule and the attachment atom.
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <filesystem>
#include <string>

#include "core/molecule.h"
#include "editor/forms/modal_dialog.h"
#include "exchange/forms/structure_window.h"

namespace editor::forms {

class TAminoAcids : public TModalDialog {
public:
    // Reads record 6 of FileName. A file without a usable record leaves every amino acid button
    // disabled and the display empty, so nothing can be chosen (the editor does not offer the
    // dialog then).
    TAminoAcids(QWidget* AOwner, bool IsNitrogen, const std::filesystem::path& FileName);

    bool usable() const { return usable_; }
    // Whether the attachment is the nitrogen (false: the oxygen).
    bool IsNitrogen() const { return RadioNitrogen->isChecked(); }
    // The attachment atom in the display molecule; 0 while nothing is shown.
    int SelectedAtom() const { return selectedAtom_; }
    const std::string& AminoName() const { return aminoName_; }
    geometry::TEditedMolecule& displayMolecule() { return shownDocument_->molecule(); }

    // Shows amino acid tag (1..20).
    void EnterNotify(int tag);
    void RadioAtomClick();

    std::array<QPushButton*, 20> Buttons{};
    QPushButton* BitCancel = nullptr;
    QGroupBox* RadioAtom = nullptr;
    QRadioButton* RadioNitrogen = nullptr;
    QRadioButton* RadioOxygen = nullptr;
    exchange::forms::TStructureWindow* StructureWindow1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ButtonClickNotify(int tag);
    // A frame round the attachment atom's symbol, drawn over the structure: a box filled behind
    // the symbol would hide a symbol of the same colour.
    void frameAttachment(platform::Canvas& canvas) const;

    core::TSimpleMolecule record_;  // the template file's record of amino acids
    std::shared_ptr<exchange::StructureDocument> shownDocument_ = std::make_shared<exchange::StructureDocument>();
    bool usable_ = false;
    int shown_ = 0;  // the tag shown, 0 for none
    int selectedAtom_ = 0;
    int nitrogenAtom_ = 0, oxygenAtom_ = 0;  // the shown amino acid's attachment atoms
    std::string aminoName_;
};

}  // namespace editor::forms
