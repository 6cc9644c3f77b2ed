#include "core/molecule_kekule.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace core {

using namespace chem;

namespace {

constexpr int kMaxKekuleBonds = 8;
// A bond that lies in a non-aromatic five-membered ring (5 + 1) or six-membered one (6 + 1).
constexpr int kPlainFiveRing = 6;
constexpr int kPlainSixRing = 7;
constexpr int kAromaticFiveRing = 2;
constexpr int kAromaticSixRing = 3;
constexpr int kRandomAttempts = 10;
constexpr int kRandomSwaps = 100;
constexpr int kMaxSearchSteps = 1000;
// Up to these, the hydrogen attempts run over the whole molecule rather than ring system by ring system.
constexpr std::size_t kFewCandidates = 4;
constexpr std::size_t kFewRingSystems = 4;

int radicalOf(const TSingleAtom& atom) { return atom.RL & kRadicalBits; }

// The bonds of each atom of the arrays, in bond order: an atom holds at most 8.
struct AtomBonds {
    int count = 0;
    std::array<int, kMaxKekuleBonds> bond{};
};

// Mends what the alternating walks leave short. An atom short of its valence is joined to another
// along bonds single, double, single, ... that were open; swapping the orders along that path gives
// both ends one more and leaves every atom between as it was (an augmenting path of a matching).
// Where no short atom can be reached, the path may end with a double bond at a nitrogen-like atom
// that may keep a hydrogen (one in a five-membered ring first): that atom gives up its double bond
// and keeps the hydrogen, as the NH of pyrrole does. Each atom enters a search once, so every path
// is simple.
class GapCloser {
public:
    // hydrogenRank per atom: 0 may not keep a hydrogen, 1 may, 2 may and lies in a five-membered ring.
    // keepsHydrogen marks the atoms whose target already counts a kept hydrogen.
    GapCloser(std::span<std::int32_t> target, std::span<const std::int32_t> first, std::span<const std::int32_t> second,
              std::span<const std::int32_t> fixed, std::span<std::int32_t> order,
              std::span<const std::uint8_t> hydrogenRank, std::vector<std::uint8_t>& keepsHydrogen)
        : target_(target), first_(first), second_(second), order_(order), rank_(hydrogenRank),
          keeps_(keepsHydrogen), open_(target.size()), sum_(target.size(), 0), seen_(target.size(), 0),
          cameBy_(target.size()), cameFrom_(target.size()) {
        for (std::size_t b = 0; b < order.size(); ++b) {
            const auto a1 = static_cast<std::size_t>(first[b]), a2 = static_cast<std::size_t>(second[b]);
            sum_[a1] += order[b];
            sum_[a2] += order[b];
            if (fixed[b] == 0) {
                open_[a1].push_back(b);
                open_[a2].push_back(b);
            }
        }
    }

    void run() {
        const std::size_t n = target_.size();
        for (bool improved = true; improved;) {
            improved = false;
            for (std::size_t u = 0; u < n; ++u) {
                if (sum_[u] >= target_[u]) continue;
                if (const auto end = search(u, End::ShortAtom)) {
                    flip(u, *end);
                    ++sum_[u];
                    ++sum_[*end];
                    improved = true;
                    continue;
                }
                if (mayKeepHydrogen(u)) continue;  // it keeps one below
                auto end = search(u, End::FiveRingHydrogen);
                if (!end) end = search(u, End::AnyHydrogen);
                if (!end) continue;
                flip(u, *end);
                ++sum_[u];
                --sum_[*end];
                keepHydrogen(*end);
                improved = true;
            }
        }
        for (std::size_t a = 0; a < n; ++a)
            if (mayKeepHydrogen(a) && sum_[a] == target_[a] - 1) keepHydrogen(a);
    }

private:
    enum class End { ShortAtom, FiveRingHydrogen, AnyHydrogen };

    std::size_t other(std::size_t b, std::size_t a) const {
        return static_cast<std::size_t>(first_[b]) == a ? static_cast<std::size_t>(second_[b])
                                                        : static_cast<std::size_t>(first_[b]);
    }
    bool mayKeepHydrogen(std::size_t a) const { return rank_[a] != 0 && !keeps_[a]; }
    void keepHydrogen(std::size_t a) {
        keeps_[a] = 1;
        --target_[a];
    }

    // Breadth first from u over single then double bonds; the end found, or nothing. An end reached
    // by a single bond is a short atom, one reached by a double bond an atom that keeps a hydrogen.
    std::optional<std::size_t> search(std::size_t u, End wanted) {
        ++stamp_;
        seen_[u] = stamp_;
        queue_.assign(1, u);
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            const std::size_t a = queue_[i];
            for (std::size_t b : open_[a]) {
                const std::size_t w = other(b, a);
                if (order_[b] != 1 || seen_[w] == stamp_) continue;
                seen_[w] = stamp_;
                cameBy_[w] = b;
                cameFrom_[w] = a;
                if (wanted == End::ShortAtom && sum_[w] < target_[w]) return w;
                for (std::size_t b2 : open_[w]) {
                    const std::size_t x = other(b2, w);
                    if (order_[b2] != 2 || seen_[x] == stamp_) continue;
                    seen_[x] = stamp_;
                    cameBy_[x] = b2;
                    cameFrom_[x] = w;
                    if (mayKeepHydrogen(x) && ((wanted == End::FiveRingHydrogen && rank_[x] == 2) ||
                                               wanted == End::AnyHydrogen))
                        return x;
                    queue_.push_back(x);
                }
            }
        }
        return std::nullopt;
    }

    // Swaps single and double along the path found from u to end.
    void flip(std::size_t u, std::size_t end) {
        std::size_t w = end;
        if (order_[cameBy_[w]] == 2) {  // ends with a double bond: give it up first
            order_[cameBy_[w]] = 1;
            w = cameFrom_[w];
        }
        for (;;) {
            order_[cameBy_[w]] = 2;
            const std::size_t a = cameFrom_[w];
            if (a == u) break;
            order_[cameBy_[a]] = 1;
            w = cameFrom_[a];
        }
    }

    std::span<std::int32_t> target_;
    std::span<const std::int32_t> first_, second_;
    std::span<std::int32_t> order_;
    std::span<const std::uint8_t> rank_;
    std::vector<std::uint8_t>& keeps_;
    std::vector<std::vector<std::size_t>> open_;  // open bonds of each atom
    std::vector<std::int32_t> sum_;
    std::vector<std::uint32_t> seen_;
    std::vector<std::size_t> cameBy_, cameFrom_, queue_;
    std::uint32_t stamp_ = 0;
};

