// Rings as objects: fused ring systems, ring counts and names, ring atoms and paths, per-ring
// statistics and the ring skeleton.
#include <algorithm>
#include <set>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

using Ring = std::vector<std::int32_t>;  // bond numbers, ascending

// The smallest ring through every bond, in bond order, each distinct ring once.
std::vector<Ring> ringSet(const TSimpleMolecule& mol) {
    std::vector<Ring> rings;
    const std::uint32_t m = mol.nBonds();
    if (m == 0) return rings;
    TBondConnection bk;
    mol.DefineBondConnection(bk);
    const std::uint32_t size = mol.ListarSize();
    TListar bondList(size), pa(size), pb(size), od(size), curBond(size), curAtom(size);
    std::set<Ring> seen;
    // VaweBond takes a 16-bit bond number, so the search stops at 65535.
    for (std::uint32_t b = 1; b <= m && b <= 65535; ++b) {
        std::uint16_t ringSize = 0;
        mol.VaweBond(static_cast<std::uint16_t>(b), bk, ringSize, bondList, &pa, &pb, &od, &curBond, &curAtom);
        if (ringSize == 0) continue;
        Ring ring(ringSize);
        for (std::uint16_t i = 0; i < ringSize; ++i) ring[i] = bondList.GetData(i + 1u);
        // Sorting gives a ring the same form whichever bond it was found from, so the set can
        // recognise repeats: six searches around a lone six-membered ring leave one entry.
        // shareBond and united also depend on this order.
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        if (seen.insert(ring).second) rings.push_back(std::move(ring));
    }
    return rings;
}

// Walks both lists in step, which works only while both are ascending. Rings that meet in a single
// atom share no bond and give false.
bool shareBond(const Ring& a, const Ring& b) {
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i == *j) return true;
        if (*i < *j) ++i;
        else ++j;
    }
    return false;
}

// The union is again ascending and free of duplicates, so it can go straight back into shareBond
// or united.
Ring united(const Ring& a, const Ring& b) {
    Ring result;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

// Copies a ring into the list type that IsAromaticRing and the callers' ring lists use; the caller
// owns the result.
std::unique_ptr<TInt32List> toList(const Ring& ring) {
    auto list = std::make_unique<TInt32List>();
    list->SetCapacity(static_cast<std::int32_t>(ring.size()));
    for (std::int32_t b : ring) list->Add(b);
    return list;
}

bool contains(const TInt32List& list, std::int32_t item) { return list.IndexOf(item) >= 0; }

}  // namespace

