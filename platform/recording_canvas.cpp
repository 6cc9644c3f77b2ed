/*
 * Stores each drawing call as a record instead of drawing it. Every drawing method goes through
 * add, which appends a record with the current pen, brush, font and pen mode, and then fills in
 * the geometry of its own kind. Records keep the order of the calls, and texts and count read them
 * back.
 */
#include "platform/recording_canvas.h"

#include <algorithm>

namespace platform {

std::size_t RecordingCanvas::count(DrawnPrimitive::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(primitives_.begin(), primitives_.end(), [kind](const DrawnPrimitive& p) { return p.kind == kind; }));
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> result;
    for (const DrawnPrimitive& p : primitives_)
        if (p.kind == DrawnPrimitive::Kind::Text) result.push_back(p.text);
    return result;
}

DrawnPrimitive& RecordingCanvas::add(DrawnPrimitive::Kind kind) {
    // The reference points into the vector, so it is good only until the next add, which may move
    // the records.
    DrawnPrimitive& p = primitives_.emplace_back();
    p.kind = kind;
    // Copies, so later changes to the canvas leave this record as it was.
    p.pen = pen();
    p.brush = brush();
    p.font = font();
    p.penMode = penMode();
    return p;
}

void RecordingCanvas::line(Point from, Point to) { add(DrawnPrimitive::Kind::Line).points = {from, to}; }

void RecordingCanvas::polyline(std::span<const Point> points) {
    add(DrawnPrimitive::Kind::Polyline).points.assign(points.begin(), points.end());
}

void RecordingCanvas::polygon(std::span<const Point> points) {
    add(DrawnPrimitive::Kind::Polygon).points.assign(points.begin(), points.end());
}

// Bounds are kept as given, even with swapped corners, and points stays empty.
void RecordingCanvas::ellipse(const Rect& bounds) { add(DrawnPrimitive::Kind::Ellipse).bounds = bounds; }

void RecordingCanvas::arc(const Rect& bounds, Point start, Point end) {
    DrawnPrimitive& p = add(DrawnPrimitive::Kind::Arc);
    p.bounds = bounds;
    p.points = {start, end};
}

void RecordingCanvas::textOut(Point topLeft, std::string_view text) {
    const Size extent = textExtent(text);
    DrawnPrimitive& p = add(DrawnPrimitive::Kind::Text);
    p.points = {topLeft};
    // The box is an estimate from the font: text at (10, 20) with an extent of 30 by 12 gets the
    // box 10, 20, 40, 32.
    p.bounds = {topLeft.x, topLeft.y, topLeft.x + extent.width, topLeft.y + extent.height};
    p.text = std::string(text);
}

Size RecordingCanvas::textExtent(std::string_view text) { return estimateTextExtent(font(), text); }

void RecordingCanvas::setPixel(Point at, Color color) {
    DrawnPrimitive& p = add(DrawnPrimitive::Kind::Pixel);
    p.points = {at};
    // A pixel's colour comes with the call, so it is kept apart from the pen's.
    p.color = color;
}

void RecordingCanvas::invertRect(const Rect& bounds) { add(DrawnPrimitive::Kind::Invert).bounds = bounds; }

}  // namespace platform
