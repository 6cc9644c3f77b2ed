/*
 * Decides which reactions of the base file satisfy a query. A search first strips the empty query
 * fields into Fragments, then gives readReactionBase a predicate that calls passes for a record.
 * The filters run from plain count comparisons to name lookups and stop at the first failure.
 * Formula and name filters both end in assignFragments, which hands distinct participants to the
 * fragments; the public Match functions for them reach the same helpers one filter at a time.
 */
#include "reactions/reaction_search.h"

#include <algorithm>

#include "reactions/sdr_folder.h"

namespace reactions {

namespace {

std::vector<std::string> fragmentsOf(const std::vector<std::string>& fields) {
    std::vector<std::string> fragments;
    for (const std::string& field : fields)
        if (!field.empty()) fragments.push_back(field);
    return fragments;
}

// Augmenting-path matching: each fragment takes a free participant it occurs in, or one whose
// owner can move on to another participant. A fragment that finds no augmenting path never will,
// so the first failure decides.
bool assignFragments(const std::vector<std::string>& fragments, const std::vector<std::string_view>& participants) {
    const std::size_t n = fragments.size();
    const std::size_t m = participants.size();
    if (n == 0) return true;
    // With more fragments than participants, two fragments would have to share one, so no
    // assignment can exist.
    if (n > m) return false;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A flat n by m table: fragment i against participant j lies at i * m + j. The emptiness test
    // in the loop is needed because find reports an empty text at position 0 of each participant.
    std::vector<bool> matches(n * m, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            matches[i * m + j] = !fragments[i].empty() && participants[j].find(fragments[i]) != std::string_view::npos;
    std::vector<std::size_t> owner(m, kNone);
    std::vector<bool> visited(n, false);
    // Recursion depth is bounded by the fragment count: each call marks a new fragment visited.
    const auto assign = [&](const auto& self, std::size_t fragment) -> bool {
        visited[fragment] = true;
        // Take "C" and "C6" against "C6H6" and "CH4". "C" first gets C6H6. "C6" occurs only there,
        // so it asks "C" to move; "C" skips C6H6, whose owner is itself and already visited, and
        // takes CH4. C6H6 then passes to "C6".
        for (std::size_t j = 0; j < m; ++j) {
            if (!matches[fragment * m + j]) continue;
            // An owner already visited in this attempt is either on the current path or has failed
            // to move, so asking it again could only loop. kNone must be ruled out first, as it is
            // no valid index into visited.
            if (owner[j] != kNone && visited[owner[j]]) continue;
            if (owner[j] == kNone || self(self, owner[j])) {
                owner[j] = fragment;
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        // The marks belong to one attempt. owner carries over, so earlier fragments stay placed,
        // though possibly with another participant.
        std::fill(visited.begin(), visited.end(), false);
        if (!assign(assign, i)) return false;
    }
    return true;
}

template <typename Entries> bool formulasMatch(const std::vector<std::string>& fragments, const Entries& entries) {
    if (fragments.empty()) return true;
    std::vector<std::string_view> formulas;
    formulas.reserve(entries.size());
    for (const auto& entry : entries) formulas.emplace_back(entry.formula);
    return assignFragments(fragments, formulas);
}

template <typename Entries> bool namesMatch(const std::vector<std::string>& fragments, const ReactionRecord& record,
                                            const Entries& entries, NameLookup& names) {
    // Returning early keeps the name lookups, one for each entry, out of searches that set no name
    // filter.
    if (fragments.empty()) return true;
    const std::string folder = textFolderOf(record.sourceFileName);
    std::vector<std::string> found;
    found.reserve(entries.size());
    for (const auto& entry : entries)
        found.push_back(names.participantName(folder, entry.nameLine, entry.glossaryCode, entry.glossaryFlag));
    return assignFragments(fragments, std::vector<std::string_view>(found.begin(), found.end()));
}

// The query with its empty fields dropped, once per search.
struct Fragments {
    explicit Fragments(const ReactionQuery& query)
        : reactantFormulas(fragmentsOf(query.reactantFormulas)),
          productFormulas(fragmentsOf(query.productFormulas)),
          reactantNames(fragmentsOf(query.reactantNames)),
          productNames(fragmentsOf(query.productNames)) {}
    bool any() const {
        return !reactantFormulas.empty() || !productFormulas.empty() || !reactantNames.empty() || !productNames.empty();
    }
    std::vector<std::string> reactantFormulas, productFormulas, reactantNames, productNames;
};

bool passes(const ReactionRecord& record, const ReactionQuery& query, const Fragments& fragments, NameLookup& names) {
    if (query.reactantCount != 0 && record.reactantCount() != query.reactantCount) return false;
    if (query.productCount != 0 && record.productCount() != query.productCount) return false;
    if (!formulasMatch(fragments.reactantFormulas, record.reactants)) return false;
    if (!formulasMatch(fragments.productFormulas, record.products)) return false;
    if (!namesMatch(fragments.reactantNames, record, record.reactants, names)) return false;
    if (!namesMatch(fragments.productNames, record, record.products, names)) return false;
    // MatchTerms finds nothing when no code is chosen, so without the emptiness test an unset term
    // filter would reject the record.
    if (!query.terms.empty() && !MatchTerms(record, query.terms)) return false;
    // The stage count is a filter of its own: ignored when anything else is chosen.
    const bool otherFilter = query.reactantCount != 0 || query.productCount != 0 || fragments.any() || !query.terms.empty();
    // With a stage count of 3 alone, a 2-stage record fails. With 3 and a product count of 1, the
    // same record passes if it has one product.
    if (query.stageCount != 0 && !otherFilter && record.stageCount != query.stageCount) return false;
    return true;
}

}  // namespace

// Empty texts are not dropped here, unlike in the query filters: a list holding one empty text
// gives false, an empty list gives true.
bool fragmentsAssignable(const std::vector<std::string>& fragments, const std::vector<std::string>& participants) {
    return assignFragments(fragments, std::vector<std::string_view>(participants.begin(), participants.end()));
}

bool MatchReactantFormulas(const ReactionRecord& record, const ReactionQuery& query) {
    return formulasMatch(fragmentsOf(query.reactantFormulas), record.reactants);
}

bool MatchProductFormulas(const ReactionRecord& record, const ReactionQuery& query) {
    return formulasMatch(fragmentsOf(query.productFormulas), record.products);
}

bool MatchReactantNames(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names) {
    return namesMatch(fragmentsOf(query.reactantNames), record, record.reactants, names);
}

bool MatchProductNames(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names) {
    return namesMatch(fragmentsOf(query.productNames), record, record.products, names);
}

bool MatchTerms(const ReactionRecord& record, const ChosenTermCodes& chosen) {
    // One shared code is enough: the chosen codes are alternatives, unlike fragments, which must
    // all be placed.
    for (const TermEntry& term : record.terms)
        if (std::find(chosen.codes.begin(), chosen.codes.end(), term.code) != chosen.codes.end()) return true;
    return false;
}

bool passesQuery(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names) {
    return passes(record, query, Fragments(query), names);
}

ReactionBase searchReactionBase(const std::filesystem::path& baseFile, const ReactionQuery& query, NameLookup& names) {
    const Fragments fragments(query);
    return readReactionBase(baseFile, [&](const ReactionRecord& record) { return passes(record, query, fragments, names); });
}

std::string searchReport(std::size_t found) {
    if (found == 0) return "По запросу ничего не найдено";
    return "По запросу найдено " + std::to_string(found) + " реакций";
}

}  // namespace reactions
