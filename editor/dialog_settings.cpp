/*
 * Keeps two kinds of dialog settings: display switches read from a file in the program's folder,
 * and the dialog's rectangle kept as four integers in a settings store. Reading falls back to a
 * default or an empty result instead of reporting an error. A rectangle read back is the raw
 * stored one; fitting it to the present screens is a separate step that touches no store. The
 * functions share no state beyond the section and key names.
 */
#include "editor/dialog_settings.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/common.h"
#include "platform/errors.h"
#include "platform/program_folder.h"

namespace editor {

namespace {

// In the member order of ScreenRect; reading and writing both pair keys with members by index.
constexpr const char* kPlacementKeys[] = {"LEFT", "TOP", "WIDTH", "HEIGHT"};

// Shared area in square pixels, 0 when the rectangles are apart or merely touch. The sums are
// 64-bit because left + width can exceed int.
std::int64_t overlap(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t w =
        std::min<std::int64_t>(std::int64_t{a.left} + a.width, std::int64_t{b.left} + b.width) - std::max(a.left, b.left);
    const std::int64_t h =
        std::min<std::int64_t>(std::int64_t{a.top} + a.height, std::int64_t{b.top} + b.height) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

DialogDisplayOptions readDialogDisplayOptions(const std::filesystem::path& programFolder) {
    const std::filesystem::path file = platform::findIgnoringCase(programFolder, kDialogOptionsFile);
    if (file.empty()) return {};
    try {
        const platform::SettingsStore options = platform::SettingsStore::ofFile(file);
        return {options.readBool(kDialogOptionsSection, "VisibleFormula", false),
                options.readBool(kDialogOptionsSection, "VisibleChiral", false)};
    } catch (const platform::Exception&) {
        return {};  // an unreadable file hides both, as a missing one does
    }
}

std::optional<ScreenRect> readDialogPlacement(const platform::SettingsStore& store) {
    int values[4];
    for (int k = 0; k < 4; ++k) {
        const std::int64_t value = store.readInteger(kDialogOptionsSection, kPlacementKeys[k], core::MissingInteger);
        if (value == core::MissingInteger || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;
        values[k] = static_cast<int>(value);
    }
    return ScreenRect{values[0], values[1], values[2], values[3]};
}

void writeDialogPlacement(platform::SettingsStore& store, const ScreenRect& placement) {
    const int values[4] = {placement.left, placement.top, placement.width, placement.height};
    for (int k = 0; k < 4; ++k) store.writeInteger(kDialogOptionsSection, kPlacementKeys[k], values[k]);
}

ScreenRect keptOnScreen(const ScreenRect& placement, std::span<const ScreenRect> available) {
    if (available.empty()) return placement;
    const ScreenRect* best = &available.front();
    // Below any real overlap, so the first area is taken even at 0; a later area must be strictly
    // better.
    std::int64_t bestOverlap = -1;
    for (const ScreenRect& area : available)
        if (const std::int64_t shared = overlap(placement, area); shared > bestOverlap) {
            bestOverlap = shared;
            best = &area;
        }
    ScreenRect kept = placement;
    // The size comes first because the position's upper bound uses it: in an area from 0 to 1920,
    // a width of 400 moves left from 1800 to 1520.
    kept.width = std::clamp(kept.width, 1, std::max(1, best->width));
    kept.height = std::clamp(kept.height, 1, std::max(1, best->height));
    kept.left =
        static_cast<int>(std::clamp<std::int64_t>(kept.left, best->left, std::int64_t{best->left} + best->width - kept.width));
    kept.top =
        static_cast<int>(std::clamp<std::int64_t>(kept.top, best->top, std::int64_t{best->top} + best->height - kept.height));
    return kept;
}

}  // namespace editor
