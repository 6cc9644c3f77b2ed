#pragma once
// A canvas that keeps every call as a plain record that tests can inspect: the primitive, its
// points, and the pen, brush, font and pen mode it was drawn with, pixels and inversions
// included. Text is measured by estimateTextExtent, so a recording does not depend on the fonts
// of the machine.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace platform {

struct DrawnPrimitive {
    enum class Kind { Line, Polyline, Polygon, Ellipse, Arc, Text, Pixel, Invert };
    Kind kind = Kind::Line;
    std::vector<Point> points;  // line: from, to; arc: start, end; text: its top-left; pixel: the pixel
    Rect bounds;                // ellipse, arc and inversion; a text's box
    std::string text;
    Pen pen;
    Brush brush;
    Font font;
    PenMode penMode = PenMode::Copy;
    Color color;  // of a pixel
};

class RecordingCanvas : public Canvas {
public:
    const std::vector<DrawnPrimitive>& primitives() const { return primitives_; }
    void clear() { primitives_.clear(); }
    std::size_t count(DrawnPrimitive::Kind kind) const;
    // The texts written, in order.
    std::vector<std::string> texts() const;

    void line(Point from, Point to) override;
    void polyline(std::span<const Point> points) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(const Rect& bounds) override;
    void arc(const Rect& bounds, Point start, Point end) override;
    void textOut(Point topLeft, std::string_view text) override;
    Size textExtent(std::string_view text) override;
    void setPixel(Point at, Color color) override;
    void invertRect(const Rect& bounds) override;

private:
    DrawnPrimitive& add(DrawnPrimitive::Kind kind);
    std::vector<DrawnPrimitive> primitives_;
};

}  // namespace platform
