// The font list and the font panel of the options dialog, over what the desktop's font database
// tells of each face. Words of the system's font dialog carry over: a TrueType face is one with
// TrueType or OpenType outlines, a vector face one that scales without them, and the ANSI
// character set is Latin text (symbol faces write none).
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "exchange/forms/option_widgets.h"
#include "platform/numeric.h"
#include "platform/qt/screen.h"

namespace exchange::forms {

namespace {

// Ascending order matters: selectNearestSize settles a tie on the earlier entry, the smaller size.
const int kStandardSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr int kDefaultSize = 10;
constexpr int kItemHeight = 16;
const QString kStandardStyles[] = {"Regular", "Bold", "Italic", "Bold Italic"};

// The comparison is exact, case included, so a style called "Oblique" or "bold" is not a standard
// one.
bool isStandardStyle(const QString& style) { return std::ranges::find(kStandardStyles, style) != std::end(kStandardStyles); }

// A script of the panel: its name, its character set, the writing system the font database knows
// it by, and for the Latin scripts a few letters that only faces writing it have.
struct Script {
    const char* name;
    int charSet;
    QFontDatabase::WritingSystem system;
    // Empty where the writing system alone settles the matter. Otherwise the face must have all
    // the letters, which is what separates the scripts that share Latin.
    std::initializer_list<char32_t> letters;
};
// The order here is the order in the script list, and it decides which scripts drop out once
// kMaxScripts is reached. SetCharSet looks scripts up by these names, so a renamed entry must be
// renamed there too.
const Script kScripts[] = {
    {"Western", 0, QFontDatabase::Latin, {}},
    {"Central European", 238, QFontDatabase::Latin, {0x0151, 0x0165, 0x0142}},
    {"Cyrillic", 204, QFontDatabase::Cyrillic, {}},
    {"Greek", 161, QFontDatabase::Greek, {}},
    {"Turkish", 162, QFontDatabase::Latin, {0x011F, 0x0131, 0x015F}},
    {"Baltic", 186, QFontDatabase::Latin, {0x0173, 0x0117, 0x012F}},
    {"Hebrew", 177, QFontDatabase::Hebrew, {}},
    {"Arabic", 178, QFontDatabase::Arabic, {}},
    {"Vietnamese", 163, QFontDatabase::Vietnamese, {}},
    {"Thai", 222, QFontDatabase::Thai, {}},
    {"Japanese", 128, QFontDatabase::Japanese, {}},
    {"Hangul", 129, QFontDatabase::Korean, {}},
    {"Chinese Simplified", 134, QFontDatabase::SimplifiedChinese, {}},
    {"Chinese Traditional", 136, QFontDatabase::TraditionalChinese, {}},
    {"Symbol", 2, QFontDatabase::Symbol, {}},
};
// Scripts whose sample shows Cyrillic letters besides the Latin ones.
constexpr int kCyrillicSampleSets[] = {161, 162, 186, 204, 238};

// Writing systems are known per family, but the letters are looked up in the font of this one
// style, so two styles of a face can list different scripts. A Latin face with the three Turkish
// letters but not the Central European ones gets Western and Turkish.
QStringList scriptsOf(const QString& face, const QString& style) {
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(face);
    const QFontMetrics metrics(QFontDatabase::font(face, style, 12));
    QStringList scripts;
    for (const Script& script : kScripts) {
        if (scripts.size() == TNonModalFontDialog::kMaxScripts) break;
        if (!systems.contains(script.system)) continue;
        if (std::ranges::all_of(script.letters, [&](char32_t c) { return metrics.inFontUcs4(c); })) scripts << script.name;
    }
    return scripts;
}

// What a style of a face stands for: its weight, and whether it slants (italic or oblique).
struct StyleFacts {
    int weight = 400;
    bool slanted = false;
};
// Any style other than upright counts as slanted, so oblique and italic faces are treated alike.
StyleFacts factsOf(const QString& face, const QString& style) {
    const QFont font = QFontDatabase::font(face, style, 12);
    return {QFontDatabase::weight(face, style), font.style() != QFont::StyleNormal};
}

// The styles of a face from the lightest upright one on, as the system's font dialog lists them
// (the font database keeps them in no particular order).
QStringList orderedStyles(const QString& face) {
    QStringList styles = QFontDatabase::styles(face);
    // Pairs compare by weight first and then upright before slanted, giving Regular, Italic, Bold,
    // Bold Italic for weights 400 and 700. Styles equal in both keep the database's order because
    // the sort is stable.
    std::ranges::stable_sort(styles, [&](const QString& a, const QString& b) {
        const StyleFacts x = factsOf(face, a), y = factsOf(face, b);
        return std::pair(x.weight, x.slanted) < std::pair(y.weight, y.slanted);
    });
    return styles;
}

// The TrueType mark: two serif T's, a grey one behind a black one.
QPixmap trueTypeMark() {
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    // Each letter covers 8 x 9 pixels from its corner. The second one, at (4, 3), therefore ends
    // at (11, 11) and just fits the 12 x 12 pixmap.
    const auto letterT = [&](int x, int y, QColor color) {
        painter.setPen(color);
        painter.drawPolyline(QPolygon({QPoint(x, y), QPoint(x + 7, y), QPoint(x + 7, y + 3)}));
        painter.drawLine(x, y, x, y + 3);
        painter.drawLine(x + 1, y, x + 1, y + 1);
        painter.drawLine(x + 6, y, x + 6, y + 1);
        painter.drawLine(x + 3, y, x + 3, y + 8);
        painter.drawLine(x + 4, y, x + 4, y + 8);
        painter.drawLine(x + 1, y + 8, x + 6, y + 8);
    };
    letterT(0, 0, QColor(0x80, 0x80, 0x80));
    letterT(4, 3, Qt::black);
    return mark;
}

// The drop-down list's items: the mark of a TrueType face, the name 16 pixels right of the edge.
class FontItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString name = item.text;
        // With the text emptied the style draws only the background and the selection. The name is
        // then drawn below at its own offset, clear of the mark.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QRect r = option.rect;
        // The flag is the user data that FillList attached to the item through addItem.
        if (index.data(Qt::UserRole).toInt() == TFontComboBox::kTrueTypeFlag) {
            // Built at the first paint and then shared, because a QPixmap can only be made once
            // the application object exists.
            static const QPixmap mark = trueTypeMark();
            painter->drawPixmap(r.left() + 2, r.top() + (r.height() - 12) / 2, mark);
        }
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(r.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Makes room for the 16 pixels by which paint shifts the name, so that the widest name
        // still fits.
        size.setWidth(size.width() + 16);
        size.setHeight(std::max(size.height(), kItemHeight));
        return size;
    }
};

}  // namespace

