// The searches of the formula-index engine on the fixture of search_fixture.h, written by
// make-urb's library with real screens; and on the hand-written golden index where a search needs a
// table that no builder writes (term rows out of structure order).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "app/formula_index.h"
#include "core/chem_codes.h"
#include "core/formula.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/edited_molecule.h"
#include "geometry/screens.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/random.h"
#include "platform/stream.h"
#include "platform/text_codec.h"
#include "tests/app/urb_fixture.h"
#include "tests/support/search_fixture.h"
#include "tools/generated_structures.h"
#include "tools/urb_builder.h"

namespace app::testing {
namespace {

using Ids = std::vector<std::int32_t>;

// A search as a table row spells it: run it, with or without search within found.
using Search = std::function<bool(TFormulaUkazatel&, bool within)>;

Search formula(std::string text) {
    return [text](TFormulaUkazatel& engine, bool within) {
        core::TElementCounts minimum{}, maximum{};
        bool nonOrganic = false;
        EXPECT_TRUE(core::ParseFormulaRangeQuery(text, minimum, maximum, true, nonOrganic)) << text;
        return engine.formulaSearch(minimum, maximum, within);
    };
}
Search name(std::string text) {
    return [text](TFormulaUkazatel& engine, bool within) { return engine.nameSearch(text, within); };
}
Search exact(std::string key, bool stereo) {
    return [key, stereo](TFormulaUkazatel& engine, bool within) { return engine.structureSearch(key, stereo, within); };
}
Search fragment(std::function<std::unique_ptr<core::TSimpleMolecule>()> make) {
    return [make](TFormulaUkazatel& engine, bool within) {
        auto query = make();
        query->AllAboutCycles();
        return engine.subStructureSearch(*query, within);
    };
}
Search terms(std::vector<TTermRecord> wanted) {
    return [wanted](TFormulaUkazatel& engine, bool within) { return engine.termSearch(wanted, within); };
}

Ids idsShown(const TFormulaUkazatel& engine) { return resultStructureIds(engine); }

struct Lists {
    Ids formulas, structures, rows;
    friend bool operator==(const Lists&, const Lists&) = default;
};
Lists listsOf(const TFormulaUkazatel& engine) {
    return {engine.formulaIndexList(), engine.structureIndexList(), engine.refIndexList()};
}

class FormulaIndexSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder per process: ctest runs the tests of this suite side by side, each in a process of its own.
        const auto folder = std::filesystem::path(BUILD_FOLDER) / "test_output" / ("search_fixture-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        file_ = writeSearchFixture(folder);
    }
    void SetUp() override { engine_ = TFormulaUkazatel::createFromFile(file_); }

