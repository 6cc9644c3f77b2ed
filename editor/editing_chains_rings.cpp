// Chains and rings.
#include <cmath>
#include <numbers>

#include "core/chem_codes.h"
#include "editor/editing_geometry.h"
#include "editor/editing_surface.h"
#include "platform/string_table.h"

namespace editor {

using namespace core::chem;
using namespace geometry_steps;
namespace strings = platform::strings;

namespace {

// New atoms within this many pixels (squared) of old ones merge into them.
constexpr int kMergeSquared = 9;
constexpr int kSmallestRing = 3;

// Appends without testing the atom limit, so callers test it first: ChainDrag::finish before each
// atom, MakePoli once for the whole ring. The coordinates are set after AtomZero so that it cannot
// overwrite them.
void appendCarbon(geometry::TEditedMolecule& mol, double x, double y) {
    core::TSingleAtom atom{};
    core::TAtomArray::AtomZero(atom);
    atom.RX = x;
    atom.RY = y;
    mol.atoms().Append(&atom, 1);
}

// The zigzag chain from an atom towards the cursor: k bonds of the reference length along a
// 30-degree direction, 120-degree bond angles (left button) or 60-degree ones (compressed).
class ChainDrag : public Drag {
public:
    // The atom must already exist, since its place and reference length are read here. A chain
    // started on empty ground therefore gets its first atom in DrawChain before the drag is made.
    ChainDrag(EditingSurface& surface, std::uint16_t atom, std::uint8_t button, bool startCreated)
        : Drag(button),
          surface_(surface),
          mol_(surface.molecule()),
          atom_(atom),
          standard_(button == 1),
          startCreated_(startCreated) {
        x0_ = mol_.atoms().GetXCoor(atom);
        y0_ = mol_.atoms().GetYCoor(atom);
        length_ = surface.referenceLength(atom);
        // How far one bond advances along the chain's axis: length * cos 30 for the standard
        // zigzag, length * cos 60 for the compressed one. A length of 40 gives 34.64 or 20.
        step_ = standard_ ? std::sqrt(3.0) * length_ / 2 : length_ / 2;
    }

    // Changes no atoms: it turns the cursor into a bond count, a direction and a side, from which
    // overlay() and finish() compute the same points. The vector runs from the cursor to the atom,
    // which is why point() subtracts its result.
    void move(platform::Point cursor, Keys) override {
        const double dx = x0_ - cursor.x, dy = y0_ - cursor.y, d = std::hypot(dx, dy);
        // With a step of 34.64 and the cursor 100 away, 100 / 34.64 = 2.89 gives 3 bonds. A zero
        // step would divide by zero, so it gives no bonds.
        const int k = step_ > 0 ? static_cast<int>(std::nearbyint(d / step_)) : 0;
        const double m = d > 0 ? dx / d : 1, l = d > 0 ? dy / d : 0;
        // The half-angle formula tan(e / 2) = l / (m + 1) gives the full range of -180 to 180.
        // Near m = -1 the divisor vanishes, so a huge tangent of the right sign stands in.
        const double e = m <= -0.9999 ? 2 * std::atan(l >= 0 ? 1e9 : -1e9) * kDegrees : 2 * std::atan(l / (m + 1)) * kDegrees;
        const int g = static_cast<int>(std::nearbyint(e / 30));
        // The side of the snapped direction on which the cursor lies decides which way the first
        // bond leans: 40 degrees snaps to 30 with side true, 50 snaps to 60 with side false.
        const bool side = e >= 30.0 * g;
        if (k == bonds_ && g == direction_ && side == side_) return;
        bonds_ = k;
        direction_ = g;
        side_ = side;
        // The count shown is of new atoms, one per bond, plus the starting atom if the click
        // created it.
        surface_.setPrompt(text(strings::EditorChainLength) + std::to_string(k + (startCreated_ ? 1 : 0)));
    }

