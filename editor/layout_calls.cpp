// The layout operations the editor calls. Until the molecule's layout code offers them, the few
// steps the editor needs are done here on the atoms' coordinates.
#include "editor/layout_calls.h"

#include <cmath>
#include <vector>

#include "core/chem_codes.h"

namespace editor::layout {

using namespace core::chem;

namespace {

// Atoms reached from start without passing through the barrier atoms.
std::vector<std::uint32_t> reachedAvoiding(const core::TSimpleMolecule& mol, std::uint32_t start,
                                           const std::vector<bool>& barrier, std::vector<bool>& seen) {
    std::vector<std::uint32_t> found{start};
    seen[start] = true;
    for (std::size_t k = 0; k < found.size(); ++k) {
        const std::uint32_t a = found[k];
        for (int j = 1; j <= mol.atoms().GetNB(a); ++j) {
            const std::uint16_t next = mol.atoms().GetAC(a, j);
            if (!validAtom(next, mol.nAtoms()) || seen[next] || barrier[next]) continue;
            seen[next] = true;
            found.push_back(next);
        }
    }
    return found;
}

}  // namespace

std::vector<core::TInt32List> pathsBetweenAtoms(const core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2) {
    std::vector<core::TInt32List> paths;
    const std::uint32_t n = mol.nAtoms();
    if (!validAtom(an1, n) || !validAtom(an2, n) || an1 == an2) return paths;
    std::vector<bool> barrier(n + 1, false), seen(n + 1, false);
    barrier[an1] = barrier[an2] = true;
    for (int j = 1; j <= mol.atoms().GetNB(an1); ++j) {
        const std::uint16_t next = mol.atoms().GetAC(an1, j);
        if (!validAtom(next, n) || seen[next] || barrier[next]) continue;
        const std::vector<std::uint32_t> part = reachedAvoiding(mol, next, barrier, seen);
        std::vector<bool> inPart(n + 1, false);
        for (std::uint32_t a : part) inPart[a] = true;
        bool reachesOther = false;
        for (std::uint32_t a : part)
            for (int k = 1; k <= mol.atoms().GetNB(a); ++k) reachesOther = reachesOther || mol.atoms().GetAC(a, k) == an2;
        if (!reachesOther) continue;
        core::TInt32List bonds;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const std::uint16_t e1 = mol.bonds().GetAtomNumber(b, 1), e2 = mol.bonds().GetAtomNumber(b, 2);
            if (!validAtom(e1, n) || !validAtom(e2, n)) continue;
            if (inPart[e1] || inPart[e2]) bonds.Add(static_cast<std::int32_t>(b));
        }
        paths.push_back(std::move(bonds));
    }
    return paths;
}

void flipAcrossAxis(core::TSimpleMolecule& mol, std::uint32_t an1, std::uint32_t an2, const core::TInt32List& bonds) {
    const std::uint32_t n = mol.nAtoms();
    if (!validAtom(an1, n) || !validAtom(an2, n)) return;
    const double x1 = mol.atoms().GetXCoor(an1), y1 = mol.atoms().GetYCoor(an1);
    const double dx = mol.atoms().GetXCoor(an2) - x1, dy = mol.atoms().GetYCoor(an2) - y1, d = std::hypot(dx, dy);
    if (d <= 0) return;
    const double h = dx / d, l = dy / d, c = h * h - l * l, s = 2 * h * l;
    std::vector<bool> moved(n + 1, false);
    for (int k = 0; k < bonds.Count(); ++k) {
        const std::uint32_t b = static_cast<std::uint32_t>(bonds.getAsLongint(k));
        if (b == 0 || b > mol.nBonds()) continue;
        for (int end = 1; end <= 2; ++end) {
            const std::uint16_t a = mol.bonds().GetAtomNumber(b, end);
            if (!validAtom(a, n) || moved[a]) continue;
            moved[a] = true;
            const double px = mol.atoms().GetXCoor(a) - x1, py = mol.atoms().GetYCoor(a) - y1;
            mol.atoms().SetXCoor(a, x1 + px * c + py * s);
            mol.atoms().SetYCoor(a, y1 + px * s - py * c);
        }
        const int type = mol.bonds().GetBondType(b);
        if (isWedge(type)) mol.bonds().SetBondType(b, type == kWedgeUp ? kWedgeDown : kWedgeUp);
    }
}

void turnFragment(core::TSimpleMolecule& mol, std::uint16_t count, double xc, double yc, double xo, double yo,
                  double xn, double yn, const core::TListar& atoms) {
    const double ox = xo - xc, oy = yo - yc, nx = xn - xc, ny = yn - yc;
    const double lengths = std::hypot(ox, oy) * std::hypot(nx, ny);
    if (!(lengths > 0)) return;
    const double sin = (ox * ny - oy * nx) / lengths, cos = (ox * nx + oy * ny) / lengths;
    for (std::uint16_t k = 1; k <= count && k <= atoms.MaxIndex(); ++k) {
        const std::uint16_t a = atoms.GetData(k);
        if (!validAtom(a, mol.nAtoms())) continue;
        const double dx = mol.atoms().GetXCoor(a) - xc, dy = mol.atoms().GetYCoor(a) - yc;
        mol.atoms().SetXCoor(a, xc + dx * cos - dy * sin);
        mol.atoms().SetYCoor(a, yc + dx * sin + dy * cos);
    }
}

void heteroRightDown(core::TSimpleMolecule&, const core::TListar&, int) {}

int exchangeGroups(core::TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2) {
    if (bond1 == 0 || bond2 == 0 || bond1 > mol.nBonds() || bond2 > mol.nBonds() || bond1 == bond2) return 1;
    const std::uint16_t p1 = mol.bonds().GetAtomNumber(bond1, 1), p2 = mol.bonds().GetAtomNumber(bond1, 2);
    const std::uint16_t q1 = mol.bonds().GetAtomNumber(bond2, 1), q2 = mol.bonds().GetAtomNumber(bond2, 2);
    std::uint16_t centre = 0;
    if (p1 == q1 || p1 == q2) centre = p1;
    else if (p2 == q1 || p2 == q2) centre = p2;
    if (centre == 0 || !validAtom(centre, mol.nAtoms())) return 1;
    const std::uint16_t a1 = p1 == centre ? p2 : p1, a2 = q1 == centre ? q2 : q1;
    std::uint16_t n1 = 0, n2 = 0;
    bool ring = false;
    core::TListar side1, side2;
    mol.MakeFragment(n1, side1, a1, centre, ring);
    mol.MakeFragment(n2, side2, a2, centre, ring);
    const double xc = mol.atoms().GetXCoor(centre), yc = mol.atoms().GetYCoor(centre);
    const double x1 = mol.atoms().GetXCoor(a1), y1 = mol.atoms().GetYCoor(a1);
    const double x2 = mol.atoms().GetXCoor(a2), y2 = mol.atoms().GetYCoor(a2);
    turnFragment(mol, n1, xc, yc, x1, y1, x2, y2, side1);
    turnFragment(mol, n2, xc, yc, x2, y2, x1, y1, side2);
    return 0;
}

void redraw(core::TSimpleMolecule&, const core::TListar&, const core::TListar&, int, int, std::uint16_t,
            std::uint16_t, int, bool) {}

}  // namespace editor::layout
