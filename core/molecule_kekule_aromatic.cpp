// The heteroatom engine of AlternateAromaticBonds: oxygen, sulfur and nitrogen of the rings first,
// then the valence engine ring system by ring system.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "core/kekule_engines.h"
#include "core/kekule_hydrogen_spread.h"
#include "core/kekule_ring_units.h"
#include "platform/errors.h"

namespace core::kekule {

using namespace chem;

namespace {

// Up to these, the hydrogen attempts run over the whole molecule rather than ring system by ring system.
constexpr std::size_t kFewCandidates = 4;
constexpr std::size_t kFewRingSystems = 4;
// Up to these, the candidates are chosen by their places in the structure and by matchings over the
// whole molecule; each step tries pairs of them, so a long chain of indoles keeps the attempts.
constexpr std::size_t kMatchedCandidates = 16;
constexpr std::uint32_t kRankRounds = 16;
// A ring of at least this many bonds makes a ring system a macrocycle (a porphyrin's is 16).
constexpr int kMacrocycleBonds = 12;

bool plainFiveRing(int ringValue) { return !inAromaticRing(ringValue) && smallestRingBonds(ringValue) == 5; }

// Kept per thread and reused, so that reading a file of aromatic records does not allocate its
// work arrays anew for each record.
class AromaticAssignment {
public:
    bool run(TSimpleMolecule& mol) {
        mol_ = &mol;
        n_ = mol.nAtoms();
        m_ = mol.nBonds();
        types_.resize(m_ + 1);
        for (std::uint32_t b = 1; b <= m_; ++b) types_[b] = mol.bonds().GetBondType(b);
        // The bond table once, flat: the passes below ask for an atom's bonds many times.
        mol.DefineBondConnection(bk_);
        bondFrom_.assign(n_ + 2, 0);
        for (std::uint32_t a = 1; a <= n_; ++a) bondFrom_[a + 1] = bondFrom_[a] + bk_.GetNB(a);
        bondList_.resize(bondFrom_[n_ + 1]);
        for (std::uint32_t a = 1; a <= n_; ++a)
            for (int k = 1; k <= bk_.GetNB(a); ++k) bondList_[bondFrom_[a] + static_cast<std::uint32_t>(k) - 1] = bk_.GetBN(a, k);
        heteroatomPrePass();
        buildArrays();
        saturate();
        settleHydrazides();
        targetsAndCandidates();
        findRingSystems();
        view_ = {.mol = mol_,
                 .bondFrom = bondFrom_,
                 .bondList = bondList_,
                 .first = first_,
                 .second = second_,
                 .fixed = fixed_,
                 .systemOf = systemOf_,
                 .hydrogenRank = hydrogenRank_,
                 .macrocycle = macrocycle_,
                 .systems = lonePairsBeside_.size()};
        ringUnits_.find(view_);
        feasibleHydrogensLast();  // by the ring systems' units and rings
        return attempt();
    }

private:
    std::uint32_t otherEnd(std::uint32_t b, std::uint32_t a) const {
        const std::uint32_t a1 = mol_->bonds().GetAtomNumber(b, 1);
        return a1 == a ? mol_->bonds().GetAtomNumber(b, 2) : a1;
    }
    std::span<const std::uint32_t> bondsOf(std::uint32_t a) const {
        return {bondList_.data() + bondFrom_[a], bondFrom_[a + 1] - bondFrom_[a]};
    }
    // The bonds of an atom still drawn aromatic, in bond order.
    struct AromaticBonds {
        std::array<std::uint32_t, kMaxAtomNeighbours> bond{};
        std::size_t count = 0;
        std::size_t size() const { return count; }
        std::uint32_t operator[](std::size_t k) const { return bond[k]; }
        const std::uint32_t* begin() const { return bond.data(); }
        const std::uint32_t* end() const { return bond.data() + count; }
    };
    AromaticBonds aromaticBondsOf(std::uint32_t a) const {
        AromaticBonds out;
        for (std::uint32_t b : bondsOf(a))
            if (types_[b] == kAromaticBond) out.bond[out.count++] = b;
        return out;
    }

    // Furan- and thiophene-like rings are settled from the heteroatom outwards (not pyrylium's [o+],
    // whose ring alternates through it), and a nitrogen with three bonds keeps only single ones.
    void heteroatomPrePass() {
        const TAtomArray& atoms = mol_->atoms();
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const int code = atoms.GetPeriodicPosition(a);
            const int nb = atoms.GetNB(a);
            if ((code == kOxygen || code == kSulfur) && nb == 2 && atoms.GetCharge(a) == 0) {
                if (aromaticBondsOf(a).size() == 1)
                    for (std::uint32_t b : bondsOf(a))
                        if (types_[b] == kSingleBond && plainFiveRing(mol_->bonds().GetCyclic(b))) types_[b] = kAromaticBond;
                const AromaticBonds aromatic = aromaticBondsOf(a);
                if (aromatic.size() != 2) continue;
                for (std::uint32_t b : aromatic) types_[b] = kSingleBond;
                walkFrom({otherEnd(aromatic[0], a), otherEnd(aromatic[1], a)});
            } else if (code == kNitrogen && atoms.GetCharge(a) == 0 && nb == 3) {
                for (std::uint32_t b : aromaticBondsOf(a)) types_[b] = kSingleBond;
            }
        }
    }

