// Where a ring system holds several hydrogens on nitrogens of its five-membered rings, the
// heteroatom engine of AlternateAromaticBonds moves them as far apart as the bonds allow.
#include "core/kekule_hydrogen_spread.h"

#include <algorithm>
#include <tuple>

#include "core/chem_codes.h"

namespace core::kekule {

using namespace chem;

void HydrogenSpread::spread(const EngineView& in, std::span<const std::int32_t> target,
                            std::span<const std::uint32_t> structureRank, std::vector<std::int32_t>& order) {
    in_ = in;
    target_ = target;
    structureRank_ = structureRank;
    n_ = in.mol->nAtoms();
    m_ = in.mol->nBonds();
    const TAtomArray& atoms = in_.mol->atoms();
    const std::size_t systems = in_.systems;
    std::vector<std::vector<std::uint32_t>>& taken = taken_;
    std::vector<std::vector<std::uint32_t>>& free = free_;
    taken.assign(systems, {});
    free.assign(systems, {});
    std::vector<int>& sum = sum_;
    sum.assign(n_, 0);
    for (std::uint32_t b = 0; b < m_; ++b) {
        sum[in_.first[b]] += order[b];
        sum[in_.second[b]] += order[b];
    }
    bool any = false;
    for (std::uint32_t a = 0; a < n_; ++a) {
        if (in_.hydrogenRank[a] == 2 && in_.systemOf[a] >= 0 && atoms.GetCharge(a + 1) == 0) {
            const auto system = static_cast<std::size_t>(in_.systemOf[a]);
            if (sum[a] == target_[a] - 1) {
                taken[system].push_back(a);
                any = true;
            } else if (sum[a] == target_[a]) {
                free[system].push_back(a);
            }
        } else if (in_.systemOf[a] < 0 && atoms.GetPeriodicPosition(a + 1) == kNitrogen && atoms.GetCharge(a + 1) == 0 &&
                   atoms.GetNB(a + 1) == 3) {
            // N-methylpyrrole's nitrogen beside a ring system
            for (std::uint32_t bond : in_.bondsOf(a + 1)) {
                const std::uint32_t other = in_.otherEnd(bond, a + 1) - 1;
                if (in_.mol->bonds().GetBondType(bond) == kAromaticBond && in_.systemOf[other] >= 0 &&
                    smallestRingBonds(in_.mol->bonds().GetCyclic(bond)) == 5) {
                    taken[static_cast<std::size_t>(in_.systemOf[other])].push_back(a | kTakenForGood);
                    break;
                }
            }
        }
    }
    if (!any) return;
    for (std::size_t system = 0; system < systems; ++system)
        if (!free[system].empty() && taken[system].size() >= 2) spreadInSystem(order, taken[system], free[system]);
}

void HydrogenSpread::spreadInSystem(std::vector<std::int32_t>& order, std::vector<std::uint32_t>& taken,
                                    std::vector<std::uint32_t>& free) {
    // Bond distances between every pair of the system's nitrogens, taken or free.
    std::vector<std::uint32_t> points;
    for (std::uint32_t t : taken) points.push_back(t & ~kTakenForGood);
    points.insert(points.end(), free.begin(), free.end());
    const std::size_t p = points.size();
    std::vector<int> distance(p * p, 0);
    std::vector<int>& steps = steps_;
    for (std::size_t i = 0; i < p; ++i) {
        steps.assign(n_, -1);
        steps[points[i]] = 0;
        std::vector<std::uint32_t>& queue = queue_;
        queue.assign(1, points[i]);
        for (std::size_t q = 0; q < queue.size(); ++q)
            for (std::uint32_t bond : in_.bondsOf(queue[q] + 1)) {
                const std::uint32_t next = in_.otherEnd(bond, queue[q] + 1) - 1;
                if (steps[next] >= 0) continue;
                steps[next] = steps[queue[q]] + 1;
                queue.push_back(next);
            }
        for (std::size_t j = 0; j < p; ++j) distance[i * p + j] = steps[points[j]] < 0 ? 1 << 20 : steps[points[j]];
    }
    auto index = [&](std::uint32_t atom) {
        return static_cast<std::size_t>(std::find(points.begin(), points.end(), atom) - points.begin());
    };
    // Whether each nitrogen's five-membered ring is drawn aromatic all round: a pyrrole rather
    // than a chlorin's reduced ring, or the ring a writer drew with its C=C apart.
    std::vector<std::uint8_t> pyrrole(p, 1);
    auto fiveRingBondsOpen = [&](std::uint32_t atom) {
        for (std::uint32_t bond : in_.bondsOf(atom + 1))
            if (smallestRingBonds(in_.mol->bonds().GetCyclic(bond)) == 5 && in_.fixed[bond - 1] != 0) return false;
        return true;
    };
    for (std::size_t i = 0; i < p; ++i) {
        pyrrole[i] = fiveRingBondsOpen(points[i]);
        for (std::uint32_t bond : in_.bondsOf(points[i] + 1))
            if (smallestRingBonds(in_.mol->bonds().GetCyclic(bond)) == 5)
                pyrrole[i] = pyrrole[i] && fiveRingBondsOpen(in_.otherEnd(bond, points[i] + 1) - 1);
    }
    // (closest pair, hydrogens on pyrroles, sum over pairs) of the taken set with one member
    // replaced, from the score of the others alone (rest, per member) held for the round; at:
    // the taken ones' places among the points
    using Score = std::tuple<int, int, long>;
    std::vector<std::size_t> at(taken.size());
    std::vector<Score> rest(taken.size());
    const auto holdRest = [&] {
        Score all{1 << 30, 0, 0};
        std::size_t closeA = 0, closeB = 0;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            at[i] = index(taken[i] & ~kTakenForGood);
            std::get<1>(all) += pyrrole[at[i]];
        }
        std::vector<long> through(taken.size(), 0);
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (std::size_t j = i + 1; j < taken.size(); ++j) {
                const int d = distance[at[i] * p + at[j]];
                if (d < std::get<0>(all)) std::tie(std::get<0>(all), closeA, closeB) = std::tuple(d, i, j);
                std::get<2>(all) += d;
                through[i] += d;
                through[j] += d;
            }
        for (std::size_t t = 0; t < taken.size(); ++t) {
            rest[t] = {std::get<0>(all), std::get<1>(all) - pyrrole[at[t]], std::get<2>(all) - through[t]};
            if (t != closeA && t != closeB) continue;  // the closest pair is not its own
            std::get<0>(rest[t]) = 1 << 30;
            for (std::size_t i = 0; i < taken.size(); ++i)
                for (std::size_t j = i + 1; j < taken.size(); ++j)
                    if (i != t && j != t) std::get<0>(rest[t]) = std::min(std::get<0>(rest[t]), distance[at[i] * p + at[j]]);
        }
        return all;
    };
    const auto spread = [&](std::size_t replaced, std::size_t by) {
        Score score = rest[replaced];
        std::get<1>(score) += pyrrole[by];
        for (std::size_t j = 0; j < taken.size(); ++j)
            if (j != replaced) {
                std::get<0>(score) = std::min(std::get<0>(score), distance[by * p + at[j]]);
                std::get<2>(score) += distance[by * p + at[j]];
            }
        return score;
    };
    // Each move spreads the set strictly further, so the loop ends; the bound is a guard.
    for (std::size_t round = 0; round < 4 * p; ++round) {
        const Score now = holdRest();
        Score best = now;
        std::size_t bestTaken = 0;
        std::uint32_t bestEnd = 0;
        for (std::size_t t = 0; t < taken.size(); ++t) {
            if (taken[t] & kTakenForGood) continue;
            for (std::uint32_t end : alternatingEnds(order, taken[t], free)) {
                // Between moves that spread them alike, the places of the atoms decide, not
                // their numbers: a protoporphyrin's 21H,23H and 22H,24H are other compounds.
                const Score score = spread(t, index(end));
                const bool tie = score == best && best != now &&
                                 std::pair(structureRank_[end], structureRank_[taken[t]]) <
                                     std::pair(structureRank_[bestEnd], structureRank_[taken[bestTaken]]);
                if (score > best || tie) {
                    best = score;
                    bestTaken = t;
                    bestEnd = end;
                }
            }
        }
        if (best == now) return;
        alternatingEnds(order, taken[bestTaken], free);  // the paths of the best move's start again
        for (std::size_t state = 2 * std::size_t{bestEnd}; cameBy_[state] != kStart; state = pathStep(state)) {
            const std::uint32_t bond = cameBy_[state];
            order[bond] = order[bond] == 2 ? 1 : 2;
        }
        std::replace(free.begin(), free.end(), bestEnd, taken[bestTaken]);
        taken[bestTaken] = bestEnd;
    }
}

