/*
 * Turns short text descriptions into picture files: reaction schemes and ring structures are
 * recorded as metafiles and saved as EMF, bibliography pages are painted on a raster image and
 * saved as JPEG. writeSdrPicture is the one entry: it makes sure a Qt application object exists,
 * then lends the metafile drawers a canvas that serves for measuring text. Those drawers advance a
 * position by the measured widths and heights and set the frame last, when the full extent is
 * known.
 */
#include "tools/sdr_pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/metafile.h"
#include "platform/qt/page_picture.h"
#include "platform/qt/painter_canvas.h"

namespace tools {

namespace {

constexpr int kMargin = 12;
const platform::Font kFormulaFont{.name = "DejaVu Sans", .size = 12};
const platform::Font kNameFont{.name = "DejaVu Sans", .size = 9};

// Integer arithmetic takes 12 to 8 and 9 to 6; the lower bound keeps a size of 1 from becoming 0.
platform::Font smaller(platform::Font font) {
    font.size = std::max(1, font.size * 2 / 3);
    return font;
}

// A formula as a chemist writes it: the counts after element symbols set lower and smaller.
// Returns the width drawn; with draw false it only measures.
int formulaText(platform::Canvas& canvas, platform::Point topLeft, std::string_view formula, const platform::Font& font,
                bool draw = true) {
    int x = topLeft.x;
    std::size_t at = 0;
    while (at < formula.size()) {
        // A digit is set as a count when a letter stands directly before it, so "C6H5Br" falls
        // into the runs C, 6, H, 5, Br, while "2C6H6" keeps its leading 2 at full size. The casts
        // keep UTF-8 bytes above 127 within the range the ctype functions accept.
        const bool digits = std::isdigit(static_cast<unsigned char>(formula[at])) && at > 0 &&
                            std::isalpha(static_cast<unsigned char>(formula[at - 1])) != 0;
        std::size_t end = at;
        if (digits) {
            while (end < formula.size() && std::isdigit(static_cast<unsigned char>(formula[end]))) ++end;
        } else {
            // Stepping over the first character without a test keeps the run from being empty,
            // which would leave the outer loop standing still.
            ++end;
            while (end < formula.size() && !(std::isdigit(static_cast<unsigned char>(formula[end])) &&
                                             std::isalpha(static_cast<unsigned char>(formula[end - 1])) != 0))
                ++end;
        }
        const std::string_view run = formula.substr(at, end - at);
        // Needed when measuring too, since a run's width depends on its own font. The canvas is
        // left with the last run's font, so callers set theirs again before further text.
        canvas.setFont(digits ? smaller(font) : font);
        const int shift = digits ? font.pixelHeight() / 2 : 0;
        if (draw) canvas.textOut({x, topLeft.y + shift}, run);
        x += canvas.textExtent(run).width;
        at = end;
    }
    return x - topLeft.x;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // Empty parts are kept, and an empty text gives one empty part, so the result has a first
    // element. The separator must not be empty, or the search would not move on.
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + separator.size();
    }
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Formulas joined by "+", an arrow, then the products: "C6H6 + Br2 = C6H5Br + HBr".
platform::Metafile schemePicture(std::string_view equation, platform::Canvas& measurer) {
    // Without "=" the whole text is taken as reactants and the product list stays empty; the arrow
    // is drawn all the same.
    const std::size_t equals = equation.find('=');
    const std::vector<std::string> reactants = split(equation.substr(0, equals), "+");
    const std::vector<std::string> products =
        equals == std::string_view::npos ? std::vector<std::string>{} : split(equation.substr(equals + 1), "+");

    platform::Metafile picture;
    picture.setMeasuringCanvas(&measurer);
    const int lineHeight = kFormulaFont.pixelHeight();
    const int baseY = kMargin + lineHeight / 2;
    int x = kMargin;
    auto side = [&](const std::vector<std::string>& formulas) {
        bool first = true;
        for (const std::string& formula : formulas) {
            if (!first) {
                // A formula such as "Br2" leaves the small font set, so the plus sign needs the
                // full one again, for drawing and for its extent.
                picture.setFont(kFormulaFont);
                picture.textOut({x + 6, baseY}, "+");
                x += picture.textExtent("+").width + 12;
            }
            x += formulaText(picture, {x, baseY}, trimmed(formula), kFormulaFont);
            first = false;
        }
    };
    side(reactants);
    x += 12;
    const int arrowY = baseY + lineHeight / 2 + 2;
    picture.setPen({platform::kBlack, 2});
    picture.line({x, arrowY}, {x + 60, arrowY});
    const std::array<platform::Point, 3> head{platform::Point{x + 52, arrowY - 5}, platform::Point{x + 60, arrowY},
                                              platform::Point{x + 52, arrowY + 5}};
    picture.polyline(head);
    x += 72;
    side(products);
    picture.setFrame({x + kMargin, baseY + lineHeight * 2 + kMargin});
    // The measurer belongs to the caller and may be gone before the picture is, so the picture
    // must not keep its address.
    picture.setMeasuringCanvas(nullptr);
    return picture;
}

// A ring drawn above the name and formula: "Бензол\nC6H6" (the formula line may be missing).
platform::Metafile structurePicture(std::string_view description, platform::Canvas& measurer) {
    const std::vector<std::string> lines = split(description, "\n");
    const std::string name = trimmed(lines.front());
    const std::string formula = lines.size() > 1 ? trimmed(lines[1]) : std::string();

    platform::Metafile picture;
    picture.setMeasuringCanvas(&measurer);
    picture.setFont(kNameFont);
    const int nameWidth = picture.textExtent(name).width;
    // Measured before anything is drawn, because the centre line depends on the widest of name,
    // formula and 90: short texts give a width of 90 + 24 = 114 and a centre at 57.
    const int formulaWidth = formulaText(picture, {0, 0}, formula, kFormulaFont, false);
    const int width = std::max({nameWidth, formulaWidth, 90}) + 2 * kMargin;
    const int centreX = width / 2, centreY = kMargin + 40, radius = 34;
    // Corners of a hexagon with a flat top, and an inner circle: an aromatic ring.
    static constexpr std::array<std::array<int, 2>, 6> kCorner{
        {{1000, 0}, {500, 866}, {-500, 866}, {-1000, 0}, {-500, -866}, {500, -866}}};
    std::vector<platform::Point> ring;
    // Corners are in thousandths of the radius: with 34, {500, 866} becomes 17 right and 29 down.
    // The first corner is repeated afterwards because a polyline does not close itself.
    for (const auto& c : kCorner) ring.push_back({centreX + c[0] * radius / 1000, centreY + c[1] * radius / 1000});
    ring.push_back(ring.front());
    picture.setPen({platform::kBlack, 2});
    picture.polyline(ring);
    picture.setPen({platform::kBlack, 1});
    picture.setBrush({.style = platform::BrushStyle::Clear});
    picture.ellipse({centreX - radius / 2, centreY - radius / 2, centreX + radius / 2, centreY + radius / 2});
    int y = centreY + radius + 10;
    if (!formula.empty()) {
        formulaText(picture, {centreX - formulaWidth / 2, y}, formula, kFormulaFont);
        y += kFormulaFont.pixelHeight() * 3 / 2 + 4;
    }
    picture.setFont(kNameFont);
    picture.textOut({centreX - nameWidth / 2, y}, name);
    picture.setFrame({width, y + picture.textExtent(name).height + kMargin});
    picture.setMeasuringCanvas(nullptr);
    return picture;
}

// Qt draws text only with an application object; a tool has none of its own.
void ensureGuiApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so both must live as long as the
    // application object; locals would dangle after the return.
    static int argc = 1;
    static char name[] = "make-sdr";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

// A scanned page: a white sheet with the bibliographic text set in a column.
QImage pagePicture(std::string_view text) {
    ensureGuiApplication();
    QImage page(620, 400, QImage::Format_RGB32);
    page.fill(QColor(250, 249, 245));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Serif");
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QRect(30, 30, 560, 340), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawRect(QRect(10, 10, 599, 379));
    return page;
}

}  // namespace

bool writeSdrPicture(const SdrPicture& picture) {
    // Texts measured in the fonts the screen shows them in, so that the picture's character
    // widths are the screen's.
    ensureGuiApplication();
    // A painter needs a device to take font metrics from; nothing is drawn on this one, so a
    // single pixel is enough.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    platform::qt::PainterCanvas measurer(painter);
    switch (picture.kind) {
        case SdrPictureKind::ReactionScheme: schemePicture(picture.description, measurer).saveAsEmf(picture.file); return true;
        case SdrPictureKind::Structure: structurePicture(picture.description, measurer).saveAsEmf(picture.file); return true;
        case SdrPictureKind::PagePicture:
            platform::qt::writeJpegPicture(pagePicture(picture.description), picture.file);
            return true;
    }
    // Reached only by a kind outside the enumeration.
    return false;
}

}  // namespace tools
