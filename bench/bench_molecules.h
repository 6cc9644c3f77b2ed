#pragma once
// Molecule builders and the BENCH_SDF reader that the benchmark programs share, so that each
// program holds only what it measures and the molecules it generates for that.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "platform/random.h"
#include "tools/generated_structures.h"

namespace bench {

using tools::appendAtom;

// The molecules of an SD file, at most limit of them; records that cannot be read or hold no atoms
// are passed over. Empty when the file cannot be opened.
inline std::vector<std::unique_ptr<core::TSimpleMolecule>> readSdf(const char* path, bool noChargeRepair = true,
                                                                   std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::vector<std::unique_ptr<core::TSimpleMolecule>> result;
    if (limit == 0) return result;
    std::ifstream file(path, std::ios::binary);
    core::TextReader reader(file);
    core::readSdRecords(reader, {.noChargeRepair = noChargeRepair}, [&](core::SdRecord& r) {
        if (r.ok && r.molecule->nAtoms() > 0) result.push_back(std::move(r.molecule));
        return result.size() < limit;
    });
    return result;
}

// The molecules of the SD file that BENCH_SDF names; empty when it is unset or cannot be read, and
// the benchmark then generates its own.
inline std::vector<std::unique_ptr<core::TSimpleMolecule>> readBenchSdf(
    bool noChargeRepair = true, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    const char* path = std::getenv("BENCH_SDF");
    if (path == nullptr) return {};
    return readSdf(path, noChargeRepair, limit);
}

// A drug-sized molecule without coordinates: two to four five- and six-membered rings joined by
// one-atom chains, with N, O, S and halogen substituents.
inline std::unique_ptr<core::TSimpleMolecule> generatedRingSystem(platform::RandomGenerator& random) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    const int hetero[] = {7, 8, 16, 9, 17};
    std::uint32_t previous = 0;
    const int rings = 2 + random.below(3);
    for (int r = 0; r < rings; ++r) {
        const int size = 5 + random.below(2);
        const std::uint32_t first = mol->nAtoms() + 1;
        for (int k = 0; k < size; ++k) appendAtom(*mol, k == 0 && random.below(3) == 0 ? 7 : 6);
        for (int k = 0; k < size; ++k) mol->appendBond(first + k, first + (k + 1) % size, size == 6 && k % 2 == 0 ? 2 : 1);
        if (previous != 0) {
            const std::uint32_t bridge = appendAtom(*mol, random.below(2) == 0 ? 8 : 6);
            mol->appendBond(previous, bridge, 1);
            mol->appendBond(bridge, first + 2, 1);
        }
        previous = first + 3;
        for (std::uint32_t s = 0; s < 2; ++s) {
            const std::uint32_t substituent = appendAtom(*mol, hetero[random.below(5)]);
            mol->appendBond(first + 1 + s * 2, substituent, 1);
        }
    }
    mol->DefineConn();
    return mol;
}

}  // namespace bench
