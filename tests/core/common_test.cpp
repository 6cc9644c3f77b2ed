/*
 * Checks the shared helpers of the core: text trimming and number parsing, short strings and
 * string lists on streams, buffered block reads, line reading and writing with encodings, file
 * names and access, plane geometry, and sorting and searching. Text in memory is UTF-8, while
 * short strings in streams are Windows-1251 behind a length byte. Bad input is tested as well: a
 * failed read from a stream leaves the caller's text or list as it was. Helpers at the top build
 * the expected bytes by hand, so the stored format is compared with something other than the code
 * under test.
 */
#include "core/common.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include "core/int_lists.h"
#include "platform/errors.h"
#include "platform/program_folder.h"
#include "platform/stream.h"
#include "platform/string_table.h"

namespace core {
namespace {

std::vector<std::byte> bytesOf(std::string_view text) {
    std::vector<std::byte> out;
    for (const char c : text) out.push_back(static_cast<std::byte>(c));
    return out;
}

// Gives the whole content whatever the read position is, so the bytes of an earlier write have to
// be cut off with substr.
std::string textOf(const platform::MemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.data().data()), stream.data().size());
}

// Lowest byte first: 7 gives 07 00 00 00. The shift works on the unsigned value, so -1 gives four
// FF bytes without relying on how a negative number is shifted.
std::string le32(std::int32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return out;
}

// The length has to fit one byte, and the text has to be Windows-1251 already, as nothing is
// converted here.
std::string shortString(std::string_view text) { return std::string(1, static_cast<char>(text.size())) + std::string(text); }

// A temporary folder removed with the fixture.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("lists_common_test_" + std::to_string(::getpid()) + "_" +
                                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        // A folder without write permission would not let its entries be removed. Errors go to a
        // variable, so a failed clean-up does not throw out of the fixture.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

TEST(Common, MissingValues) {
    // Floats of this size are 128 apart, so -1234567800 is stored as the nearest one, -1234567808.
    // Code that compares with the double -1234567800 would find no match.
    EXPECT_EQ(MissingSingle, static_cast<float>(-1234567800.0));
    EXPECT_EQ(static_cast<double>(MissingSingle), -1234567808.0);
    EXPECT_EQ(static_cast<std::uint32_t>(MissingInteger), 0x80000001u);
}

TEST(Common, TrimBlanksTouchesBlanksOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"  ab  ", "ab"}, {" ", ""}, {"   ", ""}, {"a", "a"}, {"", ""}, {"\tab\t", "\tab\t"}, {" a b ", "a b"},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        TrimBlanks(text);
        EXPECT_EQ(text, out) << "'" << in << "'";
    }
    std::string blank = "  ";
    TrimOrZero(blank);
    EXPECT_EQ(blank, "0");
}

TEST(Common, LoadResAnsiStringCutsAtAWholeCharacter) {
    EXPECT_EQ(LoadResAnsiString(-12345), "");
    // Whatever the table holds, no message exceeds 254 characters and every one is whole UTF-8.
    for (int id = 0; id < 5000; ++id) {
        const std::string text = LoadResAnsiString(id);
        if (text.empty()) continue;
        const std::string_view original = platform::loadResString(id);
        EXPECT_EQ(original.substr(0, text.size()), text) << id;
        // Counts the bytes that start a character: continuation bytes in UTF-8 have the form
        // 10xxxxxx, so a two-byte letter counts once.
        const auto characters =
            std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        EXPECT_LE(characters, 254) << id;
        if (text.size() < original.size()) {
            EXPECT_EQ(characters, 254) << id;
            EXPECT_NE(static_cast<unsigned char>(original[text.size()]) & 0xC0, 0x80) << id;
        }
    }
}

