// The searches of the formula-index engine, search within found and the clearing of results.
//
// Every search gathers its hits aside and commits them in one step at its end, so a search that
// fails part way (a damaged structure entry, say) leaves the previous result and the stored copies
// exactly as they were.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>

#include "app/chunked_scan.h"
#include "app/fingerprint_cache.h"
#include "app/formula_index.h"
#include "app/fragment_query.h"
#include "app/fragment_search_preparation.h"
#include "app/term_dictionaries.h"
#include "core/element_tables.h"
#include "geometry/edited_molecule.h"
#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text_codec.h"

namespace app {

namespace {

constexpr std::size_t kSkeletonBlockLength = 14;  // the InChIKey's first block, which stereoisomers share

bool contains(const std::vector<std::int32_t>& sorted, std::int32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

std::vector<std::int32_t> sortedCopy(std::vector<std::int32_t> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The upper case of each Windows-1251 byte, as upperCaseUtf8 makes it of its character: every
// letter of the code page has its capital there, so a stored name is upper-cased byte by byte,
// without converting it. A byte whose capital lies outside the code page (0x98, which the code page
// leaves unassigned) is marked: a name that holds one is compared converted.
struct UpperCp1251 {
    std::array<char, 256> upper{};
    std::array<bool, 256> outside{};
};
const UpperCp1251& upperCp1251() {
    static const UpperCp1251 table = [] {
        UpperCp1251 made;
        for (int b = 0; b < 256; ++b) {
            const std::string capital = platform::upperCaseUtf8(platform::cp1251ToUtf8(std::string(1, static_cast<char>(b))));
            const std::string stored = platform::utf8ToCp1251(capital);
            if (stored.size() != 1 || platform::cp1251ToUtf8(stored) != capital) made.outside[static_cast<std::size_t>(b)] = true;
            else made.upper[static_cast<std::size_t>(b)] = stored[0];
        }
        return made;
    }();
    return table;
}

// The atom code of each symbol a formula text can name that is a capital and at most one small
// letter ([capital - 'A'][small - 'a' + 1, or 0]), the lowest code where codes share a symbol, as
// the parser takes them. Symbols the parser can never find in a text of such symbols and counts are
// passed over: those of three characters (it takes two and one), those with a character other than
// a letter or digit, digits, and a capital with a digit ("R1") whose capital alone is no symbol
// (such a text cannot hold that capital alone). Empty when some symbol has another shape, which the
// parser could find in a text of such symbols.
const std::optional<std::array<std::uint8_t, 26 * 27>>& plainSymbolCodes() {
    static const std::optional<std::array<std::uint8_t, 26 * 27>> table =
        []() -> std::optional<std::array<std::uint8_t, 26 * 27>> {
        std::array<std::uint8_t, 26 * 27> codes{};
        std::vector<char> numberedCapitals;
        constexpr int kLastFormulaCode = 202;
        const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
        const auto small = [](char c) { return c >= 'a' && c <= 'z'; };
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        for (int code = kLastFormulaCode; code >= 1; --code) {
            const std::string_view symbol = core::atomProperties()[static_cast<std::size_t>(code)].Asym;
            if (symbol.empty() || symbol.size() > 2 || (symbol.size() == 1 && digit(symbol[0]))) continue;
            if (std::any_of(symbol.begin(), symbol.end(), [&](char c) { return !capital(c) && !small(c) && !digit(c); }))
                continue;
            if (symbol.size() == 2 && capital(symbol[0]) && digit(symbol[1])) {
                numberedCapitals.push_back(symbol[0]);
                continue;
            }
            if (!capital(symbol[0]) || (symbol.size() == 2 && !small(symbol[1]))) return std::nullopt;
            codes[static_cast<std::size_t>(symbol[0] - 'A') * 27 +
                  (symbol.size() == 2 ? static_cast<std::size_t>(symbol[1] - 'a') + 1 : 0)] = static_cast<std::uint8_t>(code);
        }
        for (const char c : numberedCapitals)
            if (codes[static_cast<std::size_t>(c - 'A') * 27] != 0) return std::nullopt;
        return codes;
    }();
    return table;
}

// The (atom code, count) entries of a formula text as stored (Windows-1251), as ParseFormulaText
// gives them for its UTF-8, when the text is one as indexes write them ("C8H10N2O": symbols each
// once, counts 1 to 999 without a leading zero): read here at once, to the same entries (the parser
// takes such a text apart symbol by symbol and drops none), each handed to visit(code, count) as it
// is read. False, for the parser, for any other, some entries perhaps visited.
template <class Visit> bool plainFormulaEntries(std::string_view text, Visit visit) {
    const auto& codes = plainSymbolCodes();
    if (!codes || text.empty()) return false;
    // A hundred thousand texts a search: read through a pointer, a digit at a time.
    std::array<std::uint64_t, 4> seen{};
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    const auto digit = [&] { return at < end && static_cast<unsigned>(*at - '0') <= 9; };
    while (at < end) {
        const unsigned capital = static_cast<unsigned>(*at - 'A');
        if (capital > 25) return false;
        std::size_t index = std::size_t{capital} * 27;
        if (++at < end && static_cast<unsigned>(*at - 'a') <= 25) index += static_cast<std::size_t>(*at++ - 'a') + 1;
        const std::uint8_t code = (*codes)[index];
        const std::uint64_t bit = std::uint64_t{1} << (code & 63);
        if (code == 0 || (seen[code >> 6] & bit) != 0) return false;
        seen[code >> 6] |= bit;
        std::uint16_t count = 1;
        if (digit()) {
            if (*at == '0') return false;  // a count of 0, or a leading zero
            count = static_cast<std::uint16_t>(*at++ - '0');
            for (int more = 0; more < 2 && digit(); ++more) count = static_cast<std::uint16_t>(count * 10 + (*at++ - '0'));
            if (digit()) return false;  // four digits or more
        }
        visit(code, count);
    }
    return true;
}

// The entries of any other formula text, through the parser.
std::vector<std::pair<std::uint8_t, std::uint16_t>> parsedFormulaEntries(std::string_view text) {
    std::string parsedText = platform::cp1251ToUtf8(text);
    core::TFormula parsed;
    core::ParseFormulaText(parsedText, parsed);
    std::vector<std::pair<std::uint8_t, std::uint16_t>> entries;
    for (int k = 0; k < parsed.ND; ++k)
        entries.push_back({parsed.EList[static_cast<std::size_t>(k)], parsed.ENumber[static_cast<std::size_t>(k)]});
    return entries;
}

// Keeps the items of list that pass, in order.
template <typename Keep> void keepOnly(std::vector<std::int32_t>& list, Keep keep) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](std::int32_t item) { return !keep(item); }), list.end());
}

