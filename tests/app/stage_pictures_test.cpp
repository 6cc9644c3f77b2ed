// The stage conditions picture, measured with the estimated font so that every size is known.
#include "app/stage_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/errors.h"
#include "tests/app/ldb_fixture.h"
#include "tests/support/structures.h"

namespace app {
namespace {

using geometry::testing::Sketch;

const StagePictureFont kFont{"Arial", 13, nullptr};

platform::Font regular() { return {.name = "Arial", .pixelSize = 13}; }
platform::Font bold() { return {.name = "Arial", .bold = true, .pixelSize = 13}; }
int widthOf(std::string_view text, const platform::Font& font = regular()) {
    return platform::estimateTextExtent(font, text).width;
}
int heightOf(std::string_view text, const platform::Font& font = regular()) {
    return platform::estimateTextExtent(font, text).height;
}

// Two atoms one bond apart across: at any bond length L its picture is L + 50 by L div 2 + 40.
std::unique_ptr<core::TSimpleMolecule> twoAtoms(const char* second, std::int32_t userData = 0) {
    auto mol = std::make_unique<geometry::TDrawMolecule>();
    Sketch s(*mol);
    s.branch(s.at(0, 0), 0, second);
    s.finish();
    mol->SetUserData(userData);
    return mol;
}
// One atom: no bond, no extent; its picture is 75 by 65 at L = 50.
std::unique_ptr<core::TSimpleMolecule> oneAtom(const char* symbol, std::int32_t userData = 0) {
    auto mol = std::make_unique<geometry::TDrawMolecule>();
    Sketch s(*mol);
    s.at(3, 4, symbol);
    s.finish();
    mol->SetUserData(userData);
    return mol;
}

// A compound base in memory that remembers what it was asked.
struct FakeBase {
    std::map<std::int32_t, std::pair<std::string, std::string>> compounds;  // number: element of one atom, name
    std::vector<std::int32_t> asked;