    static std::filesystem::path file_;
    std::unique_ptr<TFormulaUkazatel> engine_;
};
std::filesystem::path FormulaIndexSearch::file_;

TEST_F(FormulaIndexSearch, FindsTheFormulasWithinTheElementRanges) {
    struct Case {
        const char* query;
        Ids found;  // empty: nothing found
    };
    const Case cases[] = {
        // C8H12 and C9H12O within the ranges; C10H12 (8), C8H14 (13) and C8H10 (3, 4) outside.
        {"C8-9H12", {5, 6, 7}},
        {"C8H10", {3, 4}},
        {"C10-", {8}},
        {"H12", {5, 6, 7, 8}},
        {"O", {6, 12}},
        {"C5N", {11}},
        {"C20", {}},
        // A range from 0 admits formulas without the element, and with it up to the upper bound.
        {"C6H6N0", {1}},
        {"O0", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13}},
        {"C3-4H8O0", {9, 10}},
        {"C5-9N0-2", {1, 2, 3, 4, 5, 6, 7, 11, 13}},
        {"N0-1O0-1C2", {12}},
        {"N0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}},
        {"C9H12O0", {5}},
        // An element the query does not name may occur any number of times: C2H6O has O.
        {"C2H6", {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        engine_->clearSearchResuts();
        const bool found = formula(c.query)(*engine_, false);
        EXPECT_EQ(found, !c.found.empty());
        if (found) {
            EXPECT_EQ(idsShown(*engine_), c.found);
            EXPECT_EQ(engine_->NStrForFormula(), static_cast<std::int32_t>(c.found.size()));
            EXPECT_TRUE(std::is_sorted(engine_->formulaIndexList().begin(), engine_->formulaIndexList().end()));
            EXPECT_TRUE(engine_->structureIndexList().empty());  // the formulas stand for their structures
        } else {
            EXPECT_EQ(engine_->NStrForFormula(), 0);
            EXPECT_EQ(engine_->getFormulaCount(), engine_->file().formulaCount());  // the whole index again
        }
    }
}

TEST_F(FormulaIndexSearch, FindsNamesByFragmentIgnoringCase) {
    struct Case {
        const char* query;
        Ids found;
    };
    const Case cases[] = {
        {"бутен", {9, 10}},  // "цис-Бутен-2" and "ТРАНС-БУТЕН-2"
        {"ОЛ", {1, 2, 3, 4, 6, 12}},
        {"спирт", {12}},  // the trivial name counts too
        {"Benzene", {1}},
        {"xyz", {}},
        {"", {}},  // an empty query finds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        engine_->clearSearchResuts();
        EXPECT_EQ(name(c.query)(*engine_, false), !c.found.empty());
        if (!c.found.empty()) {
            EXPECT_EQ(engine_->structureIndexList(), c.found);
            EXPECT_EQ(idsShown(*engine_), c.found);
        } else {
            EXPECT_EQ(listsOf(*engine_), Lists{});
        }
    }
}

TEST_F(FormulaIndexSearch, ExactSearchComparesTheFirstBlockWithoutStereoAndTheWholeKeyWithIt) {
    struct Case {
        const char* what;
        std::string key;
        bool stereo;
        Ids found;
    };
    const Case cases[] = {
        {"cis key, no stereo: both butenes", kCisButeneKey, false, {9, 10}},
        {"cis key with stereo", kCisButeneKey, true, {9}},
        {"trans key with stereo", kTransButeneKey, true, {10}},
        {"toluene", kTolueneKey, true, {2}},
        {"keys compare case-sensitively", "iaqrguvfomomem-ARJAWSKDSA-N", false, {}},
        {"a key nobody has", "ZZZZZZZZZZZZZZ-ARJAWSKDSA-N", false, {}},
        {"an empty key finds nothing", "", false, {}},
        {"an empty key with stereo finds nothing", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_->clearSearchResuts();
        EXPECT_EQ(exact(c.key, c.stereo)(*engine_, false), !c.found.empty());
        EXPECT_EQ(engine_->structureIndexList(), c.found);
    }
}

TEST_F(FormulaIndexSearch, FragmentSearchTestsScreensFirstAndFindsWhatMatchingFinds) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<core::TSimpleMolecule>()> query;
        Ids found;
    };
    const Case cases[] = {
        {"benzene ring", benzeneQuery, {1, 2, 3, 4, 5, 6, 8}},
        {"C-O", [] { return twoAtomQuery("C", "O"); }, {6, 12}},
        {"toluene", [] { return fixtureMolecule(2); }, {2, 3, 4, 5, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_->clearSearchResuts();
        EXPECT_TRUE(fragment(c.query)(*engine_, false));
        EXPECT_EQ(engine_->structureIndexList(), c.found);
        // Each formula of a structure found once, at its first place in the enumerator.
        const auto& enumerator = engine_->file().formulaEnumerator();
        Ids formulas;
        for (const std::int32_t s : c.found)
            formulas.push_back(static_cast<std::int32_t>(
                std::find(enumerator.begin(), enumerator.end(), engine_->file().formulaNumber(s)) - enumerator.begin()));
        std::sort(formulas.begin(), formulas.end());
        formulas.erase(std::unique(formulas.begin(), formulas.end()), formulas.end());
        EXPECT_EQ(engine_->formulaIndexList(), formulas);
        const auto& counts = engine_->lastFragmentSearchCounts();
        EXPECT_EQ(counts.tested, 13);
        EXPECT_GT(counts.rejectedByScreens, 0) << "the screens rejected nothing";
        EXPECT_LE(counts.rejectedByScreens, 13 - static_cast<std::int64_t>(c.found.size()));

        // Matching every stored structure, screens or not, finds the same: no screen rejected a match.
        auto query = c.query();
        query->AllAboutCycles();
        geometry::TEditedMolecule prepared;
        prepared.SetIsQuery(true);
        prepared.CalculateAllIndeces(*query);
        ASSERT_EQ(prepared.PrepareQuery(query.get(), true), geometry::QueryPreparation::kPrepared);
        Ids matched;
        for (std::int32_t s = 1; s <= engine_->file().structureCount(); ++s) {
            core::TSimpleMolecule stored;
            engine_->file().readStructure(s, stored);
            if (prepared.FragmentSearch(&stored, nullptr)) matched.push_back(s);
        }
        EXPECT_EQ(matched, c.found);
    }
}

TEST_F(FormulaIndexSearch, AnEmptyFragmentQueryFindsNothing) {
    ASSERT_TRUE(name("бутен")(*engine_, false));
    const Lists before = listsOf(*engine_);
    core::TSimpleMolecule empty;
    EXPECT_FALSE(engine_->subStructureSearch(empty, false));
    EXPECT_FALSE(engine_->subStructureSearch(empty, true));
    EXPECT_EQ(listsOf(*engine_), before);
}

TEST_F(FormulaIndexSearch, FindsTermRowsTheirStructuresAndFormulas) {
    struct Case {
        const char* what;
        std::vector<TTermRecord> wanted;
        Ids found;
        std::size_t rows;
    };
    const Case cases[] = {
        {"A 12", {{"A", 12, ""}}, {1, 2}, 2},
        {"B 3", {{"B", 3, ""}}, {2, 5, 11}, 3},
        {"keys ignore case", {{"a", 12, ""}}, {1, 2}, 2},
        {"two terms", {{"A", 12, ""}, {"A", 7, ""}}, {1, 2, 8, 12}, 4},
        {"a code the term list lacks", {{"A", 99, ""}}, {}, 0},
        {"no terms", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_->clearSearchResuts();
        EXPECT_EQ(terms(c.wanted)(*engine_, false), !c.found.empty());
        Ids structures = engine_->structureIndexList();
        std::sort(structures.begin(), structures.end());
        EXPECT_EQ(structures, c.found);
        EXPECT_EQ(engine_->refIndexList().size(), c.rows);
        for (const std::int32_t row : engine_->refIndexList())
            EXPECT_NE(std::find(c.found.begin(), c.found.end(), engine_->file().termRow(row).structureId), c.found.end());
    }
}

TEST_F(FormulaIndexSearch, EachSearchWithinAnother) {
    struct Case {
        const char* what;
        Search first, second;
        bool found;
        Ids shown;  // after the second search (the first one's result when it found nothing)
    };
    const Case cases[] = {
        {"formula within name: only the name's structures of those formulas", name("ол"), formula("C8H10"), true, {3, 4}},
        {"formula within name, none left: the name result again", name("бутен"), formula("C8H12"), false, {9, 10}},
        {"name within formula", formula("C8-9H12"), name("ол"), true, {6}},
        {"fragment within formula", formula("C8-9H12"), fragment(benzeneQuery), true, {5, 6}},
        {"exact within fragment", fragment(benzeneQuery), exact(kTolueneKey, false), true, {2}},
        {"fragment within exact", exact(kCisButeneKey, false), fragment(benzeneQuery), false, {9, 10}},
        {"term within name", name("бензол"), terms({{"A", 12, ""}}), true, {1}},
        {"name within term", terms({{"B", 3, ""}}), name("мезит"), true, {5}},
        // The term rows of different terms never meet, so nothing of the first result is left.
        {"term within another term", terms({{"B", 3, ""}}), terms({{"A", 12, ""}}), false, {2, 5, 11}},
        {"exact within term, none left", terms({{"A", 7, ""}}), exact(kCisButeneKey, true), false, {8, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_->clearSearchResuts();
        ASSERT_TRUE(c.first(*engine_, false));
        const Lists previous = listsOf(*engine_);
        EXPECT_EQ(c.second(*engine_, true), c.found);
        EXPECT_EQ(idsShown(*engine_), c.shown);
        if (!c.found) {
            EXPECT_EQ(listsOf(*engine_), previous);
        }
    }
}

TEST_F(FormulaIndexSearch, WithinFoundWithNoPreviousResultIsAPlainSearch) {
    ASSERT_TRUE(name("ол")(*engine_, true));
    EXPECT_EQ(idsShown(*engine_), (Ids{1, 2, 3, 4, 6, 12}));
}

TEST_F(FormulaIndexSearch, TheTermSearchKeepsItsFormulasInTheOrderFound) {
    // Pyridine (C5H5N) is found before benzene's formula is reached in term-row order only if the
    // rows say so; whatever the rows, the formulas come as found, not sorted.
    ASSERT_TRUE(terms({{"B", 3, ""}})(*engine_, false));
    Ids expected;
    for (const std::int32_t row : engine_->refIndexList()) {
        const std::int32_t s = engine_->file().termRow(row).structureId;
        const auto& enumerator = engine_->file().tables().fformulaEnumerator;
        const auto index = static_cast<std::int32_t>(
            std::find(enumerator.begin(), enumerator.end(), engine_->file().structure(s).formulaNumber) - enumerator.begin());
        if (std::find(expected.begin(), expected.end(), index) == expected.end()) expected.push_back(index);
    }
    EXPECT_EQ(engine_->formulaIndexList(), expected);
}

// Every search walks tables of more rows and texts than one copy out of the file holds, and a name
// longer than such a copy, and finds what a scan of the tables item by item finds: from a mapped
// file and from bytes held.
// 2-pyridone drawn with aromatic ring bonds, its atoms in two orders (the first once lost the two
// hydrogens of its C=C and NH): both are stored under C5H5NO and found by it.
TEST(FormulaIndexSearchOrders, FindsAStructureByItsFormulaWhateverTheOrderOfItsAtoms) {
    const std::string atoms[] = {
        "    1.0714   -0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
        "    0.3214   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
        "   -1.1786    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
        "    2.5714    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0",
        "   -1.9286    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
        "   -1.1786   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",
        "    0.3214    1.2990    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0",
    };
    const int bonds[][3] = {{4, 1, 2}, {1, 2, 4}, {2, 6, 4}, {6, 5, 4}, {5, 3, 4}, {3, 7, 4}, {7, 1, 4}};
    // The molfile with atom k written as atom order[k - 1].
    const auto molfile = [&](const std::vector<int>& order) {
        std::string text = "pyridone\n\n\n  7  7  0  0  0  0  0  0  0  0999 V2000\n";
        std::vector<int> place(8);
        for (int k = 1; k <= 7; ++k) place[static_cast<std::size_t>(order[static_cast<std::size_t>(k - 1)])] = k;
        for (int k = 1; k <= 7; ++k) text += atoms[order[static_cast<std::size_t>(k - 1)] - 1] + "\n";
        for (const auto& b : bonds) {
            char line[32];
            std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", place[static_cast<std::size_t>(b[0])],
                          place[static_cast<std::size_t>(b[1])], b[2]);
            text += line;
        }
        return text + "M  END\n";
    };
    tools::UrbBuildInput input;
    for (const std::vector<int>& order : {std::vector<int>{1, 2, 3, 4, 5, 6, 7}, std::vector<int>{7, 4, 1, 6, 3, 2, 5}}) {
        std::istringstream in(molfile(order));
        core::TextReader reader(in);
        tools::UrbStructureInput structure;
        structure.molecule = std::make_unique<core::TSimpleMolecule>();
        std::string name, comment;
        ASSERT_TRUE(structure.molecule->SDFLoad(reader, name, comment, nullptr, true, nullptr, false));
        structure.name = "2-pyridone";
        structure.references = {"drawn " + std::to_string(input.structures.size() + 1)};
        input.structures.push_back(std::move(structure));
    }
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    const std::filesystem::path path = ::testing::TempDir() + "/urb_pyridone_orders.urb";
    platform::writeFileAtomically(path, tools::buildUrb(input, options));
    const auto engine = TFormulaUkazatel::createFromFile(path);
    ASSERT_TRUE(formula("C5H5NO")(*engine, false));
    EXPECT_EQ(engine->formulaIndexList().size(), 1u);
    EXPECT_EQ(idsShown(*engine), (Ids{1, 2}));
    EXPECT_FALSE(formula("C5H3NO")(*engine, false));
}

TEST(FormulaIndexSearchLarge, SearchesFindWhatAScanOfEveryItemFinds) {
    platform::RandomGenerator random(20261214);
    tools::UrbBuildInput input;
    constexpr std::int32_t kStructures = 3000;  // 189 000 bytes of structure rows, 6 000 term rows
    const char* const names[] = {"2-хлорпропан", "ХЛОРБЕНЗОЛ", "бензол", "Хлор", "chloro"};
    for (std::int32_t k = 1; k <= kStructures; ++k) {
        tools::UrbStructureInput structure;
        structure.molecule = tools::generatedStructure(random);
        // Stereoisomers share the first block of their keys.
        structure.molecule->SetinChIKey("GENER" + std::to_string(100000000 + k % 500) + "-" + std::to_string(1000000000 + k) +
                                        "-N");
        structure.name =
            names[static_cast<std::size_t>(k) % std::size(names)] + std::string(static_cast<std::size_t>(k % 97), 'x');
        if (k == 1500) structure.name = std::string(65000, 'y') + "хЛоР";
        structure.references = {"first " + std::to_string(k % 40), "second " + std::to_string(k % 30)};
        structure.terms = {{"A", k % 7, ""}};
        input.structures.push_back(std::move(structure));
    }
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    const std::vector<std::byte> bytes = tools::buildUrb(input, options);
    const std::filesystem::path path = ::testing::TempDir() + "/urb_large_search.urb";
    platform::writeFileAtomically(path, bytes);

    UrbFile scanned(path);
    const std::vector<std::int32_t> places = formulaPlaces(scanned);
    const auto placeOf = [&](std::int32_t s) { return places[static_cast<std::size_t>(scanned.formulaNumber(s))]; };
    const auto expectedLists = [&](const std::function<bool(std::int32_t)>& found) {
        Lists lists;
        for (std::int32_t s = 1; s <= scanned.structureCount(); ++s)
            if (found(s)) lists.structures.push_back(s);
        for (const std::int32_t s : lists.structures) lists.formulas.push_back(placeOf(s));
        std::sort(lists.formulas.begin(), lists.formulas.end());
        lists.formulas.erase(std::unique(lists.formulas.begin(), lists.formulas.end()), lists.formulas.end());
        return lists;
    };
    const std::string key = scanned.inChIKey(42);
    ASSERT_EQ(scanned.structureName(1500).size(), 65000u + std::string("хЛоР").size());
    std::int32_t termA3 = -1;
    for (std::int32_t i = 0; i < scanned.termCount(); ++i)
        if (scanned.term(i).code == "A" && scanned.term(i).number == 3) termA3 = i;
    ASSERT_GE(termA3, 0);
    Lists termLists;
    for (std::int32_t row = 1; row <= scanned.termRowCount(); ++row) {
        const UrbTermRow termRow = scanned.termRow(row);
        if (termRow.termIndex != termA3) continue;
        termLists.rows.push_back(row);
        if (std::find(termLists.structures.begin(), termLists.structures.end(), termRow.structureId) ==
            termLists.structures.end())
            termLists.structures.push_back(termRow.structureId);
        if (std::find(termLists.formulas.begin(), termLists.formulas.end(), placeOf(termRow.structureId)) ==
            termLists.formulas.end())
            termLists.formulas.push_back(placeOf(termRow.structureId));
    }
    ASSERT_GT(termLists.rows.size(), 1u);

    std::vector<std::unique_ptr<TFormulaUkazatel>> engines;
    engines.push_back(TFormulaUkazatel::createFromFile(path));
    engines.push_back(
        std::make_unique<TFormulaUkazatel>(std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(bytes), "held")));
    for (const auto& engine : engines) {
        SCOPED_TRACE(engine->file().source());
        ASSERT_TRUE(name("хлор")(*engine, false));
        EXPECT_EQ(listsOf(*engine), expectedLists([&](std::int32_t s) {
                      return platform::upperCaseUtf8(scanned.structureName(s)).find("ХЛОР") != std::string::npos;
                  }));
        EXPECT_NE(std::find(engine->structureIndexList().begin(), engine->structureIndexList().end(), 1500),
                  engine->structureIndexList().end());
        ASSERT_TRUE(exact(key, false)(*engine, false));
        EXPECT_EQ(listsOf(*engine),
                  expectedLists([&](std::int32_t s) { return scanned.inChIKey(s).substr(0, 14) == key.substr(0, 14); }));
        ASSERT_TRUE(terms({{"A", 3, ""}})(*engine, false));
        EXPECT_EQ(listsOf(*engine), termLists);
        // A formula search leaves S empty: the structures shown are those of the formulas it found.
        ASSERT_TRUE(formula(scanned.formula(scanned.formulaNumber(7)).text)(*engine, false));
        EXPECT_TRUE(engine->structureIndexList().empty());
        std::vector<std::int32_t> numbers;
        for (std::int32_t place = 0; place < engine->getFormulaCount(); ++place)
            numbers.push_back(engine->getFormulaEnumerator(place));
        const Ids shown = expectedLists([&](std::int32_t s) {
                              return std::find(numbers.begin(), numbers.end(), scanned.formulaNumber(s)) != numbers.end();
                          }).structures;
        EXPECT_EQ(idsShown(*engine), shown);
        EXPECT_EQ(engine->NStrForFormula(), static_cast<std::int32_t>(shown.size()));
        EXPECT_NE(std::find(shown.begin(), shown.end(), 7), shown.end());
    }
    std::filesystem::remove(path);
}

// A search that fails part way leaves the previous result as it was.
TEST(FormulaIndexSearchFailure, ADamagedStructureLeavesThePreviousResult) {
    const auto folder = testFolder();
    const auto file = writeSearchFixture(folder);
    std::vector<std::byte> bytes = platform::readWholeFile(file);
    {
        // Structure 5's record gets a version that no reader accepts.
        UrbFile index(file);
        const std::size_t entry =
            static_cast<std::size_t>(index.tables().fstrOffset) + static_cast<std::size_t>(index.structure(4).endOffset);
        bytes[entry] = std::byte{5};
        bytes[entry + 1] = std::byte{0};
    }
    auto engine = std::make_unique<TFormulaUkazatel>(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(bytes), "damaged.urb"));
    ASSERT_TRUE(engine->nameSearch("ол", false));
    const Lists before = listsOf(*engine);
    for (const bool within : {false, true}) {
        SCOPED_TRACE(within);
        // Refused as a damaged structure is refused wherever it is read: the index's message, the
        // file, and the structure with what did not read.
        if (const auto e = benzeneSearchError(*engine, within)) {
            EXPECT_EQ(std::string(e->what()), urbDamagedMessage());
            EXPECT_EQ(e->file(), "damaged.urb");
            EXPECT_EQ(e->detail(), "damaged.urb: structure 5: molecule record unreadable (Old structure format)");
        } else {
            ADD_FAILURE() << "a damaged record was searched";
        }
        EXPECT_EQ(listsOf(*engine), before);
    }
    // The stored lists are untouched too: a search within found that leaves nothing restores the
    // name search's result.
    EXPECT_FALSE(engine->structureSearch(kCisButeneKey, false, true));
    EXPECT_EQ(listsOf(*engine), before);
}

// A record damaged so that it still decodes (benzene's first atom word made a carbon radical of
// charge +8 and valency 7) is refused as an unreadable one, where it is drawn and where a fragment
// search meets it, instead of being drawn and searched as another molecule.
TEST(FormulaIndexSearchFailure, AnAtomTheWriterNeverStoresIsRefusedAsDamage) {
    const auto folder = testFolder();
    const auto file = writeSearchFixture(folder);
    std::vector<std::byte> bytes = platform::readWholeFile(file);
    {
        UrbFile index(file);
        const core::TSimpleMolecule::TRecordIdentifiers identifiers = index.readIdentifiers(1);
        // Version, key, weight, screens, the two counted lists, atom and bond counts, chiral flag,
        // bracket count, biradical atom and spare byte.
        const std::size_t atoms = 2 + 27 + 4 + 20 + 2 + 27 * std::size_t{identifiers.fragmentKeyCount} + 2 +
                                  8 * static_cast<std::size_t>(identifiers.fragmentCodeCount) + 8;
        bytes[static_cast<std::size_t>(index.tables().fstrOffset) + atoms] = std::byte{0xFF};
    }
    auto engine = std::make_unique<TFormulaUkazatel>(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(bytes), "damaged.urb"));
    const std::string detail = "damaged.urb: structure 1: molecule record unreadable (field -5)";
    core::TSimpleMolecule drawn;
    try {
        engine->file().readStructure(1, drawn);
        ADD_FAILURE() << "a damaged record was drawn";
    } catch (const UrbFileError& e) {
        EXPECT_EQ(e.detail(), detail);
    }
    if (const auto e = benzeneSearchError(*engine, false)) {
        EXPECT_EQ(std::string(e->what()), urbDamagedMessage());
        EXPECT_EQ(e->detail(), detail);
    } else {
        ADD_FAILURE() << "a damaged record was searched";
    }
}

// Opening leaves a table unchecked until a search uses it: a search that walks a damaged table is
// refused with the damaged-index message, leaving the result as it was, and one that does not
// answers.
TEST(FormulaIndexSearchFailure, ASearchMeetsTheDamageOfTheTablesItWalks) {
    GoldenIndex golden = goldenIndex();
    golden.file.patch32(golden.file.at("names"), 2);  // fewer names than structures; the terms follow them
    TFormulaUkazatel engine(std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(golden.file.bytes()), "golden"));
    ASSERT_TRUE(exact(kKey1, false)(engine, false));
    const Lists before = listsOf(engine);
    for (const Search& damaged : {name("л"), terms({{"A", 12, ""}})}) {
        for (const bool within : {false, true}) {
            try {
                damaged(engine, within);
                ADD_FAILURE() << "a damaged table was walked";
            } catch (const UrbFileError& e) {
                // The message is the system's; the window names the file the error carries.
                EXPECT_EQ(std::string(e.what()), urbDamagedMessage());
                EXPECT_EQ(e.file(), "golden");
            }
            EXPECT_EQ(listsOf(engine), before);
        }
    }
    EXPECT_TRUE(formula("C2")(engine, true));
    EXPECT_EQ(idsShown(engine), (Ids{1, 3}));
}

TEST(FormulaIndexSearchScreens, AFixtureWithoutScreensFindsNoFragment) {
    const auto file = writeSearchFixture(testFolder(), false);
    auto engine = TFormulaUkazatel::createFromFile(file);
    auto query = benzeneQuery();
    query->AllAboutCycles();
    EXPECT_FALSE(engine->subStructureSearch(*query, false));
    EXPECT_EQ(engine->lastFragmentSearchCounts().rejectedByScreens, 13);
}

// Term search within found with the stored structures out of order: the structures of a term
// search follow the term rows, here 3 before 1.
TEST(FormulaIndexSearchStored, WithinATermSearchEveryStoredStructureIsFound) {
    GoldenIndex golden = goldenIndex();
    golden.file.patch32(golden.file.at("row 1 field 0"), 3);
    golden.file.patch32(golden.file.at("row 3 field 0"), 1);
    TFormulaUkazatel engine(std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(golden.file.bytes()), "golden"));
    // Terms 0 ("A12") and 1 ("12") are rows 1 and 3.
    ASSERT_TRUE(engine.termSearch(std::vector<TTermRecord>{{"A", 12, ""}, {"", 12, ""}}, false));
    ASSERT_EQ(engine.structureIndexList(), (Ids{3, 1}));
    // Structures 1 and 3 both have an "л" in their names.
    ASSERT_TRUE(engine.nameSearch("л", true));
    EXPECT_EQ(engine.structureIndexList(), (Ids{1, 3}));
}

}  // namespace
}  // namespace app::testing

