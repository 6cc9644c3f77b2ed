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
    // keepsHydrogen marks the atoms whose target already counts a kept hydrogen. One closer serves
    // every run of its EngineWork, so its work arrays are allocated once.
    void reset(std::span<std::int32_t> target, std::span<const std::int32_t> first, std::span<const std::int32_t> second,
               std::span<const std::int32_t> fixed, std::span<std::int32_t> order, std::span<const std::uint8_t> hydrogenRank,
               std::vector<std::uint8_t>& keepsHydrogen) {
        target_ = target;
        first_ = first;
        second_ = second;
        order_ = order;
        rank_ = hydrogenRank;
        keeps_ = &keepsHydrogen;
        const std::size_t n = target.size();
        openFrom_.assign(n + 1, 0);
        sum_.assign(n, 0);
        seen_.assign(n, 0);
        cameBy_.resize(n);
        cameFrom_.resize(n);
        stamp_ = 0;
        for (std::size_t b = 0; b < order.size(); ++b) {
            const auto a1 = static_cast<std::size_t>(first[b]), a2 = static_cast<std::size_t>(second[b]);
            sum_[a1] += order[b];
            sum_[a2] += order[b];
            if (fixed[b] == 0) {
                ++openFrom_[a1 + 1];
                ++openFrom_[a2 + 1];
            }
        }
        for (std::size_t a = 0; a < n; ++a) openFrom_[a + 1] += openFrom_[a];
        openBonds_.resize(openFrom_.back());
        filled_.assign(openFrom_.begin(), openFrom_.end() - 1);
        for (std::size_t b = 0; b < order.size(); ++b)
            if (fixed[b] == 0) {
                openBonds_[filled_[static_cast<std::size_t>(first[b])]++] = b;
                openBonds_[filled_[static_cast<std::size_t>(second[b])]++] = b;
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
            // The walks above mark each atom once and so miss a path that must pass an odd ring
            // both ways (a blossom); only an atom that stays short then is worth the full search.
            if (!improved) improved = closeThroughOddRings();
        }
        for (std::size_t a = 0; a < n; ++a)
            if (mayKeepHydrogen(a) && sum_[a] == target_[a] - 1) keepHydrogen(a);
    }

