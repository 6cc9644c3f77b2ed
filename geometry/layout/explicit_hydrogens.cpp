/*
 * Takes hydrogens drawn as atoms out of a molecule before it is laid out and puts them back into
 * the finished drawing. The constructor lists each one with its carrier and bond, copySkeleton
 * copies what remains, and placeBack later picks directions for the hydrogens and appends them.
 * Atoms are matched across these steps by iDummy, so a layout may renumber the skeleton but must
 * keep that field. Every step needs the same molecule with its numbering unchanged, since the list
 * stores plain atom and bond numbers.
 */
#include "geometry/layout/explicit_hydrogens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "core/chem_codes.h"
#include "core/plane_vector.h"

namespace geometry::layout {

using core::PlaneVector;
using core::TSimpleMolecule;

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// The ways count hydrogens may leave an atom whose bonds leave at the given angles: each gap between
// those bonds shared evenly among them, or the whole turn when there are none.
std::vector<std::vector<double>> hydrogenFans(std::vector<double> bondAngles, std::size_t count) {
    std::vector<std::vector<double>> fans;
    // Angle i is from + width * (first + i) / parts, in radians; first and parts decide whether
    // the starting direction itself is used.
    auto fan = [&](double from, double width, double parts, double first) {
        std::vector<double> angles;
        for (std::size_t i = 0; i < count; ++i) angles.push_back(from + width * (first + static_cast<double>(i)) / parts);
        fans.push_back(std::move(angles));
    };
    if (bondAngles.empty()) {
        // With no bond to avoid, the turn is divided by count, as 0 and the whole turn are one
        // direction: two hydrogens get 0 and 180 degrees.
        fan(0, kTurn, static_cast<double>(count), 0);
        return fans;
    }
    std::sort(bondAngles.begin(), bondAngles.end());
    for (std::size_t i = 0; i < bondAngles.size(); ++i) {
        const double from = bondAngles[i];
        // The last gap runs on past the whole turn to the first bond. Bonds at -90 and 90 degrees
        // give the gaps -90 to 90 and 90 to 270; a single bond gives one gap of 360.
        const double to = i + 1 < bondAngles.size() ? bondAngles[i + 1] : bondAngles.front() + kTurn;
        // Starting at 1 with count + 1 parts keeps the hydrogens off the bonds at both ends: three
        // beside a single bond at 0 degrees stand at 90, 180 and 270.
        fan(from, to - from, static_cast<double>(count + 1), 1);
    }
    return fans;
}

}  // namespace

ExplicitHydrogens::ExplicitHydrogens(const TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        // A hydrogen with no neighbour or several has no single carrier to return to, so it stays
        // in the skeleton.
        if (mol.atoms().GetPeriodicPosition(a) != core::chem::kHydrogen || mol.atoms().GetNB(a) != 1) continue;
        const std::uint32_t carrier = mol.atoms().GetAC(a, 1);
        // In a molecule of two hydrogens each would be the other's carrier, and neither would be
        // left to lay out.
        if (mol.atoms().GetPeriodicPosition(carrier) == core::chem::kHydrogen) continue;
        const std::int32_t bond = mol.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(carrier));
        if (bond <= 0) continue;
        hydrogens_.push_back({a, carrier, static_cast<std::uint32_t>(bond)});
        // Most molecules name no hydrogen: the marks are made at the first that does.
        if (setAside_.empty()) setAside_.assign(mol.nAtoms() + 1, false);
        setAside_[a] = true;
    }
}

void ExplicitHydrogens::copySkeleton(const TSimpleMolecule& mol, TSimpleMolecule& skeleton) const {
    skeleton.MoleculeZero();
    // New number by old number; 0 marks an atom left out, as atom numbers start at 1.
    std::vector<std::uint32_t> number(mol.nAtoms() + 1, 0);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (a < setAside_.size() && setAside_[a]) continue;
        core::TSingleAtom atom = mol.atoms().GetData(a);
        atom.iDummy = static_cast<std::int32_t>(a);
        skeleton.atoms().Append(&atom, 1);
        number[a] = skeleton.nAtoms();
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        core::TSingleBond bond = mol.bonds().GetData(b);
        const std::uint32_t first = number[bond.AT[0]], second = number[bond.AT[1]];
        // A bond to a hydrogen set aside is dropped here; placeBack copies it from mol again.
        if (first == 0 || second == 0) continue;
        bond.AT[0] = static_cast<std::uint16_t>(first);
        bond.AT[1] = static_cast<std::uint16_t>(second);
        skeleton.bonds().Append(&bond, 1);
    }
}

