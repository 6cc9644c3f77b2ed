/*
 * Fills argument texts into message patterns and builds the text a ParseError carries, which names
 * the source and the line or byte.
 */
#include "platform/errors.h"

namespace platform {

// Places beyond the last argument vanish from the output, and surplus arguments are ignored.
// Inserted text is not scanned again, so a % inside an argument stays as it is.
std::string formatMessage(std::string_view pattern, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char kind = pattern[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if (kind == 'd' || kind == 's' || kind == 'x' || kind == 'u') {
            if (next != args.end()) out += *next++;
            ++i;
        } else {
            // Only the % is copied here; the next pass copies the character after it.
            out += c;
        }
    }
    return out;
}

namespace {
std::string describe(const std::string& source, ParseError::Unit unit, std::uint64_t at, const std::string& message) {
    std::string where = unit == ParseError::Unit::Line ? "line " : "byte ";
    return source + ", " + where + std::to_string(at) + ": " + message;
}
}  // namespace

ParseError::ParseError(const std::string& source, Unit unit, std::uint64_t at, const std::string& message)
    : EInOutError(describe(source, unit, at, message)), unit(unit), at(at) {}

}  // namespace platform
