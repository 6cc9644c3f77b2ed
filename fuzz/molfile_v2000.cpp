// One molfile record from outside: whatever the bytes, the reader ends with a sound molecule or an
// empty one and a reason, and what it accepted survives a write and a read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"
#include "fuzz/molfile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    core::TextReader reader(in);
    core::TSimpleMolecule mol;
    std::string name, comment;
    const bool noChargeRepair = size > 0 && (data[size - 1] & 1) != 0;
    if (mol.SDFLoad(reader, name, comment, nullptr, noChargeRepair, nullptr, false)) {
        fuzz::checkReadMolecule(mol);
    } else if (mol.nAtoms() != 0 || mol.GetLastError().empty()) {
        std::abort();
    }
    return 0;
}
