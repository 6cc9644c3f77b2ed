#include "geometry/layout/ring_double_bonds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <tuple>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/plane_vector.h"

namespace geometry::layout {

using core::PlaneVector;
using core::TSimpleMolecule;
using namespace core::chem;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// DB of a bond whose smallest ring has kSmallestTransRing atoms or more.
constexpr int kLargeRingValue = kSmallestTransRing + 1;

PlaneVector perpendicular(PlaneVector v) { return {-v.y, v.x}; }
int signOf(double v) { return v < 0 ? -1 : 1; }

// A ring as its atoms in cyclic order; edge k joins atoms k and k + 1 (the last edge closes it).
struct Ring {
    std::vector<std::uint32_t> atoms;
    std::vector<std::uint32_t> bonds;  // bonds[k] joins atoms[k] and atoms[k + 1]
};

// The smallest ring through the bond, or none when it lies in none.
std::optional<Ring> smallestRingThrough(const TSimpleMolecule& mol, const core::TBondConnection& bk, std::uint32_t bond) {
    std::uint16_t size = 0;
    core::TListar list;
    mol.VaweBond(static_cast<std::uint16_t>(bond), bk, size, list);
    if (size < 3) return std::nullopt;
    Ring ring;
    std::vector<std::uint32_t> bonds;
    for (std::uint16_t i = 1; i <= size; ++i) bonds.push_back(list.GetData(i));
    const auto& B = mol.bonds();
    const std::uint32_t b1 = bonds[0], b2 = bonds[1];
    std::uint32_t shared = B.GetAtomNumber(b1, 1);
    if (shared != B.GetAtomNumber(b2, 1) && shared != B.GetAtomNumber(b2, 2)) shared = B.GetAtomNumber(b1, 2);
    std::uint32_t atom = B.getOppositeAtomNo(b1, shared);
    for (std::uint32_t b : bonds) {
        ring.atoms.push_back(atom);
        ring.bonds.push_back(b);
        atom = B.getOppositeAtomNo(b, atom);
    }
    return ring;
}

bool isLargeRingDoubleBond(const TSimpleMolecule& mol, std::uint32_t bond) {
    return bond >= 1 && bond <= mol.nBonds() && mol.bonds().GetBondType(bond) == kDoubleBond &&
           mol.bonds().GetCyclic(bond) >= kLargeRingValue;
}

// A part of the molecule off the ring (a substituent, a spiro ring, a ring fused on) and the ring
// positions it hangs on: one atom, two atoms one or two ring bonds apart (a ring fused on a bond,
// or on a path of two bonds where the ring takes the short way through the other), or atoms farther
// apart (a ring fused on a longer path, rings fused on one another), whose stretch of the ring keeps
// its shape.
struct HangingPart {
    std::vector<std::size_t> anchors;
    std::vector<std::uint32_t> atoms;
};

// The stretch of the ring a part's anchors span, the short way round: its first position and its
// count of ring bonds.
std::pair<std::size_t, std::size_t> spannedStretch(const std::vector<std::size_t>& anchors, std::size_t n) {
    std::vector<std::size_t> sorted = anchors;
    std::sort(sorted.begin(), sorted.end());
    std::size_t first = sorted.front(), widestGap = sorted.front() + n - sorted.back();
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] - sorted[i - 1] > widestGap) widestGap = sorted[i] - sorted[i - 1], first = sorted[i];
    return {first, n - widestGap};
}

// A part that holds a stretch of the ring rigid: hung on more than two atoms, or on two more than
// two ring bonds apart.
bool holdsStretch(const HangingPart& part, std::size_t n) {
    return part.anchors.size() > 2 || (part.anchors.size() == 2 && spannedStretch(part.anchors, n).second > 2);
}

// What hangs on the ring, when all of it can be carried along by the atoms it hangs on while the
// ring is drawn anew; none when a bond joins two ring atoms across the ring or a part holds most of
// the ring (bridged systems).
std::optional<std::vector<HangingPart>> hangingParts(const TSimpleMolecule& mol, const Ring& ring) {
    constexpr std::size_t kOffRing = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> position(mol.nAtoms() + 1, kOffRing);
    const std::size_t n = ring.atoms.size();
    for (std::size_t k = 0; k < n; ++k) position[ring.atoms[k]] = k;
    auto ringDistance = [n](std::size_t i, std::size_t j) {
        const std::size_t d = i > j ? i - j : j - i;
        return std::min(d, n - d);
    };
    std::vector<bool> seen(mol.nAtoms() + 1, false);
    std::vector<HangingPart> parts;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t centre = ring.atoms[k];
        for (int j = 1; j <= mol.atoms().GetNB(centre); ++j) {
            const std::uint32_t start = mol.atoms().GetAC(centre, j);
            if (position[start] != kOffRing) {
                if (ringDistance(k, position[start]) != 1) return std::nullopt;
                continue;
            }
            if (seen[start]) continue;
            HangingPart part;
            std::vector<std::uint32_t> stack{start};
            seen[start] = true;
            while (!stack.empty()) {
                const std::uint32_t a = stack.back();
                stack.pop_back();
                part.atoms.push_back(a);
                for (int i = 1; i <= mol.atoms().GetNB(a); ++i) {
                    const std::uint32_t x = mol.atoms().GetAC(a, i);
                    if (position[x] != kOffRing) {
                        if (std::find(part.anchors.begin(), part.anchors.end(), position[x]) == part.anchors.end())
                            part.anchors.push_back(position[x]);
                    } else if (!seen[x]) {
                        seen[x] = true;
                        stack.push_back(x);
                    }
                }
            }
            if (part.anchors.size() > 1 && spannedStretch(part.anchors, n).second + 3 > n) return std::nullopt;
            parts.push_back(std::move(part));
        }
    }
    return parts;
}

PlaneVector at(const TSimpleMolecule& mol, std::uint32_t a) { return core::atomPosition(mol.atoms(), a); }