// The bonds of each atom; false when a bond names an atom outside the arrays or an atom has more
// than kMaxKekuleBonds.
bool listBonds(std::size_t n, std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
               std::size_t m, std::vector<AtomBonds>& atomBonds) {
    atomBonds.assign(n, AtomBonds{});
    for (std::size_t b = 0; b < m; ++b)
        for (std::int32_t end : {firstAtom[b], secondAtom[b]}) {
            if (end < 0 || static_cast<std::size_t>(end) >= n) return false;
            AtomBonds& at = atomBonds[static_cast<std::size_t>(end)];
            if (at.count == kMaxKekuleBonds) return false;
            at.bond[static_cast<std::size_t>(at.count++)] = static_cast<int>(b);
        }
    return true;
}

void checkBondCount(int bondCount, std::size_t atom, std::int32_t targetValence) {
    if (bondCount > targetValence)
        throw platform::EAlgorithmError(platform::formatMessage(
            platform::loadResString(platform::strings::KekuleBondsOverValency),
            {std::to_string(bondCount), std::to_string(atom), std::to_string(targetValence)}));
}

// What KekulizeBonds found, with what a caller that splits the arrays into independent parts needs
// to combine the parts as one run over the whole arrays would have ended.
struct KekuleOutcome {
    int code = kKekuleAssigned;
    bool forcedCut = false;  // the forced orders stopped at an atom with more than 3 left for one bond
    bool overMaxValence = false;
    bool walked = false;      // an alternating walk ran
    bool overTarget = false;  // some atom ends above its target valence
};

KekuleOutcome kekulizeListed(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                             std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                             std::span<std::int32_t> order, const std::vector<AtomBonds>& atomBonds) {
    const std::size_t n = atomBonds.size();
    KekuleOutcome outcome;
    auto other = [&](int b, std::size_t a) {
        return static_cast<std::size_t>(firstAtom[b]) == a ? static_cast<std::size_t>(secondAtom[b])
                                                           : static_cast<std::size_t>(firstAtom[b]);
    };
    auto bondsOf = [&](std::size_t a) {
        return std::span<const int>(atomBonds[a].bond.data(), static_cast<std::size_t>(atomBonds[a].count));
    };
    // The sum of an atom's orders, an open bond counted as 1.
    auto orderSum = [&](std::size_t a) {
        int sum = 0;
        for (int b : bondsOf(a)) sum += order[b] == 0 ? 1 : order[b];
        return sum;
    };

    // Forced orders: an atom with one open bond, or with as many open bonds as valence left.
    std::vector<std::size_t> pass(n), next;
    for (std::size_t a = 0; a < n; ++a) pass[a] = a;
    bool forcedDone = false;
    while (!pass.empty() && !forcedDone) {
        next.clear();
        for (std::size_t a : pass) {
            int open = 0, assigned = 0, openBond = -1;
            for (int b : bondsOf(a)) {
                if (order[b] == 0) {
                    ++open;
                    openBond = b;
                } else {
                    assigned += order[b];
                }
            }
            int left = targetValence[a] - assigned;
            if (open == 1 && left > 0) {
                if (left > 3) {
                    forcedDone = true;
                    outcome.forcedCut = true;
                    break;
                }
                order[openBond] = std::min(left, 2);
                next.push_back(other(openBond, a));
            } else if (open >= 2 && open == left) {
                for (int b : bondsOf(a))
                    if (order[b] == 0) {
                        order[b] = 1;
                        next.push_back(other(b, a));
                    }
            }
        }
        pass.swap(next);
    }
    for (std::size_t a = 0; a < n; ++a)
        if (orderSum(a) > maxValence[a]) {
            outcome.code = kKekuleOverValence;
            outcome.overMaxValence = true;
            return outcome;
        }

    // Alternating walks from the first open bond until every bond has an order.
    auto openCount = [&] { return std::count(order.begin(), order.end(), 0); };
    auto room = [&](std::size_t a) { return targetValence[a] - orderSum(a); };
    std::ptrdiff_t before = openCount();
    std::size_t seedFrom = 0;
    while (before > 0) {
        while (order[seedFrom] != 0) ++seedFrom;
        std::vector<std::pair<std::size_t, int>> walk{{static_cast<std::size_t>(firstAtom[seedFrom]), 1}}, ahead;
        while (!walk.empty()) {
            ahead.clear();
            for (const auto& [a, reachedBy] : walk) {
                bool doubled = false;
                for (int b : bondsOf(a)) {
                    if (order[b] != 0) continue;
                    const std::size_t o = other(b, a);
                    int value = reachedBy == 1 ? 2 : 1;
                    if (value == 2 && (doubled || room(a) <= 0 || room(o) <= 0)) value = 1;
                    order[b] = value;
                    if (value == 2) doubled = true;
                    ahead.emplace_back(o, value);
                }
            }
            walk.swap(ahead);
        }
        outcome.walked = true;
        for (std::size_t a = 0; a < n; ++a)
            if (orderSum(a) > targetValence[a]) {
                outcome.code = kKekuleOverValence;
                outcome.overTarget = true;
                return outcome;
            }
        const std::ptrdiff_t after = openCount();
        if (after >= before) break;
        before = after;
    }
    if (!outcome.walked)
        for (std::size_t a = 0; a < n && !outcome.overTarget; ++a) outcome.overTarget = orderSum(a) > targetValence[a];
    return outcome;
}

// ---- the heteroatom pre-pass and the arrays of AlternateAromaticBonds ----

class AromaticAssignment {
public:
    explicit AromaticAssignment(TSimpleMolecule& mol) : mol_(mol), n_(mol.nAtoms()), m_(mol.nBonds()) {
        types_.resize(m_ + 1);
        for (std::uint32_t b = 1; b <= m_; ++b) types_[b] = mol.bonds().GetBondType(b);
        mol.DefineBondConnection(bk_);
    }

