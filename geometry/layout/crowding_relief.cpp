#include "geometry/layout/crowding_relief.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/plane_vector.h"

namespace geometry::layout {

using core::PlaneVector;
using core::TSimpleMolecule;

namespace {

constexpr std::uint32_t kMostAtoms = 200;  // the relaxation weighs every pair of atoms
constexpr int kRounds = 300;
// A round that moves no atom farther than this many bonds ends the relaxation: at the pace such a
// relaxation slows, the rounds left would move no atom more than about a hundredth of a bond.
constexpr double kSettled = 1e-4;
// How firmly each distance holds, against 1 for two atoms closer than a bond: a bond, the spread of
// a metal's bonds, the angle between two bonds elsewhere, and any other pair as drawn (loosely: the
// rest of the drawing gives way).
constexpr double kBondWeight = 10, kMetalWeight = 10, kAngleWeight = 3, kDrawnWeight = 0.3;

// The wanted distance of each pair of a metal's neighbours: the bonds at the metal spread evenly
// around it in the order they are drawn. Such pairs are marked kSpread in relation.
constexpr int kSpread = 3;
void spreadAroundMetal(const TSimpleMolecule& F, std::uint32_t metal, double bond, std::vector<std::vector<double>>& wanted,
                       std::vector<std::vector<int>>& relation) {
    const int degree = F.atoms().GetNB(metal);
    if (degree < 3) return;
    const PlaneVector centre = core::atomPosition(F.atoms(), metal);
    std::vector<std::pair<double, std::uint32_t>> around;
    for (int k = 1; k <= degree; ++k) {
        const std::uint32_t a = F.atoms().GetAC(metal, k);
        const PlaneVector d = core::atomPosition(F.atoms(), a) - centre;
        around.emplace_back(std::atan2(d.y, d.x), a);
    }
    std::sort(around.begin(), around.end());
    for (int i = 0; i < degree; ++i)
        for (int j = i + 1; j < degree; ++j) {
            const int steps = std::min(j - i, degree - (j - i));
            const double d = 2 * bond * std::sin(steps * std::numbers::pi / degree);
            const std::uint32_t a = around[i].second, b = around[j].second;
            if (relation[a][b] == 1) continue;
            wanted[a][b] = wanted[b][a] = d;
            relation[a][b] = relation[b][a] = kSpread;
        }
}

}  // namespace

NearestPair NearestAtoms(const TSimpleMolecule& F) {
    NearestPair out;
    const double bond = F.nBonds() > 0 ? F.AverageBondLength() : 0;
    if (!(bond > 0)) return out;
    const std::uint32_t n = F.nAtoms();
    std::vector<PlaneVector> p(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) p[a] = core::atomPosition(F.atoms(), a);
    // The least square of a distance first; then the exact length of each pair whose square is within
    // rounding of it, in the same order as every pair, so that of two pairs as near the first is taken.
    auto squared = [&](std::uint32_t i, std::uint32_t j) {
        const PlaneVector d = p[i] - p[j];
        return d.x * d.x + d.y * d.y;
    };
    double least = std::numeric_limits<double>::max();
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) least = std::min(least, squared(i, j));
    const double within = least * (1 + 1e-9);
    double nearest = std::numeric_limits<double>::max();
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j)
            if (squared(i, j) <= within)
                if (const double d = core::length(p[i] - p[j]); d < nearest) nearest = d, out.first = i, out.second = j;
    if (out.first != 0) out.distance = nearest / bond;
    return out;
}

bool InOneRingSystem(const TSimpleMolecule& F, std::uint32_t a, std::uint32_t b) {
    if (a == 0 || b == 0 || a > F.nAtoms() || b > F.nAtoms()) return false;
    std::vector<bool> reached(F.nAtoms() + 1, false);
    std::vector<std::uint32_t> stack{a};
    reached[a] = true;
    while (!stack.empty()) {
        const std::uint32_t here = stack.back();
        stack.pop_back();
        if (here == b) return true;
        for (int k = 1; k <= F.atoms().GetNB(here); ++k) {
            const std::uint32_t next = F.atoms().GetAC(here, k);
            const std::int32_t bond = F.bondNumber(static_cast<std::int32_t>(here), static_cast<std::int32_t>(next));
            if (reached[next] || bond <= 0 || !core::chem::inRing(F.bonds().GetCyclic(static_cast<std::uint32_t>(bond))))
                continue;
            reached[next] = true;
            stack.push_back(next);
        }
    }
    return false;
}

