/*
 * Tests Metafile, a canvas that records drawing calls and can replay them, measure text, report
 * its extent and save itself as an enhanced metafile. drawSample() draws the same picture on
 * whatever canvas it is given, and TranscriptCanvas turns calls into strings, so direct drawing
 * and replay can be compared as lists. The saved form is checked by reading header fields back
 * from the bytes, without a player.
 */
#include "platform/metafile.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace fs = std::filesystem;
using platform::Metafile;
using platform::Point;

namespace {
// A canvas that writes down what it is asked to draw, one line of text per call.
class TranscriptCanvas : public platform::Canvas {
public:
    std::vector<std::string> calls;
    // Drawing calls do not carry their pen, so it is read from the canvas state at the moment of
    // the call. A replay that sets the pen too late or not at all thus gives a different string.
    void line(Point a, Point b) override { calls.push_back("line " + at(a) + " " + at(b) + penText()); }
    void polyline(std::span<const Point> ps) override { calls.push_back("polyline " + all(ps) + penText()); }
    void polygon(std::span<const Point> ps) override {
        calls.push_back("polygon " + all(ps) + penText() + " brush " + std::to_string(brush().color.green));
    }
    void ellipse(const platform::Rect& r) override {
        calls.push_back("ellipse " + at({r.left, r.top}) + " " + at({r.right, r.bottom}));
    }
    void arc(const platform::Rect& r, Point s, Point e) override { calls.push_back("arc " + at(s) + " " + at(e)); }
    void textOut(Point p, std::string_view text) override {
        calls.push_back("text " + at(p) + " " + std::string(text) + " " + font().name + (font().bold ? " bold" : ""));
    }
    // A made-up measure of 7 by byte and 13 high, easy to recognise in a result: "Br2" is 21 wide.
    platform::Size textExtent(std::string_view text) override { return {static_cast<int>(text.size()) * 7, 13}; }

private:
    static std::string at(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    static std::string all(std::span<const Point> ps) {
        std::string s;
        for (Point p : ps) s += at(p) + ";";
        return s;
    }
    std::string penText() const { return " pen " + std::to_string(pen().width) + "/" + std::to_string(pen().color.red); }
};

// Changes pen, brush and font between the calls, so that a replay has to restore each state in its
// place. The two lineTo() calls arrive as separate lines, the second from where the first ended,
// which makes four calls in all.
void drawSample(platform::Canvas& canvas) {
    canvas.setPen({{200, 0, 0}, 3});
    canvas.moveTo({10, 10});
    canvas.lineTo({50, 10});
    canvas.lineTo({50, 40});
    canvas.setPen({});
    canvas.setBrush({{0, 128, 0}});
    const std::array<Point, 3> triangle{Point{60, 60}, Point{90, 60}, Point{75, 80}};
    canvas.polygon(triangle);
    canvas.setFont({.name = "DejaVu Sans", .size = 12, .bold = true});
    canvas.textOut({5, 70}, "C6H5Br");
}

fs::path freshFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / ("metafile_test_" + std::string(name));
    // Removes what an earlier run left behind, because one test counts the files in its folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}
}  // namespace

TEST(Metafile, PlaysBackWhatWasDrawnWithEachCallsPenBrushAndFont) {
    Metafile recorded;
    drawSample(recorded);
    TranscriptCanvas direct, replayed;
    drawSample(direct);
    recorded.play(replayed);
    EXPECT_EQ(replayed.calls, direct.calls);
    // An assertion, since the lines below index into the list. It also rules out that both lists
    // are equal because they are empty.
    ASSERT_EQ(replayed.calls.size(), 4u);
    EXPECT_EQ(replayed.calls[1], "line 50,10 50,40 pen 3/200");

    TranscriptCanvas moved;
    // The second argument shifts the whole replay: 10,10 becomes 110,1010 and the text at 5,70
    // goes to 105,1070.
    recorded.play(moved, {100, 1000});
    EXPECT_EQ(moved.calls[0], "line 110,1010 150,1010 pen 3/200");
    EXPECT_EQ(moved.calls[3], "text 105,1070 C6H5Br DejaVu Sans bold");
}

TEST(Metafile, TextIsMeasuredByTheMeasuringCanvasOrElseEstimated) {
    Metafile recorded;
    recorded.setFont({.size = 10});
    // With no measuring canvas set, the size is an estimate. The checks therefore compare sizes
    // with each other and fix no exact number.
    const platform::Size estimated = recorded.textExtent("Br2");
    EXPECT_GT(estimated.width, 0);
    EXPECT_LT(recorded.textExtent("Br").width, estimated.width);
    recorded.setFont({.size = 20});
    EXPECT_GT(recorded.textExtent("Br2").width, estimated.width);  // a bigger font is wider
    EXPECT_GT(recorded.textExtent("Br2").height, estimated.height);

    TranscriptCanvas measurer;
    recorded.setMeasuringCanvas(&measurer);
    EXPECT_EQ(recorded.textExtent("Br2"), (platform::Size{21, 13}));
    // The recorder has to hand its own font over before asking, or the width would belong to
    // whatever font the measurer had.
    EXPECT_EQ(measurer.font().size, 20);  // measured in the recorder's font
}

TEST(Metafile, ExtentIsTheFrameOrTheFarCornerOfTheDrawing) {
    Metafile recorded;
    EXPECT_EQ(recorded.extent(), (platform::Size{0, 0}));
    recorded.setPen({platform::kBlack, 4});
    recorded.line({0, 0}, {100, 30});
    recorded.setFont({.size = 9});
    recorded.textOut({90, 40}, "HBr");
    const platform::Size far = recorded.extent();
    // The line reaches to 100 plus half its pen width, 4 / 2, which is 102; the text reaches from
    // 90 by its measured width. Whichever goes further right decides.
    EXPECT_EQ(far.width, std::max(102, 90 + recorded.textExtent("HBr").width));
    EXPECT_EQ(far.height, 40 + recorded.textExtent("HBr").height);
    // Once a frame is set it replaces the drawing's corner, even where it is larger than the
    // drawing.
    recorded.setFrame({300, 200});
    EXPECT_EQ(recorded.extent(), (platform::Size{300, 200}));
}

// The header frame, in hundredths of a millimetre, is the picture's size in its own units.
TEST(Metafile, TheSavedFrameIsThePictureInItsUnits) {
    struct Case {
        platform::Size size;
        int unitsPerInch;
        std::int32_t width, height;
    };
    // The frame is size / units per inch * 2540: 127 units at 254 an inch are half an inch, 1270,
    // and 762 are three inches, 7620.
    const Case cases[] = {
        {{254, 127}, 254, 2540, 1270},  // a tenth of a millimetre a unit
        {{96, 48}, 96, 2540, 1270},     // screen pixels
        {{762, 508}, 254, 7620, 5080},
    };
    for (const Case& c : cases) {
        Metafile recorded(c.size, c.unitsPerInch);
        recorded.line({0, 0}, {10, 10});
        const std::vector<std::byte> bytes = recorded.toEmf();
        platform::MemoryStream stream(bytes);
        platform::ByteReader in(stream, "frame.emf");
        // Steps over type, length and the four bounds fields, 4 + 4 + 16 bytes, to reach the
        // frame.
        in.skip(24);
        EXPECT_EQ(in.i32(), 0);
        EXPECT_EQ(in.i32(), 0);
        EXPECT_EQ(in.i32(), c.width) << c.unitsPerInch;
        EXPECT_EQ(in.i32(), c.height) << c.unitsPerInch;
    }
}

TEST(Metafile, SavesAnEnhancedMetafileWholeOrNotAtAll) {
    const fs::path folder = freshFolder("save");
    Metafile recorded({120, 90});
    drawSample(recorded);
    const fs::path target = folder / "1.emf";
    recorded.saveAsEmf(target);
    std::ifstream in(target, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The header is at least 88 bytes. Stopping here keeps substr() below from starting past the
    // end of a short file.
    ASSERT_GE(bytes.size(), 88u);
    EXPECT_EQ(bytes[0], 1);                                                                 // the header record comes first
    EXPECT_EQ(bytes.substr(40, 4), " EMF");                                                 // and carries the signature
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

    // A failed save must throw and must not create the folder it lacked.
    EXPECT_THROW(recorded.saveAsEmf(folder / "missing folder" / "2.emf"), platform::EInOutError);
    EXPECT_FALSE(fs::exists(folder / "missing folder"));
}
