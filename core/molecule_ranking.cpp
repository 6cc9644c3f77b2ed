// Substituent ranking and the stereocentre tests built on it.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

constexpr int kMaxSubstituents = 4;
// The caller's list always receives six entries, whatever the bond count.
constexpr std::uint32_t kRankListEntries = 6;

// Decision matrix values: M[i][j] = kPrecedes when i precedes j, kFollows when j precedes i.
constexpr int kUndecided = 0;
constexpr int kFollows = 1;
constexpr int kPrecedes = 2;
// A pair that a Z/E ranking leaves tied; large enough that neither member can win.
constexpr int kTied = 10;
// The score of the left-out double bond of a Z/E ranking: never the winner.
constexpr int kLeftOutScore = 100;

// The key of an atom (code atomCode) reached from an atom of code fromCode beyond the first sphere.
std::uint16_t laterSphereKey(int fromCode, int atomCode, int isotope) {
    const int own = atomCode == kDeuterium ? 5 : atomCode == kTritium ? 6 : 4 * atomCode + isotope;
    return static_cast<std::uint16_t>(230 * fromCode + own);
}

// The atoms and bonds as the ranking reads them, straight from the molecule and a bond table.
class MoleculeGraph {
public:
    static constexpr bool kRuns = false;

    MoleculeGraph(const TSimpleMolecule& mol, const TBondConnection& bk) : mol_(mol), bk_(bk) {}

    int count(std::uint32_t atom) const { return bk_.GetNB(atom); }
    // Bond k (from 0) at the atom, its far atom and its type.
    std::uint16_t bond(std::uint32_t atom, int k) const { return bk_.GetBN(atom, k + 1); }
    std::uint32_t far(std::uint32_t atom, int k) const { return mol_.bonds().getOppositeAtomNo(bond(atom, k), atom); }
    std::uint8_t type(std::uint32_t atom, int k) const { return mol_.bonds().GetBondType(bond(atom, k)); }
    int code(std::uint32_t atom) const { return mol_.atoms().GetPeriodicPosition(atom); }
    int isotope(std::uint32_t atom) const {
        const int difference = mol_.atoms().GetIzotopDifference(atom);
        return difference == kNoIsotope ? 0 : difference;
    }

private:
    const TSimpleMolecule& mol_;
    const TBondConnection& bk_;
};

// The same, copied once into flat tables for a caller that ranks many centres of one molecule:
// ranking a centre of a long chain walks far along it, and each step reads only these. An atom with
// two neighbours besides hydrogens also holds the keys of the sphere its walk explores there when it
// goes straight on, one key list for each way through.
class FlatGraph {
public:
    static constexpr bool kRuns = true;

    FlatGraph(const TSimpleMolecule& mol, const TBondConnection& bk) {
        const MoleculeGraph source(mol, bk);
        const std::uint32_t n = mol.atoms().NAtoms();
        atoms_.resize(n + 1);
        first_.assign(n + 2, 0);
        for (std::uint32_t a = 1; a <= n; ++a) {
            atoms_[a] = {source.code(a), source.isotope(a)};
            first_[a] = static_cast<std::uint32_t>(entries_.size());
            for (int k = 0; k < source.count(a); ++k)
                entries_.push_back({source.bond(a, k), static_cast<std::uint16_t>(source.far(a, k)), source.type(a, k)});
        }
        first_[n + 1] = static_cast<std::uint32_t>(entries_.size());
        runs_.resize(n + 1);
        for (std::uint32_t a = 1; a <= n; ++a) runs_[a] = runThrough(a);
        findTrees();
    }

    // Whether the atom's connected piece has no ring.
    bool acyclic(std::uint32_t atom) const { return treePiece_[atom]; }

    // The next atom and the keys of sphere s when the walk whose sphere values are given goes
    // straight on through atom at (of sphere s), or nothing where it does not.
    struct Step {
        std::uint32_t atom = 0;
        std::uint64_t keys = 0;
    };
    // The same for a walk known to come from atom from, whatever the sphere values.
    std::optional<Step> onFrom(std::uint32_t at, std::uint32_t from) const {
        const Run& run = runs_[at];
        const int d = run.ends[0] == from ? 0 : run.ends[1] == from && from != 0 ? 1 : -1;
        if (d < 0 || !run.valid[d]) return std::nullopt;
        return Step{run.ends[1 - d], run.keys[d]};
    }
    template <class Values> std::optional<Step> straightOn(std::uint32_t at, const Values& values, std::uint32_t s) const {
        const Run& run = runs_[at];
        if (run.ends[0] == 0) return std::nullopt;
        const std::uint32_t v0 = values[run.ends[0]], v1 = values[run.ends[1]];
        for (int d = 0; d < 2; ++d)
            if (run.valid[d] && (d == 0 ? v0 : v1) == s - 1 && (d == 0 ? v1 : v0) == 0) return Step{run.ends[1 - d], run.keys[d]};
        return std::nullopt;
    }

