#include "geometry/layout/layout_steps.h"

#include <algorithm>
#include <cmath>

#include "core/redraw_modes.h"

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
    TListar atoms(n), bonds(m);
    for (std::uint32_t a = 1; a <= n; ++a) atoms.PutData(a, static_cast<std::uint16_t>(a));
    for (std::uint32_t b = 1; b <= m; ++b) bonds.PutData(b, static_cast<std::uint16_t>(b));
    const auto atomCount = static_cast<std::uint16_t>(n), bondCount = static_cast<std::uint16_t>(m);
    F.Redraw(rules, atoms, bonds, atomCount, bondCount, core::kRedrawInPlace, 1, 0, F.FIOPT7, perceived);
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
