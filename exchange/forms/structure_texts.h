#pragma once
// The structure texts the display control exchanges through the clipboard and the parse dialog, in
// one place: molfile text written and read, and a typed or pasted text (InChI or SMILES) read.
#include <string>
#include <string_view>

#include "core/molecule.h"

namespace exchange::forms {

// The molecule as molfile V2000 text, CR LF line ends, through "M  END" (V3000 for a molecule of
// more than 999 atoms or bonds); EInOutError when the molecule cannot be written as a molfile.
std::string molfileTextOf(const core::TSimpleMolecule& molecule);
// Reads the first record of a molfile text into molecule; true when a structure was read. A text
// that is not read leaves molecule as it was.
[[nodiscard]] bool readMolfileText(std::string_view text, core::TSimpleMolecule& molecule);
// The structure of a typed or pasted text: a standard InChI when the library takes it, else SMILES.
// True when it gave atoms; molecule is left as it was otherwise.
[[nodiscard]] bool readInChIOrSmiles(const std::string& text, core::TSimpleMolecule& molecule);

}  // namespace exchange::forms