// Finds the atoms of joined ring systems by flooding along ring bonds from an atom where rings
// meet, then optionally adds large rings. The list comes back ascending and without duplicates.
// When the molecule has bonds, the Special value of each one is reset to 0 as a side effect.
void TSimpleMolecule::findPolycycles(TInt32List& polyAtomList, std::int32_t largeCycleSize) {
    polyAtomList.Clear();
    if (FBond.NBonds() == 0) return;
    DefineConn();
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    TBondConnection bk;
    DefineBondConnection(bk);
    const std::vector<Ring> rings = ringSet(*this);
    std::vector<int> counter(n + 1, 0);
    std::vector<bool> ringBond(m + 1, false);
    for (const Ring& ring : rings)
        for (std::int32_t b : ring) {
            // A ring adds 2 to each of its atoms, one for each of its bonds there, so the counter
            // ends as twice the number of rings through the atom. A fusion atom of two rings has 4
            // with three ring bonds, a spiro atom 4 with four.
            ++counter[FBond.GetAtomNumber(b, 1)];
            ++counter[FBond.GetAtomNumber(b, 2)];
            ringBond[b] = true;
        }
    auto ringBondsAt = [&](std::uint32_t a) {
        int count = 0;
        for (int k = 1; k <= bk.GetNB(a); ++k)
            if (ringBond[bk.GetBN(a, k)]) ++count;
        return count;
    };
    // Three rings through an atom, or two that meet there other than by passing straight through.
    auto joinsRings = [&](std::uint32_t a) { return counter[a] > 4 || (counter[a] == 4 && ringBondsAt(a) != 2); };
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (!ringBond[b]) continue;
        std::uint32_t start = FBond.GetAtomNumber(b, 1);
        // Either end may be the meeting point, so the second is tried when the first is not.
        if (!joinsRings(start)) start = FBond.GetAtomNumber(b, 2);
        if (!joinsRings(start)) continue;
        std::vector<std::uint32_t> front{start};
        polyAtomList.Add(static_cast<std::int32_t>(start));
        // Zero also serves as the visited mark: it stops the flood from returning and keeps later
        // bonds of the same system from starting it again.
        counter[start] = 0;
        while (!front.empty()) {
            std::vector<std::uint32_t> next;
            for (std::uint32_t a : front)
                for (int k = 1; k <= bk.GetNB(a); ++k) {
                    const std::uint32_t bond = bk.GetBN(a, k);
                    // Only ring bonds are crossed, so two rings linked by a single chain bond stay
                    // separate systems.
                    if (!ringBond[bond]) continue;
                    const std::uint32_t x = FBond.getOppositeAtomNo(bond, a);
                    if (counter[x] == 0) continue;
                    counter[x] = 0;
                    polyAtomList.Add(static_cast<std::int32_t>(x));
                    next.push_back(x);
                }
            front = std::move(next);
        }
    }
    // Rings of at least largeCycleSize bonds are added even when they stand alone; a value below 3
    // turns this step off.
    if (largeCycleSize >= 3)
        for (const Ring& ring : rings) {
            if (static_cast<std::int32_t>(ring.size()) < largeCycleSize) continue;
            bool missing = false;
            for (std::int32_t b : ring)
                for (int e = 1; e <= 2; ++e) missing = missing || !contains(polyAtomList, FBond.GetAtomNumber(b, e));
            if (!missing) continue;
            // The whole ring is added, including atoms already listed; the sort and unique step
            // below removes the repeats.
            for (std::int32_t b : ring)
                for (int e = 1; e <= 2; ++e) polyAtomList.Add(FBond.GetAtomNumber(b, e));
        }
    std::vector<std::int32_t> atoms(polyAtomList.items().begin(), polyAtomList.items().end());
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    polyAtomList.Clear();
    for (std::int32_t a : atoms) polyAtomList.Add(a);
    for (std::uint32_t b = 1; b <= m; ++b) FBond.SetSpecial(b, 0);
}

// NCondenced is both input and output: -1 on entry skips the merging, and ringList then receives
// every ring. Otherwise it returns the number of fused systems, and ringList receives only the
// rings that share no bond with another. NTotalCycles is taken before merging, so two fused rings
// plus a lone one give 3 in total, 1 condensed and 1 listed.
void TSimpleMolecule::CyclesCalculate(std::int32_t& NTotalCycles, std::int32_t& NAromFive, std::int32_t& NAromSix,
                                      std::int32_t& NCondenced, std::vector<std::unique_ptr<TInt32List>>* ringList) const {
    NTotalCycles = NAromFive = NAromSix = 0;
    std::vector<Ring> rings = ringSet(*this);
    NTotalCycles = static_cast<std::int32_t>(rings.size());
    for (const Ring& ring : rings)
        if (IsAromaticRing(*toList(ring))) ++(ring.size() == 5 ? NAromFive : NAromSix);
    if (NCondenced != -1) {
        NCondenced = 0;
        for (;;) {
            // An index equal to rings.size() means that no pair has been found, which ends the
            // outer loop.
            std::size_t first = rings.size(), second = 0;
            for (std::size_t i = 0; i < rings.size() && first == rings.size(); ++i)
                for (std::size_t j = i + 1; j < rings.size(); ++j)
                    if (shareBond(rings[i], rings[j])) {
                        first = i;
                        second = j;
                        break;
                    }
            if (first == rings.size()) break;
            ++NCondenced;
            Ring system = united(rings[first], rings[second]);
            // The higher index goes first; erasing the lower one first would shift the other ring
            // by one place.
            rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(second));
            rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(first));
            // Each union can bring the system into contact with rings that did not touch it
            // before, so the scan restarts after every merge until none is left to absorb.
            for (bool merged = true; merged;) {
                merged = false;
                for (std::size_t k = rings.size(); k-- > 0;)
                    if (shareBond(system, rings[k])) {
                        system = united(system, rings[k]);
                        rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(k));
                        merged = true;
                        break;
                    }
            }
        }
    }
    if (ringList != nullptr) {
        ringList->clear();
        for (const Ring& ring : rings) ringList->push_back(toList(ring));
    }
}

