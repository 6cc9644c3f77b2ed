#pragma once
// Routines shared by the molecule model and the rest of the program: missing values, messages,
// blank trimming, short strings and string lists on streams, a read-ahead buffer for binary files,
// numbers, dates and times from text, file names, an 80-column line writer, a molfile-text probe,
// line geometry, and the sorting and searching of column tables.
//
// Positions in texts are 1-based, as callers count them. Texts are UTF-8 inside the program; the
// stream forms below hold Windows-1251 bytes, converted here.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/string_list.h"
#include "core/text_file.h"
#include "platform/stream.h"

namespace core {

// Absent numbers in fields and tables; compared for exact equality. The column sorts put them
// before every other value.
inline constexpr double MissingDouble = -1234567800.0;
inline constexpr float MissingSingle = -1234567808.0f;  // the float nearest to -1234567800
inline constexpr std::int32_t MissingInteger = -2147483647;

// A day count since 30 December 1899, the time of day as its fraction.
using TDateTime = double;

// The message of a string-table id, at most 254 characters (cut at a whole character); empty for an
// id the table does not hold.
std::string LoadResAnsiString(int id);

// Strip blanks (not tabs) from both ends, in place; a lone blank becomes empty.
void TrimBlanks(std::string& text);
// TrimBlanks, and "0" in place of an empty result.
void TrimOrZero(std::string& text);

// A length byte n and n bytes of Windows-1251 text (the text cut to 255 bytes after conversion).
// Returns n + 1, or -1 when the stream took fewer bytes.
int WriteShortStringToStream(platform::Stream& stream, std::string_view text);
// Returns n + 1, or -1 on a short read (text is then left as it was).
int ReadShortStringFromStream(platform::Stream& stream, std::string& text);

// A signed 32-bit count (0 for no list), then per item its number as a signed 32-bit value and its
// text as a short string. A list whose slots hold objects cannot be written: EInOutError, raised
// before anything is written. Returns 0.
int SaveStringListToStream(platform::Stream& stream, const TStringList* list);
// Reads what SaveStringListToStream writes; the list's items are replaced by the stored ones, each
// with its number in the slot; with no list the data is read and dropped; a count <= 0 reads nothing
// further and leaves an empty list. Data that ends early, or a count that the bytes left cannot
// hold, raises ParseError and leaves the list as it was. Returns 0.
int LoadStringListFromStream(platform::Stream& stream, TStringList* list);

// Frees the objects that the list owns and empties it; numbers in slots are only numbers.
void FreeListObjects(TStringList& list);
template <typename T> void FreeListObjects(std::vector<std::unique_ptr<T>>& list) { list.clear(); }

// The caller's read-ahead state for reading a binary file in blocks: the unread bytes of the last
// block are data[position - 1 .. length - 1] (position is 1-based, 1 <= position <= length + 1).
struct TReadAheadBuffer {
    static constexpr std::size_t kSize = 65'500;
    // Past this position a full buffer is refilled before the next request is served.
    static constexpr std::size_t kRefillAfter = 50'000;

    std::vector<std::byte> data = std::vector<std::byte>(kSize);
    std::size_t position = 1;
    std::size_t length = 0;  // 0: nothing read yet

