// V3000 connection tables from outside. The bytes follow a fixed V3000 header, so that every input
// reaches the table reader; the same bytes also go to the table reader alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"
#include "fuzz/molfile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string table(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in("fuzz\n\n\n  0  0  0     0  0            999 V3000\n" + table);
        core::TextReader reader(in);
        core::TSimpleMolecule mol;
        std::string name, comment;
        if (mol.SDFLoad(reader, name, comment, nullptr, false, nullptr, false)) fuzz::checkReadMolecule(mol);
        else if (mol.nAtoms() != 0 || mol.GetLastError().empty()) std::abort();
    }
    {
        std::istringstream in(table);
        core::TextReader reader(in);
        core::TSimpleMolecule mol;
        std::string name, comment;
        if (mol.SDF3000Load(reader, name, comment, nullptr, false, nullptr, true)) {
            if (mol.topologyProblem()) std::abort();
        } else if (mol.nAtoms() != 0) {
            std::abort();
        }
    }
    return 0;
}
