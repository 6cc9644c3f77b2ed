#pragma once
// Small selection widgets of the options dialog and the editor's forms: an indicator lamp, the
// 16-colour grid that picks the nearest of its colours, a combo of pictured items, a colour combo
// that adds colours it does not list, a combo whose list widens to its widest item, and a font
// panel laid out like the system's font dialog that sits inside a form.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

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

// A combo box of named items; an item whose name has a picture (optionPicture) shows it to the
// right of the item texts, in the list and in the closed box.
class TBitmapCombo : public QComboBox {
public:
    explicit TBitmapCombo(QWidget* parent = nullptr);
    void setItems(const QStringList& names);
    // Where the pictures start: right of the widest item text.
    int LeftMargin() const { return FLeftMargin; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FLeftMargin = 0;
};

// The picture of an item of the options dialog's pictured combos (hydrogens, double bond spacing,
// stereo display, charge, isotope and stereo sensitivity, semipolar bonds); null for other names.
QPixmap optionPicture(const QString& name);

// The 52 colour identifiers of the colour lists ("clBlack" ... "clWindowText": the named colours,
// then the desktop's colours as its palette gives them), and colours set from outside added as
// "Custom1", "Custom2", ... ("Custom10" follows "Custom9").
class TColorComboBox : public QComboBox {
public:
    struct Identifier {
        const char* name;
        QColor color;
    };
    // In list order; the desktop's colours are read from the application's palette when called.
    static std::vector<Identifier> identifiers();

    explicit TColorComboBox(QWidget* parent = nullptr);
    // The selected item's colour, white when nothing is selected.
    QColor Color() const;
    // Selects the first item of that colour, or adds it as the next custom colour.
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

// The options of the font list and the font panel, one bit each.
enum TFontDialogOption : std::uint32_t {
    fdAnsiOnly = 1u << 0,        // faces that write Latin text (the ANSI character set)
    fdTrueTypeOnly = 1u << 1,    // TrueType and OpenType faces only
    fdEffects = 1u << 2,         // the panel shows strikeout, underline and colour
    fdFixedPitchOnly = 1u << 3,  // faces whose characters are all as wide
    fdNoFaceSel = 1u << 4,       // the panel hides the face list
    fdNoOEMFonts = 1u << 5,      // no faces without Latin text (no symbol or OEM faces)
    fdNoSizeSel = 1u << 6,       // the panel hides the size list
    fdNoStyleSel = 1u << 7,      // the panel hides the style list
    fdNoVectorFonts = 1u << 8,   // no scalable faces that are not TrueType
    fdLimitSize = 1u << 9,       // the panel's sizes keep within MinFontSize and MaxFontSize
    fdScalableOnly = 1u << 10,   // no bitmap faces
};
using TFontDialogOptions = std::uint32_t;

// A face of the desktop with what the font database tells of it.
struct FontFace {
    QString name;
    bool trueType = false;  // TrueType or OpenType outlines
    bool scalable = false;
    bool fixedPitch = false;
    bool latin = false;   // writes Latin text
    bool symbol = false;  // a symbol face
};
// The faces the desktop's font database lists (on the GUI thread).
std::vector<FontFace> desktopFontFaces();
using FontFaceSource = std::function<std::vector<FontFace>()>;

// The list of font faces, sorted, filtered by the options; a TrueType face has the TrueType mark
// in the drop-down list (not in the closed box). OnAddFont may refuse faces.
class TFontComboBox : public QComboBox {
public:
    static constexpr int kTrueTypeFlag = 2, kOtherFlag = 1;  // an item's data under Qt::UserRole
    static constexpr int kLongestFaceName = 50;

    explicit TFontComboBox(QWidget* parent = nullptr, FontFaceSource faces = desktopFontFaces);

