#pragma once
// Bond crossings of a drawing: the segment test, and the count that the molecule's quality index and
// the layouts' flip searches minimise.
#include <cstdint>
#include <memory_resource>
#include <span>
#include <vector>

#include "core/plane_vector.h"

namespace core {

class TSimpleMolecule;

// The signed horizontal offset from P to the line through A and B, measured at P's height; 1e9 (no
// answer) for a horizontal bond or a P beyond the bond's height range widened by a tenth of its length.
double BondPointOffset(double xA, double yA, double xB, double yB, double xP, double yP);
// Whether segments P1-P2 and P3-P4 cross, or an end of one lies within tolerance, along x, of the
// other or of its line up to a tenth of its length beyond its ends.
bool SegmentsCross(double tolerance, double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
// SegmentsCross, except that segments whose extents lie apart by more than tolerance never cross
// (SegmentsCross takes an end near the other's line beyond its end for a crossing); answered at once
// for them. Every crossing count judges by this one.
bool segmentsCrossAt(PlaneVector p1, PlaneVector p2, PlaneVector p3, PlaneVector p4, double tolerance);
// The count of CountCrossings, ended once it reaches limit (a trial drawing that reaches the best
// count so far cannot beat it).
std::int32_t countCrossingsUpTo(const TSimpleMolecule& mol, double closeness, std::int32_t limit);
// countCrossingsUpTo of one molecule's bonds at positions held apart from the molecule (position[a]
// for atom a, position[0] unused), for a search that counts many trial drawings: the bond ends are
// read once, and the work lists kept from count to count. The faults the last count found are tried
// first: a trial drawing that keeps as many as the limit (most, in a search) is answered without a
// count of its own. Counts exactly as countCrossingsUpTo.
class CrossingCounter {
public:
    CrossingCounter() = default;
    // memory: where the work lists are kept (a count made once keeps them on the stack).
    explicit CrossingCounter(const TSimpleMolecule& mol, std::pmr::memory_resource* memory = std::pmr::get_default_resource());
    // The bonds of mol from now on.
    void load(const TSimpleMolecule& mol);
    std::int32_t upTo(std::span<const PlaneVector> position, double closeness, std::int32_t limit);
    // The part of upTo's count (without a limit) that the atoms marked in moved take part in (moved[a]
    // for atom a; atoms past its end are not marked): the pairs of crossing bonds of which one ends at
    // a marked atom, and (closeness > 0) the crowded pairs of atoms of which one is marked. Where only
    // marked atoms move, upTo's count changes by as much as this part: a search that moves a few atoms
    // judges the move without counting the pairs it cannot change.
    std::int32_t faultsOfMoved(std::span<const PlaneVector> position, const std::vector<bool>& moved, double closeness) const;
    // The crossings of faultsOfMoved with atom alone marked (crowded atoms are not counted).
    std::int32_t crossingsAt(std::span<const PlaneVector> position, std::uint32_t atom, double closeness) const;

private:
    struct Ends {
        std::uint32_t first, second;
    };
    // A bond with both ends at finite positions, as the last count found it.
    struct Span {
        std::uint32_t place, first, second;  // place: in ends_, so in bond order
        double low, high;                    // along the swept axis
        double acrossLow, acrossHigh;        // along the other
    };
    // A pair the last count found at fault: two bonds (places in ends_) that cross, or two atoms too
    // near. A trial drawing mostly keeps the faults of the one it was made from.
    struct Fault {
        std::uint32_t first, second;
        bool atoms;
    };
    struct Placed {
        PlaneVector at;
        std::uint32_t atom;
    };
    std::int32_t faultsStillStanding(std::span<const PlaneVector> position, double closeness, std::int32_t limit) const;
    void placeBonds(std::span<const PlaneVector> position);
    std::int32_t countNearAtoms(std::span<const PlaneVector> position, double reach, std::int32_t limit);
    template <typename Marked>
    std::int32_t crossingsOfMarked(std::span<const PlaneVector> position, Marked marked, double closeness) const;

    std::uint32_t bondCount_ = 0;  // all the molecule's bonds
    std::pmr::vector<Ends> ends_;  // the bonds whose ends name atoms, in bond order
    // The bonds and atoms the last count judged, in the order it swept them: a trial drawing mostly
    // keeps that order, and is put in order by a few exchanges instead of a sort.
    std::pmr::vector<Span> spans_;  // in bond order where few, else by low end along the axis
    bool sweptAlongY_ = false;
    std::pmr::vector<Placed> byX_;  // the atoms with finite positions, by x
    std::pmr::vector<Fault> faults_;
};
// CrossingCounter::faultsOfMoved of mol's bonds, counted once (position[a] for atom a).
std::int32_t countFaultsOfMoved(const TSimpleMolecule& mol, std::span<const PlaneVector> position, const std::vector<bool>& moved,
                                double closeness);
// The pairs of atoms nearer than reach (as countNearPairs counts them) of which one is marked in
// moved (moved[a] for atom a, position[a] its place, position[0] unused).
std::int32_t countNearPairsOfMoved(std::span<const PlaneVector> position, const std::vector<bool>& moved, double reach);
// Pairs of bonds without a common atom that cross, plus (closeness > 0) pairs of atoms closer than
// 2 x closeness; 0 for fewer than two bonds. stopAtFirst returns at the first hit. Bonds and atoms
// whose coordinates are not finite numbers are passed over: the rest is counted.
std::int32_t CountCrossings(const TSimpleMolecule& mol, bool stopAtFirst, double closeness);

}  // namespace core
