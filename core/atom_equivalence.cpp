// The atom and bond rules of the structure search: whether an atom or bond of a stored structure
// satisfies one of a query. Both are called for every candidate pair of every structure searched,
// so they read only their arguments and the element lists, and allocate nothing.
#include <cstdlib>

#include "core/atom_array.h"
#include "core/bond_array.h"

namespace core {

namespace {

// Atom codes with a meaning of their own in a match.
constexpr int kPseudoPp = 137;
constexpr int kPseudoStar = 138;
constexpr int kFirstRGroup = 141;  // R1
constexpr int kLastRGroup = 149;   // R9
constexpr int kLastQueryCode = 200;  // codes above are the query atoms M, X, A, Q
constexpr int kAnyMetal = 211;       // M
constexpr int kAnyHalogen = 212;     // X
constexpr int kAnyAtom = 213;        // A
constexpr int kAnyHetero = 214;      // Q
constexpr int kNoAtom = 255;
constexpr int kLastElement = 116;

// Query flags of an atom (Special).
constexpr std::uint8_t kExactlyCoordinated = 1 << 0;
constexpr std::uint8_t kAtomList = 1 << 3;
constexpr std::uint8_t kNotList = 1 << 4;
constexpr std::uint8_t kUnsaturated = 1 << 5;
constexpr std::uint8_t kSaturated = 1 << 6;
constexpr int kAtomListCapacity = 30;

// Query topology of a bond (Special) once its cis/trans mark is taken off.
constexpr int kChainBond = 1;
constexpr int kRingBond = 2;
constexpr int kCisTransMarks = 3;

constexpr std::uint16_t kAromaticQueryBond = 65535;  // BEnumerator of a query bond known aromatic

// The number of implicit hydrogens of the structure atom: the valency its bonds, charge and radical
// leave free. A charge beyond 9 counts 9 less.
int freeValence(const TSingleAtom& atom) {
    int charge = std::abs(int{atom.NC});
    if (charge > 9) charge -= 9;
    const int free = int{atom.NV} - int{atom.CurrValence} - charge - (atom.RL & 0x03);
    return free < 0 ? 0 : free;
}

bool isRGroup(int code) { return code >= kFirstRGroup && code <= kLastRGroup; }

bool inAromaticRing(const TSingleBond& bond) { return bond.DB == 2 || bond.DB == 3; }

// Wedge and either bonds are single bonds to the match.
int plainType(int type) { return type >= 9 && type <= 11 ? 1 : type; }

}  // namespace

bool TAtomArray::AtomEquivalent(const TSingleAtom& SAtom, const TSingleAtom& QAtom, std::uint16_t SNHydr,
                                std::uint16_t QNHydr, bool IOPT10, bool IOPT11, bool CompareHard,
                                bool RejectAnyInStructure, bool IsUnsaturated) const {
    const int s = SAtom.NA, q = QAtom.NA;
    const std::uint8_t qFlags = QAtom.Special;
    if (RejectAnyInStructure && s == kAnyAtom) return false;
    if (s == kPseudoPp && q != kPseudoPp) return false;
    if (s == kPseudoStar && q != kPseudoStar) return false;

    const int freeHydrogens = freeValence(SAtom);
    if (QNHydr > 0) {
        if (freeHydrogens + SNHydr < QNHydr) return false;
    } else if (q <= kLastElement && QAtom.NV < ValencyOfAtom(q) && (qFlags & kExactlyCoordinated) != 0) {
        // An exactly coordinated query atom drawn below its usual valency wants no hydrogen there.
        if (freeHydrogens > 0) return false;
    }

    if (IOPT10 && (SAtom.NC != QAtom.NC || SAtom.RL != QAtom.RL)) return false;
    if (IOPT11 && SAtom.IZ != QAtom.IZ) return false;
    if (s == kNoAtom) return false;
    if (CompareHard) return s == q && SAtom.Special == qFlags;
    if (s > kLastQueryCode && s != q) return false;
    if ((qFlags & kExactlyCoordinated) != 0 && int{SAtom.NB} - int{SNHydr} != int{QAtom.NB}) return false;
    if ((qFlags & kUnsaturated) != 0 && !IsUnsaturated) return false;
    if ((qFlags & kSaturated) != 0 && IsUnsaturated) return false;

    if ((qFlags & (kAtomList | kNotList)) != 0) {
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
        return (hit && (qFlags & kAtomList) != 0) || (!hit && (qFlags & kNotList) != 0);
    }

    if (q == s) return true;
    bool inClass = false;
    if (q == kAnyMetal) inClass = IsMetall(s);
    if (q == kAnyHalogen) inClass = IsHalogen(s);
    if (q == kAnyHetero) inClass = IsHetero(s);
    if (q == kAnyAtom) return true;
    if (isRGroup(q) && isRGroup(s)) return true;
    return inClass;
}

bool TBondArray::BondEquivalent(const TSingleBond& SBond, const TSingleBond& QBond, bool CompareHard) const {
    if (CompareHard) return SBond.TB == QBond.TB && SBond.DB == QBond.DB && SBond.Special == QBond.Special;
    const int sType = plainType(SBond.TB), qType = plainType(QBond.TB);
    if ((sType < 1 || sType > 4) && sType != qType) return false;

    // The cis/trans mark (3 added to the topology) is judged elsewhere.
    const int qTopology = QBond.Special >= kCisTransMarks ? QBond.Special - kCisTransMarks : QBond.Special;
    if (qTopology == kChainBond && SBond.DB > 1) return false;
    if (qTopology == kRingBond && SBond.DB < 2) return false;
    if (QBond.DB > 1 && SBond.DB < 2) return false;

    if (qType == 8) return true;
    if (qType == 4 || inAromaticRing(QBond) || QBond.BEnumerator == kAromaticQueryBond)
        return inAromaticRing(SBond) || sType == 4;
    if (qType == 7 && (sType == 2 || inAromaticRing(SBond) || sType == 7)) return true;
    if (inAromaticRing(SBond)) return false;
    if (qType == 5 && (sType == 1 || sType == 2 || sType == 5)) return true;
    return sType == qType;
}

}  // namespace core