// ---- faces ----

std::vector<FontFace> desktopFontFaces() {
    // Telling TrueType faces opens each face: done again only when the desktop's faces change.
    static QStringList toldFamilies;
    static std::vector<FontFace> told;
    const QStringList families = QFontDatabase::families();
    // An empty result is not taken as final, so a desktop that showed no faces before is asked
    // again.
    if (families == toldFamilies && !told.empty()) return told;
    std::vector<FontFace> faces;
    for (const QString& family : families) {
        // Private families are the system's own interface fonts, which are not meant to be offered
        // to a user.
        if (QFontDatabase::isPrivateFamily(family)) continue;
        FontFace face;
        face.name = family;
        face.scalable = QFontDatabase::isScalable(family);
        face.fixedPitch = QFontDatabase::isFixedPitch(family);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        face.latin = systems.contains(QFontDatabase::Latin);
        face.symbol = systems.contains(QFontDatabase::Symbol);
        // TrueType and OpenType faces carry the tables of that format; others (Type 1, bitmaps) do not.
        if (face.scalable) {
            // Only scalable faces are opened for this test. The "head" table is a required part of
            // the TrueType and OpenType formats, so finding it is enough, and a face that fails to
            // load counts as not TrueType.
            const QRawFont raw = QRawFont::fromFont(QFont(family));
            face.trueType = raw.isValid() && !raw.fontTable("head").isEmpty();
        }
        faces.push_back(face);
    }
    toldFamilies = families;
    told = faces;
    return faces;
}

