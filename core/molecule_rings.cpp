// Ring perception and aromaticity: the smallest ring through a bond, the aromaticity rule, and the
// pass that finds a cover of the ring bonds by small rings and writes the cyclic values DB.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/ring_perception_work.h"
#include "core/ring_store.h"
#include "core/smallest_rings.h"
#include "core/stack_or_heap.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace {

constexpr std::uint32_t kMaxNumbered = 65535;    // atom and bond numbers are 16-bit
constexpr std::uint16_t kStartBondMark = 65535;  // reached-from entry of the bond a wave starts at
constexpr std::uint16_t kBarredBond = 65535;     // reached-from entry of a bond no wave enters
constexpr std::uint16_t kMaxBondsAtAtom = 20;    // the entries a record of the bond connections holds
constexpr std::uint8_t kAromaticFive = 2;
constexpr std::uint8_t kAromaticSix = 3;
// Room on the stack for the lists of a pass that makes its own: those of a molecule of some dozens of
// atoms fit, a larger one's go on to the heap.
constexpr std::size_t kPassRoom = 8192;
// A record keeps 7 bits of DB: larger ring sizes would read back as other codes, 130 as kAromaticFive.
constexpr std::uint8_t kLargestCyclicValue = 127;

// The atom codes that make a five-membered ring aromatic when they stand between its two single
// bonds: N, O, P, S, As, Se, Sb, Te and the query heteroatom Q.
constexpr std::array<std::uint8_t, 9> kPyrroleLikeAtoms{7, 8, 15, 16, 33, 34, 51, 52, 214};

// Bonds that a table of 16-bit bond numbers can list; later ones lie in no ring.
std::uint32_t numberedBonds(const TBondArray& bonds) { return std::min(bonds.NBonds(), kMaxNumbered); }

void ensureSize(TVirtArray& list, std::uint32_t count) {
    if (list.MaxIndex() < count) list.ReDim(count);
}

// How many bonds BK lists at atom, read in place from its record as GetNB and GetBN read them; 0
// where the record does not list bond among them.
std::uint16_t bondsListedWith(const TBondConnection& bk, std::uint32_t atom, std::uint32_t bond) {
    if (atom < 1 || atom > bk.MaxIndex()) return 0;
    const std::byte* const record = bk.GetItemPtr(atom);
    std::uint16_t count = 0;
    std::memcpy(&count, record + offsetof(TSingleBondConnection, NB), sizeof count);
    const std::uint16_t held = std::min(count, kMaxBondsAtAtom);
    for (std::uint16_t k = 0; k < held; ++k) {
        std::uint16_t listed = 0;
        std::memcpy(&listed, record + offsetof(TSingleBondConnection, BN) + k * sizeof listed, sizeof listed);
        if (listed == bond) return count;
    }
    return 0;
}

// A bond the wave has reached, with the atom at its far end.
struct WaveStep {
    std::uint16_t bond, atom;
};

// The work vectors of a wave, kept by a pass so that its searches reuse their room; in memory of the
// caller's where it lends some.
struct WaveWork {
    explicit WaveWork(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : reachedFrom(memory), queue(memory), ring(memory) {}
    std::pmr::vector<std::uint16_t> reachedFrom;  // per bond: the bond from which it was first reached, 0 not yet
    std::pmr::vector<WaveStep> queue;             // the bonds reached, level after level
    std::pmr::vector<std::uint16_t> ring;
};

// The breadth-first wave that finds the smallest ring through a bond (see VaweBond). Only bonds are
// marked, never atoms, so each bond enters the wave once and a search ends within the bond count.
// Every search clears only the bonds it reached, so a pass of many searches costs what the searches
// reach, not the bond count each time. The wave reads the bonds at an atom in place from BK, for it
// reads them for every atom it reaches.
class RingFinder {
public:
    // onCycle, where given, tells for each bond number whether the bond lies on a cycle: a wave never
    // enters a bond that does not, for all it reaches beyond (a side chain, a ring system hung on a
    // chain) is cut off from the bond's far end and could never close the ring, nor change which
    // bonds the wave reaches first on the near side.
    RingFinder(const TBondArray& bonds, const TBondConnection& bk, WaveWork& work,
               const std::pmr::vector<std::uint8_t>* onCycle = nullptr);

