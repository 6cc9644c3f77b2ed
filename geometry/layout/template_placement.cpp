#include "geometry/layout/template_placement.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <memory_resource>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/molecule_append.h"
#include "core/plane_vector.h"
#include "core/redraw_modes.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout_helpers.h"

namespace geometry::layout {

using core::TListar;
using core::TSimpleMolecule;
using namespace core::chem;

// The fragment's atom matched to each template atom (index by template atom, 0 unused), or empty when
// the match does not carry every template bond onto a bond of the fragment.
std::vector<std::uint32_t> templateImages(const TEditedMolecule& T, const TSimpleMolecule& F) {
    std::vector<std::uint32_t> image(T.nAtoms() + 1, 0);
    const TListar& match = T.QueryMatch();
    for (std::uint32_t q = 1; q <= T.nAtoms(); ++q) {
        const std::uint32_t s = q <= match.MaxIndex() ? match.GetData(q) : 0;
        if (s == 0 || s > F.nAtoms()) return {};
        image[q] = s;
    }
    // F's bonds as pairs of atoms, the smaller first, sorted: each template bond is looked up in them.
    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    auto ordered = [](std::uint32_t a, std::uint32_t b) { return a < b ? Pair{a, b} : Pair{b, a}; };
    std::vector<Pair> bonds;
    bonds.reserve(F.nBonds());
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b)
        bonds.push_back(ordered(F.bonds().GetAtomNumber(b, 1), F.bonds().GetAtomNumber(b, 2)));
    std::sort(bonds.begin(), bonds.end());
    for (std::uint32_t b = 1; b <= T.nBonds(); ++b) {
        const std::uint32_t t1 = T.bonds().GetAtomNumber(b, 1), t2 = T.bonds().GetAtomNumber(b, 2);
        if (t1 < 1 || t1 > T.nAtoms() || t2 < 1 || t2 > T.nAtoms() ||
            !std::binary_search(bonds.begin(), bonds.end(), ordered(image[t1], image[t2])))
            return {};
    }
    return image;
}

// The atom that carries enumerator, which the cutting gave one atom of mol.
std::uint32_t atomWithEnumerator(const TSimpleMolecule& mol, std::uint16_t enumerator) {
    std::uint32_t a = 1;
    while (a < mol.nAtoms() && mol.atoms().GetData(a).AEnumerator != enumerator) ++a;
    assert(a <= mol.nAtoms() && mol.atoms().GetData(a).AEnumerator == enumerator);
    return a;
}

std::uint32_t atomWithIdentity(const TSimpleMolecule& mol, std::int32_t value) {
    for (std::uint32_t a = mol.nAtoms(); a >= 1; --a)
        if (identity(mol, a) == value) return a;
    return 0;
}

std::pair<std::int32_t, std::int32_t> faultsOfMoved(const TSimpleMolecule& C, const std::vector<bool>& moved, double closeness,
                                                    double reach) {
    const std::vector<core::PlaneVector> at = core::atomPositions(C.atoms());
    return {core::countFaultsOfMoved(C, at, moved, closeness), core::countNearPairsOfMoved(at, moved, reach)};
}

namespace {

// The shortest bond at atom of C.
double shortestBondAt(const TSimpleMolecule& C, std::uint32_t coreAtom) {
    double length = 0;
    for (int k = 1; k <= C.atoms().GetNB(coreAtom); ++k) {
        const double d = C.interatomicDistance(static_cast<std::int32_t>(coreAtom), C.atoms().GetAC(coreAtom, k));
        if (length == 0 || d < length) length = d;
    }
    return length > 0 ? length : core::DefaultBondLength;
}

// The bond a piece hung on atom of C takes: the shortest bond at the atom, so that a piece on a ring
// matches its ring bonds; but where every bond at the atom is longer than looks even against the
// core's mean bond coreBond (a corner of a cage's long outline), that mean. Hung at the long outline
// of a bicycle's diamond, two methyls raised the mean until the bridge drawn inside fell below what a
// cage allows. A piece on an atom of short bonds keeps their length: drawn longer, it reached across
// the cage.
// shortest: shortestBondAt(C, atom), which the caller has measured already.
double pieceBondLength(const TSimpleMolecule& C, std::uint32_t atom, double shortest, double coreBond) {
    if (C.atoms().GetNB(atom) == 0 || !(coreBond > 0)) return shortest;
    return shortest > kEvenBondLongest * coreBond ? coreBond : shortest;
}

// What attachAlong needs of piece P whatever the angle it is turned to: the place of its atom
// pieceAtom, the direction a new bond leaves that atom in, and its mean bond. Found once for all the
// turns a piece is tried at.
struct PieceStart {
    PieceStart(const TSimpleMolecule& P, std::uint32_t pieceAtom)
        : at{P.atoms().GetXCoor(pieceAtom), P.atoms().GetYCoor(pieceAtom)},
          bonded(P.nBonds() > 0),
          meanBond(bonded ? P.AverageBondLength() : 0) {
        P.UnitVector(pieceAtom, ux, uy);
    }
    core::PlaneVector at;
    bool bonded;
    double meanBond, ux = 1, uy = 0;
};

// Where attachAlong puts the atoms of a piece that starts as start: its atom one bond of length out
// from the core atom at `from` along angle, the piece turned to leave along it and scaled to that bond.
class PiecePlacement {
public:
    PiecePlacement(core::PlaneVector from, const PieceStart& start, double angle, double length)
        : cx_(from.x),
          cy_(from.y),
          dx_(std::cos(angle)),
          dy_(std::sin(angle)),
          length_(length),
          scale_(start.bonded ? length / start.meanBond : 1.0),
          px_(start.at.x),
          py_(start.at.y) {
        // Turn (-ux, -uy) onto (dx, dy) and scale the piece to the core's bonds.
        c_ = -start.ux * dx_ - start.uy * dy_, sn_ = -start.ux * dy_ + start.uy * dx_;
    }
    // The place of an atom of P drawn at (rx, ry).
    core::PlaneVector operator()(double rx, double ry) const {
        const double x = (rx - px_) * scale_, y = (ry - py_) * scale_;
        return {cx_ + length_ * dx_ + x * c_ - y * sn_, cy_ + length_ * dy_ + x * sn_ + y * c_};
    }

private:
    double cx_, cy_, dx_, dy_, length_, scale_, px_, py_, c_ = 1, sn_ = 0;
};

// Appends piece P bonded from coreAtom, its atom pieceAtom (start tells how it leaves) one bond of
// length out along angle, the piece turned to leave along it and scaled to that bond.
void attachAlong(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom,
                 const PieceStart& start, double angle, double length) {
    const PiecePlacement place(core::atomPosition(C.atoms(), coreAtom), start, angle, length);
    const std::uint32_t offset = C.nAtoms(), bondsBefore = C.nBonds();
    // The arrays grow once, and the records are written in place.
    C.atoms().Append(nullptr, P.nAtoms());
    for (std::uint32_t a = 1; a <= P.nAtoms(); ++a) {
        core::TSingleAtom atom = P.atoms().GetData(a);
        const core::PlaneVector p = place(atom.RX, atom.RY);
        atom.RX = p.x;
        atom.RY = p.y;
        C.atoms().PutData(offset + a, atom);
    }
    C.bonds().Append(nullptr, P.nBonds() + 1);
    for (std::uint32_t b = 1; b <= P.nBonds(); ++b) {
        core::TSingleBond bond = P.bonds().GetData(b);
        bond.AT[0] = static_cast<std::uint16_t>(bond.AT[0] + offset);
        bond.AT[1] = static_cast<std::uint16_t>(bond.AT[1] + offset);
        C.bonds().PutData(bondsBefore + b, bond);
    }
    C.bonds().PutData(C.nBonds(), core::TBondArray::bondBetween(coreAtom, offset + pieceAtom, kSingleBond));
    // Only the piece's atoms and the core atom take bonds.
    C.enterNewConnections(offset + 1, bondsBefore + 1);
}

// Appends piece P bonded from coreAtom, its atom pieceAtom one bond of length out along the direction
// (of twelve) whose new atom lies farthest from C's atoms, the piece turned to leave along it.
void attachClear(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom, double length) {
    const double cx = C.atoms().GetXCoor(coreAtom), cy = C.atoms().GetYCoor(coreAtom);
    double bestAngle = 0, bestClearance = -1;
    for (int step = 0; step < 12; ++step) {
        const double angle = step * std::numbers::pi / 6;
        const double x = cx + length * std::cos(angle), y = cy + length * std::sin(angle);
        double clearance = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) {
            if (a == coreAtom) continue;
            const double dx = C.atoms().GetXCoor(a) - x, dy = C.atoms().GetYCoor(a) - y;
            // Squared distances pass over the atoms surely no nearer than the nearest so far.
            if (dx * dx + dy * dy > clearance * clearance * (1 + 1e-9)) continue;
            clearance = std::min(clearance, std::hypot(dx, dy));
            if (clearance <= bestClearance) break;  // no better than the best direction
        }
        if (clearance > bestClearance) bestClearance = clearance, bestAngle = angle;
    }
    attachAlong(C, coreAtom, P, pieceAtom, PieceStart(P, pieceAtom), bestAngle, length);
}

