/*
 * Checks the reaction search from its smallest part upwards. fragmentsAssignable is held against a
 * table and an exhaustive search over random texts, then searchReactionBase runs queries on a
 * small base built from kBase, and last a ReactionBrowser is taken through a search and a read
 * that fail because a file is gone. The expected numbers are the reaction numbers written in
 * kBase, so a change there has to be carried into the query table and into the counts of the
 * browser test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/errors.h"
#include "platform/random.h"
#include "reactions/reaction_browser.h"
#include "reactions/reaction_search.h"
#include "tests/reactions/sdr_fixture.h"

namespace reactions {
namespace {

// Every injective choice of participants for the fragments, tried one by one.
bool bruteForceAssignable(const std::vector<std::string>& fragments, const std::vector<std::string>& participants) {
    // Also keeps order[i] in range below, where i runs up to the number of fragments.
    if (fragments.size() > participants.size()) return false;
    std::vector<std::size_t> order(participants.size());
    // next_permutation returns false once it wraps round to ascending order, so only an ascending
    // start visits every arrangement.
    std::iota(order.begin(), order.end(), std::size_t{0});
    do {
        // With no fragments this stays true, and the do loop runs once even with no participants,
        // so nothing asked for is always assignable.
        bool all = true;
        // Fragment i is tried on participant order[i]. The empty fragment needs its own test,
        // because find("") succeeds at position 0 of any string.
        for (std::size_t i = 0; i < fragments.size() && all; ++i)
            all = !fragments[i].empty() && participants[order[i]].find(fragments[i]) != std::string::npos;
        if (all) return true;
    } while (std::next_permutation(order.begin(), order.end()));
    return false;
}

TEST(FragmentAssignment, EachFragmentTakesADifferentParticipant) {
    struct Case {
        const char* name;
        std::vector<std::string> fragments, participants;
        bool passes;
    };
    // In "chain of moves" only A-A, AB-AB and ABC-ABC works. Taking the first free match gives A
    // the participant "ABC" and AB the participant "AB", which leaves nothing for ABC, so earlier
    // choices have to be moved. "two Br" with C6H6 and Br2 fails because one participant cannot
    // serve both fragments.
    const Case cases[] = {
        {"C6 then C6H5", {"C6", "C6H5"}, {"C6H6", "C6H5Cl"}, true},
        {"C6H5 then C6", {"C6H5", "C6"}, {"C6H6", "C6H5Cl"}, true},
        {"participants swapped", {"C6", "C6H5"}, {"C6H5Cl", "C6H6"}, true},
        {"two Br, one bromine participant", {"Br", "Br"}, {"C6H6", "Br2"}, false},
        {"two Br, two bromine participants", {"Br", "Br"}, {"C6H5Br", "Br2"}, true},
        {"two Cl, one chlorine participant", {"Cl", "Cl"}, {"C6H5Cl", "C6H6"}, false},
        {"case matters", {"cl"}, {"C6H5Cl"}, false},
        {"empty fragment occurs nowhere", {""}, {"C6H6"}, false},
        {"no fragments", {}, {}, true},
        {"more fragments than participants", {"C", "C"}, {"CH4"}, false},
        {"chain of moves", {"A", "AB", "ABC"}, {"ABC", "AB", "A"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fragmentsAssignable(c.fragments, c.participants), c.passes);
        EXPECT_EQ(bruteForceAssignable(c.fragments, c.participants), c.passes);
    }
}

TEST(FragmentAssignment, AgreesWithBruteForce) {
    // Short texts over a small alphabet: many overlapping fragments, all orders of them.
    platform::RandomGenerator random(2024);
    // The 1 + keeps each text non-empty, so the rule for empty fragments rests on the table above.
    const auto text = [&](int maxLength) {
        std::string s;
        for (int n = 1 + random.below(maxLength); n > 0; --n) s += "CHBrl"[random.below(5)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        // The two sizes are drawn independently, so more fragments than participants can occur.
        // Six participants cost the brute force at most 720 orders.
        std::vector<std::string> fragments(static_cast<std::size_t>(random.below(6)));
        std::vector<std::string> participants(static_cast<std::size_t>(random.below(7)));
        for (std::string& f : fragments) f = text(2);
        for (std::string& p : participants) p = text(5);
        ASSERT_EQ(fragmentsAssignable(fragments, participants), bruteForceAssignable(fragments, participants))
            << "round " << round;
    }
}

constexpr std::string_view kBase = R"(
negative: Вода
gloss: 1 | Бром
gloss: 2 | Хлор
gloss: 13 | Этанол
gloss: 14 | Уксусная кислота
reaction: RX000001.RDF | 1
reactant: 1 | C6H6 | Бензол
reactant: 1 | C6H5Cl | Хлорбензол
product: C12H10 | 50 | Бифенил
term: E001 | Галогенирование
reaction: RX000001.RDF | 2
stages: 2
reactant: 1 | C6H5Cl | Хлорбензол
reactant: 2 | C6H6 | Бензол
product: X | | Икс
term: E002 | Нитрование
reaction: RX000001.RDF | 3
reactant: 1 | C6H5Br | Бромбензол
reactant: 1 | Br2 | @1
product: C6H4Br2 | | Дибромбензол
product: HBr | | Бромистый водород
term: # | placeholder code
reaction: RX000001.RDF | 4
stages: 2
reactant: 1 | CH4 | Метан
reactant: 1 | Cl2 | @2
reactant: 2 | HCl | #0
product: CH3Cl | | Хлорметан
reaction: RX000001.RDF | 6
reactant: 1 | C6H6 | Бензол
reactant: 1 | Br2 | @1
product: C6H5Br | 85 | Бромбензол
product: HBr | | Бромистый водород
term: E001 | Галогенирование
reaction: OR000002.RDF | 7
reactant: 1 | C2H6O | @13
reactant: 1 | C2H4O2 | @99
product: C4H8O2 | | Этилацетат
)";

// Keeps the order of the records, so the comparisons below check the order of the result as well
// as its content.
std::vector<std::int32_t> kept(const ReactionBase& base) {
    std::vector<std::int32_t> numbers;
    for (const ReactionRecord& record : base.records) numbers.push_back(record.reactionNumber);
    return numbers;
}

TEST(ReactionSearch, FiltersAgainstASmallBase) {
    const testing::SdrFixture fixture(kBase);
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        ReactionQuery query;
        std::vector<std::int32_t> numbers;
    };
    // An empty field asks for nothing: "C6H6", "", "Cl" finds reactions 1 and 2, which have only
    // two reactants, although fragmentsAssignable refuses an empty fragment. Formulas and names
    // are assigned separately, so in reaction 6 the reactant Br2 satisfies both the formula "Br2"
    // and the name "Бром". The stage count gives way to a product count: one product and two
    // stages finds 1, 2, 4 and 7, not just 2 and 4.
    const Case cases[] = {
        {"nothing chosen", {}, {1, 2, 3, 4, 6, 7}},
        {"two reactants, Cl", {.reactantCount = 2, .reactantFormulas = V{"Cl"}}, {1, 2}},
        {"two reactants, cl", {.reactantCount = 2, .reactantFormulas = V{"cl"}}, {}},
        {"C6 and C6H5", {.reactantFormulas = V{"C6", "C6H5"}}, {1, 2}},
        {"C6H5 and C6", {.reactantFormulas = V{"C6H5", "C6"}}, {1, 2}},
        {"two Br", {.reactantFormulas = V{"Br", "Br"}}, {3}},
        {"one Br", {.reactantFormulas = V{"Br"}}, {3, 6}},
        {"fields 1 and 3 with 2 empty", {.reactantFormulas = V{"C6H6", "", "Cl"}}, {1, 2}},
        {"product formula and name", {.productFormulas = V{"HBr"}, .productNames = V{"Дибром"}}, {3}},
        {"two reactant names Бром", {.reactantNames = V{"Бром", "Бром"}}, {3}},
        {"formula and name on the same reactant", {.reactantFormulas = V{"Br2"}, .reactantNames = V{"Бром"}}, {3, 6}},
        {"glossary code is not part of the name", {.reactantNames = V{"1"}}, {}},
        {"unknown glossary code names nothing", {.reactantNames = V{"Уксусная"}}, {}},
        {"name line 0 names nothing", {.reactantNames = V{"Метан", "Хлор", "Хлор"}}, {}},
        {"stage count alone", {.stageCount = 2}, {2, 4}},
        {"stage count ignored with a term", {.stageCount = 2, .terms = {{"E001"}}}, {1, 6}},
        {"stage count ignored with a count", {.productCount = 1, .stageCount = 2}, {1, 2, 4, 7}},
        {"term", {.terms = {{"E002"}}}, {2}},
        {"unchosen slots never match", {.terms = {{"E005"}}}, {}},
        {"counts and fragments together", {.productCount = 2, .reactantFormulas = V{"C6H6"}}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lookup for each case, so that no query can depend on names an earlier one looked up.
        NameLookup names(fixture.sdr(), {"Вода"});
        EXPECT_EQ(kept(searchReactionBase(fixture.sdr().baseFile(), c.query, names)), c.numbers);
    }
}

TEST(ReactionSearch, Report) {
    EXPECT_EQ(searchReport(0), "По запросу ничего не найдено");
    EXPECT_EQ(searchReport(1), "По запросу найдено 1 реакций");
    EXPECT_EQ(searchReport(10000), "По запросу найдено 10000 реакций");
}

TEST(ReactionBrowser, AFailedReadOrSearchKeepsTheTables) {
    const testing::SdrFixture fixture(kBase);
    ReactionBrowser browser(fixture.sdr());
    browser.readNegativeNames();
    browser.readAll();
    ASSERT_EQ(browser.base().records.size(), 6u);
    EXPECT_EQ(browser.base().maxReactantCount, 3);

    // Reactions 3 and 6 remain, with two reactants each. A maximum recomputed from them would be
    // 2; the 3 comes from reaction 4.
    EXPECT_EQ(browser.search({.reactantFormulas = {"Br"}}), 2u);
    EXPECT_EQ(browser.tree().hits.size(), 2u);
    EXPECT_EQ(browser.base().maxReactantCount, 3);  // the count choices stay those of the read
    // A copy, so that it cannot change along with the tree during the failing search.
    const std::string shown = browser.tree().hits[0].equation;

    // The name list goes missing: the search fails part way and the tree still points into its table.
    std::filesystem::remove(fixture.path("Texts/RX000001/Names.txt"));
    EXPECT_THROW(browser.search({.reactantNames = {"Бром"}}), platform::EInOutError);
    ASSERT_EQ(browser.tree().hits.size(), 2u);
    EXPECT_EQ(browser.tree().hits[0].equation, shown);
    // Each kept hit must still lead to its own record, which fails if the search replaces the base
    // before it has succeeded.
    for (const ReactionHit& hit : browser.tree().hits) EXPECT_EQ(equationText(browser.recordOf(hit)), hit.equation);

    std::filesystem::remove(fixture.path("База.sdr"));
    EXPECT_THROW(browser.readAll(), platform::EInOutError);
    // Two, not six: the failed read leaves the result of the last successful search in place.
    EXPECT_EQ(browser.base().records.size(), 2u);
}

}  // namespace
}  // namespace reactions
