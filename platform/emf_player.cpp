/*
 * An enhanced metafile is decoded into a list of typed records and later replayed on a canvas,
 * scaled to a target rectangle. Decoder checks the header and the bounds of the records and turns
 * the kinds it knows into variants in a Picture. Player walks that list in file order, keeping a
 * device context, a stack of saved contexts and a table of created objects, because each drawing
 * record depends on the state set by those before it. Decoding happens once in read(); size() and
 * play() then use the finished Picture without changing it.
 */
#include "platform/emf_player.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace platform {

namespace emf {

// Record types of the format that the player reads.
enum RecordType : std::uint32_t {
    kHeader = 1,
    kPolygon = 3,
    kPolyline = 4,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetViewportOrg = 12,
    // Decoding succeeds when this record is reached and ends exactly at the end of the data.
    kEnd = 14,
    kSetMapMode = 17,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kMoveTo = 27,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kArc = 45,
    kLineTo = 54,
    kExtCreateFont = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    // The kinds ending in 16 store a point as two 16-bit numbers, 4 bytes instead of 8.
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kExtCreatePen = 95,
};

// A pen or font as the file gives it: sizes in logical units, turned into pixels when played.
struct LogicalPen {
    PenStyle style = PenStyle::Solid;
    int width = 0;  // 0: one pixel whatever the mapping
    Color color = kBlack;
};
struct LogicalFont {
    int height = 0;  // negative: the character height; positive: the cell's; 0: a default
    bool bold = false;
    bool italic = false;
    std::string face;
};

struct SetMapMode {
    std::uint32_t mode;
};
struct SetExtent {
    // True for the window, the logical side of the mapping; false for the viewport, the device
    // side.
    bool window;
    int cx, cy;
};
struct SetOrigin {
    bool window;
    Point at;
};
struct CreatePen {
    // A number chosen by the file, used as the key in Player::objects_.
    std::uint32_t handle;
    LogicalPen pen;
};
struct CreateBrush {
    std::uint32_t handle;
    Brush brush;
};
struct CreateFont {
    std::uint32_t handle;
    LogicalFont font;
};
struct SelectObject {
    std::uint32_t handle;
};
struct DeleteObject {
    std::uint32_t handle;
};
struct SaveDc {};
struct RestoreDc {
    int which;
};  // negative: that many states back; positive: the n-th saved
struct SetTextColor {
    Color color;
};
struct SetTextAlign {
    std::uint32_t align;
};
struct MoveTo {
    Point to;
};
struct LineTo {
    Point to;
};
enum class Shape { Polyline, Polygon, PolylineTo };
struct Poly {
    Shape shape;
    // One list of points for the simple records, and one for each figure of the PolyPolyline and
    // PolyPolygon kinds.
    std::vector<std::vector<Point>> parts;
};
struct Box {
    Rect bounds;
    bool rectangle;
};  // an ellipse, or a rectangle
struct Arc {
    Rect bounds;
    Point start, end;
};
struct Glyph {
    std::string character;
    int advance;
};  // advance in logical units
struct Text {
    Point reference;
    std::string text;
    std::vector<Glyph> glyphs;  // empty when the record gives no character widths
};

using Record = std::variant<SetMapMode, SetExtent, SetOrigin, CreatePen, CreateBrush, CreateFont, SelectObject, DeleteObject,
                            SaveDc, RestoreDc, SetTextColor, SetTextAlign, MoveTo, LineTo, Poly, Box, Arc, Text>;

struct Picture {
    Rect bounds;  // device pixels, both corners inside
    Rect frame;   // hundredths of a millimetre
    // These values stand when the header gives no positive device size.
    double pixelsPerMmX = kScreenPixelsPerInch / 25.4, pixelsPerMmY = kScreenPixelsPerInch / 25.4;  // of the reference device
    std::vector<Record> records;
};

}  // namespace emf

namespace {

using namespace emf;

constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kSmallestHeader = 88;
constexpr std::uint32_t kHeaderWithPixelFormat = 100;
constexpr std::uint64_t kPixelFormatDescriptorSize = 40;
// The top bit marks a built-in object and the other bits are its index: 0x80000007 is stock object
// 7.
constexpr std::uint32_t kStockObject = 0x80000000;
// A limit on memory, since a file could consist of nothing but save records.
constexpr std::size_t kMostSavedStates = 4096;
constexpr double kScreenPixelsPerMm = kScreenPixelsPerInch / 25.4;

// A part of the header record: after its fixed fields and before its end.
bool insideHeader(std::uint64_t offset, std::uint64_t length, std::uint32_t headerSize) {
    // The offset is compared first, so the subtraction cannot wrap. In a header of 108 bytes,
    // offset 88 with length 20 fits and length 22 does not.
    return offset >= kSmallestHeader && offset <= headerSize && length <= headerSize - offset;
}

Color colorOf(std::uint32_t colorRef) {
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return {static_cast<std::uint8_t>(colorRef & 0xFF), static_cast<std::uint8_t>((colorRef >> 8) & 0xFF),
            static_cast<std::uint8_t>((colorRef >> 16) & 0xFF)};
}

PenStyle penStyleOf(std::uint32_t style) {
    // The dash style is in the low four bits; the bits above hold caps, joins and the geometric
    // flag, and must not affect the choice.
    switch (style & 0x0F) {
        case 1: return PenStyle::Dash;
        case 2: return PenStyle::Dot;
        case 3:
        case 4: return PenStyle::DashDot;
        case 5: return PenStyle::Clear;
        default: return PenStyle::Solid;  // solid, inside frame, user styles
    }
}

// Reads the records of one file. Every record is first checked to lie inside the file; a field
// is read only after the record is known to hold it.
class Decoder {
public:
    Decoder(std::span<const std::byte> emf, const std::string& source) : stream_(emf), in_(stream_, source), source_(source) {}