// How a piece just joined to C (its atoms after before) sits: the crossings of its bonds, the bond
// that joins it included, with the bonds drawn before, and the nearest an atom of it comes to an atom
// drawn before (the atom it is bonded to aside).
struct PieceFit {
    std::int32_t crossings = 0;
    double clearance = std::numeric_limits<double>::max();
    bool operator<(const PieceFit& other) const {
        return crossings != other.crossings ? crossings < other.crossings : clearance > other.clearance;
    }
};

using BondEnds = std::pmr::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The bonds of a drawing held apart (at[a] the place of atom a) sorted for pieceFitOf, for a piece
// joined after its first `before` atoms: those the piece brought (an end beyond before), in the
// drawing's order; those drawn before, in that order, each with its extent, which no turn of the
// piece changes; and the joins, as (piece atom, atom drawn before).
struct PieceBonds {
    explicit PieceBonds(std::pmr::memory_resource* memory) : added(memory), joins(memory), drawn(memory) {}
    struct Drawn {
        std::uint32_t first, second;
        double lowX, highX, lowY, highY;
    };
    // Takes C's bonds after those drawn so far up to bond `through` as drawn: the pieces are joined
    // one after another and none moves once the next is joined, so the bonds drawn before one piece
    // are those of the piece before and what was drawn before that, extents and all.
    void drawThrough(const TSimpleMolecule& C, std::span<const core::PlaneVector> at, std::uint32_t through) {
        for (auto b = static_cast<std::uint32_t>(drawn.size()) + 1; b <= through; ++b) {
            const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
            drawn.push_back({a1, a2, std::min(at[a1].x, at[a2].x), std::max(at[a1].x, at[a2].x), std::min(at[a1].y, at[a2].y),
                             std::max(at[a1].y, at[a2].y)});
        }
    }
    // The bonds of a piece joined after the first drawnBefore atoms, once added holds them.
    void setPiece(std::uint32_t drawnBefore) {
        before = drawnBefore;
        joins.clear();
        for (const auto& [a1, a2] : added)
            if ((a1 > before) != (a2 > before)) joins.push_back(a1 > before ? std::pair{a1, a2} : std::pair{a2, a1});
    }
    std::uint32_t before = 0;
    BondEnds added, joins;
    std::pmr::vector<Drawn> drawn;
};

// pieceFit of a drawing held apart: at[a] the place of atom a, bonds its bonds sorted. Given a bound,
// the count ends as soon as the fit cannot be better than the bound: a fit no better than it is then
// returned, though not the whole one.
PieceFit pieceFitOf(std::span<const core::PlaneVector> at, const PieceBonds& bonds,
                    const std::optional<PieceFit>& bound = std::nullopt) {
    PieceFit fit;
    for (const auto& [a1, a2] : bonds.added) {
        const core::PlaneVector p1 = at[a1], p2 = at[a2];
        // Only a bond that joins the piece can meet a bond drawn before at an atom.
        const bool joins = a1 <= bonds.before || a2 <= bonds.before;
        for (const PieceBonds::Drawn& o : bonds.drawn) {
            if (joins && (o.first == a1 || o.first == a2 || o.second == a1 || o.second == a2)) continue;
            // Apart along an axis, as segmentsCrossAt judges it first, from the extent kept.
            if ((p1.x > o.highX && p2.x > o.highX) || (p1.x < o.lowX && p2.x < o.lowX) || (p1.y > o.highY && p2.y > o.highY) ||
                (p1.y < o.lowY && p2.y < o.lowY))
                continue;
            if (!core::segmentsCrossAt(p1, p2, at[o.first], at[o.second], 0.0)) continue;
            if (++fit.crossings > (bound ? bound->crossings : std::numeric_limits<std::int32_t>::max())) return fit;
        }
    }
    // The bonds that join the piece to what was drawn before: their atoms are no measure of clearance.
    for (std::uint32_t a = bonds.before + 1; a < at.size(); ++a)
        for (std::uint32_t o = 1; o <= bonds.before; ++o) {
            const core::PlaneVector d = at[a] - at[o];
            // Squared distances pass over the pairs surely no nearer than the nearest so far.
            if (d.x * d.x + d.y * d.y > fit.clearance * fit.clearance * (1 + 1e-9)) continue;
            if (std::find(bonds.joins.begin(), bonds.joins.end(), std::pair{a, o}) != bonds.joins.end()) continue;
            fit.clearance = std::min(fit.clearance, core::length(d));
            if (bound && !(fit < *bound)) return fit;
        }
    return fit;
}

// The lists turnPieceClear weighs the pieces of one drawing in, one after another: the places of
// C's atoms (entry 0 unused), those up to placed final; and the bonds sorted. Kept from piece to
// piece, they keep their room, and what was drawn before stays. Sized at once for a drawing of
// atoms atoms and bonds bonds, where the pieces leave C. atomList: a list whose room the pieces' atoms
// take over.
struct PieceWork {
    PieceWork(std::uint32_t atoms, std::uint32_t bonds, std::vector<std::uint32_t> atomList, std::pmr::memory_resource* memory)
        : at(memory), sorted(memory), pieceAtoms(std::move(atomList)), joining(memory) {
        at.reserve(atoms + 1);
        pieceAtoms.reserve(atoms);
        joining.walk.reserve(atoms);
        joining.newNumber.reserve(atoms + 1);
        sorted.drawn.reserve(bonds);
        sorted.added.reserve(bonds);
    }
    std::pmr::vector<core::PlaneVector> at;
    std::uint32_t placed = 0;
    PieceBonds sorted;
    std::vector<std::uint32_t> pieceAtoms;       // for pieceMolecule
    TEditedMolecule::TemplateApartWork joining;  // for the joining, which leaves the piece's walk in it
};

// A piece that its joining left crossing bonds of the core or nearer than half a bond to one of its
// atoms (a substituent of an atom inside a cage's drawing, sent along the bisector of its ring bonds
// across the ring beyond) is turned about the atom it hangs on into the direction, of twelve, where it
// crosses least and keeps clearest; as it was where no turn does better. length: the piece's bond.
// The piece is what C holds beyond its first n atoms and m bonds; work has weighed the pieces joined
// before it, if any.
void turnPieceClear(TEditedMolecule& C, std::uint32_t coreAtom, const TEditedMolecule& P, std::uint32_t pieceAtom,
                    std::uint32_t n, std::uint32_t m, double length, PieceWork& work) {
    auto& at = work.at;
    auto& placed = work.placed;
    PieceBonds& sorted = work.sorted;
    BondEnds& bonds = sorted.added;
    at.resize(C.nAtoms() + 1);
    for (std::uint32_t a = placed + 1; a <= C.nAtoms(); ++a) at[a] = core::atomPosition(C.atoms(), a);
    placed = n;
    sorted.drawThrough(C, at, m);
    bonds.clear();
    for (std::uint32_t b = m + 1; b <= C.nBonds(); ++b)
        bonds.push_back({C.bonds().GetAtomNumber(b, 1), C.bonds().GetAtomNumber(b, 2)});
    sorted.setPiece(n);
    const PieceFit joined = pieceFitOf(at, sorted);
    if (joined.crossings == 0 && joined.clearance >= 0.5 * length) return;
    // The turns that do better than the piece as joined, the first of the best of them taken.
    PieceFit best = joined;
    std::optional<double> bestAngle;
    // Each turn is weighed on the places attachAlong would give, without joining the piece.
    at.resize(n + 1 + P.nAtoms());
    bonds.clear();
    for (std::uint32_t b = 1; b <= P.nBonds(); ++b)
        bonds.push_back({n + P.bonds().GetAtomNumber(b, 1), n + P.bonds().GetAtomNumber(b, 2)});
    bonds.push_back({coreAtom, n + pieceAtom});
    sorted.setPiece(n);
    const PieceStart start(P, pieceAtom);
    for (int step = 0; step < 12; ++step) {
        const double angle = step * std::numbers::pi / 6;
        const PiecePlacement place(at[coreAtom], start, angle, length);
        for (std::uint32_t a = 1; a <= P.nAtoms(); ++a) at[n + a] = place(P.atoms().GetXCoor(a), P.atoms().GetYCoor(a));
        if (const PieceFit fit = pieceFitOf(at, sorted, best); fit < best) best = fit, bestAngle = angle;
    }
    if (!bestAngle) return;
    // Cutting the piece off again drops every bracket, and C, built of atoms and bonds alone, has none.
    // The joining bond, entered last at the core atom as a single bond, goes with it.
    if (const int nb = C.atoms().GetNB(coreAtom); nb > 0 && C.atoms().GetAC(coreAtom, nb) > n) {
        C.atoms().SetNB(coreAtom, nb - 1);
        C.atoms().SetCurrValence(coreAtom, static_cast<std::uint8_t>(C.atoms().GetCurrValence(coreAtom) - 1));
    }
    C.atoms().Delete(n + 1, C.nAtoms() - n);
    C.bonds().Delete(m + 1, C.nBonds() - m);
    attachAlong(C, coreAtom, P, pieceAtom, start, *bestAngle, length);
}