    bool run() {
        heteroatomPrePass();
        buildArrays();
        saturate();
        targetsAndCandidates();
        findRingSystems();
        return attempt();
    }

private:
    std::uint32_t otherEnd(std::uint32_t b, std::uint32_t a) const {
        const std::uint32_t a1 = mol_.bonds().GetAtomNumber(b, 1);
        return a1 == a ? mol_.bonds().GetAtomNumber(b, 2) : a1;
    }
    std::vector<std::uint32_t> bondsOf(std::uint32_t a) const {
        std::vector<std::uint32_t> out;
        for (int k = 1; k <= bk_.GetNB(a); ++k) out.push_back(bk_.GetBN(a, k));
        return out;
    }
    std::vector<std::uint32_t> aromaticBondsOf(std::uint32_t a) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t b : bondsOf(a))
            if (types_[b] == kAromaticBond) out.push_back(b);
        return out;
    }

    // Furan- and thiophene-like rings are settled from the heteroatom outwards, and a nitrogen with
    // three bonds keeps only single ones.
    void heteroatomPrePass() {
        const TAtomArray& atoms = mol_.atoms();
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const int code = atoms.GetPeriodicPosition(a);
            const int nb = atoms.GetNB(a);
            if ((code == kOxygen || code == kSulfur) && nb == 2) {
                if (aromaticBondsOf(a).size() == 1)
                    for (std::uint32_t b : bondsOf(a))
                        if (types_[b] == kSingleBond && mol_.bonds().GetCyclic(b) == kPlainFiveRing) types_[b] = kAromaticBond;
                const std::vector<std::uint32_t> aromatic = aromaticBondsOf(a);
                if (aromatic.size() != 2) continue;
                for (std::uint32_t b : aromatic) types_[b] = kSingleBond;
                walkFrom({otherEnd(aromatic[0], a), otherEnd(aromatic[1], a)});
            } else if (code == kNitrogen && atoms.GetCharge(a) == 0 && nb == 3) {
                for (std::uint32_t b : aromaticBondsOf(a)) types_[b] = kSingleBond;
            }
        }
    }

    // Two walks that alternate double and single bonds, starting with a double one, stepping in turn.
    void walkFrom(std::array<std::uint32_t, 2> start) {
        struct Side {
            std::uint32_t atom;
            int expected = kDoubleBond;
            bool stopped = false;
        };
        std::array<Side, 2> sides{Side{start[0]}, Side{start[1]}};
        while (!sides[0].stopped || !sides[1].stopped) {
            for (Side& side : sides) {
                if (side.stopped) continue;
                const std::vector<std::uint32_t> aromatic = aromaticBondsOf(side.atom);
                if (aromatic.size() != 1) {
                    side.stopped = true;
                    continue;
                }
                if (side.expected == kDoubleBond) {
                    const int most = TAtomArray::MaxValencyOfAtom(mol_.atoms().GetPeriodicPosition(side.atom));
                    int used = 0;
                    for (std::uint32_t b : bondsOf(side.atom))
                        if (types_[b] != kAromaticBond) used += TBondArray::GetValence(types_[b]);
                    if (most > 0 && most < used + 2) {
                        side.stopped = true;
                        continue;
                    }
                }
                types_[aromatic[0]] = static_cast<std::uint8_t>(side.expected);
                side.atom = otherEnd(aromatic[0], side.atom);
                side.expected = side.expected == kDoubleBond ? kSingleBond : kDoubleBond;
            }
        }
    }

    void buildArrays() {
        first_.assign(m_, 0);
        second_.assign(m_, 0);
        order_.assign(m_, 0);
        fixed_.assign(m_, 0);
        open_.assign(n_, 0);
        fixedSum_.assign(n_, 0);
        for (std::uint32_t b = 1; b <= m_; ++b) {
            first_[b - 1] = mol_.bonds().GetAtomNumber(b, 1) - 1;
            second_[b - 1] = mol_.bonds().GetAtomNumber(b, 2) - 1;
            order_[b - 1] = fixedOrder(types_[b]);
            fixed_[b - 1] = order_[b - 1];
            for (int end : {first_[b - 1], second_[b - 1]}) {
                if (order_[b - 1] == 0) ++open_[end];
                else fixedSum_[end] += order_[b - 1];
            }
        }
    }

    // An atom whose open bonds are all its valence leaves can only have single ones.
    void saturate() {
        const TAtomArray& atoms = mol_.atoms();
        for (bool changed = true; changed;) {
            changed = false;
            for (std::uint32_t a = 1; a <= n_; ++a) {
                const TSingleAtom atom = atoms.GetData(a);
                const int v = TAtomArray::ValencyOfAtom(atom.NA) + std::abs(atom.NC) + radicalOf(atom);
                const int i = static_cast<int>(a - 1);
                if (open_[i] == 0 || open_[i] != v - fixedSum_[i]) continue;
                for (std::uint32_t bond : bondsOf(a)) {
                    const std::uint32_t b = bond - 1;
                    if (order_[b] != 0) continue;
                    changed = true;
                    order_[b] = kSingleBond;
                    fixed_[b] = kSingleBond;
                    types_[bond] = kSingleBond;
                    for (int end : {first_[b], second_[b]}) {
                        --open_[end];
                        ++fixedSum_[end];
                    }
                }
            }
        }
    }

    void targetsAndCandidates() {
        const TAtomArray& atoms = mol_.atoms();
        target_.assign(n_, 0);
        maxValence_.assign(n_, 0);
        hydrogenRank_.assign(n_, 0);
        std::vector<std::uint32_t> inFiveRing, others;
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            const int i = static_cast<int>(a - 1);
            const int u = open_[i], s = fixedSum_[i];
            const int standard = TAtomArray::ValencyOfAtom(atom.NA);
            int t = s;
            if (u == 1) {
                t = standard;
            } else if (u == 2) {
                if (standard == 2) t = atom.NA == kSulfur ? 2 + s : 2;
                else if (standard == 3) t = s <= 1 ? 3 : s == 2 ? 5 : 3 + s;
                else if (standard == 4) t = s == 0 ? 3 : 4;
            } else if (u == 3) {
                t = 4;
            }
            if (u >= 1) {
                const bool pnictogen = atom.NA == kNitrogen || atom.NA == kPhosphorus || atom.NA == 33 || atom.NA == 51;
                if (atom.NA == kNitrogen && atom.NC == -1) {
                    t -= 1;  // pyrrolide: the charge takes the place of the hydrogen
                } else if (atom.NA == kCarbon && std::abs(atom.NC) == 1) {
                    t -= 1;  // cyclopentadienide, tropylium: the charged carbon has single bonds only
                } else if ((atom.NA == kOxygen || atom.NA == kSulfur) && atom.NC == 1) {
                    t = 3;  // pyrylium
                } else if (pnictogen) {
                    if (atom.NC == 1) t = 4;
                    else if (atom.NC == -1) t = 6;
                } else if (atom.NC == 0 && atom.NA != kSulfur && t > standard) {
                    t = standard;
                }
            }
            t = std::max<int>(t, atom.NB);
            target_[i] = t;
            maxValence_[i] = std::max(standard + std::abs(atom.NC) + radicalOf(atom), t);
            if (u == 2 && standard == 3 && s == 0 && atom.NC >= 0) {
                // The hydrogen of a pyrrole-like ring sits on a nitrogen of a five-membered ring;
                // those come last, so that the first attempts give it to them.
                bool fiveRing = false;
                for (std::uint32_t b : bondsOf(a))
                    fiveRing = fiveRing || mol_.bonds().GetCyclic(b) == kAromaticFiveRing ||
                               mol_.bonds().GetCyclic(b) == kPlainFiveRing;
                (fiveRing ? inFiveRing : others).push_back(a);
                hydrogenRank_[i] = fiveRing ? 2 : 1;
            }
        }
        candidates_ = others;
        candidates_.insert(candidates_.end(), inFiveRing.begin(), inFiveRing.end());
    }

    // Attempt k lets the last k candidates keep a hydrogen (and the gap closer any other that must).
    // An assignment that leaves an atom short describes another compound (a pyrrole turned into a
    // 2H-pyrrole), so it is used only when no attempt reaches every valence.
    bool attempt() {
        std::optional<std::vector<std::int32_t>> chosen;
        // Both ways give the same answer; the ring systems pay for their setup only where many
        // attempts over many systems would repeat work.
        const bool small = candidates_.size() <= kFewCandidates && lonePairsBeside_.size() <= kFewRingSystems;
        if (small || !attemptByRingSystem(chosen)) chosen = attemptWhole();
        if (!chosen) return false;
        for (std::uint32_t b = 1; b <= m_; ++b) {
            const int type = fixed_[b - 1] != 0 ? types_[b] : (*chosen)[b - 1];
            mol_.bonds().SetBondType(b, type);
        }
        return true;
    }

    // The attempts run over the whole arrays: the reference the ring systems must agree with, and
    // the way taken where they cannot tell.
    std::optional<std::vector<std::int32_t>> attemptWhole() const {
        const TAtomArray& atoms = mol_.atoms();
        std::optional<std::vector<std::int32_t>> firstComplete, firstShort;
        for (std::size_t k = 0; k <= candidates_.size(); ++k) {
            std::vector<std::int32_t> target = target_;
            std::vector<std::uint8_t> keepsHydrogen(n_, 0);
            for (std::size_t c = candidates_.size() - k; c < candidates_.size(); ++c) {
                const int i = static_cast<int>(candidates_[c] - 1);
                keepsHydrogen[static_cast<std::size_t>(i)] = 1;
                if (atoms.GetNB(candidates_[c]) < target[i]) --target[i];
            }
            std::vector<std::int32_t> order = order_;
            if (KekulizeBonds(target, maxValence_, first_, second_, order) != kKekuleAssigned) continue;
            GapCloser(target, first_, second_, fixed_, order, hydrogenRank_, keepsHydrogen).run();
            if (complete(order, target)) {
                if (aromaticSextets(order, keepsHydrogen)) return order;
                if (!firstComplete) firstComplete = std::move(order);
            } else if (!firstShort) {
                firstShort = std::move(order);
            }
        }
        return firstComplete ? firstComplete : firstShort;
    }

    // Whether every ring system with a nitrogen of a five-membered ring that may keep a hydrogen has
    // 4n + 2 pi electrons: one per atom with a double bond in the system, two per atom that keeps a
    // hydrogen or a negative charge instead, two per heteroatom beside it whose bonds are single.
    // A porphyrin can reach every valence with no NH at all, as a 24-electron macrocycle of
    // another compound; its two NH give the 26 electrons of the real one.
    bool aromaticSextets(const std::vector<std::int32_t>& order, const std::vector<std::uint8_t>& keepsHydrogen) const {
        std::vector<std::uint8_t> doubled(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (fixed_[b] == 0 && order[b] == 2) doubled[first_[b]] = doubled[second_[b]] = 1;
        std::vector<int> electrons = lonePairsBeside_;
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] >= 0) electrons[systemOf_[a]] += piElectrons(a, doubled[a] != 0, keepsHydrogen[a] != 0);
        for (std::size_t system = 0; system < electrons.size(); ++system)
            if (hasFiveRingCandidate_[system] && electrons[system] % 4 != 2) return false;
        return true;
    }

    int piElectrons(std::uint32_t atom, bool doubled, bool keepsHydrogen) const {
        if (doubled) return 1;
        return keepsHydrogen || mol_.atoms().GetCharge(atom + 1) < 0 ? 2 : 0;
    }

    // The ring systems: atoms joined by open bonds, numbered from the lowest atom. Beside them,
    // heteroatoms drawn aromatic whose bonds all became single (furan's O, N-methylpyrrole's N).
    void findRingSystems() {
        systemOf_.assign(n_, -1);
        // Every bond of the arrays at each atom, in bond order, in one block.
        std::vector<std::uint32_t> from(n_ + 1, 0), bonds(2 * std::size_t{m_});
        for (std::uint32_t b = 0; b < m_; ++b) {
            ++from[first_[b] + 1];
            ++from[second_[b] + 1];
        }
        for (std::uint32_t a = 0; a < n_; ++a) from[a + 1] += from[a];
        std::vector<std::uint32_t> filled(from.begin(), from.end() - 1);
        for (std::uint32_t b = 0; b < m_; ++b) {
            bonds[filled[first_[b]]++] = b;
            bonds[filled[second_[b]]++] = b;
        }
        const auto bondCount = [&](std::uint32_t a) { return static_cast<int>(from[a + 1] - from[a]); };
        const auto bondAt = [&](std::uint32_t a, int k) { return bonds[from[a] + static_cast<std::uint32_t>(k) - 1]; };
        int count = 0;
        std::vector<std::uint32_t> queue;
        for (std::uint32_t start = 0; start < n_; ++start) {
            if (systemOf_[start] >= 0) continue;
            bool open = false;
            for (int k = 1; k <= bondCount(start) && !open; ++k) open = fixed_[bondAt(start, k)] == 0;
            if (!open) continue;
            queue.assign(1, start);
            systemOf_[start] = count;
            for (std::size_t i = 0; i < queue.size(); ++i)
                for (int k = 1; k <= bondCount(queue[i]); ++k) {
                    const std::uint32_t b = bondAt(queue[i], k);
                    if (fixed_[b] != 0) continue;
                    for (std::int32_t end : {first_[b], second_[b]})
                        if (systemOf_[end] < 0) {
                            systemOf_[end] = count;
                            queue.push_back(static_cast<std::uint32_t>(end));
                        }
                }
            ++count;
        }
        lonePairsBeside_.assign(static_cast<std::size_t>(count), 0);
        hasFiveRingCandidate_.assign(static_cast<std::size_t>(count), 0);
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] >= 0 && hydrogenRank_[a] == 2) hasFiveRingCandidate_[systemOf_[a]] = 1;
        const TAtomArray& atoms = mol_.atoms();
        for (std::uint32_t a = 0; a < n_; ++a) {
            if (systemOf_[a] >= 0) continue;
            const int code = atoms.GetPeriodicPosition(a + 1);
            if (code != kNitrogen && code != kOxygen && code != kSulfur && code != 34) continue;
            int drawnAromatic = 0, system = -1;
            for (int k = 1; k <= bondCount(a); ++k) {
                const std::uint32_t b = bondAt(a, k);
                if (mol_.bonds().GetBondType(b + 1) != kAromaticBond) continue;
                ++drawnAromatic;
                const std::int32_t other = first_[b] == static_cast<std::int32_t>(a) ? second_[b] : first_[b];
                if (system < 0) system = systemOf_[other];
            }
            if (drawnAromatic >= 2 && system >= 0) lonePairsBeside_[static_cast<std::size_t>(system)] += 2;
        }
    }

    // A ring system: the atoms joined by open bonds, with every bond of theirs. Its arrays are
    // numbered as the whole ones are, in the same order, so that the assignment walks them alike; a
    // fixed bond to an atom outside ends at an atom of its own that has exactly that bond's order.
    struct RingSystem {
        std::vector<std::uint32_t> atoms;   // whole-array numbers, ascending
        std::vector<std::uint32_t> bonds;   // whole-array numbers, ascending
        std::vector<std::uint8_t> inside;   // per bond: both ends are atoms of the system
        std::vector<std::int32_t> first, second, order, fixed, target, maxValence;
        std::vector<std::uint8_t> hydrogenRank;
        std::vector<AtomBonds> atomBonds;
        std::vector<std::uint32_t> candidates;  // local numbers of the atoms that may keep a hydrogen
        // The state of the attempt last run on the system.
        std::vector<std::int32_t> result;
        KekuleOutcome outcome;
        bool complete = false;
        bool sextets = true;  // see aromaticSextets
    };

    // The attempts of attemptWhole, each ring system reworked only when a candidate of its own is
    // added, so that the work follows the ring systems rather than the whole molecule each time.
    // The parts combine as the whole run would: an atom above its valence fails an attempt, one
    // above its target fails it once any walk ran. False when a forced pass stopped early, which
    // would have cut the others short as well: attemptWhole decides then.
    bool attemptByRingSystem(std::optional<std::vector<std::int32_t>>& chosen) const {
        const TAtomArray& atoms = mol_.atoms();
        std::vector<AtomBonds> atomBonds;
        if (!listBonds(n_, first_, second_, m_, atomBonds)) return true;  // no attempt could run
        std::vector<RingSystem> systems;
        bool restComplete = true;  // the atoms outside every ring system are at their target
        splitRingSystems(atomBonds, systems, restComplete);

        std::vector<std::uint8_t> kept(n_, 0);
        std::vector<std::int32_t> target = target_;
        int overMaxValence = 0, walked = 0, overTarget = 0, incomplete = 0, withoutSextets = 0;
        auto count = [&](const RingSystem& system, int sign) {
            overMaxValence += sign * system.outcome.overMaxValence;
            walked += sign * system.outcome.walked;
            overTarget += sign * system.outcome.overTarget;
            incomplete += sign * !system.complete;
            withoutSextets += sign * !system.sextets;
        };
        auto rework = [&](RingSystem& system) {
            std::vector<std::int32_t> localTarget = system.target;
            std::vector<std::uint8_t> keepsHydrogen(system.target.size(), 0);
            for (std::uint32_t local : system.candidates) {
                const std::uint32_t whole = system.atoms[local];
                if (!kept[whole]) continue;
                keepsHydrogen[local] = 1;
                localTarget[local] = target[whole];
            }
            system.result = system.order;
            system.outcome = kekulizeListed(localTarget, system.maxValence, system.first, system.second, system.result,
                                            system.atomBonds);
            system.complete = false;
            system.sextets = true;
            if (system.outcome.code != kKekuleAssigned) return;
            GapCloser(localTarget, system.first, system.second, system.fixed, system.result, system.hydrogenRank,
                      keepsHydrogen)
                .run();
            system.complete = complete(system, localTarget);
            system.sextets = aromaticSextets(system, keepsHydrogen);
        };
        auto assemble = [&] {
            std::vector<std::int32_t> order = order_;
            for (const RingSystem& system : systems)
                for (std::size_t b = 0; b < system.bonds.size(); ++b)
                    if (system.inside[b]) order[system.bonds[b]] = system.result[b];
            return order;
        };

        for (std::size_t a = 0; a < n_; ++a) checkBondCount(atomBonds[a].count, a, target[a]);
        for (RingSystem& system : systems) {
            rework(system);
            if (system.outcome.forcedCut) return false;
            count(system, 1);
        }
        std::optional<std::vector<std::int32_t>> firstComplete, firstShort;
        for (std::size_t k = 0; k <= candidates_.size(); ++k) {
            if (k > 0) {  // attempt k adds the candidate k-th from the end
                const std::uint32_t a = candidates_[candidates_.size() - k] - 1;
                kept[a] = 1;
                if (static_cast<std::int32_t>(atoms.GetNB(a + 1)) < target[a]) --target[a];
                checkBondCount(atomBonds[a].count, a, target[a]);
                RingSystem& system = systems[static_cast<std::size_t>(systemOf_[a])];
                count(system, -1);
                rework(system);
                if (system.outcome.forcedCut) return false;
                count(system, 1);
            }
            if (overMaxValence > 0 || (walked > 0 && overTarget > 0)) continue;
            if (incomplete == 0 && restComplete) {
                if (withoutSextets == 0) {
                    chosen = assemble();
                    return true;
                }
                if (!firstComplete) firstComplete = assemble();
            } else if (!firstShort) {
                firstShort = assemble();
            }
        }
        chosen = firstComplete ? std::move(firstComplete) : std::move(firstShort);
        return true;
    }

    void splitRingSystems(const std::vector<AtomBonds>& atomBonds, std::vector<RingSystem>& systems,
                          bool& restComplete) const {
        systems.resize(lonePairsBeside_.size());
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] >= 0) systems[static_cast<std::size_t>(systemOf_[a])].atoms.push_back(a);
        std::vector<std::int32_t> local(n_, -1), sum(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b) {
            sum[first_[b]] += order_[b];
            sum[second_[b]] += order_[b];
        }
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] < 0 && sum[a] != target_[a]) restComplete = false;
        for (RingSystem& system : systems) {
            const auto index = systemOf_[system.atoms.front()];
            const std::size_t real = system.atoms.size();
            for (std::size_t i = 0; i < real; ++i) {
                const std::uint32_t a = system.atoms[i];
                local[a] = static_cast<std::int32_t>(i);
                system.target.push_back(target_[a]);
                system.maxValence.push_back(maxValence_[a]);
                system.hydrogenRank.push_back(hydrogenRank_[a]);
                if (hydrogenRank_[a] != 0) system.candidates.push_back(static_cast<std::uint32_t>(i));
                for (int k = 0; k < atomBonds[a].count; ++k) system.bonds.push_back(static_cast<std::uint32_t>(atomBonds[a].bond[k]));
            }
            std::sort(system.bonds.begin(), system.bonds.end());
            system.bonds.erase(std::unique(system.bonds.begin(), system.bonds.end()), system.bonds.end());
            for (std::uint32_t b : system.bonds) {
                const bool firstIn = systemOf_[first_[b]] == index, secondIn = systemOf_[second_[b]] == index;
                system.inside.push_back(firstIn && secondIn);
                auto end = [&](bool in, std::int32_t atom) {
                    if (in) return local[atom];
                    system.target.push_back(order_[b]);  // an atom of its own with this bond alone
                    system.maxValence.push_back(order_[b]);
                    system.hydrogenRank.push_back(0);
                    return static_cast<std::int32_t>(system.target.size() - 1);
                };
                system.first.push_back(end(firstIn, first_[b]));
                system.second.push_back(end(secondIn, second_[b]));
                system.order.push_back(order_[b]);
                system.fixed.push_back(fixed_[b]);
            }
            listBonds(system.target.size(), system.first, system.second, system.bonds.size(), system.atomBonds);
        }
    }

    bool complete(const std::vector<std::int32_t>& order, const std::vector<std::int32_t>& target) const {
        std::vector<std::int32_t> sum(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b) {
            sum[first_[b]] += order[b];
            sum[second_[b]] += order[b];
        }
        return sum == target;
    }
    bool aromaticSextets(const RingSystem& system, const std::vector<std::uint8_t>& keepsHydrogen) const {
        const std::size_t index = static_cast<std::size_t>(systemOf_[system.atoms.front()]);
        if (!hasFiveRingCandidate_[index]) return true;
        std::vector<std::uint8_t> doubled(system.target.size(), 0);
        for (std::size_t b = 0; b < system.result.size(); ++b)
            if (system.fixed[b] == 0 && system.result[b] == 2)
                doubled[static_cast<std::size_t>(system.first[b])] = doubled[static_cast<std::size_t>(system.second[b])] = 1;
        int electrons = lonePairsBeside_[index];
        for (std::size_t i = 0; i < system.atoms.size(); ++i)
            electrons += piElectrons(system.atoms[i], doubled[i] != 0, keepsHydrogen[i] != 0);
        return electrons % 4 == 2;
    }

    static bool complete(const RingSystem& system, const std::vector<std::int32_t>& target) {
        std::vector<std::int32_t> sum(target.size(), 0);
        for (std::size_t b = 0; b < system.result.size(); ++b) {
            sum[static_cast<std::size_t>(system.first[b])] += system.result[b];
            sum[static_cast<std::size_t>(system.second[b])] += system.result[b];
        }
        return sum == target;
    }

    TSimpleMolecule& mol_;
    std::uint32_t n_, m_;
    TBondConnection bk_;
    std::vector<std::uint8_t> types_;  // bond types as the passes leave them, by bond number
    std::vector<std::int32_t> first_, second_, order_, fixed_;  // per bond, from 0
    std::vector<std::int32_t> open_, fixedSum_, target_, maxValence_;  // per atom, from 0
    std::vector<std::uint32_t> candidates_;  // atoms that may keep a hydrogen
    std::vector<std::uint8_t> hydrogenRank_;  // per atom from 0: 0 no candidate, 2 one in a five-membered ring
    std::vector<std::int32_t> systemOf_;      // per atom from 0: its ring system, -1 none
    std::vector<int> lonePairsBeside_;        // per ring system: electrons of the heteroatoms beside it
    std::vector<std::uint8_t> hasFiveRingCandidate_;  // per ring system
};

