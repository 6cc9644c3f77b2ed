#include "core/crossings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/stack_or_heap.h"

namespace core {

using chem::validAtom;

namespace {

constexpr double kNoOffset = 1e9;
constexpr double kNearZero = 1e-9;
// Bonds or atoms so few that comparing every pair costs less than putting them in order for a sweep.
constexpr std::size_t kFewToCompareAll = 24;

// 1 / d, and v / d, with a difference too small to divide by standing for +-1e9.
double reciprocal(double d) { return std::abs(d) <= kNearZero ? (d < 0 ? -kNoOffset : kNoOffset) : 1 / d; }
double quotient(double v, double d) { return std::abs(d) <= kNearZero ? v * (d < 0 ? -kNoOffset : kNoOffset) : v / d; }

bool finitePoint(PlaneVector p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Whether v lies in [a, b] widened by tolerance, and by the rounding of the intersection: a crossing
// of a horizontal and a vertical bond lands on the horizontal bond's y only up to the last bits.
bool within(double v, double a, double b, double tolerance) {
    const double slack = tolerance + 1e-9 * (1 + std::max(std::abs(a), std::abs(b)));
    return v >= std::min(a, b) - slack && v <= std::max(a, b) + slack;
}

}  // namespace

namespace {

// BondPointOffset with the bond's margin (a tenth of its length) given: a pair of bonds measures
// each bond once for the offsets of both ends of the other.
double offsetWithMargin(double xA, double yA, double xB, double yB, double margin, double xP, double yP) {
    if (std::abs(yB - yA) < 1e-8) return kNoOffset;
    if (!(yP > std::min(yA, yB) - margin && yP < std::max(yA, yB) + margin)) return kNoOffset;
    const double t = std::clamp(xA + (yP - yA) * (xB - xA) / (yB - yA), std::min(xA, xB) - margin, std::max(xA, xB) + margin);
    return t - xP;
}

}  // namespace

double BondPointOffset(double xA, double yA, double xB, double yB, double xP, double yP) {
    return offsetWithMargin(xA, yA, xB, yB, 0.1 * std::hypot(xB - xA, yB - yA), xP, yP);
}

bool SegmentsCross(double tolerance, double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    // Each line as a y + b x + c = 0.
    const double a1 = reciprocal(y2 - y1), b1 = -reciprocal(x2 - x1), c1 = quotient(x1, x2 - x1) - quotient(y1, y2 - y1);
    const double a2 = reciprocal(y4 - y3), b2 = -reciprocal(x4 - x3), c2 = quotient(x3, x4 - x3) - quotient(y3, y4 - y3);
    const double det = a1 * b2 - a2 * b1;
    const double yNumerator = b1 * c2 - b2 * c1, xNumerator = a2 * c1 - a1 * c2;
    const bool parallel = std::abs(det) <= kNearZero;
    const double y = parallel ? (yNumerator < 0 ? -kNoOffset : kNoOffset) : yNumerator / det;
    const double x = parallel ? (xNumerator < 0 ? -kNoOffset : kNoOffset) : xNumerator / det;
    if (within(x, x1, x2, tolerance) && within(y, y1, y2, tolerance) && within(x, x3, x4, tolerance) &&
        within(y, y3, y4, tolerance))
        return true;
    // An offset is never below a tolerance of 0: most counts ask for exact crossings only.
    if (!(tolerance > 0)) return false;
    const double margin34 = 0.1 * std::hypot(x4 - x3, y4 - y3);
    if (std::abs(offsetWithMargin(x3, y3, x4, y4, margin34, x1, y1)) < tolerance ||
        std::abs(offsetWithMargin(x3, y3, x4, y4, margin34, x2, y2)) < tolerance)
        return true;
    const double margin12 = 0.1 * std::hypot(x2 - x1, y2 - y1);
    return std::abs(offsetWithMargin(x1, y1, x2, y2, margin12, x3, y3)) < tolerance ||
           std::abs(offsetWithMargin(x1, y1, x2, y2, margin12, x4, y4)) < tolerance;
}

bool segmentsCrossAt(PlaneVector p1, PlaneVector p2, PlaneVector p3, PlaneVector p4, double tolerance) {
    auto apart = [tolerance](double a1, double a2, double b1, double b2) {
        return (a1 > std::max(b1, b2) + tolerance && a2 > std::max(b1, b2) + tolerance) ||
               (a1 < std::min(b1, b2) - tolerance && a2 < std::min(b1, b2) - tolerance);
    };
    if (apart(p1.x, p2.x, p3.x, p4.x) || apart(p1.y, p2.y, p3.y, p4.y)) return false;
    return SegmentsCross(tolerance, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y);
}

namespace {

// Bonds that meet at an atom never cross.
bool shareAnAtom(std::uint32_t u1, std::uint32_t u2, std::uint32_t v1, std::uint32_t v2) {
    return u1 == v1 || u1 == v2 || u2 == v1 || u2 == v2;
}
// The one test of a pair of bonds, whoever asks it: bond u1-u2 before bond v1-v2 in bond order, both
// with finite ends.
bool bondsCross(std::span<const PlaneVector> position, std::uint32_t u1, std::uint32_t u2, std::uint32_t v1, std::uint32_t v2,
                double closeness) {
    if (shareAnAtom(u1, u2, v1, v2)) return false;
    return segmentsCrossAt(position[u1], position[u2], position[v1], position[v2], closeness);
}

template <typename Items, typename Key> void sortBy(Items& items, Key key) {
    using Item = typename Items::value_type;
    std::sort(items.begin(), items.end(), [&](const Item& u, const Item& v) { return key(u) < key(v); });
}

// Puts items in order of key, by exchanges of neighbours while they are few (a trial drawing keeps
// most of the order of the drawing counted before it), and by a sort once they are not.
template <typename Items, typename Key> void putInOrder(Items& items, Key key) {
    using Item = typename Items::value_type;
    const std::size_t mostExchanges = 2 * items.size();
    std::size_t exchanges = 0;
    for (std::size_t i = 1; i < items.size(); ++i) {
        const Item item = items[i];
        std::size_t j = i;
        for (; j > 0 && key(item) < key(items[j - 1]); --j) {
            items[j] = items[j - 1];
            if (++exchanges > mostExchanges) {
                items[j - 1] = item;
                return sortBy(items, key);
            }
        }
        items[j] = item;
    }
}

}  // namespace

// Positions and bond ends are read once: the flip searches count thousands of trial drawings, and
// only ask whether one beats the best. The bonds of a large drawing are swept along the axis it spans
// farther, so that only pairs that overlap along it are compared; a small drawing's pairs are all
// compared. The pairs passed over are exactly those the comparison would find apart, so the count is
// the same either way; a search that counts many trial drawings keeps a CrossingCounter of its own.
namespace {

// count(counter, memory) of a counter of mol's bonds, made once. The lists of most molecules fit on the
// stack: a count made once is mostly its allocations otherwise. A larger molecule's lists go on the heap.
template <typename Count> std::int32_t countOnce(const TSimpleMolecule& mol, Count count) {
    StackOrHeapMemory<16384> memory;
    CrossingCounter counter(mol, &memory);
    return count(counter, memory);
}

}  // namespace

std::int32_t countCrossingsUpTo(const TSimpleMolecule& mol, double closeness, std::int32_t limit) {
    if (mol.nBonds() < 2) return 0;
    return countOnce(mol, [&](CrossingCounter& counter, std::pmr::memory_resource& memory) {
        std::pmr::vector<PlaneVector> position(mol.nAtoms() + 1, &memory);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) position[a] = atomPosition(mol.atoms(), a);
        return counter.upTo(position, closeness, limit);
    });
}

std::int32_t countFaultsOfMoved(const TSimpleMolecule& mol, std::span<const PlaneVector> position, const std::vector<bool>& moved,
                                double closeness) {
    if (mol.nBonds() < 2) return 0;
    return countOnce(mol, [&](const CrossingCounter& counter, std::pmr::memory_resource&) {
        return counter.faultsOfMoved(position, moved, closeness);
    });
}

CrossingCounter::CrossingCounter(const TSimpleMolecule& mol, std::pmr::memory_resource* memory)
    : ends_(memory), spans_(memory), byX_(memory), faults_(memory) {
    load(mol);
}

void CrossingCounter::load(const TSimpleMolecule& mol) {
    const std::uint32_t m = mol.nBonds(), n = mol.nAtoms();
    bondCount_ = m;
    // A bond naming no atom cannot be judged; it is passed over instead of ending the count. The
    // bonds' ends are written in place, with room made once.
    spans_.clear();
    spans_.reserve(m);
    byX_.clear();
    faults_.clear();
    ends_.resize(m);
    std::size_t kept = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (validAtom(a1, n) && validAtom(a2, n)) ends_[kept++] = {a1, a2};
    }
    ends_.resize(kept);
}

