#include "exchange/forms/option_widgets.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/numeric.h"

namespace exchange::forms {

namespace {

int screenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1, static_cast<int>(std::lround(screen->logicalDotsPerInchY()))) : 96;
}

const int kStandardSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const char* const kStandardStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};

struct NamedColor {
    const char* name;
    QRgb rgb;
};
const NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000},     {"clGreen", 0x008000},   {"clOlive", 0x808000},   {"clNavy", 0x000080},
    {"clPurple", 0x800080}, {"clTeal", 0x008080},       {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},  {"clRed", 0xFF0000},
    {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},     {"clBlue", 0x0000FF},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},  {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0},   {"clMedGray", 0xA0A0A4},
};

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
    static const QColor colors[] = {Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::magenta, Qt::gray, Qt::cyan, Qt::white};
    QColor color = colors[FActiveLight];
    if (FOnOff) color = FActiveLight == alWhite && !FHeavyLite ? QColor(Qt::black) : color.darker(250);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 6), 10);
    shine.setColorAt(0, FHeavyLite ? color.lighter(160) : color);
    shine.setColorAt(1, color);
    painter.setBrush(shine);
    painter.setPen(QColor(64, 64, 64));
    painter.drawEllipse(QRectF(1.5, 1.5, 14, 14));
}

void TGraphicLight::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
}

// ---- colour grid ----

const std::array<QColor, 16>& TSelectedColorGrid::gridColors() {
    static const std::array<QColor, 16> colors = [] {
        std::array<QColor, 16> result;
        for (int k = 0; k < 16; ++k) result[k] = QColor(kNamedColors[k].rgb);
        return result;
    }();
    return colors;
}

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

void TSelectedColorGrid::SetFColor(const QColor& color) {
    FIndex = nearestIndex(color);
    update();
}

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
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRect(cellRect(FIndex).adjusted(1, 1, -1, -1));
    painter.drawText(cellRect(FIndex), Qt::AlignCenter, "FG");
}

void TSelectedColorGrid::mousePressEvent(QMouseEvent* event) {
    for (int k = 0; k < 16; ++k)
        if (cellRect(k).contains(event->position().toPoint())) {
            FIndex = k;
            update();
            if (OnChange) OnChange();
        }
}

// ---- combos ----

TBitmapCombo::TBitmapCombo(QWidget* parent) : QComboBox(parent) { setMaxVisibleItems(8); }

void TBitmapCombo::setItems(const QStringList& names) {
    clear();
    addItems(names);
}

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
    setMaxVisibleItems(4);
    for (const NamedColor& c : kNamedColors) {
        QPixmap swatch(24, 12);
        swatch.fill(QColor(c.rgb));
        addItem(QIcon(swatch), c.name, QColor(c.rgb));
    }
}

QColor TColorComboBox::Color() const { return currentIndex() < 0 ? QColor(Qt::white) : currentData().value<QColor>(); }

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
        const int n = text.mid(6).toInt(&number);
        if (number) last = std::max(last, n);
    }
    QPixmap swatch(24, 12);
    swatch.fill(color);
    addItem(QIcon(swatch), QString("Custom%1").arg(last + 1), color);
    setCurrentIndex(count() - 1);
}

TComboScaled::TComboScaled(QWidget* parent) : QComboBox(parent) {}

void TComboScaled::showPopup() {
    int widest = 0;
    const QFontMetrics metrics(font());
    for (int k = 0; k < count(); ++k) widest = std::max(widest, metrics.horizontalAdvance(itemText(k)));
    int wanted = FOffset + widest + 4 + 2 * view()->frameWidth();
    if (count() > maxVisibleItems())
        wanted += view()->verticalScrollBar() ? view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    view()->setMinimumWidth(std::max(width(), wanted));
    QComboBox::showPopup();
}

// ---- font panel ----

