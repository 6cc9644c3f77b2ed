// Atoms, bonds, the compass, charges and isotopes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

#include "core/chem_codes.h"
#include "core/common.h"
#include "editor/commands.h"
#include "editor/editing_geometry.h"
#include "editor/editing_surface.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace editor {

using namespace core::chem;
using namespace geometry_steps;
namespace strings = platform::strings;

namespace {

// Element lists hold at most 30 codes.
constexpr std::size_t kElementListSize = 30;
// A rubber-band bond needs this much |dx| + |dy|.
constexpr int kShortestRubberBand = 15;

// One full table is enough to refuse, since growing a bond needs room for a new atom as well as a
// new bond.
bool atLimits(const geometry::TEditedMolecule& mol) {
    return mol.nAtoms() >= geometry::kEditedAtomLimit || mol.nBonds() >= geometry::kEditedBondLimit;
}

std::string trimmed(std::string s) {
    core::TrimBlanks(s);
    return s;
}

// The drag that grows a bond from an atom: the end follows the cursor in 30-degree steps (free
// with Ctrl) at the atom's reference length (any length with Shift, kept after Shift is let go).
class BondDrag : public Drag {
public:
    using Place = std::function<void(double x, double y)>;

    // The place callback runs on release, with the end point reached by then. The constructor
    // fixes the starting direction and length, so a release without any move still places an atom
    // at p0_.
    BondDrag(EditingSurface& surface, const TSelection& sel, Place place)
        : Drag(sel.MouseButton1), mol_(surface.molecule()), atom_(sel.CHA1), place_(std::move(place)) {
        x0_ = mol_.atoms().GetXCoor(atom_);
        y0_ = mol_.atoms().GetYCoor(atom_);
        double xv = 1, yv = 0;
        mol_.UnitVector(atom_, xv, yv);
        baseAngle_ = directionAngle(xv, yv);
        // Unless IsC1 is set, the starting direction is put on the 30-degree grid and the unit
        // vector rebuilt from it, so that p0_ and baseAngle_ describe the same direction.
        if (!sel.IsC1) {
            baseAngle_ = snap30(baseAngle_);
            xv = std::cos(baseAngle_ / kDegrees);
            yv = std::sin(baseAngle_ / kDegrees);
        }
        // An atom on top of its first neighbour has no length to measure by.
        referenceLength_ = surface.referenceLength(atom_);
        // Written as a negated comparison so that a NaN length also falls back to the default;
        // move divides by this value.
        if (!(referenceLength_ > 1e-6)) referenceLength_ = core::DefaultBondLength;
        p0_ = {x0_ + xv * referenceLength_, y0_ + yv * referenceLength_};
        end_ = p0_;
        length_ = referenceLength_;
    }

    void move(platform::Point cursor, Keys keys) override {
        const double length = keys.shift ? std::hypot(cursor.x - x0_, cursor.y - y0_) : length_;
        const platform::Point start = startPoint();
        const double dx = cursor.x - start.x, dy = cursor.y - start.y, d = std::hypot(dx, dy);
        // A dead zone around the atom, where the direction would jump about and d could be 0. A
        // cursor 8 across and 8 down is 11.3 away but not over 10 on either axis, so the bond
        // keeps its last position.
        if (!(d > 10 && length > 0.1 && (std::fabs(dx) > 10 || std::fabs(dy) > 10))) return;
        // The angle is the turn from baseAngle_, so the 30-degree steps count from the starting
        // direction and not from the x axis.
        double angle = directionAngle(dx / d, dy / d) - baseAngle_;
        if (!keys.ctrl) angle = snap30(angle);
        if (angle == angle_ && length == length_) return;
        angle_ = angle;
        length_ = length;
        const Vector r = turned(p0_.x, p0_.y, x0_, y0_, angle_);
        // The turned point r is still referenceLength_ away from the atom, so its offset is scaled
        // to the wanted length: with a reference of 40 and a length of 60, an offset of (40, 0)
        // becomes (60, 0).
        end_ = {x0_ + length_ * (r.x - x0_) / referenceLength_, y0_ + length_ * (r.y - y0_) / referenceLength_};
    }

