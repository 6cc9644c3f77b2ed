#pragma once
// Structures with 2-D coordinates for the drawing tests, sketched on a grid of bond length 1 (y
// grows downwards, as on the screen): atoms are placed by position or by direction from another
// atom, rings are regular polygons, and an atom placed where one already stands is that atom.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "core/molecule.h"
#include "geometry/drawing/draw_molecule.h"

namespace geometry::testing {

class Sketch {
public:
    explicit Sketch(TDrawMolecule& molecule) : mol_(molecule) { mol_.MoleculeZero(); }

    // The atom at (x, y), new or the one already there; symbol is used only for a new one.
    std::uint16_t at(double x, double y, std::string_view symbol = "C") {
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a)
            if (std::hypot(mol_.atoms().GetXCoor(a) - x, mol_.atoms().GetYCoor(a) - y) < 1e-3)
                return static_cast<std::uint16_t>(a);
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = static_cast<std::uint8_t>(core::TAtomArray::PositionOfAtom(symbol));
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
        atom.RX = x;
        atom.RY = y;
        mol_.atoms().Append(&atom, 1);
        return static_cast<std::uint16_t>(mol_.nAtoms());
    }
    // A new atom one bond from `from` at angle degrees (0 to the right, 90 up on the screen),
    // bonded to it.
    std::uint16_t branch(std::uint16_t from, double degrees, std::string_view symbol = "C", std::uint8_t type = 1) {
        const double r = degrees * std::numbers::pi / 180;
        const std::uint16_t atom =
            at(mol_.atoms().GetXCoor(from) + std::cos(r), mol_.atoms().GetYCoor(from) - std::sin(r), symbol);
        bond(from, atom, type);
        return atom;
    }
    // A new atom one bond from `from`, straight away from the point (x, y) (a ring's centre).
    std::uint16_t away(std::uint16_t from, double x, double y, std::string_view symbol = "C", std::uint8_t type = 1) {
        const double dx = mol_.atoms().GetXCoor(from) - x, dy = mol_.atoms().GetYCoor(from) - y;
        return branch(from, std::atan2(-dy, dx) * 180 / std::numbers::pi, symbol, type);
    }
    std::pair<double, double> centre(const std::vector<std::uint16_t>& atoms) const {
        double x = 0, y = 0;
        for (auto a : atoms) x += mol_.atoms().GetXCoor(a), y += mol_.atoms().GetYCoor(a);
        return {x / atoms.size(), y / atoms.size()};
    }
    // The bond a1-a2 with this type (first end a1), new or retyped.
    void bond(std::uint16_t a1, std::uint16_t a2, std::uint8_t type = 1) {
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            const auto e1 = mol_.bonds().GetAtomNumber(b, 1), e2 = mol_.bonds().GetAtomNumber(b, 2);
            if ((e1 == a1 && e2 == a2) || (e1 == a2 && e2 == a1)) {
                mol_.bonds().SetBondType(b, type);
                mol_.bonds().SetAtomNumber(b, 1, a1);
                mol_.bonds().SetAtomNumber(b, 2, a2);
                return;
            }
        }
        mol_.appendBond(a1, a2, type);
    }
    // A regular ring of n atoms around (cx, cy), the first at startDegrees; the atoms in order.
    std::vector<std::uint16_t> ring(int n, double cx, double cy, double startDegrees = 90) {
        const double radius = 1 / (2 * std::sin(std::numbers::pi / n));
        std::vector<std::uint16_t> atoms;
        for (int k = 0; k < n; ++k) {
            const double r = (startDegrees + 360.0 * k / n) * std::numbers::pi / 180;
            atoms.push_back(at(cx + radius * std::cos(r), cy - radius * std::sin(r)));
        }
        for (int k = 0; k < n; ++k) bond(atoms[k], atoms[(k + 1) % n]);
        return atoms;
    }
    // A ring of n atoms built on the bond a-b, on the side away from (awayX, awayY).
    std::vector<std::uint16_t> ringOn(std::uint16_t a, std::uint16_t b, int n, double awayX, double awayY) {
        const double ax = mol_.atoms().GetXCoor(a), ay = mol_.atoms().GetYCoor(a);
        const double bx = mol_.atoms().GetXCoor(b), by = mol_.atoms().GetYCoor(b);
        const double mx = (ax + bx) / 2, my = (ay + by) / 2;
        double nx = -(by - ay), ny = bx - ax;
        if (nx * (awayX - mx) + ny * (awayY - my) > 0) nx = -nx, ny = -ny;
        const double apothem = 1 / (2 * std::tan(std::numbers::pi / n));
        const double cx = mx + nx * apothem, cy = my + ny * apothem;
        const double start = std::atan2(-(ay - cy), ax - cx) * 180 / std::numbers::pi;
        // Around the centre from a, in the direction that reaches b next.
        const double step = 360.0 / n;
        const double nextAngle = (start + step) * std::numbers::pi / 180;
        const double radius = 1 / (2 * std::sin(std::numbers::pi / n));
        const bool forward = std::hypot(cx + radius * std::cos(nextAngle) - bx, cy - radius * std::sin(nextAngle) - by) < 1e-3;
        std::vector<std::uint16_t> atoms{a};
        for (int k = 1; k < n; ++k) {
            const double r = (start + (forward ? step : -step) * k) * std::numbers::pi / 180;
            atoms.push_back(at(cx + radius * std::cos(r), cy - radius * std::sin(r)));
        }
        for (int k = 0; k < n; ++k) bond(atoms[k], atoms[(k + 1) % n]);
        return atoms;
    }
    void element(std::uint16_t atom, std::string_view symbol) {
        mol_.atoms().SetAtomName(atom, symbol);
        mol_.atoms().SetValency(atom, core::TAtomArray::ValencyOfAtom(mol_.atoms().GetPeriodicPosition(atom)));
    }
    // The ring's bonds made alternately double, starting with its first bond.
    void kekule(const std::vector<std::uint16_t>& ring) {
        for (std::size_t k = 0; k < ring.size(); k += 2) bond(ring[k], ring[(k + 1) % ring.size()], 2);
    }
    TDrawMolecule& molecule() { return mol_; }
    // Connection table and formula: what a reader leaves behind.
    void finish() {
        mol_.DefineConn();
        mol_.DetermineFormula();
    }

private:
    TDrawMolecule& mol_;
};

inline std::unique_ptr<TDrawMolecule> ethanol() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    const auto c1 = s.at(0, 0);
    const auto c2 = s.branch(c1, 30);
    s.branch(c2, -30, "O");
    s.finish();
    return mol;
}

inline std::unique_ptr<TDrawMolecule> benzene() {
    auto mol = std::make_unique<TDrawMolecule>();
    Sketch s(*mol);
    s.kekule(s.ring(6, 0, 0));
    s.finish();
    return mol;
}

// A chiral secondary alcohol as a chemist labels it: H3C, a wedge to OH, a hash to H, and a
// repeated CH2 in brackets with "n" before a terminal CH3. All hydrogens shown.
std::unique_ptr<TDrawMolecule> labelledChiralAlcohol();

// A whole named structure for the pictures: name and molecule.
struct NamedStructure {
    const char* name;
    std::unique_ptr<TDrawMolecule> molecule;
};

// A dozen structures a chemist draws every day, from ethanol to a steroid with stereo marks.
std::vector<NamedStructure> commonStructures();

}  // namespace geometry::testing
