/*
 * Converts numbers to and from text with std::from_chars and std::to_chars, which ignore the
 * locale, and cuts lines into columns or words. The parsers return nothing unless the whole text
 * is a number. field and decimalField refuse a value too wide for its columns, while wordField
 * lets it grow.
 */
#include "core/text_fields.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

namespace core {

std::optional<long> parseInteger(std::string_view text) {
    // std::from_chars takes a minus but no plus, so one plus is removed here; a second, as in
    // "++5", is refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12a" reads as 12 without an error but stops early, and a number too
    // large for long sets the error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> fixedDecimals(double value, int decimals, ZeroSign zeroSign) {
    assert(decimals >= 0 && decimals <= 20);
    if (!std::isfinite(value)) return std::nullopt;
    char buffer[400];  // the widest double in fixed notation, with 20 decimals, fits
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    assert(error == std::errc());
    std::string text(buffer, end);
    // With two decimals -0.004 comes out as "-0.00", made up of nothing but '-', '0' and '.', and
    // loses its sign; "-0.01" keeps it.
    if (zeroSign == ZeroSign::Dropped && text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string field(long long value, std::size_t width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    // This test must precede the subtraction below, which is unsigned and would wrap.
    if (text.size() > width)
        throw Refusal("the value " + std::string(text) + " does not fit a field of " + std::to_string(width) + " columns");
    return std::string(width - text.size(), ' ') + std::string(text);
}

std::string wordField(long long value, std::size_t width) {
    const std::string text = std::to_string(value);
    // 123 in a width of 3 becomes " 123", four characters long.
    return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

std::string decimalField(double value, std::size_t width, int decimals) {
    const std::optional<std::string> written = fixedDecimals(value, decimals);
    if (!written) throw Refusal("a coordinate is not a finite number");
    if (written->size() > width)
        throw Refusal("the number " + *written + " does not fit a field of " + std::to_string(width) + " columns");
    return std::string(width - written->size(), ' ') + *written;
}

std::string columns(std::string_view line, std::size_t from, std::size_t to) {
    // substr throws when it starts past the end, so that case returns early. An end past the line
    // is merely cut: columns 3 to 5 of "abcd" give "cd".
    if (from < 1 || from > line.size() || to < from) return {};
    return std::string(line.substr(from - 1, to - from + 1));
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Blanks at the end of the text leave i at start, and no empty word is added.
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// substr stops at the end of text, so a text shorter than prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

long clampTo(long value, long lo, long hi) { return std::clamp(value, lo, hi); }

}  // namespace core
