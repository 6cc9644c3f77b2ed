// Structure Variants handed over by the editor and read from glossaries: whatever the bytes, the
// reader either raises its input error with an empty molecule or builds a molecule the model can
// hold, whose Variant, once written (which holds isotopes and codes to what the current record
// keeps), reads and writes back to the same Variant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    core::TSimpleMolecule mol;
    try {
        mol.VariantToMolecule(bytes);
    } catch (const platform::EInOutError&) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (size == 0 && mol.nAtoms() != 0) std::abort();
    if (mol.topologyProblem()) std::abort();

    std::vector<std::byte> previous = mol.MoleculeToVariant();
    if (previous.empty()) return 0;  // more than the record's fields hold
    for (int round = 0; round < 2; ++round) {
        core::TSimpleMolecule copy;
        copy.VariantToMolecule(previous);  // raises only on a fault of the writer
        std::vector<std::byte> next = copy.MoleculeToVariant();
        if (round == 1 && next != previous) std::abort();
        previous = std::move(next);
    }
    return 0;
}
