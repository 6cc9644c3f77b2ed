#pragma once
// The structure display control: the window in which every structure of the program is shown. It
// paints a structure document (the molecule with its display options and modified flag, which the
// control makes for itself unless its owner hands one over), fitted to its client area, highlights the atom, bond or bracket
// under the pointer, reports clicks on them to its owner and offers a context menu of file,
// clipboard, redraw, options, information, syntax-check, print, InChI and web-search commands. A
// structure loaded or pasted into a control that already shows atoms arrives in a paste window: a
// small movable control inside it, merged, substituted or dropped by a key or by losing the focus.
//
// The display options are the document's molecule's (option bytes, colours, label font), so that
// the control, the drawing code and the options dialog share one set of values.
//
// The topics are defined in:
//   structure_window.cpp            painting, hover, mouse, paste windows, properties
//   structure_window_menu.cpp       the context menu and its commands (InChI, web search, parse)
//   structure_window_clipboard.cpp  copy and paste
//   structure_window_files.cpp      load, save, pictures, printing, registering a format
//
// The structure editor derives its editing surface from this class: it extends the constructor and
// calls the base handling of mouse presses, releases and focus loss first or last.
#include <QMenu>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/virt_array.h"
#include "exchange/forms/auto_size_window.h"
#include "exchange/structure_document.h"
#include "geometry/edited_molecule.h"
#include "platform/metafile.h"