// Builds a short name from the ring sizes in ascending order. Sizes 6 and 9 give "6+m", sizes 5,
// 6, 6 and 10 give "5+6+6+", and a molecule without rings gives an empty name.
std::string TSimpleMolecule::nameCycles() {
    DefineConn();
    DetermineFormula();
    AllAboutCycles();
    std::vector<Ring> rings = ringSet(*this);
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) { return a.size() < b.size(); });
    std::string name;
    for (std::size_t i = 0; i < rings.size() && i < 3; ++i) {
        if (!name.empty()) name += '+';
        name += rings[i].size() > 7 ? std::string("m") : std::to_string(rings[i].size());
    }
    // A trailing plus tells that more rings exist than the three named.
    if (rings.size() > 3) name += '+';
    return name;
}

// Lists the atoms reachable from atNo over ring bonds. atNo comes first and is listed even when it
// lies on no ring; an invalid atom or fewer than three atoms leaves the list empty.
void TSimpleMolecule::collectRingAtoms(std::int32_t atNo, TInt32List& atomList) const {
    atomList.Clear();
    const std::uint32_t n = FAtom.NAtoms();
    if (n < 3 || !validAtom(atNo, n)) return;
    TBondConnection bk;
    DefineBondConnection(bk);
    std::vector<bool> listed(n + 1, false);
    listed[atNo] = true;
    atomList.Add(atNo);
    // One sweep in number order is not enough: an atom found with a lower number than the current
    // one has its own bonds examined only in the next sweep.
    for (bool added = true; added;) {
        added = false;
        for (std::uint32_t a = 1; a <= n; ++a) {
            if (!listed[a]) continue;
            for (int k = 1; k <= bk.GetNB(a); ++k) {
                const std::uint32_t b = bk.GetBN(a, k);
                // Relies on the cyclic values held by the bonds, which this method does not
                // compute, so they must be up to date before the call.
                if (!inRing(FBond.GetCyclic(b))) continue;
                for (int e = 1; e <= 2; ++e) {
                    const std::uint32_t x = FBond.GetAtomNumber(b, e);
                    if (listed[x]) continue;
                    listed[x] = true;
                    atomList.Add(static_cast<std::int32_t>(x));
                    added = true;
                }
            }
        }
    }
}

