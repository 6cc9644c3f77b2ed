// Molfile text pasted or copied from a web page: setMolfile walks the records of the text until
// none is left, and both readers leave sound bonds behind, also where they answer false.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/molecule.h"
#include "fuzz/molfile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string rest = text;
    for (int record = 0; !rest.empty(); ++record) {
        const std::size_t before = rest.size();
        core::TSimpleMolecule mol;
        if (mol.setMolfile(rest)) {
            if (mol.nAtoms() == 0) std::abort();
            fuzz::checkReadMolecule(mol);
        } else if (mol.topologyProblem()) {
            std::abort();  // what a failed read keeps must still be a molecule
        }
        if (!rest.empty() && rest.size() >= before) std::abort();  // every call moves on
    }

    core::TSimpleMolecule web;
    web.setWWWMolfile(text);
    if (web.topologyProblem()) std::abort();
    // A second read appends; what it cannot read leaves the first read alone.
    const std::uint32_t atoms = web.nAtoms();
    web.setWWWMolfile(text);
    if (web.topologyProblem() || web.nAtoms() < atoms) std::abort();
    return 0;
}
