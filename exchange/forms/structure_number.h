#pragma once
// The dialog that picks one structure of a file holding several (an SD file's records, a JCAMP-CS
// file's blocks), previewing the structure whose number is chosen. The caller reads the number
// after the dialog closed with OK and loads that structure itself.
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <memory>
#include <string>

#include "exchange/forms/structure_window.h"
#include "exchange/structure_files.h"

namespace exchange::forms {

class TFormStructureNumber : public QDialog {
public:
    // Previews structure 1 of the file; the number runs from 1 to AMaxValue. The file's structures
    // are found once, so that every change of the number reads one structure only.
    TFormStructureNumber(QWidget* AOwner, std::string AFormatName, std::string AFileName, int AMaxValue);
    ~TFormStructureNumber() override;

    QSpinBox* rxStrNum = nullptr;
    TStructureWindow* StructureWindow1 = nullptr;
    QPushButton* BitOK = nullptr;
    QPushButton* BitCancel = nullptr;

    // A number from 1 to the maximum loads its structure into the preview; any other does nothing.
    void rxStrNumChange();
    // Closes with OK for a number in range; otherwise says so and keeps the dialog open.
    void BitOKClick();

private:
    bool preview(int number);

    std::string FFormatName;
    std::string FFileName;
    std::unique_ptr<exchange::StructureFileIndex> FIndex;  // none when the file cannot be read
    core::TSimpleMolecule FMolecule;                       // the previewed structure; the preview keeps its address
};

}  // namespace exchange::forms
