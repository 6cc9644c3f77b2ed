// The valence engine: KekulizeBonds on plain arrays, the walks that mend what it leaves short, and
// the maximum matching that tells which hydrogens an assignment can leave.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "core/kekule_engines.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace core::kekule {

void rankByStructure(const TSimpleMolecule& mol, std::span<const std::uint32_t> bondFrom, std::span<const std::uint32_t> bondList,
                     std::uint32_t rounds, std::vector<std::uint32_t>& rank) {
    const auto n = static_cast<std::uint32_t>(mol.nAtoms());
    const auto bondsOf = [&](std::uint32_t a) { return bondList.subspan(bondFrom[a], bondFrom[a + 1] - bondFrom[a]); };
    const auto otherEnd = [&](std::uint32_t b, std::uint32_t a) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1);
        return a1 == a ? mol.bonds().GetAtomNumber(b, 2) : a1;
    };
    const TAtomArray& atoms = mol.atoms();
    using Key = std::vector<std::int64_t>;
    std::vector<std::pair<Key, std::uint32_t>> keys(n);
    const auto rerank = [&] {
        std::sort(keys.begin(), keys.end());
        std::uint32_t classes = 0;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (k > 0 && keys[k].first != keys[k - 1].first) ++classes;
            rank[keys[k].second] = classes;
        }
        return n == 0 ? 0 : classes + 1;
    };
    rank.assign(n, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        Key key{atoms.GetPeriodicPosition(a + 1), atoms.GetCharge(a + 1), static_cast<std::int64_t>(bondsOf(a + 1).size())};
        std::vector<std::int64_t> types;
        for (std::uint32_t b : bondsOf(a + 1)) types.push_back(mol.bonds().GetBondType(b));
        std::sort(types.begin(), types.end());
        key.insert(key.end(), types.begin(), types.end());
        keys[a] = {std::move(key), a};
    }
    std::uint32_t classes = rerank();
    for (std::uint32_t round = 0; round < rounds; ++round) {
        for (std::uint32_t a = 0; a < n; ++a) {
            Key key{rank[a]};
            std::vector<std::int64_t> around;
            for (std::uint32_t b : bondsOf(a + 1))
                around.push_back(std::int64_t{mol.bonds().GetBondType(b)} << 32 | rank[otherEnd(b, a + 1) - 1]);
            std::sort(around.begin(), around.end());
            key.insert(key.end(), around.begin(), around.end());
            keys[a] = {std::move(key), a};
        }
        const std::uint32_t now = rerank();
        if (now == classes) break;
        classes = now;
    }
}

bool listBonds(std::size_t n, std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom, std::size_t m,
               std::vector<AtomBonds>& atomBonds) {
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
        throw platform::EAlgorithmError(
            platform::formatMessage(platform::loadResString(platform::strings::KekuleBondsOverValency),
                                    {std::to_string(bondCount), std::to_string(atom), std::to_string(targetValence)}));
}

KekuleOutcome kekulizeListed(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                             std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                             std::span<std::int32_t> order, const std::vector<AtomBonds>& atomBonds, WalkLists& lists) {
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
    std::vector<std::size_t>&pass = lists.pass, &next = lists.next;
    pass.resize(n);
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
                // The other end may already hold its double bond (2-pyridone's C3 once its N took
                // C=N): a single bond leaves this atom short, which the gap closing mends, where a
                // double one would pass the other's valence in one atom order and not in another.
                const std::size_t o = other(openBond, a);
                order[openBond] = left >= 2 && targetValence[o] - orderSum(o) > 0 ? 2 : 1;
                next.push_back(o);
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
    std::vector<std::pair<std::size_t, int>>&walk = lists.walk, &ahead = lists.ahead;
    while (before > 0) {
        while (order[seedFrom] != 0) ++seedFrom;
        walk.assign(1, {static_cast<std::size_t>(firstAtom[seedFrom]), 1});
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

}  // namespace core::kekule

namespace core {

using namespace kekule;

int KekulizeBonds(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                  std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                  std::span<std::int32_t> order) {
    const std::size_t n = std::min(targetValence.size(), maxValence.size());
    const std::size_t m = order.size();
    if (firstAtom.size() < m || secondAtom.size() < m) return kKekuleBadArrays;
    std::vector<AtomBonds> atomBonds;
    if (!listBonds(n, firstAtom, secondAtom, m, atomBonds)) return kKekuleBadArrays;
    for (std::size_t a = 0; a < n; ++a) checkBondCount(atomBonds[a].count, a, targetValence[a]);
    WalkLists lists;
    return kekulizeListed(targetValence, maxValence, firstAtom, secondAtom, order, atomBonds, lists).code;
}

}  // namespace core
