// The Kekule structures of aromatic input: a maximum matching of the atoms that need a double bond,
// and, where it cannot reach them all, a choice by rule of the atoms that go without one and so keep
// a hydrogen or a lone pair.
#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>

#include "core/implicit_hydrogens.h"
#include "core/kekule_engines.h"
#include "core/kekule_matching.h"
#include "core/kekule_ring_electrons.h"

namespace core::kekule {

using namespace chem;

namespace {

// One run over one molecule; the bonds of each atom, the atoms that need a double bond and the
// matching of those are made once and shared by the steps.
class AromaticAssignment {
public:
    AromaticAssignment(TSimpleMolecule& mol, std::span<const StatedHydrogens> stated)
        : mol_(mol), stated_(stated), n_(mol.nAtoms()) {
        mol.DefineBondConnection(bonds_);
        needs_.assign(n_ + 1, 0);
        for (std::uint32_t a = 1; a <= n_; ++a) needs_[a] = needsDoubleBond(a);
    }

    std::vector<std::uint32_t> run(HydrogensOfAromaticInput given) {
        const std::vector<std::uint32_t> order = inLargeRing() ? byPlace() : std::vector<std::uint32_t>{};
        std::optional<KekuleMatching> matching(std::in_place, mol_, needs_, matcher_, order);
        const bool found = given == HydrogensOfAromaticInput::Found;
        // Without two atoms that could keep a hydrogen in their stead, no ring can gain by a pair.
        if (matching->shortfall() == 0 && !(found && lonePairsAmongNeeds({}) >= 2)) {
            matching->apply(mol_);
            return {};
        }
        // What the rings and the places in the structure say is worked out only where it decides:
        // where the coarser rule leaves atoms equal and some of them go without and some not (a
        // chain of indoles, each with its one nitrogen, needs neither).
        std::optional<RingElectrons> rings;
        Preference preference = preferredWithout(nullptr, TieBreak::AtomNumber);
        std::vector<std::uint32_t> without = matching->leaveWithout(preference.atoms);
        for (const TieBreak ties : {TieBreak::AtomNumber, TieBreak::Place}) {
            if (!preference.splits(without)) break;
            if (!rings) rings.emplace(mol_, bonds_, needs_);
            preference = preferredWithout(&*rings, ties);
            matching.emplace(mol_, needs_, matcher_, order);
            without = matching->leaveWithout(preference.atoms);
        }
        if (found && lonePairsAmongNeeds(without) >= 2) {
            if (!rings) rings.emplace(mol_, bonds_, needs_);
            rings->leaveWithout(without);
            keepRingsAromatic(*matching, *rings, without);
        }
        matching->apply(mol_);
        return without;
    }

private:
    StatedHydrogens statedAt(std::uint32_t a) const { return a < stated_.size() ? stated_[a] : StatedHydrogens{}; }

    // Whether the atom's valence leaves room for a double bond among its open bonds beside the
    // hydrogens it states: its bonds counted with each open bond as single, by the rule that counts
    // the atom's implicit hydrogens.
    bool needsDoubleBond(std::uint32_t a) const {
        int drawn = 0;
        bool open = false;
        for (int k = 1; k <= bonds_.GetNB(a); ++k) {
            const int type = mol_.bonds().GetBondType(bonds_.GetBN(a, k));
            open = open || fixedOrder(type) == 0;
            drawn += fixedOrder(type) == 0 ? 1 : TBondArray::GetValence(type);
        }
        return open && implicitHydrogens(mol_.atoms().GetData(a), drawn) - statedAt(a).count >= 1;
    }

    // The atoms that need a double bond and would give a lone pair without one, but those already without.
    std::size_t lonePairsAmongNeeds(std::span<const std::uint32_t> without) const {
        std::vector<std::uint8_t> left(n_ + 1, 0);
        for (std::uint32_t a : without) left[a] = 1;
        std::size_t count = 0;
        for (std::uint32_t a = 1; a <= n_; ++a) count += needs_[a] && givesLonePair(a) && !left[a];
        return count;
    }
    bool givesLonePair(std::uint32_t a) const {
        return electronsWithoutDouble(mol_.atoms().GetPeriodicPosition(a), mol_.atoms().GetCharge(a)) == 2;
    }

    // Whether an open bond lies in a ring of 8 or more, whose double bonds the standard key gives a
    // configuration: which bonds the matching makes double must then not follow the numbering.
    bool inLargeRing() const {
        constexpr int kSmallestStereoRing = 8;
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b)
            if (fixedOrder(mol_.bonds().GetBondType(b)) == 0 &&
                smallestRingBonds(mol_.bonds().GetCyclic(b)) >= kSmallestStereoRing)
                return true;
        return false;
    }

