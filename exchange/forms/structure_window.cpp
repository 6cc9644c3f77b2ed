/*
 * Draws a structure document, finds the atom, bond or bracket under the pointer, and turns clicks
 * and keys into calls to the owner or into the decision on a paste window. A paint goes from
 * paintEvent through Paint to DrawStructure, which first refits the coordinates when FFirstRun is
 * set, so code that brings in another structure sets that flag and calls update. Hovering leaves
 * at most one of the three highlight numbers non-zero; painting inverts that item and
 * NotifySelection passes it on. A paste window is a control of this same class whose parent is the
 * target, and it ends through the target's FinishPasteWindow after a key or a loss of focus.
 * Colours, options and label font are kept in the document, so controls that share one also share
 * these.
 */
#include "exchange/forms/structure_window.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common.h"
#include "platform/numeric.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/text.h"
#include "platform/string_table.h"

namespace exchange::forms {

namespace {

using platform::qt::toQString;

// The hovered item as one number, so that the nearest of atoms, bonds and brackets is one choice
// compared with the one shown: atoms as they are, bonds from a million, brackets from a hundred million.
constexpr int kBondChoice = 1000000;
// Bond 12 becomes 1000012 and bracket 3 becomes 100000003. TrackHover decodes by range, so atom
// numbers must stay below a million and bond numbers below 99 million.
constexpr int kBracketChoice = 100000000;

}  // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. Bits above the 24th
// are ignored.
QColor toQColor(geometry::TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// The inverse packing; the alpha of the QColor is dropped.
geometry::TColor fromQColor(const QColor& color) {
    return static_cast<geometry::TColor>(color.red()) | static_cast<geometry::TColor>(color.green()) << 8 |
           static_cast<geometry::TColor>(color.blue()) << 16;
}

// The sign of the height is dropped, so -16 and 16 both give 16 pixels, and 0 stands for 12, since
// Qt refuses a pixel size of zero. Weight becomes a yes or no: 500 turns bold here and comes back
// from logFontOf as 700.
QFont fontOfLogFont(const geometry::LogFont& font) {
    QFont result(QString::fromStdString(font.faceName));
    result.setPixelSize(std::max(1, std::abs(font.height != 0 ? font.height : 12)));
    result.setBold(font.weight > 400);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

// QFontInfo is asked for the size because QFont::pixelSize gives -1 for a font that was set in
// points. The height is stored negative, which fontOfLogFont undoes.
geometry::LogFont logFontOf(const QFont& font) {
    geometry::LogFont result;
    result.faceName = font.family().toStdString();
    result.height = -std::max(1, QFontInfo(font).pixelSize());
    result.weight = font.bold() ? 700 : 400;
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    return result;
}

// ---- creation ----

TStructureWindow::TStructureWindow(QWidget* parent) : TStructureWindow(std::make_shared<exchange::StructureDocument>(), parent) {}

// The listener looks OnModify up at each call, so the owner may set or replace the handler after
// construction. It captures this, which is why its number is kept for the destructor.
TStructureWindow::TStructureWindow(std::shared_ptr<exchange::StructureDocument> document, QWidget* parent)
    : TAutoSizeWindow(parent), document_(std::move(document)) {
    modifiedListener_ = document_->addModifiedListener([this] {
        if (OnModify) OnModify(this);
    });
    // Paint fills the client area itself, so Qt need not fill it first.
    setAutoFillBackground(false);
    setFocusPolicy(Qt::ClickFocus);
    resize(100, 100);
    // The enlarged view draws through the same DrawStructure, but as a foreign canvas, which makes
    // it refit the structure to the view's size.
    SetPaintHint([this](QWidget* view, platform::Canvas& canvas) { DrawStructure(canvas, view->size(), false); });
    setFont(fontOfLogFont(document_->labelFont()));
    buildPopupMenu();
    // Called although the member already starts as true, because the setter also hands the value
    // to the molecule.
    SetAutoRescalePicture(true);
}

// The document is shared and may outlive the control, so the listener must go or it would call
// into a dead object. Clearing FIsChild here covers every way a paste window can end. When the
// target itself is being destroyed, its children go in the QWidget destructor, where PasteTarget's
// cast already yields null.
TStructureWindow::~TStructureWindow() {
    document_->removeModifiedListener(modifiedListener_);
    if (TStructureWindow* target = PasteTarget()) target->FIsChild = false;
}

// The role is not stored but read from the parent: a control placed directly inside another one
// takes the paste window's keys, focus handling and key hints.
TStructureWindow* TStructureWindow::PasteTarget() const { return dynamic_cast<TStructureWindow*>(parentWidget()); }

// ---- the structure ----

void TStructureWindow::ReadMolecule(const core::TSimpleMolecule* ParMol) {
    if (!ParMol) return;
    // Just the pointer is kept, so the caller's molecule has to live as long as anyone uses
    // ParentMolecule. Drawing uses the document's molecule instead.
    FParentMolecule = ParMol;
    document_->show(*ParMol);
    FFirstRun = true;
    update();
}

void TStructureWindow::Clear() {
    // The numbers refer to items that are about to vanish, and the next paint would invert what
    // they name, so they are reset before the document is emptied.
    FHighlightAtom = FHighlightBond = FHighlightBracket = 0;
    document_->clear();
    update();
}

void TStructureWindow::RescaleStructure() {
    if (!FAutoRescalePicture) return;
    FFirstRun = true;
    update();
}

void TStructureWindow::CheckSyntax() {
    if (molecule().CheckSyntax()) {
        platform::qt::showMessage(this, QMessageBox::Information,
                                  toQString(platform::loadResString(platform::strings::SyntaxNoError)), QMessageBox::Ok);
        return;
    }
    raise();
    setFocus();
    // repaint draws at once, where update would only queue, so the marked atoms are on screen
    // before the message box opens. The marks are removed once it is closed.
    repaint();
    platform::qt::showMessage(this, QMessageBox::Critical,
                              toQString(platform::loadResString(platform::strings::SyntaxErrorsMarked)), QMessageBox::Ok);
    molecule().atoms().ClearBColor();
    update();
}

void TStructureWindow::readRegistryOptions() {
    platform::absorbAnyFailure(
        [&] {
            setFont(fontOfLogFont(document_->labelFont()));
            document_->readStoredDisplayOptions();
            setFont(fontOfLogFont(document_->labelFont()));
            // Keeps installFont from writing the widget's font back over the label font just read.
            // When the read throws, this line is not reached and the widget keeps the label font
            // set before it.
            FFontInstalled = true;
            update();
        },
        [](const std::exception&) {});
}

// ---- painting ----

void TStructureWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The margins lie outside the client area, so they are painted before Paint moves the origin
    // and sets its clip.
    paintMargins(painter);
    Paint(painter);
}

void TStructureWindow::Paint(QPainter& painter) {
    painter.save();
    // From here on (0, 0) is the corner of the client area, the same coordinates toClient gives
    // for the mouse, so hit tests and drawing agree.
    painter.translate(contentsRect().topLeft());
    painter.setClipRect(ClientRect());
    painter.fillRect(ClientRect(), toQColor(ColorBack()));
    platform::qt::PainterCanvas canvas(painter);
    DrawStructure(canvas, ClientRect().size(), true);
    // The owner draws last, over the structure, with the same origin and clip.
    if (OnPaint) OnPaint(this, canvas);
    painter.restore();
}

// Makes the widget's font the document's label font once, at the first real drawing. While the
// flag stays set, a later setFont changes the canvas font of DrawStructure but not the label font.
void TStructureWindow::installFont() {
    if (FFontInstalled) return;
    document_->setLabelFont(logFontOf(font()));
    FFontInstalled = true;
}

void TStructureWindow::DrawStructure(platform::Canvas& Canvas, QSize clientSize, bool ownCanvas) {
    platform::Font canvasFont = geometry::fontOf(logFontOf(font()));
    Canvas.setFont(canvasFont);
    Canvas.setBrush({geometry::toColor(ColorBack())});
    // An area this low gets the formula instead of the drawing. FFirstRun is left as it is, so a
    // pending refit waits until the control is taller.
    if (clientSize.height() <= MinSizeToShowHint()) {
        molecule().DisplayFormula(Canvas, clientSize.height());
    } else {
        // Refitting moves the one set of coordinates that every view of the document shares. The
        // flag is therefore set for a foreign canvas and not cleared below, so that the control's
        // own next paint fits the structure back to itself.
        if (!ownCanvas) FFirstRun = true;
        if (FFirstRun) {
            const int bonds = static_cast<int>(molecule().nBonds());
            // Small structures get wider side margins so that a bond or two is not stretched
            // across the control. At a width of 200, two bonds are fitted between 50 and 150, five
            // between 40 and 160, ten between 30 and 170.
            const double band = bonds <= 2 ? 0.25 : bonds <= 6 ? 0.20 : 0.15;
            molecule().RectResize(clientSize.width() * band, clientSize.height() * 0.10, clientSize.width() * (1 - band),
                                  clientSize.height() * 0.90, false);
        }
        // Has to precede FragmentOut, which would otherwise draw the first time with the
        // document's former label font.
        installFont();
        if (ownCanvas) FFirstRun = false;
        molecule().FragmentOut(Canvas, nullptr, nullptr, FBondLabels.get());
        drawHighlight(Canvas);
        if (FHighlightColor) drawColorBoxes(Canvas);
    }
    // A paste window lists its three key hints from the top left, one text height apart: at a
    // height of 12 they start at 0, 12 and 24.
    if (PasteTarget()) {
        platform::Font small = canvasFont;
        small.pixelSize = 10;
        small.color = geometry::toColor(ColorForeground());
        Canvas.setFont(small);
        const int h = Canvas.textExtent("H").height;
        const int lines[] = {platform::strings::PasteWindowInsert, platform::strings::PasteWindowDelete,
                             platform::strings::PasteWindowSpace};
        for (int k = 0; k < 3; ++k) Canvas.textOut({0, k * h}, platform::loadResString(lines[k]));
        Canvas.setFont(canvasFont);
    }
}

void TStructureWindow::drawHighlight(platform::Canvas& canvas) const {
    const auto box = molecule().FontBoxSize();
    if (FHighlightAtom) molecule().InvertAtom(FHighlightAtom, box, canvas);
    // A bond is shown by inverting its two end atoms. Its number is compared with the present
    // count because the structure may have lost bonds since the pointer last moved; brackets are
    // treated alike.
    if (FHighlightBond && static_cast<std::uint32_t>(FHighlightBond) <= molecule().nBonds()) {
        molecule().InvertAtom(molecule().bonds().GetAtomNumber(FHighlightBond, 1), box, canvas);
        molecule().InvertAtom(molecule().bonds().GetAtomNumber(FHighlightBond, 2), box, canvas);
    }
    if (FHighlightBracket && static_cast<std::uint32_t>(FHighlightBracket) <= molecule().brackets().MaxIndex())
        molecule().InvertBracket(FHighlightBracket, canvas);
}

// The boxes are drawn not-xor, so that drawing a list twice takes its boxes away again.
void TStructureWindow::drawColorBoxes(platform::Canvas& canvas) const {
    // DrawStructure has just drawn the highlight. This second inversion takes it off so that the
    // boxes combine with the plain drawing, and the call at the end puts it back on top.
    drawHighlight(canvas);
    const platform::Pen pen = canvas.pen();
    const platform::Brush brush = canvas.brush();
    canvas.setPenMode(platform::PenMode::NotXor);
    const int b = molecule().FontBoxSize();
    // The list and the molecule may differ in length: five colours over three atoms draw three
    // boxes, and atoms beyond the list get none.
    for (std::uint32_t i = 1; i <= FHighlightColor->MaxIndex() && i <= molecule().nAtoms(); ++i) {
        const auto color = static_cast<geometry::TColor>(FHighlightColor->GetData(i));
        // Zero means no box, so pure black cannot serve as a box colour.
        if (color == 0) continue;
        const int x = molecule().XRoundForDC(molecule().atoms().GetXCoor(i));
        const int y = molecule().YRoundForDC(molecule().atoms().GetYCoor(i));
        canvas.setPen({geometry::toColor(color)});
        canvas.setBrush({geometry::toColor(color)});
        canvas.rectangle({x - b, y - b, x + b, y + b});
    }
    canvas.setPenMode(platform::PenMode::Copy);
    canvas.setPen(pen);
    canvas.setBrush(brush);
    drawHighlight(canvas);
}

void TStructureWindow::resizeEvent(QResizeEvent* event) {
    TAutoSizeWindow::resizeEvent(event);
    fitOnResize();
}

// Refits at once instead of through FFirstRun, always with 15 percent side margins; a refit still
// pending replaces this one at the next paint. OnSize is called whether or not scaling is on, also
// when SetAutoStructureScale leads here.
void TStructureWindow::fitOnResize() {
    if (AutoStructureScale()) {
        const QSize client = ClientRect().size();
        molecule().RectResize(client.width() * 0.15, client.height() * 0.10, client.width() * 0.85, client.height() * 0.90,
                              false);
        update();
    }
    if (OnSize) OnSize(this);
}

// ---- hover ----

void TStructureWindow::mouseMoveEvent(QMouseEvent* event) {
    TAutoSizeWindow::mouseMoveEvent(event);
    if (FDragging) return;
    TrackHover(toClient(event->position().toPoint()));
}

// Bonds are tried first, then atoms, which can take the place of a bond, and brackets last, if
// nothing else was hit. Without an OnSelection handler nothing is highlighted, as a click would
// have no one to report to.
void TStructureWindow::TrackHover(QPoint M) {
    if (!FIsHighlightAtom && !FIsHighlightBond && !FIsHighlightBracket) return;
    if (molecule().FontBoxSize() == 0 || !OnSelection) return;
    const auto& mol = molecule();
    auto X = [&](std::uint32_t atom) { return mol.XRoundForDC(mol.atoms().GetXCoor(atom)); };
    auto Y = [&](std::uint32_t atom) { return mol.YRoundForDC(mol.atoms().GetYCoor(atom)); };
    int r = std::max<int>(mol.FontBoxSize(), 6);
    int best = r;
    int choice = 0;
    int bestInBox = 1000000;
    if (FIsHighlightBond) {
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            // The box around both ends, grown by r, limits a hit to the stretch between the end
            // atoms; distance to the line alone would also accept points far along its extension.
            const QRect around = QRect(QPoint(std::min(X(a1), X(a2)), std::min(Y(a1), Y(a2))),
                                       QPoint(std::max(X(a1), X(a2)), std::max(Y(a1), Y(a2))))
                                     .adjusted(-r, -r, r, r);
            if (!around.contains(M)) continue;
            const int d =
                platform::roundOr<int>(std::fabs(core::PointLineDistance(X(a1), Y(a1), X(a2), Y(a2), M.x(), M.y())), best);
            if (d < best) {
                best = d;
                choice = kBondChoice + static_cast<int>(b);
            }
        }
        if (choice) {
            const int b = choice - kBondChoice;
            const auto a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            const double dx = X(a1) - X(a2), dy = Y(a1) - Y(a2);
            const double square = dx * dx + dy * dy;
            // A short bond leaves its end atoms less room, so that the bond itself can be hit.
            if (square <= std::nearbyint(6.25 * r * r)) r = std::max(1, platform::roundOr<int>(std::sqrt(square) / 2.5, 1));
        }
    }
    if (FIsHighlightAtom) {
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            const int f = std::abs(M.x() - X(a)) + std::abs(M.y() - Y(a));
            // Here an atom must be nearer than the bond found above. The next test is more
            // generous: inside the square of r around it an atom wins anyway, the closest first.
            // With r at 10 and a bond 2 pixels away, an atom 6 across and 5 down has f = 11 and
            // still takes the choice.
            if (f < best) {
                best = f;
                choice = static_cast<int>(a);
            }
            if (std::abs(M.x() - X(a)) <= r && std::abs(M.y() - Y(a)) <= r && f < bestInBox) {
                bestInBox = f;
                choice = static_cast<int>(a);
            }
        }
    }
    if (FIsHighlightBracket && choice == 0) {
        for (std::uint32_t k = 1; k <= mol.brackets().MaxIndex(); ++k) {
            const auto bracket = mol.brackets().GetData(k);
            const int w = bracket.DeltaX / 2;
            // Each of the two bracket sides can be hit, half of DeltaX to its left and right: a
            // DeltaX of 10 with a side at 50 accepts 45 to 55. bestInBox still has its starting
            // value, since an atom inside its square would have set choice.
            for (const int side : {static_cast<int>(bracket.X1), static_cast<int>(bracket.X2)}) {
                if (M.x() < side - w || M.x() > side + w || M.y() < bracket.YMin || M.y() > bracket.YMax) continue;
                const int f = std::abs(M.x() - side);
                if (f < bestInBox) {
                    bestInBox = f;
                    choice = kBracketChoice + static_cast<int>(k);
                }
            }
        }
    }
    const int old = FHighlightAtom      ? FHighlightAtom
                    : FHighlightBond    ? kBondChoice + FHighlightBond
                    : FHighlightBracket ? kBracketChoice + FHighlightBracket
                                        : 0;
    // While notifications are off, as during an OnSelection call, any highlight is taken away
    // instead of followed.
    if (!FNotificationEnable) choice = 0;
    if (choice == old) return;
    FHighlightAtom = choice > 0 && choice < kBondChoice ? choice : 0;
    FHighlightBond = choice >= kBondChoice && choice < kBracketChoice ? choice - kBondChoice : 0;
    FHighlightBracket = choice >= kBracketChoice ? choice - kBracketChoice : 0;
    update();
}

