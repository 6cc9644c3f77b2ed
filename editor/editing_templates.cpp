// Templates attached by atom, fused by bond or placed on empty space, and ring parts reflected.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/chem_codes.h"
#include "editor/editing_geometry.h"
#include "editor/editing_surface.h"
#include "editor/layout_calls.h"
#include "platform/string_table.h"

namespace editor {

using namespace core::chem;
using namespace geometry_steps;
namespace strings = platform::strings;

namespace {

Vector position(const core::TSimpleMolecule& mol, std::uint32_t atom) {
    return {mol.atoms().GetXCoor(atom), mol.atoms().GetYCoor(atom)};
}

Vector bondMiddle(const core::TSimpleMolecule& mol, std::uint32_t bond) {
    const Vector a = position(mol, mol.bonds().GetAtomNumber(bond, 1));
    const Vector b = position(mol, mol.bonds().GetAtomNumber(bond, 2));
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// The turn and size of a template just placed: its new atoms turn about the pivot as the cursor
// goes round (30-degree steps unless Ctrl) and grow with the cursor's distance while Shift is held.
class TemplateDrag : public Drag {
public:
    // Must be built after the template's atoms and bonds are in the molecule and before they move.
    // The positions recorded here are the base for every later move, so turning back and forth
    // adds up no rounding error.
    TemplateDrag(EditingSurface& surface, const TSelection& sel, Vector pivot, double baseAngle, std::uint32_t firstNewAtom,
                 std::uint32_t firstNewBond)
        : Drag(sel.MouseButton1),
          surface_(surface),
          mol_(surface.molecule()),
          click_(sel.CurPos1),
          pivot_(pivot),
          baseAngle_(baseAngle),
          firstNewBond_(firstNewBond) {
        for (std::uint32_t a = firstNewAtom; a <= mol_.nAtoms(); ++a) {
            atoms_.push_back(static_cast<std::uint16_t>(a));
            placed_.push_back(position(mol_, a));
        }
        const std::uint32_t lastBond = mol_.nBonds();
        // The molecule's last bond serves as the measure of the template's size, and Shift sets
        // its new length in pixels.
        length0_ = mol_.BondLength(lastBond);
        length_ = length0_;
    }

    void move(platform::Point cursor, Keys keys) override {
        // Once Shift is released the last length stays, so the template can be sized first and
        // then turned without losing its size.
        const double length = keys.shift ? std::hypot(cursor.x - click_.x, cursor.y - click_.y) : length_;
        const double dx = cursor.x - click_.x, dy = cursor.y - click_.y, d = std::hypot(dx, dy);
        // The cursor has to leave a square of 10 pixels around the click before anything happens,
        // which keeps a plain click from turning the template. An offset of (8, 8) is ignored,
        // (11, 0) counts. The lower limit on length keeps the atoms from shrinking onto the pivot.
        if (!(d > 0.00001 && (std::fabs(dx) > 10 || std::fabs(dy) > 10) && length > 0.1)) return;
        // The turn is relative to the direction in which the template was placed, and the snap
        // applies to that difference: placed at 30 degrees with the cursor at 95, the difference
        // of 65 snaps to 60.
        double angle = directionAngle(dx / d, dy / d) - baseAngle_;
        if (!keys.ctrl) angle = snap30(angle);
        if (angle == angle_ && length == length_) return;
        angle_ = angle;
        length_ = length;
        // A template whose last bond has no length can turn but not grow.
        const double factor = length0_ > 0 ? length_ / length0_ : 1;
        // Each atom is turned about the pivot first and then moved along the line from it. With
        // pivot (100, 100), no turn and a last bond grown from 20 to 40, an atom placed at (110,
        // 100) goes to (120, 100).
        for (std::size_t k = 0; k < atoms_.size(); ++k) {
            const Vector r = turned(placed_[k].x, placed_[k].y, pivot_.x, pivot_.y, angle_);
            mol_.atoms().SetXCoor(atoms_[k], pivot_.x + (r.x - pivot_.x) * factor);
            mol_.atoms().SetYCoor(atoms_[k], pivot_.y + (r.y - pivot_.y) * factor);
        }
    }

    void finish() override { surface_.afterTemplateDrag(); }

    Overlay overlay() const override {
        Overlay o;
        for (std::uint32_t b = firstNewBond_; b <= mol_.nBonds(); ++b) {
            const std::uint16_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
            o.rubberBands.push_back({{mol_.XRoundForDC(mol_.atoms().GetXCoor(a1)), mol_.YRoundForDC(mol_.atoms().GetYCoor(a1))},
                                     {mol_.XRoundForDC(mol_.atoms().GetXCoor(a2)), mol_.YRoundForDC(mol_.atoms().GetYCoor(a2))}});
        }
        return o;
    }

    std::vector<std::uint16_t> movingAtoms() const override { return atoms_; }

private:
    EditingSurface& surface_;
    geometry::TEditedMolecule& mol_;
    platform::Point click_;
    Vector pivot_;
    double baseAngle_;
    std::uint32_t firstNewBond_;
    std::vector<std::uint16_t> atoms_;
    std::vector<Vector> placed_;
    // Length at placement, length now, and the turn in degrees counted from the placed positions,
    // not from the previous move.
    double length0_ = 0, length_ = 0, angle_ = 0;
};

}  // namespace

// Has three ways to place the template: attached to an atom (sA), fused to a bond (sB), or free at
// the click. Each one works out a scale, a turn and a pair of matching points, and AddFragment
// carries them out. TempMol must be set, since it is used without a test. An atom hit takes
// precedence over a bond hit.
void EditingSurface::Template(TSelection& Sel) {
    geometry::TEditedMolecule& templ = *Sel.TempMol;
    if (templ.nAtoms() == 0) return;
    templ.DefineConn();
    const std::uint16_t tA = validAtom(Sel.CHA2, templ.nAtoms()) ? Sel.CHA2 : 0;
    const std::uint16_t tB = validBond(templ, Sel.CHB2) ? Sel.CHB2 : 0;
    const bool onAtom = validAtom(Sel.CHA1, mol_.nAtoms());
    const bool onBond = !onAtom && validBond(mol_, Sel.CHB1);
    const std::uint16_t sA = onAtom ? Sel.CHA1 : 0, sB = onBond ? Sel.CHB1 : 0;
    // Fusing needs the template's own bond, attaching its own atom; without them a click on the
    // structure has nothing to lay on it.
    if ((onBond && tB == 0) || (onAtom && tA == 0)) return;
    // A template bond decides the starting atom for fusing and for free placement; on an atom the
    // template's own atom does. Failing both, the walk starts at atom 1.
    const bool fromBond = tB != 0 && !onAtom;
    const std::uint16_t start = fromBond ? templ.bonds().GetAtomNumber(tB, 1) : (tA != 0 ? tA : 1);

    if (sA != 0) {
        const int neighbours = mol_.atoms().GetNB(sA);
        // With button 1 the atom gains a single bond, so one free place is enough. Another button
        // lays the template's atom on it, and the neighbours of both add up: 3 on the structure
        // and 2 on the template need a limit of at least 5.
        if (neighbours >= core::kMaxAtomNeighbours ||
            (Sel.MouseButton1 != 1 && neighbours + templ.atoms().GetNB(start) > core::kMaxAtomNeighbours)) {
            error(text(strings::EditorCannotBond));
            return;
        }
    }
    if (sB != 0) {
        // The shared bond is already counted at both ends, hence the 1 taken off. The busier
        // template end is held against both structure ends: template ends with 2 and 4 neighbours
        // give k = 3, so either structure end needs 3 free places.
        const int k = std::max(templ.atoms().GetNB(templ.bonds().GetAtomNumber(tB, 1)),
                               templ.atoms().GetNB(templ.bonds().GetAtomNumber(tB, 2))) -
                      1;
        for (int end = 1; end <= 2; ++end)
            if (mol_.atoms().GetNB(mol_.bonds().GetAtomNumber(sB, end)) > core::kMaxAtomNeighbours - k) {
                error(text(strings::EditorCannotBond));
                return;
            }
    }

    // Only the fragment containing the starting atom is placed; other fragments of the template
    // stay behind.
    const core::TSimpleMolecule::Fragment walked = templ.fragmentOf(start);
    core::TListar fragment;
    walked.writeTo(fragment);
    const auto count = static_cast<std::uint16_t>(walked.atoms.size());

    double scale = 1, cfi = 1, sfi = 0, baseAngle = 0;
    Vector oldCentre = position(templ, start), newCentre{static_cast<double>(Sel.CurPos1.x), static_cast<double>(Sel.CurPos1.y)};
    std::uint8_t button = 1;
    if (sA != 0) {
        button = Sel.MouseButton1;
        const double h = std::min(geometry_steps::referenceLength(templ, tA), templ.usualBondLength(tA));
        // A lone atom has no fragment bonds to measure by: the drawing's length.
        double i = referenceLength(sA);
        // Taking the smaller of two lengths keeps one overlong first bond from blowing up the
        // template. With 30 here and h at 20 the scale becomes 1.5.
        if (mol_.atoms().GetNB(sA) > 0) i = std::min(i, mol_.usualBondLength(sA));
        scale = h > 0 ? i / h : 1;
        oldCentre = position(templ, tA);
        const Vector atom = position(mol_, sA);
        double xv = 1, yv = 0;
        // Where several neighbours crowd the atom, or a new bond is to be drawn, UnitVector
        // supplies the direction. A template laid on an end atom instead continues the line of its
        // one bond. A lone atom, or a neighbour on the same spot, keeps the default (1, 0).
        if (button == 1 || mol_.atoms().GetNB(sA) > 1) {
            mol_.UnitVector(sA, xv, yv);
        } else if (mol_.atoms().GetNB(sA) == 1) {
            const Vector other = position(mol_, mol_.atoms().GetAC(sA, 1));
            const double d = std::hypot(atom.x - other.x, atom.y - other.y);
            if (d >= 0.0001) {
                xv = (atom.x - other.x) / d;
                yv = (atom.y - other.y) / d;
            }
        }
        baseAngle = directionAngle(xv, yv);
        if (!Sel.IsC1) baseAngle = snap30(baseAngle);
        xv = std::cos(baseAngle / kDegrees);
        yv = std::sin(baseAngle / kDegrees);
        // With button 1 the template's atom lands one structure bond away: from (100, 100) in
        // direction (1, 0) with a length of 30 it goes to (130, 100). Otherwise it lands on the
        // atom itself.
        newCentre = button == 1 ? Vector{atom.x + h * scale * xv, atom.y + h * scale * yv} : atom;
        double xv2 = 1, yv2 = 0;
        templ.UnitVector(tA, xv2, yv2);
        // The template's vector is reversed so that it points away from the structure once it is
        // turned onto (xv, yv). cfi and sfi are the cosine and sine of that turn: from (1, 0) to
        // (0, 1) they come out as 0 and 1, a quarter turn.
        xv2 = -xv2;
        yv2 = -yv2;
        cfi = xv * xv2 + yv * yv2;
        sfi = xv2 * yv - xv * yv2;
    } else if (sB != 0) {
        const double h = templ.BondLength(tB), i = mol_.BondLength(sB);
        // The template's bond takes the length of the structure's bond and their middles coincide,
        // so the two can lie on each other. A template bond without length leaves the scale at 1.
        scale = h > 0 ? i / h : 1;
        oldCentre = bondMiddle(templ, tB);
        newCentre = bondMiddle(mol_, sB);
        double xv = 0, yv = 0, xv2 = 0, yv2 = 0;
        mol_.BondUnitVector(sB, xv, yv);
        templ.BondUnitVector(tB, xv2, yv2);
        xv2 = -xv2;
        yv2 = -yv2;
        cfi = xv * xv2 + yv * yv2;
        sfi = xv2 * yv - xv * yv2;
    } else {
        const double h = mol_.AverageBondLength(), i = templ.AverageBondLength();
        if (h > 1 && i > 1) {
            // The selection's template keeps the structure's bond length for the next placement.
            for (std::uint32_t a = 1; a <= templ.nAtoms(); ++a) {
                templ.atoms().SetXCoor(a, templ.atoms().GetXCoor(a) * h / i);
                templ.atoms().SetYCoor(a, templ.atoms().GetYCoor(a) * h / i);
            }
        }
        // The rescaling above moved the starting atom, so the position read earlier no longer
        // holds.
        oldCentre = position(templ, start);
    }

    // The pivot is the structure's atom even when the template hangs one bond away, so that the
    // joining bond swings with it.
    const Vector pivot = sA != 0 ? position(mol_, sA) : newCentre;
    const std::uint32_t atoms0 = mol_.nAtoms(), bonds0 = mol_.nBonds();
    const bool added = mol_.AddFragment(templ, count, sA, sB, tB, fragment, oldCentre.x, oldCentre.y, newCentre.x, newCentre.y,
                                        scale, cfi, sfi, button);
    // The joining bond goes to the first atom added, so the fragment has to begin with the
    // attaching atom. DefineConn follows it to bring the neighbour lists up to date with this bond
    // too.
    if (added && sA != 0 && button == 1) mol_.AddBond(sA, static_cast<std::uint16_t>(atoms0 + 1));
    mol_.DefineConn();
    // A template laid on an atom counts as new from atoms0, one number earlier than in the other
    // cases: for a structure of 10 atoms, from 10 instead of 11.
    const std::uint32_t firstNewAtom = sA != 0 && button != 1 ? atoms0 : atoms0 + 1;
    // A fused template is held by the shared bond and gets no drag. The test for new bonds matters
    // because TemplateDrag measures the last bond, which a single placed atom does not have.
    if (sB == 0 && added && mol_.nBonds() > bonds0 && firstNewAtom <= mol_.nAtoms()) {
        startDrag(std::make_unique<TemplateDrag>(*this, Sel, pivot, sA != 0 ? baseAngle : 0, firstNewAtom, bonds0 + 1),
                  text(strings::EditorTurnDragPrompt));
        return;
    }
    afterTemplate(false);
}

void EditingSurface::afterTemplateDrag() { afterTemplate(true); }

void EditingSurface::afterTemplate(bool dragged) {
    const std::uint32_t n = mol_.nAtoms();
    bool collapsed = false;
    if (n > 1) {
        long spread = 0;
        for (std::uint32_t a = 1; a < n; ++a)
            spread += std::abs(mol_.XRoundForDC(mol_.atoms().GetXCoor(a + 1)) - mol_.XRoundForDC(mol_.atoms().GetXCoor(a))) +
                      std::abs(mol_.YRoundForDC(mol_.atoms().GetYCoor(a + 1)) - mol_.YRoundForDC(mol_.atoms().GetYCoor(a)));
        // The mean step between consecutively numbered atoms is taken in whole pixels: 4 atoms
        // with a spread of 18 give 4 and count as collapsed, a spread of 20 gives 5 and does not.
        // A collapsed drawing is fitted even when the fitting option is off.
        collapsed = spread / static_cast<long>(n) < 5;
    }
    if ((!InsideBoundaries() && mol_.FIOPT8) || collapsed) fitIntoWindow();
    view_.invalidateAll();
    // After a drag the drag has put the prompt back already.
    if (!dragged) setPrompt(std::string());
    view_.setModified();
}

void EditingSurface::reflectCycles(TSelection& Sel) {
    const std::uint16_t an1 = Sel.CHA1, an2 = Sel.CHA2;
    if (!validAtom(an1, mol_.nAtoms()) || !validAtom(an2, mol_.nAtoms())) return;
    if (an1 == an2 || mol_.bondNumber(an1, an2) > 0) {
        prompter_.showMessage(MessageKind::Warning, "Pair of atoms must be separated, at least, with two bonds.");
        return;
    }
    const std::vector<core::TInt32List> paths = layout::pathsBetweenAtoms(mol_, an1, an2);
    if (paths.empty()) {
        prompter_.showMessage(MessageKind::Warning, "Pair of atoms are not connected.");
        return;
    }
    // A single path is flipped itself. With several, the first stays as the fixed part and the
    // rest go over: of the two paths round a ring only the second is flipped, since flipping both
    // would merely swap the sides.
    for (std::size_t k = paths.size() == 1 ? 0 : 1; k < paths.size(); ++k) layout::flipAcrossAxis(mol_, an1, an2, paths[k]);
    view_.rescaleStructure();
    view_.invalidateAll();
}

}  // namespace editor
