// Separate fragments packed into one picture.
#include "geometry/layout/fragment_packing.h"

#include <algorithm>

namespace geometry::layout {

// Arranges rectangles so that their common bounding box comes near a wanted height-to-width ratio.
// PackFragmentRects orders them and sets the first two directly; PlaceFragmentRect then adds the
// others one at a time, testing candidate spots with RectOverlapsPlaced. Each step reads the
// positions of all lower indices, so rectangles must be placed in index order.
bool PointInRect(const FragmentRect& rect, float x, float y) {
    return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

// Tries rects[n] at the given spot, y before x, ignoring its stored position. Shared edges count
// as overlap.
bool RectOverlapsPlaced(const std::vector<FragmentRect>& rects, std::size_t n, float y, float x) {
    const FragmentRect& r = rects[n];
    // Whole rectangles, bounds included: a rectangle inside another, or crossing it without a corner
    // inside, overlaps too.
    for (std::size_t k = 0; k < n; ++k) {
        const FragmentRect& p = rects[k];
        if (x <= p.x + p.width && p.x <= x + r.width && y <= p.y + p.height && p.y <= y + r.height) return true;
    }
    return false;
}

void PlaceFragmentRect(std::vector<FragmentRect>& rects, std::size_t n, float ratio) {
    if (n == 0 || n >= rects.size()) return;
    float left = rects[0].x, top = rects[0].y, right = rects[0].x + rects[0].width, bottom = rects[0].y + rects[0].height;
    for (std::size_t k = 1; k < n; ++k) {
        left = std::min(left, rects[k].x);
        top = std::min(top, rects[k].y);
        right = std::max(right, rects[k].x + rects[k].width);
        bottom = std::max(bottom, rects[k].y + rects[k].height);
    }
    FragmentRect& r = rects[n];
    double best = 1'000'000;
    float placeX = 0, placeY = 0;
    // Rates a spot by the proportion of the bounding box grown to take it in; on a tie the earlier
    // spot stays.
    auto score = [&](float x, float y) {
        const double width = std::max(right, x + r.width) - std::min(left, x);
        const double height = std::max(bottom, y + r.height) - std::min(top, y);
        const double proportion = width > 0 ? height / width : 1.0;
        if (std::abs(proportion - ratio) < best) {
            best = std::abs(proportion - ratio);
            placeX = x;
            placeY = y;
        }
    };
    for (std::size_t k = 0; k < n; ++k) {
        const FragmentRect& b = rects[k];
        // The gap of 1 keeps a candidate from touching its neighbour, which would count as
        // overlap.
        for (const auto& [x, y] : {std::pair{b.x + b.width + 1, b.y}, std::pair{b.x, b.y + b.height + 1}}) {
            if (RectOverlapsPlaced(rects, n, y, x)) continue;
            // A spot that leaves the bounding box unchanged wins at once, whatever the ratio.
            if (x >= left && x + r.width <= right && y >= top && y + r.height <= bottom) {
                r.x = x;
                r.y = y;
                return;
            }
            score(x, y);
        }
    }
    score(right, 0);
    score(0, bottom);
    r.x = placeX;
    r.y = placeY;
}

// Reorders the vector, so indices from before the call no longer hold.
void PackFragmentRects(std::vector<FragmentRect>& rects, float ratio) {
    const std::size_t count = rects.size();
    if (count < 2) return;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (rects[j].width > rects[i].width) std::swap(rects[i], rects[j]);
    // The widest stays at 0; the tallest of the rest moves to 1.
    for (std::size_t k = 2; k < count; ++k)
        if (rects[k].height > rects[1].height) std::swap(rects[1], rects[k]);
    FragmentRect& r1 = rects[0];
    FragmentRect& r2 = rects[1];
    auto proportion = [](double height, double width) { return width > 0 ? height / width : 1.0; };
    const double side = proportion(std::max(r1.height, r2.height), r1.width + r2.width);
    const double stacked = proportion(r1.height + r2.height, r1.width);
    // With ratio 1, 10 x 2 and 4 x 3 (width x height) give 3/14 side by side and 5/10 stacked, so
    // they are stacked.
    if (std::abs(side - ratio) >= std::abs(stacked - ratio)) r2.y = r1.height;
    else if (r1.height > r2.height) r2.x = r1.width;
    else r1.x = r2.width;
    for (std::size_t n = 2; n < count; ++n) PlaceFragmentRect(rects, n, ratio);
}

}  // namespace geometry::layout
