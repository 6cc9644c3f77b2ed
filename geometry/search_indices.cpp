// Search indices: normalisation of the structure, the unique codes, fragment codes and string codes.
#include "geometry/search_indices.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "core/chem_codes.h"
#include "platform/errors.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::TAtomArray;
using core::TBondArray;
using core::TBondConnection;
using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;
using core::ValenceCount;

// The codes are stored with the records they index, so their arithmetic keeps the count it was
// defined with: every connection table made here counts aromatic bonds as drawn (one each).

constexpr std::uint16_t kUnreached = 65533;

// Only the bits in kRadicalBits take up valence here; AllAtAtom tests the whole RL field instead.
int radicalOf(const TSingleAtom& atom) { return atom.RL & kRadicalBits; }

// Implicit hydrogens an atom would have at valency v: the rule of the atom classes, which knows no
// charge exceptions.
int freeValence(const TSingleAtom& atom, int v) {
    // A charge of either sign uses one valence per unit. With v = 4, CurrValence = 3 and NC = -1
    // nothing is left, and an overfilled atom gives 0 instead of a negative count. TransferCharge
    // works out the same difference without this floor.
    return std::max(0, v - int{atom.CurrValence} - std::abs(int{atom.NC}) - radicalOf(atom));
}

// Deletes every atom of code 1, highest number first; the connection table is rebuilt.
void removeHydrogenAtoms(TSimpleMolecule& mol) {
    bool removed = false;
    for (std::uint32_t a = mol.nAtoms(); a >= 1; --a) {
        if (mol.atoms().GetPeriodicPosition(a) != kHydrogen) continue;
        mol.deleteAtom(static_cast<std::int32_t>(a), false, ValenceCount::AsDrawn);
        removed = true;
    }
    // Deletions inside the loop leave the rebuild to this one call, and a molecule without
    // hydrogen atoms keeps the table it had.
    if (removed) mol.DefineConn(ValenceCount::AsDrawn);
}

// Bond numbers and neighbour lists read before this call are stale after it, so a loop that calls
// it has to start again from fresh data.
void deleteBond(TSimpleMolecule& mol, std::uint32_t b) {
    mol.bonds().Delete(b, 1);
    mol.DefineConn(ValenceCount::AsDrawn);
}

// The first neighbour of atom a (by its AC list) that is a hydrogen atom, 0 when none.
std::uint32_t firstHydrogenNeighbour(const TSimpleMolecule& mol, std::uint32_t a, bool terminalOnly) {
    // Reads AC and NB, so the connection table must be current. The loop bound is capped because
    // NB may not exceed the room AC has.
    const TSingleAtom atom = mol.atoms().GetData(a);
    for (int k = 0; k < std::min<int>(atom.NB, core::kMaxAtomNeighbours); ++k) {
        const std::uint32_t x = atom.AC[k];
        if (x < 1 || x > mol.nAtoms() || mol.atoms().GetPeriodicPosition(x) != kHydrogen) continue;
        // With terminalOnly a hydrogen bonded to a second atom as well is passed over, since
        // deleting it would also take away that atom's bond.
        if (terminalOnly && mol.atoms().GetNB(x) != 1) continue;
        return x;
    }
    return 0;
}

// Returns a copy in AC order, so a caller may change the molecule while it goes through the list;
// the numbers in it are those from before the change. Entries outside 1..nAtoms are dropped.
std::vector<std::uint32_t> neighboursOf(const TSimpleMolecule& mol, std::uint32_t a) {
    const TSingleAtom atom = mol.atoms().GetData(a);
    std::vector<std::uint32_t> result;
    for (int k = 0; k < std::min<int>(atom.NB, core::kMaxAtomNeighbours); ++k)
        if (atom.AC[k] >= 1 && atom.AC[k] <= mol.nAtoms()) result.push_back(atom.AC[k]);
    return result;
}

// Hands each bond BK lists at atom a to visit; none for an atom past the table.
template <typename Visit> void forBondsAt(const TBondConnection& BK, std::uint32_t a, Visit visit) {
    if (a > BK.MaxIndex()) return;
    const int nb = std::min<int>(BK.GetNB(a), core::kMaxAtomNeighbours);
    for (int k = 1; k <= nb; ++k) visit(static_cast<std::uint32_t>(BK.GetBN(a, k)));
}

// List form of forBondsAt for code that can afford an allocation; the sphere walk calls forBondsAt
// directly.
std::vector<std::uint32_t> bondsAt(const TBondConnection& BK, std::uint32_t a) {
    std::vector<std::uint32_t> result;
    forBondsAt(BK, a, [&](std::uint32_t b) { result.push_back(b); });
    return result;
}

// The atom a must be one of the bond's two ends: for any other number the result is simply AT[0].
std::uint32_t farAtom(const TSingleBond& bond, std::uint32_t a) { return bond.AT[0] == a ? bond.AT[1] : bond.AT[0]; }

bool hasGroupAtom(const TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if (mol.atoms().GetPeriodicPosition(a) == kGroupAtom) return true;
    return false;
}

// A molecule with its groups expanded, and its own bond table, for codes of molecules that hold
// abbreviation atoms.
struct Expanded {
    // Owned here, because the codes are computed on this copy while the caller's molecule keeps
    // its abbreviations. The table bk uses this copy's atom and bond numbers and fits no other
    // molecule.
    std::unique_ptr<TSimpleMolecule> mol;
    TBondConnection bk;
};
std::unique_ptr<Expanded> expandGroups(const TSimpleMolecule& mol) {
    // Null means there is nothing to expand, and callers then go on with their own molecule and
    // bond table. This spares the copy in the common case.
    if (!hasGroupAtom(mol)) return nullptr;
    auto e = std::make_unique<Expanded>();
    e->mol = std::make_unique<TSimpleMolecule>();
    e->mol->MoleculeCopy(&mol);
    // Expansion changes the atoms and bonds, so both tables are built afterwards, the connection
    // table first. The bond table the caller passed in does not describe the expanded molecule.
    e->mol->RemoveGroups(false, true, nullptr);
    e->mol->DefineConn(ValenceCount::AsDrawn);
    e->mol->DefineBondConnection(e->bk);
    return e;
}

// ---- exact arithmetic of the first code ----

using Int128 = __int128;
using UInt128 = unsigned __int128;

// x rounded to `bits` significant binary digits, to nearest with ties to even.
Int128 roundToBits(Int128 x, int bits) {
    // The magnitude is rounded and the sign put back, so ties are treated alike on both sides of
    // zero. With bits = 3, 21 (10101) becomes 20, since the rest 1 is below the half 2; 22 (10110)
    // is a tie with odd q = 5 and goes up to 24; 18 (10010) is a tie with even q = 4 and goes down
    // to 16.
    const bool negative = x < 0;
    UInt128 m = negative ? static_cast<UInt128>(-x) : static_cast<UInt128>(x);
    int length = 0;
    for (UInt128 t = m; t != 0; t >>= 1) ++length;
    if (length <= bits) return x;
    const int shift = length - bits;
    UInt128 q = m >> shift;
    const UInt128 rest = m & ((UInt128{1} << shift) - 1);
    const UInt128 half = UInt128{1} << (shift - 1);
    // If the increment carries q into one more digit, q is then a power of two, so the shifted
    // result still has no more than the allowed significant digits.
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    const auto rounded = static_cast<Int128>(q << shift);
    return negative ? -rounded : rounded;
}

// ---- the sphere walk of the second code ----

