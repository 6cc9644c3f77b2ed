// Stereo marks, the clean-up of a fragment or group, and the flip of the smaller side of a bond.
#include <cmath>
#include <vector>

#include "core/chem_codes.h"
#include "editor/commands.h"
#include "editor/editing_geometry.h"
#include "editor/editing_surface.h"
#include "editor/layout_calls.h"
#include "platform/string_table.h"

namespace editor {

using namespace core::chem;
using namespace geometry_steps;
namespace strings = platform::strings;

namespace {

std::uint16_t perceivedRS(const core::TSimpleMolecule& mol, std::uint16_t atom) {
    std::uint16_t rs = 0;
    mol.AnalizeRS(atom, rs, false);
    return rs;
}

// The bonds of an atom in bond order.
std::vector<std::uint32_t> bondsOf(const core::TSimpleMolecule& mol, std::uint32_t atom) {
    std::vector<std::uint32_t> found;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (mol.bonds().GetAtomNumber(b, 1) == atom || mol.bonds().GetAtomNumber(b, 2) == atom) found.push_back(b);
    return found;
}

std::uint16_t otherEnd(const core::TSimpleMolecule& mol, std::uint32_t bond, std::uint32_t atom) {
    const std::uint16_t a1 = mol.bonds().GetAtomNumber(bond, 1);
    return a1 == atom ? mol.bonds().GetAtomNumber(bond, 2) : a1;
}

// The bond of a marked centre without wedges that becomes its wedge: a bond to hydrogen, else an
// acyclic bond (one to a terminal atom preferred), else the bond that leaves the others widest
// apart. Only single bonds qualify: a wedge drawn over a double bond would lose it. 0 when none.
std::uint32_t wedgeCandidate(const core::TSimpleMolecule& mol, std::uint16_t atom, const std::vector<std::uint32_t>& bonds) {
    const std::uint32_t n = mol.nAtoms();
    auto single = [&](std::uint32_t b) { return mol.bonds().GetBondType(b) == kSingleBond; };
    std::uint32_t chosen = 0;
    for (std::uint32_t b : bonds)
        if (single(b) && (mol.atoms().GetPeriodicPosition(mol.bonds().GetAtomNumber(b, 1)) == kHydrogen ||
                          mol.atoms().GetPeriodicPosition(mol.bonds().GetAtomNumber(b, 2)) == kHydrogen))
            chosen = b;
    if (chosen != 0) return chosen;

    std::vector<std::uint32_t> acyclic;
    for (std::uint32_t b : bonds) {
        core::TListar side;
        std::uint16_t count = 0;
        if (!mol.RingBond(b, side, count)) acyclic.push_back(b);
    }
    if (!(bonds.size() == 4 && acyclic.size() > 1)) {
        for (std::uint32_t b : acyclic) {
            if (!single(b)) continue;
            const std::uint16_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            const bool terminal = (validAtom(a1, n) && mol.atoms().GetNB(a1) == 1) || (validAtom(a2, n) && mol.atoms().GetNB(a2) == 1);
            if (chosen == 0 || terminal) chosen = b;
        }
        if (chosen != 0) return chosen;
    }

    std::vector<double> ux(bonds.size()), uy(bonds.size());
    const double x = mol.atoms().GetXCoor(atom), y = mol.atoms().GetYCoor(atom);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const std::uint16_t other = otherEnd(mol, bonds[k], atom);
        const double dx = mol.atoms().GetXCoor(other) - x, dy = mol.atoms().GetYCoor(other) - y, d = std::hypot(dx, dy);
        ux[k] = d > 0 ? dx / d : 0;
        uy[k] = d > 0 ? dy / d : 0;
    }
    double best = -1;
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        if (!single(bonds[i])) continue;
        double m1 = -1, m2 = -1;
        for (std::size_t j = 0; j < bonds.size(); ++j) {
            const double value = j == i ? 0 : 1 + ux[i] * ux[j] + uy[i] * uy[j];
            if (value > m1) {
                m2 = m1;
                m1 = value;
            }
        }
        if (m1 + m2 > best) {
            best = m1 + m2;
            chosen = bonds[i];
        }
    }
    return chosen;
}

}  // namespace

