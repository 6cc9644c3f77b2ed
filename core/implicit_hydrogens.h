#pragma once
// The implicit hydrogens of an atom record, as TSimpleMolecule::GetImplicitNH counts them, for code
// that knows the valence of the atom's bonds without a current CurrValence (a writer that must not
// rebuild the molecule's connections).
#include "core/records.h"

namespace core {

// The hydrogens of `atom` whose bonds use `valence`: NV - valence - |NC| - radical, never below 0;
// N+ counts from 5, O+ and S+ from 4, phosphorus with bonds of valence 4 from 5; NV 15 has none.
int implicitHydrogens(const TSingleAtom& atom, int valence);

}  // namespace core
