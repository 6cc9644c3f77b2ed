#pragma once
// The implicit hydrogens of an atom record, as TSimpleMolecule::GetImplicitNH counts them, for code
// that knows the valence of the atom's bonds without a current CurrValence (a writer that must not
// rebuild the molecule's connections).
#include <optional>

#include "core/records.h"

namespace core {

// The hydrogens of `atom` whose bonds use `valence`: NV - valence - |NC| - radical, never below 0. A
// charged atom at its element's usual valency counts from the default of its charge
// (defaultValence) plus |NC|, and so do N+, O+ and S+ whatever their valency; phosphorus with bonds
// of valence 4 counts from 5; NV 15 has none.
int implicitHydrogens(const TSingleAtom& atom, int valence);

// The valency (NV) that gives `atom`, whose bonds use `valence`, exactly `hydrogens` implicit
// hydrogens: the usual one where it does (a reader's empty field), else the count of the bonds, the
// hydrogens, the charge and the radical, else 15 for none; nothing where no valency gives them.
std::optional<int> valencyGiving(TSingleAtom atom, int valence, int hydrogens);

}  // namespace core
