// Moving, rotating in and out of the plane, mirroring, resizing and deleting.
#include <algorithm>
#include <cmath>
#include <memory>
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

// The step of the enlarge and reduce commands: the fourth root of 2.
const double kSizeStep = std::pow(2.0, 0.25);
// Turns in depth and in the plane: pixels of horizontal movement per radian, slower with Ctrl.
constexpr double kTurnPixels = 100, kSlowTurnPixels = 500;

// The list counts from 1 and ends at its first zero or at MaxIndex. Numbers outside the molecule
// are left out: 4, 7, 0, 9 gives 4 and 7.
std::vector<std::uint16_t> groupOf(const core::TSimpleMolecule& mol, const core::TListar& list) {
    std::vector<std::uint16_t> atoms;
    for (std::uint32_t k = 1; k <= list.MaxIndex() && list.GetData(k) != 0; ++k)
        if (validAtom(list.GetData(k), mol.nAtoms())) atoms.push_back(list.GetData(k));
    return atoms;
}

std::vector<std::uint16_t> allAtoms(const core::TSimpleMolecule& mol) {
    std::vector<std::uint16_t> atoms;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) atoms.push_back(static_cast<std::uint16_t>(a));
    return atoms;
}

// The reverse of groupOf, for calls that take a TListar: element k of the vector goes to place k +
// 1. An empty vector still gets a list with room for one number.
std::unique_ptr<core::TListar> asListar(const std::vector<std::uint16_t>& atoms) {
    auto list = std::make_unique<core::TListar>(static_cast<std::uint32_t>(std::max<std::size_t>(atoms.size(), 1)));
    for (std::size_t k = 0; k < atoms.size(); ++k) list->PutData(static_cast<std::uint32_t>(k + 1), atoms[k]);
    return list;
}

// The first atom of a clicked bond stands for the click when no atom was clicked.
void atomFromBond(const core::TSimpleMolecule& mol, TSelection& sel) {
    // Changes the selection itself, so callers read CHA1 after this call. With neither an atom nor
    // a valid bond, CHA1 stays 0.
    if (sel.CHA1 == 0 && validBond(mol, sel.CHB1)) sel.CHA1 = mol.bonds().GetAtomNumber(sel.CHB1, 1);
}

// What the live drags share: the moving atoms are out of the picture, and the bonds that touch
// them follow the cursor as rubber bands.
class MovingDrag : public Drag {
public:
    // The atoms must be numbers from 1 to nAtoms(), as they index the flags unchecked. The bonds
    // are gathered once: the drags change coordinates and not numbering, so the bond numbers hold
    // until the release.
    MovingDrag(EditingSurface& surface, std::uint8_t button, std::vector<std::uint16_t> atoms)
        : Drag(button), surface_(surface), mol_(surface.molecule()), atoms_(std::move(atoms)) {
        std::vector<bool> moving(mol_.nAtoms() + 1, false);
        for (std::uint16_t a : atoms_) moving[a] = true;
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            const std::uint16_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
            // One moving end is enough, and a bond with both ends moving is still listed once.
            if ((validAtom(a1, mol_.nAtoms()) && moving[a1]) || (validAtom(a2, mol_.nAtoms()) && moving[a2])) bonds_.push_back(b);
        }
    }

    // Reads the current coordinates of both ends, so a bond to a resting atom stretches while one
    // inside the moving part keeps its shape.
    Overlay overlay() const override {
        Overlay o;
        for (std::uint32_t b : bonds_)
            o.rubberBands.push_back({pointOf(mol_.bonds().GetAtomNumber(b, 1)), pointOf(mol_.bonds().GetAtomNumber(b, 2))});
        return o;
    }

    std::vector<std::uint16_t> movingAtoms() const override { return atoms_; }

protected:
    platform::Point pointOf(std::uint32_t atom) const {
        // A bond end that names no atom gives the point (0, 0) instead of an out-of-range read.
        if (!validAtom(atom, mol_.nAtoms())) return {};
        return {mol_.XRoundForDC(mol_.atoms().GetXCoor(atom)), mol_.YRoundForDC(mol_.atoms().GetYCoor(atom))};
    }
    void settle(bool fit) { surface_.settle(fit); }

    EditingSurface& surface_;
    geometry::TEditedMolecule& mol_;
    std::vector<std::uint16_t> atoms_;
    std::vector<std::uint32_t> bonds_;
};

