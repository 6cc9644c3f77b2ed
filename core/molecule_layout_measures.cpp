// Turning, mirroring and stretching parts of a drawing, and the measures that rate a layout.
#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "core/crossings.h"
#include "core/molecule.h"
#include "core/plane_vector.h"
#include "core/stack_or_heap.h"

namespace core {

using namespace chem;

namespace {

// Moves the atoms of a drawing in place by rotation, reflection, shift or scaling, and derives
// lengths, extents and counts from the atom positions and the bond table. Atoms and bonds are
// numbered from 1, and edits given a bad atom or bond number skip it or return without moving
// anything. Exchanging two bonds is built from two opposite rotations, while the mirroring methods
// also toggle wedges, because a reflection reverses what a wedge shows. The gauche and ortho
// counts read the ring marks stored on the bonds and do not compute them, so those marks must be
// current before the call.
bool validBond(std::int64_t number, std::uint32_t bondCount) { return number >= 1 && number <= bondCount; }

// Mean, and the sample standard deviation (0 for fewer than two values), of the kept lengths. The
// spread is summed from the deviations, not as sum of squares minus n mean squared, so that equal
// lengths give exactly 0 instead of a rounding error that may even be negative.
void meanAndSpread(const std::vector<double>& d, const std::vector<bool>& kept, double& mean, double& spread) {
    double sum = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (kept[i]) {
            sum += d[i];
            ++k;
        }
    mean = k == 0 ? 0 : sum / static_cast<double>(k);
    spread = 0;
    // One value would divide by k - 1 = 0 below. With lengths 1, 1 and 4 the mean is 2, the
    // squares add up to 6 and the spread is sqrt(6 / 2), about 1.73.
    if (k < 2) return;
    double squares = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (kept[i]) squares += (d[i] - mean) * (d[i] - mean);
    spread = std::sqrt(squares / static_cast<double>(k - 1));
}

// The width or height of the drawing in average bond lengths, never below 1. With x running from 2
// to 8 and an average bond of 1.5 the result is 4; a straight vertical chain has width 1 rather
// than 0.
double normalizedExtent(const TSimpleMolecule& mol, bool horizontal) {
    const std::uint32_t n = mol.nAtoms();
    if (n == 0) return 1.0;
    const double average = mol.AverageBondLength();
    // Written as a negation so that a NaN average is caught together with zero.
    if (!(average > 0)) return 1.0;
    double low = 0, high = 0;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const double v = horizontal ? mol.atoms().GetXCoor(a) : mol.atoms().GetYCoor(a);
        // The first atom seeds both limits; starting from 0 would stretch the range of a drawing
        // that lies away from the origin.
        if (a == 1 || v < low) low = v;
        if (a == 1 || v > high) high = v;
    }
    return std::max(1.0, (high - low) / average);
}

// The answer depends on the stored neighbour order when several qualify; 0, which is no atom
// number, means there is none.
std::uint32_t firstNeighbourOtherThan(const TAtomArray& atoms, std::uint32_t atom, std::uint32_t other) {
    for (int k = 1; k <= atoms.GetNB(atom); ++k)
        if (atoms.GetAC(atom, k) != other) return atoms.GetAC(atom, k);
    return 0;
}

}  // namespace

// Turns atoms about (Xc, Yc) by the angle that carries the direction to (Xo, Yo) onto the
// direction to (Xn, Yn). Only the directions matter, so distances from the centre are kept. An
// atom listed twice is turned twice, so the list must hold each atom once.
void TSimpleMolecule::RotateFragment1(std::uint16_t NB, double Xc, double Yc, double Xo, double Yo, double Xn, double Yn,
                                      const TListar* List) {
    const PlaneVector o{Xo - Xc, Yo - Yc}, n{Xn - Xc, Yn - Yc};
    const double lengths = length(o) * length(n);
    // A direction of length 0 names no angle: turning by a division by zero would wipe the atoms.
    if (!(lengths > 0)) return;
    // Dividing by both lengths gives the sine and cosine without computing an angle. For o = (1,
    // 0) and n = (0, 2) the sine is 1 and the cosine 0, so an atom at offset (3, 0) moves to (0,
    // 3).
    const double sine = cross(o, n) / lengths, cosine = dot(o, n) / lengths;
    // Without a list NB is ignored and the whole molecule turns.
    const std::uint32_t count = List != nullptr ? NB : static_cast<std::uint16_t>(FAtom.NAtoms());
    for (std::uint32_t i = 1; i <= count; ++i) {
        // A list shorter than NB yields 0 for the surplus entries, which the next test skips.
        const std::uint32_t a = List != nullptr ? (i <= List->MaxIndex() ? List->GetData(i) : 0u) : i;
        if (!validAtom(a, FAtom.NAtoms())) continue;
        const PlaneVector d = atomPosition(FAtom, a) - PlaneVector{Xc, Yc};
        placeAtom(FAtom, a, {Xc + d.x * cosine - d.y * sine, Yc + d.x * sine + d.y * cosine});
    }
}

