/*
 * Turns the rings of a drawing into polygons of atom positions and tests points against them.
 * hydrogensInsideRings runs the whole path: it builds the polygons, derives from them the atoms
 * that rings enclose, then tests each hydrogen's position. Positions are copied into the polygons,
 * so a list built before atoms move no longer fits the drawing.
 */
#include "core/ring_polygons.h"

#include <algorithm>
#include <set>
#include <span>

#include "core/chem_codes.h"
#include "core/smallest_rings.h"

namespace core {

std::vector<RingPolygon> ringPolygons(const TSimpleMolecule& mol) {
    const TAtomArray& atoms = mol.atoms();
    const TBondArray& bonds = mol.bonds();
    TBondConnection table;
    mol.DefineBondConnection(table);
    SmallestRingSearch search(mol, table);
    std::vector<RingPolygon> rings;
    std::set<std::vector<std::uint16_t>> found;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const std::span<const std::uint16_t> ring = search.through(b);
        if (ring.empty()) continue;
        // The search lists each ring in one order whatever bond it starts from.
        if (!found.emplace(ring.begin(), ring.end()).second) continue;
        // Its bonds follow one another round the ring: each corner is the atom a bond shares with the next.
        RingPolygon polygon;
        // For bonds 1-2, 2-3, 3-1 the corners come out as 2, 3, 1: atom 1 of the first bond is not
        // in 2-3, so its other end is taken, and the modulo pairs the last bond with the first.
        for (std::size_t k = 0; k < ring.size(); ++k) {
            const std::uint16_t here = ring[k], next = ring[(k + 1) % ring.size()];
            const std::uint32_t first = bonds.GetAtomNumber(here, 1);
            const bool shared = first == bonds.GetAtomNumber(next, 1) || first == bonds.GetAtomNumber(next, 2);
            polygon.atoms.push_back(shared ? first : bonds.GetAtomNumber(here, 2));
        }
        for (const std::uint32_t a : polygon.atoms) polygon.corners.push_back(atomPosition(atoms, a));
        // The box starts from a real corner, which exists because empty rings were skipped above.
        polygon.low = polygon.high = polygon.corners.front();
        for (const PlaneVector& c : polygon.corners) {
            polygon.low = {std::min(polygon.low.x, c.x), std::min(polygon.low.y, c.y)};
            polygon.high = {std::max(polygon.high.x, c.x), std::max(polygon.high.y, c.y)};
        }
        rings.push_back(std::move(polygon));
    }
    return rings;
}

bool insideRing(const RingPolygon& ring, PlaneVector p) {
    // The box rejects distant points before the walk round the corners; a point on its edge still
    // goes to the polygon test.
    if (p.x < ring.low.x || p.x > ring.high.x || p.y < ring.low.y || p.y > ring.high.y) return false;
    return insidePolygon(
        ring.corners.size(), [&](std::size_t i) { return ring.corners[i]; }, p);
}

bool insideAnyRing(const std::vector<RingPolygon>& rings, PlaneVector p) {
    return std::any_of(rings.begin(), rings.end(), [&](const RingPolygon& ring) { return insideRing(ring, p); });
}

namespace {

// The fewest atoms of a macrocycle.
constexpr std::size_t kMacrocycle = 12;

}  // namespace

// One entry more than there are atoms lets atom numbers, which start at 1, index bridged_
// directly.
RingEnclosure::RingEnclosure(const std::vector<RingPolygon>& rings, std::uint32_t atomCount)
    : rings_(rings), bridged_(atomCount + 1, false) {
    for (std::size_t i = 0; i < rings.size(); ++i)
        for (std::size_t j = i + 1; j < rings.size(); ++j) {
            // Rings that share more than one bond share three atoms or more. A macrocycle drawn round
            // a small ring it shares bonds with is no cage: its hydrogens stand outside.
            if (rings[i].atoms.size() >= kMacrocycle || rings[j].atoms.size() >= kMacrocycle) continue;
            // Two six-membered rings fused at one bond share 2 atoms and are passed over. The two
            // five-membered rings of norbornane share 3, so all 7 of its atoms are marked.
            std::size_t shared = 0;
            for (const std::uint32_t a : rings[i].atoms) shared += std::count(rings[j].atoms.begin(), rings[j].atoms.end(), a);
            if (shared < 3) continue;
            for (const RingPolygon* ring : {&rings[i], &rings[j]})
                for (const std::uint32_t a : ring->atoms)
                    if (a < bridged_.size()) bridged_[a] = true;
        }
}

// A bridged atom counts as enclosed wherever p lies. For others the atom's own rings are left out,
// since it is a corner of their outline.
bool RingEnclosure::encloses(std::uint32_t atom, PlaneVector p) const {
    if (atom < bridged_.size() && bridged_[atom]) return true;
    return std::any_of(rings_.begin(), rings_.end(), [&](const RingPolygon& ring) {
        return std::find(ring.atoms.begin(), ring.atoms.end(), atom) == ring.atoms.end() && insideRing(ring, p);
    });
}

std::int32_t hydrogensInsideRings(const TSimpleMolecule& mol, InsideRings counted) {
    const std::vector<RingPolygon> rings = ringPolygons(mol);
    // The enclosure keeps a reference to rings, so the list must outlive it.
    const RingEnclosure enclosure(rings, mol.nAtoms());
    std::int32_t count = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (mol.atoms().GetPeriodicPosition(a) != chem::kHydrogen || !insideAnyRing(rings, atomPosition(mol.atoms(), a)))
            continue;
        // Only a hydrogen with exactly one neighbour has a carrier to judge by; one with none or
        // several is counted in either mode.
        if (counted == InsideRings::Mendable && mol.atoms().GetNB(a) == 1) {
            const std::uint32_t carrier = mol.atoms().GetAC(a, 1);
            if (enclosure.encloses(carrier, atomPosition(mol.atoms(), carrier))) continue;
        }
        ++count;
    }
    return count;
}

}  // namespace core
