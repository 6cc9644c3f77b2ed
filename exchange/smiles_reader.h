#pragma once
// SMILES as chemists type or paste it: atoms of the organic subset and in square brackets (isotope,
// chirality, hydrogen count, charge, atom class), bonds "-", "=", "#", "/" and "\", branches, ring
// closures (digits and "%nn") and dot-separated parts. Aromatic atoms are given a Kekule structure.
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "core/rule_layout_work.h"

namespace exchange {

// Replaces Molecule by the structure the text describes, with hydrogens, charges, isotopes, Kekule
// bonds, either bonds at double bonds of unknown geometry and, for the stereocentres and double bonds
// the text marks, wedges and drawn geometry that give them. The text ends at its first blank, TAB or
// line break; the rest is not read. Redraw lays the structure out even without stereo marks.
// Where the aromatic atoms as written have no Kekule structure, the fewest take one hydrogen more and
// GetLastError says which ("line 1: atom N takes ..."); otherwise GetLastError is empty after a read.
// True when the text was read. False, with Molecule untouched and the reason in Problem (when given),
// for a text that is not SMILES of this subset: an unknown character, an unbalanced "(" or ")", a
// ring label left open or closed onto a bonded atom, a "%" without two digits, more than 15 bonds at
// one atom. An atom token that cannot be read (an unknown symbol, an unclosed "[", a charge, isotope
// or hydrogen count that the atom record cannot hold) raises platform::EConvertError, Molecule
// untouched as well.
[[nodiscard]] bool ReadSmiles(std::string_view Text, core::TSimpleMolecule& Molecule, bool Redraw,
                              std::string* Problem = nullptr);
// The same with the layouts in the work lists that rules lends, for a caller that reads many texts
// (core/rule_layout_work.h); the structure and its drawing are the same.
[[nodiscard]] bool ReadSmiles(std::string_view Text, core::TSimpleMolecule& Molecule, bool Redraw, core::RuleLayoutWork& rules,
                              std::string* Problem = nullptr);

}  // namespace exchange
