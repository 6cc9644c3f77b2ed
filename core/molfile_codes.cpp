#include "core/molfile_codes.h"

#include <algorithm>
#include <cstdlib>

#include "core/atom_array.h"
#include "core/chem_codes.h"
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
    if (atom.NV == usual) return;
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
    if (record != ValenceRecord::kOlderForm && atom.NC != 0) raiseValency(atom, atom.NC);
    if (record != ValenceRecord::kOlderForm && (atom.RL & kRadicalBits) != 0) raiseValency(atom, atom.RL & kRadicalBits);
    return implicitHydrogens(atom, bondValence);
}

}  // namespace

std::optional<long> valenceField(const TSingleAtom& atom, int bondValence, bool aromatic, ValenceRecord record) {
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    long valence = atom.NV == usual ? 0 : atom.NV == 0 ? 15 : atom.NV;
    if (record != ValenceRecord::kV3000 &&
        ((atom.NA == kNitrogen && atom.NV > 3 && atom.NC == 1) || (atom.NA == kBoron && atom.NV > 3 && atom.NC == -1)))
        valence = 0;
    if (valence == 0) return valence;
    const int hydrogens = implicitHydrogens(atom, bondValence);
    const long readAs = valence == 15 ? 0 : std::max<long>(valence - bondValence, 0);
    if (!aromatic && readAs != hydrogens) {
        const long total = bondValence + hydrogens;
        const long field = total == 0 ? 15 : total;
        if (total <= 14 && hydrogensReadBack(atom, field, bondValence, record) == hydrogens) return field;
    }
    if (valence > 14 && atom.NV != 0) return std::nullopt;
    return valence;
}

}  // namespace core::molfile
