/*
 * Checks that pictures survive the way through a file format. Drawings are recorded in a Metafile,
 * turned into EMF bytes and rendered by EmfPicture, then compared with the same drawing made
 * directly by PainterCanvas or with known pixels. Text is compared by its share of ink and the
 * columns it covers, since two renderings need not agree pixel by pixel. Damaged or missing input
 * must raise an error that names the file. One test does the same round trip for JPEG pages.
 */
#include "platform/qt/emf_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/qt/page_picture.h"
#include "platform/qt/painter_canvas.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using platform::Point;
using platform::qt::testing::inkShare;

namespace {
// Later tests rely on these positions: the red line passes through (100, 30), and the two labels
// start at heights 60 and 90, far enough apart to be cut out separately.
platform::Metafile schemePicture() {
    platform::Metafile picture({240, 120});
    picture.setPen({{255, 0, 0}, 3});
    picture.line({20, 30}, {200, 30});
    picture.setPen({{0, 0, 255}, 1});
    const std::array<Point, 3> arrowHead{Point{200, 25}, Point{210, 30}, Point{200, 35}};
    picture.polyline(arrowHead);
    picture.setFont({.name = "DejaVu Sans", .size = 12, .color = {0, 0, 0}});
    picture.textOut({20, 60}, "C6H6 + Br2");
    picture.textOut({20, 90}, "Бромбензол");
    return picture;
}

}  // namespace

TEST(EmfPicture, ARecordedMetafileShowsAsThePainterCanvasDrawsIt) {
    const platform::Metafile recorded = schemePicture();
    const auto picture = platform::qt::EmfPicture::fromBytes(recorded.toEmf(), "scheme.emf");
    EXPECT_EQ(picture.size(), QSize(240, 120));  // the frame, in pixels
    const QImage image = picture.toImage();
    EXPECT_EQ(image.pixelColor(100, 30), QColor(255, 0, 0));
    EXPECT_GT(inkShare(image.copy(20, 60, 100, 20)), 0.02);  // the text is drawn

    QImage direct(240, 120, QImage::Format_ARGB32);
    direct.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::Antialiasing);
        platform::qt::PainterCanvas canvas(painter);
        recorded.play(canvas);
    }
    // The tolerance is a tenth of the direct drawing's own ink, so it follows the amount drawn.
    EXPECT_NEAR(inkShare(image), inkShare(direct), 0.1 * inkShare(direct));
    // Each line of text covers the same stretch as on the screen.
    for (const int top : {60, 90}) {
        const QImage played = image.copy(0, top, 240, 20), drawn = direct.copy(0, top, 240, 20);
        EXPECT_NEAR(inkShare(played), inkShare(drawn), 0.15 * inkShare(drawn)) << top;
    }
}

// The columns from the first to the last that hold a dark pixel.
std::pair<int, int> darkColumns(const QImage& image) {
    // The starting values are out of range on purpose: an image without a dark pixel returns its
    // width and -1, which cannot pass for a real stretch.
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).lightness() < 128) {
                first = std::min(first, x), last = std::max(last, x);
                break;
            }
    return {first, last};
}

