/*
 * Finds the running program's folder, unless an override is set, and looks up files in a folder
 * without regard to case.
 */
#include "platform/program_folder.h"

#include <mutex>

#include "platform/text_codec.h"

namespace platform {

namespace {
// Guards folderOverride; programFolder copies the path out while it holds the lock.
std::mutex folderLock;
std::filesystem::path folderOverride;
}  // namespace

std::filesystem::path programFileName() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path programFolder() {
    {
        std::lock_guard lock(folderLock);
        if (!folderOverride.empty()) return folderOverride;
    }
    return programFileName().parent_path();
}

void setProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(folderLock);
    folderOverride = folder;
}

std::filesystem::path findIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    // An exact match wins, since a case-sensitive folder can hold several names that differ only
    // in case.
    if (std::filesystem::exists(folder / name, error)) return folder / name;
    const std::string wanted = upperCaseUtf8(name);
    // A folder that cannot be listed ends the loop through error, and the result is an empty path.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (upperCaseUtf8(it->path().filename().string()) == wanted) return it->path();
    }
    return {};
}

}  // namespace platform