// The formula indexes (places in the enumerator) of the structures' formulas, each once, ascending,
// as formulaIndexOfStructure gives them: a formula's first place, none for a formula the enumerator
// lacks. One walk of the enumerator, instead of the table of every formula's place that a search
// from a fresh process would build for a few of them; the formula numbers are copied out of the
// structure rows (UrbFile::formulaNumbers) rather than faulted in where they are mapped.
std::vector<std::int32_t> formulaIndexesOf(const UrbFile& file, std::span<const std::int32_t> structures) {
    const auto formulas = static_cast<std::size_t>(file.formulaCount());
    std::vector<bool> wanted(formulas + 1, false);
    file.forEachFormulaNumberOf(structures,
                                [&](std::size_t, std::int32_t number) { wanted[static_cast<std::size_t>(number)] = true; });
    std::vector<std::int32_t> places;
    const auto& enumerator = file.formulaEnumerator();
    for (std::size_t i = 0; i < enumerator.size(); ++i) {
        const std::int32_t number = enumerator[i];
        if (number < 1 || static_cast<std::size_t>(number) > formulas || !wanted[static_cast<std::size_t>(number)]) continue;
        wanted[static_cast<std::size_t>(number)] = false;
        places.push_back(static_cast<std::int32_t>(i));
    }
    return places;
}

// The formula index of each of some structures (as formulaIndexOfStructure gives it, -1 for a
// formula the enumerator lacks), found as formulaIndexesOf finds them: for a search whose formulas
// keep the order in which its hits come.
class FormulaIndexOfStructures {
public:
    // structures: ascending, each once.
    FormulaIndexOfStructures(const UrbFile& file, std::vector<std::int32_t> structures)
        : structures_(std::move(structures)), places_(structures_.size(), -1) {
        const std::vector<std::int32_t> numbers = file.formulaNumbers(structures_);
        std::vector<std::int32_t> sortedNumbers = numbers;
        std::sort(sortedNumbers.begin(), sortedNumbers.end());
        sortedNumbers.erase(std::unique(sortedNumbers.begin(), sortedNumbers.end()), sortedNumbers.end());
        std::vector<std::int32_t> firstPlace(sortedNumbers.size(), -1);
        std::vector<bool> wanted(static_cast<std::size_t>(file.formulaCount()) + 1, false);
        for (const std::int32_t number : sortedNumbers) wanted[static_cast<std::size_t>(number)] = true;
        const auto& enumerator = file.formulaEnumerator();
        for (std::size_t i = 0; i < enumerator.size(); ++i) {
            const auto number = static_cast<std::size_t>(enumerator[i]);
            if (number >= wanted.size() || !wanted[number]) continue;
            wanted[number] = false;
            firstPlace[indexIn(sortedNumbers, enumerator[i])] = static_cast<std::int32_t>(i);
        }
        for (std::size_t k = 0; k < numbers.size(); ++k) places_[k] = firstPlace[indexIn(sortedNumbers, numbers[k])];
    }
    // structureId: one of the structures given.
    std::int32_t of(std::int32_t structureId) const { return places_[indexIn(structures_, structureId)]; }

private:
    static std::size_t indexIn(const std::vector<std::int32_t>& sorted, std::int32_t value) {
        return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
    }
    std::vector<std::int32_t> structures_, places_;
};

