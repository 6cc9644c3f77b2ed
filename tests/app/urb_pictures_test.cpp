/*
 * Checks the drawing of reaction schemes, rows of molecules and single structures by looking at
 * the recorded drawing commands instead of pixels. Pictures are unpacked into their lines and
 * texts in drawing order, and positions are compared in units of 254 to the inch. The tests also
 * fix which changes may remain on the molecules handed in.
 */
#include "app/urb_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/molecule_builder.h"
#include "tests/support/search_fixture.h"

namespace app::testing {
namespace {

using platform::records::Line;
using platform::records::Text;

// Keeps drawing order, on which the arrow checks rely: shaft and barbs are recognised by their
// places in the sequence.
std::vector<Line> linesOf(const platform::Metafile& picture) {
    std::vector<Line> lines;
    for (const auto& record : picture.records())
        if (const auto* line = std::get_if<Line>(&record)) lines.push_back(*line);
    return lines;
}
std::vector<Text> textsOf(const platform::Metafile& picture) {
    std::vector<Text> texts;
    for (const auto& record : picture.records())
        if (const auto* text = std::get_if<Text>(&record)) texts.push_back(*text);
    return texts;
}

// Atoms are numbered from 1, so the loop includes nAtoms() itself.
std::vector<std::pair<double, double>> coordinatesOf(const core::TSimpleMolecule& mol) {
    std::vector<std::pair<double, double>> result;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) result.emplace_back(mol.atoms().GetXCoor(a), mol.atoms().GetYCoor(a));
    return result;
}

TEST(ReactionScheme, BothSidesEmptyDrawNothing) { EXPECT_EQ(drawReactionScheme({}, {}, 1, false, 16, 2, 4), nullptr); }

TEST(ReactionScheme, AOneAtomReactantIsOneBondLengthWideAndAnEmptySideAPoint) {
    auto nitrogen = core::testing::molecule({{"N", 5, 7}}, {});
    core::TSimpleMolecule* reactants[] = {nitrogen.get()};
    // Bond length 1 on each side and 2.5 between: 4.5 units across 4.5 inches, an arrow of 1 inch.
    const auto picture = drawReactionScheme(reactants, {}, 1, false, 16, 2, 4.5);
    ASSERT_NE(picture, nullptr);
    // Height comes before width in the call, but width comes first in the frame: 4.5 x 254 = 1143
    // and 2 x 254 = 508.
    EXPECT_EQ(picture->frame(), (platform::Size{1143, 508}));
    const auto lines = linesOf(*picture);
    // The shaft and two barbs; a lone atom has no bond to draw.
    ASSERT_EQ(lines.size(), 3u);
    // The shaft runs from 2 to 3 inches at mid-height: 2 x 254 = 508, 3 x 254 = 762 and 508 / 2 =
    // 254.
    EXPECT_EQ(lines[0].from, (platform::Point{508, 254}));
    EXPECT_EQ(lines[0].to, (platform::Point{762, 254}));
    // 254 / 8 is 31.75 and 254 / 12 is 21.17, so 762 - 31.75 rounds to 730, and 254 plus or minus
    // 21.17 to 275 and 233.
    EXPECT_EQ(lines[1].to, (platform::Point{730, 275}));  // tip less 1/8 inch, plus 1/12 inch
    EXPECT_EQ(lines[2].to, (platform::Point{730, 233}));
    // The atom's label lies in the left part, between a/2 and the left end plus a.
    const auto texts = textsOf(*picture);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text.substr(0, 1), "N");
    // One bond length is 254 here, so a/2 is 127. The slack of 30 allows for topLeft being a
    // corner of the text and not the atom's position.
    EXPECT_GE(texts[0].topLeft.x, 127 - 30);
    EXPECT_LE(texts[0].topLeft.x, 508);
}