    Picture decode() {
        Picture picture;
        readHeader(picture);
        // The header is walked again as an ordinary record, so the loop finds the next one by its
        // size; decodeRecord ignores its type.
        stream_.seek(0);
        while (in_.remaining() > 0) {
            // start_, type_ and size_ describe the current record, and field() and damaged()
            // depend on them.
            start_ = in_.offset();
            type_ = in_.u32();
            size_ = in_.u32();
            // Eight bytes are already read, hence size_ - 8. A size below 8 would wrap in that
            // subtraction, and a size of 0 would keep the loop at the same record.
            if (size_ < 8 || size_ % 4 != 0 || size_ - 8 > in_.remaining())
                in_.fail("record of " + std::to_string(size_) + " bytes does not fit the file");
            if (type_ == kEnd) {
                if (start_ + size_ != stream_.size()) in_.fail("data after the end record");
                return picture;
            }
            decodeRecord(picture.records);
            // Moves on by the stated size, however much was read, which also steps over kinds that
            // are not decoded.
            stream_.seek(start_ + size_);
        }
        in_.fail("no end record");
    }

private:
    // Header record: 0 type, 4 size, 8 bounds (16), 24 frame (16), 40 signature, 44 version,
    // 48 file size, 52 record count, 56 handle count (2), 58 reserved (2), 60 description
    // length (UTF-16 units), 64 description offset, 68 palette entries, 72 device size in pixels
    // (8), 80 device size in millimetres (8); a header of 100 bytes or more adds 88 pixel format
    // size, 92 pixel format offset, 96 OpenGL flag.
    void readHeader(Picture& picture) {
        // With 88 bytes present, the fixed header fields below can be read without field(), which
        // needs a current record.
        if (stream_.size() < kSmallestHeader) in_.fail("not an enhanced metafile (too short for its header)");
        if (in_.u32() != kHeader) in_.fail("not an enhanced metafile (no header record)");
        const std::uint32_t headerSize = in_.u32();
        picture.bounds = rect();
        picture.frame = rect();
        if (in_.u32() != kSignature) in_.fail("not an enhanced metafile (wrong signature)");
        if (headerSize < kSmallestHeader || headerSize % 4 != 0 || headerSize > stream_.size())
            in_.fail("header record of " + std::to_string(headerSize) + " bytes");
        in_.skip(16);  // version, file size, record count, handle count
        const std::uint32_t descriptionLength = in_.u32();
        const std::uint32_t descriptionOffset = in_.u32();
        // An absent description must have offset 0 as well. The length counts UTF-16 units, so it
        // is doubled, in 64 bits to avoid wrapping.
        if (descriptionLength == 0 ? descriptionOffset != 0
                                   : !insideHeader(descriptionOffset, 2ull * descriptionLength, headerSize))
            in_.fail("description outside the header record");
        in_.skip(4);  // palette entries
        const std::int32_t devicePixelsX = in_.i32(), devicePixelsY = in_.i32();
        const std::int32_t deviceMmX = in_.i32(), deviceMmY = in_.i32();
        // A device 1920 pixels and 508 mm wide gives about 3.78 pixels per mm. The test for
        // positive values also prevents a division by zero.
        if (devicePixelsX > 0 && deviceMmX > 0) picture.pixelsPerMmX = double(devicePixelsX) / deviceMmX;
        if (devicePixelsY > 0 && deviceMmY > 0) picture.pixelsPerMmY = double(devicePixelsY) / deviceMmY;
        // Shorter headers end before these two fields, and the bytes there belong to the next
        // record.
        if (headerSize >= kHeaderWithPixelFormat) {
            const std::uint32_t formatSize = in_.u32();
            const std::uint32_t formatOffset = in_.u32();
            // One nonzero field is enough to require the check, and a stated size under 40 is
            // raised to the full descriptor.
            if ((formatSize != 0 || formatOffset != 0) &&
                !insideHeader(formatOffset, std::max<std::uint64_t>(formatSize, kPixelFormatDescriptorSize), headerSize))
                in_.fail("pixel format outside the header record");
        }
    }

