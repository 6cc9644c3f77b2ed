// SVG text of a molecule.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <memory>
#include <regex>

#include "core/chem_codes.h"
#include "geometry/drawing/draw_molecule.h"
#include "tests/support/structures.h"

namespace geometry {
namespace {

using testing::Sketch;

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SVGSave, EthanolIsOnePathOfTwoSegmentsAndAnOxygenWithItsHydrogen) {
    auto mol = testing::ethanol();
    mol->FIOPT1 = core::hs_Hetero;
    std::vector<std::string> out;
    mol->SVGSave(out, nullptr, "", 300, 200, 0, "", 0, false);
    // An ASSERT, because the entries are read by index below; a shorter output would otherwise be
    // read past its end.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0],
              "<svg width=\"300\" height=\"200\" viewBox=\"0 0 300 200\"  xmlns=\"http://www.w3.org/2000/svg\" "
              "style=\"background-color:white\">");
    EXPECT_EQ(out[2], "<g font-size=\"16\" font-family=\"Arial\" stroke=\"black\" stroke-width=\"1\" fill=\"black\" >");
    const std::string body = out[4];
    // The group must repeat exactly twice before the closing quote, so a third segment fails the
    // match as surely as a missing one. The two segments are the C-C and C-O bonds.
    const std::regex path(R"(<path stroke="black" stroke-width="1.60" d="( M [-0-9.]+ [-0-9.]+ L [-0-9.]+ [-0-9.]+){2}" />)");
    EXPECT_TRUE(std::regex_search(body, path)) << body;
    EXPECT_EQ(occurrences(body, ">O</text>"), 1u);
    EXPECT_EQ(occurrences(body, "<tspan font-size=\"16\">H</tspan>"), 1u);
    EXPECT_EQ(occurrences(body, ">C</text>"), 0u);
    EXPECT_EQ(occurrences(body, "<rect"), 2u);
    // The bonds were drawn 40 pixels long.
    EXPECT_NEAR(mol->AverageBondLength(), 40, 1e-9);
}

// Both calls share one vector, so the single check at the end covers the picture that is too small
// as well as the molecule without atoms.
TEST(SVGSave, TooSmallOrEmptyWritesNothing) {
    std::vector<std::string> out;
    testing::ethanol()->SVGSave(out, nullptr, "", 40, 30, 0, "", 0, false);
    TDrawMolecule empty;
    empty.SVGSave(out, nullptr, "", 300, 200, 0, "", 0, false);
    EXPECT_TRUE(out.empty());
}

TEST(SVGSave, ASingleAtomStandsInTheCentre) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    s.at(3, 4, "Cl");
    s.finish();
    std::vector<std::string> out;
    mol->SVGSave(out, nullptr, "", 300, 200, 0, "", 0, false);
    // SVGSave moves the molecule's own coordinates into the picture, so the result can be read
    // from the atom: (3, 4) has become half of 300 by 200.
    EXPECT_EQ(mol->atoms().GetXCoor(1), 150);
    EXPECT_EQ(mol->atoms().GetYCoor(1), 100);
}

TEST(SVGSave, AnOversizeMoleculeIsScaledAsAWholeAndKeepsItsMargins) {
    auto structures = testing::commonStructures();
    // The index relies on the order of commonStructures, so inserting an entry before it would
    // silently test another molecule.
    auto& steroid = structures[10].molecule;
    std::vector<std::string> out;
    steroid->SVGSave(out, nullptr, "", 120, 100, 0, "", 40, false);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out[2], found, std::regex(R"re(transform="scale\(([0-9.]+)\)")re"))) << out[2];
    // The drawing is shrunk by a scale on the enclosing group while the atoms keep their unscaled
    // coordinates. Multiplying by k turns these into picture pixels.
    const double k = std::stod(found[1]);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (std::uint32_t a = 1; a <= steroid->nAtoms(); ++a) {
        minX = std::min(minX, steroid->atoms().GetXCoor(a) * k), maxX = std::max(maxX, steroid->atoms().GetXCoor(a) * k);
        minY = std::min(minY, steroid->atoms().GetYCoor(a) * k), maxY = std::max(maxY, steroid->atoms().GetYCoor(a) * k);
    }
    // In the picture's pixels: within the margins of 15 and 10, touching them on the longer side.
    EXPECT_GE(minX, 15 - 0.01);
    // The far limits are the size less the margin: 120 - 15 = 105 across and 100 - 10 = 90 down.
    EXPECT_LE(maxX, 105 + 0.01);
    EXPECT_GE(minY, 10 - 0.01);
    EXPECT_LE(maxY, 90 + 0.01);
    // Touching one near margin is enough, because a uniform scale fills only the tighter
    // direction. Without this check a drawing shrunk far too much would pass the limits above.
    EXPECT_TRUE(std::abs(minY - 10) < 0.01 || std::abs(minX - 15) < 0.01);
}