    int count(std::uint32_t atom) const { return static_cast<int>(first_[atom + 1] - first_[atom]); }
    std::uint16_t bond(std::uint32_t atom, int k) const { return entries_[first_[atom] + k].bond; }
    std::uint32_t far(std::uint32_t atom, int k) const { return entries_[first_[atom] + k].far; }
    std::uint8_t type(std::uint32_t atom, int k) const { return entries_[first_[atom] + k].type; }
    int code(std::uint32_t atom) const { return atoms_[atom].code; }
    int isotope(std::uint32_t atom) const { return atoms_[atom].isotope; }

private:
    struct Atom {
        int code = 0;
        int isotope = 0;
    };
    struct Entry {
        std::uint16_t bond = 0;
        std::uint16_t far = 0;
        std::uint8_t type = 0;
    };
    // ends: the two neighbours besides hydrogens (0 for another atom); keys[d]: the sorted keys of
    // the walk that came from ends[d] and goes on to the other, packed largest first, 16 bits each,
    // so that two such spheres compare as their packed keys do (valid[d] false past four keys).
    struct Run {
        std::array<std::uint16_t, 2> ends{};
        std::array<std::uint64_t, 2> keys{};
        std::array<bool, 2> valid{};
    };

    Run runThrough(std::uint32_t at) const {
        Run run;
        int heavy = 0;
        for (std::uint32_t e = first_[at]; e < first_[at + 1]; ++e) {
            if (atoms_[entries_[e].far].code == kHydrogen) continue;
            if (heavy == 2) return Run{};
            run.ends[heavy++] = entries_[e].far;
        }
        if (heavy != 2 || run.ends[0] == run.ends[1]) return Run{};
        for (int d = 0; d < 2; ++d) {
            // The keys as the sphere's exploration makes them: the way back gives only the
            // repeats of a double or triple bond.
            std::array<std::uint16_t, 6> keys{};
            std::size_t size = 0;
            for (std::uint32_t e = first_[at]; e < first_[at + 1]; ++e) {
                const Entry& entry = entries_[e];
                const int code = atoms_[entry.far].code;
                if (code == kHydrogen) continue;
                const std::uint16_t key = laterSphereKey(atoms_[at].code, code, atoms_[entry.far].isotope);
                if (entry.far != run.ends[d]) keys[size++] = key;
                if (entry.type == kDoubleBond || entry.type == kTripleBond) keys[size++] = key;
                if (entry.type == kTripleBond) keys[size++] = key;
            }
            if (size > 4) continue;
            std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(size), std::greater<>());
            run.keys[d] = std::uint64_t{keys[0]} << 48 | std::uint64_t{keys[1]} << 32 | std::uint64_t{keys[2]} << 16 | keys[3];
            run.valid[d] = true;
        }
        return run;
    }

    // A piece is a tree when it has one bond fewer than atoms.
    void findTrees() {
        const std::uint32_t n = static_cast<std::uint32_t>(atoms_.size() - 1);
        treePiece_.assign(n + 1, false);
        std::vector<std::uint32_t> piece(n + 1, 0), queue;
        for (std::uint32_t start = 1; start <= n; ++start) {
            if (piece[start] != 0) continue;
            queue.assign(1, start);
            piece[start] = start;
            std::size_t ends = 0;
            for (std::size_t i = 0; i < queue.size(); ++i) {
                const std::uint32_t at = queue[i];
                ends += first_[at + 1] - first_[at];
                for (std::uint32_t e = first_[at]; e < first_[at + 1]; ++e)
                    if (piece[entries_[e].far] == 0) {
                        piece[entries_[e].far] = start;
                        queue.push_back(entries_[e].far);
                    }
            }
            if (ends / 2 + 1 != queue.size()) continue;
            for (const std::uint32_t at : queue) treePiece_[at] = true;
        }
    }

    std::vector<Atom> atoms_;
    std::vector<std::uint32_t> first_;
    std::vector<Entry> entries_;
    std::vector<Run> runs_;
    std::vector<bool> treePiece_;
};

