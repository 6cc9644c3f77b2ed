#pragma once
// Every conversion of a floating-point value to an integer goes through here: NaN, infinity and
// values out of the target's range never reach a cast. "Round" means to nearest, halves to even.
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace platform {

template <std::integral Int> std::optional<Int> roundChecked(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

template <std::integral Int> std::optional<Int> truncChecked(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<Int>::min()) ||
        whole > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(whole);
}

// The rounded value, or fallback where it has none in Int.
template <std::integral Int> Int roundOr(double value, Int fallback) { return roundChecked<Int>(value).value_or(fallback); }

// The rounded value held to Int's range; NaN gives 0.
template <std::integral Int> Int roundClamped(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(std::nearbyint(value));
}

}  // namespace platform
