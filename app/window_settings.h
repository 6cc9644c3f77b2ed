#pragma once
// The main window's per-user settings "SCALE" and "HEIGHT" (section "SETTING"), and the scale steps
// of the window: each step scales the whole window by 5/4 or 4/5, eight steps each way from 1.
// Numbers are stored as decimal text in the C locale, whatever the user's locale.
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view kSettingsSection = "SETTING";
inline constexpr std::string_view kScaleKey = "SCALE";
inline constexpr std::string_view kLineHeightKey = "HEIGHT";

inline constexpr int kMaxScaleSteps = 8;

// A stored number. The C locale's "0.8" and a decimal comma ("0,8", as settings once written in
// the user's number format hold) both read; anything else, an empty text included, is no number.
std::optional<double> readSettingNumber(std::string_view text);
// The shortest C-locale text that reads back as the same value.
std::string writeSettingNumber(double value);

// The step k whose scale 1.25^k lies nearest a stored scale; 0 (scale 1) for a value that is not
// a positive finite number or lies nearer a step beyond kMaxScaleSteps. Start-up applies it in one
// go, so a hand-edited value can neither stall it nor collapse the window.
int scaleStepOf(double scale);
// The scale of step k as the window reaches it, by repeated steps of 5/4 (or 4/5) from 1.
double scaleOfStep(int step);
// The scale after one step up (towards larger) or down; nothing when the scale is already at its
// end of the range (5 or more going up, 0.2 or less going down).
std::optional<double> nextScale(double scale, bool up);

}  // namespace app