void ExplicitHydrogens::placeBack(const TSimpleMolecule& mol, TSimpleMolecule& skeleton, double bondLength) const {
    std::map<std::int32_t, std::uint32_t> byIdentity;
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a) byIdentity[skeleton.atoms().GetData(a).iDummy] = a;
    // The angles of each carrier's bonds in the skeleton, before any hydrogen is added.
    std::map<std::uint32_t, std::vector<double>> bondAngles;
    std::map<std::uint32_t, std::vector<const Hydrogen*>> onCarrier;
    // The carrier is looked up by identity, not position; at() throws if the skeleton has lost it.
    for (const Hydrogen& h : hydrogens_) onCarrier[byIdentity.at(static_cast<std::int32_t>(h.carrier))].push_back(&h);
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) {
        const std::uint32_t ends[2] = {skeleton.bonds().GetAtomNumber(b, 1), skeleton.bonds().GetAtomNumber(b, 2)};
        for (int i = 0; i < 2; ++i) {
            if (!onCarrier.contains(ends[i])) continue;
            const PlaneVector d =
                core::atomPosition(skeleton.atoms(), ends[1 - i]) - core::atomPosition(skeleton.atoms(), ends[i]);
            bondAngles[ends[i]].push_back(std::atan2(d.y, d.x));
        }
    }
    // Of the gaps between an atom's bonds, its hydrogens take the one where they stand clearest of
    // every atom drawn so far (not the inside of a ring, not on a neighbour's hydrogen); the most
    // bound atoms choose first, having the fewest gaps.
    std::vector<std::uint32_t> carriers;
    for (const auto& entry : onCarrier) carriers.push_back(entry.first);
    // Carriers with equally many bonds keep the map's ascending order, so the outcome is
    // repeatable.
    std::stable_sort(carriers.begin(), carriers.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return bondAngles[x].size() > bondAngles[y].size(); });
    for (const std::uint32_t carrier : carriers) {
        const std::vector<const Hydrogen*>& hydrogens = onCarrier[carrier];
        const PlaneVector at = core::atomPosition(skeleton.atoms(), carrier);
        auto positions = [&](const std::vector<double>& fan) {
            std::vector<PlaneVector> points;
            for (const double angle : fan) points.push_back(at + PlaneVector{std::cos(angle), std::sin(angle)} * bondLength);
            return points;
        };
        // Crowding: the sum of inverse squared distances to the other atoms, in bond lengths.
        auto crowding = [&](const std::vector<PlaneVector>& points) {
            double sum = 0;
            // The atom count is read afresh, so hydrogens already placed on earlier carriers weigh
            // too.
            for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a) {
                if (a == carrier) continue;
                for (const PlaneVector& p : points) {
                    const double d = core::length(core::atomPosition(skeleton.atoms(), a) - p) / bondLength;
                    // An atom one bond length away adds 1, one at half that adds 4; the floor caps
                    // one on the very spot at a million.
                    sum += 1 / std::max(d * d, 1e-6);
                }
            }
            return sum;
        };
        std::vector<PlaneVector> best;
        double bestCrowding = std::numeric_limits<double>::infinity();
        for (const std::vector<double>& fan : hydrogenFans(bondAngles[carrier], hydrogens.size())) {
            std::vector<PlaneVector> points = positions(fan);
            if (const double c = crowding(points); c < bestCrowding) bestCrowding = c, best = std::move(points);
        }
        for (std::size_t i = 0; i < hydrogens.size(); ++i) {
            core::TSingleAtom atom = mol.atoms().GetData(hydrogens[i]->atom);
            atom.iDummy = static_cast<std::int32_t>(hydrogens[i]->atom);
            skeleton.atoms().Append(&atom, 1);
            const std::uint32_t added = skeleton.nAtoms();
            core::placeAtom(skeleton.atoms(), added, best[i]);
            core::TSingleBond bond = mol.bonds().GetData(hydrogens[i]->bond);
            // The hydrogen keeps its end of the bond record, so a bond type that depends on which
            // atom comes first still reads the same.
            const bool hydrogenFirst = bond.AT[0] == hydrogens[i]->atom;
            bond.AT[hydrogenFirst ? 0 : 1] = static_cast<std::uint16_t>(added);
            bond.AT[hydrogenFirst ? 1 : 0] = static_cast<std::uint16_t>(carrier);
            skeleton.bonds().Append(&bond, 1);
        }
    }
}

}  // namespace geometry::layout
