// The one place that speaks to libEMF: a Metafile becomes Enhanced Metafile bytes. Its
// Windows-style types stay in this file.
#include <libEMF/emf.h>

#include <cstdio>
#include <memory>

#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

// libEMF's reference device has 3.2 pixels per millimetre; the header frame is in 0.01 mm.
constexpr double kHundredthsOfMillimetrePerPixel = 100.0 / 3.2;

COLORREF colorRef(Color c) { return RGB(c.red, c.green, c.blue); }

// UTF-8 to UTF-16; a malformed byte, and a code past the last character, become U+FFFD.
std::vector<WCHAR> utf16Of(std::string_view text) {
    std::vector<WCHAR> result;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        at += decodeUtf8(text, at, c);
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0x10000) {
            c -= 0x10000;
            result.push_back(static_cast<WCHAR>(0xD800 + (c >> 10)));
            result.push_back(static_cast<WCHAR>(0xDC00 + (c & 0x3FF)));
        } else {
            result.push_back(static_cast<WCHAR>(c));
        }
    }
    return result;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Creates pens, brushes and fonts as the records ask for them, and keeps one of each selected.
class EmfRecorder {
public:
    explicit EmfRecorder(HDC dc) : dc_(dc) {}
    ~EmfRecorder() {
        for (HGDIOBJ object : {pen_, brush_, font_})
            if (object != 0) DeleteObject(object);
    }

    void use(const Pen& pen) {
        if (pen_ != 0 && pen == pen_value_) return;
        HPEN created;
        if (pen.style == PenStyle::Clear) {
            created = CreatePen(PS_NULL, 0, 0);
        } else {
            // Geometric pens: their width survives conversion to SVG, a cosmetic pen's does not.
            const DWORD style = pen.style == PenStyle::Dash      ? PS_DASH
                                : pen.style == PenStyle::Dot     ? PS_DOT
                                : pen.style == PenStyle::DashDot ? PS_DASHDOT
                                                                 : PS_SOLID;
            LOGBRUSH stroke{BS_SOLID, colorRef(pen.color), 0};
            created = ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                   static_cast<DWORD>(pen.width < 1 ? 1 : pen.width), &stroke, 0, nullptr);
        }
        replace(pen_, created);
        pen_value_ = pen;
    }

    void use(const Brush& brush) {
        if (brush_ != 0 && brush == brush_value_) return;
        LOGBRUSH fill{brush.style == BrushStyle::Clear ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID),
                      colorRef(brush.color), 0};
        replace(brush_, CreateBrushIndirect(&fill));
        brush_value_ = brush;
    }

    void use(const Font& font) {
        if (font_ != 0 && font == font_value_) return;
        LOGFONTW description{};
        description.lfHeight = -font.pixelHeight();  // negative: the character height, not the cell's
        description.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
        description.lfItalic = font.italic ? 1 : 0;
        description.lfCharSet = DEFAULT_CHARSET;
        const std::vector<WCHAR> face = utf16Of(font.name);
        for (std::size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) description.lfFaceName[i] = face[i];
        replace(font_, CreateFontIndirectW(&description));
        font_value_ = font;
        SetTextColor(dc_, colorRef(font.color));
    }

    void operator()(const records::Line& r) {
        use(r.pen);
        MoveToEx(dc_, r.from.x, r.from.y, nullptr);
        LineTo(dc_, r.to.x, r.to.y);
    }
    void operator()(const records::Polyline& r) {
        if (r.points.size() < 2) return;
        use(r.pen);
        const std::vector<POINT> points = pointsOf(r.points);
        Polyline(dc_, points.data(), static_cast<INT>(points.size()));
    }
    void operator()(const records::Polygon& r) {
        if (r.points.size() < 2) return;
        use(r.pen);
        use(r.brush);
        const std::vector<POINT> points = pointsOf(r.points);
        Polygon(dc_, points.data(), static_cast<INT>(points.size()));
    }
    void operator()(const records::Ellipse& r) {
        use(r.pen);
        use(r.brush);
        Ellipse(dc_, r.bounds.left, r.bounds.top, r.bounds.right, r.bounds.bottom);
    }
    void operator()(const records::Arc& r) {
        use(r.pen);
        Arc(dc_, r.bounds.left, r.bounds.top, r.bounds.right, r.bounds.bottom, r.start.x, r.start.y, r.end.x, r.end.y);
    }
    void operator()(const records::Text& r) {
        use(r.font);
        const std::vector<WCHAR> text = utf16Of(r.text);
        if (text.empty()) return;
        ExtTextOutW(dc_, r.topLeft.x, r.topLeft.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    }

private:
    static std::vector<POINT> pointsOf(const std::vector<Point>& from) {
        std::vector<POINT> points;
        points.reserve(from.size());
        for (Point p : from) points.push_back(POINT{p.x, p.y});
        return points;
    }
    void replace(HGDIOBJ& held, HGDIOBJ created) {
        if (created == 0) throw EInOutError("Cannot create a drawing object for the metafile");
        SelectObject(dc_, created);
        if (held != 0) DeleteObject(held);
        held = created;
    }

    HDC dc_;
    HGDIOBJ pen_ = 0, brush_ = 0, font_ = 0;
    Pen pen_value_;
    Brush brush_value_;
    Font font_value_;
};

}  // namespace

std::vector<std::byte> Metafile::toEmf() const {
    // libEMF writes through a FILE and seeks back to finish the header, so a scratch file takes it.
    std::unique_ptr<std::FILE, FileCloser> scratch(std::tmpfile());
    if (!scratch) throw EInOutError("Cannot create a scratch file for the metafile");

    const Size size = extent();
    const RECT frame{0, 0, roundClamped<LONG>(size.width * kHundredthsOfMillimetrePerPixel),
                     roundClamped<LONG>(size.height * kHundredthsOfMillimetrePerPixel)};
    HDC dc = CreateEnhMetaFileWithFILEA(0, scratch.get(), size.width > 0 && size.height > 0 ? &frame : nullptr, nullptr);
    if (dc == 0) throw EInOutError("Cannot start a metafile");
    {
        EmfRecorder recorder(dc);
        SetMapMode(dc, MM_TEXT);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
        const ScopeFailure discard([dc] { DeleteEnhMetaFile(CloseEnhMetaFileWithFILE(dc)); });
        for (const MetafileRecord& record : records_) std::visit(recorder, record);
    }
    HENHMETAFILE finished = CloseEnhMetaFileWithFILE(dc);
    if (finished == 0) throw EInOutError("Cannot finish a metafile");
    DeleteEnhMetaFile(finished);

    std::FILE* file = scratch.get();
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0) throw EInOutError("Cannot read back a metafile");
    const long length = std::ftell(file);
    if (length < 0) throw EInOutError("Cannot read back a metafile");
    std::rewind(file);
    std::vector<std::byte> bytes(static_cast<std::size_t>(length));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) throw EInOutError("Cannot read back a metafile");
    return bytes;
}

}  // namespace platform