// ---- font list ----

TFontComboBox::TFontComboBox(QWidget* parent, FontFaceSource faces)
    : QComboBox(parent), FFaces(faces ? faces() : std::vector<FontFace>{}) {
    // Sorted once, without regard to case. FillList only filters, so each refill keeps this order,
    // and the faces are not asked for again during the life of the control.
    std::ranges::sort(FFaces,
                      [](const FontFace& a, const FontFace& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    setMaxVisibleItems(4);
    setItemDelegate(new FontItemDelegate(this));
    FillList();
}

void TFontComboBox::SetFontOptions(TFontDialogOptions options) {
    FOptions = options;
    FillList();
}

void TFontComboBox::setOption(TFontDialogOption option, bool value) {
    SetFontOptions(value ? FOptions | option : FOptions & ~option);
}

// The options add up: a face must pass each one that is set. A scalable face without TrueType
// tables is a vector face, so fdScalableOnly lets it in while fdNoVectorFonts or fdTrueTypeOnly
// keeps it out. A face with both Latin and symbol characters fails fdAnsiOnly.
bool TFontComboBox::accepts(const FontFace& face) const {
    const bool vector = face.scalable && !face.trueType;
    if ((has(fdAnsiOnly) || has(fdNoOEMFonts)) && (!face.latin || face.symbol)) return false;
    if (has(fdTrueTypeOnly) && !face.trueType) return false;
    if (has(fdFixedPitchOnly) && !face.fixedPitch) return false;
    if (has(fdNoVectorFonts) && vector) return false;
    if (has(fdScalableOnly) && !face.trueType && !vector) return false;
    return true;
}

// Rebuilds the list and tries to keep the selected name. Listeners hear of it at most once, after
// the list is complete, instead of at each clear, insertion and removal.
void TFontComboBox::FillList() {
    const int indexBefore = currentIndex();
    const QString remembered = currentText();
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const FontFace& face : FFaces)
            if (accepts(face)) addItem(face.name, face.trueType ? kTrueTypeFlag : kOtherFlag);
        if (OnAddFont)
            for (int k = count() - 1; k >= 0; --k) {
                bool canAdd = true;
                OnAddFont(itemText(k), canAdd);
                if (!canAdd) removeItem(k);
            }
        // The first name found wins: the previous selection, then the last name asked for, then
        // Times New Roman. Failing all three the first item is taken, or none in an empty list.
        // MatchFixedString ignores case here.
        int selected = -1;
        for (const QString& name : {remembered, FDefaultName, QString("Times New Roman")})
            if (selected < 0 && !name.isEmpty()) selected = findText(name, Qt::MatchFixedString);
        setCurrentIndex(selected >= 0 ? selected : (count() > 0 ? 0 : -1));
    }
    // The blocker's scope has to end before this, or the signal would be swallowed. A shifted
    // index is reported even when the name stayed the same, since the position has changed for
    // listeners.
    if (currentIndex() != indexBefore || currentText() != remembered) emit currentIndexChanged(currentIndex());
}

// Also stores the selected name, so that FillList can fall back on it later. With nothing selected
// it answers the last name stored.
QString TFontComboBox::FontName() {
    if (currentIndex() >= 0) FDefaultName = currentText().left(kLongestFaceName);
    return FDefaultName;
}

// A name that is not listed leaves the selection alone but is kept as a fallback for the next
// FillList.
void TFontComboBox::SetFontName(const QString& name) {
    FDefaultName = name.left(kLongestFaceName);
    const int index = findText(name, Qt::MatchFixedString);
    if (index >= 0) setCurrentIndex(index);
}

