#pragma once
// The templates a layout tries, each with what a ring system must hold for it to match inside.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/edited_molecule.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/ring_systems.h"

namespace geometry::layout {

// For each template of a list: a template that is one ring system can only match inside a ring
// system that may hold it (RingSystem::mayHold); others need nothing of that kind.
using TemplateNeeds = std::vector<std::optional<RingSystem>>;

// The bonds at an atom and at its neighbours. A match carries a template atom onto a fragment atom
// with as many bonds at least (as many bonds to atoms other than hydrogen exactly, where the template
// atom is exactly coordinated), its ring bonds onto ring bonds and its ring neighbours onto ring
// neighbours of as many ring bonds at least.
struct AtomShape {
    static constexpr std::size_t kMostNeighbours = 20;
    std::uint8_t bonds = 0, heavyBonds = 0, ringBonds = 0;
    bool exact = false;
    // The ring bonds of each ring neighbour, largest first (as many as ringBonds).
    std::array<std::uint8_t, kMostNeighbours> neighbourRingBonds{};

    bool operator==(const AtomShape&) const = default;
    // Whether an atom of this shape may be the image of a template atom of shape wanted.
    bool mayStandFor(const AtomShape& wanted) const;
};

// The shapes of a molecule's atoms and the ring neighbours of each (all numbered from 0).
struct MoleculeShape {
    std::vector<AtomShape> atoms;
    // The ring neighbours of atom a: ringNeighbours[ringStart[a]] up to ringStart[a + 1].
    std::vector<std::uint32_t> ringStart, ringNeighbours;
    // Of a molecule of at most 64 atoms, each atom's ring neighbours as bits.
    std::vector<std::uint64_t> ringNeighbourBits;
    // Of a molecule of at most 64 atoms, its atoms as bits by each measure of their shape, so that
    // those that may stand for a template atom are found a word at a time: row kBondsAtLeast, column
    // v holds the atoms with v bonds or more (measureBits[row * measureWidth + v]); rows
    // kHeavyBondsExactly and kRingBondsAtLeast alike, and row kNeighbourRingBondsAtLeast + k the atoms
    // whose ring neighbour k (largest first) has v ring bonds or more. A value beyond the widest holds
    // no atom.
    static constexpr std::size_t kBondsAtLeast = 0, kHeavyBondsExactly = 1, kRingBondsAtLeast = 2, kNeighbourRingBondsAtLeast = 3;
    std::vector<std::uint64_t> measureBits;
    std::size_t measureWidth = 0;
    // The atoms of at most 64 that may stand for a template atom of shape wanted (mayStandFor), as bits.
    std::uint64_t atomsStandingFor(const AtomShape& wanted) const;
    // Of a template: for each atom, the first atom of the same shape.
    std::vector<std::uint32_t> firstAlike;
};

// The shape of mol, its connections and ring flags current.
MoleculeShape moleculeShape(const core::TSimpleMolecule& mol);

// For each atom of a template of shape wanted (index atom - 1), the atoms of a fragment of shape
// offered that may stand for it in a match, as bits (atom s as bit s - 1); empty when there is none
// for some template atom and no match can be. Each template atom keeps the fragment atoms that may
// stand for it and, in a fragment of at most 64 atoms, that have for each of its ring neighbours a
// ring neighbour kept for that one, until none drops out. Never rules out an atom of a match. A
// fragment of more than 64 atoms gets all of its atoms for each template atom that some may stand for.
struct Candidates {
    bool possible = true;
    std::vector<std::uint64_t> bits;  // empty for a fragment of more than 64 atoms
};
Candidates candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered);
// The same into out, whose list is refilled: the template list asks it of template after template.
void candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered, Candidates& out);

struct TemplateSet {
    // Most atoms first.
    std::vector<std::unique_ptr<TEditedMolecule>> templates;
    // Each template's atoms and bonds, read where the list is passed over template by template.
    std::vector<RingSystemSize> sizes;
    TemplateNeeds needs;
    // Built-in templates hold their drawing until a search prepares them; a database's come prepared.
    std::vector<bool> prepared;
    // The crossings a built-in template draws on purpose (a cage in perspective), which a layout
    // around it is not blamed for; a database's drawings are not taken on trust.
    std::vector<std::int32_t> ownCrossings;
    // Each built-in template's shape as a prepared query, found when first asked (mayMatchInside);
    // a database's records are searched as they come.
    std::vector<std::optional<MoleculeShape>> shapes;
};

// What the template list finds of a fragment before it searches, from its atoms, bonds and ring
// flags alone, each when first needed: a fragment laid out again from a later template (its drawing
// had faults), as it was before the first layout, has them already.
struct FragmentFacts {
    std::optional<std::vector<RingSystem>> systems;
    std::optional<RingSystemBound> bound;
    std::optional<MoleculeShape> shape;
    // Of a fragment of at most 64 atoms, each atom's neighbours as bits (atom a at a - 1), from its
    // bonds: a match's image is checked against them.
    std::optional<std::array<std::uint64_t, 64>> neighbourBits;
};

// The template set of a route, built on first use.
TemplateSet& templatesOf(TemplateRoute route);

}  // namespace geometry::layout
