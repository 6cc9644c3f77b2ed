#include "exchange/inchi_reader.h"

#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout_helpers.h"

namespace exchange {

void MoleculeFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message) {
    platform::RandomGenerator random = platform::RandomGenerator::reproducible();
    MoleculeFromInChI(text, molecule, message, random);
}

void MoleculeFromInChI(const std::string& text, core::TSimpleMolecule& molecule, std::string& message,
                       platform::RandomGenerator& random) {
    if (!geometry::StructureFromInChI(text, molecule, message, random)) return;
    geometry::layout::FineRedrawMolecule(molecule, random);
    molecule.DefineConn();
    // Each double bond carries the configuration the text gives it: the new drawing is mirrored
    // about the bond where it drew the other.
    for (std::uint32_t b = 1; b <= molecule.nBonds(); ++b) {
        const std::uint16_t wanted = molecule.bonds().GetStereo(b);
        if (wanted == 0) continue;
        std::uint16_t now = 0;
        molecule.AnalizeZE(static_cast<std::uint16_t>(b), now);
        if (now != wanted) geometry::FlipAboutBond(molecule, b);
        molecule.bonds().SetStereo(b, 0);
    }
}

}  // namespace exchange
