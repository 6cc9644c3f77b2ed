#pragma once
// The layout operations of the molecule that the editing operations call, in one place: ring paths
// between two atoms, mirroring across an axis, turning fragments, exchanging substituents, putting
// hetero atoms right and down, and the redraw of listed atoms.
#include <cstdint>
#include <vector>

#include "core/int_lists.h"
#include "core/molecule.h"
#include "core/redraw_modes.h"
#include "core/virt_array.h"

namespace editor::layout {

// One bond list per separate path from an1 to an2, each with the bonds that hang on it; empty when
// the atoms are not connected.
std::vector<core::TInt32List> pathsBetweenAtoms(core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2);
// Mirrors the atoms of the listed bonds across the line through an1 and an2 and exchanges up and
// down wedges among those bonds.
void flipAcrossAxis(core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2, const core::TInt32List& bonds);
// Turns atoms[1..count] about (xc, yc) by the angle from the direction towards (xo, yo) to the
// direction towards (xn, yn).
void turnFragment(core::TSimpleMolecule& mol, std::uint16_t count, double xc, double yc, double xo, double yo, double xn,
                  double yn, const core::TListar& atoms);
// Mirrors atoms[1..count] left-right and up-down when that brings more hetero atoms right of and
// below their centre; wedges follow.
void heteroRightDown(core::TSimpleMolecule& mol, const core::TListar& atoms, int count);
// Exchanges the two groups attached through the bonds to their common atom: 0 done, another value
// when the bonds share no atom.
int exchangeGroups(core::TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2);
// New 2-D coordinates for the listed atoms and bonds around atom and bond, as mode says (a fragment
// in place, a group from its anchor); shiftApart moves coinciding atoms apart.
void redraw(core::TSimpleMolecule& mol, const core::TListar& atoms, const core::TListar& bonds, int atomCount, int bondCount,
            std::uint16_t atom, std::uint16_t bond, core::RedrawMode mode, bool shiftApart);

}  // namespace editor::layout
