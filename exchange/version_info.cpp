/*
 * Keeps one run-wide set of version values and a pointer to the resource they came from. A program
 * builds its table with ownVersionResource and passes it to ReadOwnVersionInfo, which copies the
 * strings and fixed numbers into the shared values. After that, programVersionInfo gives the
 * copies, while QueryVersionString still looks in the resource itself.
 */
#include "exchange/version_info.h"

namespace exchange {

namespace {

ProgramVersionInfo& values() {
    static ProgramVersionInfo info;
    return info;
}

// Returned by reference so that ReadOwnVersionInfo can reseat it. The pointer does not own the
// resource, which must outlive every later QueryVersionString call.
const VersionResource*& resource() {
    static const VersionResource* read = nullptr;
    return read;
}

// The fixed file information's signature and structure version, file flags mask, operating system
// (32-bit Windows) and file type (application), as programs of this kind carry them.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructureVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kOsWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeApplication = 1;

}  // namespace

const ProgramVersionInfo& programVersionInfo() { return values(); }

std::string QueryVersionString(std::string_view Name) {
    if (resource() == nullptr) return {};
    const auto found = resource()->strings.find(Name);
    return found == resource()->strings.end() ? std::string() : found->second;
}

void ReadOwnVersionInfo(const VersionResource* Resource) {
    // Set before the loop below, because QueryVersionString searches through this pointer.
    resource() = Resource;
    ProgramVersionInfo& info = values();
    // Clearing first means that a null resource, or a second call, leaves nothing from an earlier
    // read.
    info = {};
    if (Resource == nullptr) return;
    const std::pair<const char*, std::string*> names[] = {
        {"Comments", &info.Comments},
        {"CompanyName", &info.CompanyName},
        {"FileDescription", &info.FileDescription},
        {"InternalName", &info.InternalName},
        {"FileVersion", &info.FileVersion},
        {"LegalCopyright", &info.LegalCopyright},
        {"LegalTrademarks", &info.LegalTrademarks},
        {"OriginalFilename", &info.OriginalFilename},
        {"ProductVersion", &info.ProductVersion},
        {"ProductName", &info.ProductName},
        {"SpecialBuild", &info.SpecialBuild},
        {"PrivateBuild", &info.PrivateBuild},
    };
    for (const auto& [name, value] : names) *value = QueryVersionString(name);
    info.FixedFileInfo = Resource->fixedFileInfo;
}

VersionResource ownVersionResource(std::string_view programName, std::string_view description, std::string_view fileName) {
    constexpr std::uint32_t major = PROJECT_VERSION_MAJOR, minor = PROJECT_VERSION_MINOR, patch = PROJECT_VERSION_PATCH;
    const std::string version = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    const std::string name(programName);
    VersionResource resource;
    // CompanyName, LegalTrademarks, SpecialBuild and PrivateBuild are not in the table, so they
    // read back as empty strings.
    resource.strings = {
        {"Comments", std::string(description)},
        {"FileDescription", std::string(description)},
        {"FileVersion", version},
        {"InternalName", name},
        {"LegalCopyright", "Copyright \u00A9 " + std::to_string(PROJECT_COPYRIGHT_YEAR) + " the " + name + " developers"},
        {"OriginalFilename", std::string(fileName)},
        {"ProductName", name},
        {"ProductVersion", version},
    };
    // Two 16-bit parts go into each number: version 2.5.7 gives 0x00020005 and 0x00070000. A minor
    // number above 65535 would spill into the major half.
    const std::uint32_t versionHigh = (major << 16) | minor, versionLow = patch << 16;
    // The order is that of the Windows VS_FIXEDFILEINFO structure. The version pair appears twice,
    // first as file version, then as product version.
    resource.fixedFileInfo = {kFixedSignature,
                              kFixedStructureVersion,
                              versionHigh,
                              versionLow,
                              versionHigh,
                              versionLow,
                              kFileFlagsMask,
                              0,
                              kOsWindows32,
                              kFileTypeApplication,
                              0,
                              0,
                              0};
    return resource;
}

}  // namespace exchange