// Swaps the directions of two bonds that share an atom, each carrying the fragment behind it.
// Returns 0 when done and 1 when a bond number is bad or the bonds share no atom.
std::int32_t TSimpleMolecule::ExchangeBonds(std::int32_t CHB1, std::int32_t CHB2) {
    if (!validBond(CHB1, FBond.NBonds()) || !validBond(CHB2, FBond.NBonds())) return 1;
    const std::uint32_t b1a = FBond.GetAtomNumber(CHB1, 1), b1b = FBond.GetAtomNumber(CHB1, 2);
    const std::uint32_t b2a = FBond.GetAtomNumber(CHB2, 1), b2b = FBond.GetAtomNumber(CHB2, 2);
    std::uint32_t c = 0;
    if (b1a == b2a || b1a == b2b) c = b1a;
    if (b1b == b2a || b1b == b2b) c = b1b;
    if (c == 0) return 1;
    const std::uint32_t a1 = c == b1a ? b1b : b1a;
    const std::uint32_t a2 = c == b2a ? b2b : b2a;
    // Each side is collected from the far end of its bond with the shared atom excluded. The two
    // turns are opposite, so an atom found in both sides, as in a ring, ends where it began.
    const std::vector<std::uint16_t> side1 = fragmentOf(a1, c).atoms;
    const std::vector<std::uint16_t> side2 = fragmentOf(a2, c).atoms;
    // Positions are copied before anything moves: the first turn changes a1, and the second still
    // needs its old place as the target.
    const PlaneVector centre = atomPosition(FAtom, c), p1 = atomPosition(FAtom, a1), p2 = atomPosition(FAtom, a2);
    auto turnSide = [&](const std::vector<std::uint16_t>& side, PlaneVector from, PlaneVector to) {
        // The list gets at least one entry even for an empty side; the count passed below stays
        // the real size.
        TListar list(static_cast<std::uint32_t>(std::max<std::size_t>(side.size(), 1)));
        for (std::size_t i = 0; i < side.size(); ++i) list.PutData(static_cast<std::uint32_t>(i + 1), side[i]);
        RotateFragment1(static_cast<std::uint16_t>(side.size()), centre.x, centre.y, from.x, from.y, to.x, to.y, &list);
    };
    turnSide(side1, p1, p2);
    turnSide(side2, p2, p1);
    return 0;
}

