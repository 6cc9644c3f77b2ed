#include "geometry/layout/fine_redraw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>

#include "core/chem_codes.h"
#include "core/molecule_append.h"
#include "core/plane_vector.h"
#include "core/redraw_modes.h"
#include "core/wedge_choice.h"
#include "geometry/layout/clean_database.h"
#include "geometry/layout/crossings_and_flips.h"
#include "geometry/layout/crowding_relief.h"
#include "geometry/layout/metal_centre_layout.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout/ring_double_bonds.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"
#include "platform/test_hooks.h"

namespace geometry::layout {

using core::TListar;
using core::TSimpleMolecule;
using namespace core::chem;

namespace {

// Each working atom carries the number of the caller's atom it stands for in the record's spare
// field, which every copy of an atom record keeps and nothing stores; the stand-in for the core
// while a substituent piece is laid out carries kPlaceholder.
constexpr std::int32_t kPlaceholder = -1;

std::int32_t identity(const TSimpleMolecule& mol, std::uint32_t a) { return mol.atoms().GetData(a).iDummy; }

void setIdentity(TSimpleMolecule& mol, std::uint32_t a, std::int32_t value) {
    core::TSingleAtom atom = mol.atoms().GetData(a);
    atom.iDummy = value;
    mol.atoms().PutData(a, atom);
}

// Which templates a layout takes: those configured (the records of the template database when the
// program folder holds one, else the built-in set), or the built-in set whatever is configured.
enum class TemplateRoute { Configured, BuiltIn };
// meant, when given, receives the crossings the drawing has on purpose (beyond a perspective
// template's own).
std::int32_t layoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom, TemplateRoute route,
                            std::int32_t* meant = nullptr);

constexpr std::int32_t kNoCrossingsYet = 10'000'000;
constexpr std::int32_t kCrossingWeight = 4;
// Bonds within these bounds of the mean look even.
constexpr double kEvenBondShortest = 0.8, kEvenBondLongest = 1.25;
// Two atoms closer than this many bonds are relaxed apart, and a relaxed drawing otherwise as good
// is taken when its nearest atoms are this much farther apart.
constexpr double kComfortablyClear = 0.6, kClearlyFarther = 0.05;
constexpr std::uint32_t kMostRelaxedAtoms = 200;  // the relaxation weighs every pair of atoms
constexpr float kPackingRatio = 0.6666667f;

// A wedged centre's R/S or, where the ranking cannot tell its neighbours apart (CH3 against CD3,
// cis- and trans-1,4-disubstituted rings), its parity relative to the neighbours' atom numbers.
struct StereoRecord {
    std::uint16_t descriptor = 0;
    std::int32_t parity = 0;
    std::uint32_t bond = 0;
    std::uint32_t centre = 0;
    bool repeated = false;
};

// Read from every wedge at the centre as the InChI library reads them: the reading of one wedge
// against the neighbours' order round the centre differs from it where another program drew the
// wedge to the middle one of three neighbours in a half-plane, and the restore then turned a
// configuration it had kept.
std::int32_t wedgeParity(const TSimpleMolecule& mol, const StereoRecord& record) { return core::drawnParity(mol, record.centre); }

// Connections and rings: what the layout reads. The working copies need no formula.
void perceiveRings(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.AllAboutCycles();
}

void perceive(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.DetermineFormula();
    mol.AllAboutCycles();
}

// The rule layout of a fragment whose connection table is current: RedrawMolecule without building
// that table again and without the formula, which no step of this layout reads. perceived: its rings
// are current too, and are not found again.
void layOutByRules(TSimpleMolecule& F, bool perceived) {
    const std::uint32_t n = std::min<std::uint32_t>(F.nAtoms(), 65535), m = std::min<std::uint32_t>(F.nBonds(), 65535);
    if (n == 0 || m == 0) return;
    TListar atoms(n), bonds(m);
    for (std::uint32_t a = 1; a <= n; ++a) atoms.PutData(a, static_cast<std::uint16_t>(a));
    for (std::uint32_t b = 1; b <= m; ++b) bonds.PutData(b, static_cast<std::uint16_t>(b));
    const auto atomCount = static_cast<std::uint16_t>(n), bondCount = static_cast<std::uint16_t>(m);
    F.Redraw(atoms, bonds, atomCount, bondCount, core::kRedrawInPlace, 1, 0, F.FIOPT7, perceived);
}

void scaleBy(TSimpleMolecule& mol, double factor) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) * factor);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) * factor);
    }
}

// Scales from average bond length length (mol's own, as AverageBondLength gives it) to target
// (nothing without bonds).
void scaleFromBondLength(TSimpleMolecule& mol, double length, double target) {
    if (mol.nBonds() == 0) return;
    if (length > 0 && std::isfinite(length)) scaleBy(mol, target / length);
}

// Scales to average bond length target (nothing without bonds).
void scaleToBondLength(TSimpleMolecule& mol, double target) {
    if (mol.nBonds() == 0) return;
    scaleFromBondLength(mol, mol.AverageBondLength(), target);
}

// The records of a template database when one is given, else the built-in set.
std::vector<std::unique_ptr<TEditedMolecule>> buildTemplates(const TCleanDatabase* database) {
    std::vector<std::unique_ptr<TEditedMolecule>> list;
    if (database != nullptr) database->fillQueryData(list);
    else
        for (const RedrawTemplateEntry& entry : BuiltInRedrawTemplates()) {
            TSimpleMolecule scratch;
            scratch.setCoordinatesString(entry.coordinates);
            perceive(scratch);
            // At the editor's bond length, so that placing pieces on the core merges nothing by accident.
            scaleToBondLength(scratch, core::DefaultBondLength);
            // Prepared for the search when a fragment first needs it (prepareBuiltIn): most layouts search
            // few of the templates, and preparing them all took the first layout of a run tens of ms.
            auto query = std::make_unique<TEditedMolecule>();
            query->MoleculeCopy(&scratch);
            list.push_back(std::move(query));
        }
    // The whole atom count orders them (templates of 256 atoms and more included), then the bonds.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->nAtoms() != b->nAtoms()) return a->nAtoms() > b->nAtoms();
        return a->nBonds() > b->nBonds();
    });
    return list;
}

std::int32_t ringCount(const TSimpleMolecule& mol) {
    return static_cast<std::int32_t>(mol.nBonds()) - static_cast<std::int32_t>(mol.nAtoms()) + 1;
}

struct RingSystemSize {
    std::uint32_t atoms = 0, bonds = 0;
    std::int32_t rings() const { return static_cast<std::int32_t>(bonds) - static_cast<std::int32_t>(atoms) + 1; }
    bool holds(const RingSystemSize& other) const {
        return atoms >= other.atoms && bonds >= other.bonds && rings() >= other.rings();
    }
};

// Simple cycles are counted in ring systems of at most this many rings (their cycle space has 2^rings
// members, each looked at once) and bonds (one machine word of bonds).
constexpr std::int32_t kMostCountedRings = 12;
constexpr std::uint32_t kMostCountedBonds = 64;

// The simple cycles of a ring system by their length (index: bonds on the cycle), all of them and those
// without a chord (no bond of the system joins two of their atoms but their own): how many there are,
// how many bonds lie on one of them and how many on two. Both empty when the system is too large to
// count them.
struct CycleCounts {
    using OfLength = std::array<std::uint32_t, 3>;
    std::vector<OfLength> simple, chordless;
    // Each two chordless cycles as (shorter length, longer length, bonds they share), one number each,
    // sorted; known only where the chordless cycles are few.
    std::vector<std::uint32_t> chordlessPairs;
    bool pairsKnown = false;
};

// The pairs of chordless cycles are listed in systems of at most this many chordless cycles.
constexpr std::size_t kMostPairedCycles = 128;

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

// A ring system: its bonds that lie on a cycle, joined through the atoms they share. A template that
// is one ring system matches inside one ring system of a fragment, its bonds onto ring bonds and its
// cycles onto cycles of the same length, one to one (a bond on two of them onto a bond on two); where
// the match leaves no bond over between matched atoms (the only match the layout takes), its
// chordless cycles go onto chordless cycles, two of them sharing as many bonds as their images. What
// the system must hold for that.
struct RingSystem {
    RingSystemSize size;
    // Atoms with at least 3, 4, 5 and 6 ring bonds.
    std::array<std::uint32_t, 4> branched{};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bondEnds;
    // countSimpleCycles of the bonds, once asked for: most fragments are not asked.
    mutable std::optional<CycleCounts> cycles;

    const CycleCounts& cycleCounts() const {
        if (!cycles) cycles = countSimpleCycles(bondEnds);
        return *cycles;
    }
    // Whether a template that is the ring system `needed` can match inside this one with no bond of
    // this system left over between matched atoms; never false when it can. sizesOnly: the search
    // sees another graph (groups it expands), whose systems are as large at least; their shapes are
    // not known.
    bool mayHold(const RingSystem& needed, bool sizesOnly) const {
        if (!size.holds(needed.size)) return false;
        if (sizesOnly) return true;
        for (std::size_t k = 0; k < branched.size(); ++k)
            if (branched[k] < needed.branched[k]) return false;
        const CycleCounts& wanted = needed.cycleCounts();
        if (wanted.simple.empty()) return true;
        const CycleCounts& present = cycleCounts();
        if (present.simple.empty()) return true;
        auto fewer = [](const std::vector<CycleCounts::OfLength>& have, const std::vector<CycleCounts::OfLength>& want) {
            for (std::size_t length = 0; length < want.size(); ++length)
                for (std::size_t k = 0; k < want[length].size(); ++k)
                    if (want[length][k] > (length < have.size() ? have[length][k] : 0)) return true;
            return false;
        };
        if (fewer(present.simple, wanted.simple) || fewer(present.chordless, wanted.chordless)) return false;
        if (!wanted.pairsKnown || !present.pairsKnown) return true;
        return std::all_of(wanted.chordlessPairs.begin(), wanted.chordlessPairs.end(), [&](std::uint32_t pair) {
            return std::binary_search(present.chordlessPairs.begin(), present.chordlessPairs.end(), pair);
        });
    }
};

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

// The fragment's atom matched to each template atom (index by template atom, 0 unused), or empty when
// the match does not carry every template bond onto a bond of the fragment.
std::vector<std::uint32_t> templateImages(const TEditedMolecule& T, const TSimpleMolecule& F) {
    std::vector<std::uint32_t> image(T.nAtoms() + 1, 0);
    const TListar& match = T.QueryMatch();
    for (std::uint32_t q = 1; q <= T.nAtoms(); ++q) {
        const std::uint32_t s = q <= match.MaxIndex() ? match.GetData(q) : 0;
        if (s == 0 || s > F.nAtoms()) return {};
        image[q] = s;
    }
    for (std::uint32_t b = 1; b <= T.nBonds(); ++b)
        if (F.bondNumber(image[T.bonds().GetAtomNumber(b, 1)], image[T.bonds().GetAtomNumber(b, 2)]) < 0) return {};
    return image;
}

std::uint32_t atomWithEnumerator(const TSimpleMolecule& mol, std::uint16_t enumerator) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a)
        if (mol.atoms().GetData(a).AEnumerator == enumerator) return a;
    throw platform::EAlgorithmError("Error in logic: coordinates prepare");
}

std::uint32_t atomWithIdentity(const TSimpleMolecule& mol, std::int32_t value) {
    for (std::uint32_t a = mol.nAtoms(); a >= 1; --a)
        if (identity(mol, a) == value) return a;
    return 0;
}

// A layout of the whole fragment, with a stand-in atom bonded to the attachment atom so that the
// piece leaves room for the core it will hang on. The stand-in is found again by its identity, whatever
// order the layout leaves the atoms in.
template <typename Layout> void layoutWithPlaceholder(TEditedMolecule& F, std::int32_t attachmentAtom, const Layout& layout) {
    if (attachmentAtom <= 0 || static_cast<std::uint32_t>(attachmentAtom) > F.nAtoms()) {
        layout();
        return;
    }
    core::TSingleAtom atom{};
    core::TAtomArray::AtomZero(atom);
    atom.NV = 4;
    atom.AEnumerator = 0;
    atom.iDummy = kPlaceholder;
    F.atoms().Append(&atom, 1);
    const auto placeholder = static_cast<std::uint16_t>(F.nAtoms());
    core::TSingleBond bond{};
    core::TBondArray::BondZero(bond);
    bond.AT[0] = static_cast<std::uint16_t>(attachmentAtom);
    bond.AT[1] = placeholder;
    F.bonds().Append(&bond, 1);
    F.DefineConn();
    layout();
    const std::uint32_t found = atomWithIdentity(F, kPlaceholder);
    if (found == 0) {
        // The layout lost the stand-in: the piece is laid out on its own.
        F.RedrawMolecule();
        return;
    }
    F.deleteAtom(static_cast<std::int32_t>(found), true);
}

