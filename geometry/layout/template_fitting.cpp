/*
 * Scores how evenly a flat skeleton is drawn, finds a clear way out of an atom, and evens a
 * drawing by repeated least-squares steps. CleanTemplateGeometry drives the fit: ConstraintSize
 * sizes the problem, ConstraintJacobian differentiates ConstraintValues one coordinate at a time,
 * and the solved step goes back into the atoms. Those three must agree on the number and order of
 * rows and columns. TemplateGeometryMeasure, which rescales the molecule as it scores it, decides
 * whether the result is kept. FreeDirection works apart from the fit, testing candidate directions
 * with CountRayObstacles.
 */
#include "geometry/layout/template_fitting.h"

#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/chem_codes.h"
#include "platform/errors.h"

namespace geometry::layout {

namespace {

using core::TSimpleMolecule;
using core::chem::inRing;
using core::chem::kAromaticFiveRing;
using core::chem::smallestRingBonds;

// Indexed by TemplateAngle, so the degrees must stand in the order of that enum. The cosines fall
// along the table as the angles grow.
const std::array<double, 9> kCosines = [] {
    const std::array<double, 9> degrees = {30, 45, 60, 75, 90, 105, 120, 150, 180};
    std::array<double, 9> out{};
    for (std::size_t i = 0; i < degrees.size(); ++i) out[i] = std::cos(degrees[i] * std::numbers::pi / 180.0);
    return out;
}();

double cosine(TemplateAngle angle) { return kCosines[angle]; }

constexpr int kMaxFitSteps = 128;
constexpr double kFitStepLimit = 1e-7;
// Coordinates are near one, so this shift is tiny against a bond yet still leaves usable digits in
// the difference of two doubles.
constexpr double kJacobianStep = 1e-7;
constexpr double kSmallSingularValue = 1e-6;
// In unit bonds: whatever stands farther than this from the atom does not count as an obstacle for
// FreeDirection.
constexpr double kRayLength = 10.0;

PlaneVector position(const TSimpleMolecule& mol, std::int32_t a) { return core::atomPosition(mol.atoms(), a); }

std::int32_t neighbourCount(const TSimpleMolecule& mol, std::int32_t a) { return mol.atoms().GetNB(a); }
std::int32_t neighbour(const TSimpleMolecule& mol, std::int32_t a, int k) { return mol.atoms().GetAC(a, k); }

// The other atom of bond bn, or its first atom when a is not on it.
std::int32_t farAtom(const TSimpleMolecule& mol, std::int32_t bn, std::int32_t a) {
    const auto& bonds = mol.bonds();
    const std::int32_t first = bonds.GetAtomNumber(bn, 1);
    return first == a ? bonds.GetAtomNumber(bn, 2) : first;
}

// The band of angles snap pulls an angle cosine to.
double snappedAngleTarget(double c) {
    // Cosines fall as angles grow, so the tests run from the narrowest band to the widest and
    // their order matters. An angle of 100 degrees has cosine -0.17, above cos 105 = -0.26, and
    // goes to 90 degrees; 140 degrees goes to 120.
    if (c > cosine(kCos45)) return cosine(kCos30);
    if (c > cosine(kCos75)) return cosine(kCos60);
    if (c > cosine(kCos105)) return cosine(kCos90);
    if (c > cosine(kCos150)) return cosine(kCos120);
    return cosine(kCos180);
}

// The length a bond is pulled to depends on its present length, so long bonds across a skeleton
// are not squeezed to one. The second limit is halfway between 1 and the square root of 3, about
// 1.366: a bond of 1.3 aims at 1, one of 1.5 at 1.732.
double bondLengthTarget(double d) {
    if (d < 0.75) return 0.5;
    if (d < (1.0 + std::numbers::sqrt3) / 2.0) return 1.0;
    if (d < 1.9) return std::numbers::sqrt3;
    if (d < 2.5) return 2.0;
    return 3.0;
}

}  // namespace

double TemplateAngleCosine(TemplateAngle angle) { return cosine(angle); }

double BondAngleCosine(std::int32_t centre, std::int32_t a, std::int32_t b, const TSimpleMolecule& mol) {
    const PlaneVector c = position(mol, centre);
    const PlaneVector u = position(mol, a) - c;
    const PlaneVector v = position(mol, b) - c;
    const double lengths = VectorLength(u) * VectorLength(v);
    // Where an atom stands on the centre there is no angle; 1.0 reads as an angle of zero and
    // avoids dividing by zero.
    return lengths > 0 ? Dot(u, v) / lengths : 1.0;
}

double RingAngleCosine(const TSimpleMolecule& mol, std::int32_t bn) {
    const int db = mol.bonds().GetCyclic(bn);
    const int size = smallestRingBonds(db);
    // Sizes 3, 4 and 5 give 60, 90 and 108 degrees by the formula below. A hexagon has 120 anyway,
    // and larger rings and chain bonds are given the same.
    if (size < 3 || size > 5) return cosine(kCos120);
    return std::cos((180.0 - 360.0 / size) * std::numbers::pi / 180.0);
}

double AngleDeviation(const TSimpleMolecule& mol, std::int32_t a, std::int32_t b1, bool snap, std::int32_t b2) {
    const auto atomCount = static_cast<std::int32_t>(mol.nAtoms());
    const auto bondCount = static_cast<std::int32_t>(mol.nBonds());
    if (a < 1 || a > atomCount || b1 < 1 || b1 > bondCount || b2 < 1 || b2 > bondCount || b1 == b2)
        throw platform::EInOutError("Illegal atom or bond indexes.");
    const std::int32_t e1 = farAtom(mol, b1, a);
    const std::int32_t e2 = farAtom(mol, b2, a);
    if (mol.BondLength(b1) < 0.00001 || mol.BondLength(b2) < 0.00001) return 0.0;
    const double c = BondAngleCosine(a, e1, e2, mol);
    // The ideal angle is a candidate in both modes; snap can only lower the deviation by offering
    // more targets.
    double best = std::fabs(c - cosine(kCos120));
    if (!snap) return best;
    auto consider = [&](double target) { best = std::min(best, std::fabs(c - target)); };
    const int count = neighbourCount(mol, a);
    const int db1 = mol.bonds().GetCyclic(b1);
    // The ring angle is offered at atoms of three or more neighbours only when both bonds carry
    // the same ring value, since an angle between a ring bond and a substituent is no interior
    // angle.
    const bool sameRing = db1 == mol.bonds().GetCyclic(b2) && inRing(db1) && db1 != kAromaticFiveRing;
    if (count == 2) {
        consider(cosine(kCos90));
        consider(inRing(db1) ? RingAngleCosine(mol, b1) : cosine(kCos180));
    } else if (count == 3) {
        if (sameRing) consider(RingAngleCosine(mol, b1));
    } else {
        // 120 degrees is missing from the list because best already starts from it.
        for (TemplateAngle t : {kCos30, kCos45, kCos60, kCos75, kCos90, kCos105, kCos150, kCos180}) consider(cosine(t));
        // The angle of neighbours spread evenly round the atom: five of them give 72 degrees,
        // cosine 0.309.
        if (count > 0) consider(std::cos(2.0 * std::numbers::pi / count));
        if (sameRing) consider(RingAngleCosine(mol, b1));
    }
    return best;
}

double TotalAngleDeviation(const TSimpleMolecule& mol, const core::TBondConnection& BK) {
    double total = 0.0;
    for (std::uint32_t a = 1; a <= mol.nAtoms() && a <= BK.MaxIndex(); ++a) {
        const int n = BK.GetNB(a);
        // Each pair is taken once, so three bonds at an atom add three terms and four add six; an
        // atom with a single bond adds nothing.
        for (int i = 1; i < n; ++i)
            for (int j = i + 1; j <= n; ++j)
                total += AngleDeviation(mol, static_cast<std::int32_t>(a), BK.GetBN(a, i), false, BK.GetBN(a, j));
    }
    return total;
}

double TemplateGeometryMeasure(TSimpleMolecule& mol) {
    core::TBondConnection BK;
    mol.DefineBondConnection(BK);
    // This changes the coordinates of mol, so a caller that wants the old scale back must save
    // them first. BK holds connections alone and stays valid through the rescaling.
    const double spread = mol.normalizeBondLength(1.0);
    return spread + TotalAngleDeviation(mol, BK);
}

double Dot(PlaneVector a, PlaneVector b) { return core::dot(a, b); }
double VectorLength(PlaneVector v) { return core::length(v); }
double PointDistance(PlaneVector a, PlaneVector b) { return core::length(a - b); }

double PointSegmentDistance(PlaneVector p, PlaneVector start, PlaneVector end) {
    const PlaneVector d = end - start;
    const double squared = Dot(d, d);
    if (squared == 0.0) return PointDistance(p, start);
    // The foot of the perpendicular as a fraction of the segment, held to its ends. For the
    // segment (0,0) to (2,0) and the point (3,1) it is 1.5, cut to 1, so the distance is measured
    // to (2,0) and is about 1.414.
    const double t = std::clamp(Dot(p - start, d) / squared, 0.0, 1.0);
    return PointDistance(p, start + d * t);
}

PlaneVector OutwardBisector(std::int32_t a, std::int32_t skip, const TSimpleMolecule& mol) {
    std::array<std::int32_t, 2> pair{};
    int found = 0;
    for (int k = 1; k <= neighbourCount(mol, a) && found < 2; ++k)
        if (k != skip) pair[found++] = neighbour(mol, a, k);
    assert(found == 2 && neighbourCount(mol, a) - (skip > 0 ? 1 : 0) == 2 && "two neighbours besides the skipped one");
    const PlaneVector centre = position(mol, a);
    PlaneVector sum;
    for (std::int32_t n : pair) {
        const PlaneVector d = position(mol, n) - centre;
        // Unit vectors give both neighbours equal weight whatever their bond lengths; one that
        // stands on the centre has no direction and is left out.
        if (VectorLength(d) >= 0.001) sum = sum + core::unit(d);
    }
    sum = sum * -1.0;
    // Two unit vectors at angle t add up to length 2 cos(t/2): 1 at 120 degrees, but below 0.05
    // beyond about 177 degrees, where the direction of the sum is no longer reliable.
    if (VectorLength(sum) > 0.05) return core::unit(sum);
    // The neighbours lie almost opposite: leave at right angles to them, on the side away from the
    // middle of the drawing, where a substituent has room.
    const PlaneVector along = core::unit(centre - position(mol, pair[0]));
    if (VectorLength(along) == 0.0) return {};
    PlaneVector side{-along.y, along.x};
    PlaneVector middle;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i) middle = middle + position(mol, i);
    middle = middle * (1.0 / mol.nAtoms());
    // Both sides are tried one unit out from the atom and the one farther from the mean of all
    // atoms is taken; on a tie the side first built stays.
    if (PointDistance(centre - side, middle) > PointDistance(centre + side, middle)) side = side * -1.0;
    return side;
}