// How many of the faults the last count found stand in this drawing, up to limit. Each stands or
// not exactly as the full count would judge it, so that as many as limit end the count at once.
std::int32_t CrossingCounter::faultsStillStanding(std::span<const PlaneVector> position, double closeness,
                                                  std::int32_t limit) const {
    std::int32_t standing = 0;
    const NearTest near(2 * closeness);
    for (const Fault& f : faults_) {
        bool stands = false;
        if (f.atoms) {
            stands = closeness > 0 && near(position[f.second] - position[f.first]);
        } else {
            const Ends& u = ends_[f.first];
            const Ends& v = ends_[f.second];
            stands = finitePoint(position[u.first]) && finitePoint(position[u.second]) && finitePoint(position[v.first]) &&
                     finitePoint(position[v.second]) && bondsCross(position, u.first, u.second, v.first, v.second, closeness);
        }
        if (stands && ++standing >= limit) break;
    }
    return standing;
}

// spans_: the bonds with finite ends in this drawing; in bond order where they are few, else in order
// of their low ends along the axis the drawing spans farther. The order of the last count is kept
// where it holds the same bonds along the same axis.
void CrossingCounter::placeBonds(std::span<const PlaneVector> position) {
    // An atom without a finite position cannot be judged either: its bonds are passed over. Where
    // every bond was judged last time, none can join: those that still are keep their places.
    bool kept = spans_.size() == ends_.size();
    for (const Span& span : spans_) kept = kept && finitePoint(position[span.first]) && finitePoint(position[span.second]);
    if (!kept) {
        spans_.clear();
        for (std::uint32_t place = 0; place < ends_.size(); ++place) {
            const Ends& e = ends_[place];
            if (finitePoint(position[e.first]) && finitePoint(position[e.second]))
                spans_.push_back({place, e.first, e.second, 0, 0, 0, 0});
        }
    }
    // Each bond's extents along x and y, and the drawing's, in one pass over the ends.
    double lowX = std::numeric_limits<double>::max(), highX = -lowX, lowY = lowX, highY = -lowX;
    for (Span& span : spans_) {
        const PlaneVector p = position[span.first], q = position[span.second];
        std::tie(span.low, span.high) = std::minmax(p.x, q.x);
        std::tie(span.acrossLow, span.acrossHigh) = std::minmax(p.y, q.y);
        lowX = std::min(lowX, span.low), highX = std::max(highX, span.high);
        lowY = std::min(lowY, span.acrossLow), highY = std::max(highY, span.acrossHigh);
    }
    const bool few = spans_.size() <= kFewToCompareAll;
    const bool alongY = !few && highY - lowY > highX - lowX;
    if (alongY)
        for (Span& span : spans_) {
            std::swap(span.low, span.acrossLow);
            std::swap(span.high, span.acrossHigh);
        }
    if (few) return;
    auto low = [](const Span& span) { return span.low; };
    if (kept && alongY == sweptAlongY_) putInOrder(spans_, low);
    else sortBy(spans_, low);
    sweptAlongY_ = alongY;
}

