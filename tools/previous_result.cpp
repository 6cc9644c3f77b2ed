/*
 * Sorts the lines of a text into ids and rows, keeping their order and duplicates; the first line
 * that does not parse ends the reading with an exception.
 */
#include "tools/previous_result.h"

#include <charconv>
#include <string_view>

#include "platform/errors.h"

namespace tools {

namespace {
// The whole text must be digits: "12x" stops short of its end, "0" and "-3" fall below 1, and a
// number too large for 32 bits sets error.
std::int32_t readId(std::string_view text, const std::string& source, std::uint64_t line) {
    std::int32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || id < 1)
        throw platform::ParseError(source, platform::ParseError::Unit::Line, line, "not a structure id");
    return id;
}
}  // namespace

PreviousResult readPreviousResult(std::istream& in, const std::string& source) {
    PreviousResult previous;
    std::string line;
    constexpr std::string_view kRow = "row ";
    // The count advances on skipped blank lines too, so errors name the real line.
    for (std::uint64_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t");
        std::string_view text = std::string_view(line).substr(first, last - first + 1);
        if (text.starts_with(kRow)) previous.rows.push_back(readId(text.substr(kRow.size()), source, number));
        else previous.ids.push_back(readId(text, source, number));
    }
    return previous;
}

}  // namespace tools
