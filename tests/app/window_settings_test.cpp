/*
 * Checks how numbers are stored as text and how the window's scale is restored from them. Scales
 * are whole powers of 1.25 from step -8 to 8. Writing, reading and finding the step again must
 * lead back to the same step, and a scale beyond that range falls back to step 0.
 */
#include "app/window_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace app {
namespace {

TEST(WindowSettings, StoredNumbersReadWithPointOrComma) {
    EXPECT_EQ(readSettingNumber("0.8"), 0.8);
    EXPECT_EQ(readSettingNumber("0,8"), 0.8);  // as the user's number format once wrote it
    EXPECT_EQ(readSettingNumber("18"), 18.0);
    for (const char* text : {"", " ", "abc", "0.8x", "1.2.3", "nan", "inf", "1e999"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(readSettingNumber(text).has_value());
    }
}

TEST(WindowSettings, NumbersAreWrittenInTheCLocaleAndReadBack) {
    // A decimal-comma locale, where the machine has one, must not reach the stored text.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // If the locale is missing, this returns null and changes nothing, and the loop runs in the
    // old one. The previous name is held as a string because a later setlocale may overwrite the
    // buffer it came from.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    for (int step = -kMaxScaleSteps; step <= kMaxScaleSteps; ++step) {
        SCOPED_TRACE(step);
        const std::string text = writeSettingNumber(scaleOfStep(step));
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        ASSERT_TRUE(readSettingNumber(text).has_value()) << text;
        EXPECT_EQ(scaleStepOf(*readSettingNumber(text)), step) << text;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(WindowSettings, StoredScaleBecomesTheNearestStepInRangeElseOne) {
    struct Case {
        double scale;
        int step;
    };
    // 0.8 is 1 / 1.25, hence step -1. 1.3 lies at log 1.3 / log 1.25 = 1.18 and rounds to 1. A
    // ninth step gives 0 and is not held at 8.
    const Case cases[] = {
        {1, 0},
        {1.25, 1},
        {0.8, -1},
        {0.64, -2},
        {1.3, 1},
        {0.79, -1},
        {std::pow(1.25, 8), 8},
        {std::pow(0.8, 8), -8},
        {std::pow(1.25, 9), 0},
        {std::pow(0.8, 9), 0},  // beyond what the arrows reach
        {0, 0},
        {-1.25, 0},
        {1e300, 0},
        {1e-300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(scaleStepOf(c.scale), c.step);
    }
}

TEST(WindowSettings, ArrowsReachEightStepsEachWayAndStop) {
    double scale = 1;
    int steps = 0;
    while (const auto next = nextScale(scale, true)) {
        scale = *next;
        // Ends the test if the arrows never stop.
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(steps, 8);
    EXPECT_NEAR(scale, 5.96, 0.01);
    // Compared exactly: eight presses must give the same double as asking for step 8 directly.
    EXPECT_EQ(scale, scaleOfStep(8));

    scale = 1;
    steps = 0;
    while (const auto next = nextScale(scale, false)) {
        scale = *next;
        ASSERT_LT(++steps, 100);
    }
    EXPECT_EQ(steps, 8);
    EXPECT_NEAR(scale, 0.168, 0.001);
}

}  // namespace
}  // namespace app
