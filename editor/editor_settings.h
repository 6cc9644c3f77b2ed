#pragma once
// The editor window's settings under "Software\Ostrelin\AXVexil": custom buttons, the structure
// font and colours, the molecule's display, editing and search options, the picture spacings and
// the speed bar. A value that is missing, does not convert or lies outside what it can mean keeps
// its default: the default of a structure value is the structure's current one.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/drawing/draw_molecule.h"
#include "platform/settings_store.h"

namespace editor {

inline constexpr const char* kEditorSettingsKey = "Software\\Ostrelin\\AXVexil";
inline constexpr std::size_t kMaxSpeedButtons = 200;
// Custom atom buttons take atom codes 1 to 202.
inline constexpr int kLastCustomAtomCode = 202;
inline constexpr std::size_t kMaxFontFaceLength = 31;

struct EditorSettings {
    std::vector<std::string> customTemplates;  // CUSTOM Template1...
    std::vector<int> customAtoms;              // CUSTOM Atom1...
    geometry::LogFont font;
    // Foreground, Background, Labels, RorEstereo, SorZstereo, UnknownStereo.
    std::array<geometry::TColor, 6> colors{};
    std::string helpFile;
    bool showHint = true;
    int hydrogenShow = 1;
    bool stereoBonds = true;
    int stereoAttributes = 1;
    bool atomNumbers = false;
    int bondSpacing = 1;
    bool autoFitScreen = true;
    bool autoFontScale = false;
    bool redrawAtomShift = false;
    bool flipElsewhere = true;
    bool autoCheckSyntax = true;
    bool periodicTableColor = false;
    int compassNumberPoints = 12;
    int redrawBondRatio = 10;
    bool chargeSensitivity = true;
    bool isotopeSensitivity = true;
    int stereoSearch = 2;
    bool semipolarBondEqualDouble = true;
    double cyclicDoubleBondLineDistance = 20;
    double acyclicDoubleBondLineDistance = 20;
    double tripleBondLineDistance = 30;
    double eitherBondAmplitude = 0.05;
    double upAndDownBondAngle = 10;
    double lineWidth = 0.005;
    std::vector<int> speedButtons;  // SPEEDBUTTONS Button1..., at most kMaxSpeedButtons
};

// The defaults: the molecule's current values, the help file "str.hlp" in the program folder.
EditorSettings settingsOf(const geometry::TDrawMolecule& molecule, const std::filesystem::path& programFolder);
// The values of the molecule (options, colours, font, spacings) set from the settings.
void applySettings(const EditorSettings& settings, geometry::TDrawMolecule& molecule);

EditorSettings readEditorSettings(const platform::SettingsStore& store, const EditorSettings& defaults);
// Every written value (HELP and OPTIONS are not written); custom entries beyond the new counts are removed.
void writeEditorSettings(platform::SettingsStore& store, const EditorSettings& settings);

}  // namespace editor