// ---- font panel ----

std::vector<TNonModalFontDialog::FaceStyle> TNonModalFontDialog::faceStyles(const QString& face) {
    std::vector<FaceStyle> styles;
    for (const QString& style : orderedStyles(face)) {
        // The styles come lightest first, so when a face has too many it is the heaviest that are
        // left out.
        if (static_cast<int>(styles.size()) == kMaxStyles) break;
        styles.push_back({style, scriptsOf(face, style)});
    }
    return listedStyles(face, std::move(styles));
}

std::vector<TNonModalFontDialog::FaceStyle> TNonModalFontDialog::listedStyles(const QString& face,
                                                                              std::vector<FaceStyle> styles) {
    // Only the first style's name is tested. A face that starts with "Regular" keeps its own
    // names, including a later "Oblique", while one that starts with "Light" is shown with the
    // four standard styles, each given the scripts of that first style.
    if (static_cast<int>(styles.size()) > kMaxStyles) styles.resize(kMaxStyles);
    if (styles.empty() || isStandardStyle(styles.front().name)) return styles;
    const QStringList scripts = styles.front().scripts;
    if (face == "System") return {{"Bold", scripts}, {"Bold Italic", scripts}};
    return {{kStandardStyles[0], scripts},
            {kStandardStyles[1], scripts},
            {kStandardStyles[2], scripts},
            {kStandardStyles[3], scripts}};
}

// Answers -1 for an unknown or empty name, which CharSet and styleChanged turn into a fallback.
// "Mac" is known here only, since no entry of kScripts carries it.
int TNonModalFontDialog::charSetOfScript(const QString& script) {
    for (const Script& s : kScripts)
        if (script == s.name) return s.charSet;
    return script == "Mac" ? 77 : -1;
}

TNonModalFontDialog::TNonModalFontDialog(QWidget* parent, FontFaceSource faces) : QWidget(parent) {
    // The controls are made without a parent. Putting them into the layouts makes the panel or its
    // group boxes own them.
    FontList = new TFontComboBox(nullptr, std::move(faces));
    FontList->setMaxVisibleItems(6);
    FontList->setToolTip("Change font");
    FontStyle = new QComboBox;
    FontStyle->setToolTip("Font style selection");
    FontSize = new QComboBox;
    FontSize->setToolTip("Font size selection");
    FontSize->setMaxVisibleItems(4);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    LabelFontList = new QLabel("&Font");
    LabelFontStyle = new QLabel("Font st&yle:");
    LabelFontSize = new QLabel("&Size:");
    QLabel* captions[] = {LabelFontList, LabelFontStyle, LabelFontSize};
    QComboBox* combos[] = {FontList, FontStyle, FontSize};
    for (int column = 0; column < 3; ++column) {
        captions[column]->setBuddy(combos[column]);
        grid->addWidget(captions[column], 0, column);
        grid->addWidget(combos[column], 1, column);
    }

    GroupEffects = new QGroupBox("Effects");
    CheckStrikeout = new QCheckBox("Stri&keout");
    CheckStrikeout->setToolTip("Put/Remove strikeout");
    CheckUnderline = new QCheckBox("&Underline");
    CheckUnderline->setToolTip("Put/Remove underline");
    SelectColor = new TColorComboBox;
    SelectColor->setToolTip("Text Color selection");
    SelectColor->setMaxVisibleItems(2);
    SelectColor->setCurrentIndex(SelectColor->findText("clBlack"));
    auto* colourCaption = new QLabel("&Color:");
    colourCaption->setBuddy(SelectColor);
    auto* effectsColumn = new QVBoxLayout(GroupEffects);
    for (QWidget* widget : std::initializer_list<QWidget*>{CheckStrikeout, CheckUnderline, colourCaption, SelectColor})
        effectsColumn->addWidget(widget);
    grid->addWidget(GroupEffects, 2, 0, 3, 1, Qt::AlignTop);

    auto* sample = new QGroupBox("Sample");
    LabelSample = new QLabel("AaBbYyZz");
    LabelSample->setObjectName("S1092");
    LabelSample->setAlignment(Qt::AlignCenter);
    LabelSample->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LabelSample->setLineWidth(2);
    LabelSample->setToolTip("Selected font is shown here");
    // A large size is cut to the sample's box instead of widening the panel.
    LabelSample->setMinimumSize(177, 49);
    LabelSample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    (new QVBoxLayout(sample))->addWidget(LabelSample);
    grid->addWidget(sample, 2, 1, 1, 2, Qt::AlignTop);
    LabelScript = new QLabel("Sc&ript:");
    FontScript = new QComboBox;
    FontScript->setMaxVisibleItems(3);
    LabelScript->setBuddy(FontScript);
    grid->addWidget(LabelScript, 3, 1, 1, 2);
    grid->addWidget(FontScript, 4, 1, 1, 2, Qt::AlignTop);
    // Row 5 and column 3 hold nothing and take up all spare space, which keeps the controls
    // together at the top left.
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(3, 1);

    // The lists are filled before any signal is connected, so changed() does not run on a
    // half-built panel.
    fillSizes();
    faceChanged();
    // faceChanged refills the styles and scripts with their signals blocked, so one choice of a
    // face leads to a single changed() and not one for each dependent list.
    connect(FontList, &QComboBox::currentIndexChanged, this, [this] {
        faceChanged();
        changed();
    });
    connect(FontStyle, &QComboBox::currentIndexChanged, this, [this] {
        styleChanged();
        changed();
    });
    // The cast gives the braced list one element type, without which the loop would not compile.
    for (QComboBox* combo : {FontSize, FontScript, static_cast<QComboBox*>(SelectColor)})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(CheckStrikeout, &QCheckBox::toggled, this, [this] { changed(); });
    connect(CheckUnderline, &QCheckBox::toggled, this, [this] { changed(); });
    // Brings the controls and the sample to the default font by the same path that later fonts
    // take.
    SetLogFont(geometry::LogFont{});
}

