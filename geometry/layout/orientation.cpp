// Orientation: a drawing turned and mirrored so that its rings, or the whole of it, stand wide rather
// than tall, with bonds at 30 degrees and horizontal preferred; and a fragment placed in its packed
// rectangle.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <memory_resource>
#include <numbers>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/chem_codes.h"
#include "core/plane_vector.h"
#include "core/smallest_rings.h"
#include "core/stack_or_heap.h"
#include "geometry/layout/fine_redraw.h"

namespace geometry::layout {

using core::TSimpleMolecule;
using namespace core::chem;

namespace {

struct OrientationTrial {
    int verticalBonds = 0;
    double x0 = 0, y0 = 0, width = 0, height = 0, c = 0, s = 1;
};

// A list of bonds as the positions of their end atoms, each atom once, and each bond as the places
// of its two ends: every bond is a trial axis, and each trial turns each atom once.
struct OrientationBonds {
    explicit OrientationBonds(std::pmr::memory_resource* memory) : points(memory), ends(memory) {}
    std::pmr::vector<core::PlaneVector> points;
    std::pmr::vector<std::array<std::uint32_t, 2>> ends;
    std::array<core::PlaneVector, 2> axis(std::size_t k) const { return {points[ends[k][0]], points[ends[k][1]]}; }
};

OrientationBonds orientationBonds(const TSimpleMolecule& mol, std::span<const std::uint32_t> bonds,
                                  std::pmr::memory_resource* memory) {
    OrientationBonds out(memory);
    std::pmr::vector<std::uint32_t> place(mol.nAtoms() + 1, 0, memory);  // 1 + the atom's index in points
    out.points.reserve(std::min<std::size_t>(2 * bonds.size(), mol.nAtoms()));
    out.ends.reserve(bonds.size());
    for (std::uint32_t b : bonds) {
        std::array<std::uint32_t, 2> ends{};
        for (int e = 0; e < 2; ++e) {
            const std::uint32_t a = mol.bonds().GetAtomNumber(b, e + 1);
            if (place[a] == 0) {
                out.points.push_back(core::atomPosition(mol.atoms(), a));
                place[a] = static_cast<std::uint32_t>(out.points.size());
            }
            ends[static_cast<std::size_t>(e)] = place[a] - 1;
        }
        out.ends.push_back(ends);
    }
    return out;
}

// A trial bond's second end and the unit vector from it to the first (none for a bond of no length):
// what every trial on that bond starts from.
struct TrialAxis {
    double x0 = 0, y0 = 0, t = 0, v = 0;
    bool directed = false;
};

TrialAxis trialAxis(const std::array<core::PlaneVector, 2>& trialBond) {
    TrialAxis out;
    out.x0 = trialBond[1].x;
    out.y0 = trialBond[1].y;
    const double dx = trialBond[0].x - out.x0, dy = trialBond[0].y - out.y0;
    const double length = std::hypot(dx, dy);
    if (length > 0) out.t = dx / length, out.v = dy / length, out.directed = true;
    return out;
}

// The map of a trial: the trial bond's second end to the origin, the bond itself to the angle whose
// sine and cosine are p and q.
OrientationTrial trialMap(const TrialAxis& axis, double p, double q) {
    OrientationTrial out;
    out.x0 = axis.x0;
    out.y0 = axis.y0;
    if (axis.directed) {
        out.c = axis.t * q + axis.v * p;
        out.s = axis.t * p - axis.v * q;
    }
    return out;
}

OrientationTrial trialMap(const std::array<core::PlaneVector, 2>& trialBond, double p, double q) {
    return trialMap(trialAxis(trialBond), p, q);
}

// Whether the bond from a to b stands vertical once mapped, computed as measureOrientation does.
bool mappedVertical(const OrientationTrial& map, core::PlaneVector a, core::PlaneVector b) {
    const double xa = a.x - map.x0, ya = a.y - map.y0, xb = b.x - map.x0, yb = b.y - map.y0;
    const double ddx = (xb * map.s + yb * map.c) - (xa * map.s + ya * map.c);
    const double ddy = (xb * map.c - yb * map.s) - (xa * map.c - ya * map.s);
    return std::fabs(ddy) > 0 && std::fabs(ddx / ddy) < 0.02;
}

double mappedX(const OrientationTrial& map, core::PlaneVector point) {
    const double x = point.x - map.x0, y = point.y - map.y0;
    return x * map.s + y * map.c;
}

// The width and height of the mapped bonds and how many of them stand vertical; X and Y are work
// room for the mapped points, kept from trial to trial.
OrientationTrial measureOrientation(const OrientationBonds& bonds, const std::array<core::PlaneVector, 2>& trialBond, double p,
                                    double q, std::pmr::vector<double>& X, std::pmr::vector<double>& Y) {
    OrientationTrial out = trialMap(trialBond, p, q);
    X.resize(bonds.points.size());
    Y.resize(bonds.points.size());
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (std::size_t k = 0; k < bonds.points.size(); ++k) {
        const double x = bonds.points[k].x - out.x0, y = bonds.points[k].y - out.y0;
        X[k] = x * out.s + y * out.c;
        Y[k] = x * out.c - y * out.s;
        minX = std::min(minX, X[k]), maxX = std::max(maxX, X[k]);
        minY = std::min(minY, Y[k]), maxY = std::max(maxY, Y[k]);
    }
    for (const auto& [first, second] : bonds.ends) {
        const double ddx = X[second] - X[first], ddy = Y[second] - Y[first];
        if (std::fabs(ddy) > 0 && std::fabs(ddx / ddy) < 0.02) ++out.verticalBonds;
    }
    if (!bonds.ends.empty()) out.width = maxX - minX, out.height = maxY - minY;
    return out;
}

// The scores of many trials at once (a large drawing, where measuring every trial on every bond
// grows with the square of the bonds): the width from the hull's two extreme corners, which move
// round the hull in one direction as the trials' directions turn, and the vertical bonds counted
// among the bonds sorted by direction. Equal to the full measure up to rounding.
std::pmr::vector<double> wideOrientationScores(const OrientationBonds& bonds, std::span<const OrientationTrial> trials,
                                               std::pmr::memory_resource* memory) {
    std::pmr::vector<double> score(trials.size(), 0, memory);
    if (bonds.ends.empty()) return score;
    const std::vector<core::PlaneVector> hull = core::convexHull({bonds.points.begin(), bonds.points.end()});
    // Trial k's mapped x grows along (s, c): its direction, the trials taken by direction.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t k = 0; k < trials.size(); ++k) order.push_back({std::atan2(trials[k].c, trials[k].s), k});
    std::sort(order.begin(), order.end());
    // Each bond's direction in [0, pi): a bond stands vertical within atan(0.02) of the mapped y axis.
    std::vector<double> directions;
    for (const auto& [first, second] : bonds.ends) {
        const core::PlaneVector d = bonds.points[second] - bonds.points[first];
        if (d.x == 0 && d.y == 0) continue;
        double angle = std::atan2(d.y, d.x);
        if (angle < 0) angle += std::numbers::pi;
        if (angle >= std::numbers::pi) angle -= std::numbers::pi;
        directions.push_back(angle);
    }
    std::sort(directions.begin(), directions.end());
    auto countBetween = [&](double low, double high) {
        return std::lower_bound(directions.begin(), directions.end(), high) -
               std::upper_bound(directions.begin(), directions.end(), low);
    };
    const double tolerance = std::atan(0.02);
    const std::size_t h = hull.size();
    std::size_t top = 0, bottom = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const OrientationTrial& map = trials[order[i].second];
        auto x = [&](std::size_t corner) { return mappedX(map, hull[corner]); };
        if (i == 0) {
            for (std::size_t corner = 1; corner < h; ++corner) {
                if (x(corner) > x(top)) top = corner;
                if (x(corner) < x(bottom)) bottom = corner;
            }
        }
        for (std::size_t step = 0; step < h && x((top + 1) % h) > x(top); ++step) top = (top + 1) % h;
        for (std::size_t step = 0; step < h && x((bottom + 1) % h) < x(bottom); ++step) bottom = (bottom + 1) % h;
        double vertical = std::atan2(-map.s, map.c);
        if (vertical < 0) vertical += std::numbers::pi;
        if (vertical >= std::numbers::pi) vertical -= std::numbers::pi;
        auto count = countBetween(vertical - tolerance, vertical + tolerance);
        if (vertical - tolerance < 0) count += countBetween(vertical - tolerance + std::numbers::pi, std::numbers::pi);
        if (vertical + tolerance > std::numbers::pi) count += countBetween(-1, vertical + tolerance - std::numbers::pi);
        score[order[i].second] = (x(top) - x(bottom)) * (1.0 + static_cast<double>(count) / 10.0);
    }
    return score;
}

// Up to this many trial bonds every trial is measured on every bond; beyond, wideOrientationScores.
constexpr std::size_t kFullyMeasuredTrials = 128;

// A direction's place round the half turn, in [0, 2): 0 along +x, 1 along +y, growing with the
// angle, and a direction and its opposite in one place; what a vector's angle folded into [0, pi)
// orders, without the angle's cost. Two places lie at least half and at most all the angle between
// the directions apart (less 2 where they wrap round). d is not (0, 0).
double halfTurnPlace(core::PlaneVector d) {
    if (d.y < 0 || (d.y == 0 && d.x < 0)) d = {-d.x, -d.y};
    return d.x >= 0 ? d.y / (d.x + d.y) : 1 + -d.x / (d.y - d.x);
}

// The width of each trial (the extent of the mapped x), as mappedX gives it. The trials come turn
// after turn, count of them on each, the k-th of every turn on the k-th axis bond and so from one
// origin: each point is moved to that origin once for both turns, which are mapped side by side in
// the processor's paired arithmetic (each product and sum rounded as alone, no FMA).
std::pmr::vector<double> trialWidths(const OrientationBonds& bonds, std::span<const OrientationTrial> trials, std::size_t count,
                                     std::pmr::memory_resource* memory) {
    std::pmr::vector<double> widths(trials.size(), memory);
    constexpr std::size_t kTurns = 2;
    assert(trials.size() == kTurns * count);
    for (std::size_t k = 0; k < count; ++k) {
        const OrientationTrial &first = trials[k], &second = trials[count + k];
        const double x0 = first.x0, y0 = first.y0;
#if defined(__SSE2__)
        const __m128d s = _mm_set_pd(second.s, first.s), c = _mm_set_pd(second.c, first.c);
        __m128d low = _mm_set1_pd(std::numeric_limits<double>::max()), high = _mm_set1_pd(-std::numeric_limits<double>::max());
        for (const core::PlaneVector& p : bonds.points) {
            const __m128d mapped = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(p.x - x0), s), _mm_mul_pd(_mm_set1_pd(p.y - y0), c));
            // std::min and std::max as the operands stand: the mapped x where it is below (above) the
            // extent so far, else the extent.
            low = _mm_min_pd(mapped, low), high = _mm_max_pd(mapped, high);
        }
        std::array<double, kTurns> lows, highs;
        _mm_storeu_pd(lows.data(), low);
        _mm_storeu_pd(highs.data(), high);
#else
        std::array<double, kTurns> lows, highs;
        lows.fill(std::numeric_limits<double>::max());
        highs.fill(-std::numeric_limits<double>::max());
        for (const core::PlaneVector& p : bonds.points) {
            const double x = p.x - x0, y = p.y - y0;
            for (std::size_t t = 0; t < kTurns; ++t) {
                const OrientationTrial& map = t == 0 ? first : second;
                const double mapped = x * map.s + y * map.c;
                lows[t] = std::min(lows[t], mapped), highs[t] = std::max(highs[t], mapped);
            }
        }
#endif
        widths[k] = highs[0] - lows[0];
        widths[count + k] = highs[1] - lows[1];
    }
    return widths;
}