    // Places the reader at offset of the current record, which must hold length bytes from there.
    void field(std::uint64_t offset, std::uint64_t length) {
        // Written as a subtraction so that large values cannot wrap. In a record of 28 bytes,
        // offset 8 with length 20 passes and length 24 fails.
        if (offset > size_ || length > size_ - offset) damaged("is too short for its fields");
        stream_.seek(start_ + offset);
    }
    [[noreturn]] void damaged(const std::string& what) const {
        throw ParseError(source_, ParseError::Unit::Byte, start_,
                         "record of type " + std::to_string(type_) + " and " + std::to_string(size_) + " bytes " + what);
    }
    Point point() {
        const int x = in_.i32();
        return {x, in_.i32()};
    }
    Point point16() {
        const int x = in_.i16();
        return {x, in_.i16()};
    }
    Rect rect() {
        const int left = in_.i32(), top = in_.i32(), right = in_.i32();
        return {left, top, right, in_.i32()};
    }
    std::vector<Point> points(std::uint32_t count, bool small) {
        std::vector<Point> result;
        // Reserves for the full count at once, so callers first check with field() that the record
        // holds that many points.
        result.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) result.push_back(small ? point16() : point());
        return result;
    }

    // Appends at most one Record. Each case calls field() for the full length it will read, since
    // the reader itself stops just at the end of the file, not of the record.
    void decodeRecord(std::vector<Record>& out) {
        switch (type_) {
            case kSetMapMode:
                field(8, 4);
                out.emplace_back(SetMapMode{in_.u32()});
                break;
            case kSetWindowExt:
            case kSetViewportExt: {
                field(8, 8);
                const int cx = in_.i32();
                out.emplace_back(SetExtent{type_ == kSetWindowExt, cx, in_.i32()});
                break;
            }
            case kSetWindowOrg:
            case kSetViewportOrg:
                field(8, 8);
                out.emplace_back(SetOrigin{type_ == kSetWindowOrg, point()});
                break;
            case kSetTextAlign:
                field(8, 4);
                out.emplace_back(SetTextAlign{in_.u32()});
                break;
            case kSetTextColor:
                field(8, 4);
                out.emplace_back(SetTextColor{colorOf(in_.u32())});
                break;
            case kMoveTo:
                field(8, 8);
                out.emplace_back(MoveTo{point()});
                break;
            case kLineTo:
                field(8, 8);
                out.emplace_back(LineTo{point()});
                break;
            case kSaveDc: out.emplace_back(SaveDc{}); break;
            case kRestoreDc:
                field(8, 4);
                out.emplace_back(RestoreDc{in_.i32()});
                break;
            case kSelectObject:
                field(8, 4);
                out.emplace_back(SelectObject{in_.u32()});
                break;
            case kDeleteObject:
                field(8, 4);
                out.emplace_back(DeleteObject{in_.u32()});
                break;
            case kEllipse:
            case kRectangle:
                field(8, 16);
                out.emplace_back(Box{rect(), type_ == kRectangle});
                break;
            case kArc: {
                field(8, 32);
                const Rect bounds = rect();
                const Point start = point();
                out.emplace_back(Arc{bounds, start, point()});
                break;
            }
            case kCreatePen: {  // 8 handle, 12 style, 16 width (x, y), 24 colour
                field(8, 20);
                const std::uint32_t handle = in_.u32(), style = in_.u32();
                const int width = in_.i32();
                // The width is stored as a point, and its y part has no use here.
                in_.skip(4);
                out.emplace_back(CreatePen{handle, {penStyleOf(style), width, colorOf(in_.u32())}});
                break;
            }
            case kExtCreatePen: {  // 8 handle, 12..28 bitmap offsets and sizes, 28 style, 32 width, 36 brush style, 40 colour
                field(8, 36);
                const std::uint32_t handle = in_.u32();
                in_.skip(16);
                const std::uint32_t style = in_.u32();
                const std::uint32_t width = in_.u32();
                const std::uint32_t brushStyle = in_.u32();
                const Color color = colorOf(in_.u32());
                // A geometric pen has its width in logical units; other pens get 0, which stands
                // for one pixel under any mapping. The cap at 2^30 keeps the unsigned width
                // positive as an int.
                const bool geometric = (style & 0x00010000) != 0;
                // A pen whose brush style is 1, the null brush, draws nothing, whatever its dash
                // style says.
                const PenStyle shown = brushStyle == 1 ? PenStyle::Clear : penStyleOf(style);
                out.emplace_back(CreatePen{
                    handle, {shown, geometric ? static_cast<int>(std::min<std::uint32_t>(width, 1u << 30)) : 0, color}});
                break;
            }
            case kCreateBrush: {  // 8 handle, 12 style, 16 colour, 20 hatch
                field(8, 12);
                const std::uint32_t handle = in_.u32(), style = in_.u32();
                const Color color = colorOf(in_.u32());
                // Styles other than 1, hatches included, are filled solid in the given colour.
                out.emplace_back(CreateBrush{handle, {color, style == 1 ? BrushStyle::Clear : BrushStyle::Solid}});
                break;
            }
            case kExtCreateFont: {  // 8 handle, 12 the logical font: height, width, escapement, orientation, weight, italic, ...,
                                    // 40 face (32 UTF-16 units)
                field(8, 96);
                const std::uint32_t handle = in_.u32();
                LogicalFont font;
                font.height = in_.i32();
                // Skips width, escapement and orientation, so rotated text is played upright.
                in_.skip(12);
                // Weights run from 100 to 900, with 400 normal and 700 bold; 600 and up count as
                // bold here.
                font.bold = in_.i32() >= 600;
                font.italic = in_.u8() != 0;
                in_.skip(7);
                std::u16string face;
                // A name that fills all 32 units has no closing zero, so the loop limit ends it.
                for (int i = 0; i < 32; ++i) {
                    const char16_t c = in_.u16();
                    if (c == 0) break;
                    face += c;
                }
                font.face = utf16ToUtf8(face);
                out.emplace_back(CreateFont{handle, std::move(font)});
                break;
            }
            case kPolygon:
            case kPolyline:
            case kPolylineTo:
            case kPolygon16:
            case kPolyline16:
            case kPolylineTo16: {
                const bool small = type_ == kPolygon16 || type_ == kPolyline16 || type_ == kPolylineTo16;
                // The count is checked and read first, as the length of the points depends on it;
                // the bounds in bytes 8 to 23 are passed over.
                field(24, 4);
                const std::uint32_t count = in_.u32();
                // Three points take 12 bytes in the small form and 24 in the large. The 64-bit
                // product cannot wrap for any 32-bit count.
                field(28, std::uint64_t{count} * (small ? 4 : 8));
                const Shape shape = type_ == kPolygon || type_ == kPolygon16     ? Shape::Polygon
                                    : type_ == kPolyline || type_ == kPolyline16 ? Shape::Polyline
                                                                                 : Shape::PolylineTo;
                out.emplace_back(Poly{shape, {points(count, small)}});
                break;
            }
            case kPolyPolyline:
            case kPolyPolygon:
            case kPolyPolyline16:
            case kPolyPolygon16: {
                const bool small = type_ == kPolyPolyline16 || type_ == kPolyPolygon16;
                field(24, 8);
                const std::uint32_t polygons = in_.u32(), total = in_.u32();
                // The counts come first, then the points of all figures in one run: 2 figures with
                // 7 small points need 8 + 28 = 36 bytes. This check must precede the allocation of
                // counts.
                field(32, std::uint64_t{polygons} * 4 + std::uint64_t{total} * (small ? 4 : 8));
                std::vector<std::uint32_t> counts(polygons);
                std::uint64_t sum = 0;
                // Stores each count and adds it in one step; the 64-bit sum cannot wrap round to
                // match a small total.
                for (std::uint32_t& c : counts) sum += c = in_.u32();
                // The length check above used total, so the counts must add up to it before points
                // are read by them.
                if (sum != total) damaged("counts other points than its total");
                Poly poly{type_ == kPolyPolygon || type_ == kPolyPolygon16 ? Shape::Polygon : Shape::Polyline, {}};
                for (std::uint32_t c : counts) poly.parts.push_back(points(c, small));
                out.emplace_back(std::move(poly));
                break;
            }
            case kExtTextOutA:
            case kExtTextOutW: decodeText(out); break;
            default: break;  // a kind the player does not draw
        }
    }