// ---- the ring rules of AlternateRingBonds ----

enum BondState : std::uint8_t { kNotInvolved = 0, kStateSingle = 1, kStateDouble = 2, kUndecided = 3 };

class RingAssignment {
public:
    explicit RingAssignment(TSimpleMolecule& mol) : mol_(mol), n_(mol.nAtoms()), m_(mol.nBonds()) {
        mol.DefineBondConnection(bk_);
    }

    bool run() {
        if (!classify()) return false;
        if (!atomRules()) return false;
        for (std::uint32_t a = 1; a <= n_; ++a)
            if (ringBonds_[a] > 0) queue(a);
        if (!propagate()) return false;
        trail_.clear();
        std::vector<std::uint32_t> decisions;
        for (std::uint32_t b = 1; b <= m_; ++b)
            if (state_[b] == kUndecided) decisions.push_back(b);
        if (decisions.empty() || search(decisions)) {
            write();
            return true;
        }
        return false;
    }

private:
    bool classify() {
        const TBondArray& bonds = mol_.bonds();
        ringClass_.assign(m_ + 1, 0);
        state_.assign(m_ + 1, kNotInvolved);
        for (std::uint32_t b = 1; b <= m_; ++b) {
            const int type = bonds.GetBondType(b);
            const bool aromatic = type == kAromaticBond;
            switch (bonds.GetCyclic(b)) {
                case kAromaticFiveRing: ringClass_[b] = 2; break;
                case kAromaticSixRing: ringClass_[b] = 1; break;
                case kPlainFiveRing: ringClass_[b] = aromatic ? 2 : 0; break;
                case kPlainSixRing: ringClass_[b] = aromatic ? 1 : 0; break;
                default:
                    if (aromatic) return false;  // no rule knows a ring of another size
            }
            if (aromatic) state_[b] = kUndecided;
            else if ((type == kSingleBond || type == kDoubleBond) && ringClass_[b] != 0) state_[b] = static_cast<std::uint8_t>(type);
        }
        return true;
    }