bool RelaxCrowdedDrawing(TSimpleMolecule& F) {
    const std::uint32_t n = F.nAtoms();
    if (n < 3 || n > kMostAtoms || F.nBonds() == 0) return false;
    const double bond = F.AverageBondLength();
    if (!(bond > 0)) return false;
    std::vector<PlaneVector> p(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) p[a] = core::atomPosition(F.atoms(), a);

    // Atoms on one spot are first set a little apart, each its own way, so that they can part.
    const double spotSquared = bond / 100 * (bond / 100);
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j)
            if (const PlaneVector d = p[i] - p[j]; d.x * d.x + d.y * d.y < spotSquared) {
                const double turn = 2 * std::numbers::pi * j / n;
                p[j] = p[j] + PlaneVector{std::cos(turn), std::sin(turn)} * (bond / 20);
            }

    // 0: a pair as drawn; 1: bonded; 2: two bonds apart; kSpread: two bonds apart at a metal.
    std::vector<std::vector<int>> relation(n + 1, std::vector<int>(n + 1, 0));
    std::vector<std::vector<double>> wanted(n + 1, std::vector<double>(n + 1, 0));
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) wanted[i][j] = wanted[j][i] = core::length(p[i] - p[j]);
    for (std::uint32_t c = 1; c <= n; ++c) {
        const int degree = F.atoms().GetNB(c);
        for (int k = 1; k <= degree; ++k) {
            const std::uint32_t a = F.atoms().GetAC(c, k);
            relation[c][a] = 1;
            wanted[c][a] = bond;
            for (int l = k + 1; l <= degree; ++l) {
                const std::uint32_t b = F.atoms().GetAC(c, l);
                if (relation[a][b] == 1 || relation[a][b] == kSpread) continue;
                relation[a][b] = relation[b][a] = 2;
            }
        }
        if (core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(c))) spreadAroundMetal(F, c, bond, wanted, relation);
    }
    // Each atom's springs as a row over all atoms (its own entry 0): weight, and pull = weight times
    // length, the part of a spring's term that its current length divides; and the sum of the row's
    // weights, which every round divides by.
    const std::size_t row = n + 1;
    std::vector<double> weight(row * row, 0), pull(row * row, 0), weights(row, 0);
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = 1; j <= n; ++j) {
            if (i == j) continue;
            const int r = relation[i][j];
            double length = wanted[i][j], factor = 1;
            if (r == 0) {
                // Atoms that are not neighbours keep a bond apart at least.
                if (length >= bond) factor = kDrawnWeight;
                length = std::max(length, bond);
            } else if (r == 1) {
                factor = kBondWeight;
            } else if (r == 2) {
                length = std::max(length, bond * 0.8);
                factor = kAngleWeight;
            } else {
                factor = kMetalWeight;
            }
            const double w = factor / (length * length);
            weight[i * row + j] = w;
            pull[i * row + j] = w * length;
            weights[i] += w;
        }

    // Stress majorization, one atom at a time: each spring puts the atom at its length from the
    // other one, along the line they are drawn on, weight * (there + (here - there) * length / l),
    // summed as weight * there and (here - there) * pull / l. Coordinates apart, x and y, which the
    // sums read in turn.
    std::vector<double> xs(row), ys(row);
    for (std::uint32_t a = 1; a <= n; ++a) xs[a] = p[a].x, ys[a] = p[a].y;
    const double settledSquared = kSettled * bond * kSettled * bond;
    for (int round = 0; round < kRounds; ++round) {
        double farthestSquared = 0;
        for (std::uint32_t i = 1; i <= n; ++i) {
            if (!(weights[i] > 0)) continue;
            const double hx = xs[i], hy = ys[i];
            const double* w = &weight[i * row];
            const double* pl = &pull[i * row];
            double sx = 0, sy = 0;
            for (std::uint32_t j = 1; j <= n; ++j) {
                const double dx = hx - xs[j], dy = hy - ys[j], squared = dx * dx + dy * dy;
                // The plain root of the squares: hypot's guard against overflow costs most of a
                // round, and drawn coordinates are far from overflowing. An atom on the other's
                // spot (or i itself, whose weight is 0) is pulled along x.
                if (squared > 1e-24) {
                    const double f = pl[j] / std::sqrt(squared);
                    sx += w[j] * xs[j] + dx * f;
                    sy += w[j] * ys[j] + dy * f;
                } else {
                    sx += w[j] * xs[j] + pl[j];
                    sy += w[j] * ys[j];
                }
            }
            const double toWeights = 1 / weights[i], nx = sx * toWeights, ny = sy * toWeights;
            farthestSquared = std::max(farthestSquared, (nx - hx) * (nx - hx) + (ny - hy) * (ny - hy));
            xs[i] = nx, ys[i] = ny;
        }
        if (farthestSquared < settledSquared) break;
    }
    for (std::uint32_t a = 1; a <= n; ++a) p[a] = {xs[a], ys[a]};
    for (std::uint32_t a = 1; a <= n; ++a) core::placeAtom(F.atoms(), a, p[a]);
    return true;
}

}  // namespace geometry::layout