    std::size_t unread() const { return length >= position ? length - position + 1 : 0; }
};
// Copies count bytes of the file, read through the buffer, to destination. Any count is served,
// also one larger than the buffer or one that crosses its end. Returns the bytes delivered: count,
// or fewer when the file ends first (the rest of destination is untouched). Errors of the file's
// reads pass through.
std::size_t BufferedBlockRead(platform::Stream& file, void* destination, std::size_t count, TReadAheadBuffer& buffer);

// Looks for keyword (regardless of the case of a-z) at the start of text or after a blank, comma,
// semicolon or tab, so "X=" is not found inside "MAX=5". Absent or empty keyword: true, value
// untouched. Otherwise the rest after the first such occurrence, trimmed and cut before its first
// blank and first comma, must be a decimal number: true and value set; false (value untouched) if not.
bool ReadKeywordNumber(std::string_view text, std::string_view keyword, double& value);
// Takes the leading number off text (digits, point, a sign first or after the exponent letter, and
// an exponent letter only where digits follow it: "12Ethyl" gives 12 and leaves "Ethyl"). Leading
// blanks go first. value is 0 when there is no number or it does not convert. leave true: only
// value := 0.
void SplitLeadingNumber(std::string& text, double& value, bool leave = false);
// The number made of the digits, signs, points and exponent letters from position start on; 0 when
// there is none, it does not convert, or start is outside the text.
float ReadNumberAt(std::string_view text, int start);
// "year:month:day" (blanks around the numbers allowed); MissingSingle when it does not parse or is
// no valid date.
TDateTime ParseDateText(std::string_view text);
// "hour:minute:second" as a fraction of a day; MissingSingle when it does not parse; EConvertError
// when the numbers form no valid time.
TDateTime ParseTimeText(std::string_view text);
// The text before its first "$$", with tabs turned into blanks.
std::string CleanSDFieldValue(std::string_view text);

// Writes text as lines of at most 80 characters, broken after the last blank, comma, hyphen or
// point within the first 80 (or at 80 when there is none). CR LF pairs end lines; the pieces they
// end are trimmed, and empty pieces write nothing.
void WriteWrappedLines(TextWriter& file, std::string_view text);
// The last blank, comma, hyphen or point at or before position start (1-based byte positions);
// 0 when there is none; start itself when the text is not longer than start.
int FindBreakPosition(std::string_view text, int start);
// Whether the record ahead of the reader ends its property lines with "M  END", judged from the
// reader's look-ahead (stopping at ">" or "$", or after 51 lines that begin with "M"). kind is the
// file's memo: 0 unknown, 1 records without "M  END", 2 records with it; 0 becomes 1 or 2 here. With
// kind 2, a look-ahead shorter than 1000 bytes that shows no "M  END" still answers true.
bool SniffMolfileText(TextReader& file, int& kind);

// The name without the extension after its last point (the folders are left alone).
std::string StripFileExtension(std::string_view fileName);
// The extension after the last point that follows the last "/", "\" or ":", without the point.
std::string ExtractFileExtNoDot(std::string_view fileName);
// Full path of the running program.
std::string GetProgramFileName();
// 2 for an empty name; 0 when an existing file opens for reading and writing; 1 when no file of
// that name exists and one can be created (it is removed again); 2 otherwise. An existing file is
// never changed.
int TestFileAccess(const std::filesystem::path& fileName);

// Ascending comparison: -1, 0 or 1; the callback of TInt32List::Sort for ascending order.
int CompareIntegers(std::int32_t a, std::int32_t b);
// Signed distance of (x, y) from the line through (x1, y1) and (x2, y2), negative on the side of the
// origin; 32500 when the two line points coincide (within 0.001 in x and y).
double PointLineDistance(double x1, double y1, double x2, double y2, double x, double y);
// Where the line through (x1, y1), (x2, y2) meets the line through (x3, y3), (x4, y4);
// (1 000 000, 1 000 000) when they are parallel or nearly so.
void LineIntersection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double& x,
                      double& y);

// Sort the first rowCount rows of a table of columns by the key column (0-based); every column
// follows its rows. Missing values come first ascending and last descending. Nothing happens when
// the key column does not exist or a column is shorter than rowCount.
void SortIntColumnTable(std::span<const std::span<std::int32_t>> columns, int rowCount, int keyColumn, bool ascending);
void SortSingleColumnTable(std::span<const std::span<float>> columns, int rowCount, int keyColumn, bool ascending);
// Index of an item equal to key in an ascending array, -1 when there is none.
int BinarySearchInt(std::span<const std::int32_t> items, std::int32_t key);

}  // namespace core