// Refills the sizes and returns to the one nearest to the earlier choice, or to 10 when there was
// none. With limits of 8 and 12 an earlier 20 becomes 12. Limits of 29 and 35 leave the list
// empty, and LogFont then falls back on kDefaultSize. The signals are blocked, so this does not
// reach changed().
void TNonModalFontDialog::fillSizes() {
    bool number = false;
    int remembered = FontSize->currentText().toInt(&number);
    if (!number) remembered = kDefaultSize;
    // Limits count only when the option is on and they make sense together; otherwise all the
    // standard sizes are listed.
    const bool limited = (EditorOptions() & fdLimitSize) && FMaxFontSize >= 6 && FMinFontSize < FMaxFontSize;
    const int low = limited ? FMinFontSize : 0, high = limited ? FMaxFontSize : 10000;
    const QSignalBlocker quiet(FontSize);
    FontSize->clear();
    for (int size : kStandardSizes)
        if (size >= low && size <= high) FontSize->addItem(QString::number(size));
    selectNearestSize(remembered);
}

// The strict comparison keeps the earlier entry on a tie: 13 points lies between 12 and 14 and
// selects 12. An empty list gives index -1.
void TNonModalFontDialog::selectNearestSize(int points) {
    int nearest = FontSize->count() > 0 ? 0 : -1;
    for (int k = 1; k < FontSize->count(); ++k)
        if (std::abs(FontSize->itemText(k).toInt() - points) < std::abs(FontSize->itemText(nearest).toInt() - points))
            nearest = k;
    FontSize->setCurrentIndex(nearest);
}

