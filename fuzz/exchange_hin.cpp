// A HIN text opened through the file dialogs: refused with the molecule untouched, or read and
// written back without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/other_formats.h"
#include "fuzz/exchange_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    core::TSimpleMolecule mol;
    fuzz::fillSentinel(mol);
    const bool read = exchange::ReadHin(mol, text);
    fuzz::checkRefusedOrRead(mol, read);
    if (!read) return 0;
    std::string written;
    exchange::WriteHin(mol, false, written);
    return 0;
}
