#include "exchange/version_info.h"

namespace exchange {

namespace {

ProgramVersionInfo& values() {
    static ProgramVersionInfo info;
    return info;
}

const VersionResource*& resource() {
    static const VersionResource* read = nullptr;
    return read;
}

}  // namespace

const ProgramVersionInfo& programVersionInfo() { return values(); }

std::string QueryVersionString(std::string_view Name) {
    if (resource() == nullptr) return {};
    const auto found = resource()->strings.find(Name);
    return found == resource()->strings.end() ? std::string() : found->second;
}

void ReadOwnVersionInfo(const VersionResource* Resource) {
    resource() = Resource;
    ProgramVersionInfo& info = values();
    info = {};
    if (Resource == nullptr) return;
    const std::pair<const char*, std::string*> names[] = {
        {"Comments", &info.Comments},           {"CompanyName", &info.CompanyName},
        {"FileDescription", &info.FileDescription}, {"InternalName", &info.InternalName},
        {"FileVersion", &info.FileVersion},     {"LegalCopyright", &info.LegalCopyright},
        {"LegalTrademarks", &info.LegalTrademarks}, {"OriginalFilename", &info.OriginalFilename},
        {"ProductVersion", &info.ProductVersion}, {"ProductName", &info.ProductName},
        {"SpecialBuild", &info.SpecialBuild},   {"PrivateBuild", &info.PrivateBuild},
    };
    for (const auto& [name, value] : names) *value = QueryVersionString(name);
    info.FixedFileInfo = Resource->fixedFileInfo;
}

}  // namespace exchange
