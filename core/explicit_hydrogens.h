#pragma once
// Hydrogens drawn as atoms, set aside while the rest of the molecule is laid out: a record that
// names every hydrogen (as 3-D files do) makes nearly every ring atom four-connected, and the
// layout then folded its rings onto one another. They are put back round their atoms afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/molecule.h"
#include "core/redraw_modes.h"

namespace core {

class ExplicitHydrogens {
public:
    // The hydrogens of mol bound to one atom that is no hydrogen itself. mol's connection table
    // must be current.
    explicit ExplicitHydrogens(const TSimpleMolecule& mol);
    // Those of them that setAside(hydrogen, its atom, their bond) allows.
    using Choice = std::function<bool(std::uint32_t hydrogen, std::uint32_t carrier, std::uint32_t bond)>;
    ExplicitHydrogens(const TSimpleMolecule& mol, const Choice& setAside);

    [[nodiscard]] bool empty() const { return hydrogens_.empty(); }
    [[nodiscard]] bool setAside(std::uint32_t atom) const { return atom < setAside_.size() && setAside_[atom]; }

    // mol's atoms but those hydrogens, with the bonds between them, into skeleton; each atom's
    // identity (its iDummy) is its number in mol. bondNumbers, when given, receives the number in
    // skeleton of each bond of mol (bondNumbers[b] for bond b, 0 for a bond set aside).
    void copySkeleton(const TSimpleMolecule& mol, TSimpleMolecule& skeleton,
                      std::vector<std::uint32_t>* bondNumbers = nullptr) const;

    // Appends the hydrogens, with their bonds from mol, to the laid-out skeleton, each at bondLength
    // from its atom in the gap between that atom's bonds where it stands clearest (several share it
    // evenly, or turned within it), with its identity: never inside a ring where a gap allows, then
    // crossing the fewest bonds, then within half a bond of the fewest atoms; each atom's hydrogens
    // are placed once more among all the others, and the groups still at fault are turned
    // (turnCrowdedGroups). The skeleton's connection table must be current.
    void placeBack(const TSimpleMolecule& mol, TSimpleMolecule& skeleton, double bondLength) const;
    // The atoms of drawing (mol or a skeleton with the hydrogens put back) that are hydrogens set aside.
    [[nodiscard]] std::vector<std::uint32_t> placedIn(const TSimpleMolecule& drawing) const;

private:
    struct Hydrogen {
        std::uint32_t atom = 0, carrier = 0, bond = 0;  // numbers in mol
    };
    std::vector<Hydrogen> hydrogens_;
    std::vector<bool> setAside_;  // by atom number in mol; empty where none is set aside
};

// Chain double bonds whose configuration at one end a hydrogen atom set aside alone gives (an
// imine's NH): the skeleton's layout has nothing there to keep, and the hydrogen's even share is
// straight on. Recorded from the drawing before a layout; restore then puts each such hydrogen where
// its bond makes 120 degrees with the double bond, on the side that gives the configuration.
class HydrogenAloneEnds {
public:
    // The double bonds of mol that counted(bond) allows and whose drawing gives a configuration.
    HydrogenAloneEnds(const TSimpleMolecule& mol, const ExplicitHydrogens& hydrogens,
                      const std::function<bool(std::uint32_t bond)>& counted);
    // drawing: mol laid out anew, its atoms and bonds numbered as in mol.
    void restore(TSimpleMolecule& drawing) const;

private:
    struct End {
        std::uint32_t bond, end, hydrogen;
        TSimpleMolecule::DoubleBondRanking ranking;
        std::uint16_t ze;
    };
    std::vector<End> ends_;
};

// TSimpleMolecule::Redraw of a copy of mol, with the listed hydrogens drawn as atoms set aside: the
// rest is laid out as the call asks, then each hydrogen is put back round its atom where it stands
// clearest, and a wedged centre keeps the configuration its wedges gave, a chain double bond the one
// its hydrogen gave. Null where no hydrogen can be set aside (none listed with its atom and bond, the
// one an anchored mode keeps in place, or no listed bond left without them).
// What TSimpleMolecule::Redraw is asked: the listed atoms (atoms[1..atomCount]) and bonds, the mode
// with its anchor atom and bond, and whether listed atoms closer than a bond are pushed apart.
struct RuleLayoutCall {
    const TListar& atoms;
    const TListar& bonds;
    std::uint16_t atomCount, bondCount;
    RedrawMode mode;
    std::uint16_t anchorAtom, anchorBond;
    bool pushApart;
};
std::unique_ptr<TSimpleMolecule> redrawWithHydrogensAside(const TSimpleMolecule& mol, RuleLayoutWork& work,
                                                          const RuleLayoutCall& call);

// Whether drawing reads worse than other by, in turn, its hydrogens inside rings (which hide a ring's
// shape) but those of atoms the rings enclose (RingEnclosure: no place round them is outside), its
// crossing bonds and its pairs of atoms closer than half its mean bond: the rule layout keeps its
// drawing with the hydrogens as atoms then.
bool readsWorse(const TSimpleMolecule& drawing, const TSimpleMolecule& other);

}  // namespace core