    bool atomRules() {
        const TAtomArray& atoms = mol_.atoms();
        ringBonds_.assign(n_ + 1, 0);
        atomClass_.assign(n_ + 1, 0);
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            int ring = 0, other = radicalOf(atom) != 0 ? 1 : 0;
            for (int k = 1; k <= bk_.GetNB(a); ++k) (ringClass_[bk_.GetBN(a, k)] != 0 ? ring : other)++;
            ringBonds_[a] = ring;
            if (ring == 0) continue;
            const int standard = TAtomArray::ValencyOfAtom(atom.NA);
            if (ring == 1 || ring > 3 || other > 2 || std::abs(atom.NC) >= 2 || (other == 2 && standard != 3))
                return false;
            static constexpr int kAromaticHeteroatoms[] = {7, 8, 15, 16, 33, 34, 51, 52, 214};
            const bool listed = std::find(std::begin(kAromaticHeteroatoms), std::end(kAromaticHeteroatoms), atom.NA) !=
                                std::end(kAromaticHeteroatoms);
            int cls = 0;
            if (listed || standard == 4) cls = (standard == 2 ? 6 : standard == 3 ? 5 : standard) - atom.NC;
            atomClass_[a] = cls;
            int fiveRingBonds = 0;
            bool sixRingBond = false, doubleBond = false;
            for (int k = 1; k <= bk_.GetNB(a); ++k) {
                const std::uint32_t b = bk_.GetBN(a, k);
                if (ringClass_[b] == 2) ++fiveRingBonds;
                if (ringClass_[b] == 1) sixRingBond = true;
                if (state_[b] == kStateDouble) doubleBond = true;
            }
            bool singlesOnly = false;
            switch (cls) {
                case 3:
                    if (ring > 2 || other != 0) return false;
                    break;
                case 4: break;
                case 5:
                    if (ring == 3) {
                        if (fiveRingBonds < 2 || doubleBond) return false;
                        singlesOnly = true;
                    } else if (ring == 2 && other == 1) {
                        if (sixRingBond || doubleBond) return false;
                        singlesOnly = true;
                    }
                    break;
                case 6:
                    if (ring < 2 || sixRingBond || doubleBond) return false;
                    singlesOnly = true;
                    break;
                default: return false;
            }
            if (singlesOnly)
                for (int k = 1; k <= bk_.GetNB(a); ++k)
                    if (state_[bk_.GetBN(a, k)] == kUndecided) state_[bk_.GetBN(a, k)] = kStateSingle;
        }
        return true;
    }

    void queue(std::uint32_t a) {
        if (queued_.empty()) queued_.assign(n_ + 1, 0);
        if (queued_[a]) return;
        queued_[a] = 1;
        work_.push_back(a);
    }

    void set(std::uint32_t b, std::uint8_t value) {
        trail_.push_back({b, state_[b]});
        state_[b] = value;
        queue(mol_.bonds().GetAtomNumber(b, 1));
        queue(mol_.bonds().GetAtomNumber(b, 2));
    }

    void undoTo(std::size_t mark) {
        while (trail_.size() > mark) {
            state_[trail_.back().first] = trail_.back().second;
            trail_.pop_back();
        }
    }

    // Applies the atom rules until nothing changes; false at a contradiction.
    bool propagate() {
        bool holds = true;
        for (std::size_t i = 0; i < work_.size() && holds; ++i) {
            const std::uint32_t a = work_[i];
            queued_[a] = 0;
            holds = settle(a);
        }
        for (std::uint32_t a : work_) queued_[a] = 0;
        work_.clear();
        return holds;
    }

    bool settle(std::uint32_t a) {
        std::array<std::uint32_t, kMaxAtomNeighbours> involved{};
        int count = 0, singles = 0, doubles = 0;
        std::uint32_t open = 0;
        for (int k = 1; k <= bk_.GetNB(a); ++k) {
            const std::uint32_t b = bk_.GetBN(a, k);
            if (state_[b] == kNotInvolved) continue;
            involved[count++] = b;
            if (state_[b] == kStateSingle) ++singles;
            else if (state_[b] == kStateDouble) ++doubles;
            else open = b;
        }
        const int undecided = count - singles - doubles;
        if (count == 2) {
            if (undecided == 1) set(open, singles == 1 ? kStateDouble : kStateSingle);
            else if (doubles == 2) return false;
            else if (singles == 2)
                return atomClass_[a] >= 5 && ringClass_[involved[0]] == 2 && ringClass_[involved[1]] == 2;
        } else if (count == 3) {
            if (doubles > 1) return false;
            if (doubles == 1 && singles <= 1) {
                for (int k = 0; k < count; ++k)
                    if (state_[involved[k]] == kUndecided) set(involved[k], kStateSingle);
            } else if (singles == 2 && doubles == 0) {
                set(open, kStateDouble);
            } else if (singles == 3) {
                return atomClass_[a] == 5;
            }
        }
        return true;
    }

    // Depth-first over the undecided bonds in bond order, single first; every choice is undone
    // whole (the states it propagated too) before the other is tried.
    bool search(const std::vector<std::uint32_t>& decisions) {
        struct Choice {
            std::size_t index;
            std::uint8_t value;
            std::size_t mark;
        };
        std::vector<Choice> made;
        std::size_t from = 0;
        int steps = 0;
        for (;;) {
            std::size_t index = from;
            while (index < decisions.size() && state_[decisions[index]] != kUndecided) ++index;
            if (index == decisions.size()) return true;
            made.push_back({index, kStateSingle, trail_.size()});
            for (;;) {
                if (++steps > kMaxSearchSteps) return false;
                set(decisions[made.back().index], made.back().value);
                if (propagate()) break;
                while (!made.empty()) {
                    undoTo(made.back().mark);
                    if (made.back().value == kStateSingle) {
                        made.back().value = kStateDouble;
                        break;
                    }
                    made.pop_back();
                }
                if (made.empty()) return false;
            }
            from = made.back().index + 1;
        }
    }

    void write() {
        for (std::uint32_t b = 1; b <= m_; ++b)
            if (state_[b] != kNotInvolved) mol_.bonds().SetBondType(b, state_[b]);
    }

    TSimpleMolecule& mol_;
    std::uint32_t n_, m_;
    TBondConnection bk_;
    std::vector<std::uint8_t> ringClass_;  // per bond: 2 five-membered ring, 1 six-membered, 0 neither
    std::vector<std::uint8_t> state_;      // per bond
    std::vector<int> ringBonds_, atomClass_;  // per atom
    std::vector<std::uint8_t> queued_;
    std::vector<std::uint32_t> work_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> trail_;  // (bond, state before) of every change
};

