// A molfile pasted or opened through the file dialogs, V2000 or V3000, with its counts line on any
// of the first lines: refused with the molecule untouched, or read, written back and read again
// with the same formula.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/molfile_exchange.h"
#include "fuzz/exchange_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    fuzz::fillSentinel(mol);
    core::TStringList header;
    const bool read = exchange::ReadMolfile(mol, text, &header);
    fuzz::checkRefusedOrRead(mol, read);
    if (!read) return 0;
    std::string written;
    exchange::WriteMolfileV2000(mol, &header, size % 2 == 0, written);
    if (written.empty()) return 0;
    core::TSimpleMolecule back;
    // The ammonium repair may give a charged nitrogen of the atom block its hydrogens as atoms: the
    // formula stays.
    if (!exchange::ReadMolfile(back, written, nullptr) || back.nAtoms() < mol.nAtoms() ||
        back.DetermineFormula() != mol.DetermineFormula())
        std::abort();
    return 0;
}
