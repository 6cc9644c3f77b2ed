#pragma once
// A canvas that draws onto another at a scale: a picture recorded in fine units (a metafile of
// 254 units an inch) is shown on a screen of 96 pixels an inch with whole-pixel lines. Points,
// boxes and font heights are scaled and rounded; a pen keeps at least one pixel, so lines never
// thin out to grey.
#include <vector>

#include "platform/canvas.h"

namespace platform {

class ScaledCanvas : public Canvas {
public:
    // factor: target units per unit drawn here; target must outlive this canvas.
    ScaledCanvas(Canvas& target, double factor) : target_(target), factor_(factor) {}

    void line(Point from, Point to) override;
    void polyline(std::span<const Point> points) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(const Rect& bounds) override;
    void arc(const Rect& bounds, Point start, Point end) override;
    void textOut(Point topLeft, std::string_view text) override;
    // In the units drawn here.
    Size textExtent(std::string_view text) override;
    void setPixel(Point at, Color color) override;
    void invertRect(const Rect& bounds) override;

private:
    int scaled(int value) const;
    Point scaled(Point point) const;
    Rect scaled(const Rect& bounds) const;
    std::vector<Point> scaled(std::span<const Point> points) const;
    void passPen();
    void passFont();

    Canvas& target_;
    double factor_;
};

}  // namespace platform