// C with the atoms in the order given (new number k + 1 for order[k]) and every bond renumbered.
void renumbered(const TSimpleMolecule& F, const std::vector<std::uint32_t>& order, TEditedMolecule& C) {
    C.MoleculeZero();
    std::vector<std::uint16_t> number(F.nAtoms() + 1, 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const core::TSingleAtom atom = F.atoms().GetData(order[k]);
        C.atoms().Append(&atom, 1);
        number[order[k]] = static_cast<std::uint16_t>(k + 1);
    }
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        core::TSingleBond bond = F.bonds().GetData(b);
        bond.AT[0] = number[bond.AT[0]];
        bond.AT[1] = number[bond.AT[1]];
        C.bonds().Append(&bond, 1);
    }
    perceiveRings(C);
}

// Moves the component of atom into out (a fresh molecule of the same records) and leaves the rest.
void extractComponent(const TSimpleMolecule& from, std::uint32_t atom, TEditedMolecule& out) {
    std::unique_ptr<TSimpleMolecule> piece = from.ExtractFragment(atom, nullptr);
    out.MoleculeZero();
    if (piece) out.MoleculeCopy(piece.get());
    perceiveRings(out);
}

// Cuts chain bond b of C: the part of away moves into piece, C keeps the part of kept.
void cutOff(TEditedMolecule& C, std::uint32_t b, std::uint32_t kept, std::uint32_t away, TEditedMolecule& piece) {
    C.DeleteBond(b);
    C.DefineConn();
    extractComponent(C, away, piece);
    TEditedMolecule rest;
    extractComponent(C, kept, rest);
    C.MoleculeCopy(&rest);
    perceiveRings(C);
}

// The shortest bond at atom of C: the length a piece hung on it takes.
double shortestBondAt(const TSimpleMolecule& C, std::uint32_t coreAtom) {
    double length = 0;
    for (int k = 1; k <= C.atoms().GetNB(coreAtom); ++k) {
        const double d = C.interatomicDistance(static_cast<std::int32_t>(coreAtom), C.atoms().GetAC(coreAtom, k));
        if (length == 0 || d < length) length = d;
    }
    return length > 0 ? length : core::DefaultBondLength;
}

// Appends piece P bonded from coreAtom, its atom pieceAtom one bond out along angle, the piece turned
// to leave along it and scaled to the core's bonds.
void attachAlong(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom, double angle) {
    const double length = shortestBondAt(C, coreAtom);
    const double cx = C.atoms().GetXCoor(coreAtom), cy = C.atoms().GetYCoor(coreAtom);
    const double dx = std::cos(angle), dy = std::sin(angle);
    double ux = 1, uy = 0;
    P.UnitVector(pieceAtom, ux, uy);
    // Turn (-ux, -uy) onto (dx, dy) and scale the piece to the core's bonds.
    const double c = -ux * dx - uy * dy, sn = -ux * dy + uy * dx;
    const double scale = P.nBonds() > 0 ? length / P.AverageBondLength() : 1.0;
    const double px = P.atoms().GetXCoor(pieceAtom), py = P.atoms().GetYCoor(pieceAtom);
    const std::uint32_t offset = core::appendMolecule(C, P, [&](core::TSingleAtom& atom) {
        const double x = (atom.RX - px) * scale, y = (atom.RY - py) * scale;
        atom.RX = cx + length * dx + x * c - y * sn;
        atom.RY = cy + length * dy + x * sn + y * c;
    });
    core::TSingleBond link{};
    core::TBondArray::BondZero(link);
    link.AT[0] = static_cast<std::uint16_t>(coreAtom);
    link.AT[1] = static_cast<std::uint16_t>(offset + pieceAtom);
    C.bonds().Append(&link, 1);
    C.DefineConn();
}

// Appends piece P bonded from coreAtom, its atom pieceAtom one bond out along the direction (of
// twelve) whose new atom lies farthest from C's atoms, the piece turned to leave along it.
void attachClear(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom) {
    const double length = shortestBondAt(C, coreAtom);
    const double cx = C.atoms().GetXCoor(coreAtom), cy = C.atoms().GetYCoor(coreAtom);
    double bestAngle = 0, bestClearance = -1;
    for (int step = 0; step < 12; ++step) {
        const double angle = step * std::numbers::pi / 6;
        const double x = cx + length * std::cos(angle), y = cy + length * std::sin(angle);
        double clearance = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= C.nAtoms(); ++a)
            if (a != coreAtom) clearance = std::min(clearance, std::hypot(C.atoms().GetXCoor(a) - x, C.atoms().GetYCoor(a) - y));
        if (clearance > bestClearance) bestClearance = clearance, bestAngle = angle;
    }
    attachAlong(C, coreAtom, P, pieceAtom, bestAngle);
}

// How a piece just joined to C (its atoms after before) sits: the crossings of its bonds, the bond
// that joins it included, with the bonds drawn before, and the nearest an atom of it comes to an atom
// drawn before (the atom it is bonded to aside).
struct PieceFit {
    std::int32_t crossings = 0;
    double clearance = std::numeric_limits<double>::max();
    bool operator<(const PieceFit& other) const {
        return crossings != other.crossings ? crossings < other.crossings : clearance > other.clearance;
    }
};

PieceFit pieceFit(const TSimpleMolecule& C, std::uint32_t before) {
    PieceFit fit;
    auto at = [&](std::uint32_t a) { return core::atomPosition(C.atoms(), a); };
    for (std::uint32_t b = 1; b <= C.nBonds(); ++b) {
        const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
        if (a1 <= before && a2 <= before) continue;
        for (std::uint32_t o = 1; o <= C.nBonds(); ++o) {
            const std::uint32_t o1 = C.bonds().GetAtomNumber(o, 1), o2 = C.bonds().GetAtomNumber(o, 2);
            if (o1 > before || o2 > before || o1 == a1 || o1 == a2 || o2 == a1 || o2 == a2) continue;
            if (core::segmentsCrossAt(at(a1), at(a2), at(o1), at(o2), 0.0)) ++fit.crossings;
        }
    }
    for (std::uint32_t a = before + 1; a <= C.nAtoms(); ++a)
        for (std::uint32_t o = 1; o <= before; ++o)
            if (C.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(o)) <= 0)
                fit.clearance = std::min(fit.clearance, core::length(at(a) - at(o)));
    return fit;
}

// A piece that its joining left crossing bonds of the core or nearer than half a bond to one of its
// atoms (a substituent of an atom inside a cage's drawing, sent along the bisector of its ring bonds
// across the ring beyond) is turned about the atom it hangs on into the direction, of twelve, where it
// crosses least and keeps clearest; as it was where no turn does better.
void turnPieceClear(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom,
                    const TEditedMolecule& before) {
    const PieceFit joined = pieceFit(C, before.nAtoms());
    if (joined.crossings == 0 && joined.clearance >= 0.5 * shortestBondAt(before, coreAtom)) return;
    std::optional<PieceFit> best;
    double bestAngle = 0;
    for (int step = 0; step < 12; ++step) {
        const double angle = step * std::numbers::pi / 6;
        TEditedMolecule trial;
        trial.MoleculeCopy(&before);
        trial.DefineConn();
        attachAlong(trial, coreAtom, P, pieceAtom, angle);
        if (const PieceFit fit = pieceFit(trial, before.nAtoms()); !best || fit < *best) best = fit, bestAngle = angle;
    }
    if (!(*best < joined)) return;
    C.MoleculeCopy(&before);
    C.DefineConn();
    attachAlong(C, coreAtom, P, pieceAtom, bestAngle);
}

// The mean length of the bonds of C between two of the atoms marked (0 without such bonds).
double meanBondAmong(const TSimpleMolecule& C, const std::vector<bool>& marked) {
    double sum = 0;
    int count = 0;
    for (std::uint32_t b = 1; b <= C.nBonds(); ++b) {
        const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
        if (a1 < marked.size() && a2 < marked.size() && marked[a1] && marked[a2]) sum += C.BondLength(b), ++count;
    }
    return count > 0 ? sum / count : 0;
}

// The middle of the core neighbours of atom a of C when a is a metal bonded to two or more atoms of
// the core (atoms 1 to coreCount, placed) and, by ring bonds, to nothing else (an axial chloride is no
// matter), and that middle lies inside the core: each such neighbour at a bond's length within what a
// cage allows, no other core atom as near (a porphyrin's four nitrogens round the middle of the
// macrocycle).
std::optional<core::PlaneVector> clearMiddleOfCoreNeighbours(const TSimpleMolecule& C, std::uint32_t a, std::uint32_t coreCount) {
    if (!core::TAtomArray::IsMetall(C.atoms().GetPeriodicPosition(a))) return std::nullopt;
    std::vector<std::uint32_t> around;
    for (int k = 1; k <= C.atoms().GetNB(a); ++k) {
        const std::uint32_t b = C.atoms().GetAC(a, k);
        const std::int32_t link = C.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        if (b <= coreCount) around.push_back(b);
        else if (link <= 0 || inRing(C.bonds().GetCyclic(static_cast<std::uint32_t>(link)))) return std::nullopt;
    }
    if (around.size() < 2) return std::nullopt;
    core::PlaneVector middle{0, 0};
    for (const std::uint32_t b : around) middle = middle + core::atomPosition(C.atoms(), b);
    middle = middle * (1.0 / static_cast<double>(around.size()));
    const double bond = meanBondAmong(C, std::vector<bool>(coreCount + 1, true));
    if (!(bond > 0)) return std::nullopt;
    double nearest = std::numeric_limits<double>::max(), farthest = 0;
    for (const std::uint32_t b : around) {
        const double d = core::length(core::atomPosition(C.atoms(), b) - middle);
        nearest = std::min(nearest, d), farthest = std::max(farthest, d);
    }
    if (nearest < kCageBondShortest * bond || farthest > kCageBondLongest * bond) return std::nullopt;
    for (std::uint32_t c = 1; c <= coreCount; ++c)
        if (std::find(around.begin(), around.end(), c) == around.end() &&
            core::length(core::atomPosition(C.atoms(), c) - middle) < farthest * 0.95)
            return std::nullopt;
    return middle;
}

// Appends piece P (a ligand bonded to a metal that sits in the middle of a ring, as a pyridine to a
// zinc porphyrin) bonded from the metal, donor towards it, at the place round the metal where the
// piece and its bond cross and crowd C the least, as near as that allows: outside the ring. Drawn
// among the ring's atoms it lay on the macrocycle; no straight bond leaves the ring without crossing
// it, so that bond's crossings are returned: the drawing has them on purpose.
std::int32_t attachOutsideRing(TEditedMolecule& C, std::uint32_t metal, const TEditedMolecule& P, std::uint32_t donor,
                               double bond) {
    constexpr int kDirections = 120;                             // 3 degrees apart
    constexpr double kNearest = 1, kFarthest = 5, kStep = 0.25;  // the bond to the metal, in bonds
    constexpr double kRoomy = 0.8;                               // atoms nearer than this many bonds crowd
    constexpr double kGrazing = 0.3;                             // a bond passing an atom nearer than this grazes it
    const core::PlaneVector centre = core::atomPosition(C.atoms(), metal);
    double ux = 1, uy = 0;
    P.UnitVector(donor, ux, uy);
    const core::PlaneVector room{ux, uy}, at = core::atomPosition(P.atoms(), donor);
    const double scale = P.nBonds() > 0 ? bond / P.AverageBondLength() : 1.0;
    // The piece about its donor, its room turned onto -x: it leaves the metal along +x.
    std::vector<core::PlaneVector> local;
    for (std::uint32_t a = 1; a <= P.nAtoms(); ++a) {
        const core::PlaneVector d = (core::atomPosition(P.atoms(), a) - at) * scale;
        local.push_back({-core::dot(d, room), -core::cross(room, d)});
    }
    std::vector<std::array<core::PlaneVector, 2>> bonds;  // C's, the metal's own last
    std::size_t metalFree = 0;
    for (const bool metals : {false, true}) {
        for (std::uint32_t b = 1; b <= C.nBonds(); ++b) {
            const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
            if ((a1 == metal || a2 == metal) == metals)
                bonds.push_back({core::atomPosition(C.atoms(), a1), core::atomPosition(C.atoms(), a2)});
        }
        if (!metals) metalFree = bonds.size();
    }
    // The bond to the metal is measured against the bonds that do not end at the metal.
    auto crossingsOf = [&](core::PlaneVector p, core::PlaneVector q, bool toMetal) {
        std::int32_t count = 0;
        for (std::size_t k = 0; k < (toMetal ? metalFree : bonds.size()); ++k)
            count += core::segmentsCrossAt(p, q, bonds[k][0], bonds[k][1], 0) ? 1 : 0;
        return count;
    };
    // How near the bond to the metal passes an atom of C, in bonds: one that grazes an atom reads
    // as bonded to it.
    auto passing = [&](core::PlaneVector q) {
        const core::PlaneVector along = q - centre;
        const double span = core::dot(along, along);
        double nearest = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) {
            if (a == metal) continue;
            const core::PlaneVector p = core::atomPosition(C.atoms(), a) - centre;
            const double t = span > 0 ? std::clamp(core::dot(p, along) / span, 0.0, 1.0) : 0;
            nearest = std::min(nearest, core::length(p - along * t) / bond);
        }
        return nearest;
    };
    using Score = std::tuple<std::int32_t, std::int32_t, std::int32_t, bool, double, double>;
    Score best{std::numeric_limits<std::int32_t>::max(), 0, 0, false, 0, 0};
    std::vector<core::PlaneVector> placed;
    std::int32_t meant = 0;
    for (int turn = 0; turn < kDirections; ++turn) {
        const core::PlaneVector ray = core::turn(core::PlaneVector{1, 0}, turn * 2 * std::numbers::pi / kDirections);
        for (const bool mirrored : {false, true})
            for (double reach = kNearest; reach <= kFarthest + 1e-9; reach += kStep) {
                std::vector<core::PlaneVector> points;
                for (core::PlaneVector p : local) {
                    if (mirrored) p.y = -p.y;
                    points.push_back(centre + ray * (reach * bond) +
                                     core::PlaneVector{p.x * ray.x - p.y * ray.y, p.x * ray.y + p.y * ray.x});
                }
                const std::int32_t toMetal = crossingsOf(centre, points[donor - 1], true);
                std::int32_t own = 0, crowded = 0, tight = 0;
                for (std::uint32_t b = 1; b <= P.nBonds(); ++b)
                    own +=
                        crossingsOf(points[P.bonds().GetAtomNumber(b, 1) - 1], points[P.bonds().GetAtomNumber(b, 2) - 1], false);
                for (const core::PlaneVector& p : points)
                    for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) {
                        const double d = core::length(p - core::atomPosition(C.atoms(), a)) / bond;
                        crowded += d < 0.5 ? 1 : 0;
                        tight += d < kRoomy ? 1 : 0;
                    }
                // The piece's own crossings weigh most, then those of its bond, then crowding, then
                // a bond that grazes an atom, then the bond's length, then how clear it passes.
                const double clearance = passing(points[donor - 1]);
                const Score score{own * 1000 + toMetal, crowded, tight, clearance < kGrazing, reach, -clearance};
                if (score < best) best = score, placed = std::move(points), meant = toMetal;
            }
    }
    const std::uint32_t offset = core::appendMolecule(C, P, [&, k = std::size_t{0}](core::TSingleAtom& atom) mutable {
        atom.RX = placed[k].x;
        atom.RY = placed[k].y;
        ++k;
    });
    core::TSingleBond link{};
    core::TBondArray::BondZero(link);
    link.AT[0] = static_cast<std::uint16_t>(metal);
    link.AT[1] = static_cast<std::uint16_t>(offset + donor);
    C.bonds().Append(&link, 1);
    C.DefineConn();
    return meant;
}