// ---- mouse ----

void TStructureWindow::NotifySelection(QMouseEvent* event) {
    const QPoint at = toClient(event->position().toPoint());
    FNotificationEnable = false;
    // The handler may delete this control; the flag is then not written back. Callers must not
    // touch members after this method either.
    const QPointer<TStructureWindow> alive(this);
    platform::qt::runShowingErrors(this, [&] {
        // On a release Qt no longer lists the released button in buttons(), so it is added for
        // callers that report releases.
        OnSelection(this, FHighlightBracket, {event->modifiers(), event->buttons() | event->button()}, at.x(), at.y(),
                    FHighlightAtom, FHighlightBond);
    });
    if (alive) FNotificationEnable = true;
}

void TStructureWindow::mousePressEvent(QMouseEvent* event) {
    const bool highlighted = FHighlightAtom || FHighlightBond || FHighlightBracket;
    switch (event->button()) {
        case Qt::LeftButton:
            // The copy comes in addition: the click then goes on as an ordinary left press.
            if ((event->modifiers() & Qt::ControlModifier) && (event->modifiers() & Qt::ShiftModifier))
                platform::qt::runShowingErrors(this, [this] { copyInChIKeyToClipboard(); });
            setFocus(Qt::MouseFocusReason);
            // A reported click does not reach the base class, so the two handlings exclude each
            // other for this button; the middle and right buttons do both.
            if (FNotificationEnable && OnSelection && (highlighted || FEmptyNotify)) NotifySelection(event);
            else TAutoSizeWindow::mousePressEvent(event);
            break;
        case Qt::MiddleButton:
            setFocus(Qt::MouseFocusReason);
            TAutoSizeWindow::mousePressEvent(event);
            if (FNotificationEnable && OnSelection) NotifySelection(event);
            break;
        case Qt::RightButton:
            setFocus(Qt::MouseFocusReason);
            TAutoSizeWindow::mousePressEvent(event);
            // On empty ground the menu has precedence over the owner: EmptyNotify gets a right
            // click there only when the popup menu is switched off.
            if (FNotificationEnable && OnSelection && highlighted) {
                NotifySelection(event);
            } else if (!highlighted && FShowPopupMenu) {
                PreparePopupMenu();
                popupMenu_->popup(event->globalPosition().toPoint());
            } else if (FEmptyNotify && OnSelection && FNotificationEnable) {
                NotifySelection(event);
            }
            break;
        default: TAutoSizeWindow::mousePressEvent(event);
    }
}