// A stable sort, by insertion for the small spheres nearly every walk has: the library's stable sort
// takes a buffer from the heap at every call.
template <typename Before> void sortStably(std::span<std::uint32_t> items, Before before) {
    if (items.size() > 32) {
        std::stable_sort(items.begin(), items.end(), before);
        return;
    }
    // An item moves left only past items it must strictly precede, so equal items keep their
    // order. That holds only if before is a strict comparison.
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::uint32_t item = items[i];
        std::size_t j = i;
        for (; j > 0 && before(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
    }
}

// One walker serves every walk over one molecule: its lists are made once, and the spheres are kept
// in one list, so that a walk takes nothing from the heap.
class SphereWalker {
public:
    // Atoms are numbered from 1, so each per-atom list has an unused entry 0. A walker must not be
    // used for a molecule with more atoms than it was made for.
    explicit SphereWalker(std::uint32_t atomCount)
        : distance_(atomCount + 1), code_(atomCount + 1), parents_(atomCount + 1), value_(atomCount + 1) {
        reached_.reserve(atomCount + 1);
        // Even a chain, with one atom per sphere, needs no more than one start per atom and the
        // closing end mark.
        sphereStart_.reserve(atomCount + 2);
    }

    // Walks outward from ATT and leaves in WSphere[L] a code for the atoms at distance L. With a
    // target atom SecAt the walk goes on past Sphere until the target is reached or no atoms are
    // left, and the result is the target's distance, or kUnreached when it is not connected to
    // ATT. Without a target the result is 0.
    std::uint16_t walk(const TSimpleMolecule& mol, std::uint16_t Sphere, std::uint16_t ATT, std::uint16_t SecAt,
                       std::span<const std::uint16_t> A, std::span<const std::uint8_t> B, const TBondConnection& BK,
                       std::vector<std::int32_t>& WSphere) {
        const std::uint32_t n = mol.nAtoms();
        // Entries 1..Sphere are cleared, so spheres that the molecule is too small to have read as
        // 0. Entry 0 and entries beyond the last sphere written keep what the caller's vector
        // held.
        if (WSphere.size() < std::size_t{Sphere} + 1u) WSphere.resize(std::size_t{Sphere} + 1u, 0);
        std::fill(WSphere.begin() + 1, WSphere.begin() + Sphere + 1, 0);
        if (ATT < 1 || ATT > n) return 0;
        std::fill(distance_.begin(), distance_.begin() + n + 1, kUnreached);
        std::fill(code_.begin(), code_.begin() + n + 1, 0);
        std::fill(parents_.begin(), parents_.begin() + n + 1, std::array<std::uint16_t, 3>{});
        // SecAt of 0, 65535 or a number beyond the atoms means that there is no target.
        const bool towardsAtom = SecAt != 0 && SecAt != 65535 && SecAt <= n;
        distance_[ATT] = 0;
        code_[ATT] = A[ATT];

        int lastLevel = 0;
        // The atoms of each sphere in ascending order, kept as they are reached (sphere L is
        // reached_[sphereStart_[L], sphereStart_[L + 1])): scanning every atom for every sphere made a
        // walk over a long chain quadratic in its length. An atom is reached once, so the list never
        // outgrows the room taken for every atom.
        reached_.assign(1, ATT);
        sphereStart_.assign({0, 1});
        for (int level = 1;; ++level) {
            // The end is fixed before the loop because newly reached atoms are appended to the
            // same list; without it they would be expanded within their own level.
            const std::size_t frontierEnd = reached_.size();
            for (std::size_t f = sphereStart_[static_cast<std::size_t>(level) - 1]; f < frontierEnd; ++f) {
                const std::uint32_t k = reached_[f];
                forBondsAt(BK, k, [&](std::uint32_t b) {
                    const std::uint32_t o = farAtom(mol.bonds().GetData(b), k);
                    // Atoms of inner spheres are skipped, but one already reached at this same
                    // level is let through: each further bond leading to it adds a parent and
                    // another term to its code.
                    if (o < 1 || o > n || distance_[o] < level || distance_[o] > kUnreached) return;
                    if (distance_[o] == kUnreached) reached_.push_back(o);
                    distance_[o] = static_cast<std::uint16_t>(level);
                    auto& slots = parents_[o];
                    // Parent 0 marks an empty slot, as no atom has that number. Beyond three
                    // parents the last slot is overwritten: parents 2, 5, 7 and 9, arriving in
                    // this order, leave 2, 5 and 9.
                    auto empty = std::find(slots.begin(), slots.end(), 0);
                    (empty != slots.end() ? *empty : slots[2]) = static_cast<std::uint16_t>(k);
                    // The terms are combined by exclusive or, so the order in which the bonds
                    // arrive does not matter. An atom with A = 9 reached over one bond with B = 1
                    // gets 9 * 64 + 1 = 577; larger sums are cut to 16 bits.
                    code_[o] = static_cast<std::uint16_t>(code_[o] ^ ((A[o] * 64u + B[b]) & 0xFFFFu));
                });
            }
            // No new atom means that the connected part is used up, so lastLevel stays at the last
            // sphere that has atoms.
            if (reached_.size() == frontierEnd) break;
            lastLevel = level;
            // Ascending order fixes the order in which the next level fills its parent slots, and
            // so which parents are kept when there are more than three.
            std::sort(reached_.begin() + static_cast<std::ptrdiff_t>(frontierEnd), reached_.end());
            sphereStart_.push_back(reached_.size());
            if (!towardsAtom && level >= Sphere) break;
            // With a target the walk needs both conditions, at least Sphere levels and the target
            // reached, so it can return more spheres than were asked for.
            if (towardsAtom && level >= Sphere && distance_[SecAt] < kUnreached) break;
        }

        // Only a walk towards a target can pass Sphere, and then the caller's vector grows to hold
        // the extra spheres.
        if (WSphere.size() < static_cast<std::size_t>(lastLevel) + 1u)
            WSphere.resize(static_cast<std::size_t>(lastLevel) + 1u, 0);
        // The parents' contribution below is taken from code_, which stays unchanged, and not from
        // value_. Each sphere therefore depends on its own atoms and their parents' codes, not on
        // spheres already finished.
        for (std::uint32_t a = 1; a <= n; ++a) value_[a] = code_[a];
        for (int L = lastLevel; L >= 1; --L) {
            const std::span<std::uint32_t> sphere(reached_.begin() + static_cast<std::ptrdiff_t>(sphereStart_[L]),
                                                  reached_.begin() + static_cast<std::ptrdiff_t>(sphereStart_[L + 1]));
            for (std::uint32_t x : sphere)
                for (std::uint16_t p : parents_[x])
                    if (p != 0) value_[x] ^= std::uint32_t{code_[p]} << 9;
            // The values are placed in descending order so that the position-dependent shifts
            // below do not follow the atom numbering.
            sortStably(sphere, [&](std::uint32_t x, std::uint32_t y) {
                return static_cast<std::int32_t>(value_[x]) > static_cast<std::int32_t>(value_[y]);
            });
            const std::size_t m = sphere.size();
            // Spreads the atoms over the word: two atoms give a shift of 15, four give 5, more
            // than sixteen give 0. The largest product i * shift is 30, for two atoms, so the
            // shift below stays under the word's 32 bits.
            const std::uint32_t shift = m > 1 ? 15u / static_cast<std::uint32_t>(m - 1) : 0u;
            std::uint32_t h = value_[sphere[0]];
            for (std::size_t i = 2; i <= m; ++i) h ^= value_[sphere[i - 1]] << (static_cast<std::uint32_t>(i) * shift);
            int charge = 0;
            for (std::uint32_t x : sphere) charge += mol.atoms().GetCharge(x);
            // Only whether the sphere has a net charge counts, not its sign or size. The negation
            // must come before the invariants are added, or they would change sign too. All of
            // this wraps modulo 2^32.
            if (charge != 0) h = 0u - h;
            for (std::uint32_t x : sphere) h += A[x];
            WSphere[static_cast<std::size_t>(L)] = static_cast<std::int32_t>(h);
        }
        return towardsAtom ? distance_[SecAt] : 0;
    }

private:
    std::vector<std::uint16_t> distance_;
    std::vector<std::uint16_t> code_;
    // Up to three atoms of the sphere before, from which an atom was reached; 0 for an empty slot.
    std::vector<std::array<std::uint16_t, 3>> parents_;
    // The codes with the parents' codes mixed in; this is what the atoms of a sphere are sorted
    // by.
    std::vector<std::uint32_t> value_;
    std::vector<std::uint32_t> reached_;    // the atoms reached, sphere by sphere
    std::vector<std::size_t> sphereStart_;  // where each sphere begins in reached_, and where the last ends
};

// ---- fragment and string code items ----

void putLE32(std::uint8_t* p, std::int32_t v) {
    // Written byte by byte, lowest first, so the stored form does not depend on the byte order of
    // the machine; getLE32 reads it back, sign included.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
std::int32_t getLE32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= std::uint32_t{p[i]} << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Replaces the whole list. An item is 8 bytes, the first code and then the second, and items are
// numbered from 1; readFragmentCodes relies on the same layout.
void writeFragmentCodes(TSimpleMolecule& mol, const std::vector<FragmentCode>& codes) {
    core::TVirtArray& list = mol.FragmentCodeList();
    list.ReDim(static_cast<std::uint32_t>(codes.size()));
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::uint8_t item[8];
        putLE32(item, codes[i].first);
        putLE32(item + 4, codes[i].second);
        list.PutItem(static_cast<std::uint32_t>(i + 1), item);
    }
}

std::vector<FragmentCode> readFragmentCodes(const core::TVirtArray& list) {
    std::vector<FragmentCode> codes(list.MaxIndex());
    for (std::uint32_t i = 1; i <= list.MaxIndex(); ++i) {
        std::uint8_t item[8];
        list.GetItem(i, item);
        codes[i - 1] = {getLE32(item), getLE32(item + 4)};
    }
    return codes;
}

// Byte 0 is the lowest of the fraction. The string codes keep bytes 0 to 4, that is, the end of
// the fraction without sign and exponent, so a difference in the last rounding step shows there.
std::array<std::uint8_t, 8> doubleBytes(double w) {
    const auto bits = std::bit_cast<std::uint64_t>(w);
    std::array<std::uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// The fragment weight is summed in the 80-bit extended format, each step stored as a double.
static_assert(std::numeric_limits<long double>::digits == 64,
              "fragment weights are summed in 80-bit extended precision (x87 long double)");

// Needs the hydrogen counts in AStereo, as CalculateAllIndeces stores them. netCharge is the
// fragment's charge before it was neutralised.
double fragmentWeight(const TSimpleMolecule& d, std::int32_t netCharge) {
    const long double hydrogenMass = TAtomArray::MassOfAtom(kHydrogen);
    double w = 0;
    for (std::uint32_t a = 1; a <= d.nAtoms(); ++a) {
        const TSingleAtom atom = d.atoms().GetData(a);
        // Explicit hydrogen atoms are left out, as the hydrogens enter through AStereo of the atom
        // that carries them.
        if (atom.NA == kHydrogen) continue;
        const long double sum = static_cast<long double>(w) + static_cast<long double>(TAtomArray::MassOfAtom(atom.NA));
        // Both additions for an atom are made in extended precision and rounded to a double once,
        // here. Rounding in between, or summing all atoms before rounding, could change the low
        // bytes that the string codes store and compare.
        w = static_cast<double>(sum + static_cast<long double>(atom.AStereo) * hydrogenMass);
    }
    // Each negative unit counts as one more hydrogen: netCharge = -1 adds one hydrogen mass. A
    // positive net charge leaves the sum as it is.
    if (netCharge < 0) w = static_cast<double>(static_cast<long double>(w) - static_cast<long double>(netCharge) * hydrogenMass);
    return w;
}

void clearIndices(TSimpleMolecule& mol) {
    mol.SetUnC1(0);
    mol.SetUnC2(0);
    mol.setFragments(nullptr);
    setMoleculeScreens(mol, {});
    mol.FragmentCodeList().ReDim(0);
    mol.StrCodes().ReDim(0);
}

}  // namespace

// ---- atom and bond invariants ----

std::uint8_t AtomValenceClass(const TSimpleMolecule& mol, std::uint32_t atomNo) {
    // Compares the hydrogens left at the atom's own valency with those at the element's usual one:
    // 0 for equal, 1 for fewer, 2 for more. With three valences used, no charge, NV = 5 and a
    // usual valency of 3, that is 2 against 0, so class 2. As both counts stop at 0, an atom whose
    // bonds fill either valency is class 0 whatever NV says.
    const TSingleAtom atom = mol.atoms().GetData(atomNo);
    const int d = freeValence(atom, atom.NV), e = freeValence(atom, TAtomArray::ValencyOfAtom(atom.NA));
    return d == e ? 0 : d < e ? 1 : 2;
}

std::uint8_t AtomElementClass(const TSimpleMolecule& mol, std::uint32_t atomNo) {
    // Built once, at the first call, and indexed by atom code. Codes named in none of the lists
    // below keep 32. The numbers enter the stored codes, so changing an entry changes the codes of
    // molecules with that element.
    static const std::array<std::uint8_t, 256> classes = [] {
        std::array<std::uint8_t, 256> table;
        table.fill(32);
        const int own[] = {6, 14, 5, 50, 82, 8, 16, 34, 52, 7, 15, 33, 51, 9, 17, 35, 53, 32, 13, 26, 80};
        // The position in this list is the class, so the order matters: carbon (6) is 0, oxygen
        // (8) is 5, nitrogen (7) is 9.
        for (int i = 0; i < 21; ++i) table[static_cast<std::size_t>(own[i])] = static_cast<std::uint8_t>(i);
        const std::pair<int, std::vector<int>> groups[] = {
            {21, {3, 11, 19, 37, 55}},
            {22, {4, 12, 20, 38, 56}},
            {24, {22, 40, 72}},
            {25, {23, 41, 73}},
            {26, {24, 42, 74}},
            {27, {25, 43, 75}},
            {28, {29, 47, 79}},
            {29, {27, 28}},
            {30, {30, 48}},
            {31, {44, 45, 46, 76, 77, 78}},
            {23, {21, 31, 39, 49, 81}},
        };
        for (const auto& [cls, codes] : groups)
            for (int c : codes) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(cls);
        for (int c = 57; c <= 71; ++c) table[static_cast<std::size_t>(c)] = 23;  // La..Lu
        for (int c = 89; c <= 99; ++c) table[static_cast<std::size_t>(c)] = 23;  // Ac..Es
        return table;
    }();
    return classes[mol.atoms().GetPeriodicPosition(atomNo)];
}

std::uint8_t AtomChargeClass(const TSimpleMolecule& mol, std::uint32_t atomNo) {
    const int charge = mol.atoms().GetCharge(atomNo);
    // Charges 1 to 8 share class 1 and all negative ones share class 2; only above 8 does class 3
    // begin.
    return charge > 8 ? 3 : charge < 0 ? 2 : charge > 0 ? 1 : 0;
}

std::uint16_t AllAtAtom(const TSimpleMolecule& mol, std::uint32_t ATN) {
    // Packs the three classes into one number: a nitrogen with charge +1 and valence class 0 gives
    // (0 * 4 + 1) * 32 + 9 = 41.
    const auto value = static_cast<std::uint16_t>((AtomValenceClass(mol, ATN) * 4u + AtomChargeClass(mol, ATN)) * 32u +
                                                  AtomElementClass(mol, ATN));
    // An atom with any RL value gets the complement, so the 41 above becomes 65494.
    return mol.atoms().GetData(ATN).RL != 0 ? static_cast<std::uint16_t>(~value) : value;
}

std::uint8_t BondConversion(const TSimpleMolecule& mol, std::uint32_t BNB) {
    const TSingleBond bond = mol.bonds().GetData(BNB);
    // Bond types above the aromatic one count as 0, so they share the base number of their ring
    // value.
    const int t = bond.TB <= kAromaticBond ? bond.TB : 0;
    // Joins the ring value and the drawn type: a single bond gives 21 outside rings (DB 0) and 1
    // for DB 1. For ring values 2 and 3 the type is ignored, so differently drawn bonds there get
    // the same number. The result needs DB and TB to be final, which is why the codes come after
    // the conjugation steps.
    switch (bond.DB) {
        case 0: return static_cast<std::uint8_t>(20 + t);
        case 1: return static_cast<std::uint8_t>(t);
        case 2: return 8;
        case 3: return 12;
        case 4: return static_cast<std::uint8_t>(12 + t);
        case 5: return static_cast<std::uint8_t>(16 + t);
        case 6: return static_cast<std::uint8_t>(24 + t);
        default: return static_cast<std::uint8_t>(28 + t);
    }
}

// ---- the codes ----

std::int32_t MakeUniqueSymbol(const TSimpleMolecule& molIn, const TBondConnection& BKIn) {
    // Every atom serves once as root. From it the atoms are visited level by level, and two sums,
    // one of atom values and one of bond sums, are built with each term divided by the level. The
    // products of the two sums are added over all roots, and the low half of the resulting double
    // is the code.
    const auto expanded = expandGroups(molIn);
    const TSimpleMolecule& mol = expanded ? *expanded->mol : molIn;
    const TBondConnection& BK = expanded ? expanded->bk : BKIn;
    const std::uint32_t n = mol.nAtoms();
    if (n == 0) return 0;
    const TAtomArray& atoms = mol.atoms();
    // A lone atom is described by charge and radical alone: charge +1 with radical value 2 gives
    // 201. Its element does not enter, and in the string code only the weight tells it.
    if (n == 1) return atoms.GetCharge(1) + 100 * atoms.GetRadical(1);

    std::vector<std::uint32_t> value(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        // Charge and isotope are sign-extended before the exclusive or, so a negative one changes
        // the upper bits too: nitrogen with charge -1 and no isotope gives 7 ^ 0xFFFFFFFF =
        // 0xFFFFFFF8.
        value[a] = std::uint32_t{atom.NA} ^ static_cast<std::uint32_t>(std::int32_t{atom.NC}) ^
                   static_cast<std::uint32_t>(std::int32_t{atom.IZ});
    }
    // Per atom, the sum over its bonds of bond weight x far atom value: the same for every root.
    std::vector<std::uint32_t> bondSum(n + 1, 0);
    for (std::uint32_t j = 1; j <= n; ++j)
        for (std::uint32_t b : bondsAt(BK, j)) {
            const TSingleBond bond = mol.bonds().GetData(b);
            const std::uint32_t o = farAtom(bond, j);
            if (o < 1 || o > n) continue;
            // In an aromatic ring the drawn order is replaced by 8, so both ways of drawing
            // alternating bonds give the same sum. An uncharged benzene carbon gets 8 * 6 + 8 * 6
            // = 96.
            const std::uint32_t weight = inAromaticRing(bond.DB) ? 8u : bond.TB;
            bondSum[j] += weight * value[o];
        }

    std::vector<std::uint32_t> level(n + 1, 0);
    std::vector<std::uint32_t> frontier, next;
    Int128 sum = 0;  // an integer the double S holds exactly
    for (std::uint32_t r = 1; r <= n; ++r) {
        std::fill(level.begin(), level.end(), 0);
        // Levels count from 1, leaving 0 for atoms not yet visited and keeping the divisions below
        // away from zero.
        level[r] = 1;
        frontier.assign(1, r);
        std::uint32_t a = 0, b = 0;
        for (std::int32_t l = 1; !frontier.empty(); ++l) {
            next.clear();
            for (std::uint32_t j : frontier) {
                // The shifted value is divided as a signed number, truncating towards zero, and
                // then added modulo 2^32. Carbon contributes 6 << 14 = 98304 as root and 32768 at
                // level 3. Unsigned division would give other results for values with the top bit
                // set.
                a += static_cast<std::uint32_t>(static_cast<std::int32_t>(value[j] << 14) / l);
                b += static_cast<std::uint32_t>(static_cast<std::int32_t>(bondSum[j]) / l);
                // This walk follows the AC lists while bondSum came from BK, so both tables must
                // describe the same state of the molecule.
                for (std::uint32_t x : neighboursOf(mol, j))
                    if (level[x] == 0) {
                        // Marked when queued, not when visited, so an atom reachable from two
                        // atoms of this level is queued only once.
                        level[x] = static_cast<std::uint32_t>(l) + 1;
                        next.push_back(x);
                    }
            }
            frontier.swap(next);
        }
        // Both sums are read as signed 32-bit numbers, so the product fits 64 bits and the wide
        // type leaves room for adding one per atom.
        const Int128 product = Int128{static_cast<std::int32_t>(a)} * static_cast<std::int32_t>(b);
        // Added in the 80-bit extended format, then stored as a double.
        sum = roundToBits(roundToBits(sum + product, 64), 53);
    }
    const auto s = static_cast<double>(sum);
    // Keeps the low 32 bits of the double's bit pattern, the end of its fraction. Every rounding
    // above therefore has to match to the last bit, as a sum that is off in its last place gives a
    // different code.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(s)));
}

// Member order matters: expanded is initialised first, because mol and BK are bound by looking at
// it, and walker takes its size from mol. Without group atoms mol and BK refer to the caller's
// objects, which must then outlive the walk and keep their numbering.
struct SphereCodeWalk::Work {
    std::unique_ptr<Expanded> expanded;
    const TSimpleMolecule& mol;
    const TBondConnection& BK;
    SphereWalker walker;

    Work(std::unique_ptr<Expanded> e, const TSimpleMolecule& molIn, const TBondConnection& BKIn)
        : expanded(std::move(e)),
          mol(expanded ? *expanded->mol : molIn),
          BK(expanded ? expanded->bk : BKIn),
          walker(mol.nAtoms()) {}
};

SphereCodeWalk::SphereCodeWalk(const TSimpleMolecule& mol, const TBondConnection& BK)
    : work_(std::make_unique<Work>(expandGroups(mol), mol, BK)) {}

// Defaulted here because the owning pointer can be destroyed only where Work is a complete type.
SphereCodeWalk::~SphereCodeWalk() = default;

std::uint16_t SphereCodeWalk::operator()(std::uint16_t Sphere, std::uint16_t ATT, std::uint16_t SecAt,
                                         std::span<const std::uint16_t> A, std::span<const std::uint8_t> B,
                                         std::vector<std::int32_t>& WSphere) {
    const TSimpleMolecule& mol = work_->mol;
    // Entry 0 of both lists is unused, so each must be longer than its count. For a molecule with
    // abbreviations the counts are those of the expanded copy, so invariants sized for the
    // molecule passed in can be too short.
    if (A.size() <= mol.nAtoms() || B.size() <= mol.nBonds())
        throw platform::EAlgorithmError("FragmentSecond: invariants for " + std::to_string(mol.nAtoms()) + " atoms and " +
                                        std::to_string(mol.nBonds()) + " bonds are missing");
    return work_->walker.walk(mol, Sphere, ATT, SecAt, A, B, work_->BK, WSphere);
}

std::uint16_t FragmentSecond(const TSimpleMolecule& mol, std::uint16_t Sphere, std::uint16_t ATT, std::uint16_t SecAt,
                             std::span<const std::uint16_t> A, std::span<const std::uint8_t> B, const TBondConnection& BK,
                             std::vector<std::int32_t>& WSphere) {
    // Expands the groups and allocates the lists again at every call; for walks from many atoms of
    // one molecule a SphereCodeWalk kept by the caller does that once.
    return SphereCodeWalk(mol, BK)(Sphere, ATT, SecAt, A, B, WSphere);
}

// Walks two spheres from every atom and takes the two sphere codes as that atom's pair. The pairs
// become the fragment codes of target, sorted and without repeats, and are also folded into the
// returned number. Groups are expanded only in a copy, but the list is written to target itself.
std::int32_t MakeSecondSymbol(TSimpleMolecule& target, const TBondConnection& BKIn) {
    const auto expanded = expandGroups(target);
    const TSimpleMolecule& mol = expanded ? *expanded->mol : target;
    const TBondConnection& BK = expanded ? expanded->bk : BKIn;
    const std::uint32_t n = mol.nAtoms();
    if (n == 0) {
        target.FragmentCodeList().ReDim(0);
        return 0;
    }
    std::vector<std::uint16_t> A(n + 1, 0);
    std::vector<std::uint8_t> B(mol.nBonds() + 1, 0);
    // All invariants are computed once, before any walk, as each walk reads those of every atom
    // and bond it meets.
    for (std::uint32_t a = 1; a <= n; ++a) A[a] = AllAtAtom(mol, a);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) B[b] = BondConversion(mol, b);
    std::vector<std::int32_t> spheres(std::max<std::size_t>(mol.ListarSize(), 10) + 1, 0);

    SphereWalker walker(n);
    std::vector<FragmentCode> pairs(n);
    for (std::uint32_t a = 1; a <= n; ++a) {
        walker.walk(mol, 2, static_cast<std::uint16_t>(a), 0, A, B, BK, spheres);
        pairs[a - 1] = {spheres[1], spheres[2]};
    }
    writeFragmentCodes(target, pairs);
    SortUniqueFragmentCodes(target);

    // Equal second codes must lie next to each other, with the largest first code at the end of
    // each run, for the loop below to pick it. The comparisons are signed.
    std::sort(pairs.begin(), pairs.end(), [](const FragmentCode& x, const FragmentCode& y) {
        return x.second != y.second ? x.second < y.second : x.first < y.first;
    });
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Of a run of equal second-sphere codes only the last (largest first code) counts.
        if (i + 1 < pairs.size() && pairs[i].second == pairs[i + 1].second) continue;
        // The pairs (3, 7), (5, 7) and (2, 9) count as (5, 7) and (2, 9): the upper half is 5 ^ 2
        // = 7 and the lower half 7 ^ 9 = 14, so the result is 7 * 65536 + 14 = 458766.
        result ^= (static_cast<std::uint32_t>(pairs[i].first) << 16) ^ static_cast<std::uint32_t>(pairs[i].second);
    }
    return static_cast<std::int32_t>(result);
}

