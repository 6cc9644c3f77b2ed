/*
 * Records on which side of a double bond's line each other neighbour of its ends lies, as the sign
 * of a cross product, and tells later whether a changed drawing still agrees. The constructors
 * take the record from one drawing; kept measures the same atoms again in another. Both find atoms
 * by number, so the numbering must not change in between.
 */
#include "core/double_bond_sides.h"

#include <algorithm>
#include <cmath>

#include "core/chem_codes.h"

namespace core {

namespace {
constexpr double kClearSine = 0.05;  // about 3 degrees
}

bool clearlyOnSide(PlaneVector axis, PlaneVector arm, double side) {
    const double c = cross(axis, arm);
    // The cross product is both lengths times the sine of the angle, so the test does not depend
    // on bond length. An arm of length 0 gives 0 and fails the strict comparison.
    return c * side > 0 && std::abs(c) >= kClearSine * length(axis) * length(arm);
}

DoubleBondSides::DoubleBondSides(const TSimpleMolecule& mol) : DoubleBondSides(mol, {}, true) {}

DoubleBondSides::DoubleBondSides(const TSimpleMolecule& mol, std::span<const std::uint32_t> atoms)
    : DoubleBondSides(mol, atoms, false) {}

DoubleBondSides::DoubleBondSides(const TSimpleMolecule& mol, std::span<const std::uint32_t> atoms, bool every) {
    // Read from the bond list: the hydrogens put back after a layout are not in the connection table.
    const TBondArray& bonds = mol.bonds();
    const auto neighbours = [&](std::uint32_t end) {
        std::vector<std::uint32_t> list;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
            if (bonds.GetAtomNumber(b, 1) == end) list.push_back(bonds.GetAtomNumber(b, 2));
            else if (bonds.GetAtomNumber(b, 2) == end) list.push_back(bonds.GetAtomNumber(b, 1));
        return list;
    };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (bonds.GetBondType(b) != chem::kDoubleBond) continue;
        const std::uint32_t first = bonds.GetAtomNumber(b, 1), second = bonds.GetAtomNumber(b, 2);
        // One listed end is enough, and the neighbours of both ends are then recorded.
        if (!every && std::find(atoms.begin(), atoms.end(), first) == atoms.end() &&
            std::find(atoms.begin(), atoms.end(), second) == atoms.end())
            continue;
        for (const auto& [end, other] : {std::pair(first, second), std::pair(second, first)}) {
            const PlaneVector from = atomPosition(mol.atoms(), end), axis = atomPosition(mol.atoms(), other) - from;
            for (const std::uint32_t neighbour : neighbours(end)) {
                if (neighbour == other) continue;
                const PlaneVector arm = atomPosition(mol.atoms(), neighbour) - from;
                // A cross product of exactly 0 takes -1 here, but clearlyOnSide then refuses it
                // and 0 is stored.
                const double sign = cross(axis, arm) > 0 ? 1 : -1;
                sides_.push_back({end, other, neighbour, clearlyOnSide(axis, arm, sign) ? sign : 0});
            }
        }
    }
}

bool DoubleBondSides::kept(const TSimpleMolecule& mol) const {
    const TAtomArray& at = mol.atoms();
    const auto onSide = [&](const Side& s, double sign) {
        const PlaneVector from = atomPosition(at, s.end);
        return clearlyOnSide(atomPosition(at, s.other) - from, atomPosition(at, s.neighbour) - from, sign);
    };
    return std::all_of(sides_.begin(), sides_.end(), [&](const Side& s) {
        if (s.sign != 0) return onSide(s, s.sign);
        // One that stood on the line may stay there or go to the side no other neighbour of its
        // end takes: on another's side the pair reads by its order round the end.
        return std::none_of(sides_.begin(), sides_.end(), [&](const Side& t) {
            // Signs compare only along the same axis, so both end and other must match: an atom
            // may be the end of two double bonds. With one neighbour at 1 and the other at 0, the
            // second may stay or go to -1, but not clearly to 1.
            return t.end == s.end && t.other == s.other && t.neighbour != s.neighbour && t.sign != 0 && onSide(s, t.sign);
        });
    });
}

}  // namespace core
