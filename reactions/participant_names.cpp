/*
 * Resolves the numbers of a record to names, and a name back to its line number, from text files
 * below the SDR folder. participantName and compoundName go from number to name, structureName
 * goes the other way, and all of them draw on lists that private loaders read on first need and
 * cache in the object. The names for negative numbers are the exception: the caller reads them and
 * passes them in.
 */
#include "reactions/participant_names.h"

#include "platform/text_codec.h"

namespace reactions {

std::vector<std::string> readNegativeNames(const SdrFolder& sdr) { return readTextLines(sdr.require("Texts\\F_999.txt")); }

NameLookup::NameLookup(SdrFolder sdr, std::vector<std::string> negativeNames)
    : sdr_(std::move(sdr)), negativeNames_(std::move(negativeNames)) {}

// The reference stays valid while further folders are added, because a std::map does not move its
// entries. When the file is missing, require raises before anything is cached, so a later call
// tries again.
const std::vector<std::string>& NameLookup::folderNames(std::string_view textFolder) {
    if (const auto found = folderNames_.find(textFolder); found != folderNames_.end()) return found->second;
    std::vector<std::string> lines = readTextLines(sdr_.require({"Texts", textFolder, "Names.txt"}));
    return folderNames_.emplace(std::string(textFolder), std::move(lines)).first->second;
}

// Gloss_Names.txt: the code in the first four bytes (blanks at the right), the name after them.
const std::map<std::string, std::string>& NameLookup::glossary() {
    if (!glossary_) {
        std::map<std::string, std::string> names;
        // Lines are cut while still in Windows-1251, where a character is one byte; in UTF-8 a
        // Cyrillic letter takes two and the cut would shift. "12  Acetone" gives code "12" and
        // name "Acetone".
        for (const std::string& line : readRawLines(sdr_.require("Texts\\Gloss_Names.txt"))) {
            const std::string_view text(line);
            const std::string code = platform::cp1251ToUtf8(trimRight(text.substr(0, 4)));
            // substr(4) would throw on a line shorter than four bytes, hence the test; such a line
            // has a code and an empty name.
            const std::string name = text.size() > 4 ? platform::cp1251ToUtf8(text.substr(4)) : std::string();
            names.emplace(code, name);  // the first line with a code wins
        }
        glossary_ = std::move(names);
    }
    return *glossary_;
}

const std::vector<std::string>& NameLookup::glossaryPictureNames() {
    if (!glossaryPictureNames_) glossaryPictureNames_ = readTextLines(sdr_.require("Texts\\Gloss_Names_.txt"));
    return *glossaryPictureNames_;
}

std::string NameLookup::participantName(std::string_view textFolder, std::int32_t nameLine, std::int32_t glossaryCode,
                                        bool glossaryFlag) {
    if (glossaryFlag) {
        const auto& names = glossary();
        // The code is compared as plain decimal text: 7 finds the line with "7", not one with
        // "007".
        const auto found = names.find(std::to_string(glossaryCode));
        return found == names.end() ? std::string() : found->second;
    }
    if (nameLine <= 0) return {};
    const std::vector<std::string>& lines = folderNames(textFolder);
    return static_cast<std::size_t>(nameLine) <= lines.size() ? lines[static_cast<std::size_t>(nameLine) - 1] : std::string();
}

std::string NameLookup::compoundName(std::string_view textFolder, std::int32_t number, bool glossaryFlag) {
    if (number < 0) {
        // Widened to 64 bits first, because the smallest 32-bit number has no positive
        // counterpart. Number -1 takes entry 0; the glossary flag plays no part for negative
        // numbers.
        const std::int64_t line = -static_cast<std::int64_t>(number);
        return line <= static_cast<std::int64_t>(negativeNames_.size()) ? negativeNames_[static_cast<std::size_t>(line - 1)]
                                                                        : std::string();
    }
    return participantName(textFolder, number, number, glossaryFlag);
}

// The folder's own list comes first, so a name in both lists gives the folder's line. The whole
// name must match there, leading blanks included; the glossary list is read only when that fails.
std::optional<StructureName> NameLookup::structureName(std::string_view textFolder, std::string_view name) {
    const std::vector<std::string>& lines = folderNames(textFolder);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == name) return StructureName{static_cast<std::int32_t>(i + 1), false};
    const std::string_view trimmed = trimLeft(name);
    const std::vector<std::string>& glossaryLines = glossaryPictureNames();
    for (std::size_t i = 0; i < glossaryLines.size(); ++i)
        if (glossaryLines[i] == trimmed) return StructureName{static_cast<std::int32_t>(i + 1), true};
    return std::nullopt;
}

}  // namespace reactions