std::vector<FragmentCode> fragmentCodes(const TSimpleMolecule& mol) { return readFragmentCodes(mol.FragmentCodeList()); }

void SortUniqueFragmentCodes(TSimpleMolecule& mol) {
    std::vector<FragmentCode> codes = fragmentCodes(mol);
    if (codes.size() < 2) return;
    // Ordered by first code and then second, unlike the order MakeSecondSymbol uses for its own
    // number.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    writeFragmentCodes(mol, codes);
}

void MergeFragmentCodes(TSimpleMolecule& mol, const core::TVirtArray& list) {
    std::vector<FragmentCode> codes = fragmentCodes(mol);
    // New codes go behind the existing ones in the order of list, and each goes in once even if
    // list repeats it. The result is not sorted; the set only answers whether a pair is already
    // there.
    std::set<FragmentCode> present(codes.begin(), codes.end());
    for (const FragmentCode& code : readFragmentCodes(list))
        if (present.insert(code).second) codes.push_back(code);
    writeFragmentCodes(mol, codes);
}

std::vector<StringCode> stringCodes(const TSimpleMolecule& mol) {
    const core::TVirtArray& list = mol.StrCodes();
    std::vector<StringCode> codes(list.MaxIndex());
    for (std::uint32_t i = 1; i <= list.MaxIndex(); ++i) {
        // An item is two 4-byte codes followed by five weight bytes, 13 in all, the layout
        // CalculateAllIndeces writes.
        std::uint8_t item[13];
        list.GetItem(i, item);
        codes[i - 1].first = getLE32(item);
        codes[i - 1].second = getLE32(item + 4);
        std::memcpy(codes[i - 1].weight.data(), item + 8, 5);
    }
    return codes;
}

