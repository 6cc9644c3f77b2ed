#include "core/text_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using core::fixedDecimals;
using core::ZeroSign;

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
        if (text) EXPECT_TRUE(core::parseDecimal(*text)) << *text;
    }
}

}  // namespace
