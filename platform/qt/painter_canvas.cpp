/*
 * Draws the canvas primitives with a QPainter. The outline and shape calls open a PenModeScope
 * first, then translate the current pen, and for closed shapes the brush, into Qt's terms before
 * drawing. Text, single pixels and inversion bypass the pen mode. Pen, brush and font are set
 * again for each call that needs them, so calls do not depend on what an earlier one left on the
 * painter.
 */
#include "platform/qt/painter_canvas.h"

#include <QFontMetrics>
#include <QPolygon>
#include <cmath>
#include <numbers>

#include "platform/numeric.h"
#include "platform/qt/text.h"

namespace platform::qt {

namespace {
QPolygon toQPolygon(std::span<const Point> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (Point p : points) polygon.append(QPoint(p.x, p.y));
    return polygon;
}

// Angle in degrees, counter-clockwise on screen, of the point of the ellipse (radii rx, ry) that
// the ray from its centre in direction (dx, dy) meets, measured as Qt measures arcs.
double ellipseAngle(double dx, double dy, double rx, double ry) {
    // Scaling each component by the other radius gives the ellipse's parametric angle, not the
    // plain angle of the ray; dy is negated because y grows downwards. With radii 20 and 10,
    // direction (10, -10) gives atan2(200, 100), about 63.4 degrees rather than 45.
    return std::atan2(-dy * rx, dx * ry) * 180.0 / std::numbers::pi;
}

// While alive, the painter combines as the canvas's pen mode asks; the copy mode leaves the
// painter as it is.
class PenModeScope {
public:
    // Must be created before the pen is set: the save then covers the pen and brush too, and the
    // destructor undoes them with the mode. In NotXor mode, drawing the same shape twice brings
    // back the pixels beneath.
    PenModeScope(QPainter& painter, PenMode mode) : painter_(painter), active_(mode == PenMode::NotXor) {
        if (!active_) return;
        painter_.save();
        painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    }
    ~PenModeScope() {
        if (active_) painter_.restore();
    }
    PenModeScope(const PenModeScope&) = delete;
    PenModeScope& operator=(const PenModeScope&) = delete;

private:
    QPainter& painter_;
    bool active_;
};

// Qt supports the raster operations only on raster painting, so the kind of device decides. An
// inactive painter has no device and counts as not raster.
bool isRaster(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device != nullptr && (device->devType() == QInternal::Image || device->devType() == QInternal::Widget ||
                                 device->devType() == QInternal::Pixmap);
}
}  // namespace

QColor toQColor(Color color) { return QColor(color.red, color.green, color.blue); }

QFont toQFont(const Font& font) {
    QFont result(QString::fromStdString(font.name));
    // A size in pixels, unlike one in points, does not change with the device's resolution.
    result.setPixelSize(font.pixelHeight());
    result.setBold(font.bold);
    result.setItalic(font.italic);
    return result;
}

void PainterCanvas::usePen() {
    const Pen& p = pen();
    if (p.style == PenStyle::Clear) {
        painter_.setPen(Qt::NoPen);
        return;
    }
    // Widths below 1 become 1, because Qt takes width 0 as a cosmetic pen that stays one pixel
    // wide under any transformation.
    QPen q(toQColor(p.color), p.width < 1 ? 1 : p.width);
    // A style not named here is drawn solid.
    q.setStyle(p.style == PenStyle::Dash      ? Qt::DashLine
               : p.style == PenStyle::Dot     ? Qt::DotLine
               : p.style == PenStyle::DashDot ? Qt::DashDotLine
                                              : Qt::SolidLine);
    q.setCapStyle(Qt::RoundCap);
    q.setJoinStyle(Qt::RoundJoin);
    painter_.setPen(q);
}

void PainterCanvas::usePenAndBrush() {
    usePen();
    const Brush& b = brush();
    // Any brush style but Clear fills with the plain colour.
    painter_.setBrush(b.style == BrushStyle::Clear ? QBrush(Qt::NoBrush) : QBrush(toQColor(b.color)));
}

void PainterCanvas::line(Point from, Point to) {
    const PenModeScope mode(painter_, penMode());
    usePen();
    painter_.drawLine(from.x, from.y, to.x, to.y);
}

void PainterCanvas::polyline(std::span<const Point> points) {
    const PenModeScope mode(painter_, penMode());
    usePen();
    painter_.drawPolyline(toQPolygon(points));
}

void PainterCanvas::polygon(std::span<const Point> points) {
    const PenModeScope mode(painter_, penMode());
    usePenAndBrush();
    painter_.drawPolygon(toQPolygon(points));
}

void PainterCanvas::ellipse(const Rect& bounds) {
    const PenModeScope mode(painter_, penMode());
    usePenAndBrush();
    // Normalized, so the corners may come in either order.
    painter_.drawEllipse(QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right, bounds.bottom)).normalized());
}

void PainterCanvas::arc(const Rect& bounds, Point start, Point end) {
    const PenModeScope mode(painter_, penMode());
    usePen();
    const QRectF box = QRectF(QPointF(bounds.left, bounds.top), QPointF(bounds.right, bounds.bottom)).normalized();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // A box without width or height has no ellipse to measure angles on.
    if (rx <= 0 || ry <= 0) return;
    const QPointF centre = box.center();
    const double from = ellipseAngle(start.x - centre.x(), start.y - centre.y(), rx, ry);
    // The arc runs counter-clockwise from start to end. From 90 to 0 degrees the difference is
    // -90, which the loop turns into a sweep of 270.
    double span = ellipseAngle(end.x - centre.x(), end.y - centre.y(), rx, ry) - from;
    while (span <= 0) span += 360;  // equal rays draw the whole ellipse, as the metafile does
    // Qt takes arc angles in sixteenths of a degree, so 90 degrees is passed as 1440.
    painter_.drawArc(box, roundClamped<int>(from * 16), roundClamped<int>(span * 16));
}

void PainterCanvas::textOut(Point topLeft, std::string_view text) {
    const QFont qfont = toQFont(font());
    painter_.setFont(qfont);
    painter_.setPen(toQColor(font().color));
    const QFontMetrics metrics(qfont, painter_.device());
    // Qt places text by its baseline, the canvas by its top: with the top at 40 and an ascent of
    // 12, the baseline goes to 52.
    painter_.drawText(QPoint(topLeft.x, topLeft.y + metrics.ascent()), toQString(text));
}

Size PainterCanvas::textExtent(std::string_view text) {
    // Measured with the same font and device as textOut uses, so that the extent fits what is
    // drawn.
    const QFontMetrics metrics(toQFont(font()), painter_.device());
    return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

// A filled square of side 1 leaves the painter's pen and brush alone.
void PainterCanvas::setPixel(Point at, Color color) { painter_.fillRect(at.x, at.y, 1, 1, toQColor(color)); }

void PainterCanvas::invertRect(const Rect& bounds) {
    if (!isRaster(painter_)) return;
    painter_.save();
    // White has every colour bit set, so the exclusive-or flips each channel (200 becomes 55), and
    // a second call over the same bounds restores it.
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The second corner of a QRect lies inside it, while right and bottom here lie outside: bounds
    // from 10 to 20 cover the pixels 10 to 19.
    painter_.fillRect(QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right - 1, bounds.bottom - 1)).normalized(),
                      Qt::white);
    painter_.restore();
}

}  // namespace platform::qt