// The mean length of the bonds of C between two atoms that marked(atom) holds for (0 without such bonds).
template <typename Marked> double meanBondWhere(const TSimpleMolecule& C, const Marked& marked) {
    double sum = 0;
    int count = 0;
    for (std::uint32_t b = 1; b <= C.nBonds(); ++b) {
        const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
        if (marked(a1) && marked(a2)) sum += C.BondLength(b), ++count;
    }
    return count > 0 ? sum / count : 0;
}
// The mean length of the bonds of C between two of the atoms marked (0 without such bonds).
double meanBondAmong(const TSimpleMolecule& C, const std::vector<bool>& marked) {
    return meanBondWhere(C, [&](std::uint32_t a) { return a < marked.size() && marked[a]; });
}
// The mean length of the bonds among the first count atoms of C (the core).
double meanBondAmongFirst(const TSimpleMolecule& C, std::uint32_t count) {
    return meanBondWhere(C, [&](std::uint32_t a) { return a <= count; });
}

// The middle of the core neighbours of atom a of C when a is a metal bonded to two or more atoms of
// the core (atoms 1 to coreCount, placed) and, by ring bonds, to nothing else (an axial chloride is no
// matter), and that middle lies inside the core: each such neighbour at a bond's length within what a
// cage allows, no other core atom as near (a porphyrin's four nitrogens round the middle of the
// macrocycle).
std::optional<core::PlaneVector> clearMiddleOfCoreNeighbours(const TSimpleMolecule& C, std::uint32_t a, std::uint32_t coreCount) {
    if (!core::TAtomArray::IsMetall(C.atoms().GetPeriodicPosition(a))) return std::nullopt;
    std::vector<std::uint32_t> around;
    for (int k = 1; k <= C.atoms().GetNB(a); ++k) {
        const std::uint32_t b = C.atoms().GetAC(a, k);
        const std::int32_t link = C.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        if (b <= coreCount) around.push_back(b);
        else if (link <= 0 || inRing(C.bonds().GetCyclic(static_cast<std::uint32_t>(link)))) return std::nullopt;
    }
    if (around.size() < 2) return std::nullopt;
    core::PlaneVector middle{0, 0};
    for (const std::uint32_t b : around) middle = middle + core::atomPosition(C.atoms(), b);
    middle = middle * (1.0 / static_cast<double>(around.size()));
    const double bond = meanBondAmongFirst(C, coreCount);
    if (!(bond > 0)) return std::nullopt;
    double nearest = std::numeric_limits<double>::max(), farthest = 0;
    for (const std::uint32_t b : around) {
        const double d = core::length(core::atomPosition(C.atoms(), b) - middle);
        nearest = std::min(nearest, d), farthest = std::max(farthest, d);
    }
    if (nearest < kCageBondShortest * bond || farthest > kCageBondLongest * bond) return std::nullopt;
    for (std::uint32_t c = 1; c <= coreCount; ++c)
        if (std::find(around.begin(), around.end(), c) == around.end() &&
            core::length(core::atomPosition(C.atoms(), c) - middle) < farthest * 0.95)
            return std::nullopt;
    return middle;
}

// Appends piece P (a ligand bonded to a metal that sits in the middle of a ring, as a pyridine to a
// zinc porphyrin) bonded from the metal, donor towards it, at the place round the metal where the
// piece and its bond cross and crowd C the least, as near as that allows: outside the ring. Drawn
// among the ring's atoms it lay on the macrocycle; no straight bond leaves the ring without crossing
// it, so that bond's crossings are returned: the drawing has them on purpose.
std::int32_t attachOutsideRing(TEditedMolecule& C, std::uint32_t metal, const TEditedMolecule& P, std::uint32_t donor,
                               double bond) {
    constexpr int kDirections = 120;                             // 3 degrees apart
    constexpr double kNearest = 1, kFarthest = 5, kStep = 0.25;  // the bond to the metal, in bonds
    constexpr double kRoomy = 0.8;                               // atoms nearer than this many bonds crowd
    constexpr double kGrazing = 0.3;                             // a bond passing an atom nearer than this grazes it
    const core::PlaneVector centre = core::atomPosition(C.atoms(), metal);
    double ux = 1, uy = 0;
    P.UnitVector(donor, ux, uy);
    const core::PlaneVector room{ux, uy}, at = core::atomPosition(P.atoms(), donor);
    const double scale = P.nBonds() > 0 ? bond / P.AverageBondLength() : 1.0;
    // The piece about its donor, its room turned onto -x: it leaves the metal along +x.
    std::vector<core::PlaneVector> local;
    for (std::uint32_t a = 1; a <= P.nAtoms(); ++a) {
        const core::PlaneVector d = (core::atomPosition(P.atoms(), a) - at) * scale;
        local.push_back({-core::dot(d, room), -core::cross(room, d)});
    }
    std::vector<std::array<core::PlaneVector, 2>> bonds;  // C's, the metal's own last
    std::size_t metalFree = 0;
    for (const bool metals : {false, true}) {
        for (std::uint32_t b = 1; b <= C.nBonds(); ++b) {
            const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
            if ((a1 == metal || a2 == metal) == metals)
                bonds.push_back({core::atomPosition(C.atoms(), a1), core::atomPosition(C.atoms(), a2)});
        }
        if (!metals) metalFree = bonds.size();
    }
    // The bond to the metal is measured against the bonds that do not end at the metal.
    auto crossingsOf = [&](core::PlaneVector p, core::PlaneVector q, bool toMetal) {
        std::int32_t count = 0;
        for (std::size_t k = 0; k < (toMetal ? metalFree : bonds.size()); ++k)
            count += core::segmentsCrossAt(p, q, bonds[k][0], bonds[k][1], 0) ? 1 : 0;
        return count;
    };
    // How near the bond to the metal passes an atom of C, in bonds: one that grazes an atom reads
    // as bonded to it.
    auto passing = [&](core::PlaneVector q) {
        const core::PlaneVector along = q - centre;
        const double span = core::dot(along, along);
        double nearest = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) {
            if (a == metal) continue;
            const core::PlaneVector p = core::atomPosition(C.atoms(), a) - centre;
            const double t = span > 0 ? std::clamp(core::dot(p, along) / span, 0.0, 1.0) : 0;
            nearest = std::min(nearest, core::length(p - along * t) / bond);
        }
        return nearest;
    };
    using Score = std::tuple<std::int32_t, std::int32_t, std::int32_t, bool, double, double>;
    Score best{std::numeric_limits<std::int32_t>::max(), 0, 0, false, 0, 0};
    std::vector<core::PlaneVector> placed;
    std::int32_t meant = 0;
    for (int turn = 0; turn < kDirections; ++turn) {
        const core::PlaneVector ray = core::turn(core::PlaneVector{1, 0}, turn * 2 * std::numbers::pi / kDirections);
        for (const bool mirrored : {false, true})
            for (double reach = kNearest; reach <= kFarthest + 1e-9; reach += kStep) {
                std::vector<core::PlaneVector> points;
                for (core::PlaneVector p : local) {
                    if (mirrored) p.y = -p.y;
                    points.push_back(centre + ray * (reach * bond) +
                                     core::PlaneVector{p.x * ray.x - p.y * ray.y, p.x * ray.y + p.y * ray.x});
                }
                const std::int32_t toMetal = crossingsOf(centre, points[donor - 1], true);
                std::int32_t own = 0, crowded = 0, tight = 0;
                for (std::uint32_t b = 1; b <= P.nBonds(); ++b)
                    own +=
                        crossingsOf(points[P.bonds().GetAtomNumber(b, 1) - 1], points[P.bonds().GetAtomNumber(b, 2) - 1], false);
                for (const core::PlaneVector& p : points)
                    for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) {
                        const double d = core::length(p - core::atomPosition(C.atoms(), a)) / bond;
                        crowded += d < 0.5 ? 1 : 0;
                        tight += d < kRoomy ? 1 : 0;
                    }
                // The piece's own crossings weigh most, then those of its bond, then crowding, then
                // a bond that grazes an atom, then the bond's length, then how clear it passes.
                const double clearance = passing(points[donor - 1]);
                const Score score{own * 1000 + toMetal, crowded, tight, clearance < kGrazing, reach, -clearance};
                if (score < best) best = score, placed = std::move(points), meant = toMetal;
            }
    }
    const std::uint32_t offset = core::appendMolecule(C, P, [&, k = std::size_t{0}](core::TSingleAtom& atom) mutable {
        atom.RX = placed[k].x;
        atom.RY = placed[k].y;
        ++k;
    });
    C.appendBond(metal, offset + donor);
    C.DefineConn();
    return meant;
}

