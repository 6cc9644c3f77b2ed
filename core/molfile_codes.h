#pragma once
// The atom block's charge code of a V2000 molfile, read and written: codes 1-3 and 5-7 are the
// charges +3..+1 and -1..-3 (4 - code), 4 a doublet radical, 9 a biradical, 0 nothing. The other
// codes are read as the charge 4 - code where an atom can hold it.
#include "core/records.h"

namespace core::molfile {

// The charges an atom holds (TAtomArray::SetCharge).
inline constexpr long kLowestCharge = -7, kHighestCharge = 8;
// An atom holds an isotope within 127 of its element's rounded mass (-128 means none).
inline constexpr long kLowestIsotopeDifference = -127, kHighestIsotopeDifference = 127;

// The code of a charge alone: 4 - charge for -3..+3, 0 for no charge and for a charge only the
// property lines can carry.
int chargeCodeOfCharge(int charge);

// Decodes the code into the atom (charge or radical); 0 changes nothing. False, and the atom
// unchanged, for a code that means a charge no atom can hold (a negative code, or above 11).
[[nodiscard]] bool applyChargeCode(TSingleAtom& atom, long code);

// The valency an atom's valence field gives, raised by the charge or radical (`by`) a property
// line gives it: the field counts the valence of the bonds and the hydrogens, and the model's
// valency counts the charge and the radical besides. A valency below the element's usual valence
// rises up to that valence at most; the usual valence itself (a field of 0 reads so) stays.
void raiseValency(TSingleAtom& atom, long by);

}  // namespace core::molfile