// Trans when the ring neighbours of edge k lie on opposite sides of it.
std::optional<bool> edgeTrans(const std::vector<PlaneVector>& p, std::size_t k) {
    const std::size_t n = p.size();
    const PlaneVector a = p[k], b = p[(k + 1) % n], before = p[(k + n - 1) % n], after = p[(k + 2) % n];
    const double s1 = core::cross(b - a, before - a), s2 = core::cross(b - a, after - a);
    if (s1 == 0 || s2 == 0) return std::nullopt;
    return (s1 > 0) != (s2 > 0);
}

// The way the polygon turns at vertex k: +1 to the left, -1 to the right.
int turnSign(const std::vector<PlaneVector>& p, std::size_t k) {
    const std::size_t n = p.size();
    return signOf(core::cross(p[k] - p[(k + n - 1) % n], p[(k + 1) % n] - p[k]));
}

double wrapped(double angle) {
    while (angle > std::numbers::pi) angle -= kTwoPi;
    while (angle <= -std::numbers::pi) angle += kTwoPi;
    return angle;
}

// Whether a double bond's end turns the way sign asks clearly enough for its two ring neighbours to
// read as on one side or on two (about 14 degrees).
bool turnsClearly(double turn, int sign) { return signOf(turn) == sign && std::abs(turn) >= 0.25; }
// The turn a double bond's end is held at where closing the polygon would bend it less clear.
constexpr double kHeldEndTurn = 0.35;

// Whether a closed polygon with these turns at its vertices turns once round, turns each
// constrained vertex its own way clearly (a double bond's ends), and has no two ring atoms crowded
// and no two ring bonds crossing.
bool cleanPolygon(const std::vector<PlaneVector>& points, const std::vector<double>& turns, const std::vector<int>& signs,
                  const std::vector<bool>& constrained) {
    const std::size_t n = points.size();
    double total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        total += turns[k];
        if (constrained[k] && !turnsClearly(turns[k], signs[k])) return false;
    }
    if (std::abs(total - kTwoPi) > 1e-6) return false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (core::length(points[i] - points[j]) < 0.75) return false;
            const PlaneVector a = points[i], b = points[(i + 1) % n], c = points[j], d = points[(j + 1) % n];
            if ((j + 1) % n == i) continue;
            const double s1 = core::cross(b - a, c - a), s2 = core::cross(b - a, d - a);
            const double s3 = core::cross(d - c, a - c), s4 = core::cross(d - c, b - c);
            if (s1 * s2 < 0 && s3 * s4 < 0) return false;
        }
    return true;
}

// Unit-edge polygon whose turn at vertex k has the sign signs[k]: negative turns of negativeTurn,
// positive ones sharing the rest of a full turn, then the headings bent as little as they can be
// (least squares) for the polygon to close. Empty when no such polygon comes out clean.
std::vector<PlaneVector> polygonWithTurns(const std::vector<int>& signs, const std::vector<bool>& constrained,
                                          double negativeTurn) {
    const std::size_t n = signs.size();
    const auto negatives = static_cast<double>(std::count(signs.begin(), signs.end(), -1));
    const double positives = static_cast<double>(n) - negatives;
    const double positiveTurn = (kTwoPi + negatives * negativeTurn) / positives;
    if (positiveTurn >= std::numbers::pi * 0.75) return {};
    std::vector<double> heading(n, 0);
    for (std::size_t k = 1; k < n; ++k) heading[k] = heading[k - 1] + (signs[k] > 0 ? positiveTurn : -negativeTurn);
    for (int iteration = 0; iteration < 100; ++iteration) {
        PlaneVector gap;
        double a11 = 0, a12 = 0, a22 = 0;
        for (double h : heading) {
            gap = gap + PlaneVector{std::cos(h), std::sin(h)};
            const double px = -std::sin(h), py = std::cos(h);
            a11 += px * px, a12 += px * py, a22 += py * py;
        }
        if (core::length(gap) < 1e-12) break;
        const double det = a11 * a22 - a12 * a12;
        if (std::abs(det) < 1e-12) return {};
        const double l1 = (a22 * gap.x - a12 * gap.y) / det, l2 = (a11 * gap.y - a12 * gap.x) / det;
        for (double& h : heading) h -= -std::sin(h) * l1 + std::cos(h) * l2;
    }
    std::vector<PlaneVector> points(n);
    for (std::size_t k = 1; k < n; ++k)
        points[k] = points[k - 1] + PlaneVector{std::cos(heading[k - 1]), std::sin(heading[k - 1])};
    if (core::length(points[n - 1] + PlaneVector{std::cos(heading[n - 1]), std::sin(heading[n - 1])}) > 1e-6) return {};
    std::vector<double> turns(n);
    for (std::size_t k = 0; k < n; ++k) turns[k] = wrapped(heading[k] - heading[(k + n - 1) % n]);
    return cleanPolygon(points, turns, signs, constrained) ? points : std::vector<PlaneVector>{};
}

// The solution of the 3 x 3 system m x = r (Cramer's rule), none when m is singular.
std::optional<std::array<double, 3>> solved3(const std::array<std::array<double, 3>, 3>& m, const std::array<double, 3>& r) {
    auto det = [](const std::array<std::array<double, 3>, 3>& a) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    if (std::abs(d) < 1e-12) return std::nullopt;
    std::array<double, 3> x{};
    for (std::size_t column = 0; column < 3; ++column) {
        std::array<std::array<double, 3>, 3> replaced = m;
        for (std::size_t row = 0; row < 3; ++row) replaced[row][column] = r[row];
        x[column] = det(replaced) / d;
    }
    return x;
}

