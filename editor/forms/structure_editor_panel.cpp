/*
 * Hosts one structure editor form that fills the frame, and adapts some of its properties for the
 * embedder. The constructor creates SE, through which the other methods work.
 */
#include "editor/forms/structure_editor_panel.h"

#include <QVBoxLayout>

namespace editor::forms {

TSEClassInternal::TSEClassInternal(QWidget* owner) : QFrame(owner) {
    setObjectName("SEActive");
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    SE = new TStructureEditorForm(this);
    fill->addWidget(SE);
    SE->show();
}

void TSEClassInternal::SetStructure_JME(const std::string& value) {
    geometry::TEditedMolecule& mol = SE->Document().molecule();
    mol.SetJMEString(value);
    mol.DefineConn();
    SE->StructureWindow1->update();
}

// isHidden reports the label's own state; isVisible would also be false whenever the panel around
// it is not shown.
std::int16_t TSEClassInternal::VisibleRunLabel() const { return SE->RLInfo->isHidden() ? 0 : -1; }

void TSEClassInternal::SetVisibleRunLabel(std::int16_t value) { SE->RLInfo->setVisible(value != 0); }

std::int16_t TSEClassInternal::VisibleChiral() const { return SE->CheckBoxChiral->isHidden() ? 0 : -1; }

void TSEClassInternal::SetVisibleChiral(std::int16_t value) { SE->CheckBoxChiral->setVisible(value != 0); }

}  // namespace editor::forms
