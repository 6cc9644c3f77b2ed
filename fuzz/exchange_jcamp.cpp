// A JCAMP-CS text opened through the file dialogs: refused with the molecule untouched, or read,
// written back and read again with the same atoms and bonds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "exchange/jcamp_exchange.h"
#include "fuzz/exchange_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    fuzz::fillSentinel(mol);
    const bool read = exchange::ReadJcampCS(mol, text, nullptr);
    fuzz::checkRefusedOrRead(mol, read);
    if (!read) return 0;
    std::string written;
    exchange::WriteJcampCS(mol, nullptr, false, written);
    if (written.empty()) return 0;
    core::TSimpleMolecule back;
    if (!exchange::ReadJcampCS(back, written, nullptr) || back.nAtoms() != mol.nAtoms() || back.nBonds() != mol.nBonds())
        std::abort();
    return 0;
}
