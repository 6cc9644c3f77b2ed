#pragma once
// Facts about the machine the program runs on, as the about box shows them. A fact that cannot be
// learnt is left empty (or -1 for a size), and the box shows what it shows for that.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

struct SystemFacts {
    std::string userName;
    std::string computerName;
    std::string systemName;               // "Linux"
    std::string systemVersion;            // the kernel release
    std::string processor;                // the model name, or the architecture
    std::int64_t physicalTotal = -1;      // bytes
    std::int64_t physicalAvailable = -1;  // bytes
    std::int64_t freeDisk = -1;           // bytes free on the disk of the given folder
};

SystemFacts systemFacts(const std::filesystem::path& folder);

// The value of a "Name:  1234 kB" line of /proc/meminfo, in bytes; -1 when the text has none.
std::int64_t memInfoBytes(std::string_view memInfo, std::string_view name);

}  // namespace platform