void TNonModalFontDialog::faceChanged() {
    // FInfoFont runs parallel to the items of FontStyle: styleChanged uses the selected index to
    // look up the scripts, so the two must be refilled together.
    FInfoFont = FontList->currentIndex() >= 0 ? faceStyles(FontList->currentText()) : std::vector<FaceStyle>{};
    const QSignalBlocker quiet(FontStyle);
    FontStyle->clear();
    for (const FaceStyle& style : FInfoFont) FontStyle->addItem(style.name);
    FontStyle->setCurrentIndex(FontStyle->count() > 0 ? 0 : -1);
    // Called directly because the blocked signal of FontStyle will not do it.
    styleChanged();
}

void TNonModalFontDialog::styleChanged() {
    const QString before = FontScript->currentText();
    const QSignalBlocker quiet(FontScript);
    FontScript->clear();
    const int style = FontStyle->currentIndex();
    if (style >= 0 && style < static_cast<int>(FInfoFont.size()))
        FontScript->addItems(FInfoFont[static_cast<std::size_t>(style)].scripts);
    // The script chosen before is kept by name if the new style has it, so switching between
    // similar faces does not lose it.
    const int kept = FontScript->findText(before);
    FontScript->setCurrentIndex(kept >= 0 ? kept : (FontScript->count() > 0 ? 0 : -1));
    // Remembers the set of the first script as the fallback for CharSet. An empty list yields an
    // empty text and so -1, which becomes 0, the Western set.
    FEnumeratedCharSet = std::max(0, charSetOfScript(FontScript->itemText(0)));
}

void TNonModalFontDialog::SetEditorOptions(TFontDialogOptions options) {
    GroupEffects->setVisible(options & fdEffects);
    for (QWidget* widget : std::initializer_list<QWidget*>{FontList, LabelFontList}) widget->setHidden(options & fdNoFaceSel);
    for (QWidget* widget : std::initializer_list<QWidget*>{FontSize, LabelFontSize}) widget->setHidden(options & fdNoSizeSel);
    for (QWidget* widget : std::initializer_list<QWidget*>{FontStyle, LabelFontStyle}) widget->setHidden(options & fdNoStyleSel);
    // The options go to the list before fillSizes runs, since that reads fdLimitSize back through
    // EditorOptions(). If the filter drops the selected face, the list's signal refills the styles
    // as well.
    FontList->SetFontOptions(options);
    fillSizes();
}

// While the minimum is not below the maximum the limits have no effect, so the two may be set in
// either order.
void TNonModalFontDialog::SetMinFontSize(int value) {
    FMinFontSize = value;
    fillSizes();
}

void TNonModalFontDialog::SetMaxFontSize(int value) {
    FMaxFontSize = value;
    fillSizes();
}

int TNonModalFontDialog::CharSet() const {
    const int charSet = charSetOfScript(FontScript->currentText());
    return charSet >= 0 ? charSet : FEnumeratedCharSet;
}

// Acts on the six sets named here; another value, 0 among them, leaves the script as it is. A set
// the face does not offer selects the first script, as 77 does, because "Mac" is not among the
// scripts listed.
void TNonModalFontDialog::SetCharSet(int charSet) {
    for (const char* script : {"Mac", "Greek", "Turkish", "Baltic", "Cyrillic", "Central European"}) {
        if (charSetOfScript(script) != charSet) continue;
        const int index = FontScript->findText(script);
        FontScript->setCurrentIndex(index >= 0 ? index : 0);
    }
}

geometry::LogFont TNonModalFontDialog::LogFont() const {
    geometry::LogFont font;
    const QString face = FontList->currentIndex() >= 0 ? FontList->currentText() : QString();
    // With no face selected the default name of LogFont stays.
    font.faceName = face.isEmpty() ? font.faceName : face.toStdString();
    const QString style = FontStyle->currentText();
    // Standard names are read from their words alone, without asking the database, because
    // listedStyles may have put them in place of the face's own styles.
    if (isStandardStyle(style)) {
        font.weight = style.startsWith("Bold") ? 700 : 400;
        font.italic = style.endsWith("Italic");
    } else if (!style.isEmpty()) {
        // A face's own style name ("Oblique", "Bold Oblique"): the database knows what it stands for.
        const StyleFacts facts = factsOf(face, style);
        font.weight = facts.weight;
        font.italic = facts.slanted;
    }
    bool number = false;
    int size = FontSize->currentText().toInt(&number);
    if (!number || size <= 0) size = kDefaultSize;
    // A negative height means the character height without the internal leading, by the convention
    // of the Windows font structure. At 96 dots per inch 10 points give 13.33 pixels, rounded to a
    // height of -13.
    font.height = -platform::roundOr<int>(size * platform::qt::screenDotsPerInch() / 72.0, 13);
    font.underline = CheckUnderline->isChecked();
    font.strikeOut = CheckStrikeout->isChecked();
    return font;
}