class MoveDrag : public MovingDrag {
public:
    // The list is made from the base class's atoms_, because the parameter has already been moved
    // from by then.
    MoveDrag(EditingSurface& surface, std::uint8_t button, std::vector<std::uint16_t> atoms, platform::Point reference)
        : MovingDrag(surface, button, std::move(atoms)), last_(reference), list_(asListar(atoms_)) {
        // The size is tested first, so atoms_[0] is not read from an empty vector.
        lone_ = atoms_.size() == 1 && mol_.atoms().GetNB(atoms_[0]) == 0;
    }

    // Moves the atoms themselves by the cursor's offset since the last call. The offsets add up to
    // the whole distance from the reference point: from 100 to 104 and then 110 gives 4 + 6 = 10.
    void move(platform::Point cursor, Keys) override {
        surface_.AtomMove(static_cast<std::uint16_t>(atoms_.size()), cursor.x - last_.x, cursor.y - last_.y, *list_);
        last_ = cursor;
    }

    // The atoms are already in their final place, so the release has nothing left to compute.
    void finish() override { settle(true); }

    Overlay overlay() const override {
        Overlay o = MovingDrag::overlay();
        if (lone_) {
            // A lone atom has no bonds to follow the cursor: a small cross stands for it.
            const platform::Point p = pointOf(atoms_[0]);
            o.marks.push_back({{p.x - 5, p.y - 5}, {p.x + 5, p.y + 5}});
            o.marks.push_back({{p.x - 5, p.y + 5}, {p.x + 5, p.y - 5}});
        }
        return o;
    }

private:
    platform::Point last_;
    std::unique_ptr<core::TListar> list_;
    bool lone_ = false;
};

// Turning in the plane: horizontal movement turns the atoms about the centre, leftwards by
// positive angles; the release turns them once by the whole angle, rounded to 15 degrees near it.
class RotateDrag : public MovingDrag {
public:
    // Keeps the starting coordinates in the order of atoms_, so that finish() can pair them by
    // index.
    RotateDrag(EditingSurface& surface, std::uint8_t button, std::vector<std::uint16_t> atoms, Vector centre, int referenceX)
        : MovingDrag(surface, button, std::move(atoms)), centre_(centre), lastX_(referenceX) {
        for (std::uint16_t a : atoms_) start_.push_back({mol_.atoms().GetXCoor(a), mol_.atoms().GetYCoor(a)});
    }

    void move(platform::Point cursor, Keys keys) override {
        // Each step is divided by the speed in force at that moment, so pressing Ctrl halfway
        // slows further turning without a jump. A move of 50 pixels to the left is 0.5 radian, or
        // 0.1 with Ctrl.
        const double step = (lastX_ - cursor.x) / (keys.ctrl ? kSlowTurnPixels : kTurnPixels);
        angle_ += step;
        // Turns the present coordinates by the last step, which lets rounding errors build up over
        // a long drag. That does no lasting harm, as finish() starts again from start_.
        for (std::uint16_t a : atoms_) {
            const Vector p = turned(mol_.atoms().GetXCoor(a), mol_.atoms().GetYCoor(a), centre_.x, centre_.y, step * kDegrees);
            mol_.atoms().SetXCoor(a, p.x);
            mol_.atoms().SetYCoor(a, p.y);
        }
        lastX_ = cursor.x;
    }

    // Replaces the live result with a single turn of the starting coordinates, so the final
    // picture does not depend on how many steps the drag took.
    void finish() override {
        double degrees = angle_ * kDegrees;
        const double fifteens = std::fabs(degrees / 15), fraction = fifteens - std::floor(fifteens);
        // A tenth of 15 is 1.5 degrees, so 44 (fraction 0.93) becomes 45 while 50 (fraction 0.33)
        // stays. Without the 5-degree condition a deliberate turn of 1 degree would be rounded to
        // none.
        if (std::fabs(degrees) > 5 && (fraction < 0.1 || fraction > 0.9)) degrees = std::nearbyint(degrees / 15) * 15;
        for (std::size_t k = 0; k < atoms_.size(); ++k) {
            const Vector p = turned(start_[k].x, start_[k].y, centre_.x, centre_.y, degrees);
            mol_.atoms().SetXCoor(atoms_[k], p.x);
            mol_.atoms().SetYCoor(atoms_[k], p.y);
        }
        settle(true);
    }

private:
    Vector centre_;
    int lastX_;
    double angle_ = 0;  // radians
    std::vector<Vector> start_;
};

