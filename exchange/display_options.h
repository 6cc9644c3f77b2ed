#pragma once
// The display options as the options dialog stores them for the user and the display control reads
// them back: section "StrDisplay" (switches and colours) and section "StrDispaly" (the label font),
// spelled as they stand in users' settings, under the program's settings key.
#include <array>
#include <string>

#include "geometry/drawing/draw_molecule.h"

namespace exchange {

inline constexpr const char* kDisplaySection = "StrDisplay";
inline constexpr const char* kDisplayFontSection = "StrDispaly";

// What the dialog writes. Combo positions are stored as they are (-1 when nothing is chosen).
struct StoredDisplayOptions {
    bool runLabel = false;
    // Foreground, background, label, R/E, S/Z, unknown stereo (0x00BBGGRR).
    std::array<geometry::TColor, 6> colors{0, 0xFFFFFF, 0x0000FF, 0xFF00FF, 0x00FF00, 0xFFFF00};
    int hydrogenShow = 0;        // 0 show, 1 hide, 2 hetero
    int stereoDisplay = 0;       // 0 colour, 1 symbol, 2 none
    int doubleBondDistance = 1;  // 0 small, 1 normal, 2 large
    bool stereoBond = true;
    bool fontScale = false;
    bool atomNumber = false;
    geometry::LogFont font;
};

// Written into the settings of the running program; EInOutError when the file cannot be written.
void writeDisplayOptions(const StoredDisplayOptions& options);
// The stored options read into molecule, each value defaulting to the molecule's current one;
// stereo bonds are always switched on. The running-label switch goes to setStopRunningLabels.
void readDisplayOptions(geometry::TDrawMolecule& molecule);

// The program-wide switch "Stop running string" of the running labels.
bool stopRunningLabels();
void setStopRunningLabels(bool value);

}  // namespace exchange