// Hits of a search as it walks its candidates: structure ids and formula indexes each once, in the
// order found.
class HitCollector {
public:
    HitCollector(std::size_t structures, std::size_t formulas) : seenStructure_(structures + 1), seenFormula_(formulas) {}

    void addFormula(std::int32_t formulaIndex) {
        if (formulaIndex < 0 || static_cast<std::size_t>(formulaIndex) >= seenFormula_.size()) return;
        if (seenFormula_[static_cast<std::size_t>(formulaIndex)]) return;
        seenFormula_[static_cast<std::size_t>(formulaIndex)] = true;
        formulas.push_back(formulaIndex);
    }
    void addStructure(std::int32_t structureId) {
        if (seenStructure_[static_cast<std::size_t>(structureId)]) return;
        seenStructure_[static_cast<std::size_t>(structureId)] = true;
        structures.push_back(structureId);
    }

    std::vector<std::int32_t> formulas, structures, rows;
    bool hit = false;

private:
    // Bits: memory a fresh process first touches costs a page fault every 4 KiB.
    std::vector<bool> seenStructure_, seenFormula_;
};

}  // namespace

// ---- the common frame ----

bool TFormulaUkazatel::commitSearch(Results found, bool searchInFound, bool sortFormulas) {
    if (!searchInFound) orientationQuery_.reset();
    bool result = true;
    std::optional<Results> stored;
    if (searchInFound) {
        stored = Results{fFormulaIndexList, fStructureIndexList, fRefIndexList};
        result = intersectWithStored(found, *stored);
        if (!result) found = *stored;
    }
    if (result && sortFormulas) std::sort(found.formulas.begin(), found.formulas.end());

    if (stored) {
        fFormulaIndexListStore = std::move(stored->formulas);
        fStructureIndexListStore = std::move(stored->structures);
        fRefIndexListStore = std::move(stored->rows);
    }
    fFormulaIndexList = std::move(found.formulas);
    fStructureIndexList = std::move(found.structures);
    fRefIndexList = std::move(found.rows);
    fTemporaryFormulaID = -1;
    fTemporaryStructureID = -1;
    resultCountByFormula_.clear();
    shownStructures_.reset();
    return result;
}

bool TFormulaUkazatel::intersectWithStored(Results& found, const Results& stored) const {
    auto& F = found.formulas;
    auto& S = found.structures;
    auto& R = found.rows;
    const auto& FS = stored.formulas;
    const auto& SS = stored.structures;
    const auto& RS = stored.rows;
    const auto& enumerator = file_->formulaEnumerator();
    auto numberOfIndex = [&](std::int32_t formulaIndex) { return enumerator[static_cast<std::size_t>(formulaIndex)]; };

    // Stored lists are looked up in sorted copies: the structures of a term search come in the
    // order of the term rows, and bisecting them as they stand would lose structures.
    if (!F.empty() && !FS.empty()) {
        const auto sorted = sortedCopy(FS);
        keepOnly(F, [&](std::int32_t f) { return contains(sorted, f); });
        if (F.empty()) return false;
    }
    // A formula search fills no structure list: it takes over the stored structures.
    if (S.empty() && !SS.empty()) S = SS;
    if (!S.empty() && !SS.empty()) {
        const auto sorted = sortedCopy(SS);
        keepOnly(S, [&](std::int32_t s) { return contains(sorted, s); });
        if (S.empty()) return false;
        std::sort(S.begin(), S.end());
        S.erase(std::unique(S.begin(), S.end()), S.end());
    }
    if (!R.empty() && !RS.empty()) {
        const auto sorted = sortedCopy(RS);
        keepOnly(R, [&](std::int32_t r) { return contains(sorted, r); });
        if (R.empty()) return false;
    }
    if (!S.empty()) {
        std::vector<std::int32_t> numbers;
        for (const std::int32_t f : F) numbers.push_back(numberOfIndex(f));
        std::sort(numbers.begin(), numbers.end());
        keepOnly(S, [&](std::int32_t s) { return contains(numbers, formulaNumberOf(s)); });
        if (S.empty()) return false;
        if (!R.empty()) {
            std::sort(S.begin(), S.end());
            std::vector<std::int32_t> named;
            for (const std::int32_t r : R) named.push_back(file_->termRow(r).structureId);
            std::sort(named.begin(), named.end());
            keepOnly(S, [&](std::int32_t s) { return contains(named, s); });
            if (S.empty()) return false;
        }
        if (!F.empty()) {
            std::stable_sort(F.begin(), F.end(),
                             [&](std::int32_t a, std::int32_t b) { return numberOfIndex(a) < numberOfIndex(b); });
            std::vector<std::int32_t> present;
            for (const std::int32_t s : S) present.push_back(formulaNumberOf(s));
            std::sort(present.begin(), present.end());
            keepOnly(F, [&](std::int32_t f) { return contains(present, numberOfIndex(f)); });
        }
    }
    return true;
}