// The atoms of part on the shortest path from one end to the other (in order, ends left out), and
// for each atom of part, in C's order, the place on that path of the atom it hangs from (itself for a
// path atom).
struct FusedChain {
    explicit FusedChain(std::pmr::memory_resource* memory) : path(memory), anchor(memory) {}
    std::pmr::vector<std::uint32_t> path;
    std::pmr::vector<std::pair<std::uint32_t, std::size_t>> anchor;  // atom, place
};

// memory: where the lists are kept.
FusedChain chainBetween(const TSimpleMolecule& C, std::span<const std::uint32_t> part, std::uint32_t from, std::uint32_t to,
                        std::pmr::memory_resource* memory) {
    constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
    constexpr std::size_t kNoPlace = std::numeric_limits<std::size_t>::max();
    std::pmr::vector<bool> inPart(C.nAtoms() + 1, false, memory);
    for (const std::uint32_t a : part) inPart[a] = true;
    std::pmr::vector<std::uint32_t> parent(C.nAtoms() + 1, kUnreached, memory);
    parent[from] = 0;
    std::pmr::vector<std::uint32_t> queue({from}, memory);
    for (std::size_t k = 0; k < queue.size(); ++k)
        for (int j = 1; j <= C.atoms().GetNB(queue[k]); ++j) {
            const std::uint32_t next = C.atoms().GetAC(queue[k], j);
            if (parent[next] != kUnreached || (next != to && !inPart[next]) || (queue[k] == from && next == to)) continue;
            parent[next] = queue[k];
            if (next != to) queue.push_back(next);
        }
    FusedChain out(memory);
    if (parent[to] == kUnreached) return out;
    for (std::uint32_t a = parent[to]; a != from; a = parent[a]) out.path.insert(out.path.begin(), a);
    std::pmr::vector<std::size_t> place(C.nAtoms() + 1, kNoPlace, memory);
    std::pmr::vector<std::uint32_t> reach(out.path, memory);
    for (std::size_t k = 0; k < out.path.size(); ++k) place[out.path[k]] = k;
    for (std::size_t k = 0; k < reach.size(); ++k)
        for (int j = 1; j <= C.atoms().GetNB(reach[k]); ++j) {
            const std::uint32_t next = C.atoms().GetAC(reach[k], j);
            if (!inPart[next] || place[next] != kNoPlace) continue;
            place[next] = place[reach[k]];
            reach.push_back(next);
        }
    if (reach.size() != part.size()) return FusedChain(memory);
    // Only a chain with plain branches: every bond off the path stays within one path atom's branch.
    for (const std::uint32_t a : part)
        for (int j = 1; j <= C.atoms().GetNB(a); ++j) {
            const std::uint32_t b = C.atoms().GetAC(a, j);
            const bool onPath = out.path[place[a]] == a && (place[b] == kNoPlace || out.path[place[b]] == b);
            if (!onPath && (place[b] == kNoPlace || place[a] != place[b])) return FusedChain(memory);
        }
    for (std::uint32_t a = 1; a <= C.nAtoms(); ++a)
        if (place[a] != kNoPlace) out.anchor.push_back({a, place[a]});
    return out;
}

// The chain's atoms on the arc from p to q on which all its bonds are of length bond, bulging to the
// side of the chain's atoms as drawn; empty when the chain cannot span the distance.
std::vector<core::PlaneVector> evenArc(const TSimpleMolecule& C, std::span<const std::uint32_t> chain, core::PlaneVector p,
                                       core::PlaneVector q, double bond) {
    core::PlaneVector side{0, 0};
    for (const std::uint32_t a : chain) side = side + core::atomPosition(C.atoms(), a);
    return EvenArc(p, q, static_cast<int>(chain.size()) + 1, bond,
                   side * (1.0 / static_cast<double>(chain.size())) - (p + q) * 0.5);
}

// A drawing whose bonds stay while some of its atoms are tried at other places, and its counts: C's
// bonds are read once and its places held apart, each move written to both. The faults the moved
// atoms take part in (faultsOfMoved) change as the drawing's whole counts do.
class HeldDrawing {
public:
    // memory: where the lists are kept.
    HeldDrawing(TSimpleMolecule& C, std::pmr::memory_resource* memory) : C_(C), counter_(C, memory), at_(C.nAtoms() + 1, memory) {
        for (std::uint32_t a = 1; a <= C.nAtoms(); ++a) at_[a] = core::atomPosition(C.atoms(), a);
    }
    core::PlaneVector at(std::uint32_t a) const { return at_[a]; }
    void place(std::uint32_t a, core::PlaneVector p) {
        at_[a] = p;
        core::placeAtom(C_.atoms(), a, p);
    }
    std::int32_t crossingsOfMoved(const std::vector<bool>& moved, double closeness) const {
        return counter_.faultsOfMoved(at_, moved, closeness);
    }
    // CountCrossings of the drawing, ended once it reaches limit.
    std::int32_t crossingsUpTo(double closeness, std::int32_t limit) { return counter_.upTo(at_, closeness, limit); }
    std::int32_t nearPairsOfMoved(const std::vector<bool>& moved, double reach) const {
        return core::countNearPairsOfMoved(at_, moved, reach);
    }

private:
    TSimpleMolecule& C_;
    core::CrossingCounter counter_;
    std::pmr::vector<core::PlaneVector> at_;
};

// Each part of C outside the fixed atoms that is fused onto them at two atoms (chlorophyll's ring E,
// between a pyrrole and a meso carbon of the macrocycle) is mirrored across the line of those two
// atoms where that leaves fewer crossings and crowded pairs: the rule layout put it inside the
// macrocycle once a metal sat in the middle. A chain whose bonds the rule layout left uneven is then
// put on the arc that makes them even, where that crowds and crosses no more.
// memory: where the lists are kept.
void mirrorFusedPartsClear(TSimpleMolecule& C, const std::vector<bool>& fixed, std::pmr::memory_resource* memory) {
    const std::uint32_t n = C.nAtoms();
    const double bond = meanBondAmong(C, fixed);
    if (!(bond > 0)) return;
    // The bonds stay: they are read once, and the places held apart.
    std::optional<HeldDrawing> held;  // held once a part is fused at two atoms
    std::pmr::vector<bool> seen(n + 1, false, memory);
    std::pmr::vector<std::uint32_t> part(memory), ends(memory);
    // The drawing's crossings once counted, kept as each part leaves them: a part left as it was, or
    // moved where a count no further than its limit came out below it, changes nothing to count again.
    std::optional<std::int32_t> counted;
    for (std::uint32_t start = 1; start <= n; ++start) {
        if (fixed[start] || seen[start]) continue;
        part.assign(1, start);
        ends.clear();
        seen[start] = true;
        for (std::size_t k = 0; k < part.size(); ++k)
            for (int j = 1; j <= C.atoms().GetNB(part[k]); ++j) {
                const std::uint32_t next = C.atoms().GetAC(part[k], j);
                if (fixed[next]) {
                    if (std::find(ends.begin(), ends.end(), next) == ends.end()) ends.push_back(next);
                } else if (!seen[next]) {
                    seen[next] = true;
                    part.push_back(next);
                }
            }
        if (ends.size() != 2) continue;
        const core::PlaneVector from = core::atomPosition(C.atoms(), ends[0]);
        const core::PlaneVector along = core::atomPosition(C.atoms(), ends[1]) - from;
        if (!(core::length(along) > 0)) continue;
        const core::PlaneVector axis = core::unit(along);
        if (!held) held.emplace(C, memory);
        std::int32_t now = counted ? *counted : held->crossingsUpTo(bond / 4, std::numeric_limits<std::int32_t>::max());
        // Mirrored, a part of a drawing without crossings can only keep it so: it stays.
        if (now > 0) {
            const std::int32_t before = now;
            std::pmr::vector<core::PlaneVector> kept(memory);
            for (const std::uint32_t a : part) {
                const core::PlaneVector p = held->at(a), d = p - from;
                kept.push_back(p);
                held->place(a, from + axis * (2 * core::dot(d, axis)) - d);
            }
            // Counted no further than the count it has to beat.
            now = held->crossingsUpTo(bond / 4, before);
            if (now >= before) {
                for (std::size_t k = 0; k < part.size(); ++k) held->place(part[k], kept[k]);
                now = before;
            }
        }
        counted = now;
        const FusedChain chain = chainBetween(C, part, ends[0], ends[1], memory);
        if (chain.path.empty()) continue;
        auto at = [&](std::size_t k) {  // 0 and path size + 1 are the ends
            return core::atomPosition(C.atoms(), k == 0 ? ends[0] : k > chain.path.size() ? ends[1] : chain.path[k - 1]);
        };
        bool uneven = false;
        for (std::size_t k = 0; k <= chain.path.size(); ++k) {
            const double l = core::length(at(k + 1) - at(k));
            uneven = uneven || l < 0.95 * bond || l > 1.05 * bond;
        }
        if (!uneven) continue;
        const std::vector<core::PlaneVector> arc = evenArc(C, chain.path, at(0), at(chain.path.size() + 1), bond);
        if (arc.empty()) continue;
        // Each atom hanging from the path moves with its path atom, turned as the path turns there.
        std::pmr::vector<std::pair<core::PlaneVector, double>> moves(memory);  // new place of the path atom, turn
        for (std::size_t k = 1; k <= chain.path.size(); ++k) {
            const core::PlaneVector chord = at(k + 1) - at(k - 1);
            const core::PlaneVector next = k == chain.path.size() ? at(k + 1) : arc[k], previous = k == 1 ? at(0) : arc[k - 2];
            const core::PlaneVector newChord = next - previous;
            moves.push_back({arc[k - 1], std::atan2(newChord.y, newChord.x) - std::atan2(chord.y, chord.x)});
        }
        std::pmr::vector<std::pair<std::uint32_t, core::PlaneVector>> drawn(memory);
        for (const auto& [a, place] : chain.anchor) drawn.push_back({a, core::atomPosition(C.atoms(), a)});
        std::pmr::vector<core::PlaneVector> pivots(memory);
        for (std::size_t k = 1; k <= chain.path.size(); ++k) pivots.push_back(at(k));
        for (const auto& [a, place] : chain.anchor) {
            const core::PlaneVector d = core::atomPosition(C.atoms(), a) - pivots[place];
            held->place(a, moves[place].first + core::turn(d, -moves[place].second));
        }
        if (const std::int32_t arced = held->crossingsUpTo(bond / 4, now + 1); arced <= now) {
            counted = arced;
            continue;
        }
        for (const auto& [a, p] : drawn) held->place(a, p);
    }
}

