/*
 * Checks how numbers become text for records: fixedDecimals for the plain text of a value, field
 * and decimalField for fixed columns, and wordField for records split at blanks. A value that
 * cannot be written gives no text from fixedDecimals and a Refusal from the column fields, while
 * wordField grows instead.
 */
#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using core::fixedDecimals;
using core::ZeroSign;

// Halves that are exact in binary go to the even digit, so 2.5 gives "2". ZeroSign matters only
// where the result is zero: -0.006 with two decimals is "-0.01" even with Dropped.
TEST(FixedDecimals, WritesWhatTheReadersTakeBack) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        int decimals;
        ZeroSign zero;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"a coordinate", -1.23456, 4, ZeroSign::Dropped, "-1.2346"},
        {"no decimals", 2.5, 0, ZeroSign::Dropped, "2"},
        {"a large value in full", 1e17, 2, ZeroSign::Dropped, "100000000000000000.00"},
        {"negative zero as zero", -0.0, 4, ZeroSign::Dropped, "0.0000"},
        {"a small negative rounded to zero", -0.00004, 4, ZeroSign::Dropped, "0.0000"},
        {"negative zero kept where the file had it", -0.0, 2, ZeroSign::Kept, "-0.00"},
        {"a negative that rounds away from zero keeps its sign", -0.006, 2, ZeroSign::Dropped, "-0.01"},
        {"NaN", kNaN, 4, ZeroSign::Dropped, std::nullopt},
        {"NaN where the sign is kept", kNaN, 8, ZeroSign::Kept, std::nullopt},
        {"infinity", kInfinity, 2, ZeroSign::Dropped, std::nullopt},
        {"minus infinity", -kInfinity, 2, ZeroSign::Kept, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> text = fixedDecimals(c.value, c.decimals, c.zero);
        EXPECT_EQ(text, c.text);
        // NaN and the infinities give no text, so there is nothing to parse.
        if (text) {
            EXPECT_TRUE(core::parseDecimal(*text)) << *text;
        }
    }
}

// A field of a column-read record keeps its width or refuses the record: a wider value would move
// every field after it.
TEST(RecordFields, KeepTheirWidthOrRefuse) {
    EXPECT_EQ(core::field(7, 3), "  7");
    EXPECT_EQ(core::field(-12, 4), " -12");
    EXPECT_EQ(core::field(999, 3), "999");
    // 1000 needs four columns, and -10 needs three with its sign.
    EXPECT_THROW(core::field(1000, 3), core::Refusal);
    EXPECT_THROW(core::field(-10, 2), core::Refusal);
    EXPECT_EQ(core::decimalField(-1.23456, 10, 4), "   -1.2346");
    // With four decimals this is "123456.0000", eleven characters for ten columns.
    EXPECT_THROW(core::decimalField(123456.0, 10, 4), core::Refusal);
    EXPECT_THROW(core::decimalField(std::numeric_limits<double>::infinity(), 10, 4), core::Refusal);
}

// A field of a record read as blank-separated words never runs into the field before it.
TEST(RecordFields, WordFieldsKeepABlankBeforeThem) {
    EXPECT_EQ(core::wordField(7, 3), "  7");
    // The sign and two digits fill the width of 3, so a fourth character is added for the blank.
    EXPECT_EQ(core::wordField(-12, 3), " -12");
    EXPECT_EQ(core::wordField(-120000, 6), " -120000");
    EXPECT_EQ(core::wordField(1, 6) + core::wordField(123456, 6), "     1 123456");
}

}  // namespace
