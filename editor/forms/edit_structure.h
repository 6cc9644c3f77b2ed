#pragma once
// The editing surface of the structure editor: a structure display control whose molecule the
// armed commands edit. The editor window hands each completed click sequence to one operation; an
// operation that drags keeps the drag as a state that this widget's mouse events move and end,
// painting the rubber bands over a picture of the structure taken when the drag began.
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/editing_surface.h"
#include "editor/selection.h"
#include "editor/surface_view.h"
#include "exchange/forms/structure_window.h"

namespace editor::forms {

// Which click activates the surface for its host.
enum TActivateType { atNone, atClick, atDblClk };
// Handle: the widget that had the focus (activation) or that receives it (deactivation).
using TActivateProcedure = std::function<void(QWidget* Sender, QWidget* Handle, bool IsActivate)>;
using TGroupAtomSelected = std::function<void(QWidget* Sender, int AtomNo, int XPos, int YPos, int CurrentGroup)>;

// The message boxes and the input dialog of the editing operations, over a parent widget.
class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent) : parent_(parent) {}
    void showMessage(MessageKind kind, const std::string& text) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt, const std::string& text) override;

private:
    QWidget* parent_;
};

class TEditStructure : public exchange::forms::TStructureWindow, private SurfaceView, private Prompter {
public:
    explicit TEditStructure(QWidget* parent = nullptr);
    // A surface over the owner's document.
    explicit TEditStructure(std::shared_ptr<exchange::StructureDocument> document, QWidget* parent = nullptr);
    ~TEditStructure() override;

    // The operations without the window; the editor window calls them through here.
    EditingSurface& surface() { return *surface_; }

    void NewAtom(TSelection& Sel) { surface_->NewAtom(Sel); }
    void MakeBond(TSelection& Sel, bool& TestInstall) { surface_->MakeBond(Sel, TestInstall); }
    void NewBond(TSelection& Sel) { surface_->NewBond(Sel); }
    void DrawChain(TSelection& Sel) { surface_->DrawChain(Sel); }
    void MakePoli(TSelection& Sel) { surface_->MakePoli(Sel); }
    void ChangeChargeIsotop(std::uint16_t CHA, std::uint16_t CHS2, int NewVal, bool ctrlState) {
        surface_->ChangeChargeIsotop(CHA, CHS2, NewVal, ctrlState);
    }
    void Template(TSelection& Sel) { surface_->Template(Sel); }
    void reflectCycles(TSelection& Sel) { surface_->reflectCycles(Sel); }
    void DetermineRS(std::uint16_t CHA, std::uint16_t ButtonStatus) { surface_->DetermineRS(CHA, ButtonStatus); }
    void DetermineZE(std::uint16_t CHB, std::uint16_t ButtonStatus) { surface_->DetermineZE(CHB, ButtonStatus); }
    void NewStereo(TSelection& Selection) { surface_->NewStereo(Selection); }
    void CleanAll(TSelection& Selection) { surface_->CleanAll(Selection); }
    void FlipSmall(core::TListar& List, std::uint16_t CHB, std::uint16_t NB) { surface_->FlipSmall(List, CHB, NB); }
    void Resize(TSelection& Sel) { surface_->Resize(Sel); }
    void IconMove(TSelection& Sel) { surface_->IconMove(Sel); }
    void Rotate(TSelection& Sel) { surface_->Rotate(Sel); }
    void ZROT(TSelection& Sel) { surface_->ZROT(Sel); }
    void Mirror(TSelection& Sel) { surface_->Mirror(Sel); }
    void IconDelete(TSelection& Sel) { surface_->IconDelete(Sel); }
    void AddBrackets(TSelection& Sel) { surface_->AddBrackets(Sel); }
    void DeleteBrackets(TSelection& Sel) { surface_->DeleteBrackets(Sel); }
    void SetCompass(bool& TestInstall, std::uint16_t& CHA) { surface_->SetCompass(TestInstall, CHA); }
    void DrawCompass(bool& Test) { surface_->DrawCompass(Test); }
    void DeleteCompass() { surface_->DeleteCompass(); }
    void RestoreCompass() { surface_->RestoreCompass(); }
    bool InsideBoundaries() const { return surface_->InsideBoundaries(); }
    void InvalidateAtom(std::uint32_t AtomN) { surface_->InvalidateAtom(AtomN); }
    void InvalidateBond(std::uint32_t BondN) { surface_->InvalidateBond(BondN); }

    // The highlighted atom, bond and bracket are forgotten (the structure is about to change), or
    // found again from where the pointer last stood on the surface (it has changed).
    void ForgetHighlight();
    void LookAgainUnderPointer();

    // Every message box and question goes to prompter; null gives them back to the dialogs.
    void setPrompter(Prompter* prompter) { prompter_ = prompter; }

    TActivateProcedure OnActivate;
    TActivateType ActivateType() const { return FActivateType; }
    void SetActivateType(TActivateType value) { FActivateType = value; }
    // The widget that had the keyboard focus when the left button last went down here.
    QWidget* FocusedHandle() const { return FFocusedHandle; }
    // The prompt hook: shows a new prompt line and returns the one shown before.
    std::function<std::string(const std::string& NewValue)> FCommandChange;
    TGroupAtomSelected GroupSelection;
    const QTimer& ErrTimer() const { return FErrTimer; }

protected:
    void Paint(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // SurfaceView
    platform::Size clientSize() const override;
    platform::Size letterSize() const override;
    void invalidateRect(const platform::Rect& area) override;
    void invalidateAll() override;
    void repaintNow() override;
    void setErrorTimer(bool enabled) override;
    void setNotificationEnable(bool enabled) override;
    void setModified() override;
    void rescaleStructure() override;
    void dragStarted() override;
    void dragEnded() override;
    void overlayChanged() override;
    // Prompter: the replaceable one, or the dialogs.
    void showMessage(MessageKind kind, const std::string& text) override;
    std::optional<std::string> askText(const std::string& caption, const std::string& prompt, const std::string& text) override;

    // Every handler of the surface runs its work through here: a failure (of a drag step, the drag
    // already undone) is shown in the error box.
    template <typename Work> void runGuarded(Work&& work);
    QImage pictureUnderDrag() const;
    void paintOverlay(QPainter& painter) const;
    void paintCompass(QPainter& painter) const;

    DialogPrompter dialogs_;
    Prompter* prompter_ = nullptr;
    std::unique_ptr<EditingSurface> surface_;
    QTimer FErrTimer;
    TActivateType FActivateType = atDblClk;
    QWidget* FFocusedHandle = nullptr;
    QImage dragPicture_;
    // Where the pointer last stood on the surface, in client pixels; none once it left.
    std::optional<QPoint> pointer_;
};

}  // namespace editor::forms
