/*
 * Tests the canvas that draws through a QPainter by painting on small images in memory and looking
 * at single pixels or comparing whole images. Arc direction, filling, text measuring, metafile
 * replay and the NotXor pen mode each get their own picture.
 */
#include "platform/qt/painter_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <array>

#include "platform/metafile.h"

using platform::Point;
using platform::qt::PainterCanvas;

namespace {
QImage blankImage(int width = 100, int height = 100) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
bool isInk(const QImage& image, int x, int y) { return image.pixelColor(x, y) != QColor(Qt::white); }
}  // namespace

TEST(PainterCanvas, ArcsRunCounterClockwiseFromStartToEnd) {
    // From the right end to the left end of a circle: the upper half only.
    QImage image = blankImage();
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        canvas.setPen({platform::kBlack, 3});
        canvas.arc({10, 10, 90, 90}, {100, 50}, {0, 50});
    }
    // The circle's centre is 50,50, so its top is near y = 10 and its bottom near y = 90. The pen
    // of width 3 leaves the probes a pixel of tolerance.
    EXPECT_TRUE(isInk(image, 50, 10));
    EXPECT_FALSE(isInk(image, 50, 89));

    QImage reversed = blankImage();
    {
        QPainter painter(&reversed);
        PainterCanvas canvas(painter);
        canvas.setPen({platform::kBlack, 3});
        canvas.arc({10, 10, 90, 90}, {0, 50}, {100, 50});
    }
    EXPECT_FALSE(isInk(reversed, 50, 11));
    EXPECT_TRUE(isInk(reversed, 50, 89));
}

TEST(PainterCanvas, FillsWithTheBrushAndMeasuresTextInItsFont) {
    QImage image = blankImage();
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    canvas.setPen({.style = platform::PenStyle::Clear});
    canvas.setBrush({{0, 160, 0}});
    canvas.rectangle({10, 10, 40, 40});
    EXPECT_EQ(image.pixelColor(25, 25), QColor(0, 160, 0));

    canvas.setFont({.name = "DejaVu Sans", .size = 10});
    const platform::Size small = canvas.textExtent("C6H5Br");
    canvas.setFont({.name = "DejaVu Sans", .size = 20});
    const platform::Size large = canvas.textExtent("C6H5Br");
    EXPECT_GT(small.width, 20);
    // Doubling the font size should about double the width. Asking for only one and a half times
    // leaves room for rounding and hinting in the font.
    EXPECT_GT(large.width, small.width * 3 / 2);
    EXPECT_GT(large.height, small.height);
    EXPECT_GT(canvas.textExtent("C6H5Br + Br2").width, large.width);
}

TEST(PainterCanvas, AMetafilePlayedOnItLooksLikeDrawingDirectly) {
    auto draw = [](platform::Canvas& canvas) {
        canvas.setPen({{0, 0, 200}, 2});
        canvas.line({5, 5}, {95, 5});
        canvas.setBrush({{200, 0, 0}});
        canvas.ellipse({20, 20, 80, 80});
        canvas.setFont({.name = "DejaVu Sans", .size = 9});
        canvas.textOut({5, 85}, "HBr");
    };
    QImage direct = blankImage(), replayed = blankImage();
    {
        QPainter painter(&direct);
        PainterCanvas canvas(painter);
        draw(canvas);
    }
    platform::Metafile recorded;
    {
        QPainter painter(&replayed);
        PainterCanvas canvas(painter);
        // Recorder and direct drawing measure text with the same kind of canvas. Nothing reaches
        // the image until play().
        recorded.setMeasuringCanvas(&canvas);
        draw(recorded);
        recorded.play(canvas);
    }
    EXPECT_EQ(direct, replayed);
    // Two blank images would be equal too, so the middle of the ellipse shows that something was
    // painted.
    EXPECT_EQ(replayed.pixelColor(50, 50), QColor(200, 0, 0));
}

TEST(PainterCanvas, NotXorStrokesDrawnTwiceLeaveThePictureAsItWas) {
    QImage image = blankImage();
    // A coloured pixel on the top of the arc, so that restoring is tested on more than white.
    image.setPixelColor(50, 10, QColor(0, 120, 0));
    const QImage before = image;
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    canvas.setPen({platform::kBlack, 1});
    // The mode stores not (pen xor pixel). With a black pen that inverts the pixel: 0,120,0 turns
    // into 255,135,255, and a second stroke turns it back. Where strokes cross, a pixel flips
    // twice in one pass, which cancels as well.
    canvas.setPenMode(platform::PenMode::NotXor);
    const std::array<Point, 3> zigzag{Point{10, 90}, Point{50, 60}, Point{90, 90}};
    auto strokes = [&] {
        canvas.line({5, 50}, {95, 50});
        canvas.polyline(zigzag);
        canvas.arc({10, 10, 90, 90}, {100, 50}, {0, 50});
    };
    strokes();
    // Makes sure that the strokes were visible, or the comparison after the second pass would
    // prove nothing.
    EXPECT_NE(image, before);
    strokes();
    EXPECT_EQ(image, before);
}
