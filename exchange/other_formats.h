#pragma once
// The built-in structure file types beside molfiles and JCAMP-CS: HIN (HyperCube's molecule text),
// SMD (Standard Molecular Data) and the query-structure file, which is the molecule's special stream
// kept byte for byte. Writers work on a copy of the molecule; readers replace it only when the
// whole text was read.
#include <string>
#include <string_view>

#include "core/molecule.h"

namespace exchange {

// Text := the molecule as HIN, groups expanded; empty for a molecule without atoms. A wedge is
// written with its letter at the atom where it starts and as a single bond at its other end.
void WriteHin(core::TSimpleMolecule& Molecule, bool SimplifyQuery, std::string& Text);
// True when the text, through its "end" line, was read and held an atom. False, the molecule
// untouched, for an element symbol that the table does not hold exactly, an unknown bond letter, a
// bond to an atom that no record defines, a field that is not a number, or a text without an end line.
[[nodiscard]] bool ReadHin(core::TSimpleMolecule& Molecule, std::string_view Text);

// Text := the molecule as SMD, groups expanded; empty for a molecule without atoms or one whose
// numbers do not fit their fields.
void WriteSmd(core::TSimpleMolecule& Molecule, bool SimplifyQuery, std::string& Text);
// True when the whole text was read. False, the molecule untouched, for a missing section, counts
// line, atom, bond or coordinate line, an unknown symbol, a bond to an atom outside the counts, a
// bond type outside 1-11, or a coordinate exponent that is not a whole number from 0 to 15.
[[nodiscard]] bool ReadSmd(core::TSimpleMolecule& Molecule, std::string_view Text);

// Text := the bytes of the molecule's special stream.
void WriteQueryStructure(core::TSimpleMolecule& Molecule, std::string& Text);
// True when the stream was read; the molecule is untouched otherwise.
[[nodiscard]] bool ReadQueryStructure(core::TSimpleMolecule& Molecule, std::string_view Text);

}  // namespace exchange
