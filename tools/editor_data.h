#pragma once
// The editor's data files, built from SMILES: the template file "VEXIL.TPL" (records 1..5 the
// template sets of the template commands, record 6 the twenty amino acids with each amine nitrogen
// and hydroxyl oxygen at the number the amino acid dialog looks for) and sample custom templates
// ("*.ttp", a structure with a label).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "editor/text_molecule.h"
#include "geometry/edited_molecule.h"

namespace tools {

// Template set n (1..5) as one molecule, its structures side by side.
std::unique_ptr<geometry::TEditedMolecule> templateSet(int n);
// The amino acids in one molecule, numbered as the amino acid table says.
std::unique_ptr<geometry::TEditedMolecule> aminoAcidRecord();
// The six records one after another.
std::vector<std::byte> templateFileBytes();
// The sample custom templates by file name.
std::vector<std::pair<std::string, std::unique_ptr<editor::TTextMolecule>>> sampleCustomTemplates();

// Writes "VEXIL.TPL" and the sample custom templates into folder (each file whole or not at all);
// the names written.
std::vector<std::filesystem::path> writeEditorData(const std::filesystem::path& folder);

}  // namespace tools
