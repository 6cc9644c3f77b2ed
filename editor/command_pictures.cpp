/*
 * Draws small vector pictures for commands, command categories, the add buttons and chemical
 * elements straight onto a canvas. A table pairs a command number with a function that issues its
 * strokes through a short-lived wrapper round the canvas; the entry points at the end build that
 * wrapper, look the number up and return false when there is no picture. Coordinates run from
 * about 0 to 40 with y growing downwards and (20, 20) as the middle, and nothing here scales them,
 * so the caller's canvas has to map them to pixels. Shapes set their own pen, brush or font before
 * drawing, so nothing carries over between strokes except the paint: what is drawn later covers
 * what came before.
 */
#include "editor/command_pictures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "editor/commands.h"

namespace editor {

namespace {

using namespace command;
using platform::Color;
using platform::Point;

constexpr Color kInk{0, 0, 0};
constexpr Color kRed{205, 0, 0};
constexpr Color kBlue{0, 70, 200};
constexpr Color kGreen{0, 140, 40};
constexpr Color kGrey{110, 110, 110};
// As a fill this is opaque, not empty: a box or page painted with it hides whatever lies under it,
// which the overlapping sheets rely on.
constexpr Color kPaper{255, 255, 255};
constexpr Color kFolder{235, 190, 70};
constexpr Color kPurple{180, 0, 180};

// Drawing in the picture's units: lines two units wide, as thin as the bonds of the editor.
class Picture {
public:
    // Only a reference to the canvas is kept, so the canvas has to outlive the wrapper. The pen,
    // brush and font it was given are not put back afterwards.
    explicit Picture(platform::Canvas& canvas) : c_(canvas) {}

