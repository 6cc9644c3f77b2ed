// Pictures of structures through Qt: the metafile read back from its .emf bytes, the SVG text
// read by an XML reader, and PNG pictures of common structures for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <filesystem>
#include <functional>
#include <regex>
#include <span>

#include "geometry/drawing/bond_layout.h"
#include "geometry/drawing/draw_molecule.h"
#include "platform/emf_player.h"
#include "platform/metafile.h"
#include "platform/qt/emf_picture.h"
#include "platform/qt/painter_canvas.h"
#include "platform/recording_canvas.h"
#include "platform/scaled_canvas.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

// A recorded picture played on a white page of the given size, at the given pixels per unit.
QImage played(const platform::Metafile& picture, int width, int height, double scale) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        platform::qt::PainterCanvas canvas(painter);
        platform::ScaledCanvas scaled(canvas, scale);
        picture.play(scaled);
    }
    return page;
}

// An SVG document's lines rendered on a white page of the given size.
QImage rendered(const std::vector<std::string>& lines, int width, int height) {
    std::string document;
    for (const auto& line : lines) document += line + "\n";
    QSvgRenderer renderer(QByteArray::fromStdString(document));
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        renderer.render(&painter);
    }
    return page;
}

using platform::qt::testing::inkShare;

// Passes a drawing on to a canvas, or only its texts, and keeps the box of each text's letters.
class TextWatch : public platform::Canvas {
public:
    TextWatch(platform::Canvas& target, bool textsOnly) : target_(target), textsOnly_(textsOnly) {}
    const std::vector<platform::Rect>& letterBoxes() const { return boxes_; }

    void line(platform::Point from, platform::Point to) override {
        if (pass()) target_.line(from, to);
    }
    void polyline(std::span<const platform::Point> points) override {
        if (pass()) target_.polyline(points);
    }
    void polygon(std::span<const platform::Point> points) override {
        if (pass()) target_.polygon(points);
    }
    void ellipse(const platform::Rect& bounds) override {
        if (pass()) target_.ellipse(bounds);
    }
    void arc(const platform::Rect& bounds, platform::Point start, platform::Point end) override {
        if (pass()) target_.arc(bounds, start, end);
    }
    void setPixel(platform::Point at, platform::Color color) override {
        if (pass()) target_.setPixel(at, color);
    }
    void textOut(platform::Point topLeft, std::string_view text) override {
        hand();
        target_.textOut(topLeft, text);
        if (!text.empty()) boxes_.push_back(letterBox(topLeft, target_.textExtent(text)));
    }
    platform::Size textExtent(std::string_view text) override {
        hand();
        return target_.textExtent(text);
    }

private:
    void hand() {
        target_.setPen(pen());
        target_.setBrush(brush());
        target_.setFont(font());
        target_.setPenMode(penMode());
    }
    bool pass() {
        hand();
        return !textsOnly_;
    }
    platform::Canvas& target_;
    bool textsOnly_;
    std::vector<platform::Rect> boxes_;
};

// The letter boxes joined into labels: texts side by side (a label written letter by letter, a
// symbol and its hydrogens and counts) are one box around them all.
std::vector<platform::Rect> joinedIntoLabels(std::vector<platform::Rect> boxes) {
    const auto near = [](const platform::Rect& a, const platform::Rect& b) {
        const int reach = std::max(a.height(), b.height()) / 3;
        return a.left - reach <= b.right && b.left - reach <= a.right && a.top <= b.bottom && b.top <= a.bottom;
    };
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < boxes.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < boxes.size() && !joined; ++j)
                if (near(boxes[i], boxes[j])) {
                    boxes[i] = {std::min(boxes[i].left, boxes[j].left), std::min(boxes[i].top, boxes[j].top),
                                std::max(boxes[i].right, boxes[j].right), std::max(boxes[i].bottom, boxes[j].bottom)};
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
    }
    return boxes;
}