    // 8 bounds (16), 24 graphics mode, 28 x and y scale (8), 36 the text: reference point (8),
    // 44 character count, 48 offset of the characters, 52 options, 56 clipping box (16), 72
    // offset of the character widths (0: none). Offsets count from the record's start.
    void decodeText(std::vector<Record>& out) {
        field(36, 40);
        Text text{point(), {}, {}};
        const std::uint32_t count = in_.u32();
        const std::uint32_t textOffset = in_.u32();
        const std::uint32_t options = in_.u32();
        in_.skip(16);
        const std::uint32_t widthsOffset = in_.u32();
        const bool wide = type_ == kExtTextOutW;
        std::vector<std::string> characters;  // one per unit of the file's text
        // Nothing is read for an empty text, so its offset is not checked either.
        if (count > 0) field(textOffset, std::uint64_t{count} * (wide ? 2 : 1));
        if (wide) {
            std::u16string units;
            for (std::uint32_t i = 0; i < count; ++i) units += static_cast<char16_t>(in_.u16());
            for (std::size_t i = 0; i < units.size(); ++i) {
                // A high surrogate followed by a low one is one character: D83D DE00 is converted
                // together. A lone surrogate goes to the conversion by itself.
                const bool pair = units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                                  units[i + 1] < 0xE000;
                characters.push_back(utf16ToUtf8(std::u16string_view(units).substr(i, pair ? 2 : 1)));
                // The empty entry keeps one item per unit, so that characters and the width array
                // below stay in step.
                if (pair) characters.emplace_back();  // the second unit adds no character
                if (pair) ++i;
            }
        } else {
            // One-byte texts of this system's pictures are Windows-1251.
            for (std::uint32_t i = 0; i < count; ++i) {
                const char byte = static_cast<char>(in_.u8());
                characters.push_back(cp1251ToUtf8(std::string_view(&byte, 1)));
            }
        }
        for (const std::string& c : characters) text.text += c;
        if (widthsOffset != 0 && count > 0) {
            const bool withHeights = (options & 0x2000) != 0;  // widths and heights alternate
            // An entry is 4 bytes, or 8 when a height follows each width; the height is skipped in
            // the loop.
            field(widthsOffset, std::uint64_t{count} * (withHeights ? 8 : 4));
            for (const std::string& c : characters) {
                const int advance = in_.i32();
                if (withHeights) in_.skip(4);
                // An empty entry has no glyph of its own, so its width goes to the glyph before it
                // and no advance is lost.
                if (c.empty() && !text.glyphs.empty()) {
                    // The two units of a pair make one character; their widths add, held to the range.
                    int& pair = text.glyphs.back().advance;
                    pair = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{pair} + advance, INT32_MIN, INT32_MAX));
                } else {
                    text.glyphs.push_back({c, advance});
                }
            }
        }
        // A text without characters leaves no record, so play() has nothing to measure or draw for
        // it.
        if (!text.text.empty()) out.emplace_back(std::move(text));
    }

    // in_ refers to stream_, so stream_ has to stay declared before it. source_ is a reference,
    // and the caller's string must outlive the decoder.
    MemoryStream stream_;
    ByteReader in_;
    const std::string& source_;
    std::uint64_t start_ = 0;
    std::uint32_t type_ = 0, size_ = 0;
};

