// A molfile pasted or opened through the file dialogs, V2000 or V3000, with its counts line on any
// of the first lines: refused with the molecule untouched, or read, written back and read again
// with the same formula.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/chem_codes.h"
#include "exchange/molfile_exchange.h"
#include "fuzz/exchange_formats.h"

namespace {

// Written with its query simplified, a query atom becomes a carbon and a coordination bond a
// single one: the formula read back is then another by design.
bool changedBySimplifying(const core::TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if (mol.atoms().GetPeriodicPosition(a) > core::chem::kLastNonQueryCode) return true;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (mol.bonds().GetBondType(b) == core::chem::kCoordinationBond) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    fuzz::fillSentinel(mol);
    core::TStringList header;
    const bool read = exchange::ReadMolfile(mol, text, &header);
    fuzz::checkRefusedOrRead(mol, read);
    if (!read) return 0;
    std::string written;
    const bool simplify = size % 2 == 0;
    exchange::WriteMolfileV2000(mol, &header, simplify, written);
    if (written.empty()) return 0;
    core::TSimpleMolecule back;
    // The ammonium repair may give a charged nitrogen of the atom block its hydrogens as atoms: the
    // formula stays.
    if (!exchange::ReadMolfile(back, written, nullptr) || back.nAtoms() < mol.nAtoms()) std::abort();
    if (!(simplify && changedBySimplifying(mol)) && back.DetermineFormula() != mol.DetermineFormula()) std::abort();
    return 0;
}
