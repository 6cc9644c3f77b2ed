#include "geometry/layout/ring_systems.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory_resource>
#include <optional>

#include "core/chem_codes.h"
#include "core/stack_or_heap.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

std::int32_t ringCount(const TSimpleMolecule& mol) {
    return static_cast<std::int32_t>(mol.nBonds()) - static_cast<std::int32_t>(mol.nAtoms()) + 1;
}

namespace {

// Simple cycles are counted in ring systems of at most this many rings (their cycle space has 2^rings
// members, each looked at once) and bonds (one machine word of bonds).
constexpr std::int32_t kMostCountedRings = 12;
constexpr std::uint32_t kMostCountedBonds = 64;

// The pairs of chordless cycles are listed in systems of at most this many chordless cycles.
constexpr std::size_t kMostPairedCycles = 128;

// The bits set in x. std::popcount is a call into the runtime library on a target without the
// instruction, and the pairs of chordless cycles ask it thousands of times.
constexpr std::uint32_t bitsSet(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<std::uint32_t>((x * 0x0101010101010101u) >> 56);
}

// A ring system as the count reads it: its atoms numbered from 0 in the order first met, each bond's
// two atoms by those numbers, and each atom's bonds, each bond's atoms and each atom's bond count as
// machine words. The arrays are as large as the largest countable system: only the entries of this
// one's atoms and bonds are cleared, or written before they are read.
struct CycleSystem {
    std::uint32_t bondCount = 0, atomCount = 0;
    std::array<std::array<std::uint32_t, 2>, kMostCountedBonds> ends;
    std::array<std::uint64_t, kMostCountedBonds> incident, endAtoms;
    std::array<std::uint8_t, kMostCountedBonds> degree;
    // The fundamental cycles of a spanning tree, as sets of bonds: the cycle space's basis.
    std::array<std::uint64_t, kMostCountedRings> fundamental;
    std::size_t fundamentals = 0;
};

// The simple cycles found, by length: how many, and the bonds on one of them at least and those on
// two; the same of the chordless ones, and the bonds of each chordless cycle while they are few.
struct CycleTally {
    std::array<std::uint32_t, kMostCountedBonds + 1> cycles, chordlessCycles;
    std::array<std::array<std::uint64_t, 2>, kMostCountedBonds + 1> onCycles, onChordless;
    std::array<std::uint64_t, kMostPairedCycles + 1> chordlessBonds;
    std::size_t chordlessListed = 0;
};

// The system's atoms numbered and its words filled; false where it has no ring or more than the
// count takes.
bool numberAtoms(std::span<const std::pair<std::uint32_t, std::uint32_t>> bondEnds, CycleSystem& system) {
    const std::uint32_t bondCount = system.bondCount;
    std::uint32_t& atomCount = system.atomCount;
    auto& ends = system.ends;
    auto& incident = system.incident;
    auto& endAtoms = system.endAtoms;
    auto& degree = system.degree;
    // The working lists are fixed arrays as large as a countable system needs: this runs for every
    // ring system a template is weighed against.
    // Each atom numbered in the order it is first met, found again through a small open table by
    // its own number (the counts do not depend on the order): sorting the atoms for a search cost
    // more than the counting in most systems.
    constexpr std::uint32_t kSlots = 2 * kMostCountedBonds;
    std::array<std::uint32_t, kSlots> slotAtom;
    std::array<std::uint8_t, kSlots> slotNumber;
    std::array<bool, kSlots> slotTaken{};
    auto local = [&](std::uint32_t a) {
        std::uint32_t slot = (a * 0x9e3779b1u) >> 25;  // 7 bits: kSlots slots
        while (slotTaken[slot] && slotAtom[slot] != a) slot = (slot + 1) % kSlots;
        if (!slotTaken[slot])
            slotTaken[slot] = true, slotAtom[slot] = a, slotNumber[slot] = static_cast<std::uint8_t>(atomCount++);
        return std::uint32_t{slotNumber[slot]};
    };
    for (std::uint32_t e = 0; e < bondCount; ++e) ends[e] = {local(bondEnds[e].first), local(bondEnds[e].second)};
    const std::int32_t rings = static_cast<std::int32_t>(bondCount) - static_cast<std::int32_t>(atomCount) + 1;
    // From here on there are no more atoms than bonds: a set of atoms is one machine word as well.
    if (rings < 1 || rings > kMostCountedRings) return false;
    // Each bond's atoms as a set too: a member's atoms and its chords are found by whole words.
    // Each atom's bond count too, a bond from the atom to itself counting twice.
    std::fill_n(incident.begin(), atomCount, 0);
    std::fill_n(degree.begin(), atomCount, 0);
    for (std::uint32_t e = 0; e < bondCount; ++e) {
        incident[ends[e][0]] |= std::uint64_t{1} << e;
        incident[ends[e][1]] |= std::uint64_t{1} << e;
        ++degree[ends[e][0]];
        ++degree[ends[e][1]];
        endAtoms[e] = std::uint64_t{1} << ends[e][0] | std::uint64_t{1} << ends[e][1];
    }
    return true;
}

// The fundamental cycles of a spanning tree; false where the system is not connected.
bool findFundamentalCycles(CycleSystem& system) {
    const std::uint32_t bondCount = system.bondCount, atomCount = system.atomCount;
    const auto& ends = system.ends;
    const auto& incident = system.incident;
    auto& fundamental = system.fundamental;
    std::size_t& fundamentals = system.fundamentals;
    // A spanning tree by a breadth-first walk: each atom's bond to its parent and its depth.
    std::array<std::uint32_t, kMostCountedBonds> parentBond, depth, queue;
    queue[0] = 0;
    depth[0] = 0;
    std::size_t queued = 1;
    std::uint64_t reached = 1, treeBonds = 0;
    for (std::size_t head = 0; head < queued; ++head) {
        const std::uint32_t a = queue[head];
        for (std::uint64_t open = incident[a]; open != 0; open &= open - 1) {
            const auto e = static_cast<std::uint32_t>(std::countr_zero(open));
            const std::uint32_t to = ends[e][0] == a ? ends[e][1] : ends[e][0];
            if ((reached >> to & 1) != 0) continue;
            reached |= std::uint64_t{1} << to;
            parentBond[to] = e;
            depth[to] = depth[a] + 1;
            treeBonds |= std::uint64_t{1} << e;
            queue[queued++] = to;
        }
    }
    if (queued != atomCount) return false;
    // A connected system has as many bonds off the tree as it has rings.
    for (std::uint32_t e = 0; e < bondCount; ++e) {
        if ((treeBonds >> e & 1) != 0) continue;
        std::uint64_t cycle = std::uint64_t{1} << e;
        std::uint32_t u = ends[e][0], v = ends[e][1];
        auto up = [&](std::uint32_t& a) {
            const std::uint32_t b = parentBond[a];
            cycle ^= std::uint64_t{1} << b;
            a = ends[b][0] == a ? ends[b][1] : ends[b][0];
        };
        while (depth[u] > depth[v]) up(u);
        while (depth[v] > depth[u]) up(v);
        while (u != v) up(u), up(v);
        fundamental[fundamentals++] = cycle;
    }
    return true;
}

// Every member of the cycle space looked at once: the simple cycles among them counted by length,
// and the chordless ones.
void countMembers(const CycleSystem& system, CycleTally& tally) {
    const std::uint32_t bondCount = system.bondCount, atomCount = system.atomCount;
    const auto& ends = system.ends;
    const auto& incident = system.incident;
    const auto& endAtoms = system.endAtoms;
    const auto& degree = system.degree;
    const auto& fundamental = system.fundamental;
    const std::size_t fundamentals = system.fundamentals;
    auto& cycles = tally.cycles;
    auto& chordlessCycles = tally.chordlessCycles;
    auto& onCycles = tally.onCycles;
    auto& onChordless = tally.onChordless;
    auto& chordlessBonds = tally.chordlessBonds;
    std::size_t& chordlessListed = tally.chordlessListed;
    // By length: the cycles, the bonds on one of them at least and those on two, simple and chordless.
    std::fill_n(cycles.begin(), bondCount + 1, 0);
    std::fill_n(chordlessCycles.begin(), bondCount + 1, 0);
    std::fill_n(onCycles.begin(), bondCount + 1, std::array<std::uint64_t, 2>{});
    std::fill_n(onChordless.begin(), bondCount + 1, std::array<std::uint64_t, 2>{});
    auto record = [](std::array<std::uint64_t, 2>& on, std::uint64_t cycle) {
        on[1] |= on[0] & cycle;
        on[0] |= cycle;
    };
    // Every member has an even number of its bonds at each atom (a bond from an atom to itself counts
    // twice there), so it touches as many atoms as it has bonds exactly when no atom has more than two
    // of its bonds: only atoms with four bonds or more in the system need a look (where a member holds
    // such a bond, its other bonds there are even in number, and more than two bits mean four). A
    // chord's two atoms each have the cycle's two bonds and the chord: only bonds between atoms with
    // three or more can be one.
    std::array<std::uint64_t, kMostCountedBonds> crowdedBonds;
    std::size_t crowded = 0;
    std::uint64_t branched = 0;
    for (std::uint32_t a = 0; a < atomCount; ++a) {
        if (degree[a] >= 4) crowdedBonds[crowded++] = incident[a];
        branched |= std::uint64_t{degree[a] >= 3} << a;
    }
    std::uint64_t chordCandidates = 0;
    for (std::uint32_t e = 0; e < bondCount; ++e) chordCandidates |= std::uint64_t{(endAtoms[e] & ~branched) == 0} << e;
    std::uint64_t sum = 0;
    // Gray code order: each member differs from the one before by one fundamental cycle.
    for (std::uint32_t k = 1; k < (std::uint32_t{1} << fundamentals); ++k) {
        sum ^= fundamental[static_cast<std::size_t>(std::countr_zero(k))];
        bool moreThanTwo = false;
        for (std::size_t c = 0; c < crowded && !moreThanTwo; ++c) {
            std::uint64_t here = crowdedBonds[c] & sum;
            here &= here - 1;
            moreThanTwo = (here & (here - 1)) != 0;
        }
        if (moreThanTwo) continue;
        const auto length = static_cast<int>(bitsSet(sum));
        const auto firstBond = static_cast<std::uint32_t>(std::countr_zero(sum));
        std::uint32_t previous = firstBond, at = ends[firstBond][1];
        std::uint64_t touched = endAtoms[firstBond];
        int walked = 1;
        while (at != ends[firstBond][0]) {
            const auto next = static_cast<std::uint32_t>(std::countr_zero(incident[at] & sum & ~(std::uint64_t{1} << previous)));
            at ^= ends[next][0] ^ ends[next][1];
            touched |= std::uint64_t{1} << at;
            previous = next;
            ++walked;
        }
        if (walked != length) continue;
        ++cycles[static_cast<std::size_t>(length)];
        record(onCycles[static_cast<std::size_t>(length)], sum);
        bool chord = false;
        for (std::uint64_t other = chordCandidates & ~sum; other != 0 && !chord; other &= other - 1) {
            const auto e = static_cast<std::uint32_t>(std::countr_zero(other));
            chord = (endAtoms[e] & ~touched) == 0;
        }
        if (chord) continue;
        ++chordlessCycles[static_cast<std::size_t>(length)];
        record(onChordless[static_cast<std::size_t>(length)], sum);
        if (chordlessListed <= kMostPairedCycles) chordlessBonds[chordlessListed++] = sum;
    }
}

// The pairs of chordless cycles, as the lengths of the two and the count of bonds they share.
void pairChordlessCycles(const CycleTally& tally, CycleCounts& counts) {
    const auto& chordlessBonds = tally.chordlessBonds;
    const std::size_t chordlessListed = tally.chordlessListed;
    // The bonds two cycles share, as bit numbers, for each two lengths (their places among the lengths
    // present): read out by length and bits in order, the pairs come sorted and each once. Two
    // distinct cycles share fewer bonds than the shorter has, so at most 63.
    const std::uint32_t lengths = bitsSet(counts.chordlessLengths);
    auto place = [&](std::uint64_t cycle) {
        return bitsSet(counts.chordlessLengths & ((std::uint64_t{1} << (bitsSet(cycle) - 1)) - 1));
    };
    std::array<std::uint32_t, kMostPairedCycles> placeOf;
    for (std::size_t i = 0; i < chordlessListed; ++i) placeOf[i] = place(chordlessBonds[i]);
    // The systems counted have chordless cycles of few lengths: their table fits on the stack.
    constexpr std::size_t kFewLengths = 16;
    core::StackOrHeap<std::uint64_t, kFewLengths * kFewLengths> shared(std::size_t{lengths} * lengths);
    std::fill(shared.values().begin(), shared.values().end(), 0);
    for (std::size_t i = 0; i < chordlessListed; ++i)
        for (std::size_t j = i + 1; j < chordlessListed; ++j) {
            const auto [shorter, longer] = std::minmax(placeOf[i], placeOf[j]);
            shared[shorter * lengths + longer] |= std::uint64_t{1} << bitsSet(chordlessBonds[i] & chordlessBonds[j]);
        }
    std::array<std::uint32_t, kMostCountedBonds> lengthAt{};
    std::uint32_t listedLengths = 0;
    for (std::uint64_t open = counts.chordlessLengths; open != 0; open &= open - 1)
        lengthAt[listedLengths++] = static_cast<std::uint32_t>(std::countr_zero(open)) + 1;
    std::size_t pairs = 0;
    for (std::size_t k = 0; k < std::size_t{lengths} * lengths; ++k) pairs += bitsSet(shared[k]);
    counts.chordlessPairs.reserve(pairs);
    for (std::uint32_t first = 0; first < lengths; ++first)
        for (std::uint32_t second = first; second < lengths; ++second)
            for (std::uint64_t open = shared[first * lengths + second]; open != 0; open &= open - 1)
                counts.chordlessPairs.push_back(lengthAt[first] << 16 | lengthAt[second] << 8 |
                                                static_cast<std::uint32_t>(std::countr_zero(open)));
}

}  // namespace

