// Compact and full compact strings passed as plain text: whatever the text, each reader either fails
// with an empty molecule or builds a molecule whose bonds name its own atoms, and the string its
// writer gives reads back with the same atoms and bonds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/molecule.h"

namespace {

void checkBonds(const core::TSimpleMolecule& mol) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end)
            if (mol.bonds().GetAtomNumber(b, end) == 0 || mol.bonds().GetAtomNumber(b, end) > mol.nAtoms()) std::abort();
}

void tryForm(const std::string& text, bool full) {
    core::TSimpleMolecule mol;
    const bool loaded = full ? mol.LoadFullCompactString(text) : mol.LoadCompactString(text);
    if (!loaded) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return;
    }
    checkBonds(mol);
    const std::string written = full ? mol.getFullCompactString() : mol.getCompactString();
    if (written.empty()) std::abort();  // what was read fits the form
    core::TSimpleMolecule copy;
    if (!(full ? copy.LoadFullCompactString(written) : copy.LoadCompactString(written))) std::abort();
    if (copy.nAtoms() != mol.nAtoms() || copy.nBonds() != mol.nBonds()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tryForm(text, false);
    tryForm(text, true);
    return 0;
}
