// R/S of atoms and Z/E of double bonds, read from the drawing.
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "core/chem_codes.h"
#include "core/metal_rings.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

constexpr std::uint16_t kRectus = 1;
constexpr std::uint16_t kSinister = 2;
constexpr std::uint16_t kSameSide = 1;      // Z
constexpr std::uint16_t kOppositeSide = 2;  // E
constexpr std::uint8_t kStoredZ = 2;
constexpr std::uint8_t kStoredE = 1;

// Shortest vector that still has a direction.
constexpr double kShortest = 0.001;
// Beyond this ratio of depth to in-plane extent (squared) a substituent is taken as truly 3-D.
constexpr double kDepthRatio = 0.2;
// A bond whose |dx| over its length is below this is drawn vertically.
constexpr double kVerticalSlope = 0.2;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
double planeLength(Vec3 a) { return std::hypot(a.x, a.y); }

// Scales v to unit length; false when it is too short to have a direction.
bool normalise(Vec3& v) {
    const double l = length(v);
    if (l < kShortest) return false;
    v = {v.x / l, v.y / l, v.z / l};
    return true;
}

// The four substituent directions of a centre, best first; with three substituents the fourth
// stands for the implicit hydrogen or lone pair.
using Directions = std::array<Vec3, 4>;

// R or S from four directions in a right-handed frame (y up): look along the lowest-ranked one
// and see whether 1, 2, 3 turn clockwise.
std::uint16_t descriptorOf(const Directions& t) {
    const Vec3 w = t[3];
    double c;
    if (std::fabs(w.z) > 0.0001) c = -w.y / w.z;
    else c = w.y >= 0 ? 1000000.0 : -1000000.0;
    const double norm = std::sqrt(1 + c * c);
    const Vec3 u{0, 1 / norm, c / norm};
    const Vec3 v = cross(u, w);
    std::array<double, 3> px{}, py{};
    for (int i = 0; i < 3; ++i) {
        px[i] = dot(t[i], v);
        py[i] = dot(t[i], u);
        const double l = std::hypot(px[i], py[i]);
        if (l < 0.0001) return 0;
        px[i] /= l;
        py[i] /= l;
    }
    // Half the counter-clockwise angle from p1 to pk, from the tangent of the half angle.
    std::array<double, 3> angle{};
    for (int k = 1; k < 3; ++k) {
        const double turn = px[0] * py[k] - py[0] * px[k];
        const double along = px[0] * px[k] + py[0] * py[k];
        const double h = along > -0.99999 ? turn / (1 + along) : 100000.0;
        angle[k] = std::atan(h);
        if (angle[k] < 0) angle[k] += std::numbers::pi;
    }
    return angle[1] > angle[2] ? kSinister : kRectus;
}

// The substituents of a centre as drawn: the direction to each neighbour, the wedges that start at
// the centre (+1 up, -1 down, 0 none) and, for a flat drawing, which bonds lie in a ring and
// which are drawn vertically. Each way of reading the drawing below gives the four directions,
// or none where the drawing does not tell.
struct Drawing {
    int n = 0;  // 3 or 4 substituents
    std::array<Vec3, 4> d{};
    std::array<int, 4> wedge{};
    std::array<bool, 4> inRing{}, vertical{};
};

// Wedges from the centre stand out of the plane. One wedge among four: it stands out of the
// plane and the other three lean away from it.
std::optional<Directions> directionsFromWedges(const Drawing& drawing) {
    const int n = drawing.n;
    const auto& d = drawing.d;
    int first = -1, wedges = 0;
    for (int i = 0; i < n; ++i)
        if (drawing.wedge[i] != 0) {
            if (first < 0) first = i;
            ++wedges;
        }
    const bool singleWedge = n == 4 && wedges == 1;
    const bool singleUp = drawing.wedge[first] > 0;
    Directions t{};
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const double l = planeLength(d[i]);
        t[i] = {d[i].x, d[i].y, 0};
        if (drawing.wedge[i] != 0) {
            t[i].z = drawing.wedge[i] > 0 ? l : -l;
            if (singleWedge) t[i].x = t[i].y = 0;
        } else if (singleWedge) {
            t[i].z = singleUp ? -l : l;
        }
        if (!normalise(t[i])) return std::nullopt;
        if (drawing.wedge[i] == 0) {
            sx -= t[i].x;
            sy -= t[i].y;
        }
    }
    if (n == 3) {
        t[3] = {sx, sy, -t[first].z};
        if (!normalise(t[3])) return std::nullopt;
    }
    return t;
}

