#pragma once
// Plane geometry of ring-skeleton templates: how well a skeleton is drawn (bond lengths and angles),
// the free direction along which a substituent can leave a skeleton atom, and the least-squares
// clean-up that pulls a skeleton towards unit bonds and 120-degree angles.
//
// Coordinates are expected near unit bond length (callers normalise first). Routines read the
// neighbour lists of the atoms (DefineConn must be current) and work on the molecule in place.
#include <cstdint>

#include "core/molecule.h"
#include "core/plane_vector.h"
#include "geometry/numerics.h"
#include "platform/errors.h"

namespace geometry::layout {

using core::PlaneVector;

// The drawing is one the fit cannot take: an atom without bonds, or a bond whose atoms stand at one
// place. The clean-up keeps the drawing it had.
struct TemplateFitRefused : platform::EAlgorithmError {
    using EAlgorithmError::EAlgorithmError;
};

// The cosines of 30, 45, 60, 75, 90, 105, 120, 150 and 180 degrees; 120 degrees is the ideal angle.
enum TemplateAngle { kCos30, kCos45, kCos60, kCos75, kCos90, kCos105, kCos120, kCos150, kCos180 };
double TemplateAngleCosine(TemplateAngle angle);

// The cosine of the angle a-centre-b.
double BondAngleCosine(std::int32_t centre, std::int32_t a, std::int32_t b, const core::TSimpleMolecule& mol);
// The ideal interior-angle cosine of the ring of bond bn, from its ring value DB.
double RingAngleCosine(const core::TSimpleMolecule& mol, std::int32_t bn);

// |cos(e1-a-e2) - cos 120| for the far atoms e1, e2 of bonds b1 and b2 at atom a (0 when a bond is
// shorter than 0.00001); with snap, the distance to the nearest of the angles the atom's
// surroundings allow. EInOutError "Illegal atom or bond indexes." for numbers out of range or b1 = b2.
double AngleDeviation(const core::TSimpleMolecule& mol, std::int32_t a, std::int32_t b1, bool snap, std::int32_t b2);
// The sum of AngleDeviation over every pair of bonds at every atom (BK current for the molecule).
double TotalAngleDeviation(const core::TSimpleMolecule& mol, const core::TBondConnection& BK);
// Normalises to unit bond length and returns the spread of the bond lengths plus TotalAngleDeviation:
// smaller is better.
double TemplateGeometryMeasure(core::TSimpleMolecule& mol);

double Dot(PlaneVector a, PlaneVector b);
double VectorLength(PlaneVector v);
double PointDistance(PlaneVector a, PlaneVector b);
double PointSegmentDistance(PlaneVector p, PlaneVector start, PlaneVector end);

// The unit vector pointing away from the two neighbours of a other than the one at position skip
// (1-based; 0 skips none); (0, 0) when it is not defined. a has exactly two such neighbours.
PlaneVector OutwardBisector(std::int32_t a, std::int32_t skip, const core::TSimpleMolecule& mol);
// The unit vector from the neighbour at position k (1-based) to a: the straight continuation of that
// bond. a has three neighbours; (0, 0) for coinciding atoms.
PlaneVector BondContinuation(std::int32_t a, std::int32_t k, const core::TSimpleMolecule& mol);
// Bonds (among the first limit; all when limit < 1) not touching a that the ray a -> a + ray crosses,
// plus atoms within 0.05 of the ray; with stopAtFirst the count ends at the first hit.
std::int32_t CountRayObstacles(std::int32_t a, const core::TSimpleMolecule& mol, std::int32_t limit, bool stopAtFirst,
                               PlaneVector ray);
// The direction along which a substituent can leave atom a unobstructed; (0, 0) when there is none.
PlaneVector FreeDirection(std::int32_t a, const core::TSimpleMolecule& mol);

// Of the cosines of the angles between the bond b at a (or, for b < 0, the direction to atom -b) and
// every other neighbour of a: the largest and the second largest (both -2 when missing). b is a bond
// of a, or -b a neighbour of a. TemplateFitRefused "Too short interatomic distance between atoms %d
// and %d." when a neighbour stands on a.
struct AngleCosinePair {
    double largest = -2.0, secondLargest = -2.0;
};
AngleCosinePair NeighbourAngleCosines(std::int32_t a, std::int32_t b, const core::TSimpleMolecule& mol);

// The fit's constraints, one row per bond other than excluded (its length) and one or two per
// neighbour of every branched atom (angle cosines); kind 1 gives the values, kind 2 target minus
// value. Returns the row count.
enum ConstraintKind { kConstraintValues = 1, kConstraintResiduals = 2 };
std::int32_t ConstraintValues(const core::TSimpleMolecule& mol, std::int32_t excluded, TVector& rows, bool snap,
                              ConstraintKind kind);
// Columns (2 per atom less the two fixed ones) and rows of the problem; allocates J.
// TemplateFitRefused "Unconnected atoms are prohibited" for an atom without neighbours.
void ConstraintSize(const core::TSimpleMolecule& mol, TMatrix& J, std::int32_t& columns, std::int32_t& rows);
// The Jacobian of ConstraintValues by forward differences over every atom but fixed1 and fixed2.
void ConstraintJacobian(core::TSimpleMolecule& mol, TMatrix& J, std::int32_t fixed1, std::int32_t rows, std::int32_t columns,
                        std::int32_t excluded, std::int32_t fixed2);
// Pulls the drawing towards unit bonds and 120-degree angles (Gauss-Newton through the singular value
// decomposition, at most 128 steps); the drawing is kept only when TemplateGeometryMeasure did not grow.
void CleanTemplateGeometry(core::TSimpleMolecule& mol);

}  // namespace geometry::layout
