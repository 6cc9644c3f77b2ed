// The stage conditions picture measured and painted with real fonts, as the result tree shows it;
// saved under the build folder ("tests/screenshots/stage_conditions.png") for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/stage_pictures.h"
#include "platform/qt/painter_canvas.h"
#include "tests/support/pictures.h"
#include "tests/support/structures.h"

namespace app {
namespace {

TEST(StagePicturesOnScreen, EveryTextLiesInsideThePicture) {
    TReactionData record;
    // Reagents 1 and 2 take the two reactant molecules; the third belongs to stage 2 and stays out
    // of this picture.
    record.FReagentList = {{1, 1, 0}, {2, 1, 0}, {3, 2, 0}};
    record.FSolvents = {{12, 1, 0, "абсолютный"}, {0, 1, 0, "вода; 5 мл"}};
    record.FCatalysts = {{0, 1, 0, "AlCl3 (безводный)"}};
    record.FNonIndex = {{0, 1, 0, "N2@инертная атмосфера"}};
    record.FTemperature.Add("80;120", 1);
    record.FPressure.Add("1 атм", 1);
    record.FTime.Add("3 ч;30 мин", 1);
    std::vector<std::string> lines;
    record.getStageConditions(lines, 1);

    MoleculeList reactants, participants;
    reactants.push_back(geometry::testing::benzene());
    reactants.push_back(geometry::testing::ethanol());
    participants.push_back(geometry::testing::ethanol());
    // Ties this molecule to solvent 12 of the record, which is matched by user data.
    participants.back()->SetUserData(12);
    participants.back()->SetJCAMPTitle("Этанол");

    QImage scratch(1, 1, QImage::Format_RGB32);
    // Measuring real fonts needs an active painter, so a one-pixel image serves as its device; the
    // picture itself is not painted here.
    QPainter measuring(&scratch);
    platform::qt::PainterCanvas measurer(measuring);
    const auto picture =
        drawReactionConditions({"DejaVu Sans", 13, &measurer}, 1, lines, reactants, participants, record, 50, CompoundLookup{});
    measuring.end();
    ASSERT_TRUE(picture);
    const platform::Size frame = picture->frame();
    // Only the right and bottom edges are compared: a text starting at x = 10 and 40 wide needs a
    // frame at least 50 wide.
    for (const auto& record : picture->records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) {
            EXPECT_LE(text->topLeft.x + text->extent.width, frame.width) << text->text;
            EXPECT_LE(text->topLeft.y + text->extent.height, frame.height) << text->text;
        }

    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image's pixels are counted and saved.
        QPainter painter(&image);
        platform::qt::PainterCanvas canvas(painter);
        picture->play(canvas);
    }
    // Text records could all lie inside the frame while nothing is painted, so some ink is
    // demanded too.
    EXPECT_GT(platform::qt::testing::inkPixels(image), 500);
    platform::qt::testing::savePicture(image, "stage_conditions");
}

}  // namespace
}  // namespace app