// Every member of the cycle space is the sum of a set of the fundamental cycles of a spanning tree,
// and it is a simple cycle when it touches as many atoms as it has bonds (its atoms then all have
// two of its bonds) and one walk goes round all of it.
CycleCounts countSimpleCycles(std::span<const std::pair<std::uint32_t, std::uint32_t>> bondEnds) {
    const auto bondCount = static_cast<std::uint32_t>(bondEnds.size());
    if (bondCount == 0 || bondCount > kMostCountedBonds) return {};
    CycleSystem system;
    system.bondCount = bondCount;
    if (!numberAtoms(bondEnds, system) || !findFundamentalCycles(system)) return {};
    CycleTally tally;
    countMembers(system, tally);
    const auto& cycles = tally.cycles;
    const auto& chordlessCycles = tally.chordlessCycles;
    const auto& onCycles = tally.onCycles;
    const auto& onChordless = tally.onChordless;
    CycleCounts counts;
    for (std::uint32_t length = 1; length <= bondCount; ++length) {
        const std::uint64_t bit = std::uint64_t{1} << (length - 1);
        if (cycles[length] != 0) counts.simpleLengths |= bit;
        if (chordlessCycles[length] != 0) counts.chordlessLengths |= bit;
    }
    if (tally.chordlessListed <= kMostPairedCycles) {
        counts.pairsKnown = true;
        pairChordlessCycles(tally, counts);
    }
    auto ofLength = [](std::uint32_t length, std::uint32_t found, const std::array<std::uint64_t, 2>& on) {
        return CycleCounts::OfLength{length, {found, bitsSet(on[0]), bitsSet(on[1])}};
    };
    counts.simple.reserve(bitsSet(counts.simpleLengths));
    counts.chordless.reserve(bitsSet(counts.chordlessLengths));
    for (std::uint32_t length = 1; length <= bondCount; ++length) {
        if (cycles[length] != 0) counts.simple.push_back(ofLength(length, cycles[length], onCycles[length]));
        if (chordlessCycles[length] != 0)
            counts.chordless.push_back(ofLength(length, chordlessCycles[length], onChordless[length]));
    }
    return counts;
}

