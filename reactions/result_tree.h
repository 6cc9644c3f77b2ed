#pragma once
// The hit list and its tree: hits sorted by group key, grouped by runs of identical keys, and
// sorted inside each group by the first component of their equations. A tree item keeps the
// index of its hit, so no table sized by node position is needed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reactions/reaction_base.h"

namespace reactions {

// One reaction as the tree shows it (a TReactTree entry).
struct ReactionHit {
    std::string groupKey;
    std::string equation;
    std::string sourceFileName;
    std::int32_t reactionNumber = 0;
    std::size_t recordIndex = 0;  // 0-based position in ReactionBase::records
    std::int32_t stageCount = 0;  // 0..6, as decoded
};

// A run of hits with byte-identical group keys: hits[firstHit, endHit) of the tree.
struct ReactionGroup {
    std::string key;
    std::size_t firstHit = 0;
    std::size_t endHit = 0;
};

struct ResultTree {
    std::vector<ReactionHit> hits;      // in display order: group by group, each group sorted
    std::vector<ReactionGroup> groups;  // in display order
    // 1-based positions of records whose equation came out as " =  + " (one reactant, two
    // products, all formulas empty): the program reports each with "! i= " and the position.
    std::vector<std::size_t> emptyEquationPositions;
};

// Reactant formulas each followed by " + ", the last by " = ", then product formulas joined by
// " + ". No reactants: no " = "; no products: ends with " = ".
std::string equationText(const ReactionRecord& record);
inline constexpr std::string_view kEmptyEquation = " =  + ";

// One element of a parsed formula: a symbol with its count.
struct FormulaToken {
    std::string symbol;
    std::int64_t count = 0;  // saturates at INT32_MAX for long digit runs
};
// Splits a formula text into (symbol, count) tokens ("C6H5Br" gives C 6, H 5, Br 1); no limit on
// the number of tokens. A text without characters has no tokens.
std::vector<FormulaToken> ParseFormula(std::string_view text);
// The text before the first "+" (the blank before it included), or the whole text.
std::string_view FirstComponent(std::string_view equation);
// -1, 0 or 1: tokens compared position by position, symbol first (character codes, a proper
// prefix first), then count; when all compared positions are equal, 1 if a has more tokens.
int CompareHitFormulas(std::string_view a, std::string_view b);
// Group keys compared ignoring case (negative, 0, positive).
int compareGroupKeys(std::string_view a, std::string_view b);

// Fills the hit list from the records (record i becomes hit i), sorts, groups and orders it.
ResultTree buildResultTree(const ReactionBase& base);

}  // namespace reactions
