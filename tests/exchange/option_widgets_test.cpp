// The selection widgets of the options dialog: the font list's filters, marks and add-font event,
// the font panel's styles, scripts and sizes, the colour identifiers and the pictured combos.
// Screenshots of each ("tests/screenshots/widget_*.png") are left for a person to look at.
#include "exchange/forms/option_widgets.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QPainter>
#include <QTest>

#include "tests/support/pictures.h"

namespace exchange::forms {
namespace {

using platform::qt::testing::darkPixels;

// Six faces of the kinds the filters tell apart.
std::vector<FontFace> sixFaces() {
    // name, TrueType, scalable, fixed pitch, Latin, symbol
    return {{"Modern", false, true, false, true, false},    {"Courier New", true, true, true, true, false},
            {"Terminal", false, false, true, false, false}, {"Arial", true, true, false, true, false},
            {"Symbol", true, true, false, false, true},     {"Courier", false, false, true, true, false}};
}

// Texts come in row order, so comparing the result with a list checks the sorting and any
// duplicates as well as the contents.
QStringList itemsOf(const QComboBox& combo) {
    QStringList items;
    for (int k = 0; k < combo.count(); ++k) items << combo.itemText(k);
    return items;
}

// The list item of row painted as the drop-down list paints it.
QImage paintedItem(const QComboBox& combo, int row) {
    // A new QImage holds undefined pixels, so the white fill has to come before painting;
    // otherwise counts of dark pixels would mean nothing.
    QImage image(160, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The delegate is called directly, without opening the list. The option's state stays at its
    // default, so the row is painted neither selected nor focused and no highlight adds dark
    // pixels.
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = combo.palette();
    option.widget = combo.view();
    combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
    return image;
}

// The drop-down list, opened, as it shows.
QImage openedList(QComboBox& combo, const std::string& name) {
    // The view sits inside a separate popup window, so it is that window that is grabbed. The
    // short wait runs the event loop to let the popup lay itself out, and the grab has to happen
    // before hidePopup.
    combo.showPopup();
    QWidget* popup = combo.view()->window();
    QTest::qWait(20);
    const QImage image = popup->grab().toImage();
    platform::qt::testing::savePicture(image, name);
    combo.hidePopup();
    return image;
}

// The faces are handed over unsorted and expected in alphabetical order, so each row checks the
// sorting along with the filter.
TEST(FontList, EachOptionKeepsTheFacesItAllows) {
    struct Case {
        const char* name;
        TFontDialogOptions options;
        QStringList faces;
    };
    // Each expected list follows from the flags in sixFaces. "No vector" drops only Modern, which
    // is scalable but not TrueType, while "scalable only" keeps it. Flags combined with | must all
    // hold: of the fixed-pitch faces Courier New, Terminal and Courier, only Courier New is also
    // TrueType.
    const Case cases[] = {
        {"no filter", fdEffects, {"Arial", "Courier", "Courier New", "Modern", "Symbol", "Terminal"}},
        {"ANSI only", fdAnsiOnly, {"Arial", "Courier", "Courier New", "Modern"}},
        {"TrueType only", fdTrueTypeOnly, {"Arial", "Courier New", "Symbol"}},
        {"fixed pitch only", fdFixedPitchOnly, {"Courier", "Courier New", "Terminal"}},
        {"no OEM", fdNoOEMFonts, {"Arial", "Courier", "Courier New", "Modern"}},
        {"no vector", fdNoVectorFonts, {"Arial", "Courier", "Courier New", "Symbol", "Terminal"}},
        {"scalable only", fdScalableOnly, {"Arial", "Courier New", "Modern", "Symbol"}},
        {"TrueType and scalable", fdTrueTypeOnly | fdScalableOnly, {"Arial", "Courier New", "Symbol"}},
        {"fixed pitch TrueType", fdFixedPitchOnly | fdTrueTypeOnly, {"Courier New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFontComboBox list(nullptr, sixFaces);
        list.SetFontOptions(c.options);
        EXPECT_EQ(itemsOf(list), c.faces);
        // IsTrueType takes a row of the filtered list, not a position in the source. Under "fixed
        // pitch only" row 0 is Courier and row 1 Courier New, so the answer has to move with the
        // rows on every refill.
        for (int k = 0; k < list.count(); ++k)
            EXPECT_EQ(list.IsTrueType(k),
                      list.itemText(k) == "Arial" || list.itemText(k) == "Courier New" || list.itemText(k) == "Symbol");
    }
    // The options one by one, as properties.
    TFontComboBox list(nullptr, sixFaces);
    // Each property changes its own option and leaves the others standing. Clearing TrueType
    // therefore brings back the three fixed-pitch faces, not all six.
    list.SetOnlyFixedPitch(true);
    list.SetOnlyTrueT(true);
    EXPECT_TRUE(list.OnlyFixedPitch() && list.OnlyTrueT() && !list.OnlyScalable());
    EXPECT_EQ(itemsOf(list), QStringList{"Courier New"});
    list.SetOnlyTrueT(false);
    EXPECT_EQ(list.count(), 3);
}

// The steps build on each other: each refill starts from the selection and the remembered name
// that the calls before it left. Names are matched without regard to case, and FontName gives the
// listed spelling.
TEST(FontList, ARefillKeepsTheSelectedFaceElseTheFaceSetLastElseTheFirst) {
    TFontComboBox list(nullptr, sixFaces);
    EXPECT_EQ(list.currentText(), "Arial") << "no Times New Roman here: the first face";
    list.SetFontName("courier new");
    EXPECT_EQ(list.FontName(), "Courier New");
    list.SetOnlyFixedPitch(true);
    EXPECT_EQ(list.currentText(), "Courier New");
    // A face set while it is not listed waits for a refill that loses the selected face.
    list.SetFontName("Courier");
    // Arial is not fixed pitch, so it is not in the list now. The call leaves Courier selected and
    // only remembers the name, which the refill below then uses.
    list.SetFontName("Arial");
    EXPECT_EQ(list.currentText(), "Courier");
    int changes = 0;
    // Courier was row 0 of the fixed-pitch list and Arial becomes row 0 of the TrueType list.
    // Listeners must still hear of the change, and exactly once, not once for each step of
    // clearing and filling.
    QObject::connect(&list, &QComboBox::currentIndexChanged, [&] { ++changes; });
    list.SetFontOptions(fdTrueTypeOnly);  // Courier is a bitmap face
    EXPECT_EQ(list.currentText(), "Arial");
    EXPECT_EQ(changes, 1);
    list.SetFontName("Symbol");
    list.SetOnlyANSI(true);  // Symbol leaves, and no face set stands: the first
    EXPECT_EQ(list.currentText(), "Arial");
    EXPECT_EQ(list.FontName(), "Arial");
}

// The filter runs before the event, so Terminal and Symbol are never asked about. The four Latin
// faces are asked in reverse of their listed order, and canAdd arrives true, so a handler that
// does nothing accepts the face.
TEST(FontList, TheAddFontEventIsAskedLastFaceFirstAndMayRefuse) {
    TFontComboBox list(nullptr, sixFaces);
    QStringList asked;
    // The handler is attached after the constructor has filled the list, so the names collected
    // come from the refill by SetOnlyANSI alone.
    list.OnAddFont = [&](const QString& name, bool& canAdd) {
        EXPECT_TRUE(canAdd);
        asked << name;
        canAdd = !name.startsWith("Courier");
    };
    list.SetOnlyANSI(true);
    EXPECT_EQ(asked, (QStringList{"Modern", "Courier New", "Courier", "Arial"}));
    EXPECT_EQ(itemsOf(list), (QStringList{"Arial", "Modern"}));
    // Row 1 is Modern once both Courier faces are refused; the TrueType flags have to skip refused
    // faces just as the rows do.
    EXPECT_FALSE(list.IsTrueType(1));
}

TEST(FontList, TrueTypeFacesHaveTheirMarkInTheListOnly) {
    TFontComboBox list(nullptr, sixFaces);
    list.resize(170, list.sizeHint().height());
    // The strip covers the left 15 pixels of a painted row, the place of the mark. Courier must
    // leave it quite empty, so the names have to start to the right of it even in rows without a
    // mark.
    const QRect mark(0, 0, 15, 16);
    const int arial = list.findText("Arial"), courier = list.findText("Courier");
    EXPECT_GT(darkPixels(paintedItem(list, arial).copy(mark)), 10);
    EXPECT_EQ(darkPixels(paintedItem(list, courier).copy(mark)), 0);
    // The closed box shows the name alone: the same picture as a box without marks.
    list.setCurrentIndex(arial);
    // The pictures are compared pixel by pixel, so the plain box needs the same text and the same
    // size as the font list.
    QComboBox plain;
    plain.addItem("Arial");
    plain.resize(list.size());
    EXPECT_EQ(list.grab().toImage(), plain.grab().toImage());
    platform::qt::testing::screenshot(list, "widget_font_list_closed");
    list.setMaxVisibleItems(6);
    EXPECT_FALSE(platform::qt::testing::isBlank(openedList(list, "widget_font_list")));
}

// What is installed differs between machines, so the checks rest on two known families and are
// skipped where either is absent.
TEST(FontList, TheDesktopsFacesAreTold) {
    const std::vector<FontFace> faces = desktopFontFaces();
    // The pointer returned points into faces, so it holds only as long as that vector lives and is
    // not changed.
    const auto find = [&](const char* name) -> const FontFace* {
        for (const FontFace& face : faces)
            if (face.name == name) return &face;
        return nullptr;
    };
    const FontFace* mono = find("DejaVu Sans Mono");
    const FontFace* sans = find("DejaVu Sans");
    if (mono == nullptr || sans == nullptr) GTEST_SKIP() << "the DejaVu faces are not installed";
    EXPECT_TRUE(mono->fixedPitch && mono->trueType && mono->scalable && mono->latin && !mono->symbol);
    EXPECT_FALSE(sans->fixedPitch);
    EXPECT_TRUE(sans->trueType);
    TFontComboBox list;
    list.SetOnlyFixedPitch(true);
    // Without this an empty list would pass the loop below unchecked.
    ASSERT_GT(list.count(), 0);
    for (int k = 0; k < list.count(); ++k)
        EXPECT_TRUE(QFontDatabase::isFixedPitch(list.itemText(k))) << list.itemText(k).toStdString();
}

// The first style decides. When its name is not a standard one, the standard styles replace the
// whole list and all take the first style's scripts, so the Greek of "Heavy" is lost. "System"
// gets only the two bold ones.
TEST(FontPanel, AFaceWithoutAStandardFirstStyleOffersTheStandardStyles) {
    using Styles = std::vector<TNonModalFontDialog::FaceStyle>;
    const QStringList scripts{"Western", "Cyrillic"};
    const auto names = [](const Styles& styles) {
        QStringList result;
        for (const auto& style : styles) result << style.name + ":" + style.scripts.join(",");
        return result;
    };
    EXPECT_EQ(names(TNonModalFontDialog::listedStyles("Any", {{"Book", scripts}, {"Heavy", {"Greek"}}})),
              (QStringList{"Regular:Western,Cyrillic", "Bold:Western,Cyrillic", "Italic:Western,Cyrillic",
                           "Bold Italic:Western,Cyrillic"}));
    EXPECT_EQ(names(TNonModalFontDialog::listedStyles("System", {{"Medium", scripts}})),
              (QStringList{"Bold:Western,Cyrillic", "Bold Italic:Western,Cyrillic"}));
    // With "Regular" first, the face's own names stay, and each style keeps its own scripts.
    EXPECT_EQ(names(TNonModalFontDialog::listedStyles("Any", {{"Regular", scripts}, {"Oblique", {"Greek"}}})),
              (QStringList{"Regular:Western,Cyrillic", "Oblique:Greek"}));
    // Eight styles go in and six come out: the list is cut at six even when the names are the
    // face's own.
    Styles many;
    for (int k = 0; k < 8; ++k) many.push_back({k == 0 ? "Regular" : QString("Style %1").arg(k), scripts});
    EXPECT_EQ(TNonModalFontDialog::listedStyles("Any", many).size(), 6u);
}

TEST(FontPanel, StylesAndScriptsAreTheFacesOwn) {
    if (!QFontDatabase::families().contains("DejaVu Sans") || !QFontDatabase::families().contains("FreeSans"))
        GTEST_SKIP() << "the DejaVu and Free faces are not installed";
    // DejaVu Sans calls its first style "Book": the four standard styles stand for its styles.
    const auto dejaVu = TNonModalFontDialog::faceStyles("DejaVu Sans");
    // Stops the test here if there are fewer styles, since the lines below index up to 3.
    ASSERT_EQ(dejaVu.size(), 4u);
    EXPECT_EQ(dejaVu[3].name, "Bold Italic");
    for (const char* script : {"Western", "Central European", "Cyrillic", "Greek", "Turkish", "Baltic"})
        EXPECT_TRUE(dejaVu[0].scripts.contains(script)) << script;
    EXPECT_EQ(dejaVu[1].scripts, dejaVu[0].scripts);
    // FreeSans names its styles the standard way but slants them "Oblique": its own names stand,
    // and a bold slanted font is its "Bold Oblique", read back as bold and italic.
    TNonModalFontDialog panel;
    geometry::LogFont font;
    // Weight 700 with italic has to find a style by meaning, as no style here is called "Bold
    // Italic". On the way back the weight need only exceed 400, because the panel keeps bold as a
    // style, but the height must return exactly, sign included.
    font.faceName = "FreeSans";
    font.weight = 700;
    font.italic = true;
    font.height = -16;
    panel.SetLogFont(font);
    EXPECT_TRUE(itemsOf(*panel.FontStyle).contains("Oblique"));
    EXPECT_EQ(panel.FontStyle->currentText(), "Bold Oblique");
    const geometry::LogFont back = panel.LogFont();
    EXPECT_EQ(back.faceName, "FreeSans");
    EXPECT_GT(back.weight, 400);
    EXPECT_TRUE(back.italic);
    EXPECT_EQ(back.height, -16);

    // A script with its character set; the sample shows Cyrillic letters for the sets that have them.
    panel.SetLogFont(geometry::LogFont{.faceName = "DejaVu Sans"});
    EXPECT_EQ(panel.FontScript->currentText(), "Western");
    EXPECT_EQ(panel.CharSet(), 0);
    EXPECT_EQ(panel.LabelSample->text(), "AaBbYyZz");
    // Setting a character set selects its script, and CharSet reads it back from that selection.
    // That is why the unknown 99 below still gives 204.
    panel.SetCharSet(204);
    EXPECT_EQ(panel.FontScript->currentText(), "Cyrillic");
    EXPECT_EQ(panel.LabelSample->text(), "AaBbБбФф");
    panel.SetCharSet(99);  // no script of its own: the selection stays
    EXPECT_EQ(panel.CharSet(), 204);
    panel.FontStyle->setCurrentIndex(1);
    EXPECT_EQ(panel.FontScript->currentText(), "Cyrillic") << "a new style keeps the script it also writes";
    panel.resize(panel.sizeHint());
    platform::qt::testing::screenshot(panel, "widget_font_panel");
}

// The calls run in sequence on one panel, and each setter refills the sizes at once. Bounds of 8
// to 14 leave six of the 18 sizes; where the bounds leave nothing sensible, the full list returns
// instead of an empty one.
TEST(FontPanel, SizesKeepWithinTheBoundsOnlyWhenAskedAndSensible) {
    TNonModalFontDialog panel(nullptr, sixFaces);
    EXPECT_EQ(panel.FontSize->count(), 18);
    panel.FontSize->setCurrentIndex(panel.FontSize->findText("72"));
    panel.SetMinFontSize(8);
    panel.SetMaxFontSize(14);
    EXPECT_EQ(panel.FontSize->count(), 18) << "bounds apply only with fdLimitSize";
    panel.SetEditorOptions(fdEffects | fdLimitSize);
    EXPECT_EQ(itemsOf(*panel.FontSize), (QStringList{"8", "9", "10", "11", "12", "14"}));
    EXPECT_EQ(panel.FontSize->currentText(), "14") << "the nearest to 72";
    panel.SetMaxFontSize(8);  // no room between the bounds: all sizes
    EXPECT_EQ(panel.FontSize->count(), 18);
    // The size chosen under the narrower bounds stays; the earlier 72 is not restored when the
    // full list comes back.
    EXPECT_EQ(panel.FontSize->currentText(), "14");
    panel.SetMinFontSize(0);
    panel.SetMaxFontSize(5);  // below the smallest size: all sizes
    EXPECT_EQ(panel.FontSize->count(), 18);
}

TEST(FontPanel, EditorOptionsShowAndHideItsParts) {
    TNonModalFontDialog panel(nullptr, sixFaces);
    // isVisible is true only for widgets whose window is shown. Without this the checks for hidden
    // parts would pass whatever the options did.
    panel.show();
    EXPECT_TRUE(panel.GroupEffects->isVisible());
    // The new set replaces the old one entirely. It lacks fdEffects, so the effects group goes
    // too, though no flag here names it.
    panel.SetEditorOptions(fdNoFaceSel | fdNoStyleSel | fdTrueTypeOnly);
    EXPECT_FALSE(panel.GroupEffects->isVisible());
    EXPECT_FALSE(panel.FontList->isVisible() || panel.LabelFontList->isVisible());
    EXPECT_FALSE(panel.FontStyle->isVisible() || panel.LabelFontStyle->isVisible());
    EXPECT_TRUE(panel.FontSize->isVisible());
    EXPECT_EQ(panel.FontList->count(), 3) << "the options reach the font list";
    EXPECT_EQ(panel.EditorOptions(), fdNoFaceSel | fdNoStyleSel | fdTrueTypeOnly);
}

// Rows 0 to 19 are the fixed named colours and rows 20 to 51 the desktop's, 32 of them. The first
// sixteen must keep the order of the colour grid, as the two are compared index by index.
TEST(ColorCombo, ListsTheFiftyTwoIdentifiersThenCustomColours) {
    TColorComboBox combo;
    ASSERT_EQ(combo.count(), 52);
    EXPECT_EQ(combo.itemText(0), "clBlack");
    EXPECT_EQ(combo.itemText(19), "clMedGray");
    EXPECT_EQ(combo.itemText(20), "clActiveBorder");
    EXPECT_EQ(combo.itemText(51), "clWindowText");
    for (int k = 0; k < 16; ++k) EXPECT_EQ(combo.itemData(k).value<QColor>(), TSelectedColorGrid::gridColors()[k]) << k;
    // Desktop colours come from the application's palette, so they are compared with it and not
    // with fixed values. clNone is told apart by being fully transparent.
    EXPECT_EQ(combo.itemData(combo.findText("clWindow")).value<QColor>(), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(combo.itemData(combo.findText("clNone")).value<QColor>().alpha(), 0);
    // A desktop colour that equals a named one selects the named one, which comes first.
    combo.SetColor(QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(combo.currentText(), "clMoneyGreen");
    // With no row selected, Color gives white rather than an invalid colour.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.Color(), QColor(Qt::white));
    combo.setMaxVisibleItems(12);
    combo.resize(170, combo.sizeHint().height());
    EXPECT_FALSE(platform::qt::testing::isBlank(openedList(combo, "widget_colour_list")));
}

TEST(PicturedCombo, EveryChoiceOfTheOptionsDialogHasItsPictureRightOfTheTexts) {
    const QStringList lists[] = {{"Show", "Hide", "Hetero"}, {"Small", "Normal", "Large"}, {"Color", "Symbol", "None"},
                                 {"ch_Yes", "ch_No"},        {"is_Yes", "is_No"},          {"Exact", "Ignore", "Replace"},
                                 {"Unique", "AsDouble"}};
    QStringList all;
    for (const QStringList& names : lists) {
        for (const QString& name : names) {
            const QPixmap picture = optionPicture(name);
            ASSERT_FALSE(picture.isNull()) << name.toStdString();
            // Transparent parts of a picture would have no defined look when counted, so it is
            // laid on white first and only its own drawing counts as dark.
            QImage onWhite(picture.size(), QImage::Format_RGB32);
            onWhite.fill(Qt::white);
            // The painter is a temporary and ends with this statement, so painting is finished
            // before darkPixels reads the image.
            QPainter(&onWhite).drawPixmap(0, 0, picture);
            EXPECT_GT(darkPixels(onWhite), 8) << name.toStdString();
        }
        // Pictures tell the choices of one list apart.
        for (int a = 0; a < names.size(); ++a)
            for (int b = a + 1; b < names.size(); ++b)
                EXPECT_NE(optionPicture(names[a]).toImage(), optionPicture(names[b]).toImage()) << names[a].toStdString();
        all += names;
    }
    // An unknown name gives a null pixmap, which callers can test for.
    EXPECT_TRUE(optionPicture("no such choice").isNull());

    // All lists go into one combo, so the widest text of them all sets the margin. The prefixes
    // "ch_" and "is_" keep the texts distinct, which findText relies on.
    TBitmapCombo combo;
    combo.setItems(all);
    combo.setCurrentIndex(combo.findText("Hetero"));
    combo.resize(combo.minimumWidth(), combo.sizeHint().height());
    // The closed box: text at the left, picture right of the widest text.
    const QImage closed = platform::qt::testing::screenshot(combo, "widget_pictured_combo_closed");
    // The strip starts 8 pixels right of the margin and ends 32 pixels before the right edge,
    // since the margin cancels out of the sum. It leaves out the text on one side and the
    // drop-down arrow on the other.
    EXPECT_GT(darkPixels(closed.copy(combo.LeftMargin() + 8, 0, closed.width() - combo.LeftMargin() - 40, closed.height())), 8);
    const int row = combo.findText("Large");
    const QImage item = paintedItem(combo, row);
    EXPECT_GT(darkPixels(item.copy(combo.LeftMargin() + 4, 0, 60, 16)), 40) << "two long lines";
    combo.setMaxVisibleItems(20);
    EXPECT_FALSE(platform::qt::testing::isBlank(openedList(combo, "widget_pictured_list")));
}

// Three lights in two forms give six pictures, each compared with the one just before it. The
// first is compared with a null image and so always differs. The saved screenshot shows the last
// state, white and dark.
TEST(Lamp, EachColourAndFormIsDrawn) {
    TGraphicLight lamp;
    QImage last;
    for (TActiveLight light : {alRed, alGreen, alWhite}) {
        lamp.SetActiveLight(light);
        for (bool dark : {false, true}) {
            lamp.SetDarkLite(dark);
            const QImage image = lamp.grab().toImage();
            EXPECT_NE(image, last);
            last = image;
        }
    }
    platform::qt::testing::screenshot(lamp, "widget_lamp");
}

}  // namespace
}  // namespace exchange::forms