namespace {

// The ring systems of a molecule of at most 64 atoms without two bonds between the same two atoms,
// found with sets of atoms as machine words; none for any other. Every bond off a spanning forest
// closes a cycle with the forest's path between its atoms, the cycles that share atoms make up one
// system, and every bond between two atoms of a system lies on a cycle of it. The systems come by
// their first atoms, as the walk below lists them, and each one's bonds by their numbers (the cycle
// counts do not depend on the order).
std::optional<std::vector<RingSystem>> smallRingSystems(const TSimpleMolecule& mol) {
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    if (n > 64) return std::nullopt;
    auto bit = [](std::uint32_t a) { return std::uint64_t{1} << a; };
    auto endsOf = [&](std::uint32_t b, std::uint32_t& a1, std::uint32_t& a2) {
        a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (a1 < 1 || a1 > n || a2 < 1 || a2 > n || a1 == a2) return false;
        --a1, --a2;
        return true;
    };
    std::array<std::uint64_t, 64> neighbours{};
    for (std::uint32_t b = 1; b <= m; ++b) {
        std::uint32_t a1 = 0, a2 = 0;
        if (!endsOf(b, a1, a2)) continue;
        if ((neighbours[a1] & bit(a2)) != 0) return std::nullopt;
        neighbours[a1] |= bit(a2);
        neighbours[a2] |= bit(a1);
    }
    // A spanning forest by breadth-first walks: each atom's parent (a root its own) and depth.
    std::array<std::uint8_t, 64> parent{}, depth{}, queue{};
    std::uint64_t unreached = n == 64 ? ~std::uint64_t{0} : bit(n) - 1;
    while (unreached != 0) {
        const auto root = static_cast<std::uint8_t>(std::countr_zero(unreached));
        unreached &= ~bit(root);
        parent[root] = root;
        depth[root] = 0;
        std::size_t queued = 0;
        queue[queued++] = root;
        for (std::size_t head = 0; head < queued; ++head) {
            const std::uint8_t a = queue[head];
            const std::uint64_t fresh = neighbours[a] & unreached;
            unreached &= ~fresh;
            for (std::uint64_t open = fresh; open != 0; open &= open - 1) {
                const auto to = static_cast<std::uint8_t>(std::countr_zero(open));
                parent[to] = a;
                depth[to] = static_cast<std::uint8_t>(depth[a] + 1);
                queue[queued++] = to;
            }
        }
    }
    // The systems' atoms, disjoint: each cycle found takes in those it shares an atom with.
    std::array<std::uint64_t, 64> systemAtoms;
    std::size_t systemCount = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        std::uint32_t u = 0, v = 0;
        if (!endsOf(b, u, v) || parent[u] == v || parent[v] == u) continue;
        std::uint64_t cycle = bit(u) | bit(v);
        while (depth[u] > depth[v]) cycle |= bit(u = parent[u]);
        while (depth[v] > depth[u]) cycle |= bit(v = parent[v]);
        while (u != v) cycle |= bit(u = parent[u]) | bit(v = parent[v]);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < systemCount; ++k) {
            if ((systemAtoms[k] & cycle) != 0) cycle |= systemAtoms[k];
            else systemAtoms[kept++] = systemAtoms[k];
        }
        systemAtoms[kept] = cycle;
        systemCount = kept + 1;
    }
    std::sort(systemAtoms.begin(), systemAtoms.begin() + static_cast<std::ptrdiff_t>(systemCount),
              [](std::uint64_t x, std::uint64_t y) { return std::countr_zero(x) < std::countr_zero(y); });
    std::vector<RingSystem> systems(systemCount);
    std::array<std::uint8_t, 64> systemOf{};
    for (std::size_t k = 0; k < systemCount; ++k) {
        RingSystem& system = systems[k];
        for (std::uint64_t open = systemAtoms[k]; open != 0; open &= open - 1) {
            const auto a = static_cast<std::uint32_t>(std::countr_zero(open));
            const std::uint32_t ringBonds = bitsSet(neighbours[a] & systemAtoms[k]);
            systemOf[a] = static_cast<std::uint8_t>(k);
            ++system.size.atoms;
            system.size.bonds += ringBonds;
            for (std::size_t j = 0; j < system.branched.size(); ++j) system.branched[j] += ringBonds >= j + 3;
        }
        system.size.bonds /= 2;
        system.bondEnds.reserve(system.size.bonds);
    }
    for (std::uint32_t b = 1; b <= m && systemCount > 0; ++b) {
        std::uint32_t a1 = 0, a2 = 0;
        if (!endsOf(b, a1, a2)) continue;
        const std::uint8_t k = systemOf[a1];
        if ((systemAtoms[k] & bit(a1)) != 0 && (systemAtoms[k] & bit(a2)) != 0) systems[k].bondEnds.emplace_back(a1 + 1, a2 + 1);
    }
    return systems;
}

}  // namespace

