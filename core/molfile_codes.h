#pragma once
// The codes of molfile fields, read and written. The atom block's charge code of a V2000 molfile:
// codes 1-3 and 5-7 are the charges +3..+1 and -1..-3 (4 - code), 4 a doublet radical, 9 a
// biradical, 0 nothing. The other codes are read as the charge 4 - code where an atom can hold it.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/bond_array.h"
#include "core/records.h"

namespace core::molfile {

// The charges an atom holds (TAtomArray::SetCharge).
inline constexpr long kLowestCharge = -7, kHighestCharge = 8;
// An atom holds an isotope within 127 of its element's rounded mass (-128 means none).
inline constexpr long kLowestIsotopeDifference = -127, kHighestIsotopeDifference = 127;

// A bond line's stereo field: wedges of a single bond, and a double bond whose geometry is left open.
inline constexpr long kStereoUp = 1, kStereoOpenDouble = 3, kStereoEither = 4, kStereoDown = 6;
// The same marks as a V3000 bond's CFG option.
inline constexpr long kConfigurationUp = 1, kConfigurationEither = 2, kConfigurationDown = 3;
// A bond line's topology field: the bond lies in a ring, or in a chain.
inline constexpr long kTopologyRing = 1, kTopologyChain = 2;
// An atom's stereo parity (atom line, V3000 CFG): 1 and 2 the two configurations, 3 either.
inline constexpr long kHighestParity = 3;
// The radical values of "M  RAD" and V3000 RAD: 0 none, 1 singlet, 2 doublet, 3 triplet.
inline constexpr long kHighestRadicalValue = 3;

// A coordinate beyond what an atom line's ten columns hold at four decimals is no drawing's: read
// as it stands (1.0e308), it would be written back with every other atom of the record on one point.
inline constexpr double kLargestCoordinate = 99999.9999;

// The radical byte (TSingleAtom::RL) of a radical value: 2 a doublet (1), 1 and 3 biradicals (2), 0
// none; nothing for a value that is none of these.
std::optional<std::uint8_t> radicalOfValue(long value);

// The code of a charge alone: 4 - charge for -3..+3, 0 for no charge and for a charge only the
// property lines can carry.
int chargeCodeOfCharge(int charge);

// Decodes the code into the atom (charge or radical); 0 changes nothing. False, and the atom
// unchanged, for a code that means a charge no atom can hold (a negative code, or above 11).
[[nodiscard]] bool applyChargeCode(TSingleAtom& atom, long code);

// The valency an atom's valence field gives, raised by the charge or radical (`by`) a property
// line gives it: the field counts the valence of the bonds and the hydrogens, and the model's
// valency counts the charge and the radical besides. A valency below the element's usual valence
// rises up to that valence at most. Only for a field the file gives: an empty one reads as the
// usual valency, which a charged atom takes as the default of its charge (defaultValence).
void raiseValency(TSingleAtom& atom, long by);

// What an atom's bonds add up to, as the valence field counts them; an aromatic bond counts 1.
struct BondValence {
    int valence = 0;
    bool aromatic = false;
};
// Entry 0 unused; bonds that name no atom are passed over.
std::vector<BondValence> bondValences(const TBondArray& bonds, std::uint32_t atoms);

// Where a valence field is written, which decides how our reader reads it back.
enum class ValenceRecord {
    kOlderForm,  // an atom block without property lines: the field is the valency
    kV2000,      // an atom block whose "M  CHG" and "M  RAD" lines raise the valency by their values
    kV3000,      // VAL= of an atom line, raised by its CHG= and RAD=
};

// The valence field of an atom: 0 for the element's usual valency (in an atom block also for N+
// and B- above valency 3) where our reader and the common readers both read an empty field as the
// model's hydrogens (defaultHydrogens), else NV (15 for 0 and for 15); nothing for a valency above
// 15, or 15 where the atom would hold hydrogens. Other readers take a number there as the valence of
// the bonds and the hydrogens together, without the charge or the radical, and 15 as no hydrogens.
// Where NV so read gives other hydrogens than the model's (a cation of N, O or S, whose hydrogens the
// model counts whatever its NV; a charged or radical atom; a phosphorus of four bonds), the field
// says the model's hydrogens their way, when our reader reads that back as the same hydrogens. An
// atom with an aromatic bond, whose valence no two readers count alike, keeps NV; a charged one gets
// its field always, its bonds counted by the orders of a Kekule structure (its CurrValence, which
// must be current).
std::optional<long> valenceField(const TSingleAtom& atom, int bondValence, bool aromatic, ValenceRecord record);

}  // namespace core::molfile