// Turning in depth: horizontal movement turns about the vertical axis, vertical movement about the
// horizontal one, always from the coordinates at the start of the drag.
class DepthDrag : public MovingDrag {
public:
    // The depth is kept along with x and y, since both turns mix it into the coordinates on the
    // screen.
    DepthDrag(EditingSurface& surface, std::uint8_t button, std::vector<std::uint16_t> atoms, Vector centre,
              platform::Point start)
        : MovingDrag(surface, button, std::move(atoms)), centre_(centre), last_(start) {
        for (std::uint16_t a : atoms_)
            start_.push_back({mol_.atoms().GetXCoor(a), mol_.atoms().GetYCoor(a), mol_.atoms().GetZCoor(a)});
    }

    // Gathers the two angles step by step, so Ctrl may change during the drag, but applies them in
    // full to start_, so no rounding errors build up.
    void move(platform::Point cursor, Keys keys) override {
        const double pixels = keys.ctrl ? kSlowTurnPixels : kTurnPixels;
        anX_ += (last_.x - cursor.x) / pixels;
        anY_ += (last_.y - cursor.y) / pixels;
        const double cx = std::cos(anX_), sx = std::sin(anX_), cy = std::cos(anY_), sy = std::sin(anY_);
        for (std::size_t k = 0; k < atoms_.size(); ++k) {
            const double dx = start_[k].x - centre_.x, dy = start_[k].y - centre_.y, z = start_[k].z;
            // The turn about the vertical axis comes first, giving x = dx * cx + z * sx and a
            // depth of z * cx - dx * sx; the turn about the horizontal axis then mixes that depth
            // with dy. Swapping the two would give another picture. The centre has depth 0, and
            // distances from it are kept.
            mol_.atoms().SetXCoor(atoms_[k], centre_.x + dx * cx + z * sx);
            mol_.atoms().SetYCoor(atoms_[k], centre_.y + dx * sx * sy + dy * cy - z * cx * sy);
            mol_.atoms().SetZCoor(atoms_[k], -dx * sx * cy + dy * sy + z * cx * cy);
        }
        last_ = cursor;
    }

    void finish() override { settle(true); }

    Overlay overlay() const override {
        Overlay o = MovingDrag::overlay();
        const platform::Point c{mol_.XRoundForDC(centre_.x), mol_.YRoundForDC(centre_.y)};
        // The two lines show the angles at 100 units per radian. At normal speed they match the
        // cursor's travel; with Ctrl they grow five times slower, so a travel of 50 adds 10.
        o.indicators.push_back({{mol_.XRoundForDC(centre_.x - 100 * anX_), c.y}, c});
        o.indicators.push_back({{c.x, mol_.YRoundForDC(centre_.y - 100 * anY_)}, c});
        return o;
    }

private:
    // Starting place of one atom; x and y are absolute here and are made relative to the centre in
    // move().
    struct Point3 {
        double x, y, z;
    };
    Vector centre_;
    platform::Point last_;
    // Angles in radians since the start of the drag: anX_ from horizontal movement, anY_ from
    // vertical.
    double anX_ = 0, anY_ = 0;
    std::vector<Point3> start_;
};

}  // namespace

// Shifts the first N listed atoms, or fewer if the list is shorter. It changes coordinates alone
// and is called for each cursor movement of a MoveDrag; settling is left to the end of the drag.
void EditingSurface::AtomMove(std::uint16_t N, int Dx, int Dy, const core::TListar& AtList) {
    for (std::uint16_t k = 1; k <= N && k <= AtList.MaxIndex(); ++k) {
        const std::uint16_t a = AtList.GetData(k);
        // An invalid number is skipped and the rest still move, whereas groupOf stops at a zero.
        if (!validAtom(a, mol_.nAtoms())) continue;
        mol_.atoms().SetXCoor(a, mol_.atoms().GetXCoor(a) + Dx);
        mol_.atoms().SetYCoor(a, mol_.atoms().GetYCoor(a) + Dy);
    }
}