// The atoms as the ranking sees them: the far atom of a left-out double bond counts as code 0,
// so that the rest of its end is ranked as if that side were empty. Nothing is written to the
// molecule, which stays readable by others meanwhile.
template <class Graph> class RankingView {
public:
    RankingView(const TSimpleMolecule& mol, const Graph& graph, std::uint32_t hiddenAtom)
        : mol_(mol), graph_(graph), hidden_(hiddenAtom) {}

    const Graph& graph() const { return graph_; }
    int code(std::uint32_t atom) const { return atom == hidden_ ? 0 : graph_.code(atom); }
    int isotope(std::uint32_t atom) const { return graph_.isotope(atom); }

    // The order in which substituents are numbered (signed: an isotope may lower it).
    int numberingKey(std::uint32_t atom) const { return 10 * code(atom) + isotope(atom); }
    // The neighbours of the centre. Tritium sits just above deuterium, as hydrogen with an isotope
    // difference of 2 would, rather than above every element as its atom code would put it.
    std::uint16_t firstSphereKey(std::uint32_t atom) const {
        const int c = code(atom);
        if (c == kDeuterium) return 110;
        if (c == kTritium) return 120;
        return static_cast<std::uint16_t>(100 * c + 10 * isotope(atom));
    }
    // Atom X (code atomCode) reached from an atom of code fromCode beyond the first sphere.
    std::uint16_t laterSphereKey(int fromCode, std::uint32_t atom, int atomCode) const {
        return core::laterSphereKey(fromCode, atomCode, isotope(atom));
    }
    // The last tie-break: the element, then the hydrogens the atom carries.
    std::uint16_t fallbackKey(std::uint32_t atom) const {
        return static_cast<std::uint16_t>(230 * code(atom) + mol_.GetNH(static_cast<std::int32_t>(atom)));
    }

private:
    const TSimpleMolecule& mol_;
    const Graph& graph_;
    std::uint32_t hidden_;
};

// Sphere values of the atoms a substituent's exploration reached, by atom number (0 unreached), in
// an entry per atom that the comparison of one centre lends, zeroed.
class SphereMap {
public:
    explicit SphereMap(std::span<std::uint32_t> values) : values_(values) {}
    SphereMap(const SphereMap&) = delete;
    SphereMap& operator=(const SphereMap&) = delete;

    std::uint32_t operator[](std::uint32_t atom) const { return values_[atom]; }
    void set(std::uint32_t atom, std::uint32_t value) {
        assert(value != 0);
        if (values_[atom] == 0) reached_.push_back(atom);
        values_[atom] = value;
    }
    // Every atom given a value, once each.
    const std::vector<std::uint32_t>& reached() const { return reached_; }

private:
    std::span<std::uint32_t> values_;
    std::vector<std::uint32_t> reached_;
};

// One substituent of the centre: its bond, its first atom and how far its exploration has come.
struct Substituent {
    std::uint16_t bond = 0;
    std::uint16_t atom = 0;
    // 0 unreached, 1 the centre, 2 the first atom, s reached in sphere s (one entry per atom).
    std::unique_ptr<SphereMap> sphere;
    // The atoms whose sphere value is the one being explored next.
    std::vector<std::uint32_t> frontier;
    // The keys of the sphere last explored, largest first.
    std::vector<std::uint16_t> keys;
    std::vector<std::uint32_t> noted;  // the atoms met in the sphere being explored
    bool reachedNew = false;
    std::uint32_t deepest = 2;  // the greatest value in sphere
};

// Sorts a sphere's keys largest first (a sphere holds a few).
void sortKeys(std::vector<std::uint16_t>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i)
        for (std::size_t j = i; j > 0 && keys[j - 1] < keys[j]; --j) std::swap(keys[j - 1], keys[j]);
}

template <class Graph> class Ranking {
public:
    explicit Ranking(const RankingView<Graph>& view) : view_(view), graph_(view.graph()) {}

    // Explores sphere s of a substituent: every atom one bond out from its frontier, keys for the
    // atoms met (twice or three times over a double or triple bond), except the way back.
    void expandSphere(Substituent& sub, std::uint32_t s) const {
        sub.keys.clear();
        sub.reachedNew = false;
        std::vector<std::uint32_t>& noted = sub.noted;
        noted.clear();
        for (const std::uint32_t from : sub.frontier) {
            const int count = graph_.count(from);
            const int fromCode = view_.code(from);
            for (int k = 0; k < count; ++k) {
                const std::uint32_t atom = graph_.far(from, k);
                const int atomCode = view_.code(atom);
                if (atomCode == kHydrogen) continue;
                const std::uint16_t key = view_.laterSphereKey(fromCode, atom, atomCode);
                const std::uint32_t reached = (*sub.sphere)[atom];
                if (reached == 0) sub.reachedNew = true;
                if (reached != s - 1) {
                    sub.keys.push_back(key);
                    noted.push_back(atom);
                }
                const std::uint8_t type = graph_.type(from, k);
                if (type == kDoubleBond || type == kTripleBond) sub.keys.push_back(key);
                if (type == kTripleBond) sub.keys.push_back(key);
            }
        }
        // Atoms met before move outward with the new ones: a ring is walked round again.
        sub.frontier.clear();
        for (const std::uint32_t atom : noted) {
            if ((*sub.sphere)[atom] == s + 1) continue;
            sub.sphere->set(atom, s + 1);
            sub.frontier.push_back(atom);
        }
        if (!sub.frontier.empty()) sub.deepest = std::max(sub.deepest, s + 1);
        sortKeys(sub.keys);
    }

    // The keys of the deepest atoms reached, by element and hydrogen count.
    void hydrogenFallback(Substituent& sub) const {
        sub.keys.clear();
        for (const std::uint32_t atom : sub.sphere->reached())
            if ((*sub.sphere)[atom] == sub.deepest) sub.keys.push_back(view_.fallbackKey(atom));
        std::sort(sub.keys.begin(), sub.keys.end(), std::greater<>());
    }

private:
    const RankingView<Graph>& view_;
    const Graph& graph_;
};