// A random order of 1..count from 100 swaps of positions 1..count - 1 (the last stays in place).
std::vector<std::uint32_t> shuffledOrder(std::uint32_t count, platform::RandomGenerator& random) {
    std::vector<std::uint32_t> order(count + 1);
    for (std::uint32_t i = 0; i <= count; ++i) order[i] = i;
    if (count < 2) return order;
    for (int s = 0; s < kRandomSwaps; ++s) {
        const auto i = static_cast<std::uint32_t>(random.below(static_cast<int>(count - 1)) + 1);
        const auto j = static_cast<std::uint32_t>(random.below(static_cast<int>(count - 1)) + 1);
        if (i != j) std::swap(order[i], order[j]);
    }
    return order;
}

}  // namespace

int KekulizeBonds(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                  std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                  std::span<std::int32_t> order) {
    const std::size_t n = std::min(targetValence.size(), maxValence.size());
    const std::size_t m = order.size();
    if (firstAtom.size() < m || secondAtom.size() < m) return kKekuleBadArrays;
    std::vector<AtomBonds> atomBonds;
    if (!listBonds(n, firstAtom, secondAtom, m, atomBonds)) return kKekuleBadArrays;
    for (std::size_t a = 0; a < n; ++a) checkBondCount(atomBonds[a].count, a, targetValence[a]);
    return kekulizeListed(targetValence, maxValence, firstAtom, secondAtom, order, atomBonds).code;
}

