#include "core/molfile_codes.h"

#include "core/chem_codes.h"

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

}  // namespace core::molfile
