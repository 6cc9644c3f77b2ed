#pragma once
// The search: the filters of the query form, and the fragment test, in which every fragment of
// one kind must be found in a different participant of its side (a maximum bipartite matching).
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "reactions/participant_names.h"
#include "reactions/query_terms.h"
#include "reactions/reaction_base.h"

namespace reactions {

inline constexpr int kFragmentFields = 5;  // per kind and side on the query form

// The filter values; 0 and empty mean "not set".
struct ReactionQuery {
    int reactantCount = 0;
    int productCount = 0;
    int stageCount = 0;  // applies only when no other filter is set
    // Field texts in slot order, as typed; empty texts are no fragment.
    std::vector<std::string> reactantFormulas;
    std::vector<std::string> productFormulas;
    std::vector<std::string> reactantNames;
    std::vector<std::string> productNames;
    ChosenTermCodes terms;
};

// True when every fragment can be given a different participant whose text contains it
// (case-sensitive, byte for byte); an empty fragment occurs nowhere. No fragments: true.
bool fragmentsAssignable(const std::vector<std::string>& fragments, const std::vector<std::string>& participants);

bool MatchReactantFormulas(const ReactionRecord& record, const ReactionQuery& query);
bool MatchProductFormulas(const ReactionRecord& record, const ReactionQuery& query);
bool MatchReactantNames(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names);
bool MatchProductNames(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names);
// True when a term of the record has a code equal to one of the chosen codes.
bool MatchTerms(const ReactionRecord& record, const ChosenTermCodes& chosen);

// Every filter that is set passes.
bool passesQuery(const ReactionRecord& record, const ReactionQuery& query, NameLookup& names);

// Reads the base file again and keeps the records that pass. Raises EInOutError for a missing
// base or name file; nothing is returned then.
ReactionBase searchReactionBase(const std::filesystem::path& baseFile, const ReactionQuery& query, NameLookup& names);

// "По запросу найдено N реакций" or "По запросу ничего не найдено".
std::string searchReport(std::size_t found);

}  // namespace reactions