// Coordinates with depth: a substituent far enough out of the plane makes the drawing 3-D.
bool drawnInDepth(const Drawing& drawing) {
    for (int i = 0; i < drawing.n; ++i) {
        const Vec3& v = drawing.d[i];
        const double inPlane = v.x * v.x + v.y * v.y;
        if (inPlane == 0 || v.z * v.z / inPlane > kDepthRatio) return true;
    }
    return false;
}

std::optional<Directions> directionsInSpace(const Drawing& drawing) {
    Directions t{};
    for (int i = 0; i < drawing.n; ++i) {
        t[i] = drawing.d[i];
        if (!normalise(t[i])) return std::nullopt;
    }
    if (drawing.n == 3) {
        t[3] = t[0] + t[1] + t[2];
        t[3] = {-t[3].x, -t[3].y, -t[3].z};
        if (!normalise(t[3])) return std::nullopt;
    }
    return t;
}

// A flat ring drawing: the vertical bond stands up or down out of the ring plane.
std::optional<Directions> directionsAcrossRing(const Drawing& drawing) {
    const int n = drawing.n;
    const auto& d = drawing.d;
    const auto& vertical = drawing.vertical;
    int upright = -1;
    for (int f = 0; f < n && upright < 0; ++f) {
        if (!vertical[f]) continue;
        int ringOthers = 0;
        for (int j = 0; j < n; ++j)
            if (j != f && drawing.inRing[j]) ++ringOthers;
        if (ringOthers >= 2) upright = f;
    }
    if (upright < 0) return std::nullopt;
    if (n == 3) {
        std::array<int, 2> others{};
        int found = 0;
        for (int j = 0; j < n; ++j)
            if (j != upright) others[found++] = j;
        Vec3 f{d[upright].x, d[upright].y, 0};
        Vec3 a{d[others[0]].x, d[others[0]].y, 0};
        Vec3 b{d[others[1]].x, d[others[1]].y, 0};
        if (!normalise(f) || !normalise(a) || !normalise(b)) return std::nullopt;
        const double ca = dot(a, f), cb = dot(b, f);
        const double spread = ca == 0 ? cb : ca - cb;
        if (std::fabs(spread) < kVerticalSlope) return std::nullopt;
    }
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i)
        if (!vertical[i]) {
            sx -= d[i].x;
            sy -= d[i].y;
        }
    Directions t{};
    for (int i = 0; i < n; ++i) t[i] = vertical[i] ? Vec3{sx, sy, -d[i].y} : Vec3{d[i].x, d[i].y, 0};
    if (n == 3) t[3] = {sx, sy, d[upright].y};
    for (Vec3& v : t)
        if (!normalise(v)) return std::nullopt;
    return t;
}

// A Fischer cross: horizontal bonds come towards the viewer, vertical ones go away.
std::optional<Directions> directionsOfFischerCross(const Drawing& drawing) {
    const int n = drawing.n;
    const auto& d = drawing.d;
    int verticals = 0;
    for (int i = 0; i < n; ++i)
        if (drawing.vertical[i]) ++verticals;
    if (verticals != 2) return std::nullopt;
    Directions t{};
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const double l = planeLength(d[i]);
        t[i] = {d[i].x, d[i].y, std::fabs(d[i].x) > std::fabs(d[i].y) ? l : -l};
        if (!normalise(t[i])) return std::nullopt;
        sx -= t[i].x;
        sy -= t[i].y;
    }
    if (n == 3) {
        const double l4 = std::hypot(sx, sy);
        if (l4 <= kShortest) return std::nullopt;
        const double z = std::fabs(sx) > std::fabs(sy) ? l4 : -l4;
        const double scale = std::numbers::sqrt2 * l4;
        t[3] = {sx / scale, sy / scale, z / scale};
    }
    return t;
}

}  // namespace

