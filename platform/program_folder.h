#pragma once
// Where the running program lives: data, template and library files are looked up beside it.
#include <filesystem>

namespace platform {

// Full path of the running program (no length cap).
std::filesystem::path programFileName();
std::filesystem::path programFolder();
// Tests and tools point the lookups at a folder of their own; an empty path restores the real one.
void setProgramFolder(const std::filesystem::path& folder);

// The entry of folder whose name equals name without regard to case (data files are named as on a
// file system that ignores case, such as "VEXIL.TPL"); empty when there is none.
std::filesystem::path findIgnoringCase(const std::filesystem::path& folder, const std::string& name);

}  // namespace platform
