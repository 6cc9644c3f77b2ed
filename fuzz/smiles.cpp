// SMILES typed or pasted by a user: whatever the text, the reader reads it, refuses it or raises a
// conversion error; a refusal leaves the molecule as it was, and a molecule read has bonds that name
// its own atoms and that the model accepts, with no aromatic bond left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "exchange/smiles_reader.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    bool read = false;
    try {
        read = exchange::ReadSmiles(text, mol, size % 2 == 0);
    } catch (const platform::EConvertError&) {}
    if (!read) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    if (mol.topologyProblem() || mol.hasAromatic()) std::abort();
    return 0;
}