    void finish() override { place_(end_.x, end_.y); }

    Overlay overlay() const override {
        Overlay o;
        o.rubberBands.push_back({startPoint(), {mol_.XRoundForDC(end_.x), mol_.YRoundForDC(end_.y)}});
        return o;
    }

private:
    platform::Point startPoint() const { return {mol_.XRoundForDC(x0_), mol_.YRoundForDC(y0_)}; }

    // A reference into the surface's molecule, which has to outlive the drag.
    geometry::TEditedMolecule& mol_;
    std::uint16_t atom_;
    Place place_;
    // The atom's position is taken once at the start; the atom must not move while the drag runs.
    double x0_ = 0, y0_ = 0, baseAngle_ = 0, referenceLength_ = 0;
    // p0_ is the end at turn 0 and reference length, and stays fixed. Each accepted move computes
    // end_ from it afresh, so rounding errors don't add up.
    Vector p0_, end_;
    // The turn from baseAngle_ in degrees and the current length, kept to skip moves that change
    // neither and to hold a length set with Shift.
    double angle_ = 0, length_ = 0;
};

// The rubber-band bond: a line from the first atom to the cursor; the atom whose box holds the
// cursor is highlighted and becomes the other end.
class RubberBandDrag : public Drag {
public:
    using Bond = std::function<void(std::uint16_t target, platform::Point last)>;

    // The line starts with both ends on the first atom, so a release without a move has length 0
    // and the callback in MakeBond refuses it as too short.
    RubberBandDrag(geometry::TEditedMolecule& mol, const TSelection& sel, Bond bond)
        : Drag(sel.MouseButton1), mol_(mol), atom_(sel.CHA1), bond_(std::move(bond)) {
        last_ = startPoint();
    }

    void move(platform::Point cursor, Keys) override {
        last_ = cursor;
        // Cleared on each move, so that leaving an atom's box drops it as the target.
        target_ = 0;
        int best = 10000;
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) {
            if (a == atom_) continue;
            // Distance is |dx| + |dy|, compared with FontBoxSize; among several atoms in reach a
            // nearer one replaces the earlier find. The first atom is skipped, as it can't bond to
            // itself.
            const double s = std::fabs(mol_.atoms().GetXCoor(a) - cursor.x) + std::fabs(mol_.atoms().GetYCoor(a) - cursor.y);
            if (s < mol_.FontBoxSize() && s < best) {
                target_ = static_cast<std::uint16_t>(a);
                best = static_cast<int>(std::nearbyint(s));
            }
        }
    }

    void finish() override { bond_(target_, last_); }

    Overlay overlay() const override {
        Overlay o;
        o.rubberBands.push_back({startPoint(), last_});
        o.highlightedAtom = target_;
        return o;
    }

private:
    platform::Point startPoint() const {
        return {mol_.XRoundForDC(mol_.atoms().GetXCoor(atom_)), mol_.YRoundForDC(mol_.atoms().GetYCoor(atom_))};
    }

    geometry::TEditedMolecule& mol_;
    std::uint16_t atom_;
    Bond bond_;
    platform::Point last_;
    std::uint16_t target_ = 0;
};

}  // namespace

// ---- atoms ----

