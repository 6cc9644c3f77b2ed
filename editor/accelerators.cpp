/*
 * Turns lines of the string table into accelerator rows and finds the row for a key press.
 * loadAcceleratorTable hands each line to parseAcceleratorLine, which looks up the keys with
 * valueOf and range-checks the 16-bit ones with field. A failed conversion travels up as an empty
 * optional, so a bad line yields no row rather than one with defaults. matchAccelerator then
 * searches the finished table.
 */
#include "editor/accelerators.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/string_table.h"

namespace editor {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::size_t findIgnoringCase(std::string_view line, std::string_view key) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Adding the key's length to at, instead of subtracting it from the line's, keeps the unsigned
    // bound from wrapping when the key is longer than the line.
    for (std::size_t at = 0; at + key.size() <= line.size(); ++at) {
        bool same = true;
        for (std::size_t k = 0; k < key.size() && same; ++k) same = lower(line[at + k]) == lower(key[k]);
        if (same) return at;
    }
    return std::string_view::npos;
}

// The value after key: the rest of the line, cut before its first blank and comma, as a decimal
// number rounded to an integer.
std::optional<std::int64_t> valueOf(std::string_view line, std::string_view key) {
    const std::size_t at = findIgnoringCase(line, key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = trimBlanks(line.substr(at + key.size()));
    // "624 Boron" is cut to "624"; without a blank find gives npos and substr keeps the whole
    // value.
    value = value.substr(0, value.find(' '));
    value = trimBlanks(value.substr(0, value.find(',')));
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(number))
        return std::nullopt;
    const double rounded = std::nearbyint(number);
    if (std::abs(rounded) > 1e9) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

// Key, parameter and command are 16-bit fields of the table: a value outside them does not convert.
std::optional<std::uint16_t> field(std::optional<std::int64_t> value) {
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

}  // namespace

std::optional<AcceleratorRow> parseAcceleratorLine(std::string_view line) {
    const auto v = field(valueOf(line, "V=")), a = field(valueOf(line, "A=")), m = field(valueOf(line, "M="));
    // C and S are flags and skip the range check of field: a value above 0 sets them, 0 or a
    // negative one clears them.
    const auto c = valueOf(line, "C="), s = valueOf(line, "S=");
    if (!v || !c || !s || !a || !m) return std::nullopt;
    return AcceleratorRow{*v, *c > 0, *s > 0, *a, *m};
}

std::vector<AcceleratorRow> loadAcceleratorTable() {
    std::vector<AcceleratorRow> table;
    for (int id = platform::strings::EditorAcceleratorFirst; table.size() < kMaxAccelerators; ++id) {
        const std::string_view line = platform::loadResString(id);
        if (line.empty()) break;
        if (const auto row = parseAcceleratorLine(line)) table.push_back(*row);
    }
    return table;
}

const AcceleratorRow* matchAccelerator(const std::vector<AcceleratorRow>& table, std::uint16_t virtualKey, bool shift,
                                       bool control, bool alt) {
    if (alt) return nullptr;
    // Of two rows for the same keys the earlier wins. The result points into table and holds only
    // while the vector is unchanged.
    for (const AcceleratorRow& row : table)
        if (row.virtualKey == virtualKey && row.shift == shift && row.control == control) return &row;
    return nullptr;
}

}  // namespace editor
