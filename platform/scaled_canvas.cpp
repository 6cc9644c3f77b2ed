/*
 * Passes drawing calls on to another canvas with coordinates, pen widths and font sizes multiplied
 * by one factor. The caller sets pen, brush and font on this canvas, and they are sent to the
 * target just before each call that uses them, replacing what the target had. Measured text goes
 * the other way and is divided back into the caller's units.
 */
#include "platform/scaled_canvas.h"

#include <algorithm>
#include <vector>

#include "platform/numeric.h"

namespace platform {

int ScaledCanvas::scaled(int value) const { return roundClamped<int>(value * factor_); }
Point ScaledCanvas::scaled(Point point) const { return {scaled(point.x), scaled(point.y)}; }
Rect ScaledCanvas::scaled(const Rect& bounds) const {
    // Edges are scaled, not the width and height, so two rectangles that share an edge still share
    // it after rounding.
    return {scaled(bounds.left), scaled(bounds.top), scaled(bounds.right), scaled(bounds.bottom)};
}

void ScaledCanvas::passPen() {
    Pen pen = this->pen();
    // A thin pen scaled down could round to 0; at least one pixel keeps its lines visible.
    pen.width = std::max(1, scaled(pen.width));
    target_.setPen(pen);
    target_.setBrush(brush());
    target_.setPenMode(penMode());
}

void ScaledCanvas::passFont() {
    Font font = this->font();
    // Starts from pixelHeight() and stores the result in pixelSize; the lower limit keeps tiny
    // text from reaching size 0.
    font.pixelSize = std::max(1, scaled(font.pixelHeight()));
    target_.setFont(font);
}

void ScaledCanvas::line(Point from, Point to) {
    passPen();
    target_.line(scaled(from), scaled(to));
}

std::vector<Point> ScaledCanvas::scaled(std::span<const Point> points) const {
    std::vector<Point> onTarget;
    onTarget.reserve(points.size());
    for (const Point p : points) onTarget.push_back(scaled(p));
    return onTarget;
}

void ScaledCanvas::polyline(std::span<const Point> points) {
    passPen();
    // The temporary vector lives until the call returns, so the span the target receives stays
    // valid that long.
    target_.polyline(scaled(points));
}

void ScaledCanvas::polygon(std::span<const Point> points) {
    passPen();
    target_.polygon(scaled(points));
}

void ScaledCanvas::ellipse(const Rect& bounds) {
    passPen();
    target_.ellipse(scaled(bounds));
}

void ScaledCanvas::arc(const Rect& bounds, Point start, Point end) {
    passPen();
    target_.arc(scaled(bounds), scaled(start), scaled(end));
}

void ScaledCanvas::textOut(Point topLeft, std::string_view text) {
    passFont();
    target_.textOut(scaled(topLeft), text);
}

Size ScaledCanvas::textExtent(std::string_view text) {
    passFont();
    const Size size = target_.textExtent(text);
    // No division by a zero factor; the target's size is then returned unchanged.
    if (factor_ <= 0) return size;
    // At factor 2, a text that measures 60 by 24 on the target is reported as 30 by 12.
    return {roundClamped<int>(size.width / factor_), roundClamped<int>(size.height / factor_)};
}

// Only the position is scaled: one call sets one pixel of the target, whatever the factor.
void ScaledCanvas::setPixel(Point at, Color color) { target_.setPixel(scaled(at), color); }

void ScaledCanvas::invertRect(const Rect& bounds) { target_.invertRect(scaled(bounds)); }

}  // namespace platform
