/*
 * Checks how a list of reactions becomes the grouped and sorted result tree. The text helpers come
 * first: equationText writes a record as an equation, FirstComponent cuts that text at the first
 * plus sign, and CompareHitFormulas orders two such texts by the tokens of ParseFormula.
 * buildResultTree is then tested for grouping, for order inside a group, for a large group and for
 * empty equations. Hits are sorted while the records stay where they are, so several tests follow
 * recordIndex back to the base.
 */
#include <gtest/gtest.h>

#include "reactions/result_tree.h"

namespace reactions {
namespace {

// Only the key, the formulas and the number vary between tests. The braces fill the other fields
// by position, so a change in the field order of either participant type has to be repeated here.
ReactionRecord reaction(std::string key, std::vector<std::string> reactants, std::vector<std::string> products,
                        std::int32_t number = 0) {
    ReactionRecord record;
    record.groupKey = std::move(key);
    record.reactionNumber = number;
    for (std::string& formula : reactants) record.reactants.push_back({1, 0, 0, std::move(formula), false});
    for (std::string& formula : products) record.products.push_back({0, 0, std::move(formula), "", false});
    return record;
}

// The blank between symbol and count is always written: "[ 12]" is a token with no symbol, and "[
// 1]" is one whose symbol is a blank.
std::string tokensOf(std::string_view formula) {
    std::string text;
    for (const FormulaToken& token : ParseFormula(formula)) text += "[" + token.symbol + " " + std::to_string(token.count) + "]";
    return text;
}

// Without reactants the " = " is dropped as well, but without products it stays, with its trailing
// blank.
TEST(ResultTree, EquationText) {
    EXPECT_EQ(equationText(reaction("", {"C6H6", "Br2"}, {"C6H5Br", "HBr"})), "C6H6 + Br2 = C6H5Br + HBr");
    EXPECT_EQ(equationText(reaction("", {}, {"C6H5Br", "HBr"})), "C6H5Br + HBr");
    EXPECT_EQ(equationText(reaction("", {"C6H6"}, {})), "C6H6 = ");
    EXPECT_EQ(equationText(reaction("", {""}, {"", ""})), kEmptyEquation);
}

TEST(ResultTree, ParseFormula) {
    struct Case {
        std::string_view text;
        std::string tokens;
    };
    // A missing count reads as 1, and repeated elements are not added up: CH3COOH keeps two C
    // tokens. In "2H2O" the leading 2 waits for the first symbol and the 2 after H is appended to
    // it, giving 22. A count too large for 32 bits stops at 2147483647.
    const Case cases[] = {
        {"C6H5Br", "[C 6][H 5][Br 1]"},
        {"NaCl", "[Na 1][Cl 1]"},
        {"C6H6 ", "[C 6][H 6][  1]"},  // a blank after a count starts a token of its own
        {"CH3COOH", "[C 1][H 3][C 1][O 1][O 1][H 1]"},
        {"2H2O", "[H 22][O 1]"},  // leading digits join the first token's digits
        {"12", "[ 12]"},
        {"", ""},
        {"C99999999999999999999", "[C 2147483647]"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text;

    // Well past twenty tokens: every token is kept.
    std::string longFormula;
    for (int i = 0; i < 40; ++i) longFormula += "C" + std::to_string(i + 1);
    const std::vector<FormulaToken> tokens = ParseFormula(longFormula);
    ASSERT_EQ(tokens.size(), 40u);
    EXPECT_EQ(tokens[39].count, 40);
}

TEST(ResultTree, CompareHitFormulas) {
    struct Case {
        std::string_view a, b;
        int result;
    };
    // The first pair agrees on C 6 and is decided by H 5 against H 6. A result of 0 does not mean
    // equal texts: "C6H6" against "C6H6Cl" gives 0, while the reverse gives 1.
    const Case cases[] = {
        {"C6H5Br ", "C6H6 ", -1}, {"C6H6 ", "C6H5Br ", 1},
        {"C6H6", "C6H6", 0},      {"C6H6Cl", "C6H6", 1},  // more tokens, compared positions equal
        {"C6H6", "C6H6Cl", 0},    {"C10", "C9", 1},       // counts compare as numbers
        {"Br", "B", 1},                                   // a proper prefix sorts first
    };
    for (const Case& c : cases) EXPECT_EQ(CompareHitFormulas(c.a, c.b), c.result) << c.a << " vs " << c.b;
    // The blank before the plus sign is kept. With a single reactant the cut falls after the first
    // product, so the equals sign becomes part of the sort text.
    EXPECT_EQ(FirstComponent("C6H6 = C6H5Br + HBr"), "C6H6 = C6H5Br ");
    EXPECT_EQ(FirstComponent("C6H6"), "C6H6");
}

std::vector<std::string> groupKeys(const ResultTree& tree) {
    std::vector<std::string> keys;
    for (const ReactionGroup& group : tree.groups) {
        // The key of a group has to be the exact text of its first hit, including its case.
        EXPECT_EQ(group.key, tree.hits[group.firstHit].groupKey);
        keys.push_back(group.key);
    }
    return keys;
}

TEST(ResultTree, GroupsByKeyIgnoringCaseForOrderOnly) {
    ReactionBase base;
    base.records = {reaction("ab", {"A"}, {}, 1),    reaction("AB", {"B"}, {}, 2),   reaction("", {"C"}, {}, 3),
                    reaction("ab", {"D"}, {}, 4),    reaction("Zz", {"E"}, {}, 5),   reaction("", {"F"}, {}, 6),
                    reaction("ГАЛОГ", {"G"}, {}, 7), reaction("галог", {"H"}, {}, 8)};
    const ResultTree tree = buildResultTree(base);
    // Keys that differ only in case sort as equal and keep file order, but each run is a group.
    EXPECT_EQ(groupKeys(tree), (std::vector<std::string>{"", "ab", "AB", "ab", "Zz", "ГАЛОГ", "галог"}));
    EXPECT_EQ(tree.groups[0].endHit - tree.groups[0].firstHit, 2u);  // both empty keys in one group
    ASSERT_EQ(tree.hits.size(), 8u);
    // The hits have been reordered but the base has not, so recordIndex must still lead to the
    // record the hit was made from.
    for (const ReactionHit& hit : tree.hits) EXPECT_EQ(base.records[hit.recordIndex].reactionNumber, hit.reactionNumber);
    // The two empty keys take positions 0 and 1, so the run of ab, AB, ab starts at 2 and keeps
    // its file order 1, 2, 4.
    EXPECT_EQ(tree.hits[2].reactionNumber, 1);
    EXPECT_EQ(tree.hits[3].reactionNumber, 2);
    EXPECT_EQ(tree.hits[4].reactionNumber, 4);
}

TEST(ResultTree, SortsInsideAGroupByFirstComponent) {
    ReactionBase base;
    // Reactions 1, 4 and 6 differ only after the first plus sign, which the comparison does not
    // see. Others stand between them in the input, so keeping their order takes a stable sort.
    base.records = {reaction("K", {"C6H6", "Br2"}, {"C6H5Br", "HBr"}, 1),
                    reaction("K", {"C6H5Br", "Br2"}, {"X"}, 2),
                    reaction("K", {"C6H6"}, {"C6H5Br", "HBr"}, 3),
                    reaction("K", {"C6H6", "Cl2"}, {"Y"}, 4),
                    reaction("K", {"C10H8"}, {"Z"}, 5),
                    reaction("K", {"C6H6", "I2"}, {"Y"}, 6)};
    const ResultTree tree = buildResultTree(base);
    std::vector<std::int32_t> order;
    for (const ReactionHit& hit : tree.hits) order.push_back(hit.reactionNumber);
    // H5 before H6; C10 after C6 (counts compare as numbers); equal first components (1, 4, 6) keep
    // their order; the one-reactant "C6H6 = C6H5Br " follows "C6H6 " (a blank is a prefix of " = ").
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1, 4, 6, 3, 5}));
}

TEST(ResultTree, TenThousandHitsInOneGroupKeepTheirRecords) {
    ReactionBase base;
    // The formulas run from C12000 down to C1, so the input is in exactly the reverse of the
    // sorted order.
    for (int i = 0; i < 12000; ++i) base.records.push_back(reaction("ONE", {"C" + std::to_string(12000 - i)}, {}, i));
    const ResultTree tree = buildResultTree(base);
    ASSERT_EQ(tree.groups.size(), 1u);
    ASSERT_EQ(tree.hits.size(), 12000u);
    std::vector<bool> seen(12000, false);
    for (const ReactionHit& hit : tree.hits) {
        // Stops the test before a bad index is used on seen. With 12000 hits, every flag set at
        // the end means that each record was used exactly once.
        ASSERT_LT(hit.recordIndex, seen.size());
        seen[hit.recordIndex] = true;
        EXPECT_EQ(hit.equation, equationText(base.records[hit.recordIndex]));
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 12000);
    EXPECT_EQ(tree.hits.front().equation, "C1 = ");
}

TEST(ResultTree, ReportsEmptyEquationsByPosition) {
    ReactionBase base;
    base.records = {reaction("A", {"X"}, {"Y"}), reaction("A", {""}, {"", ""}), reaction("A", {""}, {""})};
    // The second record is reported as 2, so positions count from one. The third has only empty
    // formulas too, but with one product its text differs from kEmptyEquation.
    EXPECT_EQ(buildResultTree(base).emptyEquationPositions, (std::vector<std::size_t>{2}));
    EXPECT_TRUE(buildResultTree(ReactionBase{}).groups.empty());
}

}  // namespace
}  // namespace reactions
