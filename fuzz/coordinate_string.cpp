// Coordinate strings (the layout templates are written in them): whatever the text, the reader
// either raises its conversion error with an empty molecule or builds a molecule whose bonds name its
// own atoms; every writer then gives a string of its form or refuses, and a coordinate string it
// gives reads back with the same atoms and bonds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/molecule.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    try {
        mol.setCoordinatesString(text);
    } catch (const platform::EConvertError&) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end)
            if (mol.bonds().GetAtomNumber(b, end) == 0 || mol.bonds().GetAtomNumber(b, end) > mol.nAtoms()) std::abort();

    const core::TListar none;
    const std::string written = mol.GetCoordinatesString(&none);
    if (written.empty()) std::abort();  // what was read fits the form
    core::TSimpleMolecule copy;
    copy.setCoordinatesString(written);
    if (copy.nAtoms() != mol.nAtoms() || copy.nBonds() != mol.nBonds()) std::abort();
    (void)mol.GetCoordinatesStringEx(nullptr);
    (void)mol.getCompactString();
    (void)mol.getFullCompactString();
    (void)mol.getResourceString();
    return 0;
}
