#include "core/molfile_codes.h"

#include <algorithm>
#include <cstdlib>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/default_valence.h"
#include "core/implicit_hydrogens.h"
#include "core/text_fields.h"

namespace core::molfile {

using namespace chem;

namespace {

constexpr int kLastAtomBlockCharge = 3;
constexpr long kDoubletCode = 4;
constexpr long kBiradicalCode = 9;

}  // namespace

std::optional<std::uint8_t> radicalOfValue(long value) {
    if (value < 0 || value > kHighestRadicalValue) return std::nullopt;
    return static_cast<std::uint8_t>(value == 0 ? 0 : value == 2 ? 1 : 2);
}

int chargeCodeOfCharge(int charge) {
    if (charge == 0 || charge < -kLastAtomBlockCharge || charge > kLastAtomBlockCharge) return 0;
    return 4 - charge;
}

bool applyChargeCode(TSingleAtom& atom, long code) {
    if (code == 0) return true;
    if (code == kDoubletCode || code == kBiradicalCode) {
        atom.RL = static_cast<std::uint8_t>((atom.RL & ~kRadicalBits) | (code == kDoubletCode ? 1 : 2));
        return true;
    }
    if (code < 0 || 4 - code < kLowestCharge || 4 - code > kHighestCharge) return false;
    atom.NC = static_cast<std::int8_t>(4 - code);
    return true;
}

void raiseValency(TSingleAtom& atom, long by) {
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    // Held first: the value is the file's, and |LONG_MIN| does not exist. No valency reaches 255.
    by = clampTo(by, -255, 255);
    const long raised = atom.NV + std::labs(by);
    // 15 and above would mean no hydrogens at all: such a field keeps its own number.
    if (atom.NV > usual && raised >= kNoImplicitHydrogens) return;
    atom.NV = static_cast<std::uint8_t>(std::min<long>(raised, atom.NV < usual ? usual : raised));
}

std::vector<BondValence> bondValences(const TBondArray& bonds, std::uint32_t atoms) {
    std::vector<BondValence> out(std::size_t{atoms} + 1);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        for (const std::uint16_t end : bond.AT) {
            if (end < 1 || end > atoms) continue;
            out[end].valence += TBondArray::GetValence(bond.TB);
            out[end].aromatic = out[end].aromatic || bond.TB == kAromaticBond;
        }
    }
    return out;
}

namespace {

// The hydrogens our reader gives an atom written with this valence field.
int hydrogensReadBack(TSingleAtom atom, long field, int bondValence, ValenceRecord record) {
    atom.NV = static_cast<std::uint8_t>(field == 0 ? TAtomArray::ValencyOfAtom(atom.NA) : field == 15 ? 0 : field);
    if (record == ValenceRecord::kOlderForm || field == 0) return implicitHydrogens(atom, bondValence);
    if (atom.NC != 0) raiseValency(atom, atom.NC);
    if ((atom.RL & kRadicalBits) != 0) raiseValency(atom, atom.RL & kRadicalBits);
    return implicitHydrogens(atom, bondValence);
}

// Whether an empty field reads back as the model's hydrogens, in our reader and in the common readers:
// for an element of groups 13 to 17 these take the default of its charge (defaultHydrogens).
bool readsByDefault(const TSingleAtom& atom, int bondValence, int hydrogens, ValenceRecord record) {
    if (hydrogensReadBack(atom, 0, bondValence, record) != hydrogens) return false;
    return mainGroupOf(atom.NA) == 0 || defaultHydrogens(atom.NA, atom.NC, bondValence, atom.RL & kRadicalBits) == hydrogens;
}

}  // namespace

std::optional<long> valenceField(const TSingleAtom& atom, int bondValence, bool aromatic, ValenceRecord record) {
    // A charged atom of an aromatic ring has its valence said, counted by the orders of a Kekule
    // structure (CurrValence): other readers find another structure for its ring and give it other
    // hydrogens where the field is empty.
    const bool saidByKekuleOrders = aromatic && atom.NC != 0;
    if (saidByKekuleOrders) {
        aromatic = false;
        bondValence = atom.CurrValence;
    }
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    long valence = atom.NV == usual ? 0 : atom.NV == 0 ? 15 : atom.NV;
    if (record != ValenceRecord::kV3000 && atom.NV != kNoImplicitHydrogens &&
        ((atom.NA == kNitrogen && atom.NV > 3 && atom.NC == 1) || (atom.NA == kBoron && atom.NV > 3 && atom.NC == -1)))
        valence = 0;
    const int hydrogens = implicitHydrogens(atom, bondValence);
    if (valence == 0 && !saidByKekuleOrders && (aromatic || readsByDefault(atom, bondValence, hydrogens, record))) return 0;
    const long readAs = valence == 0 ? -1 : valence == 15 ? 0 : std::max<long>(valence - bondValence, 0);
    if (!aromatic && readAs != hydrogens) {
        const long total = bondValence + hydrogens;
        const long field = total == 0 ? 15 : total;
        if (total <= 14 && hydrogensReadBack(atom, field, bondValence, record) == hydrogens) return field;
    }
    // 15 reads back as no hydrogens, as NV 15 has. A field our reader would read as other hydrogens
    // is no field for this atom.
    if (valence > 15 || (valence == 15 && hydrogens != 0)) return std::nullopt;
    if (valence != 0 && valence != 15 && !aromatic && hydrogensReadBack(atom, valence, bondValence, record) != hydrogens)
        return std::nullopt;
    return valence;
}

}  // namespace core::molfile