// The polygon of the ring when some of its vertices keep their turns (an atom of a triple bond goes
// straight, a stretch a fused ring holds keeps its shape) and its edges have lengths of their own:
// the other vertices turn by the sign signs[k] gives (negatives by negativeTurn, positives sharing
// the rest of a full turn), then those turns are bent as little as they can be for the polygon to
// close (least squares), the constrained ones least.
std::vector<PlaneVector> polygonKeeping(const std::vector<int>& signs, const std::vector<bool>& constrained,
                                        const std::vector<std::optional<double>>& keptTurn, const std::vector<double>& lengths,
                                        double negativeTurn) {
    const std::size_t n = signs.size();
    std::vector<double> turn(n, 0), give(n, 1);  // give: how freely each turn bends
    double rest = kTwoPi;
    int positives = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (keptTurn[k]) turn[k] = *keptTurn[k], rest -= turn[k], give[k] = 0;
        else if (signs[k] < 0) turn[k] = -negativeTurn, rest += negativeTurn;
        else ++positives;
        if (!keptTurn[k] && constrained[k]) give[k] = 0.1;
    }
    if (positives == 0) return {};
    const double positiveTurn = rest / positives;
    if (positiveTurn <= 0 || positiveTurn >= std::numbers::pi * 0.75) return {};
    for (std::size_t k = 0; k < n; ++k)
        if (!keptTurn[k] && signs[k] > 0) turn[k] = positiveTurn;
    // Edge k leaves vertex k at the heading the turns up to k give; the first edge heads along x.
    std::vector<PlaneVector> points(n), pull(n);
    auto trace = [&] {
        PlaneVector end;
        double heading = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) heading += turn[k];
            points[k] = end;
            pull[k] = PlaneVector{-std::sin(heading), std::cos(heading)} * lengths[k];
            end = end + PlaneVector{std::cos(heading), std::sin(heading)} * lengths[k];
        }
        return end;
    };
    // The full turn the turns lose where a double bond's end is held (none before).
    double lost = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        const PlaneVector gap = trace();
        if (core::length(gap) < 1e-12 && lost == 0) break;
        // A turn at vertex i moves the end by the sum of pull over the edges from i on; the turns
        // keep their full turn between them, vertex 0's taking up what the others change.
        std::vector<PlaneVector> moves(n);
        for (std::size_t i = n - 1; i >= 1; --i) moves[i] = pull[i] + (i + 1 < n ? moves[i + 1] : PlaneVector{});
        double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0, c = give[0];
        for (std::size_t i = 1; i < n; ++i) {
            const PlaneVector m = moves[i];
            a11 += give[i] * m.x * m.x, a12 += give[i] * m.x * m.y, a22 += give[i] * m.y * m.y;
            b1 += give[i] * m.x, b2 += give[i] * m.y, c += give[i];
        }
        const std::optional<std::array<double, 3>> solved =
            solved3({{{a11, a12, b1}, {a12, a22, b2}, {b1, b2, c}}}, {-gap.x, -gap.y, lost});
        if (!solved) return {};
        const auto [l1, l2, mu] = *solved;
        turn[0] += give[0] * mu;
        for (std::size_t i = 1; i < n; ++i) turn[i] += give[i] * (moves[i].x * l1 + moves[i].y * l2 + mu);
        // A double bond's end the closing bends too far is held at a clear turn, and the others
        // close the polygon without it: bent freely, the ends of a polyene read cis in some rings
        // according to the vertex the trace began at.
        lost = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (constrained[k] && give[k] > 0 && !turnsClearly(turn[k], signs[k])) {
                lost += turn[k] - signs[k] * kHeldEndTurn;
                turn[k] = signs[k] * kHeldEndTurn;
                give[k] = 0;
            }
    }
    if (core::length(trace()) > 1e-6) return {};
    std::vector<bool> checked(n);
    for (std::size_t k = 0; k < n; ++k) checked[k] = constrained[k] && !keptTurn[k], turn[k] = wrapped(turn[k]);
    return cleanPolygon(points, turn, signs, checked) ? points : std::vector<PlaneVector>{};
}

// The turn signs that give each constrained edge its configuration (+1 same sign at both ends for
// cis, opposite signs for trans) and each vertex with a fixed sign that sign, as many positive as
// can be; empty when they contradict.
std::vector<int> turnSigns(const std::vector<int>& edgeRule, const std::vector<int>& fixedSigns) {
    const std::size_t n = edgeRule.size();
    std::size_t start = 0;
    while (start < n && edgeRule[(start + n - 1) % n] != 0) ++start;
    const bool closed = start == n;
    if (closed) start = 0;
    std::vector<int> signs(n, 1);
    std::vector<std::size_t> run;
    bool contradiction = false;
    // A run of vertices tied by edge rules turns as one: the way its fixed vertex asks, else the
    // way most of it turns positively.
    auto settle = [&] {
        int flip = 0;
        for (std::size_t v : run) {
            if (fixedSigns[v] == 0) continue;
            const int wanted = fixedSigns[v] * signs[v];
            if (flip != 0 && wanted != flip) contradiction = true;
            flip = wanted;
        }
        if (flip == 0) {
            const auto negative = std::count_if(run.begin(), run.end(), [&](std::size_t v) { return signs[v] < 0; });
            flip = 2 * negative > static_cast<std::ptrdiff_t>(run.size()) ? -1 : 1;
        }
        if (flip < 0)
            for (std::size_t v : run) signs[v] = -signs[v];
        run.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t v = (start + i) % n, edgeBefore = (v + n - 1) % n;
        if (i > 0 && edgeRule[edgeBefore] != 0) {
            signs[v] = edgeRule[edgeBefore] * signs[(v + n - 1) % n];
        } else {
            settle();
            signs[v] = 1;
        }
        run.push_back(v);
    }
    settle();
    if (contradiction) return {};
    if (closed && signs[start] != edgeRule[(start + n - 1) % n] * signs[(start + n - 1) % n]) return {};
    return signs;
}

// The ring bonds that keep their shape while the ring is drawn anew: those of each stretch a part
// holds.
std::vector<bool> heldEdges(const std::vector<HangingPart>& parts, std::size_t n) {
    std::vector<bool> held(n, false);
    for (const HangingPart& part : parts) {
        if (!holdsStretch(part, n)) continue;
        const auto [first, count] = spannedStretch(part.anchors, n);
        for (std::size_t e = 0; e < count; ++e) held[(first + e) % n] = true;
    }
    return held;
}