// The atoms of part on the shortest path from one end to the other (in order, ends left out), and
// for each atom of part the place on that path of the atom it hangs from (itself for a path atom).
struct FusedChain {
    std::vector<std::uint32_t> path;
    std::map<std::uint32_t, std::size_t> anchor;
};

FusedChain chainBetween(const TSimpleMolecule& C, const std::vector<std::uint32_t>& part, std::uint32_t from, std::uint32_t to) {
    auto inPart = [&](std::uint32_t a) { return std::find(part.begin(), part.end(), a) != part.end(); };
    std::map<std::uint32_t, std::uint32_t> parent{{from, 0}};
    std::vector<std::uint32_t> queue{from};
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (int j = 1; j <= C.atoms().GetNB(queue[k]); ++j) {
            const std::uint32_t next = C.atoms().GetAC(queue[k], j);
            if (parent.count(next) != 0 || (next != to && !inPart(next)) || (queue[k] == from && next == to)) continue;
            parent[next] = queue[k];
            if (next != to) queue.push_back(next);
        }
    FusedChain out;
    if (parent.count(to) == 0) return out;
    for (std::uint32_t a = parent[to]; a != from; a = parent[a]) out.path.insert(out.path.begin(), a);
    std::vector<std::uint32_t> reach = out.path;
    for (std::size_t k = 0; k < out.path.size(); ++k) out.anchor[out.path[k]] = k;
    for (std::size_t k = 0; k < reach.size(); ++k)
        for (int j = 1; j <= C.atoms().GetNB(reach[k]); ++j) {
            const std::uint32_t next = C.atoms().GetAC(reach[k], j);
            if (!inPart(next) || out.anchor.count(next) != 0) continue;
            out.anchor[next] = out.anchor[reach[k]];
            reach.push_back(next);
        }
    if (out.anchor.size() != part.size()) out.path.clear();
    // Only a chain with plain branches: every bond off the path stays within one path atom's branch.
    for (const std::uint32_t a : part)
        for (int j = 1; j <= C.atoms().GetNB(a) && !out.path.empty(); ++j) {
            const std::uint32_t b = C.atoms().GetAC(a, j);
            const auto ia = out.anchor.find(a), ib = out.anchor.find(b);
            const bool onPath = out.path[ia->second] == a && (ib == out.anchor.end() || out.path[ib->second] == b);
            if (onPath) continue;
            if (ib == out.anchor.end() || ia->second != ib->second) out.path.clear();
        }
    return out;
}

// The chain's atoms on the arc from p to q on which all its bonds are of length bond, bulging to the
// side of the chain's atoms as drawn; empty when the chain cannot span the distance.
std::vector<core::PlaneVector> evenArc(const TSimpleMolecule& C, const std::vector<std::uint32_t>& chain, core::PlaneVector p,
                                       core::PlaneVector q, double bond) {
    core::PlaneVector side{0, 0};
    for (const std::uint32_t a : chain) side = side + core::atomPosition(C.atoms(), a);
    return EvenArc(p, q, static_cast<int>(chain.size()) + 1, bond,
                   side * (1.0 / static_cast<double>(chain.size())) - (p + q) * 0.5);
}

// Each part of C outside the fixed atoms that is fused onto them at two atoms (chlorophyll's ring E,
// between a pyrrole and a meso carbon of the macrocycle) is mirrored across the line of those two
// atoms where that leaves fewer crossings and crowded pairs: the rule layout put it inside the
// macrocycle once a metal sat in the middle. A chain whose bonds the rule layout left uneven is then
// put on the arc that makes them even, where that crowds and crosses no more.
void mirrorFusedPartsClear(TSimpleMolecule& C, const std::vector<bool>& fixed) {
    const std::uint32_t n = C.nAtoms();
    const double bond = meanBondAmong(C, fixed);
    if (!(bond > 0)) return;
    std::vector<bool> seen(n + 1, false);
    for (std::uint32_t start = 1; start <= n; ++start) {
        if (fixed[start] || seen[start]) continue;
        std::vector<std::uint32_t> part{start}, ends;
        seen[start] = true;
        for (std::size_t k = 0; k < part.size(); ++k)
            for (int j = 1; j <= C.atoms().GetNB(part[k]); ++j) {
                const std::uint32_t next = C.atoms().GetAC(part[k], j);
                if (fixed[next]) {
                    if (std::find(ends.begin(), ends.end(), next) == ends.end()) ends.push_back(next);
                } else if (!seen[next]) {
                    seen[next] = true;
                    part.push_back(next);
                }
            }
        if (ends.size() != 2) continue;
        const core::PlaneVector from = core::atomPosition(C.atoms(), ends[0]);
        const core::PlaneVector along = core::atomPosition(C.atoms(), ends[1]) - from;
        if (!(core::length(along) > 0)) continue;
        const core::PlaneVector axis = core::unit(along);
        const std::int32_t before = CountCrossings(C, false, bond / 4);
        std::vector<core::PlaneVector> kept;
        for (const std::uint32_t a : part) {
            const core::PlaneVector p = core::atomPosition(C.atoms(), a), d = p - from;
            kept.push_back(p);
            core::placeAtom(C.atoms(), a, from + axis * (2 * core::dot(d, axis)) - d);
        }
        std::int32_t now = CountCrossings(C, false, bond / 4);
        if (now >= before) {
            for (std::size_t k = 0; k < part.size(); ++k) core::placeAtom(C.atoms(), part[k], kept[k]);
            now = before;
        }
        const FusedChain chain = chainBetween(C, part, ends[0], ends[1]);
        if (chain.path.empty()) continue;
        auto at = [&](std::size_t k) {  // 0 and path size + 1 are the ends
            return core::atomPosition(C.atoms(), k == 0 ? ends[0] : k > chain.path.size() ? ends[1] : chain.path[k - 1]);
        };
        bool uneven = false;
        for (std::size_t k = 0; k <= chain.path.size(); ++k) {
            const double l = core::length(at(k + 1) - at(k));
            uneven = uneven || l < 0.95 * bond || l > 1.05 * bond;
        }
        if (!uneven) continue;
        const std::vector<core::PlaneVector> arc = evenArc(C, chain.path, at(0), at(chain.path.size() + 1), bond);
        if (arc.empty()) continue;
        // Each atom hanging from the path moves with its path atom, turned as the path turns there.
        std::vector<std::pair<core::PlaneVector, double>> moves;  // new place of the path atom, turn
        for (std::size_t k = 1; k <= chain.path.size(); ++k) {
            const core::PlaneVector chord = at(k + 1) - at(k - 1);
            const core::PlaneVector next = k == chain.path.size() ? at(k + 1) : arc[k], previous = k == 1 ? at(0) : arc[k - 2];
            const core::PlaneVector newChord = next - previous;
            moves.push_back({arc[k - 1], std::atan2(newChord.y, newChord.x) - std::atan2(chord.y, chord.x)});
        }
        std::vector<std::pair<std::uint32_t, core::PlaneVector>> drawn;
        for (const auto& [a, k] : chain.anchor) drawn.push_back({a, core::atomPosition(C.atoms(), a)});
        std::vector<core::PlaneVector> pivots;
        for (std::size_t k = 1; k <= chain.path.size(); ++k) pivots.push_back(at(k));
        for (const auto& [a, k] : drawn) {
            const std::size_t place = chain.anchor.at(a);
            const core::PlaneVector d = k - pivots[place];
            core::placeAtom(C.atoms(), a, moves[place].first + core::turn(d, -moves[place].second));
        }
        if (CountCrossings(C, false, bond / 4) <= now) continue;
        for (const auto& [a, p] : drawn) core::placeAtom(C.atoms(), a, p);
    }
}

