#pragma once
// The templates a layout tries, each with what a ring system must hold for it to match inside.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/edited_molecule.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/ring_systems.h"
#include "geometry/layout/template_placement.h"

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
    // Empty for a fragment of more than 64 atoms; in place for a template of at most 32 atoms (most).
    InlineList<std::uint64_t, 32> bits;
};
Candidates candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered);
// The same into out, whose list is refilled: the template list asks it of template after template.
void candidatesInside(const MoleculeShape& wanted, const MoleculeShape& offered, Candidates& out);

// For one measure of the templates of a set (their atoms, rings, ...) and each value, the templates
// whose measure is at most that value, as bits (template i as bit i % 64 of word i / 64): those a
// fragment or a ring system leaves are found a word at a time, and no template is read for it.
class TemplatesAtMost {
public:
    TemplatesAtMost() = default;
    // measure[i] of template i; a template with counted[i] false is in no row.
    TemplatesAtMost(const std::vector<std::uint32_t>& measure, const std::vector<bool>& counted, std::size_t words);
    // The templates whose measure is at most value, words long; null where there is none.
    const std::uint64_t* atMost(std::uint32_t value) const {
        if (rowOf_.empty()) return nullptr;
        const std::uint32_t row = rowOf_[std::min<std::size_t>(value, rowOf_.size() - 1)];
        return row == 0 ? nullptr : rows_.data() + std::size_t{row - 1} * words_;
    }

private:
    std::size_t words_ = 0;
    std::vector<std::uint32_t> rowOf_;  // by value: 1 + its row, 0 where no template is at most that value
    std::vector<std::uint64_t> rows_;   // ascending by the value each row is of
};

struct TemplateSet {
    // Most atoms first.
    std::vector<std::unique_ptr<TEditedMolecule>> templates;
    TemplateNeeds needs;
    // The templates as bits, words long: those that are one ring system, by atoms and by rings (bonds - atoms + 1, none counted
    // below zero) all of them, and by bonds and by atoms with at least 3, 4, 5 and 6 ring bonds those that are one ring system,
    // with the lengths of the cycles of those that have them counted (simple, chordless; 0 otherwise). What RingSystem::mayHold
    // asks first, without reading a template.
    std::size_t words = 0;
    std::vector<std::uint64_t> whole;
    TemplatesAtMost byAtoms, byRings, wholeByBonds;
    std::array<TemplatesAtMost, 4> wholeByBranches;
    std::vector<std::array<std::uint64_t, 2>> cycleLengths;
    // Built-in templates hold their drawing until a search prepares them; a database's come prepared.
    std::vector<bool> prepared;
    // The crossings a built-in template draws on purpose (a cage in perspective), which a layout
    // around it is not blamed for; a database's drawings are not taken on trust.
    std::vector<std::int32_t> ownCrossings;
    // Each built-in template's shape as a prepared query, found when first asked (mayMatchInside);
    // a database's records are searched as they come.
    std::vector<std::optional<MoleculeShape>> shapes;
    // What a layout round each template reads of it alone, measured when a layout first goes round it.
    std::vector<std::optional<TemplateMeasures>> measures;
};

// What the template list finds of a fragment before it searches, from its atoms, bonds and ring
// flags alone, each when first needed: a fragment laid out again from a later template (its drawing
// had faults), as it was before the first layout, has them already.
struct FragmentFacts {
    std::optional<bool> groups;  // whether it has a group atom, which the search expands
    std::optional<std::vector<RingSystem>> systems;
    std::optional<MoleculeShape> shape;
    // Of a fragment of at most 64 atoms, each atom's neighbours as bits (atom a at a - 1), from its
    // bonds: a match's image is checked against them.
    std::optional<std::array<std::uint64_t, 64>> neighbourBits;
};

// The template set of a route, built on first use.
TemplateSet& templatesOf(TemplateRoute route);

// Into held (set.words long), the templates of set that are one ring system and that system may hold
// by its size and, unless sizesOnly, its branches (what RingSystem::mayHold asks before the cycles).
void templatesSizedFor(const TemplateSet& set, const RingSystem& system, bool sizesOnly, std::uint64_t* held);

}  // namespace geometry::layout
