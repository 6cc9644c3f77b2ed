#include "geometry/layout/rigid_ring_systems.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "core/chem_codes.h"
#include "core/stack_or_heap.h"

namespace geometry::layout {

using core::PlaneVector;
using namespace core::chem;

RigidRingSystems::RigidRingSystems(const core::TSimpleMolecule& mol, std::span<const PlaneVector> position, double mean,
                                   std::pmr::memory_resource* memory)
    : position_(position), margin_(1e-6 * mean * mean), system_(2 * (std::size_t{mol.nAtoms()} + 1), memory), ringBonds_(memory) {
    const std::uint32_t n = mol.nAtoms();
    assert(position.size() > n && "positions by atom number, 0 unused");
    // Beyond this, a turn of two bonds loses the precision its margin needs.
    const double farOut = 1e6 * mean;
    if (!(margin_ > 0) || !std::isfinite(farOut) || position.size() <= n) return;
    for (std::uint32_t a = 0; a <= n; ++a) system_[a] = a;
    auto find = [&](std::uint32_t a) {
        while (system_[a] != a) a = system_[a] = system_[system_[a]];
        return a;
    };
    auto near = [&](PlaneVector p) { return std::abs(p.x) < farOut && std::abs(p.y) < farOut; };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (!validAtom(a1, n) || !validAtom(a2, n)) return;
        if (!inRing(mol.bonds().GetCyclic(b))) continue;
        if (!near(position[a1]) || !near(position[a2])) return;
        // Every drawing a fragment's alternatives judge makes this list: grown once for the bonds
        // left, not bond by bond (and not at all without rings).
        if (ringBonds_.empty()) ringBonds_.reserve(mol.nBonds() - b + 1);
        ringBonds_.push_back({a1, a2});
        system_[find(a1)] = find(a2);
    }
    for (std::uint32_t a = 1; a <= n; ++a) system_[a] = find(a);
    // Chain bonds joined on a copy: one that joins a system to itself closes a ring.
    const std::span<std::uint32_t> root(system_.data() + n + 1, n + 1);
    std::copy(system_.begin(), system_.begin() + n + 1, root.begin());
    auto rootOf = [&](std::uint32_t a) {
        while (root[a] != a) a = root[a] = root[root[a]];
        return a;
    };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (inRing(mol.bonds().GetCyclic(b))) continue;
        const std::uint32_t r1 = rootOf(mol.bonds().GetAtomNumber(b, 1)), r2 = rootOf(mol.bonds().GetAtomNumber(b, 2));
        if (r1 == r2) return;
        root[r1] = r2;
    }
    rigid_ = true;
}

std::int32_t RigidRingSystems::clearCrossings() const {
    if (!rigid_) return 0;
    struct Extent {
        const RingBond* bond;
        double lowX, highX, lowY, highY;
    };
    // The list of most drawings fits on the stack; a larger one goes on to the heap.
    core::StackOrHeapMemory<4096> memory;
    std::pmr::vector<Extent> extents(&memory);
    extents.reserve(ringBonds_.size());
    for (const RingBond& b : ringBonds_) {
        const PlaneVector p = position_[b.first], q = position_[b.second];
        extents.push_back({&b, std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y)});
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& u, const Extent& v) { return u.lowX < v.lowX; });
    auto side = [&](PlaneVector p, PlaneVector q, PlaneVector r) {
        const double turn = core::cross(q - p, r - p);
        return turn > margin_ ? 1 : turn < -margin_ ? -1 : 0;
    };
    // The count takes two lines for parallel where a quotient of their directions falls below 1e-9,
    // which no turn of two bonds this far across brings below it.
    auto clearlyAcross = [](PlaneVector u, PlaneVector v) {
        return 4 * std::abs(core::cross(u, v)) > 1e-6 * core::dot(u, u) * core::dot(v, v);
    };
    std::int32_t crossings = 0;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        const Extent& u = extents[i];
        const PlaneVector p = position_[u.bond->first], q = position_[u.bond->second];
        for (std::size_t j = i + 1; j < extents.size() && extents[j].lowX <= u.highX; ++j) {
            const Extent& v = extents[j];
            // Apart along y, sharing an atom or of two systems: no crossing that counts (most pairs
            // of a compact ring system).
            if (v.lowY > u.highY || v.highY < u.lowY || u.bond->first == v.bond->first || u.bond->first == v.bond->second ||
                u.bond->second == v.bond->first || u.bond->second == v.bond->second ||
                system_[u.bond->first] != system_[v.bond->first])
                continue;
            const PlaneVector r = position_[v.bond->first], s = position_[v.bond->second];
            if (side(p, q, r) * side(p, q, s) == -1 && side(r, s, p) * side(r, s, q) == -1 && clearlyAcross(q - p, s - r))
                ++crossings;
        }
    }
    return crossings;
}

}  // namespace geometry::layout