// A structure drawn onto white pages by draw (given a canvas): once whole, once its texts alone,
// with the boxes of its labels; smoothed as a printed page is, or in whole pixels as on the
// screen.
struct TextsAndInk {
    QImage whole, texts;
    std::vector<platform::Rect> labelBoxes;
};
TextsAndInk drawnTwice(int width, int height, bool smooth, const std::function<void(platform::Canvas&)>& draw) {
    TextsAndInk result{QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32), {}};
    for (const bool textsOnly : {false, true}) {
        QImage& page = textsOnly ? result.texts : result.whole;
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        platform::qt::PainterCanvas canvas(painter);
        TextWatch watch(canvas, textsOnly);
        draw(watch);
        if (!textsOnly) result.labelBoxes = joinedIntoLabels(watch.letterBoxes());
    }
    return result;
}

// An SVG document without its lines, wedges and dots: its texts on their boxes.
std::vector<std::string> textsOf(std::vector<std::string> lines) {
    static const std::regex drawn(R"(<(path|polygon|line|circle)\b[^>]*/>)");
    for (std::string& line : lines) line = std::regex_replace(line, drawn, "");
    return lines;
}

// The boxes of the ink of a picture of texts alone, joined into labels: every dark pixel with those
// within two pixels of it.
std::vector<platform::Rect> inkBoxes(const QImage& texts) {
    const auto dark = [&](int x, int y) { return texts.rect().contains(x, y) && qGray(texts.pixel(x, y)) < 160; };
    std::vector<bool> seen(static_cast<std::size_t>(texts.width() * texts.height()));
    std::vector<platform::Rect> boxes;
    for (int y0 = 0; y0 < texts.height(); ++y0)
        for (int x0 = 0; x0 < texts.width(); ++x0) {
            if (!dark(x0, y0) || seen[static_cast<std::size_t>(y0 * texts.width() + x0)]) continue;
            platform::Rect box{x0, y0, x0 + 1, y0 + 1};
            std::vector<QPoint> open{{x0, y0}};
            seen[static_cast<std::size_t>(y0 * texts.width() + x0)] = true;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                box = {std::min(box.left, p.x()), std::min(box.top, p.y()), std::max(box.right, p.x() + 1),
                       std::max(box.bottom, p.y() + 1)};
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int x = p.x() + dx, y = p.y() + dy;
                        if (!dark(x, y) || seen[static_cast<std::size_t>(y * texts.width() + x)]) continue;
                        seen[static_cast<std::size_t>(y * texts.width() + x)] = true;
                        open.emplace_back(x, y);
                    }
            }
            boxes.push_back(box);
        }
    return joinedIntoLabels(std::move(boxes));
}

// Pixels inside the labels' boxes that a line or a wedge inked: dark in the whole picture, light
// where the texts are drawn alone. A bond or a bracket that runs into a label puts some there.
int inkInLabels(const TextsAndInk& drawn) {
    int ink = 0;
    for (const platform::Rect& box : drawn.labelBoxes)
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, drawn.whole.height()); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, drawn.whole.width()); ++x)
                ink += qGray(drawn.texts.pixel(x, y)) - qGray(drawn.whole.pixel(x, y)) > 100;
    return ink;
}

TEST(DrawingPictures, TheSavedEmfPlaysBackTheSameLinesAndTexts) {
    auto structures = testing::commonStructures();
    for (auto& [name, mol] : structures) {
        SCOPED_TRACE(name);
        platform::Metafile picture(platform::Size{3 * 254, 2 * 254}, 254);
        mol->MetafileSave(picture, 0, 0, 3, 2, nullptr, -40, false, 0);
        std::vector<std::string> texts;
        std::vector<std::vector<platform::Point>> lines;
        for (const auto& record : picture.records()) {
            if (const auto* t = std::get_if<platform::records::Text>(&record)) texts.push_back(t->text);
            if (const auto* l = std::get_if<platform::records::Line>(&record)) lines.push_back({l->from, l->to});
        }
        ASSERT_FALSE(lines.empty());
        // Played onto a target in the recorded units, the records come back where they were.
        const auto player = platform::EmfPlayer::read(picture.toEmf(), name + std::string(".emf"));
        EXPECT_EQ(player.size(), (platform::Size{3 * 96, 2 * 96}));
        platform::RecordingCanvas played;
        player.play(played, {0, 0, 3 * 254, 2 * 254});
        std::vector<std::vector<platform::Point>> playedLines;
        std::string playedText, recordedText;
        for (const auto& p : played.primitives()) {
            if (p.kind == platform::DrawnPrimitive::Kind::Line) playedLines.push_back(p.points);
            if (p.kind == platform::DrawnPrimitive::Kind::Text) playedText += p.text;
        }
        for (const auto& t : texts) recordedText += t;
        EXPECT_EQ(playedLines, lines);
        EXPECT_EQ(playedText, recordedText);
    }
}