// Key entry i (from 0) of a list padded with zeros.
std::uint16_t keyAt(const std::vector<std::uint16_t>& keys, std::size_t i) { return i < keys.size() ? keys[i] : 0; }

void clearRankList(TListar& List) {
    if (List.MaxIndex() < kRankListEntries) List.ReDim(kRankListEntries);
    for (std::uint32_t i = 1; i <= kRankListEntries; ++i) List.PutData(i, 0);
}

// The substituents of a centre, in the first n entries.
using Substituents = std::array<Substituent, kMaxSubstituents>;
// Decision matrix: M[i][j] is kPrecedes when substituent i precedes j, kFollows when j precedes i.
using DecisionMatrix = std::array<std::array<int, kMaxSubstituents>, kMaxSubstituents>;

bool undecided(const DecisionMatrix& M, int n, int k) {
    for (int j = 0; j < n; ++j)
        if (j != k && M[k][j] == kUndecided) return true;
    return false;
}

// What ranking the substituents of a centre finds (see RankSubstituents).
struct SubstituentRanking {
    // Whether a bond at the centre is double, and whether a Z/E ranking over the left-out bond is
    // blocked: known only for 2 to 4 bonds without an either bond.
    struct CentreBonds {
        bool hasDouble = false;
        std::int16_t zeBlocked = 1;
    };
    std::uint16_t bondCount = 0;
    std::optional<CentreBonds> centreBonds;
    // The bonds best first (a Z/E ranking names only the best); all 0 when two cannot be told apart.
    std::array<std::uint16_t, kMaxSubstituents> order{};
};

// The n bonds at the centre as substituents; nothing with an either bond among them.
template <class Graph> std::optional<Substituents> substituentsAt(const Graph& graph, std::uint32_t centre, int n) {
    Substituents subs;
    for (int k = 0; k < n; ++k) {
        subs[k].bond = graph.bond(centre, k);
        subs[k].atom = static_cast<std::uint16_t>(graph.far(centre, k));
        if (graph.type(centre, k) == kEitherBond) return std::nullopt;
    }
    return subs;
}

SubstituentRanking::CentreBonds centreBondsOf(const TBondArray& bonds, const Substituents& subs, int n, std::uint16_t leftOut) {
    SubstituentRanking::CentreBonds out;
    for (int k = 0; k < n; ++k)
        if (bonds.GetBondType(subs[k].bond) == kDoubleBond) out.hasDouble = true;
    const auto isLeftOut = [&](const Substituent& s) { return s.bond == leftOut; };
    if (leftOut == 0 || std::none_of(subs.begin(), subs.begin() + n, isLeftOut)) return out;
    const std::uint8_t type = bonds.GetBondType(leftOut);
    if (type == kSingleBond || type == kDoubleBond) out.zeBlocked = 0;
    // A double bond beside another double bond at the centre: a cumulated end.
    if (type == kDoubleBond)
        for (int k = 0; k < n; ++k)
            if (subs[k].bond != leftOut && bonds.GetBondType(subs[k].bond) == kDoubleBond) out.zeBlocked = 1;
    return out;
}

// The far atom of the left-out bond, 0 without one; nothing when that bond is not at the centre.
std::optional<std::uint32_t> leftOutAtom(const Substituents& subs, int n, std::uint16_t leftOut) {
    if (leftOut == 0) return 0;
    const auto left = std::find_if(subs.begin(), subs.begin() + n, [&](const Substituent& s) { return s.bond == leftOut; });
    if (left == subs.begin() + n) return std::nullopt;
    return left->atom;
}

