#pragma once
// The template dialog: shows one template (a predefined set of "VEXIL.TPL", a structure file, a
// custom "*.ttp" template with its labels, or a molecule) and closes with 1 when an atom or a bond
// of it is clicked; SelectedAtom and SelectedBond then say which. The cancel button or closing the
// window gives 2. Each Fill returns whether there is a template to show; when there is none the
// dialog is not shown and FailureMessage, where not empty, says why for the caller's message box.
#include <QPushButton>
#include <QWidget>
#include <filesystem>
#include <string>

#include "core/molecule.h"
#include "editor/forms/modal_dialog.h"
#include "exchange/forms/structure_window.h"

namespace editor::forms {

class TTemplateDialog : public TMDIChildForm {
public:
    explicit TTemplateDialog(QWidget* parent = nullptr);

    QString Title() const { return windowTitle(); }
    void SetTitle(const QString& value);

    // Record TemplateNo (from 1) of the template file.
    bool FillFromPredefined(int TemplateNo, const std::filesystem::path& FileName);
    // A structure file; an empty name or a FilterIndex below 1 lets the user pick one. The title
    // becomes the structure's name.
    bool FillFromFile(const std::string& FileName, int FilterIndex);
    // A custom template with its labels.
    bool FillFromTextNameFile(const std::filesystem::path& FileName);
    // A copy of Molecule.
    bool FillFromMolecule(const core::TSimpleMolecule* Molecule);

    const std::string& FailureMessage() const { return failure_; }
    int SelectedAtom() const { return FSelectedAtom; }
    int SelectedBond() const { return FSelectedBond; }
    // The template shown; the editor arms its template command with it.
    geometry::TEditedMolecule& displayMolecule() { return document_->molecule(); }

    exchange::forms::TStructureWindow* StructureWindow1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    void StructureWindow1Selection(int SelectedAtom, int SelectedBond);
    bool hasTemplate() const { return !document_->empty(); }

    std::shared_ptr<exchange::StructureDocument> document_ = std::make_shared<exchange::StructureDocument>();
    int FSelectedAtom = 0;
    int FSelectedBond = 0;
    std::string failure_;
};

}  // namespace editor::forms