// The ways template T maps onto itself (at most limit of them), each handed to visit as the template
// atom every atom goes to (entry 0 unused); atoms keep their kind and whether they are exactly
// coordinated. A one-to-one map that carries every bond onto a bond carries the template onto itself,
// so only bonds are checked, and the search gives up after a budget of candidates, so that a large
// template costs little. memory: where its lists are kept.
template <typename Visit>
void forEachTemplateSymmetry(const TEditedMolecule& T, std::size_t limit, std::pmr::memory_resource* memory, const Visit& visit) {
    const std::uint32_t n = T.nAtoms();
    if (n == 0) return;
    std::pmr::vector<std::uint32_t> order({1}, memory);  // breadth first: each atom after the first has a neighbour before it
    std::pmr::vector<bool> seen(n + 1, false, memory);
    seen[1] = true;
    for (std::size_t head = 0; head < order.size(); ++head)
        for (int k = 1; k <= T.atoms().GetNB(order[head]); ++k)
            if (const std::uint32_t b = T.atoms().GetAC(order[head], k); !seen[b]) seen[b] = true, order.push_back(b);
    if (order.size() != n) return;
    auto alike = [&](std::uint32_t a, std::uint32_t c) {
        return T.atoms().GetNB(a) == T.atoms().GetNB(c) && T.atoms().GetPeriodicPosition(a) == T.atoms().GetPeriodicPosition(c) &&
               T.atoms().GetSpecial(a) == T.atoms().GetSpecial(c);
    };
    // The search asks whether two atoms are bonded far more often than there are bonds: a table of
    // the bonded pairs answers at once.
    const std::size_t side = n + 1;
    std::pmr::vector<std::uint8_t> bonded(side * side, 0, memory);
    for (std::uint32_t b = 1; b <= T.nBonds(); ++b) {
        const std::uint32_t a1 = T.bonds().GetAtomNumber(b, 1), a2 = T.bonds().GetAtomNumber(b, 2);
        if (a1 >= 1 && a1 <= n && a2 >= 1 && a2 <= n) bonded[a1 * side + a2] = bonded[a2 * side + a1] = 1;
    }
    std::pmr::vector<std::uint32_t> image(n + 1, 0, memory);
    std::pmr::vector<bool> used(n + 1, false, memory);
    std::size_t found = 0;
    int budget = 200'000;
    auto extend = [&](auto&& self, std::size_t k) -> void {
        if (k == order.size()) {
            ++found;
            visit(image);
            return;
        }
        const std::uint32_t a = order[k];
        for (std::uint32_t c = 1; c <= n && found < limit && --budget >= 0; ++c) {
            if (used[c] || !alike(a, c)) continue;
            bool fits = true;
            for (int j = 1; j <= T.atoms().GetNB(a) && fits; ++j)
                if (const std::uint32_t b = T.atoms().GetAC(a, j); image[b] != 0) fits = bonded[c * side + image[b]] != 0;
            if (!fits) continue;
            image[a] = c, used[c] = true;
            self(self, k + 1);
            image[a] = 0, used[c] = false;
        }
    };
    extend(extend, 0);
}

// Whether p lies strictly inside a counterclockwise convex hull.
bool strictlyInside(const std::vector<core::PlaneVector>& hull, core::PlaneVector p) {
    if (hull.size() < 3) return false;
    for (std::size_t k = 0; k < hull.size(); ++k)
        if (core::cross(hull[(k + 1) % hull.size()] - hull[k], p - hull[k]) <= 0) return false;
    return true;
}

// What hangs on each matched atom of F (entry q for template atom q): how far its farthest atom
// reaches, in bonds, and how many bonds leave the atom to it.
struct Hung {
    std::int32_t reach = 0, bonds = 0;
};
// memory: where the lists are kept.
std::pmr::vector<Hung> hungOn(const TEditedMolecule& T, const TSimpleMolecule& F, const std::vector<std::uint32_t>& image,
                              std::pmr::memory_resource* memory) {
    std::pmr::vector<bool> matched(F.nAtoms() + 1, false, memory);
    for (std::uint32_t q = 1; q < image.size(); ++q) matched[image[q]] = true;
    std::pmr::vector<Hung> out(image.size(), memory);
    std::pmr::vector<std::int32_t> depth(F.nAtoms() + 1, -1, memory);
    std::pmr::vector<std::uint32_t> queue(memory);
    for (std::uint32_t q = 1; q < image.size(); ++q) {
        out[q].bonds = F.atoms().GetNB(image[q]) - T.atoms().GetNB(q);
        if (out[q].bonds <= 0) continue;
        // Only the atoms the last walk reached have a depth to forget.
        for (const std::uint32_t a : queue) depth[a] = -1;
        queue.assign(1, image[q]);
        depth[image[q]] = 0;
        for (std::size_t head = 0; head < queue.size(); ++head)
            for (int k = 1; k <= F.atoms().GetNB(queue[head]); ++k) {
                const std::uint32_t next = F.atoms().GetAC(queue[head], k);
                if (matched[next] || depth[next] >= 0) continue;
                depth[next] = depth[queue[head]] + 1;
                out[q].reach = std::max(out[q].reach, depth[next]);
                queue.push_back(next);
            }
    }
    return out;
}