// The values count up from 1 to 8 in the file's own numbering, so the order of the names matters.
enum MapMode : std::uint32_t { kText = 1, kLoMetric, kHiMetric, kLoEnglish, kHiEnglish, kTwips, kIsotropic, kAnisotropic };

// Everything that a save record keeps and a restore brings back. The pen, brush and font are
// copies, not handles.
struct DeviceContext {
    std::uint32_t mapMode = kText;
    Point windowOrg, viewportOrg;
    // No component can become 0, since SetExtent records with a zero are refused; scale() divides
    // by windowExt on the strength of that.
    Point windowExt{1, 1}, viewportExt{1, 1};
    LogicalPen pen;
    Brush brush;
    LogicalFont font;
    Color textColor = kBlack;
    std::uint32_t textAlign = 0;
    Point position;
};

using GdiObject = std::variant<LogicalPen, Brush, LogicalFont>;

// The objects every device context has without creating them.
std::optional<GdiObject> stockObject(std::uint32_t index) {
    // An index not listed gives nullopt, and the selection then changes nothing.
    switch (index) {
        case 0: return Brush{kWhite};
        case 1: return Brush{{192, 192, 192}};
        case 2: return Brush{{128, 128, 128}};
        case 3: return Brush{{64, 64, 64}};
        case 4: return Brush{kBlack};
        case 5: return Brush{kWhite, BrushStyle::Clear};
        case 6: return LogicalPen{PenStyle::Solid, 0, kWhite};
        // The default pen: solid, black and one pixel wide.
        case 7: return LogicalPen{};
        case 8: return LogicalPen{PenStyle::Clear, 0, kBlack};
        case 10:
        case 11:
        case 16: return LogicalFont{0, false, false, "Courier New"};
        case 12:
        case 13:
        case 14:
        case 17: return LogicalFont{0, false, false, "Arial"};
        default: return std::nullopt;
    }
}

