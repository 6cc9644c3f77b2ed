#pragma once
// Which side of a double bond's line each other neighbour of its ends stands on. Every reader takes a
// double bond's configuration from those sides (the InChI library from the order of two neighbours
// on one side): a step that moves atoms after the layout keeps each neighbour clearly on its side.
#include <cstdint>
#include <span>
#include <vector>

#include "core/molecule.h"
#include "core/plane_vector.h"

namespace core {

// Whether arm, a bond from a double bond's end, lies clearly on side's sign of the bond's line (axis,
// from that end): the InChI library reads a neighbour within a degree or two of the line as on it,
// and the double bond's configuration as open.
bool clearlyOnSide(PlaneVector axis, PlaneVector arm, double side);

class DoubleBondSides {
public:
    // The sides of the double bonds at the given atoms that the other neighbours of their ends stand
    // clearly on, as mol is drawn now, and the neighbours that stand on a bond's line.
    DoubleBondSides(const TSimpleMolecule& mol, std::span<const std::uint32_t> atoms);
    // ... of every double bond of mol.
    explicit DoubleBondSides(const TSimpleMolecule& mol);
    // Whether each of those neighbours still stands clearly on its side in mol, and none that stood on
    // a line has gone to the side of its end's other neighbour.
    [[nodiscard]] bool kept(const TSimpleMolecule& mol) const;

private:
    DoubleBondSides(const TSimpleMolecule& mol, std::span<const std::uint32_t> atoms, bool every);
    struct Side {
        std::uint32_t end, other, neighbour;
        double sign;  // 0: on the bond's line
    };
    std::vector<Side> sides_;
};

}  // namespace core
