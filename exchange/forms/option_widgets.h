#pragma once
// Small selection widgets of the options dialog and the editor's forms: an indicator lamp, the
// 16-colour grid that picks the nearest of its colours, a combo of pictured items, a colour combo
// that adds colours it does not list, a combo whose list widens to its widest item, and a font
// panel laid out like the system's font dialog that sits inside a form.
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>

#include "geometry/drawing/draw_molecule.h"

namespace exchange::forms {

enum TActiveLight { alRed, alBlue, alGreen, alYellow, alMangenta, alGray, alCyan, alWhite };

// A 17 x 17 lamp; a click is reported through OnClick.
class TGraphicLight : public QWidget {
public:
    explicit TGraphicLight(QWidget* parent = nullptr);
    TActiveLight ActiveLight() const { return FActiveLight; }
    void SetActiveLight(TActiveLight value);
    bool DarkLite() const { return FOnOff; }
    void SetDarkLite(bool value);
    bool HeavyLite() const { return FHeavyLite; }
    void SetHeavyLite(bool value);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TActiveLight FActiveLight = alGreen;
    bool FOnOff = false;
    bool FHeavyLite = true;
};

// The grid of the 16 standard colours; a colour set from outside selects the nearest of them (the
// least sum of red, green and blue differences, the first on a tie).
class TSelectedColorGrid : public QWidget {
public:
    static const std::array<QColor, 16>& gridColors();
    static int nearestIndex(const QColor& color);

    explicit TSelectedColorGrid(QWidget* parent = nullptr);
    void SetFColor(const QColor& color);
    QColor ForegroundColor() const { return gridColors()[FIndex]; }
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect cellRect(int index) const;
    int FIndex = 0;
};

// A combo box of named items; an item whose name has a picture shows it beside its text.
class TBitmapCombo : public QComboBox {
public:
    explicit TBitmapCombo(QWidget* parent = nullptr);
    void setItems(const QStringList& names);
};

// The named colours of the colour lists, and colours set from outside added as "Custom1",
// "Custom2", ... ("Custom10" follows "Custom9").
class TColorComboBox : public QComboBox {
public:
    explicit TColorComboBox(QWidget* parent = nullptr);
    // The selected item's colour, white when nothing is selected.
    QColor Color() const;
    void SetColor(const QColor& color);
};

// A combo whose drop-down list is as wide as its widest item; the control itself keeps its width.
class TComboScaled : public QComboBox {
public:
    explicit TComboScaled(QWidget* parent = nullptr);
    int Offset() const { return FOffset; }
    void SetOffset(int value) { FOffset = value; }
    void showPopup() override;

private:
    int FOffset = 0;
};

// The font panel: face, style, size, strikeout, underline, colour and a sample.
class TNonModalFontDialog : public QWidget {
public:
    explicit TNonModalFontDialog(QWidget* parent = nullptr);

    // The font as a logical font at this screen's resolution: the height is the character height
    // of the chosen point size in pixels, negative.
    geometry::LogFont LogFont() const;
    void SetLogFont(const geometry::LogFont& font);
    QColor Color() const { return SelectColor->Color(); }
    std::function<void()> OnChange;

    QFontComboBox* FontList;
    QComboBox* FontStyle;
    QComboBox* FontSize;
    QCheckBox* CheckStrikeout;
    QCheckBox* CheckUnderline;
    TColorComboBox* SelectColor;
    QLabel* LabelSample;

private:
    void changed();
    bool setting_ = false;
};

}  // namespace exchange::forms