// Pairs of atoms nearer than reach, as countNearPairs counts them, each noted as a fault.
std::int32_t CrossingCounter::countNearAtoms(std::span<const PlaneVector> position, double reach, std::int32_t limit) {
    std::int32_t count = 0;
    auto noted = [&](std::uint32_t u, std::uint32_t v) {
        faults_.push_back({u, v, true});
        return ++count < limit;
    };
    if (position.size() <= kFewToCompareAll + 1) {
        // Every pair, by the one rule: an atom that is not finite is near nothing.
        const NearTest near(reach);
        for (std::uint32_t u = 1; u < position.size(); ++u)
            for (std::uint32_t v = u + 1; v < position.size(); ++v)
                if (near(position[v] - position[u]) && !noted(u, v)) return count;
        return count;
    }
    // The atoms of the last count, in its order, where they were every atom and all stay finite.
    bool kept = byX_.size() + 1 == position.size();
    for (std::size_t k = 0; kept && k < byX_.size(); ++k) {
        Placed& placed = byX_[k];
        placed.at = position[placed.atom];
        kept = finitePoint(placed.at);
    }
    auto x = [](const Placed& p) { return p.at.x; };
    if (kept) {
        putInOrder(byX_, x);
    } else {
        byX_.clear();
        byX_.reserve(position.size());
        for (std::uint32_t a = 1; a < position.size(); ++a)
            if (finitePoint(position[a])) byX_.push_back({position[a], a});
        sortBy(byX_, x);
    }
    forNearPairsInOrder(
        std::span<const Placed>(byX_), [](const Placed& p) { return p.at; }, reach,
        [&](const Placed& u, const Placed& v) { return noted(u.atom, v.atom); });
    return count;
}