    void finish() override {
        const std::uint32_t atomsBefore = mol_.nAtoms(), bondsBefore = mol_.nBonds();
        if (bonds_ > 0 && atomsBefore < geometry::kEditedAtomLimit && bondsBefore < geometry::kEditedBondLimit) {
            bool atomLimit = false, bondLimit = false;
            std::uint32_t previous = atom_;
            for (int i = 1; i <= bonds_; ++i) {
                // Tested again for each atom, as the chain may run into a limit midway; the part
                // already added stays and is bonded.
                atomLimit = mol_.nAtoms() >= geometry::kEditedAtomLimit;
                bondLimit = mol_.nBonds() >= geometry::kEditedBondLimit;
                if (atomLimit || bondLimit) break;
                const Vector p = point(i);
                appendCarbon(mol_, p.x, p.y);
                mol_.appendBond(previous, mol_.nAtoms());
                previous = mol_.nAtoms();
            }
            // The neighbour data is rebuilt once, after the whole chain is bonded.
            mol_.DefineConn();
            if (atomLimit) surface_.error(text(strings::EditorAtomLimit));
            else if (bondLimit) surface_.error(text(strings::EditorBondLimit));
            surface_.fitToWorkingArea();
        }
        // Done for a chain of no bonds too, because DrawChain may already have added the starting
        // atom.
        surface_.view().invalidateAll();
        surface_.view().setModified();
    }

    Overlay overlay() const override {
        Overlay o;
        platform::Point from{mol_.XRoundForDC(x0_), mol_.YRoundForDC(y0_)};
        for (int i = 1; i <= bonds_; ++i) {
            const Vector p = point(i);
            const platform::Point to{mol_.XRoundForDC(p.x), mol_.YRoundForDC(p.y)};
            o.rubberBands.push_back({from, to});
            from = to;
        }
        return o;
    }

private:
    // Point i of the zigzag: a runs along the axis, b across it. Even points lie on the axis and
    // odd ones beside it. For a standard length of 40, point 1 is (34.64, 20) and point 2 is
    // (69.28, 0), each 40 from the one before.
    Vector point(int i) const {
        const double a = standard_ ? std::sqrt(3.0) * i * length_ / 2 : i * length_ / 2.0;
        double b = i % 2 == 0 ? 0 : (standard_ ? length_ / 2 : std::sqrt(3.0) * length_ / 2);
        if (!side_) b = -b;
        const core::PlaneVector r = core::turn({a, b}, -30.0 * direction_ / kDegrees);
        return {x0_ - r.x, y0_ - r.y};
    }