// A valency of 15 stands for "no implicit hydrogens", as everywhere in the model.
int implicitHydrogensOf(const TAtomArray& atoms, std::uint32_t atom) {
    const int valency = atoms.GetValency(atom) == kNoImplicitHydrogens ? 0 : atoms.GetValency(atom);
    return std::max(0, valency - atoms.GetCurrValence(atom) - std::abs(atoms.GetCharge(atom)));
}

// The decision matrix of a centre's substituents, filled sphere by sphere until every pair is
// decided or nothing is left to compare.
template <class Graph> class SubstituentComparison {
public:
    SubstituentComparison(const RankingView<Graph>& view, std::uint32_t centre, Substituents& subs, int n,
                          std::size_t atomEntries)
        : view_(view),
          graph_(view.graph()),
          ranking_(view),
          centre_(centre),
          subs_(subs),
          n_(n),
          sphereValues_(static_cast<std::size_t>(n) * atomEntries, 0) {
        for (int k = 0; k < n_; ++k) {
            subs_[k].sphere = std::make_unique<SphereMap>(
                std::span<std::uint32_t>(sphereValues_).subspan(static_cast<std::size_t>(k) * atomEntries, atomEntries));
            subs_[k].sphere->set(centre_, 1);
            subs_[k].sphere->set(subs_[k].atom, 2);
            subs_[k].frontier = {subs_[k].atom};
        }
    }

    DecisionMatrix decide(std::uint32_t hidden) {
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                if (view_.firstSphereKey(subs_[j].atom) < view_.firstSphereKey(subs_[i].atom)) prefer(i, j);
        for (std::uint32_t s = 2;; ++s) {
            Open open{};
            bool anyOpen = false;
            for (int k = 0; k < n_; ++k) anyOpen |= open[k] = undecided(M_, n_, k);
            if (!anyOpen) break;
            if (hidden == 0) s = straightOn(s, open);
            if (!compareSphere(s, open)) break;
        }
        return M_;
    }

private:
    using Open = std::array<bool, kMaxSubstituents>;

    void prefer(int winner, int loser) {
        M_[winner][loser] = kPrecedes;
        M_[loser][winner] = kFollows;
    }

    // Explores sphere s of the open substituents and decides the pairs it tells apart; false when
    // nothing was left to compare, after the substituent that reaches further won each open pair.
    bool compareSphere(std::uint32_t s, const Open& open) {
        std::size_t longest = 0;
        bool reachedNew = false;
        for (int k = 0; k < n_; ++k) {
            if (!open[k]) continue;
            ranking_.expandSphere(subs_[k], s);
            reachedNew |= subs_[k].reachedNew;
            longest = std::max(longest, subs_[k].keys.size());
        }
        bool exhausted = longest == 0 || !reachedNew;
        if (exhausted && !fallbackUsed_) {
            fallbackUsed_ = true;
            for (int k = 0; k < n_; ++k)
                if (open[k]) ranking_.hydrogenFallback(subs_[k]);
            longest = 1;
            exhausted = false;
        }
        for (int i = 0; i < n_; ++i)
            for (int j = i + 1; j < n_; ++j) {
                if (M_[i][j] != kUndecided) continue;
                if (exhausted) {
                    if (subs_[i].deepest > subs_[j].deepest) prefer(i, j);
                    else if (subs_[j].deepest > subs_[i].deepest) prefer(j, i);
                    continue;
                }
                for (std::size_t e = 0; e < longest; ++e) {
                    const std::uint16_t a = keyAt(subs_[i].keys, e), b = keyAt(subs_[j].keys, e);
                    if (a == b) continue;
                    if (a > b) prefer(i, j);
                    else prefer(j, i);
                    break;
                }
            }
        return !exhausted;
    }

    // Where each open walk stands and goes next, and the keys of its next sphere.
    struct Walks {
        std::array<int, kMaxSubstituents> walking{};
        int count = 0;
        std::array<std::uint32_t, kMaxSubstituents> at{}, next{};
        std::array<std::uint64_t, kMaxSubstituents> keys{};
    };

    // While every open substituent's walk goes straight on through atoms of two neighbours, one new
    // atom a sphere, the spheres are compared by the keys made beforehand for such atoms (a long
    // chain costs a few instructions an atom); the first sphere that tells two of them apart, or
    // leaves such a run, is explored as any other. Returns the sphere to explore next.
    std::uint32_t straightOn(std::uint32_t s, const Open& open) {
        if constexpr (Graph::kRuns) {
            Walks walks;
            for (int k = 0; k < n_; ++k)
                if (open[k]) walks.walking[walks.count++] = k;
            std::array<std::pair<int, int>, 6> tied{};
            int pairs = 0;
            for (int i = 0; i < walks.count; ++i)
                for (int j = i + 1; j < walks.count; ++j)
                    if (M_[walks.walking[i]][walks.walking[j]] == kUndecided) tied[pairs++] = {i, j};
            // The first step reads the way back from the sphere values, the others know it.
            for (int w = 0; w < walks.count; ++w) {
                const Substituent& sub = subs_[walks.walking[w]];
                if (sub.frontier.size() != 1) return s;
                const auto step = graph_.straightOn(sub.frontier[0], *sub.sphere, s);
                if (!step) return s;
                walks.at[w] = sub.frontier[0];
                walks.next[w] = step->atom;
                walks.keys[w] = step->keys;
            }
            if (walks.count == 2 && pairs == 1) return tiedPairStraightOn(s, walks);
            return tiedStraightOn(s, walks, std::span(tied.data(), static_cast<std::size_t>(pairs)));
        }
        return s;
    }

    // The usual case of straightOn (two chains of one centre tied), in a tighter loop. In a molecule
    // without rings each walk is a plain breadth-first one: every atom it meets is new and none is
    // met again, so the atoms passed need no sphere values, only the two it stops at.
    std::uint32_t tiedPairStraightOn(std::uint32_t s, const Walks& walks) {
        Substituent& a = subs_[walks.walking[0]];
        Substituent& b = subs_[walks.walking[1]];
        const bool tree = graph_.acyclic(centre_);
        std::uint32_t atA = walks.at[0], atB = walks.at[1], nextA = walks.next[0], nextB = walks.next[1];
        std::uint32_t fromA = 0, fromB = 0;
        std::uint64_t keysA = walks.keys[0], keysB = walks.keys[1];
        while (keysA == keysB) {
            if (!tree) {
                a.sphere->set(nextA, s + 1);
                b.sphere->set(nextB, s + 1);
            }
            fromA = atA;
            fromB = atB;
            atA = nextA;
            atB = nextB;
            ++s;
            const auto stepA = graph_.onFrom(atA, fromA);
            if (!stepA || (!tree && (*a.sphere)[stepA->atom] != 0)) break;
            const auto stepB = graph_.onFrom(atB, fromB);
            if (!stepB || (!tree && (*b.sphere)[stepB->atom] != 0)) break;
            nextA = stepA->atom;
            nextB = stepB->atom;
            keysA = stepA->keys;
            keysB = stepB->keys;
        }
        if (atA == walks.at[0]) return s;
        for (Substituent* sub : {&a, &b}) {
            const std::uint32_t atom = sub == &a ? atA : atB, previous = sub == &a ? fromA : fromB;
            if (tree) {
                sub->sphere->set(previous, s - 1);
                sub->sphere->set(atom, s);
            }
            sub->frontier[0] = atom;
            sub->deepest = std::max(sub->deepest, s);
        }
        return s;
    }

    // straightOn for any number of open walks and tied pairs (indices into walks.walking).
    std::uint32_t tiedStraightOn(std::uint32_t s, Walks walks, std::span<const std::pair<int, int>> tied) {
        std::array<std::uint32_t, kMaxSubstituents> from{};
        for (;;) {
            for (const auto& [first, second] : tied)
                if (walks.keys[first] != walks.keys[second]) return s;
            for (int w = 0; w < walks.count; ++w) {
                Substituent& sub = subs_[walks.walking[w]];
                sub.sphere->set(walks.next[w], s + 1);
                sub.frontier[0] = walks.next[w];
                sub.deepest = std::max(sub.deepest, s + 1);
                from[w] = walks.at[w];
                walks.at[w] = walks.next[w];
            }
            ++s;
            for (int w = 0; w < walks.count; ++w) {
                const auto step = graph_.onFrom(walks.at[w], from[w]);
                if (!step || (*subs_[walks.walking[w]].sphere)[step->atom] != 0) return s;
                walks.next[w] = step->atom;
                walks.keys[w] = step->keys;
            }
        }
    }

    const RankingView<Graph>& view_;
    const Graph& graph_;
    const Ranking<Graph> ranking_;
    std::uint32_t centre_;
    Substituents& subs_;
    int n_;
    std::vector<std::uint32_t> sphereValues_;  // the substituents' sphere maps, one after another
    DecisionMatrix M_{};
    bool fallbackUsed_ = false;
};