TEST(Common, ShortStringsOnStreams) {
    platform::MemoryStream stream;
    // 300 characters are cut to 255, the most a length byte can state, and with that byte 256 are
    // written.
    EXPECT_EQ(WriteShortStringToStream(stream, std::string(300, 'x')), 256);
    EXPECT_EQ(stream.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(textOf(stream)[0]), 255);
    // Cyrillic text is stored as Windows-1251, one byte a letter.
    EXPECT_EQ(WriteShortStringToStream(stream, "Бром"), 5);
    EXPECT_EQ(textOf(stream).substr(256), "\x04\xC1\xF0\xEE\xEC");

    stream.seek(0);
    std::string text;
    EXPECT_EQ(ReadShortStringFromStream(stream, text), 256);
    EXPECT_EQ(text, std::string(255, 'x'));
    EXPECT_EQ(ReadShortStringFromStream(stream, text), 5);
    EXPECT_EQ(text, "Бром");
    text = "kept";
    EXPECT_EQ(ReadShortStringFromStream(stream, text), -1);
    // The length says 5 but two bytes follow. The literal is split because the hex escape would
    // otherwise take a and b as further digits.
    platform::MemoryStream cut(
        bytesOf("\x05"
                "ab"));
    EXPECT_EQ(ReadShortStringFromStream(cut, text), -1);
    EXPECT_EQ(text, "kept");
}

// Counts its destruction in a variable of the test, which must outlive the list that owns the
// marker.
struct Marker : ListObject {
    explicit Marker(int& freed) : freed(freed) {}
    ~Marker() override { ++freed; }
    int& freed;
};

TEST(Common, FreeListObjectsFreesObjectsNotNumbers) {
    int freed = 0;
    TStringList list;
    list.Add("five", 5);
    list.Add("big number", 2'000'000);  // a number, however large, is never taken for an object
    list.AddObject("object", std::make_unique<Marker>(freed));
    EXPECT_EQ(list.number(1), 2'000'000);
    EXPECT_EQ(list.object(1), nullptr);
    EXPECT_NE(list.object(2), nullptr);
    FreeListObjects(list);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.Count(), 0);

    std::vector<std::unique_ptr<TInt32List>> fragments;
    fragments.push_back(std::make_unique<TInt32List>());
    FreeListObjects(fragments);
    EXPECT_TRUE(fragments.empty());
}

TEST(Common, StringListStreamRoundTrip) {
    TStringList list;
    list.Add("first", 7);
    list.Add("", -1);
    list.Add("Хлор", 0);
    platform::MemoryStream stream;
    EXPECT_EQ(SaveStringListToStream(stream, &list), 0);
    // The layout is a count, then for each item its number before its text.
    EXPECT_EQ(textOf(stream),
              le32(3) + le32(7) + shortString("first") + le32(-1) + shortString("") + le32(0) + shortString("\xD5\xEB\xEE\xF0"));
    stream.seek(0);
    TStringList loaded;
    loaded.Add("old", 1);
    EXPECT_EQ(LoadStringListFromStream(stream, &loaded), 0);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Strings(2), "Хлор");
    EXPECT_EQ(loaded.number(0), 7);
    EXPECT_EQ(loaded.number(1), -1);

    // No list: a zero count is written, and reading drops the data but consumes it.
    platform::MemoryStream none;
    SaveStringListToStream(none, nullptr);
    EXPECT_EQ(textOf(none), le32(0));
    stream.seek(0);
    LoadStringListFromStream(stream, nullptr);
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(Common, StringListWithAnObjectIsNotWrittenAtAll) {
    int freed = 0;
    TStringList list;
    list.Add("n", 1);
    // The object stands second, so a writer that checked items while writing would already have
    // put out the count and the first item.
    list.AddObject("o", std::make_unique<Marker>(freed));
    platform::MemoryStream stream;
    EXPECT_THROW(SaveStringListToStream(stream, &list), platform::EInOutError);
    EXPECT_EQ(stream.size(), 0u);
}

