#include "platform/qt/emf_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/qt/page_picture.h"
#include "tests/support/pictures.h"

namespace fs = std::filesystem;
using platform::Point;
using platform::qt::testing::inkShare;
using platform::qt::testing::matches;

namespace {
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

TEST(EmfPicture, ARecordedMetafileReadBackShowsTheSameLinesAndTexts) {
    const std::vector<std::byte> emf = schemePicture().toEmf();
    const QByteArray svg = platform::qt::emfToSvg(emf, "scheme.emf");

    EXPECT_EQ(matches(svg, R"(<!\[CDATA\[(.*?)\]\]>)"), (std::vector<std::string>{"C6H6 + Br2", "Бромбензол"}));
    const auto paths = matches(svg, R"(<path d="([^"]*)\")");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0].find("M 20.0000,30.0000 L 200.0000,30.0000"), std::string::npos) << paths[0];
    EXPECT_NE(paths[1].find("M 200.0000,25.0000 L 210.0000,30.0000 L 200.0000,35.0000"), std::string::npos) << paths[1];
    EXPECT_EQ(matches(svg, R"(stroke="(#[0-9A-F]+)\")"), (std::vector<std::string>{"#FF0000", "#0000FF"}));
    EXPECT_EQ(matches(svg, R"(stroke-width="([0-9.]+)\")").front(), "3.0000");

    const auto picture = platform::qt::EmfPicture::fromBytes(emf, "scheme.emf");
    EXPECT_EQ(picture.size(), QSize(240, 120));  // the frame, in pixels
    const QImage image = picture.toImage();
    EXPECT_EQ(image.pixelColor(100, 30), QColor(255, 0, 0));
    EXPECT_GT(inkShare(image.copy(20, 60, 100, 20)), 0.02);  // the text is drawn
}

TEST(EmfPicture, RefusesBytesThatAreNotAWholeMetafile) {
    const std::vector<std::byte> whole = schemePicture().toEmf();
    auto changed = [&](std::size_t at, std::uint8_t value, std::size_t at2 = 0, std::uint8_t value2 = 0) {
        auto bytes = whole;
        bytes[at] = std::byte{value};
        if (at2 != 0) bytes[at2] = std::byte{value2};
        return bytes;
    };
    struct Case { const char* name; std::vector<std::byte> bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"wrong signature", changed(40, 'X')},
        {"not a header first", changed(0, 2)},
        {"first record runs past the end", changed(7, 0x7F)},
        {"a record size not a multiple of four", changed(4, whole[4] == std::byte{0} ? 1 : std::uint8_t(std::to_integer<int>(whole[4]) + 1))},
        {"text after the end record", [&] { auto b = whole; b.push_back(std::byte{0}); return b; }()},
        // The converter reads the header's description and pixel format where the header says,
        // and a description offset without a length up to a NUL, wherever that is.
        {"a description past the header record", changed(60, 20, 64, 100)},
        {"a description offset without a length", changed(64, 108)},
        {"a pixel format past the header record", changed(88, 40, 92, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(platform::qt::emfToSvg(c.bytes, "bad.emf"), platform::EInOutError);
    }
    for (std::size_t n = 0; n < whole.size(); n += 4)
        EXPECT_THROW(platform::qt::emfToSvg(std::span(whole).first(n), "cut.emf"), platform::EInOutError) << "cut at " << n;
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
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    const QImage read = platform::qt::readPagePicture(folder / "J1853720895.jpg");
    EXPECT_EQ(read.size(), page.size());
    EXPECT_LT(read.pixelColor(50, 50).lightness(), 40);
    EXPECT_GT(read.pixelColor(50, 100).lightness(), 215);

    EXPECT_THROW(platform::qt::readPagePicture(folder / "missing.jpg"), platform::EInOutError);
    EXPECT_THROW(platform::qt::writeJpegPicture(page, folder / "no folder" / "x.jpg"), platform::EInOutError);
}

TEST(EmfPicture, ArcsAndFillsAgreeWithThePainterCanvas) {
    platform::Metafile picture({100, 100});
    picture.setPen({platform::kBlack, 3});
    picture.arc({10, 10, 90, 90}, {100, 50}, {0, 50});  // counter-clockwise: the upper half
    picture.setPen({.style = platform::PenStyle::Clear});
    picture.setBrush({{0, 160, 0}});
    picture.rectangle({40, 60, 60, 80});
    const QImage image = platform::qt::EmfPicture::fromBytes(picture.toEmf(), "arc.emf").toImage();
    EXPECT_NE(image.pixelColor(50, 11), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 89), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 70), QColor(0, 160, 0));
}