std::int32_t CrossingCounter::upTo(std::span<const PlaneVector> position, double closeness, std::int32_t limit) {
    if (bondCount_ < 2) return 0;
    if (limit > 0 && !faults_.empty() && faultsStillStanding(position, closeness, limit) >= limit) return limit;
    faults_.clear();
    placeBonds(position);
    const auto& bonds = spans_;
    std::int32_t count = 0;
    // A pair of bonds, u before v in bond order, that overlap along the axis: passed over where
    // segmentsCrossAt would find them apart across it (most pairs of a compact drawing), or where they
    // meet at an atom (most of the rest: bondsCross's first answer, asked before the call).
    auto crossing = [&](const Span& u, const Span& v) {
        if (u.acrossLow > v.acrossHigh + closeness || u.acrossHigh < v.acrossLow - closeness) return false;
        if (shareAnAtom(u.first, u.second, v.first, v.second)) return false;
        return bondsCross(position, u.first, u.second, v.first, v.second, closeness);
    };
    if (bonds.size() <= kFewToCompareAll) {
        // In bond order: every pair, apart along x as segmentsCrossAt judges it first.
        for (std::size_t i = 0; i < bonds.size(); ++i) {
            const Span& u = bonds[i];
            for (std::size_t j = i + 1; j < bonds.size(); ++j) {
                const Span& v = bonds[j];
                if (u.low > v.high + closeness || u.high < v.low - closeness || !crossing(u, v)) continue;
                faults_.push_back({u.place, v.place, false});
                if (++count >= limit) return count;
            }
        }
    } else {
        for (std::size_t i = 0; i < bonds.size(); ++i) {
            const Span& bi = bonds[i];
            for (std::size_t j = i + 1; j < bonds.size(); ++j) {
                const Span& bj = bonds[j];
                // Wholly before bj along the axis, as segmentsCrossAt judges it with either bond first,
                // and so before every bond after bj.
                if (bi.high < bj.low - closeness && bj.low > bi.high + closeness) break;
                const Span& u = bi.place < bj.place ? bi : bj;
                const Span& v = bi.place < bj.place ? bj : bi;
                if (!crossing(u, v)) continue;
                faults_.push_back({u.place, v.place, false});
                if (++count >= limit) return count;
            }
        }
    }
    if (closeness > 0) count += countNearAtoms(position, 2 * closeness, limit - count);
    return count;
}

