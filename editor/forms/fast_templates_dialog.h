#pragma once
// "Templates database": browses, re-keys and deletes the fast templates, and adds the editor's
// current structure as a new one. The right half shows that structure; a click on an atom or a
// bond of it adds it with the accelerator in the hot-key field. The left half shows one stored
// record with its attachment framed. Every change reaches the file and the editor's index at once.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "core/molecule.h"
#include "editor/fast_templates.h"
#include "editor/forms/modal_dialog.h"
#include "editor/forms/shortcut_keys.h"
#include "exchange/forms/structure_window.h"
#include "platform/errors.h"

namespace editor::forms {

// The dialog was opened without an index of fast templates.
struct TNotInitialized : platform::Exception {
    using platform::Exception::Exception;
};

class TFormFastTemplates : public TModalDialog {
public:
    // AMol: the structure that may be added (copied); AFastTemplates: the editor's index, which
    // must outlive the dialog. Raises TNotInitialized without an index.
    TFormFastTemplates(QWidget* AOwner, const core::TSimpleMolecule* AMol, TFastTemplates* AFastTemplates);
    ~TFormFastTemplates() override;

    // Shows the record whose number the spin box holds.
    void rsRecordNoChange();
    // Deletes the record shown, after the user said Yes.
    void BitDeleteClick();
    // Adds the structure on the right with the atom and bond clicked.
    void StructureWindow1Selection(int SelectedAtom, int SelectedBond);

    int LastRecord() const { return lastRecord_; }
    int HighlightAtom() const { return highlightAtom_; }
    int HighlightBond() const { return highlightBond_; }

    QSpinBox* rsRecordNo = nullptr;
    THotKeyEdit* HotKey1 = nullptr;
    QPushButton* BitDelete = nullptr;
    exchange::forms::TStructureWindow* StructureWindow2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label3 = nullptr;
    exchange::forms::TStructureWindow* StructureWindow1 = nullptr;

protected:
    void done(int result) override;

private:
    void StructureWindow2Paint(platform::Canvas& canvas);
    void storeChangedShortcut();
    void narrowToLeftHalf();
    void updateControls();
    void showError(int id, std::initializer_list<std::string> args);

    // The structure that may be added (right) and the stored record shown (left).
    std::shared_ptr<exchange::StructureDocument> candidate_ = std::make_shared<exchange::StructureDocument>();
    std::shared_ptr<exchange::StructureDocument> record_ = std::make_shared<exchange::StructureDocument>();
    TFastTemplates* index_;
    int lastRecord_ = -1;
    int highlightAtom_ = 0, highlightBond_ = 0;
};

}  // namespace editor::forms