    // The ring size, 0 when the bond lies in no ring; the ring itself in ring().
    std::uint32_t find(std::uint32_t bondN);
    std::span<const std::uint16_t> ring() const { return ring_; }

private:
    std::uint16_t otherEnd(std::uint32_t bond, std::uint32_t atom) const {
        const std::uint16_t first = bonds_.GetAtomNumber(bond, 1);
        return first == atom ? bonds_.GetAtomNumber(bond, 2) : first;
    }
    // Starts with the smallest bond number and runs towards its smaller neighbour, so that two
    // searches that find the same ring give the same list.
    void putInCanonicalOrder() {
        std::rotate(ring_.begin(), std::min_element(ring_.begin(), ring_.end()), ring_.end());
        if (ring_.size() > 2 && ring_[1] > ring_.back()) std::reverse(ring_.begin() + 1, ring_.end());
    }

    const TBondArray& bonds_;
    const TBondConnection& bk_;
    std::uint32_t bondCount_;
    std::pmr::vector<std::uint16_t>& reachedFrom_;
    std::pmr::vector<WaveStep>& queue_;
    std::pmr::vector<std::uint16_t>& ring_;
};

RingFinder::RingFinder(const TBondArray& bonds, const TBondConnection& bk, WaveWork& work,
                       const std::pmr::vector<std::uint8_t>* onCycle)
    : bonds_(bonds),
      bk_(bk),
      bondCount_(numberedBonds(bonds)),
      reachedFrom_(work.reachedFrom),
      queue_(work.queue),
      ring_(work.ring) {
    // A bond the wave may never enter reads as reached already: bond 0 (an unfilled entry of a
    // table that claims more bonds than it lists) and every bond on no cycle.
    reachedFrom_.assign(bondCount_ + 1, 0);
    reachedFrom_[0] = kBarredBond;
    if (onCycle != nullptr)
        for (std::uint32_t b = 1; b <= bondCount_; ++b)
            if (b >= onCycle->size() || (*onCycle)[b] == 0) reachedFrom_[b] = kBarredBond;
    // Each bond enters the wave at most once.
    if (queue_.size() < bondCount_ + 1) queue_.resize(bondCount_ + 1);
    // A ring holds each bond at most once: its room is taken once, not grown bond by bond.
    ring_.clear();
    ring_.reserve(bondCount_);
}

std::uint32_t RingFinder::find(std::uint32_t bondN) {
    ring_.clear();
    if (bondN < 1 || bondN > bondCount_) return 0;
    const std::uint16_t a = bonds_.GetAtomNumber(bondN, 1), b = bonds_.GetAtomNumber(bondN, 2);
    // A bond the tables left out (a repeat, a loop, a crowded atom) is in no ring of the graph, nor
    // is one with an end that has no other bond: the wave would walk the whole fragment to no end.
    if (a == b || bondsListedWith(bk_, a, bondN) < 2 || bondsListedWith(bk_, b, bondN) < 2) return 0;
    // A bond on no cycle lies in no ring.
    if (reachedFrom_[bondN] != 0) return 0;

    std::uint16_t* const reachedFrom = reachedFrom_.data();
    WaveStep* const queue = queue_.data();
    const std::uint32_t atomCount = bk_.MaxIndex();
    reachedFrom[bondN] = kStartBondMark;
    queue[0] = {static_cast<std::uint16_t>(bondN), a};
    std::uint32_t levelBegin = 0, tail = 1, expansions = 0, closingBond = 0;
    while (true) {
        const std::uint32_t levelEnd = tail;
        for (std::uint32_t e = levelBegin; e < levelEnd; ++e) {
            const WaveStep step = queue[e];
            if (step.atom < 1 || step.atom > atomCount) continue;
            const std::byte* const at = bk_.GetItemPtr(step.atom);
            std::uint16_t count = 0;
            std::memcpy(&count, at + offsetof(TSingleBondConnection, NB), sizeof count);
            count = std::min<std::uint16_t>(count, kMaxBondsAtAtom);
            const std::byte* const listed = at + offsetof(TSingleBondConnection, BN);
            for (std::uint16_t k = 0; k < count; ++k) {
                std::uint16_t bond = 0;
                std::memcpy(&bond, listed + k * sizeof bond, sizeof bond);
                if (bond > bondCount_ || reachedFrom[bond] != 0) continue;
                reachedFrom[bond] = step.bond;
                const std::uint16_t far = otherEnd(bond, step.atom);
                queue[tail++] = {bond, far};
                if (far == b) closingBond = bond;  // the last one of the level wins
            }
        }
        ++expansions;
        if (tail == levelEnd || closingBond != 0) break;
        levelBegin = levelEnd;
    }
    if (closingBond != 0) {
        ring_.push_back(static_cast<std::uint16_t>(bondN));
        std::uint16_t bond = static_cast<std::uint16_t>(closingBond);
        for (std::uint32_t k = 0; k < expansions; ++k) {
            ring_.push_back(bond);
            bond = reachedFrom[bond];
        }
        putInCanonicalOrder();
    }
    for (std::uint32_t e = 0; e < tail; ++e) reachedFrom[queue[e].bond] = 0;
    return static_cast<std::uint32_t>(ring_.size());
}

// The aromaticity rule on a ring; isFlagged(bond) tells whether the bond lies in a ring already found
// aromatic. Only sizes 5 and 6 can be aromatic; exocyclic bonds, electron counts and hydrogens are
// not looked at.
template <typename Flagged> bool ringIsAromatic(const TAtomArray& atoms, const TBondArray& bonds,
                                                std::span<const std::uint16_t> ring, const Flagged& isFlagged) {
    const std::size_t size = ring.size();
    if (size != 5 && size != 6) return false;
    for (std::uint16_t bond : ring)
        if (bond < 1 || bond > bonds.NBonds()) return false;
    if (std::all_of(ring.begin(), ring.end(), [&](std::uint16_t bond) { return bonds.GetBondType(bond) == kAromaticBond; }))
        return true;

    std::array<std::uint16_t, 6> singles{};
    std::size_t singleCount = 0, doubleCount = 0;
    for (std::uint16_t bond : ring) {
        const int type = bonds.GetBondType(bond);
        const bool flagged = isFlagged(bond);
        if (type == kSingleBond && !flagged) singles[singleCount++] = bond;
        else if (type == kDoubleBond || type == kAromaticBond || flagged) ++doubleCount;
        else return false;  // triple, query, coordination, wedge or either bond
    }
    auto shareAnAtom = [&](std::uint16_t b1, std::uint16_t b2) {
        const std::uint16_t x1 = bonds.GetAtomNumber(b1, 1), x2 = bonds.GetAtomNumber(b1, 2);
        const std::uint16_t y1 = bonds.GetAtomNumber(b2, 1), y2 = bonds.GetAtomNumber(b2, 2);
        return x1 == y1 || x1 == y2 || x2 == y1 || x2 == y2;
    };

    if (size == 6) {
        if (doubleCount < 3) return false;
        if (doubleCount >= 5) return true;
        for (std::size_t i = 0; i < singleCount; ++i)
            for (std::size_t j = i + 1; j < singleCount; ++j)
                if (shareAnAtom(singles[i], singles[j])) return false;
        return true;
    }

    if (doubleCount < 2) return false;
    // The atoms that stand between two single bonds.
    std::array<std::uint16_t, 6> ends{};
    std::size_t endCount = 0;
    for (std::size_t i = 0; i < singleCount; ++i) {
        ends[endCount++] = bonds.GetAtomNumber(singles[i], 1);
        ends[endCount++] = bonds.GetAtomNumber(singles[i], 2);
    }
    std::uint32_t between = 0, betweenCount = 0;
    for (std::size_t i = 0; i < endCount; ++i) {
        if (std::find(ends.begin(), ends.begin() + i, ends[i]) != ends.begin() + i) continue;  // counted already
        if (std::count(ends.begin() + i + 1, ends.begin() + endCount, ends[i]) > 0) {
            between = ends[i];
            ++betweenCount;
        }
    }
    if (betweenCount == 0) return singleCount == 2;
    if (betweenCount > 1 || !validAtom(between, atoms.NAtoms())) return false;
    const std::uint8_t code = atoms.GetData(between).NA;
    if (std::find(kPyrroleLikeAtoms.begin(), kPyrroleLikeAtoms.end(), code) != kPyrroleLikeAtoms.end()) return true;
    return code == kCarbon && atoms.GetCharge(between) < 0;
}

// A frame of the depth-first walk that finds the bridges.
struct BridgeFrame {
    std::uint32_t atom, parentBond;
    int next, count;          // count: the atom's bonds, read once
    const std::byte* record;  // the atom's entry in the bond table, whose bonds are read in place
};

}  // namespace

