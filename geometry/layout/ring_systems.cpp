#include "geometry/layout/ring_systems.h"

#include <bit>

#include "core/chem_codes.h"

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

}  // namespace

// Every member of the cycle space is the sum of a set of the fundamental cycles of a spanning tree,
// and it is a simple cycle when it touches as many atoms as it has bonds (its atoms then all have
// two of its bonds) and one walk goes round all of it.
CycleCounts countSimpleCycles(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& bondEnds) {
    const auto bondCount = static_cast<std::uint32_t>(bondEnds.size());
    if (bondCount == 0 || bondCount > kMostCountedBonds) return {};
    std::vector<std::uint32_t> atoms;
    for (const auto& [a1, a2] : bondEnds) atoms.insert(atoms.end(), {a1, a2});
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    const auto atomCount = static_cast<std::uint32_t>(atoms.size());
    const std::int32_t rings = static_cast<std::int32_t>(bondCount) - static_cast<std::int32_t>(atomCount) + 1;
    if (rings < 1 || rings > kMostCountedRings) return {};
    auto local = [&](std::uint32_t a) {
        return static_cast<std::uint32_t>(std::lower_bound(atoms.begin(), atoms.end(), a) - atoms.begin());
    };
    std::vector<std::array<std::uint32_t, 2>> ends(bondCount);
    std::vector<std::uint64_t> incident(atomCount, 0);
    for (std::uint32_t e = 0; e < bondCount; ++e) {
        ends[e] = {local(bondEnds[e].first), local(bondEnds[e].second)};
        incident[ends[e][0]] |= std::uint64_t{1} << e;
        incident[ends[e][1]] |= std::uint64_t{1} << e;
    }
    // A spanning tree by a breadth-first walk: each atom's bond to its parent and its depth.
    std::vector<std::int32_t> parentBond(atomCount, -1);
    std::vector<std::uint32_t> depth(atomCount, 0), queue{0};
    std::vector<bool> reached(atomCount, false);
    reached[0] = true;
    std::uint64_t treeBonds = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t a = queue[head];
        for (std::uint64_t open = incident[a]; open != 0; open &= open - 1) {
            const auto e = static_cast<std::uint32_t>(std::countr_zero(open));
            const std::uint32_t to = ends[e][0] == a ? ends[e][1] : ends[e][0];
            if (reached[to]) continue;
            reached[to] = true;
            parentBond[to] = static_cast<std::int32_t>(e);
            depth[to] = depth[a] + 1;
            treeBonds |= std::uint64_t{1} << e;
            queue.push_back(to);
        }
    }
    if (queue.size() != atomCount) return {};
    std::vector<std::uint64_t> fundamental;
    for (std::uint32_t e = 0; e < bondCount; ++e) {
        if ((treeBonds >> e & 1) != 0) continue;
        std::uint64_t cycle = std::uint64_t{1} << e;
        std::uint32_t u = ends[e][0], v = ends[e][1];
        auto up = [&](std::uint32_t& a) {
            const auto b = static_cast<std::uint32_t>(parentBond[a]);
            cycle ^= std::uint64_t{1} << b;
            a = ends[b][0] == a ? ends[b][1] : ends[b][0];
        };
        while (depth[u] > depth[v]) up(u);
        while (depth[v] > depth[u]) up(v);
        while (u != v) up(u), up(v);
        fundamental.push_back(cycle);
    }
    // By length: the cycles, the bonds on one of them at least and those on two, simple and chordless.
    std::vector<std::uint32_t> cycles(bondCount + 1, 0), chordlessCycles(bondCount + 1, 0);
    std::vector<std::array<std::uint64_t, 2>> onCycles(bondCount + 1, {0, 0}), onChordless(bondCount + 1, {0, 0});
    std::vector<std::uint64_t> chordlessBonds;
    auto record = [](std::array<std::uint64_t, 2>& on, std::uint64_t cycle) {
        on[1] |= on[0] & cycle;
        on[0] |= cycle;
    };
    std::uint64_t sum = 0;
    // Gray code order: each member differs from the one before by one fundamental cycle.
    for (std::uint32_t k = 1; k < (std::uint32_t{1} << fundamental.size()); ++k) {
        sum ^= fundamental[static_cast<std::size_t>(std::countr_zero(k))];
        const int length = std::popcount(sum);
        std::uint64_t touched = 0;
        for (std::uint64_t open = sum; open != 0; open &= open - 1) {
            const auto e = static_cast<std::uint32_t>(std::countr_zero(open));
            touched |= std::uint64_t{1} << ends[e][0] | std::uint64_t{1} << ends[e][1];
        }
        if (std::popcount(touched) != length) continue;
        const auto firstBond = static_cast<std::uint32_t>(std::countr_zero(sum));
        std::uint32_t previous = firstBond, at = ends[firstBond][1];
        int walked = 1;
        while (at != ends[firstBond][0]) {
            const auto next = static_cast<std::uint32_t>(std::countr_zero(incident[at] & sum & ~(std::uint64_t{1} << previous)));
            at = ends[next][0] == at ? ends[next][1] : ends[next][0];
            previous = next;
            ++walked;
        }
        if (walked != length) continue;
        ++cycles[static_cast<std::size_t>(length)];
        record(onCycles[static_cast<std::size_t>(length)], sum);
        bool chord = false;
        for (std::uint64_t other = ~sum & (bondCount == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bondCount) - 1);
             other != 0 && !chord; other &= other - 1) {
            const auto e = static_cast<std::uint32_t>(std::countr_zero(other));
            chord = (touched >> ends[e][0] & 1) != 0 && (touched >> ends[e][1] & 1) != 0;
        }
        if (chord) continue;
        ++chordlessCycles[static_cast<std::size_t>(length)];
        record(onChordless[static_cast<std::size_t>(length)], sum);
        if (chordlessBonds.size() <= kMostPairedCycles) chordlessBonds.push_back(sum);
    }
    CycleCounts counts;
    if (chordlessBonds.size() <= kMostPairedCycles) {
        counts.pairsKnown = true;
        for (std::size_t i = 0; i < chordlessBonds.size(); ++i)
            for (std::size_t j = i + 1; j < chordlessBonds.size(); ++j) {
                auto first = static_cast<std::uint32_t>(std::popcount(chordlessBonds[i]));
                auto second = static_cast<std::uint32_t>(std::popcount(chordlessBonds[j]));
                if (first > second) std::swap(first, second);
                const auto shared = static_cast<std::uint32_t>(std::popcount(chordlessBonds[i] & chordlessBonds[j]));
                counts.chordlessPairs.push_back(first << 16 | second << 8 | shared);
            }
        std::sort(counts.chordlessPairs.begin(), counts.chordlessPairs.end());
        counts.chordlessPairs.erase(std::unique(counts.chordlessPairs.begin(), counts.chordlessPairs.end()),
                                    counts.chordlessPairs.end());
    }
    for (std::size_t length = 0; length <= bondCount; ++length) {
        counts.simple.push_back({cycles[length], static_cast<std::uint32_t>(std::popcount(onCycles[length][0])),
                                 static_cast<std::uint32_t>(std::popcount(onCycles[length][1]))});
        counts.chordless.push_back({chordlessCycles[length], static_cast<std::uint32_t>(std::popcount(onChordless[length][0])),
                                    static_cast<std::uint32_t>(std::popcount(onChordless[length][1]))});
    }
    return counts;
}

