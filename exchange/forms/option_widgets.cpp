/*
 * Small Qt selection controls that mostly paint themselves. In the lamp and the grid, setters and
 * mouse presses store a value and ask for a repaint, and paintEvent draws from that stored state;
 * only a press calls the owner's callback. The pictured combo measures its texts in setItems, and
 * its list delegate and its closed box then draw through one shared function with that margin. The
 * first colour table feeds both the grid and the colour combo, so its order fixes what a grid
 * index means; the desktop table feeds the combo alone.
 */
#include "exchange/forms/option_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace exchange::forms {

namespace {

struct NamedColor {
    const char* name;
    // Written as 0xRRGGBB without alpha; QColor(QRgb) ignores the alpha byte and makes the colour
    // opaque.
    QRgb rgb;
};
// The 16 colours of the grid and the four that follow them among the named colours.
const NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000},     {"clGreen", 0x008000},   {"clOlive", 0x808000},   {"clNavy", 0x000080},
    {"clPurple", 0x800080}, {"clTeal", 0x008080},       {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},  {"clRed", 0xFF0000},
    {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},     {"clBlue", 0x0000FF},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0},   {"clMedGray", 0xA0A0A4},
};

// The desktop's colours, by the palette entries that paint the same parts here.
struct DesktopColor {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
// The order here is the order in the combo, after the named colours. NoRole is only a marker,
// which identifiers() turns into a transparent colour without asking the palette.
const DesktopColor kDesktopColors[] = {
    {"clActiveBorder", QPalette::Active, QPalette::Window},
    {"clActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clAppWorkSpace", QPalette::Active, QPalette::Dark},
    {"clBackground", QPalette::Active, QPalette::Dark},
    {"clBtnFace", QPalette::Active, QPalette::Button},
    {"clBtnHighlight", QPalette::Active, QPalette::Light},
    {"clBtnShadow", QPalette::Active, QPalette::Dark},
    {"clBtnText", QPalette::Active, QPalette::ButtonText},
    {"clCaptionText", QPalette::Active, QPalette::HighlightedText},
    {"clDefault", QPalette::Active, QPalette::WindowText},
    {"clGradientActiveCaption", QPalette::Active, QPalette::Highlight},
    {"clGradientInactiveCaption", QPalette::Inactive, QPalette::Highlight},
    {"clGrayText", QPalette::Disabled, QPalette::Text},
    {"clHighlight", QPalette::Active, QPalette::Highlight},
    {"clHighlightText", QPalette::Active, QPalette::HighlightedText},
    {"clHotLight", QPalette::Active, QPalette::Link},
    {"clInactiveBorder", QPalette::Inactive, QPalette::Window},
    {"clInactiveCaption", QPalette::Inactive, QPalette::Highlight},
    {"clInactiveCaptionText", QPalette::Inactive, QPalette::HighlightedText},
    {"clInfoBk", QPalette::Active, QPalette::ToolTipBase},
    {"clInfoText", QPalette::Active, QPalette::ToolTipText},
    {"clMenu", QPalette::Active, QPalette::Window},
    {"clMenuBar", QPalette::Active, QPalette::Window},
    {"clMenuHighlight", QPalette::Active, QPalette::Highlight},
    {"clMenuText", QPalette::Active, QPalette::WindowText},
    {"clNone", QPalette::Active, QPalette::NoRole},  // no colour: transparent
    {"clScrollBar", QPalette::Active, QPalette::Midlight},
    {"cl3DDkShadow", QPalette::Active, QPalette::Shadow},
    {"cl3DLight", QPalette::Active, QPalette::Midlight},
    {"clWindow", QPalette::Active, QPalette::Base},
    {"clWindowFrame", QPalette::Active, QPalette::Shadow},
    {"clWindowText", QPalette::Active, QPalette::Text},
};

// A swatch framed in black; a colour of no colour is left white.
QIcon swatchOf(const QColor& color) {
    QPixmap swatch(26, 12);
    swatch.fill(Qt::white);
    QPainter painter(&swatch);
    painter.fillRect(QRect(1, 1, 24, 10), color);
    painter.setPen(Qt::black);
    // An outline one pixel wide covers one pixel more than the rectangle's size, so 25 x 11
    // reaches the last column and row of the 26 x 12 pixmap.
    painter.drawRect(QRect(0, 0, 25, 11));
    return QIcon(swatch);
}

// Used three times across an item: before the text, after the widest text (within FLeftMargin),
// and again before the picture.
constexpr int kPictureGap = 4;

}  // namespace

// ---- lamp ----

TGraphicLight::TGraphicLight(QWidget* parent) : QWidget(parent) { setFixedSize(17, 17); }

void TGraphicLight::SetActiveLight(TActiveLight value) {
    if (value == FActiveLight) return;
    FActiveLight = value;
    update();
}
void TGraphicLight::SetDarkLite(bool value) {
    if (value == FOnOff) return;
    FOnOff = value;
    update();
}
void TGraphicLight::SetHeavyLite(bool value) {
    if (value == FHeavyLite) return;
    FHeavyLite = value;
    update();
}