namespace exchange::forms {

// The clipboard forms of a structure besides its picture (PNG and SVG).
inline constexpr const char* kConnectionMatrixMimeType = "application/x-quorvex-connection-matrix";
inline constexpr const char* kMolfileMimeType = "application/x-quorvex-mdl-molfile";
inline constexpr const char* kSvgMimeType = "image/svg+xml";

// The keys and buttons held at a key press or a click.
struct TShiftState {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
};

// A click on the control: Key carries the highlighted bracket, X and Y the client position.
using TSelectionNotifyEvent =
    std::function<void(QWidget* Sender, int Key, TShiftState Shift, int X, int Y, int SelectedAtom, int SelectedBond)>;
using TNotifyEvent = std::function<void(QWidget* Sender)>;
// A key of a paste window; the handler may change or clear the key.
using TKeyEvent = std::function<void(QWidget* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

// A colour as the options keep it (0x00BBGGRR) and as Qt draws it.
QColor toQColor(geometry::TColor color);
geometry::TColor fromQColor(const QColor& color);
// The label font of a molecule as a widget font and back (the character height in pixels).
QFont fontOfLogFont(const geometry::LogFont& font);
geometry::LogFont logFontOf(const QFont& font);

class TStructureWindow : public TAutoSizeWindow {
public:
    // A control over a document of its own.
    explicit TStructureWindow(QWidget* parent = nullptr);
    // A control over the owner's document, which it keeps alive as long as it paints it.
    explicit TStructureWindow(std::shared_ptr<exchange::StructureDocument> document, QWidget* parent = nullptr);
    ~TStructureWindow() override;

    // ---- the structure ----

    exchange::StructureDocument& Document() const { return *document_; }

    // Shows a copy of ParMol (remembered as the parent molecule, not owned) with its search indices,
    // refitted; does not mark the control modified. Null does nothing.
    void ReadMolecule(const core::TSimpleMolecule* ParMol);
    // Empties the molecule and repaints; marks the control modified when atoms went.
    void Clear();
    // When AutoRescalePicture: refit at the next paint, and repaint.
    void RescaleStructure();
    // Runs the valence check and tells its outcome in a message box.
    void CheckSyntax();
    // The display options dialog; true when it was closed with OK.
    bool ChangeOptions(const std::string& HelpFile = {});
    // The display options stored by the dialog, read into the molecule and the control's font;
    // failures leave the current settings.
    void readRegistryOptions();

    // ---- clipboard (structure_window_clipboard.cpp) ----

    void CopyClipboard();
    void Cut();
    // Whether Paste can read the clipboard (a structure of ours, a molfile, a standard InChI).
    bool HasValidClipboardData() const;
    void PasteClipboard();
    void PasteClipboardWindow();
    void ClosePasteWindow();
    // Reads the clipboard's structure into Molecule; true when a structure was read.
    bool ReadClipboardMolecule(geometry::TEditedMolecule& Molecule);

    // ---- files, pictures, printing (structure_window_files.cpp) ----

    // Loads the file as the open dialog's type FilterIndex (1 own records, 2 to 6 the built-in
    // formats, from 7 the listed import libraries); without a file or type, the open dialog asks, and
    // for a file of several structures the structure number dialog. Into a control that shows atoms
    // the structure comes in a paste window. True when a structure was read; StructureFileError "Bad
    // file format: " + file name, with the reader's line and cause, when the file cannot be read as
    // that type. What a read that succeeded dropped or changed is said in a message box first.
    // beforeChange runs once the structure is read, before the control changes (an editor's undo
    // snapshot): a file that does not read leaves no trace.
    bool LoadStructure(const std::string& FileName, int FilterIndex, const std::function<void()>& beforeChange = {});
    // Saves without a dialog when FormatName names the template files, the picture or a listed export
    // format and the file name is usable; otherwise the save dialog asks. A name without extension
    // gets the type's. True when the file was written; StructureFileError "Can not save to file: " +
    // file name, with the system's reason when the system refused it, when it cannot be written, an
    // error box and false when a writer refuses the structure.
    bool SaveStructure(const std::string& FileName, const std::string& FormatName);
    // The structure in an X2 by Y2 inch picture (X1, Y1, X2, Y2 in inches, units of 1/254 inch);
    // none without atoms.
    std::unique_ptr<platform::Metafile> PrepareMetafile(double X1, double Y1, double X2, double Y2);
    // The structure in a picture of mfWidth + 1 by mfHeight + 1 screen pixels (units of 1/254 inch),
    // its labels sized for this screen's width and for the picture; none without atoms.
    std::unique_ptr<platform::Metafile> PrepareMetafileNew(std::uint16_t mfWidth, std::uint16_t mfHeight);
    void PrintStructure(const std::string& FDocumentName, const std::string& FHelpName, bool IsPreview, int HelpContext);
    void RegistrateFormat();
    // The structure information form, shown modally.
    void ShowInformation();
    // Saves in one of the built-in formats by its name; descendants may write more.
    virtual bool SaveBuiltinFormat(const std::string& FileName, const std::string& FormatName, core::TSimpleMolecule& Molecule);
    // The page source of printing: page PageNo of the structure's print, none without atoms.
    std::unique_ptr<platform::Metafile> GetPrintPage(int PageNo);

    // ---- the context menu (structure_window_menu.cpp) ----

    // Sets every item's visibility and state for the current structure, as before each showing.
    void PreparePopupMenu();
    QMenu* PopupMenu() const { return popupMenu_; }
    // The InChI items: tag 1 the InChI, 2 the InChIKey, 3 a web search by the key.
    void getInChI(int tag);

    // ---- properties ----

    bool HighlightAtom() const { return FIsHighlightAtom; }
    void SetHighlightAtom(bool value) { FIsHighlightAtom = value; }
    bool HighlightBond() const { return FIsHighlightBond; }
    void SetHighlightBond(bool value) { FIsHighlightBond = value; }
    bool HighlightBracket() const { return FIsHighlightBracket; }
    void SetHighlightBracket(bool value) { FIsHighlightBracket = value; }
    bool EmptyNotify() const { return FEmptyNotify; }
    void SetEmptyNotify(bool value) { FEmptyNotify = value; }
    bool EditEnable() const { return FEditEnable; }
    void SetEditEnable(bool value) { FEditEnable = value; }
    bool ShowPopupMenu() const { return FShowPopupMenu; }
    void SetShowPopupMenu(bool value) { FShowPopupMenu = value; }
    bool AutoRescalePicture() const { return FAutoRescalePicture; }
    void SetAutoRescalePicture(bool value);
    bool NotificationEnable() const { return FNotificationEnable; }
    void SetNotificationEnable(bool value) { FNotificationEnable = value; }
    // The document's flag; marking it modified, here or in the document, calls OnModify.
    bool IsModified() const { return document_->modified(); }
    void SetIsModified(bool Value) { document_->setModified(Value); }
    int HighlightAtomNo() const { return FHighlightAtom; }
    int HighlightBondNo() const { return FHighlightBond; }
    int HighlightBracketNo() const { return FHighlightBracket; }
    // Labels of the bonds (one 4-byte item per bond), the control's own copy; null frees it.
    const core::TVirtArray* BondLabels() const { return FBondLabels.get(); }
    void SetBondLabels(const core::TVirtArray* value);
    // One colour per atom (0: none), drawn as boxes over the atoms; the control's own copy.
    const core::TLongListar* HiglightColor() const { return FHighlightColor.get(); }
    void SetHiglightColor(const core::TLongListar* value);
    const core::TSimpleMolecule* ParentMolecule() const { return FParentMolecule; }

    // Display options, kept in the document's molecule.
    geometry::TColor ColorForeground() const;
    void SetColorForeground(geometry::TColor value);
    geometry::TColor ColorBack() const;
    void SetColorBack(geometry::TColor value);
    geometry::TColor ColorLabels() const;
    void SetColorLabels(geometry::TColor value);
    geometry::TColor Color_R_E() const;
    void SetColor_R_E(geometry::TColor value);
    geometry::TColor Color_S_Z() const;
    void SetColor_S_Z(geometry::TColor value);
    geometry::TColor ColorUndefined() const;
    void SetColorUndefined(geometry::TColor value);
    bool AutoFontScale() const;
    void SetAutoFontScale(bool value);
    core::TOption1Flags ShowHydrogen() const;
    void SetShowHydrogen(core::TOption1Flags value);
    bool ShowStereoBond() const;
    void SetShowStereoBond(bool value);
    core::TOption3Flags StereoNotes() const;
    void SetStereoNotes(core::TOption3Flags value);
    bool ShowNumbers() const;
    void SetShowNumbers(bool value);
    core::TOption5Flags LineSpacing() const;
    void SetLineSpacing(core::TOption5Flags value);
    bool AtomShift() const;
    void SetAtomShift(bool value);
    bool AutoStructureScale() const;
    void SetAutoStructureScale(bool value);

    // ---- events ----

    TGraphicDrawNotify OnPaint;
    TNotifyEvent OnSize;
    TNotifyEvent OnModify;
    TSelectionNotifyEvent OnSelection;
    TKeyEvent OnKeysDown;
    TNotifyEvent OnEdit;
    TNotifyEvent OnPasteLoadChange;

    // A paste window is open inside this control.
    bool HasPasteWindow() const { return FIsChild; }

    // Draws the structure on Canvas over a client area of clientSize: on the control's own canvas
    // (ownCanvas), or on another one (the enlarged view), refitting the structure to it.
    void DrawStructure(platform::Canvas& Canvas, QSize clientSize, bool ownCanvas);
    // Whether this control is a paste window (its parent is a structure display control).
    TStructureWindow* PasteTarget() const;
    // Opens a paste window with a copy of Molecule; the new window, or null when there is nothing.
    TStructureWindow* OpenPasteWindow(const core::TSimpleMolecule& Molecule);

protected:
    virtual void Paint(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Calls OnSelection with notifications off during the call.
    void NotifySelection(QMouseEvent* event);
    // Hover tracking at a client point.
    void TrackHover(QPoint client);
    // After a paste-window decision: refit, repaint, and free the window once its events are done.
    void FinishPasteWindow(TStructureWindow* window);
    // A paste window's structure joins its target's drawing where the window stands.
    void mergeInto(TStructureWindow& target);
    geometry::TEditedMolecule& molecule() const { return document_->molecule(); }

    bool FIsHighlightAtom = false, FIsHighlightBond = false, FIsHighlightBracket = false;
    bool FEmptyNotify = false;
    bool FEditEnable = true;
    bool FFirstRun = true;
    bool FFontInstalled = false;
    bool FShowPopupMenu = true;
    std::string FDocumentNameStore;
    std::unique_ptr<core::TVirtArray> FBondLabels;
    std::unique_ptr<core::TLongListar> FHighlightColor;
    bool FAutoRescalePicture = true;
    int FHighlightAtom = 0, FHighlightBond = 0, FHighlightBracket = 0;
    const core::TSimpleMolecule* FParentMolecule = nullptr;
    bool FNotificationEnable = true;

private:
    void buildPopupMenu();
    void menuItemClick(int tag);
    void parseText();
    void webSearch(int line);
    void setColor(geometry::ReferenceColor which, geometry::TColor value);
    void drawHighlight(platform::Canvas& canvas) const;
    void drawColorBoxes(platform::Canvas& canvas) const;
    void installFont();
    void fitOnResize();
    // Ctrl+Shift+click: the structure's InChIKey goes on the clipboard as text.
    void copyInChIKeyToClipboard();

    std::shared_ptr<exchange::StructureDocument> document_;
    int modifiedListener_ = 0;
    QMenu* popupMenu_ = nullptr;
    // A paste window is open inside this control.
    bool FIsChild = false;
    // A paste window merges into its target when it loses the focus; cleared by a key decision.
    bool FIsCopyEnabled = true;
};

// The program-wide start of the control's unit: the web-search list and the clipboard formats.
void InitializeStructureWindows();

}  // namespace exchange::forms
