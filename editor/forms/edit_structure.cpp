/*
 * Routes the window's mouse, focus and paint events to an EditingSurface and serves that surface
 * as its view and its prompter. While no drag is on, events go to the base window, whose selection
 * handling may make the surface start one; from then on moves and releases go to the surface
 * instead. dragStarted stores a background image, Paint lays the surface's overlay over it, and
 * dragEnded drops it so that normal painting resumes. Handlers note the pointer position in client
 * pixels, and once a press or drag is over the highlight is found again from it. Work that may
 * throw passes through runGuarded.
 */
#include "editor/forms/edit_structure.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include "platform/errors.h"
#include "platform/qt/desktop.h"
#include "platform/qt/painter_canvas.h"

namespace editor::forms {

namespace {

// The rubber bands: the device's grey, two pixels wide.
const QColor kRubberBandColour(127, 127, 127);
// In milliseconds: the surface gets a tick every two seconds while the timer runs.
constexpr int kErrorTimerInterval = 2000;

Keys keysOf(const QMouseEvent* event) {
    return {(event->modifiers() & Qt::ShiftModifier) != 0, (event->modifiers() & Qt::ControlModifier) != 0};
}

// 1 for the left button, 2 for any other.
std::uint8_t buttonOf(Qt::MouseButton button) { return button == Qt::LeftButton ? 1 : 2; }

QPoint qPoint(platform::Point p) { return {p.x, p.y}; }

}  // namespace

void DialogPrompter::showMessage(MessageKind kind, const std::string& text) {
    const QString message = QString::fromStdString(text);
    switch (kind) {
        case MessageKind::Error: platform::qt::showMessage(parent_, QMessageBox::Critical, message, QMessageBox::Ok); break;
        case MessageKind::Information:
            platform::qt::showMessage(parent_, QMessageBox::Information, message, QMessageBox::Ok);
            break;
        case MessageKind::Warning: platform::qt::showMessage(parent_, QMessageBox::Warning, message); break;
    }
}

std::optional<std::string> DialogPrompter::askText(const std::string& caption, const std::string& prompt,
                                                   const std::string& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, QString::fromStdString(caption), QString::fromStdString(prompt),
                                                 QLineEdit::Normal, QString::fromStdString(text), &ok);
    // Cancelling gives nullopt, while accepting an empty field gives an empty string, so callers
    // can tell the two apart.
    if (!ok) return std::nullopt;
    return answer.toStdString();
}

TEditStructure::TEditStructure(QWidget* parent) : TEditStructure(std::make_shared<exchange::StructureDocument>(), parent) {}

TEditStructure::TEditStructure(std::shared_ptr<exchange::StructureDocument> document, QWidget* parent)
    : TStructureWindow(std::move(document), parent),
      dialogs_(this),
      surface_(std::make_unique<EditingSurface>(molecule(), static_cast<SurfaceView&>(*this), static_cast<Prompter&>(*this))) {
    // Both hooks look up the public member at the moment of the call, so the host may set or
    // replace its handlers after construction. With no handler the prompt hook returns an empty
    // string as the previous prompt.
    surface_->FCommandChange = [this](const std::string& text) { return FCommandChange ? FCommandChange(text) : std::string(); };
    surface_->GroupSelection = [this](int atom, int x, int y, int group) {
        if (GroupSelection) GroupSelection(this, atom, x, y, group);
    };
    FErrTimer.setInterval(kErrorTimerInterval);
    QObject::connect(&FErrTimer, &QTimer::timeout, this, [this] { surface_->ErrTimerTick(); });
}

TEditStructure::~TEditStructure() = default;

// ---- painting ----

void TEditStructure::Paint(QPainter& painter) {
    // The normal path also serves a drag whose picture is null, as when the client area has no
    // size. The compass is painted on this path only.
    if (!surface_->dragging() || dragPicture_.isNull()) {
        TStructureWindow::Paint(painter);
        paintCompass(painter);
        return;
    }
    painter.save();
    // The picture and the overlay are in client coordinates. The clip is set after the shift, so
    // it is read in those coordinates too.
    painter.translate(contentsRect().topLeft());
    painter.setClipRect(ClientRect());
    painter.drawImage(0, 0, dragPicture_);
    paintOverlay(painter);
    painter.restore();
}

void TEditStructure::paintOverlay(QPainter& painter) const {
    // Needs a running drag, since drag() is dereferenced; Paint calls this only while dragging()
    // holds.
    const Overlay overlay = surface_->drag()->overlay();
    painter.setPen(QPen(kRubberBandColour, 2));
    for (const Segment& s : overlay.rubberBands) painter.drawLine(qPoint(s.from), qPoint(s.to));
    painter.setPen(QPen(exchange::forms::toQColor(ColorForeground()), 1));
    for (const Segment& s : overlay.marks) painter.drawLine(qPoint(s.from), qPoint(s.to));
    painter.setPen(QPen(exchange::forms::toQColor(ColorLabels()), 1));
    for (const Segment& s : overlay.indicators) painter.drawLine(qPoint(s.from), qPoint(s.to));
    // Atom numbers start at 1, so 0 means that no atom is highlighted. The highlight is drawn
    // last, over the lines.
    if (overlay.highlightedAtom != 0) {
        platform::qt::PainterCanvas canvas(painter);
        molecule().InvertAtom(overlay.highlightedAtom, molecule().FontBoxSize(), canvas);
    }
}