// The ends of the run of held ring bonds that holds the part's stretch.
std::pair<std::size_t, std::size_t> heldRunOf(const HangingPart& part, const std::vector<bool>& held) {
    const std::size_t n = held.size();
    auto [first, count] = spannedStretch(part.anchors, n);
    std::size_t last = (first + count) % n;
    while (held[(first + n - 1) % n]) first = (first + n - 1) % n;
    while (held[last]) last = (last + 1) % n;
    return {first, last};
}

// Whether the ring atom at position k goes straight: an atom of a triple bond, or an allene's middle.
bool straightAt(const TSimpleMolecule& mol, const Ring& ring, std::size_t k) {
    const std::size_t n = ring.bonds.size();
    const int before = mol.bonds().GetBondType(ring.bonds[(k + n - 1) % n]), after = mol.bonds().GetBondType(ring.bonds[k]);
    return before == kTripleBond || after == kTripleBond || (before == kDoubleBond && after == kDoubleBond);
}

// The signed angle through which the polygon turns at vertex k.
double turnAngle(const std::vector<PlaneVector>& p, std::size_t k) {
    const std::size_t n = p.size();
    const PlaneVector in = p[k] - p[(k + n - 1) % n], out = p[(k + 1) % n] - p[k];
    return std::atan2(core::cross(in, out), core::dot(in, out));
}

// The way the ring must turn at vertex k, the end of a double bond, when the end's neighbour off the
// ring belongs to a part hung on the ring on the side away from the partner too (a ring fused on the
// bond to the end's other ring neighbour, on the stretch over that neighbour, or on a longer
// stretch that keeps its shape): the part keeps its side of the line from the end along the ring,
// so the partner must go to the other side, or the part's atom stands on the ring neighbour's side
// of the double bond and the InChI library reads the other configuration. 0 where no such part
// hangs there.
// Which fused parts turnAwayFromFusedPart turns the ring's ends from: every one, or those that keep
// their shape with the ring only (a ring fused on a single bond may be mirrored across it instead).
enum class FusedParts { Every, Rigid };

int turnAwayFromFusedPart(const TSimpleMolecule& mol, const Ring& ring, const std::vector<HangingPart>& parts,
                          const std::vector<int>& edgeRule, const std::vector<bool>& held, const std::vector<PlaneVector>& old,
                          std::size_t k, int orientation, FusedParts which) {
    const std::size_t n = ring.atoms.size(), before = (k + n - 1) % n;
    const bool partnerAfter = edgeRule[k] != 0;
    if (partnerAfter == (edgeRule[before] != 0)) return 0;
    const std::size_t away = partnerAfter ? n - 1 : 1;  // the step along the ring away from the partner
    const std::size_t next = (k + away) % n, nextButOne = (k + 2 * away) % n;
    const std::uint32_t end = ring.atoms[k];
    for (const HangingPart& part : parts) {
        auto anchored = [&](std::size_t position) {
            return std::find(part.anchors.begin(), part.anchors.end(), position) != part.anchors.end();
        };
        if (!anchored(k)) continue;
        std::uint32_t offRing = 0;
        for (int j = 1; j <= mol.atoms().GetNB(end); ++j)
            if (const std::uint32_t x = mol.atoms().GetAC(end, j);
                std::find(part.atoms.begin(), part.atoms.end(), x) != part.atoms.end())
                offRing = offRing == 0 ? x : std::numeric_limits<std::uint32_t>::max();
        if (offRing == 0 || offRing == std::numeric_limits<std::uint32_t>::max()) continue;
        std::size_t other = k;
        if (holdsStretch(part, n)) {
            if (held[partnerAfter ? before : k]) other = next;
        } else if (part.anchors.size() == 2) {
            if (anchored(next)) other = which == FusedParts::Every ? next : k;
            else if (anchored(nextButOne)) other = nextButOne;
        }
        if (other == k) return 0;
        const double side = core::cross(old[other] - old[k], at(mol, offRing) - old[k]);
        if (side == 0) return 0;
        // A left turn at k puts the atom before k on the left of the line from k along the ring
        // after it, and the atom after k on the right of the line from k along the ring before it;
        // the shape is drawn counterclockwise, the part where it stands.
        return (partnerAfter ? 1 : -1) * orientation * signOf(side);
    }
    return 0;
}

