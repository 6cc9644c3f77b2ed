#include "core/molecule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "core/chem_codes.h"
#include "core/plane_vector.h"
#include "core/smallest_rings.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace {

constexpr double kHalfRootThree = 0.86602540378443864676;  // sqrt(3) / 2
// Where neighbours coincide with the atom there is no geometry to go by: a fixed, slightly tilted
// upward direction keeps labels and hydrogens off the usual horizontal and vertical bonds.
constexpr double kFallbackX = 0.3826834;
constexpr double kFallbackY = -0.9238795;
constexpr double kSnapTolerance = 0.04;
// |x|, |y| of the directions at multiples of 30 degrees.
constexpr std::array<std::array<double, 2>, 4> kStandardDirections{{{0, 1}, {0.5, 0.8660254}, {0.8660254, 0.5}, {1, 0}}};
// Below this length a neighbour counts as lying on the atom.
constexpr double kCoincident = 0.05;
constexpr int kMaxRingsAtAtom = 3;

void snap(double& XV, double& YV) {
    for (const auto& [X, Y] : kStandardDirections)
        if (std::abs(std::abs(XV) - X) < kSnapTolerance && std::abs(std::abs(YV) - Y) < kSnapTolerance) {
            XV = std::copysign(X, XV >= 0 ? 1.0 : -1.0);
            YV = std::copysign(Y, YV >= 0 ? 1.0 : -1.0);
        }
}

PlaneVector position(const TAtomArray& atoms, std::uint32_t a) { return {atoms.GetXCoor(a), atoms.GetYCoor(a)}; }

PlaneVector centroid(const TAtomArray& atoms) {
    const std::uint32_t n = atoms.NAtoms();
    PlaneVector sum;
    if (n == 0) return sum;
    for (std::uint32_t a = 1; a <= n; ++a) sum = sum + position(atoms, a);
    return {sum.x / n, sum.y / n};
}