TEST(Common, BadStringListStreamsLeaveTheListAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each of these ends before the data it announces. The last claims 2,147,483,647 items in a
    // few bytes and has to fail as a parse error like the others, not in an attempt to make room
    // for them.
    const Case cases[] = {
        {"count cut short", "\x02\x00"},
        {"number cut short", le32(1) + "\x07\x00"},
        {"text cut short", le32(1) + le32(7) +
                               "\x05"
                               "ab"},
        {"second item missing", le32(2) + le32(7) + shortString("abc")},
        {"count far beyond the data", le32(0x7FFFFFFF) + le32(7) + shortString("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.Add("keep", 42);
        platform::MemoryStream stream(bytesOf(c.bytes));
        EXPECT_THROW(LoadStringListFromStream(stream, &list), platform::ParseError);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Strings(0), "keep");
        EXPECT_EQ(list.number(0), 42);
    }
    // A count of zero or below is an empty list, as stored.
    TStringList list;
    list.Add("old", 1);
    // The count is consumed and taken as an empty list, so the four bytes of "rest" stay unread.
    platform::MemoryStream negative(bytesOf(le32(-5) + "rest"));
    LoadStringListFromStream(negative, &list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(negative.remaining(), 4u);
}

// A file of the given bytes, read through BufferedBlockRead in the given request sizes.
std::vector<std::byte> readInRequests(const std::vector<std::byte>& file, const std::vector<std::size_t>& requests,
                                      std::vector<std::size_t>& delivered) {
    platform::MemoryStream stream(file);
    // One buffer serves all requests, since bytes read ahead for one request belong to the next.
    TReadAheadBuffer buffer;
    std::vector<std::byte> out;
    for (const std::size_t count : requests) {
        std::vector<std::byte> piece(count, std::byte{0xEE});
        const std::size_t got = BufferedBlockRead(stream, piece.data(), count, buffer);
        delivered.push_back(got);
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    }
    return out;
}

TEST(Common, BufferedBlockReadServesEveryRequestAndReportsShortReads) {
    std::vector<std::byte> file(200'000);
    // i * 7 alone repeats after 256 bytes; adding i / 251 shifts the pattern along the file, so
    // that a misplaced block shows.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::byte>((i * 7 + i / 251) & 0xFF);
    struct Case {
        const char* name;
        std::vector<std::size_t> requests;
    };
    // Each list adds up to exactly 200,000 bytes, so no request may come back short. The last one,
    // for example, is 1 + 65,499 + 2 + 50,001 + 7 + 65,500 + 18,990.
    const Case cases[] = {
        {"small records", std::vector<std::size_t>(200'000 / 8, 8)},
        {"records crossing the buffer end", std::vector<std::size_t>(200'000 / 1000, 1000)},
        {"one request larger than the buffer", {3, 150'000, 49'997}},
        {"odd sizes", {1, 65'499, 2, 50'001, 7, 65'500, 18'990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> delivered;
        EXPECT_EQ(readInRequests(file, c.requests, delivered), file);
        EXPECT_EQ(delivered, c.requests);
    }
}

TEST(Common, BufferedBlockReadPastTheEndDeliversOnlyWhatThereIs) {
    const std::vector<std::byte> file = bytesOf("0123456789");
    std::vector<std::size_t> delivered;
    const std::vector<std::byte> out = readInRequests(file, {4, 4, 4, 4}, delivered);
    EXPECT_EQ(delivered, (std::vector<std::size_t>{4, 4, 2, 0}));
    EXPECT_EQ(out, file);
    // Bytes that were not delivered are left alone, never filled from an older block.
    platform::MemoryStream stream(file);
    TReadAheadBuffer buffer;
    char piece[8];
    std::fill(std::begin(piece), std::end(piece), '#');
    EXPECT_EQ(BufferedBlockRead(stream, piece, 6, buffer), 6u);
    EXPECT_EQ(BufferedBlockRead(stream, piece, 8, buffer), 4u);
    // The first read puts 012345 in front and the second overwrites four places with 6789, so 45
    // remains from the first read and ## from the fill.
    EXPECT_EQ(std::string(piece, 8),
              "6789"
              "45##");
}

TEST(Common, ReadKeywordNumber) {
    struct Case {
        const char* text;
        const char* keyword;
        bool result;
        double value;  // 99 when the value must stay untouched
    };
    // False means the keyword is there but no number follows. A keyword that is not found gives
    // true with the value untouched, so a caller that must know the difference has to preset the
    // value, as the 99 does here. Case is ignored, and a match inside a longer word such as MAX=
    // does not count.
    const Case cases[] = {
        {"X=1.5, Y=2", "y=", true, 2},  {"X=1.5, Y=2", "X=", true, 1.5},
        {"X=1.5, Y=2", "Z=", true, 99}, {"X=abc", "X=", false, 99},
        {"X=", "X=", false, 99},        {"MAX=5, X=1", "X=", true, 1},  // not the "X=" inside "MAX="
        {"MAX=5", "X=", true, 99},      {"a;x=-2.5e1 rest", "X=", true, -25},
        {"\tx=+3", "X=", true, 3},      {"X=  7  ,8", "X=", true, 7},
        {"X=1", "", true, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.keyword);
        double value = 99;
        EXPECT_EQ(ReadKeywordNumber(c.text, c.keyword, value), c.result);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST(Common, SplitLeadingNumber) {
    struct Case {
        const char* in;
        const char* left;
        double value;
    };
    // The number is cut off even when it does not convert: 1.2.3z leaves z with the value 0. An e
    // after a mantissa is taken when digits follow it, with or without a sign, so 12e+x leaves e+x
    // while 12.5e-3abc gives 0.0125.
    const Case cases[] = {
        {"  12.5e-3abc", "abc", 0.0125},
        {"abc", "abc", 0},
        {"12Ethyl", "Ethyl", 12},  // "E" followed by letters is a name, not an exponent
        {"12E", "E", 12},
        {"12e+x", "e+x", 12},
        {"3E2 rest", " rest", 300},
        {"-4.5 C", " C", -4.5},
        {"E5x", "x", 0},  // an exponent with no mantissa does not convert
        {"1.2.3z", "z", 0},
        {" ", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        double value = 99;
        SplitLeadingNumber(text, value);
        EXPECT_EQ(text, c.left);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    std::string text = "12abc";
    double value = 99;
    // With the last argument true, a number followed by other text is refused: the text stays
    // whole and the value becomes 0.
    SplitLeadingNumber(text, value, true);
    EXPECT_EQ(text, "12abc");
    EXPECT_EQ(value, 0);
}

TEST(Common, ReadNumberAt) {
    // Positions count from 1, so 8 is the digit after the second gap. The number ends at the x:
    // 1.5e1 = 15.
    EXPECT_FLOAT_EQ(ReadNumberAt("M  CHG 1.5e1x", 8), 15.0f);
    EXPECT_FLOAT_EQ(ReadNumberAt("ab-2.5", 3), -2.5f);
    EXPECT_EQ(ReadNumberAt("ab-2.5", 7), 0.0f);
    EXPECT_EQ(ReadNumberAt("ab-2.5", 0), 0.0f);
    // The minus does not end the number, so 1-2 is tried as a whole, does not convert and gives 0.
    EXPECT_EQ(ReadNumberAt("1-2", 1), 0.0f);
    EXPECT_EQ(ReadNumberAt("abc", 1), 0.0f);
    EXPECT_EQ(ReadNumberAt("1e300", 1), 0.0f);  // no single-precision number
}

TEST(Common, DatesAndTimes) {
    const double missing = MissingSingle;
    struct Case {
        const char* text;
        double date;
    };
    // Dates are days counted from 1899:12:30, so 2001:2:3 is 36925. 2000 is a leap year and 1900
    // is not. 65539 is 65536 + 3 and would pass for day 3 if it were cut to 16 bits.
    const Case dates[] =
        {
            {"2001:2:30", missing},  {"2001 : 2 : 3", 36925}, {"2001-2-3", missing},
            {"1899:12:30", 0},       {"2000:2:29", 36585},    {"1900:2:29", missing},
            {"2001:2", missing},     {"2001:2:x", missing},   {"2001:2:65539", missing},  // not wrapped into day 3
            {"2001:2:3:4", missing},
        };
    for (const Case& c : dates) EXPECT_EQ(ParseDateText(c.text), c.date) << c.text;

    EXPECT_DOUBLE_EQ(ParseTimeText("12:00:00"), 0.5);
    // A time is a fraction of a day: here 23,436 seconds of 86,400, or 0.27125.
    EXPECT_DOUBLE_EQ(ParseTimeText(" 6 : 30 : 36 "), (6 * 3600 + 30 * 60 + 36) / 86400.0);
    EXPECT_EQ(ParseTimeText("12:00"), missing);
    EXPECT_EQ(ParseTimeText("a:b:c"), missing);
    // Text of the wrong form gives the missing value, but numbers outside the clock's range throw,
    // so callers have to expect both.
    EXPECT_THROW(ParseTimeText("24:00:00"), platform::EConvertError);
    EXPECT_THROW(ParseTimeText("1:60:00"), platform::EConvertError);
    EXPECT_THROW(ParseTimeText("-1:0:0"), platform::EConvertError);
}

TEST(Common, CleanSDFieldValue) {
    // The text ends at the first $$, and the tab becomes a blank; the blank before $$ stays.
    EXPECT_EQ(CleanSDFieldValue("a\tb $$ comment"), "a b ");
    EXPECT_EQ(CleanSDFieldValue("$$all"), "");
    EXPECT_EQ(CleanSDFieldValue("plain"), "plain");
}

std::vector<std::string> wrapped(std::string_view text) {
    std::ostringstream out;
    TextWriter writer(out, TextEncoding::Utf8, "\n");
    WriteWrappedLines(writer, text);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Common, WriteWrappedLines) {
    // Last break character within the first 80 at position 75.
    const std::string longLine = std::string(74, 'a') + "," + std::string(25, 'b');
    EXPECT_EQ(wrapped(longLine), (std::vector<std::string>{std::string(74, 'a') + ",", std::string(25, 'b')}));
    // No break character: cut at 80.
    EXPECT_EQ(wrapped(std::string(170, 'c')),
              (std::vector<std::string>{std::string(80, 'c'), std::string(80, 'c'), std::string(10, 'c')}));
    // Pieces ended by CR LF are trimmed, the last one is not; empty pieces vanish.
    EXPECT_EQ(wrapped("  one  \r\n\r\n two\r\n  last  "), (std::vector<std::string>{"one", "two", "  last  "}));
    EXPECT_EQ(wrapped(std::string(80, 'd')), (std::vector<std::string>{std::string(80, 'd')}));
    // Eighty Cyrillic letters are one line of 80 characters, though 160 bytes.
    std::string cyrillic;
    // 85 letters of two bytes each: 80 go on the first line as 160 bytes and 5 on the second as
    // 10.
    for (int i = 0; i < 85; ++i) cyrillic += "ж";
    const std::vector<std::string> lines = wrapped(cyrillic);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 160u);
    EXPECT_EQ(lines[1].size(), 10u);
}

TEST(Common, TextWriterConvertsAndEndsLines) {
    std::ostringstream out;
    TextWriter writer(out, TextEncoding::Windows1251);
    writer.writeLine("Бром");
    EXPECT_EQ(out.str(), "\xC1\xF0\xEE\xEC\r\n");
}

TEST(Common, FindBreakPosition) {
    // Positions count from 1: the hyphen is the sixth character. 0 means that no break was found,
    // while a text no longer than the start gives the start back, even 10 for two letters.
    EXPECT_EQ(FindBreakPosition("ab cd-ef", 7), 6);
    EXPECT_EQ(FindBreakPosition("ab cd-ef", 5), 3);
    EXPECT_EQ(FindBreakPosition("abcdefgh", 5), 0);
    EXPECT_EQ(FindBreakPosition("ab.", 3), 3);  // not longer than the start
    EXPECT_EQ(FindBreakPosition("ab", 10), 10);
}

TEST(Common, TextReaderLinesAndLookAhead) {
    // Mixes CR LF, LF and a lone CR as line ends, with an empty line and a last line that has no
    // end.
    std::istringstream in("one\r\ntwo\nthree\rfour\r\n\r\nlast");
    TextReader reader(in, TextEncoding::Utf8, 6);
    // The look-ahead shows raw bytes, line ends included, and takes nothing from the lines read
    // afterwards.
    EXPECT_EQ(reader.lookAhead(), "one\r\nt");
    std::vector<std::string> lines;
    for (std::string line; reader.readLine(line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.lookAhead(), "");
    EXPECT_EQ(reader.lineNumber(), 6u);

    std::istringstream cp1251("\xD5\xEB\xEE\xF0\n");
    TextReader converting(cp1251, TextEncoding::Windows1251);
    std::string line;
    ASSERT_TRUE(converting.readLine(line));
    EXPECT_EQ(line, "Хлор");
}

TEST(Common, TextReaderKeepsCrLfPairsAcrossItsChunks) {
    // A CR LF pair that straddles the reader's 4096-byte chunks is still one line end.
    const std::string first(4095, 'a');
    // The CR is byte 4096, the last of the first chunk, and the LF opens the next. Taken apart,
    // the pair would give an empty line before b.
    std::istringstream in(first + "\r\nb\r\n");
    TextReader reader(in);
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, first);
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(reader.readLine(line));

    // Lines longer than a chunk come whole, and the look-ahead stays within its bound.
    const std::string longLine(10'000, 'z');
    std::istringstream longIn(longLine + "\nM  END\n");
    TextReader longReader(longIn, TextEncoding::Utf8, 100);
    EXPECT_EQ(longReader.lookAhead().size(), 100u);
    ASSERT_TRUE(longReader.readLine(line));
    EXPECT_EQ(line, longLine);
    EXPECT_EQ(longReader.lookAhead(), "M  END\n");
}

// The lines after the bonds of a record, as the molfile reader stands before them.
bool sniff(const std::string& ahead, int& kind, std::size_t lookAhead = TextReader::kDefaultLookAhead) {
    std::istringstream in(ahead);
    TextReader reader(in, TextEncoding::Utf8, lookAhead);
    return SniffMolfileText(reader, kind);
}

TEST(Common, SniffMolfileText) {
    const std::string padding(1200, ' ');  // more than 1000 bytes ahead
    struct Case {
        const char* name;
        std::string ahead;
        int kindBefore;
        bool answer;
        int kindAfter;
    };
    // In these cases a found END turns the kind into 2, and a search without one turns 0 into 1. A
    // remembered 2 stays; it makes the answer true when little text lies ahead, but not when more
    // than 1000 bytes could be looked through.
    const Case cases[] = {
        {"END right at the read position", "M  END\n$$$$\n", 0, true, 2},
        {"END after properties", "M  CHG  1   1   1\nm  end\n> <NAME>\n", 0, true, 2},
        {"properties without END", "M  CHG  1   1   1\n> <NAME>\nM  END\n" + padding, 0, false, 1},
        {"no properties at all", "> <NAME>\nx\n$$$$\n" + padding, 1, false, 1},
        {"memo says END lines exist, short look-ahead", "> <NAME>\n", 2, true, 2},
        {"memo says END lines exist, long look-ahead", "$$$$\n" + padding, 2, false, 2},
        {"M line cut by the end of the look-ahead", "M  E", 0, true, 2},
        {"M inside a line does not count", "A  M  END\n$$$$", 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int kind = c.kindBefore;
        EXPECT_EQ(sniff(c.ahead, kind), c.answer);
        EXPECT_EQ(kind, c.kindAfter);
    }
    // The scan gives up after 51 M lines; the 52nd line's END is not seen.
    std::string many;
    for (int i = 0; i < 51; ++i) many += "M  CHG  1   1   1\n";
    int kind = 1;
    EXPECT_FALSE(sniff(many + "M  END\n" + padding, kind));
    kind = 1;
    // One line is 18 bytes, so dropping 18 leaves 50 M lines and puts the END on the 51st, the
    // last that is looked at.
    EXPECT_TRUE(sniff(many.substr(18) + "M  END\n" + padding, kind));
}

TEST(Common, FileNames) {
    // Dots count in the part after the last slash or backslash, so the one in dir.x starts no
    // extension; a name whose single dot comes first becomes empty.
    const std::pair<const char*, const char*> stripped[] = {
        {"C:\\dir.x\\name", "C:\\dir.x\\name"},
        {"a.b.c", "a.b"},
        {".hidden", ""},
        {"dir/x.mol", "dir/x"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [in, out] : stripped) EXPECT_EQ(StripFileExtension(in), out) << in;
    const std::pair<const char*, const char*> extensions[] = {
        {"a.b.mol", "mol"}, {"dir.x/name", ""}, {"C:\\d.x\\n.SDF", "SDF"}, {"name.", ""}, {"noext", ""},
    };
    for (const auto& [in, out] : extensions) EXPECT_EQ(ExtractFileExtNoDot(in), out) << in;
}

TEST(Common, ProgramFileNameHasNoLengthCap) {
    EXPECT_EQ(GetProgramFileName(), platform::programFileName().string());
    EXPECT_FALSE(GetProgramFileName().empty());
}

using TestFileAccessTest = TempFolder;

TEST_F(TestFileAccessTest, NeverTouchesAnExistingFile) {
    // 2 means that the file cannot be opened or created, 0 that an existing file opens for
    // writing, and 1 that a new one can be created.
    EXPECT_EQ(TestFileAccess(""), 2);

    const auto existing = folder_ / "data.urb";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the check.
    std::ofstream(existing) << "precious";
    EXPECT_EQ(TestFileAccess(existing), 0);

    const auto fresh = folder_ / "new.tmp";
    EXPECT_EQ(TestFileAccess(fresh), 1);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    EXPECT_EQ(TestFileAccess(folder_ / "missing" / "x"), 2);

    // An existing file that does not open for writing is reported, not truncated or removed.
    if (::geteuid() != 0) {
        // The superuser is not held back by permission bits, so this runs for other users.
        std::filesystem::permissions(existing, std::filesystem::perms::owner_read);
        EXPECT_EQ(TestFileAccess(existing), 2);
    }
    // A folder of that name exists and cannot be opened as a file.
    EXPECT_EQ(TestFileAccess(folder_), 2);
    std::ifstream in(existing);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

TEST(Common, Geometry) {
    // Two equal points give no line; 32500 is returned instead of a distance.
    EXPECT_EQ(PointLineDistance(0, 0, 0, 0, 5, 7), 32500);
    // Line y = 1: the origin's side is negative.
    EXPECT_DOUBLE_EQ(PointLineDistance(0, 1, 1, 1, 0, 0), -1);
    EXPECT_DOUBLE_EQ(PointLineDistance(0, 1, 1, 1, 3, 4), 3);
    EXPECT_DOUBLE_EQ(PointLineDistance(1, 1, 0, 1, 3, 4), 3);  // the direction of the line does not matter

    double x = 0, y = 0;
    LineIntersection(0, 0, 1, 1, 0, 1, 1, 0, x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    // Parallel lines do not meet, and both coordinates become 1,000,000.
    LineIntersection(0, 0, 1, 1, 0, 1, 1, 2, x, y);
    EXPECT_EQ(x, 1'000'000);
    EXPECT_EQ(y, 1'000'000);
    // The second line is vertical, so it has no finite slope to calculate with.
    LineIntersection(0, 2, 4, 2, 1, 0, 1, 5, x, y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 2);
}

TEST(Common, CompareIntegersSortsAList) {
    TInt32List list;
    // With both ends of the range in the list, a comparison by subtraction would overflow.
    for (const std::int32_t v : {3, -2147483647 - 1, 2147483647, 0}) list.Add(v);
    list.Sort(CompareIntegers);
    EXPECT_EQ(std::vector<std::int32_t>(list.items().begin(), list.items().end()),
              (std::vector<std::int32_t>{-2147483647 - 1, 0, 3, 2147483647}));
}

TEST(Common, SortIntColumnTableMovesWholeRowsAndPutsMissingFirstAscending) {
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        std::vector<std::int32_t> key = {3, MissingInteger, 1}, other = {30, 99, 10};
        // The key is column 1, counted from 0, and the other column has to follow it row by row.
        const std::span<std::int32_t> columns[] = {other, key};
        SortIntColumnTable(columns, 3, 1, ascending);
        if (ascending) {
            EXPECT_EQ(key, (std::vector<std::int32_t>{MissingInteger, 1, 3}));
            EXPECT_EQ(other, (std::vector<std::int32_t>{99, 10, 30}));
        } else {
            EXPECT_EQ(key, (std::vector<std::int32_t>{3, 1, MissingInteger}));
            EXPECT_EQ(other, (std::vector<std::int32_t>{30, 10, 99}));
        }
    }
    // Key column out of range, or a column shorter than the row count: nothing happens.
    std::vector<std::int32_t> key = {2, 1}, shortColumn = {5};
    const std::span<std::int32_t> keyOnly[] = {key};
    SortIntColumnTable(keyOnly, 2, 1, true);
    SortIntColumnTable(keyOnly, 2, -1, true);
    const std::span<std::int32_t> uneven[] = {key, shortColumn};
    SortIntColumnTable(uneven, 2, 0, true);
    EXPECT_EQ(key, (std::vector<std::int32_t>{2, 1}));
}

TEST(Common, SortSingleColumnTableOnManyRows) {
    std::vector<float> key(20'000), row(20'000);
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Every 97th row is missing. The rest take steps of 1/8, which floats hold exactly, and
        // repeat many times over; the order among equal keys is not tested.
        key[i] = i % 97 == 0 ? MissingSingle : static_cast<float>((i * 7919) % 1000) / 8;
        // The row number travels with its key, so after the sort it leads back to the key the row
        // started with.
        row[i] = static_cast<float>(i);
    }
    const std::vector<float> original = key;
    const std::span<float> columns[] = {key, row};
    SortSingleColumnTable(columns, static_cast<int>(key.size()), 0, false);
    for (std::size_t i = 0; i < key.size(); ++i) EXPECT_EQ(original[static_cast<std::size_t>(row[i])], key[i]);
    const auto firstMissing = std::find(key.begin(), key.end(), MissingSingle);
    EXPECT_TRUE(std::is_sorted(key.begin(), firstMissing, std::greater<float>()));
    EXPECT_TRUE(std::all_of(firstMissing, key.end(), [](float v) { return v == MissingSingle; }));
}

TEST(Common, BinarySearchInt) {
    const std::vector<std::int32_t> items = {1, 3, 5};
    EXPECT_EQ(BinarySearchInt(items, 5), 2);
    EXPECT_EQ(BinarySearchInt(items, 4), -1);
    EXPECT_EQ(BinarySearchInt(items, 1), 0);
    EXPECT_EQ(BinarySearchInt({}, 1), -1);
    // Halving 0 to 4 looks at 2 first, so equal items do not give the first of them.
    const std::vector<std::int32_t> equal = {7, 7, 7, 7, 7};
    EXPECT_EQ(BinarySearchInt(equal, 7), 2);  // the first one the halving meets
}

}  // namespace
}  // namespace core
