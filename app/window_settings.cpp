/*
 * Converts the stored settings between text and numbers, and a window scale between its value and
 * a whole number of 5/4 steps.
 */
#include "app/window_settings.h"

#include <charconv>
#include <cmath>

#include "platform/numeric.h"

namespace app {

namespace {
constexpr double kStepUp = 5.0 / 4.0;
constexpr double kLargestScale = 5;
constexpr double kSmallestScale = 0.2;
}  // namespace

std::optional<double> readSettingNumber(std::string_view text) {
    std::string number(text);
    for (char& c : number)
        if (c == ',') c = '.';
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    // The whole text must be used up: "1,000.5" becomes "1.000.5", stops at the second point and
    // is rejected.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string writeSettingNumber(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("1");
}

int scaleStepOf(double scale) {
    if (!std::isfinite(scale) || scale <= 0) return 0;
    // Nearest is meant on the logarithmic scale: 1.5 gives 1.82 and so step 2.
    const int step = platform::roundOr<int>(std::log(scale) / std::log(kStepUp), 0);
    // A step out of range falls back to 0 rather than to the limit, so a stored 10 (step 10) opens
    // at scale 1.
    return std::abs(step) > kMaxScaleSteps ? 0 : step;
}

double scaleOfStep(int step) {
    double scale = 1;
    for (int k = 0; k < std::abs(step); ++k) scale = step > 0 ? scale * 5 / 4 : scale * 4 / 5;
    return scale;
}

std::optional<double> nextScale(double scale, bool up) {
    // The limit is tested before the step, so the result may pass it: 4.77 still goes up to 5.96,
    // the eighth step, and there it ends.
    if (up) return scale < kLargestScale ? std::optional(scale * 5 / 4) : std::nullopt;
    return scale > kSmallestScale ? std::optional(scale * 4 / 5) : std::nullopt;
}

}  // namespace app
