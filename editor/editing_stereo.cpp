// Stereo marks, the clean-up of a fragment or group, and the flip of the smaller side of a bond.
#include <cmath>
#include <vector>

#include "core/chem_codes.h"
#include "core/plane_vector.h"
#include "core/redraw_modes.h"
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

// The result starts at 0, so an atom for which AnalizeRS writes no configuration reads as
// non-chiral. DetermineRS and NewStereo both rely on this coding: 0 none, 1 R, 2 S.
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

}  // namespace

// Button 1 only reports the configuration and leaves the molecule as it was. With another button
// the perceived value itself becomes the atom's mark, so running this on a non-chiral atom stores
// 0 and takes away a mark it had.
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
    // Perceived and stored codes run in opposite order: Z is perceived as 1 and stored as 2, E is
    // perceived as 2 and stored as 1. A bond without a configuration gets 0, which clears an
    // earlier mark.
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
    // The mark follows from the command's place in the range checked above, so the stereo commands
    // must stay consecutive and start with StereoR. StereoR gives 1, the value perceivedRS uses
    // for R, which is what makes the comparison with the drawing further down possible. Choosing
    // the mark the atom already has sets it back to 0.
    const int mark = Selection.CommandNo - command::StereoR + 1;
    mol_.atoms().SetStereo(atom, mol_.atoms().GetStereo(atom) == mark ? 0 : mark);
    const int now = mol_.atoms().GetStereo(atom);

    // Button 1 changes the mark alone; another button also brings the drawn wedges into line with
    // it. StereoRorS is kept out because it names no single configuration that a wedge could show.
    if (Selection.MouseButton1 != 1 && Selection.CommandNo != command::StereoRorS) {
        std::vector<std::uint32_t> wedges;
        // Only wedges whose first atom is this one are collected. A wedge that starts at a
        // neighbour describes that neighbour, and changing it here would alter the wrong centre.
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b)
            if (isWedge(mol_.bonds().GetBondType(b)) && mol_.bonds().GetAtomNumber(b, 1) == atom) wedges.push_back(b);
        if (now == 0) {
            for (std::uint32_t b : wedges) {
                mol_.bonds().SetBondType(b, kSingleBond);
                InvalidateBond(b);
            }
        } else if (!wedges.empty()) {
            // With wedges already drawn, their bonds are kept and only their sense is changed, and
            // only when the drawing reads differently from the mark. If R (1) is wanted and the
            // drawing gives S (2), every collected wedge is toggled; if both are 1, nothing is
            // touched.
            if (perceivedRS(mol_, atom) != now)
                for (std::uint32_t b : wedges) {
                    mol_.bonds().toggleWedge(b);
                    InvalidateBond(b);
                }
        } else {
            // The molecule's own rule picks the bond, as for every wedge placed from a descriptor.
            mol_.createStereoBonds(atom);
            // Which bond received the wedge is not known here, so all bonds of the atom are
            // repainted.
            for (std::uint32_t b : bondsOf(mol_, atom)) InvalidateBond(b);
        }
    }
    InvalidateAtom(atom);
    view_.setModified();
}