// Plays the records onto a canvas: logical units go through the mapping mode, window and
// viewport to the device's pixels, and from there the frame is stretched onto the target.
class Player {
public:
    Player(const Picture& picture, Canvas& canvas, const Rect& target) : picture_(picture), canvas_(canvas) {
        // The frame is in hundredths of a millimetre: 2540 units are 25.4 mm, or 96 device pixels
        // at 96 per inch.
        double left = picture.frame.left * picture.pixelsPerMmX / 100;
        double top = picture.frame.top * picture.pixelsPerMmY / 100;
        double width = (double(picture.frame.right) - picture.frame.left) * picture.pixelsPerMmX / 100;
        double height = (double(picture.frame.bottom) - picture.frame.top) * picture.pixelsPerMmY / 100;
        // An empty or reversed frame falls back to the bounds, whose corners are both inside,
        // hence the + 1: 0 to 99 is 100 pixels.
        if (width <= 0 || height <= 0) {
            left = picture.bounds.left, top = picture.bounds.top;
            width = double(picture.bounds.right) - picture.bounds.left + 1;
            height = double(picture.bounds.bottom) - picture.bounds.top + 1;
        }
        // Must be settled before the divisions below; when false, play() draws nothing and the
        // factors keep their defaults.
        drawable_ = width > 0 && height > 0 && target.width() > 0 && target.height() > 0;
        if (!drawable_) return;
        // For a frame starting at 10 and 100 wide and a target starting at 50 and 200 wide, the
        // factor is 2 and the offset 50 - 10 * 2 = 30. Device x 10 then lands on 10 * 2 + 30 = 50.
        toTargetX_ = target.width() / width;
        toTargetY_ = target.height() / height;
        fromDeviceX_ = target.left - left * toTargetX_;
        fromDeviceY_ = target.top - top * toTargetY_;
        // Far outside the target nothing shows; points are held there so that a damaged
        // coordinate cannot make the canvas stroke or dash for ever.
        const double reach = 4.0 * std::max(target.width(), target.height()) + 256;
        // For a target from 0 to 100 both ways the reach is 4 * 100 + 256 = 656, so x is held
        // between -656 and 756.
        lowX_ = target.left - reach, highX_ = target.right + reach;
        lowY_ = target.top - reach, highY_ = target.bottom + reach;
        // The upper limit for pen widths and, before their own clamp, font heights.
        largest_ = std::max(target.width(), target.height()) + 1;
    }

    void play() {
        if (!drawable_) return;
        // The order of the records is part of the picture: state records change dc_ for the
        // drawing records after them.
        for (const Record& record : picture_.records) std::visit([this](const auto& r) { (*this)(r); }, record);
    }