// Lays F out around template T, whose match against F is current. Returns the crossings the drawing
// has on purpose: those of the bonds from a metal in the middle of a ring to ligands outside it.
std::int32_t layoutAroundTemplate(TEditedMolecule& F, const TEditedMolecule& T, const std::vector<std::uint32_t>& image,
                                  TemplateRoute route) {
    const std::uint32_t n = F.nAtoms();
    std::vector<bool> core(n + 1, false);
    for (std::uint32_t q = 1; q < image.size(); ++q) {
        F.atoms().SetXCoor(image[q], T.atoms().GetXCoor(q));
        F.atoms().SetYCoor(image[q], T.atoms().GetYCoor(q));
        core[image[q]] = true;
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (core[a]) order.push_back(a);
    const std::uint32_t coreCount = static_cast<std::uint32_t>(order.size());
    for (std::uint32_t a = 1; a <= n; ++a)
        if (!core[a]) order.push_back(a);
    TEditedMolecule C;
    renumbered(F, order, C);

    // A piece cut off C to be drawn on its own and joined again. The bond that was cut goes back
    // with its own order and E/Z, not as the plain single bond the joining makes (an exocyclic C=C
    // would lose its configuration).
    struct Piece {
        std::unique_ptr<TEditedMolecule> molecule;
        std::uint16_t keptEnumerator = 0, outerEnumerator = 0;  // the cut bond's atom in C, in the piece
        std::uint8_t bondType = kSingleBond, bondStereo = 0;
    };
    using KeptAndOuter = std::pair<std::uint32_t, std::uint32_t>;
    // Cuts, while one is found, the chain bond that ends(b) names as (atom kept, atom of the piece).
    auto cutWhileFound = [&C](const auto& ends) {
        std::vector<Piece> cut;
        for (bool found = true; found;) {
            found = false;
            for (std::uint32_t b = C.nBonds(); b >= 1 && !found; --b) {
                if (inRing(C.bonds().GetCyclic(b))) continue;
                const std::optional<KeptAndOuter> pair = ends(b);
                if (!pair) continue;
                const auto [kept, outer] = *pair;
                Piece piece{std::make_unique<TEditedMolecule>(), C.atoms().GetData(kept).AEnumerator,
                            C.atoms().GetData(outer).AEnumerator, C.bonds().GetBondType(b), C.bonds().GetStereo(b)};
                cutOff(C, b, kept, outer, *piece.molecule);
                cut.push_back(std::move(piece));
                found = true;
            }
        }
        return cut;
    };
    // Each chain from the core.
    std::vector<Piece> pieces = cutWhileFound([&](std::uint32_t b) -> std::optional<KeptAndOuter> {
        const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
        if ((a1 <= coreCount) == (a2 <= coreCount)) return std::nullopt;
        return a1 <= coreCount ? KeptAndOuter{a1, a2} : KeptAndOuter{a2, a1};
    });
    // A ligand of more than one atom on such a metal (a pyridine on a zinc porphyrin) is drawn
    // afterwards, outside the ring.
    std::vector<Piece> axials = cutWhileFound([&](std::uint32_t b) -> std::optional<KeptAndOuter> {
        const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
        if (a1 <= coreCount || a2 <= coreCount) return std::nullopt;
        const bool firstIsMetal = core::TAtomArray::IsMetall(C.atoms().GetPeriodicPosition(a1));
        const std::uint32_t metal = firstIsMetal ? a1 : a2, donor = firstIsMetal ? a2 : a1;
        if (C.atoms().GetNB(donor) < 2 || !clearMiddleOfCoreNeighbours(C, metal, coreCount)) return std::nullopt;
        return KeptAndOuter{metal, donor};
    });

    // A metal bonded to core atoms alone sits in the middle of them where that is clear (a porphyrin's
    // metal between its four nitrogens), as every chemist draws it.
    std::vector<bool> fixed(C.nAtoms() + 1, true);  // the core and the metals placed in its middle
    bool free = false;
    for (std::uint32_t a = coreCount + 1; a <= C.nAtoms(); ++a) {
        if (const std::optional<core::PlaneVector> middle = clearMiddleOfCoreNeighbours(C, a, coreCount))
            core::placeAtom(C.atoms(), a, *middle);
        else fixed[a] = false, free = true;
    }
    // Atoms held to the core by ring bonds only are drawn around it; the core stays.
    if (free) {
        TListar atoms, bonds;
        std::uint16_t atomCount = 0, bondCount = 0;
        for (std::uint32_t a = coreCount + 1; a <= C.nAtoms(); ++a) {
            if (fixed[a]) continue;
            atoms.ReDim(++atomCount);
            atoms.PutData(atomCount, static_cast<std::uint16_t>(a));
        }
        for (std::uint32_t b = 1; b <= C.nBonds(); ++b)
            if (!fixed[C.bonds().GetAtomNumber(b, 1)] || !fixed[C.bonds().GetAtomNumber(b, 2)]) {
                bonds.ReDim(++bondCount);
                bonds.PutData(bondCount, static_cast<std::uint16_t>(b));
            }
        C.Redraw(atoms, bonds, atomCount, bondCount, core::kRedrawAmongFixed, 0, 0, false);
        mirrorFusedPartsClear(C, fixed);
    }

    for (Piece& piece : pieces) {
        TEditedMolecule& P = *piece.molecule;
        layoutFragment(P, 0, static_cast<std::int32_t>(atomWithEnumerator(P, piece.outerEnumerator)), route);
        const std::uint32_t coreAtom = atomWithEnumerator(C, piece.keptEnumerator);
        const std::uint32_t pieceAtom = atomWithEnumerator(P, piece.outerEnumerator);
        const std::uint32_t before = C.nAtoms();
        TEditedMolecule saved;
        saved.MoleculeCopy(&C);
        C.addAsTemplate(P, static_cast<std::int32_t>(coreAtom), static_cast<std::int32_t>(pieceAtom), 0, 0, true);
        if (C.nAtoms() != before + P.nAtoms()) {
            // The piece landed on atoms of the core and was merged into them: it goes instead where
            // it keeps farthest from everything drawn so far.
            C.MoleculeCopy(&saved);
            C.DefineConn();
            attachClear(C, coreAtom, P, pieceAtom);
        } else {
            turnPieceClear(C, coreAtom, P, pieceAtom, saved);
        }
        if (C.nAtoms() != before + P.nAtoms()) throw platform::EAlgorithmError("Error in logic: coordinates prepare");
        if (C.atoms().GetData(before + 1).AEnumerator == 0) {
            // The piece's atoms were appended in the order of its walk from pieceAtom.
            TListar walk(P.nAtoms());
            std::uint16_t count = 0;
            bool reached = false;
            P.MakeFragment(count, walk, pieceAtom, 0, reached);
            for (std::uint16_t k = 1; k <= count; ++k) {
                core::TSingleAtom atom = C.atoms().GetData(before + k);
                atom.AEnumerator = P.atoms().GetData(walk.GetData(k)).AEnumerator;
                C.atoms().PutData(before + k, atom);
            }
        }
        std::uint32_t outer = 0;
        for (std::uint32_t a = before + 1; a <= C.nAtoms() && outer == 0; ++a)
            if (C.atoms().GetData(a).AEnumerator == piece.outerEnumerator) outer = a;
        if (const std::int32_t link =
                outer == 0 ? -1 : C.bondNumber(static_cast<std::int32_t>(coreAtom), static_cast<std::int32_t>(outer));
            link > 0 && !isWedge(piece.bondType)) {
            C.bonds().SetBondType(static_cast<std::uint32_t>(link), piece.bondType);
            C.bonds().SetStereo(static_cast<std::uint32_t>(link), piece.bondStereo);
        }
    }
    std::int32_t meant = 0;
    for (Piece& axial : axials) {
        TEditedMolecule& P = *axial.molecule;
        layoutFragment(P, 0, static_cast<std::int32_t>(atomWithEnumerator(P, axial.outerEnumerator)), route);
        const std::uint32_t metal = atomWithEnumerator(C, axial.keptEnumerator);
        const std::uint32_t before = C.nAtoms();
        meant += attachOutsideRing(C, metal, P, atomWithEnumerator(P, axial.outerEnumerator),
                                   meanBondAmong(C, std::vector<bool>(coreCount + 1, true)));
        const std::int32_t link = C.bondNumber(static_cast<std::int32_t>(metal),
                                               static_cast<std::int32_t>(atomWithEnumerator(C, axial.outerEnumerator)));
        if (C.nAtoms() != before + P.nAtoms() || link <= 0)
            throw platform::EAlgorithmError("Error in logic: coordinates prepare");
        if (!isWedge(axial.bondType)) {
            C.bonds().SetBondType(static_cast<std::uint32_t>(link), axial.bondType);
            C.bonds().SetStereo(static_cast<std::uint32_t>(link), axial.bondStereo);
        }
    }
    F.MoleculeCopy(&C);
    F.DefineConn();
    F.AllAboutCycles();
    return meant;
}

// ---- orientation ----

struct OrientationTrial {
    int verticalBonds = 0;
    double x0 = 0, y0 = 0, width = 0, height = 0, c = 0, s = 1;
};

// A list of bonds as the positions of their end atoms, each atom once, and each bond as the places
// of its two ends: every bond is a trial axis, and each trial turns each atom once.
struct OrientationBonds {
    std::vector<core::PlaneVector> points;
    std::vector<std::array<std::uint32_t, 2>> ends;
    std::array<core::PlaneVector, 2> axis(std::size_t k) const { return {points[ends[k][0]], points[ends[k][1]]}; }
};

OrientationBonds orientationBonds(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& bonds) {
    OrientationBonds out;
    std::vector<std::uint32_t> place(mol.nAtoms() + 1, 0);  // 1 + the atom's index in points
    out.ends.reserve(bonds.size());
    for (std::uint32_t b : bonds) {
        std::array<std::uint32_t, 2> ends{};
        for (int e = 0; e < 2; ++e) {
            const std::uint32_t a = mol.bonds().GetAtomNumber(b, e + 1);
            if (place[a] == 0) {
                out.points.push_back(core::atomPosition(mol.atoms(), a));
                place[a] = static_cast<std::uint32_t>(out.points.size());
            }
            ends[static_cast<std::size_t>(e)] = place[a] - 1;
        }
        out.ends.push_back(ends);
    }
    return out;
}

// A trial bond's second end and the unit vector from it to the first (none for a bond of no length):
// what every trial on that bond starts from.
struct TrialAxis {
    double x0 = 0, y0 = 0, t = 0, v = 0;
    bool directed = false;
};

TrialAxis trialAxis(const std::array<core::PlaneVector, 2>& trialBond) {
    TrialAxis out;
    out.x0 = trialBond[1].x;
    out.y0 = trialBond[1].y;
    const double dx = trialBond[0].x - out.x0, dy = trialBond[0].y - out.y0;
    const double length = std::hypot(dx, dy);
    if (length > 0) out.t = dx / length, out.v = dy / length, out.directed = true;
    return out;
}

// The map of a trial: the trial bond's second end to the origin, the bond itself to the angle whose
// sine and cosine are p and q.
OrientationTrial trialMap(const TrialAxis& axis, double p, double q) {
    OrientationTrial out;
    out.x0 = axis.x0;
    out.y0 = axis.y0;
    if (axis.directed) {
        out.c = axis.t * q + axis.v * p;
        out.s = axis.t * p - axis.v * q;
    }
    return out;
}

OrientationTrial trialMap(const std::array<core::PlaneVector, 2>& trialBond, double p, double q) {
    return trialMap(trialAxis(trialBond), p, q);
}

// Whether the bond from a to b stands vertical once mapped, computed as measureOrientation does.
bool mappedVertical(const OrientationTrial& map, core::PlaneVector a, core::PlaneVector b) {
    const double xa = a.x - map.x0, ya = a.y - map.y0, xb = b.x - map.x0, yb = b.y - map.y0;
    const double ddx = (xb * map.s + yb * map.c) - (xa * map.s + ya * map.c);
    const double ddy = (xb * map.c - yb * map.s) - (xa * map.c - ya * map.s);
    return std::fabs(ddy) > 0 && std::fabs(ddx / ddy) < 0.02;
}

// A direction in [-pi, 2 pi) folded into [0, pi).
double foldedAngle(double angle) {
    if (angle < 0) angle += std::numbers::pi;
    if (angle >= std::numbers::pi) angle -= std::numbers::pi;
    return angle;
}

double mappedX(const OrientationTrial& map, core::PlaneVector point) {
    const double x = point.x - map.x0, y = point.y - map.y0;
    return x * map.s + y * map.c;
}

// The width and height of the mapped bonds and how many of them stand vertical; X and Y are work
// room for the mapped points, kept from trial to trial.
OrientationTrial measureOrientation(const OrientationBonds& bonds, const std::array<core::PlaneVector, 2>& trialBond, double p,
                                    double q, std::vector<double>& X, std::vector<double>& Y) {
    OrientationTrial out = trialMap(trialBond, p, q);
    X.resize(bonds.points.size());
    Y.resize(bonds.points.size());
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (std::size_t k = 0; k < bonds.points.size(); ++k) {
        const double x = bonds.points[k].x - out.x0, y = bonds.points[k].y - out.y0;
        X[k] = x * out.s + y * out.c;
        Y[k] = x * out.c - y * out.s;
        minX = std::min(minX, X[k]), maxX = std::max(maxX, X[k]);
        minY = std::min(minY, Y[k]), maxY = std::max(maxY, Y[k]);
    }
    for (const auto& [first, second] : bonds.ends) {
        const double ddx = X[second] - X[first], ddy = Y[second] - Y[first];
        if (std::fabs(ddy) > 0 && std::fabs(ddx / ddy) < 0.02) ++out.verticalBonds;
    }
    if (!bonds.ends.empty()) out.width = maxX - minX, out.height = maxY - minY;
    return out;
}

// The corners of the points' convex hull, counter-clockwise, none on a line between two others.
std::vector<core::PlaneVector> convexHull(std::vector<core::PlaneVector> points) {
    auto before = [](core::PlaneVector a, core::PlaneVector b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end(),
                             [](core::PlaneVector a, core::PlaneVector b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return points;
    std::vector<core::PlaneVector> hull(2 * points.size());
    std::size_t k = 0;
    auto turnsLeft = [&](core::PlaneVector next) { return core::cross(hull[k - 1] - hull[k - 2], next - hull[k - 2]) > 0; };
    for (const core::PlaneVector& p : points) {
        while (k >= 2 && !turnsLeft(p)) --k;
        hull[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && !turnsLeft(points[i - 1])) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// The scores of many trials at once (a large drawing, where measuring every trial on every bond
// grows with the square of the bonds): the width from the hull's two extreme corners, which move
// round the hull in one direction as the trials' directions turn, and the vertical bonds counted
// among the bonds sorted by direction. Equal to the full measure up to rounding.
std::vector<double> wideOrientationScores(const OrientationBonds& bonds, const std::vector<OrientationTrial>& trials) {
    std::vector<double> score(trials.size(), 0);
    if (bonds.ends.empty()) return score;
    const std::vector<core::PlaneVector> hull = convexHull(bonds.points);
    // Trial k's mapped x grows along (s, c): its direction, the trials taken by direction.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t k = 0; k < trials.size(); ++k) order.push_back({std::atan2(trials[k].c, trials[k].s), k});
    std::sort(order.begin(), order.end());
    // Each bond's direction in [0, pi): a bond stands vertical within atan(0.02) of the mapped y axis.
    std::vector<double> directions;
    for (const auto& [first, second] : bonds.ends) {
        const core::PlaneVector d = bonds.points[second] - bonds.points[first];
        if (d.x == 0 && d.y == 0) continue;
        double angle = std::atan2(d.y, d.x);
        if (angle < 0) angle += std::numbers::pi;
        if (angle >= std::numbers::pi) angle -= std::numbers::pi;
        directions.push_back(angle);
    }
    std::sort(directions.begin(), directions.end());
    auto countBetween = [&](double low, double high) {
        return std::lower_bound(directions.begin(), directions.end(), high) -
               std::upper_bound(directions.begin(), directions.end(), low);
    };
    const double tolerance = std::atan(0.02);
    const std::size_t h = hull.size();
    std::size_t top = 0, bottom = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const OrientationTrial& map = trials[order[i].second];
        auto x = [&](std::size_t corner) { return mappedX(map, hull[corner]); };
        if (i == 0) {
            for (std::size_t corner = 1; corner < h; ++corner) {
                if (x(corner) > x(top)) top = corner;
                if (x(corner) < x(bottom)) bottom = corner;
            }
        }
        for (std::size_t step = 0; step < h && x((top + 1) % h) > x(top); ++step) top = (top + 1) % h;
        for (std::size_t step = 0; step < h && x((bottom + 1) % h) < x(bottom); ++step) bottom = (bottom + 1) % h;
        double vertical = std::atan2(-map.s, map.c);
        if (vertical < 0) vertical += std::numbers::pi;
        if (vertical >= std::numbers::pi) vertical -= std::numbers::pi;
        auto count = countBetween(vertical - tolerance, vertical + tolerance);
        if (vertical - tolerance < 0) count += countBetween(vertical - tolerance + std::numbers::pi, std::numbers::pi);
        if (vertical + tolerance > std::numbers::pi) count += countBetween(-1, vertical + tolerance - std::numbers::pi);
        score[order[i].second] = (x(top) - x(bottom)) * (1.0 + static_cast<double>(count) / 10.0);
    }
    return score;
}

// Up to this many trial bonds every trial is measured on every bond; beyond, wideOrientationScores.
constexpr std::size_t kFullyMeasuredTrials = 128;

// Each bond's direction folded into [0, pi).
std::vector<double> bondDirections(const OrientationBonds& bonds) {
    std::vector<double> out;
    out.reserve(bonds.ends.size());
    for (const auto& [first, second] : bonds.ends) {
        const core::PlaneVector d = bonds.points[second] - bonds.points[first];
        out.push_back(foldedAngle(std::atan2(d.y, d.x)));
    }
    return out;
}

// The score of each trial (its width, a tenth more for each vertical bond) exactly as the full
// measure gives it, without measuring every bond in every trial: the width from the mapped x alone,
// and the vertical bonds found among the bonds sorted by direction near the trial's vertical. A bond
// within rounding of the bound, or too short for its direction to be known to that precision, is
// measured as the full measure does. directions: bondDirections; verticals: each trial's vertical
// direction, folded into [0, pi). Empty when a point is not finite: the full measure is taken then.
std::vector<double> exactOrientationScores(const OrientationBonds& bonds, const std::vector<double>& directions,
                                           const std::vector<OrientationTrial>& trials, const std::vector<double>& verticals) {
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (const core::PlaneVector& p : bonds.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A bond this much shorter than the drawing is wide has a direction the mapped points' rounding
    // may turn by more than the margin below: it is measured in every trial.
    const double shortest = 1e-5 * std::max(maxX - minX, maxY - minY);
    const double tolerance = std::atan(0.02), margin = 1e-6, reach = tolerance + margin;
    struct Direction {
        double angle;
        std::uint32_t bond;
    };
    std::vector<Direction> sorted;
    std::vector<std::uint32_t> shortBonds;
    for (std::uint32_t k = 0; k < bonds.ends.size(); ++k) {
        const core::PlaneVector d = bonds.points[bonds.ends[k][1]] - bonds.points[bonds.ends[k][0]];
        if (std::fabs(d.x) + std::fabs(d.y) > 2 * shortest) sorted.push_back({directions[k], k});
        else shortBonds.push_back(k);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Direction& u, const Direction& v) { return u.angle < v.angle; });
    auto isVertical = [&](const OrientationTrial& map, std::uint32_t k) {
        return mappedVertical(map, bonds.points[bonds.ends[k][0]], bonds.points[bonds.ends[k][1]]);
    };
    std::vector<double> scores(trials.size());
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const OrientationTrial& map = trials[i];
        double low = std::numeric_limits<double>::max(), high = -low;
        for (const core::PlaneVector& p : bonds.points) {
            const double x = mappedX(map, p);
            low = std::min(low, x), high = std::max(high, x);
        }
        int vertical = 0;
        const double theta = verticals[i];
        // The directions within reach of theta, round the half turn: those beyond are surely not
        // vertical, those well within surely are.
        auto countFrom = [&](double from, double to) {
            auto it =
                std::lower_bound(sorted.begin(), sorted.end(), from, [](const Direction& d, double a) { return d.angle < a; });
            for (; it != sorted.end() && it->angle <= to; ++it) {
                double apart = std::fabs(it->angle - theta);
                if (apart > std::numbers::pi / 2) apart = std::numbers::pi - apart;
                if (apart < tolerance - margin || isVertical(map, it->bond)) ++vertical;
            }
        };
        countFrom(std::max(theta - reach, 0.0), std::min(theta + reach, std::numbers::pi));
        if (theta - reach < 0) countFrom(theta - reach + std::numbers::pi, std::numbers::pi);
        if (theta + reach > std::numbers::pi) countFrom(0, theta + reach - std::numbers::pi);
        for (const std::uint32_t k : shortBonds)
            if (isVertical(map, k)) ++vertical;
        scores[i] = (high - low) * (1.0 + vertical / 10.0);
    }
    return scores;
}

}  // namespace

namespace {

// For each template of a list: a template that is one ring system can only match inside a ring
// system that may hold it (RingSystem::mayHold); others need nothing of that kind.
using TemplateNeeds = std::vector<std::optional<RingSystem>>;

struct TemplateSet {
    std::vector<std::unique_ptr<TEditedMolecule>> templates;
    TemplateNeeds needs;
    // Built-in templates hold their drawing until a search prepares them; a database's come prepared.
    std::vector<bool> prepared;
    // The crossings a built-in template draws on purpose (a cage in perspective), which a layout
    // around it is not blamed for; a database's drawings are not taken on trust.
    std::vector<std::int32_t> ownCrossings;
};

// Makes template i of the set a prepared search query of its drawing.
void prepareTemplate(TemplateSet& set, std::size_t i) {
    if (set.prepared[i]) return;
    TEditedMolecule& query = *set.templates[i];
    TSimpleMolecule drawing;
    drawing.MoleculeCopy(&query);
    query.PrepareQuery(&drawing, true);
    query.FIOPT10 = false;
    query.FIOPT11 = false;
    query.FIOPT12 = core::ss_Ignore;
    query.FIOPT13 = core::sb_EqualDouble;
    set.prepared[i] = true;
}

std::optional<TemplateSet>& templateSet(TemplateRoute route) {
    static std::optional<TemplateSet> sets[2];
    return sets[route == TemplateRoute::BuiltIn ? 1 : 0];
}

TemplateSet& templatesOf(TemplateRoute route) {
    auto& set = templateSet(route);
    if (!set) {
        set.emplace();
        const TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
        set->templates = buildTemplates(database);
        set->prepared.assign(set->templates.size(), database != nullptr);
        for (const auto& T : set->templates) {
            std::vector<RingSystem> systems = ringSystems(*T);
            const bool whole =
                systems.size() == 1 && systems[0].size.atoms == T->nAtoms() && systems[0].size.bonds == T->nBonds();
            if (whole) systems[0].cycleCounts();
            set->needs.push_back(whole ? std::optional(std::move(systems[0])) : std::nullopt);
            set->ownCrossings.push_back(database != nullptr ? 0 : CountCrossings(*T, false, 0));
        }
    }
    return *set;
}

}  // namespace

const std::vector<std::unique_ptr<TEditedMolecule>>& RedrawTemplates() {
    TemplateSet& set = templatesOf(TemplateRoute::Configured);
    for (std::size_t i = 0; i < set.templates.size(); ++i) prepareTemplate(set, i);
    return set.templates;
}

void ResetRedrawTemplates() {
    templateSet(TemplateRoute::Configured).reset();
    templateSet(TemplateRoute::BuiltIn).reset();
    ResetRedrawDatabase();
}

bool TemplateMatchHasExtraBond(const TEditedMolecule& templateMol, const TSimpleMolecule& molecule) {
    const std::vector<std::uint32_t> image = templateImages(templateMol, molecule);
    if (image.empty()) return true;
    std::vector<bool> atomMarked(molecule.nAtoms() + 1, false), bondMarked(molecule.nBonds() + 1, false);
    for (std::uint32_t q = 1; q < image.size(); ++q) atomMarked[image[q]] = true;
    for (std::uint32_t b = 1; b <= templateMol.nBonds(); ++b)
        bondMarked[molecule.bondNumber(image[templateMol.bonds().GetAtomNumber(b, 1)],
                                       image[templateMol.bonds().GetAtomNumber(b, 2)])] = true;
    for (std::uint32_t b = 1; b <= molecule.nBonds(); ++b)
        if (!bondMarked[b] && atomMarked[molecule.bonds().GetAtomNumber(b, 1)] &&
            atomMarked[molecule.bonds().GetAtomNumber(b, 2)])
            return true;
    return false;
}

namespace {

// The first template, from index first on, that fits F: F is laid out around it and the index after
// it returned; -1 when none fits.
std::int32_t layoutByTemplateList(TEditedMolecule& F, std::int32_t first, TemplateRoute route, std::int32_t* meant) {
    TemplateSet& set = templatesOf(route);
    const auto& templates = set.templates;
    const std::int32_t rings = ringCount(F);
    if (rings <= 0) return -1;
    const auto& needs = set.needs;
    // Found when a template first passes the counts: most fragments pass none.
    std::optional<std::vector<RingSystem>> systems;
    bool groups = false;
    for (std::size_t i = static_cast<std::size_t>(std::max(first, 0)); i < templates.size(); ++i) {
        const TEditedMolecule& T = *templates[i];
        if (T.nAtoms() > F.nAtoms() || ringCount(T) > rings) continue;
        // The subgraph search is the costly part: a template no ring system can hold is not searched.
        if (needs.size() == templates.size() && needs[i]) {
            if (!systems) {
                systems = ringSystems(F);
                for (std::uint32_t a = 1; a <= F.nAtoms() && !groups; ++a)
                    groups = F.atoms().GetPeriodicPosition(a) == kGroupAtom;
            }
            if (std::none_of(systems->begin(), systems->end(), [&](const RingSystem& s) { return s.mayHold(*needs[i], groups); }))
                continue;
        }
        // The search belongs to the template object; the list is built once and only read otherwise.
        prepareTemplate(set, i);
        auto& query = const_cast<TEditedMolecule&>(T);
        if (!query.FragmentSearch(&F, nullptr) || TemplateMatchHasExtraBond(T, F)) continue;
        const std::vector<std::uint32_t> image = templateImages(T, F);
        const std::int32_t made = layoutAroundTemplate(F, T, image, route);
        if (meant != nullptr) *meant = made;
        return static_cast<std::int32_t>(i) + 1;
    }
    return -1;
}

// F comes perceived (a copy of a perceived molecule is): its rings are not found again.
std::int32_t layoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom, TemplateRoute route,
                            std::int32_t* meant) {
    if (meant != nullptr) *meant = 0;
    TCleanDatabase* database = route == TemplateRoute::BuiltIn ? nullptr : RedrawDatabase();
    if (database != nullptr && !PolycycleSkeletonKeys(F).empty()) {
        TEditedMolecule before;
        before.MoleculeCopy(&F);
        try {
            layoutWithPlaceholder(F, attachmentAtom, [&] { database->redrawMolecule(F); });
            return -1;
        } catch (const platform::Exception&) {
            // Parts that did not join again: the fragment as it was takes the template list.
            F.MoleculeCopy(&before);
            perceive(F);
        }
    }
    if (const std::int32_t next = layoutByTemplateList(F, first, route, meant); next >= 0) return next;
    // The stand-in's bond is new: rings are found again for it.
    layoutWithPlaceholder(F, attachmentAtom, [&] { layOutByRules(F, attachmentAtom <= 0); });
    return -1;
}

}  // namespace

std::int32_t LayoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom) {
    perceive(F);
    return layoutFragment(F, first, attachmentAtom, TemplateRoute::Configured);
}

