/*
 * Records drawing calls as a list of variants, to be measured or replayed later. Each drawing
 * method appends one record with its own copy of the pen, brush or font in force, so later changes
 * of the canvas state leave it untouched. extent and play walk the list in recording order, the
 * first to find how far the picture reaches, the second to draw it shifted. Text is measured while
 * it is recorded, so a measuring canvas counts only for textOut calls made after it is set.
 */
#include "platform/metafile.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace platform {

namespace {
Point shifted(Point p, Point offset) { return {p.x + offset.x, p.y + offset.y}; }
Rect shifted(const Rect& r, Point offset) {
    return {r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y};
}
std::vector<Point> shifted(const std::vector<Point>& points, Point offset) {
    std::vector<Point> result;
    result.reserve(points.size());
    for (Point p : points) result.push_back(shifted(p, offset));
    return result;
}

// The right-bottom corner reached by the records, pen widths included.
struct FarCorner {
    Size corner;
    void reach(int x, int y) {
        corner.width = std::max(corner.width, x);
        corner.height = std::max(corner.height, y);
    }
    // Half the pen width, rounded up, is added because a stroke straddles its path: width 3 adds
    // 2, width 1 adds 1.
    void reach(Point p, const Pen& pen) { reach(p.x + (pen.width + 1) / 2, p.y + (pen.width + 1) / 2); }
    void operator()(const records::Line& r) {
        reach(r.from, r.pen);
        reach(r.to, r.pen);
    }
    void operator()(const records::Polyline& r) {
        for (Point p : r.points) reach(p, r.pen);
    }
    void operator()(const records::Polygon& r) {
        for (Point p : r.points) reach(p, r.pen);
    }
    void operator()(const records::Ellipse& r) {
        // The edges may come in either order, so the larger of each pair is the far side.
        reach({std::max(r.bounds.left, r.bounds.right), std::max(r.bounds.top, r.bounds.bottom)}, r.pen);
    }
    // Counts the whole bounding box, even where the arc covers only part of it.
    void operator()(const records::Arc& r) {
        reach({std::max(r.bounds.left, r.bounds.right), std::max(r.bounds.top, r.bounds.bottom)}, r.pen);
    }
    // Uses the size stored at recording, so no canvas is needed here.
    void operator()(const records::Text& r) { reach(r.topLeft.x + r.extent.width, r.topLeft.y + r.extent.height); }
};
}  // namespace

Size Metafile::extent() const {
    // Both sides must be positive: a frame of 200 by 0 counts as empty and the records decide.
    if (frame_.width > 0 && frame_.height > 0) return frame_;
    FarCorner far;
    for (const MetafileRecord& record : records_) std::visit(far, record);
    return far.corner;
}

void Metafile::play(Canvas& target, Point offset) const {
    for (const MetafileRecord& record : records_) {
        std::visit(
            [&](const auto& r) {
                using R = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<R, records::Line>) {
                    target.setPen(r.pen);
                    target.line(shifted(r.from, offset), shifted(r.to, offset));
                } else if constexpr (std::is_same_v<R, records::Polyline>) {
                    target.setPen(r.pen);
                    target.polyline(shifted(r.points, offset));
                } else if constexpr (std::is_same_v<R, records::Polygon>) {
                    target.setPen(r.pen);
                    target.setBrush(r.brush);
                    target.polygon(shifted(r.points, offset));
                } else if constexpr (std::is_same_v<R, records::Ellipse>) {
                    target.setPen(r.pen);
                    target.setBrush(r.brush);
                    target.ellipse(shifted(r.bounds, offset));
                } else if constexpr (std::is_same_v<R, records::Arc>) {
                    target.setPen(r.pen);
                    target.arc(shifted(r.bounds, offset), shifted(r.start, offset), shifted(r.end, offset));
                } else {
                    // What remains is Text; a record type added to the variant would land here
                    // until it gets a branch of its own.
                    target.setFont(r.font);
                    target.textOut(shifted(r.topLeft, offset), r.text);
                }
            },
            record);
    }
}

void Metafile::line(Point from, Point to) { records_.emplace_back(records::Line{pen(), from, to}); }

// The points are copied, so the caller's buffer may go once the call returns.
void Metafile::polyline(std::span<const Point> points) {
    records_.emplace_back(records::Polyline{pen(), {points.begin(), points.end()}});
}

void Metafile::polygon(std::span<const Point> points) {
    records_.emplace_back(records::Polygon{pen(), brush(), {points.begin(), points.end()}});
}

void Metafile::ellipse(const Rect& bounds) { records_.emplace_back(records::Ellipse{pen(), brush(), bounds}); }

void Metafile::arc(const Rect& bounds, Point start, Point end) { records_.emplace_back(records::Arc{pen(), bounds, start, end}); }

void Metafile::textOut(Point topLeft, std::string_view text) {
    // Each character's advance is what it adds to the measured width of the text before it, so
    // the advances add up to the width of the whole text, kerning included.
    std::vector<int> advances;
    // If "A" measures 7 and "AV" 12, the advances are 7 and 5. There is one per decoded character,
    // not per byte, and none for an empty text, which is still recorded.
    int before = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        at += decodeUtf8(text, at, c);
        const int width = textExtent(text.substr(0, at)).width;
        advances.push_back(width - before);
        before = width;
    }
    records_.emplace_back(records::Text{font(), topLeft, std::string(text), textExtent(text), std::move(advances)});
}

Size Metafile::textExtent(std::string_view text) {
    if (measurer_ == nullptr) return estimateTextExtent(font(), text);
    // The measurer keeps a font of its own, so this one is set before each measurement, and it
    // stays set afterwards.
    measurer_->setFont(font());
    return measurer_->textExtent(text);
}

}  // namespace platform