    // A furan-like oxygen or sulfur takes no double bond (a 1,2-dithiol-3-one's second sulfur is
    // settled in its own turn), and neither does a neutral nitrogen with three bonds, whatever the
    // order the pre-pass meets it in (an N-substituted isoxazolone's or isothiazolone's).
    bool roomForDouble(std::uint32_t atom) const {
        const int code = mol_->atoms().GetPeriodicPosition(atom);
        const int nb = mol_->atoms().GetNB(atom);
        if ((code == kOxygen || code == kSulfur) && nb == 2 && mol_->atoms().GetCharge(atom) == 0) return false;
        if (code == kNitrogen && nb == 3 && mol_->atoms().GetCharge(atom) == 0) return false;
        // A pyridinium-like nitrogen takes one double bond, not two, and an anionic one (a sydnone's)
        // none beside a single bond.
        const int charge = mol_->atoms().GetCharge(atom);
        const int most = code == kNitrogen && charge != 0 ? 3 + charge : TAtomArray::MaxValencyOfAtom(code);
        // Each aromatic bond but the one that would take the double keeps at least a single one: a
        // ring carbon with its C=O drawn apart has no room left beside two aromatic bonds.
        int used = -1;
        for (std::uint32_t b : bondsOf(atom)) used += types_[b] == kAromaticBond ? 1 : TBondArray::GetValence(types_[b]);
        return most <= 0 || used + 2 <= most;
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
                const AromaticBonds aromatic = aromaticBondsOf(side.atom);
                if (aromatic.size() != 1) {
                    side.stopped = true;
                    continue;
                }
                // The double bond must fit at both of its ends: a thiazol-2-one's carbon already
                // holds its C=O when the walk reaches it from the nitrogen.
                if (side.expected == kDoubleBond &&
                    (!roomForDouble(side.atom) || !roomForDouble(otherEnd(aromatic[0], side.atom)))) {
                    side.stopped = true;
                    continue;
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
            first_[b - 1] = mol_->bonds().GetAtomNumber(b, 1) - 1;
            second_[b - 1] = mol_->bonds().GetAtomNumber(b, 2) - 1;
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
        const TAtomArray& atoms = mol_->atoms();
        std::vector<int>& valence = scratchAtoms_;
        valence.assign(n_ + 1, 0);
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            valence[a] = TAtomArray::ValencyOfAtom(atom.NA) + std::abs(atom.NC) + radicalOf(atom);
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (std::uint32_t a = 1; a <= n_; ++a) {
                const int v = valence[a];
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

    // Two lactam nitrogens joined by an aromatic bond (a cyclic hydrazide: phthalhydrazide, maleic
    // hydrazide) keep their hydrogens: every valence is also met with N=N between them, but that
    // is the azo-dione, another compound.
    void settleHydrazides() {
        for (std::uint32_t bond = 1; bond <= m_; ++bond) {
            const std::uint32_t b = bond - 1;
            if (order_[b] != 0) continue;
            const auto lactamNitrogen = [&](std::int32_t i) {
                const auto a = static_cast<std::uint32_t>(i) + 1;
                return open_[i] == 1 && fixedSum_[i] == 1 && mol_->atoms().GetPeriodicPosition(a) == kNitrogen &&
                       mol_->atoms().GetCharge(a) == 0 && mol_->atoms().GetNB(a) == 2 && besideExocyclicDouble(a);
            };
            if (!lactamNitrogen(first_[b]) || !lactamNitrogen(second_[b])) continue;
            order_[b] = fixed_[b] = kSingleBond;
            types_[bond] = kSingleBond;
            for (int end : {first_[b], second_[b]}) {
                --open_[end];
                ++fixedSum_[end];
            }
        }
    }

    void targetsAndCandidates() {
        const TAtomArray& atoms = mol_->atoms();
        target_.assign(n_, 0);
        maxValence_.assign(n_, 0);
        hydrogenRank_.assign(n_, 0);
        std::vector<std::uint32_t>& inFiveRing = inFiveRing_;
        inFiveRing.clear();
        candidates_.clear();
        for (std::uint32_t a = 1; a <= n_; ++a) {
            const TSingleAtom atom = atoms.GetData(a);
            const int i = static_cast<int>(a - 1);
            const int u = open_[i], s = fixedSum_[i];
            const int standard = TAtomArray::ValencyOfAtom(atom.NA);
            int t = s;
            if (u == 1) {
                // One open bond takes at most a double bond: a ring carbon beside a C=O carbon that
                // saturation settled has a single bond and an open one, and so a target of 3, not 4,
                // which no assignment could reach.
                t = std::min(standard, s + 2);
            } else if (u == 2) {
                if (standard == 2) t = atom.NA == kSulfur ? 2 + s : 2;
                else if (standard == 3) t = s <= 1 ? 3 : s == 2 ? 5 : 3 + s;
                else if (standard == 4) t = s == 0 ? 3 : 4;
            } else if (u == 3) {
                t = 4;
            }
            if (u >= 1) {
                const bool pnictogen =
                    atom.NA == kNitrogen || atom.NA == kPhosphorus || atom.NA == kArsenic || atom.NA == kAntimony;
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
            // A ring nitrogen whose one settled bond is single keeps one bond open: the NH of a
            // lactam, a cyclic thiourea or an aminotriazole beside the carbon of its C=O, C=S or C=N
            // drawn apart, or of a pyrazolone or pyridazinone beside its N-substituted nitrogen.
            const bool settledNH = u == 1 && standard == 3 && s == 1 && atom.NA == kNitrogen && atom.NC == 0 && atom.NB == 2 &&
                                   (besideExocyclicDouble(a) || besideSubstitutedNitrogen(a));
            if ((u == 2 && standard == 3 && s == 0 && atom.NC >= 0) || settledNH) {
                // The hydrogen of a pyrrole-like ring sits on a nitrogen of a five-membered ring;
                // those come last, so that the first attempts give it to them.
                bool fiveRing = false;
                for (std::uint32_t b : bondsOf(a)) fiveRing = fiveRing || smallestRingBonds(mol_->bonds().GetCyclic(b)) == 5;
                (fiveRing ? inFiveRing : candidates_).push_back(a);
                hydrogenRank_[i] = fiveRing ? 2 : 1;
            }
        }
        // Listed by what their places in the structure are, not by atom number: where the
        // hydrogens could go to several nitrogens of different places (a protoporphyrin's 21H,23H
        // or 22H,24H, an indazole-like ring's 1H or 2H), the choice is then the same in every order.
        const std::size_t all = candidates_.size() + inFiveRing.size();
        ranked_ = all >= 2 && all <= kMatchedCandidates;
        if (ranked_) {
            rankAtomsByStructure();
            const auto byRank = [&](std::uint32_t a, std::uint32_t b) {
                return std::pair(structureRank_[a - 1], a) > std::pair(structureRank_[b - 1], b);
            };
            std::sort(candidates_.begin(), candidates_.end(), byRank);
            std::sort(inFiveRing.begin(), inFiveRing.end(), byRank);
        } else {
            structureRank_.assign(n_, 0);  // no atom told apart from another
        }
        candidates_.insert(candidates_.end(), inFiveRing.begin(), inFiveRing.end());
        apartInFiveRings();
    }

    // Reorders the candidates so that, for every number of hydrogens that some assignment leaves on
    // candidates, the attempt that flags that many flags a set that leaves them, where the sets can
    // be chosen one inside the next. The attempts take their sets from the end of the list in atom
    // order, and in a porphyrin whose NH-free pyrroles were drawn with their C=C apart only one pair
    // of nitrogens can hold the two hydrogens: a set picked by numbering misses it in some orders
    // and leaves the macrocycle without NH, another compound. Whether a set fits does not depend
    // on numbering: the atoms that need a double bond, but the flagged ones, must pair up along
    // open bonds (a perfect matching). Among sets that fit, the order before (five-membered rings
    // first, apart from each other) decides.
    void feasibleHydrogensLast() {
        const bool many = candidates_.size() > kMatchedCandidates;
        const bool judged = many && judgedByRings();
        matchable_ = candidates_.size() >= 2 && (!many || judged || inOneRingSystem()) && buildNeedGraph();
        if (!matchable_) return;
        if (many) {  // more than targetsAndCandidates lists by place
            // Until the ranks stop growing: the middle units of a long tape or ladder lie further
            // from its ends than the usual rounds reach, and would be told apart by their numbers.
            rankAtomsByStructure(n_);
            listByPlace();
            // One large ring system of rings alone (a ladder of fused indoles) is left in that
            // order: the sets below, each step trying every pair with every benzene ring, would
            // take seconds there.
            if (!judged) {
                findBenzeneRings();
                return;
            }
        }
        std::vector<std::uint32_t> preferred(candidates_.rbegin(), candidates_.rend());  // first tried first
        std::vector<std::uint32_t> chosen;
        std::vector<std::uint8_t>& flagged = matchFlagged_;
        flagged.assign(needy_.size(), 0);
        const auto localOf = [&](std::uint32_t candidate) { return static_cast<std::size_t>(local_[candidate - 1]); };
        const auto take = [&](std::uint32_t candidate) {
            flagged[localOf(candidate)] = 1;
            chosen.push_back(candidate);
            preferred.erase(std::find(preferred.begin(), preferred.end(), candidate));
        };
        // One more hydrogen where one fits, else a pair that fits (see bestFittingSet).
        findBenzeneRings();
        const bool byRings = holdRingCounts(flagged).second > 0;
        takenMate_.assign(needy_.size(), -1);
        while (!preferred.empty()) {
            perfectlyMatched(flagged, &takenMate_);  // the trials start from the taken set's matching
            takenMate_ = mate_;
            std::optional<std::pair<std::size_t, std::size_t>> set = bestFittingSet(preferred, 1, byRings);
            if (!set) set = bestFittingSet(preferred, 2, byRings);
            if (!set) break;
            const std::uint32_t first = preferred[set->first], second = preferred[set->second];
            take(first);
            if (second != first) take(second);
        }
        chosen.insert(chosen.end(), preferred.begin(), preferred.end());
        candidates_.assign(chosen.rbegin(), chosen.rend());
    }

    // Of the sets of size candidates (one or two) from preferred that added to the flagged ones fit,
    // the one that leaves the most units and rings aromatic where byRings (in a system judged unit by
    // unit and ring by ring, a porphine tape's hydrogens go two to each unit, not four to one), then
    // the most benzene rings their sextet (two phthalazinones fused to one benzene ring keep the NH
    // beside their C=O, not the 1,2-dihydro form that makes the benzene ring quinoid), then the first
    // in preferred's order; as places in it. The count of units and rings needs no matching, so only
    // the sets of the best count that some set fitting reaches are matched.
    std::optional<std::pair<std::size_t, std::size_t>> bestFittingSet(const std::vector<std::uint32_t>& preferred,
                                                                      std::size_t size, bool byRings) {
        std::vector<std::uint8_t>& flagged = matchFlagged_;
        if ((static_cast<std::size_t>(std::count(flagged.begin(), flagged.end(), 0)) - size) % 2 != 0) return std::nullopt;
        const auto flag = [&](const FittingTrial& trial, std::uint8_t value) {
            flagged[static_cast<std::size_t>(local_[preferred[trial.i] - 1])] = value;
            flagged[static_cast<std::size_t>(local_[preferred[trial.j] - 1])] = value;
        };
        std::vector<FittingTrial>& trials = fittingTrials_;
        trials.clear();
        if (byRings) holdRingCounts(flagged);
        for (std::size_t i = 0; i < preferred.size(); ++i)
            for (std::size_t j = size == 1 ? i : i + 1; j < (size == 1 ? i + 1 : preferred.size()); ++j) {
                const std::array<std::uint32_t, 2> atoms{preferred[i] - 1, preferred[j] - 1};
                const int rings = byRings ? ringUnits_.passingWithHydrogens(std::span(atoms).first(size)) : 0;
                trials.push_back(FittingTrial{rings, i, j});
            }
        std::stable_sort(trials.begin(), trials.end(),
                         [](const FittingTrial& a, const FittingTrial& b) { return a.rings > b.rings; });
        for (std::size_t level = 0, end = 0; level < trials.size(); level = end) {
            while (end < trials.size() && trials[end].rings == trials[level].rings) ++end;
            std::optional<FittingTrial> best;
            std::size_t bestSextets = 0;
            for (std::size_t k = level; k < end && !(best && bestSextets == benzeneRings_.size()); ++k) {
                flag(trials[k], 1);
                if (perfectlyMatched(flagged, &takenMate_))
                    if (const std::size_t sextets = benzeneSextets(flagged, best ? bestSextets + 1 : 0);
                        !best || sextets > bestSextets) {
                        best = trials[k];
                        bestSextets = sextets;
                    }
                flag(trials[k], 0);
            }
            if (best) return std::pair{best->i, best->j};
        }
        return std::nullopt;
    }

    // A rank per atom that follows from the structure alone: the element, charge and drawn bonds of
    // the atom, refined by its neighbours' ranks until the number of ranks stops growing, or for
    // the given rounds (what lies further than that from an atom does not tell it apart). Atoms
    // that the structure maps onto each other share a rank.
    void rankAtomsByStructure(std::uint32_t rounds = kRankRounds) {
        rankByStructure(*mol_, bondFrom_, bondList_, rounds, structureRank_);
    }

    // The atoms whose target leaves room for exactly one double bond among their open bonds, and the
    // open bonds between them. False where some atom needs two, or has less room than its open bonds
    // take as single ones, or a candidate is not among them: no matching describes such a system.
    bool buildNeedGraph() {
        needy_.clear();
        local_.assign(n_, -1);
        for (std::uint32_t a = 0; a < n_; ++a) {
            if (open_[a] == 0 || (focus_ >= 0 && systemOf_[a] != focus_)) continue;
            const int room = target_[a] - fixedSum_[a] - open_[a];
            if (room < 0 || room > 1) return false;
            if (room == 0) continue;
            local_[a] = static_cast<std::int32_t>(needy_.size());
            needy_.push_back(a);
        }
        for (std::uint32_t c : candidates_)
            if (local_[c - 1] < 0) return false;
        needBonds_.clear();
        for (std::uint32_t b = 0; b < m_; ++b)
            if (fixed_[b] == 0 && local_[first_[b]] >= 0 && local_[second_[b]] >= 0) needBonds_.push_back(b);
        return true;
    }

    // Whether every candidate lies in a ring system of several macrocycle units (RingUnits::judged 2).
    bool judgedByRings() const {
        for (std::uint32_t c : candidates_)
            if (systemOf_[c - 1] < 0 || ringUnits_.judged(static_cast<std::size_t>(systemOf_[c - 1])) != 2) return false;
        return true;
    }

    // Whether every candidate lies in one ring system.
    bool inOneRingSystem() const {
        for (std::uint32_t c : candidates_)
            if (systemOf_[c - 1] < 0 || systemOf_[c - 1] != systemOf_[candidates_.front() - 1]) return false;
        return true;
    }

    // Whether the atoms that need a double bond, but the flagged ones, pair up along open bonds.
    // seed: a matching to start from (its pairs with a flagged end dropped), so that a set one or
    // two atoms off a matched one needs a path or two rather than a matching from nothing. Whether
    // they pair up does not depend on it; which pairs mate_ then holds does.
    bool perfectlyMatched(const std::vector<std::uint8_t>& flagged, const std::vector<std::int32_t>* seed = nullptr) {
        const std::size_t n = needy_.size();
        std::vector<std::int32_t>& mate = mate_;
        mate.assign(n, -1);
        if (std::count(flagged.begin(), flagged.end(), 0) % 2 != 0) return false;
        std::vector<std::uint32_t>&from = matchFrom_, &to = matchTo_;
        from.assign(n + 1, 0);
        for (std::uint32_t b : needBonds_) {
            const auto u = static_cast<std::size_t>(local_[first_[b]]), v = static_cast<std::size_t>(local_[second_[b]]);
            if (flagged[u] || flagged[v]) continue;
            ++from[u + 1];
            ++from[v + 1];
        }
        for (std::size_t v = 0; v < n; ++v) from[v + 1] += from[v];
        to.resize(from[n]);
        std::vector<std::uint32_t>& filled = queue_;
        filled.assign(from.begin(), from.end() - 1);
        for (std::uint32_t b : needBonds_) {
            const auto u = static_cast<std::size_t>(local_[first_[b]]), v = static_cast<std::size_t>(local_[second_[b]]);
            if (flagged[u] || flagged[v]) continue;
            to[filled[u]++] = static_cast<std::uint32_t>(v);
            to[filled[v]++] = static_cast<std::uint32_t>(u);
        }
        if (seed)
            for (std::size_t v = 0; v < n; ++v)
                if (const std::int32_t w = (*seed)[v]; w >= 0 && !flagged[v] && !flagged[static_cast<std::size_t>(w)])
                    mate[v] = w;
        for (std::size_t v = 0; v < n; ++v)
            for (std::uint32_t k = from[v]; k < from[v + 1] && mate[v] < 0; ++k)
                if (mate[to[k]] < 0) {
                    mate[v] = static_cast<std::int32_t>(to[k]);
                    mate[to[k]] = static_cast<std::int32_t>(v);
                }
        growMaximumMatching(engines_, from, to, mate);
        for (std::size_t v = 0; v < n; ++v)
            if (mate[v] < 0 && !flagged[v]) return false;
        return true;
    }

    // The candidates listed as targetsAndCandidates lists few, by structureRank_.
    void listByPlace() {
        std::sort(candidates_.begin(), candidates_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::tuple(hydrogenRank_[a - 1] != 2, structureRank_[a - 1], a) >
                   std::tuple(hydrogenRank_[b - 1] != 2, structureRank_[b - 1], b);
        });
        apartInFiveRings();
    }

    // Reorders the candidates so that the last k, which attempt k flags, hold no two nitrogens of one
    // five-membered ring while others are left: an imidazole or pyrazole ring keeps one hydrogen,
    // so a guanine's second hydrogen goes to its pyrimidine ring, not to the imidazole's other
    // nitrogen. Otherwise the order stays, taken from the end.
    void apartInFiveRings() {
        if (candidates_.size() < 2) return;
        std::vector<std::uint32_t>& rest = inFiveRing_;
        rest = candidates_;
        std::vector<std::uint32_t>& picked = queue_;
        picked.clear();
        // Marked: one or two bonds from a picked one along bonds of five-membered rings, so each
        // step reads a flag instead of comparing with every one picked.
        std::vector<std::uint8_t>& near = nearPicked_;
        near.assign(n_ + 1, 0);
        const auto fiveRingBond = [&](std::uint32_t bond) { return smallestRingBonds(mol_->bonds().GetCyclic(bond)) == 5; };
        while (!rest.empty()) {
            std::size_t choice = rest.size() - 1;
            for (std::size_t k = rest.size(); k-- > 0;)
                if (!near[rest[k]]) {
                    choice = k;
                    break;
                }
            const std::uint32_t a = rest[choice];
            picked.push_back(a);
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(choice));
            for (std::uint32_t bond : bondsOf(a)) {
                if (!fiveRingBond(bond)) continue;
                const std::uint32_t middle = otherEnd(bond, a);
                near[middle] = 1;
                for (std::uint32_t next : bondsOf(middle))
                    if (next != bond && fiveRingBond(next)) near[otherEnd(next, middle)] = 1;
            }
        }
        candidates_.assign(picked.rbegin(), picked.rend());
    }

    // Whether the atom's one fixed bond is a single one to a neutral ring nitrogen with a substituent
    // out of the ring. Not a nitrogen at a ring fusion: the rings around a tetrazolo- or
    // triazolo-fused system alternate without a hydrogen there.
    bool besideSubstitutedNitrogen(std::uint32_t atom) const {
        for (std::uint32_t bond : bondsOf(atom)) {
            if (fixed_[bond - 1] != kSingleBond) continue;
            const std::uint32_t nitrogen = otherEnd(bond, atom);
            if (mol_->atoms().GetPeriodicPosition(nitrogen) != kNitrogen || mol_->atoms().GetCharge(nitrogen) != 0) return false;
            for (std::uint32_t other : bondsOf(nitrogen))
                if (!inRing(mol_->bonds().GetCyclic(other))) return true;
            return false;
        }
        return false;
    }

    // Whether the atom's one fixed bond is a single one to a carbon with a double bond out of the ring.
    bool besideExocyclicDouble(std::uint32_t atom) const {
        for (std::uint32_t bond : bondsOf(atom)) {
            if (fixed_[bond - 1] != kSingleBond) continue;
            const std::uint32_t carbon = otherEnd(bond, atom);
            if (mol_->atoms().GetPeriodicPosition(carbon) != kCarbon) return false;
            for (std::uint32_t other : bondsOf(carbon))
                if (fixed_[other - 1] == kDoubleBond && !inRing(mol_->bonds().GetCyclic(other))) return true;
            return false;
        }
        return false;
    }

    // Attempt k lets the last k candidates keep a hydrogen (and the gap closer any other that must).
    // An assignment that leaves an atom short describes another compound (a pyrrole turned into a
    // 2H-pyrrole), so it is used only when no attempt reaches every valence.
    bool attempt() {
        std::optional<std::vector<std::int32_t>> chosen;
        // Both ways give the same answer; the ring systems pay for their setup only where many
        // attempts over many systems would repeat work.
        const bool small = candidates_.size() <= kFewCandidates && lonePairsBeside_.size() <= kFewRingSystems;
        // Each system's attempts pass over the whole arrays: only where some system has two
        // candidates or more; where each has one at most (a chain of indoles), the whole's serve.
        std::size_t systemsWithCandidates = 0;
        bool choice = false;
        std::vector<std::uint8_t>& perSystem = doubled_;
        perSystem.assign(lonePairsBeside_.size(), 0);
        for (std::uint32_t c : candidates_) {  // each in a system: it has an open bond
            std::uint8_t& count = perSystem[static_cast<std::size_t>(systemOf_[c - 1])];
            systemsWithCandidates += count == 0;
            choice = choice || count > 0;
            count = 1;
        }
        if (systemsWithCandidates >= 2 && choice) chosen = attemptSystemBySystem();  // independent of each other
        if (!chosen && matchable_) chosen = attemptByMatching();
        if (!chosen && (small || !attemptByRingSystem(chosen))) chosen = attemptWhole();
        if (!chosen) return false;
        spread_.spread(view_, target_, structureRank_, *chosen);
        for (std::uint32_t b = 1; b <= m_; ++b) {
            const int type = fixed_[b - 1] != 0 ? types_[b] : (*chosen)[b - 1];
            mol_->bonds().SetBondType(b, type);
        }
        return true;
    }

    // No open bond joins ring systems, so each is given its hydrogens by matched attempts of its
    // own, its candidates listed by place: the whole molecule's attempts flag one nested set for
    // all, and a chain of porphines lost its NH by atom order. Nothing when no matching describes
    // a system: the whole molecule's attempts decide then.
    std::optional<std::vector<std::int32_t>> attemptSystemBySystem() {
        const std::vector<std::uint32_t> all = candidates_;
        const bool wholeMatchable = matchable_;
        if (!ranked_) rankAtomsByStructure();  // listed as targetsAndCandidates lists few
        std::vector<std::int32_t> order = order_;
        std::optional<std::vector<std::int32_t>> chosen = order;
        for (std::size_t system = 0; system < lonePairsBeside_.size() && chosen; ++system) {
            focus_ = static_cast<std::int32_t>(system);
            candidates_.clear();
            for (std::uint32_t c : all)
                if (systemOf_[c - 1] == focus_) candidates_.push_back(c);
            if (!ranked_) listByPlace();
            chosen.reset();
            if (buildNeedGraph()) {
                findBenzeneRings();  // feasibleHydrogensLast finds them only among two candidates or more
                feasibleHydrogensLast();
                chosen = attemptByMatching();
            }
            if (!chosen) break;
            for (std::uint32_t b = 0; b < m_; ++b)
                if (fixed_[b] == 0 && systemOf_[first_[b]] == focus_) order[b] = (*chosen)[b];
            chosen = order;
        }
        focus_ = -1;
        candidates_ = all;
        if (!chosen && wholeMatchable && buildNeedGraph()) findBenzeneRings();  // the whole molecule's again
        matchable_ = wholeMatchable;
        return chosen;
    }

    // The attempts where a matching describes them (see feasibleHydrogensLast): attempt k takes its
    // double bonds from a perfect matching of the atoms that need one, but the last k candidates,
    // and is skipped where none exists. The walks and the gap closer would find such an assignment
    // only in some atom orders, and could hand a hydrogen to a nitrogen of their choosing on the
    // way. Of the attempts that reach every valence, the first with the best electron count and
    // the most benzene rings that keep their sextet is taken. Nothing when no attempt reaches every
    // valence: the walks decide then.
    std::optional<std::vector<std::int32_t>> attemptByMatching() {
        const TAtomArray& atoms = mol_->atoms();
        std::optional<std::vector<std::int32_t>> best;
        std::tuple<bool, int, std::size_t> bestScore{false, 0, 0};
        std::vector<std::uint8_t>& flagged = matchFlagged_;
        flagged.assign(needy_.size(), 0);
        std::vector<std::int32_t>& target = attemptTarget_;
        target = target_;
        std::vector<std::uint8_t>& keepsHydrogen = keepsHydrogen_;
        keepsHydrogen.assign(n_, 0);
        std::vector<std::int32_t>& order = attemptOrder_;
        for (std::size_t k = 0; k <= candidates_.size(); ++k) {
            if (k > 0) {
                const std::uint32_t a = candidates_[candidates_.size() - k] - 1;
                flagged[static_cast<std::size_t>(local_[a])] = 1;
                keepsHydrogen[a] = 1;
                if (static_cast<std::int32_t>(atoms.GetNB(a + 1)) < target[a]) --target[a];
            }
            if (!perfectlyMatched(flagged)) continue;
            order = order_;
            for (std::uint32_t b = 0; b < m_; ++b)
                if (fixed_[b] == 0) order[b] = kSingleBond;
            for (std::uint32_t b : needBonds_)
                if (mate_[static_cast<std::size_t>(local_[first_[b]])] == local_[second_[b]]) order[b] = kDoubleBond;
            if (!complete(order, target)) continue;
            // The electron count of five-membered rings with an NH first: a 2H-benzotriazole's
            // quinoid benzene ring is its aromatic form.
            const auto [fiveRings, allFiveRings] = fiveRingsPassing(order, keepsHydrogen);
            const std::tuple score{aromaticSextets(order, keepsHydrogen), fiveRings, benzeneSextets(flagged)};
            if (!best || score > bestScore) {
                best = order;
                bestScore = score;
            }
            if (score == std::tuple{true, allFiveRings, benzeneRings_.size()}) break;
        }
        return best;
    }

    // RingUnits::hold over the systems judged so (the focused one alone), for the flagged atoms
    // keeping a hydrogen and the others that need a double bond having one, as every perfect
    // matching gives them: so it is known before a matching is sought.
    std::pair<int, int> holdRingCounts(const std::vector<std::uint8_t>& flagged) {
        std::vector<std::uint8_t>& anyDouble = anyDouble_;
        anyDouble.assign(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (fixed_[b] == kDoubleBond) anyDouble[first_[b]] = anyDouble[second_[b]] = 1;
        std::vector<std::uint8_t>& keepsHydrogen = keepsHydrogen_;
        keepsHydrogen.assign(n_, 0);
        for (std::size_t u = 0; u < needy_.size(); ++u) {
            keepsHydrogen[needy_[u]] = flagged[u];
            anyDouble[needy_[u]] = anyDouble[needy_[u]] || !flagged[u];
        }
        std::vector<std::uint8_t>& counted = countedSystems_;
        counted.assign(lonePairsBeside_.size(), 0);
        for (std::size_t system = 0; system < counted.size(); ++system)
            counted[system] = ringUnits_.judged(system) != 0 && (focus_ < 0 || static_cast<std::int32_t>(system) == focus_);
        return ringUnits_.hold(counted, anyDouble, keepsHydrogen);
    }

    // Not rings of a macrocycle's circuit in a system judged unit by unit: the units' counts judge them.
    void findBenzeneRings() {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
        const auto carbon = [&](std::uint32_t u) {
            const std::uint32_t a = needy_[u];
            return mol_->atoms().GetPeriodicPosition(a + 1) == kCarbon &&
                   !(ringUnits_.unitOf(a) >= 0 && ringUnits_.judged(static_cast<std::size_t>(systemOf_[a])) != 0);
        };
        for (std::uint32_t b : needBonds_) {
            const auto u = static_cast<std::uint32_t>(local_[first_[b]]), v = static_cast<std::uint32_t>(local_[second_[b]]);
            if (carbon(u) && carbon(v)) edges.emplace_back(u, v);
        }
        findSixRings(needy_.size(), edges, benzeneRings_);
    }

    // How many of the benzene rings can keep three double bonds of their own while the rest of the
    // attempt's atoms still pair up. Every valence is also met by a quinoid form that takes a
    // benzene ring's double bonds out to its neighbours (a quinoxalinedione read as the diimine,
    // without its two NH), but that is another compound.
    // mate_ holds a matching of flagged's atoms, which each ring's starts from. Less than needed
    // (some count below it) as soon as the rings left cannot reach it.
    std::size_t benzeneSextets(const std::vector<std::uint8_t>& flagged, std::size_t needed = 0) {
        std::vector<std::uint8_t>& aside = benzeneAside_;
        std::vector<std::int32_t>& matched = benzeneSeed_;
        matched = mate_;
        std::size_t count = 0;
        for (std::size_t k = 0; k < benzeneRings_.size() && count + benzeneRings_.size() - k >= needed; ++k) {
            aside = flagged;
            for (std::uint32_t v : benzeneRings_[k]) aside[v] = 1;
            count += perfectlyMatched(aside, &matched);
        }
        return count;
    }

    // The attempts run over the whole arrays: the reference the ring systems must agree with, and
    // the way taken where they cannot tell.
    std::optional<std::vector<std::int32_t>> attemptWhole() {
        const TAtomArray& atoms = mol_->atoms();
        std::optional<std::vector<std::int32_t>> firstComplete, firstShort;
        // What KekulizeBonds would do in each attempt, with the bonds listed once for all of them.
        std::vector<AtomBonds>& atomBonds = atomBonds_;
        if (!listBonds(n_, first_, second_, m_, atomBonds)) return std::nullopt;
        std::vector<std::int32_t>& target = attemptTarget_;
        std::vector<std::int32_t>& order = attemptOrder_;
        std::vector<std::uint8_t>& keepsHydrogen = keepsHydrogen_;
        for (std::size_t k = 0; k <= candidates_.size(); ++k) {
            target = target_;
            keepsHydrogen.assign(n_, 0);
            for (std::size_t c = candidates_.size() - k; c < candidates_.size(); ++c) {
                const int i = static_cast<int>(candidates_[c] - 1);
                keepsHydrogen[static_cast<std::size_t>(i)] = 1;
                if (atoms.GetNB(candidates_[c]) < target[i]) --target[i];
            }
            order = order_;
            for (std::size_t a = 0; a < n_; ++a) checkBondCount(atomBonds[a].count, a, target[a]);
            if (kekulizeListed(target, maxValence_, first_, second_, order, atomBonds, walkLists_).code != kKekuleAssigned)
                continue;
            closeGaps(engines_, target, first_, second_, fixed_, order, hydrogenRank_, keepsHydrogen);
            if (complete(order, target)) {
                if (aromaticSextets(order, keepsHydrogen)) return order;
                if (!firstComplete) firstComplete = order;
            } else if (!firstShort) {
                firstShort = order;
            }
        }
        return firstComplete ? firstComplete : firstShort;
    }

    // Whether every ring system with a nitrogen of a five-membered ring that may keep a hydrogen has
    // 4n + 2 pi electrons: one per atom with a double bond in the system, two per atom that keeps a
    // hydrogen or a negative charge instead, and lonePairsBeside_ (a furan-like O, its walk's C=C).
    // A porphyrin can reach every valence with no NH at all, as a 24-electron macrocycle of
    // another compound; its two NH give the 26 electrons of the real one.
    bool aromaticSextets(const std::vector<std::int32_t>& order, const std::vector<std::uint8_t>& keepsHydrogen) {
        std::vector<std::uint8_t>& doubled = doubled_;
        doubled.assign(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (fixed_[b] == 0 && order[b] == 2) doubled[first_[b]] = doubled[second_[b]] = 1;
        std::vector<std::uint8_t>& anyDouble = anyDouble_;
        anyDouble.assign(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (order[b] == 2) anyDouble[first_[b]] = anyDouble[second_[b]] = 1;
        for (std::size_t system = 0; system < lonePairsBeside_.size(); ++system)
            if (ringUnits_.judged(system) != 0 && (focus_ < 0 || static_cast<std::int32_t>(system) == focus_) &&
                !ringUnits_.aromatic(system, anyDouble, keepsHydrogen))
                return false;
        std::vector<int>& electrons = scratchAtoms_;
        electrons = lonePairsBeside_;
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] >= 0 && inCircuit_[a])
                electrons[systemOf_[a]] += piElectrons(a, doubled[a] != 0, keepsHydrogen[a] != 0);
        for (std::size_t system = 0; system < electrons.size(); ++system)
            if (hasFiveRingCandidate_[system] && ringUnits_.judged(system) == 0 && electrons[system] % 4 != 2 &&
                (focus_ < 0 || static_cast<std::int32_t>(system) == focus_))
                return false;
        return true;
    }

    // RingUnits::fiveRingsPassing over the ring systems (the focused one alone).
    std::pair<int, int> fiveRingsPassing(const std::vector<std::int32_t>& order, const std::vector<std::uint8_t>& keepsHydrogen) {
        std::vector<std::uint8_t>& ringDouble = ringDouble_;
        ringDouble.assign(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (order[b] == 2 && mol_->bonds().GetCyclic(b + 1) != 0) ringDouble[first_[b]] = ringDouble[second_[b]] = 1;
        std::pair<int, int> sum{0, 0};
        for (std::size_t system = 0; system < lonePairsBeside_.size(); ++system)
            if (hasFiveRingCandidate_[system] && (focus_ < 0 || static_cast<std::int32_t>(system) == focus_)) {
                const auto [passing, all] = ringUnits_.fiveRingsPassing(system, ringDouble, keepsHydrogen);
                sum.first += passing;
                sum.second += all;
            }
        return sum;
    }

    int piElectrons(std::uint32_t atom, bool doubled, bool keepsHydrogen) const {
        if (doubled) return 1;
        return keepsHydrogen || mol_->atoms().GetCharge(atom + 1) < 0 ? 2 : 0;
    }

    // The ring systems: atoms joined by open bonds, numbered from the lowest atom. Beside them,
    // heteroatoms drawn aromatic whose bonds all became single (furan's O, N-methylpyrrole's N).
    void findRingSystems() {
        systemOf_.assign(n_, -1);
        // Every bond of the arrays at each atom, in bond order, in one block.
        std::vector<std::uint32_t>& from = systemFrom_;
        std::vector<std::uint32_t>& bonds = systemBonds_;
        from.assign(n_ + 1, 0);
        bonds.resize(2 * std::size_t{m_});
        for (std::uint32_t b = 0; b < m_; ++b) {
            ++from[first_[b] + 1];
            ++from[second_[b] + 1];
        }
        for (std::uint32_t a = 0; a < n_; ++a) from[a + 1] += from[a];
        std::vector<std::uint32_t>& filled = queue_;
        filled.assign(from.begin(), from.end() - 1);
        for (std::uint32_t b = 0; b < m_; ++b) {
            bonds[filled[first_[b]]++] = b;
            bonds[filled[second_[b]]++] = b;
        }
        const auto bondCount = [&](std::uint32_t a) { return static_cast<int>(from[a + 1] - from[a]); };
        const auto bondAt = [&](std::uint32_t a, int k) { return bonds[from[a] + static_cast<std::uint32_t>(k) - 1]; };
        int count = 0;
        std::vector<std::uint32_t>& queue = queue_;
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
        const TAtomArray& atoms = mol_->atoms();
        for (std::uint32_t a = 0; a < n_; ++a) {
            if (systemOf_[a] >= 0) continue;
            const int code = atoms.GetPeriodicPosition(a + 1);
            if (code != kNitrogen && code != kOxygen && code != kSulfur && code != kSelenium) continue;
            int drawnAromatic = 0, system = -1;
            for (int k = 1; k <= bondCount(a); ++k) {
                const std::uint32_t b = bondAt(a, k);
                if (mol_->bonds().GetBondType(b + 1) != kAromaticBond) continue;
                ++drawnAromatic;
                const std::int32_t other = first_[b] == static_cast<std::int32_t>(a) ? second_[b] : first_[b];
                if (system < 0) system = systemOf_[other];
            }
            // Between two carbons that a C=O or C=S outside the ring saturated (urazole's NH
            // between its carbonyls), the system lies one aromatic bond further.
            for (int k = 1; k <= bondCount(a) && system < 0 && drawnAromatic >= 2; ++k) {
                const std::uint32_t b = bondAt(a, k);
                if (mol_->bonds().GetBondType(b + 1) != kAromaticBond) continue;
                const auto middle =
                    static_cast<std::uint32_t>(first_[b] == static_cast<std::int32_t>(a) ? second_[b] : first_[b]);
                for (int j = 1; j <= bondCount(middle) && system < 0; ++j) {
                    const std::uint32_t next = bondAt(middle, j);
                    if (next == b || mol_->bonds().GetBondType(next + 1) != kAromaticBond) continue;
                    system = systemOf_[first_[next] == static_cast<std::int32_t>(middle) ? second_[next] : first_[next]];
                }
            }
            if (drawnAromatic >= 2 && system >= 0) lonePairsBeside_[static_cast<std::size_t>(system)] += 2;
        }
        // In a macrocycle (a porphyrin, chlorin, corrole, phthalocyanine) the aromatic circuit runs
        // through the nitrogens, the alpha carbons and the meso atoms; the outer carbons of its
        // five-membered rings are bridges off it, whose count (a chlorin has one pair fewer) says
        // nothing about the circuit, so they are left out of the electrons counted.
        inCircuit_.assign(n_, 1);
        std::vector<std::uint8_t>& macrocycle = macrocycle_;
        macrocycle.assign(static_cast<std::size_t>(count), 0);
        for (std::uint32_t b = 0; b < m_; ++b)
            if (fixed_[b] == 0 && smallestRingBonds(mol_->bonds().GetCyclic(b + 1)) >= kMacrocycleBonds &&
                systemOf_[first_[b]] >= 0)
                macrocycle[static_cast<std::size_t>(systemOf_[first_[b]])] = 1;
        for (std::uint32_t a = 0; a < n_; ++a) {
            if (systemOf_[a] < 0 || !macrocycle[static_cast<std::size_t>(systemOf_[a])] ||
                atoms.GetPeriodicPosition(a + 1) != kCarbon)
                continue;
            // An alpha carbon stays on it where ring E puts its meso bond in a five-membered ring.
            bool outer = true;
            for (int k = 1; k <= bondCount(a) && outer; ++k) {
                const std::uint32_t b = bondAt(a, k);
                const std::int32_t other = first_[b] == static_cast<std::int32_t>(a) ? second_[b] : first_[b];
                outer = fixed_[b] != 0 || (smallestRingBonds(mol_->bonds().GetCyclic(b + 1)) == 5 &&
                                           atoms.GetPeriodicPosition(static_cast<std::uint32_t>(other) + 1) != kNitrogen);
            }
            inCircuit_[a] = !outer;
        }
        doublesSettledBeside(macrocycle);
    }

    // The C=C the walk from a furan-like O or S settled belong to the aromatic system beside it: a
    // thienotriazole's 1H form miscounts without them. Each counts for the system drawn aromatic
    // bonds reach first from it; not in a macrocycle's five-membered rings (see inCircuit_).
    void doublesSettledBeside(const std::vector<std::uint8_t>& macrocycle) {
        std::vector<std::int32_t>& reached = walkedReach_ = systemOf_;
        std::vector<std::uint32_t>& queue = queue_;
        queue.clear();
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] >= 0) queue.push_back(a);
        for (std::size_t q = 0; q < queue.size(); ++q)
            for (std::uint32_t bond : bondsOf(queue[q] + 1)) {
                const std::uint32_t next = otherEnd(bond, queue[q] + 1) - 1;
                if (reached[next] >= 0 || mol_->bonds().GetBondType(bond) != kAromaticBond) continue;
                reached[next] = reached[queue[q]];
                queue.push_back(next);
            }
        for (std::uint32_t b = 0; b < m_; ++b) {
            if (fixed_[b] != kDoubleBond || mol_->bonds().GetBondType(b + 1) != kAromaticBond || systemOf_[first_[b]] >= 0 ||
                systemOf_[second_[b]] >= 0 || reached[first_[b]] < 0)
                continue;
            const auto system = static_cast<std::size_t>(reached[first_[b]]);
            if (macrocycle[system] && smallestRingBonds(mol_->bonds().GetCyclic(b + 1)) == 5) continue;
            lonePairsBeside_[system] += 2;
        }
    }

    // A ring system: the atoms joined by open bonds, with every bond of theirs. Its arrays are
    // numbered as the whole ones are, in the same order, so that the assignment walks them alike; a
    // fixed bond to an atom outside ends at an atom of its own that has exactly that bond's order.
    struct RingSystem {
        std::vector<std::uint32_t> atoms;  // whole-array numbers, ascending
        std::vector<std::uint32_t> bonds;  // whole-array numbers, ascending
        std::vector<std::uint8_t> inside;  // per bond: both ends are atoms of the system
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
        const TAtomArray& atoms = mol_->atoms();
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
                                            system.atomBonds, walkLists_);
            system.complete = false;
            system.sextets = true;
            if (system.outcome.code != kKekuleAssigned) return;
            closeGaps(engines_, localTarget, system.first, system.second, system.fixed, system.result, system.hydrogenRank,
                      keepsHydrogen);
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

    void splitRingSystems(const std::vector<AtomBonds>& atomBonds, std::vector<RingSystem>& systems, bool& restComplete) const {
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
                for (int k = 0; k < atomBonds[a].count; ++k)
                    system.bonds.push_back(static_cast<std::uint32_t>(atomBonds[a].bond[k]));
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

    bool complete(const std::vector<std::int32_t>& order, const std::vector<std::int32_t>& target) {
        std::vector<std::int32_t>& sum = sum_;
        sum.assign(n_, 0);
        for (std::uint32_t b = 0; b < m_; ++b) {
            sum[first_[b]] += order[b];
            sum[second_[b]] += order[b];
        }
        if (focus_ < 0) return sum == target;
        for (std::uint32_t a = 0; a < n_; ++a)
            if (systemOf_[a] == focus_ && sum[a] != target[a]) return false;
        return true;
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
            if (inCircuit_[system.atoms[i]]) electrons += piElectrons(system.atoms[i], doubled[i] != 0, keepsHydrogen[i] != 0);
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

    TSimpleMolecule* mol_ = nullptr;
    std::uint32_t n_ = 0, m_ = 0;
    TBondConnection bk_;
    std::vector<std::uint32_t> bondFrom_, bondList_;  // the bonds of atom a: bondList_[bondFrom_[a] .. bondFrom_[a + 1])
    std::vector<std::uint8_t> types_;                 // bond types as the passes leave them, by bond number
    std::vector<std::int32_t> first_, second_, order_, fixed_;         // per bond, from 0
    std::vector<std::int32_t> open_, fixedSum_, target_, maxValence_;  // per atom, from 0
    std::vector<std::uint32_t> candidates_;                            // atoms that may keep a hydrogen
    std::vector<std::uint8_t> hydrogenRank_;          // per atom from 0: 0 no candidate, 2 one in a five-membered ring
    std::vector<std::int32_t> systemOf_;              // per atom from 0: its ring system, -1 none
    std::vector<int> lonePairsBeside_;                // per ring system: electrons beside it (heteroatoms, C=C the walks settled)
    std::vector<std::uint8_t> hasFiveRingCandidate_;  // per ring system
    std::vector<std::uint8_t> inCircuit_;             // per atom from 0: counted for the aromatic sextets
    std::vector<std::uint8_t> macrocycle_;            // per ring system: an open bond in a ring of kMacrocycleBonds or more
    // Work arrays of single passes, kept for their room.
    // Lent to every run of the engines, the const attempts' too.
    mutable WalkLists walkLists_;
    mutable EngineWork engines_;
    std::vector<int> scratchAtoms_;
    std::vector<std::uint32_t> inFiveRing_, systemFrom_, systemBonds_, queue_;
    std::vector<AtomBonds> atomBonds_;
    std::vector<std::int32_t> attemptTarget_, attemptOrder_, sum_, walkedReach_;
    std::vector<std::uint8_t> keepsHydrogen_, doubled_, nearPicked_;
    // The atoms that need one double bond (local_ numbers them from 0, -1 elsewhere), the open bonds
    // between them, and the matching's work arrays.
    std::vector<std::uint32_t> needy_, needBonds_, matchFrom_, matchTo_;
    std::vector<std::int32_t> local_, mate_;
    std::vector<std::uint8_t> matchFlagged_;
    std::vector<std::array<std::uint32_t, 6>> benzeneRings_;
    RingUnits ringUnits_;
    std::vector<std::uint8_t> anyDouble_, ringDouble_, countedSystems_;
    std::vector<std::uint8_t> benzeneAside_;
    std::vector<std::int32_t> benzeneSeed_, takenMate_;
    struct FittingTrial {
        int rings;
        std::size_t i, j;  // places in the preferred list, the same for a set of one
    };
    std::vector<FittingTrial> fittingTrials_;
    bool matchable_ = false;                    // the atoms of open bonds need at most one double bond each
    std::int32_t focus_ = -1;                   // the ring system the matched attempts look at alone, -1 all
    bool ranked_ = false;                       // the candidates are listed by structureRank_
    std::vector<std::uint32_t> structureRank_;  // per atom from 0, see rankAtomsByStructure
    EngineView view_;                           // of the arrays above, once the ring systems are found
    HydrogenSpread spread_;
};

}  // namespace

bool assignAromaticBonds(TSimpleMolecule& mol) {
    thread_local AromaticAssignment assignment;
    return assignment.run(mol);
}

}  // namespace core::kekule