bool TSimpleMolecule::AnalizeRS(std::uint16_t CHA, std::uint16_t& RSN, bool /*useOld*/, const TBondConnection* BK) const {
    AnalizeRS(CHA, RankCentre(CHA, BK), RSN);
    return true;
}

void TSimpleMolecule::AnalizeRS(std::uint16_t CHA, const CentreRanking& ranking, std::uint16_t& RSN) const {
    RSN = 0;
    if (!ranking.readable) return;

    Drawing drawing;
    drawing.n = ranking.count;
    const std::array<std::uint16_t, 4>& bond = ranking.bonds;
    bool wedged = false;
    const Vec3 centre{FAtom.GetXCoor(CHA), FAtom.GetYCoor(CHA), FAtom.GetZCoor(CHA)};
    for (int i = 0; i < drawing.n; ++i) {
        const std::uint16_t far = FBond.getOppositeAtomNo(bond[i], CHA);
        drawing.d[i] = {FAtom.GetXCoor(far) - centre.x, FAtom.GetYCoor(far) - centre.y, FAtom.GetZCoor(far) - centre.z};
        const std::uint8_t type = FBond.GetBondType(bond[i]);
        if ((type == kWedgeUp || type == kWedgeDown) && FBond.GetAtomNumber(bond[i], 1) == CHA) {
            drawing.wedge[i] = type == kWedgeUp ? 1 : -1;
            wedged = true;
        }
    }

    std::optional<Directions> t;
    if (wedged) {
        t = directionsFromWedges(drawing);
    } else if (drawnInDepth(drawing)) {
        t = directionsInSpace(drawing);
    } else {
        TListar work;
        int ringNotVertical = 0;
        for (int i = 0; i < drawing.n; ++i) {
            std::uint16_t reached = 0;
            drawing.inRing[i] = RingBond(bond[i], work, reached);
            const std::uint16_t a1 = FBond.GetAtomNumber(bond[i], 1), a2 = FBond.GetAtomNumber(bond[i], 2);
            const double dx = FAtom.GetXCoor(a1) - FAtom.GetXCoor(a2);
            const double dy = FAtom.GetYCoor(a1) - FAtom.GetYCoor(a2);
            const double l = std::hypot(dx, dy);
            drawing.vertical[i] = l > 0 && std::fabs(dx) / l < kVerticalSlope;
            if (drawing.inRing[i] && !drawing.vertical[i]) ++ringNotVertical;
        }
        t = ringNotVertical >= 2 ? directionsAcrossRing(drawing) : directionsOfFischerCross(drawing);
    }
    if (!t) return;
    for (Vec3& v : *t) v.y = -v.y;
    RSN = descriptorOf(*t);
}

TSimpleMolecule::DoubleBondRanking TSimpleMolecule::RankDoubleBond(std::uint16_t CHB, const TBondConnection* BK) const {
    DoubleBondRanking ranking;
    if (CHB == 0 || CHB > FBond.NBonds()) return ranking;
    const std::uint16_t p = FBond.GetAtomNumber(CHB, 1), q = FBond.GetAtomNumber(CHB, 2);
    TListar list(6);
    bool hasDouble = false;
    std::int16_t zeBlocked = 1;
    std::uint16_t bondCount = 0;
    std::array<std::uint16_t, 2> preferred{};
    const std::array<std::uint16_t, 2> ends{p, q};
    for (int e = 0; e < 2; ++e) {
        zeBlocked = 1;
        RankSubstituents(ends[e], CHB, hasDouble, list, zeBlocked, bondCount, BK);
        if (list.GetData(1) == 0 || zeBlocked == 1) return ranking;
        preferred[e] = list.GetData(1);
    }
    // The far atom of each preferred substituent, whichever way its bond is written.
    for (int e = 0; e < 2; ++e) {
        const std::uint16_t a1 = FBond.GetAtomNumber(preferred[e], 1);
        ranking.far[e] = a1 == p || a1 == q ? FBond.GetAtomNumber(preferred[e], 2) : a1;
    }
    return ranking;
}