// The score of each trial (its width, a tenth more for each vertical bond) exactly as the full
// measure gives it, without measuring every bond in every trial: the width from the mapped x alone,
// and the vertical bonds found among the bonds sorted by their places round the half turn
// (halfTurnPlace) near the place of the trial's vertical. A bond within rounding of the bound, or too
// short for its direction to be known to that precision, is measured as the full measure does.
// widths: each trial's width (trialWidths), whose list becomes that of the scores. Empty when a point
// is not finite: the full measure is taken then.
std::pmr::vector<double> exactOrientationScores(const OrientationBonds& bonds, std::span<const OrientationTrial> trials,
                                                std::pmr::vector<double> widths) {
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (const core::PlaneVector& p : bonds.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::pmr::vector<double>(widths.get_allocator());
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A bond this much shorter than the drawing is wide has a direction the mapped points' rounding
    // may turn by more than the margin below: it is measured in every trial.
    const double shortest = 1e-5 * std::max(maxX - minX, maxY - minY);
    // Places lie no farther apart than their directions' angle: a bond whose place is beyond reach of
    // the vertical's is beyond reach in angle too, and surely not vertical; one whose place lies within
    // half the bound less the margin is within the bound in angle, and surely vertical.
    const double tolerance = std::atan(0.02), margin = 1e-6, reach = tolerance + margin, surely = (tolerance - margin) / 2;
    struct Direction {
        double place;
        std::uint32_t bond;
    };
    std::pmr::vector<Direction> sorted(widths.get_allocator());
    sorted.reserve(bonds.ends.size());
    std::pmr::vector<std::uint32_t> shortBonds(widths.get_allocator());
    for (std::uint32_t k = 0; k < bonds.ends.size(); ++k) {
        const core::PlaneVector d = bonds.points[bonds.ends[k][1]] - bonds.points[bonds.ends[k][0]];
        if (std::fabs(d.x) + std::fabs(d.y) > 2 * shortest) sorted.push_back({halfTurnPlace(d), k});
        else shortBonds.push_back(k);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Direction& u, const Direction& v) { return u.place < v.place; });
    auto isVertical = [&](const OrientationTrial& map, std::uint32_t k) {
        return mappedVertical(map, bonds.points[bonds.ends[k][0]], bonds.points[bonds.ends[k][1]]);
    };
    std::pmr::vector<double>& scores = widths;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const OrientationTrial& map = trials[i];
        int vertical = 0;
        // Mapped x is x s + y c: a bond along (c, -s) stands vertical.
        const double theta = halfTurnPlace({map.c, -map.s});
        // The places within reach of theta, round the half turn: one stretch of the sorted bonds, and
        // a second where the reach wraps round one end (never both ends: the reach is far below 1).
        std::array<std::pair<double, double>, 2> stretches{{{std::max(theta - reach, 0.0), std::min(theta + reach, 2.0)}}};
        std::size_t stretchCount = 1;
        if (theta - reach < 0) stretches[stretchCount++] = {theta - reach + 2, 2};
        else if (theta + reach > 2) stretches[stretchCount++] = {0, theta + reach - 2};
        for (std::size_t t = 0; t < stretchCount; ++t) {
            const auto [from, to] = stretches[t];
            auto it =
                std::lower_bound(sorted.begin(), sorted.end(), from, [](const Direction& d, double a) { return d.place < a; });
            for (; it != sorted.end() && it->place <= to; ++it) {
                double apart = std::fabs(it->place - theta);
                if (apart > 1) apart = 2 - apart;
                if (apart < surely || isVertical(map, it->bond)) ++vertical;
            }
        }
        for (const std::uint32_t k : shortBonds)
            if (isVertical(map, k)) ++vertical;
        scores[i] *= 1.0 + vertical / 10.0;
    }
    return widths;
}

}  // namespace