TNonModalFontDialog::TNonModalFontDialog(QWidget* parent) : QWidget(parent) {
    FontList = new QFontComboBox;
    FontList->setToolTip("Change font");
    FontList->setFontFilters(QFontComboBox::ScalableFonts);
    FontStyle = new QComboBox;
    FontStyle->setToolTip("Font style selection");
    for (const char* style : kStandardStyles) FontStyle->addItem(style);
    FontSize = new QComboBox;
    FontSize->setToolTip("Font size selection");
    for (int size : kStandardSizes) FontSize->addItem(QString::number(size));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const char* captions[] = {"&Font", "Font st&yle:", "&Size:"};
    QComboBox* combos[] = {FontList, FontStyle, FontSize};
    for (int column = 0; column < 3; ++column) {
        auto* caption = new QLabel(captions[column]);
        caption->setBuddy(combos[column]);
        grid->addWidget(caption, 0, column);
        grid->addWidget(combos[column], 1, column);
    }

    auto* effects = new QGroupBox("Effects");
    CheckStrikeout = new QCheckBox("Stri&keout");
    CheckStrikeout->setToolTip("Put/Remove strikeout");
    CheckUnderline = new QCheckBox("&Underline");
    CheckUnderline->setToolTip("Put/Remove underline");
    SelectColor = new TColorComboBox;
    SelectColor->setToolTip("Text Color selection");
    SelectColor->setCurrentIndex(0);
    auto* colourCaption = new QLabel("&Color:");
    colourCaption->setBuddy(SelectColor);
    auto* effectsColumn = new QVBoxLayout(effects);
    for (QWidget* widget : std::initializer_list<QWidget*>{CheckStrikeout, CheckUnderline, colourCaption, SelectColor})
        effectsColumn->addWidget(widget);
    grid->addWidget(effects, 2, 0, Qt::AlignTop);

    auto* sample = new QGroupBox("Sample");
    LabelSample = new QLabel("AaBbYyZz");
    LabelSample->setAlignment(Qt::AlignCenter);
    LabelSample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LabelSample->setLineWidth(2);
    LabelSample->setToolTip("Selected font is shown here");
    // A large size is cut to the sample's box instead of widening the panel.
    LabelSample->setMinimumSize(177, 49);
    LabelSample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    (new QVBoxLayout(sample))->addWidget(LabelSample);
    grid->addWidget(sample, 2, 1, 1, 2, Qt::AlignTop);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);
    connect(FontList, &QFontComboBox::currentFontChanged, this, [this] { changed(); });
    connect(FontStyle, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(FontSize, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(CheckStrikeout, &QCheckBox::toggled, this, [this] { changed(); });
    connect(CheckUnderline, &QCheckBox::toggled, this, [this] { changed(); });
    connect(SelectColor, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    SetLogFont(geometry::LogFont{});
}

geometry::LogFont TNonModalFontDialog::LogFont() const {
    geometry::LogFont font;
    font.faceName = FontList->currentFont().family().toStdString();
    const QString style = FontStyle->currentText();
    font.weight = style.startsWith("Bold") ? 700 : 400;
    font.italic = style.endsWith("Italic");
    bool number = false;
    int size = FontSize->currentText().toInt(&number);
    if (!number || size <= 0) size = 10;
    font.height = -platform::roundOr<int>(size * screenDotsPerInch() / 72.0, 13);
    font.underline = CheckUnderline->isChecked();
    font.strikeOut = CheckStrikeout->isChecked();
    return font;
}

void TNonModalFontDialog::SetLogFont(const geometry::LogFont& font) {
    setting_ = true;
    FontList->setCurrentFont(QFont(QString::fromStdString(font.faceName)));
    FontStyle->setCurrentIndex(font.weight > 400 ? (font.italic ? 3 : 1) : (font.italic ? 2 : 0));
    int points = font.height == 0 ? 10 : platform::roundOr<int>(std::abs(font.height) * 72.0 / screenDotsPerInch(), 10);
    int nearest = 0;
    for (int k = 0; k < FontSize->count(); ++k)
        if (std::abs(kStandardSizes[k] - points) < std::abs(kStandardSizes[nearest] - points)) nearest = k;
    FontSize->setCurrentIndex(nearest);
    CheckUnderline->setChecked(font.underline);
    CheckStrikeout->setChecked(font.strikeOut);
    setting_ = false;
    changed();
}

void TNonModalFontDialog::changed() {
    const geometry::LogFont font = LogFont();
    QFont sample(QString::fromStdString(font.faceName));
    sample.setPixelSize(std::abs(font.height));
    sample.setBold(font.weight > 400);
    sample.setItalic(font.italic);
    sample.setUnderline(font.underline);
    sample.setStrikeOut(font.strikeOut);
    LabelSample->setFont(sample);
    QPalette palette = LabelSample->palette();
    palette.setColor(QPalette::WindowText, SelectColor->Color());
    LabelSample->setPalette(palette);
    if (!setting_ && OnChange) OnChange();
}

}  // namespace exchange::forms