// Chooses the atoms and the point the drag is measured from, then leaves the rest to MoveDrag.
// Nothing is moved here.
void EditingSurface::IconMove(TSelection& Sel) {
    std::vector<std::uint16_t> atoms;
    platform::Point reference = Sel.CurPos1;
    switch (Sel.CommandNo) {
        case command::MoveAtom:
            if (validAtom(Sel.CHA1, mol_.nAtoms())) atoms.push_back(Sel.CHA1);
            break;
        case command::MoveBond:
            if (validBond(mol_, Sel.CHB1))
                atoms = {mol_.bonds().GetAtomNumber(Sel.CHB1, 1), mol_.bonds().GetAtomNumber(Sel.CHB1, 2)};
            break;
        case command::MoveGroup:
            atoms = groupOf(mol_, Sel.ListA);
            // A group's offsets are counted from CurPos2 instead of CurPos1; the wrong reference
            // would make the group jump at the first movement.
            reference = Sel.CurPos2;
            break;
        case command::MoveMolecule:
            // Must come before fragmentOf, which starts from CHA1: a click on a bond then moves
            // the molecule that bond belongs to.
            atomFromBond(mol_, Sel);
            atoms = mol_.fragmentOf(Sel.CHA1).atoms;
            break;
        default: break;
    }
    // Nothing under the click: nothing to move.
    if (atoms.empty()) return;
    startDrag(std::make_unique<MoveDrag>(*this, Sel.MouseButton1, std::move(atoms), reference), text(strings::EditorMovePrompt));
}

// Two kinds of command meet here. Aligning a bond and flipping a group act at once and end in the
// common settle; turning a group or molecule starts a drag that settles by itself on release.
void EditingSurface::Rotate(TSelection& Sel) {
    switch (Sel.CommandNo) {
        case command::RotateHorizontal:
        case command::RorateVertical: {
            if (!validBond(mol_, Sel.CHB1)) return;
            const std::uint16_t a = mol_.bonds().GetAtomNumber(Sel.CHB1, 1), b = mol_.bonds().GetAtomNumber(Sel.CHB1, 2);
            const std::vector<std::uint16_t> atoms = mol_.fragmentOf(a).atoms;
            // Atom b is tested separately because its coordinates are read next.
            if (atoms.empty() || !validAtom(b, mol_.nAtoms())) return;
            const double cx = (mol_.atoms().GetXCoor(a) + mol_.atoms().GetXCoor(b)) / 2;
            const double cy = (mol_.atoms().GetYCoor(a) + mol_.atoms().GetYCoor(b)) / 2;
            const std::unique_ptr<core::TListar> list = asListar(atoms);
            const bool horizontal = Sel.CommandNo == command::RotateHorizontal;
            // The whole fragment is turned about the middle of the bond. The target is a point one
            // unit to the right of the middle, or one unit below it: for a middle of (50, 40),
            // either (51, 40) or (50, 41).
            layout::turnFragment(mol_, static_cast<std::uint16_t>(atoms.size()), cx, cy, mol_.atoms().GetXCoor(a),
                                 mol_.atoms().GetYCoor(a), horizontal ? cx + 1 : cx, horizontal ? cy : cy + 1, *list);
            // Runs after the turn because it has to work on the new coordinates.
            layout::heteroRightDown(mol_, *list, static_cast<int>(atoms.size()));
            break;
        }
        case command::RotateGroup:
        case command::RotateMolecule: {
            std::vector<std::uint16_t> atoms;
            Vector centre;
            int referenceX = Sel.CurPos1.x;
            if (Sel.CommandNo == command::RotateGroup) {
                if (!validAtom(Sel.CHA1, mol_.nAtoms())) return;
                atoms = groupOf(mol_, Sel.ListA);
                // A group turns about the clicked atom, which need not belong to it; a molecule
                // turns about the average of its own atoms.
                centre = {mol_.atoms().GetXCoor(Sel.CHA1), mol_.atoms().GetYCoor(Sel.CHA1)};
                referenceX = Sel.CurPos2.x;
            } else {
                atomFromBond(mol_, Sel);
                atoms = mol_.fragmentOf(Sel.CHA1).atoms;
                for (std::uint16_t a : atoms) {
                    // Each term is divided as it is added, so an empty fragment skips the loop and
                    // never divides by zero.
                    centre.x += mol_.atoms().GetXCoor(a) / static_cast<double>(atoms.size());
                    centre.y += mol_.atoms().GetYCoor(a) / static_cast<double>(atoms.size());
                }
            }
            if (atoms.empty()) return;
            startDrag(std::make_unique<RotateDrag>(*this, Sel.MouseButton1, std::move(atoms), centre, referenceX),
                      text(strings::EditorRotatePrompt));
            // Returns instead of breaking, so the common settle is not run before the user has
            // turned anything.
            return;
        }
        case command::RotateFlipGroup: {
            const std::vector<std::uint16_t> atoms = groupOf(mol_, Sel.ListA);
            if (atoms.empty() || !validBond(mol_, Sel.CHB1)) return;
            // The temporary list lives until the call ends, so nothing may hold on to it
            // afterwards. The bond's two atoms give the mirror line.
            mirrorAcross(*asListar(atoms), static_cast<std::uint16_t>(atoms.size()), mol_.bonds().GetAtomNumber(Sel.CHB1, 1),
                         mol_.bonds().GetAtomNumber(Sel.CHB1, 2));
            break;
        }
        default: return;
    }
    settle(true);
}