// ---- paste windows ----

TStructureWindow* TStructureWindow::OpenPasteWindow(const core::TSimpleMolecule& Molecule) {
    // Having this control as parent is what makes the new one a paste window, and also what frees
    // it with the target.
    auto* window = new TStructureWindow(this);
    window->molecule().MoleculeCopy(&Molecule);
    // Comes after the copy, so that the pasted structure is drawn with this control's display
    // options.
    window->molecule().CopyAllOptions(&molecule());
    window->setFont(font());
    window->SetSize_and_Move(true);
    window->SetAutoFontScale(true);
    window->SetAutoStructureScale(true);
    window->SetEditEnable(false);
    window->SetHighlightAtom(false);
    window->SetHighlightBond(false);
    window->SetEmptyNotify(false);
    window->SetMinSizeToShowHint(20);
    window->SetSizeDataHint(0);
    window->setGeometry(contentsRect().left(), contentsRect().top(), 180, 150);
    geometry::TEditedMolecule indices;
    indices.CalculateAllIndeces(window->molecule());
    FIsChild = true;
    window->show();
    // The keys and the merge on focus loss both depend on the window having the focus.
    window->setFocus(Qt::OtherFocusReason);
    return window;
}

void TStructureWindow::FinishPasteWindow(TStructureWindow* window) {
    // Runs on the target, often from inside the paste window's own key or focus handler, so the
    // window is just hidden here and deleted later. Its FIsCopyEnabled must already be false,
    // since hiding can bring another loss of focus.
    window->hide();
    QApplication::processEvents();
    FFirstRun = true;
    update();
    // The window is freed once the events it is handling are done, never twice.
    QTimer::singleShot(0, this, [window = QPointer<TStructureWindow>(window)] { delete window.data(); });
}

