/*
 * Tests the enhanced-metafile player from two sides: a picture written by Metafile::toEmf() and
 * bytes put together by EmfBuilder go through EmfPlayer::read(), are played onto a
 * RecordingCanvas, and the recorded primitives are compared. played() makes that trip for built
 * bytes, and shown() turns a primitive into one line of text, so that a case can state its result
 * as a string. The builder's header makes one device unit one target pixel, so expected
 * coordinates can be worked out from the record fields alone. Damaged bytes have to be refused by
 * read() itself, before anything is played.
 */
#include "platform/emf_player.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/recording_canvas.h"
#include "platform/stream.h"

using platform::DrawnPrimitive;
using platform::EmfPlayer;
using platform::Point;
using Kind = platform::DrawnPrimitive::Kind;

namespace {

// Metafile bytes made by hand, record by record, for what our own writer never writes.
class EmfBuilder {
public:
    // frame in hundredths of a millimetre; the reference device has 4 pixels a millimetre.
    explicit EmfBuilder(int frameWidth = 2500, int frameHeight = 2500) : frameWidth_(frameWidth), frameHeight_(frameHeight) {}

    // A record is its type, its whole length in bytes and its fields of 32 bits: {90, 20} gives 8
    // + 4 * 2 = 16. The length follows from the fields given, so a case that wants a record cut
    // short simply leaves fields out.
    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::int32_t> fields) {
        out_.u32(type);
        out_.u32(static_cast<std::uint32_t>(8 + 4 * fields.size()));
        for (std::int32_t f : fields) out_.i32(f);
        return *this;
    }
    // A text of one-byte characters (or of UTF-16 units), each advance given.
    EmfBuilder& text(Point at, std::u16string_view units, std::initializer_list<std::int32_t> advances) {
        // Each unit goes out low byte first, as the format stores it. The unit count is passed on
        // separately because the record counts units and not bytes: four units take eight bytes.
        std::string bytes;
        for (char16_t u : units) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return text(at, bytes, advances, 84, units.size());
    }
    // Writes the record for both overloads: type 83 holds one-byte characters, 84 UTF-16 units. A
    // count of 0 stands for one character a byte.
    EmfBuilder& text(Point at, std::string_view characters, std::initializer_list<std::int32_t> advances, std::uint32_t type = 83,
                     std::size_t count = 0) {
        if (count == 0) count = characters.size();
        // The advances have to start on a multiple of four, so the characters are padded: 5 bytes
        // take (5 + 3) / 4 * 4 = 8, and the advances then begin at 76 + 8 = 84.
        const auto padded = (characters.size() + 3) / 4 * 4;
        // Offsets count from the start of the record. Its fixed part is 76 bytes: 8 for type and
        // length, 16 for the bounds, 12 for mode and scales, 40 for the description of the text. A
        // widths offset of 0 says that there are no advances.
        const std::uint32_t textOffset = 76, widthsOffset = advances.size() == 0 ? 0 : 76 + static_cast<std::uint32_t>(padded);
        out_.u32(type);
        out_.u32(static_cast<std::uint32_t>(76 + padded + 4 * advances.size()));
        for (int i = 0; i < 4; ++i) out_.i32(0);  // bounds
        out_.u32(1);                              // graphics mode
        out_.f32(1), out_.f32(1);
        out_.i32(at.x), out_.i32(at.y);
        out_.u32(static_cast<std::uint32_t>(count));
        out_.u32(textOffset);
        out_.u32(0);                              // options
        for (int i = 0; i < 4; ++i) out_.i32(0);  // clipping box
        out_.u32(widthsOffset);
        out_.bytes(characters.data(), characters.size());
        for (auto i = characters.size(); i < padded; ++i) out_.u8(0);
        for (std::int32_t a : advances) out_.i32(a);
        return *this;
    }