bool AlternateAromaticBonds(TSimpleMolecule& mol) {
    mol.DefineConn();
    if (!mol.hasAromatic()) return true;
    bool ringValues = false;
    for (std::uint32_t b = 1; b <= mol.nBonds() && !ringValues; ++b) ringValues = mol.bonds().GetCyclic(b) >= 2;
    if (!ringValues) mol.AllAboutCycles();
    // Bonds with an end that names no atom cannot take part; DefineConn has emptied such a molecule.
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (!validAtom(mol.bonds().GetAtomNumber(b, 1), mol.nAtoms()) ||
            !validAtom(mol.bonds().GetAtomNumber(b, 2), mol.nAtoms()))
            return false;
    return AromaticAssignment(mol).run();
}

bool TSimpleMolecule::AlternateBonds(platform::RandomGenerator& random) {
    DefineConn();
    AllAboutCycles();
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<std::uint16_t> enumerators(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) enumerators[a] = FAtom.GetEnumerator(a);
    bool done = AlternateAromaticBonds(*this);
    if (!done) done = AlternateRandomOrder(random);
    DefineConn();
    for (std::uint32_t a = 1; a <= std::min(n, FAtom.NAtoms()); ++a) FAtom.SetEnumerator(a, enumerators[a]);
    return done;
}

