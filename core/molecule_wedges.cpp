// Wedge bonds and the atom parities of exchange files: from wedges to parities and back, and the
// repairs and checks of drawn wedges.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/metal_rings.h"
#include "core/molecule.h"
#include "core/plane_vector.h"
#include "core/wedge_choice.h"

namespace core {

using namespace chem;

namespace {

constexpr std::int32_t kEitherParity = 3;
// BColor of a wedge that cannot stand where it is drawn: red as a Windows colour value.
constexpr std::uint32_t kFaultColour = 255;

struct Vec2 {
    double x = 0, y = 0;
};

// The unit vector from one atom to another; (0, 0) when they coincide.
Vec2 unitVector(const TAtomArray& atoms, std::uint32_t from, std::uint32_t to) {
    const double dx = atoms.GetXCoor(to) - atoms.GetXCoor(from), dy = atoms.GetYCoor(to) - atoms.GetYCoor(from);
    const double l = std::hypot(dx, dy);
    return l > 0 ? Vec2{dx / l, dy / l} : Vec2{};
}

double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 crossProduct(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A wedge drawing whose neighbours span less than this share of a cube of the centre's mean bond
// leaves the centre flat.
constexpr double kFlatDrawing = 0.01;

// Makes bond b start at atom a (a wedge points away from its first atom).
void orientFrom(TBondArray& bonds, std::uint32_t b, std::uint16_t a) {
    if (bonds.GetAtomNumber(b, 1) == a) return;
    const std::uint16_t other = bonds.GetAtomNumber(b, 1);
    bonds.SetAtomNumber(b, 1, a);
    bonds.SetAtomNumber(b, 2, other);
}

// A centre's neighbours spread over no more than 180 degrees less this much count as lying in a
// half-plane, where readers disagree about a wedge to the middle one.
constexpr double kHalfPlaneSlack = 15 * std::numbers::pi / 180;
// See othersSpanTheCentre.
constexpr double kThinSpan = 0.2;

// Of the bonds (single ones only), the one in the most crowded surroundings: the sum of its two
// largest (cosine + 1) to the other bonds, the first on equal scores; 0 when none.
std::uint32_t mostCrowded(const TBondArray& bondArray, const std::vector<std::uint32_t>& bonds, const std::vector<Vec2>& unit,
                          const std::vector<bool>& allowed) {
    double bestScore = -1;
    std::uint32_t chosen = 0;
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        if (!allowed[i] || bondArray.GetBondType(bonds[i]) != kSingleBond) continue;
        double highest = -1, runnerUp = -1;
        for (std::size_t j = 0; j < bonds.size(); ++j) {
            const double value = j == i ? 0 : dot(unit[i], unit[j]) + 1;
            if (value > highest) {
                runnerUp = highest;
                highest = value;
            }
        }
        if (highest + runnerUp > bestScore) {
            bestScore = highest + runnerUp;
            chosen = bonds[i];
        }
    }
    return chosen;
}

// Whether the two neighbours of a centre of three other than `wedged` span a triangle with it of at
// least kThinSpan of the square of its mean bond: drawn in one line with the centre (a projection
// that sees a ring edge-on), or one of them almost onto it, they leave a wedge nothing to stand
// against, and readers take such a drawing each their own way.
bool othersSpanTheCentre(const TAtomArray& atoms, std::uint32_t centre, std::uint32_t wedged) {
    std::array<Vec2, 2> arm{};
    int k = 0;
    double total = 0;
    for (int n = 1; n <= 3; ++n) {
        const std::uint32_t other = atoms.GetAC(centre, n);
        const Vec2 d{atoms.GetXCoor(other) - atoms.GetXCoor(centre), atoms.GetYCoor(other) - atoms.GetYCoor(centre)};
        total += std::hypot(d.x, d.y);
        if (other != wedged && k < 2) arm[k++] = d;
    }
    const double mean = total / 3;
    return std::abs(arm[0].x * arm[1].y - arm[0].y * arm[1].x) >= kThinSpan * mean * mean;
}

}  // namespace

bool wedgeReadsClearly(const TSimpleMolecule& mol, std::int32_t centre, std::uint32_t bond) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms()) || bond < 1 || bond > FBond.NBonds()) return false;
    if (FAtom.GetNB(centre) != 3) return true;
    const std::uint16_t wedged = FBond.getOppositeAtomNo(bond, static_cast<std::uint16_t>(centre));
    std::array<std::pair<double, std::uint16_t>, 3> around{};
    for (int k = 0; k < 3; ++k) {
        const std::uint16_t n = FAtom.GetAC(centre, k + 1);
        const Vec2 u = unitVector(FAtom, static_cast<std::uint32_t>(centre), n);
        if (u.x == 0 && u.y == 0) return false;
        around[k] = {std::atan2(u.y, u.x), n};
    }
    std::sort(around.begin(), around.end());
    // The widest gap between neighbours next to each other around the centre; the neighbour
    // facing it is the middle one.
    int widest = 0;
    double widestGap = -1;
    for (int k = 0; k < 3; ++k) {
        double gap = around[(k + 1) % 3].first - around[k].first;
        if (gap < 0) gap += 2 * std::numbers::pi;
        if (gap > widestGap) widestGap = gap, widest = k;
    }
    if (widestGap >= std::numbers::pi - kHalfPlaneSlack && around[(widest + 2) % 3].second == wedged) return false;
    return othersSpanTheCentre(FAtom, static_cast<std::uint32_t>(centre), wedged);
}

std::uint32_t clearWedgeBond(const TSimpleMolecule& mol, std::int32_t centre, std::uint32_t chosen) {
    if (chosen == 0 || wedgeReadsClearly(mol, centre, chosen)) return chosen;
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    std::vector<std::uint32_t> bonds;
    std::vector<Vec2> unit;
    std::vector<bool> clear;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        if (FBond.GetAtomNumber(b, 1) != centre && FBond.GetAtomNumber(b, 2) != centre) continue;
        bonds.push_back(b);
        unit.push_back(unitVector(FAtom, static_cast<std::uint32_t>(centre),
                                  FBond.getOppositeAtomNo(b, static_cast<std::uint16_t>(centre))));
        clear.push_back(wedgeReadsClearly(mol, centre, b));
    }
    const std::uint32_t better = mostCrowded(FBond, bonds, unit, clear);
    return better != 0 ? better : chosen;
}