PlaneVector BondContinuation(std::int32_t a, std::int32_t k, const TSimpleMolecule& mol) {
    assert(neighbourCount(mol, a) == 3);
    const PlaneVector d = position(mol, a) - position(mol, neighbour(mol, a, k));
    if (VectorLength(d) < 0.0001) return {};
    return core::unit(d);
}

std::int32_t CountRayObstacles(std::int32_t a, const TSimpleMolecule& mol, std::int32_t limit, bool stopAtFirst,
                               PlaneVector ray) {
    const PlaneVector origin = position(mol, a);
    const auto bondCount = static_cast<std::int32_t>(mol.nBonds());
    // The limit holds for bonds only; the atom loop further down looks at the whole molecule.
    const std::int32_t last = limit < 1 ? bondCount : std::min(limit, bondCount);
    std::int32_t count = 0;
    for (std::int32_t b = 1; b <= last; ++b) {
        const std::int32_t b1 = mol.bonds().GetAtomNumber(b, 1);
        const std::int32_t b2 = mol.bonds().GetAtomNumber(b, 2);
        // A bond at the atom meets the ray at its origin and would otherwise be reported as a
        // crossing.
        if (b1 == a || b2 == a) continue;
        const PlaneVector start = position(mol, b1);
        const PlaneVector along = position(mol, b2) - start;
        // Solves origin + t * ray = start + s * along by cross products. The denominator vanishes
        // for parallel lines, which have no single crossing point, so those bonds are passed over
        // before the division.
        const double denominator = core::cross(ray, along);
        if (std::fabs(denominator) <= 0.001) continue;
        const PlaneVector offset = start - origin;
        const double t = core::cross(offset, along) / denominator;
        const double s = core::cross(offset, ray) / denominator;
        // t runs along the ray and s along the bond, both as fractions, so the ray ends at its own
        // length and is not endless. The small margins absorb rounding.
        if (t >= -0.001 && t <= 1.001 && s >= 0.001 && s <= 1.001) {
            ++count;
            if (stopAtFirst) return count;
        }
    }
    const PlaneVector end = origin + ray;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i) {
        if (static_cast<std::int32_t>(i) == a) continue;
        if (PointSegmentDistance(position(mol, i), origin, end) < 0.05) {
            // Atoms are counted besides the bonds, so a crossed bond with an end this close to the
            // ray adds two. The total tells how cluttered the way is, not how many separate
            // objects block it.
            ++count;
            if (stopAtFirst) return count;
        }
    }
    return count;
}

