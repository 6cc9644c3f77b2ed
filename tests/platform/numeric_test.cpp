/*
 * Checks conversions from double to integer types at halves, range ends and NaN.
 */
#include "platform/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using platform::roundChecked;

TEST(RoundChecked, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {0.98899, 1}, {-127.5, -128}};
    for (auto [value, expected] : cases) EXPECT_EQ(roundChecked<int>(value), expected) << value;
}

TEST(RoundChecked, ValuesWithoutAnIntegerGiveNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    // 128 and -129 are the nearest whole numbers outside eight bits. 127.4 still fits, because the
    // rounded value is what has to be in range.
    for (double value : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 128.0, -129.0})
        EXPECT_FALSE(roundChecked<std::int8_t>(value).has_value()) << value;
    EXPECT_EQ(roundChecked<std::int8_t>(127.4), 127);
    EXPECT_EQ(platform::roundOr<int>(std::numeric_limits<double>::quiet_NaN(), -1), -1);
    EXPECT_EQ(platform::truncChecked<int>(-2.7), -2);
}

TEST(RoundClamped, HoldsToTheRange) {
    EXPECT_EQ(platform::roundClamped<std::int16_t>(1e9), 32767);
    EXPECT_EQ(platform::roundClamped<std::int16_t>(-1e9), -32768);
    // NaN lies on neither side of the range, so it has no end to be held to and gives 0.
    EXPECT_EQ(platform::roundClamped<std::int16_t>(std::numeric_limits<double>::quiet_NaN()), 0);
}