// With an atom under the click, its fragment turns in depth about that atom; otherwise all atoms
// turn about the clicked point.
void EditingSurface::ZROT(TSelection& Sel) {
    if (mol_.nAtoms() == 0) return;
    std::vector<std::uint16_t> atoms;
    Vector centre{static_cast<double>(Sel.CurPos1.x), static_cast<double>(Sel.CurPos1.y)};
    if (validAtom(Sel.CHA1, mol_.nAtoms())) {
        atoms = mol_.fragmentOf(Sel.CHA1).atoms;
        centre = {mol_.atoms().GetXCoor(Sel.CHA1), mol_.atoms().GetYCoor(Sel.CHA1)};
    } else {
        atoms = allAtoms(mol_);
    }
    startDrag(std::make_unique<DepthDrag>(*this, Sel.MouseButton1, std::move(atoms), centre, Sel.CurPos1),
              text(strings::EditorRotatePrompt));
}

// MirrorX and MirrorY reflect about a clicked atom, taking just its fragment, or about the clicked
// point, taking the whole molecule.
void EditingSurface::Mirror(TSelection& Sel) {
    switch (Sel.CommandNo) {
        case command::MirrorX:
        case command::MirrorY: {
            const bool onAtom = validAtom(Sel.CHA1, mol_.nAtoms());
            const std::vector<std::uint16_t> atoms = onAtom ? mol_.fragmentOf(Sel.CHA1).atoms : allAtoms(mol_);
            // Copied before the loop, because the loop also writes the clicked atom's own
            // coordinates.
            const double x0 = onAtom ? mol_.atoms().GetXCoor(Sel.CHA1) : Sel.CurPos1.x;
            const double y0 = onAtom ? mol_.atoms().GetYCoor(Sel.CHA1) : Sel.CurPos1.y;
            std::vector<bool> moving(mol_.nAtoms() + 1, false);
            for (std::uint16_t a : atoms) {
                moving[a] = true;
                // The distance to the axis changes sign: with the axis at 100, an atom at 130 goes
                // to 70, and one on the axis stays.
                if (Sel.CommandNo == command::MirrorX) mol_.atoms().SetXCoor(a, 2 * x0 - mol_.atoms().GetXCoor(a));
                else mol_.atoms().SetYCoor(a, 2 * y0 - mol_.atoms().GetYCoor(a));
            }
            for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
                const std::uint16_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
                const bool touched = (validAtom(a1, mol_.nAtoms()) && moving[a1]) || (validAtom(a2, mol_.nAtoms()) && moving[a2]);
                // Reflecting a flat drawing swaps left and right at a stereocentre and so inverts
                // it; changing the wedges as well makes up for that. Each touched bond is toggled
                // once, even with both ends reflected, as a second toggle would undo the first.
                if (touched) mol_.bonds().toggleWedge(b);
            }
            break;
        }
        case command::MirrorExchangeGroups:
            if (!validBond(mol_, Sel.CHB1) || !validBond(mol_, Sel.CHB2)) return;
            // A result other than 0 is reported as the two bonds having no common atom; the common
            // settle below still runs.
            if (layout::exchangeGroups(mol_, Sel.CHB1, Sel.CHB2) != 0) error(text(strings::EditorNoCommonAtom));
            break;
        default: return;
    }
    settle(true);
}