bool spreadForClearWedge(TSimpleMolecule& mol, std::int32_t centre) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms()) || FAtom.GetNB(centre) != 3) return false;
    std::vector<std::uint32_t> bonds;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetAtomNumber(b, 1) == centre || FBond.GetAtomNumber(b, 2) == centre) bonds.push_back(b);
    if (bonds.size() != 3) return false;
    for (std::uint32_t b : bonds)
        if (FBond.GetBondType(b) == kSingleBond && wedgeReadsClearly(mol, centre, b)) return false;
    const auto c = static_cast<std::uint32_t>(centre);
    const PlaneVector here = atomPosition(FAtom, c);
    double mean = mol.AverageBondLength();
    if (!(mean > 0)) mean = 1;

    struct Trial {
        double angle = 0;
        std::vector<std::uint32_t> atoms;
        std::int64_t score = 0;
    };
    std::optional<Trial> best;
    for (std::uint32_t b : bonds) {
        // Only a neighbour that hangs on the centre alone can turn about it.
        const std::uint32_t start = FBond.getOppositeAtomNo(b, static_cast<std::uint16_t>(c));
        const TSimpleMolecule::Fragment side = mol.fragmentOf(start, c);
        if (side.reachesExcluded || side.atoms.empty()) continue;
        std::vector<std::uint32_t> atoms;
        std::vector<bool> moving(FAtom.NAtoms() + 1, false);
        for (const std::uint16_t y : side.atoms) atoms.push_back(y), moving[y] = true;
        if (moving[c]) continue;
        // The directions of the two others; the turned one goes between them on the far side,
        // through the middle of their wider outer angle, or up to 30 degrees off it.
        std::vector<double> others;
        for (std::uint32_t o : bonds)
            if (o != b) {
                const PlaneVector d = atomPosition(FAtom, FBond.getOppositeAtomNo(o, static_cast<std::uint16_t>(c))) - here;
                others.push_back(std::atan2(d.y, d.x));
            }
        double gap = others[1] - others[0];
        while (gap < 0) gap += 2 * std::numbers::pi;
        const double from = gap > std::numbers::pi ? others[0] : others[1];
        const double wide = gap > std::numbers::pi ? gap : 2 * std::numbers::pi - gap;
        // Two others drawn in a line leave a half-plane wherever the third goes.
        if (2 * std::numbers::pi - wide > std::numbers::pi - kHalfPlaneSlack) continue;
        const PlaneVector arm = atomPosition(FAtom, start) - here;
        const double now = std::atan2(arm.y, arm.x);
        for (const double offset : {0.0, -0.26, 0.26, -0.52, 0.52}) {
            const double target = from + wide / 2 + offset;
            // Every gap then stays below a half-plane.
            if (wide / 2 + offset > std::numbers::pi - kHalfPlaneSlack || wide / 2 - offset > std::numbers::pi - kHalfPlaneSlack)
                continue;
            const double turn = target - now, cs = std::cos(turn), sn = std::sin(turn);
            auto turned = [&](std::uint32_t a) {
                const PlaneVector d = atomPosition(FAtom, a) - here;
                return here + PlaneVector{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
            };
            // Crowded pairs and crossings the turned part makes with the rest.
            std::int64_t score = 0;
            for (std::uint32_t a : atoms) {
                const PlaneVector p = turned(a);
                for (std::uint32_t o = 1; o <= FAtom.NAtoms(); ++o)
                    if (!moving[o] && o != c && length(atomPosition(FAtom, o) - p) < mean / 2) ++score;
            }
            for (std::uint32_t mb = 1; mb <= FBond.NBonds(); ++mb) {
                const std::uint32_t m1 = FBond.GetAtomNumber(mb, 1), m2 = FBond.GetAtomNumber(mb, 2);
                if (!moving[m1] && !moving[m2]) continue;
                const PlaneVector p1 = moving[m1] ? turned(m1) : atomPosition(FAtom, m1),
                                  p2 = moving[m2] ? turned(m2) : atomPosition(FAtom, m2);
                for (std::uint32_t ob = 1; ob <= FBond.NBonds(); ++ob) {
                    const std::uint32_t o1 = FBond.GetAtomNumber(ob, 1), o2 = FBond.GetAtomNumber(ob, 2);
                    if (moving[o1] || moving[o2] || o1 == m1 || o1 == m2 || o2 == m1 || o2 == m2) continue;
                    if (segmentsCrossAt(p1, p2, atomPosition(FAtom, o1), atomPosition(FAtom, o2), 0)) score += 4;
                }
            }
            if (!best || score < best->score) best = Trial{turn, atoms, score};
        }
    }
    if (!best) return false;
    const double cs = std::cos(best->angle), sn = std::sin(best->angle);
    for (std::uint32_t a : best->atoms) {
        const PlaneVector d = atomPosition(FAtom, a) - here;
        placeAtom(mol.atoms(), a, here + PlaneVector{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
    }
    return true;
}

std::uint32_t clearWedgeBondSpreading(TSimpleMolecule& mol, std::int32_t centre, std::uint32_t chosen) {
    const std::uint32_t b = clearWedgeBond(mol, centre, chosen);
    if (b == 0 || wedgeReadsClearly(mol, centre, b) || !spreadForClearWedge(mol, centre)) return b;
    return clearWedgeBond(mol, centre, chosen);
}

namespace {

// drawnParity of a centre of three neighbours whose wedges starting at it are `wedges`.
std::int32_t parityOfThree(const TSimpleMolecule& mol, std::uint32_t centre, std::span<const std::uint32_t> wedges) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (wedges.empty()) return 0;
    std::array<std::uint32_t, 3> n{};
    for (int k = 0; k < 3; ++k) n[k] = FAtom.GetAC(centre, k + 1);
    std::sort(n.begin(), n.end());
    const double cx = FAtom.GetXCoor(centre), cy = FAtom.GetYCoor(centre);
    std::array<Vec3, 4> v{};
    double bondSum = 0;
    for (int k = 0; k < 3; ++k) {
        v[k] = {FAtom.GetXCoor(n[k]) - cx, FAtom.GetYCoor(n[k]) - cy, 0};
        bondSum += std::hypot(v[k].x, v[k].y);
    }
    const double rise = bondSum / 3;
    if (!(rise > 0)) return 0;
    for (const std::uint32_t b : wedges) {
        const std::uint32_t far = FBond.GetAtomNumber(b, 2);
        for (int k = 0; k < 3; ++k)
            if (n[k] == far) v[k].z = FBond.GetBondType(b) == kWedgeUp ? rise : -rise;
    }
    // The hydrogen opposite the three neighbours; the sense as wedgesFromThreeDimensions takes it.
    v[3] = {-(v[0].x + v[1].x + v[2].x), -(v[0].y + v[1].y + v[2].y), -(v[0].z + v[1].z + v[2].z)};
    const double volume = dot3(crossProduct(minus(v[1], v[0]), minus(v[2], v[0])), v[3]);
    if (!(std::abs(volume) > kFlatDrawing * rise * rise * rise)) return 0;
    return volume > 0 ? 2 : 1;
}

}  // namespace

std::int32_t drawnParity(const TSimpleMolecule& mol, std::uint32_t centre) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms())) return 0;
    const int nb = FAtom.GetNB(centre);
    if (nb == 4) return mol.SingleAtomicDescriptor(static_cast<std::int32_t>(centre), 0, false);
    if (nb != 3) return 0;
    std::array<std::uint32_t, 3> wedges{};
    std::size_t count = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds() && count < wedges.size(); ++b)
        if (isWedge(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == centre) wedges[count++] = b;
    return parityOfThree(mol, centre, std::span(wedges.data(), count));
}