// ---- normalisation ----

bool TransferCharge(TSimpleMolecule& mol, std::uint32_t donor, std::uint32_t acceptor) {
    TAtomArray& atoms = mol.atoms();
    const TSingleAtom d = atoms.GetData(donor);
    // The donor's free valence, here allowed to be negative. A positive value means hydrogens that
    // are only implied; otherwise the donor has to give up a hydrogen that is drawn as an atom.
    const int g = int{d.NV} - int{d.CurrValence} - std::abs(int{d.NC}) - radicalOf(d);
    if (g > 0) {
        // Among donors with implied hydrogens only a nitrogen at valency 5 qualifies. Setting it
        // to 3 takes away the implied hydrogens that the higher valency allowed.
        if (d.NA != kNitrogen || d.NV != 5) return false;
        atoms.SetValency(donor, 3);
    } else {
        const std::uint32_t hydrogen = firstHydrogenNeighbour(mol, donor, false);
        if (hydrogen == 0) return false;
        // The charges move before the deletion, because removing an atom can shift the numbers
        // that donor and acceptor stand for. On success a caller must take all atom numbers as
        // changed; a false result leaves the molecule untouched.
        atoms.SetCharge(acceptor, atoms.GetCharge(acceptor) + 1);
        atoms.SetCharge(donor, atoms.GetCharge(donor) - 1);
        mol.deleteAtom(static_cast<std::int32_t>(hydrogen), true, ValenceCount::AsDrawn);
        return true;
    }
    atoms.SetCharge(acceptor, atoms.GetCharge(acceptor) + 1);
    atoms.SetCharge(donor, atoms.GetCharge(donor) - 1);
    return true;
}