void OrientFragment(TSimpleMolecule& mol, const std::vector<std::uint32_t>* atoms) {
    // The lists of most drawings fit on the stack: an orientation is otherwise mostly its allocations.
    // A larger drawing's lists go on the heap.
    core::StackOrHeapMemory<16384> room;
    std::pmr::memory_resource* const memory = &room;
    // The layout turns whole drawings: only a list needs marks.
    std::pmr::vector<std::uint8_t> listed(memory);
    if (atoms != nullptr) {
        listed.assign(mol.nAtoms() + 1, 0);
        for (std::uint32_t a : *atoms)
            if (a >= 1 && a <= mol.nAtoms()) listed[a] = 1;
    }
    auto selected = [&](std::uint32_t a) { return atoms == nullptr || listed[a] != 0; };
    std::pmr::vector<std::uint32_t> S(memory), ringBonds(memory);
    S.reserve(mol.nBonds());
    ringBonds.reserve(mol.nBonds());
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (!selected(mol.bonds().GetAtomNumber(b, 1)) || !selected(mol.bonds().GetAtomNumber(b, 2))) continue;
        S.push_back(b);
        if (inRing(mol.bonds().GetCyclic(b))) ringBonds.push_back(b);
    }
    const std::pmr::vector<std::uint32_t>& R = ringBonds.empty() ? S : ringBonds;
    if (R.empty()) return;

    // The first selected heteroatom with four neighbours, none of them by a ring bond, gives its
    // highest-numbered bond (such an atom is rare: its bonds are looked at only when one is found).
    std::uint32_t keyBond = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms() && keyBond == 0; ++a) {
        if (!selected(a) || mol.atoms().GetPeriodicPosition(a) == kCarbon || mol.atoms().GetNB(a) != 4) continue;
        std::uint32_t highest = 0;
        bool ringBond = false;
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
            if (mol.bonds().GetAtomNumber(b, 1) == a || mol.bonds().GetAtomNumber(b, 2) == a) {
                highest = b;
                ringBond = ringBond || inRing(mol.bonds().GetCyclic(b));
            }
        if (!ringBond) keyBond = highest;
    }
    for (std::uint32_t b = 1; b <= mol.nBonds() && keyBond == 0; ++b)
        if (selected(mol.bonds().GetAtomNumber(b, 1)) && smallestRingBonds(mol.bonds().GetCyclic(b)) == 4) keyBond = b;

    OrientationTrial kept;
    if (keyBond != 0) {
        const OrientationBonds all = orientationBonds(mol, S, memory), key = orientationBonds(mol, {&keyBond, 1}, memory);
        std::pmr::vector<double> X(memory), Y(memory);
        kept = measureOrientation(all, key.axis(0), 1, 0, X, Y);
        if (kept.height > kept.width) kept = measureOrientation(all, key.axis(0), 0, 1, X, Y);
    } else {
        // Every ring bond as the axis, turned to 30 degrees, then to 0; the first best is kept.
        const OrientationBonds rings = orientationBonds(mol, R, memory);
        const std::size_t count = rings.ends.size();
        std::pmr::vector<TrialAxis> axes(memory);
        axes.reserve(count);
        for (std::size_t k = 0; k < count; ++k) axes.push_back(trialAxis(rings.axis(k)));
        // The sine and cosine of the angle each trial turns its axis bond to.
        constexpr std::array<std::array<double, 2>, 2> turns{{{std::numbers::sqrt3 / 2, 0.5}, {1.0, 0.0}}};
        std::pmr::vector<OrientationTrial> trials(memory);
        trials.reserve(2 * count);
        for (const auto& [p, q] : turns)
            for (std::size_t k = 0; k < count; ++k) trials.push_back(trialMap(axes[k], p, q));
        std::pmr::vector<double> scores(memory);
        if (count > kFullyMeasuredTrials) {
            scores = wideOrientationScores(rings, trials, memory);
        } else {
            scores = exactOrientationScores(rings, trials, trialWidths(rings, trials, count, memory));
        }
        if (scores.empty()) {
            std::pmr::vector<double> X(memory), Y(memory);
            for (std::size_t k = 0; k < trials.size(); ++k) {
                const auto& [p, q] = turns[k / count];
                const OrientationTrial measured = measureOrientation(rings, rings.axis(k % count), p, q, X, Y);
                scores.push_back(measured.width * (1.0 + measured.verticalBonds / 10.0));
            }
        }
        double best = 0;
        for (std::size_t k = 0; k < trials.size(); ++k)
            if (scores[k] > best) best = scores[k], kept = trials[k];
        // The kept map with the origin of the last trial made.
        kept.x0 = trials.back().x0;
        kept.y0 = trials.back().y0;
    }
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (!selected(a)) continue;
        const double x = mol.atoms().GetXCoor(a) - kept.x0, y = mol.atoms().GetYCoor(a) - kept.y0;
        mol.atoms().SetXCoor(a, x * kept.s + y * kept.c);
        mol.atoms().SetYCoor(a, x * kept.c - y * kept.s);
    }
}

