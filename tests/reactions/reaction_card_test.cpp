/*
 * Checks what a reaction card shows: its product, term and stage lines, the pictures behind them,
 * the bibliography entry and the catalogue link. Most tests build a small base from the text card
 * below, read its record back and hand it to the card functions together with a NameLookup. The
 * path and link tests pass odd names and ids, since these come from the data and end up in file
 * paths and addresses.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "reactions/reaction_base.h"
#include "reactions/reaction_card.h"
#include "tests/reactions/sdr_fixture.h"

namespace reactions {
namespace {

// Participant lines begin with their stage. The negative lines are numbered -1 and -2 in order,
// and @3 refers to the glossary line with code 3. The participants at stage 3 lie beyond the two
// stages declared. The mark, the abbreviation and the two blanks in the second negative name make
// seven characters, so its shown part starts at the eighth.
constexpr std::string_view kCard = R"(
negative: Вода
negative: ^Усл.  Облучение
gloss: 3 | Серная кислота
reaction: RX000001.RDF | 5
stages: 2
stage: 1 | 50 °C | 1 ч |
stage: 2 | | | 2 атм
reactant: 1 | C6H6 | Бензол
reactant: 2 | HNO3 | ^Азотная
reactant: 3 | X | Лишний
product: C6H5NO2 | 90 | Нитробензол
product: H2O | | 50% раствор
catalyst: 1 | @3
solvent: 2 | -1
other: 1 | -2
other: 3 | -1
term: E002 | Нитрование
sid: J1853720895 | 99.03-19Ж.55 | Сидоров С.С. Нитрование аренов
)";

TEST(ReactionCard, ProductAndTermLines) {
    const testing::SdrFixture fixture(kCard);
    NameLookup names(fixture.sdr(), readNegativeNames(fixture.sdr()));
    const ReactionRecord record = readReactionBase(fixture.sdr().baseFile()).records.at(0);
    // A yield is put before the name with a percent sign; the second product has no yield, so its
    // line is the name alone, although it looks like one with a yield.
    EXPECT_EQ(productLines(record, names), (std::vector<std::string>{"90% Нитробензол", "50% раствор"}));
    // This works on the shown text alone and cuts after the percent sign, so it cannot tell a
    // yield from a name that contains one.
    EXPECT_EQ(productNameOfLine("90% Нитробензол"), "Нитробензол");
    EXPECT_EQ(productNameOfLine("50% раствор"), "раствор");  // a name with "%" hands over what follows it
    EXPECT_EQ(productNameOfLine("Вода"), "Вода");
    // The code and the text are joined by two blanks.
    EXPECT_EQ(termLines(record), (std::vector<std::string>{"E002  Нитрование"}));
}

TEST(ReactionCard, StageContents) {
    const testing::SdrFixture fixture(kCard);
    NameLookup names(fixture.sdr(), readNegativeNames(fixture.sdr()));
    const ReactionRecord record = readReactionBase(fixture.sdr().baseFile()).records.at(0);
    const std::vector<StageContents> stages = stageContents(record, record.stageCount, names);
    ASSERT_EQ(stages.size(), 2u);  // the stage-3 participants are shown nowhere
    EXPECT_EQ(stages[0].temperature, "50 °C");
    EXPECT_EQ(stages[0].pressure, "");
    EXPECT_EQ(stages[1].pressure, "2 атм");
    EXPECT_EQ(stages[0].reactants, (std::vector<std::string>{"Бензол"}));
    EXPECT_EQ(stages[1].reactants, (std::vector<std::string>{"^Азотная"}));  // reactants keep a "^"
    EXPECT_EQ(stages[0].catalysts, (std::vector<std::string>{"Серная кислота"}));
    EXPECT_EQ(stages[1].solvents, (std::vector<std::string>{"Вода"}));
    EXPECT_EQ(stages[0].others, (std::vector<std::string>{"Облучение"}));  // from the eighth character
    // The requested count is held between 1 and 6, whatever the record says: 0 and -5 give one
    // stage, 9 gives six.
    EXPECT_EQ(stageContents(record, 0, names).size(), 1u);
    EXPECT_EQ(stageContents(record, 9, names).size(), 6u);
    EXPECT_EQ(stageContents(record, -5, names).size(), 1u);

    EXPECT_FALSE(itemOpensStructure(ParticipantKind::Reactant, 1, " Paraformaldehyde"));
    EXPECT_FALSE(itemOpensStructure(ParticipantKind::Reactant, 3, " Paraformaldehyde"));
    EXPECT_TRUE(itemOpensStructure(ParticipantKind::Reactant, 2, " Paraformaldehyde"));
    // The next line passes the same number and text for a reactant and opens, so the kind alone
    // decides here.
    EXPECT_FALSE(itemOpensStructure(ParticipantKind::Catalyst, 2, "$Pd"));
    EXPECT_TRUE(itemOpensStructure(ParticipantKind::Reactant, 2, "$Pd"));
    EXPECT_EQ(structureCaptionPrefix(ParticipantKind::Catalyst), "Катализатор ");
    // With the second argument set, a reactant is captioned as a product.
    EXPECT_EQ(structureCaptionPrefix(ParticipantKind::Reactant, true), "Продукт ");
}

TEST(ReactionCard, PicturePaths) {
    const testing::SdrFixture fixture(kCard);
    fixture.write("Pics/or000002/React/7.EMF", "x");
    // The folder is the source name without its four-character extension, and the number names the
    // picture.
    const auto scheme = reactionPicturePath(fixture.sdr(), "OR000002.RDF", 7);
    ASSERT_TRUE(scheme);
    EXPECT_TRUE(std::filesystem::exists(*scheme)) << *scheme;  // found without regard to case

    // Blanks before the source name are dropped, or the path would lead to another folder.
    EXPECT_EQ(structurePicturePath(fixture.sdr(), "  RX000001.RDF", StructureName{2, false}),
              fixture.path("Pics/RX000001/STRUCT/2.emf"));
    // A glossary structure is taken from the shared glossary folder instead of the reaction's own.
    EXPECT_EQ(structurePicturePath(fixture.sdr(), "RX000001.RDF", StructureName{2, true}), fixture.path("Pics/gloss_EMF/2.emf"));
    struct Case {
        const char* name;
        std::string source;
        std::optional<StructureName> structure;
    };
    // Three reasons to have no picture: no structure was found, its line is the one reserved for
    // having none, or the source name gives no usable folder. Cutting the extension from "...RDF"
    // leaves "..", and from ".RDF" nothing at all.
    const Case none[] = {
        {"name not found", "RX000001.RDF", std::nullopt},
        {"line 1642", "RX000001.RDF", StructureName{kStructureWithoutPicture, false}},
        {"glossary line 1642", "RX000001.RDF", StructureName{kStructureWithoutPicture, true}},
        {"short source name", ".RDF", StructureName{1, false}},
        {"source name climbing out", "...RDF", StructureName{1, false}},
        {"separator in source name", "a/b.RDF", StructureName{1, false}},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(structurePicturePath(fixture.sdr(), c.source, c.structure));
    }
    for (const char* source : {".RDF", "...RDF", "a/b.RDF", "\\.RDF"})
        EXPECT_FALSE(reactionPicturePath(fixture.sdr(), source, 1)) << source;
    // Both parts of the path are checked: here the document id would leave the folder, on the next
    // line the folder name would.
    EXPECT_FALSE(pagePicturePath(fixture.sdr(), "RX000001", "../../x"));
    EXPECT_FALSE(pagePicturePath(fixture.sdr(), "..", "J1853720895"));
    EXPECT_EQ(pagePicturePath(fixture.sdr(), "RX000001", "J1853720895"), fixture.path("Texts/RX000001/J1853720895.jpg"));
}

TEST(ReactionCard, Bibliography) {
    const testing::SdrFixture fixture(kCard);
    const auto entry = findBibliography(fixture.sdr(), "RX000001", "J1853720895");
    ASSERT_TRUE(entry);
    // The column is 13 characters wide and the number has 12, so the blank that fills it is kept.
    EXPECT_EQ(entry->abstractNumber, "99.03-19Ж.55 ");  // columns 17 to 29
    EXPECT_EQ(entry->text, "Сидоров С.С. Нитрование аренов");
    EXPECT_TRUE(entry->pagePicture);
    EXPECT_FALSE(findBibliography(fixture.sdr(), "RX000001", "J18537208"));  // keys compare whole
    // The key and 14 blanks fill columns 1 to 16, so the number starts at 17. For J2 its 13 digits
    // end at column 29, and three blanks put the text at 33.
    const std::string pad(14, ' ');
    fixture.write("Texts/RX000001/Библио.txt", "J1" + pad + "123\r\nJ2" + pad + "4567890123456   Text from 33\r\n");
    const auto plain = findBibliography(fixture.sdr(), "RX000001", "J2");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->abstractNumber, "4567890123456");
    EXPECT_EQ(plain->text, "Text from 33");
    EXPECT_FALSE(plain->pagePicture);
    const auto shortLine = findBibliography(fixture.sdr(), "RX000001", "J1");
    ASSERT_TRUE(shortLine);
    // The J1 line ends at column 19, before the text column, and gives an empty text instead of a
    // failure.
    EXPECT_EQ(shortLine->text, "");
    // An unknown key gives no entry, but a folder without its bibliography file is an error.
    EXPECT_THROW(findBibliography(fixture.sdr(), "OR000001", "J2"), platform::EInOutError);
}

TEST(ReactionCard, CatalogueUrlEncodesTheId) {
    EXPECT_EQ(catalogueUrl("J201474629X", "https://host/srch_result.aspx"),
              "https://host/srch_result.aspx?IRL=SELECT+%28*%29+FROM+%28eARTC%29+WHERE+%28id_art%29+CONTAINS+%28E%27"
              "J201474629X%27%29&TYP=FULL1");
    // These characters would end the value, start another parameter or cut off the query if left
    // as they are. Inside the id a blank becomes %20, while the fixed part of the query uses plus
    // signs.
    const std::string hostile = catalogueUrl("J1'&TYP=x#y z", "p");
    EXPECT_NE(hostile.find("J1%27%26TYP%3Dx%23y%20z%27%29&TYP=FULL1"), std::string::npos) << hostile;
    // Without a second argument the default page is used, and the query follows directly after it.
    EXPECT_EQ(catalogueUrl("").find("?IRL="), kCataloguePage.size());
}

}  // namespace
}  // namespace reactions