void TGraphicLight::paintEvent(QPaintEvent*) {
    // Indexed by TActiveLight, so the order must stay that of the enum.
    static const QColor colors[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::magenta, Qt::gray, Qt::cyan, Qt::white};
    QColor color = colors[FActiveLight];
    // FOnOff set means the dark lamp. darker(250) divides the brightness by 2.5, so red 255
    // becomes 102; white turns black instead, unless FHeavyLite is set, when it becomes a grey of
    // 102.
    if (FOnOff) color = FActiveLight == alWhite && !FHeavyLite ? QColor(Qt::black) : color.darker(250);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 6), 10);
    // Without FHeavyLite both ends of the gradient have the same colour and the lamp looks flat.
    shine.setColorAt(0, FHeavyLite ? color.lighter(160) : color);
    shine.setColorAt(1, color);
    painter.setBrush(shine);
    painter.setPen(QColor(64, 64, 64));
    painter.drawEllipse(QRectF(1.5, 1.5, 14, 14));
}

// Reports on the press, not on the release. The test of OnClick matters because calling an empty
// std::function throws.
void TGraphicLight::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
}

// ---- colour grid ----

const std::array<QColor, 16>& TSelectedColorGrid::gridColors() {
    // Built once, at the first call, from the first 16 entries of kNamedColors; inserting or
    // moving an entry there changes the grid and the colour behind each FIndex.
    static const std::array<QColor, 16> colors = [] {
        std::array<QColor, 16> result;
        for (int k = 0; k < 16; ++k) result[k] = QColor(kNamedColors[k].rgb);
        return result;
    }();
    return colors;
}

// Alpha is not compared. For (200, 30, 30) red is 55 + 30 + 30 = 115 away and maroon 72 + 30 + 30
// = 132, so the result is 9, red. The strict comparison keeps the earlier colour on a tie: (64, 0,
// 0) is 64 from both black and maroon and gives 0, black.
int TSelectedColorGrid::nearestIndex(const QColor& color) {
    int best = 0, bestDistance = 1 << 30;
    for (int k = 0; k < 16; ++k) {
        const QColor& c = gridColors()[k];
        const int d = std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue());
        if (d < bestDistance) bestDistance = d, best = k;
    }
    return best;
}

TSelectedColorGrid::TSelectedColorGrid(QWidget* parent) : QWidget(parent) { setFixedSize(88, 88); }

// The given colour itself is not kept: ForegroundColor returns the grid colour chosen for it.
// OnChange is not called, so an owner may set the colour without hearing its own change.
void TSelectedColorGrid::SetFColor(const QColor& color) {
    FIndex = nearestIndex(color);
    update();
}

// Cells run row by row, four to a row. At 88 x 88 each is 22 x 22, so index 5 lies in column 1 of
// row 1, at (22, 22).
QRect TSelectedColorGrid::cellRect(int index) const {
    const int w = width() / 4, h = height() / 4;
    return QRect((index % 4) * w, (index / 4) * h, w, h);
}

void TSelectedColorGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int k = 0; k < 16; ++k) {
        const QRect cell = cellRect(k).adjusted(2, 2, -2, -2);
        painter.fillRect(cell, gridColors()[k]);
        painter.setPen(Qt::gray);
        painter.drawRect(cell);
    }
    // Drawn after all the cells, so that no neighbour paints over the selection frame.
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(cellRect(FIndex).adjusted(1, 1, -1, -1));
    painter.drawText(cellRect(FIndex), Qt::AlignCenter, "FG");
}

void TSelectedColorGrid::mousePressEvent(QMouseEvent* event) {
    for (int k = 0; k < 16; ++k)
        if (cellRect(k).contains(event->position().toPoint())) {
            // Stored before OnChange runs, so the callback already reads the new ForegroundColor.
            // A press on the selected cell is reported too.
            FIndex = k;
            update();
            if (OnChange) OnChange();
        }
}

// ---- combos ----

