// A JCAMP-CS text opened through the file dialogs: refused with the molecule untouched, or read and
// written back without fault.
#include <cstddef>
#include <cstdint>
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
    return 0;
}