    void operator()(const SetMapMode& r) {
        // An unknown mode is ignored and the current one stays.
        if (r.mode >= kText && r.mode <= kAnisotropic) dc_.mapMode = r.mode;
    }
    void operator()(const SetExtent& r) {
        if (r.cx == 0 || r.cy == 0) return;  // refused, as the device context refuses it
        (r.window ? dc_.windowExt : dc_.viewportExt) = Point{r.cx, r.cy};
    }
    void operator()(const SetOrigin& r) { (r.window ? dc_.windowOrg : dc_.viewportOrg) = r.at; }
    // A handle used again replaces the object stored under it; a pen already selected is a copy
    // and does not change.
    void operator()(const CreatePen& r) { objects_[r.handle] = r.pen; }
    void operator()(const CreateBrush& r) { objects_[r.handle] = r.brush; }
    void operator()(const CreateFont& r) { objects_[r.handle] = r.font; }
    void operator()(const SelectObject& r) {
        std::optional<GdiObject> object;
        if ((r.handle & kStockObject) != 0) {
            object = stockObject(r.handle & ~kStockObject);
        } else if (const auto found = objects_.find(r.handle); found != objects_.end()) {
            object = found->second;
        }
        // An unknown handle leaves the current pen, brush and font selected.
        if (!object) return;
        // The variant holds one kind, so just one of these three tests succeeds and the other two
        // selections stay.
        if (const auto* pen = std::get_if<LogicalPen>(&*object)) dc_.pen = *pen;
        if (const auto* brush = std::get_if<Brush>(&*object)) dc_.brush = *brush;
        if (const auto* font = std::get_if<LogicalFont>(&*object)) dc_.font = *font;
    }
    // The erased object remains in force where it is selected, because dc_ and the saved contexts
    // hold copies.
    void operator()(const DeleteObject& r) { objects_.erase(r.handle); }
    void operator()(const SaveDc&) {
        if (saved_.size() < kMostSavedStates) saved_.push_back(dc_);
    }
    void operator()(const RestoreDc& r) {
        const std::int64_t depth = static_cast<std::int64_t>(saved_.size());
        // With 3 saved states, -1 gives index 2, the latest, and -2 gives index 1; a positive 1
        // gives index 0. The 64-bit arithmetic keeps extreme values from overflowing.
        const std::int64_t index = r.which < 0 ? depth + r.which : std::int64_t{r.which} - 1;
        if (index < 0 || index >= depth) return;
        dc_ = saved_[static_cast<std::size_t>(index)];
        // Drops the restored state and those saved after it: restoring index 1 of 3 leaves one
        // state.
        saved_.resize(static_cast<std::size_t>(index));
    }
    void operator()(const SetTextColor& r) { dc_.textColor = r.color; }
    void operator()(const SetTextAlign& r) { dc_.textAlign = r.align; }
    void operator()(const MoveTo& r) { dc_.position = r.to; }
    void operator()(const LineTo& r) {
        // The pen is worked out at each drawing, as its width in pixels depends on the mapping in
        // force now, not at selection.
        canvas_.setPen(pen());
        canvas_.line(toTarget(dc_.position), toTarget(r.to));
        dc_.position = r.to;
    }
    void operator()(const Poly& r) {
        canvas_.setPen(pen());
        if (r.shape == Shape::Polygon) canvas_.setBrush(dc_.brush);
        for (const std::vector<Point>& part : r.parts) {
            std::vector<Point> shown;
            shown.reserve(part.size() + 1);
            // The line starts at the current position, which is not among the record's points;
            // hence the + 1 in the reserve.
            if (r.shape == Shape::PolylineTo) shown.push_back(toTarget(dc_.position));
            for (Point p : part) shown.push_back(toTarget(p));
            // Kept in logical units, so a later change of mapping applies to it. The start point
            // was pushed before this update.
            if (r.shape == Shape::PolylineTo && !part.empty()) dc_.position = part.back();
            // A single point makes no line, so it is not passed to the canvas.
            if (shown.size() < 2) continue;
            if (r.shape == Shape::Polygon) canvas_.polygon(shown);
            else canvas_.polyline(shown);
        }
    }
    void operator()(const Box& r) {
        canvas_.setPen(pen());
        canvas_.setBrush(dc_.brush);
        const Rect shown = toTarget(r.bounds);
        if (r.rectangle) canvas_.rectangle(shown);
        else canvas_.ellipse(shown);
    }
    void operator()(const Arc& r) {
        canvas_.setPen(pen());
        // The arc runs counter-clockwise in logical units; a mapping that turns one axis over
        // turns its direction too, and the same points are then reached from the other end.
        const Scale s = scale();
        const bool mirrored = (s.x < 0) != (s.y < 0);
        canvas_.arc(toTarget(r.bounds), toTarget(mirrored ? r.end : r.start), toTarget(mirrored ? r.start : r.end));
    }
    void operator()(const Text& r) {
        canvas_.setFont(font());
        const Scale s = scale();
        const Size extent = canvas_.textExtent(r.text);
        // With character widths in the record, the width is the sum of the advances; otherwise the
        // canvas's own measure is used.
        double width = r.glyphs.empty() ? extent.width : 0;
        for (const Glyph& g : r.glyphs) width += g.advance * s.x * toTargetX_;
        // Two fields of the alignment: in the first, 2 is right, 6 centre and 0 left; in the
        // second, 8 is bottom, 24 baseline and 0 top.
        const std::uint32_t across = dc_.textAlign & 6, down = dc_.textAlign & 24;
        const double shiftX = across == 6 ? -width / 2 : across == 2 ? -width : 0;
        // textOut wants the top of the cell, so the text is moved up. The baseline is taken at 0.8
        // of the height: for a height of 20 that is 16 pixels.
        const double shiftY = down == 24 ? -0.8 * extent.height : down == 8 ? -extent.height : 0;
        // Left unrounded and unclamped, so that the shifts and advances are added first and held()
        // rounds each place once.
        const auto [x, y] = exact(r.reference);
        if (r.glyphs.empty()) {
            canvas_.textOut(held(x + shiftX, y + shiftY), r.text);
            return;
        }
        // Kept as a fraction: advances of 5.4 put characters at 0, 5.4 and 10.8, and rounding
        // errors do not add up.
        double along = 0;
        for (const Glyph& g : r.glyphs) {
            canvas_.textOut(held(x + shiftX + along, y + shiftY), g.character);
            along += g.advance * s.x * toTargetX_;
        }
    }

private:
    struct Scale {
        double x, y;
    };

