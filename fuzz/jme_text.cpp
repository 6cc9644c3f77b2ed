// JME text from the structure editor's exchange: whatever the text, the reader either reports its
// fault with an empty molecule or builds a molecule whose bonds name its own atoms, whose JME text
// reads back to the same text; the big-endian stream of it is written without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/molecule.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    mol.SetJMEString(text);
    if (!mol.GetLastError().empty()) {
        if (mol.nAtoms() != 0 || mol.nBonds() != 0) std::abort();
        return 0;
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        for (int end = 1; end <= 2; ++end)
            if (mol.bonds().GetAtomNumber(b, end) == 0 || mol.bonds().GetAtomNumber(b, end) > mol.nAtoms()) std::abort();

    const std::string written = mol.GetJMEString();
    core::TSimpleMolecule copy;
    copy.SetJMEString(written);
    if (!copy.GetLastError().empty() || copy.GetJMEString() != written) std::abort();

    platform::MemoryStream java;
    mol.SaveJavaStream(java);
    return 0;
}
