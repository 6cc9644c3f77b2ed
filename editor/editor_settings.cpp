/*
 * Moves the editor's settings between a molecule's drawing options, an EditorSettings value and a
 * settings store. settingsOf takes the molecule's current values as defaults, readEditorSettings
 * lays the stored values over them, and applySettings puts the result into a molecule;
 * writeEditorSettings saves it. No state is kept between calls, so the caller carries the
 * EditorSettings from step to step. Ranges are checked on reading, and applySettings casts without
 * a check of its own. Lists are stored as a count plus entries numbered from 1, and saving a
 * shorter list deletes the surplus entries of the old one.
 */
#include "editor/editor_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/text_fields.h"

namespace editor {

namespace {

// The value names in the COLORS section. Position k here, in kColorIndices and in
// EditorSettings::colors means the same colour, so the three must be reordered or extended
// together. A changed text would no longer find the values already stored.
constexpr const char* kColorNames[] = {"Foreground", "Background", "Labels", "RorEstereo", "SorZstereo", "UnknownStereo"};
constexpr geometry::ReferenceColor kColorIndices[] = {geometry::kForegroundColor, geometry::kBackgroundColor,
                                                      geometry::kHighlightColor,  geometry::kStereoColorER,
                                                      geometry::kStereoColorZS,   geometry::kStereoColorEither};
// A count from the settings is read no further than this: a damaged count must not make the
// window ask for millions of values.
constexpr std::int64_t kMaxCustomEntries = 1000;

// An integer within [low, high], else the fallback.
int boundedInteger(const platform::SettingsStore& store, const char* section, const char* name, int fallback, int low, int high) {
    // The range is tested on the 64-bit value, before the cast. Cast first, 4294967297 would
    // become 1 and pass as a valid choice. The fallback itself is returned unchecked.
    const std::int64_t value = store.readInteger(section, name, fallback);
    return value >= low && value <= high ? static_cast<int>(value) : fallback;
}

// Only a text that converts completely to a finite number replaces the current value.
// Fixed point with 8 decimals. A value that is no number is removed rather than written as "nan",
// which metafileNumber refuses: the next reading takes the default.
void writeMetafileNumber(platform::SettingsStore& store, const char* name, double value) {
    // The text is empty when fixedDecimals has no result. A negative value is not held back here,
    // but metafileNumber refuses it at the next reading.
    if (const std::optional<std::string> text = core::fixedDecimals(value, 8, core::ZeroSign::Kept))
        store.writeString("METAFILE", name, *text);
    else store.deleteValue("METAFILE", name);
}

// Reads one METAFILE value, allowing spaces around the number but nothing else. A missing,
// malformed, infinite or negative value gives the fallback, while zero is accepted.
double metafileNumber(const platform::SettingsStore& store, const char* name, double fallback) {
    const std::optional<std::string> text = store.readValue("METAFILE", name);
    if (!text) return fallback;
    // The view points into text, which therefore has to outlive the parsing below.
    std::string_view value = *text;
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // from_chars ignores the locale, so the decimal separator is a point on every system: "1,5"
    // stops at the comma and is refused.
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Each test catches a different text. "12abc" converts but ends early, "1e999" reports a range
    // error, and "inf" and "nan" convert without error, so isfinite has to reject them.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || !std::isfinite(number) || number < 0)
        return fallback;
    return number;
}

// The face name cut to its stored length at a whole UTF-8 character.
std::string cutFaceName(std::string name) {
    // The length is counted in bytes, not characters.
    if (name.size() <= kMaxFontFaceLength) return name;
    // name[end] is the first byte to be cut off. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to that character's lead byte. With 30 ASCII
    // letters and then a two-byte character, name[31] is a continuation byte, end becomes 30 and
    // the whole character goes.
    std::size_t end = kMaxFontFaceLength;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    name.resize(end);
    return name;
}

// A missing or negative count gives 0 and a larger one gives the limit: with limit 1000, a stored
// 5000 reads as 1000.
std::int64_t countOf(const platform::SettingsStore& store, const char* section, const char* name, std::int64_t limit) {
    return std::clamp<std::int64_t>(store.readInteger(section, name, 0), 0, limit);
}

// Deletes the numbered entries a shorter list leaves behind. storedCount must be the count read
// before the new one was written. With 2 entries now and 5 before, numbers 3, 4 and 5 go; with an
// equal or longer list the loop does not run.
void removeBeyond(platform::SettingsStore& store, const char* section, const std::string& prefix, std::size_t count,
                  std::int64_t storedCount) {
    // The old count comes straight from the store, so it is capped here to keep a damaged one from
    // causing an endless run of deletions. The speed buttons share this cap of 1000, although they
    // are read only up to kMaxSpeedButtons.
    for (std::int64_t i = static_cast<std::int64_t>(count) + 1; i <= std::min(storedCount, kMaxCustomEntries); ++i)
        store.deleteValue(section, prefix + std::to_string(i));
}

}  // namespace

// What the molecule does not hold, such as showHint, autoCheckSyntax, periodicTableColor and the
// three lists, keeps the initial value from EditorSettings.
EditorSettings settingsOf(const geometry::TDrawMolecule& m, const std::filesystem::path& programFolder) {
    EditorSettings s;
    s.font = m.StructureLogFont();
    for (std::size_t k = 0; k < s.colors.size(); ++k) s.colors[k] = m.GetReferenceColor(kColorIndices[k]);
    s.helpFile = (programFolder / "str.hlp").string();
    s.hydrogenShow = m.FIOPT1;
    s.stereoBonds = m.FIOPT2;
    s.stereoAttributes = m.FIOPT3;
    s.atomNumbers = m.FIOPT4;
    s.bondSpacing = m.FIOPT5;
    s.autoFitScreen = m.FIOPT8;
    s.autoFontScale = m.FontScaling();
    s.redrawAtomShift = m.FIOPT7;
    s.flipElsewhere = m.FIOPT9;
    s.compassNumberPoints = m.FIOPT15;
    s.redrawBondRatio = m.FIOPT16;
    s.chargeSensitivity = m.FIOPT10;
    s.isotopeSensitivity = m.FIOPT11;
    s.stereoSearch = m.FIOPT12;
    s.semipolarBondEqualDouble = m.FIOPT13;
    s.cyclicDoubleBondLineDistance = m.WMFCyclicDistance();
    s.acyclicDoubleBondLineDistance = m.WMFAcyclicDistance();
    s.tripleBondLineDistance = m.WMFTripleDistance();
    s.eitherBondAmplitude = m.WavyStep();
    s.upAndDownBondAngle = m.WedgeAngle();
    s.lineWidth = m.LineWidth();
    return s;
}

// The counterpart of settingsOf: an option added to one needs its line in the other, or it is lost
// on the way. The help file, the hint, the syntax check, the periodic table colour and the lists
// have no place in the molecule and are passed over.
void applySettings(const EditorSettings& s, geometry::TDrawMolecule& m) {
    m.SetStructureLogFont(s.font);
    for (std::size_t k = 0; k < s.colors.size(); ++k) m.SetReferenceColor(kColorIndices[k], s.colors[k]);
    // The integer options become enumeration values unchecked. readEditorSettings limits them to 0
    // to 2; settings filled in another way must keep to that too.
    m.FIOPT1 = static_cast<core::TOption1Flags>(s.hydrogenShow);
    m.FIOPT2 = s.stereoBonds;
    m.FIOPT3 = static_cast<core::TOption3Flags>(s.stereoAttributes);
    m.FIOPT4 = s.atomNumbers;
    m.FIOPT5 = static_cast<core::TOption5Flags>(s.bondSpacing);
    m.FIOPT8 = s.autoFitScreen;
    m.SetFontScaling(s.autoFontScale);
    m.FIOPT7 = s.redrawAtomShift;
    m.FIOPT9 = s.flipElsewhere;
    // Both numbers are narrowed to one byte. The ranges used on reading, 3 to 36 and 1 to 255,
    // fit; 256 would turn into 0.
    m.FIOPT15 = static_cast<std::uint8_t>(s.compassNumberPoints);
    m.FIOPT16 = static_cast<std::uint8_t>(s.redrawBondRatio);
    m.FIOPT10 = s.chargeSensitivity;
    m.FIOPT11 = s.isotopeSensitivity;
    m.FIOPT12 = static_cast<core::TOption12Flags>(s.stereoSearch);
    // A bool converts to 0 or 1, so only these two values of the enumeration can be set from the
    // settings.
    m.FIOPT13 = static_cast<core::TOption13Flags>(s.semipolarBondEqualDouble);
    m.SetWMFCyclicDistance(s.cyclicDoubleBondLineDistance);
    m.SetWMFAcyclicDistance(s.acyclicDoubleBondLineDistance);
    m.SetWMFTripleDistance(s.tripleBondLineDistance);
    m.SetWavyStep(s.eitherBondAmplitude);
    m.SetWedgeAngle(s.upAndDownBondAngle);
    m.SetLineWidth(s.lineWidth);
}

// Starts from a copy of the defaults, so each value falls back on its own and one bad entry does
// not disturb the rest. The lists are the exception: they are emptied first and come from the
// store alone, whatever d holds.
EditorSettings readEditorSettings(const platform::SettingsStore& store, const EditorSettings& d) {
    EditorSettings s = d;
    s.customTemplates.clear();
    // With the count missing or 0 no entry is looked up, even if numbered entries exist in the
    // store.
    const std::int64_t templates = countOf(store, "CUSTOM", "NTemplates", kMaxCustomEntries);
    for (std::int64_t i = 1; i <= templates; ++i)
        s.customTemplates.push_back(store.readString("CUSTOM", "Template" + std::to_string(i), ""));
    // Unlike a template, which stays in the list as an empty text when its entry is missing, an
    // atom code that is missing or out of range is left out and later ones move up: stored codes
    // 6, 0, 8 give the list 6, 8.
    s.customAtoms.clear();
    const std::int64_t atoms = countOf(store, "CUSTOM", "NAtoms", kMaxCustomEntries);
    for (std::int64_t i = 1; i <= atoms; ++i) {
        const std::int64_t code = store.readInteger("CUSTOM", "Atom" + std::to_string(i), 0);
        if (code >= 1 && code <= kLastCustomAtomCode) s.customAtoms.push_back(static_cast<int>(code));
    }

    // The cut applies to the default name as well, so the face name is at most kMaxFontFaceLength
    // bytes from either source.
    s.font.faceName = cutFaceName(store.readString("FONT", "Name", d.font.faceName));
    // Negative heights are valid, hence a range on both sides of zero.
    s.font.height = boundedInteger(store, "FONT", "Height", d.font.height, -1000, 1000);
    s.font.weight = boundedInteger(store, "FONT", "Weight", d.font.weight, 0, 1000);
    s.font.italic = store.readBool("FONT", "Italic", d.font.italic);
    s.font.underline = store.readBool("FONT", "Underline", d.font.underline);
    s.font.strikeOut = store.readBool("FONT", "Strikeout", d.font.strikeOut);
    for (std::size_t k = 0; k < s.colors.size(); ++k) {
        // Read as 64 bits and compared before the cast: a colour has 24 bits, so 0xFFFFFF is the
        // largest accepted value and 0x1000000 keeps the default of that one colour.
        const std::int64_t value = store.readInteger("COLORS", kColorNames[k], d.colors[k]);
        s.colors[k] = value >= 0 && value <= 0xFFFFFF ? static_cast<geometry::TColor>(value) : d.colors[k];
    }
    s.helpFile = store.readString("HELP", "FileName", d.helpFile);
    s.showHint = store.readBool("OPTIONS", "ShowHint", d.showHint);

    // The upper bound 2 here and for the other choices below has to follow the enumerations that
    // applySettings casts to.
    s.hydrogenShow = boundedInteger(store, "DISPLAY", "HydrogenShow", d.hydrogenShow, 0, 2);
    s.stereoBonds = store.readBool("DISPLAY", "StereoBonds", d.stereoBonds);
    s.stereoAttributes = boundedInteger(store, "DISPLAY", "StereoAttributes", d.stereoAttributes, 0, 2);
    s.atomNumbers = store.readBool("DISPLAY", "AtomNumbers", d.atomNumbers);
    s.bondSpacing = boundedInteger(store, "DISPLAY", "BondSpacing", d.bondSpacing, 0, 2);
    s.autoFitScreen = store.readBool("DISPLAY", "AutoFitScreen", d.autoFitScreen);
    s.autoFontScale = store.readBool("DISPLAY", "AutoFontScale", d.autoFontScale);
    s.redrawAtomShift = store.readBool("OPERATE", "RedrawAtomShift", d.redrawAtomShift);
    s.flipElsewhere = store.readBool("OPERATE", "FlipElsewhere", d.flipElsewhere);
    s.autoCheckSyntax = store.readBool("OPERATE", "AutoCheckSyntax", d.autoCheckSyntax);
    s.periodicTableColor = store.readBool("OPERATE", "PeriodicTableColor", d.periodicTableColor);
    // These two bounds also keep the values within the single byte applySettings narrows them to.
    s.compassNumberPoints = boundedInteger(store, "OPERATE", "CompassNumberPoints", d.compassNumberPoints, 3, 36);
    s.redrawBondRatio = boundedInteger(store, "OPERATE", "RedrawBondRatio", d.redrawBondRatio, 1, 255);
    s.chargeSensitivity = store.readBool("SEARCH", "ChargeSensitivity", d.chargeSensitivity);
    s.isotopeSensitivity = store.readBool("SEARCH", "IsotopeSensitivity", d.isotopeSensitivity);
    s.stereoSearch = boundedInteger(store, "SEARCH", "StereoSearch", d.stereoSearch, 0, 2);
    s.semipolarBondEqualDouble = store.readBool("SEARCH", "SemipolarBondEqualDouble", d.semipolarBondEqualDouble);

    // The defaults pass through unchecked, so a molecule's own spacing survives even where the
    // same number would be refused as stored text.
    s.cyclicDoubleBondLineDistance = metafileNumber(store, "CyclicDoubleBondLineDistance", d.cyclicDoubleBondLineDistance);
    s.acyclicDoubleBondLineDistance = metafileNumber(store, "AcyclicDoubleBondLineDistance", d.acyclicDoubleBondLineDistance);
    s.tripleBondLineDistance = metafileNumber(store, "TripleBondLineDistance", d.tripleBondLineDistance);
    s.eitherBondAmplitude = metafileNumber(store, "EitherBondAmplitude", d.eitherBondAmplitude);
    s.upAndDownBondAngle = metafileNumber(store, "UpAndDownBondAngle", d.upAndDownBondAngle);
    s.lineWidth = metafileNumber(store, "LineWidth", d.lineWidth);

    s.speedButtons.clear();
    // A button that is missing or outside 16 bits becomes 0 instead of being dropped, so the later
    // buttons keep their positions.
    const std::int64_t buttons = countOf(store, "SPEEDBUTTONS", "Number", kMaxSpeedButtons);
    for (std::int64_t i = 1; i <= buttons; ++i)
        s.speedButtons.push_back(boundedInteger(store, "SPEEDBUTTONS", ("Button" + std::to_string(i)).c_str(), 0, -32768, 32767));
    return s;
}

// Each list is saved in the same order: read the old count, write the new count, write the
// entries, delete the surplus.
void writeEditorSettings(platform::SettingsStore& store, const EditorSettings& s) {
    // Has to be read before the next line overwrites it. Afterwards the old and new counts would
    // be equal and removeBeyond would find nothing to delete.
    const std::int64_t oldTemplates = store.readInteger("CUSTOM", "NTemplates", 0);
    store.writeInteger("CUSTOM", "NTemplates", static_cast<std::int64_t>(s.customTemplates.size()));
    for (std::size_t i = 0; i < s.customTemplates.size(); ++i)
        store.writeString("CUSTOM", "Template" + std::to_string(i + 1), s.customTemplates[i]);
    removeBeyond(store, "CUSTOM", "Template", s.customTemplates.size(), oldTemplates);
    const std::int64_t oldAtoms = store.readInteger("CUSTOM", "NAtoms", 0);
    store.writeInteger("CUSTOM", "NAtoms", static_cast<std::int64_t>(s.customAtoms.size()));
    for (std::size_t i = 0; i < s.customAtoms.size(); ++i)
        store.writeInteger("CUSTOM", "Atom" + std::to_string(i + 1), s.customAtoms[i]);
    removeBeyond(store, "CUSTOM", "Atom", s.customAtoms.size(), oldAtoms);

    // The name is written at full length; readEditorSettings does the cutting.
    store.writeString("FONT", "Name", s.font.faceName);
    store.writeInteger("FONT", "Height", s.font.height);
    store.writeInteger("FONT", "Weight", s.font.weight);
    // The three font switches are written as the integers 1 and 0, not through writeBool like the
    // other switches, and are read with readBool.
    store.writeInteger("FONT", "Italic", s.font.italic ? 1 : 0);
    store.writeInteger("FONT", "Underline", s.font.underline ? 1 : 0);
    store.writeInteger("FONT", "Strikeout", s.font.strikeOut ? 1 : 0);
    // Written under the names readEditorSettings looks up, in the same order of k.
    for (std::size_t k = 0; k < s.colors.size(); ++k) store.writeInteger("COLORS", kColorNames[k], s.colors[k]);

    store.writeInteger("DISPLAY", "HydrogenShow", s.hydrogenShow);
    store.writeBool("DISPLAY", "StereoBonds", s.stereoBonds);
    store.writeInteger("DISPLAY", "StereoAttributes", s.stereoAttributes);
    store.writeBool("DISPLAY", "AtomNumbers", s.atomNumbers);
    store.writeInteger("DISPLAY", "BondSpacing", s.bondSpacing);
    store.writeBool("DISPLAY", "AutoFitScreen", s.autoFitScreen);
    store.writeBool("DISPLAY", "AutoFontScale", s.autoFontScale);
    store.writeBool("OPERATE", "RedrawAtomShift", s.redrawAtomShift);
    store.writeBool("OPERATE", "FlipElsewhere", s.flipElsewhere);
    store.writeBool("OPERATE", "AutoCheckSyntax", s.autoCheckSyntax);
    store.writeBool("OPERATE", "PeriodicTableColor", s.periodicTableColor);
    store.writeInteger("OPERATE", "CompassNumberPoints", s.compassNumberPoints);
    store.writeInteger("OPERATE", "RedrawBondRatio", s.redrawBondRatio);
    store.writeBool("SEARCH", "ChargeSensitivity", s.chargeSensitivity);
    store.writeBool("SEARCH", "IsotopeSensitivity", s.isotopeSensitivity);
    store.writeInteger("SEARCH", "StereoSearch", s.stereoSearch);
    store.writeBool("SEARCH", "SemipolarBondEqualDouble", s.semipolarBondEqualDouble);

    // Eight decimals are stored, so a smaller difference is lost between writing and reading:
    // 0.005 is kept, 0.000000001 is not.
    writeMetafileNumber(store, "CyclicDoubleBondLineDistance", s.cyclicDoubleBondLineDistance);
    writeMetafileNumber(store, "AcyclicDoubleBondLineDistance", s.acyclicDoubleBondLineDistance);
    writeMetafileNumber(store, "TripleBondLineDistance", s.tripleBondLineDistance);
    writeMetafileNumber(store, "EitherBondAmplitude", s.eitherBondAmplitude);
    writeMetafileNumber(store, "UpAndDownBondAngle", s.upAndDownBondAngle);
    writeMetafileNumber(store, "LineWidth", s.lineWidth);

    // The list is written whole, since kMaxSpeedButtons applies on reading only.
    const std::int64_t oldButtons = store.readInteger("SPEEDBUTTONS", "Number", 0);
    store.writeInteger("SPEEDBUTTONS", "Number", static_cast<std::int64_t>(s.speedButtons.size()));
    for (std::size_t i = 0; i < s.speedButtons.size(); ++i)
        store.writeInteger("SPEEDBUTTONS", "Button" + std::to_string(i + 1), s.speedButtons[i]);
    removeBeyond(store, "SPEEDBUTTONS", "Button", s.speedButtons.size(), oldButtons);
}

}  // namespace editor
