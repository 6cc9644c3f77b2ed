#pragma once
// Tools that judge and mend a 2-D layout: crossing bonds tested, parts of a molecule mirrored about
// a chain bond, wedges normalised, chains put on even arcs; and the atom equivalence classes by
// coordination spheres that the wedge normaliser, the crossing minimiser and the redraw templates
// share. Coordinates are the atoms' RX,
// RY; routines that walk the molecule need its connection table current (DefineConn).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/crossings.h"
#include "core/molecule.h"

namespace geometry {

// ---- equivalence classes ----

// Equivalence classes of the atoms of mol as it stands: classes 1, 2, ... in the order of each class's
// first atom; two atoms share a class when their sphere codes agree at every distance. With
// skeleton, every atom counts as a carbon and every bond as single. classes is resized to the atom
// count. sphereLists, when given, receives each atom's sphere codes (entry a - 1 for atom a).
void CalculateEquivalenceClasses(const core::TSimpleMolecule& mol, core::TLongListar& classes, bool skeleton,
                                 std::vector<std::vector<std::int32_t>>* sphereLists = nullptr);

class SphereCodes;
// Whether two atoms of mol as it stands are equivalent as CalculateEquivalenceClasses classes them,
// each atom's sphere codes worked out when first asked for: a caller that compares a few atoms does
// not pay for all of them.
class AtomEquivalence {
public:
    AtomEquivalence(const core::TSimpleMolecule& mol, bool skeleton);
    ~AtomEquivalence();
    bool operator()(std::uint32_t a, std::uint32_t b);

private:
    std::unique_ptr<SphereCodes> codes_;
};

// The same behind an interface, for callers that take the classes from elsewhere in tests.
class LayoutHelpers {
public:
    virtual ~LayoutHelpers() = default;
    virtual void CalculateEquivalenceClasses(const core::TSimpleMolecule& mol, core::TLongListar& classes,
                                             bool skeleton) const = 0;
};

// The implementation of this folder; lives for the whole run.
const LayoutHelpers& defaultLayoutHelpers();

// ---- crossings ----

// The segment test and the crossing count live beside the molecule, whose quality index counts them.
using core::BondPointOffset;
using core::CountCrossings;
using core::SegmentsCross;

// Whether two bonds cross within tolerance; bonds whose extents lie apart never do.
bool BondsCross(const core::TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2, double tolerance);

// ---- arcs ----

// The places of steps - 1 atoms between p and q on the arc on which all steps bonds of the chain are
// of length bond, bulging to the side towards points to; empty when the chain cannot span the distance.
std::vector<core::PlaneVector> EvenArc(core::PlaneVector p, core::PlaneVector q, int steps, double bond,
                                       core::PlaneVector towards);

// ---- flips ----

// Mirrors across the bond's line everything reached from its second atom without passing the first.
void FlipAboutBond(core::TSimpleMolecule& mol, std::uint32_t bond);
// The atoms a flip about the bond mirrors (empty for none): they depend on the bonds alone, so a
// search that flips the same bonds again and again finds them once.
std::vector<std::uint32_t> FlipSide(const core::TSimpleMolecule& mol, std::uint32_t bond);
// FlipAboutBond with the side FlipSide gave: in the molecule, or in positions held apart from it
// (points[a] for atom a).
void FlipAcross(core::TSimpleMolecule& mol, std::uint32_t bond, std::span<const std::uint32_t> side);
void FlipAcross(std::span<core::PlaneVector> points, const core::TSimpleMolecule& mol, std::uint32_t bond,
                std::span<const std::uint32_t> side);

// ---- wedges ----

// Moves wedges onto bonds to hydrogen or chain bonds, clears wedges at atoms that are no stereocentre
// and either bonds at double bonds that are not stereogenic. Each step is kept only when the
// InChIKey stays the same; without the InChI library the wedges stay as drawn. True when something
// changed.
bool NormalizeWedgeBonds(core::TSimpleMolecule& mol);

}  // namespace geometry
