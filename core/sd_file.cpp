#include "core/sd_file.h"

namespace core {

void skipToNextSDRecord(TextReader& in) {
    std::string line;
    while (in.readLine(line))
        if (line.compare(0, 4, "$$$$") == 0) return;
}

bool onlyBlankTextLeft(TextReader& in) {
    const std::string_view ahead = in.lookAhead();
    // A look-ahead filled to its bound may hide a record behind the blanks.
    if (ahead.size() >= in.lookAheadLimit()) return false;
    return ahead.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace core
