#pragma once
// Whole-molecule 2-D coordinates of drawing quality: each connected fragment is laid out with its ring
// systems taken from the built-in templates (geometry/layout/redraw_templates.h) where one fits and the
// molecule model's own layout elsewhere, alternatives are compared by their bond crossings, each
// fragment is turned into its preferred orientation and the fragments are packed side by side. Only
// coordinates (and, to keep configurations, wedge senses) of the caller's molecule change.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/molecule.h"
#include "core/rule_layout_work.h"
#include "geometry/edited_molecule.h"
#include "geometry/layout/fragment_packing.h"
#include "geometry/layout/ring_double_bonds.h"
#include "platform/random.h"

namespace geometry::layout {

// New coordinates for the whole molecule, at its present average bond length (1 without bonds).
// Atom order, atom and bond records stay; wedge types may be swapped so that every wedged centre keeps
// its R/S (its parity where R/S cannot rank the neighbours), and acyclic double bonds keep their E/Z.
// A molecule whose atoms all lie on one spot gets whole-number random start coordinates from random
// first. A double bond of a ring of 8 or more keeps the configuration its drawing gives, or the one
// listed in givenRingBonds (for a caller whose molecule holds no drawing yet: a SMILES). The drawing
// depends on these arguments alone.
void FineRedrawMolecule(core::TSimpleMolecule& molecule, platform::RandomGenerator& random,
                        const std::vector<RingBondConfiguration>& givenRingBonds = {});
// The same in the rule layout's work lists that rules lends, for a caller that lays out many
// molecules (core/rule_layout_work.h); the drawing is the same.
void FineRedrawMolecule(core::TSimpleMolecule& molecule, platform::RandomGenerator& random, core::RuleLayoutWork& rules,
                        const std::vector<RingBondConfiguration>& givenRingBonds = {});
// The same with a generator of its own, seeded alike every time (RandomGenerator::reproducible): the
// same structure is drawn the same way in every run and every process.
void FineRedrawMolecule(core::TSimpleMolecule& molecule, const std::vector<RingBondConfiguration>& givenRingBonds = {});

// The prepared templates, built on first use from the template database when the program folder
// holds one (geometry/layout/clean_database.h), else from the built-in set: more atoms first, then more bonds.
const std::vector<std::unique_ptr<TEditedMolecule>>& RedrawTemplates();

// Lays out one connected fragment: through the template database when one is loaded and the fragment
// holds a polycycle; otherwise, or when that fails, with the first template, from index first on,
// that fits it (the rule layout when none does). Returns the index after the template used, or -1
// when none was. attachmentAtom > 0 marks the atom by which the fragment will be bonded to a larger core.
std::int32_t LayoutFragment(TEditedMolecule& fragment, std::int32_t first, std::int32_t attachmentAtom);

// Whether molecule has a bond between two atoms the template matched that no template bond matched
// (the last FragmentSearch of the template against molecule).
bool TemplateMatchHasExtraBond(const TEditedMolecule& templateMol, const core::TSimpleMolecule& molecule);

// Turns and mirrors the listed atoms (all with no list) into the preferred orientation: rings, or the
// whole drawing, wide rather than tall, bonds at 30 degrees and horizontal preferred.
void OrientFragment(core::TSimpleMolecule& molecule, const std::vector<std::uint32_t>* atoms);

// Moves the listed atoms into the packed rectangle, margin inside its sides.
void PlaceFragmentInRect(core::TSimpleMolecule& molecule, const std::vector<std::uint32_t>& atoms, double margin,
                         const FragmentRect& rect);

}  // namespace geometry::layout
