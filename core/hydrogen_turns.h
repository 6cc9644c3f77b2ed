#pragma once
// Groups that carry hydrogens drawn as atoms, turned about the atom they hang on where their
// hydrogens stand inside a ring, cross a bond or crowd an atom: the hydrogens' even shares leave the
// groups of a crowded ring system (the angular methyls of a steroid) crossing one another.
#include <cstdint>
#include <vector>

#include "core/molecule.h"

namespace core {

// drawing: the hydrogens placed round their atoms; hydrogens: those that were placed (atom numbers in
// drawing), which must be terminal. A turn rotates a branch of no ring (a methyl, a hydroxyl, a
// hydrogen, a short chain) about the atom it hangs on, or the hydrogens of an atom about that atom,
// within the gap between the atom's other bonds; a branch may also be mirrored in its bond, or trade
// places with a hydrogen at the same atom, a fan of hydrogens may close up, and a hydrogen's bond
// may be drawn shorter. A turn is taken where the atoms inside rings, then the crossings and
// overlapping atoms, then the atoms closer than half a bond get fewer. Last, a hydrogen still across
// a bond, on an atom or inside a ring goes alone to the clearest of every direction round its atom,
// down to half a bond long, a little less where the rings enclose its atom (a double bond's end keeps
// its hydrogen on its side). Wedges are not touched: the layouts set them anew for the centres they
// keep.
void turnCrowdedGroups(TSimpleMolecule& drawing, const std::vector<std::uint32_t>& hydrogens, double bondLength);

}  // namespace core