    CompoundLookup lookup() {
        return [this](std::int32_t compound, core::TSimpleMolecule& mol, std::string& name) {
            asked.push_back(compound);
            mol.MoleculeZero();
            name.clear();
            const auto found = compounds.find(compound);
            if (found == compounds.end()) return;
            if (!found->second.first.empty()) mol.MoleculeCopy(oneAtom(found->second.first.c_str()).get());
            name = found->second.second;
        };
    }
};

std::vector<std::string> textsOf(const platform::Metafile& picture) {
    std::vector<std::string> texts;
    for (const auto& record : picture.records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) texts.push_back(text->text);
    return texts;
}

// The visible rules across a group picture, from 25 pixels in to 25 pixels short of its right edge.
int separatorsOf(const platform::Metafile& picture) {
    int count = 0;
    for (const auto& record : picture.records())
        if (const auto* line = std::get_if<platform::records::Line>(&record))
            count += line->from.x == 25 && line->to.x == picture.frame().width - 25 && line->from.y == line->to.y &&
                     line->pen.style != platform::PenStyle::Clear;
    return count;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

MoleculeList listOf(std::unique_ptr<core::TSimpleMolecule> a, std::unique_ptr<core::TSimpleMolecule> b = nullptr) {
    MoleculeList list;
    list.push_back(std::move(a));
    if (b) list.push_back(std::move(b));
    return list;
}

TEST(StagePictures, ReactantsBeyondTheMoleculesAreFoundByUserDataThenInTheCompoundBase) {
    FakeBase base;
    base.compounds[99] = {"N", "Аммиак"};
    const MoleculeList molecules = listOf(twoAtoms("O", 5));
    const std::vector<TReagentItem> items{
        {1, 1, 0},   // the first molecule, whatever its number
        {5, 1, 1},   // by user data, although registered: the base is not asked
        {99, 1, 1},  // from the base, with its name under it
        {77, 1, 1},  // in neither: left out, it has no text
        {0, 1, 0},   // number 0 names nothing, not the molecule without user data
        {5, 2, 0},   // another stage
    };
    const auto group = drawParticipantGroup(kFont, 1, items, molecules, 50, base.lookup());
    ASSERT_TRUE(group);
    EXPECT_EQ(base.asked, (std::vector<std::int32_t>{99, 77}));
    EXPECT_TRUE(contains(textsOf(*group), "Аммиак"));
    EXPECT_EQ(separatorsOf(*group), 2);

    // Two pictures of the two-atom molecule (100 x 65) and one of the ammonia atom (75 x 65) with
    // its name: three entries, one text line plus one.
    const int w = heightOf("W");
    EXPECT_EQ(group->frame(), (platform::Size{50 + std::max(100, widthOf("Аммиак") + 50), 2 * 20 + 2 * w + 3 * 65 + 40}));
}

TEST(StagePictures, WithoutACompoundBaseRegisteredParticipantsShowTheirTextAlone) {
    const std::vector<TParticipantItem> items{{99001, 1, 1, "кат. Уилкинсона"}, {12, 1, 1, ""}};
    const auto group = drawParticipantGroup(kFont, 1, items, {}, 50, CompoundLookup{});
    ASSERT_TRUE(group);
    EXPECT_EQ(textsOf(*group), (std::vector<std::string>{"кат. Уилкинсона"}));

    // Registered numbers from 99000 to 99999 live only in the base: a molecule with that user data
    // is not taken, and a base without a name for the compound keeps the item's own text.
    FakeBase base;
    base.compounds[99001] = {"", ""};
    const auto again = drawParticipantGroup(kFont, 1, items, listOf(oneAtom("Rh", 99001)), 50, base.lookup());
    ASSERT_TRUE(again);
    EXPECT_EQ(base.asked, (std::vector<std::int32_t>{99001, 12}));
    EXPECT_EQ(textsOf(*again), (std::vector<std::string>{"кат. Уилкинсона"}));
}

TEST(StagePictures, GroupSizesFollowTheirEntries) {
    const int w = heightOf("W"), a = heightOf("A");
    struct Case {
        const char* name;
        std::vector<TParticipantItem> items;
        platform::Size size;
    };
    // A participant from the molecules is written as formula and title over its text, in a picture
    // 25 + the wider line across and (lines + 1) x TextHeight("A") + 20 down.
    const int ethanolWidth = 25 + std::max(widthOf("H2O Вода"), widthOf("перегнанная"));
    const Case cases[] = {
        {"text cut at ';' into lines",
         {{0, 1, 0, " вода ; 5 мл"}},
         {50 + std::max(widthOf("вода"), widthOf("5 мл")) + 50, 3 * w + 40}},
        {"'@' cuts before ';'", {{0, 1, 0, "a@кипящая вода;b"}}, {50 + widthOf("кипящая вода") + 50, 4 * w + 40}},
        {"a molecule's formula, title and text", {{12, 1, 0, "перегнанная"}}, {50 + ethanolWidth, 3 * a + 20 + 40}},
        {"two entries, one line between them",
         {{12, 1, 0, "перегнанная"}, {0, 1, 0, "лёд"}},
         {50 + std::max(ethanolWidth, widthOf("лёд") + 50), 20 + 3 * a + 20 + 2 * w + 40}},
    };
    auto water = oneAtom("O", 12);
    water->SetJCAMPTitle("Вода");
    const MoleculeList molecules = listOf(std::move(water));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto group = drawParticipantGroup(kFont, 1, c.items, molecules, 50, CompoundLookup{});
        ASSERT_TRUE(group);
        EXPECT_EQ(group->frame(), c.size);
        EXPECT_EQ(separatorsOf(*group), static_cast<int>(c.items.size()) - 1);
    }
    const auto formula = drawParticipantGroup(kFont, 1, cases[2].items, molecules, 50, CompoundLookup{});
    EXPECT_EQ(textsOf(*formula), (std::vector<std::string>{"H2O Вода", "перегнанная"}));
}

TEST(StagePictures, ANameUnderAStructureIsMeasuredAsItIsWritten) {
    // The name is written on one line, semicolon and all: the picture must be as wide as that line.
    FakeBase base;
    base.compounds[7] = {"C", "тетраметиламмоний;гидроксид пентагидрат"};
    const std::vector<TReagentItem> items{{7, 1, 1}};
    const auto group = drawParticipantGroup(kFont, 1, items, {}, 50, base.lookup());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->frame().width, 50 + widthOf("тетраметиламмоний;гидроксид пентагидрат") + 50);
}

TEST(StagePictures, PictureSidesAreCapped) {
    const std::vector<TReagentItem> items{{1, 1, 0}};
    const auto huge = drawParticipantGroup(kFont, 1, items, listOf(twoAtoms("O")), 1'000'000, CompoundLookup{});
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->frame().width, kMaxStagePictureSide);

    std::vector<TParticipantItem> many(2000, TParticipantItem{0, 1, 0, "вода"});
    const auto tall = drawParticipantGroup(kFont, 1, many, {}, 50, CompoundLookup{});
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->frame().height, kMaxStagePictureSide);
}

TEST(StagePictures, AStageWithoutParticipantsOrConditionsHasNoPicture) {
    TReactionData record;
    record.FReagentList = {{1, 2, 0}};
    record.FSolvents = {{0, 2, 0, "вода"}};
    EXPECT_FALSE(drawReactionConditions(kFont, 1, {}, listOf(twoAtoms("O")), {}, record, 50, CompoundLookup{}));
    EXPECT_FALSE(drawReactionConditions(kFont, 3, {}, {}, {}, TReactionData{}, 50, CompoundLookup{}));
    EXPECT_TRUE(drawReactionConditions(kFont, 2, {}, listOf(twoAtoms("O")), {}, record, 50, CompoundLookup{}));
}