// Of the ways the match image of template T in F can be turned by the template's own symmetry, the one
// that puts what hangs on F's atoms least into the drawing: the atoms it encloses take the
// substituents reaching least far, then the fewest; the match as found where no turn does better. The
// search stops at the first match, which for a symmetric template may put a bridge's gem-dimethyl
// inside a bicycle's six-ring and its other bridge's methyl outside, where the other way round leaves
// both room; and a phenyl or an ethyl, which no six-ring holds, goes outside while a gem-dimethyl goes
// in. Returns image itself, or turned, which receives the match turned. measures: T's own, which
// receive T's symmetries when first weighed; memory: where the lists are kept.
const std::vector<std::uint32_t>& roomiestImage(const TEditedMolecule& T, TemplateMeasures& measures, const TSimpleMolecule& F,
                                                const std::vector<std::uint32_t>& image, std::vector<std::uint32_t>& turned,
                                                std::pmr::memory_resource* memory) {
    const std::uint32_t n = T.nAtoms();
    const std::pmr::vector<Hung> hung = hungOn(T, F, image, memory);
    // Nothing hung on the match: no turn can put less into the drawing.
    if (std::none_of(hung.begin(), hung.end(), [](const Hung& h) { return h.bonds > 0; })) return image;
    if (!(measures.meanBond > 0)) return image;
    std::pair<std::int32_t, std::int32_t> best{0, 0};
    for (const std::uint32_t q : measures.enclosing)
        if (const Hung& h = hung[q]; h.bonds > 0) best.first += h.reach, best.second += h.bonds;
    if (best.first == 0) return image;
    // Only the images of the enclosing atoms, the same for every turn, are weighed. symmetry[q]: the
    // atom of the match as found whose image template atom q takes.
    constexpr std::size_t kMostSymmetries = 128;
    if (!measures.symmetries) {
        std::vector<std::uint32_t>& found = measures.symmetries.emplace();
        forEachTemplateSymmetry(T, kMostSymmetries, memory, [&](const std::pmr::vector<std::uint32_t>& symmetry) {
            found.insert(found.end(), symmetry.begin(), symmetry.end());
        });
    }
    const std::vector<std::uint32_t>& symmetries = *measures.symmetries;
    const std::size_t side = std::size_t{n} + 1;
    const std::uint32_t* chosen = nullptr;
    for (std::size_t row = 0; row + side <= symmetries.size(); row += side) {
        const std::uint32_t* symmetry = symmetries.data() + row;
        std::pair<std::int32_t, std::int32_t> sum{0, 0};
        for (const std::uint32_t q : measures.enclosing)
            if (const Hung& h = hung[symmetry[q]]; h.bonds > 0) sum.first += h.reach, sum.second += h.bonds;
        if (sum < best) best = sum, chosen = symmetry;
    }
    if (chosen == nullptr) return image;
    turned.assign(n + 1, 0);
    for (std::uint32_t q = 1; q <= n; ++q) turned[q] = image[chosen[q]];
    return turned;
}

// A piece cut off a molecule to be drawn on its own and joined again: its atoms there, in its order.
// The bond that was cut goes back with its own order and E/Z, not as the plain single bond the
// joining makes (an exocyclic C=C would lose its configuration).
struct Piece {
    std::span<const std::uint32_t> atoms;                   // held by the Cut the piece belongs to
    std::uint16_t keptEnumerator = 0, outerEnumerator = 0;  // the cut bond's atom kept, in the piece
    std::uint8_t bondType = kSingleBond, bondStereo = 0;
};

// The pieces cut off a molecule at once, and the atoms of all of them, one piece after another, which
// the pieces' lists of atoms are parts of: a Cut moves but is not copied. Its lists lie in the
// layout's block (memory); it is never assigned, for a list moved into one of another block would be
// copied, and the pieces would name the atoms it left.
struct Cut {
    explicit Cut(std::pmr::memory_resource* memory) : pieces(memory), atoms(memory) {}
    Cut(const Cut&) = delete;
    Cut& operator=(const Cut&) = delete;
    Cut(Cut&&) = default;
    Cut& operator=(Cut&&) = delete;
    std::pmr::vector<Piece> pieces;
    std::pmr::vector<std::uint32_t> atoms;
};

// The piece cut off from as a molecule of its own, into P, which one piece after another takes: its
// connections built again, its rings those from had, whose values the bonds carry. A piece of one
// atom after another such piece only puts its atom's record in place of the other's: P, emptied for
// the first and not laid out since, holds nothing else, and is not emptied and grown again.
// atoms: a list lent to hold the piece's atoms.
void pieceMolecule(const TSimpleMolecule& from, const Piece& piece, TEditedMolecule& P, std::vector<std::uint32_t>& atoms) {
    if (piece.atoms.size() == 1 && P.nAtoms() == 1 && P.nBonds() == 0) {
        P.atoms().PutData(1, from.atoms().GetData(piece.atoms[0]));
    } else {
        atoms.assign(piece.atoms.begin(), piece.atoms.end());
        subMolecule(from, atoms, P);
    }
    P.DefineConn();
}

using KeptAndOuter = std::pair<std::uint32_t, std::uint32_t>;

// Cuts every chain bond of S that ends(b) names as (atom kept, atom of the piece), all at once: each
// piece is what lies beyond its bond, with no other bond to cut (a chain bond leaves the core's side
// only once), so a piece holds its atoms and bonds in S's order, as though cut one by one from the
// last bond back. kept: the atoms of S that no piece took, in S's order. memory: where the lists are kept.
template <typename Ends> Cut cutWhereFound(const TSimpleMolecule& S, const Ends& ends, std::pmr::vector<std::uint32_t>& kept,
                                           std::pmr::memory_resource* memory) {
    std::pmr::vector<std::uint32_t> piece(S.nAtoms() + 1, 0, memory);  // the piece an atom goes to, from 1
    // One walk's list for every piece; the pieces, and each one's size, so that every list is sized once.
    std::pmr::vector<std::uint32_t> queue(memory), sizes(memory);
    Cut cut(memory);
    for (std::uint32_t b = S.nBonds(); b >= 1; --b) {
        if (inRing(S.bonds().GetCyclic(b))) continue;
        const std::optional<KeptAndOuter> pair = ends(b);
        if (!pair) continue;
        const auto [inner, outer] = *pair;
        const auto number = static_cast<std::uint32_t>(cut.pieces.size() + 1);
        queue.assign(1, outer);
        piece[outer] = number;
        for (std::size_t head = 0; head < queue.size(); ++head)
            for (int k = 1; k <= S.atoms().GetNB(queue[head]); ++k) {
                const std::uint32_t next = S.atoms().GetAC(queue[head], k);
                if (piece[next] != 0 || (queue[head] == outer && next == inner)) continue;
                piece[next] = number;
                queue.push_back(next);
            }
        cut.pieces.push_back({{},
                              S.atoms().GetData(inner).AEnumerator,
                              S.atoms().GetData(outer).AEnumerator,
                              S.bonds().GetBondType(b),
                              S.bonds().GetStereo(b)});
        sizes.push_back(static_cast<std::uint32_t>(queue.size()));
    }
    // Each piece's atoms follow those of the pieces before it; sizes becomes where the next one goes.
    std::uint32_t taken = 0;
    for (std::uint32_t& size : sizes) taken += std::exchange(size, taken);
    cut.atoms.resize(taken);
    kept.clear();
    kept.reserve(S.nAtoms() - taken);
    for (std::uint32_t a = 1; a <= S.nAtoms(); ++a) {
        if (piece[a] == 0) kept.push_back(a);
        else cut.atoms[sizes[piece[a] - 1]++] = a;
    }
    for (std::size_t k = 0, start = 0; k < cut.pieces.size(); start = sizes[k++])
        cut.pieces[k].atoms = std::span<const std::uint32_t>(cut.atoms).subspan(start, sizes[k] - start);
    return cut;
}

// F's drawing without its chains as C, the atoms the template matched first (atoms 1 to coreCount),
// placed where the template has them; and each chain from them, cut off. F's connections are
// current: the cut walks them, and only C, the smaller, has its own built. order: a list lent for C's
// atoms, left sized for a piece of every atom of F.
struct CoreAndChains {
    std::uint32_t coreCount = 0;
    Cut chains;
};
CoreAndChains coreFirst(TEditedMolecule& F, const TEditedMolecule& T, const std::vector<std::uint32_t>& image, TEditedMolecule& C,
                        std::vector<std::uint32_t>& order, std::pmr::memory_resource* memory) {
    const std::uint32_t n = F.nAtoms();
    std::pmr::vector<bool> core(n + 1, false, memory);
    for (std::uint32_t q = 1; q < image.size(); ++q) {
        F.atoms().SetXCoor(image[q], T.atoms().GetXCoor(q));
        F.atoms().SetYCoor(image[q], T.atoms().GetYCoor(q));
        core[image[q]] = true;
    }
    std::pmr::vector<std::uint32_t> kept(memory);
    CoreAndChains out{0, cutWhereFound(
                             F,
                             [&](std::uint32_t b) -> std::optional<KeptAndOuter> {
                                 const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1), a2 = F.bonds().GetAtomNumber(b, 2);
                                 if (core[a1] == core[a2]) return std::nullopt;
                                 return core[a1] ? KeptAndOuter{a1, a2} : KeptAndOuter{a2, a1};
                             },
                             kept, memory)};
    order.clear();
    order.reserve(n);
    for (const std::uint32_t a : kept)
        if (core[a]) order.push_back(a);
    out.coreCount = static_cast<std::uint32_t>(order.size());
    for (const std::uint32_t a : kept)
        if (!core[a]) order.push_back(a);
    subMolecule(F, order, C);
    // The bonds keep F's ring values, which hold for C as well: a ring lies within the atoms that no
    // chain bond separates, and every cut takes off all that lies beyond a chain bond.
    C.DefineConn();
    return out;
}

