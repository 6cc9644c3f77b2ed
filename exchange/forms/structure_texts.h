#pragma once
// The structure texts the display control exchanges (clipboard, files, the parse dialog), in one
// place: molfile text written and read, and a typed or pasted text (InChI or SMILES) read.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/molecule.h"

namespace exchange::forms {

// The molecule as molfile V2000 text, CR LF line ends, through "M  END"; EInOutError when the
// molecule cannot be written as a molfile.
std::string molfileTextOf(const core::TSimpleMolecule& molecule);
// Reads the first record of a molfile text into molecule; true when a structure was read. A text
// that is not read leaves molecule as it was.
bool readMolfileText(std::string_view text, core::TSimpleMolecule& molecule);
// The structure of a typed or pasted text: a standard InChI when the library takes it, else SMILES.
// True when it gave atoms; molecule is left as it was otherwise.
bool readStructureText(const std::string& text, core::TSimpleMolecule& molecule);

// A structure text format of the file dialogs: its name, its extension, and its reader and writer.
struct StructureTextFormat {
    std::string name;
    std::string extension;
    bool (*read)(std::string_view text, core::TSimpleMolecule& molecule);
    std::string (*write)(const core::TSimpleMolecule& molecule);
};
// The built-in formats in the file dialogs' order.
const std::vector<StructureTextFormat>& builtinStructureFormats();
// The format of that name; null when there is none.
const StructureTextFormat* builtinStructureFormat(std::string_view name);

// The program's own record file: the plain record, else the versioned one. True when a structure
// was read; molecule is left as it was otherwise.
bool readNativeStructure(std::span<const std::byte> bytes, core::TSimpleMolecule& molecule);
// The versioned record of the molecule; EInOutError when it cannot be stored.
std::vector<std::byte> nativeStructureBytes(core::TSimpleMolecule& molecule);

}  // namespace exchange::forms