void EditingSurface::NewAtom(TSelection& Sel) {
    // TransferNumber holds an element code or, from ExactlyCoordinated upward, a parameter code.
    // Without a valid atom an element is placed on its own; on an atom, a parameter code changes
    // its marks, a button other than 1 replaces the element, and button 1 drags out a new bonded
    // atom.
    const std::uint16_t atom = Sel.CHA1;
    const std::uint16_t code = Sel.TransferNumber;
    // Step 4 of every branch: a lone atom repaints everything, a collapsed drawing is fitted, and
    // an abbreviation group placed or assigned is reported.
    auto afterwards = [this](std::uint16_t groupAtom) {
        if (mol_.nAtoms() == 1) view_.invalidateAll();
        if (mol_.nBonds() > 0 && mol_.AverageBondLength() < 5) fitIntoWindow();
        // Comes after the possible refit, so the coordinates reported are those the group atom has
        // by then. Atom 0 stands for no group to report.
        if (groupAtom != 0 && GroupSelection && validAtom(groupAtom, mol_.nAtoms()))
            GroupSelection(groupAtom, mol_.XRoundForDC(mol_.atoms().GetXCoor(groupAtom)),
                           mol_.YRoundForDC(mol_.atoms().GetYCoor(groupAtom)), mol_.atoms().GetData(groupAtom).GroupID);
    };

    if (!validAtom(atom, mol_.nAtoms())) {
        // A parameter code has no atom to act on here, so nothing is added and the drawing isn't
        // marked as modified.
        if (code < parameter::ExactlyCoordinated) {
            setPrompt(text(strings::EditorUnconnectedAtom));
            view_.invalidateRect(mol_.AddAtom(code, 0, Sel.CurPos1.x, Sel.CurPos1.y));
            view_.setModified();
        }
        afterwards(0);
        return;
    }

    if (code >= parameter::ExactlyCoordinated) {
        // The list marks are dropped for whichever parameter code comes, so marking a list atom as
        // unsaturated, for instance, ends its list. The two list codes set their mark again
        // further down.
        std::uint8_t special = mol_.atoms().GetSpecial(atom) & ~kAtomListBits;
        switch (code) {
            case parameter::ExactlyCoordinated: special ^= kExactlyCoordinatedBit; break;
            // The same code applied twice takes the mark off again. Saturated and unsaturated
            // exclude each other, so setting one clears the other.
            case parameter::Unsaturated: special = (special ^ kUnsaturatedBit) & ~kSaturatedBit; break;
            case parameter::Saturated: special = (special ^ kSaturatedBit) & ~kUnsaturatedBit; break;
            default: break;
        }
        mol_.atoms().SetSpecial(atom, special);
        if (code == parameter::AtomList || code == parameter::NotList) {
            if (const std::optional<std::vector<std::uint8_t>> codes = askElementList()) {
                // Read after SetSpecial, so the record already lacks the old list marks and ends
                // up with just one of the two.
                core::TSingleAtom record = mol_.atoms().GetData(atom);
                // Zeroed first so that a shorter list leaves no codes of a longer one behind. The
                // copy is bounded by askElementList, which returns at most kElementListSize codes.
                std::fill(std::begin(record.AList), std::end(record.AList), 0);
                std::copy(codes->begin(), codes->end(), record.AList);
                // An atom with a list is stored as carbon of valence 4, whatever element it was
                // before.
                record.NA = kCarbon;
                record.NV = 4;
                record.Special |= code == parameter::AtomList ? kAtomListBit : kNotListBit;
                mol_.atoms().PutData(atom, record);
                view_.setModified();
            }
        } else {
            view_.setModified();
        }
        InvalidateAtom(atom);
        afterwards(0);
        return;
    }

    const std::uint8_t current = mol_.atoms().GetPeriodicPosition(atom);
    // Atoms with codes from kPpAtom to kLastRAtom don't grow a bond; button 1 replaces them
    // instead. The change is written into Sel, so the caller sees it too.
    if (Sel.MouseButton1 == 1 && current >= kPpAtom && current <= kLastRAtom) Sel.MouseButton1 = 2;
    if (Sel.MouseButton1 != 1) {
        core::TSingleAtom record = mol_.atoms().GetData(atom);
        record.Special &= ~kAtomListBits;
        record.NA = static_cast<std::uint8_t>(code);
        record.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(code));
        // A group number belongs to group atoms, so any other element drops it.
        if (code != kGroupAtom) record.GroupID = 0;
        mol_.atoms().PutData(atom, record);
        InvalidateAtom(atom);
        view_.setModified();
        afterwards(code == kGroupAtom ? atom : 0);
        return;
    }

    // Tested before the drag begins, so the user isn't left drawing a bond that can't be added.
    if (atLimits(mol_)) {
        InvalidateAtom(atom);
        afterwards(0);
        return;
    }
    // Runs on release, after NewAtom has returned, so atom, code and afterwards are captured by
    // value and Sel isn't captured.
    auto place = [this, atom, code, afterwards](double x, double y) {
        std::uint16_t added = 0;
        // AddAtom returns kNothingToRepaint when it added nothing. Otherwise the new atom is the
        // last one and its number is nAtoms().
        if (mol_.AddAtom(code, 0, x, y) != geometry::kNothingToRepaint) {
            added = static_cast<std::uint16_t>(mol_.nAtoms());
            mol_.AddBond(atom, added);
            InvalidateAtom(added);
            InvalidateBond(mol_.nBonds());
        }
        InvalidateAtom(atom);
        fitToWorkingArea();
        view_.setModified();
        afterwards(code == kGroupAtom ? added : 0);
    };
    startDrag(std::make_unique<BondDrag>(*this, Sel, place), text(strings::EditorBondDragPrompt));
}

