#pragma once
// Plane vectors in the molecule's internal coordinates (x to the right, y downward), for the layout
// code that places, turns and mirrors atoms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/atom_array.h"

namespace core {

struct PlaneVector {
    double x = 0, y = 0;
};

inline PlaneVector operator+(PlaneVector a, PlaneVector b) { return {a.x + b.x, a.y + b.y}; }
inline PlaneVector operator-(PlaneVector a, PlaneVector b) { return {a.x - b.x, a.y - b.y}; }
inline PlaneVector operator*(PlaneVector a, double k) { return {a.x * k, a.y * k}; }
inline double dot(PlaneVector a, PlaneVector b) { return a.x * b.x + a.y * b.y; }
// The z component of a x b.
inline double cross(PlaneVector a, PlaneVector b) { return a.x * b.y - a.y * b.x; }
inline double length(PlaneVector v) { return std::hypot(v.x, v.y); }
// v / |v|; v itself when its length is exactly 0.
inline PlaneVector unit(PlaneVector v) {
    const double l = length(v);
    return l == 0 ? v : PlaneVector{v.x / l, v.y / l};
}
// turn by one angle with its cosine and sine taken once, for many vectors turned alike.
struct Turning {
    explicit Turning(double angle) : c(std::cos(angle)), s(std::sin(angle)) {}
    // The turn by the angle of this cosine and sine, read off two directions.
    Turning(double cosine, double sine) : c(cosine), s(sine) {}
    PlaneVector operator()(PlaneVector v) const { return {v.x * c + v.y * s, -v.x * s + v.y * c}; }
    double c, s;
};
// (vx cos a + vy sin a, -vx sin a + vy cos a): with y downward, a positive angle turns
// counter-clockwise as the drawing is seen.
inline PlaneVector turn(PlaneVector v, double angle) { return Turning(angle)(v); }
// The reflection across the line through origin along a direction of length other than 0, its
// cosine and sine of twice the line's angle taken once, for many points mirrored alike.
class LineMirror {
public:
    LineMirror(PlaneVector origin, PlaneVector along) : origin_(origin) {
        const PlaneVector u = unit(along);
        c_ = u.x * u.x - u.y * u.y;
        s_ = 2 * u.x * u.y;
    }
    PlaneVector operator()(PlaneVector p) const {
        const PlaneVector d = p - origin_;
        return origin_ + PlaneVector{d.x * c_ + d.y * s_, d.x * s_ - d.y * c_};
    }

private:
    PlaneVector origin_;
    double c_, s_;
};
inline PlaneVector atomPosition(const TAtomArray& atoms, std::uint32_t a) { return {atoms.GetXCoor(a), atoms.GetYCoor(a)}; }
inline void placeAtom(TAtomArray& atoms, std::uint32_t a, PlaneVector p) {
    atoms.SetXCoor(a, p.x);
    atoms.SetYCoor(a, p.y);
}
// Every atom's position by atom number (entry 0 unused): a drawing measured apart from its atoms,
// or kept to be put back with placeAtoms.
inline std::vector<PlaneVector> atomPositions(const TAtomArray& atoms) {
    std::vector<PlaneVector> out(atoms.NAtoms() + 1);
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) out[a] = atomPosition(atoms, a);
    return out;
}
inline void placeAtoms(TAtomArray& atoms, const std::vector<PlaneVector>& positions) {
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) placeAtom(atoms, a, positions[a]);
}
// A layout that gives atoms new x and y leaves every atom at z 0: a z from before, written beside
// the new x and y, would be read by other programs as a shape in space whose centres the wedges of
// the new drawing contradict. The configurations the old z gave are wedges since the file was read.
inline void flattenDepth(TAtomArray& atoms) {
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) atoms.SetZCoor(a, 0);
}

