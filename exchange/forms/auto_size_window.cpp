/*
 * Turns pointer events on a control into one of two things: an enlarged pop-up view beside a small
 * control, or a sizing frame by which the user drags and resizes it. Entering decides which,
 * presses and moves then change the geometry through the chosen grip, and leaving or releasing
 * outside takes the frame away. The frame and the border live in the contents margins, so each
 * change of them recomputes the outer geometry around an unmoved client area. Painting here fills
 * those margins and leaves the client area to descendants.
 */
#include "exchange/forms/auto_size_window.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "platform/qt/painter_canvas.h"

namespace exchange::forms {

// ---- the enlarged view ----

TGraphHintWindow::TGraphHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// The right and bottom edges are corrected before the left and top, so a view larger than the
// screen still shows its top left corner. QRect::bottom() is top + height - 1, hence the + 1: with
// a screen bottom of 1079 and a height of 150 the top becomes 930.
void TGraphHintWindow::ActivateHint(QRect rect) {
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        if (rect.bottom() > area.bottom()) rect.moveTop(area.bottom() - rect.height() + 1);
        if (rect.right() > area.right()) rect.moveLeft(area.right() - rect.width() + 1);
        if (rect.left() < area.left()) rect.moveLeft(area.left());
        if (rect.top() < area.top()) rect.moveTop(area.top());
    }
    setGeometry(rect);
    show();
    raise();
}

void TGraphHintWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color);
    if (OnPaint) {
        platform::qt::PainterCanvas canvas(painter);
        // The canvas starts with the background colour as its brush, so shapes the callback fills
        // without choosing a brush blend into the view.
        canvas.setBrush({platform::Color{static_cast<std::uint8_t>(Color.red()), static_cast<std::uint8_t>(Color.green()),
                                         static_cast<std::uint8_t>(Color.blue())}});
        OnPaint(this, canvas);
    }
    // The border comes after the content, so nothing OnPaint draws can cover it. A one pixel pen
    // paints one pixel beyond the rectangle's size, hence the adjustment by -1.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- the control ----

TAutoSizeWindow::TAutoSizeWindow(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

TAutoSizeWindow::~TAutoSizeWindow() = default;

// The limit is on the outer size, frame included: 2 * 4 + 10 = 18 leaves at least 10 client pixels
// between the two sides of the frame.
void TAutoSizeWindow::SetMinWindowWidth(int value) { FMinWidthWindow = std::max(value, 2 * kFrameSize + 10); }
void TAutoSizeWindow::SetMinWindowHeight(int value) { FMinHeightWindow = std::max(value, 2 * kFrameSize + 10); }

void TAutoSizeWindow::SetHasBorder(bool value) {
    if (value == FIsBorder) return;
    // The client area is worked out with the old margins and wrapped in the new ones below, so it
    // stays put in the parent. A 100 x 50 control at (10, 10) without margins becomes 102 x 52 at
    // (9, 9) when it gets a border.
    const QRect client = geometry().adjusted(contentsMargins().left(), contentsMargins().top(), -contentsMargins().right(),
                                             -contentsMargins().bottom());
    FIsBorder = value;
    updateMargins();
    const QMargins m = contentsMargins();
    setGeometry(client.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
}

void TAutoSizeWindow::updateMargins() {
    // The frame replaces the border instead of adding to it, so a bordered control grows by 3
    // pixels a side when framed, not by 4.
    const int margin = FFramed ? kFrameSize : FIsBorder ? kBorderSize : 0;
    setContentsMargins(margin, margin, margin, margin);
}

void TAutoSizeWindow::setFramed(bool framed) {
    if (framed == FFramed) return;
    const QMargins before = contentsMargins();
    const QRect client = geometry().adjusted(before.left(), before.top(), -before.right(), -before.bottom());
    FFramed = framed;
    updateMargins();
    const QMargins m = contentsMargins();
    setGeometry(client.adjusted(-m.left(), -m.top(), m.right(), m.bottom()));
    update();
}

void TAutoSizeWindow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    const QSize client = contentsRect().size();
    // One side below the limit is enough to count as small. The test for FDataHint keeps a view
    // that is already up from being built again.
    if ((client.width() < FMinSizeToShowHint || client.height() < FMinSizeToShowHint) && FPaintHint && !FDataHint) {
        if (FHintSize < 10) return;
        showHintView(toClient(event->position().toPoint()));
    }
    if (FSizeMove) {
        setFramed(true);
        raise();
        setFocus(Qt::MouseFocusReason);
    }
}

// The view goes on the side of the control nearest to where the pointer came in, one pixel
// outside it and centred along that side.
void TAutoSizeWindow::showHintView(QPoint mouse) {
    const QRect outer = rect();
    const int width = std::max(FHintSize, outer.width());
    const int height = std::max(FHintSize, outer.height());
    // The pointer is in client coordinates while the view is laid out from the outer rectangle.
    // For a 60 x 40 control without margins entered at (2, 20), the distances are 2 and 20, so a
    // 150 pixel view goes to the left at x = -151 and y = -55, leaving column -1 free.
    const int toVertical = std::min(mouse.x(), contentsRect().width() - mouse.x());
    const int toHorizontal = std::min(mouse.y(), contentsRect().height() - mouse.y());
    QRect view;
    if (toVertical < toHorizontal) {
        const int left = mouse.x() < contentsRect().width() - mouse.x() ? outer.left() - 1 - width : outer.right() + 2;
        view = QRect(left, (outer.height() - height) / 2, width, height);
    } else {
        const int top = mouse.y() < contentsRect().height() - mouse.y() ? outer.top() - 1 - height : outer.bottom() + 2;
        view = QRect((outer.width() - width) / 2, top, width, height);
    }
    FDataHint = std::make_unique<TGraphHintWindow>(this);
    FDataHint->OnPaint = FPaintHint;
    FDataHint->ActivateHint(QRect(mapToGlobal(view.topLeft()), view.size()));
}

void TAutoSizeWindow::leaveEvent(QEvent* event) {
    if (!FDragging) setFramed(false);
    // Destroying the view rather than hiding it lets the next enterEvent build a fresh one with
    // the PaintHint and size of that moment.
    if (FDataHint) FDataHint.reset();
    QWidget::leaveEvent(event);
}

// Takes widget coordinates, not client ones, because the frame lies outside the client area. Left
// and right strips run the full height except where an earlier test wins: a point at (2, 2) is
// Left, not Top.
TAutoSizeWindow::Grip TAutoSizeWindow::gripAt(QPoint p) const {
    if (!FFramed) return Grip::Move;
    if (p.x() < kFrameSize) return Grip::Left;
    if (p.y() < kFrameSize) return Grip::Top;
    if (p.x() >= width() - kFrameSize) return Grip::Right;
    if (p.y() >= height() - kFrameSize) return Grip::Bottom;
    return Grip::Move;
}

void TAutoSizeWindow::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && FSizeMove && !FDragging) {
        FDragging = true;
        grip_ = gripAt(event->position().toPoint());
        // Kept in screen coordinates, since the widget itself moves under the pointer during the
        // drag and its own coordinates would shift with it.
        FDragPoint = event->globalPosition().toPoint();
    }
}

void TAutoSizeWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        grip_ = Grip::None;
        // leaveEvent keeps the frame during a drag, so a drag that ends outside has to remove it
        // here.
        if (!rect().contains(event->position().toPoint())) setFramed(false);
    }
    QWidget::mouseReleaseEvent(event);
}

void TAutoSizeWindow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!FDragging) return;
    const QPoint now = event->globalPosition().toPoint();
    const QPoint delta = now - FDragPoint;
    QRect bounds = geometry();
    const int minWidth = FMinWidthWindow, minHeight = FMinHeightWindow;
    switch (grip_) {
        case Grip::Move: bounds.translate(delta); break;
        // Each resize holds the opposite edge still and stops the moving one at the minimum. With
        // right at 99 and a minimum of 18, left can go no further than 81.
        case Grip::Left: bounds.setLeft(std::min(bounds.left() + delta.x(), bounds.right() - minWidth)); break;
        case Grip::Top: bounds.setTop(std::min(bounds.top() + delta.y(), bounds.bottom() - minHeight)); break;
        case Grip::Right: bounds.setRight(std::max(bounds.right() + delta.x(), bounds.left() + minWidth)); break;
        case Grip::Bottom: bounds.setBottom(std::max(bounds.bottom() + delta.y(), bounds.top() + minHeight)); break;
        case Grip::None: break;
    }
    setGeometry(bounds);
    if (parentWidget()) parentWidget()->update();
    // Each move is applied to the current geometry, so the reference point must advance too, or
    // earlier movement would be added again.
    FDragPoint = now;
}

void TAutoSizeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMargins(painter);
}

void TAutoSizeWindow::paintMargins(QPainter& painter) const {
    const QMargins m = contentsMargins();
    if (m.isNull()) return;
    painter.save();
    // Clipping to the ring between the outer and the contents rectangle keeps the fill off
    // whatever a descendant has painted, and save and restore keep that clip from leaking into its
    // painter.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(contentsRect())));
    painter.fillRect(rect(), FFramed ? palette().color(QPalette::Button) : QColor(Qt::black));
    if (FFramed) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

}  // namespace exchange::forms