struct RingPerceptionWork::Lists {
    explicit Lists(std::pmr::memory_resource* memory) : memory(memory) {}
    std::pmr::memory_resource* memory;  // before the lists, which are laid in it
    // Of a perception pass: the bond table, and per bond whether a wave tested it, the last ring
    // found and whether it lies in an aromatic ring.
    TBondConnection bondTable;
    std::pmr::vector<std::uint16_t> bondTested{memory}, bondList{memory}, arom{memory};
    WaveWork wave{memory};
    RingStore rings{memory};
    std::pmr::vector<std::uint8_t> candidate{memory}, ringBondsAt{memory}, lone{memory}, thisRound{memory}, nextRound{memory};
    std::pmr::vector<std::uint32_t> discovered{memory}, low{memory}, first{memory}, ringsOfBond{memory}, fill{memory},
        firstAromatic{memory};
    std::pmr::vector<BridgeFrame> stack{memory};
};

RingPerceptionWork::RingPerceptionWork(std::pmr::memory_resource* memory)
    : lists_(std::pmr::polymorphic_allocator<Lists>(memory).new_object<Lists>(memory)) {}
RingPerceptionWork::~RingPerceptionWork() { std::pmr::polymorphic_allocator<Lists>(lists_->memory).delete_object(lists_); }
const TBondConnection& RingPerceptionWork::bondTable() const { return lists_->bondTable; }