// At the drawing's bond length: the window shows the structure fitted to its own small size, a
// scale the drawing does not have.
void TStructureWindow::mergeInto(TStructureWindow& target) {
    // From the target's widget coordinates to its client coordinates: a window at (40, 30) with
    // its contents 5 pixels in, over a target whose contents start at (2, 2), gives (43, 33).
    const QPoint origin = geometry().topLeft() + contentsRect().topLeft() - target.contentsRect().topLeft();
    double scale = 1.0;
    if (molecule().nBonds() > 0 && target.molecule().nBonds() > 0) {
        const double drawn = molecule().AverageBondLength(), drawing = target.molecule().AverageBondLength();
        // An average bond of 20 pixels in the window and 30 in the drawing gives 1.5. If either
        // side has no bonds, the scale stays 1.
        if (drawn > 0 && drawing > 0) scale = drawing / drawn;
    }
    target.Document().add(molecule(), origin.x(), origin.y(), scale);
}

void TStructureWindow::keyPressEvent(QKeyEvent* event) {
    TStructureWindow* target = PasteTarget();
    if (!target) {
        TAutoSizeWindow::keyPressEvent(event);
        return;
    }
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) == 0;
    const int key = event->key();
    if (plain && (key == Qt::Key_Insert || key == Qt::Key_Delete || key == Qt::Key_Space)) {
        // Must come before the focus moves: setFocus on the target takes it from this window, and
        // focusOutEvent would merge the structure, a second time for Insert and against the user's
        // choice for Delete.
        FIsCopyEnabled = false;
        target->setFocus(Qt::OtherFocusReason);
        platform::qt::runShowingErrors(target, [&] {
            if (key == Qt::Key_Insert) {
                mergeInto(*target);
            } else if (key == Qt::Key_Space) {
                target->molecule().MoleculeCopy(&molecule());
                // The copy goes straight into the molecule, so the document is told of the change
                // here, which also calls OnModify.
                target->SetIsModified(true);
            }
        });
        target->FinishPasteWindow(this);
        return;
    }
    if (plain && OnKeysDown) {
        int k = key;
        platform::qt::runShowingErrors(this, [&] { OnKeysDown(this, k, event->modifiers()); });
        return;
    }
    TAutoSizeWindow::keyPressEvent(event);
}