// The best substituent besides the left-out bond's: the lowest score, where a pair left undecided
// counts against both; 0 when two share the best score.
std::uint16_t bestBesideLeftOut(DecisionMatrix M, const Substituents& subs, int n, std::uint16_t leftOut) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && M[i][j] == kUndecided) M[i][j] = kTied;
    std::array<int, kMaxSubstituents> score{};
    for (int k = 0; k < n; ++k) {
        for (int i = 0; i < n; ++i) score[k] += M[i][k];
        if (subs[k].bond == leftOut) score[k] = kLeftOutScore;
    }
    int best = -1;
    for (int k = 0; k < n; ++k)
        if (score[k] < kLeftOutScore && (best < 0 || score[k] < score[best])) best = k;
    if (best < 0) return 0;
    for (int k = 0; k < n; ++k)
        if (k != best && score[k] == score[best]) return 0;
    return subs[best].bond;
}

// The bonds best first by the decisions; all 0 while a pair is undecided.
std::array<std::uint16_t, kMaxSubstituents> rankOrder(const DecisionMatrix& M, const Substituents& subs, int n) {
    std::array<std::uint16_t, kMaxSubstituents> bonds{};
    for (int k = 0; k < n; ++k)
        if (undecided(M, n, k)) return bonds;
    std::array<int, kMaxSubstituents> score{};
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) score[k] += M[i][k];
    std::array<int, kMaxSubstituents> order{0, 1, 2, 3};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (score[order[j]] < score[order[i]]) std::swap(order[i], order[j]);
    for (int k = 0; k < n; ++k) bonds[k] = subs[order[k]].bond;
    return bonds;
}