// The compass points, as small squares in the colour of labels, whenever they stand.
void TEditStructure::paintCompass(QPainter& painter) const {
    if (!surface_->compassPresent()) return;
    painter.save();
    painter.translate(contentsRect().topLeft());
    const QColor colour = exchange::forms::toQColor(ColorLabels());
    const std::uint32_t n = molecule().nAtoms();
    // The compass points are the last atoms of the molecule: with 10 atoms and 4 points, a runs
    // from 7 to 10. Starting one pixel up and left centres each 3 by 3 square on its atom.
    for (std::uint32_t a = n - surface_->compassPoints() + 1; a <= n; ++a)
        painter.fillRect(molecule().XRoundForDC(molecule().atoms().GetXCoor(a)) - 1,
                         molecule().YRoundForDC(molecule().atoms().GetYCoor(a)) - 1, 3, 3, colour);
    painter.restore();
}

// The structure as it stands, without the atoms that are about to move and their bonds.
QImage TEditStructure::pictureUnderDrag() const {
    QImage picture(ClientRect().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(exchange::forms::toQColor(ColorBack()));
    QPainter painter(&picture);
    platform::qt::PainterCanvas canvas(painter);
    // A painter on an image knows nothing of the widget's font, so it is set here.
    canvas.setFont(geometry::fontOf(exchange::forms::logFontOf(font())));
    canvas.setBrush({geometry::toColor(ColorBack())});
    const std::vector<std::uint16_t> moving = surface_->drag()->movingAtoms();
    // When the drag moves no atoms, the whole structure belongs in the background.
    if (moving.empty()) {
        molecule().FragmentOut(canvas, nullptr, nullptr, BondLabels());
        return picture;
    }
    core::TListar atoms(static_cast<std::uint32_t>(moving.size()));
    // TListar positions start at 1: for moving atoms {5, 8}, position 1 gets 5 and position 2 gets
    // 8.
    for (std::size_t k = 0; k < moving.size(); ++k) atoms.PutData(static_cast<std::uint32_t>(k + 1), moving[k]);
    // The list is made for at least one entry, even when the molecule has no bonds.
    core::TListar bonds(std::max<std::uint32_t>(molecule().nBonds(), 1));
    std::uint16_t bondCount = 0;
    canvas.setPen({geometry::toColor(ColorBack())});
    molecule().SaveWithout(canvas, {0, 0, picture.width(), picture.height()}, static_cast<std::uint16_t>(moving.size()),
                           bondCount, bonds, atoms);
    return picture;
}

// ---- mouse and focus ----

template <typename Work> void TEditStructure::runGuarded(Work&& work) {
    // Errors go through this widget's own showMessage, so a prompter set by the host receives them
    // as well.
    platform::qt::runShowingErrors(
        this, work, [this](QWidget*, const std::exception& error) { showMessage(MessageKind::Error, error.what()); });
}

void TEditStructure::mousePressEvent(QMouseEvent* event) {
    // Another button during a drag changes nothing.
    if (surface_->dragging()) return;
    pointer_ = toClient(event->position().toPoint());
    bool wakes = false;
    if (event->button() == Qt::LeftButton) {
        // Noted before OnActivate runs, because the handler may move the focus. Activation by
        // double click passes on this same member.
        FFocusedHandle = QApplication::focusWidget();
        if (FActivateType == atClick && OnActivate) {
            // The click counts as waking only if the handler itself switched notifications on: off
            // before and on after. If they were already on, the click is handled as an ordinary
            // one.
            const bool quiet = !NotificationEnable();
            runGuarded([this] { OnActivate(this, FFocusedHandle, true); });
            wakes = quiet && NotificationEnable();
        }
    }
    if (wakes) {
        // The click that wakes an inactive editor only wakes it: it draws nothing.
        SetNotificationEnable(false);
        // The base still sees the press, but with notifications off; they are then put back to the
        // state in which the handler left them.
        TStructureWindow::mousePressEvent(event);
        SetNotificationEnable(true);
    } else {
        TStructureWindow::mousePressEvent(event);
    }
    // The selection handler may have started a drag: no selection events until it ends.
    if (surface_->dragging()) SetNotificationEnable(false);
    else LookAgainUnderPointer();
}

void TEditStructure::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = toClient(event->position().toPoint());
    if (!surface_->dragging()) {
        TStructureWindow::mouseMoveEvent(event);
        return;
    }
    // A copy, so that this step keeps its position even if an event handled meanwhile changes or
    // clears pointer_.
    const QPoint at = *pointer_;
    runGuarded([&] { surface_->dragMove({at.x(), at.y()}, keysOf(event)); });
}

