/*
 * Collects facts about the host and its user from system calls, two /proc files and the file
 * system. The sources are asked independently, so one that fails leaves its own field at its
 * default while the others are still filled. The /proc files are read whole into strings first,
 * and the parsers work on that text alone.
 */
#include "platform/system_facts.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {

namespace {

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of zero. A file that cannot be opened yields an empty string, which the parsers treat as
// "not found".
std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string processorModel(std::string_view cpuInfo) {
    constexpr std::string_view key = "model name";
    const std::size_t at = cpuInfo.find(key);
    if (at == std::string_view::npos) return {};
    // The colon must lie on the same line as the key, otherwise a value would be taken from a
    // later line. The first match wins, so further processors are ignored.
    const std::size_t colon = cpuInfo.find(':', at), end = cpuInfo.find('\n', at);
    if (colon == std::string_view::npos || colon > end) return {};
    std::string_view value = cpuInfo.substr(colon + 1, end == std::string_view::npos ? end : end - colon - 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    return std::string(value);
}

}  // namespace

std::int64_t memInfoBytes(std::string_view memInfo, std::string_view name) {
    for (std::size_t start = 0; start < memInfo.size();) {
        std::size_t end = memInfo.find('\n', start);
        if (end == std::string_view::npos) end = memInfo.size();
        std::string_view line = memInfo.substr(start, end - start);
        start = end + 1;
        // Requiring the colon right after the name keeps a longer name from matching: "Active"
        // must not take the line "Active(anon):".
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        std::int64_t kilobytes = 0;
        const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
        // The bound is tested before the multiplication, so the product cannot overflow.
        if (error != std::errc() || kilobytes < 0 || kilobytes > INT64_MAX / 1024) return -1;
        return kilobytes * 1024;
    }
    return -1;
}

SystemFacts systemFacts(const std::filesystem::path& folder) {
    SystemFacts facts;
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_name != nullptr) facts.userName = user->pw_name;
    // The zeroed buffer and the length one short of it keep a terminating zero even when the name
    // is cut.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) facts.computerName = host;
    utsname names{};
    if (uname(&names) == 0) {
        facts.systemName = names.sysname;
        facts.systemVersion = names.release;
        facts.processor = names.machine;
    }
    // Replaces the architecture from uname, which stays when no model name is found.
    if (std::string model = processorModel(fileText("/proc/cpuinfo")); !model.empty()) facts.processor = model;
    const std::string memInfo = fileText("/proc/meminfo");
    facts.physicalTotal = memInfoBytes(memInfo, "MemTotal");
    facts.physicalAvailable = memInfoBytes(memInfo, "MemAvailable");
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (!error) facts.freeDisk = static_cast<std::int64_t>(space.available);
    return facts;
}

}  // namespace platform
