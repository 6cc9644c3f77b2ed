#pragma once
// A recorded picture: drawing on a Metafile stores the calls, with the pen, brush and font of
// each, and play() repeats them on any canvas (screen, image, printer, another metafile).
// Saved, it is an Enhanced Metafile (.emf) whose frame is the recorded units at their size.
#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/canvas.h"
#include "platform/picture_units.h"

namespace platform {

namespace records {
struct Line {
    Pen pen;
    Point from, to;
};
struct Polyline {
    Pen pen;
    std::vector<Point> points;
};
struct Polygon {
    Pen pen;
    Brush brush;
    std::vector<Point> points;
};
struct Ellipse {
    Pen pen;
    Brush brush;
    Rect bounds;
};
struct Arc {
    Pen pen;
    Rect bounds;
    Point start, end;
};
// extent and the advance of each character as measured when recorded
struct Text {
    Font font;
    Point topLeft;
    std::string text;
    Size extent;
    std::vector<int> advances;
};
}  // namespace records

using MetafileRecord =
    std::variant<records::Line, records::Polyline, records::Polygon, records::Ellipse, records::Arc, records::Text>;

class Metafile : public Canvas {
public:
    static constexpr int kScreenUnitsPerInch = static_cast<int>(kScreenPixelsPerInch);
    // frame: the picture's size in its units; an empty frame stands for the bounds of what is
    // drawn. unitsPerInch: pixels of the screen (96), or finer units (254 for print-quality pictures).
    explicit Metafile(Size frame = {}, int unitsPerInch = kScreenUnitsPerInch)
        : frame_(frame), unitsPerInch_(unitsPerInch > 0 ? unitsPerInch : kScreenUnitsPerInch) {}

    int unitsPerInch() const { return unitsPerInch_; }
    Size frame() const { return frame_; }
    void setFrame(Size frame) { frame_ = frame; }
    // The frame, or when it is empty the right-bottom corner of everything drawn (pictures start at 0, 0).
    Size extent() const;
    // Text is measured by measurer while it is set (it must outlive the recording); without one
    // by estimateTextExtent.
    void setMeasuringCanvas(Canvas* measurer) { measurer_ = measurer; }

    const std::vector<MetafileRecord>& records() const { return records_; }
    bool empty() const { return records_.empty(); }
    void clear() { records_.clear(); }

    // Draws every record on target, shifted by offset; target's pen, brush and font are those
    // of the last record afterwards.
    void play(Canvas& target, Point offset = {}) const;

    // The picture as Enhanced Metafile bytes (emf_writer.cpp); raises EInOutError when the
    // writer fails.
    std::vector<std::byte> toEmf() const;
    // Written whole or not at all.
    void saveAsEmf(const std::filesystem::path& path) const;

    void line(Point from, Point to) override;
    void polyline(std::span<const Point> points) override;
    void polygon(std::span<const Point> points) override;
    void ellipse(const Rect& bounds) override;
    void arc(const Rect& bounds, Point start, Point end) override;
    void textOut(Point topLeft, std::string_view text) override;
    Size textExtent(std::string_view text) override;

private:
    Size frame_;
    int unitsPerInch_;
    Canvas* measurer_ = nullptr;
    std::vector<MetafileRecord> records_;
};

}  // namespace platform
