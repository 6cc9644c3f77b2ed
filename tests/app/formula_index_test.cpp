// What the engine tells the result tree and the detail panes: on the hand-written golden index
// (urb_fixture.h) where every table is known, and on the search fixture where structures and
// reactions need real molecules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "app/formula_index.h"
#include "app/term_dictionaries.h"
#include "core/chem_codes.h"
#include "geometry/inchi_binding.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "tests/app/urb_fixture.h"
#include "tests/support/inchi_binding_scope.h"
#include "tests/support/molecule_builder.h"
#include "tests/support/search_fixture.h"
#include "tools/urb_builder.h"

namespace app::testing {
namespace {

using Ids = std::vector<std::int32_t>;

// Each call returns a new engine over its own stream of the golden bytes, so a search run or a
// list cached in one test cannot change what another test sees.
std::unique_ptr<TFormulaUkazatel> goldenEngine() {
    return std::make_unique<TFormulaUkazatel>(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(goldenIndex().file.bytes()), "golden"));
}

TEST(FormulaIndexTree, WithoutSearchTheWholeIndexIsShownInEnumeratorAndNameOrder) {
    auto engine = goldenEngine();
    EXPECT_EQ(engine->getFormulaCount(), 2);
    EXPECT_EQ(engine->getStructureCount(), 3);
    // The enumerator lists formula 2 ("C2H6O") first.
    EXPECT_EQ(engine->getFormulaEnumerator(0), 2);
    EXPECT_EQ(engine->getFormulaEnumerator(1), 1);
    // The enumerator returns formula numbers counted from 1, while getFormula takes a position
    // counted from 0, hence the minus one: number 2 becomes position 1.
    EXPECT_EQ(engine->getFormula(engine->getFormulaEnumerator(0) - 1), "C2H6O");
    EXPECT_EQ(engine->getNStructuresForFormula(2), 2);
    EXPECT_EQ(engine->getNStructuresForFormula(1), 1);
    // This call takes positions counted from 0, unlike the formula numbers 2 and 1 passed just
    // above; the result is their sum, 2 + 1 = 3.
    EXPECT_EQ(engine->getNStructuresForFormulaes(Ids{0, 1}), 3);
    // Sorted by name: "Диметиловый эфир" (3) before "этанол|спирт" (1), not by id.
    EXPECT_EQ(engine->getStructureIndex(2, 0), 3);
    EXPECT_EQ(engine->getStructureIndex(2, 1), 1);
    // The two ends of the range behave differently: position -1 quietly returns -1, while position
    // 2, one past the two structures of formula 2, throws.
    EXPECT_EQ(engine->getStructureIndex(2, -1), -1);
    EXPECT_THROW(engine->getStructureIndex(2, 2), platform::EListError);
    // Structure 3 holds kKey1, so the digit in a key constant is not a guide to the structure
    // number.
    EXPECT_EQ(engine->getInChIey(3), kKey1);
}

TEST(FormulaIndexTree, GlossaryFlagsOfStructuresFormulasAndReferences) {
    auto engine = goldenEngine();
    EXPECT_TRUE(engine->structureIsNonGlossary(1));
    EXPECT_FALSE(engine->structureIsNonGlossary(2));
    // Formula 2 holds structures 1 and 3, and structure 1 was just seen to be non-glossary;
    // formula 1 holds only structure 2, whose own flag is false.
    EXPECT_TRUE(engine->formulaContainNonGlossary(2));
    EXPECT_FALSE(engine->formulaContainNonGlossary(1));  // CH4 has only the glossary-only methane
    // Structure 2 takes part in the reaction of reference 1; structure 3 has a term in reference 2.
    EXPECT_FALSE(engine->isGlossaryItem(1, 2));
    // The reference number comes first and the structure number second. Swapping them still
    // compiles, because both are plain integers.
    EXPECT_FALSE(engine->isGlossaryItem(2, 3));
    EXPECT_FALSE(engine->isGlossaryItem(1, 1));  // term 0 in row 1
    // Structure 1 in reference 2 has term 3; structure 3 has nothing in reference 1.
    EXPECT_FALSE(engine->isGlossaryItem(2, 1));
    // Structure 3 has neither a reaction nor a term in reference 1, and only such a pair gives
    // true here.
    EXPECT_TRUE(engine->isGlossaryItem(1, 3));
}

TEST(FormulaIndexTree, ReferencesOfAStructureSortedByLabel) {
    auto engine = goldenEngine();
    EXPECT_EQ(engine->getNReferats(1), 2);
    EXPECT_EQ(engine->getNReferats(2), 1);
    // "Tetrahedron  " (2) sorts before "ZhOrKh 85 21:" (1).
    EXPECT_EQ(engine->getReferatIndex(1, 0), 2);
    EXPECT_EQ(engine->getReferatIndex(1, 1), 1);
    EXPECT_EQ(engine->getReferatName(1), "ZhOrKh 85 21:");
    std::vector<NamedId> names;
    engine->fillReferatNames(1, names);
    ASSERT_EQ(names.size(), 2u);
    // The two trailing spaces belong to the stored label and come back untrimmed.
    EXPECT_EQ(names[0].text, "Tetrahedron  ");
}

TEST(FormulaIndexTree, BibliographyAndTheTermsOfAStructureInAReference) {
    const auto folder = testFolder();
    // Binary mode keeps the written \r\n as it is on Windows too, where text mode would add a
    // second \r. The temporary stream closes at the end of this statement, so the dictionary is
    // complete on disk before it is loaded.
    std::ofstream(folder / "comp.A", std::ios::binary) << platform::utf8ToCp1251("00012ИК-спектры\r\n");
    platform::setProgramFolder(folder);
    LoadTermDictionaries();
    auto engine = goldenEngine();
    std::string bibliography, catalogue;
    std::vector<std::string> terms;
    engine->getTermsBibliography(1, 1, bibliography, catalogue, terms);
    EXPECT_EQ(bibliography, "Zh. Org. Khim. 1985, 21, 512");
    EXPECT_EQ(catalogue, "RU-1985-21-512");
    // The term joins two sources: the part before the colon is the text written to comp.A above,
    // and the part after it is not in that line.
    EXPECT_EQ(terms, (std::vector<std::string>{"ИК-спектры: первый"}));
    // Term 3 ("A1x") has no dictionary text: nothing is added for it.
    engine->getTermsBibliography(1, 2, bibliography, catalogue, terms);
    // The strings and the vector still hold the results for reference 1, so the empty catalogue
    // and term list below also prove that the call replaces old values instead of keeping or
    // appending to them.
    EXPECT_EQ(bibliography, "Tetrahedron 1990, 46, 1");
    EXPECT_EQ(catalogue, "");
    EXPECT_TRUE(terms.empty());
    // The dictionaries and the program folder outlive the engine, so they are reset for later
    // tests. The checks above are EXPECT, which carries on after a failure; an ASSERT would return
    // early and skip this cleanup.
    FreeTermDictionaries();
    platform::setProgramFolder({});
}

TEST(FormulaIndexTree, ReactionsOfAStructureInAReference) {
    auto engine = goldenEngine();
    EXPECT_EQ(engine->getNReactions(1, 1), 1);
    EXPECT_EQ(engine->getNReactions(1, 2), 1);
    EXPECT_EQ(engine->getNReactions(1, 3), 0);
    EXPECT_EQ(engine->getNReactions(2, 1), 0);
    // Asking through structure 2, the product, gives the whole scheme with the reactant side
    // included. Occurrences count from 0, and index 1, past the only one, gives an empty string
    // and not an exception.
    EXPECT_EQ(engine->getReactionString(1, 2, 0), "C2H6O = CH4");
    EXPECT_EQ(engine->getReactionString(1, 2, 1), "");
    EXPECT_EQ(engine->getNStage(1, 1, 0), 1);
    EXPECT_EQ(engine->getNData(1, 1, 0), 0);

    TReactionData record;
    std::vector<std::unique_ptr<core::TSimpleMolecule>> molecules;
    engine->getReactionRecord(1, 1, 0, &record, &molecules);
    EXPECT_EQ(record.FComment, "ok");
    ASSERT_EQ(molecules.size(), 1u);  // the reactant; products are not listed
    EXPECT_EQ(molecules[0]->UserData(), 1);
    // An occurrence without a record empties the record and the list: nothing of the reaction
    // shown before stays.
    engine->getReactionRecord(1, 3, 0, &record, &molecules);
    EXPECT_EQ(record.FComment, "");
    EXPECT_TRUE(record.FReagentList.empty());
    EXPECT_TRUE(molecules.empty());
}

TEST(FormulaIndexTree, ClearingTheResultsListsEveryStructureAgain) {
    auto engine = goldenEngine();
    EXPECT_EQ(engine->getStructureIndex(2, 1), 1);  // fills the cache for formula 2
    ASSERT_TRUE(engine->nameSearch("эфир", false));
    EXPECT_EQ(engine->getNStructuresForFormula(2), 1);
    // Structure 3 is first in both the full and the narrowed list, so this line alone would not
    // reveal a stale cache; the count of 1 above does.
    EXPECT_EQ(engine->getStructureIndex(2, 0), 3);
    EXPECT_EQ(engine->getFormulaCount(), 1);
    engine->clearSearchResuts();
    EXPECT_EQ(engine->getNStructuresForFormula(2), 2);
    // Position 1 exists only in the full list of two, so this succeeds only if the list narrowed
    // by the name search has been dropped.
    EXPECT_EQ(engine->getStructureIndex(2, 1), 1);
}

TEST(FormulaIndexTree, ATermSearchRestrictsTheReferencesShown) {
    auto engine = goldenEngine();
    ASSERT_TRUE(engine->termSearch(std::vector<TTermRecord>{{"A1x", 0, ""}}, false));  // term 3: row 4
    // Without a search structure 1 has two references. Term 3 belongs to it in reference 2 only,
    // so that reference alone is left, at position 0.
    EXPECT_EQ(engine->getNReferats(1), 1);
    EXPECT_EQ(engine->getReferatIndex(1, 0), 2);
}

TEST(FormulaIndexTree, KeysAreComparedInTheCodePageTheFileStoresThem) {
    // Structure 2's key with its first character changed in the file; the search is given UTF-8.
    struct Case {
        const char* stored;  // Windows-1251
        std::string searched;
        bool stereo;
        bool found;
    };
    // The first block of an InChIKey has 14 characters, so one replaced character plus 13 from
    // kKey2 makes exactly that block, which is what the search without stereo is given. Byte C6 is
    // "Ж" in Windows-1251.
    const Case cases[] = {
        {"\xC6", "Ж" + kKey2.substr(1), true, true},
        {"\xC6", "Ж" + kKey2.substr(1, 13), false, true},
        {"?", "?" + kKey2.substr(1), true, true},
        // A character the code page cannot hold matches nothing, not the '?' it would be written as.
        {"?", "中" + kKey2.substr(1), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searched);
        // The patch goes into a copy, so the golden index stays as it was for the next case. One
        // byte replaces one byte, which leaves the length and every later position in the file
        // unchanged.
        std::vector<std::byte> bytes = goldenIndex().file.bytes();
        const auto at = std::search(bytes.begin(), bytes.end(), kKey2.begin(), kKey2.end(),
                                    [](std::byte b, char k) { return b == static_cast<std::byte>(k); });
        // This must be an ASSERT: the next line writes through the iterator, which is not allowed
        // at the end.
        ASSERT_NE(at, bytes.end());
        *at = static_cast<std::byte>(c.stored[0]);
        TFormulaUkazatel engine(std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(bytes), "golden"));
        EXPECT_EQ(engine.getInChIey(2), platform::cp1251ToUtf8(c.stored) + kKey2.substr(1));
        EXPECT_EQ(engine.structureSearch(c.searched, c.stereo, false), c.found);
        // A failed search must also leave an empty result list, not only return false.
        EXPECT_EQ(engine.structureIndexList(), c.found ? Ids{2} : Ids{});
    }
}