    // The rounds that tell apart the places in the largest ring system (the atoms joined by open
    // bonds), where the choices lie: a chain of 256 indoles joined by single bonds would otherwise
    // be refined end to end, a round for each of its thousand bonds.
    std::uint32_t rankRounds() const {
        constexpr std::uint32_t kFewestRounds = 16;
        std::vector<std::uint8_t> seen(n_ + 1, 0);
        std::vector<std::uint32_t> queue;
        std::size_t largest = 0;
        for (std::uint32_t start = 1; start <= n_; ++start) {
            if (seen[start] || !needs_[start]) continue;
            seen[start] = 1;
            queue.assign(1, start);
            for (std::size_t q = 0; q < queue.size(); ++q)
                for (int k = 1; k <= bonds_.GetNB(queue[q]); ++k) {
                    const std::uint32_t b = bonds_.GetBN(queue[q], k);
                    const std::uint32_t next = mol_.bonds().getOppositeAtomNo(b, queue[q]);
                    if (fixedOrder(mol_.bonds().GetBondType(b)) != 0 || !validAtom(next, n_) || seen[next]) continue;
                    seen[next] = 1;
                    queue.push_back(next);
                }
            largest = std::max(largest, queue.size());
        }
        return std::max(kFewestRounds, static_cast<std::uint32_t>(largest));
    }

    // A rank per atom from 1 by its place in the structure (see rankByStructure), made once.
    const std::vector<std::uint32_t>& rank() {
        if (rank_.empty()) {
            std::vector<std::uint32_t> bondFrom(n_ + 2, 0), bondList;
            for (std::uint32_t a = 1; a <= n_; ++a) {
                bondFrom[a + 1] = bondFrom[a] + static_cast<std::uint32_t>(bonds_.GetNB(a));
                for (int k = 1; k <= bonds_.GetNB(a); ++k) bondList.push_back(bonds_.GetBN(a, k));
            }
            std::vector<std::uint32_t> fromZero;
            rankByStructure(mol_, bondFrom, bondList, rankRounds(), fromZero);
            rank_.assign(1, 0);
            rank_.insert(rank_.end(), fromZero.begin(), fromZero.end());
        }
        return rank_;
    }

    // The atoms by rank, then by number.
    std::vector<std::uint32_t> byPlace() {
        const std::vector<std::uint32_t>& r = rank();
        std::vector<std::uint32_t> atoms(n_);
        std::iota(atoms.begin(), atoms.end(), 1u);
        std::sort(atoms.begin(), atoms.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return std::pair(r[a], a) < std::pair(r[b], b); });
        return atoms;
    }

    bool inFiveRing(std::uint32_t a) const {
        for (int k = 1; k <= bonds_.GetNB(a); ++k)
            if (smallestRingBonds(mol_.bonds().GetCyclic(bonds_.GetBN(a, k))) == 5) return true;
        return false;
    }

    // How atoms equal by the rule are ordered: by number only to learn whether the order matters.
    enum class TieBreak { AtomNumber, Place };

    // The atoms that need a double bond, in the order in which they go without one, and for each
    // the group of atoms the rule holds equal to it.
    struct Preference {
        std::vector<std::uint32_t> atoms, group;
        // Whether some group has atoms that go without and atoms that do not.
        bool splits(std::span<const std::uint32_t> without) const {
            if (atoms.empty()) return false;
            std::vector<std::uint32_t> taken(atoms.size() + 1, 0), size(atoms.size() + 1, 0);
            std::vector<std::uint32_t> groupOf(*std::max_element(atoms.begin(), atoms.end()) + 1, 0);
            for (std::size_t k = 0; k < atoms.size(); ++k) {
                ++size[group[k]];
                groupOf[atoms[k]] = group[k];
            }
            for (std::uint32_t a : without) ++taken[groupOf[a]];
            for (std::size_t g = 0; g < size.size(); ++g)
                if (taken[g] != 0 && taken[g] != size[g]) return true;
            return false;
        }
    };