// Mirrors the selected atoms, first in x and then in y, whenever more heteroatoms lie below the
// middle of the range than at or above it. Without a list the whole molecule is selected and nb is
// ignored; a list with no valid atom changes nothing.
void TSimpleMolecule::changeHeteroRightDown(const TListar* list, std::int32_t nb) {
    const std::uint32_t n = FAtom.NAtoms();
    if (n < 2 || (list != nullptr && nb <= 0)) return;
    // The layout mirrors whole drawings: only a list needs marks.
    std::vector<bool> listed;
    std::uint32_t first = 1;
    if (list != nullptr) {
        listed.assign(n + 1, false);
        first = 0;
        for (std::int32_t i = 1; i <= nb && static_cast<std::uint32_t>(i) <= list->MaxIndex(); ++i) {
            const std::uint32_t a = list->GetData(static_cast<std::uint32_t>(i));
            if (!validAtom(a, n)) continue;
            listed[a] = true;
            if (first == 0) first = a;
        }
        if (first == 0) return;
    }
    auto selected = [&](std::uint32_t a) { return list == nullptr || listed[a]; };
    // The heteroatoms are the same for both directions; without any, nothing is mirrored. Their list
    // takes room for every atom at once: the layout turns each drawing it makes.
    StackOrHeap<std::uint32_t, 256> room(n);
    std::size_t heteroCount = 0;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (selected(a) && TAtomArray::IsHetero(FAtom.GetPeriodicPosition(a))) room[heteroCount++] = a;
    if (heteroCount == 0) return;
    const std::span<const std::uint32_t> hetero = room.values().first(heteroCount);
    auto mirrorIfMostlyBefore = [&](bool horizontal) {
        auto coordinate = [&](std::uint32_t a) { return horizontal ? FAtom.GetXCoor(a) : FAtom.GetYCoor(a); };
        double low = coordinate(first), high = low;
        for (std::uint32_t a = 1; a <= n; ++a)
            if (selected(a)) {
                low = std::min(low, coordinate(a));
                high = std::max(high, coordinate(a));
            }
        // The middle of the range, not the mean of the atoms, so the mirrored part fills the same
        // extent. With a range of 0 to 4 and one heteroatom at 1, the middle is 2 and the
        // heteroatom moves to 3.
        const double middle = (low + high) / 2;
        int before = 0, after = 0;
        // A heteroatom exactly on the middle counts as after, and a tie leaves the drawing alone.
        for (const std::uint32_t a : hetero) ++(coordinate(a) < middle ? before : after);
        if (before <= after) return;
        for (std::uint32_t a = 1; a <= n; ++a) {
            if (!selected(a)) continue;
            if (horizontal) FAtom.SetXCoor(a, 2 * middle - FAtom.GetXCoor(a));
            else FAtom.SetYCoor(a, 2 * middle - FAtom.GetYCoor(a));
        }
        // One reflection reverses the handedness that wedges show, so bonds starting at a mirrored
        // atom are toggled. When both directions are mirrored they are toggled twice, which fits
        // the half turn that results.
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            const std::uint32_t root = FBond.GetAtomNumber(b, 1);
            if (validAtom(root, n) && selected(root)) FBond.toggleWedge(b);
        }
    };
    mirrorIfMostlyBefore(true);
    mirrorIfMostlyBefore(false);
}

// Mirrors the atoms of the listed bonds in the line through an1 and an2. Those two atoms lie on
// the line and so keep their places.
void TSimpleMolecule::flipAroundAxes(std::int32_t an1, std::int32_t an2, const TInt32List& bondList) {
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(an1, n) || !validAtom(an2, n)) return;
    const PlaneVector origin = atomPosition(FAtom, an2);
    const PlaneVector axis = atomPosition(FAtom, an1) - origin;
    // Two atoms on one point give no line to mirror in.
    if (length(axis) == 0) return;
    const LineMirror mirror(origin, axis);
    std::vector<std::uint32_t> atoms;
    for (std::int32_t i = 0; i < bondList.Count(); ++i) {
        const std::int32_t b = bondList.getAsLongint(i);
        if (!validBond(b, FBond.NBonds())) continue;
        atoms.push_back(FBond.GetAtomNumber(b, 1));
        atoms.push_back(FBond.GetAtomNumber(b, 2));
    }
    // Neighbouring bonds share atoms; without removing the repeats a shared atom would be mirrored
    // twice and land back where it started.
    std::sort(atoms.begin(), atoms.end());
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    for (std::uint32_t a : atoms) {
        if (!validAtom(a, n)) continue;
        placeAtom(FAtom, a, mirror(atomPosition(FAtom, a)));
    }
    for (std::int32_t i = 0; i < bondList.Count(); ++i)
        if (validBond(bondList.getAsLongint(i), FBond.NBonds()))
            FBond.toggleWedge(static_cast<std::uint32_t>(bondList.getAsLongint(i)));
}

// Shifts the fragment on the first atom's side along the bond, away from the second atom, or
// towards it for a negative delta. A bond of 1.5 with delta 0.5 becomes 2, and the other bonds of
// the shifted fragment keep their lengths.
void TSimpleMolecule::increaseBondLength(std::int32_t bn, double delta) {
    if (delta == 0 || !validBond(bn, FBond.NBonds())) return;
    const std::uint32_t first = FBond.GetAtomNumber(bn, 1), second = FBond.GetAtomNumber(bn, 2);
    if (!validAtom(first, FAtom.NAtoms()) || !validAtom(second, FAtom.NAtoms())) return;
    const Fragment side = fragmentOf(first, second);
    // When the fragment leads back to the second atom, as in a ring, a shift would distort other
    // bonds, so nothing moves.
    if (side.reachesExcluded) return;
    const PlaneVector along = atomPosition(FAtom, first) - atomPosition(FAtom, second);
    if (length(along) == 0) return;
    const PlaneVector shift = unit(along) * delta;
    for (std::uint32_t a : side.atoms) placeAtom(FAtom, a, atomPosition(FAtom, a) + shift);
}