void TFormulaUkazatel::clearSearchResuts() {
    orientationQuery_.reset();
    fFormulaIndexList.clear();
    fStructureIndexList.clear();
    fRefIndexList.clear();
    fTemporaryFormulaID = -1;
    fTemporaryStructureID = -1;
    resultCountByFormula_.clear();
    shownStructures_.reset();
}

void TFormulaUkazatel::setFoundStructures(std::span<const std::int32_t> structureIds, std::span<const std::int32_t> termRows) {
    for (const std::int32_t r : termRows) file_->termRow(r);  // raises for a row outside the index
    HitCollector hits(static_cast<std::size_t>(file_->structureCount()), file_->formulaEnumerator().size());
    std::vector<std::int32_t> ids(structureIds.begin(), structureIds.end());
    std::sort(ids.begin(), ids.end());
    for (const std::int32_t s : ids) {
        hits.addFormula(formulaIndexOfStructure(s));  // raises for an id outside the index
        hits.addStructure(s);
    }
    std::sort(hits.formulas.begin(), hits.formulas.end());
    orientationQuery_.reset();
    fFormulaIndexList = std::move(hits.formulas);
    fStructureIndexList = std::move(hits.structures);
    fRefIndexList.assign(termRows.begin(), termRows.end());
    fTemporaryFormulaID = -1;
    fTemporaryStructureID = -1;
    resultCountByFormula_.clear();
    shownStructures_.reset();
}