namespace {

// Per bond of the tables: 1 when it may lie in a ring, 0 for a bridge (removing it splits its
// fragment) and for a bond the tables left out. A wave from a bridge would walk the whole side of the
// fragment to find nothing, so the pass does not start one there; the result is the same. False when
// no bond closes a cycle: then every bond is a bridge.
bool cyclicBondCandidates(const TAtomArray& atoms, const TBondArray& bonds, const TBondConnection& bk,
                          RingPerceptionWork::Lists& work) {
    const std::uint32_t n = std::min(atoms.NAtoms(), bk.MaxIndex());
    std::pmr::vector<std::uint8_t>& candidate = work.candidate;
    candidate.assign(numberedBonds(bonds) + 1, 0);
    std::pmr::vector<std::uint32_t>& discovered = work.discovered;
    std::pmr::vector<std::uint32_t>& low = work.low;
    discovered.assign(n + 1, 0);
    low.assign(n + 1, 0);
    std::pmr::vector<BridgeFrame>& stack = work.stack;
    stack.clear();
    stack.reserve(n);  // the walk goes at most n atoms deep: room taken once, not grown frame by frame
    std::uint32_t clock = 0;
    bool anyCycle = false;
    for (std::uint32_t root = 1; root <= n; ++root) {
        if (discovered[root] != 0) continue;
        discovered[root] = low[root] = ++clock;
        stack.push_back({root, 0, 0, bk.GetNB(root), bk.GetItemPtr(root)});
        while (!stack.empty()) {
            BridgeFrame& frame = stack.back();
            if (frame.next < frame.count) {
                // As GetBN reads it: no bond past the entries a record holds.
                const int entry = ++frame.next;
                std::uint16_t bond = 0;
                if (entry <= kMaxBondsAtAtom)
                    std::memcpy(&bond, frame.record + offsetof(TSingleBondConnection, BN) + (entry - 1) * sizeof bond,
                                sizeof bond);
                if (bond == frame.parentBond || bond >= candidate.size()) continue;
                const std::uint16_t first = bonds.GetAtomNumber(bond, 1);
                const std::uint32_t other = first == frame.atom ? bonds.GetAtomNumber(bond, 2) : first;
                if (other < 1 || other > n) continue;
                if (discovered[other] == 0) {
                    discovered[other] = low[other] = ++clock;
                    stack.push_back({other, bond, 0, bk.GetNB(other), bk.GetItemPtr(other)});
                } else {
                    low[frame.atom] = std::min(low[frame.atom], discovered[other]);
                    candidate[bond] = 1;  // a bond that closes a cycle
                    anyCycle = true;
                }
                continue;
            }
            const BridgeFrame done = frame;
            stack.pop_back();
            if (stack.empty()) break;
            const std::uint32_t parent = stack.back().atom;
            low[parent] = std::min(low[parent], low[done.atom]);
            if (low[done.atom] <= discovered[parent]) candidate[done.parentBond] = 1;
        }
    }
    return anyCycle;
}

// Discovery: one smallest ring through each bond not yet in a stored ring, in bond order, each judged
// aromatic with the flags of the rings judged before it.
void discoverRings(const TSimpleMolecule& mol, const TBondConnection& bk, bool searchTerminalBonds, RingStore& rings,
                   RingPerceptionWork::Lists& work) {
    const TAtomArray& atoms = mol.atoms();
    const TBondArray& bonds = mol.bonds();
    const std::uint32_t m = bonds.NBonds();
    // Without a cycle (a chain, most pieces a layout cuts off) every bond is tested and found in no
    // ring at once.
    const bool anyCycle = cyclicBondCandidates(atoms, bonds, bk, work);
    std::pmr::vector<std::uint16_t>&bondTested = work.bondTested, &bondList = work.bondList, &arom = work.arom;
    bondTested.assign(m + 1, anyCycle ? 0 : 1);
    arom.assign(m + 1, 0);
    if (!anyCycle) return;
    // About as many rings as the cycles the bonds close, of about six bonds each.
    const std::size_t cycles = m + 1 > atoms.NAtoms() ? m + 1 - atoms.NAtoms() : 1;
    rings.reserve(cycles, 6 * cycles);
    const std::pmr::vector<std::uint8_t>& candidate = work.candidate;
    // A wave enters no bridge: beyond one lies nothing that closes its ring.
    RingFinder finder(bonds, bk, work.wave, &candidate);
    auto isFlagged = [&](std::uint16_t bond) { return arom[bond] == 1; };

    for (std::uint32_t i = 1; i <= m; ++i) {
        if (bondTested[i] == 1) continue;
        bondTested[i] = 1;
        const std::uint32_t a1 = bonds.GetAtomNumber(i, 1), a2 = bonds.GetAtomNumber(i, 2);
        if (!validAtom(a1, atoms.NAtoms()) || !validAtom(a2, atoms.NAtoms())) continue;
        if (!searchTerminalBonds && (atoms.GetNB(a1) == 1 || atoms.GetNB(a2) == 1)) continue;
        if (i >= candidate.size() || candidate[i] == 0) continue;
        if (finder.find(i) == 0) continue;
        const std::span<const std::uint16_t> ring = finder.ring();
        bondList.assign(ring.begin(), ring.end());
        const std::uint32_t number = rings.add(ring);
        if (ringIsAromatic(atoms, bonds, ring, isFlagged)) {
            rings.setAromatic(number);
            for (std::uint16_t bond : ring) arom[bond] = 1;
        }
        for (std::uint16_t bond : ring) bondTested[bond] = 1;
    }
}

// Repeats the aromaticity test over the rings not yet aromatic, in ring order, until a round flags
// none: a fused ring drawn with a single bond in the fusion becomes aromatic only once its neighbour
// is. A ring is tested again only when one of its bonds was flagged since its last test (any other
// test would repeat its last answer), in the round where a full repeat would test it. Discovery
// tested each ring with the flags of the rings before it, so the first round takes only a ring with
// a bond whose first aromatic ring comes after it; without an aromatic ring there is none. A round
// walks its rings in ring order by a flag each: a ring flagged for this round during it always comes
// after the ring whose test flagged it.
void settleAromaticity(const TSimpleMolecule& mol, RingStore& rings, RingPerceptionWork::Lists& work) {
    const TBondArray& bonds = mol.bonds();
    const std::uint32_t count = rings.count();
    auto mayTurn = [&](std::uint32_t k) { return !rings.aromatic(k) && (rings.size(k) == 5 || rings.size(k) == 6); };
    bool anyAromatic = false, anyMayTurn = false;
    for (std::uint32_t k = 1; k <= count; ++k) {
        anyAromatic = anyAromatic || rings.aromatic(k);
        anyMayTurn = anyMayTurn || mayTurn(k);
    }
    if (!anyAromatic || !anyMayTurn) return;
    const std::uint32_t m = bonds.NBonds();
    std::pmr::vector<std::uint32_t>& firstAromatic = work.firstAromatic;
    firstAromatic.assign(m + 1, 0);
    for (std::uint32_t k = 1; k <= count; ++k)
        if (rings.aromatic(k))
            for (std::uint16_t bond : rings.bonds(k))
                if (firstAromatic[bond] == 0) firstAromatic[bond] = k;
    // Ring k waits for this round when thisRound[k], for the next when nextRound[k].
    std::pmr::vector<std::uint8_t>&thisRound = work.thisRound, &nextRound = work.nextRound;
    thisRound.assign(count + 1, 0);
    bool any = false;
    for (std::uint32_t k = 1; k <= count; ++k)
        if (mayTurn(k)) {
            const std::span<const std::uint16_t> ring = rings.bonds(k);
            if (std::any_of(ring.begin(), ring.end(), [&](std::uint16_t bond) { return firstAromatic[bond] > k; }))
                thisRound[k] = 1, any = true;
        }
    if (!any) return;
    nextRound.assign(count + 1, 0);

    // The rings through each bond that may yet turn aromatic, bond by bond.
    std::pmr::vector<std::uint32_t>&first = work.first, &ringsOfBond = work.ringsOfBond, &fill = work.fill;
    first.assign(m + 2, 0);
    for (std::uint32_t k = 1; k <= count; ++k)
        if (mayTurn(k))
            for (std::uint16_t bond : rings.bonds(k)) ++first[bond + 1];
    for (std::uint32_t b = 1; b <= m + 1; ++b) first[b] += first[b - 1];
    ringsOfBond.resize(first[m + 1]);
    fill.assign(first.begin(), first.end() - 1);
    for (std::uint32_t k = 1; k <= count; ++k)
        if (mayTurn(k))
            for (std::uint16_t bond : rings.bonds(k)) ringsOfBond[fill[bond]++] = k;

    std::pmr::vector<std::uint16_t>& arom = work.arom;
    auto isFlagged = [&](std::uint16_t bond) { return arom[bond] == 1; };
    while (any) {
        any = false;
        for (std::uint32_t k = 1; k <= count; ++k) {
            if (thisRound[k] == 0) continue;
            thisRound[k] = 0;
            if (rings.aromatic(k) || !ringIsAromatic(mol.atoms(), bonds, rings.bonds(k), isFlagged)) continue;
            rings.setAromatic(k);
            for (std::uint16_t bond : rings.bonds(k)) {
                if (arom[bond] == 1) continue;
                arom[bond] = 1;
                for (std::uint32_t p = first[bond]; p < first[bond + 1]; ++p) {
                    const std::uint32_t other = ringsOfBond[p];
                    if (other == k || rings.aromatic(other)) continue;
                    if (other > k) thisRound[other] = 1;
                    else nextRound[other] = 1, any = true;
                }
            }
        }
        std::swap(thisRound, nextRound);
    }
}

// DB of every bond from the stored rings: the smallest non-aromatic ring size + 1 (held to 127),
// then the aromatic codes over them, 2 winning over 3.
void writeCyclicValues(TBondArray& bonds, const RingStore& rings) {
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) bonds.SetCyclic(b, 0);
    for (std::uint32_t k = 1; k <= rings.count(); ++k) {
        if (rings.aromatic(k)) continue;
        const auto value = static_cast<std::uint8_t>(std::min<std::uint32_t>(rings.size(k) + 1, kLargestCyclicValue));
        for (std::uint16_t bond : rings.bonds(k)) {
            const std::uint8_t current = bonds.GetCyclic(bond);
            if (current == 0 || current > value) bonds.SetCyclic(bond, value);
        }
    }
    for (std::uint32_t k = 1; k <= rings.count(); ++k) {
        if (!rings.aromatic(k)) continue;
        for (std::uint16_t bond : rings.bonds(k)) {
            if (rings.size(k) == 5) bonds.SetCyclic(bond, kAromaticFive);
            else if (bonds.GetCyclic(bond) != kAromaticFive) bonds.SetCyclic(bond, kAromaticSix);
        }
    }
}

}  // namespace