// Splits what lies between two atoms into fragments, given as bond lists with the longest first. A
// shortest path is sought through each neighbour of an1, then paths that run through the same part
// are joined and the rest are filled out with the bonds of their part.
void TSimpleMolecule::findCyclesBetweenAtoms(std::int32_t an1, std::int32_t an2,
                                             std::vector<std::unique_ptr<TInt32List>>& fragmentList) {
    fragmentList.clear();
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(an1, n) || !validAtom(an2, n) || an1 == an2) return;
    TBondConnection bk;
    DefineBondConnection(bk);
    constexpr std::uint32_t kStart = 65535;
    std::vector<std::uint32_t> parent(n + 1);
    std::vector<std::vector<std::int32_t>> paths;
    for (int k = 1; k <= bk.GetNB(an1); ++k) {
        const std::uint32_t x = FBond.getOppositeAtomNo(bk.GetBN(an1, k), an1);
        // A direct bond between the two atoms encloses nothing and starts no path.
        if (static_cast<std::int32_t>(x) == an2) continue;
        std::fill(parent.begin(), parent.end(), 0);
        // Any non-zero parent marks an atom as visited, so this entry keeps the search from
        // passing back through an1. The value is never followed, because the trace below stops at
        // an1.
        parent[an1] = kStart;
        parent[x] = an1;
        std::vector<std::uint32_t> front{x};
        while (!front.empty() && parent[an2] == 0) {
            std::vector<std::uint32_t> next;
            for (std::uint32_t a : front)
                for (int j = 1; j <= bk.GetNB(a); ++j) {
                    const std::uint32_t y = FBond.getOppositeAtomNo(bk.GetBN(a, j), a);
                    if (parent[y] != 0) continue;
                    parent[y] = a;
                    next.push_back(y);
                }
            front = std::move(next);
        }
        if (parent[an2] == 0) continue;
        std::vector<std::int32_t> path;
        // Traced backwards, so the first bond of a path touches an2 and the last one touches an1.
        // The joining step below counts on this.
        for (std::uint32_t a = an2; a != static_cast<std::uint32_t>(an1); a = parent[a]) path.push_back(bondNumber(a, parent[a]));
        paths.push_back(std::move(path));
    }
    std::vector<bool> excluded(FBond.NBonds() + 1, false);
    // With the bonds of both end atoms barred, the flood below cannot leak from one fragment into
    // another through an1 or an2.
    for (std::int32_t end : {an1, an2})
        for (int k = 1; k <= bk.GetNB(end); ++k) excluded[bk.GetBN(end, k)] = true;
    std::vector<bool> marked(n + 1);
    // Runs from the last path down, so erasing paths[i] does not shift the paths still to be
    // visited.
    for (std::size_t i = paths.size(); i-- > 0;) {
        std::fill(marked.begin(), marked.end(), false);
        const std::int32_t firstBond = paths[i].front();
        std::uint32_t start = FBond.GetAtomNumber(firstBond, 1);
        // Picks the end of the bond that lies inside the fragment, since an1 and an2 have no
        // usable bonds to flood from.
        if (static_cast<std::int32_t>(start) == an1 || static_cast<std::int32_t>(start) == an2)
            start = FBond.GetAtomNumber(firstBond, 2);
        std::vector<std::uint32_t> stack{start};
        marked[start] = true;
        while (!stack.empty()) {
            const std::uint32_t a = stack.back();
            stack.pop_back();
            for (int j = 1; j <= bk.GetNB(a); ++j) {
                const std::uint32_t b = bk.GetBN(a, j);
                if (excluded[b]) continue;
                const std::uint32_t y = FBond.getOppositeAtomNo(b, a);
                if (!marked[y]) {
                    marked[y] = true;
                    stack.push_back(y);
                }
            }
        }
        auto add = [](std::vector<std::int32_t>& path, std::int32_t b) {
            if (std::find(path.begin(), path.end(), b) == path.end()) path.push_back(b);
        };
        std::size_t joined = paths.size();
        for (std::size_t j = 0; j < paths.size() && joined == paths.size(); ++j) {
            if (j == i) continue;
            for (std::int32_t b : paths[j])
                if (marked[FBond.GetAtomNumber(b, 1)]) {
                    joined = j;
                    break;
                }
        }
        if (joined != paths.size()) {
            // The other path runs through the same part, so it only takes over the two bonds that
            // tie this path to an2 and an1. Its inner bonds come from the flood made when the
            // surviving path is handled itself.
            add(paths[joined], paths[i].front());
            add(paths[joined], paths[i].back());
            paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // With no path to join, this one grows from a bare route to its fragment, side
            // branches included; add skips bonds it already holds.
            for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
                if (marked[FBond.GetAtomNumber(b, 1)]) add(paths[i], static_cast<std::int32_t>(b));
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j)
            if (paths[j].size() > paths[i].size()) std::swap(paths[i], paths[j]);
    for (const auto& path : paths) {
        auto list = std::make_unique<TInt32List>();
        for (std::int32_t b : path) list->Add(b);
        fragmentList.push_back(std::move(list));
    }
}