// RankSubstituents over the atoms and bonds as graph gives them (centre a valid atom).
template <class Graph>
SubstituentRanking rankSubstituents(const TSimpleMolecule& mol, const Graph& graph, std::uint16_t centre, std::uint16_t leftOut) {
    SubstituentRanking result;
    result.bondCount = static_cast<std::uint16_t>(graph.count(centre));
    const int n = result.bondCount;
    if (n < 2 || n > kMaxSubstituents) return result;
    std::optional<Substituents> subs = substituentsAt(graph, centre, n);
    if (!subs) return result;
    result.centreBonds = centreBondsOf(mol.bonds(), *subs, n, leftOut);
    const std::optional<std::uint32_t> hidden = leftOutAtom(*subs, n, leftOut);
    if (!hidden) return result;
    const RankingView<Graph> view(mol, graph, *hidden);

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (view.numberingKey((*subs)[i].atom) < view.numberingKey((*subs)[j].atom)) std::swap((*subs)[i], (*subs)[j]);
    // A plain explicit hydrogen beside implicit ones: the centre carries two hydrogens.
    if (n <= 3 && implicitHydrogensOf(mol.atoms(), centre) > 0)
        for (int k = 0; k < n; ++k)
            if (view.code((*subs)[k].atom) == kHydrogen && view.isotope((*subs)[k].atom) == 0) return result;

    // Beside the left-out bond, a centre of two bonds has one substituent: the best, with none to
    // weigh it against (an end of a double bond carrying one group, an allene's middle atom).
    if (leftOut != 0 && n == 2 && ((*subs)[0].bond == leftOut) != ((*subs)[1].bond == leftOut)) {
        result.order[0] = (*subs)[0].bond == leftOut ? (*subs)[1].bond : (*subs)[0].bond;
        return result;
    }
    SubstituentComparison<Graph> comparison(view, centre, *subs, n, std::size_t{mol.nAtoms()} + 1);
    const DecisionMatrix M = comparison.decide(*hidden);
    if (leftOut != 0) result.order[0] = bestBesideLeftOut(M, *subs, n, leftOut);
    else result.order = rankOrder(M, *subs, n);
    return result;
}

// Writes a ranking into the caller's out-parameters (List cleared before).
void writeRanking(const SubstituentRanking& ranking, bool& HasDouble, TListar& List, std::int16_t& ZEBlocked,
                  std::uint16_t& BondCount) {
    BondCount = ranking.bondCount;
    if (ranking.centreBonds) {
        HasDouble = ranking.centreBonds->hasDouble;
        ZEBlocked = ranking.centreBonds->zeBlocked;
    }
    for (std::uint32_t k = 0; k < kMaxSubstituents; ++k)
        if (ranking.order[k] != 0) List.PutData(k + 1, ranking.order[k]);
}

}  // namespace

