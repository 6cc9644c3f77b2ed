#pragma once
// A metal complex drawn as its ligands radiating from the metal: each ligand (a part of the fragment
// that the metal's removal cuts off, a chelate with the metal in its rings) is laid out on its own,
// and the drawings are turned (and mirrored, and moved out where nothing nearer is clear) about the
// metal one after another, the largest first, each to where it crosses and crowds nothing placed
// before it; then each is placed again among all the others while that clears the drawing.
#include <functional>
#include <utility>
#include <vector>

#include "geometry/edited_molecule.h"

namespace geometry::layout {

// The metal atom of F with the most neighbours, when it has 3 or more and its removal leaves F in
// 2 or more parts; 0 otherwise. The connection table must be current.
std::uint32_t RadialMetalCentre(const core::TSimpleMolecule& F);

// Lays F out around its radial metal centre (false, F untouched, when it has none). layoutLigand
// lays out one ligand with the metal, a molecule of its own whose atoms keep their records (the
// spare field iDummy included, by which each is found again in F), its connections and rings not yet
// perceived. Coordinates of F change alone.
bool LayOutAroundMetal(TEditedMolecule& F, const std::function<void(TEditedMolecule&)>& layoutLigand);

// A metal all of whose chelate rings are one ligand's and pass through it (EDTA's six donors at one
// metal): the atoms of those rings and their places at mean bond 1, the metal in the middle, its
// donors evenly round it in the order of a walk of the ligand, each ring's chain on an arc of even
// bonds between its donors. A ring between donors that do not follow one another round the metal
// runs inside the donors between them, which stand farther out: no flat drawing gives every such
// ring a place of its own. Empty when F has no such metal. F's ring values must be current.
std::vector<std::pair<std::uint32_t, core::PlaneVector>> ChelateWheel(const core::TSimpleMolecule& F);

}  // namespace geometry::layout