    // Puts an 88-byte header before the records and an end record after them. The first built
    // record therefore starts at byte 88, which the test of the error position relies on.
    std::vector<std::byte> bytes() const {
        platform::MemoryStream whole;
        platform::ByteWriter out(whole);
        out.u32(1), out.u32(88);
        // The bounds in device units come first, with their last pixel included (0 to 99), then
        // the frame in hundredths of a millimetre.
        for (int v : {0, 0, 99, 99, 0, 0, frameWidth_, frameHeight_}) out.i32(v);
        // Signature and version, then the file length and the record count. Both are left 0, and
        // the played cases need read() to accept that.
        out.u32(0x464D4520), out.u32(0x10000), out.u32(0), out.u32(0);
        // Room for four handles. Handle 0 belongs to the metafile itself, so the cases create
        // their pens as number 1.
        out.u16(4), out.u16(0);
        out.u32(0), out.u32(0), out.u32(0);
        // 400 pixels on 100 millimetres give the 4 pixels a millimetre that the default frame
        // counts on: 25 mm * 4 = 100 pixels.
        for (int v : {400, 400, 100, 100}) out.i32(v);  // device pixels and millimetres
        out.bytes(records_.data());
        // The end record has no palette entries and repeats its own length, 20, as its last field.
        out.u32(14), out.u32(20), out.u32(0), out.u32(16), out.u32(20);
        const auto data = whole.data();
        return {data.begin(), data.end()};
    }

private:
    int frameWidth_, frameHeight_;
    // Declared before out_, because members are initialised in the order of declaration and out_
    // is built on this stream.
    platform::MemoryStream records_;
    platform::ByteWriter out_{records_};
};

// Record types of the Windows enhanced metafile format that the cases use by name. Types needed in
// a single place, such as 7 or 87, are written there as numbers.
enum : std::uint32_t {
    kPolyline = 4,
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetMapMode = 17,
    kSetTextAlign = 22,
    kMoveTo = 27,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
    kCreatePen = 38,
    kDeleteObject = 40,
    kEllipse = 42,
    kLineTo = 54,
};

// Played onto a target of 100 by 100 pixels (the builder's frame of 25 mm at 4 pixels a millimetre).
std::vector<DrawnPrimitive> played(const std::vector<std::byte>& emf) {
    platform::RecordingCanvas canvas;
    // The target has the size of the frame in pixels, so playing adds no scale of its own and a
    // case sees only what its mapping records do.
    EmfPlayer::read(emf, "test.emf").play(canvas, {0, 0, 100, 100});
    return canvas.primitives();
}

// What a primitive shows, in one line, pens and brushes as they look.
std::string shown(const DrawnPrimitive& p) {
    // The number in front is the value of Kind, so the expected strings depend on the order of
    // that enum: a line shows as 0, a polyline as 1, an ellipse as 3.
    std::string s = std::to_string(static_cast<int>(p.kind)) + ":";
    for (Point q : p.points) s += " " + std::to_string(q.x) + "," + std::to_string(q.y);
    if (p.kind == Kind::Ellipse || p.kind == Kind::Arc)
        s += " box " + std::to_string(p.bounds.left) + "," + std::to_string(p.bounds.top) + "," + std::to_string(p.bounds.right) +
             "," + std::to_string(p.bounds.bottom);
    // Widths below 1 are shown as 1, so that a pen of width 0 and one of width 1 compare equal. Of
    // the colours only the pen's red and the brush's green are shown; a case has to use those
    // channels to tell two pens or brushes apart.
    if (p.pen.style == platform::PenStyle::Clear) s += " no pen";
    else s += " pen " + std::to_string(std::max(1, p.pen.width)) + "/" + std::to_string(p.pen.color.red);
    if (p.kind == Kind::Polygon || p.kind == Kind::Ellipse)
        s += p.brush.style == platform::BrushStyle::Clear ? " no brush" : " brush " + std::to_string(p.brush.color.green);
    return s;
}

// Goes through solid, dashed and clear pens, filled and clear brushes, and fonts given once by
// size and once by pixel size. The first line and its pen of width 3 are what the doubling check
// looks at, so they should stay first.
platform::Metafile samplePicture() {
    platform::Metafile picture({200, 150});
    picture.setPen({{200, 0, 0}, 3});
    picture.line({10, 10}, {190, 10});
    picture.setPen({{0, 0, 255}, 1, platform::PenStyle::Dash});
    const std::array<Point, 3> head{Point{180, 5}, Point{190, 10}, Point{180, 15}};
    picture.polyline(head);
    picture.setPen({.style = platform::PenStyle::Clear});
    picture.setBrush({{0, 160, 0}});
    picture.rectangle({20, 40, 60, 80});
    picture.setPen({platform::kBlack, 2});
    picture.setBrush({.style = platform::BrushStyle::Clear});
    picture.ellipse({100, 40, 140, 80});
    picture.arc({100, 90, 180, 140}, {180, 115}, {100, 115});
    picture.setFont({.name = "DejaVu Sans", .size = 12, .bold = true, .color = {0, 0, 128}});
    picture.textOut({20, 100}, "C6H5Br");
    picture.setFont({.name = "DejaVu Sans", .pixelSize = 14});
    picture.textOut({20, 125}, "Бром");
    return picture;
}

}  // namespace

