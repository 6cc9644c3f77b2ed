#pragma once
// One molecule to and from a JCAMP-CS block, as the file dialogs and the multi-structure files
// exchange it. The block is read and written by the molecule model's JCAMP-CS routines.
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "core/string_list.h"

namespace exchange {

// Text := the molecule as one block, "##TITLE=" to "##END=": version, the header list's lines (as
// ReadJcampCS leaves them) right after it, date and time (UTC), formula, the atom, bond, charge,
// radical, stereocentre and double-bond tables and the coordinate raster with its factor. Written from
// a copy: the molecule is never changed. Empty for a molecule without atoms or of more than 999 atoms.
void WriteJcampCS(core::TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text);
// Replaces the molecule by the first block of Text; "##END=" may be missing. The header list, when
// given, receives every label of no table and none the writer writes itself, with the lines that
// follow it up to the next label. Raster numbers without a factor are brought to a drawing's size.
// False, with the molecule untouched and its last error naming the line, for a text from which no
// atom can be read, of more than 999 atoms, or whose bonds name atoms it lacks, repeat one another or
// join an atom to itself.
bool ReadJcampCS(core::TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList);
// Removes "$$" and everything after it.
void CutJcampComment(std::string& Line);

}  // namespace exchange
