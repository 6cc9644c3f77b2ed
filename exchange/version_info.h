#pragma once
// The program's own version information, read once at start into program-wide values that other
// parts show (the structure editor's about box). A Linux program carries no Windows version
// resource: the program hands its own table of version strings and fixed numbers to
// ReadOwnVersionInfo, and without one every value stays empty.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace exchange {

// What a program's version resource holds: named strings and the thirteen fixed numbers (signature
// first) of the fixed file information.
struct VersionResource {
    std::map<std::string, std::string, std::less<>> strings;
    std::array<std::uint32_t, 13> fixedFileInfo{};
};

struct ProgramVersionInfo {
    std::string Comments, CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFilename, ProductVersion, ProductName, SpecialBuild, PrivateBuild;
    std::array<std::uint32_t, 13> FixedFileInfo{};
};

// The run's values; empty until ReadOwnVersionInfo.
const ProgramVersionInfo& programVersionInfo();

// Fills the run's values from the program's resource; none leaves them empty (and the fixed
// numbers zero). A string the resource lacks stays empty.
void ReadOwnVersionInfo(const VersionResource* Resource);
// A version string of the resource read; empty when it has no such string.
std::string QueryVersionString(std::string_view Name);

// The table one of our programs hands to ReadOwnVersionInfo: its name (InternalName and
// ProductName), what it does (Comments and FileDescription) and its file name, with the build's
// version and copyright notice.
VersionResource ownVersionResource(std::string_view programName, std::string_view description, std::string_view fileName);

}  // namespace exchange