// The new shape of the ring, of unit bonds where it is free, running counterclockwise (orientation
// turns the present drawing that way); empty when no polygon fits the rules.
std::vector<PlaneVector> ringShape(const TSimpleMolecule& mol, const Ring& ring, const std::vector<HangingPart>& parts,
                                   const std::vector<int>& edgeRule, const std::vector<PlaneVector>& old,
                                   const std::vector<bool>& held, int orientation) {
    const std::size_t n = ring.atoms.size();
    std::vector<bool> constrained(n, false);
    for (std::size_t k = 0; k < n; ++k)
        if (edgeRule[k] != 0) constrained[k] = constrained[(k + 1) % n] = true;
    // Inside a held stretch the ring turns as it does now; an atom of a triple bond goes straight.
    std::vector<std::optional<double>> keptTurn(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (held[(k + n - 1) % n] && held[k]) keptTurn[k] = orientation * turnAngle(old, k);
        else if (straightAt(mol, ring, k)) keptTurn[k] = 0.0;
    }
    // A part on two ring atoms with one between them keeps its side of the line through them only
    // while the ring turns there the way it does now.
    auto fixedSignsFor = [&](FusedParts turnedFrom) {
        std::vector<int> fixedSigns(n, 0);
        for (std::size_t k = 0; k < n; ++k)
            fixedSigns[k] = turnAwayFromFusedPart(mol, ring, parts, edgeRule, held, old, k, orientation, turnedFrom);
        for (const HangingPart& part : parts) {
            if (part.anchors.size() != 2 || holdsStretch(part, n)) continue;
            const std::size_t i = part.anchors[0], j = part.anchors[1];
            if ((i + 1) % n == j || (j + 1) % n == i) continue;
            const std::size_t middle = (i + 2) % n == j ? (i + 1) % n : (j + 1) % n;
            fixedSigns[middle] = orientation * turnSign(old, middle);
            constrained[middle] = true;
        }
        for (std::size_t k = 0; k < n; ++k)
            if (held[(k + n - 1) % n] && held[k]) fixedSigns[k] = signOf(*keptTurn[k]);
        return fixedSigns;
    };
    // Both ends of a trans double bond between two rings fused on single bonds outside the large
    // ring cannot turn outward: the ends then turn as the bond asks, and the fused rings are
    // mirrored where they come onto their ring neighbour's side (reshape).
    std::vector<int> signs = turnSigns(edgeRule, fixedSignsFor(FusedParts::Every));
    if (signs.empty()) signs = turnSigns(edgeRule, fixedSignsFor(FusedParts::Rigid));
    if (signs.empty()) return {};
    std::vector<PlaneVector> shape;
    const double negativeTurn =
        kTwoPi / static_cast<double>(std::max<std::ptrdiff_t>(
                     std::count(signs.begin(), signs.end(), 1) - std::count(signs.begin(), signs.end(), -1), 1));
    const double turns[] = {std::min(negativeTurn, std::numbers::pi / 3), std::numbers::pi / 4, std::numbers::pi / 6,
                            std::numbers::pi / 10};
    const bool keeps = std::any_of(keptTurn.begin(), keptTurn.end(), [](const auto& t) { return t.has_value(); });
    if (!keeps)
        for (const double turn : turns)
            if (shape = polygonWithTurns(signs, constrained, turn); !shape.empty()) return shape;
    // Where a polygon of unit bonds cannot keep what must stay, or its closing bent a double bond's
    // end straight, the turns are bent where they may be.
    double bondLength = 0;
    for (std::size_t k = 0; k < n; ++k) bondLength += core::length(old[(k + 1) % n] - old[k]);
    bondLength /= static_cast<double>(n);
    std::vector<double> lengths(n, 1);
    for (std::size_t k = 0; k < n; ++k)
        if (held[k]) lengths[k] = core::length(old[(k + 1) % n] - old[k]) / bondLength;
    // The vertex the trace starts from takes up what the others change, so that a ring whose atom
    // list begins elsewhere may close where this one does not: where the first vertex gives no
    // clean polygon, the trace starts at the first negative turn (else the first constrained vertex).
    std::size_t second = 0;
    while (second < n && signs[second] > 0) ++second;
    if (second == n)
        second = static_cast<std::size_t>(std::find(constrained.begin(), constrained.end(), true) - constrained.begin());
    std::vector<std::size_t> starts{0};
    if (second != 0 && second != n) starts.push_back(second);
    for (const std::size_t start : starts) {
        auto fromStart = [&](const auto& values) {
            auto turned = values;
            std::rotate(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(start), turned.end());
            return turned;
        };
        for (const double turn : turns)
            if (shape = polygonKeeping(fromStart(signs), fromStart(constrained), fromStart(keptTurn), fromStart(lengths), turn);
                !shape.empty()) {
                std::rotate(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(n - start), shape.end());
                return shape;
            }
    }
    return {};
}

// p mirrored across the line through a and b.
PlaneVector mirrored(PlaneVector p, PlaneVector a, PlaneVector b) {
    const PlaneVector along = core::unit(b - a), d = p - a;
    return a + along * (2 * core::dot(d, along)) - d;
}

// Whether a ring fused on a single ring bond, its atoms at moved and the ring at fresh, stands with
// its atom bonded to a double bond's end on the side of the bond of the end's other ring neighbour.
bool fusedOnTheWrongSide(const TSimpleMolecule& mol, const HangingPart& part, const std::vector<PlaneVector>& moved,
                         const std::vector<int>& edgeRule, const std::vector<PlaneVector>& fresh, const Ring& ring) {
    const std::size_t n = ring.atoms.size();
    if (part.anchors.size() != 2 || holdsStretch(part, n)) return false;
    for (const std::size_t k : part.anchors) {
        const std::size_t before = (k + n - 1) % n, after = (k + 1) % n;
        const bool partnerAfter = edgeRule[k] != 0;
        if (partnerAfter == (edgeRule[before] != 0)) continue;
        const std::size_t partner = partnerAfter ? after : before, other = partnerAfter ? before : after;
        if (std::find(part.anchors.begin(), part.anchors.end(), other) == part.anchors.end()) continue;
        for (std::size_t i = 0; i < part.atoms.size(); ++i) {
            if (mol.bondNumber(static_cast<std::int32_t>(ring.atoms[k]), static_cast<std::int32_t>(part.atoms[i])) <= 0) continue;
            const PlaneVector axis = fresh[partner] - fresh[k];
            if (!(core::cross(axis, moved[i] - fresh[k]) * core::cross(axis, fresh[other] - fresh[k]) < 0)) return true;
        }
    }
    return false;
}