namespace {

// The items of a pictured combo: the text at the left, the picture right of the widest text.
class PicturedItemDelegate : public QStyledItemDelegate {
public:
    // The combo becomes the QObject parent and so deletes the delegate, which keeps combo_ valid;
    // the const_cast serves only that. The margin is read from the combo at each paint, so a
    // refill needs no new delegate.
    explicit PicturedItemDelegate(const TBitmapCombo& combo)
        : QStyledItemDelegate(const_cast<TBitmapCombo*>(&combo)), combo_(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // With the text emptied the style draws just the background and the selection; the text is
        // then read afresh from the index and drawn at our own position.
        item.text.clear();
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        drawPicturedItem(*painter, option.rect, index.data().toString(), combo_.LeftMargin(),
                         option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }
    // A name without a picture gives a null pixmap of width 0, so it still gets a valid size.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPixmap picture = optionPicture(index.data().toString());
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(size.width(), combo_.LeftMargin() + kPictureGap + picture.width() + 4),
                std::max(size.height(), picture.height() + 2)};
    }
    // Static, so that the closed box can draw with it without a delegate at hand. The picture is
    // centred in height: 16 pixels in a row of 20 start 2 below its top.
    static void drawPicturedItem(QPainter& painter, const QRect& r, const QString& text, int leftMargin,
                                 const QColor& textColor) {
        painter.save();
        painter.setPen(textColor);
        painter.drawText(r.adjusted(kPictureGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QPixmap picture = optionPicture(text);
        if (!picture.isNull())
            painter.drawPixmap(r.left() + leftMargin + kPictureGap, r.top() + (r.height() - picture.height()) / 2, picture);
        painter.restore();
    }

private:
    const TBitmapCombo& combo_;
};

}  // namespace

TBitmapCombo::TBitmapCombo(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(8);
    setItemDelegate(new PicturedItemDelegate(*this));
}

// Fill the combo through this method, since it alone sets the margin. With a widest text of 40
// pixels FLeftMargin is 44, pictures start at 44 + 4 = 48, and pictures 72 wide need a content
// width of 44 + 4 + 72 + 2 = 122. The style then adds its frame and arrow to that.
void TBitmapCombo::setItems(const QStringList& names) {
    clear();
    addItems(names);
    const QFontMetrics metrics(font());
    FLeftMargin = 0;
    int widestPicture = 0;
    for (const QString& name : names) {
        FLeftMargin = std::max(FLeftMargin, metrics.horizontalAdvance(name) + kPictureGap);
        widestPicture = std::max(widestPicture, optionPicture(name).width());
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize content(FLeftMargin + kPictureGap + widestPicture + 2, std::max(metrics.height(), 18));
    setMinimumWidth(style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this).width());
    // The list as wide as a picture beside the widest text, with room for its scroll bar.
    view()->setMinimumWidth(content.width() + 2 * view()->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
}

void TBitmapCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The same margin as in the list, so the picture stands at the same distance from the text in
    // both.
    PicturedItemDelegate::drawPicturedItem(painter, field, text, FLeftMargin, palette().color(QPalette::ButtonText));
}

// The names point at string literals, so they stay valid after the call.
std::vector<TColorComboBox::Identifier> TColorComboBox::identifiers() {
    std::vector<Identifier> result;
    for (const NamedColor& c : kNamedColors) result.push_back({c.name, QColor(c.rgb)});
    const QPalette palette = QGuiApplication::palette();
    for (const DesktopColor& c : kDesktopColors)
        result.push_back({c.name, c.role == QPalette::NoRole ? QColor(Qt::transparent) : palette.color(c.group, c.role)});
    return result;
}

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(4);
    // The colour is kept as the item's data, which Color and SetColor read. The desktop's colours
    // are thus those of the moment of construction.
    for (const Identifier& c : identifiers()) addItem(swatchOf(c.color), c.name, c.color);
}

QColor TColorComboBox::Color() const { return currentIndex() < 0 ? QColor(Qt::white) : currentData().value<QColor>(); }

// Equality includes alpha, so transparent finds clNone and not clBlack. Where a desktop colour
// equals a named one, the named one is selected, as it comes first.
void TColorComboBox::SetColor(const QColor& color) {
    for (int k = 0; k < count(); ++k)
        if (itemData(k).value<QColor>() == color) {
            setCurrentIndex(k);
            return;
        }
    // Numbered by value, so that the tenth custom colour is "Custom10", not a character after "9".
    int last = 0;
    for (int k = 0; k < count(); ++k) {
        const QString text = itemText(k);
        if (!text.startsWith("Custom", Qt::CaseInsensitive)) continue;
        bool number = false;
        // Position 6 is just past "Custom". With "Custom9" and "Custom10" listed, last becomes 10
        // and the new item is "Custom11"; a text with no number there is passed over.
        const int n = text.mid(6).toInt(&number);
        if (number) last = std::max(last, n);
    }
    addItem(swatchOf(color), QString("Custom%1").arg(last + 1), color);
    setCurrentIndex(count() - 1);
}

TComboScaled::TComboScaled(QWidget* parent) : QComboBox(parent) {}

// Measured at each opening, so changes of items, font or offset are taken in. With offset 0, a
// widest text of 150 and a frame of 1, the list needs 0 + 150 + 4 + 2 = 156 pixels.
void TComboScaled::showPopup() {
    int widest = 0;
    const QFontMetrics metrics(font());
    for (int k = 0; k < count(); ++k) widest = std::max(widest, metrics.horizontalAdvance(itemText(k)));
    int wanted = FOffset + widest + 4 + 2 * view()->frameWidth();
    if (count() > maxVisibleItems())
        wanted += view()->verticalScrollBar() ? view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // Never narrower than the box itself, and set before the base class opens the list, so that it
    // opens at this width.
    view()->setMinimumWidth(std::max(width(), wanted));
    QComboBox::showPopup();
}

}  // namespace exchange::forms