    TFontDialogOptions FontOptions() const { return FOptions; }
    void SetFontOptions(TFontDialogOptions options);
    bool OnlyANSI() const { return has(fdAnsiOnly); }
    void SetOnlyANSI(bool value) { setOption(fdAnsiOnly, value); }
    bool OnlyTrueT() const { return has(fdTrueTypeOnly); }
    void SetOnlyTrueT(bool value) { setOption(fdTrueTypeOnly, value); }
    bool OnlyFixedPitch() const { return has(fdFixedPitchOnly); }
    void SetOnlyFixedPitch(bool value) { setOption(fdFixedPitchOnly, value); }
    bool NoOEMShow() const { return has(fdNoOEMFonts); }
    void SetNoOEMShow(bool value) { setOption(fdNoOEMFonts, value); }
    bool NoVectorShow() const { return has(fdNoVectorFonts); }
    void SetNoVectorShow(bool value) { setOption(fdNoVectorFonts, value); }
    bool OnlyScalable() const { return has(fdScalableOnly); }
    void SetOnlyScalable(bool value) { setOption(fdScalableOnly, value); }

    // The selected face (remembered as the face to select after a refill), or the face set last.
    QString FontName();
    // Remembers the face and selects it when it is listed.
    void SetFontName(const QString& name);
    bool IsTrueType(int index) const { return itemData(index, Qt::UserRole).toInt() == kTrueTypeFlag; }

    // Asked for every listed face, the last first; CanAdd comes in true, and a face answered false
    // leaves the list. Takes effect at the next fill.
    std::function<void(const QString& FontName, bool& CanAdd)> OnAddFont;
    // Lists the faces anew under the options, keeping the selected face when it stays.
    void FillList();

private:
    bool has(TFontDialogOption option) const { return (FOptions & option) != 0; }
    void setOption(TFontDialogOption option, bool value);
    bool accepts(const FontFace& face) const;

    std::vector<FontFace> FFaces;  // asked for once
    TFontDialogOptions FOptions = fdEffects;
    QString FDefaultName = "Times New Roman";
};

// The font panel, laid out like the system's font dialog: face, style, size, strikeout, underline,
// colour, sample and script. The styles and scripts are those of the selected face.
class TNonModalFontDialog : public QWidget {
public:
    static constexpr int kMaxStyles = 6, kMaxScripts = 20;
    // A style of a face with the scripts it writes, as the panel lists them.
    struct FaceStyle {
        QString name;
        QStringList scripts;
    };
    // The styles of a face, at most six with at most 20 scripts each: the face's own names, or the
    // four standard ones ("Regular", "Bold", "Italic", "Bold Italic") when its first style is none
    // of them ("Bold" and "Bold Italic" for "System").
    static std::vector<FaceStyle> faceStyles(const QString& face);
    // The styles collected from a face, as the panel lists them (the rule of faceStyles).
    static std::vector<FaceStyle> listedStyles(const QString& face, std::vector<FaceStyle> collected);
    // The character set of a script name ("Greek" 161, "Cyrillic" 204, ...); -1 for other names.
    static int charSetOfScript(const QString& script);

    explicit TNonModalFontDialog(QWidget* parent = nullptr, FontFaceSource faces = desktopFontFaces);

    // The font as a logical font at this screen's resolution: the height is the character height
    // of the chosen point size in pixels, negative.
    geometry::LogFont LogFont() const;
    void SetLogFont(const geometry::LogFont& font);
    // The character set of the selected script; the script's own when it names none.
    int CharSet() const;
    // Selects the script of a character set the panel knows (Greek, Turkish, ...); others leave it.
    void SetCharSet(int charSet);
    QColor Color() const { return SelectColor->Color(); }
    void SetColor(const QColor& color) { SelectColor->SetColor(color); }
    TFontDialogOptions EditorOptions() const { return FontList->FontOptions(); }
    void SetEditorOptions(TFontDialogOptions options);
    int MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(int value);
    int MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(int value);
    std::function<void()> OnChange;

    TFontComboBox* FontList;
    QComboBox* FontStyle;
    QComboBox* FontSize;
    QComboBox* FontScript;
    QLabel *LabelFontList, *LabelFontStyle, *LabelFontSize, *LabelScript;
    QGroupBox* GroupEffects;
    QCheckBox* CheckStrikeout;
    QCheckBox* CheckUnderline;
    TColorComboBox* SelectColor;
    QLabel* LabelSample;

private:
    void fillSizes();
    void faceChanged();
    void styleChanged();
    void changed();
    void selectNearestSize(int points);

    std::vector<FaceStyle> FInfoFont;
    int FMinFontSize = 0, FMaxFontSize = 0;
    int FEnumeratedCharSet = 0;
    bool setting_ = false;
};

}  // namespace exchange::forms
