#pragma once
// Separate fragments packed into one picture: each fragment's bounding rectangle placed beside or
// above the others.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace geometry::layout {

// The bounding rectangle of one fragment; x and y are its lower-left corner, set by the packing.
struct FragmentRect {
    std::int32_t firstAtom = 0;
    float width = 0, height = 0;
    float y = 0, x = 0;
};

// Places the rectangles (widest first) so that the picture's height over width comes near ratio.
void PackFragmentRects(std::vector<FragmentRect>& rects, float ratio);
// Places rects[n] (0-based) beside or above those before it, inside their bounding box when it can.
void PlaceFragmentRect(std::vector<FragmentRect>& rects, std::size_t n, float ratio);
// Whether rects[n] at (x, y) would overlap (or touch) one of the rectangles before it.
bool RectOverlapsPlaced(const std::vector<FragmentRect>& rects, std::size_t n, float y, float x);
// Whether the point lies in the rectangle, bounds included.
bool PointInRect(const FragmentRect& rect, float x, float y);

}  // namespace geometry::layout