void NormalizeChargesAndValences(TSimpleMolecule& mol) {
    TAtomArray& atoms = mol.atoms();
    // The same molecule must always give the same indices.
    platform::RandomGenerator jitter = platform::RandomGenerator::reproducible();
    // Comes first so that a charge pair on one bond is already gone when the zwitterion step looks
    // for charges. The raised bonds change the valence in use, so the connection table is rebuilt
    // before the valencies are corrected.
    semipolarBondsToDouble(mol);
    mol.DefineConn(ValenceCount::AsDrawn);
    mol.CorrectValencies();

    // Pentavalent nitrogen and boron: valency 3 with hydrogens for what the bonds leave; a
    // four- or five-coordinate one loses its hydrogen and its one oxygen or halogen.
    for (bool changed = true; changed;) {
        changed = false;
        // Any change ends the scan, and it starts again at atom 1, since hydrogens may have been
        // added or atoms removed under the running index.
        for (std::uint32_t i = 1; i <= mol.nAtoms() && !changed; ++i) {
            const TSingleAtom atom = atoms.GetData(i);
            if (atom.NA != kNitrogen && atom.NA != kBoron) continue;
            if (atom.NV == 5) {
                atoms.SetValency(i, 3);
                // The charge enters with its sign here. Three valences in use and no charge give s
                // = 3, so two hydrogens are added; a nitrogen whose bonds already use five gets
                // none. The value of atom was read before the valency was lowered.
                const int s = atom.CurrValence + atom.NC;
                for (int k = s; k < 5; ++k) mol.AddDefaultHydrogen(static_cast<std::int32_t>(i), false, jitter);
                changed = true;
            } else if ((atom.NB >= 4 && atom.NC == 0) || atom.NB == 5) {
                std::uint32_t hydrogen = 0, acceptor = 0;
                int acceptors = 0;
                for (std::uint32_t x : neighboursOf(mol, i)) {
                    const int code = atoms.GetPeriodicPosition(x);
                    if (code == kHydrogen && hydrogen == 0) hydrogen = x;
                    if (code == kOxygen || TAtomArray::IsHalogen(code)) {
                        ++acceptors;
                        acceptor = x;
                    }
                }
                // With two or more oxygens or halogens it is not clear which one to split off, so
                // the atom stays as it is, as it does without a hydrogen.
                if (acceptors != 1 || hydrogen == 0) continue;
                // The bond is cut before the hydrogen is deleted, while i and acceptor are still
                // valid numbers. An atom bonded to three carbons, a hydrogen and a chlorine keeps
                // the three carbons, and the chlorine becomes a piece of its own.
                deleteBond(mol, static_cast<std::uint32_t>(
                                    mol.bondNumber(static_cast<std::int32_t>(i), static_cast<std::int32_t>(acceptor))));
                mol.deleteAtom(static_cast<std::int32_t>(hydrogen), true, ValenceCount::AsDrawn);
                changed = true;
            }
            if (changed) mol.DefineConn(ValenceCount::AsDrawn);
        }
    }

    // Zwitterions: a positive atom with hydrogens hands its charge to a negative one.
    int chargeSum = 0;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i) chargeSum += atoms.GetCharge(i);
    // Charges are paired off only in a molecule that is neutral as a whole; an ion keeps its
    // charges where they are drawn.
    if (chargeSum == 0) {
        auto neighbourCharges = [&](std::uint32_t a) {
            int sum = 0;
            for (std::uint32_t x : neighboursOf(mol, a)) sum += atoms.GetCharge(x);
            return sum;
        };
        // The passes rank the acceptors: halide ions, then one-bonded oxygens on an uncharged
        // atom, then one-bonded oxygens on a positive atom whose neighbours' charges add up to
        // more than one unit (two O- give -2), and last any negative atom whose neighbours'
        // charges cancel.
        auto acceptorFits = [&](int pass, std::uint32_t k) {
            if (atoms.GetCharge(k) >= 0) return false;
            const int code = atoms.GetPeriodicPosition(k);
            const std::vector<std::uint32_t> nbs = neighboursOf(mol, k);
            switch (pass) {
                case 1: return TAtomArray::IsHalogen(code);
                case 2: return code == kOxygen && nbs.size() == 1 && atoms.GetCharge(nbs[0]) == 0;
                case 3:
                    return code == kOxygen && nbs.size() == 1 && atoms.GetCharge(nbs[0]) > 0 &&
                           std::abs(neighbourCharges(nbs[0])) > 1;
                default: return neighbourCharges(k) == 0;
            }
        };
        for (bool changed = true; changed;) {
            changed = false;
            for (std::uint32_t i = 1; i <= mol.nAtoms() && !changed; ++i) {
                if (atoms.GetCharge(i) <= 0 || mol.GetNH(static_cast<std::int32_t>(i)) <= 0) continue;
                // The pass is the outer loop, so a halide anywhere in the molecule is taken before
                // an oxygen with a lower number.
                for (int pass = 1; pass <= 4 && !changed; ++pass)
                    for (std::uint32_t k = 1; k <= mol.nAtoms() && !changed; ++k)
                        if (k != i && acceptorFits(pass, k) && TransferCharge(mol, i, k)) changed = true;
            }
            // Needed for the next scan, as a successful transfer may have changed a valency or
            // removed a hydrogen, and GetNH and the neighbour lists are read again.
            if (changed) mol.DefineConn(ValenceCount::AsDrawn);
        }
    }

    // Bonds to metals are cut and charged.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t i = 1; i <= mol.nAtoms() && !changed; ++i) {
            if (!TAtomArray::IsMetall(atoms.GetPeriodicPosition(i))) continue;
            for (std::uint32_t p : neighboursOf(mol, i)) {
                for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
                    const TSingleBond bond = mol.bonds().GetData(b);
                    const bool joins = (bond.AT[0] == i && bond.AT[1] == p) || (bond.AT[0] == p && bond.AT[1] == i);
                    // Only single bonds are cut. A sodium drawn with a single bond to an oxygen
                    // becomes Na+ and O-, each changed by one unit. As this runs after the
                    // zwitterion step, charges made here are not moved to another atom.
                    if (!joins || bond.TB != kSingleBond) continue;
                    deleteBond(mol, b);
                    atoms.SetCharge(i, atoms.GetCharge(i) + 1);
                    atoms.SetCharge(p, atoms.GetCharge(p) - 1);
                    changed = true;
                    // Bond numbers and the neighbour list are stale after the deletion, so all
                    // three loops are left and the scan starts over. Each pass removes one bond,
                    // so it ends.
                    break;
                }
                if (changed) break;
            }
        }
    }
}

