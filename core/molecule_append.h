#pragma once
// Appending one molecule's atoms and bonds to another, the bond ends shifted past the atoms the
// target had. Brackets, texts and the rest of the source stay behind, and DefineConn is not run.
#include <cstdint>

#include "core/molecule.h"

namespace core {

// place(atom) sees each copied atom before it is appended, and may move it. Returns the number of
// atoms the target had (the first appended atom is that plus 1).
template <typename Place> std::uint32_t appendMolecule(TSimpleMolecule& target, const TSimpleMolecule& source, Place&& place) {
    const std::uint32_t offset = target.nAtoms();
    for (std::uint32_t a = 1; a <= source.nAtoms(); ++a) {
        TSingleAtom atom = source.atoms().GetData(a);
        place(atom);
        target.atoms().Append(&atom, 1);
    }
    for (std::uint32_t b = 1; b <= source.nBonds(); ++b) {
        TSingleBond bond = source.bonds().GetData(b);
        bond.AT[0] = static_cast<std::uint16_t>(bond.AT[0] + offset);
        bond.AT[1] = static_cast<std::uint16_t>(bond.AT[1] + offset);
        target.bonds().Append(&bond, 1);
    }
    return offset;
}

inline std::uint32_t appendMolecule(TSimpleMolecule& target, const TSimpleMolecule& source) {
    return appendMolecule(target, source, [](TSingleAtom&) {});
}

}  // namespace core