void TStructureWindow::focusOutEvent(QFocusEvent* event) {
    TStructureWindow* target = PasteTarget();
    // isVisible leaves out the loss of focus that comes from hiding the window. The flag is
    // cleared before merging, so one window merges at most once.
    if (target && FIsCopyEnabled && isVisible()) {
        FIsCopyEnabled = false;
        platform::qt::runShowingErrors(target, [&] { mergeInto(*target); });
        target->update();
        TAutoSizeWindow::focusOutEvent(event);
        target->FinishPasteWindow(this);
        return;
    }
    TAutoSizeWindow::focusOutEvent(event);
}

// ---- properties ----

void TStructureWindow::SetAutoRescalePicture(bool value) {
    FAutoRescalePicture = value;
    molecule().SetAutoScaleStructure(value);
}

void TStructureWindow::SetBondLabels(const core::TVirtArray* value) {
    if (!value) {
        FBondLabels.reset();
        return;
    }
    // The copy has 4-byte items whatever the source has: wider items are cut to their first four
    // bytes. The old labels are released after the copying, so passing the control's own
    // BondLabels works.
    auto copy = std::make_unique<core::TVirtArray>(value->MaxIndex(), 4);
    for (std::uint32_t k = 1; k <= value->MaxIndex(); ++k)
        std::memcpy(copy->GetItemPtr(k), value->GetItemPtr(k), std::min(4u, value->ItemSize()));
    FBondLabels = std::move(copy);
}

