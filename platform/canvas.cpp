#include "platform/canvas.h"

#include <array>
#include <cmath>

#include "platform/numeric.h"

namespace platform {

int Font::pixelHeight() const {
    if (pixelSize > 0) return pixelSize;
    const int pixels = roundClamped<int>(size * 96.0 / 72.0);
    return pixels < 1 ? 1 : pixels;
}

void Canvas::lineTo(Point to) {
    line(penPosition_, to);
    penPosition_ = to;
}

void Canvas::rectangle(const Rect& bounds) {
    const std::array<Point, 4> corners{Point{bounds.left, bounds.top}, Point{bounds.right, bounds.top},
                                       Point{bounds.right, bounds.bottom}, Point{bounds.left, bounds.bottom}};
    polygon(corners);
}

void Canvas::setPixel(Point at, Color color) {
    const Pen savedPen = pen_;
    const Brush savedBrush = brush_;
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
            case 'i': case 'l': case 'j': case '.': case ',': case ';': case ':': case '\'': case '|': case '!':
                return 0.28;
            case 'f': case 't': case 'r': case 'I': case '(': case ')': case '[': case ']': case ' ': case '-':
                return 0.35;
            case 'm': case 'w': case 'M': case 'W':
                return 0.85;
            default: break;
        }
        if (c >= 'A' && c <= 'Z') return 0.68;
        if (c >= '0' && c <= '9') return 0.56;
        return 0.52;
    }
    return 0.62;  // Cyrillic and the rest
}

// Decodes UTF-8 one code point at a time; a malformed byte counts as one character.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    for (; extra > 0 && at < text.size(); --extra) {
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) break;
        c = (c << 6) | (next & 0x3F);
        ++at;
    }
    return c;
}
}  // namespace

Size estimateTextExtent(const Font& font, std::string_view text) {
    const int height = font.pixelHeight();
    double ems = 0;
    for (std::size_t at = 0; at < text.size();) ems += advanceOf(nextCodePoint(text, at));
    if (font.bold) ems *= 1.1;
    return {roundClamped<int>(std::ceil(ems * height)), roundClamped<int>(std::ceil(height * 1.15))};
}

}  // namespace platform