    EditingSurface& surface_;
    geometry::TEditedMolecule& mol_;
    std::uint16_t atom_;
    bool standard_, startCreated_;
    double x0_ = 0, y0_ = 0, length_ = 0, step_ = 0;
    int bonds_ = 0, direction_ = 0;
    bool side_ = true;
};

}  // namespace

// A click on no atom first creates a carbon there, so the drag has an atom to start from; the new
// atom is the last one, hence its number is nAtoms().
void EditingSurface::DrawChain(TSelection& Sel) {
    if (mol_.nAtoms() >= geometry::kEditedAtomLimit || mol_.nBonds() >= geometry::kEditedBondLimit) return;
    bool created = false;
    if (!validAtom(Sel.CHA1, mol_.nAtoms())) {
        view_.invalidateRect(mol_.AddAtom(kCarbon, 0, Sel.CurPos1.x, Sel.CurPos1.y));
        view_.repaintNow();
        Sel.CHA1 = static_cast<std::uint16_t>(mol_.nAtoms());
        created = true;
    }
    startDrag(std::make_unique<ChainDrag>(*this, Sel.CHA1, Sel.MouseButton1, created), text(strings::EditorBondDragPrompt));
}

// Finds a centre and a starting corner for one of three cases (on an atom, on a bond, on empty
// ground), then walks round the centre adding the missing corners. All refusals come before the
// first atom is added, so a refused ring leaves the molecule as it was.
void EditingSurface::MakePoli(TSelection& Sel) {
    const int n = Sel.TransferNumber;
    // A ring of fewer than three atoms has no polygon (its radius divides by sin(pi / n) = 0).
    if (n < kSmallestRing) return;
    // The first test keeps the unsigned subtraction in the second from wrapping below zero. A ring
    // on an atom or bond needs fewer than n new atoms, but room for n is asked for in each case.
    if (n > static_cast<int>(geometry::kEditedAtomLimit) ||
        mol_.nAtoms() > geometry::kEditedAtomLimit - static_cast<std::uint32_t>(n)) {
        error(text(strings::EditorAtomLimit));
        return;
    }
    if (n > static_cast<int>(geometry::kEditedBondLimit) ||
        mol_.nBonds() > geometry::kEditedBondLimit - static_cast<std::uint32_t>(n)) {
        error(text(strings::EditorBondLimit));
        return;
    }
    const double half = std::numbers::pi / n;
    const std::uint32_t oldAtoms = mol_.nAtoms();
    double cx = 0, cy = 0;
    Vector start;
    std::uint32_t first = 0, last = 0;  // the old atoms the ring closes on
    int newAtoms = n;
    const bool onAtom = validAtom(Sel.CHA1, oldAtoms);
    const bool onBond = !onAtom && Sel.CHB1 != 0 && Sel.CHB1 <= mol_.nBonds();
    if (onAtom) {
        // The ring adds two bonds to this atom, so two neighbour places must be free.
        if (mol_.atoms().GetNB(Sel.CHA1) > core::kMaxAtomNeighbours - 2) {
            error(text(strings::EditorCannotBond));
            return;
        }
        double xv = 1, yv = 0;
        mol_.UnitVector(Sel.CHA1, xv, yv);
        // The circumradius of a regular polygon with this side: for n = 6, sin 30 = 0.5 and the
        // radius equals the bond length.
        const double radius = referenceLength(Sel.CHA1) / (2 * std::sin(half));
        start = {mol_.atoms().GetXCoor(Sel.CHA1), mol_.atoms().GetYCoor(Sel.CHA1)};
        cx = start.x + radius * xv;
        cy = start.y + radius * yv;
        first = last = Sel.CHA1;
        newAtoms = n - 1;
    } else if (onBond) {
        const std::uint16_t a1 = mol_.bonds().GetAtomNumber(Sel.CHB1, 1), a2 = mol_.bonds().GetAtomNumber(Sel.CHB1, 2);
        if (!validAtom(a1, oldAtoms) || !validAtom(a2, oldAtoms)) return;
        // Each end of the shared bond gains one ring bond, so one free place at each is enough.
        if (mol_.atoms().GetNB(a1) >= core::kMaxAtomNeighbours || mol_.atoms().GetNB(a2) >= core::kMaxAtomNeighbours) {
            error(text(strings::EditorCannotBond));
            return;
        }
        double xv = 0, yv = 0;
        mol_.BondUnitVector(Sel.CHB1, xv, yv);
        const double length = mol_.BondLength(Sel.CHB1);
        // The distance from the middle of a side to the centre: for n = 6 and a length of 40 it is
        // 34.64.
        const double offset = length * std::cos(half) / (2 * std::sin(half));
        cx = (mol_.atoms().GetXCoor(a1) + mol_.atoms().GetXCoor(a2)) / 2 + offset * xv;
        cy = (mol_.atoms().GetYCoor(a1) + mol_.atoms().GetYCoor(a2)) / 2 + offset * yv;
        first = a1;
        last = a2;
        newAtoms = n - 2;
    } else {
        cx = Sel.CurPos1.x;
        cy = Sel.CurPos1.y;
        start = {cx - drawingBondLength() / (2 * std::sin(half)), cy};
    }
    const core::Turning turning(2 * half);
    auto step = [&](Vector p) {
        const core::PlaneVector r = turning({p.x - cx, p.y - cy});
        return Vector{cx + r.x, cy + r.y};
    };
    // The walk always turns the same way, so from one end of the bond its first step lands on the
    // other end. Then the ends are swapped, and the walk goes round the rest of the ring instead
    // of laying an atom on the old one.
    if (onBond) {
        start = {mol_.atoms().GetXCoor(first), mol_.atoms().GetYCoor(first)};
        const Vector next = step(start);
        if (std::hypot(next.x - mol_.atoms().GetXCoor(last), next.y - mol_.atoms().GetYCoor(last)) < 0.01) {
            std::swap(first, last);
            start = {mol_.atoms().GetXCoor(first), mol_.atoms().GetYCoor(first)};
        }
    }

    Vector p = start;
    // The step comes before the append, so the starting corner itself gets no atom here on an atom
    // or bond. On empty ground the n-th step comes back to it and fills it.
    for (int i = 1; i <= newAtoms; ++i) {
        p = step(p);
        appendCarbon(mol_, p.x, p.y);
        if (i > 1) mol_.appendBond(mol_.nAtoms() - 1, mol_.nAtoms());
    }
    if (onAtom || onBond) {
        // Closes the ring on the old atoms. For n = 6 an atom gets 5 new atoms with 4 + 2 bonds; a
        // bond gets 4 new atoms with 3 + 2 bonds and is itself the sixth side.
        mol_.appendBond(first, oldAtoms + 1);
        mol_.appendBond(last, mol_.nAtoms());
    } else {
        mol_.appendBond(oldAtoms + 1, mol_.nAtoms());
    }
    if (onBond) mergeNewAtoms(oldAtoms);
    mol_.DefineConn();
    settle(true);
}

// Joins a ring fused on a bond to old atoms it happens to touch, then removes the bonds this
// leaves doubled. The caller must run DefineConn afterwards.
void EditingSurface::mergeNewAtoms(std::uint32_t oldAtoms) {
    core::TAtomArray& atoms = mol_.atoms();
    core::TBondArray& bonds = mol_.bonds();
    // From the highest number down, so that a deletion never renumbers an atom still to be seen.
    for (std::uint32_t l = atoms.NAtoms(); l > oldAtoms; --l) {
        const int lx = mol_.XRoundForDC(atoms.GetXCoor(l)), ly = mol_.YRoundForDC(atoms.GetYCoor(l));
        for (std::uint32_t g = 1; g <= oldAtoms; ++g) {
            const int dx = mol_.XRoundForDC(atoms.GetXCoor(g)) - lx, dy = mol_.YRoundForDC(atoms.GetYCoor(g)) - ly;
            // Measured in rounded pixels: offsets of 2 and 2 give 8 and merge, 3 and 1 give 10 and
            // do not.
            if (dx * dx + dy * dy > kMergeSquared) continue;
            // The bonds are moved to the old atom before the deletion, so that none still names
            // the atom being deleted.
            for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b)
                for (int end = 1; end <= 2; ++end)
                    if (bonds.GetAtomNumber(b, end) == l) bonds.SetAtomNumber(b, end, static_cast<std::uint16_t>(g));
            mol_.DeleteAtom(l);
            break;
        }
    }
    // A bond goes if both its ends became one atom or if a lower-numbered bond joins the same pair
    // in either order. The lowest copy stays, so an old bond wins over a new one.
    for (std::uint32_t b = bonds.NBonds(); b >= 1; --b) {
        const std::uint16_t a1 = bonds.GetAtomNumber(b, 1), a2 = bonds.GetAtomNumber(b, 2);
        bool repeated = a1 == a2;
        for (std::uint32_t other = 1; other < b && !repeated; ++other) {
            const std::uint16_t o1 = bonds.GetAtomNumber(other, 1), o2 = bonds.GetAtomNumber(other, 2);
            repeated = (o1 == a1 && o2 == a2) || (o1 == a2 && o2 == a1);
        }
        if (repeated) mol_.DeleteBond(b);
    }
}

}  // namespace editor