bool TSimpleMolecule::AlternateRandomOrder(platform::RandomGenerator& random) {
    if (!hasAromatic()) return true;
    AllAboutCycles();
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    // The numbering is only tried on a copy: the caller's atoms and bonds keep their numbers, and
    // the bonds that the copy solves give their types back through BEnumerator.
    TSimpleMolecule original;
    original.MoleculeCopy(this);
    for (std::uint32_t a = 1; a <= n; ++a) original.atoms().SetEnumerator(a, static_cast<std::uint16_t>(a));
    for (std::uint32_t b = 1; b <= m; ++b) original.bonds().SetEnumerator(b, static_cast<std::uint16_t>(b));
    TSimpleMolecule work;
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt) {
        const std::vector<std::uint32_t> atomOrder = shuffledOrder(n, random);
        std::vector<std::uint32_t> newNumber(n + 1, 0);
        std::vector<TSingleAtom> atoms(n);
        for (std::uint32_t k = 1; k <= n; ++k) {
            atoms[k - 1] = original.atoms().GetData(atomOrder[k]);
            newNumber[atomOrder[k]] = k;
        }
        const std::vector<std::uint32_t> bondOrder = shuffledOrder(m, random);
        std::vector<TSingleBond> bonds(m);
        for (std::uint32_t k = 1; k <= m; ++k) {
            TSingleBond bond = original.bonds().GetData(bondOrder[k]);
            for (std::uint16_t& end : bond.AT) end = validAtom(end, n) ? static_cast<std::uint16_t>(newNumber[end]) : end;
            bonds[k - 1] = bond;
        }
        std::vector<TSingleBracket> brackets(original.brackets().MaxIndex());
        for (std::uint32_t k = 1; k <= brackets.size(); ++k) {
            TSingleBracket bracket = original.brackets().GetData(k);
            for (std::uint16_t* e : {&bracket.BOND1[0], &bracket.BOND1[1], &bracket.BOND2[0], &bracket.BOND2[1]})
                if (validAtom(*e, n)) *e = static_cast<std::uint16_t>(newNumber[*e]);
            brackets[k - 1] = bracket;
        }
        work.MoleculeZero();
        if (n > 0) work.atoms().Append(atoms.data(), n);
        if (m > 0) work.bonds().Append(bonds.data(), m);
        if (!brackets.empty()) work.brackets().Append(brackets.data(), static_cast<std::uint32_t>(brackets.size()));
        work.DefineConn();
        work.DetermineFormula();
        work.AllAboutCycles();
        if (!work.AlternateRingBonds()) continue;
        for (std::uint32_t k = 1; k <= m; ++k)
            FBond.SetBondType(work.bonds().GetEnumerator(k), work.bonds().GetBondType(k));
        return true;
    }
    return false;
}

bool TSimpleMolecule::AlternateRingBonds() {
    if (FBond.NBonds() == 0 || !hasAromatic()) return true;
    return RingAssignment(*this).run();
}

bool TSimpleMolecule::AlternateNH(const TListar& DesirableNH, const TListar& AtomVaried, const TListar& BondVaried) {
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    auto entry = [](const TListar& list, std::uint32_t i) -> int { return i <= list.MaxIndex() ? list.GetData(i) : 0; };
    auto excess = [&](std::uint32_t a) { return GetNH(static_cast<std::int32_t>(a)) - entry(DesirableNH, a); };
    auto variedExcess = [&](std::uint32_t a) { return entry(AtomVaried, a) == 1 && excess(a) > 0; };
    TBondConnection bk;
    DefineBondConnection(bk);
    // The first varied bond joining a and x; 0 when none.
    auto variedBond = [&](std::uint32_t a, std::uint32_t x) -> std::uint32_t {
        for (int k = 1; k <= bk.GetNB(a); ++k) {
            const std::uint32_t b = bk.GetBN(a, k);
            if (entry(BondVaried, b) == 1 && FBond.getOppositeAtomNo(b, a) == x) return b;
        }
        return 0;
    };
    // Only a real change counts: a bond already of the type changes nothing and must not restart
    // the passes. Bonds are raised only to double or triple. The bond stays in the neighbour tables,
    // so the valences of its two atoms are all that DefineConn would change.
    auto raise = [&](std::uint32_t b, int hydrogensTooMany) {
        const int before = FBond.GetBondType(b), after = hydrogensTooMany + 1;
        if (before == after) return false;
        FBond.SetBondType(b, after);
        const int change = TBondArray::GetValence(after) - TBondArray::GetValence(before);
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t a = FBond.GetAtomNumber(b, end);
            FAtom.SetCurrValence(a, static_cast<std::uint8_t>(std::clamp(FAtom.GetCurrValence(a) + change, 0, 255)));
        }
        return true;
    };
    // Each change raises a bond; the bound only guards against two rules undoing each other.
    const std::uint64_t mostChanges = 4ull * m + 16;
    std::uint64_t changes = 0;
    for (bool restart = true; restart && changes <= mostChanges;) {
        restart = false;
        for (bool changed = true; changed && changes <= mostChanges;) {
            changed = false;
            for (std::uint32_t a = 1; a <= n; ++a) {
                if (!variedExcess(a)) continue;
                const int e = excess(a);
                std::uint32_t partner = 0;
                int partners = 0;
                for (int k = 1; k <= FAtom.GetNB(a); ++k) {
                    const std::uint32_t x = FAtom.GetAC(a, k);
                    if (validAtom(x, n) && variedExcess(x)) {
                        ++partners;
                        partner = x;
                    }
                }
                if (partners != 1 || (e != 1 && e != 2)) continue;
                for (int k = 1; k <= bk.GetNB(a); ++k) {
                    const std::uint32_t b = bk.GetBN(a, k);
                    if (entry(BondVaried, b) == 1 && FBond.getOppositeAtomNo(b, a) == partner && raise(b, e)) {
                        changed = true;
                        ++changes;
                    }
                }
            }
        }
        for (std::uint32_t a = 1; a <= n && !restart; ++a) {
            if (!variedExcess(a)) continue;
            const int e = excess(a);
            if (e != 1 && e != 2) continue;
            for (int k = 1; k <= FAtom.GetNB(a); ++k) {
                const std::uint32_t x = FAtom.GetAC(a, k);
                if (!validAtom(x, n) || !variedExcess(x) || excess(x) != e) continue;
                const std::uint32_t b = variedBond(a, x);
                if (b != 0 && raise(b, e)) {
                    restart = true;
                    ++changes;
                }
                break;
            }
        }
    }
    DefineConn();
    bool settled = true;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (variedExcess(a)) settled = false;
    for (std::uint32_t b = 1; b <= m; ++b)
        if (FBond.GetBondType(b) == kAromaticBond && entry(BondVaried, b) == 1) FBond.SetBondType(b, kSingleBond);
    return settled;
}

}  // namespace core