// Looks for a seven-membered ring with three double or seven aromatic bonds that shares a bond
// with a five-membered ring holding two double bonds, and gives both rings aromatic ring values.
// Bonds of unspecified type are first made aromatic throughout the molecule. Ring values and BK
// must be current.
void MarkAzuleneRings(TSimpleMolecule& mol, const TBondConnection& BK) {
    TBondArray& bonds = mol.bonds();
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b)
        if (bonds.GetBondType(b) == kAnyBond) bonds.SetBondType(b, kAromaticBond);
    core::TListar ring, five;
    auto countType = [&](const core::TListar& list, std::uint16_t size, int type) {
        int count = 0;
        for (std::uint16_t k = 1; k <= size; ++k) count += bonds.GetBondType(list.GetData(k)) == type;
        return count;
    };
    // VaweBond takes a 16-bit bond number, which sets the upper limit.
    for (std::uint32_t b = 1; b <= bonds.NBonds() && b <= 65535; ++b) {
        if (smallestRingBonds(bonds.GetCyclic(b)) != 7) continue;  // azulene's seven-membered ring
        std::uint16_t size = 0;
        mol.VaweBond(static_cast<std::uint16_t>(b), BK, size, ring);
        if (size == 0 || (countType(ring, size, kDoubleBond) != 3 && countType(ring, size, kAromaticBond) != 7)) continue;
        for (std::uint16_t k = 1; k <= size; ++k) {
            const std::uint16_t candidate = ring.GetData(k);
            const int ringValue = bonds.GetCyclic(candidate);
            // The shared bond is recognised by its smallest ring being the five-membered one;
            // bonds already in an aromatic ring are passed over.
            if (inAromaticRing(ringValue) || smallestRingBonds(ringValue) != 5) continue;
            std::uint16_t fiveSize = 0;
            mol.VaweBond(candidate, BK, fiveSize, five);
            if (fiveSize == 0 || countType(five, fiveSize, kDoubleBond) != 2) continue;
            for (std::uint16_t j = 1; j <= size; ++j) bonds.SetCyclic(ring.GetData(j), kAromaticSixRing);
            // Written after the seven-membered ring, so the bond both rings share ends with the
            // five-ring value.
            for (std::uint16_t j = 1; j <= fiveSize; ++j) bonds.SetCyclic(five.GetData(j), kAromaticFiveRing);
            break;
        }
    }
}

