#pragma once
// Fields of the text files the model reads (molfiles, SD files, JCAMP-CS blocks): numbers in the C
// locale whatever the user's, and the column and word helpers their readers share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// An optional sign, the digits, nothing left over.
std::optional<long> parseInteger(std::string_view text);
// Decimal with optional sign and exponent; infinities and NaN are not numbers here.
std::optional<double> parseDecimal(std::string_view text);
// Columns from..to (1-based, inclusive) of a line; shorter or empty where the line ends.
std::string columns(std::string_view line, std::size_t from, std::size_t to);
std::string upperAscii(std::string_view text);
// Blank-separated words.
std::vector<std::string> words(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix);
// The value held to lo..hi: numbers that do not fit a field are clamped, never wrapped.
long clampTo(long value, long lo, long hi);

}  // namespace core