void EditingSurface::DetermineRS(std::uint16_t CHA, std::uint16_t ButtonStatus) {
    if (!validAtom(CHA, mol_.nAtoms())) return;
    const std::uint16_t rs = perceivedRS(mol_, CHA);
    if (ButtonStatus == 1) {
        if (rs == 1) prompter_.showMessage(MessageKind::Information, text(strings::EditorRConfiguration));
        else if (rs == 2) prompter_.showMessage(MessageKind::Information, text(strings::EditorSConfiguration));
        else error(text(strings::EditorNonChiralAtom));
        return;
    }
    mol_.atoms().SetStereo(CHA, rs);
    InvalidateAtom(CHA);
    view_.setModified();
}

void EditingSurface::DetermineZE(std::uint16_t CHB, std::uint16_t ButtonStatus) {
    if (CHB == 0 || CHB > mol_.nBonds()) return;
    std::uint16_t ze = 0;
    mol_.AnalizeZE(CHB, ze);
    if (ButtonStatus == 1) {
        if (ze == 1) prompter_.showMessage(MessageKind::Information, text(strings::EditorZConfiguration));
        else if (ze == 2) prompter_.showMessage(MessageKind::Information, text(strings::EditorEConfiguration));
        else error(text(strings::EditorNoConfiguration));
        return;
    }
    mol_.bonds().SetStereo(CHB, ze == 1 ? 2 : ze == 2 ? 1 : 0);
    InvalidateBond(CHB);
    view_.setModified();
}

void EditingSurface::NewStereo(TSelection& Selection) {
    const std::uint16_t atom = Selection.CHA1;
    if (!validAtom(atom, mol_.nAtoms()) || Selection.CommandNo < command::StereoR || Selection.CommandNo > command::StereoRorS) {
        view_.setModified();
        return;
    }
    const int mark = Selection.CommandNo - command::StereoR + 1;
    mol_.atoms().SetStereo(atom, mol_.atoms().GetStereo(atom) == mark ? 0 : mark);
    const int now = mol_.atoms().GetStereo(atom);

    if (Selection.MouseButton1 != 1 && Selection.CommandNo != command::StereoRorS) {
        std::vector<std::uint32_t> wedges;
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b)
            if (isWedge(mol_.bonds().GetBondType(b)) && mol_.bonds().GetAtomNumber(b, 1) == atom) wedges.push_back(b);
        if (now == 0) {
            for (std::uint32_t b : wedges) {
                mol_.bonds().SetBondType(b, kSingleBond);
                InvalidateBond(b);
            }
        } else if (!wedges.empty()) {
            if (perceivedRS(mol_, atom) != now)
                for (std::uint32_t b : wedges) {
                    mol_.bonds().SetBondType(b, mol_.bonds().GetBondType(b) == kWedgeUp ? kWedgeDown : kWedgeUp);
                    InvalidateBond(b);
                }
        } else {
            const std::vector<std::uint32_t> bonds = bondsOf(mol_, atom);
            bool anySingle = false;
            for (std::uint32_t b : bonds) anySingle = anySingle || mol_.bonds().GetBondType(b) == kSingleBond;
            const std::uint32_t chosen =
                (bonds.size() == 3 || bonds.size() == 4) && anySingle ? wedgeCandidate(mol_, atom, bonds) : 0;
            if (chosen != 0) {
                if (mol_.bonds().GetAtomNumber(chosen, 1) != atom) {
                    const std::uint16_t other = mol_.bonds().GetAtomNumber(chosen, 1);
                    mol_.bonds().SetAtomNumber(chosen, 1, atom);
                    mol_.bonds().SetAtomNumber(chosen, 2, other);
                }
                mol_.bonds().SetBondType(chosen, kWedgeUp);
                if (perceivedRS(mol_, atom) != now) mol_.bonds().SetBondType(chosen, kWedgeDown);
                if (perceivedRS(mol_, atom) != now) mol_.bonds().SetBondType(chosen, kSingleBond);
                InvalidateBond(chosen);
            }
        }
    }
    InvalidateAtom(atom);
    view_.setModified();
}