    // Device pixels per logical unit.
    Scale scale() const {
        const double mmX = picture_.pixelsPerMmX, mmY = picture_.pixelsPerMmY;
        switch (dc_.mapMode) {
            // In the metric, English and twip modes logical y points upwards while device y points
            // down, hence the negative y factors.
            case kLoMetric: return {0.1 * mmX, -0.1 * mmY};
            case kHiMetric: return {0.01 * mmX, -0.01 * mmY};
            // A hundredth of an inch is 0.254 mm; the next mode is a tenth of that, and a twip is
            // 1/1440 inch.
            case kLoEnglish: return {0.254 * mmX, -0.254 * mmY};
            case kHiEnglish: return {0.0254 * mmX, -0.0254 * mmY};
            case kTwips: return {25.4 / 1440 * mmX, -25.4 / 1440 * mmY};
            case kIsotropic:
            case kAnisotropic: {
                // A window extent of 1000 over a viewport extent of 500 gives 0.5 pixels per unit;
                // extents of opposite sign turn the axis over.
                const double x = double(dc_.viewportExt.x) / dc_.windowExt.x;
                const double y = double(dc_.viewportExt.y) / dc_.windowExt.y;
                if (dc_.mapMode == kAnisotropic) return {x, y};
                // Both axes take the smaller factor but keep their own direction: 0.5 and -0.25
                // become 0.25 and -0.25.
                const double both = std::min(std::abs(x), std::abs(y));
                return {std::copysign(both, x), std::copysign(both, y)};
            }
            // Text mode: one logical unit is one device pixel, with y downwards.
            default: return {1, 1};
        }
    }
    std::pair<double, double> exact(Point p) const {
        const Scale s = scale();
        // The window origin is taken off in logical units, before scaling, and the viewport origin
        // added in pixels after it. Going to double first avoids integer overflow.
        const double deviceX = (double(p.x) - dc_.windowOrg.x) * s.x + dc_.viewportOrg.x;
        const double deviceY = (double(p.y) - dc_.windowOrg.y) * s.y + dc_.viewportOrg.y;
        return {deviceX * toTargetX_ + fromDeviceX_, deviceY * toTargetY_ + fromDeviceY_};
    }
    Point held(double x, double y) const {
        // The clamp comes before the rounding, so huge values are already near the target when
        // they become integers.
        return {roundClamped<int>(std::clamp(x, lowX_, highX_)), roundClamped<int>(std::clamp(y, lowY_, highY_))};
    }
    Point toTarget(Point p) const {
        const auto [x, y] = exact(p);
        return held(x, y);
    }
    Rect toTarget(const Rect& r) const {
        const Point a = toTarget(Point{r.left, r.top}), b = toTarget(Point{r.right, r.bottom});
        return {a.x, a.y, b.x, b.y};
    }
    int pixels(double logical, double perUnit) const {
        // Takes the absolute value because a mirrored axis has a negative factor, and a width or
        // height has no direction.
        return roundClamped<int>(std::min(std::abs(logical * perUnit), double(largest_)));
    }

    Pen pen() const {
        // A width of 0 is passed on as 0, which the canvas draws as one pixel; other widths shrink
        // to no less than 1.
        return {dc_.pen.color, dc_.pen.width == 0 ? 0 : std::max(1, pixels(dc_.pen.width, scale().x * toTargetX_)),
                dc_.pen.style};
    }
    Font font() const {
        // Height -12 means 12 units, 23 means 23 / 1.15 = 20, and 0 means 16.
        const LogicalFont& f = dc_.font;
        // A cell height holds the character height and the space above it.
        const double characterHeight = f.height < 0 ? -double(f.height) : f.height > 0 ? f.height / 1.15 : 16;
        Font shown;
        // Without a face name the default name of Font stays.
        if (!f.face.empty()) shown.name = f.face;
        shown.bold = f.bold;
        shown.italic = f.italic;
        shown.color = dc_.textColor;
        // The lower limit matters: with pixelSize 0, Font::pixelHeight() would go back to the size
        // in points.
        shown.pixelSize = std::clamp(pixels(characterHeight, scale().y * toTargetY_), 1, 4096);
        return shown;
    }

    // Held by reference, as is the canvas; both must outlive the Player, which exists just for one
    // EmfPlayer::play call.
    const Picture& picture_;
    Canvas& canvas_;
    bool drawable_ = false;
    double toTargetX_ = 1, toTargetY_ = 1, fromDeviceX_ = 0, fromDeviceY_ = 0;
    double lowX_ = 0, highX_ = 0, lowY_ = 0, highY_ = 0;
    int largest_ = 1;
    DeviceContext dc_;
    std::vector<DeviceContext> saved_;
    std::map<std::uint32_t, GdiObject> objects_;
};

}  // namespace

EmfPlayer EmfPlayer::read(std::span<const std::byte> emf, const std::string& source) {
    EmfPlayer player;
    // A ParseError from the decoder passes through to the caller, so no half-read picture is
    // returned.
    player.picture_ = std::make_shared<const Picture>(Decoder(emf, source).decode());
    return player;
}

Size EmfPlayer::size() const {
    if (!picture_) return {};
    const Picture& p = *picture_;
    // The frame is turned into millimetres and then screen pixels: 5080 units are 50.8 mm, or 192
    // pixels at 96 per inch.
    double width = (double(p.frame.right) - p.frame.left) / 100 * kScreenPixelsPerMm;
    double height = (double(p.frame.bottom) - p.frame.top) / 100 * kScreenPixelsPerMm;
    if (width <= 0 || height <= 0) {
        // Bounds are pixels of the reference device, so they go through its own resolution to
        // millimetres before the screen's is applied.
        width = (double(p.bounds.right) - p.bounds.left + 1) / p.pixelsPerMmX * kScreenPixelsPerMm;
        height = (double(p.bounds.bottom) - p.bounds.top + 1) / p.pixelsPerMmY * kScreenPixelsPerMm;
    }
    // A picture with no usable frame or bounds has size 0 by 0.
    if (width <= 0 || height <= 0) return {};
    return {roundClamped<int>(width), roundClamped<int>(height)};
}

void EmfPlayer::play(Canvas& canvas, const Rect& target) const {
    // A player that has read nothing draws nothing. The Player is new each time, so no state
    // carries over between calls.
    if (picture_) Player(*picture_, canvas, target).play();
}

}  // namespace platform