TEST(ReactionScheme, ReactantsLeftOfTheArrowProductsRightOfIt) {
    auto benzene = fixtureMolecule(1);
    auto ethanol = fixtureMolecule(12);
    auto product = fixtureMolecule(3);
    core::TSimpleMolecule* reactants[] = {benzene.get(), ethanol.get()};
    core::TSimpleMolecule* products[] = {product.get()};
    const auto picture = drawReactionScheme(reactants, products, 1, false, 16, 0, 0);  // 4 x 2 inches
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->frame(), (platform::Size{1016, 508}));
    const auto texts = textsOf(*picture);
    const auto oxygen = std::find_if(texts.begin(), texts.end(), [](const Text& t) { return t.text.starts_with("O"); });
    ASSERT_NE(oxygen, texts.end());
    // The arrow is the three lines that share the tip; ethanol's O is left of it.
    const auto lines = linesOf(*picture);
    int arrowTip = -1;
    // Adding 2 to i, instead of subtracting it from the unsigned size, keeps the test right for
    // fewer than three lines. Bonds can share an end point too, so the first line must also be
    // horizontal; if several triples match, the last one counts.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].to == lines[i + 1].from && lines[i + 1].from == lines[i + 2].from && lines[i].from.y == lines[i].to.y)
            arrowTip = lines[i].to.x;
    ASSERT_GT(arrowTip, 0);
    EXPECT_LT(oxygen->topLeft.x, arrowTip);
    for (const Line& line : lines) {
        EXPECT_GE(std::min(line.from.x, line.to.x), 0);
        EXPECT_LE(std::max(line.from.x, line.to.x), 1016);
    }
}

TEST(MoleculesInRow, SideBySideTwoBondLengthsApartCentredOnTheLine) {
    auto first = core::testing::chain(3, 1.0);   // x 0..2
    auto second = core::testing::chain(2, 1.0);  // x 0..1
    // Moves the second molecule off the line, so that the centring has something to undo.
    for (std::uint32_t a = 1; a <= second->nAtoms(); ++a) second->atoms().SetYCoor(a, 10);
    core::TSimpleMolecule* molecules[] = {first.get(), second.get()};
    geometry::TDrawMolecule row;
    arrangeMoleculesInRow(row, molecules);
    ASSERT_EQ(row.nAtoms(), 5u);
    ASSERT_EQ(row.nBonds(), 3u);
    // The first chain brings 3 atoms and 2 bonds, so bond 1 between atoms 1 and 2 becomes bond 3
    // between 4 and 5.
    EXPECT_EQ(row.bonds().GetAtomNumber(3, 1), 4);  // the second molecule's bond, renumbered
    EXPECT_EQ(row.bonds().GetAtomNumber(3, 2), 5);
    EXPECT_DOUBLE_EQ(row.atoms().GetXCoor(4), 4.0);  // 2 + 2 x mean bond length 1
    EXPECT_DOUBLE_EQ(row.atoms().GetYCoor(4), 0.0);
    // The vertical centring stays on the molecule given; the horizontal shift does not.
    EXPECT_DOUBLE_EQ(second->atoms().GetYCoor(1), 0.0);
    EXPECT_DOUBLE_EQ(second->atoms().GetXCoor(1), 0.0);
}

TEST(StructurePicture, DrawsACopyIntoAFrameOfTheSizeAsked) {
    auto ethanol = fixtureMolecule(12);
    const auto before = coordinatesOf(*ethanol);
    const auto picture = drawStructureMetafile(*ethanol, 16, 1, false, 2, 3);
    EXPECT_EQ(picture->frame(), (platform::Size{762, 508}));
    // Ethanol's three heavy atoms are joined by two single bonds, hence two lines.
    EXPECT_EQ(linesOf(*picture).size(), 2u);
    const auto texts = textsOf(*picture);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const Text& t) { return t.text.starts_with("O"); }));
    // Compared exactly, so even a change that was undone with a rounding error would show.
    EXPECT_EQ(coordinatesOf(*ethanol), before);
}

}  // namespace
}  // namespace app::testing