namespace app::testing {
namespace {

std::unique_ptr<core::TSimpleMolecule> smilesQuery(const char* smiles) {
    auto query = std::make_unique<core::TSimpleMolecule>();
    std::string problem;
    EXPECT_TRUE(exchange::ReadSmiles(smiles, *query, false, &problem)) << problem;
    query->DefineConn();
    query->AllAboutCycles();
    return query;
}

// The plain scan: the screen test, then every structure read whole and matched on a copy.
Ids plainScan(UrbFile& file, const char* smiles) {
    auto drawn = smilesQuery(smiles);
    geometry::TEditedMolecule query;
    query.SetIsQuery(true);
    query.CalculateAllIndeces(*drawn);
    EXPECT_TRUE(geometry::canSearchWith(query.PrepareQuery(drawn.get(), true))) << smiles;
    const geometry::ScreenWords screens = geometry::moleculeScreens(*drawn);
    Ids hits;
    for (std::int32_t s = 1; s <= file.structureCount(); ++s) {
        if (!geometry::ScreensContain(file.readIdentifiers(s).screens, screens)) continue;
        geometry::TDrawMolecule structure;
        file.readStructure(s, structure);
        if (query.FragmentSearch(&structure, nullptr)) hits.push_back(s);
    }
    return hits;
}

// The fragment search on several threads with the path fingerprints as a second prefilter finds
// what the plain serial scan finds, in the same order, for the everyday fragments over generated
// structures (enough of them for many chunks of work).
TEST(FormulaIndexFragmentScan, ThreadsAndFingerprintsFindWhatTheSerialScanFinds) {
    platform::RandomGenerator random(20240611);
    tools::UrbBuildInput input;
    for (int k = 0; k < 600; ++k) {
        tools::UrbStructureInput structure;
        structure.molecule = tools::generatedStructure(random);
        char key[32];
        std::snprintf(key, sizeof key, "GENER%09d-%08dSA-N", k, k);
        structure.molecule->SetinChIKey(key);
        structure.name = "generated " + std::to_string(k);
        structure.references = {"reference " + std::to_string(k % 7)};
        input.structures.push_back(std::move(structure));
    }
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    TFormulaUkazatel engine(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(tools::buildUrb(input, options)), "generated.urb"));