// Draws the ring anew to the rules and carries what hangs on the ring along; false, with nothing
// moved, when no polygon fits the rules.
bool reshape(TSimpleMolecule& mol, const Ring& ring, const std::vector<HangingPart>& parts, const std::vector<int>& edgeRule) {
    const std::size_t n = ring.atoms.size();
    std::vector<PlaneVector> old(n);
    double bondLength = 0;
    for (std::size_t k = 0; k < n; ++k) old[k] = at(mol, ring.atoms[k]);
    for (std::size_t k = 0; k < n; ++k) bondLength += core::length(old[(k + 1) % n] - old[k]);
    bondLength /= static_cast<double>(n);
    if (!(bondLength > 0)) return false;
    // The new shape runs round the way the ring does now (a mirror image keeps every bond's cis or
    // trans), so that what lies inside the ring stays inside.
    double area = 0;
    for (std::size_t k = 0; k < n; ++k) area += core::cross(old[k], old[(k + 1) % n]);
    const int orientation = area < 0 ? -1 : 1;
    const std::vector<bool> held = heldEdges(parts, n);
    if (std::all_of(held.begin(), held.end(), [](bool h) { return h; })) return false;
    std::vector<PlaneVector> shape = ringShape(mol, ring, parts, edgeRule, old, held, orientation);
    if (shape.empty()) return false;
    if (orientation < 0)
        for (PlaneVector& p : shape) p.y = -p.y;

    // Scaled to the ring's present bonds and laid over its present place by the best turn.
    PlaneVector oldCentre, newCentre;
    for (std::size_t k = 0; k < n; ++k) oldCentre = oldCentre + old[k], newCentre = newCentre + shape[k] * bondLength;
    oldCentre = oldCentre * (1.0 / static_cast<double>(n)), newCentre = newCentre * (1.0 / static_cast<double>(n));
    double dotSum = 0, crossSum = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const PlaneVector q = shape[k] * bondLength - newCentre, p = old[k] - oldCentre;
        dotSum += core::dot(q, p), crossSum += core::cross(q, p);
    }
    const core::Turning toOld(-std::atan2(crossSum, dotSum));
    std::vector<PlaneVector> fresh(n);
    for (std::size_t k = 0; k < n; ++k) fresh[k] = oldCentre + toOld(shape[k] * bondLength - newCentre);

    // The outward direction at a ring atom, and the way the ring turns there.
    auto frame = [&](const std::vector<PlaneVector>& p, std::size_t k, PlaneVector& out, int& turn) {
        const PlaneVector here = p[k], toBefore = p[(k + n - 1) % n] - here, toAfter = p[(k + 1) % n] - here;
        const double lb = core::length(toBefore), la = core::length(toAfter);
        const PlaneVector ub = lb > 0 ? toBefore * (1 / lb) : PlaneVector{1, 0},
                          ua = la > 0 ? toAfter * (1 / la) : PlaneVector{-1, 0};
        turn = turnSign(p, k);
        const PlaneVector sum = ub + ua;
        out = core::length(sum) > 1e-6 ? core::unit(sum * -1.0) : perpendicular(ua) * static_cast<double>(-turn);
    };
    for (const HangingPart& part : parts) {
        // A part that holds a stretch goes with the ends of its run of held bonds, which keeps its shape.
        const auto [k, other] =
            holdsStretch(part, n) ? heldRunOf(part, held) : std::pair{part.anchors.front(), part.anchors.back()};
        if (part.anchors.size() == 1) {
            // Turned with its atom's outward direction, mirrored where the ring now turns the other way.
            PlaneVector eOld, eNew;
            int turnOld = 1, turnNew = 1;
            frame(old, k, eOld, turnOld);
            frame(fresh, k, eNew, turnNew);
            for (std::uint32_t y : part.atoms) {
                const PlaneVector d = at(mol, y) - old[k];
                const double along = core::dot(d, eOld);
                double across = core::cross(eOld, d);
                if (turnOld != turnNew) across = -across;
                core::placeAtom(mol.atoms(), y, fresh[k] + eNew * along + perpendicular(eNew) * across);
            }
        } else {
            // Turned and scaled with the line through its two atoms; mirrored across it only where
            // it is fused on the bond to a double bond's end and would stand on the end's ring
            // neighbour's side.
            const std::complex<double> from(old[k].x, old[k].y), to(fresh[k].x, fresh[k].y),
                span = std::complex<double>(old[other].x, old[other].y) - from;
            if (std::abs(span) == 0) return false;
            const std::complex<double> turn = (std::complex<double>(fresh[other].x, fresh[other].y) - to) / span;
            std::vector<PlaneVector> moved;
            for (std::uint32_t y : part.atoms) {
                const PlaneVector p = at(mol, y);
                const std::complex<double> m = to + (std::complex<double>(p.x, p.y) - from) * turn;
                moved.push_back({m.real(), m.imag()});
            }
            if (fusedOnTheWrongSide(mol, part, moved, edgeRule, fresh, ring))
                for (PlaneVector& p : moved) p = mirrored(p, fresh[k], fresh[other]);
            for (std::size_t i = 0; i < part.atoms.size(); ++i) core::placeAtom(mol.atoms(), part.atoms[i], moved[i]);
        }
    }
    for (std::size_t k = 0; k < n; ++k) core::placeAtom(mol.atoms(), ring.atoms[k], fresh[k]);
    return true;
}

// The sides of a ring neighbour's other bonds that moving `moving` must keep: at an atom with three
// or more neighbours their order around it (a fused atom, a substituent), at one with a double bond
// the side of that bond (its E/Z).
struct SidesKept {
    std::uint32_t centre = 0, moving = 0;
    std::vector<std::pair<std::uint32_t, double>> sides;  // neighbour, cross product now

    SidesKept(const TSimpleMolecule& mol, std::uint32_t centre_, std::uint32_t moving_) : centre(centre_), moving(moving_) {
        const int neighbours = mol.atoms().GetNB(centre);
        for (int j = 1; j <= neighbours; ++j) {
            const std::uint32_t x = mol.atoms().GetAC(centre, j);
            if (x == moving) continue;
            const std::int32_t b = mol.bondNumber(static_cast<std::int32_t>(centre), static_cast<std::int32_t>(x));
            if (neighbours < 3 && (b <= 0 || mol.bonds().GetBondType(static_cast<std::uint32_t>(b)) == kSingleBond)) continue;
            sides.push_back({x, side(mol, x)});
        }
    }
    double side(const TSimpleMolecule& mol, std::uint32_t x) const {
        return core::cross(at(mol, x) - at(mol, centre), at(mol, moving) - at(mol, centre));
    }
    bool kept(const TSimpleMolecule& mol) const {
        return std::all_of(sides.begin(), sides.end(),
                           [&](const auto& s) { return s.second == 0 || side(mol, s.first) * s.second > 0; });
    }
};