PlaneVector FreeDirection(std::int32_t a, const TSimpleMolecule& mol) {
    // The candidates are unit vectors, so they are stretched here to the length over which the way
    // must be clear.
    auto unobstructed = [&](PlaneVector d) { return CountRayObstacles(a, mol, 0, true, d * kRayLength) == 0; };
    const int count = neighbourCount(mol, a);
    if (count == 2) {
        const PlaneVector d = OutwardBisector(a, 0, mol);
        if (VectorLength(d) == 0.0 || unobstructed(d)) return d;
        return {};
    }
    // Only atoms with two or three neighbours are given a direction.
    if (count != 3) return {};
    PlaneVector onlyFree;
    int free = 0;
    for (int k = 1; k <= 3; ++k) {
        const PlaneVector c = BondContinuation(a, k, mol);
        if (VectorLength(c) == 0.0 || !unobstructed(c)) continue;
        ++free;
        onlyFree = c;
    }
    if (free == 0) return {};
    // With three neighbours the continuation of each bond is tried first; a single clear one
    // settles the matter, and the angles are compared only when two or three are clear.
    if (free == 1) return onlyFree;
    // Between the two neighbours of the widest angle: skip the third one.
    double smallest = 1.0;
    int skip = 0;
    const std::array<std::array<int, 3>, 3> pairs = {{{1, 2, 3}, {1, 3, 2}, {2, 3, 1}}};
    for (const auto& [i, j, other] : pairs) {
        const double c = BondAngleCosine(a, neighbour(mol, a, i), neighbour(mol, a, j), mol);
        // The smallest cosine belongs to the widest angle. Starting from 1.0, skip stays 0 when no
        // pair lies below it, as when neighbours coincide with the atom, and then no direction is
        // returned.
        if (c < smallest) {
            smallest = c;
            skip = other;
        }
    }
    return skip == 0 ? PlaneVector{} : OutwardBisector(a, skip, mol);
}

