// Full molecule streams (the built-in screen keys are stored in them): whatever the bytes, the
// reader either returns 0 with an empty molecule or a molecule whose neighbour tables and bonds name
// only its own atoms, which writes and reads back to the same stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "platform/stream.h"

namespace {

std::vector<std::byte> saved(const core::TSimpleMolecule& mol) {
    platform::MemoryStream out;
    if (static_cast<std::uint64_t>(mol.SaveAllToStream(out)) != out.size()) std::abort();
    return {out.data().begin(), out.data().end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryStream in(std::span(reinterpret_cast<const std::byte*>(data), size));
    core::TSimpleMolecule mol;
    const std::int32_t read = mol.LoadAllFromStream(in);
    if (read == 0) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (static_cast<std::uint64_t>(read) != in.position()) std::abort();
    const std::uint32_t atomCount = mol.nAtoms();
    for (std::uint32_t a = 1; a <= atomCount; ++a) {
        const int neighbours = mol.atoms().GetNB(a);
        if (neighbours > core::kMaxAtomNeighbours) std::abort();
        for (int k = 1; k <= neighbours; ++k)
            if (mol.atoms().GetAC(a, k) == 0 || mol.atoms().GetAC(a, k) > atomCount) std::abort();
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end)
            if (mol.bonds().GetAtomNumber(b, end) == 0 || mol.bonds().GetAtomNumber(b, end) > atomCount) std::abort();

    const std::vector<std::byte> first = saved(mol);
    platform::MemoryStream again(first);
    core::TSimpleMolecule copy;
    if (static_cast<std::uint64_t>(copy.LoadAllFromStream(again)) != first.size()) std::abort();
    if (saved(copy) != first) std::abort();
    return 0;
}