TEST(DrawingPictures, SvgParsesAsXmlWhateverTheTexts) {
    const std::string centre = "R&D <draft> \"one\" 'two'";
    const std::string family = "Deja & \"Vu\" <Sans>";
    auto structures = testing::commonStructures();
    for (auto& [name, mol] : structures) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines;
        mol->SVGSave(lines, nullptr, centre, 400, 300, 0, family, 0, false);
        std::string document;
        for (const auto& line : lines) document += line + "\r\n";
        QXmlStreamReader reader(QByteArray::fromStdString(document));
        QString centreText, familyAttribute;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"g")
                familyAttribute = reader.attributes().value("font-family").toString();
            if (reader.isStartElement() && reader.name() == u"text" && reader.attributes().value("x") == u"20")
                centreText = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << document;
        EXPECT_EQ(centreText.toStdString(), centre);
        EXPECT_EQ(familyAttribute.toStdString(), family);
        QSvgRenderer renderer(QByteArray::fromStdString(document));
        EXPECT_TRUE(renderer.isValid());
    }
}

// Written under the build folder for a person to look at: the screen drawing, the metafile read
// back from its .emf bytes, and the SVG, of each structure.
TEST(DrawingPictures, CommonStructuresAreDrawnAsPngPictures) {
    const QString folder = QStringLiteral(PICTURE_FOLDER);
    ASSERT_TRUE(QDir().mkpath(folder));
    auto structures = testing::commonStructures();
    for (auto& [name, mol] : structures) {
        SCOPED_TRACE(name);
        const QString base = folder + "/" + QString::fromUtf8(name);

        TDrawMolecule screen;
        screen.MoleculeCopy(mol.get());
        screen.CopyAllOptions(mol.get());
        screen.SetFontScaling(true);
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            platform::qt::PainterCanvas canvas(painter);
            screen.RectResize(30, 30, 370, 270, false);
            screen.CheckSyntax();
            screen.DisplayMolecule(canvas);
        }
        EXPECT_TRUE(image.save(base + ".png"));
        EXPECT_GT(inkShare(image), 0.003);

        platform::Metafile picture(platform::Size{4 * 254, 3 * 254}, 254);
        {
            // Labels measured by a real font engine, as on the screen.
            QImage scratch(1, 1, QImage::Format_RGB32);
            QPainter painter(&scratch);
            platform::qt::PainterCanvas measurer(painter);
            picture.setMeasuringCanvas(&measurer);
            mol->MetafileSave(picture, 0, 0, 4, 3, nullptr, -40, false, 0);
            picture.setMeasuringCanvas(nullptr);
        }
        const auto emf = platform::qt::EmfPicture::fromBytes(picture.toEmf(), name);
        QImage metafileImage(600, 450, QImage::Format_RGB32);
        metafileImage.fill(Qt::white);
        {
            QPainter painter(&metafileImage);
            emf.paint(painter, QRectF(0, 0, 600, 450));
        }
        EXPECT_TRUE(metafileImage.save(base + "_emf.png"));
        EXPECT_GT(inkShare(metafileImage), 0.003);
        // The recorded picture drawn directly at the same scale: the player loses nothing.
        const QImage directImage = played(picture, 600, 450, 150.0 / 254);
        EXPECT_NEAR(inkShare(metafileImage), inkShare(directImage), 0.15 * inkShare(directImage));

        TDrawMolecule vector;
        vector.MoleculeCopy(mol.get());
        vector.CopyAllOptions(mol.get());
        std::vector<std::string> lines;
        vector.SVGSave(lines, nullptr, "", 400, 300, 0, "DejaVu Sans", 0, false);
        const QImage svgImage = rendered(lines, 400, 300);
        EXPECT_TRUE(svgImage.save(base + "_svg.png"));
        EXPECT_GT(inkShare(svgImage), 0.003);
    }
}