AngleCosinePair NeighbourAngleCosines(std::int32_t a, std::int32_t b, const TSimpleMolecule& mol) {
    std::int32_t r = 0;
    if (b < 0) {
        if (-b <= static_cast<std::int32_t>(mol.nAtoms())) r = -b;
    } else if (b >= 1 && b <= static_cast<std::int32_t>(mol.nBonds())) {
        const std::int32_t first = mol.bonds().GetAtomNumber(b, 1);
        const std::int32_t second = mol.bonds().GetAtomNumber(b, 2);
        r = first == a ? second : second == a ? first : 0;
    }
    assert(r != 0 && "b is a bond of a, or -b an atom");
    const PlaneVector centre = position(mol, a);
    auto checkedDirection = [&](std::int32_t n) {
        const PlaneVector d = position(mol, n) - centre;
        // Checked before the division to unit length, so that no meaningless direction reaches the
        // constraints; the exception ends the fit in CleanTemplateGeometry.
        if (VectorLength(d) < 1e-10)
            throw TemplateFitRefused(platform::formatMessage("Too short interatomic distance between atoms %d and %d.",
                                                             {std::to_string(a), std::to_string(n)}));
        return core::unit(d);
    };
    const PlaneVector toR = checkedDirection(r);
    AngleCosinePair out;
    for (int k = 1; k <= neighbourCount(mol, a); ++k) {
        const std::int32_t n = neighbour(mol, a, k);
        if (n == r) continue;
        const double c = Dot(toR, checkedDirection(n));
        // Keeps the two largest in one pass. Equal cosines fill both places: neighbours at 120
        // degrees on either side give -0.5 and -0.5, the second through the else branch.
        if (c > out.largest) {
            out.secondLargest = out.largest;
            out.largest = c;
        } else if (c > out.secondLargest) {
            out.secondLargest = c;
        }
    }
    return out;
}

