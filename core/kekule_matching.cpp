/*
 * Turns the open bonds between atoms that need a double bond into a graph, grows a maximum
 * matching on it and writes the matched bonds back as double ones. The constructor builds the
 * neighbour lists and the matching; leaveWithout then shifts the unmatched places to the atoms the
 * caller prefers, leaveWithoutPair may give up two atoms more, and apply stores the result. mate_
 * and aside_ carry the state between these calls, and mate_ must stay symmetric.
 */
#include "core/kekule_matching.h"

#include <algorithm>
#include <cassert>

#include "core/chem_codes.h"

namespace core::kekule {

using namespace chem;

KekuleMatching::KekuleMatching(const TSimpleMolecule& mol, std::span<const std::uint8_t> needsDouble, MaximumMatching& matcher,
                               std::span<const std::uint32_t> order)
    : matcher_(matcher) {
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    vertex_.assign(n + 1, -1);
    const auto needs = [&](std::uint32_t a) { return validAtom(a, n) && a < needsDouble.size() && needsDouble[a] != 0; };
    std::vector<std::uint32_t> edges;  // bond numbers of the aromatic bonds between two atoms that need a double bond
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (fixedOrder(mol.bonds().GetBondType(b)) != 0) continue;  // only the open bonds take part
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        // A bond joining an atom to itself cannot pair two atoms, and the code below uses vertex_
        // of both ends as an index, so neither may be -1.
        if (a1 == a2 || !needs(a1) || !needs(a2)) continue;
        edges.push_back(b);
    }
    const auto number = [&](std::uint32_t a) {
        if (!needs(a) || vertex_[a] >= 0) return;
        vertex_[a] = static_cast<std::int32_t>(atomOf_.size());
        atomOf_.push_back(a);
    };
    // Atoms in the caller's order get the low vertex numbers and the rest follow by atom number; a
    // repeated or unsuitable entry is skipped.
    for (std::uint32_t a : order) number(a);
    for (std::uint32_t a = 1; a <= n; ++a) number(a);
    const std::size_t vertices = atomOf_.size();
    // Counts go one slot late so that the running sum turns them into start offsets: degrees 1, 2,
    // 1 give 0, 1, 2, 1 and then 0, 1, 3, 4.
    from_.assign(vertices + 1, 0);
    for (std::uint32_t b : edges)
        for (int end = 1; end <= 2; ++end) ++from_[static_cast<std::size_t>(vertex_[mol.bonds().GetAtomNumber(b, end)]) + 1];
    for (std::size_t v = 0; v < vertices; ++v) from_[v + 1] += from_[v];
    to_.resize(from_[vertices]);
    std::vector<std::uint32_t> filled(from_.begin(), from_.end() - 1);
    for (std::uint32_t b : edges) {
        const auto u = static_cast<std::size_t>(vertex_[mol.bonds().GetAtomNumber(b, 1)]);
        const auto v = static_cast<std::size_t>(vertex_[mol.bonds().GetAtomNumber(b, 2)]);
        to_[filled[u]++] = static_cast<std::uint32_t>(v);
        to_[filled[v]++] = static_cast<std::uint32_t>(u);
    }
    for (std::size_t v = 0; v < vertices; ++v) std::sort(to_.begin() + from_[v], to_.begin() + from_[v + 1]);
    // A greedy start saves most of the searches; the grower makes it maximum.
    mate_.assign(vertices, -1);
    for (std::size_t v = 0; v < vertices; ++v)
        for (std::uint32_t k = from_[v]; k < from_[v + 1] && mate_[v] < 0; ++k)
            if (mate_[to_[k]] < 0) {
                mate_[v] = static_cast<std::int32_t>(to_[k]);
                mate_[to_[k]] = static_cast<std::int32_t>(v);
            }
    matcher_.grow(from_, to_, mate_);
    aside_.assign(vertices, 0);
    for (std::int32_t mate : mate_) shortfall_ += mate < 0;
}

std::vector<std::uint32_t> KekuleMatching::leaveWithout(std::span<const std::uint32_t> preference) {
    std::vector<std::uint32_t> chosen;
    for (std::uint32_t atom : preference) {
        if (chosen.size() == shortfall_) break;
        const std::int32_t v = vertexOf(atom);
        if (v < 0 || aside_[static_cast<std::size_t>(v)]) continue;
        const auto at = static_cast<std::size_t>(v);
        const std::int32_t partner = mate_[at];
        // Set before the search: the freed atom neighbours its partner, and unless it is excluded
        // the path could end right back at it.
        aside_[at] = 1;
        if (partner >= 0) {
            // Free the partner and look for a path from it to an atom still free: then a maximum
            // matching leaves this atom out as well; otherwise every one covers it.
            mate_[at] = mate_[static_cast<std::size_t>(partner)] = -1;
            if (!matcher_.augmentFrom(partner, from_, to_, mate_, aside_)) {
                mate_[at] = partner;
                mate_[static_cast<std::size_t>(partner)] = v;
                aside_[at] = 0;
                continue;
            }
        }
        // Either the atom was free already or the path covered another free atom in its stead, so
        // the number of unmatched vertices stays at shortfall_.
        chosen.push_back(atom);
    }
    assert(chosen.size() == shortfall_ && "every atom that needs a double bond is in the preference");
    return chosen;
}

// After leaveWithout the free vertices are set aside, so a path from p can end only at q. In a
// chain a-b-c-d paired as ab and cd, giving up a and d lets b and c pair; giving up a and c
// strands b, whose two neighbours are both aside.
bool KekuleMatching::leaveWithoutPair(std::uint32_t first, std::uint32_t second) {
    const std::int32_t u = vertexOf(first), v = vertexOf(second);
    if (u < 0 || v < 0 || u == v) return false;
    const auto at = [](std::int32_t x) { return static_cast<std::size_t>(x); };
    const std::int32_t p = mate_[at(u)], q = mate_[at(v)];
    if (p < 0 || q < 0 || aside_[at(u)] || aside_[at(v)]) return false;
    mate_[at(u)] = mate_[at(p)] = mate_[at(v)] = mate_[at(q)] = -1;
    aside_[at(u)] = aside_[at(v)] = 1;
    // Partners of each other, or the two freed partners joined by an alternating path.
    if (p == v || matcher_.augmentFrom(p, from_, to_, mate_, aside_)) {
        shortfall_ += 2;
        return true;
    }
    aside_[at(u)] = aside_[at(v)] = 0;
    mate_[at(u)] = p;
    mate_[at(p)] = u;
    mate_[at(v)] = q;
    mate_[at(q)] = v;
    return false;
}

void KekuleMatching::apply(TSimpleMolecule& mol) const {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (fixedOrder(mol.bonds().GetBondType(b)) != 0) continue;  // only the open bonds take part
        const std::int32_t u = vertexOf(mol.bonds().GetAtomNumber(b, 1)), v = vertexOf(mol.bonds().GetAtomNumber(b, 2));
        // Both vertex tests are needed: an unmatched atom's mate of -1 would otherwise equal the
        // -1 of a neighbour that has no vertex.
        const bool matched = u >= 0 && v >= 0 && mate_[static_cast<std::size_t>(u)] == v;
        mol.bonds().SetBondType(b, matched ? kDoubleBond : kSingleBond);
    }
}

}  // namespace core::kekule
