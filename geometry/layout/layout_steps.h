#pragma once
// What the files of the whole-molecule layout share: the identity each working atom carries, the
// template route, and the perception, rule layout and scaling every phase uses.
#include <cstdint>
#include <vector>

#include "core/molecule.h"
#include "core/rule_layout_work.h"
#include "geometry/edited_molecule.h"

namespace geometry::layout {

// Each working atom carries the number of the caller's atom it stands for in the record's spare
// field, which every copy of an atom record keeps and nothing stores; the stand-in for the core
// while a substituent piece is laid out carries kPlaceholder.
inline constexpr std::int32_t kPlaceholder = -1;

inline std::int32_t identity(const core::TSimpleMolecule& mol, std::uint32_t a) { return mol.atoms().GetData(a).iDummy; }

inline void setIdentity(core::TSimpleMolecule& mol, std::uint32_t a, std::int32_t value) {
    core::TSingleAtom atom = mol.atoms().GetData(a);
    atom.iDummy = value;
    mol.atoms().PutData(a, atom);
}

// Which templates a layout takes: those configured (the records of the template database when the
// program folder holds one, else the built-in set), or the built-in set whatever is configured.
enum class TemplateRoute { Configured, BuiltIn };
struct FragmentFacts;
// meant, when given, receives the crossings the drawing has on purpose (beyond a perspective
// template's own).
// rules: the rule layout's work lists, lent to every rule layout on the way.
// facts, when given, keeps what the template list finds of F for the next layout of the same F.
std::int32_t layoutFragment(TEditedMolecule& F, std::int32_t first, std::int32_t attachmentAtom, TemplateRoute route,
                            core::RuleLayoutWork& rules, std::int32_t* meant = nullptr, FragmentFacts* facts = nullptr);

// Connections and rings: what the layout reads. The working copies need no formula.
void perceiveRings(core::TSimpleMolecule& mol);
// perceiveRings, and the formula as well.
void perceive(core::TSimpleMolecule& mol);

// The rule layout of a fragment whose connection table is current: RedrawMolecule without building
// that table again and without the formula, which no step of this layout reads. perceived: its rings
// are current too, and are not found again.
void layOutByRules(core::TSimpleMolecule& F, bool perceived, core::RuleLayoutWork& rules);

// C holding the listed atoms of F (new number k + 1 for atoms[k]) and the bonds among them,
// renumbered, in F's order; neither connections nor rings are found.
void subMolecule(const core::TSimpleMolecule& F, const std::vector<std::uint32_t>& atoms, core::TSimpleMolecule& C);

// Every coordinate times factor.
void scaleBy(core::TSimpleMolecule& mol, double factor);

// Scales from average bond length length (mol's own, as AverageBondLength gives it) to target
// (nothing without bonds).
void scaleFromBondLength(core::TSimpleMolecule& mol, double length, double target);

// Scales to average bond length target (nothing without bonds).
void scaleToBondLength(core::TSimpleMolecule& mol, double target);

}  // namespace geometry::layout
