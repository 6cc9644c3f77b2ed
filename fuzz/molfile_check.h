#pragma once
// What every molfile fuzz target checks of a molecule that a reader accepted: its bonds are sound,
// and what the writer writes of it reads back whole. The writer may refuse a molecule; it never
// writes one that its own reader rejects.
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"

namespace fuzz {

inline void checkReadMolecule(core::TSimpleMolecule& mol) {
    if (mol.topologyProblem()) std::abort();
    std::ostringstream out;
    core::TextWriter writer(out);
    for (bool v2000 : {true, false}) {
        out.str("");
        const std::uint32_t atoms = mol.nAtoms(), bonds = mol.nBonds();
        if (!mol.SDFSave(writer, "fuzz", "", nullptr, 0, v2000)) continue;
        // The molecule is the same after a write.
        if (mol.nAtoms() != atoms || mol.nBonds() != bonds) std::abort();
        std::istringstream in(out.str() + "M  END\r\n");
        core::TextReader reader(in);
        core::TSimpleMolecule back;
        std::string name, comment;
        if (!back.SDFLoad(reader, name, comment, nullptr, true, nullptr, false)) std::abort();
        if (back.nAtoms() != atoms || back.nBonds() != bonds || name != "fuzz") std::abort();
    }
}

}  // namespace fuzz
