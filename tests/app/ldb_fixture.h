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

// A chain of carbonCount carbons with 1.5-long bonds.
std::unique_ptr<core::TSimpleMolecule> carbonChain(int carbonCount);

struct Compound {
    std::int32_t id = 0;  // "II"
    int carbons = 1;      // the structure: a carbon chain
    std::string name;     // "SN"
    std::string russian;  // "SN-RUS"
};
// A base with the fields STRUCTURE, II (integer), SN and SN-RUS, one record per compound.
void compoundBase(const std::filesystem::path& file, const std::vector<Compound>& compounds);

}  // namespace app::testing