// The double bond of ring edge k drawn anew between its two ring neighbours, which stay where they
// are: across the line joining them for trans (the way a trans cyclooctene is drawn), beside it for
// cis. This works in fused and bridged systems, where the ring cannot be drawn anew as a whole, as
// long as neither end of the bond belongs to another ring. What hangs on the two ends turns with
// them. Of the placements that give the configuration and change no other, the one with the fewest
// crossings and crowded atoms is kept; false when there is none.
bool redrawAcross(TSimpleMolecule& mol, const Ring& ring, std::size_t k, bool trans, const std::function<int()>& wrongCount) {
    const std::size_t n = ring.atoms.size();
    const std::uint32_t e1 = ring.atoms[k], e2 = ring.atoms[(k + 1) % n];
    const std::uint32_t a = ring.atoms[(k + n - 1) % n], b = ring.atoms[(k + 2) % n];
    // What hangs on each end, by the end's one substituent: its atoms.
    struct Hanging {
        std::uint32_t end = 0, substituent = 0;
        std::vector<std::uint32_t> atoms;
    };
    std::vector<Hanging> hanging;
    for (const auto& [end, partner, neighbour] : {std::tuple{e1, e2, a}, std::tuple{e2, e1, b}}) {
        Hanging h{end, 0, {}};
        for (int j = 1; j <= mol.atoms().GetNB(end); ++j) {
            const std::uint32_t s = mol.atoms().GetAC(end, j);
            if (s == partner || s == neighbour) continue;
            const std::int32_t bond = mol.bondNumber(static_cast<std::int32_t>(end), static_cast<std::int32_t>(s));
            if (h.substituent != 0 || bond <= 0 || inRing(mol.bonds().GetCyclic(static_cast<std::uint32_t>(bond)))) return false;
            h.substituent = s;
            for (const std::uint16_t y : mol.fragmentOf(s, end).atoms) h.atoms.push_back(y);
        }
        hanging.push_back(std::move(h));
    }
    const double L = mol.AverageBondLength();
    const PlaneVector pa = at(mol, a), pb = at(mol, b);
    const double d = core::length(pa - pb);
    if (!(L > 0) || d < 1.5 * L || d > 2.95 * L) return false;
    const PlaneVector middle = (pa + pb) * 0.5, v = core::unit(pa - pb), across = perpendicular(v);

    std::vector<std::pair<PlaneVector, PlaneVector>> placements;
    if (trans) {
        // Both ends on the line's middle: |a - e1| = L fixes the angle to the line.
        const double c = std::clamp((d * d - 3 * L * L) / (2 * d * L), -1.0, 1.0), s = std::sqrt(1 - c * c);
        for (const double sign : {1.0, -1.0}) {
            const PlaneVector u = v * c + across * (s * sign);
            placements.push_back({middle + u * (L / 2), middle - u * (L / 2)});
        }
    } else {
        const double half = (d - L) / 2, h = std::sqrt(std::max(L * L - half * half, 0.0));
        for (const double sign : {1.0, -1.0})
            placements.push_back({middle + v * (L / 2) + across * (h * sign), middle - v * (L / 2) + across * (h * sign)});
    }

    std::vector<std::uint32_t> moving{e1, e2};
    std::vector<std::size_t> firstOf;  // where each end's hanging atoms start in moving
    for (const Hanging& h : hanging) {
        firstOf.push_back(moving.size());
        moving.insert(moving.end(), h.atoms.begin(), h.atoms.end());
    }
    std::vector<PlaneVector> before;
    for (std::uint32_t m : moving) before.push_back(at(mol, m));
    auto place = [&](PlaneVector p1, PlaneVector p2) {
        core::placeAtom(mol.atoms(), e1, p1);
        core::placeAtom(mol.atoms(), e2, p2);
        for (std::size_t i = 0; i < 2; ++i) {
            const Hanging& h = hanging[i];
            if (h.substituent == 0) continue;
            const PlaneVector oldEnd = before[i], newEnd = i == 0 ? p1 : p2;
            const PlaneVector toRing = core::unit((i == 0 ? pa : pb) - newEnd),
                              toPartner = core::unit((i == 0 ? p2 : p1) - newEnd);
            PlaneVector out = core::unit((toRing + toPartner) * -1.0);
            if (core::length(out) < 0.5) out = perpendicular(toPartner);
            // Turned about its end, never mirrored: the configurations inside it stay.
            const std::size_t first = firstOf[i];
            const std::size_t substituent =
                first + static_cast<std::size_t>(std::find(h.atoms.begin(), h.atoms.end(), h.substituent) - h.atoms.begin());
            const PlaneVector arm = before[substituent] - oldEnd;
            const core::Turning toOut(-std::atan2(core::cross(arm, out), core::dot(arm, out)));
            for (std::size_t j = 0; j < h.atoms.size(); ++j)
                core::placeAtom(mol.atoms(), h.atoms[j], newEnd + toOut(before[first + j] - oldEnd));
        }
    };
    auto restore = [&] {
        for (std::size_t i = 0; i < moving.size(); ++i) core::placeAtom(mol.atoms(), moving[i], before[i]);
    };
    const SidesKept keptAtA(mol, a, e1), keptAtB(mol, b, e2);
    const int wrongBefore = wrongCount();
    const std::uint32_t bond = ring.bonds[k];

    std::optional<std::pair<PlaneVector, PlaneVector>> best;
    std::int32_t bestScore = std::numeric_limits<std::int32_t>::max();
    for (const auto& [p1, p2] : placements) {
        place(p1, p2);
        const std::optional<bool> now = RingDoubleBondTrans(mol, bond);
        if (now && *now == trans && keptAtA.kept(mol) && keptAtB.kept(mol) && wrongCount() < wrongBefore) {
            const std::int32_t score = core::CountCrossings(mol, false, L / 4);
            if (score < bestScore) bestScore = score, best = std::pair{p1, p2};
        }
        restore();
    }
    if (!best) return false;
    place(best->first, best->second);
    return true;
}