// Whether point lies inside the polygon of count corners, corner(i) for i in 0..count-1, by the
// crossings of a ray from it with the edges: an outline that crosses itself (a cage drawn with its
// rings overlapping) holds what lies inside an odd number of times.
template <typename CornerAt> bool insidePolygon(std::size_t count, CornerAt corner, PlaneVector point) {
    bool inside = false;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const PlaneVector p = corner(i), q = corner(j);
        if ((p.y > point.y) != (q.y > point.y) && point.x < p.x + (q.x - p.x) * (point.y - p.y) / (q.y - p.y)) inside = !inside;
    }
    return inside;
}

// The corners of the points' convex hull, counter-clockwise, none on a line between two others.
inline std::vector<PlaneVector> convexHull(std::vector<PlaneVector> points) {
    auto before = [](PlaneVector a, PlaneVector b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(points.begin(), points.end(), before);
    points.erase(std::unique(points.begin(), points.end(), [](PlaneVector a, PlaneVector b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return points;
    std::vector<PlaneVector> hull(2 * points.size());
    std::size_t k = 0;
    auto turnsLeft = [&](PlaneVector next) { return cross(hull[k - 1] - hull[k - 2], next - hull[k - 2]) > 0; };
    for (const PlaneVector& p : points) {
        while (k >= 2 && !turnsLeft(p)) --k;
        hull[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && !turnsLeft(points[i - 1])) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// Whether a point at offset d from another lies nearer than reach: the one rule by which crowded
// atoms are counted. An offset that is not finite is never near. Squared distances settle nearly
// every offset without the exact length's cost; the margins leave every offset they cannot settle
// for sure to the exact test.
class NearTest {
public:
    explicit NearTest(double reach) : reach_(reach), farther_(reach * reach * (1 + 1e-9)), nearer_(reach * reach * (1 - 1e-9)) {}
    double reach() const { return reach_; }
    bool operator()(PlaneVector d) const {
        if (!(std::abs(d.x) < reach_) || !(std::abs(d.y) < reach_)) return false;
        const double squared = d.x * d.x + d.y * d.y;
        return !(squared > farther_) && (squared < nearer_ || length(d) < reach_);
    }

private:
    double reach_, farther_, nearer_;
};

// Hands the pairs of items whose points (pointOf) lie nearer than reach to found(first, second),
// until found returns false; the items are in order of x. The layouts count crowded atoms after every
// trial move: the items are swept from left to right, so only pairs nearer than reach along x are
// measured (a pair farther along one axis is no nearer in the plane).
template <typename Item, typename PointOf, typename Found>
void forNearPairsInOrder(std::span<const Item> items, PointOf pointOf, double reach, Found found) {
    const NearTest near(reach);
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const PlaneVector d = pointOf(items[j]) - pointOf(items[i]);
            if (d.x >= reach) break;  // and so every item after it
            if (near(d) && !found(items[i], items[j])) return;
        }
}
// forNearPairsInOrder on items in any order, which it puts in order of x.
template <typename Item, typename PointOf, typename Found>
void forNearPairs(std::span<Item> items, PointOf pointOf, double reach, Found found) {
    std::sort(items.begin(), items.end(), [&](const Item& u, const Item& v) { return pointOf(u).x < pointOf(v).x; });
    forNearPairsInOrder(std::span<const Item>(items), pointOf, reach, found);
}

// The pairs of points nearer than reach, counted up to limit (the count then stops at limit). A
// point that is not finite is near nothing.
// countNearPairs on points kept by the caller, which it reorders: a count after every trial move
// then needs no copy of them.
inline std::int32_t countNearPairsInPlace(std::span<PlaneVector> list, double reach, std::int32_t limit) {
    const auto end =
        std::remove_if(list.begin(), list.end(), [](PlaneVector p) { return !std::isfinite(p.x) || !std::isfinite(p.y); });
    std::int32_t count = 0;
    forNearPairs(
        std::span<PlaneVector>(list.begin(), end), [](PlaneVector p) { return p; }, reach,
        [&](PlaneVector, PlaneVector) { return ++count < limit; });
    return count;
}

inline std::int32_t countNearPairs(std::vector<PlaneVector> points, double reach, std::int32_t limit) {
    return countNearPairsInPlace(points, reach, limit);
}

}  // namespace core