namespace {

// The InChI library's limits for a drawing it reads a configuration from: the angle by which two
// plain neighbours of a three-neighbour centre must miss a straight line, and the least sine between
// an edge of the neighbours' tetrahedron and the plane of two others at their corner.
constexpr double kLeastBendFromStraight = 0.1;
// Two plain neighbours of a three-neighbour centre drawn within this angle of one ray leave it open
// wherever the wedge points (the library's own limit lies between this and 0.043 radian, by the
// wedge's direction).
constexpr double kLeastAngleFromOneRay = 0.03;
constexpr double kLeastTetrahedronSine = 0.03;

// The least sine, over the corners of the tetrahedron p and each of their three edges, between the
// edge and the plane of the other two; 0 for a tetrahedron with an edge of no length.
double leastEdgePlaneSine(const std::array<Vec3, 4>& p) {
    double least = 1;
    for (int i = 0; i < 4; ++i) {
        std::array<Vec3, 3> edge{};
        for (int j = 0, k = 0; j < 4; ++j)
            if (j != i) edge[k++] = minus(p[j], p[i]);
        for (int k = 0; k < 3; ++k) {
            const Vec3 normal = crossProduct(edge[k], edge[(k + 1) % 3]);
            const Vec3& other = edge[(k + 2) % 3];
            const double scale = std::sqrt(dot3(normal, normal) * dot3(other, other));
            if (!(scale > 0)) return 0;
            least = std::min(least, std::abs(dot3(normal, other)) / scale);
        }
    }
    return least;
}

}  // namespace

namespace {

// wedgeLeavesCentreOpen of a centre of three or four neighbours whose one wedge is `wedge`.
bool openWithWedge(const TSimpleMolecule& mol, std::uint32_t centre, std::uint32_t wedge) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    const int nb = FAtom.GetNB(centre);
    const std::uint32_t wedged = FBond.GetAtomNumber(wedge, 2);
    std::array<Vec3, 4> p{};
    int plain = 0;
    for (int k = 0; k < nb; ++k) {
        const std::uint32_t n = FAtom.GetAC(centre, k + 1);
        const Vec2 u = unitVector(FAtom, centre, n);
        if (u.x == 0 && u.y == 0) return true;
        if (n == wedged) p[3] = {u.x, u.y, FBond.GetBondType(wedge) == kWedgeUp ? 1.0 : -1.0};
        else p[plain++] = {u.x, u.y, 0};
    }
    if (nb == 3) {
        const double cosine = dot3(p[0], p[1]);
        return cosine < -std::cos(kLeastBendFromStraight) || cosine > std::cos(kLeastAngleFromOneRay);
    }
    return leastEdgePlaneSine(p) < kLeastTetrahedronSine;
}

}  // namespace

bool wedgeLeavesCentreOpen(const TSimpleMolecule& mol, std::uint32_t centre) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms())) return false;
    const int nb = FAtom.GetNB(centre);
    if (nb != 3 && nb != 4) return false;
    std::uint32_t wedge = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        if (!isWedge(FBond.GetBondType(b)) || FBond.GetAtomNumber(b, 1) != centre) continue;
        if (wedge != 0) return false;
        wedge = b;
    }
    return wedge != 0 && openWithWedge(mol, centre, wedge);
}

std::int32_t readParity(const TSimpleMolecule& mol, std::uint32_t centre) {
    return wedgeLeavesCentreOpen(mol, centre) ? 0 : drawnParity(mol, centre);
}

std::int32_t readParity(const TSimpleMolecule& mol, std::uint32_t centre, std::uint32_t wedge) {
    const TAtomArray& FAtom = mol.atoms();
    const TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms()) || wedge < 1 || wedge > FBond.NBonds() || !isWedge(FBond.GetBondType(wedge)) ||
        FBond.GetAtomNumber(wedge, 1) != centre)
        return 0;
    const int nb = FAtom.GetNB(centre);
    if ((nb != 3 && nb != 4) || openWithWedge(mol, centre, wedge)) return 0;
    if (nb == 4) return mol.SingleAtomicDescriptor(static_cast<std::int32_t>(centre), static_cast<std::int32_t>(wedge), false);
    return parityOfThree(mol, centre, std::span(&wedge, 1));
}

