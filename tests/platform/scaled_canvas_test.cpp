/*
 * Draws through a ScaledCanvas into a RecordingCanvas and compares what arrives there, so scaling
 * is checked without a real screen. One test plays a metafile through the scaler; the other
 * measures the same text on both canvases.
 */
#include "platform/scaled_canvas.h"

#include <gtest/gtest.h>

#include "platform/metafile.h"
#include "platform/recording_canvas.h"

namespace platform {
namespace {

using Kind = DrawnPrimitive::Kind;

// A picture of 254 units an inch shown at 96 pixels an inch.
constexpr double kScreen = 96.0 / 254.0;

// At 96 / 254 a length of 254 becomes 96 and 127 becomes 48. A pen of 13 gives 4.91 and is drawn 5
// wide, and a font of 42 gives 15.87 and becomes 16.
TEST(ScaledCanvas, PointsAndFontsScaleAndPensKeepAWholePixel) {
    Metafile picture;
    picture.setPen({kBlack, 1, PenStyle::Solid});
    picture.line({0, 0}, {254, 127});
    picture.setPen({kBlack, 13, PenStyle::Dash});
    picture.ellipse({254, 254, 508, 381});
    picture.setFont(Font{.name = "Arial", .pixelSize = 42});
    picture.textOut({127, 254}, "OH");

    RecordingCanvas screen;
    ScaledCanvas scaled(screen, kScreen);
    picture.play(scaled);
    const auto& drawn = screen.primitives();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, Kind::Line);
    EXPECT_EQ(drawn[0].points, (std::vector<Point>{{0, 0}, {96, 48}}));
    EXPECT_EQ(drawn[0].pen.width, 1);  // a third of a pixel would be drawn as grey, or not at all
    EXPECT_EQ(drawn[1].bounds, (Rect{96, 96, 192, 144}));
    EXPECT_EQ(drawn[1].pen.width, 5);
    EXPECT_EQ(drawn[1].pen.style, PenStyle::Dash);
    EXPECT_EQ(drawn[2].points, (std::vector<Point>{{48, 96}}));
    EXPECT_EQ(drawn[2].font.pixelSize, 16);
}

TEST(ScaledCanvas, TextIsMeasuredInTheUnitsDrawn) {
    RecordingCanvas screen;
    ScaledCanvas scaled(screen, 0.5);
    // Size 40 at scale 0.5 is the size 20 set on the screen below, so both calls measure the same
    // font; the scaled answer is converted back to drawing units, hence twice the pixels.
    scaled.setFont(Font{.name = "Arial", .pixelSize = 40});
    screen.setFont(Font{.name = "Arial", .pixelSize = 20});
    const Size onScreen = screen.textExtent("Cl");
    const Size measured = scaled.textExtent("Cl");
    EXPECT_EQ(measured.width, 2 * onScreen.width);
    EXPECT_EQ(measured.height, 2 * onScreen.height);
}

}  // namespace
}  // namespace platform