    std::int64_t rejectedByFingerprints = 0;
    for (const tools::EverydayFragment& fragment : tools::kEverydayFragments) {
        SCOPED_TRACE(fragment.name);
        const auto search = [&](TFormulaUkazatel::FragmentSearchOptions how) {
            engine.setFragmentSearchOptions(how);
            engine.clearSearchResuts();
            const bool found = engine.subStructureSearch(*smilesQuery(fragment.smiles), false);
            return std::pair(found, listsOf(engine));
        };
        const auto serial = search({.threads = 1, .fingerprints = false});
        EXPECT_EQ(serial.second.structures, plainScan(engine.file(), fragment.smiles));
        EXPECT_EQ(search({.threads = 4, .fingerprints = true}), serial);
        rejectedByFingerprints += engine.lastFragmentSearchCounts().rejectedByFingerprints;
        EXPECT_EQ(search({.threads = 1, .fingerprints = true}), serial);
    }
    EXPECT_GT(rejectedByFingerprints, 0);  // the fingerprints did take part
}

// A structure as a drawing may have it: the SMILES's Kekule rings, or every bond of an aromatic
// ring drawn as an aromatic bond.
std::unique_ptr<core::TSimpleMolecule> drawnStructure(const char* smiles, bool aromaticBonds) {
    auto mol = smilesQuery(smiles);
    for (std::uint32_t b = 1; aromaticBonds && b <= mol->nBonds(); ++b)
        if (core::chem::inAromaticRing(mol->bonds().GetCyclic(b))) mol->bonds().SetBondType(b, core::chem::kAromaticBond);
    mol->DefineConn();
    mol->AllAboutCycles();
    return mol;
}

// The everyday fragments find their group however the structures draw it (nitro charge-separated
// or with five bonds at nitrogen, rings in Kekule form or with aromatic bonds), with the
// fingerprints and without.
TEST(FormulaIndexFragmentScan, EverydayFragmentsFindTheirGroupHoweverItIsDrawn) {
    struct Structure {
        const char* smiles;
        bool aromaticBonds;
    };
    const Structure structures[] = {
        {"O=[N+]([O-])C1=CC=CC=C1", false},  // 1
        {"O=N(=O)C1=CC=CC=C1", false},       // 2: nitrogen with five bonds
        {"CC1=CC=CC=C1", true},              // 3
        {"CC1=CC=NC=C1", true},              // 4
        {"CC1=CC=NC=C1", false},             // 5
        {"CC1=COC=C1", true},                // 6
        {"C1=CC=C2C=CC=CC2=C1", true},       // 7
        {"OC1CCCCC1", false},                // 8
    };
    tools::UrbBuildInput input;
    for (std::size_t k = 0; k < std::size(structures); ++k) {
        tools::UrbStructureInput structure;
        structure.molecule = drawnStructure(structures[k].smiles, structures[k].aromaticBonds);
        char key[64];
        std::snprintf(key, sizeof key, "DRAWN%09zu-%08zuSA-N", k, k);
        structure.molecule->SetinChIKey(key);
        structure.name = structures[k].smiles;
        input.structures.push_back(std::move(structure));
    }
    tools::UrbBuildOptions options;
    options.computeKeys = false;
    TFormulaUkazatel engine(
        std::make_unique<UrbFile>(std::make_unique<platform::MemoryStream>(tools::buildUrb(input, options)), "drawn.urb"));

    const std::map<std::string, Ids> expected = {
        {"nitro", {1, 2}},    {"benzene", {1, 2, 3, 7}}, {"pyridine", {4, 5}}, {"furan", {6}},
        {"naphthalene", {7}}, {"cyclohexanol", {8}},     {"cyclohexane", {8}},
    };
    for (const tools::EverydayFragment& fragment : tools::kEverydayFragments) {
        const auto wanted = expected.find(fragment.name);
        if (wanted == expected.end()) continue;
        SCOPED_TRACE(fragment.name);
        for (const bool fingerprints : {false, true}) {
            engine.setFragmentSearchOptions({.threads = 1, .fingerprints = fingerprints});
            engine.clearSearchResuts();
            const bool found = engine.subStructureSearch(*smilesQuery(fragment.smiles), false);
            EXPECT_EQ(found ? idsShown(engine) : Ids{}, wanted->second) << (fingerprints ? "with" : "without") << " fingerprints";
        }
    }
}

}  // namespace
}  // namespace app::testing
