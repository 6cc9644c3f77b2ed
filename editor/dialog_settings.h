#pragma once
// The stored settings of the modal structure editor dialog: which controls "NARDO.INI" in the
// program's folder shows (never written), and where the dialog stood when it was last closed (in
// the settings store, written when the dialog goes).
#include <filesystem>
#include <optional>
#include <span>

#include "platform/settings_store.h"

namespace editor {

inline constexpr const char* kDialogSettingsKey = "Software\\Ostrelin\\NARDO";
inline constexpr const char* kDialogOptionsFile = "NARDO.INI";
inline constexpr const char* kDialogOptionsSection = "Options";

struct DialogDisplayOptions {
    bool visibleFormula = false;
    bool visibleChiral = false;
};
// Both false when the file or a key is missing or the file cannot be read.
DialogDisplayOptions readDialogDisplayOptions(const std::filesystem::path& programFolder);

// A rectangle in screen pixels: the dialog's outer frame, or a screen's available area.
struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};
// The stored placement, only when all four values are there.
std::optional<ScreenRect> readDialogPlacement(const platform::SettingsStore& store);
void writeDialogPlacement(platform::SettingsStore& store, const ScreenRect& placement);

// The placement moved, and shrunk where it is larger, into the available area it overlaps most
// (the first area when it overlaps none), so that a placement stored on a screen that is gone or
// smaller now opens where it can be seen. Unchanged without areas.
ScreenRect keptOnScreen(const ScreenRect& placement, std::span<const ScreenRect> available);

}  // namespace editor
