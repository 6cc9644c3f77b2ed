// Pictures of structures through Qt: the metafile read back from its .emf bytes, the SVG text
// read by an XML reader, and PNG pictures of common structures for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <filesystem>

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
// screenshots, and as SVG: bonds and wedges stop at the labels, the wedge stays a triangle, "n"
// clears CH3.
TEST(DrawingPictures, ALabelledWedgedStructureAtThreeZoomLevels) {
    for (const int bondLength : {30, 60, 125}) {
        auto mol = testing::labelledChiralAlcohol();
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
            mol->atoms().SetXCoor(a, 20 + bondLength * (mol->atoms().GetXCoor(a) + 1.2));
            mol->atoms().SetYCoor(a, 20 + bondLength * (mol->atoms().GetYCoor(a) + 1.3));
        }
        mol->SetStructureLogFont(LogFont{-std::max(12, bondLength * 2 / 5), 0, 0, 0, 400, false, false, false, "DejaVu Sans"});
        QImage image(int(bondLength * 3.6) + 40, int(bondLength * 2.8) + 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            platform::qt::PainterCanvas canvas(painter);
            mol->DisplayMolecule(canvas);
        }
        platform::qt::testing::savePicture(image, "chiral_alcohol_screen_bond" + std::to_string(bondLength));
    }
    auto mol = testing::labelledChiralAlcohol();
    platform::Metafile picture(platform::Size{3 * 254, 2 * 254}, 254);
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measuringPainter(&scratch);
    platform::qt::PainterCanvas measurer(measuringPainter);
    picture.setMeasuringCanvas(&measurer);
    mol->MetafileSave(picture, 0, 0, 3, 2, nullptr, -40, false, 0);
    picture.setMeasuringCanvas(nullptr);
    const QImage page = played(picture, 600, 400, 200.0 / 254);
    platform::qt::testing::savePicture(page, "chiral_alcohol_printed");

    // The SVG picture, its labels measured by the same font engine: bonds and wedges stop at the
    // labels there too.
    auto vector = testing::labelledChiralAlcohol();
    vector->setSvgMeasuringCanvas(&measurer);
    std::vector<std::string> lines;
    vector->SVGSave(lines, nullptr, "", 600, 400, 24, "DejaVu Sans", 110, false);
    vector->setSvgMeasuringCanvas(nullptr);
    const QImage svgImage = rendered(lines, 600, 400);
    platform::qt::testing::savePicture(svgImage, "chiral_alcohol_svg");
}

}  // namespace
}  // namespace geometry
