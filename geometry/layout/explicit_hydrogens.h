#pragma once
// Hydrogens drawn as atoms, set aside while the rest of the molecule is laid out: a record that
// names every hydrogen (as 3-D files do) makes nearly every ring atom four-connected, and the
// layout then folded its rings onto one another. They are put back round their atoms afterwards.
#include <cstdint>
#include <vector>

#include "core/molecule.h"

namespace geometry::layout {

class ExplicitHydrogens {
public:
    // The hydrogens of mol bound to one atom that is no hydrogen itself. mol's connection table
    // must be current.
    explicit ExplicitHydrogens(const core::TSimpleMolecule& mol);

    [[nodiscard]] bool empty() const { return hydrogens_.empty(); }

    // mol's atoms but those hydrogens, with the bonds between them, into skeleton; each atom's
    // identity (its iDummy) is its number in mol.
    void copySkeleton(const core::TSimpleMolecule& mol, core::TSimpleMolecule& skeleton) const;

    // Appends the hydrogens, with their bonds from mol, to the laid-out skeleton, each at bondLength
    // from its atom in the widest gap between that atom's bonds (several share it evenly), with its
    // identity; the skeleton's connection table must be current.
    void placeBack(const core::TSimpleMolecule& mol, core::TSimpleMolecule& skeleton, double bondLength) const;

private:
    struct Hydrogen {
        std::uint32_t atom = 0, carrier = 0, bond = 0;  // numbers in mol
    };
    std::vector<Hydrogen> hydrogens_;
    std::vector<bool> setAside_;  // by atom number in mol; empty where none is set aside
};

}  // namespace geometry::layout