void OrientFragment(TSimpleMolecule& mol, const std::vector<std::uint32_t>* atoms) {
    std::vector<bool> selected(mol.nAtoms() + 1, atoms == nullptr);
    if (atoms != nullptr)
        for (std::uint32_t a : *atoms)
            if (a >= 1 && a <= mol.nAtoms()) selected[a] = true;
    std::vector<std::uint32_t> S, R;
    S.reserve(mol.nBonds());
    R.reserve(mol.nBonds());
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (!selected[mol.bonds().GetAtomNumber(b, 1)] || !selected[mol.bonds().GetAtomNumber(b, 2)]) continue;
        S.push_back(b);
        if (inRing(mol.bonds().GetCyclic(b))) R.push_back(b);
    }
    if (R.empty()) R = S;
    if (R.empty()) return;

    // The first selected heteroatom with four neighbours, none of them by a ring bond, gives its
    // highest-numbered bond (such an atom is rare: its bonds are looked at only when one is found).
    std::uint32_t keyBond = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms() && keyBond == 0; ++a) {
        if (!selected[a] || mol.atoms().GetPeriodicPosition(a) == kCarbon || mol.atoms().GetNB(a) != 4) continue;
        std::uint32_t highest = 0;
        bool ringBond = false;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
            if (mol.bonds().GetAtomNumber(b, 1) == a || mol.bonds().GetAtomNumber(b, 2) == a) {
                highest = b;
                ringBond = ringBond || inRing(mol.bonds().GetCyclic(b));
            }
        if (!ringBond) keyBond = highest;
    }
    for (std::uint32_t b = 1; b <= mol.nBonds() && keyBond == 0; ++b)
        if (selected[mol.bonds().GetAtomNumber(b, 1)] && smallestRingBonds(mol.bonds().GetCyclic(b)) == 4) keyBond = b;

    OrientationTrial kept;
    if (keyBond != 0) {
        const OrientationBonds all = orientationBonds(mol, S), key = orientationBonds(mol, {keyBond});
        std::vector<double> X, Y;
        kept = measureOrientation(all, key.axis(0), 1, 0, X, Y);
        if (kept.height > kept.width) kept = measureOrientation(all, key.axis(0), 0, 1, X, Y);
    } else {
        // Every ring bond as the axis, turned to 30 degrees, then to 0; the first best is kept.
        const OrientationBonds rings = orientationBonds(mol, R);
        const std::size_t count = rings.ends.size();
        std::vector<TrialAxis> axes;
        axes.reserve(count);
        for (std::size_t k = 0; k < count; ++k) axes.push_back(trialAxis(rings.axis(k)));
        // The sine and cosine of the angle each trial turns its axis bond to, and that angle.
        constexpr std::array<std::array<double, 3>, 2> turns{
            {{std::numbers::sqrt3 / 2, 0.5, std::numbers::pi / 3}, {1.0, 0.0, std::numbers::pi / 2}}};
        std::vector<OrientationTrial> trials;
        trials.reserve(2 * count);
        for (const auto& [p, q, angle] : turns)
            for (std::size_t k = 0; k < count; ++k) trials.push_back(trialMap(axes[k], p, q));
        std::vector<double> scores;
        if (count > kFullyMeasuredTrials) {
            scores = wideOrientationScores(rings, trials);
        } else {
            // Each trial's vertical: its axis bond's direction turned back by the trial's angle.
            const std::vector<double> directions = bondDirections(rings);
            std::vector<double> verticals;
            verticals.reserve(trials.size());
            for (std::size_t i = 0; i < trials.size(); ++i) {
                const std::size_t k = i % count;
                verticals.push_back(axes[k].directed ? foldedAngle(directions[k] - turns[i / count][2])
                                                     : foldedAngle(std::atan2(-trials[i].s, trials[i].c)));
            }
            scores = exactOrientationScores(rings, directions, trials, verticals);
        }
        if (scores.empty()) {
            std::vector<double> X, Y;
            for (std::size_t k = 0; k < trials.size(); ++k) {
                const auto& [p, q, angle] = turns[k / count];
                const OrientationTrial measured = measureOrientation(rings, rings.axis(k % count), p, q, X, Y);
                scores.push_back(measured.width * (1.0 + measured.verticalBonds / 10.0));
            }
        }
        double best = 0;
        for (std::size_t k = 0; k < trials.size(); ++k)
            if (scores[k] > best) best = scores[k], kept = trials[k];
        // The kept map with the origin of the last trial made.
        kept.x0 = trials.back().x0;
        kept.y0 = trials.back().y0;
    }
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (!selected[a]) continue;
        const double x = mol.atoms().GetXCoor(a) - kept.x0, y = mol.atoms().GetYCoor(a) - kept.y0;
        mol.atoms().SetXCoor(a, x * kept.s + y * kept.c);
        mol.atoms().SetYCoor(a, x * kept.c - y * kept.s);
    }
}