std::span<const std::int32_t> resultStructureIds(const TFormulaUkazatel& engine, std::vector<std::int32_t>& sorted) {
    const std::vector<std::int32_t>& found = engine.structureIndexList();
    if (found.empty()) return engine.structuresOfShownFormulas();
    // Most searches find their structures in order, each once; a term search finds them in the order of its rows.
    if (std::adjacent_find(found.begin(), found.end(), std::greater_equal<>()) == found.end()) return found;
    sorted = found;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

std::vector<std::int32_t> resultStructureIds(const TFormulaUkazatel& engine) {
    std::vector<std::int32_t> sorted;
    const std::span<const std::int32_t> ids = resultStructureIds(engine, sorted);
    return ids.data() == sorted.data() ? sorted : std::vector<std::int32_t>(ids.begin(), ids.end());
}

// ---- the searches ----

bool TFormulaUkazatel::formulaSearch(const core::TElementCounts& minCounts, const core::TElementCounts& maxCounts,
                                     bool searchInFound) {
    fNStrForFormula = 0;
    const auto& enumerator = file_->formulaEnumerator();
    // Elements the formula must hold: those with a lower bound above 0. A range from 0 ("O0",
    // "N0-2") admits formulas without the element, and an element not named is not restricted.
    std::vector<int> required;
    std::array<std::uint8_t, 257> isRequired{};
    for (int c = 1; c <= 256; ++c)
        if (minCounts[c - 1] > 0) {
            required.push_back(c);
            isRequired[static_cast<std::size_t>(c)] = 1;
        }

    // Texts as indexes write them are read where they lie on every search, which costs no more
    // than keeping their entries; the few others are parsed once and kept, since the tables never
    // change. They are walked in the file's order, one after another, and the places that show
    // them taken from the enumerator afterwards.
    std::vector<bool> matches(static_cast<std::size_t>(file_->formulaCount()) + 1, false);
    std::size_t matched = 0;
    file_->forEachFormulaText([&](std::size_t k, std::string_view text) {
        // A text as indexes write them names each element once: the required elements it holds are counted.
        std::size_t requiredHeld = 0;
        bool outOfRange = false;
        const auto test = [&](std::uint8_t c, std::uint16_t count) {
            if (c < 1) return;
            requiredHeld += isRequired[c];
            outOfRange |= count < minCounts[c - 1u] || count > maxCounts[c - 1u];
        };
        if (!plainFormulaEntries(text, test)) {
            outOfRange = false;
            const auto number = static_cast<std::int32_t>(k + 1);
            auto parsed = parsedFormulas_.find(number);
            if (parsed == parsedFormulas_.end()) parsed = parsedFormulas_.emplace(number, parsedFormulaEntries(text)).first;
            std::bitset<257> present;
            for (const auto& [c, count] : parsed->second) {
                if (c < 1) continue;
                present[c] = true;
                outOfRange |= count < minCounts[c - 1u] || count > maxCounts[c - 1u];
            }
            requiredHeld = static_cast<std::size_t>(
                std::count_if(required.begin(), required.end(), [&](int c) { return present[static_cast<std::size_t>(c)]; }));
        }
        matches[k + 1] = !outOfRange && requiredHeld == required.size();
        matched += matches[k + 1] ? 1 : 0;
    });
    Results found;
    found.formulas.reserve(matched);  // most formulas have one place
    for (std::size_t i = 0; i < enumerator.size(); ++i)
        if (matches[static_cast<std::size_t>(enumerator[i])]) found.formulas.push_back(static_cast<std::int32_t>(i));
    if (found.formulas.empty()) return false;
    const bool result = commitSearch(std::move(found), searchInFound, true);
    // With S empty, the structures shown are those of the formulas found: walked once here, and kept
    // for whoever asks for them next (resultStructureIds), rather than the table of every formula's
    // structures built for the count.
    if (result)
        fNStrForFormula = fStructureIndexList.empty() ? static_cast<std::int32_t>(structuresOfShownFormulas().size())
                                                      : getNStructuresForFormulaes(fFormulaIndexList);
    return result;
}

bool TFormulaUkazatel::nameSearch(std::string_view name, bool searchInFound) {
    if (name.empty()) return false;
    const std::string query = platform::upperCaseUtf8(name);
    // Hits marked as the names are walked, and listed at the end: a list grown hit by hit would be
    // copied over fresh memory at every doubling.
    std::vector<bool> found(static_cast<std::size_t>(file_->structureCount()) + 1, false);
    std::size_t hits = 0;
    const auto hit = [&](std::int32_t s) {
        found[static_cast<std::size_t>(s)] = true;
        ++hits;
    };
    // The names are compared as the file stores them, upper-cased byte by byte: a hundred thousand
    // names take milliseconds, with nothing built first. A query that the code page cannot hold
    // whole (a character outside it, a stray byte of a cut character) is compared as before, with
    // every name converted.
    const std::string storedQuery = platform::utf8ToCp1251(query);
    const UpperCp1251& upper = upperCp1251();
    const auto convertedHolds = [&](std::string_view stored) {
        return platform::upperCaseUtf8(platform::cp1251ToUtf8(stored)).find(query) != std::string::npos;
    };
    if (platform::cp1251ToUtf8(storedQuery) == query) {
        // Where a name may hold the query: at each byte whose capital is the query's first (a
        // letter in either case), found by the library's byte search.
        std::string firstForms, outsideBytes;
        for (int b = 0; b < 256; ++b) {
            const auto u = static_cast<std::size_t>(b);
            if (upper.outside[u]) outsideBytes += static_cast<char>(b);
            else if (upper.upper[u] == storedQuery[0]) firstForms += static_cast<char>(b);
        }
        // The names of each copy out of the file are searched together, as one run of bytes: each
        // form of the first letter is found by the library's byte search through the whole run,
        // rather than once in every name, and what it finds is tried against the name it lies in.
        std::vector<std::string_view> copied;  // the names of the copy, in order
        copied.reserve(2048);                  // a copy of 64 KiB holds about a thousand
        std::size_t firstOfCopy = 0;
        std::vector<char> marks;  // [name of the copy]: 1 holds the query, 2 holds a byte outside the code page
        const auto searchCopy = [&] {
            if (copied.empty()) return;
            marks.assign(copied.size(), 0);
            const char* const runEnd = copied.back().data() + copied.back().size();
            // Each name that holds a byte outside the code page is marked, and compared converted.
            const auto find = [&](char byte, auto&& found) {
                std::size_t n = 0;
                for (const char* at = copied.front().data(); at < runEnd;) {
                    at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(runEnd - at)));
                    if (at == nullptr) return;
                    while (copied[n].data() + copied[n].size() <= at) ++n;  // the name it lies in, or the next
                    at = at < copied[n].data() ? copied[n].data() : found(n, at);
                }
            };
            for (const char b : outsideBytes)
                find(b, [&](std::size_t n, const char*) {
                    marks[n] = 2;
                    return copied[n].data() + copied[n].size();
                });
            for (const char form : firstForms)
                find(form, [&](std::size_t n, const char* at) {
                    const char* const nameEnd = copied[n].data() + copied[n].size();
                    if (marks[n] != 0 || static_cast<std::size_t>(nameEnd - at) < storedQuery.size()) return nameEnd;
                    std::size_t j = 1;
                    while (j < storedQuery.size() && upper.upper[static_cast<unsigned char>(at[j])] == storedQuery[j]) ++j;
                    if (j < storedQuery.size()) return at + 1;
                    marks[n] = 1;
                    return nameEnd;
                });
            for (std::size_t n = 0; n < copied.size(); ++n) {
                if (copied[n].size() < storedQuery.size()) continue;
                if (marks[n] == 2 ? convertedHolds(copied[n]) : marks[n] == 1)
                    hit(static_cast<std::int32_t>(firstOfCopy + n + 1));
            }
            copied.clear();
        };
        file_->forEachStructureName(
            [&](std::size_t k, std::string_view stored) {
                if (copied.empty()) firstOfCopy = k;
                copied.push_back(stored);
            },
            searchCopy);
    } else {
        file_->forEachStructureName([&](std::size_t k, std::string_view stored) {
            if (convertedHolds(stored)) hit(static_cast<std::int32_t>(k + 1));
        });
    }
    if (hits == 0) return false;
    std::vector<std::int32_t> structures;
    structures.reserve(hits);
    for (std::size_t s = 1; s < found.size(); ++s)
        if (found[s]) structures.push_back(static_cast<std::int32_t>(s));
    std::vector<std::int32_t> formulas = formulaIndexesOf(*file_, structures);
    return commitSearch({std::move(formulas), std::move(structures), {}}, searchInFound, true);
}