TEST(SVGSave, TextsAreEscapedAndNumbersUseAPoint) {
    auto mol = testing::benzene();
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where it exists, a comma would be the decimal separator
    std::vector<std::string> out;
    mol->SVGSave(out, nullptr, "Tom & Jerry <\"quoted\">", 300, 200, 14, "Sans \"Serif\" & <Co>", 0, false);
    // The locale belongs to the whole process, so it is set back before anything else formats or
    // parses numbers. setlocale changes nothing when the German locale is not installed.
    std::setlocale(LC_NUMERIC, "C");
    const std::string all = joined(out);
    // Each special character must be escaped exactly once; escaping the ampersand after the angle
    // brackets would give &amp;lt; and fail here.
    EXPECT_NE(all.find(">Tom &amp; Jerry &lt;&quot;quoted&quot;&gt;</text>"), std::string::npos) << all;
    EXPECT_NE(all.find("font-family=\"Sans &quot;Serif&quot; &amp; &lt;Co&gt;\""), std::string::npos);
    EXPECT_EQ(all.find("nan"), std::string::npos);
    // Demands a point followed by exactly one digit in both coordinates, so "150,0" would not
    // match.
    EXPECT_TRUE(std::regex_search(all, std::regex(R"( M [0-9]+\.[0-9] [0-9]+\.[0-9] L )")));
}

TEST(SVGSave, BenzeneHasThreeInnerLinesAndWedgesArePolygons) {
    auto benzene = testing::benzene();
    std::vector<std::string> out;
    benzene->SVGSave(out, nullptr, "", 300, 200, 0, "", 0, false);
    // Every line starts with its own move command: six ring bonds and three inner lines make nine.
    EXPECT_EQ(occurrences(out[4], " M "), 9u);

    auto structures = testing::commonStructures();
    auto& glucose = structures[9].molecule;
    out.clear();
    glucose->SVGSave(out, nullptr, "", 400, 300, 0, "", 0, false);
    EXPECT_EQ(occurrences(out[4], "<polygon"), 3u);  // the three wedges; hashes are strokes of the path
}

// The points where lines of the path and corners of polygons lie, in the picture's units.
std::vector<std::pair<double, double>> inkPoints(const std::string& body) {
    std::vector<std::pair<double, double>> points;
    // Path coordinates are separated by a space and polygon corners by a comma, so both are
    // accepted. The letters M and L fall outside the number pattern and are passed over.
    const std::regex point(R"(([-0-9.]+)[ ,]([-0-9.]+))");
    const std::regex drawn(R"re(d="([^"]*)"|points="([^"]*)")re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), drawn); it != std::sregex_iterator(); ++it) {
        // Only one of the two groups takes part in a match. The text is kept in a named string
        // because the inner iterator points into it and a temporary would be gone by then.
        const std::string list = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        for (auto p = std::sregex_iterator(list.begin(), list.end(), point); p != std::sregex_iterator(); ++p)
            points.emplace_back(std::stod((*p)[1]), std::stod((*p)[2]));
    }
    return points;
}

// As on the screen and on printed pages, bond lines and wedges stop at a heteroatom's letters
// instead of running under them to the atom's centre.
TEST(SVGSave, BondsAndWedgesStopAtTheLabels) {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto centre = s.at(0, 0);
    s.branch(centre, 90, "O", core::chem::kWedgeUp);
    s.branch(centre, 210, "N", core::chem::kWedgeDown);
    s.branch(centre, -30, "Cl");
    s.branch(centre, 0, "S", core::chem::kDoubleBond);
    mol->FIOPT1 = core::hs_Hetero;
    s.finish();
    std::vector<std::string> out;
    mol->SVGSave(out, nullptr, "", 400, 300, 16, "", 60, false);
    const auto points = inkPoints(out[4]);
    ASSERT_GT(points.size(), 8u);
    // Atom 1 is the unlabelled centre, so the check starts with its four labelled neighbours. Atom
    // coordinates and ink points can be compared directly because SVGSave has left the atoms in
    // picture units.
    for (std::uint32_t a = 2; a <= mol->nAtoms(); ++a) {
        SCOPED_TRACE(core::TAtomArray::SymbolOfAtom(mol->atoms().GetPeriodicPosition(a)));
        double nearest = 1e9;
        for (const auto& [x, y] : points)
            nearest = std::min(nearest, std::hypot(x - mol->atoms().GetXCoor(a), y - mol->atoms().GetYCoor(a)));
        // Half the letters' height of a 16-pixel font (about a third of it) and the gap; at the
        // centre, or under the white box of the label, before.
        EXPECT_GT(nearest, 7);
        EXPECT_LT(nearest, 30);  // the bond is there all the same
    }
}

TEST(SVGSave, IsotopeArrowsReplaceTheMasses) {
    struct Case {
        int difference;
        std::size_t arrows;
    };
    // One extra mass unit is shown by one arrow; two extra or one missing by two; a difference of
    // 3 has no arrow form. The molecule has no wedges, so every polygon counted is part of an
    // arrow.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{-1, 2}}) {
        SCOPED_TRACE(c.difference);
        auto mol = std::make_unique<TDrawMolecule>();
        Sketch s(*mol);
        const auto carbon = s.at(0, 0);
        s.branch(carbon, 0, "O");
        mol->atoms().SetIzotopDifference(carbon, static_cast<std::int8_t>(c.difference));
        s.finish();
        std::vector<std::string> withArrows, withMasses;
        mol->SVGSave(withArrows, nullptr, "", 300, 200, 0, "", 0, true);
        EXPECT_EQ(occurrences(withArrows[4], "<polygon"), c.arrows);
        mol->SVGSave(withMasses, nullptr, "", 300, 200, 0, "", 0, false);
        // With arrows off, the mass number itself is written in small type: 12 plus the
        // difference, so 13, 14, 15 and 11 for the four cases.
        EXPECT_EQ(occurrences(withMasses[4], "font-size=\"11\">" + std::to_string(12 + c.difference) + "<"), 1u);
    }
}

}  // namespace
}  // namespace geometry