class FormulaIndexStructures : public ::testing::Test {
protected:
    // SetUp runs before each test on a new fixture object, so every test opens its own engine on a
    // newly written index.
    void SetUp() override { engine_ = TFormulaUkazatel::createFromFile(writeSearchFixture(testFolder())); }
    std::unique_ptr<TFormulaUkazatel> engine_;
};

TEST_F(FormulaIndexStructures, NamesSortIgnoringCase) {
    // "о-Ксилол" (4) before "Этилбензол" (3) only when case is ignored.
    const std::int32_t formula = engine_->file().structure(3).formulaNumber;
    EXPECT_EQ(engine_->getStructureIndex(formula, 0), 4);
    EXPECT_EQ(engine_->getStructureIndex(formula, 1), 3);
}

TEST_F(FormulaIndexStructures, AStoredStructurePictureWithItsName) {
    std::string name = "old";
    const auto picture = engine_->getStructureNameMetafile(12, 3, 2, name);
    EXPECT_EQ(name, "Этанол|спирт");
    ASSERT_NE(picture, nullptr);
    // The frame is 254 units for each unit of the requested size: 3 gives 762 and 2 gives 508. The
    // image call below takes its frame of 300 by 200 directly.
    EXPECT_EQ(picture->frame(), (platform::Size{762, 508}));
    bool oxygen = false;
    for (const auto& record : picture->records())
        if (const auto* text = std::get_if<platform::records::Text>(&record)) oxygen |= text->text.starts_with("O");
    EXPECT_TRUE(oxygen);
    const auto image = engine_->getStructureNameImage(12, 300, 200, name, nullptr);
    EXPECT_EQ(image->frame(), (platform::Size{300, 200}));
    EXPECT_FALSE(image->empty());
}

