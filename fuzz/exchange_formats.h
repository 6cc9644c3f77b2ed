#pragma once
// What every fuzz target of the file dialogs' readers checks: a refused text leaves the molecule as
// it was, and a molecule read has bonds that name its own atoms and is written back without fault.
#include <cstdlib>
#include <string>

#include "core/molecule.h"

namespace fuzz {

// A molecule of one atom that a refusing reader must leave alone.
inline void fillSentinel(core::TSimpleMolecule& mol) {
    core::TSingleAtom atom;
    core::TAtomArray::AtomZero(atom);
    atom.NA = 53;
    mol.atoms().Append(&atom, 1);
}

inline void checkRefusedOrRead(const core::TSimpleMolecule& mol, bool read) {
    if (!read) {
        if (mol.nAtoms() != 1 || mol.nBonds() != 0 || mol.atoms().GetPeriodicPosition(1) != 53) std::abort();
        return;
    }
    if (mol.topologyProblem()) std::abort();
}

}  // namespace fuzz