void TNonModalFontDialog::SetLogFont(const geometry::LogFont& font) {
    // The controls set below emit signals that run changed() several times. The flag lets the
    // sample follow but holds OnChange back, so that the final changed() calls it just once.
    setting_ = true;
    // A face this desktop does not list is shown as the face that stands in for it.
    QString face = QString::fromStdString(font.faceName);
    if (FontList->findText(face, Qt::MatchFixedString) < 0) face = QFontInfo(QFont(face)).family();
    FontList->SetFontName(face);
    // Needed even though the list has a signal for it: when the face is already the selected one,
    // no signal comes. It also resets the style, so it must come before the style is chosen.
    faceChanged();
    // Any weight above 400 counts as bold, so a medium 500 selects "Bold".
    const bool bold = font.weight > 400;
    const QString wanted = bold ? (font.italic ? "Bold Italic" : "Bold") : (font.italic ? "Italic" : "Regular");
    int style = FontStyle->findText(wanted);
    // When the standard name is missing, the first style of matching weight and slant is taken: an
    // italic request finds "Oblique". If none matches, the first style is used.
    for (int k = 0; style < 0 && k < FontStyle->count(); ++k) {
        const StyleFacts facts = factsOf(FontList->currentText(), FontStyle->itemText(k));
        if ((facts.weight > 400) == bold && facts.slanted == font.italic) style = k;
    }
    FontStyle->setCurrentIndex(style >= 0 ? style : 0);
    styleChanged();
    // The reverse of the sum in LogFont, with the sign dropped: 13 pixels at 96 dots per inch are
    // 9.75 points, rounded to 10, so the size survives a round trip. A height of 0 asks for the
    // default size.
    selectNearestSize(font.height == 0 ? kDefaultSize
                                       : platform::roundOr<int>(std::abs(font.height) * 72.0 / platform::qt::screenDotsPerInch(),
                                                                kDefaultSize));
    CheckUnderline->setChecked(font.underline);
    CheckStrikeout->setChecked(font.strikeOut);
    setting_ = false;
    changed();
}

// Redraws the sample from the state of the controls by way of LogFont, so it shows what a caller
// would get, and then tells the owner.
void TNonModalFontDialog::changed() {
    const geometry::LogFont font = LogFont();
    QFont sample(QString::fromStdString(font.faceName));
    // A pixel size must be above zero for QFont to accept it.
    sample.setPixelSize(std::max(1, std::abs(font.height)));
    sample.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    sample.setItalic(font.italic);
    sample.setUnderline(font.underline);
    sample.setStrikeOut(font.strikeOut);
    LabelSample->setFont(sample);
    LabelSample->setText(std::ranges::find(kCyrillicSampleSets, CharSet()) != std::end(kCyrillicSampleSets) ? "AaBbБбФф"
                                                                                                            : "AaBbYyZz");
    QPalette palette = LabelSample->palette();
    // A label draws its text in the WindowText colour. Black stands in while no colour is
    // selected.
    palette.setColor(QPalette::WindowText, SelectColor->currentIndex() >= 0 ? SelectColor->Color() : QColor(Qt::black));
    LabelSample->setPalette(palette);
    if (!setting_ && OnChange) OnChange();
}

}  // namespace exchange::forms
