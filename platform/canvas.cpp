/*
 * These are the parts of drawing that need no device: pen movement, rectangles and pixels built on
 * the virtual polygon call, and a font's height in pixels. Text width is estimated from a table of
 * character widths scaled by that height.
 */
#include "platform/canvas.h"

#include <array>
#include <cmath>

#include "platform/numeric.h"
#include "platform/picture_units.h"
#include "platform/text_codec.h"

namespace platform {

int Font::pixelHeight() const {
    if (pixelSize > 0) return pixelSize;
    // Ten points at 96 pixels per inch come to 13.33, so 13 pixels.
    const int pixels = roundClamped<int>(size * kScreenPixelsPerInch / 72.0);
    return pixels < 1 ? 1 : pixels;
}

void Canvas::lineTo(Point to) {
    line(penPosition_, to);
    penPosition_ = to;
}

void Canvas::rectangle(const Rect& bounds) {
    // The corners go round the edge in order; any other order would cross the outline.
    const std::array<Point, 4> corners{Point{bounds.left, bounds.top}, Point{bounds.right, bounds.top},
                                       Point{bounds.right, bounds.bottom}, Point{bounds.left, bounds.bottom}};
    polygon(corners);
}

void Canvas::setPixel(Point at, Color color) {
    const Pen savedPen = pen_;
    const Brush savedBrush = brush_;
    // With a clear pen the fill alone is drawn, so no outline widens the pixel.
    pen_ = Pen{color, 1, PenStyle::Clear};
    brush_ = Brush{color, BrushStyle::Solid};
    rectangle({at.x, at.y, at.x + 1, at.y + 1});
    pen_ = savedPen;
    brush_ = savedBrush;
}

namespace {
// Advance of one character in ems, close to the common sans-serif faces.
double advanceOf(char32_t c) {
    if (c < 0x80) {
        switch (c) {
            case 'i':
            case 'l':
            case 'j':
            case '.':
            case ',':
            case ';':
            case ':':
            case '\'':
            case '|':
            case '!': return 0.28;
            case 'f':
            case 't':
            case 'r':
            case 'I':
            case '(':
            case ')':
            case '[':
            case ']':
            case ' ':
            case '-': return 0.35;
            case 'm':
            case 'w':
            case 'M':
            case 'W': return 0.85;
            default: break;
        }
        if (c >= 'A' && c <= 'Z') return 0.68;
        if (c >= '0' && c <= '9') return 0.56;
        return 0.52;
    }
    return 0.62;  // Cyrillic and the rest
}
}  // namespace

Size estimateTextExtent(const Font& font, std::string_view text) {
    const int height = font.pixelHeight();
    double ems = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c;
        // Steps by the bytes decoded, so a multi-byte character counts once.
        at += decodeUtf8(text, at, c);
        ems += advanceOf(c);
    }
    if (font.bold) ems *= 1.1;
    // At 13 pixels "Hi" is 0.96 em, or 12.48, giving 13 wide and 15 high.
    return {roundClamped<int>(std::ceil(ems * height)), roundClamped<int>(std::ceil(height * 1.15))};
}

}  // namespace platform