// Asks again until the whole list is understood or the user cancels, which gives nullopt; a
// returned list holds at least one code. One trailing comma is tolerated: "C,N," is read as "C,N".
std::optional<std::vector<std::uint8_t>> EditingSurface::askElementList() {
    std::string offered;
    for (;;) {
        const std::optional<std::string> answer =
            prompter_.askText("Element list", "Define elements, use comma as delimiter", offered);
        if (!answer) return std::nullopt;
        std::string list = trimmed(*answer);
        if (!list.empty() && list.back() == ',') list.pop_back();
        if (list.empty()) {
            error("Empty element list");
            offered.clear();
            continue;
        }
        std::vector<std::uint8_t> codes;
        bool complete = true;
        for (std::size_t from = 0;;) {
            const std::size_t comma = list.find(',', from);
            const std::string piece = trimmed(list.substr(from, comma == std::string::npos ? comma : comma - from));
            const int code = core::TAtomArray::PositionOfAtom(piece);
            if (code == 0) {
                error(platform::formatMessage("Illegal symbol of atom: %s", {piece}));
                // The next question offers the text after the rejected symbol: if Xx is unknown,
                // "C,Xx,N" comes back as "N". With nothing after it, the field is empty.
                offered = comma == std::string::npos ? std::string() : list.substr(comma + 1);
                complete = false;
                break;
            }
            // Symbols beyond the limit are still checked for spelling but not kept.
            if (codes.size() < kElementListSize) codes.push_back(static_cast<std::uint8_t>(code));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (complete) return codes;
    }
}

// ---- bonds ----

void EditingSurface::NewBond(TSelection& Sel) {
    // A valid bond number takes precedence and that bond is changed in place; otherwise a carbon
    // is grown from the atom by a drag. Unlike NewAtom, the button isn't looked at here.
    const std::uint16_t code = Sel.TransferNumber;
    if (Sel.CHB1 != 0 && Sel.CHB1 <= mol_.nBonds()) {
        changeBond(Sel.CHB1, code);
        InvalidateBond(Sel.CHB1);
        view_.setModified();
        return;
    }
    const std::uint16_t atom = Sel.CHA1;
    if (!validAtom(atom, mol_.nAtoms()) || atLimits(mol_)) {
        view_.setModified();
        return;
    }
    auto place = [this, atom, code](double x, double y) {
        if (mol_.AddAtom(kCarbon, 0, x, y) != geometry::kNothingToRepaint) {
            const auto added = static_cast<std::uint16_t>(mol_.nAtoms());
            // Counted before AddBond: had it added nothing, nBonds() would name an older bond and
            // the type would be set on that one.
            const std::uint32_t bonds = mol_.nBonds();
            mol_.AddBond(atom, added);
            // Query marks and E/Z marks are no bond types: a bond drawn with them stays single.
            if (mol_.nBonds() > bonds && code <= kEitherBond) mol_.bonds().SetBondType(mol_.nBonds(), code);
            mol_.DefineConn();
            InvalidateBond(mol_.nBonds());
        }
        fitToWorkingArea();
        view_.setModified();
    };
    startDrag(std::make_unique<BondDrag>(*this, Sel, place), text(strings::EditorTurnDragPrompt));
}

// Tries three ranges of code in turn: query marks go to the special field, E/Z marks to BStereo,
// and what is left up to 99 is a bond type. A new type also corrects the current valence of both
// end atoms; the two kinds of marks leave it alone.
void EditingSurface::changeBond(std::uint16_t bond, std::uint16_t code) {
    core::TBondArray& bonds = mol_.bonds();
    if (code >= parameter::ChainBond && code <= parameter::CisTransBond) {
        // Rows: the current mark 0 (or an unknown one) to 5; columns: chain, ring, cis/trans.
        static constexpr std::uint8_t kNextMark[6][3] = {{1, 2, 3}, {0, 2, 4}, {1, 0, 5}, {4, 5, 0}, {3, 5, 1}, {4, 3, 2}};
        // Chain and ring replace each other, while cis/trans combines with either: from 0, chain
        // gives 1, cis/trans then gives 4, ring then gives 5, and ring once more gives 3,
        // cis/trans alone. Unknown marks must become 0 before they index the table.
        const int current = bonds.GetSpecial(bond) <= 5 ? bonds.GetSpecial(bond) : 0;
        bonds.SetSpecial(bond, kNextMark[current][code - parameter::ChainBond]);
        return;
    }
    core::TSingleBond record = bonds.GetData(bond);
    if (code >= parameter::StereoE && code <= parameter::StereoEorZ) {
        // Counted from 1 because 0 means no mark. Choosing the mark the bond already has removes
        // it.
        const std::uint8_t mark = static_cast<std::uint8_t>(code - parameter::StereoE + 1);
        record.BStereo = record.BStereo == mark ? 0 : mark;
        bonds.PutData(bond, record);
        return;
    }
    if (code > 99) return;
    const std::uint32_t n = mol_.nAtoms();
    if (isWedge(code) && validAtom(record.AT[1], n)) {
        const std::uint8_t second = mol_.atoms().GetPeriodicPosition(record.AT[1]);
        // The atom order gives a wedge its direction, so choosing a wedge again turns it round.
        // Hydrogen and oxygen stay second once there: H-C becomes C-H, and the next click leaves
        // it.
        if (second != kHydrogen && second != kOxygen) std::swap(record.AT[0], record.AT[1]);
    }
    // Taken before TB is overwritten, as it needs the old type. Going from a bond valence of 1 to
    // one of 2 gives 1, which is added to both ends.
    const int change = core::TBondArray::GetValence(code) - core::TBondArray::GetValence(record.TB);
    record.TB = static_cast<std::uint8_t>(code);
    // E/Z marks have a meaning on double bonds only.
    if (code != kDoubleBond) record.BStereo = 0;
    bonds.PutData(bond, record);
    for (const std::uint16_t a : record.AT) {
        if (!validAtom(a, n)) continue;
        // Clamped because the stored value is an unsigned byte. Exceeding the element's maximum
        // only marks the atom as an error; the bond keeps its new type.
        const int valence = std::clamp(mol_.atoms().GetCurrValence(a) + change, 0, 255);
        mol_.atoms().SetCurrValence(a, static_cast<std::uint8_t>(valence));
        if (valence > core::TAtomArray::MaxValencyOfAtom(mol_.atoms().GetPeriodicPosition(a))) markErrorBox(a);
    }
}

// Joins the two ends held in Sel, where atom number 0 means that the click hit no atom. Normal and
// Continous finish here, RubberBend leaves the bond to a drag, and Grid works through the compass;
// the last three set up Sel or a drag for what follows.
void EditingSurface::MakeBond(TSelection& Sel, bool& TestInstall) {
    switch (Sel.CommandNo) {
        case command::Normal:
        case command::Continous: {
            // The first end must exist before the second is added, since its number is passed
            // along to AddAtom.
            if (Sel.CHA1 == 0 && mol_.AddAtom(kCarbon, Sel.CHA2, Sel.CurPos1.x, Sel.CurPos1.y) != geometry::kNothingToRepaint)
                Sel.CHA1 = static_cast<std::uint16_t>(mol_.nAtoms());
            if (Sel.CHA2 == 0 && mol_.AddAtom(kCarbon, Sel.CHA1, Sel.CurPos2.x, Sel.CurPos2.y) != geometry::kNothingToRepaint)
                Sel.CHA2 = static_cast<std::uint16_t>(mol_.nAtoms());
            // An end that AddAtom refused still has number 0, and then no bond is made.
            if (Sel.CHA1 != 0 && Sel.CHA2 != 0) view_.invalidateRect(mol_.AddBond(Sel.CHA1, Sel.CHA2));
            InvalidateAtom(Sel.CHA1);
            InvalidateAtom(Sel.CHA2);
            if (Sel.CommandNo == command::Continous) {
                // The second end becomes the first end of the next bond, so further clicks
                // continue the chain. The fields describing the click move along with the atom.
                Sel.CHA1 = Sel.CHA2;
                Sel.CurPos1 = Sel.CurPos2;
                Sel.MouseButton1 = Sel.MouseButton2;
                Sel.CHB1 = Sel.CHB2;
                Sel.IsS1 = Sel.IsS2;
                Sel.IsC1 = Sel.IsC2;
            }
            view_.setModified();
            return;
        }
        case command::RubberBend: {
            if (Sel.CHA1 == 0) {
                const platform::Rect area = mol_.AddAtom(kCarbon, 0, Sel.CurPos1.x, Sel.CurPos1.y);
                if (area == geometry::kNothingToRepaint) return;
                Sel.CHA1 = static_cast<std::uint16_t>(mol_.nAtoms());
                view_.invalidateRect(area);
                // Painted at once because the drag shows its line over a picture taken when it
                // begins, and the new atom has to be in it.
                view_.repaintNow();
            }
            if (!validAtom(Sel.CHA1, mol_.nAtoms())) return;
            const std::uint16_t first = Sel.CHA1;
            // Called on release, when MakeBond has already returned, so the first atom's number is
            // captured by value.
            auto bond = [this, first](std::uint16_t target, platform::Point last) {
                const int x = mol_.XRoundForDC(mol_.atoms().GetXCoor(first));
                const int y = mol_.YRoundForDC(mol_.atoms().GetYCoor(first));
                // Measured as |dx| + |dy| and applied even when an atom is highlighted: 10 across
                // and 4 down makes 14 and is refused.
                if (std::abs(last.x - x) + std::abs(last.y - y) < kShortestRubberBand) {
                    error(text(strings::EditorDistanceTooShort));
                    return;
                }
                // A release on empty ground puts a carbon there. If that is refused, target stays
                // 0 and no bond is made.
                if (target == 0 && mol_.AddAtom(kCarbon, first, last.x, last.y) != geometry::kNothingToRepaint)
                    target = static_cast<std::uint16_t>(mol_.nAtoms());
                if (target != 0 && target != first) view_.invalidateRect(mol_.AddBond(first, target));
                InvalidateAtom(target);
                InvalidateBond(mol_.nBonds());
                view_.setModified();
            };
            startDrag(std::make_unique<RubberBandDrag>(mol_, Sel, bond), text(strings::EditorBondDragPrompt));
            return;
        }
        case command::Grid: {
            const std::uint32_t n = mol_.nAtoms();
            // A second click on nothing leaves the compass where it is.
            if (!validAtom(Sel.CHA2, n) || !validAtom(Sel.CHA1, n)) return;
            // With another button the compass moves to the clicked atom and no bond is drawn.
            if (Sel.MouseButton2 != 1) {
                DrawCompass(TestInstall);
                DeleteCompass();
                // Deleting the compass lowers nAtoms(), so a higher number means that a compass
                // point was clicked, which can't be a centre.
                if (Sel.CHA2 <= mol_.nAtoms()) {
                    SetCompass(TestInstall, Sel.CHA2);
                    Sel.CHA1 = Sel.CHA2;
                }
                view_.setModified();
                return;
            }
            DrawCompass(TestInstall);
            // Read before the compass goes, because CHA2 may be one of its points. With 10 atoms
            // and 36 points, a click on atom 15 is such a click: after the deletion 15 exceeds 10,
            // and a carbon is added at this position as atom 11.
            const double x = mol_.atoms().GetXCoor(Sel.CHA2), y = mol_.atoms().GetYCoor(Sel.CHA2);
            DeleteCompass();
            bool refused = false;
            if (Sel.CHA2 > mol_.nAtoms()) {
                // Leaves room for the compass points, which SetCompass appends to the same atom
                // array afterwards.
                if (mol_.nAtoms() < geometry::kEditedAtomLimit - static_cast<std::uint32_t>(compassPoints_)) {
                    mol_.AddAtom(kCarbon, Sel.CHA1, x, y);
                    InvalidateAtom(mol_.nAtoms());
                } else {
                    error(text(strings::EditorAtomLimit));
                    refused = true;
                }
                Sel.CHA2 = static_cast<std::uint16_t>(mol_.nAtoms());
            }
            if (!refused) {
                mol_.AddBond(Sel.CHA1, Sel.CHA2);
                InvalidateBond(mol_.nBonds());
                SetCompass(TestInstall, Sel.CHA2);
                InvalidateAtom(Sel.CHA1);
                // The new centre is also the start of the next bond, so repeated clicks build a
                // chain.
                Sel.CHA1 = Sel.CHA2;
            }
            view_.setModified();
            return;
        }
        default: return;
    }
}

// ---- compass ----

bool EditingSurface::compassPresent() const {
    // Compass points are the last compassPoints_ atoms and have periodic position 0. Testing the
    // first of them is enough: with 46 atoms and 36 points that is atom 11. At least one real atom
    // must come before them.
    const std::uint32_t n = mol_.nAtoms();
    if (compassPoints_ == 0 || n <= static_cast<std::uint32_t>(compassPoints_)) return false;
    return mol_.atoms().GetPeriodicPosition(n - compassPoints_ + 1) == 0;
}

// Appends the points to the molecule's own atoms, in a circle of radius BB around CHA. It doesn't
// look for a compass already there, and DeleteCompass takes out one set at the end, so an old one
// has to be removed first. Test stays false when CHA is invalid or there is no room.
void EditingSurface::MakeCompass(std::uint16_t CHA, bool& Test, double BB) {
    Test = false;
    // The option comes from the settings unchecked; the store holds 36 points.
    const int points = std::clamp<int>(mol_.FIOPT15, kMinCompassPoints, kMaxCompassPoints);
    if (!validAtom(CHA, mol_.nAtoms()) || mol_.nAtoms() >= geometry::kEditedAtomLimit - points) return;
    const double x = mol_.atoms().GetXCoor(CHA), y = mol_.atoms().GetYCoor(CHA);
    for (int k = 0; k < points; ++k) {
        core::TSingleAtom point{};
        core::TAtomArray::AtomZero(point);
        point.NA = 0;
        // The first point lies in the direction of x, the rest at equal steps: with 36 points the
        // step is 10 degrees, and k = 9 lands at (x, y + BB).
        const double angle = 2 * std::numbers::pi * k / points;
        point.RX = x + BB * std::cos(angle);
        point.RY = y + BB * std::sin(angle);
        mol_.atoms().Append(&point, 1);
    }
    compassPoints_ = points;
    // A copy saved from an earlier compass is out of date now, and RestoreCompass must not bring
    // it back.
    compassStored_ = false;
    Test = true;
    if (InsideBoundaries() || !mol_.FIOPT8) DrawCompass(Test);
    else fitIntoWindow();
}

// Paints nothing itself but asks for a repaint around each point. It needs the points in the atom
// list, so it is called before DeleteCompass to wipe them and after they are appended to show
// them. Test reports whether there is a compass.
void EditingSurface::DrawCompass(bool& Test) {
    Test = compassPresent();
    if (!Test) return;
    const std::uint32_t n = mol_.nAtoms();
    for (std::uint32_t a = n - compassPoints_ + 1; a <= n; ++a) {
        const int x = mol_.XRoundForDC(mol_.atoms().GetXCoor(a)), y = mol_.YRoundForDC(mol_.atoms().GetYCoor(a));
        view_.invalidateRect({x - 2, y - 2, x + 2, y + 2});
    }
}

// The radius is the atom's reference length, so a bond drawn to a compass point gets that length.
void EditingSurface::SetCompass(bool& TestInstall, std::uint16_t& CHA) {
    if (!validAtom(CHA, mol_.nAtoms())) {
        TestInstall = false;
        return;
    }
    MakeCompass(CHA, TestInstall, referenceLength(CHA));
}

// Saves the points, numbered from 1, before removing them. compassPoints_ keeps its value, because
// RestoreCompass and the limit test in MakeBond still need it. Without a compass an earlier saved
// copy is left as it is.
void EditingSurface::DeleteCompass() {
    if (!compassPresent()) return;
    const std::uint32_t first = mol_.nAtoms() - compassPoints_ + 1;
    for (int k = 0; k < compassPoints_; ++k) FAtomCompass.PutData(k + 1, mol_.atoms().GetData(first + k));
    mol_.atoms().Delete(first, compassPoints_);
    compassStored_ = true;
}

void EditingSurface::RestoreCompass() {
    // Only what the last DeleteCompass took out comes back, and only when no compass is there.
    if (!compassStored_) return;
    const std::uint32_t n = mol_.nAtoms();
    // A last atom with periodic position 0 is a compass point, so a compass is already there.
    if (n > 0 && mol_.atoms().GetPeriodicPosition(n) == 0) return;
    for (int k = 1; k <= compassPoints_; ++k) {
        const core::TSingleAtom point = FAtomCompass.GetData(k);
        mol_.atoms().Append(&point, 1);
    }
    // The copy is used once; another restore needs another DeleteCompass.
    compassStored_ = false;
}

// ---- charges, isotopes, valence ----

void EditingSurface::ChangeChargeIsotop(std::uint16_t CHA, std::uint16_t CHS2, int NewVal, bool ctrlState) {
    // A negative NewVal refuses every command, although Valence alone uses the value.
    if (mol_.nAtoms() == 0 || !validAtom(CHA, mol_.nAtoms()) || NewVal < 0) return;
    core::TAtomArray& atoms = mol_.atoms();
    // An atom without isotope counts from 0.
    const int isotope = atoms.GetIzotopDifference(CHA) == kNoIsotope ? 0 : atoms.GetIzotopDifference(CHA);
    switch (CHS2) {
        case parameter::ChargeUp:
            // The limits are tested before the step, so this command can raise a charge to 8 at
            // most, and ChargeDown can lower it to -7.
            if (atoms.GetCharge(CHA) >= 8) error(text(strings::EditorChargeTooHigh));
            else atoms.SetCharge(CHA, atoms.GetCharge(CHA) + 1);
            break;
        case parameter::ChargeDown:
            if (atoms.GetCharge(CHA) <= -7) error(text(strings::EditorChargeTooLow));
            else atoms.SetCharge(CHA, atoms.GetCharge(CHA) - 1);
            break;
        case parameter::Radical: atoms.SetRadical(CHA, atoms.GetRadical(CHA) == 1 ? 0 : 1); break;
        case parameter::IsotopeUp:
            // With Ctrl either isotope command removes the isotope mark, without regard to the
            // limits.
            if (ctrlState) atoms.SetIzotopDifference(CHA, kNoIsotope);
            else if (isotope >= 31) error(text(strings::EditorIsotopeTooFar));
            else atoms.SetIzotopDifference(CHA, static_cast<std::int8_t>(isotope + 1));
            break;
        case parameter::IsotopeDown:
            if (ctrlState) atoms.SetIzotopDifference(CHA, kNoIsotope);
            else if (isotope <= -31) error(text(strings::EditorIsotopeTooFar));
            else if (std::nearbyint(atoms.GetAtomMass(CHA)) <= 1) error(text(strings::EditorMassTooLow));
            else atoms.SetIzotopDifference(CHA, static_cast<std::int8_t>(isotope - 1));
            break;
        case parameter::Valence: atoms.SetValency(CHA, NewVal); break;
        case parameter::ReactionCentre: atoms.SetRC(CHA, !atoms.GetRC(CHA)); break;
        default: break;
    }
    InvalidateAtom(CHA);
    view_.setModified();
}

}  // namespace editor