// The ring systems of mol: its bonds that lie on a cycle (those that are no bridge, so rings of any
// size count, whatever ring perception covers), grouped by the atoms they share.
std::vector<RingSystem> ringSystems(const TSimpleMolecule& mol) {
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    // Each atom's (atom, bond) entries in one flat list: this runs for most fragments with rings.
    std::vector<std::uint32_t> first(n + 2, 0);
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (a1 < 1 || a1 > n || a2 < 1 || a2 > n || a1 == a2) continue;
        ++first[a1 + 1];
        ++first[a2 + 1];
    }
    for (std::uint32_t a = 1; a <= n; ++a) first[a + 1] += first[a];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> next(first[n + 1]);  // (atom, bond)
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::uint32_t b = 1; b <= m; ++b) {
            const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            if (a1 < 1 || a1 > n || a2 < 1 || a2 > n || a1 == a2) continue;
            next[fill[a1]++] = {a2, b};
            next[fill[a2]++] = {a1, b};
        }
    }
    // Bridges by depth-first entry times and the lowest time reachable, walked without recursion.
    std::vector<std::uint32_t> entry(n + 1, 0), low(n + 1, 0), parentBond(n + 1, 0);
    std::vector<bool> bridge(m + 1, false);
    std::uint32_t clock = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;  // (atom, its next entry)
    for (std::uint32_t root = 1; root <= n; ++root) {
        if (entry[root] != 0) continue;
        stack.assign(1, {root, first[root]});
        entry[root] = low[root] = ++clock;
        while (!stack.empty()) {
            auto& [atom, k] = stack.back();
            if (k < first[atom + 1]) {
                const auto [to, bond] = next[k++];
                if (bond == parentBond[atom]) continue;
                if (entry[to] != 0) {
                    low[atom] = std::min(low[atom], entry[to]);
                } else {
                    entry[to] = low[to] = ++clock;
                    parentBond[to] = bond;
                    stack.push_back({to, first[to]});
                }
                continue;
            }
            const std::uint32_t done = atom;
            stack.pop_back();
            if (stack.empty()) break;
            const std::uint32_t parent = stack.back().first;
            low[parent] = std::min(low[parent], low[done]);
            if (low[done] > entry[parent]) bridge[parentBond[done]] = true;
        }
    }
    // Ring bonds joined through their atoms.
    std::vector<std::uint32_t> group(n + 1);
    for (std::uint32_t a = 0; a <= n; ++a) group[a] = a;
    auto root = [&](std::uint32_t a) {
        while (group[a] != a) a = group[a] = group[group[a]];
        return a;
    };
    std::vector<std::uint32_t> ringBonds;
    for (std::uint32_t a = 1; a <= n; ++a)
        for (std::uint32_t k = first[a]; k < first[a + 1]; ++k)
            if (const auto [to, bond] = next[k]; !bridge[bond] && a < to) {
                group[root(a)] = root(to);
                ringBonds.push_back(bond);
            }
    std::vector<std::int32_t> index(n + 1, -1);
    std::vector<RingSystem> systems;
    std::vector<std::uint32_t> ringDegree(n + 1, 0);
    for (std::uint32_t bond : ringBonds)
        for (int end = 1; end <= 2; ++end) ++ringDegree[mol.bonds().GetAtomNumber(bond, end)];
    std::vector<bool> counted(n + 1, false);
    for (std::uint32_t bond : ringBonds) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(bond, 1), r = root(a1);
        if (index[r] < 0) {
            index[r] = static_cast<std::int32_t>(systems.size());
            systems.emplace_back();
        }
        RingSystem& system = systems[static_cast<std::size_t>(index[r])];
        ++system.size.bonds;
        const std::uint32_t a2 = mol.bonds().GetAtomNumber(bond, 2);
        system.bondEnds.emplace_back(a1, a2);
        for (const std::uint32_t a : {a1, a2}) {
            if (counted[a]) continue;
            counted[a] = true;
            ++system.size.atoms;
            for (std::size_t k = 0; k < system.branched.size(); ++k) system.branched[k] += ringDegree[a] >= k + 3;
        }
    }
    return systems;
}

}  // namespace geometry::layout
