#include "core/formula.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/element_tables.h"
#include "platform/string_table.h"

namespace core {

using namespace chem;

namespace {

// Codes a formula text can name and a formula can hold.
constexpr int kLastFormulaCode = 202;
constexpr std::uint32_t kMaxEntryCount = 65535;
// A text past this length (blank-free, or after its brackets are expanded) cannot become a
// formula of 255 entries: every entry takes at most five characters. Refusing it early keeps
// '(CH2)99999999' from growing a text of gigabytes.
constexpr std::size_t kMaxFormulaTextLength = 4096;

// The symbols of the lenient parser, two-character ones first, with their codes.
struct OrganicSymbol {
    std::string_view upperSymbol;
    int code;
};
constexpr OrganicSymbol kOrganicSymbols[] = {
    {"CL", 17}, {"BR", 35}, {"C", 6}, {"H", 1}, {"N", 7}, {"O", 8}, {"P", 15}, {"S", 16}, {"F", 9}, {"I", 53},
};

std::string_view symbolOf(int code) { return atomProperties()[static_cast<std::size_t>(code)].Asym; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

enum class Outcome { Done, TooManyAtoms };

// Takes every occurrence of symbol out of text, each with the up to three digits after it as its
// count (1 when there are none), and appends them as entries. Four digits after a symbol, or more
// entries than the record holds, end the parse.
// The symbol "0" of code 177 is no atom where it continues a number that no symbol took: 'c1000'
// would otherwise lose its zeros to it and read leniently as C.
Outcome takeSymbol(std::string& text, std::string_view symbol, int code, TFormula& raw) {
    const bool digitSymbol = isDigit(symbol.front());
    for (std::size_t from = 0; !text.empty();) {
        const std::size_t at = text.find(symbol, from);
        if (at == std::string::npos) break;
        if (digitSymbol && at > 0 && isDigit(text[at - 1])) {
            from = at + 1;
            continue;
        }
        const std::size_t countAt = at + symbol.size();
        std::size_t digits = 0;
        while (countAt + digits < text.size() && isDigit(text[countAt + digits]) && digits < 4) ++digits;
        if (digits == 4 || raw.ND == kMaxFormulaEntries) return Outcome::TooManyAtoms;
        std::uint16_t count = 1;
        if (digits > 0) std::from_chars(text.data() + countAt, text.data() + countAt + digits, count);
        raw.EList[raw.ND] = static_cast<std::uint8_t>(code);
        raw.ENumber[raw.ND] = count;
        ++raw.ND;
        text.erase(at, symbol.size() + digits);
    }
    return Outcome::Done;
}

// Symbols of the organic list regardless of case; the text is upper-cased first.
Outcome parseLeniently(std::string& text, TFormula& raw) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const OrganicSymbol& organic : kOrganicSymbols)
        if (takeSymbol(text, organic.upperSymbol, organic.code, raw) == Outcome::TooManyAtoms) return Outcome::TooManyAtoms;
    return Outcome::Done;
}

// Case-sensitive symbols of codes 1..202: those of two characters first, then those of one.
Outcome parseSymbols(std::string& text, TFormula& raw) {
    // A symbol whose first character the text lacks cannot be found in it: most of the two hundred
    // symbols are passed over without a search (a formula search parses every formula of an index).
    // Taking symbols only removes characters, so the set made at the start stays a superset.
    static const std::array<std::string_view, kLastFormulaCode + 1> symbols = [] {
        std::array<std::string_view, kLastFormulaCode + 1> all{};
        for (int code = 1; code <= kLastFormulaCode; ++code) all[static_cast<std::size_t>(code)] = symbolOf(code);
        return all;
    }();
    std::array<bool, 256> present{};
    for (const char c : text) present[static_cast<unsigned char>(c)] = true;
    for (const std::size_t length : {std::size_t{2}, std::size_t{1}})
        for (int code = 1; code <= kLastFormulaCode; ++code) {
            const std::string_view symbol = symbols[static_cast<std::size_t>(code)];
            if (symbol.size() != length || !present[static_cast<unsigned char>(symbol.front())]) continue;
            if (takeSymbol(text, symbol, code, raw) == Outcome::TooManyAtoms) return Outcome::TooManyAtoms;
        }
    return Outcome::Done;
}

enum class Expansion { Done, Unbalanced, TooLong };

// Replaces each bracketed group and its multiplier by the group written that many times,
// innermost first. A ")" with nothing to close, or followed by something that is neither a digit
// nor a letter, is unbalanced; a "(" left without partner stays and fails the parse later.
Expansion expandBrackets(std::string& text) {
    for (std::size_t close = text.find(')'); close != std::string::npos; close = text.find(')')) {
        const std::size_t open = text.rfind('(', close);
        if (open == std::string::npos) return Expansion::Unbalanced;
        std::size_t end = close + 1;
        std::uint64_t multiplier = 0;
        while (end < text.size() && isDigit(text[end])) {
            // Saturates: any multiplier this large is refused below.
            multiplier =
                std::min<std::uint64_t>(multiplier * 10 + static_cast<unsigned>(text[end] - '0'), kMaxFormulaTextLength + 1);
            ++end;
        }
        if (end == close + 1) {
            multiplier = 1;
            if (end < text.size() && !isUpperLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(text[end])))))
                return Expansion::Unbalanced;
        }
        const std::string inner = text.substr(open + 1, close - open - 1);
        const std::size_t kept = text.size() - (end - open);
        if (!inner.empty() && multiplier > (kMaxFormulaTextLength - kept) / inner.size()) return Expansion::TooLong;
        std::string repeated;
        repeated.reserve(inner.size() * multiplier);
        for (std::uint64_t k = 0; k < multiplier; ++k) repeated += inner;
        text.replace(open, end - open, repeated);
    }
    return Expansion::Done;
}