bool TFormulaUkazatel::structureSearch(std::string_view inChIKey, bool hasStereo, bool searchInFound) {
    if (inChIKey.empty()) return false;
    // Compared as the file stores its keys; a key that the file's code page cannot hold matches none.
    const std::string storedKey = platform::utf8ToCp1251(inChIKey);
    if (platform::cp1251ToUtf8(storedKey) != inChIKey) return false;
    const std::string_view stored = storedKey;
    const std::string_view wanted = hasStereo ? stored : stored.substr(0, std::min(stored.size(), kSkeletonBlockLength));
    std::vector<std::int32_t> structures;  // ascending, as the keys are walked
    file_->structureKeys().forEachStored([&](std::size_t k, std::string_view key) {
        const bool equal = hasStereo ? key == wanted : key.substr(0, std::min(key.size(), kSkeletonBlockLength)) == wanted;
        if (equal) structures.push_back(static_cast<std::int32_t>(k + 1));
    });
    if (structures.empty()) return false;
    std::vector<std::int32_t> formulas = formulaIndexesOf(*file_, structures);
    return commitSearch({std::move(formulas), std::move(structures), {}}, searchInFound, true);
}

bool TFormulaUkazatel::subStructureSearch(core::TSimpleMolecule& sm, bool searchInFound) {
    fragmentCounts_ = {};
    if (sm.nAtoms() == 0) return false;
    // Each thread matches with a query of its own, prepared the same way from the drawn molecule.
    auto query = std::make_unique<geometry::TEditedMolecule>();
    const std::optional<geometry::ScreenWords> drawnScreens = prepareFragmentQuery(*query, sm);
    if (!drawnScreens) return false;
    const geometry::ScreenWords& queryScreens = *drawnScreens;

    const std::int32_t count = file_->structureCount();
    const UrbStructureEntries& entries = file_->structureEntries();
    const bool useFingerprints = fragmentOptions_.fingerprints;
    // Every record meets the screen test before any molecule is built. With fingerprints the screens
    // come with them, from the cache; without, they are read once from the records and kept.
    if (useFingerprints) {
        buildFingerprints(*query);
    } else if (storedScreens_.empty()) {
        std::vector<geometry::ScreenWords> screens;
        screens.reserve(static_cast<std::size_t>(count));
        for (std::int32_t s = 1; s <= count; ++s) screens.push_back(entries.readIdentifiers(s).screens);
        storedScreens_ = std::move(screens);
    }
    const geometry::PathFingerprint queryPrint = geometry::PathFingerprinter().query(*query);

    // The prefilters run here, over columns of bits or nanoseconds a structure; the candidates
    // they leave are matched on the threads.
    FragmentSearchCounts counts;
    counts.tested = count;
    std::vector<std::int32_t> candidates;
    if (useFingerprints) {
        FingerprintTable::Candidates passed = fingerprints_->candidates(queryScreens, queryPrint);
        candidates = std::move(passed.ids);
        counts.rejectedByScreens = count - static_cast<std::int64_t>(passed.passedScreens);
        counts.rejectedByFingerprints = static_cast<std::int64_t>(passed.passedScreens - candidates.size());
    } else {
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
            if (geometry::ScreensContain(storedScreens_[k], queryScreens)) candidates.push_back(static_cast<std::int32_t>(k + 1));
            else ++counts.rejectedByScreens;
        }
    }

    const ChunkedScan scan = fragmentScan(candidates.size());
    struct Worker {
        geometry::TEditedMolecule* query = nullptr;
        std::unique_ptr<geometry::TEditedMolecule> own;
        core::TSimpleMolecule drawn;  // what own is prepared from, on the worker's thread
        core::TSimpleMolecule structure;
        std::vector<std::byte> entryBytes;
    };
    std::vector<Worker> workers(std::clamp<std::size_t>(scan.chunkCount(), 1, scan.threads));
    workers[0].query = query.get();
    for (std::size_t w = 1; w < workers.size(); ++w) workers[w].drawn.MoleculeCopy(&sm);
    std::vector<std::vector<std::int32_t>> chunkHits(scan.chunkCount());
    runChunkedScan(scan, query->stopToken(),
                   [&](unsigned w, std::size_t chunk, std::size_t begin, std::size_t end, std::stop_token) {
                       Worker& worker = workers[w];
                       if (worker.query == nullptr) {
                           worker.own = std::make_unique<geometry::TEditedMolecule>();
                           // The drawing prepared on the first thread; it prepares alike on every other.
                           static_cast<void>(prepareFragmentQuery(*worker.own, worker.drawn));
                           worker.query = worker.own.get();
                       }
                       entries.readMolecules(std::span(candidates).subspan(begin, end - begin), worker.structure,
                                             worker.entryBytes, [&](std::int32_t id) {
                                                 if (worker.query->FragmentSearchInPlace(worker.structure))
                                                     chunkHits[chunk].push_back(id);
                                             });
                   });

    // The chunks hold their hits in ascending order, each once.
    std::vector<std::int32_t> structures;
    for (const auto& found : chunkHits) structures.insert(structures.end(), found.begin(), found.end());
    fragmentCounts_ = counts;
    if (structures.empty()) return false;
    std::vector<std::int32_t> formulas = formulaIndexesOf(*file_, structures);
    if (!commitSearch({std::move(formulas), std::move(structures), {}}, searchInFound, true)) return false;
    // The query that searched is still as prepared: it orients the hits as drawn.
    orientationQuery_ = std::move(query);
    return true;
}