// The labelled chiral alcohol on the screen at three zoom levels and on a printed page, kept as
// screenshots, and as SVG: bonds, wedges and the polymer bracket stop at the labels (no line's ink
// inside a label's letters' box), the wedge stays a triangle, "n" clears CH3.
TEST(DrawingPictures, ALabelledWedgedStructureAtThreeZoomLevels) {
    for (const int bondLength : {30, 60, 125}) {
        SCOPED_TRACE(bondLength);
        auto mol = testing::labelledChiralAlcohol();
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
            mol->atoms().SetXCoor(a, 20 + bondLength * (mol->atoms().GetXCoor(a) + 1.6));
            mol->atoms().SetYCoor(a, 20 + bondLength * (mol->atoms().GetYCoor(a) + 1.3));
        }
        mol->SetStructureLogFont(LogFont{-std::max(12, bondLength * 2 / 5), 0, 0, 0, 400, false, false, false, "DejaVu Sans"});
        const TextsAndInk drawn = drawnTwice(int(bondLength * 4.0) + 40, int(bondLength * 2.8) + 40, false,
                                             [&](platform::Canvas& canvas) { mol->DisplayMolecule(canvas); });
        platform::qt::testing::savePicture(drawn.whole, "chiral_alcohol_screen_bond" + std::to_string(bondLength));
        EXPECT_GE(drawn.labelBoxes.size(), 5u) << "OH, H, H3C, CH2 and n";
        EXPECT_EQ(inkInLabels(drawn), 0);
    }
    auto mol = testing::labelledChiralAlcohol();
    platform::Metafile picture(platform::Size{3 * 254, 2 * 254}, 254);
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measuringPainter(&scratch);
    platform::qt::PainterCanvas measurer(measuringPainter);
    picture.setMeasuringCanvas(&measurer);
    mol->MetafileSave(picture, 0, 0, 3, 2, nullptr, -40, false, 0);
    picture.setMeasuringCanvas(nullptr);
    const TextsAndInk page = drawnTwice(600, 400, true, [&](platform::Canvas& canvas) {
        platform::ScaledCanvas scaled(canvas, 200.0 / 254);
        picture.play(scaled);
    });
    platform::qt::testing::savePicture(page.whole, "chiral_alcohol_printed");
    EXPECT_GE(page.labelBoxes.size(), 5u);
    EXPECT_EQ(inkInLabels(page), 0);

    // The SVG picture, its labels measured by the same font engine: bonds and wedges stop at the
    // labels there too (it draws no brackets).
    auto vector = testing::labelledChiralAlcohol();
    vector->setSvgMeasuringCanvas(&measurer);
    std::vector<std::string> lines;
    vector->SVGSave(lines, nullptr, "", 600, 400, 24, "DejaVu Sans", 110, false);
    vector->setSvgMeasuringCanvas(nullptr);
    TextsAndInk svg{rendered(lines, 600, 400), rendered(textsOf(lines), 600, 400), {}};
    svg.labelBoxes = inkBoxes(svg.texts);
    platform::qt::testing::savePicture(svg.whole, "chiral_alcohol_svg");
    EXPECT_LT(platform::qt::testing::darkPixels(svg.texts), platform::qt::testing::darkPixels(svg.whole)) << "no lines left";
    EXPECT_GE(svg.labelBoxes.size(), 4u) << "OH, H, H3C and CH2";
    EXPECT_EQ(inkInLabels(svg), 0);
}

}  // namespace
}  // namespace geometry