bool wedgeReadAs(TSimpleMolecule& mol, std::uint32_t centre, std::int32_t parity, std::uint32_t preferred) {
    const TAtomArray& FAtom = mol.atoms();
    TBondArray& FBond = mol.bonds();
    if (!validAtom(centre, FAtom.NAtoms()) || parity < 1 || parity > 2) return false;
    std::vector<std::uint32_t> bonds;
    std::vector<TSingleBond> before;
    std::uint32_t wedge = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        if (FBond.GetAtomNumber(b, 1) != centre && FBond.GetAtomNumber(b, 2) != centre) continue;
        const int type = FBond.GetBondType(b);
        if (isWedge(type) && FBond.GetAtomNumber(b, 1) == centre) {
            if (wedge != 0) return false;
            wedge = b;
        }
        bonds.push_back(b);
        before.push_back(FBond.GetData(b));
    }
    // The preferred bond first, then those a wedge reads clearly on: the reading of the InChI library
    // decides, but of two bonds it reads alike the clear one reads so to every other reader too.
    std::vector<std::uint32_t> order;
    if (std::find(bonds.begin(), bonds.end(), preferred) != bonds.end()) order.push_back(preferred);
    for (const bool clear : {true, false})
        for (std::uint32_t b : bonds)
            if (b != preferred && wedgeReadsClearly(mol, static_cast<std::int32_t>(centre), b) == clear) order.push_back(b);
    if (wedge != 0) FBond.SetBondType(wedge, kSingleBond);
    for (std::uint32_t b : order) {
        // A bond another centre's wedge starts on is not free, nor a double bond.
        if (FBond.GetBondType(b) != kSingleBond) continue;
        const TSingleBond saved = FBond.GetData(b);
        orientFrom(FBond, b, static_cast<std::uint16_t>(centre));
        for (const int type : {kWedgeUp, kWedgeDown}) {
            FBond.SetBondType(b, type);
            if (readParity(mol, centre, b) == parity) return true;
        }
        FBond.PutData(b, saved);
    }
    for (std::size_t k = 0; k < bonds.size(); ++k) FBond.PutData(bonds[k], before[k]);
    return false;
}

bool moveUnclearWedges(TSimpleMolecule& mol) {
    mol.DefineConn();
    const TAtomArray& FAtom = mol.atoms();
    TBondArray& FBond = mol.bonds();
    bool moved = false;
    const std::uint32_t atoms = FAtom.NAtoms();
    std::vector<int> starting(std::size_t{atoms} + 1, 0);
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (isWedge(FBond.GetBondType(b)) && validAtom(FBond.GetAtomNumber(b, 1), atoms)) ++starting[FBond.GetAtomNumber(b, 1)];
    for (std::uint32_t w = 1; w <= FBond.NBonds(); ++w) {
        const std::uint16_t centre = FBond.GetAtomNumber(w, 1);
        if (!isWedge(FBond.GetBondType(w)) || !validAtom(centre, atoms) || starting[centre] != 1) continue;
        if (wedgeReadsClearly(mol, centre, w)) continue;
        // The wedge to the middle neighbour is read as the InChI library reads it, in 3-D: read
        // against the neighbours' order round the centre it gave the other configuration.
        const std::int32_t parity = drawnParity(mol, centre);
        if (parity == 0) continue;
        const std::uint32_t target = clearWedgeBond(mol, centre, w);
        if (target == w) {
            // No bond reads clearly: the drawing is spread instead, and the wedge kept with its parity.
            if (!spreadForClearWedge(mol, centre)) continue;
            if (drawnParity(mol, centre) != parity) FBond.toggleWedge(w);
            moved = true;
            continue;
        }
        const TSingleBond oldWedge = FBond.GetData(w), oldTarget = FBond.GetData(target);
        FBond.SetBondType(w, kSingleBond);
        orientFrom(FBond, target, centre);
        FBond.SetBondType(target, kWedgeUp);
        if (drawnParity(mol, centre) != parity) FBond.SetBondType(target, kWedgeDown);
        if (drawnParity(mol, centre) != parity) {
            FBond.PutData(w, oldWedge);
            FBond.PutData(target, oldTarget);
            continue;
        }
        moved = true;
    }
    return moved;
}

namespace {

Vec3 position3(const TAtomArray& atoms, std::uint32_t a) { return {atoms.GetXCoor(a), atoms.GetYCoor(a), atoms.GetZCoor(a)}; }

// z spread below this (in the file's units) is a flat drawing.
constexpr double kFlatSpread = 0.01;
// A centre whose neighbours lie this close to one plane with it has no readable configuration.
constexpr double kFlatVolume = 0.05;

// Two neighbours alike at every distance up to three bonds, neither in a ring: they make the centre
// no stereocentre (two hydrogens, two methyls, the two oxygens of a carboxylate).
std::uint64_t localSignature(const TSimpleMolecule& mol, std::uint32_t atom, std::uint32_t from, int depth) {
    std::uint64_t h = 1469598103934665603ull ^ (mol.atoms().GetPeriodicPosition(atom) * 1099511628211ull) ^
                      (static_cast<std::uint64_t>(mol.atoms().GetCharge(atom) + 16) << 40) ^
                      (static_cast<std::uint64_t>(static_cast<std::uint8_t>(mol.atoms().GetIzotopDifference(atom))) << 48);
    if (depth == 0) return h;
    std::vector<std::uint64_t> below;
    for (int k = 1; k <= mol.atoms().GetNB(atom); ++k) {
        const std::uint32_t n = mol.atoms().GetAC(atom, k);
        if (n != from)
            below.push_back(localSignature(mol, n, atom, depth - 1) * 31 + static_cast<std::uint64_t>(mol.atoms().GetNB(n)));
    }
    std::sort(below.begin(), below.end());
    for (std::uint64_t b : below) h = (h ^ b) * 1099511628211ull;
    return h;
}

// The R/S label of each atom (entry 0 unused) as the drawing's wedges give it, on a copy.
std::vector<int> perceivedConfigurations(const TSimpleMolecule& mol) {
    TSimpleMolecule copy;
    copy.MoleculeCopy(&mol);
    copy.DefineConn();
    copy.CalculateStereo();
    std::vector<int> labels(std::size_t{copy.nAtoms()} + 1, 0);
    for (std::uint32_t a = 1; a <= copy.nAtoms(); ++a) labels[a] = copy.atoms().GetStereo(a);
    return labels;
}

}  // namespace

