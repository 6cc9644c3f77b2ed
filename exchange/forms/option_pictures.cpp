// The pictures of the options dialog's pictured combos: a small drawing of what each choice does
// to a structure or to a search, in black on a transparent ground.
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

#include "exchange/forms/option_widgets.h"

namespace exchange::forms {

namespace {

constexpr int kWidth = 72, kHeight = 16;
constexpr double kMiddle = kHeight / 2.0;

class Sketch {
public:
    Sketch() : picture_(kWidth, kHeight) {
        picture_.fill(Qt::transparent);
        painter_.begin(&picture_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setPen(QPen(Qt::black, 1));
        QFont font("Sans Serif");
        font.setPixelSize(10);
        painter_.setFont(font);
    }
    QPixmap done() {
        painter_.end();
        return picture_;
    }
    // Text whose left edge is at x, centred on the middle line; the x after it.
    double text(double x, const QString& s, QColor color = Qt::black) {
        painter_.setPen(color);
        const QRectF box(x, 0, 200, kHeight);
        QRectF used;
        painter_.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, s, &used);
        painter_.setPen(Qt::black);
        return used.right() + 1;
    }
    // A zigzag of bonds from x, n bonds 9 pixels wide; the x of its end.
    double chain(double x, int n) {
        QPolygonF line;
        for (int k = 0; k <= n; ++k) line << QPointF(x + 9 * k, k % 2 == 0 ? kMiddle + 3 : kMiddle - 3);
        painter_.drawPolyline(line);
        return x + 9 * n;
    }
    // Lines along a pixel row, at the row's middle, so that they stay sharp.
    void doubleBond(double x1, double x2, int gap) {
        const double upper = kMiddle - gap / 2 - 0.5;
        painter_.drawLine(QPointF(x1, upper), QPointF(x2, upper));
        painter_.drawLine(QPointF(x1, upper + gap), QPointF(x2, upper + gap));
    }
    void wedge(double x1, double x2) {
        QPainterPath path;
        path.moveTo(x1, kMiddle);
        path.lineTo(x2, kMiddle - 3);
        path.lineTo(x2, kMiddle + 3);
        path.closeSubpath();
        painter_.fillPath(path, Qt::black);
    }
    void hashedWedge(double x1, double x2) {
        for (int k = 1; k <= 5; ++k) {
            const double x = x1 + (x2 - x1) * k / 5, half = 3.0 * k / 5;
            painter_.drawLine(QPointF(x, kMiddle - half), QPointF(x, kMiddle + half));
        }
    }
    void line(double x1, double x2) { painter_.drawLine(QPointF(x1, kMiddle - 0.5), QPointF(x2, kMiddle - 0.5)); }
    void dot(double x, QColor color) {
        painter_.setBrush(color);
        painter_.setPen(Qt::NoPen);
        painter_.drawEllipse(QPointF(x, kMiddle), 3, 3);
        painter_.setPen(Qt::black);
        painter_.setBrush(Qt::NoBrush);
    }

private:
    QPixmap picture_;
    QPainter painter_;
};

using Drawing = std::function<void(Sketch&)>;

const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> table = {
        // Hydrogens: on every atom, on none, on heteroatoms only.
        {"Show", [](Sketch& s) { s.text(s.chain(s.text(1, "H₃C") + 1, 2) + 1, "OH"); }},
        {"Hide", [](Sketch& s) { s.text(s.chain(4, 3) + 1, "O"); }},
        {"Hetero", [](Sketch& s) { s.text(s.chain(4, 3) + 1, "OH"); }},
        // The distance between the lines of a double bond.
        {"Small", [](Sketch& s) { s.doubleBond(6, 54, 2); }},
        {"Normal", [](Sketch& s) { s.doubleBond(6, 54, 4); }},
        {"Large", [](Sketch& s) { s.doubleBond(6, 54, 6); }},
        // Stereo centres shown in colour, by a symbol, or not at all.
        {"Color", [](Sketch& s) { s.wedge(4, 24), s.dot(28, Qt::red); }},
        {"Symbol", [](Sketch& s) { s.wedge(4, 24), s.text(27, "(R)"); }},
        {"None", [](Sketch& s) { s.wedge(4, 24); }},
        // Whether a search tells charges, isotopes and stereo apart.
        {"ch_Yes", [](Sketch& s) { s.text(2, "N⁺ ≠ N"); }},
        {"ch_No", [](Sketch& s) { s.text(2, "N⁺ = N"); }},
        {"is_Yes", [](Sketch& s) { s.text(2, "¹³C ≠ C"); }},
        {"is_No", [](Sketch& s) { s.text(2, "¹³C = C"); }},
        {"Exact", [](Sketch& s) { s.wedge(2, 20), s.text(23, "≠"), s.hashedWedge(34, 52); }},
        {"Ignore", [](Sketch& s) { s.wedge(2, 20), s.text(23, "="), s.line(34, 52); }},
        {"Replace", [](Sketch& s) { s.wedge(2, 20), s.text(23, "→"), s.line(36, 54); }},
        // A semipolar bond matches only itself, or a double bond as well.
        {"Unique", [](Sketch& s) { s.text(2, "N→O ≠ N=O"); }},
        {"AsDouble", [](Sketch& s) { s.text(2, "N→O = N=O"); }},
    };
    return table;
}

}  // namespace

QPixmap optionPicture(const QString& name) {
    const auto found = drawings().find(name);
    if (found == drawings().end()) return {};
    Sketch sketch;
    found->second(sketch);
    return sketch.done();
}

}  // namespace exchange::forms
