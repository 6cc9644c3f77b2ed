#pragma once
// Placement round a template: the fragment's atoms that a template matched take the template's
// drawing, and what hangs on them is laid out piece by piece and joined on.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "geometry/layout/layout_steps.h"

namespace geometry::layout {

// The fragment's atom matched to each template atom (index by template atom, 0 unused), or empty when
// the match does not carry every template bond onto a bond of the fragment.
std::vector<std::uint32_t> templateImages(const TEditedMolecule& T, const core::TSimpleMolecule& F);

// The atom of mol with this enumerator, or with this identity; 0 when there is none.
std::uint32_t atomWithEnumerator(const core::TSimpleMolecule& mol, std::uint16_t enumerator);
std::uint32_t atomWithIdentity(const core::TSimpleMolecule& mol, std::int32_t value);

// The part of C's faults that moving the atoms marked (moved[a]) can change: a trial that moves only
// them changes each whole count by as much as this part, and the pairs of which no moved atom or bond
// takes part need no count. First the crossings CountCrossings counts (closeness as there) of pairs of
// bonds of which one ends at a marked atom, with its pairs of atoms nearer than twice closeness of
// which one is marked; then the pairs of atoms nearer than reach (countNearPairs) of which one is
// marked. Each pair is put to the test the whole count puts it to.
std::pair<std::int32_t, std::int32_t> faultsOfMoved(const core::TSimpleMolecule& C, const std::vector<bool>& moved,
                                                    double closeness, double reach);

// A layout of the whole fragment, with a stand-in atom bonded to the attachment atom so that the
// piece leaves room for the core it will hang on. The stand-in is found again by its identity, whatever
// order the layout leaves the atoms in.
template <typename Layout> void layoutWithPlaceholder(TEditedMolecule& F, std::int32_t attachmentAtom, const Layout& layout) {
    if (attachmentAtom <= 0 || static_cast<std::uint32_t>(attachmentAtom) > F.nAtoms()) {
        layout();
        return;
    }
    core::TSingleAtom atom{};
    core::TAtomArray::AtomZero(atom);
    atom.NV = 4;
    atom.AEnumerator = 0;
    atom.iDummy = kPlaceholder;
    F.atoms().Append(&atom, 1);
    F.appendBond(static_cast<std::uint32_t>(attachmentAtom), F.nAtoms());
    F.DefineConn();
    layout();
    const std::uint32_t found = atomWithIdentity(F, kPlaceholder);
    if (found == 0) {
        // The layout lost the stand-in: the piece is laid out on its own.
        F.RedrawMolecule();
        return;
    }
    F.deleteAtom(static_cast<std::int32_t>(found), true);
}

// What a layout round template T reads of T alone. A template never changes once prepared: these are
// measured once with it, not again on every layout round it.
struct TemplateMeasures {
    double meanBond = 0;  // T.AverageBondLength(); 0 without bonds, and then nothing else is measured
    // The atoms that enclose what hangs on them (one bond out from the atom, away from its neighbours,
    // lies strictly inside the drawing's hull), ascending.
    std::vector<std::uint32_t> enclosing;
    // The ways T maps onto itself (at most 128, in the order the search finds them), one after another,
    // each T.nAtoms() + 1 entries: entry q the atom template atom q goes to (entry 0 unused). Atoms keep
    // their kind and whether they are exactly coordinated. Found by the first layout that weighs them:
    // most templates never turn a match, and the search was most of measuring a large one.
    std::optional<std::vector<std::uint32_t>> symmetries;
};
// T's mean bond and enclosing atoms; the symmetries are left to the layout.
TemplateMeasures measureTemplate(const TEditedMolecule& T);

// Lays F out around template T, whose match against F is current, as are F's connections. Returns the crossings the drawing
// has on purpose: those of the bonds from a metal in the middle of a ring to ligands outside it.
// measures: T's, measured here on the first layout round T and kept for the next, and which receive T's
// symmetries where a layout first needs them; rules: the rule layout's work lists, lent to every rule layout on the way.
std::int32_t layoutAroundTemplate(TEditedMolecule& F, const TEditedMolecule& T, std::optional<TemplateMeasures>& measures,
                                  const std::vector<std::uint32_t>& image, TemplateRoute route, core::RuleLayoutWork& rules);
// The same round a template made for this layout alone, measured on the spot.
std::int32_t layoutAroundTemplate(TEditedMolecule& F, const TEditedMolecule& T, const std::vector<std::uint32_t>& image,
                                  TemplateRoute route, core::RuleLayoutWork& rules);

}  // namespace geometry::layout