// The tree offers at most four stages, however many the record names: a later stage's conditions or
// participants fall to the fourth.
TEST(FormulaIndexReactions, TheStageCountIsHeldToFour) {
    struct Case {
        const char* name;
        std::function<void(TReactionData&)> stage;
        std::int32_t shown;
    };
    const Case cases[] = {
        {"the conditions of stage 4", [](TReactionData& r) { r.FTemperature.Add("80", 4); }, 4},
        {"the conditions of stage 5", [](TReactionData& r) { r.FPressure.Add("2 атм", 5); }, 4},
        {"a catalyst of stage 9",
         [](TReactionData& r) {
             r.FCatalysts.push_back({0, 9, 0, "Pt"});
         },
         4},
        {"a reactant of stage 6",
         [](TReactionData& r) {
             r.FReagentList.push_back({1, 6, 0});
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::UrbBuildInput input = searchFixtureInput();
        // The input is built anew for each case and only its first reaction is changed. Unchanged,
        // that reaction reports 2 stages, so a result of 4 can only come from the added entry.
        c.stage(*input.reactions.front().record);
        tools::UrbBuildOptions options;
        options.computeKeys = false;
        TFormulaUkazatel engine(
            std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(tools::buildUrb(input, options)), "stages"));
        EXPECT_EQ(engine.getNStage(1, 3, 0), c.shown);
    }
}

TEST_F(FormulaIndexStructures, ReactionSchemesAndRecords) {
    // R1 is reference 1: benzene + ethanol = ethylbenzene.
    ASSERT_EQ(engine_->getNReactions(1, 3), 1);
    EXPECT_EQ(engine_->getReactionString(1, 3, 0), "C6H6+C2H6O = C8H10");
    EXPECT_EQ(engine_->getNStage(1, 3, 0), 2);
    EXPECT_EQ(engine_->getNData(1, 3, 0), 2);  // solvents and catalysts
    std::vector<std::unique_ptr<core::TSimpleMolecule>> reagents, products;
    engine_->fillReactionStructures(1, 3, 0, reagents, products);
    ASSERT_EQ(reagents.size(), 2u);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0]->JCAMPTitle(), "Этилбензол");
    const auto scheme = engine_->getReactionImage(1, 3, 0, 4, 2);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(scheme->frame(), (platform::Size{1016, 508}));
    EXPECT_EQ(engine_->getReactionImage(1, 3, 1, 4, 2), nullptr);  // no second occurrence

    TReactionData record;
    std::vector<std::unique_ptr<core::TSimpleMolecule>> molecules;
    engine_->getReactionRecord(1, 3, 0, &record, &molecules);
    EXPECT_EQ(record.FComment, "Алкилирование");
    Ids numbers;
    for (const auto& mol : molecules) numbers.push_back(mol->UserData());
    // Structure 12, ethanol, appears twice because it is both a reactant and the solvent; repeats
    // are kept, so the list follows the roles and not the distinct structures.
    EXPECT_EQ(numbers, (Ids{1, 12, 12}));  // reactants, then the solvent; the catalyst names no structure
}