void PlaceFragmentInRect(TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms, double margin, const FragmentRect& rect) {
    if (atoms.empty()) return;
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (std::uint32_t a : atoms) {
        minX = std::min(minX, mol.atoms().GetXCoor(a)), maxX = std::max(maxX, mol.atoms().GetXCoor(a));
        minY = std::min(minY, mol.atoms().GetYCoor(a)), maxY = std::max(maxY, mol.atoms().GetYCoor(a));
    }
    const double dx = maxX - minX, dy = maxY - minY;
    if (dx == 0 && dy == 0) {
        for (std::uint32_t a : atoms) {
            mol.atoms().SetXCoor(a, rect.x + rect.width / 2.0);
            mol.atoms().SetYCoor(a, rect.y + rect.height / 2.0);
        }
        return;
    }
    const double rx = dx > 0 ? (rect.width - 2 * margin) / dx : 0, ry = dy > 0 ? (rect.height - 2 * margin) / dy : 0;
    const double r = dx == 0 ? ry : dy == 0 ? rx : std::min(rx, ry);
    for (std::uint32_t a : atoms) {
        mol.atoms().SetXCoor(a, r * (mol.atoms().GetXCoor(a) - minX) + margin + rect.x);
        mol.atoms().SetYCoor(a, r * (mol.atoms().GetYCoor(a) - minY) + margin + rect.y);
    }
}

// ---- the whole-molecule layout, phase by phase ----

namespace {

// Atoms all within 0.01 of one spot get whole-number random start coordinates in 0 .. n - 1;
// true when they did.
bool startFromRandomPoints(TSimpleMolecule& M, platform::RandomGenerator& random) {
    const std::uint32_t n = M.nAtoms();
    double minX = M.atoms().GetXCoor(1), maxX = minX, minY = M.atoms().GetYCoor(1), maxY = minY;
    for (std::uint32_t a = 2; a <= n; ++a) {
        minX = std::min(minX, M.atoms().GetXCoor(a)), maxX = std::max(maxX, M.atoms().GetXCoor(a));
        minY = std::min(minY, M.atoms().GetYCoor(a)), maxY = std::max(maxY, M.atoms().GetYCoor(a));
    }
    if (!(maxX - minX < 0.01 && maxY - minY < 0.01)) return false;
    for (std::uint32_t a = 1; a <= n; ++a) {
        M.atoms().SetXCoor(a, random.below(static_cast<int>(n)));
        M.atoms().SetYCoor(a, random.below(static_cast<int>(n)));
    }
    return true;
}

// The wedged centres of M with their R/S (or parity), one record per wedge.
std::vector<StereoRecord> wedgedCentres(const TSimpleMolecule& M) {
    std::vector<StereoRecord> stereo;
    // Built for the first wedge: most molecules have none.
    core::TBondConnection table;
    bool tableBuilt = false;
    for (std::uint32_t b = 1; b <= M.nBonds(); ++b) {
        if (!isWedge(M.bonds().GetBondType(b))) continue;
        if (!tableBuilt) M.DefineBondConnection(table), tableBuilt = true;
        StereoRecord record{0, 0, b, M.bonds().GetAtomNumber(b, 1), false};
        // The parity of the wedge is what the InChI library reads from it; R/S perception reads a
        // wedge among three neighbours drawn close together otherwise, so it serves (and, ranking
        // far along a long chain, is asked) only where no parity can be had.
        record.parity = wedgeParity(M, record);
        if (record.parity == 0) M.AnalizeRS(static_cast<std::uint16_t>(record.centre), record.descriptor, false, &table);
        if (record.descriptor == 0 && record.parity == 0) continue;
        record.repeated =
            std::any_of(stereo.begin(), stereo.end(), [&](const StereoRecord& r) { return r.centre == record.centre; });
        stereo.push_back(record);
    }
    return stereo;
}

// A centre whose parity (or R/S, where it has no parity) the new drawing changed gets every wedge
// starting at it swapped. M's connection table is current: only its coordinates changed.
void restoreWedgedCentres(TSimpleMolecule& M, const std::vector<StereoRecord>& stereo) {
    if (stereo.empty()) return;
    core::TBondConnection table;
    M.DefineBondConnection(table);
    for (const StereoRecord& record : stereo) {
        if (record.repeated) continue;
        if (record.parity != 0) {
            const std::int32_t parity = wedgeParity(M, record);
            if (parity == 0 || parity == record.parity) continue;
        } else {
            std::uint16_t now = 0;
            M.AnalizeRS(static_cast<std::uint16_t>(record.centre), now, false, &table);
            if (now == 0 || now == record.descriptor) continue;
        }
        for (int k = 1; k <= table.GetNB(record.centre); ++k) {
            const std::uint32_t b = table.GetBN(record.centre, k);
            if (M.bonds().GetAtomNumber(b, 1) != record.centre) continue;
            const int type = M.bonds().GetBondType(b);
            if (type == kWedgeUp) M.bonds().SetBondType(b, kWedgeDown);
            else if (type == kWedgeDown) M.bonds().SetBondType(b, kWedgeUp);
        }
    }
}

// Whether every wedged centre has its neighbours drawn on rays of their own: two on one ray (a cage
// drawn flat onto a line) leave it no configuration any reader can see.
bool everyCentreReadable(const TSimpleMolecule& M, const std::vector<StereoRecord>& stereo) {
    for (const StereoRecord& record : stereo) {
        const core::PlaneVector here = core::atomPosition(M.atoms(), record.centre);
        std::vector<core::PlaneVector> rays;
        for (int k = 1; k <= M.atoms().GetNB(record.centre); ++k)
            rays.push_back(core::unit(core::atomPosition(M.atoms(), M.atoms().GetAC(record.centre, k)) - here));
        for (std::size_t i = 0; i < rays.size(); ++i)
            for (std::size_t j = i + 1; j < rays.size(); ++j)
                if (core::dot(rays[i], rays[j]) > 0.999) return false;
    }
    return true;
}

// Whether the walk from atom 1 along W's connection table reaches every atom, as MakeFragment's
// would (which counts up to 65 535 atoms): most molecules are one piece, and need no list of it.
bool onePiece(const TSimpleMolecule& W) {
    const std::uint32_t n = W.nAtoms();
    if (n == 0 || n > 65535) return false;
    std::vector<std::uint8_t> reached(n + 1, 0);
    std::vector<std::uint32_t> queue{1};
    queue.reserve(n);
    reached[1] = 1;
    for (std::size_t i = 0; i < queue.size(); ++i)
        for (int k = 1; k <= W.atoms().GetNB(queue[i]); ++k) {
            const std::uint32_t x = W.atoms().GetAC(queue[i], k);
            if (x >= 1 && x <= n && reached[x] == 0) reached[x] = 1, queue.push_back(x);
        }
    return queue.size() == n;
}

// Each connected component of W (whose connection table is current) as a molecule of its own: its
// atoms and bonds alone, its connection table not yet built (the layout perceives it first thing).
// None when W is one piece, as most molecules are: W is then laid out itself.
std::vector<std::unique_ptr<TEditedMolecule>> splitFragments(const TEditedMolecule& W) {
    const std::uint32_t n = W.nAtoms();
    std::vector<std::unique_ptr<TEditedMolecule>> fragments;
    if (onePiece(W)) return fragments;
    std::vector<bool> reached(n + 1, false);
    TListar list(n);
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (reached[a]) continue;
        std::uint16_t count = 0;
        bool test = false;
        W.MakeFragment(count, list, a, 0, test);
        for (std::uint16_t k = 1; k <= count; ++k) reached[list.GetData(k)] = true;
        auto fragment = std::make_unique<TEditedMolecule>();
        std::unique_ptr<TSimpleMolecule> piece = W.ExtractFragment(a, nullptr);
        fragment->MoleculeCopy(piece.get());
        fragments.push_back(std::move(fragment));
    }
    return fragments;
}

// The configuration each double bond of F must keep, by the identities of its two atoms, which
// travel with the atoms through every renumbering and copy of the layout (bond records do not: a
// piece cut off a template core is laid out on its own and joined back without them): a chain
// double bond its E/Z as the drawing gives it, a double bond of a ring of 8 or more whether its ring
// neighbours lie on opposite sides, as given or as drawn.
constexpr std::uint8_t kRingCis = 1, kRingTrans = 2;
using AtomPair = std::pair<std::int32_t, std::int32_t>;
using WantedDoubleBonds = std::map<AtomPair, std::uint16_t>;
// Ring double bonds whose configuration the caller gives, by the identities of their two atoms.
using GivenRingBonds = std::map<AtomPair, bool>;

AtomPair endsOf(const TSimpleMolecule& F, std::uint32_t b) {
    return std::minmax(identity(F, F.bonds().GetAtomNumber(b, 1)), identity(F, F.bonds().GetAtomNumber(b, 2)));
}