// Each pair is put to the test upTo's sweep puts it to; the pairs the sweep passes over are those the
// test finds apart. A pair of bonds that both move is counted once, from the first in bond order.
template <typename Marked>
std::int32_t CrossingCounter::crossingsOfMarked(std::span<const PlaneVector> position, Marked marked, double closeness) const {
    if (bondCount_ < 2) return 0;
    auto judged = [&](const Ends& e) { return finitePoint(position[e.first]) && finitePoint(position[e.second]); };
    auto moves = [&](const Ends& e) { return marked(e.first) || marked(e.second); };
    std::int32_t count = 0;
    for (std::uint32_t place = 0; place < ends_.size(); ++place) {
        const Ends& moving = ends_[place];
        if (!moves(moving) || !judged(moving)) continue;
        const PlaneVector p = position[moving.first], q = position[moving.second];
        const auto [lowX, highX] = std::minmax(p.x, q.x);
        const auto [lowY, highY] = std::minmax(p.y, q.y);
        for (std::uint32_t other = 0; other < ends_.size(); ++other) {
            const Ends& e = ends_[other];
            const PlaneVector r = position[e.first], s = position[e.second];
            const auto [otherLowX, otherHighX] = std::minmax(r.x, s.x);
            const auto [otherLowY, otherHighY] = std::minmax(r.y, s.y);
            // Apart along an axis, as segmentsCrossAt judges it first with the bond first in bond order
            // first; a bond that cannot be judged is passed over either way.
            const bool apart = other > place ? lowX > otherHighX + closeness || highX < otherLowX - closeness ||
                                                   lowY > otherHighY + closeness || highY < otherLowY - closeness
                                             : otherLowX > highX + closeness || otherHighX < lowX - closeness ||
                                                   otherLowY > highY + closeness || otherHighY < lowY - closeness;
            if (apart || other == place || (other < place && moves(e)) || !judged(e)) continue;
            const Ends& u = place < other ? moving : e;
            const Ends& v = place < other ? e : moving;
            if (bondsCross(position, u.first, u.second, v.first, v.second, closeness)) ++count;
        }
    }
    return count;
}

namespace {

// Pairs of atoms nearer than reach of which one is marked, each once, by the one rule: an atom that is
// not finite is near nothing.
template <typename Marked> std::int32_t nearPairsOfMarked(std::span<const PlaneVector> position, Marked marked, double reach) {
    const NearTest near(reach);
    std::int32_t count = 0;
    for (std::uint32_t a = 1; a < position.size(); ++a) {
        if (!marked(a)) continue;
        for (std::uint32_t b = 1; b < position.size(); ++b)
            if (b != a && near(position[b] - position[a]) && !(b < a && marked(b))) ++count;
    }
    return count;
}

}  // namespace

std::int32_t CrossingCounter::faultsOfMoved(std::span<const PlaneVector> position, const std::vector<bool>& moved,
                                            double closeness) const {
    auto marked = [&](std::uint32_t a) { return a < moved.size() && moved[a]; };
    // upTo counts crowded atoms only where it counts crossings.
    if (bondCount_ < 2) return 0;
    const std::int32_t crowded = closeness > 0 ? nearPairsOfMarked(position, marked, 2 * closeness) : 0;
    return crossingsOfMarked(position, marked, closeness) + crowded;
}

std::int32_t CrossingCounter::crossingsAt(std::span<const PlaneVector> position, std::uint32_t atom, double closeness) const {
    return crossingsOfMarked(
        position, [atom](std::uint32_t a) { return a == atom; }, closeness);
}

std::int32_t countNearPairsOfMoved(std::span<const PlaneVector> position, const std::vector<bool>& moved, double reach) {
    return nearPairsOfMarked(
        position, [&](std::uint32_t a) { return a < moved.size() && moved[a]; }, reach);
}

std::int32_t CountCrossings(const TSimpleMolecule& mol, bool stopAtFirst, double closeness) {
    return countCrossingsUpTo(mol, closeness, stopAtFirst ? 1 : std::numeric_limits<std::int32_t>::max());
}

}  // namespace core