void TSimpleMolecule::VaweBond(std::uint16_t BondN, const TBondConnection& BK, std::uint16_t& RingSize, TListar& BondList,
                               TListar* PAExt, TListar* PBExt, TListar* ODExt, TListar* CurBondExt, TListar* CurAtomExt) const {
    const std::uint32_t size = ListarSize();
    for (TListar* list : {PAExt, PBExt, ODExt, CurBondExt, CurAtomExt})
        if (list != nullptr) ensureSize(*list, size);
    WaveWork work;
    RingFinder finder(FBond, BK, work);
    RingSize = static_cast<std::uint16_t>(finder.find(BondN));
    if (RingSize == 0) return;
    ensureSize(BondList, RingSize);
    const std::span<const std::uint16_t> ring = finder.ring();
    for (std::size_t k = 0; k < ring.size(); ++k) BondList.PutData(static_cast<std::uint32_t>(k + 1), ring[k]);
}

bool TSimpleMolecule::Aromatic(std::uint16_t CycleSize, const TListar& BondList, const TListar& Arom) const {
    if ((CycleSize != 5 && CycleSize != 6) || BondList.MaxIndex() < CycleSize) return false;
    std::array<std::uint16_t, 6> ring{};
    for (std::uint32_t k = 1; k <= CycleSize; ++k) ring[k - 1] = BondList.GetData(k);
    auto isFlagged = [&](std::uint16_t bond) { return bond <= Arom.MaxIndex() && Arom.GetData(bond) == 1; };
    return ringIsAromatic(FAtom, FBond, std::span<const std::uint16_t>(ring.data(), CycleSize), isFlagged);
}

