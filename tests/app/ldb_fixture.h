#pragma once
// Compound bases for tests, written through the manager as the program writes them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule.h"

namespace app::testing {

// An empty folder of this name under the build folder (emptied first).
std::filesystem::path scratchFolder(const std::string& name);

struct Compound {
    std::int32_t id = 0;  // "II"
    int carbons = 1;      // the structure: a chain of carbons
    std::string name;     // "SN"
    std::string russian;  // "SN-RUS"
};
// A base with the fields STRUCTURE, II (integer), SN and SN-RUS, one record per compound.
void compoundBase(const std::filesystem::path& file, const std::vector<Compound>& compounds);

}  // namespace app::testing
