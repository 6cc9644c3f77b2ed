/*
 * Shows one template and ends as soon as the user clicks an atom or bond of it. A Fill method
 * loads the document that the structure window displays, and its result tells the caller whether
 * to run the dialog. The click is stored before the dialog closes, for the caller to read
 * afterwards. Each Fill clears the failure text first, so a message never outlives its attempt.
 */
#include "editor/forms/template_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/forms/picking_window.h"
#include "editor/predefined_templates.h"
#include "editor/text_molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/string_table.h"

namespace editor::forms {

namespace {

// Red is the low byte: aqua, which is green and blue, is 0xFFFF00 here.
constexpr geometry::TColor kFuchsia = 0xFF00FF, kLime = 0x00FF00, kAqua = 0xFFFF00;

std::string message(int id, std::initializer_list<std::string> args) {
    return platform::formatMessage(platform::loadResString(id), args);
}

}  // namespace

TTemplateDialog::TTemplateDialog(QWidget* parent) : TMDIChildForm(parent) {
    resize(645, 450);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    FAtomSelection = FBondSelection = true;
    FFirstString = platform::loadResString(platform::strings::EditorTemplateCaption);
    FCommandMessage = platform::loadResString(platform::strings::EditorPromptAtomOrBond);

    // The window shares document_, so the Fill methods can change the document directly and then
    // have the window rescale.
    StructureWindow1 = new exchange::forms::TStructureWindow(document_, this);
    makePickingWindow(*StructureWindow1, [this](int atom, int bond) { StructureWindow1Selection(atom, bond); });
    StructureWindow1->SetColor_R_E(kFuchsia);
    StructureWindow1->SetColor_S_Z(kLime);
    StructureWindow1->SetColorUndefined(kAqua);
    // A copy is changed and set back, so the font's other fields keep their values.
    geometry::LogFont font = document_->labelFont();
    font.faceName = "Times New Roman";
    font.height = -12;
    document_->setLabelFont(font);

    Panel1 = new QWidget(this);
    BitBtn1 = new QPushButton("Cancel", Panel1);
    BitBtn1->setMinimumSize(97, 25);
    auto* panelRow = new QHBoxLayout(Panel1);
    panelRow->setContentsMargins(4, 4, 4, 4);
    panelRow->addStretch();
    panelRow->addWidget(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch of 1 gives extra height to the structure, while the button bar keeps its own.
    column->addWidget(StructureWindow1, 1);
    column->addWidget(Panel1);
    setMinimumSize(BitBtn1->sizeHint().width() + 120, Panel1->sizeHint().height() + 100);
}

void TTemplateDialog::SetTitle(const QString& value) {
    setWindowTitle(value);
    // Kept in step with the window title, so set the title through here and not with
    // setWindowTitle alone.
    FSecondString = value.toStdString();
}

bool TTemplateDialog::FillFromPredefined(int TemplateNo, const std::filesystem::path& FileName) {
    failure_.clear();
    switch (readTemplateRecord(FileName, TemplateNo, document_->molecule())) {
        case TemplateRecordProblem::None: StructureWindow1->RescaleStructure(); return true;
        case TemplateRecordProblem::FileUnreadable:
            failure_ = message(platform::strings::EditorTemplateFileUnreadable, {FileName.string()});
            return false;
        case TemplateRecordProblem::RecordMissing:
            failure_ = message(platform::strings::EditorTemplateRecordMissing, {FileName.string(), std::to_string(TemplateNo)});
            return false;
    }
    // The listed cases all return; this covers a value outside them.
    return false;
}

bool TTemplateDialog::FillFromFile(const std::string& FileName, int FilterIndex) {
    failure_.clear();
    try {
        StructureWindow1->LoadStructure(FileName, FilterIndex);
    } catch (const platform::Exception& error) {
        failure_ = error.what();
        return false;
    }
    SetTitle(QString::fromStdString(document_->molecule().MoleculeName()));
    // False with an empty FailureMessage means that loading raised no error but left no structure.
    return hasTemplate();
}

bool TTemplateDialog::FillFromTextNameFile(const std::filesystem::path& FileName) {
    failure_.clear();
    auto labelled = std::make_unique<TTextMolecule>();
    // The new molecule will replace the document's, so it takes over the display options first.
    labelled->CopyAllOptions(&document_->molecule());
    std::vector<std::byte> bytes;
    try {
        bytes = platform::readWholeFile(FileName);
    } catch (const platform::EInOutError&) {
        failure_ = message(platform::strings::EditorTemplateFileUnreadable, {FileName.string()});
        return false;
    }
    platform::MemoryStream in(bytes);
    if (labelled->LoadFromStream(in, true, true) < 0) {
        failure_ = message(platform::strings::EditorTemplateFileDamaged, {FileName.string(), labelled->GetLastError()});
        return false;
    }
    // Handed over only after a successful read, so a failure above leaves the old template in
    // place. labelled is empty from here on.
    document_->adopt(std::move(labelled));
    StructureWindow1->RescaleStructure();
    if (!hasTemplate())
        failure_ = message(platform::strings::EditorTemplateFileDamaged, {FileName.string(), "it holds no structure"});
    return hasTemplate();
}

bool TTemplateDialog::FillFromMolecule(const core::TSimpleMolecule* Molecule) {
    failure_.clear();
    StructureWindow1->ReadMolecule(Molecule);
    return hasTemplate();
}

void TTemplateDialog::StructureWindow1Selection(int SelectedAtom, int SelectedBond) {
    // Stored before done, which ends the modal loop and lets the caller read them.
    FSelectedAtom = SelectedAtom;
    FSelectedBond = SelectedBond;
    done(kModalOk);
}

}  // namespace editor::forms
