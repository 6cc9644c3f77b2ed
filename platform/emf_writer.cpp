// The one place that speaks to libEMF: a Metafile becomes Enhanced Metafile bytes. Its
// Windows-style types stay in this file.
#include <libEMF/emf.h>

#include <cstdio>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/metafile.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

// The header frame is in hundredths of a millimetre.
constexpr double kHundredthsOfMillimetrePerInch = 2540;

COLORREF colorRef(Color c) { return RGB(c.red, c.green, c.blue); }

// The text in UTF-16 and the advance of each of its units: a character's advance goes with its
// first unit, the second unit of a pair advances by nothing.
struct WideText {
    std::vector<WCHAR> units;
    std::vector<INT> advances;
};
WideText wideTextOf(std::string_view text, const std::vector<int>& characterAdvances) {
    WideText wide;
    std::size_t character = 0;
    for (std::size_t at = 0; at < text.size(); ++character) {
        char32_t c;
        const std::size_t length = decodeUtf8(text, at, c);
        const std::u16string units = utf8ToUtf16(text.substr(at, length));
        at += length;
        for (std::size_t i = 0; i < units.size(); ++i) {
            wide.units.push_back(static_cast<WCHAR>(units[i]));
            wide.advances.push_back(i == 0 && character < characterAdvances.size() ? characterAdvances[character] : 0);
        }
    }
    return wide;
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
        const std::u16string face = utf8ToUtf16(font.name);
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
        // The widths measured when the text was recorded go with it, so a player lays the
        // characters out as the screen does instead of guessing from its own fonts.
        WideText text = wideTextOf(r.text, r.advances);
        if (text.units.empty()) return;
        ExtTextOutW(dc_, r.topLeft.x, r.topLeft.y, 0, nullptr, text.units.data(), static_cast<UINT>(text.units.size()),
                    text.advances.data());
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

// Here rather than with the rest of the metafile: a program that never writes one is not linked
// to libEMF.
void Metafile::saveAsEmf(const std::filesystem::path& path) const {
    const std::vector<std::byte> bytes = toEmf();
    writeFileAtomically(path, bytes);
}

std::vector<std::byte> Metafile::toEmf() const {
    // libEMF writes through a FILE and seeks back to finish the header, so a scratch file takes it.
    std::unique_ptr<std::FILE, FileCloser> scratch(std::tmpfile());
    if (!scratch) throw EInOutError("Cannot create a scratch file for the metafile");

    const Size size = extent();
    const double perUnit = kHundredthsOfMillimetrePerInch / unitsPerInch_;
    const RECT frame{0, 0, roundClamped<LONG>(size.width * perUnit), roundClamped<LONG>(size.height * perUnit)};
    HDC dc = CreateEnhMetaFileWithFILEA(0, scratch.get(), size.width > 0 && size.height > 0 ? &frame : nullptr, nullptr);
    if (dc == 0) throw EInOutError("Cannot start a metafile");
    {
        EmfRecorder recorder(dc);
        // Our units onto the reference device's pixels, exactly: a unit is 1/unitsPerInch inch
        // and the device has HORZRES pixels in HORZSIZE millimetres, so 10 * HORZSIZE * unitsPerInch
        // units span 254 * HORZRES pixels.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 10 * GetDeviceCaps(dc, HORZSIZE) * unitsPerInch_, 10 * GetDeviceCaps(dc, VERTSIZE) * unitsPerInch_,
                       nullptr);
        SetViewportExtEx(dc, 254 * GetDeviceCaps(dc, HORZRES), 254 * GetDeviceCaps(dc, VERTRES), nullptr);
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