// Hill order of entries that hold each code once: carbon stays first and hydrogen second after
// it; the rest by symbol, with the exchange sort every formula of the program is ordered by.
void sortBySymbol(TFormula& F) {
    std::size_t from = 0;
    if (F.ND > 0 && F.EList[0] == kCarbon) from = F.ND > 1 && F.EList[1] == kHydrogen ? 2 : 1;
    for (std::size_t i = from; i < F.ND; ++i)
        for (std::size_t j = i + 1; j < F.ND; ++j)
            if (symbolOf(F.EList[j]) < symbolOf(F.EList[i])) {
                std::swap(F.EList[i], F.EList[j]);
                std::swap(F.ENumber[i], F.ENumber[j]);
            }
}

// The count of a range query: digits only, small enough that one more still fits.
std::optional<std::int32_t> queryNumber(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value == INT32_MAX) return std::nullopt;
    return value;
}

struct QueryCount {
    std::optional<std::int32_t> exact, lower, upper;
};

// What follows a symbol in a range query: nothing (exactly one), a count ("12"), a range with
// either end open ("8-9", "6-", "-3"), or bounds (">5", "<9", ">5<9"). Anything else, such as a
// sign without digits, is no count at all.
std::optional<QueryCount> readQueryCount(std::string_view rest) {
    QueryCount count;
    if (rest.empty()) {
        count.exact = 1;
        return count;
    }
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        const std::string_view before = rest.substr(0, dash), after = rest.substr(dash + 1);
        if (!before.empty() && !(count.lower = queryNumber(before))) return std::nullopt;
        if (!after.empty() && !(count.upper = queryNumber(after))) return std::nullopt;
        if (!count.lower && !count.upper) return std::nullopt;
        return count;
    }
    if (rest.front() != '>' && rest.front() != '<') {
        if (!(count.exact = queryNumber(rest))) return std::nullopt;
        return count;
    }
    while (!rest.empty()) {
        const char sign = rest.front();
        if (sign != '>' && sign != '<') return std::nullopt;
        std::size_t digits = 1;
        while (digits < rest.size() && isDigit(rest[digits])) ++digits;
        const std::optional<std::int32_t> n = queryNumber(rest.substr(1, digits - 1));
        std::optional<std::int32_t>& bound = sign == '>' ? count.lower : count.upper;
        if (!n || bound) return std::nullopt;
        bound = sign == '>' ? *n + 1 : *n - 1;
        rest.remove_prefix(digits);
    }
    return count;
}

}  // namespace

std::string FormulaToText(const TFormula& F) {
    std::string text;
    for (std::size_t i = 0; i < F.ND; ++i) {
        text += symbolOf(F.EList[i]);
        if (F.ENumber[i] >= 2) text += std::to_string(F.ENumber[i]);
    }
    return text;
}

void WriteFormulaToStream(platform::Stream& stream, const TFormula& F) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(1 + 3 * std::size_t{F.ND});
    bytes.push_back(F.ND);
    bytes.insert(bytes.end(), F.EList.begin(), F.EList.begin() + F.ND);
    for (std::size_t i = 0; i < F.ND; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(F.ENumber[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(F.ENumber[i] >> 8));
    }
    stream.writeExact(bytes.data(), bytes.size());
}

void ReadFormulaFromStream(platform::Stream& stream, TFormula& F) {
    TFormula read;
    read.IQ = F.IQ;
    stream.readExact(&read.ND, 1);
    stream.readExact(read.EList.data(), read.ND);
    std::array<std::uint8_t, 2 * kMaxFormulaEntries> counts{};
    stream.readExact(counts.data(), 2 * std::size_t{read.ND});
    for (std::size_t i = 0; i < read.ND; ++i)
        read.ENumber[i] = static_cast<std::uint16_t>(counts[2 * i] | (counts[2 * i + 1] << 8));
    F = read;
}