void TSimpleMolecule::AllAboutCycles() {
    // The pass's own lists, in room on the stack for all but large molecules: made on the heap they
    // cost a small molecule's pass 44 % more than lists a caller lends, in the room a tenth more.
    StackOrHeapMemory<kPassRoom> memory;
    RingPerceptionWork work(&memory);
    AllAboutCycles(work);
}

void TSimpleMolecule::AllAboutCycles(RingPerceptionWork& lent) {
    if (FBond.NBonds() == 0) return;
    RingPerceptionWork::Lists& work = lent.lists();
    // Zeroed, of one record per atom, as a table made for this pass would be: the waves read its size.
    TBondConnection& bk = work.bondTable;
    bk.ReDim(FAtom.NAtoms());
    if (bk.Memory() != nullptr) std::memset(bk.Memory(), 0, static_cast<std::size_t>(bk.GetMemSize()));
    DefineBondConnection(bk);
    RingStore& rings = work.rings;
    rings.clear();
    discoverRings(*this, bk, false, rings, work);
    settleAromaticity(*this, rings, work);
    writeCyclicValues(FBond, rings);
    fCyclePassed = true;
}

std::int32_t TSimpleMolecule::AllAboutCyclesExternal(TBondConnection& BK, TListar& BondTested, TListar& BondList, TListar& Ar,
                                                     TListar& CycleDescription, TListar& CycleAddress, TListar& PAExt,
                                                     TListar& PBExt, TListar& ODExt, TListar& CurBondExt, TListar& CurAtomExt) {
    if (FBond.NBonds() == 0) return 0;
    const std::uint32_t size = ListarSize();
    for (TListar* list : {&BondTested, &BondList, &Ar, &PAExt, &PBExt, &ODExt, &CurBondExt, &CurAtomExt}) ensureSize(*list, size);
    DefineBondConnection(BK);
    RingPerceptionWork lent;
    RingPerceptionWork::Lists& work = lent.lists();
    RingStore rings;
    discoverRings(*this, BK, true, rings, work);
    settleAromaticity(*this, rings, work);
    // The caller's lists as the pass leaves them: the bonds tested, the last ring found and the bonds
    // of aromatic rings.
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        BondTested.PutData(b, work.bondTested[b]);
        Ar.PutData(b, work.arom[b]);
    }
    ensureSize(BondList, static_cast<std::uint32_t>(work.bondList.size()));
    for (std::size_t k = 0; k < work.bondList.size(); ++k) BondList.PutData(static_cast<std::uint32_t>(k + 1), work.bondList[k]);
    // CycleAddress ends with the position after the last ring, so all must fit in 16 bits.
    if (rings.bondEntries() + 1 > kMaxNumbered)
        throw platform::EListError(
            platform::formatMessage("The %d rings found hold %d bond entries; 16-bit ring lists address at most 65534",
                                    {std::to_string(rings.count()), std::to_string(rings.bondEntries())}));
    writeCyclicValues(FBond, rings);
    ensureSize(CycleDescription, static_cast<std::uint32_t>(rings.bondEntries()));
    ensureSize(CycleAddress, rings.count() + 1);
    CycleAddress.PutData(1, 1);
    for (std::uint32_t k = 1; k <= rings.count(); ++k) {
        const std::span<const std::uint16_t> ring = rings.bonds(k);
        for (std::size_t i = 0; i < ring.size(); ++i)
            CycleDescription.PutData(rings.address(k) + static_cast<std::uint32_t>(i), ring[i]);
        CycleAddress.PutData(k + 1, static_cast<std::uint16_t>(rings.address(k) + ring.size()));
    }
    return static_cast<std::int32_t>(rings.count());
}