ChunkedScan TFormulaUkazatel::fragmentScan(std::size_t structures) const {
    // A thread of its own (started, its query prepared, its memory first touched) costs about what
    // matching several hundred structures does: a search with few candidates takes fewer threads.
    constexpr std::size_t kStructuresPerThread = 1024;
    const unsigned threads =
        fragmentOptions_.threads != 0
            ? fragmentOptions_.threads
            : static_cast<unsigned>(std::clamp<std::size_t>(structures / kStructuresPerThread, 1, defaultScanThreads()));
    // Some sixteen chunks a thread: a thread that meets slow structures takes fewer chunks.
    return {.count = structures,
            .chunkSize = std::max<std::size_t>(16, structures / (std::size_t{threads} * 16)),
            .threads = threads};
}

void TFormulaUkazatel::prepareFragmentSearch() {
    if (fingerprints_ || preparation_ || indexPath_.empty()) return;
    // The structure count of the table, whose entries the thread checks: not here, on the caller's.
    const std::optional<FingerprintCacheKey> key =
        fingerprintCacheKey(indexPath_, static_cast<std::uint32_t>(file_->structureCount()));
    if (!key) return;
    try {
        preparation_ =
            std::make_unique<FragmentSearchPreparation>(*file_, fingerprintCacheFile(indexPath_), *key,
                                                        fragmentScan(static_cast<std::size_t>(file_->structureCount())).threads);
    } catch (const std::system_error&) {
        // No thread: the first search does it all.
    }
}

void TFormulaUkazatel::prepareFragmentSearchOnThisThread() const {
    if (fingerprints_ || indexPath_.empty()) return;
    FragmentSearchPreparation::prepareThisThread(*file_);
}