void TStructureWindow::SetHiglightColor(const core::TLongListar* value) {
    if (value) {
        auto copy = std::make_unique<core::TLongListar>(value->MaxIndex());
        // As with the bond labels, the source is read completely before the old list is released,
        // so the control's own list may be passed in.
        for (std::uint32_t k = 1; k <= value->MaxIndex(); ++k) copy->PutData(k, value->GetData(k));
        FHighlightColor = std::move(copy);
    } else {
        FHighlightColor.reset();
    }
    update();
}

// The value goes to the shared document, but update repaints this control alone.
void TStructureWindow::setColor(geometry::ReferenceColor which, geometry::TColor value) {
    document_->setColor(which, value);
    update();
}

geometry::TColor TStructureWindow::ColorForeground() const { return document_->color(geometry::kForegroundColor); }
void TStructureWindow::SetColorForeground(geometry::TColor value) { setColor(geometry::kForegroundColor, value); }
geometry::TColor TStructureWindow::ColorBack() const { return document_->color(geometry::kBackgroundColor); }
void TStructureWindow::SetColorBack(geometry::TColor value) { setColor(geometry::kBackgroundColor, value); }
geometry::TColor TStructureWindow::ColorLabels() const { return document_->color(geometry::kHighlightColor); }
void TStructureWindow::SetColorLabels(geometry::TColor value) { setColor(geometry::kHighlightColor, value); }
// R and E share one colour, as do S and Z below.
geometry::TColor TStructureWindow::Color_R_E() const { return document_->color(geometry::kStereoColorER); }
void TStructureWindow::SetColor_R_E(geometry::TColor value) { setColor(geometry::kStereoColorER, value); }
geometry::TColor TStructureWindow::Color_S_Z() const { return document_->color(geometry::kStereoColorZS); }
void TStructureWindow::SetColor_S_Z(geometry::TColor value) { setColor(geometry::kStereoColorZS, value); }
geometry::TColor TStructureWindow::ColorUndefined() const { return document_->color(geometry::kStereoColorEither); }
void TStructureWindow::SetColorUndefined(geometry::TColor value) { setColor(geometry::kStereoColorEither, value); }

