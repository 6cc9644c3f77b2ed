// The valence engine: KekulizeBonds on plain arrays and its alternating walks, and the ranks of atoms
// by their places in the structure.
#include <algorithm>
#include <array>
#include <numeric>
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
    // Atom a's key: keys[start[a] .. start[a + 1]), three fields ahead of one per bond, written in
    // place each round, so that the rounds allocate nothing.
    std::vector<std::size_t> start(n + 1, 0);
    for (std::uint32_t a = 0; a < n; ++a) start[a + 1] = start[a] + 3 + bondsOf(a + 1).size();
    std::vector<std::int64_t> keys(start[n]);
    const auto keyOf = [&](std::uint32_t a) {
        return std::span<const std::int64_t>(keys.data() + start[a], start[a + 1] - start[a]);
    };
    std::vector<std::uint32_t> order(n);
    const auto rerank = [&] {
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            const auto kx = keyOf(x), ky = keyOf(y);
            return std::lexicographical_compare(kx.begin(), kx.end(), ky.begin(), ky.end());
        });
        std::uint32_t classes = 0;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k > 0 && !std::ranges::equal(keyOf(order[k]), keyOf(order[k - 1]))) ++classes;
            rank[order[k]] = classes;
        }
        return n == 0 ? 0 : classes + 1;
    };
    rank.assign(n, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        std::int64_t* key = keys.data() + start[a];
        key[0] = atoms.GetPeriodicPosition(a + 1);
        key[1] = atoms.GetCharge(a + 1);
        key[2] = static_cast<std::int64_t>(bondsOf(a + 1).size());
        std::size_t k = 3;
        for (std::uint32_t b : bondsOf(a + 1)) key[k++] = mol.bonds().GetBondType(b);
        std::sort(key + 3, key + k);
    }
    std::uint32_t classes = rerank();
    for (std::uint32_t round = 0; round < rounds; ++round) {
        for (std::uint32_t a = 0; a < n; ++a) {
            std::int64_t* key = keys.data() + start[a];
            key[0] = rank[a];
            key[1] = key[2] = 0;
            std::size_t k = 3;
            for (std::uint32_t b : bondsOf(a + 1))
                key[k++] = std::int64_t{mol.bonds().GetBondType(b)} << 32 | rank[otherEnd(b, a + 1) - 1];
            std::sort(key + 3, key + k);
        }
        const std::uint32_t now = rerank();
        if (now == classes) break;
        classes = now;
    }
}

}  // namespace core::kekule

namespace core {

using namespace kekule;

namespace {

// The bonds of each atom of the arrays, in bond order.
struct AtomBonds {
    int count = 0;
    std::array<int, kMaxKekuleBonds> bond{};
};

// The bonds of each atom; false when a bond names an atom outside the arrays or an atom has more
// than kMaxKekuleBonds.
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

// EAlgorithmError when an atom has more bonds than its target valence.
void checkBondCount(int bondCount, std::size_t atom, std::int32_t targetValence) {
    if (bondCount > targetValence)
        throw platform::EAlgorithmError(
            platform::formatMessage(platform::loadResString(platform::strings::KekuleBondsOverValency),
                                    {std::to_string(bondCount), std::to_string(atom), std::to_string(targetValence)}));
}

// KekulizeBonds over bonds already listed per atom; its code.
int kekulizeListed(std::span<const std::int32_t> targetValence, std::span<const std::int32_t> maxValence,
                   std::span<const std::int32_t> firstAtom, std::span<const std::int32_t> secondAtom,
                   std::span<std::int32_t> order, const std::vector<AtomBonds>& atomBonds) {
    const std::size_t n = atomBonds.size();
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
    std::vector<std::size_t> pass, next;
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
        if (orderSum(a) > maxValence[a]) return kKekuleOverValence;

    // Alternating walks from the first open bond until every bond has an order.
    auto openCount = [&] { return std::count(order.begin(), order.end(), 0); };
    auto room = [&](std::size_t a) { return targetValence[a] - orderSum(a); };
    std::ptrdiff_t before = openCount();
    std::size_t seedFrom = 0;
    std::vector<std::pair<std::size_t, int>> walk, ahead;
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
        for (std::size_t a = 0; a < n; ++a)
            if (orderSum(a) > targetValence[a]) return kKekuleOverValence;
        const std::ptrdiff_t after = openCount();
        if (after >= before) break;
        before = after;
    }
    return kKekuleAssigned;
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
    return kekulizeListed(targetValence, maxValence, firstAtom, secondAtom, order, atomBonds);
}

}  // namespace core