// A bad atom number gives 0, the same answer as two atoms on one point.
double TSimpleMolecule::interatomicDistance(std::int32_t an1, std::int32_t an2) const {
    if (!validAtom(an1, FAtom.NAtoms()) || !validAtom(an2, FAtom.NAtoms())) return 0;
    return length(atomPosition(FAtom, an1) - atomPosition(FAtom, an2));
}

// Scales the drawing about the origin so that the mean length of its typical bonds becomes
// bLength, or 1 when bLength is below 0.0001.
double TSimpleMolecule::normalizeBondLength(double bLength) {
    const std::uint32_t m = FBond.NBonds();
    if (m == 0) return bLength;
    const double target = bLength < 0.0001 ? 1.0 : bLength;
    std::vector<double> d(m);
    for (std::uint32_t b = 1; b <= m; ++b) d[b - 1] = interatomicDistance(FBond.GetAtomNumber(b, 1), FBond.GetAtomNumber(b, 2));
    std::vector<bool> kept(m, true);
    double mean = 0, spread = 0;
    meanAndSpread(d, kept, mean, spread);
    if (!(mean > 1e-10)) return bLength;
    // Outliers are left out of the mean, so one stretched bond does not shrink the rest. For nine
    // bonds of 1 and one of 11 the mean is 2 and the spread about 3.16; the long bond is 9 away,
    // beyond the limit of 6.32, and is dropped, leaving a mean of 1.
    if (m > 3) {
        std::size_t k = m;
        bool dropped = true;
        // Dropping a length changes the mean and narrows the spread, which may expose further
        // outliers, so passes repeat until one drops nothing.
        while (dropped && k >= 2) {
            dropped = false;
            // Lengths that differ from the mean only by rounding are no outliers, however small
            // the spread: with every bond equal, nothing may be dropped.
            const double limit = 2 * spread + 1e-9 * mean;
            for (std::size_t i = 0; i < m; ++i)
                if (kept[i] && std::abs(d[i] - mean) > limit) {
                    kept[i] = false;
                    dropped = true;
                    --k;
                }
            meanAndSpread(d, kept, mean, spread);
        }
    }
    // A mean of 3 with a target of 1.5 gives a factor of 2 and halves the coordinates. At a factor
    // of 0.1 or less they stay as they are.
    const double factor = mean / target;
    if (factor > 0.1)
        for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
            FAtom.SetXCoor(a, FAtom.GetXCoor(a) / factor);
            FAtom.SetYCoor(a, FAtom.GetYCoor(a) / factor);
        }
    // Lengths are measured again after the scaling, and bonds dropped as outliers count here too.
    double squares = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        const double deviation = interatomicDistance(FBond.GetAtomNumber(b, 1), FBond.GetAtomNumber(b, 2)) - 1;
        squares += deviation * deviation;
    }
    return std::sqrt(squares / m);
}

double TSimpleMolecule::normalizedStructureWidth() const { return normalizedExtent(*this, true); }
double TSimpleMolecule::normalizedStructureHeight() const { return normalizedExtent(*this, false); }

// Adds up weights for crowded single bonds outside rings, judged by the carbons at either end. The
// elements of the two bonded atoms themselves are not tested.
std::int32_t TSimpleMolecule::getNGauscheCarbons() const {
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<bool> atDouble(n + 1, false);
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetBondType(b) == kDoubleBond)
            for (int e = 1; e <= 2; ++e)
                if (validAtom(FBond.GetAtomNumber(b, e), n)) atDouble[FBond.GetAtomNumber(b, e)] = true;
    auto carbonsBeyond = [&](std::uint32_t atom, std::uint32_t other) {
        int count = 0;
        for (int k = 1; k <= FAtom.GetNB(atom); ++k) {
            const std::uint32_t x = FAtom.GetAC(atom, k);
            if (x != other && validAtom(x, n) && FAtom.GetPeriodicPosition(x) == kCarbon) ++count;
        }
        return count;
    };
    auto weight = [](int carbons) { return carbons == 2 ? 1 : carbons == 3 ? 3 : 0; };
    std::int32_t result = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        if (FBond.GetBondType(b) != kSingleBond || inRing(FBond.GetCyclic(b))) continue;
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (!validAtom(a1, n) || !validAtom(a2, n)) continue;
        const int i = carbonsBeyond(a1, a2), j = carbonsBeyond(a2, a1);
        // Both ends need a further carbon and together at least three. The middle bond of butane
        // has 1 and 1 and is skipped; that of 2,3-dimethylbutane has 2 and 2 and adds 1 + 1 = 2.
        if (i < 1 || j < 1 || i + j < 3 || atDouble[a1] || atDouble[a2]) continue;
        result += weight(i) + weight(j);
    }
    return result;
}