TEST(EmfPlayer, ARecordedMetafilePlaysBackAsItWasDrawn) {
    const platform::Metafile picture = samplePicture();
    const EmfPlayer player = EmfPlayer::read(picture.toEmf(), "sample.emf");
    EXPECT_EQ(player.size(), (platform::Size{200, 150}));

    // The same picture is drawn once directly and once by way of its bytes. With a target of the
    // picture's own size the scale is 1, and the two lists must agree line for line.
    platform::RecordingCanvas direct, replayed;
    picture.play(direct);
    player.play(replayed, {0, 0, 200, 150});
    std::vector<std::string> drawn, back;
    // Texts are left out here: replaying splits them into characters, so their primitives cannot
    // match one for one.
    for (const auto& p : direct.primitives())
        if (p.kind != Kind::Text) drawn.push_back(shown(p));
    for (const auto& p : replayed.primitives())
        if (p.kind != Kind::Text) back.push_back(shown(p));
    EXPECT_EQ(back, drawn);

    // Texts come back character by character at the widths they were measured with, in their font.
    std::string texts;
    std::vector<Point> starts;
    for (const auto& p : replayed.primitives()) {
        if (p.kind != Kind::Text) continue;
        texts += p.text;
        // "C" and "Б" open the two texts and occur nowhere else in them, so they mark where each
        // text starts and which font it should have.
        if (p.text != "C" && p.text != "Б") continue;
        starts.push_back(p.points.front());
        EXPECT_EQ(p.font.name, "DejaVu Sans");
        EXPECT_EQ(p.font.bold, p.text == "C");
        EXPECT_EQ(p.font.color, (p.text == "C" ? platform::Color{0, 0, 128} : platform::kBlack));
        // Size 12 is in points: 12 * 96 / 72 = 16 pixels. The second font gives its 14 pixels
        // directly.
        EXPECT_EQ(p.font.pixelHeight(), p.text == "C" ? 16 : 14);
    }
    EXPECT_EQ(texts, "C6H5BrБром");
    EXPECT_EQ(starts, (std::vector<Point>{{20, 100}, {20, 125}}));

    // Scaled into a target twice the size, everything doubles.
    platform::RecordingCanvas doubled;
    player.play(doubled, {0, 0, 400, 300});
    // The line from 10,10 to 190,10 becomes 20,20 to 380,20, and the pen width grows with it from
    // 3 to 6.
    EXPECT_EQ(doubled.primitives().front().points, (std::vector<Point>{{20, 20}, {380, 20}}));
    EXPECT_EQ(doubled.primitives().front().pen.width, 6);
}

