#pragma once
// One molecule to and from a JCAMP-CS block, as the file dialogs and the multi-structure files
// exchange it. The block is read and written by the molecule model's JCAMP-CS routines.
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "core/string_list.h"

namespace exchange {

// Text := the molecule as one block, "##TITLE=" to "##END=", with the header list's lines (labels
// of no table, "##LABEL= value", as ReadJcampCS leaves them) written after "##JCAMP-CS=". Written
// from a copy: the molecule is never changed. Empty for a molecule without atoms.
void WriteJcampCS(core::TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery,
                  std::string& Text);
// Replaces the molecule by the first block of Text; "##END=" may be missing. The header list, when
// given, receives every label of no table but those the writer writes itself (title, version, date,
// time, owner, data type, formula, raster size), as "##LABEL= value" lines. False, with the molecule untouched, for a
// text from which no atom can be read, or whose bonds repeat one another or join an atom to itself.
bool ReadJcampCS(core::TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList);
// Removes "$$" and everything after it.
void CutJcampComment(std::string& Line);

}  // namespace exchange
