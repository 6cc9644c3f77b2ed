#include "exchange/inchi_reader.h"

#include <vector>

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
    std::vector<geometry::GivenDoubleBond> given;
    if (!geometry::StructureFromInChI(text, molecule, message, random, &given)) return;
    // The rule layout draws a large ring's double bonds as its polygon has them: the text's own
    // configurations are handed to the whole layout instead.
    std::vector<geometry::layout::RingBondConfiguration> ringBonds;
    for (const geometry::GivenDoubleBond& g : given)
        if (const auto ring =
                geometry::layout::RingBondConfigurationOf(molecule, g.bond, g.end1, g.neighbour1, g.neighbour2, g.trans))
            ringBonds.push_back(*ring);
    geometry::layout::FineRedrawMolecule(molecule, random, ringBonds);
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