// The valid neighbours of an atom in AC order, held in place: directions are asked for atom after
// atom while a drawing is built, and a list on the heap for each cost more than the answer.
class Neighbours {
public:
    Neighbours(const TAtomArray& atoms, std::uint32_t a) {
        const int nb = atoms.GetNB(a);
        // GetAC names no atom past the table's width, so no more than that many are valid.
        for (int k = 1; k <= nb && k <= kMaxAtomNeighbours; ++k) {
            const std::uint32_t x = atoms.GetAC(a, k);
            if (validAtom(x, atoms.NAtoms())) atoms_[count_++] = x;
        }
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::uint32_t operator[](std::size_t k) const { return atoms_[k]; }
    const std::uint32_t* begin() const { return atoms_.data(); }
    const std::uint32_t* end() const { return atoms_.data() + count_; }

private:
    std::array<std::uint32_t, kMaxAtomNeighbours> atoms_{};
    std::size_t count_ = 0;
};

// Whether (x, y) lies inside the box (inclusive).
struct Box {
    double minX, minY, maxX, maxY;
    bool contains(PlaneVector p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

// The bonds of the first ring found at an atom, which the others are compared with; held in place
// for rings of a usual size, as a list on the heap for each atom cost more than the comparing.
class FirstRing {
public:
    bool empty() const { return size_ == 0; }
    void assign(std::span<const std::uint16_t> ring) {
        size_ = ring.size();
        if (size_ <= held_.size()) std::copy(ring.begin(), ring.end(), held_.begin());
        else large_.assign(ring.begin(), ring.end());
    }
    std::span<const std::uint16_t> bonds() const {
        return size_ <= held_.size() ? std::span<const std::uint16_t>(held_.data(), size_)
                                     : std::span<const std::uint16_t>(large_);
    }

private:
    std::array<std::uint16_t, 32> held_{};
    std::vector<std::uint16_t> large_;
    std::size_t size_ = 0;
};

}  // namespace

void TSimpleMolecule::UnitVector(std::uint32_t AN, double& XV, double& YV) const {
    XV = 1;
    YV = 0;
    if (!validAtom(AN, FAtom.NAtoms())) return;
    const Neighbours neighbours(FAtom, AN);
    const PlaneVector here = position(FAtom, AN);
    if (neighbours.empty()) return;

    if (neighbours.size() == 1) {
        const std::uint32_t n = neighbours[0];
        const PlaneVector toNeighbour = position(FAtom, n) - here;
        const double d = length(toNeighbour);
        if (d == 0) {
            XV = kFallbackX;
            YV = kFallbackY;
            return;
        }
        const double l = toNeighbour.x / d, t = toNeighbour.y / d;
        bool triple = false;
        for (std::uint32_t b = 1; b <= FBond.NBonds() && !triple; ++b)
            triple = FBond.GetBondType(b) == kTripleBond && (FBond.GetAtomNumber(b, 1) == AN || FBond.GetAtomNumber(b, 2) == AN);
        if (triple) {
            XV = -l;
            YV = -t;
        } else {
            // Turn the bond by 120 degrees to the side away from the neighbour's other bond, so that
            // the chain goes on as a zig-zag.
            double sign = 1;
            const Neighbours further(FAtom, n);
            if (further.size() > 1) {
                std::uint32_t second;
                if (further.size() == 2) second = further[0] == AN ? further[1] : further[0];
                else second = FarthestNeighbour(n, AN);
                PlaneVector v = position(FAtom, second) - here;
                const double lv = length(v);
                if (lv != 0) v = {v.x / lv, v.y / lv};
                const double G = t * v.x - v.y * l;
                sign = G >= 0 ? 1 : -1;
            }
            XV = -0.5 * l - t * sign * kHalfRootThree;
            YV = -0.5 * t + l * sign * kHalfRootThree;
        }
        snap(XV, YV);
        return;
    }

    const std::size_t count = neighbours.size();
    std::array<bool, kMaxAtomNeighbours> counted;
    counted.fill(true);
    if (count == 3 && RingAtomUnitVector(AN, 0, XV, YV, nullptr)) return;
    // Each bond and its length, measured once for every use below.
    std::array<PlaneVector, kMaxAtomNeighbours> bond;
    std::array<double, kMaxAtomNeighbours> bondLength;
    for (std::size_t i = 0; i < count; ++i) {
        bond[i] = position(FAtom, neighbours[i]) - here;
        bondLength[i] = length(bond[i]);
    }
    // unit(bond[i]), with the length measured.
    auto along = [&](std::size_t i) {
        return bondLength[i] == 0 ? bond[i] : PlaneVector{bond[i].x / bondLength[i], bond[i].y / bondLength[i]};
    };
    if (count == 3) {
        std::array<PlaneVector, 3> e;
        for (std::size_t i = 0; i < 3; ++i) e[i] = along(i);
        // A neighbour drawn at 30 degrees to one of two others that stand at 120 degrees (or at 90 and
        // 150) is a label or a crowded substituent; leaving it out lets the other two decide.
        constexpr std::size_t others[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        for (std::size_t i = 0; i < 3; ++i) {
            const PlaneVector a = e[others[i][0]], b = e[others[i][1]];
            const double B = dot(a, b), E = dot(e[i], a), F = dot(e[i], b);
            if (std::abs(B + 0.5) >= 0.05) continue;
            const bool leftOut = std::abs(E - kHalfRootThree) < 0.05 || std::abs(F - kHalfRootThree) < 0.05 ||
                                 (std::abs(E) < 0.05 && std::abs(F + kHalfRootThree) < 0.05) ||
                                 (std::abs(F) < 0.05 && std::abs(E + kHalfRootThree) < 0.05);
            if (leftOut) {
                counted[i] = false;
                break;
            }
        }
    }
    PlaneVector sum;
    for (std::size_t i = 0; i < count; ++i) {
        if (!counted[i]) continue;
        const PlaneVector v = bond[i];
        const double d = bondLength[i] < kCoincident ? 1 : bondLength[i];
        sum = sum - PlaneVector{v.x / d, v.y / d};
    }
    if (const double l = length(sum); l > kCoincident) {
        XV = sum.x / l;
        YV = sum.y / l;
    } else if (count == 2) {
        if (bondLength[0] < kCoincident) {
            XV = kFallbackX;
            YV = kFallbackY;
            return;
        }
        const PlaneVector u = along(0);
        XV = -u.y;
        YV = -u.x;
    } else if (count == 3) {
        // Three neighbours that balance out: turn the one closest to an axis by 150 degrees.
        std::size_t k = 0;
        double smallest = 1e5;
        for (std::size_t i = 0; i < 3; ++i) {
            const PlaneVector v = bond[i];
            const double d = bondLength[i];
            if (d < kCoincident) {
                XV = kFallbackX;
                YV = kFallbackY;
                return;
            }
            const double component = std::min(std::abs(v.x / d), std::abs(v.y / d));
            if (component < smallest) {
                smallest = component;
                k = i;
            }
        }
        const double pi = 4 * std::atan(1.0);
        const PlaneVector u = turn(along(k), 150 * pi / 180);
        XV = u.x;
        YV = u.y;
    } else {
        XV = std::sqrt(2.0) / 2;
        YV = -std::sqrt(2.0) / 2;
    }
    snap(XV, YV);
}

bool TSimpleMolecule::RingAtomUnitVector(std::uint32_t AN, std::uint32_t BN, double& XV, double& YV,
                                         const TBondConnection* BK) const {
    if (!validAtom(AN, FAtom.NAtoms())) return false;
    TBondConnection own;
    if (BK == nullptr) {
        own.ReDim(ListarSize());
        DefineBondConnection(own);
        BK = &own;
    }
    if (AN > BK->MaxIndex()) return false;

    struct RingAtBond {
        std::uint32_t bond;
        PlaneVector centre;
    };
    std::array<RingAtBond, kMaxRingsAtAtom> found;
    std::size_t ringCount = 0;
    FirstRing first;
    bool overlap = false;
    // The rings at one atom are searched with one set of lists, made when the first is searched.
    std::optional<SmallestRingSearch> search;
    const int nb = BK->GetNB(AN);
    // Rings that overlap settle the answer: no ring after them is looked for.
    for (int k = 1; k <= nb && ringCount < kMaxRingsAtAtom && !overlap; ++k) {
        // Fewer than two rings settle it too: the bonds left cannot make up two, so none is searched.
        if (ringCount + static_cast<std::size_t>(nb - k + 1) < 2) return false;
        const std::uint32_t b = BK->GetBN(AN, k);
        if (b == BN || b == 0 || b > FBond.NBonds()) continue;
        if (!search) search.emplace(*this, *BK);
        const std::span<const std::uint16_t> ring = search->through(static_cast<std::uint16_t>(b));
        const auto size = static_cast<std::uint16_t>(ring.size());
        if (size == 0) continue;
        if (first.empty()) {
            first.assign(ring);
        } else {
            const std::span<const std::uint16_t> reference = first.bonds();
            std::size_t shared = 0;
            for (const std::uint16_t rb : ring)
                if (std::find(reference.begin(), reference.end(), rb) != reference.end()) ++shared;
            if (shared > 1 && shared < reference.size()) overlap = true;
        }
        PlaneVector sum;
        for (const std::uint16_t rb : ring)
            sum = sum + position(FAtom, FBond.GetAtomNumber(rb, 1)) + position(FAtom, FBond.GetAtomNumber(rb, 2));
        found[ringCount++] = {b, {sum.x / (2.0 * size), sum.y / (2.0 * size)}};
    }
    if (ringCount < 2 || overlap) return false;
    const std::span<RingAtBond> rings(found.data(), ringCount);
    if (rings.size() == 2) {
        // Both bonds lie in one ring: point away from the rest of the molecule instead.
        const PlaneVector middle = centroid(FAtom);
        for (RingAtBond& r : rings) r.centre = middle;
    }

    const PlaneVector here = position(FAtom, AN);
    bool degenerate = false;
    bool written = false;
    double best = 0;
    for (const RingAtBond& r : rings) {
        const std::uint32_t other =
            FBond.GetAtomNumber(r.bond, 1) == AN ? FBond.GetAtomNumber(r.bond, 2) : FBond.GetAtomNumber(r.bond, 1);
        const PlaneVector d = position(FAtom, other) - here;
        const double l = length(d);
        if (l == 0) {
            degenerate = true;
            continue;
        }
        const PlaneVector mirrored = here - d;
        double nearest = 1e9;
        for (const RingAtBond& c : rings) nearest = std::min(nearest, length(mirrored - c.centre));
        if (nearest > best) {
            best = nearest;
            XV = -d.x / l;
            YV = -d.y / l;
            written = true;
        }
    }
    // Coordinates that are not numbers compare false everywhere: no direction was chosen then.
    return written && !degenerate;
}

std::uint32_t TSimpleMolecule::FarthestNeighbour(std::uint32_t atom, std::uint32_t excluded) const {
    if (!validAtom(atom, FAtom.NAtoms()))
        throw platform::EInOutError("Cannot use this method for number of connected atoms less than 2.");
    const Neighbours neighbours(FAtom, atom);
    if (neighbours.size() < 2) throw platform::EInOutError("Cannot use this method for number of connected atoms less than 2.");
    const PlaneVector middle = centroid(FAtom);
    std::uint32_t result = 0;
    double farthest = -1;
    for (std::uint32_t x : neighbours) {
        if (x == excluded) continue;
        const PlaneVector d = position(FAtom, x) - middle;
        const double squared = dot(d, d);
        if (result == 0 || squared > farthest) {
            result = x;
            farthest = squared;
        }
    }
    return result;
}

void TSimpleMolecule::suggestUV(std::uint32_t atom, std::int32_t attachmentCount,
                                const std::vector<const TSimpleMolecule*>& substituents, double& UX, double& UY, double& Shift,
                                double& Scale) const {
    UX = 1;
    UY = 0;
    Shift = 0;
    Scale = 1;
    if (!validAtom(atom, FAtom.NAtoms())) return;
    if (attachmentCount == 1 && SubstituentUnitVector(atom, UX, UY)) return;
    if (attachmentCount == 1) {  // SubstituentUnitVector may have written (0, 0)
        UX = 1;
        UY = 0;
    }

    const std::size_t n = substituents.size();
    auto atomCount = [](const TSimpleMolecule* m) { return m == nullptr ? 0u : m->nAtoms(); };
    bool small = n <= 2, medium = n <= 2;
    int moreThanThree = 0;
    for (const TSimpleMolecule* m : substituents) {
        if (atomCount(m) > 2) small = false;
        if (atomCount(m) > 4) medium = false;
        if (atomCount(m) > 3) ++moreThanThree;
    }
    medium = medium && moreThanThree <= 1;
    const int substituentClass = small ? 1 : medium ? 2 : 3;
    if (substituentClass == 2) Scale = 0.5;

    const PlaneVector here = position(FAtom, atom);
    const Neighbours neighbours(FAtom, atom);
    if (substituentClass != 3) {
        // Continue the bond from the neighbour whose straight continuation is farthest from the
        // atoms already there.
        double smallest = 1e6;
        for (std::uint32_t p : neighbours) {
            const PlaneVector ahead = here + unit(here - position(FAtom, p));
            const std::uint32_t q = NearestAtom(atom, ahead.x, ahead.y);
            if (q == 0) continue;
            const PlaneVector gap = position(FAtom, q) - ahead;
            const double d = dot(gap, gap);
            if (d < smallest) {
                smallest = d;
                const PlaneVector u = unit(here - position(FAtom, p));
                UX = u.x;
                UY = u.y;
            }
        }
        return;
    }

    double minX = here.x, maxX = here.x, minY = here.y, maxY = here.y;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        const PlaneVector p = position(FAtom, a);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const Box box{minX - 1, minY - 1, maxX + 1, maxY + 1};
    const double reach = std::max(box.maxX - box.minX, box.maxY - box.minY);
    // The score of a direction: 1 plus the atoms that lie within half a bond length of the ray from
    // the atom in that direction, as far as the box reaches; a direction through free space scores 1.
    const double crowded = AverageBondLength() / 2;
    auto score = [&](PlaneVector e) {
        int hits = 0;
        for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
            if (a == atom) continue;
            const PlaneVector d = position(FAtom, a) - here;
            const double along = dot(d, e);
            if (along < 1 || along > reach || !box.contains(position(FAtom, a))) continue;
            const PlaneVector foot{here.x + along * e.x, here.y + along * e.y};
            if (length(position(FAtom, a) - foot) < crowded) ++hits;
        }
        return 1.0 + hits;
    };
    const double quarter = std::atan(1.0);
    for (std::uint32_t p : neighbours) {
        const PlaneVector u = unit(here - position(FAtom, p));
        for (const PlaneVector candidate : {turn(u, quarter), turn(u, -quarter)}) {
            const double s = score(candidate);
            if (Shift == 0 || s < Shift) {
                Shift = s;
                const PlaneVector e = unit(candidate);
                UX = e.x;
                UY = e.y;
            }
        }
    }
}

bool TSimpleMolecule::SubstituentUnitVector(std::uint32_t atom, double& UX, double& UY) const {
    UX = 0;
    UY = 0;
    if (!validAtom(atom, FAtom.NAtoms())) return false;
    const Neighbours neighbours(FAtom, atom);
    if (neighbours.size() <= 2) {
        UnitVector(atom, UX, UY);
        return true;
    }
    if (neighbours.size() != 3) return false;
    const PlaneVector here = position(FAtom, atom);
    std::array<PlaneVector, 3> e;
    for (std::size_t i = 0; i < 3; ++i) {
        const PlaneVector v = position(FAtom, neighbours[i]) - here;
        if (length(v) <= 1e-7) return false;
        e[i] = unit(v);
    }
    // The widest angle between two neighbours; on a tie the first pair is taken.
    constexpr std::size_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    std::size_t widest = 0;
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = dot(e[pairs[i][0]], e[pairs[i][1]]);
        if (d < smallest) {
            smallest = d;
            widest = i;
        }
    }
    if (smallest < -0.95) return false;
    const PlaneVector bisector = unit(e[pairs[widest][0]] + e[pairs[widest][1]]);
    UX = -bisector.x;
    UY = -bisector.y;
    return true;
}

std::uint32_t TSimpleMolecule::NearestAtom(std::uint32_t excluded, double x, double y) const {
    std::uint32_t nearest = 0;
    double best = 1e10;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        if (a == excluded) continue;
        const PlaneVector d = position(FAtom, a) - PlaneVector{x, y};
        const double squared = dot(d, d);
        if (squared < best) {
            best = squared;
            nearest = a;
        }
    }
    return nearest;
}

}  // namespace core