std::vector<std::uint32_t> wedgesFromThreeDimensions(TSimpleMolecule& mol) {
    const TAtomArray& FAtom = mol.atoms();
    TBondArray& FBond = mol.bonds();
    const std::uint32_t atoms = FAtom.NAtoms();
    if (atoms == 0) return {};
    double lowest = FAtom.GetZCoor(1), highest = lowest;
    for (std::uint32_t a = 2; a <= atoms; ++a) {
        lowest = std::min(lowest, FAtom.GetZCoor(a));
        highest = std::max(highest, FAtom.GetZCoor(a));
    }
    if (!(highest - lowest > kFlatSpread)) return {};
    mol.AllAboutCycles();
    TBondConnection bk;
    mol.DefineBondConnection(bk);
    const double length = mol.AverageBondLength();
    std::vector<std::int32_t> parity(std::size_t{atoms} + 1, 0);
    for (std::uint32_t c = 1; c <= atoms; ++c) {
        const int code = FAtom.GetPeriodicPosition(c), nb = FAtom.GetNB(c);
        const bool candidate = (code == kCarbon && (nb == 3 || nb == 4)) || (code == kNitrogen && nb == 4) ||
                               ((code == kPhosphorus || code == kSulfur) && nb == 4);
        if (!candidate) continue;
        // Three neighbours need one implicit hydrogen as the fourth.
        if (nb == 3 && mol.GetImplicitNH(static_cast<std::int32_t>(c)) != 1) continue;
        std::array<std::uint32_t, 4> n{};
        for (int k = 0; k < nb; ++k) n[k] = FAtom.GetAC(c, k + 1);
        std::sort(n.begin(), n.begin() + nb);
        bool alike = false;
        std::array<std::uint64_t, 4> signature{};
        for (int k = 0; k < nb; ++k) signature[k] = localSignature(mol, n[k], c, 3);
        for (int i = 0; i < nb; ++i)
            for (int j = i + 1; j < nb; ++j) {
                std::uint16_t reached = 0;
                TListar work;
                const auto bondTo = [&](std::uint32_t other) {
                    for (int k = 1; k <= bk.GetNB(c); ++k)
                        if (FBond.getOppositeAtomNo(bk.GetBN(c, k), c) == other)
                            return static_cast<std::uint32_t>(bk.GetBN(c, k));
                    return std::uint32_t{0};
                };
                if (signature[i] == signature[j] && !mol.RingBond(bondTo(n[i]), work, reached) &&
                    !mol.RingBond(bondTo(n[j]), work, reached))
                    alike = true;
            }
        if (alike) continue;
        const Vec3 centre = position3(FAtom, c);
        std::array<Vec3, 4> v{};
        for (int k = 0; k < nb; ++k) v[k] = minus(position3(FAtom, n[k]), centre);
        if (nb == 3) v[3] = {-(v[0].x + v[1].x + v[2].x), -(v[0].y + v[1].y + v[2].y), -(v[0].z + v[1].z + v[2].z)};
        // Seen with the last neighbour (or the hydrogen) pointing away, the first three run clockwise
        // for parity 1 and anticlockwise for parity 2; the model's y grows downward, which mirrors
        // the file's right-handed axes.
        const double volume = dot3(crossProduct(minus(v[1], v[0]), minus(v[2], v[0])), v[3]);
        if (!(std::abs(volume) > kFlatVolume * length * length * length)) continue;
        parity[c] = volume > 0 ? 2 : 1;
    }
    // The configurations the marks give, as perceived, against those of the geometry's wedges. A
    // mark that readers read differently (wedgeReadsClearly: a wedge to the middle of three
    // neighbours in a half-plane, where a projection often leaves a writer's wedge) says no
    // configuration of its own.
    std::vector<bool> clearlyMarked(std::size_t{atoms} + 1, false);
    bool anyMarked = false;
    for (std::uint32_t c = 1; c <= atoms; ++c) {
        if (parity[c] == 0) continue;
        bool marked = false, clear = true;
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
            if (isWedge(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == c) {
                marked = true;
                clear = clear && wedgeReadsClearly(mol, static_cast<std::int32_t>(c), b);
            }
        clearlyMarked[c] = marked && clear;
        anyMarked = anyMarked || clearlyMarked[c];
    }
    const std::vector<int> byMarks = anyMarked ? perceivedConfigurations(mol) : std::vector<int>{};
    for (std::uint32_t c = 1; c <= atoms; ++c) {
        if (parity[c] == 0) continue;
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
            if (isWedge(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == c) FBond.SetBondType(b, kSingleBond);
        mol.AssignBondFromStereodescriptor(static_cast<std::int32_t>(c), parity[c], false);
    }
    std::vector<std::uint32_t> overruled;
    if (!anyMarked) return overruled;
    const std::vector<int> byGeometry = perceivedConfigurations(mol);
    for (std::uint32_t c = 1; c <= atoms; ++c)
        if (clearlyMarked[c] && byMarks[c] != 0 && byGeometry[c] != 0 && byMarks[c] != byGeometry[c]) overruled.push_back(c);
    return overruled;
}

std::int32_t TSimpleMolecule::SingleAtomicDescriptor(std::int32_t ANumber, std::int32_t BNumber, bool UseEnumerator) const {
    const std::uint32_t atoms = FAtom.NAtoms();
    if (!validAtom(ANumber, atoms)) return 0;
    const int neighbourCount = FAtom.GetNB(ANumber);
    if (UseEnumerator)
        for (int k = 1; k <= neighbourCount; ++k)
            if (FAtom.GetEnumerator(FAtom.GetAC(ANumber, k)) == 0) return 0;
    if (BNumber == 0) {
        for (std::uint32_t b = 1; b <= FBond.NBonds() && BNumber == 0; ++b)
            if (isWedge(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == ANumber) BNumber = static_cast<std::int32_t>(b);
        if (BNumber == 0) return 0;
    }
    if (BNumber < 0 || static_cast<std::uint32_t>(BNumber) > FBond.NBonds()) return 0;
    // A parity relates the wedge to at most four neighbours; a crowded atom has none.
    if (neighbourCount <= 2 || neighbourCount > 4) return 0;

    std::array<std::uint16_t, 4> neighbour{};
    for (int k = 0; k < neighbourCount; ++k) neighbour[k] = FAtom.GetAC(ANumber, k + 1);
    std::sort(neighbour.begin(), neighbour.begin() + neighbourCount, [&](std::uint16_t a, std::uint16_t b) {
        return UseEnumerator ? FAtom.GetEnumerator(a) < FAtom.GetEnumerator(b) : a < b;
    });
    const double cx = FAtom.GetXCoor(ANumber), cy = FAtom.GetYCoor(ANumber);
    std::array<Vec2, 4> w{};
    for (int k = 0; k < neighbourCount; ++k) w[k] = {FAtom.GetXCoor(neighbour[k]) - cx, FAtom.GetYCoor(neighbour[k]) - cy};

    const std::uint16_t wedged = FBond.GetAtomNumber(BNumber, 2);
    bool toLast = false;
    if (neighbourCount == 4) {
        toLast = wedged == neighbour[3];
        if (!toLast)
            for (int k = 0; k < 3; ++k)
                if (neighbour[k] == wedged) w[k] = w[3];
    }
    for (int k = 0; k < 3; ++k) {
        const double l = std::hypot(w[k].x, w[k].y);
        if (l == 0) return 0;
        w[k] = {w[k].x / l, w[k].y / l};
    }
    // A pseudo-angle that falls steadily as the turn from w1 grows.
    std::array<double, 3> angle{};
    for (int k = 1; k < 3; ++k) {
        const double c = w[0].x * w[k].y - w[0].y * w[k].x;
        const double d = dot(w[0], w[k]);
        angle[k] = c >= 0 ? d : -2 - d;
    }
    if (angle[1] == angle[2]) return 0;
    bool flag = angle[1] > angle[2];
    if (FBond.GetBondType(BNumber) == kWedgeDown) flag = !flag;
    if (toLast) flag = !flag;
    return flag ? 1 : 2;
}

void TSimpleMolecule::CalculateAStereodescriptors(TInt32List& List) {
    DefineConn();
    const std::uint32_t atoms = FAtom.NAtoms();
    List.SetCount(0);
    List.SetCount(static_cast<std::int32_t>(atoms));
    const std::uint32_t bonds = FBond.NBonds();
    for (std::uint32_t b = 1; b <= bonds; ++b) {
        if (!isWedge(FBond.GetBondType(b))) continue;
        const std::uint16_t a = FBond.GetAtomNumber(b, 1);
        if (!validAtom(a, atoms) || List.getAsLongint(a - 1) != 0) continue;
        const int nb = FAtom.GetNB(a);
        if (nb == 3 || nb == 4) List.setAsLongint(a - 1, SingleAtomicDescriptor(a, static_cast<std::int32_t>(b), false));
    }
    for (std::uint32_t b = 1; b <= bonds; ++b) {
        if (FBond.GetBondType(b) != kEitherBond) continue;
        for (int end = 1; end <= 2; ++end) {
            const std::uint16_t a = FBond.GetAtomNumber(b, end);
            if (!validAtom(a, atoms) || List.getAsLongint(a - 1) != 0) continue;
            if (FAtom.GetPeriodicPosition(a) == kCarbon && FAtom.GetNB(a) > 2) List.setAsLongint(a - 1, kEitherParity);
        }
    }
}

void TSimpleMolecule::AssignBondFromStereodescriptor(std::int32_t AtomNo, std::int32_t AtomChirality, bool /*ignoreH*/) {
    if (AtomChirality == 0 || !validAtom(AtomNo, FAtom.NAtoms())) return;
    const int nb = FAtom.GetNB(AtomNo);
    if (nb < 3 || nb > 4) return;
    if (upDownPointAtom(AtomNo, nullptr)) return;

    std::vector<std::uint32_t> bonds;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetAtomNumber(b, 1) == AtomNo || FBond.GetAtomNumber(b, 2) == AtomNo) bonds.push_back(b);
    auto isSingle = [&](std::uint32_t b) { return FBond.GetBondType(b) == kSingleBond; };
    auto isDouble = [&](std::uint32_t b) { return FBond.GetBondType(b) == kDoubleBond; };
    const int code = FAtom.GetPeriodicPosition(AtomNo);
    // A double bond at the centre leaves it no configuration, but at P and S of four neighbours
    // (phosphine oxides, sulfoximines) and at S and Se of three, whose lone pair is the fourth
    // (sulfoxides, selenoxides): the wedge goes on a single bond.
    const bool centreWithDoubleBond =
        ((code == kPhosphorus || code == kSulfur) && nb == 4) || ((code == kSulfur || code == kSelenium) && nb == 3);
    if (std::any_of(bonds.begin(), bonds.end(), isDouble) && !centreWithDoubleBond) return;

    std::uint32_t chosen = 0;
    if (nb == 3) {
        for (const std::uint32_t b : bonds)
            if (chosen == 0 && isSingle(b) && (!inRing(FBond.GetCyclic(b)) || FBond.GetCyclic(b) == kAromaticFiveRing))
                chosen = b;
        for (const std::uint32_t b : bonds)
            if (chosen == 0 && isSingle(b)) chosen = b;
    } else {
        // The two bonds drawn closest together: a wedge on one of them reads clearly.
        std::uint32_t q = 0, c = 0;
        double best = -1;
        for (std::size_t i = 0; i < bonds.size(); ++i) {
            const Vec2 ui = unitVector(FAtom, AtomNo, FBond.getOppositeAtomNo(bonds[i], AtomNo));
            for (std::size_t j = i + 1; j < bonds.size(); ++j) {
                const double value = dot(ui, unitVector(FAtom, AtomNo, FBond.getOppositeAtomNo(bonds[j], AtomNo)));
                if (value > best) {
                    best = value;
                    q = bonds[i];
                    c = bonds[j];
                }
            }
        }
        if (q != 0) {
            if (isSingle(q) && !inRing(FBond.GetCyclic(q))) chosen = q;
            else if (isSingle(c) && !inRing(FBond.GetCyclic(c))) chosen = c;
            else if (isSingle(q)) chosen = q;
            else if (isSingle(c)) chosen = c;
            else if (isDouble(q)) chosen = q;
            else if (isDouble(c)) chosen = c;
        }
    }
    if (chosen == 0) return;
    if (isSingle(chosen)) chosen = clearWedgeBondSpreading(*this, AtomNo, chosen);

    const TSingleBond before = FBond.GetData(chosen);
    const std::uint16_t partner = FBond.getOppositeAtomNo(chosen, AtomNo);
    const int chargeHere = FAtom.GetCharge(AtomNo), chargeThere = FAtom.GetCharge(partner);
    orientFrom(FBond, chosen, static_cast<std::uint16_t>(AtomNo));
    const bool wasDouble = before.TB == kDoubleBond;
    if (wasDouble) {
        // P=O and S=O drawn as charge-separated single bonds, which can carry a wedge.
        FAtom.SetCharge(AtomNo, chargeHere + 1);
        FAtom.SetCharge(partner, chargeThere - 1);
    }
    FBond.SetBondType(chosen, kWedgeUp);
    if (SingleAtomicDescriptor(AtomNo, static_cast<std::int32_t>(chosen), false) == AtomChirality) return;
    FBond.SetBondType(chosen, kWedgeDown);
    if (SingleAtomicDescriptor(AtomNo, static_cast<std::int32_t>(chosen), false) == AtomChirality) return;
    // No wedge gives the parity: the bond goes back as it was, a double bond with its charges.
    FBond.PutData(chosen, before);
    if (wasDouble) {
        FAtom.SetCharge(AtomNo, chargeHere);
        FAtom.SetCharge(partner, chargeThere);
    }
}

void TSimpleMolecule::createStereoBonds(std::int32_t cha1) {
    if (!validAtom(cha1, FAtom.NAtoms())) return;
    std::vector<std::uint32_t> bonds;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetAtomNumber(b, 1) == cha1 || FBond.GetAtomNumber(b, 2) == cha1) bonds.push_back(b);
    if (bonds.size() < 3 || bonds.size() > 4) return;
    auto isSingle = [&](std::uint32_t b) { return FBond.GetBondType(b) == kSingleBond; };
    if (std::none_of(bonds.begin(), bonds.end(), isSingle)) return;
    std::vector<Vec2> unit;
    std::vector<std::uint16_t> far;
    for (const std::uint32_t b : bonds) {
        far.push_back(FBond.getOppositeAtomNo(b, cha1));
        unit.push_back(unitVector(FAtom, cha1, far.back()));
    }

    // Only a single bond becomes a wedge: a double bond made a wedge would lose its order.
    std::uint32_t chosen = 0;
    for (std::size_t i = 0; i < bonds.size(); ++i)
        if (isSingle(bonds[i]) && FAtom.GetPeriodicPosition(far[i]) == kHydrogen) chosen = bonds[i];
    if (chosen == 0) {
        TListar work;
        std::vector<std::size_t> acyclic;
        for (std::size_t i = 0; i < bonds.size(); ++i) {
            std::uint16_t reached = 0;
            if (!RingBond(bonds[i], work, reached)) acyclic.push_back(i);
        }
        if (!(bonds.size() == 4 && acyclic.size() > 1)) {
            for (const std::size_t i : acyclic) {
                if (!isSingle(bonds[i])) continue;
                if (chosen == 0 || FAtom.GetNB(far[i]) == 1 || FAtom.GetNB(cha1) == 1) chosen = bonds[i];
            }
        }
    }
    if (chosen == 0) chosen = mostCrowded(FBond, bonds, unit, std::vector<bool>(bonds.size(), true));
    if (chosen == 0) return;
    chosen = clearWedgeBondSpreading(*this, cha1, chosen);

    const TSingleBond before = FBond.GetData(chosen);
    const std::uint16_t wanted = FAtom.GetStereo(cha1);
    orientFrom(FBond, chosen, static_cast<std::uint16_t>(cha1));
    std::uint16_t rsn = 0;
    FBond.SetBondType(chosen, kWedgeUp);
    AnalizeRS(static_cast<std::uint16_t>(cha1), rsn, false);
    if (rsn == wanted) return;
    FBond.SetBondType(chosen, kWedgeDown);
    AnalizeRS(static_cast<std::uint16_t>(cha1), rsn, false);
    if (rsn == wanted) return;
    FBond.PutData(chosen, before);
}

void TSimpleMolecule::correctBadStereo() {
    const std::uint32_t atoms = FAtom.NAtoms();
    if (FAtomicDescriptors.Count() != static_cast<std::int32_t>(atoms)) return;
    std::vector<int> starting(std::size_t{atoms} + 1, 0);
    const std::uint32_t bonds = FBond.NBonds();
    for (std::uint32_t b = 1; b <= bonds; ++b) {
        const std::uint16_t a = FBond.GetAtomNumber(b, 1);
        if (isWedge(FBond.GetBondType(b)) && validAtom(a, atoms)) ++starting[a];
    }
    for (std::uint32_t i = 1; i <= atoms; ++i) {
        const int nb = FAtom.GetNB(i);
        if (!((nb == 3 && starting[i] >= 2) || (nb <= 2 && starting[i] >= 1))) continue;
        for (std::uint32_t b = 1; b <= bonds; ++b) {
            if (!isWedge(FBond.GetBondType(b)) || FBond.GetAtomNumber(b, 1) != i) continue;
            FAtomicDescriptors.setAsLongint(static_cast<std::int32_t>(i - 1), 0);
            if (starting[i] >= 2) {
                FBond.SetBondType(b, kSingleBond);
                continue;
            }
            // A wedge drawn from a terminal atom: turned round onto a highly charged partner (a
            // metal centre drawn with its charge), else plainly single.
            const std::uint16_t partner = FBond.GetAtomNumber(b, 2);
            if (validAtom(partner, atoms) && FAtom.GetCharge(partner) >= 3) orientFrom(FBond, b, partner);
            else FBond.SetBondType(b, kSingleBond);
        }
    }
}

bool TSimpleMolecule::IsStereoQueryCorrect() {
    DefineConn();
    bool correct = true;
    const std::uint32_t atoms = FAtom.NAtoms();
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::uint16_t a = FBond.GetAtomNumber(b, 1);
        if (!isWedge(FBond.GetBondType(b)) || !validAtom(a, atoms) || FAtom.GetNB(a) > 2) continue;
        FBond.SetBColor(b, kFaultColour);
        correct = false;
    }
    return correct;
}