namespace {

// The ranking at atom ATN, with the caller's bond table when it is current for the molecule.
SubstituentRanking rankAt(const TSimpleMolecule& mol, std::uint16_t ATN, std::uint16_t CHB, const TBondConnection* BK) {
    if (ATN == 0 || ATN > mol.nAtoms()) return {};
    TBondConnection ownTable;
    if (BK == nullptr || BK->MaxIndex() < mol.nAtoms()) {
        mol.DefineBondConnection(ownTable);
        BK = &ownTable;
    }
    return rankSubstituents(mol, MoleculeGraph(mol, *BK), ATN, CHB);
}

// What AnalizeRS reads of a centre from its ranking.
TSimpleMolecule::CentreRanking centreRankingOf(const SubstituentRanking& substituents) {
    TSimpleMolecule::CentreRanking ranking;
    const std::uint16_t bondCount = substituents.bondCount;
    const bool hasDouble = substituents.centreBonds && substituents.centreBonds->hasDouble;
    if ((bondCount != 3 && bondCount != 4) || hasDouble || substituents.order[0] == 0) return ranking;
    ranking.readable = true;
    ranking.count = bondCount;
    for (std::uint16_t i = 0; i < bondCount; ++i) ranking.bonds[i] = substituents.order[i];
    return ranking;
}

}  // namespace

void TSimpleMolecule::RankSubstituents(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List,
                                       std::int16_t& ZEBlocked, std::uint16_t& BondCount, const TBondConnection* BK) const {
    clearRankList(List);
    writeRanking(rankAt(*this, ATN, CHB, BK), HasDouble, List, ZEBlocked, BondCount);
}

TSimpleMolecule::CentreRanking TSimpleMolecule::RankCentre(std::uint16_t CHA, const TBondConnection* BK) const {
    return centreRankingOf(rankAt(*this, CHA, 0, BK));
}

std::vector<TSimpleMolecule::CentreRanking> TSimpleMolecule::RankCentres(std::span<const std::uint16_t> centres,
                                                                         const TBondConnection& BK) const {
    std::vector<CentreRanking> rankings;
    rankings.reserve(centres.size());
    if (BK.MaxIndex() < FAtom.NAtoms()) {
        for (const std::uint16_t centre : centres) rankings.push_back(RankCentre(centre, &BK));
        return rankings;
    }
    if (centres.empty()) return rankings;
    const FlatGraph graph(*this, BK);
    for (const std::uint16_t centre : centres)
        rankings.push_back(centre != 0 && centre <= FAtom.NAtoms() ? centreRankingOf(rankSubstituents(*this, graph, centre, 0))
                                                                   : CentreRanking{});
    return rankings;
}

bool TSimpleMolecule::RankSubstituentsOK(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List,
                                         std::int16_t& ZEBlocked, std::uint16_t& BondCount, const TBondConnection* BK) const {
    RankSubstituents(ATN, CHB, HasDouble, List, ZEBlocked, BondCount, BK);
    return true;
}

bool TSimpleMolecule::IsChiralAtom(std::int32_t ATN) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    if (FAtom.GetPeriodicPosition(ATN) != kCarbon || FAtom.GetNB(ATN) <= 2) return false;
    TListar list(kRankListEntries);
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituents(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount);
    return list.GetData(1) != 0 && !hasDouble;
}

bool TSimpleMolecule::IsChiral(std::int32_t ATN) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    TListar list(kRankListEntries);
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituentsOK(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount);
    if (hasDouble || bondCount < 3 || bondCount > 4) return false;
    for (std::uint32_t k = 1; k <= bondCount; ++k)
        if (list.GetData(k) == 0) return false;
    return true;
}

bool TSimpleMolecule::CanPickUpWithStereoBond(std::int32_t ATN, const TBondConnection* BK, TListar* List) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    const int code = FAtom.GetPeriodicPosition(ATN);
    const int neighbours = FAtom.GetNB(ATN);
    const bool fits = (code == kCarbon && neighbours >= 3) || (code == kNitrogen && neighbours >= 2) ||
                      (code == kPhosphorus && neighbours == 4);
    if (!fits) return false;

    TBondConnection ownTable;
    if (BK == nullptr) {
        DefineBondConnection(ownTable);
        BK = &ownTable;
    }
    const std::uint16_t bondsHere = ATN <= static_cast<std::int32_t>(BK->MaxIndex()) ? BK->GetNB(ATN) : 0;
    if (code == kCarbon || code == kNitrogen)
        for (int k = 1; k <= bondsHere; ++k) {
            const std::uint8_t type = FBond.GetBondType(BK->GetBN(ATN, k));
            if (type == kDoubleBond || type == kTripleBond) return false;
        }

    TListar ownList(kRankListEntries);
    TListar& list = List != nullptr ? *List : ownList;
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituentsOK(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount, BK);
    if ((bondCount == 3 || bondCount == 4) && list.GetData(1) != 0) return true;
    // Ring atoms whose substituents rank equal (cis and trans ring positions) still take a wedge.
    for (int k = 1; k <= bondsHere; ++k)
        if (inRing(FBond.GetCyclic(BK->GetBN(ATN, k)))) return true;
    return false;
}

}  // namespace core