TEST_F(FormulaIndexStructures, AReactionWithoutReactantsIsDrawnWithItsArrow) {
    const std::int32_t reference = engine_->getReferatIndex(7, 0);
    ASSERT_EQ(engine_->getReactionString(reference, 7, 0), " = C8H12");
    const auto scheme = engine_->getReactionImage(reference, 7, 0, 4, 2);
    ASSERT_NE(scheme, nullptr);
    int lines = 0;
    for (const auto& record : scheme->records()) {
        if (const auto* line = std::get_if<platform::records::Line>(&record)) {
            ++lines;
            // Both ends of each line must lie inside the frame of 4 × 254 = 1016 by 2 × 254 = 508,
            // so an empty left side may not push the arrow or the product out of the picture.
            for (const platform::Point p : {line->from, line->to}) {
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, 1016);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, 508);
            }
        }
    }
    // This is a lower bound, which leaves room for the extra strokes of double bonds.
    EXPECT_GE(lines, 3 + 8);  // the arrow and the ring
}

TEST_F(FormulaIndexStructures, SavesAStoredStructureAsAMolfile) {
    const auto file = testFolder("-molfile") / "ethanol.mol";
    engine_->saveMolfile(12, file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // This is the start of the molfile counts line, in fields three characters wide: 3 atoms and 2
    // bonds, that is C, C and O with the hydrogens left implicit.
    EXPECT_NE(text.str().find("  3  2  0"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("M  END"), std::string::npos);
}

TEST(ExactStructureQuery, KeyAndStereoOfADrawnQuery) {
    geometry::installInChIBinding();
    if (!geometry::LoadInChILibrary()) GTEST_SKIP() << "no InChI library";
    auto cis = fixtureMolecule(9);
    const ExactStructureQuery query = exactStructureQuery(*cis);
    EXPECT_EQ(query.inChIKey, kCisButeneKey);
    EXPECT_FALSE(query.hasStereo);
    // The cis double bond alone did not count as stereo above; turning one bond into a wedge is
    // what sets the flag.
    cis->bonds().SetBondType(2, core::chem::kWedgeUp);
    EXPECT_TRUE(exactStructureQuery(*cis).hasStereo);
}

TEST(ExactStructureQuery, RefusesWithoutTheLibraryAndAboveTheAtomLimit) {
    {
        // The null binding stands in for a missing library. The enclosing braces end this scope
        // before the real binding is installed below, so the second check does not run under it.
        core::testing::InChIBindingScope none(nullptr);
        auto cis = fixtureMolecule(9);
        // A try block is used because the exact message matters as well as the type; ADD_FAILURE
        // reports the case where nothing is thrown.
        try {
            exactStructureQuery(*cis);
            ADD_FAILURE() << "accepted";
        } catch (const platform::EInOutError& e) {
            EXPECT_STREQ(e.what(), "Не найдена библиотека libInChI.dll - поиск невозможен.");
        }
    }
    geometry::installInChIBinding();
    if (!geometry::LoadInChILibrary()) GTEST_SKIP() << "no InChI library";
    // 2001 atoms is the smallest size above the limit of 2000, and both numbers must appear in the
    // message.
    auto big = core::testing::chain(2001);
    try {
        exactStructureQuery(*big);
        ADD_FAILURE() << "accepted";
    } catch (const platform::EInOutError& e) {
        EXPECT_STREQ(e.what(), "Число атомов в структуре: 2001 превышает максимальное число атомов в поисковом запросе: 2000.");
    }
}

}  // namespace
}  // namespace app::testing