// A ligand of more than one atom on a metal in the middle of the core (a pyridine on a zinc
// porphyrin), drawn afterwards, outside the ring: cut off C, whose connections are built again. from
// receives C as it was, which the ligands' atoms name, where any is cut.
Cut cutLigandsOfMiddleMetals(TEditedMolecule& C, std::uint32_t coreCount, std::unique_ptr<TSimpleMolecule>& from,
                             std::pmr::memory_resource* memory) {
    std::pmr::vector<std::uint32_t> kept(memory);
    Cut cut = cutWhereFound(
        C,
        [&](std::uint32_t b) -> std::optional<KeptAndOuter> {
            const std::uint32_t a1 = C.bonds().GetAtomNumber(b, 1), a2 = C.bonds().GetAtomNumber(b, 2);
            if (a1 <= coreCount || a2 <= coreCount) return std::nullopt;
            const bool firstIsMetal = core::TAtomArray::IsMetall(C.atoms().GetPeriodicPosition(a1));
            const std::uint32_t metal = firstIsMetal ? a1 : a2, donor = firstIsMetal ? a2 : a1;
            if (C.atoms().GetNB(donor) < 2 || !clearMiddleOfCoreNeighbours(C, metal, coreCount)) return std::nullopt;
            return KeptAndOuter{metal, donor};
        },
        kept, memory);
    if (cut.pieces.empty()) return cut;
    from = std::make_unique<TSimpleMolecule>();
    from->MoleculeCopy(&C);
    TSimpleMolecule rest;
    subMolecule(C, std::vector<std::uint32_t>(kept.begin(), kept.end()), rest);
    C.MoleculeCopy(&rest);
    C.DefineConn();
    return cut;
}

// A metal bonded to core atoms alone sits in the middle of them where that is clear (a porphyrin's
// metal between its four nitrogens), as every chemist draws it. Atoms held to the core by ring bonds
// only are drawn around it; the core stays.
// memory: where the lists are kept.
void placeRoundCore(TEditedMolecule& C, std::uint32_t coreCount, core::RuleLayoutWork& rules, std::pmr::memory_resource* memory) {
    std::vector<bool> fixed(C.nAtoms() + 1, true);  // the core and the metals placed in its middle
    bool free = false;
    for (std::uint32_t a = coreCount + 1; a <= C.nAtoms(); ++a) {
        if (const std::optional<core::PlaneVector> middle = clearMiddleOfCoreNeighbours(C, a, coreCount))
            core::placeAtom(C.atoms(), a, *middle);
        else fixed[a] = false, free = true;
    }
    if (!free) return;
    // The lists are counted first, so that each is sized once.
    auto freeBond = [&](std::uint32_t b) {
        return !fixed[C.bonds().GetAtomNumber(b, 1)] || !fixed[C.bonds().GetAtomNumber(b, 2)];
    };
    std::uint16_t atomCount = 0, bondCount = 0;
    for (std::uint32_t a = coreCount + 1; a <= C.nAtoms(); ++a) atomCount += fixed[a] ? 0 : 1;
    for (std::uint32_t b = 1; b <= C.nBonds(); ++b) bondCount += freeBond(b) ? 1 : 0;
    TListar atoms(atomCount), bonds(bondCount);
    for (std::uint32_t a = coreCount + 1, k = 0; a <= C.nAtoms(); ++a)
        if (!fixed[a]) atoms.PutData(++k, static_cast<std::uint16_t>(a));
    for (std::uint32_t b = 1, k = 0; b <= C.nBonds(); ++b)
        if (freeBond(b)) bonds.PutData(++k, static_cast<std::uint16_t>(b));
    // C's connections and rings are current.
    C.Redraw(rules, atoms, bonds, atomCount, bondCount, core::kRedrawAmongFixed, 0, 0, false, true);
    mirrorFusedPartsClear(C, fixed, memory);
}

// The cut bond between C's atom and the piece's, once the piece is joined, takes its own order and
// E/Z again (a wedge is the joining's to draw).
void restoreCutBond(TEditedMolecule& C, const Piece& piece, std::int32_t link) {
    if (link <= 0 || isWedge(piece.bondType)) return;
    C.bonds().SetBondType(static_cast<std::uint32_t>(link), piece.bondType);
    C.bonds().SetStereo(static_cast<std::uint32_t>(link), piece.bondStereo);
}

// Every atom of C from first on moved away from or towards atom, its distance times factor.
void scaleAbout(TSimpleMolecule& C, std::uint32_t first, std::uint32_t atom, double factor) {
    const core::PlaneVector centre = core::atomPosition(C.atoms(), atom);
    for (std::uint32_t a = first; a <= C.nAtoms(); ++a)
        core::placeAtom(C.atoms(), a, centre + (core::atomPosition(C.atoms(), a) - centre) * factor);
}

// Lays a chain piece cut off from out on its own, in P, and joins it to C where it keeps clear.
// coreBond: the mean bond of the core; work: lists lent to weigh the piece in.
void attachChain(TEditedMolecule& C, const TSimpleMolecule& from, const Piece& piece, TEditedMolecule& P, TemplateRoute route,
                 core::RuleLayoutWork& rules, double coreBond, PieceWork& work) {
    pieceMolecule(from, piece, P, work.pieceAtoms);
    // A piece of one atom (a methyl, a halogen, a carbonyl oxygen) has nothing to lay out: where it
    // goes depends on the core alone.
    if (P.nAtoms() > 1)
        layoutFragment(P, 0, static_cast<std::int32_t>(atomWithEnumerator(P, piece.outerEnumerator)), route, rules);
    const std::uint32_t coreAtom = atomWithEnumerator(C, piece.keptEnumerator);
    const std::uint32_t pieceAtom = atomWithEnumerator(P, piece.outerEnumerator);
    const std::uint32_t before = C.nAtoms(), bondsBefore = C.nBonds();
    const double joinedAt = shortestBondAt(C, coreAtom), length = pieceBondLength(C, coreAtom, joinedAt, coreBond);
    if (!C.addAsTemplateApart(P, static_cast<std::int32_t>(coreAtom), static_cast<std::int32_t>(pieceAtom), work.joining)) {
        // The piece would land on atoms of the core and merge into them: it goes instead where it
        // keeps farthest from everything drawn so far.
        attachClear(C, coreAtom, P, pieceAtom, length);
    } else {
        // Joined at the shortest bond at the atom, the piece takes its own length.
        if (length != joinedAt) scaleAbout(C, before + 1, coreAtom, length / joinedAt);
        turnPieceClear(C, coreAtom, P, pieceAtom, before, bondsBefore, length, work);
    }
    assert(C.nAtoms() == before + P.nAtoms());
    // The piece's bonds follow C's, in the piece's order; those the joining made afresh take the
    // piece's ring values again.
    for (std::uint32_t b = 1; b <= P.nBonds() && bondsBefore + b <= C.nBonds(); ++b)
        C.bonds().SetCyclic(bondsBefore + b, P.bonds().GetCyclic(b));
    if (P.nAtoms() == 1) {
        // The walk of a piece of one atom is that atom.
        core::TSingleAtom atom = C.atoms().GetData(before + 1);
        atom.AEnumerator = P.atoms().GetData(1).AEnumerator;
        C.atoms().PutData(before + 1, atom);
    } else if (C.atoms().GetData(before + 1).AEnumerator == 0) {
        // The piece's atoms were appended in the order of its walk from pieceAtom, which the joining
        // has left.
        const std::pmr::vector<std::uint16_t>& walk = work.joining.walk;
        for (std::size_t k = 0; k < walk.size(); ++k) {
            core::TSingleAtom atom = C.atoms().GetData(before + 1 + static_cast<std::uint32_t>(k));
            atom.AEnumerator = P.atoms().GetData(walk[k]).AEnumerator;
            C.atoms().PutData(before + 1 + static_cast<std::uint32_t>(k), atom);
        }
    }
    std::uint32_t outer = 0;
    for (std::uint32_t a = before + 1; a <= C.nAtoms() && outer == 0; ++a)
        if (C.atoms().GetData(a).AEnumerator == piece.outerEnumerator) outer = a;
    // The joining bond comes last, where it was made: only the piece's atoms are newer than the core atom's bonds.
    const std::uint32_t last = C.nBonds();
    const std::uint32_t end1 = last > bondsBefore ? C.bonds().GetAtomNumber(last, 1) : 0;
    const std::uint32_t end2 = last > bondsBefore ? C.bonds().GetAtomNumber(last, 2) : 0;
    const bool joinsLast = outer != 0 && ((end1 == coreAtom && end2 == outer) || (end1 == outer && end2 == coreAtom));
    restoreCutBond(C, piece,
                   outer == 0  ? -1
                   : joinsLast ? static_cast<std::int32_t>(last)
                               : C.bondNumber(static_cast<std::int32_t>(coreAtom), static_cast<std::int32_t>(outer)));
}