std::int32_t ConstraintValues(const TSimpleMolecule& mol, std::int32_t excluded, TVector& rows, bool snap, ConstraintKind kind) {
    rows.clear();
    // Both kinds push rows in the same order, which must stay so: the solver pairs residual i with
    // Jacobian row i, and the Jacobian subtracts two value lists row by row.
    auto add = [&](double value, double target) { rows.push_back(kind == kConstraintValues ? value : target - value); };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (static_cast<std::int32_t>(b) == excluded) continue;
        const double d = mol.BondLength(b);
        add(d, bondLengthTarget(d));
    }
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int count = neighbourCount(mol, a);
        if (count < 2) continue;
        for (int k = 1; k <= count; ++k) {
            const AngleCosinePair c = NeighbourAngleCosines(a, -neighbour(mol, a, k), mol);
            add(c.largest, snap ? snappedAngleTarget(c.largest) : cosine(kCos120));
            // The missing second cosine is -2, while a real one stays at or above -1 but for
            // rounding, so this test tells them apart. It is missing where the atom has just two
            // neighbours.
            if (c.secondLargest >= -1.001) add(c.secondLargest, snap ? snappedAngleTarget(c.secondLargest) : cosine(kCos120));
        }
    }
    return static_cast<std::int32_t>(rows.size());
}

void ConstraintSize(const TSimpleMolecule& mol, TMatrix& J, std::int32_t& columns, std::int32_t& rows) {
    // Two coordinates for each atom, less four for the two ends of the reference bond. A plain
    // six-ring has 8 columns, and 5 bond rows plus 12 angle rows make 17.
    columns = 2 * static_cast<std::int32_t>(mol.nAtoms()) - 4;
    rows = static_cast<std::int32_t>(mol.nBonds()) - 1;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int count = neighbourCount(mol, a);
        if (count == 0) throw TemplateFitRefused("Unconnected atoms are prohibited");
        // Must match what ConstraintValues pushes: with two neighbours each gives one cosine, with
        // three or more each gives two.
        if (count == 2) rows += 2;
        if (count >= 3) rows += 2 * count;
    }
    // The allocators take the highest index, not the size, hence the ones taken off.
    AllocMatrix(J, rows - 1, columns - 1);
}

void ConstraintJacobian(TSimpleMolecule& mol, TMatrix& J, std::int32_t fixed1, std::int32_t rows, std::int32_t columns,
                        std::int32_t excluded, std::int32_t fixed2) {
    for (auto& row : J) std::fill(row.begin(), row.end(), 0.0);
    TVector base;
    [[maybe_unused]] const std::int32_t valueRows = ConstraintValues(mol, excluded, base, false, kConstraintValues);
    assert(valueRows == rows && static_cast<std::int32_t>(J.size()) == rows && "J sized by ConstraintSize");
    TVector moved;
    std::int32_t column = 0;
    auto differentiate = [&](std::uint32_t a, bool alongX) {
        core::TAtomArray& atoms = mol.atoms();
        const double old = alongX ? atoms.GetXCoor(a) : atoms.GetYCoor(a);
        alongX ? atoms.SetXCoor(a, old + kJacobianStep) : atoms.SetYCoor(a, old + kJacobianStep);
        ConstraintValues(mol, excluded, moved, false, kConstraintValues);
        // The saved value is written back rather than the shift subtracted, so no rounding builds
        // up from column to column.
        alongX ? atoms.SetXCoor(a, old) : atoms.SetYCoor(a, old);
        assert(column < columns);
        for (std::int32_t i = 0; i < rows; ++i) J[i][column] = (moved[i] - base[i]) / kJacobianStep;
        ++column;
    };
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (static_cast<std::int32_t>(a) == fixed1 || static_cast<std::int32_t>(a) == fixed2) continue;
        // An atom's x column comes directly before its y column, and fixed atoms take none. With
        // atoms 1 and 2 fixed, atom 3 has columns 0 and 1, atom 4 has 2 and 3.
        // CleanTemplateGeometry reads the step back in this order.
        differentiate(a, true);
        differentiate(a, false);
    }
}