TEST(StagePictures, TheConditionsTableAndTheGroupsStackUnderTheirCaptions) {
    TReactionData record;
    record.FTemperature.Add("20;кипение", 1);
    record.FTime.Add("2 ч", 1);
    record.FNonIndex = {{0, 1, 0, "N2"}};
    std::vector<std::string> lines;
    record.getStageConditions(lines, 1);
    ASSERT_EQ(lines, (std::vector<std::string>{"20;кипение", "-;-", "2 ч;-"}));

    const auto picture = drawReactionConditions(kFont, 1, lines, {}, {}, record, 50, CompoundLookup{});
    ASSERT_TRUE(picture);
    const std::vector<std::string> texts = textsOf(*picture);
    for (const char* text : {"Стадия 1", "Температура", "Давление", "Время", "кипение", "2 ч", "Прочие участники", "N2"})
        EXPECT_TRUE(contains(texts, text)) << text;

    const int w = heightOf("W");
    const int column = std::max(widthOf("Температура", bold()), widthOf("кипение")) + 10;
    const int row = heightOf("Температура", bold()) + w;
    const platform::Size table{3 * column + 15, 3 * row + 15};
    const platform::Size others{50 + widthOf("N2") + 50, 2 * w + 40};
    // Each picture sits one pixel in, under a caption line of TextHeight("W") + 5; a caption wider
    // than its picture widens the whole.
    const int widest =
        std::max({table.width + 1, others.width + 1, widthOf("Стадия 1", bold()) + 5, widthOf("Прочие участники", bold()) + 5});
    EXPECT_EQ(picture->frame(), (platform::Size{widest, 2 * (w + 5) + table.height + others.height}));
}

TEST(StagePictures, ACaptionWiderThanItsGroupIsNotCut) {
    TReactionData record;
    record.FNonIndex = {{0, 1, 0, "N"}};
    const auto picture = drawReactionConditions(kFont, 1, {}, {}, {}, record, 50, CompoundLookup{});
    ASSERT_TRUE(picture);
    const int group = 50 + widthOf("N") + 50;
    const int caption = widthOf("Прочие участники", bold()) + 5;
    ASSERT_GT(caption, group + 1) << "the case needs a caption wider than the group";
    EXPECT_EQ(picture->frame().width, caption);
}

TEST(StagePictures, ParticipantsFoundInTheCompoundBaseShowFormulaAndName) {
    const auto folder = testing::scratchFolder("stage_pictures_base");
    // Keys past 16 777 216, where single precision no longer tells neighbours apart.
    testing::compoundBase(folder / "comp.ldb",
                          {{5, 1, "Methane", "Метан"}, {16777216, 2, "Ethane", "Этан"}, {16777217, 3, "Propane", "Пропан"}});
    ASSERT_TRUE(openCompoundBase(folder));
    ASSERT_TRUE(compoundBaseLookup());

    TReactionData record;
    record.FReagentList = {{5, 1, 1}};
    record.FSolvents = {{16777217, 1, 1, ""}};
    record.FCatalysts = {{16777216, 1, 0, "not registered: its text alone"}};
    const auto picture = drawReactionConditions(kFont, 1, {}, {}, {}, record, 50);
    closeCompoundBase();
    ASSERT_TRUE(picture);
    const std::vector<std::string> texts = textsOf(*picture);
    EXPECT_TRUE(contains(texts, "Methane")) << "the name under the reactant's structure";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("C3H8 "); }));
    EXPECT_TRUE(contains(texts, "Propane"));
    EXPECT_FALSE(contains(texts, "Ethane"));
    EXPECT_TRUE(contains(texts, "not registered: its text alone"));
    EXPECT_FALSE(compoundBaseLookup());
}

// A look-up taken while the base was open holds it: closing the run's base does not pull it away.
TEST(StagePictures, ALookUpOutlivesTheClosingOfTheBase) {
    const auto folder = testing::scratchFolder("stage_pictures_held_base");
    testing::compoundBase(folder / "comp.ldb", {{5, 1, "Methane", "Метан"}});
    ASSERT_TRUE(openCompoundBase(folder));
    const CompoundLookup lookup = compoundBaseLookup();
    closeCompoundBase();
    EXPECT_FALSE(compoundBaseLookup());
    core::TSimpleMolecule molecule;
    std::string name;
    lookup(5, molecule, name);
    EXPECT_EQ(name, "Methane");
    EXPECT_EQ(molecule.nAtoms(), 1U);
}

TEST(StagePictures, TheCompoundBaseIsOpenedOnlyWhenItsFileExists) {
    const auto folder = testing::scratchFolder("stage_pictures_no_base");
    EXPECT_FALSE(openCompoundBase(folder));
    EXPECT_FALSE(compoundBaseLookup());

    // A damaged base is the opener's error to report; no base is left open.
    testing::compoundBase(folder / "COMP.LDB", {{1, 1, "Methane", ""}});
    ASSERT_TRUE(openCompoundBase(folder));
    std::filesystem::resize_file(folder / "COMP.LDB", 7);
    EXPECT_THROW(openCompoundBase(folder), platform::Exception);
    EXPECT_FALSE(compoundBaseLookup());
}

}  // namespace
}  // namespace app