void TFormulaUkazatel::buildFingerprints(const geometry::TEditedMolecule& normalizer) {
    if (fingerprints_) return;
    if (preparation_) {
        FragmentSearchPreparation::Prepared prepared = preparation_->finish();
        preparation_.reset();
        if (formulaIndexOfNumber_.empty()) formulaIndexOfNumber_ = std::move(prepared.formulaPlaces);
        fingerprints_ = std::move(prepared.fingerprints);
        if (fingerprints_) return;
    }
    const UrbStructureEntries& entries = file_->structureEntries();
    std::optional<FingerprintCacheKey> key;
    if (!indexPath_.empty()) key = fingerprintCacheKey(indexPath_, static_cast<std::uint32_t>(entries.count()));
    const std::filesystem::path cacheFile = key ? fingerprintCacheFile(indexPath_) : std::filesystem::path();
    if (key) {
        std::error_code error;
        if (std::filesystem::is_regular_file(cacheFile, error)) {
            fingerprints_ = platform::absorbAnyFailure(
                // Not read whole: the search copies the few columns its query needs.
                [&] { return FingerprintTable::of(platform::MappedFile::open(cacheFile), *key); },
                [](const std::exception&) { return std::optional<FingerprintTable>(); });
            if (fingerprints_) return;
        }
    }

    std::vector<geometry::PathFingerprint> prints(static_cast<std::size_t>(entries.count()));
    std::vector<geometry::ScreenWords> screens(prints.size());
    const ChunkedScan scan = fragmentScan(prints.size());
    struct Worker {
        core::TSimpleMolecule structure;
        geometry::PathFingerprinter fingerprinter;
    };
    std::vector<Worker> workers(std::max(1u, scan.threads));
    runChunkedScan(scan, {}, [&](unsigned w, std::size_t, std::size_t begin, std::size_t end, std::stop_token) {
        Worker& worker = workers[w];
        for (std::size_t k = begin; k < end; ++k) {
            const auto id = static_cast<std::int32_t>(k + 1);
            screens[k] = entries.readIdentifiers(id).screens;
            // A record that cannot be read passes the prefilter: the search then meets its damage
            // exactly when it did without fingerprints.
            const bool read = platform::absorbAnyFailure(
                [&] {
                    entries.readMolecule(id, worker.structure);
                    normalizer.normalizeForSearch(worker.structure);
                    return true;
                },
                [](const std::exception&) { return false; });
            if (read) prints[k] = worker.fingerprinter.structure(worker.structure);
            else prints[k].fill(~std::uint64_t{0});
        }
    });
    const FingerprintCacheKey builtKey =
        key.value_or(FingerprintCacheKey{.structures = static_cast<std::uint32_t>(prints.size())});
    std::vector<std::byte> bytes = writeFingerprintCache(builtKey, prints, screens);
    if (key) {
        // A cache that cannot be written costs the next run this build, nothing more.
        platform::absorbAnyFailure(
            [&] {
                std::filesystem::create_directories(cacheFile.parent_path());
                platform::writeFileAtomically(cacheFile, bytes);
                return true;
            },
            [](const std::exception&) { return false; });
    }
    fingerprints_ = FingerprintTable::of(platform::MappedFile::holding(std::move(bytes)), builtKey);
}

bool TFormulaUkazatel::termSearch(std::span<const TTermRecord> termData, bool searchInFound) {
    const auto& terms = file_->terms();
    std::vector<char> wanted(terms.size(), 0);  // [term index]
    for (const TTermRecord& record : termData) {
        const std::string key = platform::upperCaseUtf8(record.Key);
        for (std::size_t i = 0; i < terms.size(); ++i) {
            if (terms[i].number == record.Code && platform::upperCaseUtf8(terms[i].code) == key) {
                wanted[i] = 1;
                break;
            }
        }
    }

    // The rows that hold a wanted term, with their structures, copied out of the file as they are
    // walked; the formulas of the structures afterwards, in one walk of their rows.
    std::vector<std::int32_t> rows, rowStructures;
    file_->termRows().forEachCopied([&](std::size_t k, const std::byte* bytes) {
        const UrbTermRow row = UrbTermRow::decode(bytes);
        // The rows are checked: a term index is negative (no term) or names a term of the list.
        if (row.termIndex < 0 || wanted[static_cast<std::size_t>(row.termIndex)] == 0) return;
        rows.push_back(static_cast<std::int32_t>(k + 1));
        rowStructures.push_back(row.structureId);
    });
    if (rows.empty()) return false;
    std::vector<std::int32_t> structures = rowStructures;
    std::sort(structures.begin(), structures.end());
    structures.erase(std::unique(structures.begin(), structures.end()), structures.end());
    const FormulaIndexOfStructures formulaIndexOf(*file_, std::move(structures));
    HitCollector hits(static_cast<std::size_t>(file_->structureCount()), file_->formulaEnumerator().size());
    for (const std::int32_t s : rowStructures) {
        hits.addStructure(s);
        hits.addFormula(formulaIndexOf.of(s));
    }
    hits.rows = std::move(rows);
    // Formulas stay in the order in which they were found.
    return commitSearch({std::move(hits.formulas), std::move(hits.structures), std::move(hits.rows)}, searchInFound, false);
}

}  // namespace app