void PlaceFragmentInRect(TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms, double margin, const FragmentRect& rect) {
    if (atoms.empty()) return;
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (std::uint32_t a : atoms) {
        minX = std::min(minX, mol.atoms().GetXCoor(a)), maxX = std::max(maxX, mol.atoms().GetXCoor(a));
        minY = std::min(minY, mol.atoms().GetYCoor(a)), maxY = std::max(maxY, mol.atoms().GetYCoor(a));
    }
    const double dx = maxX - minX, dy = maxY - minY;
    if (dx == 0 && dy == 0) {
        for (std::uint32_t a : atoms) {
            mol.atoms().SetXCoor(a, rect.x + rect.width / 2.0);
            mol.atoms().SetYCoor(a, rect.y + rect.height / 2.0);
        }
        return;
    }
    const double rx = dx > 0 ? (rect.width - 2 * margin) / dx : 0, ry = dy > 0 ? (rect.height - 2 * margin) / dy : 0;
    const double r = dx == 0 ? ry : dy == 0 ? rx : std::min(rx, ry);
    for (std::uint32_t a : atoms) {
        mol.atoms().SetXCoor(a, r * (mol.atoms().GetXCoor(a) - minX) + margin + rect.x);
        mol.atoms().SetYCoor(a, r * (mol.atoms().GetYCoor(a) - minY) + margin + rect.y);
    }
}

}  // namespace geometry::layout
