// The layout operations the editor calls, each a step of the molecule's own layout code.
#include "editor/layout_calls.h"

#include <memory>
#include <vector>

#include "core/stereo_keeper.h"
#include "geometry/layout/ring_double_bonds.h"

namespace editor::layout {

namespace {

// Whether every neighbour of the listed atoms[1..count] is listed too.
bool listsWholeFragments(const core::TSimpleMolecule& mol, const core::TListar& atoms, std::uint16_t count) {
    std::vector<bool> listed(mol.nAtoms() + 1, false);
    for (std::uint16_t k = 1; k <= count && k <= atoms.MaxIndex(); ++k)
        if (const std::uint16_t a = atoms.GetData(k); a >= 1 && a <= mol.nAtoms()) listed[a] = true;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (!listed[a]) continue;
        for (int j = 1; j <= mol.atoms().GetNB(a); ++j)
            if (!listed[mol.atoms().GetAC(a, j)]) return false;
    }
    return true;
}

}  // namespace

std::vector<core::TInt32List> pathsBetweenAtoms(core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2) {
    std::vector<std::unique_ptr<core::TInt32List>> found;
    mol.findCyclesBetweenAtoms(static_cast<std::int32_t>(an1), static_cast<std::int32_t>(an2), found);
    std::vector<core::TInt32List> paths;
    for (auto& path : found) {
        paths.emplace_back();
        paths.back().Assign(*path);
    }
    return paths;
}

void flipAcrossAxis(core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2, const core::TInt32List& bonds) {
    mol.flipAroundAxes(static_cast<std::int32_t>(an1), static_cast<std::int32_t>(an2), bonds);
}

void turnFragment(core::TSimpleMolecule& mol, std::uint16_t count, double xc, double yc, double xo, double yo, double xn,
                  double yn, const core::TListar& atoms) {
    mol.RotateFragment1(count, xc, yc, xo, yo, xn, yn, &atoms);
}

void heteroRightDown(core::TSimpleMolecule& mol, const core::TListar& atoms, int count) {
    mol.changeHeteroRightDown(&atoms, count);
}

int exchangeGroups(core::TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2) {
    return mol.ExchangeBonds(static_cast<std::int32_t>(bond1), static_cast<std::int32_t>(bond2));
}

void redraw(core::TSimpleMolecule& mol, const core::TListar& atoms, const core::TListar& bonds, int atomCount, int bondCount,
            std::uint16_t atom, std::uint16_t bond, core::RedrawMode mode, bool shiftApart) {
    const auto atomClean = static_cast<std::uint16_t>(atomCount), bondClean = static_cast<std::uint16_t>(bondCount);
    // The rules keep wedges and chain double bonds but draw a large ring as a regular polygon, all
    // its double bonds cis: the sides the drawing gives them are kept by drawing the ring anew,
    // which carries what hangs on it, and so only where the listed atoms are whole fragments.
    std::vector<geometry::layout::RingBondConfiguration> ringBonds;
    mol.DefineConn();
    if (listsWholeFragments(mol, atoms, atomClean)) {
        mol.AllAboutCycles();
        std::vector<std::uint32_t> listed;
        for (std::uint16_t k = 1; k <= bondClean && k <= bonds.MaxIndex(); ++k) listed.push_back(bonds.GetData(k));
        ringBonds = geometry::layout::DrawnRingBondConfigurations(mol, listed);
    }
    mol.Redraw(atoms, bonds, atomClean, bondClean, mode, atom, bond, shiftApart);
    if (ringBonds.empty()) return;
    // The ring drawn anew turns and mirrors what hangs on it: the wedged centres are read first and
    // their wedges mended after, as the rules do round their own moves.
    mol.DefineConn();
    mol.AllAboutCycles();
    core::TBondConnection table;
    mol.DefineBondConnection(table);
    core::StereoKeeper centres;
    centres.recordCentres(mol, table);
    geometry::layout::ShapeRingsForDoubleBonds(mol, ringBonds);
    centres.restoreCentres(mol, table);
}

}  // namespace editor::layout