bool TSimpleMolecule::EnumerateHydrogenStereobonds() {
    const std::uint32_t atoms = FAtom.NAtoms();
    TBondConnection bk;
    DefineBondConnection(bk);
    bool met = false;
    for (std::uint32_t h = 1; h <= FBond.NBonds(); ++h) {
        const std::uint8_t type = FBond.GetBondType(h);
        const std::uint16_t a = FBond.GetAtomNumber(h, 1), hydrogen = FBond.GetAtomNumber(h, 2);
        if (!isStereoBond(type) || !validAtom(a, atoms) || !validAtom(hydrogen, atoms)) continue;
        if (FAtom.GetPeriodicPosition(hydrogen) != kHydrogen) continue;
        met = true;
        bool otherStereo = false;
        for (int k = 1; k <= bk.GetNB(a); ++k) {
            const std::uint16_t b = bk.GetBN(a, k);
            if (b != h && isStereoBond(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == a) otherStereo = true;
        }
        if (!otherStereo && BondLength(h) > 0) {
            const Vec2 toHydrogen = unitVector(FAtom, a, hydrogen);
            std::uint16_t target = 0;
            double best = -2;
            for (int k = 1; k <= bk.GetNB(a); ++k) {
                const std::uint16_t b = bk.GetBN(a, k);
                // Never onto another hydrogen: the wedge would again end at an atom removed with
                // the hydrogens (and, bonds met later being moved again, could come back here).
                if (FBond.GetBondType(b) != kSingleBond || !(BondLength(b) > 0) ||
                    FAtom.GetPeriodicPosition(FBond.getOppositeAtomNo(b, a)) == kHydrogen)
                    continue;
                const double cosine = dot(unitVector(FAtom, a, FBond.getOppositeAtomNo(b, a)), toHydrogen);
                if (cosine > best) {
                    best = cosine;
                    target = b;
                }
            }
            if (target != 0) {
                const std::uint16_t g = FBond.getOppositeAtomNo(target, a);
                orientFrom(FBond, target, a);
                FBond.SetBondType(target, isWedge(type) ? oppositeWedge(type) : kEitherBond);
                FAtom.SetXCoor(hydrogen, (FAtom.GetXCoor(a) + FAtom.GetXCoor(g)) / 2);
                FAtom.SetYCoor(hydrogen, (FAtom.GetYCoor(a) + FAtom.GetYCoor(g)) / 2);
            }
        }
        FBond.SetBondType(h, kSingleBond);
    }
    return met;
}

bool TSimpleMolecule::canInsertEither(std::int32_t atomN, std::int32_t connectedBN, const TBondConnection& bk) const {
    if (connectedBN < 1 || static_cast<std::uint32_t>(connectedBN) > FBond.NBonds()) return false;
    if (FBond.GetBondType(connectedBN) != kSingleBond) return false;
    const std::uint16_t a1 = FBond.GetAtomNumber(connectedBN, 1), a2 = FBond.GetAtomNumber(connectedBN, 2);
    const std::uint16_t x = a1 == atomN ? a2 : a1;
    if (!validAtom(x, FAtom.NAtoms())) return false;
    if (x <= bk.MaxIndex())
        for (int k = 1; k <= bk.GetNB(x); ++k) {
            const std::uint16_t b = bk.GetBN(x, k);
            if (FBond.GetBondType(b) == kDoubleBond && !inAromaticRing(FBond.GetCyclic(b))) return false;
        }
    const int code = FAtom.GetPeriodicPosition(x);
    if (code == kCarbon || code == kNitrogen) return !IsChiralAtom(x);
    return true;
}

bool TSimpleMolecule::makeStereoUndefinedDoubleBond(std::int32_t bondNo) {
    if (bondNo < 1 || static_cast<std::uint32_t>(bondNo) > FBond.NBonds()) return false;
    TBondConnection bk;
    DefineBondConnection(bk);
    const std::uint32_t atoms = FAtom.NAtoms();
    std::uint16_t candidate = 0;
    for (int end = 1; end <= 2; ++end) {
        const std::uint16_t a = FBond.GetAtomNumber(bondNo, end);
        if (!validAtom(a, atoms)) continue;
        for (int k = 1; k <= bk.GetNB(a); ++k) {
            const std::uint16_t b = bk.GetBN(a, k);
            const std::uint8_t type = FBond.GetBondType(b);
            if (type == kEitherBond) return false;
            if (candidate == 0 && type == kSingleBond && !upDownPointAtom(FBond.getOppositeAtomNo(b, a), &bk)) candidate = b;
        }
    }
    if (candidate == 0) return false;
    FBond.SetBondType(candidate, kEitherBond);
    return true;
}

bool TSimpleMolecule::upDownPointAtom(std::int32_t atomNo, const TBondConnection* bk) const {
    auto startsHere = [&](std::uint32_t b) { return isWedge(FBond.GetBondType(b)) && FBond.GetAtomNumber(b, 1) == atomNo; };
    if (bk == nullptr) {
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
            if (startsHere(b)) return true;
        return false;
    }
    if (atomNo < 1 || static_cast<std::uint32_t>(atomNo) > bk->MaxIndex()) return false;
    for (int k = 1; k <= bk->GetNB(atomNo); ++k)
        if (startsHere(bk->GetBN(atomNo, k))) return true;
    return false;
}

std::int32_t TSimpleMolecule::suggestStereoconfiguration(std::string_view /*molname*/) const { return 0; }

void eitherBondsForOpenGeometry(TSimpleMolecule& mol) {
    constexpr int kSmallestOpenRing = 8;  // bonds
    bool anyOpen = false;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        anyOpen = anyOpen || (mol.bonds().GetBondType(b) == kDoubleBond && mol.bonds().GetStereo(b) == kOpenGeometry);
    if (!anyOpen) return;
    // Whether the bond lies in a ring must not depend on whether something else happened to
    // perceive rings.
    mol.AllAboutCycles();
    TBondConnection table;
    mol.DefineBondConnection(table);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        const TSingleBond bond = mol.bonds().GetData(b);
        if (bond.TB != kDoubleBond || bond.BStereo != kOpenGeometry) continue;
        // A ring only through a metal is none to the standard InChI.
        if (inRing(bond.DB) && smallestRingBonds(bond.DB) < kSmallestOpenRing && inRingWithoutMetals(mol, table, b)) {
            mol.bonds().SetStereo(b, 0);
            continue;
        }
        const auto hasEither = [&](std::uint32_t atom) {
            for (int k = 1; k <= table.GetNB(atom); ++k)
                if (mol.bonds().GetBondType(table.GetBN(atom, k)) == kEitherBond) return true;
            return false;
        };
        const auto tryAt = [&](std::uint32_t atom) {
            for (int k = 1; k <= table.GetNB(atom); ++k) {
                const std::uint16_t other = table.GetBN(atom, k);
                if (other == b) continue;
                if (mol.canInsertEither(static_cast<std::int32_t>(atom), other, table)) {
                    mol.bonds().SetBondType(other, kEitherBond);
                    return true;
                }
            }
            return false;
        };
        const std::uint32_t first = bond.AT[0], second = bond.AT[1];
        if (hasEither(first) || hasEither(second) || tryAt(first) || tryAt(second)) mol.bonds().SetStereo(b, 0);
    }
}

}  // namespace core
