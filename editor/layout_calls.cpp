// The layout operations the editor calls, each a step of the molecule's own layout code.
#include "editor/layout_calls.h"

#include <memory>

namespace editor::layout {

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
    mol.Redraw(atoms, bonds, atomClean, bondClean, mode, atom, bond, shiftApart);
}

}  // namespace editor::layout
