#pragma once
// One molecule to and from a JCAMP-CS block, as the file dialogs, the clipboard and the
// multi-structure files exchange it. The block is this unit's own dialect; what it does as the
// molecule's own JCAMP-CS routines do (labels, row fields, atom and bond rows, bond comments,
// raster, wedges from z) comes from core/jcamp_records.h and core/wedge_choice.h, and what it reads
// differently (every element code, symbols in any case, its bond letters) is its JcampDialect.
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "core/string_list.h"

namespace exchange {

// Text := the molecule as one block, "##TITLE=" to "##END=": version, the header list's lines (as
// ReadJcampCS leaves them) right after it, date and time (UTC), formula, the atom, bond, charge,
// radical, stereocentre and double-bond tables and the coordinate raster with its factor. Written from
// a copy: the molecule is never changed. Empty for a molecule without atoms, of more than 999 atoms
// or with a coordinate that is no number.
void WriteJcampCS(core::TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text);
// Replaces the molecule by the first block of Text, which must end with its "##END=" line. The header
// list, when given, receives every label of no table and none the writer writes itself, with the
// lines that follow it up to the next label. Raster numbers without a factor are brought to a
// drawing's size. Without "$$UP" or "$$DOWN" comments, the stereocentres take the configurations of
// their 3-D geometry. False, with the molecule untouched and its last error naming the line, for a
// text that ends before "##END=", from which no atom can be read or of more than 999 atoms; for an
// atom line without an element or with a mass the model cannot hold; for a bond of no known type,
// naming an atom the block lacks, joining an atom to itself or repeating another; for a charge
// beyond -7 to 8; and for a charge, radical, stereocentre, stereo pair or raster line naming an atom
// the block lacks (a stereo pair also two atoms no bond joins).
[[nodiscard]] bool ReadJcampCS(core::TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList);
// Removes "$$" and everything after it.
void CutJcampComment(std::string& Line);

}  // namespace exchange
