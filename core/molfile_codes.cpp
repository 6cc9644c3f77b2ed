#include "core/molfile_codes.h"

#include <algorithm>
#include <cstdlib>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/text_fields.h"

namespace core::molfile {

using namespace chem;

namespace {

constexpr int kLastAtomBlockCharge = 3;
constexpr long kDoubletCode = 4;
constexpr long kBiradicalCode = 9;

}  // namespace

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

}  // namespace core::molfile