TEST(EmfPlayer, MappingModesWindowsViewportsAndSavedStatesPlaceTheDrawing) {
    struct Case {
        const char* name;
        EmfBuilder emf;
        std::string expected;  // the shown form of the last primitive
    };
    auto built = [](auto add) {
        EmfBuilder b;
        add(b);
        return b;
    };
    const Case cases[] = {
        {"device units", built([](EmfBuilder& b) {
             b.record(kMoveTo, {10, 20}).record(kLineTo, {90, 20});
         }),
         "0: 10,20 90,20 pen 1/0"},
        {"a window ten times the viewport", built([](EmfBuilder& b) {
             // Mode 8 scales each axis by viewport over window, here 100 / 1000. The point 100,200
             // lands on 10,20, and the pen width of 20 shrinks to 2. The colour 0x0000FF is pure
             // red, since red is the lowest byte.
             b.record(kSetMapMode, {8}).record(kSetWindowExt, {1000, 1000}).record(kSetViewportExt, {100, 100});
             b.record(kCreatePen, {1, 0, 20, 0, 0x0000FF}).record(kSelectObject, {1});
             b.record(kMoveTo, {100, 200}).record(kLineTo, {900, 200});
         }),
         "0: 10,20 90,20 pen 2/255"},
        {"a window origin shifts", built([](EmfBuilder& b) {
             // The origin is subtracted: 0 - (-5) = 5 and 10 - (-5) = 15.
             b.record(kSetWindowOrg, {-5, -5}).record(kMoveTo, {0, 0}).record(kLineTo, {10, 0});
         }),
         "0: 5,5 15,5 pen 1/0"},
        {"tenths of a millimetre run upwards", built([](EmfBuilder& b) {
             // Mode 2 counts tenths of a millimetre with y growing upwards, so -100 is 10 mm below
             // the top: 10 * 4 = 40 pixels down.
             b.record(kSetMapMode, {2}).record(kMoveTo, {0, -100}).record(kLineTo, {100, -100});
         }),
         "0: 0,40 40,40 pen 1/0"},
        {"isotropic keeps the smaller scale", built([](EmfBuilder& b) {
             // Mode 7 would give 100 / 100 = 1 across and 100 / 200 = 0.5 down. Both axes take the
             // smaller 0.5, so x = 100 ends at 50.
             b.record(kSetMapMode, {7}).record(kSetWindowExt, {100, 200}).record(kSetViewportExt, {100, 100});
             b.record(kMoveTo, {0, 100}).record(kLineTo, {100, 100});
         }),
         "0: 0,50 50,50 pen 1/0"},
        {"a restored state brings back the pen and mapping", built([](EmfBuilder& b) {
             // Without the restore the line would come out ten times as large and red. Restoring
             // -1 goes back to the state saved last.
             b.record(kSaveDc, {}).record(kSetMapMode, {8}).record(kSetWindowExt, {10, 10}).record(kSetViewportExt, {100, 100});
             b.record(kCreatePen, {1, 0, 1, 0, 0x0000FF}).record(kSelectObject, {1});
             b.record(kRestoreDc, {-1}).record(kMoveTo, {1, 2}).record(kLineTo, {3, 2});
         }),
         "0: 1,2 3,2 pen 1/0"},
        {"stock objects: the null pen", built([](EmfBuilder& b) {
             // The high bit marks a stock object that needs no create record; number 8 is the null
             // pen. The brush is still the default white one, hence green 255.
             b.record(kSelectObject, {static_cast<std::int32_t>(0x80000008)}).record(kEllipse, {10, 10, 30, 30});
         }),
         "3: box 10,10,30,30 no pen brush 255"},
        {"a deleted pen cannot be selected again", built([](EmfBuilder& b) {
             // Selecting the deleted handle must leave the default pen in place, not the red one
             // of width 4.
             b.record(kCreatePen, {1, 0, 4, 0, 0x0000FF}).record(kDeleteObject, {1}).record(kSelectObject, {1});
             b.record(kMoveTo, {0, 0}).record(kLineTo, {5, 5});
         }),
         "0: 0,0 5,5 pen 1/0"},
        {"an unknown record is skipped", built([](EmfBuilder& b) {
             // The player gets past an unknown type by its length field, and the records behind it
             // still count.
             b.record(250, {1, 2, 3}).record(kMoveTo, {1, 1}).record(kLineTo, {2, 2});
         }),
         "0: 1,1 2,2 pen 1/0"},
        {"a polyline of 16-bit points", built([](EmfBuilder& b) {
             // After the bounds and the count, each field packs one point, x in the low half and y
             // in the high half: (7 << 16) | 3 is the point 3,7.
             b.record(87, {0, 0, 0, 0, 2, (7 << 16) | 3, (9 << 16) | 8});
         }),
         "1: 3,7 8,9 pen 1/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto primitives = played(c.emf.bytes());
        ASSERT_FALSE(primitives.empty());
        EXPECT_EQ(shown(primitives.back()), c.expected);
    }
}

TEST(EmfPlayer, TextsKeepTheirCharacterWidthsAndAlignment) {
    // One-byte texts are Windows-1251: 0xC1 0xF0 is "Бр".
    const auto left = played(EmfBuilder().text({10, 20}, "H2\xC1\xF0", {10, 20, 30, 5}).bytes());
    std::vector<std::pair<std::string, int>> glyphs;
    for (const auto& p : left) glyphs.emplace_back(p.text, p.points.front().x);
    EXPECT_EQ(glyphs, (std::vector<std::pair<std::string, int>>{{"H", 10}, {"2", 20}, {"Б", 40}, {"р", 70}}));
    EXPECT_EQ(left.front().points.front().y, 20);

    // Alignment 6 centres the text on its point: 50 - (10 + 20) / 2 = 35.
    const auto centred = played(EmfBuilder().record(kSetTextAlign, {6}).text({50, 20}, "OH", {10, 20}).bytes());
    EXPECT_EQ(centred.front().points.front().x, 35);  // half of the 30 pixels to the left

    // The two units of a pair are one character; their widths add, even past the range of a width.
    const auto pair = played(EmfBuilder().text({10, 20}, u"a\U0001D11Eb", {10, -2147483000, -2000, 5}).bytes());
    ASSERT_EQ(pair.size(), 3u);
    EXPECT_EQ(pair[1].text, "\U0001D11E");
    EXPECT_EQ(pair[1].points.front().x, 20);

    // Without widths the text is one call, measured by the canvas.
    const auto whole = played(EmfBuilder().text({10, 20}, "CH3", {}).bytes());
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole.front().text, "CH3");
}