    // The order of preference: a count the input wrote last; an atom with a lone pair to give (a
    // pyrrole-like nitrogen, an anion) first, then a cation, then the rest (a carbon that goes
    // without becomes CH2); the more it keeps aromatic, the earlier; an atom of a five-membered
    // ring first; then by place in the structure, so that the choice is the same in every order.
    // Without rings, only the written count and the kind of atom order them, and the groups are of
    // those alone.
    Preference preferredWithout(RingElectrons* rings, TieBreak ties) {
        const auto kind = [&](std::uint32_t a) {
            if (givesLonePair(a)) return 0;
            return mol_.atoms().GetCharge(a) > 0 ? 1 : 2;
        };
        using RuleKey = std::tuple<bool, int, AromaticRingScore, bool>;
        struct Keyed {
            RuleKey rule;
            std::uint32_t place, atom;
            auto operator<=>(const Keyed&) const = default;
        };
        std::vector<Keyed> keyed;
        for (std::uint32_t a = 1; a <= n_; ++a) {
            if (!needs_[a]) continue;
            const std::uint32_t one[] = {a};
            if (rings) keyed.push_back({RuleKey{statedAt(a).written, kind(a), -rings->change(one), !inFiveRing(a)}, 0, a});
            else keyed.push_back({RuleKey{statedAt(a).written, kind(a), {}, false}, 0, a});
        }
        if (ties == TieBreak::Place)
            for (Keyed& k : keyed) k.place = rank()[k.atom];
        std::sort(keyed.begin(), keyed.end());
        Preference out;
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            out.atoms.push_back(keyed[k].atom);
            out.group.push_back(k == 0 ? 0 : out.group.back() + (keyed[k].rule != keyed[k - 1].rule));
        }
        return out;
    }

    // A drawing with aromatic bonds says that its rings are aromatic: where a pair of atoms with a
    // lone pair more going without a double bond keeps more of it aromatic (see AromaticRingScore: a
    // porphyrin's two NH, a cyclic hydrazide's, uric acid's four), and the others still pair up,
    // they go without: the pair that gains the most first, then the one farthest apart (a porphyrin's NH on opposite
    // pyrroles), then the one whose less preferred atom comes first in the order of preference.
    void keepRingsAromatic(KekuleMatching& matching, RingElectrons& rings, std::vector<std::uint32_t>& without) {
        std::vector<std::uint8_t> marked(n_ + 1, 0);
        for (std::uint32_t a : without) marked[a] = 1;
        const auto donorsIn = [&](const Preference& order) {
            std::vector<std::uint32_t> donors;
            for (std::uint32_t a : order.atoms)
                if (!marked[a] && rings.electronsWithout(a) == 2 && rings.inRing(a)) donors.push_back(a);
            return donors;
        };
        const std::vector<std::uint32_t> donors = donorsIn(preferredWithout(&rings, TieBreak::Place));
        const std::vector<std::uint32_t> apart = bondsApart(donors);
        struct Pair {
            AromaticRingScore gain;
            std::uint32_t apart;
            std::size_t first, second;  // places in donors
        };
        std::vector<Pair> pairs;
        for (;;) {
            pairs.clear();
            for (std::size_t i = 0; i < donors.size(); ++i) {
                if (marked[donors[i]]) continue;
                for (std::size_t j = i + 1; j < donors.size(); ++j) {
                    if (marked[donors[j]]) continue;
                    const std::uint32_t both[] = {donors[i], donors[j]};
                    if (const AromaticRingScore gain = rings.change(both); gain.positive())
                        pairs.push_back({gain, apart[i * donors.size() + j], i, j});
                }
            }
            std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
                return std::tie(a.gain, a.apart, b.second, b.first) > std::tie(b.gain, b.apart, a.second, a.first);
            });
            const auto taken = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
                return matching.leaveWithoutPair(donors[p.first], donors[p.second]);
            });
            if (taken == pairs.end()) return;
            const std::uint32_t pair[] = {donors[taken->first], donors[taken->second]};
            rings.leaveWithout(pair);
            for (std::uint32_t a : pair) {
                marked[a] = 1;
                without.push_back(a);
            }
        }
    }

    // The bonds between each two of the atoms, row by row (0 where no path joins them).
    std::vector<std::uint32_t> bondsApart(std::span<const std::uint32_t> atoms) const {
        const std::size_t k = atoms.size();
        std::vector<std::uint32_t> apart(k * k, 0), distance(n_ + 1), queue;
        std::vector<std::int32_t> place(n_ + 1, -1);
        for (std::size_t i = 0; i < k; ++i) place[atoms[i]] = static_cast<std::int32_t>(i);
        for (std::size_t i = 0; i < k; ++i) {
            std::fill(distance.begin(), distance.end(), kUnreached);
            distance[atoms[i]] = 0;
            queue.assign(1, atoms[i]);
            for (std::size_t q = 0; q < queue.size(); ++q) {
                const std::uint32_t a = queue[q];
                if (place[a] >= 0) apart[i * k + static_cast<std::size_t>(place[a])] = distance[a];
                for (int j = 1; j <= mol_.atoms().GetNB(a); ++j) {
                    const std::uint32_t next = mol_.atoms().GetAC(a, j);
                    if (!validAtom(next, n_) || distance[next] != kUnreached) continue;
                    distance[next] = distance[a] + 1;
                    queue.push_back(next);
                }
            }
        }
        return apart;
    }

    static constexpr std::uint32_t kUnreached = ~std::uint32_t{0};

    TSimpleMolecule& mol_;
    std::span<const StatedHydrogens> stated_;
    std::uint32_t n_;
    TBondConnection bonds_;
    std::vector<std::uint8_t> needs_;  // per atom from 1
    std::vector<std::uint32_t> rank_;  // per atom from 1, see rank()
    MaximumMatching matcher_;
};

}  // namespace

std::vector<std::uint32_t> assignAromaticBonds(TSimpleMolecule& mol, std::span<const StatedHydrogens> stated,
                                               HydrogensOfAromaticInput given) {
    return AromaticAssignment(mol, stated).run(given);
}

}  // namespace core::kekule