bool TSimpleMolecule::IsAromaticRing(const TInt32List& bondList) const {
    if (bondList.Count() != 5 && bondList.Count() != 6) return false;
    for (std::int32_t bond : bondList.items()) {
        if (bond < 1 || static_cast<std::uint32_t>(bond) > FBond.NBonds()) return false;
        const std::uint8_t value = FBond.GetCyclic(static_cast<std::uint32_t>(bond));
        if (value != kAromaticFive && value != kAromaticSix) return false;
    }
    return true;
}

std::int32_t TSimpleMolecule::MaxChainLength() const {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return 0;
    // Hydrogen atoms are never entered; a walk may still start at one.
    std::vector<std::uint8_t> passable(n + 1, 1);
    for (std::uint32_t a = 1; a <= n; ++a) passable[a] = FAtom.GetData(a).NA != kHydrogen;
    std::vector<std::uint32_t> level(n + 1, 0), queue;
    queue.reserve(n);
    std::int32_t longest = 0;
    for (std::uint32_t start = 1; start <= n; ++start) {
        std::fill(level.begin(), level.end(), 0);
        queue.assign(1, start);
        level[start] = 1;
        std::uint32_t deepest = 1;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            const std::uint32_t atom = queue[i];
            const int count = FAtom.GetNB(atom);
            for (int k = 1; k <= count; ++k) {
                const std::uint32_t next = FAtom.GetAC(atom, k);
                if (next < 1 || next > n || !passable[next] || level[next] != 0) continue;
                level[next] = level[atom] + 1;
                deepest = std::max(deepest, level[next]);
                queue.push_back(next);
            }
        }
        longest = std::max(longest, static_cast<std::int32_t>(deepest - 1));
    }
    return longest;
}