void TSimpleMolecule::AnalizeZE(std::uint16_t CHB, const DoubleBondRanking& ranking, std::uint16_t& C) const {
    C = 0;
    if (CHB == 0 || CHB > FBond.NBonds() || ranking.far[0] == 0 || ranking.far[1] == 0) return;
    const std::uint16_t p = FBond.GetAtomNumber(CHB, 1), q = FBond.GetAtomNumber(CHB, 2);
    const std::array<std::uint16_t, 2>& x = ranking.far;
    const double pqx = FAtom.GetXCoor(q) - FAtom.GetXCoor(p), pqy = FAtom.GetYCoor(q) - FAtom.GetYCoor(p);
    std::array<double, 2> side{};
    for (int e = 0; e < 2; ++e) {
        const double dx = FAtom.GetXCoor(x[e]) - FAtom.GetXCoor(p), dy = FAtom.GetYCoor(x[e]) - FAtom.GetYCoor(p);
        side[e] = pqx * dy - pqy * dx;
    }
    if (side[0] == 0 || side[1] == 0) return;
    C = (side[0] > 0) == (side[1] > 0) ? kSameSide : kOppositeSide;
}

void TSimpleMolecule::AnalizeZE(std::uint16_t CHB, std::uint16_t& C, const TBondConnection* BK) const {
    AnalizeZE(CHB, RankDoubleBond(CHB, BK), C);
}

void TSimpleMolecule::CalculateStereo() {
    DefineConn();
    DetermineFormula();
    AllAboutCycles();
    TBondConnection bk;
    DefineBondConnection(bk);
    const std::uint32_t atoms = FAtom.NAtoms();
    for (std::uint32_t i = 1; i <= atoms; ++i) {
        std::uint16_t rsn = 0;
        bool wanted = false;
        for (int k = 1; k <= bk.GetNB(i); ++k) {
            const std::uint16_t b = bk.GetBN(i, k);
            const std::uint8_t type = FBond.GetBondType(b);
            if (type == kEitherBond) {
                wanted = false;
                break;
            }
            if ((type == kWedgeUp || type == kWedgeDown) && FBond.GetAtomNumber(b, 1) == i) wanted = true;
        }
        if (wanted) AnalizeRS(static_cast<std::uint16_t>(i), rsn, false, &bk);
        FAtom.SetStereo(i, rsn);
    }
    const std::uint32_t bonds = FBond.NBonds();
    for (std::uint32_t b = 1; b <= bonds; ++b) {
        if (FBond.GetBondType(b) != kDoubleBond || inRing(FBond.GetCyclic(b))) continue;
        // A geometry left open is no perception of the drawing: it stays open.
        if (FBond.GetStereo(b) == kOpenGeometry) continue;
        bool either = false;
        for (int end = 1; end <= 2 && !either; ++end) {
            const std::uint16_t a = FBond.GetAtomNumber(b, end);
            if (a == 0 || a > atoms) continue;
            for (int k = 1; k <= bk.GetNB(a); ++k)
                if (FBond.GetBondType(bk.GetBN(a, k)) == kEitherBond) either = true;
        }
        std::uint16_t c = 0;
        if (!either) AnalizeZE(static_cast<std::uint16_t>(b), c, &bk);
        FBond.SetStereo(b, c == kSameSide ? kStoredZ : c == kOppositeSide ? kStoredE : 0);
    }
}

bool inRingWithoutMetals(const TSimpleMolecule& mol, const TBondConnection& bk, std::uint32_t bond) {
    if (bond < 1 || bond > mol.nBonds()) return false;
    const std::uint32_t from = mol.bonds().GetAtomNumber(bond, 1), to = mol.bonds().GetAtomNumber(bond, 2);
    std::vector<bool> seen(std::size_t{mol.nAtoms()} + 1, false);
    std::vector<std::uint32_t> queue{from};
    seen[from] = true;
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (int j = 1; j <= bk.GetNB(queue[k]); ++j) {
            const std::uint32_t other = bk.GetBN(queue[k], j);
            const std::uint32_t next = mol.bonds().getOppositeAtomNo(other, static_cast<std::uint16_t>(queue[k]));
            if (other == bond || next == 0 || next > mol.nAtoms() || seen[next] ||
                TAtomArray::IsMetall(mol.atoms().GetPeriodicPosition(next)))
                continue;
            if (next == to) return true;
            seen[next] = true;
            queue.push_back(next);
        }
    return false;
}

}  // namespace core