// Builds 1-based lists of atoms and bonds and hands them to layout::redraw. Any other command, or
// an empty atom list, skips the redraw but still ends in settle.
void EditingSurface::CleanAll(TSelection& Selection) {
    const std::uint32_t n = mol_.nAtoms();
    if (Selection.CommandNo == command::RedrawMolecule || Selection.CommandNo == command::RedrawGroup) {
        core::TListar atoms, bonds;
        std::uint16_t atomCount = 0;
        int bondCount = 0;
        // The fragment at the atom is drawn anew where it lies; a selected group, from the atom it hangs on.
        core::RedrawMode mode = core::kRedrawInPlace;
        std::vector<bool> listed(n + 1, false);
        if (Selection.CommandNo == command::RedrawMolecule) {
            // A click on a bond stands for its first atom. CHA1 is changed in the selection itself
            // because redraw receives it further down.
            if (Selection.CHA1 == 0 && Selection.CHB1 != 0 && Selection.CHB1 <= mol_.nBonds())
                Selection.CHA1 = mol_.bonds().GetAtomNumber(Selection.CHB1, 1);
            if (validAtom(Selection.CHA1, n)) {
                const core::TSimpleMolecule::Fragment fragment = mol_.fragmentOf(Selection.CHA1);
                fragment.writeTo(atoms);
                atomCount = static_cast<std::uint16_t>(fragment.atoms.size());
            }
        } else {
            mode = core::kRedrawFromAnchor;
            // The one slot beyond the limit is for the anchor atom CHA1, which is appended after
            // the group. The loop below therefore stops at the limit even when ListA is longer,
            // and a 0 in ListA ends the group early.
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
            // A whole fragment has no bonds leading out of it, so one listed end is enough. A
            // group needs both ends listed: in a chain 1-2-3-4 with group 3, 4 and anchor 2, bonds
            // 2-3 and 3-4 go in, while 1-2 stays out and atom 1 is not drawn anew.
            if (mode == core::kRedrawInPlace ? in1 : in1 && in2) bonds.PutData(++bondCount, static_cast<std::uint16_t>(b));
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
    // The list handed in may hold the larger side of the bond, so the side of a2 is gathered again
    // and compared with it. A side that is a2 alone lies on the axis and has nothing to turn.
    const std::vector<std::uint16_t> side = mol_.fragmentOf(a2, a1).atoms;
    const auto count = static_cast<std::uint16_t>(side.size());
    if (count <= 1) return;
    // The smaller side wins, and a tie keeps the caller's list. With NB 7 and 3 atoms on the side
    // of a2, List is overwritten with those 3 and NB becomes 3, so the caller's list does not
    // survive the call.
    if (count < NB) {
        if (List.MaxIndex() < count) List.ReDim(count);
        for (std::uint16_t k = 1; k <= count; ++k) List.PutData(k, side[k - 1]);
        NB = count;
    }
    NB = static_cast<std::uint16_t>(std::min<std::uint32_t>(NB, List.MaxIndex()));
    mirrorAcross(List, NB, a1, a2);
    settle(true);
}

void EditingSurface::mirrorAcross(const core::TListar& atoms, std::uint16_t count, std::uint16_t a1, std::uint16_t a2) {
    const std::uint32_t n = mol_.nAtoms();
    const core::PlaneVector origin = core::atomPosition(mol_.atoms(), a1);
    const core::PlaneVector along = core::atomPosition(mol_.atoms(), a2) - origin;
    // Two atoms on the same spot give no direction for the axis. Written as a negation, the test
    // also turns away a length that is not a number.
    if (!(core::length(along) > 0)) return;
    const core::LineMirror mirror(origin, along);
    std::vector<bool> mirrored(n + 1, false);
    for (std::uint16_t k = 1; k <= count && k <= atoms.MaxIndex(); ++k) {
        const std::uint16_t a = atoms.GetData(k);
        // An atom listed twice must be mirrored once only, since a second reflection would carry
        // it back: across a horizontal line through (0, 0), (5, 3) goes to (5, -3) and then to (5,
        // 3) again.
        if (!validAtom(a, n) || mirrored[a]) continue;
        mirrored[a] = true;
        core::placeAtom(mol_.atoms(), a, mirror(core::atomPosition(mol_.atoms(), a)));
    }
    // Reflecting a drawing inverts the configuration its wedges show, so wedges starting at
    // mirrored atoms are toggled to keep it. This waits until the loop above has finished because
    // it needs the complete set of mirrored atoms. A wedge that starts outside the set is left
    // alone, even if its far end was mirrored.
    for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
        const std::uint16_t first = mol_.bonds().GetAtomNumber(b, 1);
        if (validAtom(first, n) && mirrored[first]) mol_.bonds().toggleWedge(b);
    }
}

}  // namespace editor