// connected: F's connection table is current, and only its rings are found.
WantedDoubleBonds recordDoubleBonds(TEditedMolecule& F, bool drawingCounts, const GivenRingBonds& given, bool connected) {
    if (!connected) F.DefineConn();
    F.AllAboutCycles();
    WantedDoubleBonds out;
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        std::uint16_t wanted = 0;
        if (F.bonds().GetBondType(b) == kDoubleBond && !inRing(F.bonds().GetCyclic(b))) {
            if (drawingCounts) F.AnalizeZE(static_cast<std::uint16_t>(b), wanted);
        } else if (const std::optional<bool> trans = RingDoubleBondTrans(F, b)) {
            if (const auto it = given.find(endsOf(F, b)); it != given.end()) wanted = it->second ? kRingTrans : kRingCis;
            else if (drawingCounts) wanted = *trans ? kRingTrans : kRingCis;
        }
        F.bonds().SetStereo(b, 0);
        if (wanted != 0) out[endsOf(F, b)] = wanted;
    }
    return out;
}

// Mends the double bonds the layout drew otherwise: a chain double bond by mirroring one side, a
// large ring by drawing it anew.
// perceived: F's connections and rings are those of its bonds (as the rule layout and the template
// layout leave them).
void restoreDoubleBonds(TEditedMolecule& F, const WantedDoubleBonds& configurations, bool perceived) {
    if (configurations.empty()) return;
    if (!perceived) perceiveRings(F);
    std::vector<RingBondConfiguration> rings;
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const auto it = configurations.find(endsOf(F, b));
        if (it == configurations.end()) continue;
        const std::uint16_t wanted = it->second;
        if (!inRing(F.bonds().GetCyclic(b))) {
            std::uint16_t now = 0;
            F.AnalizeZE(static_cast<std::uint16_t>(b), now);
            if (now != wanted) FlipAboutBond(F, b);
        } else if (F.bonds().GetBondType(b) == kDoubleBond) {
            rings.push_back({b, wanted == kRingTrans});
        }
    }
    if (!rings.empty()) ShapeRingsForDoubleBonds(F, rings);
}

std::vector<core::PlaneVector> positionsOf(const TSimpleMolecule& F) {
    std::vector<core::PlaneVector> points(F.nAtoms());
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) points[a - 1] = core::atomPosition(F.atoms(), a);
    return points;
}

// Whether every atom of F stands exactly (to the bit) where points has it.
bool samePositions(const TSimpleMolecule& F, const std::vector<core::PlaneVector>& points) {
    if (points.size() != F.nAtoms()) return false;
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) {
        const core::PlaneVector p = core::atomPosition(F.atoms(), a);
        if (std::memcmp(&p, &points[a - 1], sizeof p) != 0) return false;
    }
    return true;
}

void clearBondStereo(TSimpleMolecule& F) {
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) F.bonds().SetStereo(b, 0);
}

// How a drawing is judged: its faults (a crossing weighs more than a crowded pair or a squeezed bond:
// it misleads about the bonds), then its uneven bonds.
struct DrawingScore {
    std::int32_t faults = kNoCrossingsYet, uneven = 0;
    auto operator<=>(const DrawingScore&) const = default;
};

// meant: crossings the drawing has on purpose (those of a template in perspective). Faults beyond
// crossings are atoms closer than half a bond, and bonds squeezed or stretched beyond what a cage
// template allows; bonds a quarter longer or a fifth shorter than the mean are no fault, but a drawing
// with fewer of them is the better of two with the same faults (a macrocycle template with a benzene
// fused on drew one of its bonds at 1.5 where the rule layout draws a regular ring); bonds to a metal
// are not weighed so.
// uncrossed: the crossings are known to be none. mean: F's AverageBondLength.
DrawingScore scoreOf(const TSimpleMolecule& F, std::int32_t meant, bool uncrossed, double mean) {
    const std::int32_t crossings = uncrossed ? 0 : std::max(0, CountCrossings(F, false, mean / 6) - meant);
    DrawingScore score{kCrossingWeight * crossings, 0};
    if (F.nBonds() == 0 || !(mean > 0)) return score;
    std::vector<core::PlaneVector> points;
    points.reserve(F.nAtoms());
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) points.push_back(core::atomPosition(F.atoms(), a));
    score.faults += core::countNearPairs(std::move(points), mean / 2, std::numeric_limits<std::int32_t>::max());
    // Squared lengths tell the even bonds (nearly all) without the exact length's cost; the margin
    // leaves every bond they cannot tell for sure to the exact test.
    const double evenFrom = kEvenBondShortest * kEvenBondShortest * mean * mean * (1 + 1e-9);
    const double evenTo = kEvenBondLongest * kEvenBondLongest * mean * mean * (1 - 1e-9);
    const std::uint32_t n = F.nAtoms();
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1), a2 = F.bonds().GetAtomNumber(b, 2);
        if (a1 >= 1 && a1 <= n && a2 >= 1 && a2 <= n) {
            const core::PlaneVector d = core::atomPosition(F.atoms(), a1) - core::atomPosition(F.atoms(), a2);
            const double squared = d.x * d.x + d.y * d.y;
            if (squared > evenFrom && squared < evenTo) continue;
        }
        const double l = F.BondLength(b) / mean;
        if (l < kCageBondShortest || l > kCageBondLongest) ++score.faults;
        // A bond to a metal may be drawn longer on purpose (a ligand moved out, a donor beyond a
        // chelate ring that runs inside it): only the others are weighed for evenness.
        if ((l < kEvenBondShortest || l > kEvenBondLongest) &&
            !core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(F.bonds().GetAtomNumber(b, 1))) &&
            !core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(F.bonds().GetAtomNumber(b, 2))))
            ++score.uneven;
    }
    return score;
}

// A terminal atom closer than half a bond to another atom (a gem-dimethyl on a template's bridge, a
// methyl against a ring) is turned about its neighbour, by up to 60 degrees, to where it is farthest
// from the rest; it keeps its side of every double bond at that neighbour, so no E/Z changes, and a
// turn that adds a crossing is not taken. mean: F's AverageBondLength.
void relieveTerminalAtoms(TEditedMolecule& F, double mean) {
    if (F.nBonds() < 2) return;
    if (!(mean > 0)) return;
    const std::uint32_t n = F.nAtoms();
    auto nearest = [&](std::uint32_t atom, core::PlaneVector p) {
        double closest = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= n; ++a)
            if (a != atom) closest = std::min(closest, core::length(core::atomPosition(F.atoms(), a) - p));
        return closest;
    };
    // Squared distances tell the atoms with room (nearly all) without the exact length's cost; the
    // margin leaves every atom the squares cannot tell for sure to the exact test.
    const double roomSquared = mean * mean / 4 * (1 + 1e-6);
    // Only the atoms within that room along x can lack it (the atoms by x, kept in step as terminal
    // atoms move): a long chain's terminal atoms are not each measured against every atom.
    std::vector<std::pair<double, std::uint32_t>> byX;
    bool finite = true;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const core::PlaneVector p = core::atomPosition(F.atoms(), a);
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        byX.emplace_back(p.x, a);
    }
    std::sort(byX.begin(), byX.end());
    const double window = std::sqrt(roomSquared) * 1.001;
    auto clearlyRoomy = [&](std::uint32_t atom, core::PlaneVector p) {
        auto it = byX.begin(), end = byX.end();
        if (finite && std::isfinite(window)) {
            it = std::lower_bound(byX.begin(), byX.end(), std::pair{p.x - window, std::uint32_t{0}});
            end = std::upper_bound(it, byX.end(), std::pair{p.x + window, n + 1});
        }
        for (; it != end; ++it) {
            if (it->second == atom) continue;
            const core::PlaneVector d = core::atomPosition(F.atoms(), it->second) - p;
            if (!(d.x * d.x + d.y * d.y > roomSquared)) return false;
        }
        return true;
    };
    for (std::uint32_t t = 1; t <= n; ++t) {
        if (F.atoms().GetNB(t) != 1) continue;
        const core::PlaneVector here = core::atomPosition(F.atoms(), t);
        if (clearlyRoomy(t, here)) continue;
        const double before = nearest(t, here);
        if (before >= mean / 2) continue;
        const std::uint32_t c = F.atoms().GetAC(t, 1);
        const core::PlaneVector centre = core::atomPosition(F.atoms(), c), arm = here - centre;
        // The sides t must keep: of each double bond from c to another atom.
        std::vector<std::pair<core::PlaneVector, double>> sides;
        for (int k = 1; k <= F.atoms().GetNB(c); ++k) {
            const std::uint32_t d = F.atoms().GetAC(c, k);
            const std::int32_t b = F.bondNumber(static_cast<std::int32_t>(c), static_cast<std::int32_t>(d));
            if (d == t || b <= 0 || F.bonds().GetBondType(static_cast<std::uint32_t>(b)) != kDoubleBond) continue;
            const core::PlaneVector axis = core::atomPosition(F.atoms(), d) - centre;
            sides.push_back({axis, core::cross(axis, arm)});
        }
        const std::int32_t crossings = CountCrossings(F, false, 0);
        double best = before;
        core::PlaneVector kept = here;
        for (int step = -6; step <= 6; ++step) {
            if (step == 0) continue;
            const double angle = step * std::numbers::pi / 18;
            const core::PlaneVector p = centre + core::PlaneVector{arm.x * std::cos(angle) - arm.y * std::sin(angle),
                                                                   arm.x * std::sin(angle) + arm.y * std::cos(angle)};
            if (std::any_of(sides.begin(), sides.end(),
                            [&](const auto& side) { return core::cross(side.first, p - centre) * side.second <= 0; }))
                continue;
            const double room = nearest(t, p);
            if (room <= best + 1e-9) continue;
            core::placeAtom(F.atoms(), t, p);
            if (CountCrossings(F, false, 0) <= crossings) best = room, kept = p;
            core::placeAtom(F.atoms(), t, here);
        }
        core::placeAtom(F.atoms(), t, kept);
        if (kept.x == here.x || !finite) continue;
        const core::PlaneVector now = core::atomPosition(F.atoms(), t);
        finite = std::isfinite(now.x) && std::isfinite(now.y);
        byX.erase(std::find(byX.begin(), byX.end(), std::pair{here.x, t}));
        const std::pair moved{now.x, t};
        byX.insert(std::lower_bound(byX.begin(), byX.end(), moved), moved);
    }
}

// changeHeteroRightDown's mirror left to right alone: the heteroatoms towards larger X.
void mirrorHeteroRight(TSimpleMolecule& F) {
    const std::uint32_t n = F.nAtoms();
    if (n < 2) return;
    double low = F.atoms().GetXCoor(1), high = low;
    for (std::uint32_t a = 2; a <= n; ++a)
        low = std::min(low, F.atoms().GetXCoor(a)), high = std::max(high, F.atoms().GetXCoor(a));
    const double middle = (low + high) / 2;
    int before = 0, after = 0;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (core::TAtomArray::IsHetero(F.atoms().GetPeriodicPosition(a))) ++(F.atoms().GetXCoor(a) < middle ? before : after);
    if (before <= after) return;
    for (std::uint32_t a = 1; a <= n; ++a) F.atoms().SetXCoor(a, 2 * middle - F.atoms().GetXCoor(a));
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const int type = F.bonds().GetBondType(b);
        if (type == kWedgeUp) F.bonds().SetBondType(b, kWedgeDown);
        else if (type == kWedgeDown) F.bonds().SetBondType(b, kWedgeUp);
    }
}

struct FragmentDrawing {
    bool connected = true;     // F's connection table is current (the built-in layouts leave it so)
    bool perspective = false;  // drawn round a cage in perspective, upright as its template stands
};

// Whether two atoms of F may stand closer than bonds mean bonds (NearestAtoms' measure): squared
// distances, with a margin for rounding, pass over the pairs that surely do not. mean: F's
// AverageBondLength.
bool mayStandCloser(const TSimpleMolecule& F, double bonds, double mean) {
    const double bond = F.nBonds() > 0 ? mean : 0;
    if (!(bond > 0)) return false;
    const double limit = bonds * bonds * bond * bond * (1 + 1e-6);
    const std::uint32_t n = F.nAtoms();
    std::vector<core::PlaneVector> points = positionsOf(F);
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = i + 1; j < n; ++j) {
            const core::PlaneVector d = points[i] - points[j];
            if (!(d.x * d.x + d.y * d.y > limit)) return true;
        }
    return false;
}

