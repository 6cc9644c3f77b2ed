#pragma once
// The previous result urb-query searches within (its --within file): structure ids, one a line,
// and the term rows of a term search as "row N"; blank lines are skipped.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace tools {

struct PreviousResult {
    std::vector<std::int32_t> ids, rows;
};

// Raises ParseError naming the line of source that is not an id (a positive decimal number).
PreviousResult readPreviousResult(std::istream& in, const std::string& source);

}  // namespace tools