// The ring systems of mol: its bonds that lie on a cycle (those that are no bridge, so rings of any
// size count, whatever ring perception covers), grouped by the atoms they share.
std::vector<RingSystem> ringSystems(const TSimpleMolecule& mol) {
    if (std::optional<std::vector<RingSystem>> small = smallRingSystems(mol)) return std::move(*small);
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    // What the walks keep of each atom, in one list: this runs for most fragments with rings. The
    // working lists of most fragments fit on the stack; a larger one's go on the heap.
    struct AtomWork {
        std::uint32_t first = 0, fill = 0;                 // its (atom, bond) entries in next
        std::uint32_t entry = 0, low = 0, parentBond = 0;  // the depth-first walk's
        std::uint32_t group = 0, ringDegree = 0;
        std::int32_t system = -1;
        bool counted = false;
    };
    core::StackOrHeapMemory<8192> memory;
    std::pmr::vector<AtomWork> atom(n + 2, &memory);
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (a1 < 1 || a1 > n || a2 < 1 || a2 > n || a1 == a2) continue;
        ++atom[a1 + 1].first;
        ++atom[a2 + 1].first;
    }
    for (std::uint32_t a = 1; a <= n; ++a) atom[a + 1].first += atom[a].first;
    for (std::uint32_t a = 0; a <= n; ++a) atom[a].fill = atom[a].first;
    std::pmr::vector<std::pair<std::uint32_t, std::uint32_t>> next(atom[n + 1].first, &memory);  // (atom, bond)
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (a1 < 1 || a1 > n || a2 < 1 || a2 > n || a1 == a2) continue;
        next[atom[a1].fill++] = {a2, b};
        next[atom[a2].fill++] = {a1, b};
    }
    // Bridges by depth-first entry times and the lowest time reachable, walked without recursion.
    std::pmr::vector<std::uint8_t> bridge(m + 1, 0, &memory);
    std::uint32_t clock = 0;
    std::pmr::vector<std::pair<std::uint32_t, std::uint32_t>> walk(&memory);  // (atom, its next entry)
    walk.reserve(n);
    for (std::uint32_t root = 1; root <= n; ++root) {
        if (atom[root].entry != 0) continue;
        walk.assign(1, {root, atom[root].first});
        atom[root].entry = atom[root].low = ++clock;
        while (!walk.empty()) {
            auto& [here, k] = walk.back();
            if (k < atom[here + 1].first) {
                const auto [to, bond] = next[k++];
                if (bond == atom[here].parentBond) continue;
                if (atom[to].entry != 0) {
                    atom[here].low = std::min(atom[here].low, atom[to].entry);
                } else {
                    atom[to].entry = atom[to].low = ++clock;
                    atom[to].parentBond = bond;
                    walk.push_back({to, atom[to].first});
                }
                continue;
            }
            const std::uint32_t done = here;
            walk.pop_back();
            if (walk.empty()) break;
            const std::uint32_t parent = walk.back().first;
            atom[parent].low = std::min(atom[parent].low, atom[done].low);
            if (atom[done].low > atom[parent].entry) bridge[atom[done].parentBond] = 1;
        }
    }
    // Ring bonds joined through their atoms.
    for (std::uint32_t a = 0; a <= n; ++a) atom[a].group = a;
    auto root = [&](std::uint32_t a) {
        while (atom[a].group != a) a = atom[a].group = atom[atom[a].group].group;
        return a;
    };
    std::pmr::vector<std::uint32_t> ringBonds(&memory);
    ringBonds.reserve(m);
    for (std::uint32_t a = 1; a <= n; ++a)
        for (std::uint32_t k = atom[a].first; k < atom[a + 1].first; ++k)
            if (const auto [to, bond] = next[k]; bridge[bond] == 0 && a < to) {
                atom[root(a)].group = root(to);
                ringBonds.push_back(bond);
            }
    // The systems counted, and each one's bonds, first: the list of systems and each one's list of
    // bonds are made once.
    std::uint32_t systemCount = 0;
    for (std::uint32_t bond : ringBonds) {
        for (int end = 1; end <= 2; ++end) ++atom[mol.bonds().GetAtomNumber(bond, end)].ringDegree;
        const std::uint32_t r = root(mol.bonds().GetAtomNumber(bond, 1));
        if (atom[r].system < 0) atom[r].system = static_cast<std::int32_t>(systemCount++);
    }
    std::vector<RingSystem> systems(systemCount);
    for (std::uint32_t bond : ringBonds)
        ++systems[static_cast<std::size_t>(atom[root(mol.bonds().GetAtomNumber(bond, 1))].system)].size.bonds;
    for (RingSystem& system : systems) system.bondEnds.reserve(system.size.bonds);
    for (std::uint32_t bond : ringBonds) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(bond, 1), a2 = mol.bonds().GetAtomNumber(bond, 2);
        RingSystem& system = systems[static_cast<std::size_t>(atom[root(a1)].system)];
        system.bondEnds.emplace_back(a1, a2);
        for (const std::uint32_t a : {a1, a2}) {
            if (atom[a].counted) continue;
            atom[a].counted = true;
            ++system.size.atoms;
            for (std::size_t k = 0; k < system.branched.size(); ++k) system.branched[k] += atom[a].ringDegree >= k + 3;
        }
    }
    return systems;
}

}  // namespace geometry::layout