void EditingSurface::CleanAll(TSelection& Selection) {
    const std::uint32_t n = mol_.nAtoms();
    if (Selection.CommandNo == command::RedrawMolecule || Selection.CommandNo == command::RedrawGroup) {
        core::TListar atoms, bonds;
        std::uint16_t atomCount = 0;
        int bondCount = 0, mode = 2;
        std::vector<bool> listed(n + 1, false);
        if (Selection.CommandNo == command::RedrawMolecule) {
            if (Selection.CHA1 == 0 && Selection.CHB1 != 0 && Selection.CHB1 <= mol_.nBonds())
                Selection.CHA1 = mol_.bonds().GetAtomNumber(Selection.CHB1, 1);
            if (validAtom(Selection.CHA1, n)) {
                bool ring = false;
                mol_.MakeFragment(atomCount, atoms, Selection.CHA1, 0, ring);
            }
        } else {
            mode = 3;
            atoms.ReDim(geometry::kEditedAtomLimit + 1);
            for (std::uint32_t k = 1; k <= Selection.ListA.MaxIndex() && atomCount < geometry::kEditedAtomLimit; ++k) {
                const std::uint16_t a = Selection.ListA.GetData(k);
                if (a == 0) break;
                atoms.PutData(++atomCount, a);
            }
            if (validAtom(Selection.CHA1, n)) atoms.PutData(++atomCount, Selection.CHA1);
        }
        for (std::uint16_t k = 1; k <= atomCount; ++k)
            if (validAtom(atoms.GetData(k), n)) listed[atoms.GetData(k)] = true;
        bonds.ReDim(std::max<std::uint32_t>(mol_.nBonds(), 1));
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            const std::uint16_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
            const bool in1 = validAtom(a1, n) && listed[a1], in2 = validAtom(a2, n) && listed[a2];
            if (mode == 2 ? in1 : in1 && in2) bonds.PutData(++bondCount, static_cast<std::uint16_t>(b));
        }
        if (atomCount > 0)
            layout::redraw(mol_, atoms, bonds, atomCount, bondCount, Selection.CHA1, Selection.CHB1, mode, mol_.FIOPT7);
    }
    settle(true);
}

void EditingSurface::FlipSmall(core::TListar& List, std::uint16_t CHB, std::uint16_t NB) {
    if (CHB == 0 || CHB > mol_.nBonds() || NB == 1) return;
    const std::uint16_t a1 = mol_.bonds().GetAtomNumber(CHB, 1), a2 = mol_.bonds().GetAtomNumber(CHB, 2);
    const std::uint32_t n = mol_.nAtoms();
    if (!validAtom(a1, n) || !validAtom(a2, n)) return;
    core::TListar side;
    std::uint16_t count = 0;
    bool ring = false;
    mol_.MakeFragment(count, side, a2, a1, ring);
    if (count <= 1) return;
    if (count < NB) {
        if (List.MaxIndex() < count) List.ReDim(count);
        for (std::uint16_t k = 1; k <= count; ++k) List.PutData(k, side.GetData(k));
        NB = count;
    }
    NB = static_cast<std::uint16_t>(std::min<std::uint32_t>(NB, List.MaxIndex()));
    mirrorAcross(List, NB, a1, a2);
    settle(true);
}

void EditingSurface::mirrorAcross(const core::TListar& atoms, std::uint16_t count, std::uint16_t a1, std::uint16_t a2) {
    const std::uint32_t n = mol_.nAtoms();
    const double x1 = mol_.atoms().GetXCoor(a1), y1 = mol_.atoms().GetYCoor(a1);
    const double dx = mol_.atoms().GetXCoor(a2) - x1, dy = mol_.atoms().GetYCoor(a2) - y1, d = std::hypot(dx, dy);
    if (!(d > 0)) return;
    const double h = dx / d, l = dy / d, c = h * h - l * l, s = 2 * h * l;
    std::vector<bool> mirrored(n + 1, false);
    for (std::uint16_t k = 1; k <= count && k <= atoms.MaxIndex(); ++k) {
        const std::uint16_t a = atoms.GetData(k);
        if (!validAtom(a, n) || mirrored[a]) continue;
        mirrored[a] = true;
        const double px = mol_.atoms().GetXCoor(a) - x1, py = mol_.atoms().GetYCoor(a) - y1;
        mol_.atoms().SetXCoor(a, x1 + px * c + py * s);
        mol_.atoms().SetYCoor(a, y1 + px * s - py * c);
    }
    for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
        const int type = mol_.bonds().GetBondType(b);
        const std::uint16_t first = mol_.bonds().GetAtomNumber(b, 1);
        if (isWedge(type) && validAtom(first, n) && mirrored[first])
            mol_.bonds().SetBondType(b, type == kWedgeUp ? kWedgeDown : kWedgeUp);
    }
}

}  // namespace editor
