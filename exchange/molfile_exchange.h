#pragma once
// One molecule to and from the text of an MDL molfile, as the file dialogs, the clipboard and the
// multi-structure files exchange it: V2000 written, V2000 and V3000 read. The record itself is read
// and written by the molecule model's molfile routines; these add what the exchange needs around
// them (a header list that keeps a record's SD data items, query atoms simplified for programs that
// know none, a failed read that leaves the molecule as it was), and the small text routines that
// the other structure file formats share.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/molecule.h"
#include "core/string_list.h"

namespace exchange {

// The text's first line, ended by CR LF, a lone CR or a lone LF, is moved into Line. True only when
// Text was already empty (Line is then empty), so a reader notices the end one call after it took
// the last line.
bool TakeFirstLine(std::string& Text, std::string& Line);
void AppendLine(std::string& Text, std::string_view S);  // S and CR LF
void AppendText(std::string& Text, std::string_view S);

// A counts field of three columns: blanks around a whole number from 0 to 999; blank reads as 0.
bool ParseCountField(std::string_view Field, std::uint16_t& Value);
// A line of more than 20 characters whose first seven 3-column fields all hold whole numbers.
bool IsCountsLine(std::string_view Line);

// The header list, when given, carries a record's surroundings from a read to a write: entry 0 the
// name line, entry 1 the comment line, entry 2 the program line, and from entry 3 on the lines that
// follow "M  END" up to and including the record's "$$$$" (its SD data items).

// Text := the molecule as a V2000 molfile ending with "M  END", followed by the header list's SD
// data items (never by "$$$$", which belongs to whoever places the record in a file). Name and
// comment lines come from the header list. SimplifyQuery writes query atoms (M, X, A, Q) as carbon
// and coordination bonds as single bonds. The molecule is written from a copy and is never changed.
// Text is empty when the molecule cannot be written (more than 999 atoms or bonds, a value wider
// than its field); the molecule's last error then says why.
void WriteMolfileV2000(core::TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery, std::string& Text);

// Text := the molecule as a V3000 molfile through "M  END", for records that a V2000 counts line
// cannot hold (more than 999 atoms or bonds). It carries what the V3000 reader reads: elements and
// atom lists, coordinates, charges, radicals, valences, isotopes, bond types and wedges; groups are
// written expanded. Name and comment lines as for WriteMolfileV2000. The molecule is never changed;
// Text is empty for a molecule without atoms.
void WriteMolfileV3000(const core::TSimpleMolecule& Molecule, core::TStringList* HeaderList, bool SimplifyQuery,
                       std::string& Text);

// Replaces the molecule by the first record of Text (V2000 or V3000; the counts line may stand on any
// of the first four lines, and a missing "M  END" ends the record at its last block). True when the
// molecule was replaced; a message that did not stop the read (an unknown atom symbol) stays in its
// last error. False leaves the molecule as it was, with the reason in its last error.
[[nodiscard]] bool ReadMolfile(core::TSimpleMolecule& Molecule, std::string_view Text, core::TStringList* HeaderList);

}  // namespace exchange
