#pragma once
// Fields of the text files the model reads and writes (molfiles, SD files, JCAMP-CS blocks, settings):
// numbers in the C locale whatever the user's, and the column and word helpers their readers share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// An optional sign, the digits, nothing left over.
std::optional<long> parseInteger(std::string_view text);
// Decimal with optional sign and exponent; infinities and NaN are not numbers here.
std::optional<double> parseDecimal(std::string_view text);

// Whether a value that rounds to zero keeps its minus sign ("-0.00") or is written as zero.
enum class ZeroSign : std::uint8_t { Dropped, Kept };
// The value with `decimals` digits after a point (0..20), whatever the locale. Nothing for NaN and
// the infinities, which parseDecimal refuses: each writer refuses them or writes its file's "no value".
std::optional<std::string> fixedDecimals(double value, int decimals, ZeroSign zeroSign = ZeroSign::Dropped);

// A record, or a value of one, that its file format cannot hold: the writer refuses the record
// whole, and the message says what did not fit.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// value right-aligned in width columns. A value that needs more columns is refused, never widened:
// a wider field would move every field after it, and a reader of columns would read other values.
std::string field(long long value, std::size_t width);
// value right-aligned in width columns, for a record whose fields are read as blank-separated words:
// a value that needs the whole width or more is written whole after one blank, so that it never runs
// into the field before it.
std::string wordField(long long value, std::size_t width);
// Fixed point with `decimals` digits after the point, right-aligned in width columns, whatever the
// locale; a value that is not finite or needs more columns is refused.
std::string decimalField(double value, std::size_t width, int decimals);

// Columns from..to (1-based, inclusive) of a line; shorter or empty where the line ends.
std::string columns(std::string_view line, std::size_t from, std::size_t to);
std::string upperAscii(std::string_view text);
// Blank-separated words.
std::vector<std::string> words(std::string_view text);
bool startsWith(std::string_view text, std::string_view prefix);
// The value held to lo..hi: numbers that do not fit a field are clamped, never wrapped.
long clampTo(long value, long lo, long hi);

}  // namespace core