void SmallestRingsThrough(const TSimpleMolecule& mol, std::span<const std::uint32_t> bonds, const TBondConnection& BK,
                          RingPerceptionWork& lent, RingStore& rings) {
    const TAtomArray& atoms = mol.atoms();
    const TBondArray& bondArray = mol.bonds();
    rings.clear();
    if (bonds.empty()) return;
    RingPerceptionWork::Lists& work = lent.lists();
    // The perceived rings cover every bond that lies on a cycle (see discoverRings): the others start
    // no wave.
    std::pmr::vector<std::uint8_t>& candidate = work.candidate;
    candidate.assign(numberedBonds(bondArray) + 1, 0);
    for (std::uint32_t b = 1; b < candidate.size(); ++b) candidate[b] = bondArray.GetCyclic(b) != 0;
    // A chain (most pieces a layout draws by the rules) needs none of the lists below.
    if (std::none_of(bonds.begin(), bonds.end(), [&](std::uint32_t b) { return b < candidate.size() && candidate[b] != 0; }))
        return;
    // A ring whose atoms hold no other ring bond is the only cycle through each of its bonds: its
    // other bonds need no wave of their own.
    std::pmr::vector<std::uint8_t>& ringBondsAt = work.ringBondsAt;
    std::pmr::vector<std::uint8_t>& lone = work.lone;
    ringBondsAt.assign(atoms.NAtoms() + 1, 0);
    for (std::uint32_t b = 1; b < candidate.size(); ++b)
        if (candidate[b] != 0)
            for (int end = 1; end <= 2; ++end) {
                std::uint8_t& count = ringBondsAt[bondArray.GetAtomNumber(b, end)];
                count = static_cast<std::uint8_t>(std::min(count + 1, 3));
            }
    lone.assign(candidate.size(), 0);
    RingFinder finder(bondArray, BK, work.wave, &candidate);
    for (const std::uint32_t bond : bonds) {
        if (bond >= candidate.size() || candidate[bond] == 0 || lone[bond] != 0) continue;
        if (finder.find(bond) == 0) continue;
        const std::span<const std::uint16_t> ring = finder.ring();
        // Rings are listed in canonical order, so a ring found again through another of its bonds
        // is the same list.
        bool foundBefore = false;
        for (std::uint32_t k = 1; k <= rings.count() && !foundBefore; ++k) {
            const std::span<const std::uint16_t> r = rings.bonds(k);
            foundBefore = r.size() == ring.size() && std::equal(r.begin(), r.end(), ring.begin());
        }
        if (foundBefore) continue;
        rings.add(ring);
        if (std::all_of(ring.begin(), ring.end(), [&](std::uint16_t b) {
                return ringBondsAt[bondArray.GetAtomNumber(b, 1)] == 2 && ringBondsAt[bondArray.GetAtomNumber(b, 2)] == 2;
            }))
            for (std::uint16_t b : ring) lone[b] = 1;
    }
}

// The wave's lists of most molecules fit in the search's own room: a search made for the few bonds at
// one atom is otherwise mostly its allocations.
struct SmallestRingSearch::Search {
    Search(const TBondArray& bonds, const TBondConnection& bk) : finder(bonds, bk, wave) {}
    StackOrHeapMemory<1024> memory;
    WaveWork wave{&memory};  // before the finder, which holds on to it
    RingFinder finder;
};

SmallestRingSearch::SmallestRingSearch(const TSimpleMolecule& mol, const TBondConnection& BK) {
    static_assert(sizeof(Search) <= kSearchBytes && alignof(Search) <= alignof(std::max_align_t));
    search_ = new (storage_.data()) Search(mol.bonds(), BK);
}

SmallestRingSearch::~SmallestRingSearch() { search_->~Search(); }

std::span<const std::uint16_t> SmallestRingSearch::through(std::uint32_t bond) {
    search_->finder.find(bond);
    return search_->finder.ring();
}

}  // namespace core