void TEditStructure::mouseReleaseEvent(QMouseEvent* event) {
    pointer_ = toClient(event->position().toPoint());
    if (!surface_->dragging()) {
        TStructureWindow::mouseReleaseEvent(event);
        return;
    }
    const QPoint at = *pointer_;
    runGuarded([&] { surface_->dragRelease(buttonOf(event->button()), {at.x(), at.y()}, keysOf(event)); });
    // A release need not end the drag, so the highlight is looked up only once the surface reports
    // that it is over.
    if (!surface_->dragging()) LookAgainUnderPointer();
}

void TEditStructure::leaveEvent(QEvent* event) {
    // With no position, LookAgainUnderPointer only clears the highlight and finds nothing new.
    pointer_.reset();
    TStructureWindow::leaveEvent(event);
}

void TEditStructure::ForgetHighlight() {
    FHighlightAtom = FHighlightBond = FHighlightBracket = 0;
    update();
}

// The next click must hit what stands under the pointer now, not what stood there before the
// structure changed: a stale atom would grow a second bond or chain from where the last began.
void TEditStructure::LookAgainUnderPointer() {
    ForgetHighlight();
    // The old highlight is cleared first, so nothing stale stays if TrackHover is skipped. During
    // a drag it is skipped.
    if (pointer_ && !surface_->dragging()) TrackHover(*pointer_);
}

void TEditStructure::mouseDoubleClickEvent(QMouseEvent* event) {
    TStructureWindow::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && FActivateType == atDblClk && OnActivate)
        runGuarded([this] { OnActivate(this, FFocusedHandle, true); });
}

void TEditStructure::focusOutEvent(QFocusEvent* event) {
    // The drag cannot go on without the window: it ends where the mouse last was.
    if (surface_->dragging()) {
        runGuarded([&] { surface_->dragLost(); });
        LookAgainUnderPointer();
    }
    TStructureWindow::focusOutEvent(event);
    // Deactivation is reported whatever the activation type, even atNone, and after a running drag
    // has been settled. The handle is null when no widget of this application has the focus.
    if (OnActivate) runGuarded([this] { OnActivate(this, QApplication::focusWidget(), false); });
}

bool TEditStructure::event(QEvent* event) {
    // Without the mouse grab the release may never arrive here, so the drag is ended now. If a
    // focus loss has already ended it, the test fails and only the base handles the event.
    if (event->type() == QEvent::UngrabMouse && surface_->dragging()) {
        runGuarded([&] { surface_->dragLost(); });
        LookAgainUnderPointer();
    }
    return TStructureWindow::event(event);
}

// ---- what the operations ask of the window ----

platform::Size TEditStructure::clientSize() const { return {ClientRect().width(), ClientRect().height()}; }

// Measured with the molecule's scaled font, so the result follows the scale of the structure: the
// advance of an "H" by the height of a line.
platform::Size TEditStructure::letterSize() const {
    const QFontMetrics metrics(exchange::forms::fontOfLogFont(molecule().ScaledLogFont()));
    return {metrics.horizontalAdvance(QStringLiteral("H")), metrics.height()};
}

void TEditStructure::invalidateRect(const platform::Rect& area) {
    if (area == geometry::kNothingToRepaint) return;
    // A QRect built from two corners includes both, so left 0 and right 10 mark 11 columns. The
    // shift turns client coordinates into widget coordinates.
    update(QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom)).translated(contentsRect().topLeft()));
}

void TEditStructure::invalidateAll() { update(); }

// Paints before returning, unlike update(), which only queues a paint event and may merge several
// requests.
void TEditStructure::repaintNow() { repaint(); }

void TEditStructure::setErrorTimer(bool enabled) {
    // Starting a timer that already runs begins its interval anew.
    if (enabled) FErrTimer.start();
    else FErrTimer.stop();
}

// The same switch that mousePressEvent turns off when a press has started a drag.
void TEditStructure::setNotificationEnable(bool enabled) { SetNotificationEnable(enabled); }

void TEditStructure::setModified() { SetIsModified(true); }

void TEditStructure::rescaleStructure() { RescaleStructure(); }

// The surface must already hold its drag when it calls this, because the picture asks the drag
// which atoms move.
void TEditStructure::dragStarted() { dragPicture_ = pictureUnderDrag(); }

void TEditStructure::dragEnded() {
    // A null picture is what sends Paint back to drawing the live structure.
    dragPicture_ = QImage();
    update();
}

void TEditStructure::overlayChanged() { update(); }

// The host's prompter comes first, then the built-in dialogs. It is held as a plain pointer and
// not owned, so it must outlive its use here or be reset with null.
void TEditStructure::showMessage(MessageKind kind, const std::string& text) {
    (prompter_ ? *prompter_ : static_cast<Prompter&>(dialogs_)).showMessage(kind, text);
}

std::optional<std::string> TEditStructure::askText(const std::string& caption, const std::string& prompt,
                                                   const std::string& text) {
    return (prompter_ ? *prompter_ : static_cast<Prompter&>(dialogs_)).askText(caption, prompt, text);
}

}  // namespace editor::forms
