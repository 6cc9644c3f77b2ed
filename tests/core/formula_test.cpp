/*
 * Exercises formulas as text, as TFormula records and as bytes in a stream, together with their
 * comparison and the queries that give count ranges. Most records come from parsed, so a change in
 * ParseFormulaText also reaches the comparison and stream tests. Failure is reported in three
 * ways: the text parser leaves something in its text argument, the query parser returns false, and
 * the stream reader throws.
 */
#include "core/formula.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "core/atom_array.h"
#include "platform/errors.h"
#include "platform/stream.h"

namespace core {
namespace {

// ParseFormulaText changes its text argument, so a copy is passed; an empty rest means success.
// The check is EXPECT_EQ because the fatal ASSERT form cannot stand in a function that returns a
// value.
TFormula parsed(const std::string& text) {
    std::string rest = text;
    TFormula formula;
    ParseFormulaText(rest, formula);
    EXPECT_EQ(rest, "") << "'" << text << "' did not parse";
    return formula;
}

TEST(ParseFormulaText, GivesTheFormulaInHillOrder) {
    struct Case {
        const char* text;
        const char* formula;
    };
    // Groups are multiplied out and equal elements summed: CH3COOH has 1 + 1 carbons, 3 + 1
    // hydrogens and 2 oxygens. With carbon present the order is C, H, then the other symbols
    // alphabetically.
    const Case cases[] = {
        {"C6H6", "C6H6"},
        {"H2O", "H2O"},
        {"NaCl", "ClNa"},       // no carbon: every element by symbol
        {"CH3COOH", "C2H4O2"},  // equal codes are added up
        {"Ca(OH)2", "CaH2O2"},
        {"(CH2)3", "C3H6"},
        {"((CH3)2)", "C2H6"},  // innermost group first
        {"(CH3)3CCl", "C4H9Cl"},
        {"HgCl2", "Cl2Hg"},
        {"C2H5OD", "C2H5DO"},  // deuterium is a symbol of its own
        {"C999", "C999"},
        {" C6 H12 O6 ", "C6H12O6"},
        {"CH3CL", "CH3Cl"},  // the lenient parser takes organic symbols in any case
        {"ch4", "CH4"},
        {"BrCH2Cl", "CH2BrCl"},
        {"(CH)127", "C127H127"},  // 254 entries before they are added up
        {"(C999)65", "C64935"},   // the largest total a count holds is 65535
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormulaToText(parsed(c.text)), c.formula);
    }
}

TEST(ParseFormulaText, ReportsWhatItCannotRead) {
    struct Case {
        const char* name;
        std::string text;
        std::string says;
    };
    // 999 times 66 is 65934, above the 65535 a count can hold, while 999 times 65 still fits.
    // Where no fixed message applies, the unread rest is left in upper case, as in "XYZ".
    const Case cases[] = {
        {"brackets side by side", "(CH3)(OH)", "Unbalanced brackets"},
        {"doubled brackets", "((CH3))", "Unbalanced brackets"},
        {"closing bracket alone", "CH3)", "Unbalanced brackets"},
        {"bracket followed by a sign", "(CH2)-", "Unbalanced brackets"},
        {"four digits", "C1000", "Too many atoms"},
        {"four digits after a two-letter symbol", "Cl1000", "Too many atoms"},
        {"four digits read leniently", "cl1000", "Too many atoms"},
        {"zeros of a number are no atom \"0\"", "c1000", "Too many atoms"},
        {"huge multiplier", "(CH2)99999999", "Too many atoms"},
        {"multiplied count passes 16 bits", "(C999)99", "Too many atoms"},
        {"total one past 16 bits", "(C999)66", "Too many atoms"},
        {"more entries than the record holds", "(CH)128", "Too many atoms"},
        {"nested multipliers", "((((CH2)99)99)99)99", "Too many atoms"},
        {"text longer than any formula", std::string(5000, 'C'), "Too many atoms"},
        {"unknown letters", "XyZ", "XYZ"},
        {"opening bracket alone", "(CH3", "("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rest = c.text;
        TFormula formula;
        const auto start = std::chrono::steady_clock::now();
        ParseFormulaText(rest, formula);
        EXPECT_EQ(rest, c.says);
        EXPECT_LE(formula.ND, kMaxFormulaEntries);
        // Catches a parser that expands multipliers before checking the limits: 99 nested four
        // deep is over 96 million repeats.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

// Entries read before the failure stay in the formula, so a caller has to look at the text
// argument to learn that parsing stopped early.
TEST(ParseFormulaText, AFailedParseKeepsTheEntriesRead) {
    std::string rest = "C6H6Xy";
    TFormula formula;
    ParseFormulaText(rest, formula);
    EXPECT_EQ(rest, "XY");
    EXPECT_EQ(FormulaToText(formula), "C6H6");
}

TEST(FormulaToText, WritesCountsFromTwoOn) {
    TFormula formula;
    EXPECT_EQ(FormulaToText(formula), "");
    // EList and ENumber are parallel: the first ND slots hold atom codes and their counts.
    formula.ND = 3;
    formula.EList[0] = 6, formula.ENumber[0] = 6;
    formula.EList[1] = 1, formula.ENumber[1] = 5;
    formula.EList[2] = 17, formula.ENumber[2] = 1;
    EXPECT_EQ(FormulaToText(formula), "C6H5Cl");
}

TEST(CompareFormulas, OrdersBySymbolThenCountThenLength) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Symbols decide, not atom codes: without carbon the first entry of HBr is Br, which sorts
    // before C although its code 35 is above 6.
    const Case cases[] = {
        {"C6H6", "C7H8", -1},   // equal symbols, count 6 < 7
        {"C6H6", "C6H6O", -1},  // more entries is greater
        {"HBr", "CH4", -1},     // Br before C
        {"C6H6", "C6H6", 0},   {"C6H12", "C6H6", 1}, {"", "H2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareFormulas(parsed(c.a), parsed(c.b)), c.order);
        EXPECT_EQ(CompareFormulas(parsed(c.b), parsed(c.a)), -c.order);
    }
}

std::vector<std::uint8_t> bytesOf(const platform::MemoryStream& stream) {
    std::vector<std::uint8_t> bytes;
    for (const std::byte b : stream.data()) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// A record takes 1 + 3 * ND bytes: the number of entries, one byte per code, then two per count.
// 300 is 0x012C, so it is written as 0x2C, 0x01.
TEST(FormulaStream, WritesCountThenCodesThenLittleEndianCounts) {
    platform::MemoryStream stream;
    WriteFormulaToStream(stream, parsed("C300H2"));
    EXPECT_EQ(bytesOf(stream), (std::vector<std::uint8_t>{2, 6, 1, 0x2C, 0x01, 2, 0}));

    platform::MemoryStream empty;
    WriteFormulaToStream(empty, TFormula{});
    EXPECT_EQ(bytesOf(empty), std::vector<std::uint8_t>{0});
}

TEST(FormulaStream, ReadsBackWhatWasWrittenAndKeepsIQ) {
    const TFormula written = parsed("C12H22O11NaCl");
    platform::MemoryStream stream;
    WriteFormulaToStream(stream, written);
    stream.seek(0);
    TFormula read;
    // IQ is not part of the record, so the reader must leave this preset value alone. It is later
    // set to the written value to keep it from deciding the comparison.
    read.IQ = 1;
    ReadFormulaFromStream(stream, read);
    EXPECT_EQ(read.IQ, 1);
    read.IQ = written.IQ;
    EXPECT_EQ(read, written);
    EXPECT_EQ(stream.position(), stream.size());
}

TEST(FormulaStream, ATruncatedRecordRaisesAndLeavesTheFormula) {
    platform::MemoryStream whole;
    WriteFormulaToStream(whole, parsed("C6H5Cl"));
    const TFormula before = parsed("H2O");
    // Three entries make 1 + 3 * 3 = 10 bytes, so cuts after 0 to 9 bytes are tried. A reader that
    // filled the formula while reading would change it on the longer cuts.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        platform::MemoryStream cut(whole.data().subspan(0, n));
        TFormula formula = before;
        EXPECT_THROW(ReadFormulaFromStream(cut, formula), platform::EInOutError) << "cut after " << n << " bytes";
        EXPECT_EQ(formula, before);
    }
}

struct Range {
    std::int32_t min, max;
};

TEST(ParseFormulaRangeQuery, ReadsCountsAndRanges) {
    struct Case {
        const char* text;
        bool unbounded;
        bool nonOrganic;
        std::map<std::string, Range> ranges;
    };
    // With unbounded set, elements not named may occur up to 32000 times, otherwise not at all.
    // Bounds are inclusive, so >5 becomes a minimum of 6 and <9 a maximum of 8. Without its
    // brackets "(CH3)2" reads as H32.
    const Case cases[] = {
        {"C8-9H12Zn", false, true, {{"C", {8, 9}}, {"H", {12, 12}}, {"Zn", {1, 1}}, {"N", {0, 0}}}},
        {"C8-9H12Zn", true, true, {{"C", {8, 9}}, {"H", {12, 12}}, {"N", {0, 32000}}}},
        {"C>5", true, false, {{"C", {6, 32000}}, {"H", {0, 32000}}}},
        {"N<1", true, false, {{"N", {0, 0}}, {"C", {0, 32000}}}},  // no nitrogen allowed
        {"C6-", false, false, {{"C", {6, 32000}}}},
        {"C-5", false, false, {{"C", {0, 5}}}},
        {"C>5<9", false, false, {{"C", {6, 8}}}},
        {"C6H", false, false, {{"C", {6, 6}}, {"H", {1, 1}}}},
        {"(CH3)2 O", false, false, {{"C", {1, 1}}, {"H", {32, 32}}, {"O", {1, 1}}}},  // brackets carry no meaning
        {"NaCl", false, true, {{"Na", {1, 1}}, {"Cl", {1, 1}}, {"C", {0, 0}}}},
        {"", true, false, {{"C", {0, 32000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TElementCounts min, max;
        // Starts as the opposite of the expected value, so the test fails if the function does not
        // set it.
        bool nonOrganic = !c.nonOrganic;
        EXPECT_TRUE(ParseFormulaRangeQuery(c.text, min, max, c.unbounded, nonOrganic));
        EXPECT_EQ(nonOrganic, c.nonOrganic);
        for (const auto& [symbol, range] : c.ranges) {
            // Codes count from 1 and the count arrays from 0: carbon, code 6, is at index 5.
            const int code = TAtomArray::PositionOfAtom(symbol);
            EXPECT_EQ(min[code - 1], range.min) << symbol;
            EXPECT_EQ(max[code - 1], range.max) << symbol;
        }
    }
}

// Checks the return value alone, so nothing here settles what min and max hold after a refusal.
// "C>2147483647" would need a minimum one above the largest signed 32-bit integer.
TEST(ParseFormulaRangeQuery, RefusesPiecesItCannotRead) {
    const char* cases[] = {
        "C>",  // a bound without digits
        "C-",           "C<H4",
        "ClCl",  // the second Cl is read as C with a rest "l"
        "C5x",   // an unparsed rest
        "C6C7",  // an element may appear once
        "C5-9>3",       "C>5>7",        "C--5", "C+5",
        "Xy",  // no element
        "8C",           "C99999999999",
        "C>2147483647",  // one more would not fit
        "Uut",           // symbols of three letters are no query elements
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TElementCounts min, max;
        bool nonOrganic = false;
        EXPECT_FALSE(ParseFormulaRangeQuery(text, min, max, true, nonOrganic));
    }
}

}  // namespace
}  // namespace core
