#pragma once
// A drawing whose atoms crowd where its rings meet (the two oxygens of a metal salen, rings of a
// chelate drawn on one another) relaxed as a whole: every distance of the drawing is kept as far as
// it can be while bonds keep their length, the bonds at a metal spread evenly around it and atoms
// closer than a bond move apart.
#include <cstddef>
#include <optional>

#include "core/molecule.h"
#include "core/plane_vector.h"

namespace geometry::layout {

// F's two nearest atoms and their distance in mean bonds (no atoms and 0 without bonds). meanBond,
// when given, is F's AverageBondLength as it stands (the caller has it).
struct NearestPair {
    double distance = 0;
    std::uint32_t first = 0, second = 0;
};
NearestPair NearestAtoms(const core::TSimpleMolecule& F, std::optional<double> meanBond = std::nullopt);

// Whether two atoms lie in one ring system (joined by ring bonds; ring values current).
bool InOneRingSystem(const core::TSimpleMolecule& F, std::uint32_t a, std::uint32_t b);

// Relaxes F's coordinates (false, F untouched, when it is too large to weigh every pair of its
// atoms, or a coordinate is not a finite number). The connection table must be current; the caller
// judges the result. meanBond, when given, is F's AverageBondLength as it stands.
bool RelaxCrowdedDrawing(core::TSimpleMolecule& F, std::optional<double> meanBond = std::nullopt);

// The relaxation's inner step: one atom's springs summed over a row of partners, each given by its
// x and y, the spring's weight and its pull (weight times length); count is even. sums: where the
// springs put the atom, weighted and summed. False, sums untouched, where a partner may lie on the
// atom's spot or a sum is no number. The relaxation takes the widest way the processor has (a way it
// lacks is taken two at a time); every way adds in the same order, so that a drawing does not depend
// on the machine, which a test holds.
struct SpringRow {
    const double *xs, *ys, *weight, *pull;
    std::size_t count;
};
enum class SpringSumsWidth { Two, Four };
bool springSumsWidthAvailable(SpringSumsWidth width);
bool springSumsApart(const SpringRow& row, core::PlaneVector here, core::PlaneVector& sums, SpringSumsWidth width);

}  // namespace geometry::layout