// Every template that fits F in turn (and the rule layout last), each improved by flips and judged
// by its crossings, crowded atoms and squeezed bonds; the first best is kept. connectedOnEntry: F's
// connection table is current as it comes.
FragmentDrawing layOutFragmentByAlternatives(TEditedMolecule& F, bool drawingCounts, const GivenRingBonds& given,
                                             bool connectedOnEntry) {
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) {
        core::TSingleAtom atom = F.atoms().GetData(a);
        atom.AEnumerator = static_cast<std::uint16_t>(a);
        F.atoms().PutData(a, atom);
    }
    const WantedDoubleBonds configurations = recordDoubleBonds(F, drawingCounts, given, connectedOnEntry);
    DrawingScore best;
    // The best drawing so far is F's own while holdsBest (the first judged always is the best so far),
    // else B's: it goes to B only when F is to take another drawing, which most fragments never do.
    std::unique_ptr<TEditedMolecule> B;
    bool holdsBest = false, bestPerceived = false, bestInPerspective = false;
    double bestMean = 0;    // the best drawing's AverageBondLength
    TSimpleMolecule start;  // a copy of F's molecule alone: the search state of a TEditedMolecule is not needed
    start.MoleculeCopy(&F);
    auto restart = [&] {
        if (holdsBest) {
            if (!B) B = std::make_unique<TEditedMolecule>();
            B->MoleculeCopy(&F);
        }
        holdsBest = false;
        F.MoleculeCopy(&start);
    };
    // A template database must never make a drawing worse than the built-in templates do: where its
    // best still has faults, the built-in route is tried too and the better kept (a tie keeps the
    // database's).
    const bool database = RedrawDatabase() != nullptr;
    bool ruleLayoutTried = false;
    // The built-in layouts leave F perceived; a database's and the layout around a metal may not.
    // ligandCrossings: those of bonds from a metal inside a ring to ligands outside it, also meant.
    auto judge = [&](bool ruleLayout, std::int32_t templateCrossings, bool builtIn, std::int32_t ligandCrossings = 0) {
        // A template that crosses its own bonds on purpose is a cage in perspective.
        const bool perspective = templateCrossings > 0;
        const std::int32_t meantCrossings = templateCrossings + ligandCrossings;
        ruleLayoutTried = ruleLayoutTried || ruleLayout;
        restoreDoubleBonds(F, configurations, builtIn && !database);
        const std::vector<core::PlaneVector> laidOut = positionsOf(F);
        // A drawing that had no crossing to mend and was not moved since has none to count again,
        // and the mean bond it was measured by.
        const double mean = F.AverageBondLength();
        const bool uncrossed = MinimizeCrossings(F, mean) == 0 && samePositions(F, laidOut);
        relieveTerminalAtoms(F, uncrossed ? mean : F.AverageBondLength());
        const bool unmoved = uncrossed && samePositions(F, laidOut);
        const double scoredMean = unmoved ? mean : F.AverageBondLength();
        if (const DrawingScore score = scoreOf(F, meantCrossings, unmoved, scoredMean); score < best) {
            best = score;
            bestMean = scoredMean;
            holdsBest = true;
            bestPerceived = builtIn && !database;
            bestInPerspective = perspective;
        }
    };
    bool fresh = true;  // F is still a copy of start
    for (const TemplateRoute route : {TemplateRoute::Configured, TemplateRoute::BuiltIn}) {
        if (route == TemplateRoute::BuiltIn && (!database || best.faults == 0)) break;
        for (std::int32_t J = 0; J >= 0;) {
            if (!fresh) restart();
            fresh = false;
            std::int32_t made = 0;
            try {
                J = layoutFragment(F, J, 0, route, &made);
            } catch (const platform::Exception&) {
                // A template layout that went wrong: this fragment gets the rule layout instead.
                restart();
                layOutByRules(F, true);
                J = -1;
                made = 0;
            }
            // J - 1 is the template this layout went round, whose own crossings are meant.
            judge(J<0, J> 0 ? templatesOf(route).ownCrossings[static_cast<std::size_t>(J - 1)] : 0, true, made);
            if (best.faults == 0) J = -1;
        }
    }
    // A template drawing without faults but with uneven bonds is weighed against the rule layout
    // alone, which is quick; the remaining templates are not tried for it.
    if (best.faults == 0 && best.uneven > 0 && !ruleLayoutTried) {
        restart();
        layOutByRules(F, true);
        judge(true, 0, true);
    }
    // A metal whose chelate rings are all one ligand's and pass through it (EDTA at one metal): the
    // rings as a wheel round the metal, the core the rest is drawn round. The templates and the rule
    // layout fold them onto one another.
    if (best.faults > 0) {
        restart();
        perceiveRings(F);
        if (const auto wheel = ChelateWheel(F); !wheel.empty()) {
            TEditedMolecule T;
            std::vector<std::uint32_t> image{0};
            for (const auto& [a, p] : wheel) {
                core::TSingleAtom atom = F.atoms().GetData(a);
                atom.RX = p.x;
                atom.RY = p.y;
                T.atoms().Append(&atom, 1);
                image.push_back(a);
            }
            try {
                layoutAroundTemplate(F, T, image, TemplateRoute::Configured);
                judge(false, 0, true);
            } catch (const platform::Exception&) {
                // Left to the layouts below.
            }
        }
    }
    // A metal complex whose drawing still has faults: its ligands, each laid out alone, radiate from
    // the metal (six pyridines at one nickel put their rings on one another otherwise).
    if (best.faults > 0) {
        restart();
        F.DefineConn();
        if (LayOutAroundMetal(F, [&](TEditedMolecule& L) { layOutFragmentByAlternatives(L, drawingCounts, given, false); }))
            judge(false, 0, false);
    }
    if (!holdsBest) F.MoleculeCopy(B.get());
    // F now holds the best drawing; its connection table is current when a built-in layout drew it.
    if (!bestPerceived) F.DefineConn();
    bool connected = true;
    // Atoms still crowded (the two oxygens at the metal of a salen), or two atoms of one ring system
    // only just clear (a trans double bond in a bridge): the best drawing relaxed as a whole, taken
    // when it is better, or as good with those atoms farther apart.
    // A faultless drawing rarely has two atoms that close: the nearest pair is looked for only where
    // one may be.
    if (F.nAtoms() <= kMostRelaxedAtoms && (best.faults > 0 || mayStandCloser(F, kComfortablyClear, bestMean))) {
        const NearestPair nearest = NearestAtoms(F);
        const bool tight = nearest.distance < kComfortablyClear && InOneRingSystem(F, nearest.first, nearest.second);
        if (best.faults > 0 || tight) {
            if (!B) B = std::make_unique<TEditedMolecule>();
            B->MoleculeCopy(&F);
            connected = false;
            if (RelaxCrowdedDrawing(F)) {
                restoreDoubleBonds(F, configurations, false);
                relieveTerminalAtoms(F, F.AverageBondLength());
                const DrawingScore score = scoreOf(F, 0, false, F.AverageBondLength());
                if (score < best || (tight && score == best && NearestAtoms(F).distance > nearest.distance + kClearlyFarther)) {
                    B->MoleculeCopy(&F);
                    best = score;
                }
            }
            F.MoleculeCopy(B.get());
        }
    }
    clearBondStereo(F);
    return {connected, bestInPerspective};
}

// The fragments, each laid out, one after another in W, with the rectangle each takes.
std::vector<FragmentRect> joinFragments(TEditedMolecule& W, const std::vector<std::unique_ptr<TEditedMolecule>>& fragments) {
    W.MoleculeZero();
    std::vector<FragmentRect> rects;
    for (const auto& fragment : fragments) {
        double fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
        bool first = true;
        const auto offset = static_cast<std::uint16_t>(core::appendMolecule(W, *fragment, [&](core::TSingleAtom& atom) {
            const double x = atom.RX, y = atom.RY;  // the record is packed: no references to its fields
            if (first) fx0 = fx1 = x, fy0 = fy1 = y, first = false;
            fx0 = std::min(fx0, x), fx1 = std::max(fx1, x);
            fy0 = std::min(fy0, y), fy1 = std::max(fy1, y);
        }));
        FragmentRect rect;
        rect.firstAtom = offset + 1;
        rect.width = static_cast<float>(fx1 - fx0);
        rect.height = static_cast<float>(fy1 - fy0);
        rects.push_back(rect);
    }
    W.DefineConn();
    return rects;
}

// Several fragments side by side, each in its packed rectangle.
void packFragments(TEditedMolecule& W, std::vector<FragmentRect>& rects) {
    if (rects.size() < 2) return;
    const double H = W.AverageBondLength();
    for (FragmentRect& rect : rects) rect.width += static_cast<float>(H), rect.height += static_cast<float>(H);
    PackFragmentRects(rects, kPackingRatio);
    TListar list(W.nAtoms());
    for (const FragmentRect& rect : rects) {
        std::uint16_t count = 0;
        bool test = false;
        W.MakeFragment(count, list, static_cast<std::uint32_t>(rect.firstAtom), 0, test);
        std::vector<std::uint32_t> atoms;
        for (std::uint16_t k = 1; k <= count; ++k) atoms.push_back(list.GetData(k));
        PlaceFragmentInRect(W, atoms, H / 2, rect);
    }
}

// The new coordinates into M, once W has been checked to name every atom of M exactly once.
void writeCoordinatesBack(TSimpleMolecule& M, const TSimpleMolecule& W) {
    const std::uint32_t n = M.nAtoms();
    if (W.nAtoms() != n) throw platform::EAlgorithmError("Logic error");
    std::vector<std::uint32_t> source(n + 1, 0);
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::int32_t i = identity(W, k);
        if (i < 1 || static_cast<std::uint32_t>(i) > n || source[static_cast<std::uint32_t>(i)] != 0)
            throw platform::EAlgorithmError("Logic error");
        source[static_cast<std::uint32_t>(i)] = k;
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
        M.atoms().SetXCoor(i, W.atoms().GetXCoor(source[i]));
        M.atoms().SetYCoor(i, W.atoms().GetYCoor(source[i]));
    }
}

}  // namespace

void FineRedrawMolecule(TSimpleMolecule& M, platform::RandomGenerator& random,
                        const std::vector<RingBondConfiguration>& givenRingBonds) {
    M.DefineConn();
    // A bond that names no atom empties the molecule.
    const std::uint32_t n = M.nAtoms();
    if (n == 0) return;
    const bool randomStart = startFromRandomPoints(M, random);
    const double targetLength = M.AverageBondLength();
    GivenRingBonds given;
    for (const RingBondConfiguration& c : givenRingBonds)
        if (c.bond >= 1 && c.bond <= M.nBonds())
            given[std::minmax<std::int32_t>(M.bonds().GetAtomNumber(c.bond, 1), M.bonds().GetAtomNumber(c.bond, 2))] = c.trans;

    // The working copy holds M's atoms and bonds alone, as each fragment cut from it would.
    TEditedMolecule W;
    M.atoms().AssignTo(W.atoms());
    M.bonds().AssignTo(W.bonds());
    // The rule layout keeps its clearances in bond lengths of about 1: from a random start, whose
    // bonds are several units long, it tangled fused rings (a xanthene in half the starts). The
    // working copy starts at bond length 1; the drawing is scaled to targetLength at the end.
    // W's bonds and atoms are M's: its mean bond is targetLength.
    if (randomStart) scaleFromBondLength(W, targetLength, 1.0);
    for (std::uint32_t a = 1; a <= n; ++a) setIdentity(W, a, static_cast<std::int32_t>(a));
    const std::vector<StereoRecord> stereo = wedgedCentres(M);

    // W's connection table is M's, which is current.
    const std::vector<std::unique_ptr<TEditedMolecule>> fragments = splitFragments(W);
    std::vector<TEditedMolecule*> pieces{&W};
    if (!fragments.empty()) {
        pieces.clear();
        for (const auto& fragment : fragments) pieces.push_back(fragment.get());
    }
    // A molecule of one piece is laid out in W, whose atoms are M's with their connections as just
    // built, unless M's brackets counted in the valences (W has none).
    const bool connected = fragments.empty() && M.brackets().MaxIndex() == 0;
    for (TEditedMolecule* piece : pieces) {
        TEditedMolecule& F = *piece;
        const FragmentDrawing drawing = layOutFragmentByAlternatives(F, !randomStart, given, connected);
        if (!drawing.connected) F.DefineConn();
        // A cage in perspective keeps the way its template stands (the rule that turns flat ring
        // systems to their widest turned adamantane by 45 degrees); it may only be mirrored left to
        // right, which keeps it upright.
        if (!drawing.perspective) OrientFragment(F, nullptr);
        scaleToBondLength(F, targetLength);
        if (drawing.perspective) mirrorHeteroRight(F);
        else F.changeHeteroRightDown(nullptr, 0);
    }
    // One piece is the drawing itself: nothing to join or pack (scaled once more all the same, as
    // the joined drawing would be, which may move the last bit).
    if (!fragments.empty()) {
        std::vector<FragmentRect> rects = joinFragments(W, fragments);
        packFragments(W, rects);
    }
    scaleToBondLength(W, targetLength);
    std::vector<core::PlaneVector> drawn;
    for (std::uint32_t a = 1; a <= n; ++a) drawn.push_back(core::atomPosition(M.atoms(), a));
    writeCoordinatesBack(M, W);
    // A new drawing that leaves a wedged centre unreadable, where the old one was readable, is not
    // taken: the configuration outweighs the looks.
    if (!randomStart && !everyCentreReadable(M, stereo)) {
        for (std::uint32_t a = 1; a <= n; ++a) core::placeAtom(M.atoms(), a, drawn[a - 1]);
        if (everyCentreReadable(M, stereo)) return;
        writeCoordinatesBack(M, W);
    }
    restoreWedgedCentres(M, stereo);
    // The new drawing may leave a wedge between two neighbours it now reads both ways from. Without
    // a wedge there is nothing to move (M's connection table, built above, is current).
    bool wedged = false;
    for (std::uint32_t b = 1; b <= M.nBonds() && !wedged; ++b) wedged = isWedge(M.bonds().GetBondType(b));
    if (wedged) core::moveUnclearWedges(M);
}

}  // namespace geometry::layout