void CleanTemplateGeometry(TSimpleMolecule& mol) {
    if (mol.nBonds() == 0 || mol.nAtoms() < 3) return;
    mol.normalizeBondLength(1.0);
    // The bond nearest to unit length becomes the reference; among equals the lowest number wins.
    std::int32_t reference = 1;
    for (std::uint32_t b = 2; b <= mol.nBonds(); ++b)
        if (std::fabs(mol.BondLength(b) - 1.0) < std::fabs(mol.BondLength(reference) - 1.0))
            reference = static_cast<std::int32_t>(b);
    const double referenceLength = mol.BondLength(reference);
    // Written as a negation so that a length that is not a number also leaves here, before it can
    // spoil every coordinate in the scaling below.
    if (!(referenceLength > 0.0) || !std::isfinite(referenceLength)) return;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) core::placeAtom(mol.atoms(), a, position(mol, a) * (1.0 / referenceLength));
    // Holding both ends of one bond stops the drawing from drifting or turning as a whole, motions
    // that change no length or angle and that the constraints could not determine.
    const std::int32_t fixed1 = mol.bonds().GetAtomNumber(reference, 1);
    const std::int32_t fixed2 = mol.bonds().GetAtomNumber(reference, 2);

    // Copied before the first measure, because measuring rescales the molecule.
    const std::vector<PlaneVector> before = core::atomPositions(mol.atoms());
    const double measureBefore = TemplateGeometryMeasure(mol);
    try {
        TMatrix J, V;
        TVector S, residuals, step;
        for (int iteration = 0; iteration < kMaxFitSteps; ++iteration) {
            std::int32_t columns = 0, rows = 0;
            // Derivatives and targets belong to the present coordinates, so the whole problem is
            // built anew for each step.
            ConstraintSize(mol, J, columns, rows);
            ConstraintJacobian(mol, J, fixed1, rows, columns, reference, fixed2);
            AllocVector(S, columns - 1);
            AllocMatrix(V, columns - 1, columns - 1);
            // A failed decomposition leaves no usable factors: the last completed step stands.
            if (SingularValueDecompose(J, 0, rows - 1, columns - 1, S, V) != DecomposeStatus::Ok) break;
            // Directions the constraints hardly determine have tiny singular values; dividing by
            // them would throw atoms far away, so they are taken out of the solution.
            ZeroSmallSingularValues(S, 0, columns - 1, kSmallSingularValue);
            ConstraintValues(mol, reference, residuals, false, kConstraintResiduals);
            AllocVector(step, columns - 1);
            SolveBySingularValues(J, S, V, residuals, 0, rows - 1, columns - 1, step);
            double largest = 0.0;
            bool finite = true;
            for (double d : step) {
                // A separate flag is needed because std::max passes over a value that is not a
                // number, and largest alone would look small. Such a step is dropped before an
                // atom moves.
                finite = finite && std::isfinite(d);
                largest = std::max(largest, std::fabs(d));
            }
            if (!finite) break;
            std::int32_t column = 0;
            for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
                if (static_cast<std::int32_t>(a) == fixed1 || static_cast<std::int32_t>(a) == fixed2) continue;
                core::placeAtom(mol.atoms(), a, position(mol, a) + PlaneVector{step[column], step[column + 1]});
                column += 2;
            }
            // Tested after the step is applied, so the last small improvement is kept as well.
            if (largest < kFitStepLimit) break;
        }
    } catch (const TemplateFitRefused&) {
        // A drawing the fit cannot take (an atom without bonds, two atoms at one place): the step
        // that failed moved nothing, and the measure below decides what is kept.
    }
    const double measureAfter = TemplateGeometryMeasure(mol);
    // The negation also restores the old drawing when the new measure is not a number; an equal
    // measure keeps the fitted one.
    if (!(measureAfter <= measureBefore)) {
        core::placeAtoms(mol.atoms(), before);
    }
}

}  // namespace geometry::layout