// Gives one common bond type to systems in which a hydrogen, a charge or double bonds can be
// placed in more than one way, so that tautomers and resonance forms drawn differently get closer
// to the same codes. It needs current ring values and a current connection table; a BKIn passed in
// must match the present bond numbering.
void UnifyConjugatedBonds(TSimpleMolecule& mol, const TBondConnection* BKIn) {
    TAtomArray& atoms = mol.atoms();
    TBondArray& bonds = mol.bonds();
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    std::vector<int> mobile(n + 1, 0), savedCharge(n + 1, 0);
    for (std::uint32_t i = 1; i <= n; ++i) {
        // What an atom can give away: its hydrogens plus the size of its charge. It is read before
        // the charge is set to 0 for the time of the bond work.
        mobile[i] = mol.GetNH(static_cast<std::int32_t>(i)) + std::abs(int{atoms.GetCharge(i)});
        savedCharge[i] = atoms.GetCharge(i);
        atoms.SetCharge(i, 0);
    }
    TBondConnection ownBK;
    if (BKIn == nullptr) mol.DefineBondConnection(ownBK);
    const TBondConnection& BK = BKIn ? *BKIn : ownBK;
    MarkAzuleneRings(mol, BK);

    auto hetero = [&](std::uint32_t a) { return TAtomArray::IsHetero(atoms.GetPeriodicPosition(a)); };
    auto aromaticRing = [&](std::uint32_t b) { return inAromaticRing(bonds.GetCyclic(b)); };
    // Whether the path x -b- junction -t- o is a conjugation that moves a hydrogen or charge.
    auto pairCounts = [&](std::uint32_t x, std::uint32_t o, const std::vector<int>& source) {
        // The far atom must have something to give, and one of the two end atoms must be a hetero
        // atom; a path between two carbons does not count.
        return source[o] != 0 && (hetero(x) || hetero(o));
    };

    // The second round starts from the bond types the first one left, so bonds that became
    // aromatic there serve as new starting points.
    for (int round = 0; round < 2; ++round) {
        std::vector<int> marked(n + 1, 0), level(m + 1, 0);
        for (std::uint32_t b = 1; b <= m; ++b) {
            bonds.SetEnumerator(b, 0);
            const int t = bonds.GetBondType(b);
            // Level 1 marks the bonds to start from, level 0 those not reached yet; higher levels
            // tell in which step a bond was reached.
            level[b] = (t == 2 || t == 3 || t == 4 || aromaticRing(b)) ? 1 : 0;
        }
        // Visits the pairs (b, t) of bond b: first the bonds t at its second atom, then at its first.
        auto visitPairs = [&](std::uint32_t b, auto&& visit) {
            // For bond b and a neighbouring bond t, x is the far end of b and o the far end of t,
            // with the junction atom between them. In the amide O=C-NH, b = C=O gives x = O and t
            // = C-N gives o = N.
            const TSingleBond bond = bonds.GetData(b);
            const std::uint32_t ends[2][2] = {{bond.AT[1], bond.AT[0]}, {bond.AT[0], bond.AT[1]}};
            for (const auto& [junction, x] : ends)
                for (std::uint32_t t : bondsAt(BK, junction)) {
                    if (t == b) continue;
                    visit(t, x, farAtom(bonds.GetData(t), junction));
                }
        };
        for (int step = 0;; ++step) {
            bool added = false;
            for (std::uint32_t b = 1; b <= m; ++b) {
                if (level[b] != step + 1) continue;
                visitPairs(b, [&](std::uint32_t t, std::uint32_t x, std::uint32_t o) {
                    // In the amide above the nitrogen has a hydrogen, so both bonds are flagged,
                    // the oxygen is marked as a possible receiver and the C-N bond gets level 2,
                    // to be a starting bond in the next step.
                    if (!pairCounts(x, o, mobile)) return;
                    marked[x] = 1;
                    bonds.SetEnumerator(b, 1);
                    bonds.SetEnumerator(t, 1);
                    if (level[t] == 0) {
                        level[t] = step + 2;
                        added = true;
                    }
                });
            }
            // The search ends when a step reaches no new bond; as a bond gets its level only once,
            // that happens at the latest when all bonds are used.
            if (!added) break;
        }
        // Second pass over the reached bonds, now with the marked receivers in place of the atoms
        // that give. It sets flags only, so its result does not depend on the order of the bonds.
        for (std::uint32_t b = 1; b <= m; ++b) {
            if (level[b] == 0) continue;
            visitPairs(b, [&](std::uint32_t t, std::uint32_t x, std::uint32_t o) {
                if (!pairCounts(x, o, marked)) return;
                bonds.SetEnumerator(b, 1);
                bonds.SetEnumerator(t, 1);
            });
        }
        for (std::uint32_t b = 1; b <= m; ++b)
            if (bonds.GetEnumerator(b) == 1 || aromaticRing(b)) bonds.SetBondType(b, kAromaticBond);

        std::vector<int> conjugable(n + 1, 0), aromatic(n + 1, 0);
        // An atom can take part in conjugation if it is a hetero atom or, by the loop below, sits
        // on a double, triple or aromatic bond.
        for (std::uint32_t a = 1; a <= n; ++a) conjugable[a] = hetero(a);
        for (std::uint32_t b = 1; b <= m; ++b) {
            const int t = bonds.GetBondType(b);
            if (!(t == 2 || t == 3 || t == 4 || aromaticRing(b))) continue;
            const TSingleBond bond = bonds.GetData(b);
            conjugable[bond.AT[0]] = conjugable[bond.AT[1]] = 1;
            if (t == 4 || aromaticRing(b)) aromatic[bond.AT[0]] = aromatic[bond.AT[1]] = 1;
        }
        // Aromatic type spreads along bonds between two such atoms once one end is aromatic. In
        // aniline the C-N bond becomes aromatic, while in anisole the O-CH3 bond does not, as the
        // methyl carbon has no multiple bond. Converted bonds are skipped, so the repetition ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (std::uint32_t b = 1; b <= m; ++b) {
                const TSingleBond bond = bonds.GetData(b);
                if (bond.TB == kAromaticBond || !conjugable[bond.AT[0]] || !conjugable[bond.AT[1]]) continue;
                if (!aromatic[bond.AT[0]] && !aromatic[bond.AT[1]]) continue;
                bonds.SetBondType(b, kAromaticBond);
                aromatic[bond.AT[0]] = aromatic[bond.AT[1]] = 1;
                changed = true;
            }
        }
        std::vector<int> touchesAromatic(n + 1, 0);
        for (std::uint32_t b = 1; b <= m; ++b) {
            bonds.SetEnumerator(b, 0);
            if (bonds.GetBondType(b) != kAromaticBond) continue;
            const TSingleBond bond = bonds.GetData(b);
            touchesAromatic[bond.AT[0]] = touchesAromatic[bond.AT[1]] = 1;
        }
        for (std::uint32_t b = 1; b <= m; ++b) {
            const TSingleBond bond = bonds.GetData(b);
            if (bond.TB != kAromaticBond && touchesAromatic[bond.AT[0]] && touchesAromatic[bond.AT[1]]) bonds.SetEnumerator(b, 1);
        }
        for (std::uint32_t b = 1; b <= m; ++b)
            if (bonds.GetEnumerator(b) == 1) bonds.SetBondType(b, kAromaticBond);
    }

    // The original charges return, so what changes for the caller is bond types, ring values and
    // enumerators.
    for (std::uint32_t i = 1; i <= n; ++i) atoms.SetCharge(i, savedCharge[i]);
    // Nitro and cyano groups on aromatic systems join them.
    for (std::uint32_t a = 1; a <= n; ++a) {
        const int code = atoms.GetPeriodicPosition(a);
        const std::vector<std::uint32_t> at = bondsAt(BK, a);
        int singleOrAromatic = 0, doubles = 0, triples = 0;
        std::uint32_t link = 0;
        for (std::uint32_t b : at) {
            const int t = bonds.GetBondType(b);
            if (t == 1 || t == 4) {
                ++singleOrAromatic;
                link = b;
            }
            doubles += t == 2;
            triples += t == 3;
        }
        // Nitro groups are recognised with both oxygens double bonded, the form they have after
        // semipolarBondsToDouble.
        const bool nitro = code == kNitrogen && at.size() == 3 && singleOrAromatic == 1 && doubles == 2;
        const bool cyano = code == kCarbon && at.size() == 2 && singleOrAromatic == 1 && triples == 1;
        if (!nitro && !cyano) continue;
        // Both patterns have exactly one single or aromatic bond, so link is the bond to the rest
        // of the molecule.
        const std::uint32_t far = farAtom(bonds.GetData(link), a);
        bool farAromatic = false;
        for (std::uint32_t b : bondsAt(BK, far)) farAromatic = farAromatic || bonds.GetBondType(b) == kAromaticBond;
        if (farAromatic)
            for (std::uint32_t b : at) bonds.SetBondType(b, kAromaticBond);
    }
}

// Returns the net charge the fragment had and takes the charges off its atoms, so that differently
// charged forms can share a neutral graph; the caller puts the returned charge back into the
// codes. Opposite charges may give 0 even though atoms were changed.
std::int32_t NeutralizeFragment(TSimpleMolecule& mol) {
    TAtomArray& atoms = mol.atoms();
    std::int32_t sum = 0;
    bool charged = false;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        sum += atoms.GetCharge(a);
        charged = charged || atoms.GetCharge(a) != 0;
    }
    if (!charged) return 0;
    std::vector<std::uint32_t> hydrogens;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int charge = atoms.GetCharge(a);
        if (charge == 0) continue;
        if (charge == 1 && TAtomArray::IsHetero(atoms.GetPeriodicPosition(a))) {
            const std::uint32_t h = firstHydrogenNeighbour(mol, a, true);
            // A hetero atom with charge +1 is neutralised only together with the loss of a
            // terminal hydrogen. Without one, as in a quaternary nitrogen, it keeps its charge.
            // Other charges are set to 0 without touching hydrogens.
            if (h == 0 || std::find(hydrogens.begin(), hydrogens.end(), h) != hydrogens.end()) continue;
            hydrogens.push_back(h);
        }
        atoms.SetCharge(a, 0);
    }
    // Deleted from the highest number down, so that the numbers still in the list stay valid; the
    // tables follow once at the end.
    std::sort(hydrogens.rbegin(), hydrogens.rend());
    for (std::uint32_t h : hydrogens) mol.deleteAtom(static_cast<std::int32_t>(h), false, ValenceCount::AsDrawn);
    mol.DefineConn(ValenceCount::AsDrawn);
    mol.DetermineFormula();
    return sum;
}

