#pragma once
// The canvas over a QPainter: a widget, an image or a printer, whatever the painter is open on.
#include <QPainter>

#include "platform/canvas.h"

namespace platform::qt {

QColor toQColor(Color color);
QFont toQFont(const Font& font);

class PainterCanvas : public Canvas {
public:
    // The painter must be active and outlive the canvas; the canvas changes its pen, brush and font.
    explicit PainterCanvas(QPainter& painter) : painter_(painter) {}

    void line(Point from, Point to) override;
    void polyline(std::span<const Point> points) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(const Rect& bounds) override;
    void arc(const Rect& bounds, Point start, Point end) override;
    void textOut(Point topLeft, std::string_view text) override;
    Size textExtent(std::string_view text) override;
    void setPixel(Point at, Color color) override;
    // Raster devices only (images, widgets); a printer or PDF painter ignores it.
    void invertRect(const Rect& bounds) override;

private:
    void usePen();
    void usePenAndBrush();

    QPainter& painter_;
};

}  // namespace platform::qt
