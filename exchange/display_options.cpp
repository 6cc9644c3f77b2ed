/*
 * Moves the display options between the program's settings and a drawn molecule. The writer stores
 * a plain struct field by field; the reader puts the values straight into the molecule and the
 * running-label switch, so the two agree through their key names and number codes alone. A key
 * changed on one side must be changed on the other, odd spellings such as FondWeight included, or
 * the reader falls back to the molecule's present value.
 */
#include "exchange/display_options.h"

#include "platform/settings_store.h"

namespace exchange {

namespace {

bool runningLabelsStopped = false;

// The order is shared: entry k names options.colors[k] when writing and the molecule's reference
// colour k + 1 when reading, so entry 0, ForeColor, is reference colour 1.
const char* const kColorNames[6] = {"ForeColor", "BackColor", "LabelColor", "REColor", "SZColor", "EitherColor"};

}  // namespace

bool stopRunningLabels() { return runningLabelsStopped; }
void setStopRunningLabels(bool value) { runningLabelsStopped = value; }

void writeDisplayOptions(const StoredDisplayOptions& options) {
    platform::SettingsStore store(platform::programSettingsKey());
    store.writeBool(kDisplaySection, "RunLabel", options.runLabel);
    for (int k = 0; k < 6; ++k) store.writeInteger(kDisplaySection, kColorNames[k], options.colors[k]);
    store.writeInteger(kDisplaySection, "HydrogenShow", options.hydrogenShow);
    store.writeInteger(kDisplaySection, "StereoDisplay", options.stereoDisplay);
    store.writeInteger(kDisplaySection, "DoubleBondDistance", options.doubleBondDistance);
    store.writeBool(kDisplaySection, "StereoBond", options.stereoBond);
    store.writeBool(kDisplaySection, "FontScale", options.fontScale);
    store.writeBool(kDisplaySection, "AtomNumber", options.atomNumber);
    store.writeString(kDisplayFontSection, "FontName", options.font.faceName);
    store.writeInteger(kDisplayFontSection, "FontHeight", options.font.height);
    store.writeInteger(kDisplayFontSection, "FondWeight", options.font.weight);
    store.writeInteger(kDisplayFontSection, "FondItalic", options.font.italic ? 1 : 0);
    store.save();
}

void readDisplayOptions(geometry::TDrawMolecule& molecule) {
    const platform::SettingsStore store(platform::programSettingsKey());
    // The stored value feeds the stop switch directly, so a stored true means that running labels
    // are stopped. Without a stored value the switch keeps its present state.
    setStopRunningLabels(store.readBool(kDisplaySection, "RunLabel", stopRunningLabels()));
    for (int k = 0; k < 6; ++k) {
        const auto stored = store.readInteger(kDisplaySection, kColorNames[k], molecule.GetReferenceColor(k + 1));
        // Checked while still the wide integer, before the cast to a colour: 0xFF00FF is taken,
        // while -1 or 0x1000000 leaves the molecule's colour as it was.
        if (stored >= 0 && stored <= 0xFFFFFF) molecule.SetReferenceColor(k + 1, static_cast<geometry::TColor>(stored));
    }
    // The default of -1 matches no case, so a missing key, a combo stored with nothing chosen and
    // an unknown number such as 7 each leave the molecule's setting alone. The next two switches
    // work the same way.
    switch (store.readInteger(kDisplaySection, "HydrogenShow", -1)) {
        case 0: molecule.FIOPT1 = core::hs_On; break;
        case 1: molecule.FIOPT1 = core::hs_Off; break;
        case 2: molecule.FIOPT1 = core::hs_Hetero; break;
        default: break;
    }
    switch (store.readInteger(kDisplaySection, "StereoDisplay", -1)) {
        case 0: molecule.FIOPT3 = core::st_Color; break;
        case 1: molecule.FIOPT3 = core::st_Symbol; break;
        case 2: molecule.FIOPT3 = core::st_Off; break;
        default: break;
    }
    switch (store.readInteger(kDisplaySection, "DoubleBondDistance", -1)) {
        case 0: molecule.FIOPT5 = core::ls_Small; break;
        case 1: molecule.FIOPT5 = core::ls_Normal; break;
        case 2: molecule.FIOPT5 = core::ls_Large; break;
        default: break;
    }
    molecule.FIOPT2 = true;
    molecule.FIOPT4 = store.readBool(kDisplaySection, "AtomNumber", molecule.FIOPT4);
    // Starts from the molecule's own font, so that fields without a stored value, and those not
    // stored at all, carry over.
    geometry::LogFont font = molecule.StructureLogFont();
    font.faceName = store.readString(kDisplayFontSection, "FontName", font.faceName);
    font.height = static_cast<int>(store.readInteger(kDisplayFontSection, "FontHeight", font.height));
    font.weight = static_cast<int>(store.readInteger(kDisplayFontSection, "FondWeight", font.weight));
    font.italic = store.readInteger(kDisplayFontSection, "FondItalic", font.italic ? 1 : 0) != 0;
    // A font of no height or an absurd one would leave the labels unreadable or unbounded.
    if (font.height == 0 || font.height < -400 || font.height > 400) font.height = molecule.StructureLogFont().height;
    molecule.SetStructureLogFont(font);
}

}  // namespace exchange
