// Fragments packed into one picture.
#include "geometry/layout/fragment_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace geometry::layout {
namespace {

// Packs rectangles with PackFragmentRects and checks the positions it writes back into them, then
// asks RectOverlapsPlaced directly about one candidate position. Expectations are on relative
// placement, so the packing may start anywhere.
TEST(PackFragmentRects, PutsTwoEqualSquaresSideBySide) {
    std::vector<FragmentRect> rects{{1, 10, 10}, {2, 10, 10}};
    PackFragmentRects(rects, 2.0f / 3);
    EXPECT_EQ(rects[0].y, rects[1].y);
    // The absolute difference accepts either order; exactly one width means the squares touch
    // without a gap.
    EXPECT_EQ(std::abs(rects[1].x - rects[0].x), 10);
}

TEST(PackFragmentRects, PlacesManyFragmentsWithoutOverlap) {
    std::vector<FragmentRect> rects;
    const float sizes[][2] = {{12, 3}, {2, 9}, {5, 5}, {7, 2}, {1, 1}, {3, 8}, {9, 4}, {4, 4}, {6, 1}, {2, 2}};
    for (int i = 0; i < 10; ++i) rects.push_back({i + 1, sizes[i][0], sizes[i][1]});
    PackFragmentRects(rects, 2.0f / 3);
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const FragmentRect& a = rects[i];
            const FragmentRect& b = rects[j];
            // Separation along one axis is enough, and <= lets rectangles share an edge.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << "fragments " << a.firstAtom << " and " << b.firstAtom;
        }
}

TEST(RectOverlapsPlaced, SeesACrossingWithoutACornerInside) {
    // A wide flat rectangle placed; a tall thin candidate through its middle, between the points a
    // sampled border would test.
    std::vector<FragmentRect> rects{{1, 100, 2, 0, 0}, {2, 1, 20}};
    // The offset down comes before the one across: the candidate spans y -9 to 11 and x 54.5 to
    // 55.5, crossing the placed 0 to 2 band.
    EXPECT_TRUE(RectOverlapsPlaced(rects, 1, -9, 54.5f));
    // From y 3 it starts beyond the placed edge at 2.
    EXPECT_FALSE(RectOverlapsPlaced(rects, 1, 3, 54.5f));
}

}  // namespace
}  // namespace geometry::layout