// Adds to counters without clearing them, so the caller must set the starting values. Slot 0
// counts aromatic five-membered rings, slot 1 the other aromatic rings, and higher slots count
// rings by size. Returns how many rings remain after the filters below.
std::int32_t TSimpleMolecule::cyclesStatistic(std::span<std::int32_t> counters, std::span<std::int32_t> details,
                                              bool dropMarked) const {
    const std::uint32_t m = FBond.NBonds();
    std::vector<int> bondClass(m + 1, 0);
    for (std::uint32_t b = 1; b <= m; ++b) {
        const int ring = FBond.GetCyclic(b);
        bondClass[b] = inAromaticRing(ring) ? static_cast<int>(kAromaticBond) : FBond.GetBondType(b);
    }
    std::vector<Ring> rings = ringSet(*this);
    // Drops rings with an atom whose enumerator is not 0. This comes before the rings per bond are
    // counted, so a dropped ring cannot make another look redundant.
    if (dropMarked)
        std::erase_if(rings, [&](const Ring& ring) {
            return std::any_of(ring.begin(), ring.end(), [&](std::int32_t b) {
                return FAtom.GetEnumerator(FBond.GetAtomNumber(b, 1)) != 0 || FAtom.GetEnumerator(FBond.GetAtomNumber(b, 2)) != 0;
            });
        });
    // One counter per bond: a molecule of any size gets a table of its own.
    std::vector<int> ringsThrough(m + 1, 0);
    for (const Ring& ring : rings)
        for (std::int32_t b : ring) ++ringsThrough[b];
    // A ring is redundant when each of its bonds also lies on another ring. Counts of 2, 2 and 3
    // let it go and become 1, 1 and 2, so the rings that now hold a bond alone must stay.
    for (std::size_t k = rings.size(); k-- > 0;) {
        const bool covered = std::none_of(rings[k].begin(), rings[k].end(), [&](std::int32_t b) { return ringsThrough[b] == 1; });
        if (!covered) continue;
        for (std::int32_t b : rings[k]) --ringsThrough[b];
        rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(k));
    }
    auto unsaturated = [&](std::int32_t b) { return bondClass[b] == 2 || bondClass[b] == 4; };
    // Details are written for all rings or for none: four rings need at least 13 entries. The
    // empty test comes first because size() - 1 would wrap around on an empty span.
    const bool withDetails = !details.empty() && details.size() - 1 >= 3 * rings.size();
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const Ring& ring = rings[i];
        const std::size_t size = ring.size();
        // Sizes without a slot of their own share slot 2. With 10 counters, size 8 still has its
        // slot (10 > 9), while size 9 goes to slot 2.
        const std::size_t slot = counters.size() > size + 1 ? size : 2;
        if (slot < counters.size()) ++counters[slot];
        if (IsAromaticRing(*toList(ring))) {
            const std::size_t aromaticSlot = size == 5 ? 0 : 1;
            if (aromaticSlot < counters.size()) ++counters[aromaticSlot];
        }
        if (!withDetails) continue;
        std::vector<bool> onRing(FAtom.NAtoms() + 1, false);
        int inside = 0;
        for (std::int32_t b : ring) {
            onRing[FBond.GetAtomNumber(b, 1)] = onRing[FBond.GetAtomNumber(b, 2)] = true;
            if (unsaturated(b)) ++inside;
        }
        int leaving = 0;
        // Counts unsaturated bonds with exactly one end on the ring, such as an exocyclic double
        // bond; a bond joining two atoms of the ring does not leave it.
        for (std::uint32_t b = 1; b <= m; ++b)
            if (unsaturated(static_cast<std::int32_t>(b)) &&
                onRing[FBond.GetAtomNumber(b, 1)] != onRing[FBond.GetAtomNumber(b, 2)])
                ++leaving;
        details[3 * i] = static_cast<std::int32_t>(size);
        details[3 * i + 1] = inside;
        details[3 * i + 2] = leaving;
    }
    return static_cast<std::int32_t>(rings.size());
}

// Strips fused systems from the outside inwards, then deletes every bond that lies on no remaining
// ring, chains and substituents included. Molecules with three bonds or fewer are left as they
// are.
void TSimpleMolecule::removeCondensedCycles() {
    DefineConn();
    const std::uint32_t m = FBond.NBonds();
    if (m <= 3) return;
    std::vector<Ring> rings = ringSet(*this);
    std::vector<int> ringsThrough(m + 1, 0);
    for (const Ring& ring : rings)
        for (std::int32_t b : ring) ++ringsThrough[b];
    std::vector<bool> dropped(rings.size(), false);
    // Dropping a ring lowers the counts of its neighbour, which may then share just one bond
    // itself, so the passes repeat until nothing changes.
    for (bool droppedAny = true; droppedAny;) {
        droppedAny = false;
        for (std::size_t k = rings.size(); k-- > 0;) {
            if (dropped[k] || rings[k].size() >= 8) continue;
            const auto shared =
                std::count_if(rings[k].begin(), rings[k].end(), [&](std::int32_t b) { return ringsThrough[b] > 1; });
            // Only a ring attached by exactly one bond goes. Of two fused six-membered rings the
            // later is dropped; the shared bond falls to 1, so the other shares none and stays,
            // and five bonds are left to delete.
            if (shared != 1) continue;
            for (std::int32_t b : rings[k]) --ringsThrough[b];
            dropped[k] = true;
            droppedAny = true;
        }
    }
    // Deleting from the highest number down keeps the numbers of the bonds still to be checked in
    // step with ringsThrough.
    for (std::uint32_t b = m; b >= 1; --b)
        if (ringsThrough[b] == 0) FBond.Delete(b, 1);
    // The bond list has changed, so the connections are defined again before deleteUnconnected
    // runs.
    DefineConn();
    deleteUnconnected(0);
}

}  // namespace core
