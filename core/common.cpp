/*
 * Converts text to numbers and dates, moves short strings and string lists through binary streams,
 * wraps output lines, and does small file, geometry and table jobs. The private parsers at the top
 * accept a text only when all of it converts; each public caller then decides what a failure
 * yields, such as zero, a missing-value marker or an untouched variable. Wrapping and table
 * sorting likewise keep their real work in private helpers behind thin public functions. Nothing
 * is remembered here between calls: the read-ahead buffer and the molfile memo belong to the
 * caller, who has to pass the same one for as long as the same file is being read.
 */
#include "core/common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "core/quick_sort.h"
#include "platform/byte_reader.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/string_table.h"
#include "platform/text_codec.h"

namespace core {

namespace {

constexpr std::size_t kMessageCharacters = 254;
constexpr std::size_t kLineWidth = 80;
constexpr int kMaxSniffedMLines = 51;
constexpr std::size_t kSniffNearEnd = 1000;

// Plain comparisons keep the test free of the locale, and the bytes of multi-byte UTF-8
// characters, which may be negative as char, simply fail it.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return upperAscii(c); });
    return out;
}

// A whole text as a decimal number with a point: optional sign, digits with an optional fraction and
// exponent. No locale, no "inf" or "nan".
std::optional<double> parseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // After the sign only a digit or a point may follow. This refuses "+-5", since from_chars
    // would take the minus itself, and also the words "inf" and "nan" that from_chars understands.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.')) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests matter: the error code catches a lone "." and values out of range such as
    // "1e999", the end pointer catches leftovers as in "1.5x".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// from_chars reads a minus but no plus, so one leading plus is taken off by hand; "+5" gives 5,
// while "+-5" and "++5" are refused.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty() || text.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The three numbers of "a:b:c", each trimmed of blanks; none when a colon is missing or a part is
// no integer.
struct Triple {
    std::int64_t first, second, third;
};
std::optional<Triple> splitColonTriple(std::string_view text) {
    const std::size_t colon1 = text.find(':');
    if (colon1 == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(colon1 + 1);
    const std::size_t colon2 = rest.find(':');
    if (colon2 == std::string_view::npos) return std::nullopt;
    // The third part keeps everything after the second colon, so "1:2:3:4" leaves "3:4" there,
    // which is no integer, and the whole text is refused.
    std::string parts[3] = {std::string(text.substr(0, colon1)), std::string(rest.substr(0, colon2)),
                            std::string(rest.substr(colon2 + 1))};
    std::int64_t numbers[3];
    for (int i = 0; i < 3; ++i) {
        TrimBlanks(parts[i]);
        const auto number = parseInteger(parts[i]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return Triple{numbers[0], numbers[1], numbers[2]};
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last in its year, where it shifts no other month.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are moved down by 399 first to land in the
    // right 400-year era; yearOfEra then stays within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
    // April, 61 for May.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days. For 1 January 1970 the year is 1969, era 4, year of era 369, day of
    // year 306 and day of era 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + dayOfEra - 719468;
}

constexpr std::int64_t kDaysFrom1899To1970 = 25569;

bool isBreakCharacter(char c) { return c == ' ' || c == ',' || c == '-' || c == '.'; }

// Writes one piece that holds no CR LF, cutting off a line at a time until the rest fits; an empty
// piece writes no line at all.
void writeWrappedPiece(TextWriter& file, std::string_view piece) {
    while (!piece.empty()) {
        if (platform::utf8Length(piece) <= kLineWidth) {
            file.writeLine(piece);
            return;
        }
        // The width is counted in characters but the cut in bytes: 80 two-byte letters make a
        // limit of 160. The piece is longer than 80 characters here, so the limit is above zero
        // and every round shortens it.
        const std::size_t limit = platform::utf8Prefix(piece, kLineWidth).size();
        const int found = FindBreakPosition(piece, static_cast<int>(limit));
        // The 1-based position of the break character is also the number of bytes up to and
        // including it, so that character stays at the end of the written line. Break characters
        // are ASCII, so the cut cannot split a UTF-8 sequence.
        const std::size_t cut = found > 0 ? static_cast<std::size_t>(found) : limit;
        file.writeLine(piece.substr(0, cut));
        piece.remove_prefix(cut);
    }
}

// Sorts whole rows in place by one key column. All columns are checked for length before the first
// swap, so a table that is refused has not been partly reordered.
template <typename T>
void sortColumnTable(std::span<const std::span<T>> columns, int rowCount, int keyColumn, bool ascending, T missing) {
    if (columns.empty() || keyColumn < 0 || static_cast<std::size_t>(keyColumn) >= columns.size() || rowCount < 2) return;
    for (const std::span<T>& column : columns)
        if (column.size() < static_cast<std::size_t>(rowCount)) return;
    const std::span<T> key = columns[static_cast<std::size_t>(keyColumn)];
    detail::hoareQuickSort(
        0, rowCount - 1, [&](std::int64_t row) { return key[static_cast<std::size_t>(row)]; },
        [&](std::int64_t row, T pivot) {
            const T value = key[static_cast<std::size_t>(row)];
            // The marker needs its own test because it is not the smallest value of either type:
            // -2147483648 and floats below -1234567808 would otherwise sort before it. Two missing
            // keys compare equal.
            const bool valueMissing = value == missing, pivotMissing = pivot == missing;
            int order;
            if (valueMissing || pivotMissing) order = valueMissing == pivotMissing ? 0 : valueMissing ? -1 : 1;
            else order = value < pivot ? -1 : value > pivot ? 1 : 0;
            // Negating the order reverses the missing rows along with the rest, which is what puts
            // them last in a descending sort.
            return ascending ? order : -order;
        },
        [&](std::int64_t a, std::int64_t b) {
            for (const std::span<T>& column : columns)
                std::swap(column[static_cast<std::size_t>(a)], column[static_cast<std::size_t>(b)]);
        });
}

}  // namespace

std::string LoadResAnsiString(int id) {
    return platform::absorbAnyFailure(
        [&] { return std::string(platform::utf8Prefix(platform::loadResString(id), kMessageCharacters)); },
        [](const std::exception&) { return std::string(); });
}

void TrimBlanks(std::string& text) {
    // Both loops stop while one character is left, so a text of blanks shrinks to a single blank,
    // which the last line clears. An empty text passes through untouched.
    std::size_t lead = 0;
    while (text.size() - lead > 1 && text[lead] == ' ') ++lead;
    text.erase(0, lead);
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    if (text == " ") text.clear();
}

void TrimOrZero(std::string& text) {
    TrimBlanks(text);
    if (text.empty()) text = "0";
}

int WriteShortStringToStream(platform::Stream& stream, std::string_view text) {
    // Conversion comes before the cut, so the limit counts Windows-1251 bytes, one per character:
    // 300 Cyrillic letters are 600 bytes of UTF-8, become 300 bytes, and 255 are stored with a
    // return value of 256.
    const std::string bytes = platform::utf8ToCp1251(text);
    const std::size_t n = std::min<std::size_t>(bytes.size(), 255);
    std::string record(1, static_cast<char>(n));
    record.append(bytes, 0, n);
    if (stream.write(record.data(), record.size()) != record.size()) return -1;
    return static_cast<int>(n + 1);
}

int ReadShortStringFromStream(platform::Stream& stream, std::string& text) {
    unsigned char n = 0;
    if (stream.read(&n, 1) != 1) return -1;
    std::string bytes(n, '\0');
    if (stream.read(bytes.data(), n) != n) return -1;
    // The text is assigned only after both reads succeeded; on a short read the stream has still
    // moved past whatever was read.
    text = platform::cp1251ToUtf8(bytes);
    return n + 1;
}

int SaveStringListToStream(platform::Stream& stream, const TStringList* list) {
    const int count = list != nullptr ? list->Count() : 0;
    for (int i = 0; i < count; ++i)
        if (list->object(i) != nullptr)
            throw platform::EInOutError("String list item " + std::to_string(i) + " holds an object, which has no stream form");
    // The list is assembled in memory and handed to the stream in one write. One item with number
    // 7 and text "ab" takes 11 bytes: 4 for the count, 4 for the number, 1 for the length and 2
    // for the text.
    platform::MemoryStream bytes;
    platform::ByteWriter out(bytes);
    out.i32(count);
    for (int i = 0; i < count; ++i) {
        out.i32(list->number(i));
        WriteShortStringToStream(bytes, list->Strings(i));
    }
    stream.writeExact(bytes.data().data(), bytes.data().size());
    return 0;
}

int LoadStringListFromStream(platform::Stream& stream, TStringList* list) {
    platform::ByteReader in(stream, "string list stream");
    const std::int32_t count = in.i32();
    // Items gather in a local list that is swapped in after the last one is read, so an exception
    // on the way cannot leave the caller with half a list.
    TStringList loaded;
    // An item takes at least its number and its length byte.
    if (count > 0) in.count(count, 5);
    std::string text;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t number = in.i32();
        if (ReadShortStringFromStream(stream, text) < 0) in.fail("text of item " + std::to_string(i) + " cut short");
        loaded.Add(text, number);
    }
    if (list != nullptr) list->swap(loaded);
    return 0;
}

void FreeListObjects(TStringList& list) { list.Clear(); }

std::size_t BufferedBlockRead(platform::Stream& file, void* destination, std::size_t count, TReadAheadBuffer& buffer) {
    constexpr std::size_t kSize = TReadAheadBuffer::kSize;
    // The state is the caller's: hold it to what the buffer can mean before trusting it.
    buffer.data.resize(kSize);
    buffer.length = std::min(buffer.length, kSize);
    // A position outside the valid range is set just past the end, which means no unread bytes, so
    // the next request reads from the file.
    if (buffer.position < 1 || buffer.position > buffer.length + 1) buffer.position = buffer.length + 1;

    // Moves the unread tail to the front and reads the file into the rest; returns the bytes read.
    const auto refill = [&]() {
        const std::size_t keep = buffer.unread();
        std::byte* const data = buffer.data.data();
        // The old and new place of the tail can overlap, hence memmove rather than memcpy.
        if (keep > 0) std::memmove(data, data + buffer.position - 1, keep);
        const std::size_t got = file.read(data + keep, kSize - keep);
        buffer.position = 1;
        buffer.length = keep + got;
        return got;
    };

    // At position 50001 of a full buffer the 15500 unread bytes move to the front and up to 50000
    // new ones are read behind them. A buffer that is not full is left to the loop below.
    if (buffer.length == 0 || (buffer.length == kSize && buffer.position > TReadAheadBuffer::kRefillAfter)) refill();
    auto* out = static_cast<std::byte*>(destination);
    std::size_t delivered = 0;
    for (;;) {
        const std::size_t take = std::min(buffer.unread(), count - delivered);
        if (take > 0) {
            std::memcpy(out + delivered, buffer.data.data() + buffer.position - 1, take);
            buffer.position += take;
            delivered += take;
        }
        // The finished request is tested first, so it causes no further read. Otherwise the buffer
        // has been emptied and refill can use all of it: 100000 bytes from a fresh buffer come as
        // 65500 and then 34500, if the file's reads fill the buffer.
        if (delivered == count || refill() == 0) return delivered;
    }
}

bool ReadKeywordNumber(std::string_view text, std::string_view keyword, double& value) {
    if (keyword.empty()) return true;
    const std::string upperText = upperAscii(text), upperKeyword = upperAscii(keyword);
    std::size_t at = upperText.find(upperKeyword);
    const auto startsAWord = [&](std::size_t p) {
        if (p == 0) return true;
        const char before = upperText[p - 1];
        return before == ' ' || before == ',' || before == ';' || before == '\t';
    };
    while (at != std::string::npos && !startsAWord(at)) at = upperText.find(upperKeyword, at + 1);
    if (at == std::string::npos) return true;

    std::string rest = upperText.substr(at + upperKeyword.size());
    // Blanks must go before the cut at the first blank, or "X= 5" would yield an empty text. For
    // "X= 5, Y=2" the rest becomes "5, Y=2", then "5,", then "5".
    TrimBlanks(rest);
    rest = rest.substr(0, rest.find(' '));
    rest = rest.substr(0, rest.find(','));
    TrimBlanks(rest);
    const auto number = parseDecimal(rest);
    if (!number) return false;
    value = *number;
    return true;
}

void SplitLeadingNumber(std::string& text, double& value, bool leave) {
    value = 0;
    if (text.empty() || leave) return;
    std::size_t lead = 0;
    while (text.size() - lead > 1 && text[lead] == ' ') ++lead;
    text.erase(0, lead);
    if (text == " ") {
        text.clear();
        return;
    }
    const auto digitAt = [&](std::size_t i) { return i < text.size() && isDigit(text[i]); };
    const auto signAt = [&](std::size_t i) { return i < text.size() && (text[i] == '+' || text[i] == '-'); };
    // Length grows to the end of the accepted run. In "1e+5x" the letter e counts because a sign
    // and a digit follow, the plus because it follows e, and x stops the scan, so value is 100000
    // and "x" remains.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        bool accepted;
        if (isDigit(c) || c == '.') accepted = true;
        else if (c == '+' || c == '-') accepted = i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E';
        else if (c == 'e' || c == 'E')
            // An exponent only where digits follow it ("12Ethyl" is 12 and a name).
            accepted = digitAt(i + 1) || (signAt(i + 1) && digitAt(i + 2));
        else accepted = false;
        if (!accepted) break;
        length = i + 1;
    }
    if (length == 0) return;
    // The run is removed even when it does not convert: "1.2.3 x" gives 0 and leaves " x".
    value = parseDecimal(std::string_view(text).substr(0, length)).value_or(0.0);
    text.erase(0, length);
}

float ReadNumberAt(std::string_view text, int start) {
    if (start < 1 || static_cast<std::size_t>(start) > text.size()) return 0;
    const std::string_view from = text.substr(static_cast<std::size_t>(start - 1));
    // The run is taken by character set alone, so "12Ethyl" yields "12E", which does not convert
    // and gives 0, unlike in SplitLeadingNumber. A blank at the start position also gives 0, as
    // blanks are not skipped.
    const std::size_t end = from.find_first_not_of("0123456789+-.Ee");
    const auto number = parseDecimal(from.substr(0, end));
    // The range check comes before the cast, because converting a double beyond the float range is
    // undefined.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) return 0;
    return static_cast<float>(*number);
}

TDateTime ParseDateText(std::string_view text) {
    const auto parts = splitColonTriple(text);
    // The failure value is the float marker widened to double, so callers have to compare with
    // MissingSingle; MissingDouble is a different number.
    if (!parts) return MissingSingle;
    const auto [year, month, day] = *parts;
    // Numbers out of the 16-bit range are no date (they are not wrapped into one).
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return MissingSingle;
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int monthLength = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (day > monthLength) return MissingSingle;
    // For "2000:1:1" this is 10957 + 25569 = 36526.
    return static_cast<TDateTime>(daysFromCivil(year, month, day) + kDaysFrom1899To1970);
}

TDateTime ParseTimeText(std::string_view text) {
    const auto parts = splitColonTriple(text);
    if (!parts) return MissingSingle;
    const auto [hour, minute, second] = *parts;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw platform::EConvertError("Invalid argument to time encode");
    // The floating divisor keeps the fraction: "12:0:0" is 43200 / 86400.0 = 0.5.
    return static_cast<TDateTime>(hour * 3600 + minute * 60 + second) / 86400.0;
}

std::string CleanSDFieldValue(std::string_view text) {
    std::string out(text.substr(0, text.find("$$")));
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

void WriteWrappedLines(TextWriter& file, std::string_view text) {
    for (;;) {
        const std::size_t end = text.find("\r\n");
        if (end == std::string_view::npos) {
            // The text after the last CR LF is written untrimmed, unlike the pieces before it. A
            // text that ends in CR LF leaves nothing here, so no extra line appears; a lone LF
            // does not count as a line end.
            writeWrappedPiece(file, text);
            return;
        }
        std::string piece(text.substr(0, end));
        TrimBlanks(piece);
        writeWrappedPiece(file, piece);
        text.remove_prefix(end + 2);
    }
}

int FindBreakPosition(std::string_view text, int start) {
    if (start < 0) return 0;
    if (text.size() <= static_cast<std::size_t>(start)) return start;
    // Position i is 1-based, so it looks at index i - 1: in "ab cd" with start 4 the search passes
    // "c" and returns 3, the blank.
    for (int i = start; i >= 1; --i)
        if (isBreakCharacter(text[static_cast<std::size_t>(i - 1)])) return i;
    return 0;
}

// The reader stands at the start of a line, so its first look-ahead byte starts one: a record whose
// property block is just its "M  END" line is seen as having one.
bool SniffMolfileText(TextReader& file, int& kind) {
    const std::string_view ahead = file.lookAhead();
    bool answer = false;
    int mLines = 0;
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        const char c = ahead[i];
        // Either character ends the scan wherever it stands, also in the middle of a line.
        if (c == '>' || c == '$') break;
        const bool lineStart = i == 0 || ahead[i - 1] == '\n' || ahead[i - 1] == '\r';
        if (!lineStart || upperAscii(c) != 'M') continue;
        // An M line too close to the end of the look-ahead to be read counts as a match. Each
        // later M line overwrites the answer, so the last one examined decides: "M  CHG" gives
        // false, a following "M  END" true.
        answer = true;
        if (i + 5 < ahead.size())
            answer = upperAscii(ahead[i + 3]) == 'E' && upperAscii(ahead[i + 4]) == 'N' && upperAscii(ahead[i + 5]) == 'D';
        if (++mLines >= kMaxSniffedMLines) break;
    }
    if (kind == 0) kind = answer ? 2 : 1;
    // Near the end of what can be seen, a file whose records have "M  END" lines is given the benefit.
    if (!answer && kind == 2 && ahead.size() < kSniffNearEnd) answer = true;
    return answer;
}

std::string StripFileExtension(std::string_view fileName) {
    if (fileName.empty()) return {};
    std::size_t i = fileName.size() - 1;
    while (i > 0 && fileName[i] != '.' && fileName[i] != '/' && fileName[i] != '\\') --i;
    // The scan also stops at a folder separator or at index 0, so "a.b/c" is returned whole, while
    // ".bak" gives an empty name.
    if (fileName[i] == '.') return std::string(fileName.substr(0, i));
    return std::string(fileName);
}

std::string ExtractFileExtNoDot(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t separator = fileName.find_last_of("/\\:");
    // A point before the last separator belongs to a folder: "v1.2/readme" has no extension, and
    // "a.tar.gz" has "gz".
    if (dot == std::string_view::npos || (separator != std::string_view::npos && separator > dot)) return {};
    return std::string(fileName.substr(dot + 1));
}

std::string GetProgramFileName() { return platform::programFileName().string(); }

int TestFileAccess(const std::filesystem::path& fileName) {
    if (fileName.empty()) return 2;
    // Mode "r+b" asks for write access without creating or truncating the file.
    if (std::FILE* existing = std::fopen(fileName.c_str(), "r+b")) {
        std::fclose(existing);
        return 0;
    }
    // "x": create only when no file of that name exists, so an existing file that did not open is
    // neither truncated nor removed.
    if (std::FILE* created = std::fopen(fileName.c_str(), "wbx")) {
        std::fclose(created);
        std::error_code ignored;
        std::filesystem::remove(fileName, ignored);
        return 1;
    }
    return 2;
}

// Comparing instead of subtracting avoids overflow for values far apart, such as -2147483648 and
// 1.
int CompareIntegers(std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

double PointLineDistance(double x1, double y1, double x2, double y2, double x, double y) {
    const double a = y1 - y2, b = x2 - x1, c = x1 * y2 - x2 * y1;
    if (std::fabs(a) < 0.001 && std::fabs(b) < 0.001) return 32500;
    const double d = (a * x + b * y + c) / std::sqrt(a * a + b * b);
    // At the origin d has the sign of c, so this choice makes the origin's side negative. For the
    // line through (0, 2) and (4, 2), c is -8: the point (1, 5) gives 3 and the origin -2. With c
    // = 0 the line passes through the origin and the sign depends on the order of its two points.
    return c < 0 ? d : -d;
}

void LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& x,
                      double& y) {
    x = 1'000'000;
    y = 1'000'000;
    const double a = y2 - y1, b = x2 - x1, c = y4 - y3, d = x4 - x3;
    // The determinant is the product of both segment lengths and the sine of the angle between
    // them, so the limit below depends on the lengths too. For (0, 0)-(2, 2) and (0, 2)-(2, 0) it
    // is -8, and the lines meet at (1, 1).
    const double det = c * b - a * d;
    if (std::fabs(det) < 0.001) return;
    y = (a * c * (x3 - x1) + y1 * c * b - y3 * a * d) / det;
    x = -(d * b * (y3 - y1) + x1 * d * a - x3 * c * b) / det;
}

void SortIntColumnTable(std::span<const std::span<std::int32_t>> columns, int rowCount, int keyColumn, bool ascending) {
    sortColumnTable(columns, rowCount, keyColumn, ascending, MissingInteger);
}

void SortSingleColumnTable(std::span<const std::span<float>> columns, int rowCount, int keyColumn, bool ascending) {
    sortColumnTable(columns, rowCount, keyColumn, ascending, MissingSingle);
}

int BinarySearchInt(std::span<const std::int32_t> items, std::int32_t key) {
    // Signed 64-bit bounds let high start at -1 for an empty array, which skips the loop, and keep
    // low + high from overflowing.
    std::int64_t low = 0, high = static_cast<std::int64_t>(items.size()) - 1;
    while (low <= high) {
        const std::int64_t middle = (low + high) / 2;
        const std::int32_t item = items[static_cast<std::size_t>(middle)];
        // Among equal items the first one probed is returned, not the lowest index: key 2 in 2, 2,
        // 2, 5 gives 1.
        if (item == key) return static_cast<int>(middle);
        if (item < key) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

}  // namespace core
