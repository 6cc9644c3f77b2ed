#include "geometry/layout/folded_ring_units.h"

#include <algorithm>
#include <set>

#include "core/chem_codes.h"
#include "core/plane_vector.h"

namespace geometry::layout {

namespace {

constexpr std::size_t kSmallestMacrocycle = 12, kUnitSize = 5, kFewestUnits = 3;
// A porphyrinoid holds a macrocycle of 12 atoms and three units of two atoms off it at the least.
constexpr std::uint32_t kFewestAtoms = kSmallestMacrocycle + 2 * kFewestUnits;

// The smallest ring through each bond, each once, as its atoms in order round it.
std::vector<std::vector<std::uint32_t>> smallestRings(const core::TSimpleMolecule& F) {
    core::TBondConnection bk;
    F.DefineBondConnection(bk);
    std::set<std::vector<std::uint32_t>> seen;
    std::vector<std::vector<std::uint32_t>> rings;
    core::TListar list;
    const auto& B = F.bonds();
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        std::uint16_t size = 0;
        F.VaweBond(static_cast<std::uint16_t>(b), bk, size, list);
        if (size < 3) continue;
        std::vector<std::uint32_t> bonds;
        for (std::uint16_t i = 1; i <= size; ++i) bonds.push_back(list.GetData(i));
        std::vector<std::uint32_t> key = bonds;
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second) continue;
        std::uint32_t shared = B.GetAtomNumber(bonds[0], 1);
        if (shared != B.GetAtomNumber(bonds[1], 1) && shared != B.GetAtomNumber(bonds[1], 2))
            shared = B.GetAtomNumber(bonds[0], 2);
        std::uint32_t atom = B.getOppositeAtomNo(bonds[0], shared);
        std::vector<std::uint32_t> atoms;
        for (const std::uint32_t bond : bonds) {
            atoms.push_back(atom);
            atom = B.getOppositeAtomNo(bond, atom);
        }
        rings.push_back(std::move(atoms));
    }
    return rings;
}

}  // namespace

FoldedRingUnits::FoldedRingUnits(const core::TSimpleMolecule& F) {
    if (F.nAtoms() < kFewestAtoms) return;
    // The rings' sizes tell most molecules apart before any ring is walked.
    std::size_t unitBonds = 0;
    bool macrocycleBond = false;
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const int size = core::chem::smallestRingBonds(F.bonds().GetCyclic(b));
        unitBonds += size == static_cast<int>(kUnitSize) ? 1 : 0;
        macrocycleBond = macrocycleBond || size >= static_cast<int>(kSmallestMacrocycle);
    }
    if (!macrocycleBond || unitBonds < 3 * kFewestUnits) return;
    const std::vector<std::vector<std::uint32_t>> rings = smallestRings(F);
    for (const std::vector<std::uint32_t>& ring : rings) {
        if (ring.size() < kSmallestMacrocycle) continue;
        Macrocycle macrocycle{ring, {}};
        auto onRing = [&](std::uint32_t a) { return std::find(ring.begin(), ring.end(), a) != ring.end(); };
        for (const std::vector<std::uint32_t>& unit : rings) {
            if (unit.size() != kUnitSize) continue;
            // Round the unit, its two atoms off the macrocycle come one after the other: the atom
            // opposite them is the unit's middle on the macrocycle.
            for (std::size_t k = 0; k < kUnitSize; ++k) {
                const std::uint32_t first = unit[k], second = unit[(k + 1) % kUnitSize];
                const std::uint32_t middle = unit[(k + 3) % kUnitSize];
                const bool othersOn = onRing(unit[(k + 2) % kUnitSize]) && onRing(middle) && onRing(unit[(k + 4) % kUnitSize]);
                if (!onRing(first) && !onRing(second) && othersOn) macrocycle.units.push_back({middle, first, second});
            }
        }
        if (macrocycle.units.size() >= kFewestUnits) macrocycles_.push_back(std::move(macrocycle));
    }
}

// A unit stands outside where its atoms off the macrocycle lie farther from the macrocycle's centre
// than its middle: turned inside out, the unit folds over the ring whatever the polygon says.
std::int32_t FoldedRingUnits::count(const core::TSimpleMolecule& F) const {
    if (macrocycles_.empty()) return 0;
    // A template's layout may renumber the atoms: each keeps its first number in AEnumerator.
    std::vector<core::PlaneVector> at(F.nAtoms() + 1);
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a)
        if (const std::uint16_t first = F.atoms().GetEnumerator(a); first >= 1 && first < at.size())
            at[first] = core::atomPosition(F.atoms(), a);
    std::int32_t folded = 0;
    for (const Macrocycle& macrocycle : macrocycles_) {
        core::PlaneVector centre;
        for (const std::uint32_t a : macrocycle.atoms) centre = centre + at[a];
        centre = centre * (1.0 / static_cast<double>(macrocycle.atoms.size()));
        auto distance = [&](std::uint32_t a) { return core::length(at[a] - centre); };
        for (const Unit& unit : macrocycle.units)
            if (distance(unit.first) + distance(unit.second) <= 2 * distance(unit.middle)) ++folded;
    }
    return folded;
}

}  // namespace geometry::layout
