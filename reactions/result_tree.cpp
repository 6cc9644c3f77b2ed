/*
 * Turns the records of a base into a flat list of hits plus groups that mark index ranges in it.
 * buildResultTree orders the hits by group key, cuts the sequence into groups, then reorders each
 * range by formula. That last order compares the symbol and count tokens ParseFormula makes from
 * the first component of the equation. The ranges stay valid because hits then move only within
 * their own group.
 */
#include "reactions/result_tree.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include "platform/text_codec.h"

namespace reactions {

namespace {

std::size_t characterLength(std::string_view text, std::size_t at) {
    // Starts past the lead byte and takes in the UTF-8 continuation bytes, those of the form
    // 10xxxxxx, so a two-byte Cyrillic letter yields 2. at must lie inside the text.
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// Upper-case letters are the characters that lower-casing changes.
bool isUpperCase(std::string_view character) { return platform::lowerCaseUtf8(character) != character; }

// Long digit runs saturate: a count beyond 32 bits still sorts after every smaller one.
std::int64_t digitValue(std::string_view digits) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    // Limiting at each step, not at the end, keeps value * 10 far inside 64 bits however long the
    // run is. Runs above 2147483647 all come out equal.
    for (const char digit : digits) value = std::min(kMax, value * 10 + (digit - '0'));
    return value;
}

int compareTokens(const std::vector<FormulaToken>& a, const std::vector<FormulaToken>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t p = 0; p < common; ++p) {
        if (const int order = a[p].symbol.compare(b[p].symbol); order != 0) return order < 0 ? -1 : 1;
        // Counts compare as numbers, so C2 comes before C10, which plain text order would reverse.
        if (a[p].count != b[p].count) return a[p].count < b[p].count ? -1 : 1;
    }
    // When the shared tokens are equal, only a longer a is reported, as 1; a shorter a gives 0,
    // the same as equality. The sort inside the groups therefore tests for 1 alone.
    return a.size() > b.size() ? 1 : 0;
}

}  // namespace

std::string equationText(const ReactionRecord& record) {
    std::string text;
    for (std::size_t i = 0; i < record.reactants.size(); ++i) {
        text += record.reactants[i].formula;
        // The last reactant is followed by " = " even without products, so H2 alone gives "H2 = ".
        // A record without reactants gets no equals sign.
        text += i + 1 < record.reactants.size() ? " + " : " = ";
    }
    for (std::size_t i = 0; i < record.products.size(); ++i) {
        if (i > 0) text += " + ";
        text += record.products[i].formula;
    }
    return text;
}

std::vector<FormulaToken> ParseFormula(std::string_view text) {
    std::vector<FormulaToken> tokens;
    if (text.empty()) return tokens;
    tokens.emplace_back();
    std::string digits;  // the digit text of the current token
    bool afterLetter = false;
    bool inNumber = false;
    const auto startToken = [&](std::string_view first) {
        tokens.push_back({std::string(first), 0});
        digits.clear();
    };
    // C6H12O opens C, reads 6, closes C at H, collects 1 and 2, closes H with 12 at O, and the end
    // gives O the count 1. In NaCl, "a" joins N because it is not upper case, and the next capital
    // closes Na with 1.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        const std::string_view c = text.substr(at, length);
        at += length;
        if (c.size() == 1 && c[0] >= '0' && c[0] <= '9') {
            if (afterLetter) {
                inNumber = true;
                afterLetter = false;
            }
            digits += c;
        } else if (afterLetter) {
            if (!isUpperCase(c)) {
                tokens.back().symbol += c;
            } else {
                tokens.back().count = 1;
                startToken(c);
            }
        } else if (inNumber) {
            tokens.back().count = digitValue(digits);
            // After a number, the next character opens a new token whatever it is, even a
            // lower-case letter or a blank.
            startToken(c);
            inNumber = false;
            afterLetter = true;
        } else {
            tokens.back().symbol += c;
            afterLetter = true;
        }
    }
    tokens.back().count = afterLetter ? 1 : digitValue(digits);
    return tokens;
}

std::string_view FirstComponent(std::string_view equation) {
    // The first plus may lie among the products: "A = B + C" gives "A = B ". Without a plus the
    // whole equation is used.
    const std::size_t plus = equation.find('+');
    return plus == std::string_view::npos ? equation : equation.substr(0, plus);
}

int CompareHitFormulas(std::string_view a, std::string_view b) { return compareTokens(ParseFormula(a), ParseFormula(b)); }

int compareGroupKeys(std::string_view a, std::string_view b) {
    return platform::upperCaseUtf8(a).compare(platform::upperCaseUtf8(b));
}

ResultTree buildResultTree(const ReactionBase& base) {
    ResultTree tree;
    const std::size_t count = base.records.size();
    std::vector<ReactionHit> hits;
    hits.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ReactionRecord& record = base.records[i];
        ReactionHit hit{record.groupKey,  equationText(record), record.sourceFileName, record.reactionNumber, i,
                        record.stageCount};
        // Positions count from 1 in the order of the base, before sorting.
        if (hit.equation == kEmptyEquation) tree.emptyEquationPositions.push_back(i + 1);
        hits.push_back(std::move(hit));
    }

    // By group key ignoring case, equal keys in file order.
    std::vector<std::string> upperKeys(count);
    for (std::size_t i = 0; i < count; ++i) upperKeys[i] = platform::upperCaseUtf8(hits[i].groupKey);
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return upperKeys[a] < upperKeys[b]; });

    // Keys that differ only in case sort together but head groups of their own.
    tree.hits.reserve(count);
    for (const std::size_t i : order) {
        if (tree.groups.empty() || hits[i].groupKey != tree.hits.back().groupKey)
            tree.groups.push_back({hits[i].groupKey, tree.hits.size(), tree.hits.size()});
        tree.hits.push_back(std::move(hits[i]));
        tree.groups.back().endHit = tree.hits.size();
    }

    // Inside a group by the first component of the equation; a hit moves after its neighbour only
    // when it compares greater (1), so equal ones keep their order.
    std::vector<std::vector<FormulaToken>> tokens(count);
    // tokens[i] belongs to the hit at position i before the group sorts. Each group touches only
    // its own range, so the indices of later groups still match.
    for (std::size_t i = 0; i < count; ++i) tokens[i] = ParseFormula(FirstComponent(tree.hits[i].equation));
    for (const ReactionGroup& group : tree.groups) {
        std::vector<std::size_t> inGroup(group.endHit - group.firstHit);
        std::iota(inGroup.begin(), inGroup.end(), group.firstHit);
        std::stable_sort(inGroup.begin(), inGroup.end(),
                         [&](std::size_t a, std::size_t b) { return compareTokens(tokens[b], tokens[a]) == 1; });
        std::vector<ReactionHit> sorted;
        sorted.reserve(inGroup.size());
        // The hits go through a second vector because moving them straight within the range would
        // overwrite ones not yet taken.
        for (const std::size_t i : inGroup) sorted.push_back(std::move(tree.hits[i]));
        std::move(sorted.begin(), sorted.end(), tree.hits.begin() + static_cast<std::ptrdiff_t>(group.firstHit));
    }
    return tree;
}

}  // namespace reactions