// Whether a neighbour of the double bond's ends that a ring ties to its end (a ring fused there, which
// no turn of a substituent moves) stands on the side of the bond of that end's ring neighbour, or on
// the bond's line: the InChI library then reads the two by their order round the end.
bool ringTiedNeighbourAstray(const TSimpleMolecule& mol, const core::TBondConnection& bk, std::uint32_t bond) {
    const std::optional<Ring> ring = smallestRingThrough(mol, bk, bond);
    if (!ring) return false;
    const std::size_t n = ring->atoms.size();
    const auto k = static_cast<std::size_t>(std::find(ring->bonds.begin(), ring->bonds.end(), bond) - ring->bonds.begin());
    const std::uint32_t ends[2] = {ring->atoms[k], ring->atoms[(k + 1) % n]};
    const std::uint32_t ringNeighbours[2] = {ring->atoms[(k + n - 1) % n], ring->atoms[(k + 2) % n]};
    for (int e = 0; e < 2; ++e) {
        const PlaneVector from = at(mol, ends[e]), axis = at(mol, ends[1 - e]) - from;
        const double ringSide = core::cross(axis, at(mol, ringNeighbours[e]) - from);
        for (int j = 1; j <= mol.atoms().GetNB(ends[e]); ++j) {
            const std::uint32_t x = mol.atoms().GetAC(ends[e], j);
            if (x == ends[1 - e] || x == ringNeighbours[e]) continue;
            const std::int32_t tie = mol.bondNumber(static_cast<std::int32_t>(ends[e]), static_cast<std::int32_t>(x));
            if (tie <= 0 || !inRing(mol.bonds().GetCyclic(static_cast<std::uint32_t>(tie)))) continue;
            if (!(core::cross(axis, at(mol, x) - from) * ringSide < 0)) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<bool> RingDoubleBondTrans(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (!isLargeRingDoubleBond(mol, bond)) return std::nullopt;
    core::TBondConnection bk;
    mol.DefineBondConnection(bk);
    const std::optional<Ring> ring = smallestRingThrough(mol, bk, bond);
    if (!ring) return std::nullopt;
    std::vector<PlaneVector> p;
    for (std::uint32_t a : ring->atoms) p.push_back(at(mol, a));
    const auto k = static_cast<std::size_t>(std::find(ring->bonds.begin(), ring->bonds.end(), bond) - ring->bonds.begin());
    return edgeTrans(p, k);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> RingNeighbours(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (bond < 1 || bond > mol.nBonds()) return std::nullopt;
    core::TBondConnection bk;
    mol.DefineBondConnection(bk);
    const std::optional<Ring> ring = smallestRingThrough(mol, bk, bond);
    if (!ring) return std::nullopt;
    const std::size_t n = ring->atoms.size();
    const auto k = static_cast<std::size_t>(std::find(ring->bonds.begin(), ring->bonds.end(), bond) - ring->bonds.begin());
    const std::uint32_t before = ring->atoms[(k + n - 1) % n], after = ring->atoms[(k + 2) % n];
    if (ring->atoms[k] == mol.bonds().GetAtomNumber(bond, 1)) return std::pair{before, after};
    return std::pair{after, before};
}

std::vector<RingBondConfiguration> DrawnRingBondConfigurations(const TSimpleMolecule& mol, std::span<const std::uint32_t> bonds) {
    std::vector<RingBondConfiguration> drawn;
    for (const std::uint32_t b : bonds)
        if (const std::optional<bool> trans = RingDoubleBondTrans(mol, b)) drawn.push_back({b, *trans});
    return drawn;
}

int ShapeRingsForDoubleBonds(TSimpleMolecule& mol, const std::vector<RingBondConfiguration>& wanted) {
    core::TBondConnection bk;
    mol.DefineBondConnection(bk);
    auto wrong = [&](const RingBondConfiguration& w) {
        const std::optional<bool> trans = RingDoubleBondTrans(mol, w.bond);
        return trans && (*trans != w.trans || ringTiedNeighbourAstray(mol, bk, w.bond));
    };
    std::vector<bool> tried(mol.nBonds() + 1, false);
    for (const RingBondConfiguration& w : wanted) {
        if (!isLargeRingDoubleBond(mol, w.bond) || tried[w.bond] || !wrong(w)) continue;
        const std::optional<Ring> ring = smallestRingThrough(mol, bk, w.bond);
        if (!ring) continue;
        for (std::uint32_t b : ring->bonds) tried[b] = true;
        const std::optional<std::vector<HangingPart>> parts = hangingParts(mol, *ring);
        if (!parts) continue;
        std::vector<int> edgeRule(ring->bonds.size(), 0);
        for (const RingBondConfiguration& other : wanted)
            for (std::size_t k = 0; k < ring->bonds.size(); ++k)
                if (ring->bonds[k] == other.bond && isLargeRingDoubleBond(mol, other.bond)) edgeRule[k] = other.trans ? -1 : 1;
        reshape(mol, *ring, *parts, edgeRule);
    }
    // What is still drawn otherwise (a fused or bridged ring, or a ring no polygon fits) gets its
    // double bond drawn anew between its ring neighbours.
    auto wrongCount = [&] { return static_cast<int>(std::count_if(wanted.begin(), wanted.end(), wrong)); };
    for (const RingBondConfiguration& w : wanted) {
        if (!isLargeRingDoubleBond(mol, w.bond) || !wrong(w)) continue;
        const std::optional<Ring> ring = smallestRingThrough(mol, bk, w.bond);
        if (!ring) continue;
        const auto k = static_cast<std::size_t>(std::find(ring->bonds.begin(), ring->bonds.end(), w.bond) - ring->bonds.begin());
        redrawAcross(mol, *ring, k, w.trans, wrongCount);
    }
    return wrongCount();
}

std::optional<RingBondConfiguration> RingBondConfigurationOf(const core::TSimpleMolecule& mol, std::uint32_t bond,
                                                             std::uint32_t end1, std::uint32_t neighbour1,
                                                             std::uint32_t neighbour2, bool trans) {
    if (mol.bonds().GetBondType(bond) != kDoubleBond || smallestRingBonds(mol.bonds().GetCyclic(bond)) < kSmallestTransRing)
        return std::nullopt;
    // The ring neighbours of the smallest ring through the bond: at a fused end the other ring's
    // neighbour counts as a substituent.
    const auto ring = RingNeighbours(mol, bond);
    if (!ring) return std::nullopt;
    const bool end1First = mol.bonds().GetAtomNumber(bond, 1) == end1;
    if (neighbour1 != (end1First ? ring->first : ring->second)) trans = !trans;
    if (neighbour2 != (end1First ? ring->second : ring->first)) trans = !trans;
    return RingBondConfiguration{bond, trans};
}

}  // namespace geometry::layout