std::vector<std::uint32_t> HydrogenSpread::alternatingEnds(const std::vector<std::int32_t>& order, std::uint32_t start,
                                                           const std::vector<std::uint32_t>& free) {
    std::vector<std::uint32_t> ends;
    // per atom and way reached (0 by a double bond or the start, 1 by a single one): the bond and atom before
    cameBy_.assign(2 * std::size_t{n_}, kUnreached);
    cameFrom_.resize(2 * std::size_t{n_});
    cameBy_[2 * start] = kStart;
    std::vector<std::uint32_t>& queue = queue_;
    queue.assign(1, start);
    std::vector<std::uint8_t>& onPath = onPath_;
    for (std::size_t q = 0; q < queue.size(); ++q)
        for (std::uint32_t single : in_.bondsOf(queue[q] + 1)) {
            const std::uint32_t middle = in_.otherEnd(single, queue[q] + 1) - 1;
            if (in_.fixed[single - 1] != 0 || order[single - 1] != 1 || cameBy_[2 * middle + 1] != kUnreached) continue;
            cameBy_[2 * middle + 1] = single - 1;
            cameFrom_[2 * middle + 1] = queue[q];
            for (std::uint32_t twice : in_.bondsOf(middle + 1)) {
                const std::uint32_t next = in_.otherEnd(twice, middle + 1) - 1;
                if (in_.fixed[twice - 1] != 0 || order[twice - 1] != 2 || cameBy_[2 * next] != kUnreached) continue;
                cameBy_[2 * next] = twice - 1;
                cameFrom_[2 * next] = middle;
                queue.push_back(next);
                if (std::find(free.begin(), free.end(), next) == free.end()) continue;
                onPath.assign(n_, 0);
                bool simple = true;
                for (std::size_t state = 2 * std::size_t{next}; simple && cameBy_[state] != kStart;) {
                    const std::uint32_t atom = static_cast<std::uint32_t>(state / 2);
                    simple = !onPath[atom];
                    onPath[atom] = 1;
                    state = pathStep(state);
                }
                if (simple && !onPath[start]) ends.push_back(next);
            }
        }
    return ends;
}

}  // namespace core::kekule