bool TStructureWindow::AutoFontScale() const { return molecule().FontScaling(); }
void TStructureWindow::SetAutoFontScale(bool value) {
    molecule().SetFontScaling(value);
    update();
}
core::TOption1Flags TStructureWindow::ShowHydrogen() const { return molecule().FIOPT1; }
void TStructureWindow::SetShowHydrogen(core::TOption1Flags value) {
    molecule().FIOPT1 = value;
    update();
}
bool TStructureWindow::ShowStereoBond() const { return molecule().FIOPT2; }
void TStructureWindow::SetShowStereoBond(bool value) {
    molecule().FIOPT2 = value;
    update();
}
core::TOption3Flags TStructureWindow::StereoNotes() const { return molecule().FIOPT3; }
void TStructureWindow::SetStereoNotes(core::TOption3Flags value) {
    molecule().FIOPT3 = value;
    update();
}
bool TStructureWindow::ShowNumbers() const { return molecule().FIOPT4; }
void TStructureWindow::SetShowNumbers(bool value) {
    molecule().FIOPT4 = value;
    update();
}
core::TOption5Flags TStructureWindow::LineSpacing() const { return molecule().FIOPT5; }
void TStructureWindow::SetLineSpacing(core::TOption5Flags value) {
    molecule().FIOPT5 = value;
    update();
}
bool TStructureWindow::AtomShift() const { return molecule().FIOPT7; }
// Asks for no repaint; the new value shows the next time the control is painted.
void TStructureWindow::SetAtomShift(bool value) { molecule().FIOPT7 = value; }
bool TStructureWindow::AutoStructureScale() const { return molecule().FIOPT8; }
void TStructureWindow::SetAutoStructureScale(bool value) {
    molecule().FIOPT8 = value;
    // The fit waits for the event loop, so it sees the size the caller sets afterwards, as
    // OpenPasteWindow does with setGeometry. With this as the timer's context, the call is dropped
    // if the control is gone by then.
    QTimer::singleShot(0, this, [this] { fitOnResize(); });
}

}  // namespace exchange::forms