TEST(EmfPlayer, RefusesBytesThatAreNotAWholeMetafileOrHaveADamagedRecord) {
    const std::vector<std::byte> whole = samplePicture().toEmf();
    // Overwrites one byte of a good file, or two. Position 0 as at2 means that there is no second
    // change.
    auto changed = [&](std::size_t at, std::uint8_t value, std::size_t at2 = 0, std::uint8_t value2 = 0) {
        auto bytes = whole;
        bytes[at] = std::byte{value};
        if (at2 != 0) bytes[at2] = std::byte{value2};
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
    };
    // The first cases damage the header of a real file: byte 0 is the record type, bytes 4 to 7
    // its length with the lowest byte first, byte 40 the start of the signature. The built ones
    // keep a sound header and break one record, by a count or offset that disagrees with the
    // record's length or by fields left out.
    const Case cases[] = {
        {"empty", {}},
        {"wrong signature", changed(40, 'X')},
        {"not a header first", changed(0, 2)},
        {"first record runs past the end", changed(7, 0x7F)},
        {"a record size not a multiple of four", changed(4, std::uint8_t(std::to_integer<int>(whole[4]) + 1))},
        {"data after the end record", [&] { auto b = whole; b.push_back(std::byte{0}); return b; }()},
        {"a description past the header record", changed(60, 20, 64, 100)},
        {"a pixel format past the header record", changed(88, 40, 92, 100)},
        {"a polyline counting more points than it holds",
         EmfBuilder().record(kPolyline, {0, 0, 0, 0, 3, 1, 1, 2, 2}).bytes()},
        {"a line without its point", EmfBuilder().record(kLineTo, {5}).bytes()},
        {"a pen record cut short", EmfBuilder().record(kCreatePen, {1, 0}).bytes()},
        {"a poly-polyline whose counts disagree with its total",
         EmfBuilder().record(7, {0, 0, 0, 0, 1, 1, 2, 1, 1}).bytes()},
        {"a text whose characters lie past its record",
         [] {
             EmfBuilder b;
             b.record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 400, 0, 0, 0, 0, 0, 0});
             return b.bytes();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(EmfPlayer::read(c.bytes, "bad.emf"), platform::EInOutError);
    }
    // Cuts at multiples of four also fall exactly between records, where each record left is whole
    // and only the missing end record gives the cut away.
    for (std::size_t n = 0; n < whole.size(); n += 4)
        EXPECT_THROW(EmfPlayer::read(std::span(whole).first(n), "cut.emf"), platform::EInOutError) << "cut at " << n;
    try {
        EmfPlayer::read(EmfBuilder().record(kLineTo, {5}).bytes(), "REACT/7.emf");
        ADD_FAILURE() << "accepted";
    } catch (const platform::ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("REACT/7.emf"), std::string::npos) << e.what();
        // The position is where the record begins, not the field that is lacking: it follows
        // directly on the 88 bytes of the header.
        EXPECT_EQ(e.at, 88u);  // the record that is damaged
    }
}
