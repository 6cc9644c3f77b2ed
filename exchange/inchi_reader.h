#pragma once
// Structures from InChI texts, laid out as the SMILES reader lays out its structures.
#include <string>

#include "core/molecule.h"
#include "platform/random.h"

namespace exchange {

// The structure an InChI text describes, laid out anew (FineRedrawMolecule) with its double-bond
// geometry and wedges set from the text's stereo layers and its isotopes kept. message is empty on
// success; the library's log text (molecule empty) when the library refuses the text; "InChI library
// was not loaded" (molecule untouched) without the library. An empty text leaves an empty molecule.
void MoleculeFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message,
                       platform::RandomGenerator& random);
// The same with a generator of its own, seeded alike every time: the same text gives the same
// drawing in every run.
void MoleculeFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message);

}  // namespace exchange
