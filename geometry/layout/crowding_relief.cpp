#include "geometry/layout/crowding_relief.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "core/atom_array.h"
#include "core/chem_codes.h"
#include "core/plane_vector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Four partners at a time where the processor is found to have AVX when the program runs; the build
// itself asks for no more than SSE2.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SPRING_SUMS_AVX 1
#else
#define SPRING_SUMS_AVX 0
#endif

namespace geometry::layout {

using core::PlaneVector;
using core::TSimpleMolecule;

namespace {

constexpr std::uint32_t kMostAtoms = 200;  // the relaxation weighs every pair of atoms
constexpr int kRounds = 300;
// A round that moves no atom farther than this many bonds ends the relaxation: at the pace such a
// relaxation slows, the rounds left would move no atom more than about a hundredth of a bond.
constexpr double kSettled = 1e-4;
// Each atom moves this much farther than to where its springs balance: the drawing then settles in
// a sixth fewer rounds, where each of them ends next to the same balance as before.
constexpr double kOverRelaxation = 1.4;
// How firmly each distance holds, against 1 for two atoms closer than a bond: a bond, the spread of
// a metal's bonds, the angle between two bonds elsewhere, and any other pair as drawn (loosely: the
// rest of the drawing gives way).
constexpr double kBondWeight = 10, kMetalWeight = 10, kAngleWeight = 3, kDrawnWeight = 0.3;

// Every pair's relation and wanted length, atom a in place a - 1 of rows of row places, as the
// relaxation's rows of springs are laid out.
struct PairTable {
    std::size_t row;
    std::uint8_t* relation;  // 0: a pair as drawn; 1: bonded; 2: two bonds apart; kSpread: two bonds apart at a metal
    double* wanted;
    std::size_t at(std::uint32_t a, std::uint32_t b) const { return (a - 1) * row + b - 1; }
};

// The wanted distance of each pair of a metal's neighbours: the bonds at the metal spread evenly
// around it in the order they are drawn. Such pairs are marked kSpread in relation.
constexpr std::uint8_t kSpread = 3;
void spreadAroundMetal(const TSimpleMolecule& F, std::uint32_t metal, double bond, const PairTable& pairs) {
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
            if (pairs.relation[pairs.at(a, b)] == 1) continue;
            pairs.wanted[pairs.at(a, b)] = pairs.wanted[pairs.at(b, a)] = d;
            pairs.relation[pairs.at(a, b)] = pairs.relation[pairs.at(b, a)] = kSpread;
        }
}

// A spring's weight (its pull is weight times length) from the pair's relation and wanted length.
struct Spring {
    double weight, pull;
};
Spring springOf(std::uint8_t relation, double length, double bond) {
    double factor = 1;
    if (relation == 0) {
        // Atoms that are not neighbours keep a bond apart at least.
        if (length >= bond) factor = kDrawnWeight;
        length = std::max(length, bond);
    } else if (relation == 1) {
        factor = kBondWeight;
    } else if (relation == 2) {
        length = std::max(length, bond * 0.8);
        factor = kAngleWeight;
    } else {
        factor = kMetalWeight;
    }
    const double w = factor / (length * length);
    return {w, w * length};
}

// One atom's springs summed over its row: each spring puts the atom at its length from the other
// one, along the line they are drawn on, weight * (there + (here - there) * length / l). With
// f = pull / l that is there * (weight - f) + here * f, whose last part is summed as f alone. An
// atom on the other's spot is pulled along x by the whole pull instead. The plain root of the
// squares: hypot's guard against overflow would cost most of a round, and drawn coordinates are far
// from overflowing.
// The partners are summed in two lanes, even and odd places of the row (count is even), which the
// processor's paired arithmetic takes at once; both ways below add in that order, so a drawing does
// not depend on which of them is built. An entry of weight 0 adds nothing (no sum is ever -0, which
// adding a 0 could turn into +0).
constexpr double kOneSpotSquared = 1e-24;
PlaneVector springSums(const double* xs, const double* ys, const double* weight, const double* pull, std::size_t count,
                       PlaneVector here) {
#if defined(__SSE2__)
    const __m128d hx = _mm_set1_pd(here.x), hy = _mm_set1_pd(here.y), oneSpot = _mm_set1_pd(kOneSpotSquared);
    __m128d sx = _mm_setzero_pd(), sy = _mm_setzero_pd(), sf = _mm_setzero_pd(), onSpot = _mm_setzero_pd();
    for (std::size_t j = 0; j < count; j += 2) {
        const __m128d x = _mm_loadu_pd(xs + j), y = _mm_loadu_pd(ys + j), pl = _mm_loadu_pd(pull + j);
        const __m128d dx = _mm_sub_pd(hx, x), dy = _mm_sub_pd(hy, y);
        const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d apart = _mm_cmpgt_pd(squared, oneSpot);
        const __m128d f = _mm_and_pd(apart, _mm_div_pd(pl, _mm_sqrt_pd(_mm_max_pd(squared, oneSpot))));
        onSpot = _mm_add_pd(onSpot, _mm_andnot_pd(apart, pl));
        const __m128d g = _mm_sub_pd(_mm_loadu_pd(weight + j), f);
        sx = _mm_add_pd(sx, _mm_mul_pd(x, g));
        sy = _mm_add_pd(sy, _mm_mul_pd(y, g));
        sf = _mm_add_pd(sf, f);
    }
    double lx[2], ly[2], lf[2], lo[2];
    _mm_storeu_pd(lx, sx);
    _mm_storeu_pd(ly, sy);
    _mm_storeu_pd(lf, sf);
    _mm_storeu_pd(lo, onSpot);
#else
    double lx[2] = {0, 0}, ly[2] = {0, 0}, lf[2] = {0, 0}, lo[2] = {0, 0};
    for (std::size_t j = 0; j < count; j += 2)
        for (std::size_t lane = 0; lane < 2; ++lane) {
            const std::size_t k = j + lane;
            const double dx = here.x - xs[k], dy = here.y - ys[k], squared = dx * dx + dy * dy;
            const bool apart = squared > kOneSpotSquared;
            const double f = apart ? pull[k] / std::sqrt(squared) : 0;
            if (!apart) lo[lane] += pull[k];
            const double g = weight[k] - f;
            lx[lane] += xs[k] * g;
            ly[lane] += ys[k] * g;
            lf[lane] += f;
        }
#endif
    const double f = lf[0] + lf[1];
    return {lx[0] + lx[1] + here.x * f + (lo[0] + lo[1]), ly[0] + ly[1] + here.y * f};
}

// The sums of springSumsApart from its lanes: x, y, f and the nearest square, each of the even and
// the odd places of the row.
[[gnu::always_inline]] inline bool sumsFromLanes(const double* lx, const double* ly, const double* lf, const double* ln,
                                                 PlaneVector here, PlaneVector& sums) {
    const double f = lf[0] + lf[1];
    if (!(std::min(ln[0], ln[1]) > kOneSpotSquared) || std::isnan(f)) return false;
    sums = {lx[0] + lx[1] + here.x * f, ly[0] + ly[1] + here.y * f};
    return true;
}

#if defined(__SSE2__)
// The partners at places j and j + 1 of the row added to the two lanes of springSumsApart's sums,
// and their squares to the nearest.
[[gnu::always_inline]] inline void addTwoPartners(const SpringRow& r, std::size_t j, __m128d hx, __m128d hy, __m128d& sx,
                                                  __m128d& sy, __m128d& sf, __m128d& nearest) {
    // there - here squares to the same as here - there.
    const __m128d x = _mm_loadu_pd(r.xs + j), y = _mm_loadu_pd(r.ys + j);
    const __m128d dx = _mm_sub_pd(x, hx), dy = _mm_sub_pd(y, hy);
    const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
    nearest = _mm_min_pd(nearest, squared);
    const __m128d f = _mm_div_pd(_mm_loadu_pd(r.pull + j), _mm_sqrt_pd(squared));
    const __m128d g = _mm_sub_pd(_mm_loadu_pd(r.weight + j), f);
    sx = _mm_add_pd(sx, _mm_mul_pd(x, g));
    sy = _mm_add_pd(sy, _mm_mul_pd(y, g));
    sf = _mm_add_pd(sf, f);
}
#endif

// springSums where every partner lies apart from the atom, as nearly always: the same sums without
// telling a partner on the atom's spot from the others. False where one may lie there, or where a
// coordinate is no number (whose root makes the sum of f no number): springSums takes those.
[[gnu::always_inline]] inline bool springSumsApartTwo(const SpringRow& r, PlaneVector here, PlaneVector& sums) {
#if defined(__SSE2__)
    const __m128d hx = _mm_set1_pd(here.x), hy = _mm_set1_pd(here.y);
    __m128d sx = _mm_setzero_pd(), sy = _mm_setzero_pd(), sf = _mm_setzero_pd();
    __m128d nearest = _mm_set1_pd(std::numeric_limits<double>::infinity());
    for (std::size_t j = 0; j < r.count; j += 2) addTwoPartners(r, j, hx, hy, sx, sy, sf, nearest);
    double lx[2], ly[2], lf[2], ln[2];
    _mm_storeu_pd(lx, sx);
    _mm_storeu_pd(ly, sy);
    _mm_storeu_pd(lf, sf);
    _mm_storeu_pd(ln, nearest);
#else
    double lx[2] = {0, 0}, ly[2] = {0, 0}, lf[2] = {0, 0};
    double ln[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (std::size_t j = 0; j < r.count; j += 2)
        for (std::size_t lane = 0; lane < 2; ++lane) {
            const std::size_t k = j + lane;
            const double dx = r.xs[k] - here.x, dy = r.ys[k] - here.y, squared = dx * dx + dy * dy;
            ln[lane] = std::min(ln[lane], squared);
            const double f = r.pull[k] / std::sqrt(squared);
            const double g = r.weight[k] - f;
            lx[lane] += r.xs[k] * g;
            ly[lane] += r.ys[k] * g;
            lf[lane] += f;
        }
#endif
    return sumsFromLanes(lx, ly, lf, ln, here, sums);
}

#if SPRING_SUMS_AVX
// springSumsApartTwo four partners at a time, where the processor has AVX: its divisions and roots
// then take four partners in about the time of two. The four results go to the same two lanes,
// the first pair before the second, so every sum is the same bit for bit; no FMA, which would
// round a product and a sum once where the two ways above round them apart.
__attribute__((target("avx"))) bool springSumsApartFour(const SpringRow& r, PlaneVector here, PlaneVector& sums) {
    const __m256d hx = _mm256_set1_pd(here.x), hy = _mm256_set1_pd(here.y);
    __m128d sx = _mm_setzero_pd(), sy = _mm_setzero_pd(), sf = _mm_setzero_pd();
    __m256d nearest = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    std::size_t j = 0;
    for (; j + 4 <= r.count; j += 4) {
        const __m256d x = _mm256_loadu_pd(r.xs + j), y = _mm256_loadu_pd(r.ys + j);
        const __m256d dx = _mm256_sub_pd(x, hx), dy = _mm256_sub_pd(y, hy);
        const __m256d squared = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        nearest = _mm256_min_pd(nearest, squared);
        const __m256d f = _mm256_div_pd(_mm256_loadu_pd(r.pull + j), _mm256_sqrt_pd(squared));
        const __m256d g = _mm256_sub_pd(_mm256_loadu_pd(r.weight + j), f);
        const __m256d xg = _mm256_mul_pd(x, g), yg = _mm256_mul_pd(y, g);
        sx = _mm_add_pd(_mm_add_pd(sx, _mm256_castpd256_pd128(xg)), _mm256_extractf128_pd(xg, 1));
        sy = _mm_add_pd(_mm_add_pd(sy, _mm256_castpd256_pd128(yg)), _mm256_extractf128_pd(yg, 1));
        sf = _mm_add_pd(_mm_add_pd(sf, _mm256_castpd256_pd128(f)), _mm256_extractf128_pd(f, 1));
    }
    __m128d near2 = _mm_min_pd(_mm256_castpd256_pd128(nearest), _mm256_extractf128_pd(nearest, 1));
    // The last pair of a row whose pairs are odd.
    if (j < r.count) addTwoPartners(r, j, _mm256_castpd256_pd128(hx), _mm256_castpd256_pd128(hy), sx, sy, sf, near2);
    double lx[2], ly[2], lf[2], ln[2];
    _mm_storeu_pd(lx, sx);
    _mm_storeu_pd(ly, sy);
    _mm_storeu_pd(lf, sf);
    _mm_storeu_pd(ln, near2);
    return sumsFromLanes(lx, ly, lf, ln, here, sums);
}
#endif

// The relaxation's arrays: coordinates, each atom's row of springs, the sum of the row's weights and
// its reciprocal, by atom number; and the square of the move that ends the relaxation.
struct Relaxation {
    double *xs, *ys;
    const double *weight, *pull, *weights, *toWeights;
    std::uint32_t n;
    std::size_t row;
    double settledSquared;
};

// Stress majorization, one atom at a time, each put where its springs balance. The entries that are
// no atom's lie far off, as does each atom's own while its sums are taken: with weight 0 they add
// nothing, and they are never on the spot of the atom summed, which spares springSumsApart telling
// them from the atoms. Built once for each way of summing, with the sums inside, so that each
// atom's position stays in registers; a call that took it through memory made every atom wait for
// the one before to finish whole.
constexpr double kFarOff = 1e100;  // far from any drawing, and its square still finite
template <SpringSumsWidth width> [[gnu::always_inline]] inline void relaxRounds(const Relaxation& r) {
    for (int round = 0; round < kRounds; ++round) {
        double farthestSquared = 0;
        for (std::uint32_t i = 1; i <= r.n; ++i) {
            if (!(r.weights[i] > 0)) continue;
            const double hx = r.xs[i - 1], hy = r.ys[i - 1];
            const double *w = &r.weight[(i - 1) * r.row], *pl = &r.pull[(i - 1) * r.row];
            r.xs[i - 1] = kFarOff;
            PlaneVector sums;
            const SpringRow row{r.xs, r.ys, w, pl, r.row};
#if SPRING_SUMS_AVX
            const bool apart = width == SpringSumsWidth::Four ? springSumsApartFour(row, {hx, hy}, sums)
                                                              : springSumsApartTwo(row, {hx, hy}, sums);
#else
            const bool apart = springSumsApartTwo(row, {hx, hy}, sums);
#endif
            if (!apart) sums = springSums(r.xs, r.ys, w, pl, r.row, {hx, hy});
            const double nx = hx + kOverRelaxation * (sums.x * r.toWeights[i] - hx);
            const double ny = hy + kOverRelaxation * (sums.y * r.toWeights[i] - hy);
            farthestSquared = std::max(farthestSquared, (nx - hx) * (nx - hx) + (ny - hy) * (ny - hy));
            r.xs[i - 1] = nx, r.ys[i - 1] = ny;
        }
        if (farthestSquared < r.settledSquared) break;
    }
}
void relaxTwo(const Relaxation& r) { relaxRounds<SpringSumsWidth::Two>(r); }
#if SPRING_SUMS_AVX
__attribute__((target("avx"), flatten)) void relaxFour(const Relaxation& r) { relaxRounds<SpringSumsWidth::Four>(r); }
#endif

}  // namespace

NearestPair NearestAtoms(const TSimpleMolecule& F, std::optional<double> meanBond) {
    NearestPair out;
    const double bond = F.nBonds() > 0 ? (meanBond ? *meanBond : F.AverageBondLength()) : 0;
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

bool springSumsWidthAvailable(SpringSumsWidth width) {
    if (width == SpringSumsWidth::Two) return true;
#if SPRING_SUMS_AVX
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
#else
    return false;
#endif
}

bool springSumsApart(const SpringRow& row, PlaneVector here, PlaneVector& sums, SpringSumsWidth width) {
#if SPRING_SUMS_AVX
    if (width == SpringSumsWidth::Four && springSumsWidthAvailable(width)) return springSumsApartFour(row, here, sums);
#endif
    return springSumsApartTwo(row, here, sums);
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

bool RelaxCrowdedDrawing(TSimpleMolecule& F, std::optional<double> meanBond) {
    const std::uint32_t n = F.nAtoms();
    if (n < 3 || n > kMostAtoms || F.nBonds() == 0) return false;
    const double bond = meanBond ? *meanBond : F.AverageBondLength();
    if (!(bond > 0)) return false;
    // Each atom's springs as a row over all atoms, atom a in place a - 1 (its own entry 0, as is,
    // where the row would be odd, one after the last): weight, and pull = weight times length, the
    // part of a spring's term that its current length divides. Then the coordinates, x and y apart,
    // which the sums read in turn; and the sum of each row's weights and its reciprocal, which every
    // round divides by; last, each pair's relation, a byte each, until the springs are weighed. All in
    // one block.
    const std::size_t row = (n + 1) / 2 * 2;
    const std::size_t relationRoom = (row * row + sizeof(double) - 1) / sizeof(double);
    std::vector<double> block(2 * row * row + 2 * row + 2 * (n + 1) + relationRoom, 0);
    double *const weight = block.data(), *const pull = weight + row * row, *const xs = pull + row * row, *const ys = xs + row;
    double *const weights = ys + row, *const toWeights = weights + n + 1;
    std::uint8_t* const relation = reinterpret_cast<std::uint8_t*>(toWeights + n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) {
        xs[a - 1] = F.atoms().GetXCoor(a), ys[a - 1] = F.atoms().GetYCoor(a);
        if (!std::isfinite(xs[a - 1]) || !std::isfinite(ys[a - 1])) return false;  // it would spread to every atom
    }
    if (n < row) xs[n] = kFarOff;

    // The drawn length of each pair, held in pull until it is weighed. Atoms on one spot are first
    // set a little apart, each its own way, so that they can part; the lengths are then taken again.
    const PairTable pairs{row, relation, pull};
    const double spotSquared = bond / 100 * (bond / 100);
    bool parted = false;
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) {
            const double dx = xs[i - 1] - xs[j - 1], dy = ys[i - 1] - ys[j - 1];
            if (dx * dx + dy * dy < spotSquared) {
                const double turn = 2 * std::numbers::pi * j / n;
                xs[j - 1] = xs[j - 1] + std::cos(turn) * (bond / 20);
                ys[j - 1] = ys[j - 1] + std::sin(turn) * (bond / 20);
                parted = true;
            }
            pull[pairs.at(i, j)] = pull[pairs.at(j, i)] = std::hypot(dx, dy);
        }
    if (parted)
        for (std::uint32_t i = 1; i <= n; ++i)
            for (std::uint32_t j = i + 1; j <= n; ++j)
                pull[pairs.at(i, j)] = pull[pairs.at(j, i)] = std::hypot(xs[i - 1] - xs[j - 1], ys[i - 1] - ys[j - 1]);

    for (std::uint32_t c = 1; c <= n; ++c) {
        const int degree = F.atoms().GetNB(c);
        for (int k = 1; k <= degree; ++k) {
            const std::uint32_t a = F.atoms().GetAC(c, k);
            relation[pairs.at(c, a)] = 1;
            pull[pairs.at(c, a)] = bond;
            for (int l = k + 1; l <= degree; ++l) {
                const std::uint32_t b = F.atoms().GetAC(c, l);
                if (relation[pairs.at(a, b)] == 1 || relation[pairs.at(a, b)] == kSpread) continue;
                relation[pairs.at(a, b)] = relation[pairs.at(b, a)] = 2;
            }
        }
        if (core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(c))) spreadAroundMetal(F, c, bond, pairs);
    }
    // Both springs of a pair at once, weighed once where the two ends see the pair alike (nearly
    // always: an end can see a bond of a three-membered ring as an angle, by the order of its atoms).
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) {
            const std::size_t ij = pairs.at(i, j), ji = pairs.at(j, i);
            const Spring there = springOf(relation[ij], pull[ij], bond);
            const Spring back =
                relation[ij] == relation[ji] && pull[ij] == pull[ji] ? there : springOf(relation[ji], pull[ji], bond);
            weight[ij] = there.weight, pull[ij] = there.pull;
            weight[ji] = back.weight, pull[ji] = back.pull;
        }
    for (std::uint32_t i = 1; i <= n; ++i) {
        for (std::uint32_t j = 1; j <= n; ++j)
            if (j != i) weights[i] += weight[pairs.at(i, j)];
        toWeights[i] = 1 / weights[i];
    }
    const Relaxation relaxation{xs, ys, weight, pull, weights, toWeights, n, row, kSettled * bond * kSettled * bond};
#if SPRING_SUMS_AVX
    if (springSumsWidthAvailable(SpringSumsWidth::Four)) relaxFour(relaxation);
    else relaxTwo(relaxation);
#else
    relaxTwo(relaxation);
#endif
    for (std::uint32_t a = 1; a <= n; ++a) core::placeAtom(F.atoms(), a, {xs[a - 1], ys[a - 1]});
    return true;
}

}  // namespace geometry::layout
