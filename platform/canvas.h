#pragma once
// The one drawing surface of the system. Drawing code sets a pen, a brush and a font and draws
// in device units (pixels, y downwards); it never measures text itself but asks the canvas, so
// a picture recorded for a metafile and one painted on screen lay out their labels alike.
// Implementations: platform::Metafile (records), platform::qt::PainterCanvas (screen, image, printer).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
// A box from its left-top to its right-bottom corner.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class PenStyle { Solid, Dash, Dot, DashDot, Clear };
struct Pen {
    Color color = kBlack;
    int width = 1;  // pixels; 0 draws as 1
    PenStyle style = PenStyle::Solid;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Clear };
struct Brush {
    Color color = kWhite;
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const Brush&, const Brush&) = default;
};

struct Font {
    std::string name = "Arial";
    int size = 10;  // points, at 96 pixels per inch
    bool bold = false;
    bool italic = false;
    Color color = kBlack;
    // When above 0, the character height in pixels, and size is not used: drawing that lays
    // out labels in device units (a metafile at 254 units per inch) sets its height exactly.
    int pixelSize = 0;
    // The character height in pixels that size (or pixelSize) stands for (at least 1).
    int pixelHeight() const;
    friend bool operator==(const Font&, const Font&) = default;
};

// How the pen meets what is already there: NotXor inverts the colours it passes over, so that
// drawing the same lines twice restores the picture (rubber bands of the editor).
enum class PenMode { Copy, NotXor };

class Canvas {
public:
    virtual ~Canvas() = default;

    void setPen(const Pen& pen) { pen_ = pen; }
    void setBrush(const Brush& brush) { brush_ = brush; }
    void setFont(const Font& font) { font_ = font; }
    const Pen& pen() const { return pen_; }
    const Brush& brush() const { return brush_; }
    const Font& font() const { return font_; }
    void setPenMode(PenMode mode) { penMode_ = mode; }
    PenMode penMode() const { return penMode_; }

    // A pen position, as drawing code built on moveTo/lineTo expects.
    void moveTo(Point to) { penPosition_ = to; }
    void lineTo(Point to);
    Point penPosition() const { return penPosition_; }

    // Outlines with the pen; polygon, ellipse and rectangle are filled with the brush first.
    virtual void line(Point from, Point to) = 0;
    virtual void polyline(std::span<const Point> points) = 0;
    virtual void polygon(std::span<const Point> points) = 0;
    virtual void ellipse(const Rect& bounds) = 0;
    // Counter-clockwise (on screen) along the ellipse in bounds, from where the ray from its
    // centre through start meets it to where the ray through end meets it.
    virtual void arc(const Rect& bounds, Point start, Point end) = 0;
    void rectangle(const Rect& bounds);
    // Text in the font and its colour, its cell's top-left corner at topLeft; the background
    // stays as it is. text is UTF-8.
    virtual void textOut(Point topLeft, std::string_view text) = 0;
    virtual Size textExtent(std::string_view text) = 0;
    // One pixel of color. By default a filled one-pixel square (pen and brush are restored).
    virtual void setPixel(Point at, Color color);
    // Inverts the colours inside bounds. A canvas that cannot (a recorded metafile) ignores it.
    virtual void invertRect(const Rect& bounds) {}

private:
    Pen pen_;
    Brush brush_;
    Font font_;
    Point penPosition_;
    PenMode penMode_ = PenMode::Copy;
};

// A measure of text for canvases that have no font engine (a metafile recorded without a
// measuring canvas): per-character widths of a common sans-serif face, scaled to the font.
Size estimateTextExtent(const Font& font, std::string_view text);

}  // namespace platform
