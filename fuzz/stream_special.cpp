// The connection-matrix stream around the plain record (clipboard and query-structure files) on
// arbitrary bytes: the reader refuses them with an empty molecule or a documented input/output
// error, or builds a molecule whose bonds hold, and what it built is written and read back alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/molecule.h"
#include "platform/errors.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryStream in(std::span(reinterpret_cast<const std::byte*>(data), size));
    core::TSimpleMolecule mol;
    std::int32_t L1 = 0, L2 = 0, read = 0;
    try {
        read = mol.LoadFromStreamSpecial(in, L1, L2);
    } catch (const platform::EInOutError&) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (read < 0) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (mol.topologyProblem()) std::abort();
    platform::MemoryStream out;
    std::int32_t written = 0;
    try {
        written = mol.SaveToStreamSpecial(out, L1, L2);
    } catch (const platform::EInOutError&) {
        return 0;  // more than the plain record's fields hold
    }
    if (written < 0) return 0;
    platform::MemoryStream again(out.data());
    core::TSimpleMolecule copy;
    std::int32_t L1again = 0, L2again = 0;
    if (copy.LoadFromStreamSpecial(again, L1again, L2again) < 0) std::abort();
    if (copy.nAtoms() != mol.nAtoms() || copy.nBonds() != mol.nBonds() || L1again != L1 || L2again != L2) std::abort();
    return 0;
}