// Two pieces hung on a core atom between two core neighbours (a gem-dimethyl on a bridge) are
// spread evenly through the angle the atom's ring bonds leave free, each turned rigidly about the atom
// and keeping its bond: joined one after the other, each towards the room the last one left, the
// second came to lie beside the first, and on a bicycle's inner bridge the pair reached across its
// ring. The spread is kept where it crosses and crowds no more than the pieces did. coreBond: the
// core's mean bond.
// memory: where the lists are kept.
void spreadPairs(TEditedMolecule& C, std::uint32_t coreCount, double coreBond, std::pmr::memory_resource* memory) {
    if (!(coreBond > 0)) return;
    std::optional<HeldDrawing> held;  // held once a pair is tried
    std::vector<bool> moved;          // as the crossing counter takes it
    std::pmr::vector<std::pair<std::uint16_t, core::PlaneVector>> kept(memory);
    for (std::uint32_t a = 1; a <= coreCount; ++a) {
        // The first two core neighbours and the first two others, and how many of each there are.
        std::array<std::uint32_t, 2> ring{}, hung{};
        std::size_t rings = 0, hangs = 0;
        for (int k = 1; k <= C.atoms().GetNB(a); ++k) {
            const std::uint32_t b = C.atoms().GetAC(a, k);
            std::size_t& count = b <= coreCount ? rings : hangs;
            if (count < 2) (b <= coreCount ? ring : hung)[count] = b;
            ++count;
        }
        if (rings != 2 || hangs != 2) continue;
        const core::PlaneVector centre = core::atomPosition(C.atoms(), a);
        const core::PlaneVector u = core::unit(core::atomPosition(C.atoms(), ring[0]) - centre),
                                v = core::unit(core::atomPosition(C.atoms(), ring[1]) - centre);
        if (!(core::length(u + v) > 1e-6)) continue;
        const core::PlaneVector out = core::unit(u + v) * -1.0;
        auto angleFromOut = [&](core::PlaneVector p) {
            return std::atan2(core::cross(out, p - centre), core::dot(out, p - centre));
        };
        const double half = (2 * std::numbers::pi - std::acos(std::clamp(core::dot(u, v), -1.0, 1.0))) / 6;
        std::array<std::vector<std::uint16_t>, 2> pieces;
        bool plain = true;
        for (std::size_t k = 0; k < 2; ++k) {
            TSimpleMolecule::Fragment side = C.fragmentOf(hung[k], a);
            plain = plain && !side.reachesExcluded;
            pieces[k] = std::move(side.atoms);
        }
        if (!plain) continue;
        // The piece lying on the side of smaller angles keeps that side.
        const std::size_t first =
            angleFromOut(core::atomPosition(C.atoms(), hung[0])) <= angleFromOut(core::atomPosition(C.atoms(), hung[1])) ? 0 : 1;
        if (!held) held.emplace(C, memory);
        // Only the pieces move: the faults they take part in decide.
        moved.assign(C.nAtoms() + 1, false);
        for (const std::vector<std::uint16_t>& piece : pieces)
            for (const std::uint16_t b : piece) moved[b] = true;
        auto faults = [&] {
            return std::pair{held->crossingsOfMoved(moved, coreBond / 6), held->nearPairsOfMoved(moved, coreBond / 2)};
        };
        const auto before = faults();
        kept.clear();
        for (std::size_t k = 0; k < 2; ++k) {
            const double wanted = k == first ? -half : half;
            const double by = wanted - angleFromOut(core::atomPosition(C.atoms(), hung[k]));
            for (const std::uint16_t b : pieces[k]) {
                kept.push_back({b, held->at(b)});
                // turn measures its angle the other way round from atan2.
                held->place(b, centre + core::turn(held->at(b) - centre, -by));
            }
        }
        // Put back last first: an atom of both pieces takes the place it had before either turn.
        if (faults() > before)
            for (auto k = kept.rbegin(); k != kept.rend(); ++k) held->place(k->first, k->second);
    }
}

// Lays a ligand of a metal in the middle of the core, cut off from, out on its own, in P, and joins
// it outside the ring; returns the crossings its bond to the metal has on purpose.
std::int32_t attachAxialLigand(TEditedMolecule& C, const TSimpleMolecule& from, const Piece& axial, TEditedMolecule& P,
                               std::uint32_t coreCount, TemplateRoute route, core::RuleLayoutWork& rules) {
    std::vector<std::uint32_t> atoms;
    pieceMolecule(from, axial, P, atoms);
    layoutFragment(P, 0, static_cast<std::int32_t>(atomWithEnumerator(P, axial.outerEnumerator)), route, rules);
    const std::uint32_t metal = atomWithEnumerator(C, axial.keptEnumerator);
    [[maybe_unused]] const std::uint32_t before = C.nAtoms();
    const std::int32_t meant =
        attachOutsideRing(C, metal, P, atomWithEnumerator(P, axial.outerEnumerator), meanBondAmongFirst(C, coreCount));
    const std::int32_t link =
        C.bondNumber(static_cast<std::int32_t>(metal), static_cast<std::int32_t>(atomWithEnumerator(C, axial.outerEnumerator)));
    assert(C.nAtoms() == before + P.nAtoms() && link > 0);
    restoreCutBond(C, axial, link);
    return meant;
}

}  // namespace

TemplateMeasures measureTemplate(const TEditedMolecule& T) {
    TemplateMeasures out;
    const std::uint32_t n = T.nAtoms();
    out.meanBond = T.nBonds() > 0 ? T.AverageBondLength() : 0;
    // A template without a mean bond turns no match: its hull is never read.
    if (!(out.meanBond > 0)) return out;
    const double bond = out.meanBond;
    std::vector<core::PlaneVector> points;
    points.reserve(n);
    for (std::uint32_t a = 1; a <= n; ++a) points.push_back(core::atomPosition(T.atoms(), a));
    const std::vector<core::PlaneVector> hull = core::convexHull(std::move(points));
    for (std::uint32_t q = 1; q <= n; ++q) {
        core::PlaneVector middle{0, 0};
        const int count = T.atoms().GetNB(q);
        for (int k = 1; k <= count; ++k) middle = middle + core::atomPosition(T.atoms(), T.atoms().GetAC(q, k)) * (1.0 / count);
        const core::PlaneVector away = core::atomPosition(T.atoms(), q) - middle;
        if (count >= 2 && core::length(away) > 1e-9 * bond &&
            strictlyInside(hull, core::atomPosition(T.atoms(), q) + core::unit(away) * bond))
            out.enclosing.push_back(q);
    }
    return out;
}

std::int32_t layoutAroundTemplate(TEditedMolecule& F, const TEditedMolecule& T, const std::vector<std::uint32_t>& image,
                                  TemplateRoute route, core::RuleLayoutWork& rules) {
    std::optional<TemplateMeasures> measures;
    return layoutAroundTemplate(F, T, measures, image, route, rules);
}

// Lays F out around template T, whose match against F is current. Returns the crossings the drawing
// has on purpose: those of the bonds from a metal in the middle of a ring to ligands outside it.
std::int32_t layoutAroundTemplate(TEditedMolecule& F, const TEditedMolecule& T, std::optional<TemplateMeasures>& measures,
                                  const std::vector<std::uint32_t>& image, TemplateRoute route, core::RuleLayoutWork& rules) {
    if (!measures) measures = measureTemplate(T);
    // The scratch lists of every step lie in one block on the heap, sized for most drawings at once:
    // a step, a piece or a trial takes no allocation of its own, and no room is kept on the stack
    // through the layout of a piece, which may be laid out round a template in turn.
    const std::size_t templateSide = T.nAtoms() + 1;
    std::pmr::monotonic_buffer_resource memory(1024 + 16 * templateSide + 64 * (std::size_t{F.nAtoms()} + F.nBonds()) +
                                               8 * std::size_t{F.nAtoms()});
    TEditedMolecule C;
    std::vector<std::uint32_t> turned, atomList;  // atomList: C's atoms, then each piece's
    auto [coreCount, chains] = coreFirst(F, T, roomiestImage(T, *measures, F, image, turned, &memory), C, atomList, &memory);
    std::unique_ptr<TSimpleMolecule> beforeAxials;  // made where there are any
    const Cut axials = cutLigandsOfMiddleMetals(C, coreCount, beforeAxials, &memory);
    placeRoundCore(C, coreCount, rules, &memory);
    const double coreBond = meanBondAmongFirst(C, coreCount);
    // The pieces take their turns in one molecule of their own.
    TEditedMolecule P;
    PieceWork work(F.nAtoms(), F.nBonds(), std::move(atomList), &memory);
    for (const Piece& chain : chains.pieces) attachChain(C, F, chain, P, route, rules, coreBond, work);
    spreadPairs(C, coreCount, coreBond, &memory);
    std::int32_t meant = 0;
    for (const Piece& axial : axials.pieces) meant += attachAxialLigand(C, *beforeAxials, axial, P, coreCount, route, rules);
    // Each bond carries the ring values of the drawing it came from, and chain bonds close no ring:
    // the rings need not be found again.
    F.MoleculeCopy(&C);
    F.DefineConn();
    return meant;
}

}  // namespace geometry::layout