private:
    enum class End { ShortAtom, FiveRingHydrogen, AnyHydrogen };

    // Edmonds' search for an augmenting path of the matching that the open double bonds form, from
    // a short atom that may not keep a hydrogen to another short atom. True when a path was found and
    // flipped. Paths that end at an atom keeping a hydrogen are left to the walks: where they would
    // close the gap, the attempts that keep hydrogens decide which atom keeps one, as before. Runs
    // only where the orders are a matching: every atom of an open bond has at most one open double
    // bond and is short by at most one, and never both.
    bool closeThroughOddRings() {
        const std::size_t n = target_.size();
        const std::size_t none = kNone;
        bool stuck = false;
        for (std::size_t u = 0; u < n && !stuck; ++u) stuck = sum_[u] < target_[u] && !mayKeepHydrogen(u);
        if (!stuck) return false;
        graph_.assign(n, 0);
        match_.assign(n, none);
        matchBond_.assign(n, none);
        for (std::size_t a = 0; a < n; ++a) {
            if (open(a).empty()) continue;
            int doubles = 0;
            for (std::size_t b : open(a)) {
                if (order_[b] != 1 && order_[b] != 2) return false;
                if (order_[b] == 2) {
                    ++doubles;
                    match_[a] = other(b, a);
                    matchBond_[a] = b;
                }
            }
            const int shortBy = target_[a] - sum_[a];
            if (doubles > 1 || shortBy < 0 || shortBy > 1 || (doubles == 1 && shortBy == 1)) return false;
            graph_[a] = doubles == 1 || shortBy == 1;
        }
        for (std::size_t u = 0; u < n; ++u) {
            if (!graph_[u] || match_[u] != none || mayKeepHydrogen(u)) continue;
            const std::size_t end = augmentingPath(u);
            if (end == none) continue;
            augment(end);
            ++sum_[u];
            ++sum_[end];
            return true;
        }
        return false;
    }

    // The far end of the path found from root (another short atom), or kNone.
    std::size_t augmentingPath(std::size_t root) {
        const std::size_t n = target_.size(), none = kNone;
        p_.assign(n, none);
        pBond_.assign(n, none);
        used_.assign(n, 0);
        base_.resize(n);
        for (std::size_t v = 0; v < n; ++v) base_[v] = v;
        used_[root] = 1;
        queue_.assign(1, root);
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            const std::size_t v = queue_[i];
            const auto step = [&](std::size_t to, std::size_t bond) -> bool {
                if (base_[v] == base_[to] || match_[v] == to) return false;
                if (to == root || (match_[to] != none && p_[match_[to]] != none)) {
                    const std::size_t common = commonBase(v, to);
                    blossom_.assign(n, 0);
                    markPath(v, common, to, bond);
                    markPath(to, common, v, bond);
                    for (std::size_t x = 0; x < n; ++x)
                        if (blossom_[base_[x]]) {
                            base_[x] = common;
                            if (!used_[x]) {
                                used_[x] = 1;
                                queue_.push_back(x);
                            }
                        }
                } else if (p_[to] == none) {
                    p_[to] = v;
                    pBond_[to] = bond;
                    if (match_[to] == none) return true;
                    used_[match_[to]] = 1;
                    queue_.push_back(match_[to]);
                }
                return false;
            };
            for (std::size_t b : open(v)) {
                const std::size_t to = other(b, v);
                if (graph_[to] && step(to, b)) return to;
            }
        }
        return none;
    }

    std::size_t commonBase(std::size_t a, std::size_t b) {
        const std::size_t none = kNone;
        onPath_.assign(match_.size(), 0);
        for (;;) {
            a = base_[a];
            onPath_[a] = 1;
            if (match_[a] == none) break;
            a = p_[match_[a]];
        }
        for (;;) {
            b = base_[b];
            if (onPath_[b]) return b;
            b = p_[match_[b]];
        }
    }

    // Points the vertices of one side of a new blossom back along it, so that a path through the
    // blossom can be read from p_ either way round.
    void markPath(std::size_t v, std::size_t common, std::size_t child, std::size_t childBond) {
        while (base_[v] != common) {
            blossom_[base_[v]] = blossom_[base_[match_[v]]] = 1;
            p_[v] = child;
            pBond_[v] = childBond;
            child = match_[v];
            childBond = pBond_[match_[v]];  // the tree edge into the partner, read with its pointer
            v = p_[match_[v]];
        }
    }

    // Swaps single and double along the path that ends at end.
    void augment(std::size_t end) {
        const std::size_t none = kNone;
        for (std::size_t v = end; v != none;) {
            const std::size_t pv = p_[v], bond = pBond_[v];
            const std::size_t next = match_[pv], nextBond = matchBond_[pv];
            match_[v] = pv;
            match_[pv] = v;
            matchBond_[v] = matchBond_[pv] = bond;
            order_[bond] = 2;
            if (nextBond != none) order_[nextBond] = 1;
            v = next;
        }
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t other(std::size_t b, std::size_t a) const {
        return static_cast<std::size_t>(first_[b]) == a ? static_cast<std::size_t>(second_[b])
                                                        : static_cast<std::size_t>(first_[b]);
    }
    bool mayKeepHydrogen(std::size_t a) const { return rank_[a] != 0 && !(*keeps_)[a]; }
    std::span<const std::size_t> open(std::size_t a) const {
        return {openBonds_.data() + openFrom_[a], openFrom_[a + 1] - openFrom_[a]};
    }
    void keepHydrogen(std::size_t a) {
        (*keeps_)[a] = 1;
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
            for (std::size_t b : open(a)) {
                const std::size_t w = other(b, a);
                if (order_[b] != 1 || seen_[w] == stamp_) continue;
                seen_[w] = stamp_;
                cameBy_[w] = b;
                cameFrom_[w] = a;
                if (wanted == End::ShortAtom && sum_[w] < target_[w]) return w;
                for (std::size_t b2 : open(w)) {
                    const std::size_t x = other(b2, w);
                    if (order_[b2] != 2 || seen_[x] == stamp_) continue;
                    seen_[x] = stamp_;
                    cameBy_[x] = b2;
                    cameFrom_[x] = w;
                    if (mayKeepHydrogen(x) && ((wanted == End::FiveRingHydrogen && rank_[x] == 2) || wanted == End::AnyHydrogen))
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
    std::vector<std::uint8_t>* keeps_ = nullptr;
    std::vector<std::size_t> openFrom_, openBonds_,
        filled_;  // the open bonds of atom a: openBonds_[openFrom_[a] .. openFrom_[a + 1])
    std::vector<std::int32_t> sum_;
    std::vector<std::uint32_t> seen_;
    std::vector<std::size_t> cameBy_, cameFrom_, queue_;
    std::uint32_t stamp_ = 0;
    // Edmonds' search (closeThroughOddRings): per vertex, whether the atom takes part, its partner
    // and the bond to it, the vertex it was reached from and by which bond, its blossom's base.
    std::vector<std::uint8_t> graph_, used_, blossom_, onPath_;
    std::vector<std::size_t> match_, matchBond_, p_, pBond_, base_;
};

// Edmonds' search for augmenting paths, odd cycles (blossoms) shrunk to their base as they are
// met. One grower serves every run of its EngineWork, so its work arrays are allocated once.
class MatchingGrower {
public:
    void grow(std::span<const std::uint32_t> from, std::span<const std::uint32_t> to, std::vector<std::int32_t>& mate) {
        from_ = from;
        to_ = to;
        mate_ = &mate;
        for (std::size_t root = 0; root < mate.size(); ++root)
            if (mate[root] < 0 && from[root] != from[root + 1]) {  // no path leaves a vertex without edges
                const std::int32_t end = augmentingPath(static_cast<std::int32_t>(root));
                if (end >= 0) augment(end);
            }
    }

private:
    // The free vertex at the far end of a path from root, or -1.
    std::int32_t augmentingPath(std::int32_t root) {
        const std::vector<std::int32_t>& mate = *mate_;
        const std::size_t n = mate.size();
        parent_.assign(n, -1);
        used_.assign(n, 0);
        base_.resize(n);
        for (std::size_t v = 0; v < n; ++v) base_[v] = static_cast<std::int32_t>(v);
        used_[at(root)] = 1;
        queue_.assign(1, root);
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            const std::int32_t v = queue_[i];
            for (std::uint32_t k = from_[at(v)]; k < from_[at(v) + 1]; ++k) {
                const auto w = static_cast<std::int32_t>(to_[k]);
                if (base_[at(v)] == base_[at(w)] || mate[at(v)] == w) continue;
                if (w == root || (mate[at(w)] >= 0 && parent_[at(mate[at(w)])] >= 0)) {
                    const std::int32_t common = commonBase(v, w);
                    blossom_.assign(n, 0);
                    markPath(v, common, w);
                    markPath(w, common, v);
                    for (std::size_t x = 0; x < n; ++x)
                        if (blossom_[at(base_[x])]) {
                            base_[x] = common;
                            if (!used_[x]) {
                                used_[x] = 1;
                                queue_.push_back(static_cast<std::int32_t>(x));
                            }
                        }
                } else if (parent_[at(w)] < 0) {
                    parent_[at(w)] = v;
                    if (mate[at(w)] < 0) return w;
                    used_[at(mate[at(w)])] = 1;
                    queue_.push_back(mate[at(w)]);
                }
            }
        }
        return -1;
    }

    std::int32_t commonBase(std::int32_t a, std::int32_t b) {
        const std::vector<std::int32_t>& mate = *mate_;
        onPath_.assign(mate.size(), 0);
        for (;;) {
            a = base_[at(a)];
            onPath_[at(a)] = 1;
            if (mate[at(a)] < 0) break;
            a = parent_[at(mate[at(a)])];
        }
        for (;;) {
            b = base_[at(b)];
            if (onPath_[at(b)]) return b;
            b = parent_[at(mate[at(b)])];
        }
    }

    // Points the vertices of one side of a new blossom back along it, so that a path through the
    // blossom can be read from parent_ either way round.
    void markPath(std::int32_t v, std::int32_t common, std::int32_t child) {
        const std::vector<std::int32_t>& mate = *mate_;
        while (base_[at(v)] != common) {
            blossom_[at(base_[at(v)])] = blossom_[at(base_[at(mate[at(v)])])] = 1;
            parent_[at(v)] = child;
            child = mate[at(v)];
            v = parent_[at(mate[at(v)])];
        }
    }

    void augment(std::int32_t end) {
        std::vector<std::int32_t>& mate = *mate_;
        for (std::int32_t v = end; v >= 0;) {
            const std::int32_t before = parent_[at(v)], next = mate[at(before)];
            mate[at(v)] = before;
            mate[at(before)] = v;
            v = next;
        }
    }

    static std::size_t at(std::int32_t v) { return static_cast<std::size_t>(v); }

    std::span<const std::uint32_t> from_, to_;
    std::vector<std::int32_t>* mate_ = nullptr;
    std::vector<std::int32_t> parent_, base_, queue_;
    std::vector<std::uint8_t> used_, blossom_, onPath_;
};

EngineWork::EngineWork() : closer_(std::make_unique<GapCloser>()), grower_(std::make_unique<MatchingGrower>()) {}
EngineWork::~EngineWork() = default;

void closeGaps(EngineWork& work, std::span<std::int32_t> target, std::span<const std::int32_t> first,
               std::span<const std::int32_t> second, std::span<const std::int32_t> fixed, std::span<std::int32_t> order,
               std::span<const std::uint8_t> hydrogenRank, std::vector<std::uint8_t>& keepsHydrogen) {
    work.closer_->reset(target, first, second, fixed, order, hydrogenRank, keepsHydrogen);
    work.closer_->run();
}

void growMaximumMatching(EngineWork& work, std::span<const std::uint32_t> from, std::span<const std::uint32_t> to,
                         std::vector<std::int32_t>& mate) {
    work.grower_->grow(from, to, mate);
}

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

void findSixRings(std::size_t n, std::span<const std::pair<std::uint32_t, std::uint32_t>> edges,
                  std::vector<std::array<std::uint32_t, 6>>& rings) {
    rings.clear();
    std::vector<std::vector<std::uint32_t>> next(n);
    for (const auto& [u, v] : edges) {
        next[u].push_back(v);
        next[v].push_back(u);
    }
    // Each ring from its lowest vertex, the second below the last.
    std::array<std::uint32_t, 6> path{};
    const auto extend = [&](auto& self, std::size_t depth) -> void {
        for (std::uint32_t w : next[path[depth - 1]]) {
            if (w <= path[0] || std::find(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth), w) !=
                                    path.begin() + static_cast<std::ptrdiff_t>(depth))
                continue;
            path[depth] = w;
            if (depth < 5) self(self, depth + 1);
            else if (path[1] < path[5] && std::find(next[w].begin(), next[w].end(), path[0]) != next[w].end())
                rings.push_back(path);
        }
    };
    for (std::uint32_t start = 0; start < n; ++start) {
        path[0] = start;
        extend(extend, 1);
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
