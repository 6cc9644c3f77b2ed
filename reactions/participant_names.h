#pragma once
// Turning the numbers stored in a record into participant names, and a displayed name back into
// a structure picture number. Files are read on first use and kept for the life of the object:
// make a new one for each form show or search to see the files as they are now.
//
// Files below the SDR folder:
//   "Texts\<folder>\Names.txt"   line n: the name with name line n
//   "Texts\Gloss_Names.txt"      first four characters: glossary code (blanks at the right);
//                                fifth character on: the name
//   "Texts\Gloss_Names_.txt"     line n: the name of glossary picture n
//   "Texts\F_999.txt"            line n: the name for number -n
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reactions/sdr_folder.h"

namespace reactions {

// "Texts\F_999.txt", converted; entry n-1 names number -n. Raises EInOutError when missing.
std::vector<std::string> readNegativeNames(const SdrFolder& sdr);

// Where a structure's picture is: line `number` of the folder's Names.txt (glossary false) or of
// "Gloss_Names_.txt" (glossary true).
struct StructureName {
    std::int32_t number = 0;
    bool glossary = false;
};

// A line number that means "no picture" whatever list it came from.
inline constexpr std::int32_t kStructureWithoutPicture = 1642;

class NameLookup {
public:
    NameLookup(SdrFolder sdr, std::vector<std::string> negativeNames);

    // A reactant or product name: with the flag, the glossary line whose code equals
    // glossaryCode; without it, line nameLine of the folder's Names.txt. A code no line carries,
    // a line number of 0 or less or past the end give an empty name. A missing file raises
    // EInOutError, as does a folder name that cannot be a path part.
    std::string participantName(std::string_view textFolder, std::int32_t nameLine, std::int32_t glossaryCode, bool glossaryFlag);
    // A solvent, catalyst or other participant: a negative number names line -n of F_999.txt
    // (empty past its end); otherwise as participantName with the number as code or line.
    std::string compoundName(std::string_view textFolder, std::int32_t number, bool glossaryFlag);
    // The first Names.txt line equal to the name, else the first "Gloss_Names_.txt" line equal to
    // the name without its leading blanks; nothing when neither list has it (the caller shows
    // "Название структуры не найдено" and no picture).
    std::optional<StructureName> structureName(std::string_view textFolder, std::string_view name);

    const std::vector<std::string>& negativeNames() const { return negativeNames_; }

private:
    const std::vector<std::string>& folderNames(std::string_view textFolder);
    const std::map<std::string, std::string>& glossary();
    const std::vector<std::string>& glossaryPictureNames();

    SdrFolder sdr_;
    std::vector<std::string> negativeNames_;
    std::map<std::string, std::vector<std::string>, std::less<>> folderNames_;
    std::optional<std::map<std::string, std::string>> glossary_;  // code text -> name, first line wins
    std::optional<std::vector<std::string>> glossaryPictureNames_;
};

}  // namespace reactions