TFormula FormulaFromCounts(std::span<const std::uint32_t, 256> counts) {
    TFormula F;
    const auto append = [&](int code) {
        if (counts[static_cast<std::size_t>(code)] == 0 || symbolOf(code).empty()) return;
        F.EList[F.ND] = static_cast<std::uint8_t>(code);
        F.ENumber[F.ND] = static_cast<std::uint16_t>(std::min(counts[static_cast<std::size_t>(code)], kMaxEntryCount));
        ++F.ND;
    };
    append(kCarbon);
    for (int code = 1; code <= kLastFormulaCode; ++code)
        if (code != kCarbon) append(code);
    sortBySymbol(F);
    return F;
}

void ParseFormulaText(std::string& S, TFormula& F) {
    std::erase(S, ' ');
    F.ND = 0;
    if (S.size() > kMaxFormulaTextLength) {
        S = kTooManyAtomsMessage;
        return;
    }
    const std::string blankFree = S;
    switch (expandBrackets(S)) {
        case Expansion::Done: break;
        case Expansion::Unbalanced: S = LoadResAnsiString(platform::strings::UnbalancedBrackets); return;
        case Expansion::TooLong: S = kTooManyAtomsMessage; return;
    }

    TFormula raw;
    Outcome outcome = parseSymbols(S, raw);
    if (outcome == Outcome::Done && !S.empty()) outcome = parseLeniently(S, raw);
    if (outcome == Outcome::Done && !S.empty()) {
        S = blankFree;
        raw.ND = 0;
        outcome = parseLeniently(S, raw);
    }
    if (outcome == Outcome::TooManyAtoms) S = kTooManyAtomsMessage;
    if (!S.empty()) {
        raw.IQ = F.IQ;
        F = raw;
        return;
    }

    std::array<std::uint32_t, 256> totals{};
    for (std::size_t i = 0; i < raw.ND; ++i) totals[raw.EList[i]] += raw.ENumber[i];
    // 255 entries of up to 999 each can pass the 16-bit count of one entry ('(C999)99').
    if (std::any_of(totals.begin(), totals.end(), [](std::uint32_t total) { return total > kMaxEntryCount; })) {
        S = kTooManyAtomsMessage;
        raw.IQ = F.IQ;
        F = raw;
        return;
    }
    const std::uint8_t incomplete = F.IQ;
    F = FormulaFromCounts(totals);
    F.IQ = incomplete;
}

bool ParseFormulaRangeQuery(std::string_view Text, TElementCounts& Min, TElementCounts& Max, bool Unbounded, bool& NonOrganic) {
    std::string text;
    for (const char c : Text)
        if (c != ' ' && c != '(' && c != ')') text += c;
    NonOrganic = false;
    Min.fill(0);
    Max.fill(Unbounded ? kRangeQueryUnbounded : 0);

    bool understood = true;
    for (const std::size_t length : {std::size_t{2}, std::size_t{1}})
        for (int code = 1; code <= kLastElement; ++code) {
            const std::string_view symbol = symbolOf(code);
            if (symbol.size() != length) continue;
            const std::size_t at = text.find(symbol);
            if (at == std::string::npos) continue;
            if (code != kHydrogen && code != kCarbon && code != kNitrogen && code != kOxygen) NonOrganic = true;
            std::size_t end = at + 1;
            while (end < text.size() && !isUpperLetter(text[end])) ++end;
            const std::string piece = text.substr(at, end - at);
            text.erase(at, end - at);
            const std::optional<QueryCount> count =
                piece.size() >= symbol.size() ? readQueryCount(std::string_view(piece).substr(symbol.size())) : std::nullopt;
            if (!count) {
                understood = false;
                continue;
            }
            const std::size_t slot = static_cast<std::size_t>(code - 1);
            if (count->exact) {
                Min[slot] = Max[slot] = *count->exact;
            } else {
                Min[slot] = count->lower.value_or(0);
                Max[slot] = count->upper.value_or(kRangeQueryUnbounded);
            }
        }
    return understood && text.empty();
}

int CompareFormulas(const TFormula& A, const TFormula& B) {
    const std::size_t shared = std::min(A.ND, B.ND);
    for (std::size_t i = 0; i < shared; ++i) {
        const std::string_view a = symbolOf(A.EList[i]), b = symbolOf(B.EList[i]);
        if (a != b) return a > b ? 1 : -1;
        if (A.ENumber[i] != B.ENumber[i]) return A.ENumber[i] > B.ENumber[i] ? 1 : -1;
    }
    if (A.ND != B.ND) return A.ND > B.ND ? 1 : -1;
    return 0;
}

}  // namespace core