// Labels recorded with the screen's font keep the screen's spacing in the metafile: the same
// stretch of the picture as the text drawn directly.
TEST(EmfPicture, LabelsKeepTheSpacingOfTheScreenFont) {
    // Nothing is drawn on this one-pixel image; it only gives the painter a device on which to
    // measure text.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measuring(&scratch);
    platform::qt::PainterCanvas measurer(measuring);
    const platform::Font font{.name = "DejaVu Sans", .pixelSize = 20};
    for (const char* label : {"CH3", "H3C", "COOH", "Бромбензол"}) {
        SCOPED_TRACE(label);
        platform::Metafile recorded({240, 40});
        // Has to be set before textOut, as the label is measured while it is recorded. It is taken
        // away again once the text is in.
        recorded.setMeasuringCanvas(&measurer);
        recorded.setFont(font);
        recorded.textOut({10, 5}, label);
        recorded.setMeasuringCanvas(nullptr);
        const QImage played = platform::qt::EmfPicture::fromBytes(recorded.toEmf(), "label.emf").toImage();

        QImage direct(240, 40, QImage::Format_ARGB32);
        direct.fill(Qt::white);
        {
            QPainter painter(&direct);
            platform::qt::PainterCanvas canvas(painter);
            canvas.setFont(font);
            canvas.textOut({10, 5}, label);
        }
        const auto [playedFirst, playedLast] = darkColumns(played);
        const auto [directFirst, directLast] = darkColumns(direct);
        EXPECT_NEAR(playedFirst, directFirst, 1);
        EXPECT_NEAR(playedLast, directLast, 1);
    }
}

TEST(EmfPicture, ADamagedMetafileIsRefusedByName) {
    const std::vector<std::byte> whole = schemePicture().toEmf();
    // Tries every shorter length in steps of four bytes, beginning with no data at all. The full
    // length is left out because it is valid.
    for (std::size_t n = 0; n < whole.size(); n += 4) {
        try {
            platform::qt::EmfPicture::fromBytes(std::span(whole).first(n), "cut.emf");
            ADD_FAILURE() << "accepted a cut at " << n;
        } catch (const platform::EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("cut.emf"), std::string::npos) << e.what();
        }
    }
}

TEST(EmfPicture, AMissingFileIsReportedByName) {
    try {
        platform::qt::EmfPicture::fromFile("/nonexistent/REACT/7.emf");
        ADD_FAILURE() << "accepted";
    } catch (const platform::EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("7.emf"), std::string::npos) << e.what();
    }
}

TEST(PagePicture, AJpegWrittenWholeReadsBack) {
    const fs::path folder = fs::temp_directory_path() / "page_picture_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    QImage page(120, 160, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 110; ++x) page.setPixelColor(x, y, Qt::black);
    platform::qt::writeJpegPicture(page, folder / "J1853720895.jpg");
    // A single entry means that writing left no temporary file beside the picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const QImage read = platform::qt::readPagePicture(folder / "J1853720895.jpg");
    EXPECT_EQ(read.size(), page.size());
    // JPEG is lossy, so the black bar and the white page are tested by brightness limits instead
    // of exact colours.
    EXPECT_LT(read.pixelColor(50, 50).lightness(), 40);
    EXPECT_GT(read.pixelColor(50, 100).lightness(), 215);

    EXPECT_THROW(platform::qt::readPagePicture(folder / "missing.jpg"), platform::EInOutError);
    // The subfolder was never created, so writing must fail instead of creating it.
    EXPECT_THROW(platform::qt::writeJpegPicture(page, folder / "no folder" / "x.jpg"), platform::EInOutError);
}

TEST(EmfPicture, ArcsAndFillsAgreeWithThePainterCanvas) {
    platform::Metafile picture({100, 100});
    picture.setPen({platform::kBlack, 3});
    // The box gives a circle around (50, 50) with radius 40. Its top at y = 10 is covered by the
    // 3-pixel pen, so (50, 11) is inked, while (50, 89) at the bottom stays white because only the
    // upper half is drawn.
    picture.arc({10, 10, 90, 90}, {100, 50}, {0, 50});  // counter-clockwise: the upper half
    // Without an outline the rectangle shows only its fill, which is probed at its middle, (50,
    // 70).
    picture.setPen({.style = platform::PenStyle::Clear});
    picture.setBrush({{0, 160, 0}});
    picture.rectangle({40, 60, 60, 80});
    const QImage image = platform::qt::EmfPicture::fromBytes(picture.toEmf(), "arc.emf").toImage();
    EXPECT_NE(image.pixelColor(50, 11), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 89), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 70), QColor(0, 160, 0));
}