// ---- all indices ----

void CalculateRingValues(TSimpleMolecule& mol) {
    mol.DefineConn(ValenceCount::AsDrawn);
    mol.DetermineFormula();
    mol.AllAboutCycles();
    // Bonds drawn as aromatic get the aromatic ring value whatever the ring search found, so this
    // must follow AllAboutCycles.
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (mol.bonds().GetBondType(b) == kAromaticBond) mol.bonds().SetCyclic(b, kAromaticSixRing);
}

// Screens are taken from the structure nearly as drawn; work is then normalised, stripped of
// hydrogens and stereo bonds and split into fragments, whose codes are combined. The indices go
// into both molecules, but the normalised structure stays in work. The source also gets new ring
// values.
bool CalculateAllIndeces(TSimpleMolecule& source, TSimpleMolecule& work, const IndexOptions& options) {
    CalculateRingValues(source);

    // A query's options are read from work before the source is copied into it and before the
    // options are overwritten further down; the caller has to set them in work beforehand.
    const ScreenOptions screenOptions = options.isQuery ? queryScreenOptions(work) : ScreenOptions{};
    work.MoleculeCopy(&source);
    work.RemoveGroups(false, true, nullptr);
    // Old indices are cleared before the test for an empty molecule, so after a false result the
    // source carries none from an earlier run.
    clearIndices(source);
    work.StrCodes().ReDim(0);
    if (source.nAtoms() == 0) return false;

    // The screens see the structure with its groups expanded and its hydrogens as drawn.
    ScreenWords screens;
    // With every bit set a structure passes the screen test for any query. A query must not get
    // such screens, since it would then demand every bit of a structure, so the option is ignored
    // for it.
    if (options.dummyScreens && !options.isQuery) screens.fill(0xFFFFFFFFu);
    else screens = CalculateScreens(work, screenOptions);
    setMoleculeScreens(work, screens);
    setMoleculeScreens(source, screens);

    NormalizeChargesAndValences(work);
    TAtomArray& atoms = work.atoms();
    // Hydrogen counts are kept in AStereo, whose setter holds 0..3: four or more count as none.
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) atoms.SetStereo(a, work.GetNH(static_cast<std::int32_t>(a)));

    // UnifyConjugatedBonds relies on ring values, which normalisation may have made stale by
    // cutting bonds. It changes bond types in turn, so the rings are worked out again before the
    // types are taken from them.
    work.DefineConn(ValenceCount::AsDrawn);
    work.AllAboutCycles();
    UnifyConjugatedBonds(work, nullptr);
    work.AllAboutCycles();
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
        if (inAromaticRing(work.bonds().GetCyclic(b))) work.bonds().SetBondType(b, kAromaticBond);
    work.DefineConn(ValenceCount::AsDrawn);

    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        if (atoms.GetPeriodicPosition(a) != kHydrogen) continue;
        const int difference = atoms.GetIzotopDifference(a);
        if (difference == 1 || difference == 2) {
            // Deuterium and tritium get codes of their own, so that removeHydrogenAtoms, which
            // looks for code 1, leaves them in the molecule and they count in the codes.
            atoms.SetPeriodicPosition(a, static_cast<std::uint8_t>(difference == 1 ? kDeuterium : kTritium));
            atoms.SetIzotopDifference(a, 0);
        }
    }
    work.FIOPT11 = true;
    work.FIOPT12 = core::ss_Ignore;
    work.FIOPT13 = core::sb_EqualDouble;
    removeHydrogenAtoms(work);
    semipolarBondsToDouble(work);
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
        if (isStereoBond(work.bonds().GetBondType(b))) work.bonds().SetBondType(b, kSingleBond);

    TBondConnection BK;
    work.DefineConn(ValenceCount::AsDrawn);
    work.DetermineFormula();
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        const TSingleAtom atom = atoms.GetData(a);
        const int extra = std::abs(int{atom.NC}) + radicalOf(atom);
        // With its hydrogen atoms removed, an atom may have too little free valence for the
        // hydrogens recorded in AStereo. With three valences in use, NV = 3, one hydrogen and no
        // charge, the free valence is 0, so the valency becomes 4.
        if (freeValence(atom, atom.NV) < atom.AStereo) atoms.SetValency(a, atom.CurrValence + atom.AStereo + extra);
    }

    work.FragmentCodeList().ReDim(0);
    work.StrCodes().ReDim(0);
    std::vector<std::unique_ptr<TSimpleMolecule>> fragments;
    work.CreateFragmentList(fragments, ValenceCount::AsDrawn);
    std::vector<StringCode> codes;
    std::uint32_t unc1 = 0, unc2 = 0;
    for (const auto& d : fragments) {
        for (std::uint32_t a = 1; a <= d->nAtoms(); ++a) {
            const int code = d->atoms().GetPeriodicPosition(a);
            // All R atoms of the range get one code, so their numbering does not influence the
            // codes.
            if (code >= kRAtomBase && code <= kLastRAtom) d->atoms().SetPeriodicPosition(a, kRAtomBase);
        }
        // Neutralising can delete atoms, so the fragment's bond table is made after it.
        const std::int32_t charge = NeutralizeFragment(*d);
        d->DefineBondConnection(BK);
        // The charge is subtracted from the first code and added to the second, so an ion differs
        // from its neutral form: a charge of -1 makes c1 one larger and c2 one smaller. Unsigned
        // arithmetic lets both wrap.
        const auto c1 =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(MakeUniqueSymbol(*d, BK)) - static_cast<std::uint32_t>(charge));
        const auto c2 =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(MakeSecondSymbol(*d, BK)) + static_cast<std::uint32_t>(charge));
        const std::array<std::uint8_t, 8> w = doubleBytes(fragmentWeight(*d, charge));
        // A repeated fragment, such as the second of two equal counterions, counts once; otherwise
        // the exclusive or below would cancel the pair. The weights are compared on four bytes,
        // although five are stored.
        const bool present = std::any_of(codes.begin(), codes.end(), [&](const StringCode& c) {
            return c.first == c1 && c.second == c2 && std::equal(w.begin(), w.begin() + 4, c.weight.begin());
        });
        if (present) continue;
        StringCode code{c1, c2, {}};
        std::copy(w.begin(), w.begin() + 5, code.weight.begin());
        codes.push_back(code);
        // The fragment's pairs were left in d by MakeSecondSymbol; they join the list of the whole
        // molecule without repeats.
        MergeFragmentCodes(work, d->FragmentCodeList());
        unc1 ^= static_cast<std::uint32_t>(c1);
        unc2 ^= static_cast<std::uint32_t>(c2);
    }

    core::TVirtArray& strCodes = work.StrCodes();
    strCodes.ReDim(static_cast<std::uint32_t>(codes.size()));
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::uint8_t item[13];
        putLE32(item, codes[i].first);
        putLE32(item + 4, codes[i].second);
        std::memcpy(item + 8, codes[i].weight.data(), 5);
        strCodes.PutItem(static_cast<std::uint32_t>(i + 1), item);
    }
    for (TSimpleMolecule* m : {&work, &source}) {
        m->SetUnC1(static_cast<std::int32_t>(unc1));
        m->SetUnC2(static_cast<std::int32_t>(unc2));
    }
    work.FragmentCodeList().AssignTo(source.FragmentCodeList());
    work.StrCodes().AssignTo(source.StrCodes());
    return true;
}

bool CalculateAllIndeces(TSimpleMolecule& source, const IndexOptions& options) {
    TSimpleMolecule work;
    // The caller's search options travel in work, where the other overload looks for them. The
    // normalised structure is dropped when this returns.
    work.FIOPT10 = source.FIOPT10;
    work.FIOPT11 = source.FIOPT11;
    work.FIOPT13 = source.FIOPT13;
    return CalculateAllIndeces(source, work, options);
}

}  // namespace geometry