// Scales a whole fragment or molecule, or changes one bond by shifting the atoms on one side of it
// without altering their shape. The lambdas scale and shift by atom number and find the atoms on
// one side of a bond.
void EditingSurface::Resize(TSelection& Sel) {
    core::TAtomArray& atoms = mol_.atoms();
    // The centre comes in by value, so it stays fixed while the atoms are written, and an atom at
    // the centre does not move. With the centre at 100 and a factor of 1.189, an atom at 130 goes
    // to 135.7.
    auto scaleAbout = [&atoms](const std::vector<std::uint16_t>& list, double cx, double cy, double factor) {
        for (std::uint16_t a : list) {
            atoms.SetXCoor(a, cx + (atoms.GetXCoor(a) - cx) * factor);
            atoms.SetYCoor(a, cy + (atoms.GetYCoor(a) - cy) * factor);
        }
    };
    auto shift = [&atoms](const std::vector<std::uint16_t>& list, double dx, double dy) {
        for (std::uint16_t a : list) {
            atoms.SetXCoor(a, atoms.GetXCoor(a) + dx);
            atoms.SetYCoor(a, atoms.GetYCoor(a) + dy);
        }
    };
    // The side of a bond from its atom `from`, without passing `other`; ring: the walk came round.
    auto side = [this](std::uint16_t from, std::uint16_t other, bool& ring) {
        core::TSimpleMolecule::Fragment found = mol_.fragmentOf(from, other);
        ring = found.reachesExcluded;
        // The explicit move is needed because found.atoms is a member of a local, which a plain
        // return would copy.
        return std::move(found.atoms);
    };

    switch (Sel.CommandNo) {
        case command::ResizeLarger:
        case command::ResizeSmaller: {
            atomFromBond(mol_, Sel);
            const double factor = Sel.CommandNo == command::ResizeLarger ? kSizeStep : 1 / kSizeStep;
            // The fragment is scaled about the clicked atom, or all atoms about the clicked point
            // if there is none.
            if (validAtom(Sel.CHA1, mol_.nAtoms()))
                scaleAbout(mol_.fragmentOf(Sel.CHA1).atoms, atoms.GetXCoor(Sel.CHA1), atoms.GetYCoor(Sel.CHA1), factor);
            else scaleAbout(allAtoms(mol_), Sel.CurPos1.x, Sel.CurPos1.y, factor);
            break;
        }
        case command::ResizeBondEnlarge:
        case command::ResizeBondReduce: {
            // A click beside every bond has no bond to change.
            if (!validBond(mol_, Sel.CHB1)) return;
            core::TListar ringSide;
            std::uint16_t ringSideCount = 0;
            // In a ring neither side can move alone without distorting the other bonds, so the
            // command is refused. Otherwise the call leaves the atoms on the first end's side in
            // ringSide, counted from 1, and they are used below.
            if (mol_.RingBond(Sel.CHB1, ringSide, ringSideCount)) {
                error(text(strings::EditorRingBond));
                return;
            }
            const std::uint16_t a1 = mol_.bonds().GetAtomNumber(Sel.CHB1, 1), a2 = mol_.bonds().GetAtomNumber(Sel.CHB1, 2);
            bool ring = false;
            const std::vector<std::uint16_t> second = side(a2, a1, ring);
            // The side with fewer atoms moves, so most of the drawing stays where it is; on a tie
            // it is the first end's side.
            const bool firstSmaller = ringSideCount <= second.size();
            std::vector<std::uint16_t> moving = second;
            if (firstSmaller) {
                moving.clear();
                for (std::uint16_t k = 1; k <= ringSideCount; ++k) moving.push_back(ringSide.GetData(k));
            }
            // m is the end that moves with its side, f the end that stays. The unit vector below
            // points from f to m, so the bond keeps its direction.
            const std::uint16_t m = firstSmaller ? a1 : a2, f = firstSmaller ? a2 : a1;
            const double length = mol_.BondLength(Sel.CHB1);
            // Written as a negation so that a length that is not a number is refused along with
            // zero, before the divisions by it.
            if (!(length > 0)) return;
            const double ux = (atoms.GetXCoor(m) - atoms.GetXCoor(f)) / length,
                         uy = (atoms.GetYCoor(m) - atoms.GetYCoor(f)) / length;
            const double newLength = Sel.CommandNo == command::ResizeBondEnlarge ? length * kSizeStep : length / kSizeStep;
            // Puts m at newLength from f along the old direction, which comes to a shift of
            // newLength - length. Enlarging 40 gives 47.57, so the whole side moves by 7.57.
            shift(moving, atoms.GetXCoor(f) - atoms.GetXCoor(m) + newLength * ux,
                  atoms.GetYCoor(f) - atoms.GetYCoor(m) + newLength * uy);
            break;
        }
        case command::ResizeLikeBond: {
            // Without a reference bond there is no length to give, and a bond without length has no
            // direction to keep.
            if (!validBond(mol_, Sel.CHB1) || !validBond(mol_, Sel.CHB2)) return;
            // The first bond gives the length and the second one is changed.
            const double reference = mol_.BondLength(Sel.CHB1), length = mol_.BondLength(Sel.CHB2);
            if (!(reference > 0.001) || !(length > 0.001)) return;
            const std::uint16_t a1 = mol_.bonds().GetAtomNumber(Sel.CHB2, 1), a2 = mol_.bonds().GetAtomNumber(Sel.CHB2, 2);
            bool ring = false;
            const std::vector<std::uint16_t> first = side(a1, a2, ring);
            // A ring bond cannot be changed alone, so the whole molecule is scaled about the
            // bond's middle instead. A reference of 30 and a length of 40 give a factor of 0.75.
            if (ring) {
                scaleAbout(allAtoms(mol_), (atoms.GetXCoor(a1) + atoms.GetXCoor(a2)) / 2,
                           (atoms.GetYCoor(a1) + atoms.GetYCoor(a2)) / 2, reference / length);
                break;
            }
            // The flag needs no look here: the walk from a1 has already shown that no other way
            // leads to a2.
            bool unused = false;
            const std::vector<std::uint16_t> second = side(a2, a1, unused);
            const bool firstSmaller = first.size() <= second.size();
            const std::uint16_t m = firstSmaller ? a1 : a2, f = firstSmaller ? a2 : a1;
            // The relative change of length, applied to the vector from f to m: with a reference
            // of 30 and a length of 40, k is -0.25 and the side moves 10 closer.
            const double k = reference / length - 1;
            shift(firstSmaller ? first : second, (atoms.GetXCoor(m) - atoms.GetXCoor(f)) * k,
                  (atoms.GetYCoor(m) - atoms.GetYCoor(f)) * k);
            break;
        }
        default: return;
    }
    // Asks for no fit, unlike the moves, turns and mirrors, which pass true.
    settle(false);
}

// Each command deletes what its own field of the selection names: CHA1, CHB1 or ListA. An empty
// molecule is left alone, without settling.
void EditingSurface::IconDelete(TSelection& Sel) {
    if (mol_.nAtoms() == 0) return;
    switch (Sel.CommandNo) {
        case command::DeleteAtom: mol_.DeleteAtom(Sel.CHA1); break;
        case command::DeleteBond: mol_.DeleteBond(Sel.CHB1); break;
        case command::DeleteGroup: mol_.DeleteGroup(Sel.ListA); break;
        case command::DeleteFragment:
            atomFromBond(mol_, Sel);
            // CHA1 may still be 0 after atomFromBond if the click hit neither an atom nor a bond;
            // then nothing is deleted.
            if (validAtom(Sel.CHA1, mol_.nAtoms())) mol_.DeleteFragment(Sel.CHA1);
            break;
        default: return;
    }
    // Deleting changes which atoms are joined, so the neighbour data is rebuilt before settling.
    mol_.DefineConn();
    settle(false);
}

}  // namespace editor
