// The atom and bond rules of the structure search: whether an atom or bond of a stored structure
// satisfies one of a query. Both are called for every candidate pair of every structure searched,
// so they read only their arguments and the element lists, and allocate nothing.
#include <cstdlib>

#include "core/atom_array.h"
#include "core/bond_array.h"
#include "core/chem_codes.h"

namespace core {

using namespace chem;

namespace {

// Atom codes with a meaning of their own in a match.
constexpr int kNoAtom = 255;

constexpr int kAtomListCapacity = 30;

// Query topology of a bond (Special) once its cis/trans mark is taken off.
constexpr int kChainBond = 1;
constexpr int kRingBond = 2;
constexpr int kCisTransMarks = 3;

// The number of implicit hydrogens of the structure atom: the valency its bonds, charge and radical
// leave free. A charge beyond 9 counts 9 less.
int freeValence(const TSingleAtom& atom) {
    int charge = std::abs(int{atom.NC});
    if (charge > 9) charge -= 9;
    const int free = int{atom.NV} - int{atom.CurrValence} - charge - (atom.RL & kRadicalBits);
    return free < 0 ? 0 : free;
}

bool inAromaticRing(const TSingleBond& bond) { return chem::inAromaticRing(bond.DB); }

// Wedge and either bonds are single bonds to the match.
int plainType(int type) { return isStereoBond(type) ? kSingleBond : type; }

}  // namespace

bool TAtomArray::AtomEquivalent(const TSingleAtom& SAtom, const TSingleAtom& QAtom, std::uint16_t SNHydr, std::uint16_t QNHydr,
                                bool IOPT10, bool IOPT11, bool CompareHard, bool RejectAnyInStructure, bool IsUnsaturated) const {
    const int s = SAtom.NA, q = QAtom.NA;
    const std::uint8_t qFlags = QAtom.Special;
    if (RejectAnyInStructure && s == kAnyAtom) return false;
    if (s == kPpAtom && q != kPpAtom) return false;
    if (s == kStarAtom && q != kStarAtom) return false;

    const int freeHydrogens = freeValence(SAtom);
    if (QNHydr > 0) {
        if (freeHydrogens + SNHydr < QNHydr) return false;
    } else if (q <= kLastElement && QAtom.NV < ValencyOfAtom(q) && (qFlags & kExactlyCoordinatedBit) != 0) {
        // An exactly coordinated query atom drawn below its usual valency wants no hydrogen there.
        if (freeHydrogens > 0) return false;
    }

    if (IOPT10 && (SAtom.NC != QAtom.NC || SAtom.RL != QAtom.RL)) return false;
    if (IOPT11 && SAtom.IZ != QAtom.IZ) return false;
    if (s == kNoAtom) return false;
    if (CompareHard) return s == q && SAtom.Special == qFlags;
    if (s > kLastNonQueryCode && s != q) return false;
    if ((qFlags & kExactlyCoordinatedBit) != 0 && int{SAtom.NB} - int{SNHydr} != int{QAtom.NB}) return false;
    if ((qFlags & kUnsaturatedBit) != 0 && !IsUnsaturated) return false;
    if ((qFlags & kSaturatedBit) != 0 && IsUnsaturated) return false;

    if ((qFlags & (kAtomListBit | kNotListBit)) != 0) {
        // The list ends at its first 0, which is compared too.
        bool hit = false;
        for (int k = 0; k < kAtomListCapacity; ++k) {
            const int entry = QAtom.AList[k];
            if (entry == s) {
                hit = true;
                break;
            }
            if (entry == 0) break;
        }
        return (hit && (qFlags & kAtomListBit) != 0) || (!hit && (qFlags & kNotListBit) != 0);
    }

    if (q == s) return true;
    bool inClass = false;
    if (q == kAnyMetal) inClass = IsMetall(s);
    if (q == kAnyHalogen) inClass = IsHalogen(s);
    if (q == kAnyHetero) inClass = IsHetero(s);
    if (q == kAnyAtom) return true;
    if (isRAtom(q) && isRAtom(s)) return true;
    return inClass;
}

bool TBondArray::BondEquivalent(const TSingleBond& SBond, const TSingleBond& QBond, bool CompareHard) const {
    if (CompareHard) return SBond.TB == QBond.TB && SBond.DB == QBond.DB && SBond.Special == QBond.Special;
    const int sType = plainType(SBond.TB), qType = plainType(QBond.TB);
    if ((sType < kSingleBond || sType > kAromaticBond) && sType != qType) return false;

    // The cis/trans mark (3 added to the topology) is judged elsewhere.
    const int qTopology = QBond.Special >= kCisTransMarks ? QBond.Special - kCisTransMarks : QBond.Special;
    if (qTopology == kChainBond && inRing(SBond.DB)) return false;
    if (qTopology == kRingBond && !inRing(SBond.DB)) return false;
    if (inRing(QBond.DB) && !inRing(SBond.DB)) return false;

    if (qType == kAnyBond) return true;
    if (qType == kAromaticBond || inAromaticRing(QBond) || QBond.BEnumerator == kAromaticQueryBond)
        return inAromaticRing(SBond) || sType == kAromaticBond;
    if (qType == kDoubleOrAromaticBond && (sType == kDoubleBond || inAromaticRing(SBond) || sType == kDoubleOrAromaticBond))
        return true;
    if (inAromaticRing(SBond)) return false;
    if (qType == kSingleOrDoubleBond && (sType == kSingleBond || sType == kDoubleBond || sType == kSingleOrDoubleBond))
        return true;
    return sType == qType;
}

}  // namespace core