// Counts the aromatic ring bonds whose two atoms both carry a single bond outside a ring: 1 for
// ortho-xylene, 2 for 1,2,3-trimethylbenzene. The substituent's element is not tested, so a
// hydrogen drawn as an atom counts as well.
std::int32_t TSimpleMolecule::getNOrtho() const {
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<bool> substituted(n + 1, false);
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetBondType(b) == kSingleBond && !inRing(FBond.GetCyclic(b)))
            for (int e = 1; e <= 2; ++e)
                if (validAtom(FBond.GetAtomNumber(b, e), n)) substituted[FBond.GetAtomNumber(b, e)] = true;
    std::int32_t result = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const int ring = FBond.GetCyclic(b);
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (inAromaticRing(ring) && validAtom(a1, n) && validAtom(a2, n) && substituted[a1] && substituted[a2]) ++result;
    }
    return result;
}

// Rates a drawing, higher being better: crossings lower the index, while wedges and either bonds
// next to a double bond raise it by one each. Two crossings and three wedges give 1.
std::int32_t TSimpleMolecule::qualityIndex() const {
    std::int32_t result = -CountCrossings(*this, false, AverageBondLength() / 32);
    std::vector<bool> atDouble(FAtom.NAtoms() + 1, false);
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetBondType(b) == kDoubleBond)
            for (int e = 1; e <= 2; ++e)
                if (validAtom(FBond.GetAtomNumber(b, e), FAtom.NAtoms())) atDouble[FBond.GetAtomNumber(b, e)] = true;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const int type = FBond.GetBondType(b);
        if (isWedge(type)) ++result;
        if (type == kEitherBond && (atDouble[FBond.GetAtomNumber(b, 1)] || atDouble[FBond.GetAtomNumber(b, 2)])) ++result;
    }
    return result;
}

// Tells where the neighbours of a bond's two ends lie: 1 for opposite sides of the bond's line, 2
// for the side away from the centre, 3 for the centre's side, and 0 when the bond cannot be
// judged.
std::int32_t TSimpleMolecule::getRingBondDirection(std::int32_t bondNo, double xC, double yC) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0 || !validBond(bondNo, FBond.NBonds())) return 0;
    // A centre of (0, 0) means none was given, and the mean position of the atoms takes its place.
    if (xC == 0 && yC == 0) {
        for (std::uint32_t a = 1; a <= n; ++a) {
            xC += FAtom.GetXCoor(a);
            yC += FAtom.GetYCoor(a);
        }
        xC /= n;
        yC /= n;
    }
    const std::uint32_t a1 = FBond.GetAtomNumber(bondNo, 1), a2 = FBond.GetAtomNumber(bondNo, 2);
    if (!validAtom(a1, n) || !validAtom(a2, n) || FAtom.GetNB(a1) < 2 || FAtom.GetNB(a2) < 2) return 0;
    // At an end with several further neighbours, the first one stored decides.
    const std::uint32_t q1 = firstNeighbourOtherThan(FAtom, a1, a2), q2 = firstNeighbourOtherThan(FAtom, a2, a1);
    if (!validAtom(q1, n) || !validAtom(q2, n)) return 0;
    auto side = [&](double x, double y) {
        return PointLineDistance(FAtom.GetXCoor(a1), FAtom.GetYCoor(a1), FAtom.GetXCoor(a2), FAtom.GetYCoor(a2), x, y);
    };
    const double s1 = side(FAtom.GetXCoor(q1), FAtom.GetYCoor(q1));
    const double s2 = side(FAtom.GetXCoor(q2), FAtom.GetYCoor(q2));
    const double sc = side(xC, yC);
    if (s1 * s2 < 0) return 1;
    // Both neighbours are on one side here, so the first speaks for both. A product of 0, from a
    // neighbour or centre on the line itself, falls to 3.
    return s1 * sc < 0 ? 2 : 3;
}

}  // namespace core