    void line(double x1, double y1, double x2, double y2, Color color = kInk, int width = 2,
              platform::PenStyle style = platform::PenStyle::Solid) {
        // The pen is set on every call, so a table entry may mix colours and widths freely without
        // a plain stroke inheriting a thick or dotted one.
        c_.setPen({color, width, style});
        c_.line(at(x1, y1), at(x2, y2));
    }
    // The path stays open: to close a shape the first point has to be repeated, as ring does, or
    // fill used instead.
    void lines(std::initializer_list<Point> points, Color color = kInk, int width = 2) {
        c_.setPen({color, width, platform::PenStyle::Solid});
        c_.polyline(std::vector<Point>(points));
    }
    // Callers list the corners once without repeating the first. The outline is two units wide, so
    // the painted shape reaches slightly beyond the corners given.
    void fill(const std::vector<Point>& points, Color color, Color outline) {
        c_.setPen({outline, 2, platform::PenStyle::Solid});
        c_.setBrush({color, platform::BrushStyle::Solid});
        c_.polygon(points);
    }
    // The inside is painted too, so a box has to come before anything meant to show within it.
    void box(int left, int top, int right, int bottom, Color outline = kInk, Color inside = kPaper) {
        fill({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, inside, outline);
    }
    // A line and a parallel one gap units to its left (seen from the first end); two for a triple bond.
    void multiple(double x1, double y1, double x2, double y2, int count, Color color = kInk,
                  platform::PenStyle second = platform::PenStyle::Solid) {
        // (nx, ny) is the unit vector across the bond, so gap is a true distance at any slope. The
        // two ends must differ, because length is the divisor.
        const double length = std::hypot(x2 - x1, y2 - y1), nx = -(y2 - y1) / length, ny = (x2 - x1) / length;
        const double gap = 5;
        // Three lines lie at -5, 0 and +5 units across the axis, and the style in second is not
        // used. Any count other than 3 draws a pair.
        if (count == 3) {
            for (const double k : {-1.0, 0.0, 1.0})
                line(x1 + k * gap * nx, y1 + k * gap * ny, x2 + k * gap * nx, y2 + k * gap * ny, color);
            return;
        }
        // The pair straddles the given axis, half a gap to either side. From (6, 20) to (34, 20)
        // the normal is (0, 1), so the lines fall at y = 17.5 and 22.5, which round to 18 and 23.
        line(x1 - gap / 2 * nx, y1 - gap / 2 * ny, x2 - gap / 2 * nx, y2 - gap / 2 * ny, color);
        // Only this line takes the second style; that is how the query bonds show one solid line
        // beside a dotted or dash-dotted one.
        line(x1 + gap / 2 * nx, y1 + gap / 2 * ny, x2 + gap / 2 * nx, y2 + gap / 2 * ny, color, 2, second);
    }
    void wedge(double x1, double y1, double x2, double y2, Color color = kInk) {
        // The point of the wedge is the first end, and the base at the second end is twice half,
        // 10 units, across. Swapping the ends turns the wedge round; equal ends would divide by
        // zero.
        const double length = std::hypot(x2 - x1, y2 - y1), half = 5;
        const double nx = -half * (y2 - y1) / length, ny = half * (x2 - x1) / length;
        fill({at(x1, y1), at(x2 + nx, y2 + ny), at(x2 - nx, y2 - ny)}, color, color);
    }
    void hash(double x1, double y1, double x2, double y2, Color color = kInk) {
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        // Six rungs, starting at k = 1 so that none of zero width sits on the narrow end. The half
        // width grows with the distance: about 0.9 at the first rung, 2.75 at the third and 5.5 at
        // the last, which lies on the second end.
        for (int k = 1; k <= 6; ++k) {
            const double t = length * k / 6, half = 5.5 * k / 6;
            // (-uy, ux) is the bond's direction turned by a right angle, so the rung stays square
            // to the bond whatever its slope.
            line(x1 + t * ux - half * uy, y1 + t * uy + half * ux, x1 + t * ux + half * uy, y1 + t * uy - half * ux, color);
        }
    }
    void wavy(double x1, double y1, double x2, double y2, Color color = kInk) {
        const double length = std::hypot(x2 - x1, y2 - y1);
        const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        std::vector<Point> points{at(x1, y1)};
        // Seven inner points at eighths of the length swing 3.5 units to alternate sides, odd k to
        // one side and even k to the other. The two ends stay on the axis, so the wave meets its
        // end points exactly.
        for (int k = 1; k < 8; ++k) {
            const double t = length * k / 8, side = k % 2 == 0 ? -3.5 : 3.5;
            points.push_back(at(x1 + t * ux - side * uy, y1 + t * uy + side * ux));
        }
        points.push_back(at(x2, y2));
        c_.setPen({color, 2, platform::PenStyle::Solid});
        c_.polyline(points);
    }
    // A regular ring of n atoms around (cx, cy), its first atom at angle start (degrees, up = 90).
    std::vector<Point> ring(double cx, double cy, double radius, int n, double start = 90, Color color = kInk) {
        std::vector<Point> points;
        // k runs up to n inclusive, so the last point repeats the first and closes the polyline: a
        // six-membered ring returns seven points.
        for (int k = 0; k <= n; ++k) {
            const double r = (start + 360.0 * k / n) * std::numbers::pi / 180;
            // The sine is subtracted because y grows downwards; that puts 90 degrees at the top
            // and makes the atoms run counter-clockwise on screen. For centre (20, 20) and radius
            // 15 the first atom is (20, 5) and the second, at 150 degrees, is (7, 13).
            points.push_back(at(cx + radius * std::cos(r), cy - radius * std::sin(r)));
        }
        c_.setPen({color, 2, platform::PenStyle::Solid});
        c_.polyline(points);
        return points;
    }
    // Benzene: the ring and three inner lines.
    void benzene(double cx, double cy, double radius, Color color = kInk) {
        const std::vector<Point> p = ring(cx, cy, radius, 6, 90, color);
        // Steps of two pick every other side, 0-1, 2-3 and 4-5, which gives the alternating double
        // bonds.
        for (int k = 0; k < 6; k += 2) {
            auto inner = [&](Point q) {
                // Pulls a ring atom towards the centre to 0.72 of its distance. In the ring of
                // radius 15 around (20, 20), (20, 5) becomes (20, 9) and (7, 13) becomes (11, 15),
                // so the first inner line runs between those two, parallel to its side apart from
                // rounding.
                return Point{int(std::lround(cx + (q.x - cx) * 0.72)), int(std::lround(cy + (q.y - cy) * 0.72))};
            };
            const Point a = inner(p[k]), b = inner(p[k + 1]);
            line(a.x, a.y, b.x, b.y, color);
        }
    }
    void text(double cx, double cy, std::string_view s, int size = 22, Color color = kInk, bool bold = false) {
        platform::Font font;
        font.name = "DejaVu Sans";
        font.pixelSize = size;
        font.bold = bold;
        font.color = color;
        // The font has to be set before the text is measured, since the extent depends on it;
        // measured under an earlier font, the text would land off centre.
        c_.setFont(font);
        const platform::Size extent = c_.textExtent(s);
        // Half the measured size is taken off so that (cx, cy) is the middle of the text and not
        // its corner. A new label can therefore be placed by its centre, whatever its length.
        c_.textOut(at(cx - extent.width / 2.0, cy - extent.height / 2.0), s);
    }
    void arrow(double x1, double y1, double x2, double y2, Color color = kInk) {
        line(x1, y1, x2, y2, color);
        // The direction is taken from the shaft itself, so the tip sits on the second end. A shaft
        // of zero length has no direction and must not be passed.
        head(x2, y2, x2 - x1, y2 - y1, color);
    }
    // A filled arrow head at (x, y) pointing along (dx, dy).
    void head(double x, double y, double dx, double dy, Color color = kInk) {
        // The direction is normalised, so only the ratio of dx to dy counts, but both must not be
        // zero. The head is 6 long and 3.6 to each side: with its tip at (38, 28) pointing right,
        // its base corners round to (32, 24) and (32, 32).
        const double length = std::hypot(dx, dy), ux = dx / length, uy = dy / length, size = 6;
        fill({at(x, y), at(x - size * ux + size * 0.6 * uy, y - size * uy - size * 0.6 * ux),
              at(x - size * ux - size * 0.6 * uy, y - size * uy + size * 0.6 * ux)},
             color, color);
    }
    // An arc of the circle around (cx, cy) from angle from to angle to (degrees, counter-clockwise,
    // up = 90), with a head at its end when asked.
    void turn(double cx, double cy, double radius, double from, double to, Color color = kInk, bool withHead = true) {
        // The order of from and to chooses the sense of the turn: a larger to runs
        // counter-clockwise, a smaller one clockwise. Angles may pass 360 or go below zero to say
        // which way round is meant.
        const double a = from * std::numbers::pi / 180, b = to * std::numbers::pi / 180;
        c_.setPen({color, 2, platform::PenStyle::Solid});
        const int r = int(std::lround(radius));
        // The canvas draws arcs counter-clockwise: a clockwise turn is drawn from its end.
        const double first = to >= from ? a : b, last = to >= from ? b : a;
        // The box encloses the whole circle, and the two points after it only give the directions
        // in which the arc starts and stops. They lie 100 units out so that rounding to whole
        // units hardly changes the angles.
        c_.arc({int(cx) - r, int(cy) - r, int(cx) + r, int(cy) + r}, at(cx + 100 * std::cos(first), cy - 100 * std::sin(first)),
               at(cx + 100 * std::cos(last), cy - 100 * std::sin(last)));
        if (!withHead) return;
        const double sign = to >= from ? 1 : -1;
        // The head points along the tangent at the end angle, reversed for a clockwise turn. For
        // the undo picture, from 0 to 180 around (20, 22) with radius 11, the tip is at (9, 22)
        // and the direction is (0, 1), straight down.
        head(cx + radius * std::cos(b), cy - radius * std::sin(b), -sign * std::sin(b), -sign * std::cos(b), color);
    }
    void cross(double cx, double cy, double size = 7, Color color = kRed) {
        // size is half the width: the default 7 gives strokes spanning 14 units each way. The pen
        // is wider than the usual two units so that the cross stands out over the lines it
        // strikes.
        line(cx - size, cy - size, cx + size, cy + size, color, 3);
        line(cx - size, cy + size, cx + size, cy - size, color, 3);
    }
    void dot(double cx, double cy, int radius = 3, Color color = kInk) {
        c_.setPen({color, 1, platform::PenStyle::Solid});
        c_.setBrush({color, platform::BrushStyle::Solid});
        c_.ellipse({int(cx) - radius, int(cy) - radius, int(cx) + radius, int(cy) + radius});
    }
    void circle(double cx, double cy, int radius, Color color = kInk) {
        c_.setPen({color, 2, platform::PenStyle::Solid});
        // The clear brush leaves the inside as it was, so a circle can be laid over finished
        // strokes, as BondCisTrans does over its double bond; dot fills its disc instead.
        c_.setBrush({kPaper, platform::BrushStyle::Clear});
        c_.ellipse({int(cx) - radius, int(cy) - radius, int(cx) + radius, int(cy) + radius});
    }
    // Arrows out of the point in the four directions: moving.
    void moveArrows(double cx, double cy, double reach, Color color = kBlue) {
        // All four shafts start in the same centre, so a symbol meant to stay readable there has
        // to be drawn after the arrows, as MoveAtom does with its letter.
        arrow(cx, cy, cx + reach, cy, color);
        arrow(cx, cy, cx - reach, cy, color);
        arrow(cx, cy, cx, cy + reach, color);
        arrow(cx, cy, cx, cy - reach, color);
    }
    void zigzag(std::initializer_list<Point> points, Color color = kInk) { lines(points, color); }
    void page(int left, int top, int right, int bottom) {
        // The top right corner is cut by 8 units, and the lines below add the folded flap in the
        // gap. The sheet is opaque, and it needs to be wider than 8 units to keep its shape.
        fill({{left, top}, {right - 8, top}, {right, top + 8}, {right, bottom}, {left, bottom}}, kPaper, kInk);
        lines({{right - 8, top}, {right - 8, top + 8}, {right, top + 8}});
    }
    void brackets(int left, int right, int top, int bottom, Color color = kInk) {
        // The ticks point inwards by 4 units and nothing is filled, so a chain drawn through the
        // brackets remains visible on both sides.
        lines({{left + 4, top}, {left, top}, {left, bottom}, {left + 4, bottom}}, color);
        lines({{right - 4, top}, {right, top}, {right, bottom}, {right - 4, bottom}}, color);
    }
    void printer(int top) {
        // The order builds the depth: the body first, then the sheet entering over its top edge,
        // then the sheet coming out over its front. With top = 16 the body spans 16 to 30, the
        // upper sheet 6 to 18 and the lower one 26 to 36.
        box(7, top, 33, top + 14, kInk, Color{225, 225, 225});
        page(12, top - 10, 28, top + 2);
        box(12, top + 10, 28, top + 20);
    }
    void floppy() {
        // The body goes first because it is filled; the shutter and the label are painted over it
        // and share its top and bottom edges.
        box(6, 6, 34, 34, kInk, Color{60, 90, 170});
        box(12, 6, 28, 16, kInk, kPaper);
        box(11, 22, 29, 34, kInk, Color{230, 230, 230});
    }
    // A magnifier with its glass over (cx, cy).
    void magnifier(double cx, double cy) {
        circle(cx, cy, 9);
        // The handle starts 7 units right and 7 down, about 9.9 from the centre, so it begins at
        // the rim of the glass of radius 9 and leaves the inside free for a sign.
        line(cx + 7, cy + 7, cx + 15, cy + 15, kInk, 4);
    }

private:
    // Rounds to the nearest whole unit, halves away from zero, so 12.5 becomes 13. Doing it once
    // here, after the geometry is computed in doubles, keeps errors from adding up along a shape.
    static Point at(double x, double y) { return {int(std::lround(x)), int(std::lround(y))}; }
    platform::Canvas& c_;
};

// A branch: the bond the group hangs from and the group's two bonds.
void branch(Picture& p, Color color = kInk) {
    p.zigzag({{4, 30}, {14, 24}, {24, 30}}, color);
    p.zigzag({{24, 30}, {34, 24}}, color);
    // The third stroke leaves the same atom, (24, 30), as the second, which makes the fork. The
    // area above it stays free for the arrows, cross or turn that the group commands add.
    p.line(24, 30, 24, 38, color);
}

// A stereo descriptor in a ring of its colour.
void stereoMark(Picture& p, std::string_view mark, Color ring) {
    p.circle(20, 20, 15, ring);
    // The letter is drawn in ink whatever the ring's colour, so only the ring tells paired
    // descriptors such as R and S apart by colour.
    p.text(20, 20, mark, 20, kInk, true);
}

// A command's picture, drawn in the picture's units.
using DrawPicture = void (*)(Picture&);
// The drawing is a plain function pointer, which lambdas without captures convert to; that lets
// the whole table be constexpr. An entry can therefore reach the canvas only through the Picture
// it is handed.
struct CommandPicture {
    int command;
    DrawPicture draw;
};

// The pictures of the palette's commands, page by page.
constexpr CommandPicture kCommandPictures[] = {
    // ---- files ----
    {SpeedFileNew, [](Picture& p) { p.page(9, 4, 31, 36); }},
    {SpeedFileOpen, [](Picture& p) {
        // The back of the folder comes first; the lighter front flap then covers most of it and
        // shares its bottom edge from (4, 33) to (34, 33).
        p.fill({{4, 12}, {14, 12}, {17, 15}, {34, 15}, {34, 33}, {4, 33}}, kFolder, kInk);
        p.fill({{4, 33}, {10, 20}, {38, 20}, {34, 33}}, Color{250, 215, 110}, kInk);
    }},
    {SpeedFileSave, [](Picture& p) { p.floppy(); }},
    {SpeedFileSaveAs, [](Picture& p) {
        p.floppy();
        p.text(30, 29, "...", 16, kRed, true);
    }},
    {SpeedPrint, [](Picture& p) { p.printer(16); }},
    {SpeedFilePrinterSetup, [](Picture& p) {
        p.printer(12);
        p.text(31, 34, "✓", 16, kGreen, true);
    }},
    // ---- editing ----
    {SpeedEditUndoAction, [](Picture& p) { p.turn(20, 22, 11, 0, 180); }},
    {SpeedEditRedo, [](Picture& p) { p.turn(20, 22, 11, 180, 0); }},
    {SpeedEditCommand, [](Picture& p) {
        p.line(8, 10, 8, 30, kBlue, 3);
        p.arrow(32, 20, 11, 20, kBlue);
    }},
    {SpeedEditCut, [](Picture& p) {
        p.circle(12, 30, 5);
        p.circle(28, 30, 5);
        p.line(15, 26, 27, 5);
        p.line(25, 26, 13, 5);
    }},
    {SpeedEditCopy, [](Picture& p) {
        p.page(4, 4, 24, 28);
        // Drawn second, this sheet hides the corner of the first where they overlap, which makes
        // it lie in front.
        p.page(15, 12, 35, 36);
    }},
    {SpeedEditPaste, [](Picture& p) {
        p.box(7, 7, 31, 36, kInk, Color{190, 140, 80});
        p.box(14, 4, 24, 10, kInk, Color{200, 200, 200});
        p.page(16, 15, 35, 37);
    }},
    {SpeedEditSyntax, [](Picture& p) {
        p.text(14, 22, "C", 22);
        p.lines({{22, 22}, {27, 30}, {37, 10}}, kGreen, 3);
    }},
    {SpeedEditUndoIcon, [](Picture& p) {
        p.text(18, 20, "H", 24);
        p.cross(28, 28, 6);
    }},
    // ---- templates ----
    {Ring, [](Picture& p) { p.benzene(20, 20, 15); }},
    {StereoRing, [](Picture& p) {
        p.ring(17, 22, 13, 6, 90);
        // The wedge starts at the ring's lower right atom: 17 + 13 * 0.866 is about 28.3, and 22 +
        // 6.5 is 28.5. Moving or resizing the ring means moving this start too.
        p.wedge(28, 28, 38, 36);
    }},
    {CondencedRings, [](Picture& p) {
        p.ring(11, 20, 10, 6, 90);
        // A ring of radius 10 reaches 8.66 to each side, so centres 17.3 apart make the two share
        // their upright side: 11 + 8.66 and 28.3 - 8.66 both round to x = 20.
        p.ring(28.3, 20, 10, 6, 90);
    }},
    {ChainIons, [](Picture& p) {
        p.zigzag({{3, 28}, {11, 20}, {19, 28}, {27, 20}});
        p.text(33, 14, "+", 18, kRed, true);
    }},
    {Groups, [](Picture& p) {
        p.line(4, 30, 14, 22);
        p.text(26, 20, "Ph", 18, kInk, true);
    }},
    {AtomAmin, [](Picture& p) {
        p.text(9, 28, "N", 16);
        p.zigzag({{14, 24}, {21, 30}, {28, 24}});
        p.multiple(28, 24, 28, 10, 2);
        p.line(28, 24, 36, 30);
    }},
    {UserDefine, [](Picture& p) {
        p.ring(17, 21, 13, 6, 90);
        p.text(32, 32, "U", 16, kBlue, true);
    }},
    {ScreenTemplates, [](Picture& p) {
        p.box(3, 3, 37, 37, kGrey, kPaper);
        p.ring(20, 20, 12, 6, 90);
        p.line(3, 3, 37, 3, kBlue, 2, platform::PenStyle::Dot);
    }},
    {GlossaryTemplates, [](Picture& p) {
        p.box(6, 4, 34, 36, kInk, Color{120, 60, 40});
        // The ring is in the paper colour because ink would hardly show on the dark cover.
        p.ring(20, 20, 9, 6, 90, kPaper);
    }},
    // ---- drawing ----
    {Normal, [](Picture& p) {
        p.line(6, 32, 30, 12);
        p.dot(31, 11, 3, kBlue);
    }},
    {Continous, [](Picture& p) { p.zigzag({{3, 30}, {12, 12}, {21, 30}, {30, 12}, {37, 26}}); }},
    {RubberBend, [](Picture& p) {
        p.line(5, 33, 20, 18);
        p.line(20, 18, 34, 6, kBlue, 2, platform::PenStyle::Dot);
        // The direction follows the dotted stretch above, which rises 12 over 14 units, a slope of
        // about 0.86; a change of that line calls for a matching change here.
        p.head(35, 5, 1, -0.85, kBlue);
    }},
    {Grid, [](Picture& p) {
        // Twelve dots at steps of 30 degrees on a circle of radius 15, with the black centre dot
        // added afterwards.
        for (int k = 0; k < 12; ++k) {
            const double r = k * std::numbers::pi / 6;
            p.dot(20 + 15 * std::cos(r), 20 - 15 * std::sin(r), 2, kBlue);
        }
        p.dot(20, 20, 3);
    }},
    {DrawCycle, [](Picture& p) {
        p.ring(20, 20, 15, 6, 90);
        p.text(20, 20, "n", 16, kBlue, true);
    }},
    {DrawChain, [](Picture& p) { p.zigzag({{2, 26}, {9, 14}, {16, 26}, {23, 14}, {30, 26}, {38, 14}}); }},
    // ---- atoms ----
    {AtomC, [](Picture& p) { p.text(20, 20, "C", 26); }},
    {AtomH, [](Picture& p) { p.text(20, 20, "H", 26); }},
    {AtomN, [](Picture& p) { p.text(20, 20, "N", 26, kBlue); }},
    {AtomO, [](Picture& p) { p.text(20, 20, "O", 26, kRed); }},
    {AtomP, [](Picture& p) { p.text(20, 20, "P", 26, Color{200, 100, 0}); }},
    {AtomSulp, [](Picture& p) { p.text(20, 20, "S", 26, Color{170, 140, 0}); }},
    {AtomCl, [](Picture& p) { p.text(20, 20, "Cl", 22, kGreen); }},
    {AtomBr, [](Picture& p) { p.text(20, 20, "Br", 22, Color{140, 30, 30}); }},
    {AtomF, [](Picture& p) { p.text(20, 20, "F", 26, kGreen); }},
    {AtomSi, [](Picture& p) { p.text(20, 20, "Si", 22, kGrey); }},
    {AtomD, [](Picture& p) { p.text(20, 20, "D", 26); }},
    {AtomPeriodic, [](Picture& p) {
        // Four rows of six cells, of which the top row keeps only the first and last, as in the
        // outline of the periodic table: 2 + 18 = 20 boxes. Cells are 5 by 5 with a pitch of 6
        // across and 7 down.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                if (row > 0 || col == 0 || col == 5)
                    p.box(3 + col * 6, 6 + row * 7, 8 + col * 6, 11 + row * 7, kInk,
                          row == 0 ? Color{255, 220, 220} : Color{220, 230, 255});
    }},
    // ---- bonds ----
    {BondSingle, [](Picture& p) { p.line(6, 32, 34, 8); }},
    {BondDouble, [](Picture& p) { p.multiple(6, 32, 34, 8, 2); }},
    {BondTriple, [](Picture& p) { p.multiple(6, 32, 34, 8, 3); }},
    {BondUp, [](Picture& p) { p.wedge(6, 33, 33, 8); }},
    {BondDown, [](Picture& p) { p.hash(6, 33, 33, 8); }},
    {BondEither, [](Picture& p) { p.wavy(6, 33, 34, 8); }},
    {BondCoordinational, [](Picture& p) {
        p.line(5, 33, 30, 11, kInk, 2, platform::PenStyle::Dot);
        // The line stops at (30, 11), about where the base of the head lies, so the dots do not
        // run into it. The slope matches the line: 22 up over 25 across is 0.88.
        p.head(34, 8, 1, -0.88);
    }},
    // ---- special ----
    {ShortSpeedPodlozka, [](Picture& p) {
        p.ring(20, 15, 10, 6, 90);
        p.line(2, 31, 38, 31, kInk, 3);
        // Six slanted strokes, starting at x = 4, 10, 16, 22, 28 and 34, hatch the ground under
        // the thick line.
        for (int x = 4; x < 38; x += 6) p.line(x, 37, x + 5, 32, kGrey);
    }},
    {ShortSpeedMarkush, [](Picture& p) {
        p.line(4, 32, 16, 22);
        p.text(26, 18, "R", 24, kBlue, true);
    }},
    {ShortSpeedReactionCenter, [](Picture& p) {
        p.line(5, 32, 35, 8);
        p.line(14, 12, 26, 28, kRed, 3);
        // The same stroke as the one before, shifted by (4, -3) along the bond, so the two cross
        // it as a parallel pair near its middle.
        p.line(18, 9, 30, 25, kRed, 3);
    }},
    {ShortSpeedPolymerAtom, [](Picture& p) {
        p.line(4, 30, 20, 20);
        p.text(29, 16, "*", 30, kBlue, true);
    }},
    {ShortSpeedRandom, [](Picture& p) {
        p.brackets(5, 31, 8, 30);
        // The chain runs from x = 2 to 34 while the brackets stand at 5 and 31, so a bond sticks
        // out on either side of the repeated part.
        p.zigzag({{2, 24}, {12, 15}, {22, 24}, {34, 15}});
        p.text(36, 33, "n", 14, kBlue, true);
    }},
    {ShortSpeedDeleteBrackets, [](Picture& p) {
        p.brackets(5, 35, 6, 34);
        p.cross(20, 20, 8);
    }},
    {ShortSpeedHeadtoTail, [](Picture& p) {
        p.brackets(4, 36, 6, 30);
        p.text(20, 18, "ht", 16, kBlue, true);
    }},
    {ShortSpeedGroup, [](Picture& p) {
        p.line(4, 30, 14, 24);
        p.box(14, 11, 38, 31, kBlue, Color{230, 238, 255});
        p.text(26, 21, "Me", 14, kInk, true);
    }},
    {ShortReflectGroups, [](Picture& p) {
        p.zigzag({{4, 30}, {12, 18}, {18, 30}});
        // The mirror image of the first group about x = 20: 4 becomes 36, 12 becomes 28 and 18
        // becomes 22. A change to one side has to be made on the other as well.
        p.zigzag({{36, 30}, {28, 18}, {22, 30}});
        p.line(20, 4, 20, 37, kBlue, 2, platform::PenStyle::Dot);
    }},
    // ---- query ----
    {AtomAny, [](Picture& p) { p.text(20, 20, "A", 26, kBlue, true); }},
    {AtomHetero, [](Picture& p) { p.text(20, 20, "Q", 26, kBlue, true); }},
    {AtomExactlyCoordianted, [](Picture& p) { p.text(20, 20, "{C}", 18, kBlue, true); }},
    {AtomHalogen, [](Picture& p) { p.text(20, 20, "X", 26, kBlue, true); }},
    {AtomMetall, [](Picture& p) { p.text(20, 20, "M", 26, kBlue, true); }},
    {QueryAtomList, [](Picture& p) { p.text(20, 20, "[N,O]", 12, kBlue, true); }},
    {QueryAtomNotList, [](Picture& p) { p.text(20, 20, "![N]", 14, kRed, true); }},
    {QueryAtomNonSaturated, [](Picture& p) { p.text(20, 20, "(u)", 18, kBlue, true); }},
    {QueryAtomSaturated, [](Picture& p) { p.text(20, 20, "(s)", 18, kBlue, true); }},
    {BondAny, [](Picture& p) { p.line(6, 32, 34, 8, kBlue, 3, platform::PenStyle::Dot); }},
    {BondAromatic, [](Picture& p) {
        p.ring(20, 20, 15, 6, 90);
        p.circle(20, 20, 8, kBlue);
    }},
    {BondSD, [](Picture& p) { p.multiple(6, 32, 34, 8, 2, kBlue, platform::PenStyle::Dot); }},
    {BondDoubleAromatic, [](Picture& p) { p.multiple(6, 32, 34, 8, 2, kBlue, platform::PenStyle::DashDot); }},
    {BondChain, [](Picture& p) {
        p.zigzag({{3, 30}, {13, 16}, {27, 26}, {37, 12}});
        // Repeats the middle bond of the chain with a wider blue pen, so it must use the same two
        // points and come after the chain.
        p.line(13, 16, 27, 26, kBlue, 4);
    }},
    {BondRing, [](Picture& p) {
        p.ring(20, 20, 15, 6, 90);
        // Covers the ring's side from the top atom to its right neighbour: at 30 degrees that atom
        // is 20 + 15 * 0.866 = 33 across and 20 - 7.5 = 12.5 down.
        p.line(20, 5, 33, 12.5, kBlue, 4);
    }},
    {BondCisTrans, [](Picture& p) {
        p.multiple(6, 20, 34, 20, 2);
        p.circle(20, 20, 7, kBlue);
    }},
    // ---- stereo ----
    {StereoRS, [](Picture& p) { p.text(20, 20, "R/S", 15, kInk, true); }},
    {StereoZE, [](Picture& p) { p.text(20, 20, "Z/E", 15, kInk, true); }},
    {StereoR, [](Picture& p) { stereoMark(p, "R", kRed); }},
    {StereoS, [](Picture& p) { stereoMark(p, "S", kPurple); }},
    {StereoE, [](Picture& p) { stereoMark(p, "E", kRed); }},
    {StereoZ, [](Picture& p) { stereoMark(p, "Z", kPurple); }},
    {StereoRorS, [](Picture& p) { p.text(20, 20, "R|S", 15, kGreen, true); }},
    {StereoZorE, [](Picture& p) { p.text(20, 20, "E|Z", 15, kGreen, true); }},
    {StereoAuto, [](Picture& p) {
        p.wedge(4, 34, 18, 20);
        p.text(28, 14, "R", 16, kRed, true);
        p.text(28, 31, "S", 16, kPurple, true);
    }},
    // ---- size ----
    {ResizeLarger, [](Picture& p) {
        p.magnifier(16, 16);
        p.text(16, 16, "+", 16, kInk, true);
    }},
    {ResizeSmaller, [](Picture& p) {
        p.magnifier(16, 16);
        // The sign is the true minus character, not a hyphen, and is centred one unit higher than
        // the plus of ResizeLarger.
        p.text(16, 15, "−", 16, kInk, true);
    }},
    {ResizeBondEnlarge, [](Picture& p) {
        p.line(11, 20, 29, 20);
        p.arrow(11, 28, 2, 28, kBlue);
        p.arrow(29, 28, 38, 28, kBlue);
    }},
    {ResizeBondReduce, [](Picture& p) {
        p.line(13, 20, 27, 20);
        // Compared with ResizeBondEnlarge the ends of the arrows are swapped: the heads meet the
        // bond here and point away from it there.
        p.arrow(2, 28, 11, 28, kBlue);
        p.arrow(38, 28, 29, 28, kBlue);
    }},
    {ResizeLikeBond, [](Picture& p) {
        p.line(6, 13, 34, 13);
        p.line(6, 27, 34, 27, kBlue);
        p.text(20, 20, "=", 14, kBlue, true);
    }},
    {ResizeFullScreen, [](Picture& p) {
        p.box(8, 8, 32, 32, kGrey, kPaper);
        // The arrows start inside the box and end outside it, so they have to follow the box,
        // whose paper fill would otherwise hide their inner halves.
        p.arrow(14, 14, 4, 4, kBlue);
        p.arrow(26, 26, 36, 36, kBlue);
        p.arrow(26, 14, 36, 4, kBlue);
        p.arrow(14, 26, 4, 36, kBlue);
    }},
    // ---- moves ----
    {MoveAtom, [](Picture& p) {
        p.moveArrows(20, 20, 16);
        p.text(20, 20, "C", 14, kInk, true);
    }},
    {MoveBond, [](Picture& p) {
        p.moveArrows(20, 20, 17);
        p.line(10, 28, 28, 12, kInk, 3);
    }},
    {MoveGroup, [](Picture& p) {
        branch(p);
        p.moveArrows(26, 14, 11);
    }},
    {MoveMolecule, [](Picture& p) {
        p.ring(17, 22, 11, 6, 90);
        p.moveArrows(30, 10, 9);
    }},
    {MirrorX, [](Picture& p) {
        p.fill({{4, 30}, {16, 30}, {16, 10}}, Color{200, 200, 200}, kInk);
        // The white triangle reflects the grey one about the dotted line at x = 20: 4 becomes 36
        // and 16 becomes 24. MirrorY does the same with y.
        p.fill({{36, 30}, {24, 30}, {24, 10}}, kPaper, kInk);
        p.line(20, 3, 20, 37, kBlue, 2, platform::PenStyle::Dot);
    }},
    {MirrorY, [](Picture& p) {
        p.fill({{10, 4}, {10, 16}, {30, 16}}, Color{200, 200, 200}, kInk);
        p.fill({{10, 36}, {10, 24}, {30, 24}}, kPaper, kInk);
        p.line(3, 20, 37, 20, kBlue, 2, platform::PenStyle::Dot);
    }},
    {MirrorExchangeGroups, [](Picture& p) {
        p.text(7, 30, "A", 14, kInk, true);
        p.text(33, 30, "B", 14, kInk, true);
        p.turn(20, 26, 12, 160, 20, kBlue);
        // Both arcs lie on one circle, the first clockwise over the top from A to B with a head,
        // this one counter-clockwise underneath without.
        p.turn(20, 26, 12, 200, 340, kBlue, false);
    }},
    // ---- rotations ----
    {RotateHorizontal, [](Picture& p) {
        p.line(6, 30, 34, 30);
        p.line(8, 20, 30, 8, kGrey);
        // Turns clockwise about the left end of the black line, from 35 degrees, near the grey
        // line's slope, to 5, just short of the horizontal.
        p.turn(6, 30, 22, 35, 5, kBlue);
    }},
    {RorateVertical, [](Picture& p) {
        p.line(10, 4, 10, 36);
        p.line(18, 36, 34, 14, kGrey);
        p.turn(10, 36, 24, 50, 80, kBlue);
    }},
    {RotateGroup, [](Picture& p) {
        branch(p);
        p.turn(24, 30, 14, 150, 30, kBlue);
    }},
    {RotateMolecule, [](Picture& p) {
        p.ring(20, 20, 9, 6, 90);
        // 420 is the same direction as 60, but being larger than 120 it asks for a
        // counter-clockwise sweep of 300 degrees. Writing 60 would give a short clockwise arc of
        // 60 degrees instead.
        p.turn(20, 20, 16, 120, 420, kBlue);
    }},
    {RotateFlipGroup, [](Picture& p) {
        p.zigzag({{4, 22}, {14, 22}, {22, 12}});
        p.line(14, 22, 22, 32, kGrey);
        p.turn(14, 22, 13, 60, -60, kBlue);
    }},
    {FlipSmall, [](Picture& p) {
        p.ring(12, 20, 8, 6, 90);
        p.line(20, 20, 28, 20);
        // The end is negative so that the clockwise turn passes through 0 degrees, on the far side
        // of the bond's end, sweeping 220 degrees.
        p.turn(28, 20, 9, 110, -110, kBlue);
    }},
    {RotateZ, [](Picture& p) {
        p.ring(20, 20, 9, 6, 90);
        // From 200 to 340 the arc passes 270, the bottom, so it swings 140 degrees beneath the
        // ring instead of going round it.
        p.turn(20, 20, 16, 200, 340, kBlue);
    }},
    {RotateClearZ, [](Picture& p) {
        p.ring(20, 20, 11, 6, 90);
        p.text(31, 31, "0", 16, kRed, true);
    }},
    // ---- deletions ----
    {DeleteAtom, [](Picture& p) {
        p.text(15, 17, "C", 22);
        p.cross(27, 27, 7);
    }},
    {DeleteBond, [](Picture& p) {
        p.line(6, 32, 34, 8);
        p.cross(20, 20, 7);
    }},
    {DeleteGroup, [](Picture& p) {
        branch(p);
        p.cross(29, 13, 7);
    }},
    {DeleteFragment, [](Picture& p) {
        p.ring(16, 20, 12, 6, 90);
        p.cross(29, 28, 7);
    }},
    {DeleteUnconnected, [](Picture& p) {
        p.line(4, 32, 16, 20);
        p.dot(30, 12, 4);
        p.cross(30, 28, 6);
    }},
    // ---- attributes ----
    {AttributesChargePlus, [](Picture& p) {
        p.text(15, 23, "N", 22, kBlue);
        p.circle(30, 10, 7, kRed);
        p.text(30, 10, "+", 14, kRed, true);
    }},
    {AttributesChargeMinus, [](Picture& p) {
        p.text(15, 23, "O", 22, kRed);
        p.circle(30, 10, 7, kBlue);
        p.text(30, 10, "−", 14, kBlue, true);
    }},
    {AttributesRadical, [](Picture& p) {
        p.text(17, 23, "C", 24);
        p.dot(31, 9, 3);
    }},
    {AttributesIsotopePlus, [](Picture& p) {
        p.text(11, 12, "13", 13, kBlue, true);
        p.text(25, 25, "C", 22);
        p.text(34, 10, "+", 14, kGreen, true);
    }},
    {AttributesIsotopeEasy, [](Picture& p) {
        p.text(11, 12, "12", 13, kBlue, true);
        p.text(25, 25, "C", 22);
        p.text(34, 10, "−", 14, kRed, true);
    }},
    {AttributesValence, [](Picture& p) { p.text(20, 20, "(V)", 18, kInk, true); }},
    // ---- redrawing ----
    {RedrawStructure, [](Picture& p) {
        p.ring(20, 20, 9, 6, 90);
        // A sweep of 270 degrees that leaves the quarter between 330 and 60 open; the other
        // redrawing pictures use the same angles and vary only the centre and radius.
        p.turn(20, 20, 16, 60, 330, kGreen);
    }},
    {RedrawMolecule, [](Picture& p) {
        p.zigzag({{8, 24}, {14, 16}, {20, 24}, {26, 16}, {32, 24}});
        p.turn(20, 20, 17, 60, 330, kGreen);
    }},
    {RedrawGroup, [](Picture& p) {
        branch(p);
        p.turn(27, 14, 10, 60, 330, kGreen);
    }},
    {RedrawBond, [](Picture& p) {
        p.line(10, 28, 30, 12);
        p.turn(20, 20, 16, 60, 330, kGreen);
    }},
    // ---- options ----
    {SpeedOptionsEditor, [](Picture& p) {
        for (const int y : {10, 20, 30}) p.line(5, y, 35, y, kGrey);
        // Pairs one knob with each of the three tracks; the y values have to match those of the
        // loop above for the knobs to sit on their lines.
        for (const auto& [x, y] : {std::pair{12, 10}, std::pair{27, 20}, std::pair{18, 30}})
            p.box(x - 3, y - 4, x + 3, y + 4, kInk, kBlue);
    }},
    {SpeedOptionsSpeedbar, [](Picture& p) {
        p.box(12, 2, 28, 38, kGrey, Color{235, 235, 235});
        // Three buttons 9 units high at a pitch of 12, the last ending at 37, just inside the
        // bar's lower edge at 38.
        for (const int y : {4, 16, 28}) p.box(14, y, 26, y + 9, kInk, kPaper);
        p.line(16, 11, 24, 6);
    }},
    {SpeedOptionsFormats, [](Picture& p) {
        p.page(7, 3, 33, 37);
        p.text(20, 24, "mol", 11, kBlue, true);
    }},
    {SpeedFastTemplates, [](Picture& p) {
        p.box(4, 8, 36, 34, kInk, Color{235, 235, 235});
        p.ring(20, 21, 9, 6, 90);
    }},
    // ---- help ----
    {SpeedHelpIndex, [](Picture& p) { p.text(20, 20, "?", 30, kBlue, true); }},
    {SpeedHelpKeyboard, [](Picture& p) {
        p.box(3, 10, 37, 32, kInk, Color{235, 235, 235});
        // Four keys, at x = 6, 13, 20 and 27; the next would start at 34 and pass the right edge
        // of the keyboard.
        for (int x = 6; x < 34; x += 7) p.box(x, 14, x + 5, 19);
        p.box(10, 23, 30, 28);
    }},
    {SpeedHelpCommands, [](Picture& p) {
        for (const int y : {10, 20, 30}) p.line(4, y, 22, y);
        p.text(31, 20, "?", 22, kBlue, true);
    }},
    {SpeedHelpOnHelp, [](Picture& p) { p.text(20, 20, "??", 22, kBlue, true); }},
    {SpeedHelpAbout, [](Picture& p) {
        p.circle(20, 20, 16, kBlue);
        p.text(20, 20, "i", 24, kBlue, true);
    }},

};

bool drawPicture(Picture& p, int command) {
    // A linear search by command number; were a number listed twice, the first row would win. A
    // number without a row leaves the canvas untouched and gives false, so a new command needs a
    // row here before it has a picture.
    const auto row = std::ranges::find(kCommandPictures, command, &CommandPicture::command);
    if (row == std::ranges::end(kCommandPictures)) return false;
    row->draw(p);
    return true;
}

// The command whose picture stands for each category, and the category's own mark.
constexpr int kCategoryCommands[] = {SpeedFileNew,
                                     SpeedEditUndoAction,
                                     Ring,
                                     DrawChain,
                                     AtomC,
                                     BondDouble,
                                     AtomHetero,
                                     BondUp,
                                     ResizeLarger,
                                     MoveAtom,
                                     RotateMolecule,
                                     DeleteAtom,
                                     AttributesChargePlus,
                                     RedrawStructure,
                                     SpeedOptionsEditor,
                                     SpeedHelpIndex};

}  // namespace

// Returns false with nothing drawn when the command has no picture, so the caller can tell a blank
// result from a drawn one.
bool drawCommandPicture(platform::Canvas& canvas, int command) {
    Picture picture(canvas);
    return drawPicture(picture, command);
}

bool drawCategoryPicture(platform::Canvas& canvas, int category) {
    // Categories count from 0 and index the sixteen entries above, so 0 to 15 pass. The size is
    // cast to int to keep the comparison signed.
    if (category < 0 || category >= static_cast<int>(std::size(kCategoryCommands))) return false;
    Picture picture(canvas);
    // 4 is the place of AtomC in kCategoryCommands. Its entry is not used for drawing but keeps
    // the later categories in position; if that list is reordered, this number has to move with
    // it.
    if (category == 4) {
        // Atoms: the elements, where the attributes show a charge on one.
        picture.text(13, 14, "C", 20);
        picture.text(27, 27, "N", 20, kBlue);
        return true;
    }
    // The category borrows its command's own row, so category 7 shows the wedge of BondUp and
    // changes whenever that picture does.
    return drawPicture(picture, kCategoryCommands[category]);
}

void drawAddPicture(platform::Canvas& canvas, bool forTemplates) {
    Picture picture(canvas);
    // The sample is grey and sits low and left, which keeps the upper right corner free for the
    // green plus: a ring stands for templates, a letter for the other case.
    if (forTemplates) picture.ring(16, 22, 12, 6, 90, kGrey);
    else picture.text(15, 23, "X", 22, kGrey);
    picture.line(24, 10, 38, 10, kGreen, 4);
    // The two bars are 14 units long and cross at (31, 10), the middle of both.
    picture.line(31, 3, 31, 17, kGreen, 4);
}

void drawElementPicture(platform::Canvas& canvas, std::string_view symbol) {
    Picture picture(canvas);
    // One character gets size 26 and longer symbols 22, as with AtomC and AtomCl in the table, so
    // an element added later matches them in size. The colour stays ink for any symbol.
    picture.text(20, 20, symbol, symbol.size() > 1 ? 22 : 26);
}

}  // namespace editor
