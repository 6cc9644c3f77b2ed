#include "geometry/layout/layout_steps.h"

#include <algorithm>
#include <cmath>

#include "core/redraw_modes.h"
#include "core/stack_or_heap.h"

namespace geometry::layout {

using core::TListar;
using core::TSimpleMolecule;

// Connections and rings: what the layout reads. The working copies need no formula.
void perceiveRings(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.AllAboutCycles();
}

void perceive(TSimpleMolecule& mol) {
    mol.DefineConn();
    mol.DetermineFormula();
    mol.AllAboutCycles();
}

// The rule layout of a fragment whose connection table is current: RedrawMolecule without building
// that table again and without the formula, which no step of this layout reads. perceived: its rings
// are current too, and are not found again.
void layOutByRules(TSimpleMolecule& F, bool perceived, core::RuleLayoutWork& rules) {
    const std::uint32_t n = std::min<std::uint32_t>(F.nAtoms(), 65535), m = std::min<std::uint32_t>(F.nBonds(), 65535);
    if (n == 0 || m == 0) return;
    const TListar& numbers = rules.numbersUpTo(std::max(n, m));
    const auto atomCount = static_cast<std::uint16_t>(n), bondCount = static_cast<std::uint16_t>(m);
    F.Redraw(rules, numbers, numbers, atomCount, bondCount, core::kRedrawInPlace, 1, 0, F.FIOPT7, perceived);
}

void subMolecule(const TSimpleMolecule& F, const std::vector<std::uint32_t>& atoms, TSimpleMolecule& C) {
    C.MoleculeZero();
    // A layout cuts pieces off thousands of times, nearly all from molecules of up to kOnStack atoms:
    // their new numbers live on the stack, and the records go straight into C, each array grown once.
    constexpr std::size_t kOnStack = 256;
    const std::size_t n = F.nAtoms();
    core::StackOrHeap<std::uint16_t, kOnStack> number(n + 1);
    std::fill(number.values().begin(), number.values().end(), std::uint16_t{0});
    C.atoms().ReDim(static_cast<std::uint32_t>(atoms.size()));
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const auto kept = static_cast<std::uint32_t>(k + 1);
        C.atoms().PutData(kept, F.atoms().GetData(atoms[k]));
        number[atoms[k]] = static_cast<std::uint16_t>(kept);
    }
    // A bond is kept when both its ends are: listed first, so that the bond array too grows once.
    const std::size_t m = F.nBonds();
    core::StackOrHeap<std::uint32_t, kOnStack> kept(m);
    std::uint32_t bondCount = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1), a2 = F.bonds().GetAtomNumber(b, 2);
        if (a1 <= n && a2 <= n && number[a1] != 0 && number[a2] != 0) kept[bondCount++] = b;
    }
    C.bonds().ReDim(bondCount);
    for (std::uint32_t k = 0; k < bondCount; ++k) {
        core::TSingleBond bond = F.bonds().GetData(kept[k]);
        bond.AT[0] = number[bond.AT[0]];
        bond.AT[1] = number[bond.AT[1]];
        C.bonds().PutData(k + 1, bond);
    }
}

void scaleBy(TSimpleMolecule& mol, double factor) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        mol.atoms().SetXCoor(a, mol.atoms().GetXCoor(a) * factor);
        mol.atoms().SetYCoor(a, mol.atoms().GetYCoor(a) * factor);
    }
}

// Scales from average bond length length (mol's own, as AverageBondLength gives it) to target
// (nothing without bonds).
void scaleFromBondLength(TSimpleMolecule& mol, double length, double target) {
    if (mol.nBonds() == 0) return;
    if (length > 0 && std::isfinite(length)) scaleBy(mol, target / length);
}

// Scales to average bond length target (nothing without bonds).
void scaleToBondLength(TSimpleMolecule& mol, double target) {
    if (mol.nBonds() == 0) return;
    scaleFromBondLength(mol, mol.AverageBondLength(), target);
}

}  // namespace geometry::layout
