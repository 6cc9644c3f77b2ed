#include "geometry/layout/metal_centre_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/plane_vector.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout_helpers.h"

namespace geometry::layout {

using core::PlaneVector;
using core::TSimpleMolecule;

namespace {

constexpr int kTurns = 24;                           // trial directions about the metal, 15 degrees apart
constexpr double kClear = 1, kFar = 3;               // in mean bond lengths
constexpr double kNarrowestBondAngleCosine = 0.766;  // cos 40 degrees
constexpr double kReaches[] = {1.0, 1.5, 2.0, 2.5};  // bonds to the metal drawn longer, in their own length
constexpr int kRounds = 3;

// The parts F falls into without the centre, each as its atom numbers.
std::vector<std::vector<std::uint32_t>> partsWithout(const TSimpleMolecule& F, std::uint32_t centre) {
    std::vector<std::vector<std::uint32_t>> parts;
    std::vector<bool> reached(F.nAtoms() + 1, false);
    for (int k = 1; k <= F.atoms().GetNB(centre); ++k) {
        const std::uint32_t start = F.atoms().GetAC(centre, k);
        if (reached[start]) continue;
        std::vector<std::uint32_t> part;
        for (const std::uint16_t a : F.fragmentOf(start, centre).atoms) {
            reached[a] = true;
            part.push_back(a);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// One ligand's drawing about the metal at the origin, at mean bond length 1. It is placed by its
// pivot, the metal for a chelate and the one atom bonded to the metal otherwise, and turned so that
// its axis, the bond to the metal (a chelate's: towards its centroid), lies along a ray from the
// metal: ligands radiate.
struct Ligand {
    std::vector<std::uint32_t> atoms;                        // atoms of F, the metal left out
    std::vector<PlaneVector> points;                         // their places, in the same order
    std::vector<std::pair<std::size_t, std::size_t>> bonds;  // by place in atoms; the metal's bonds left out
    std::vector<std::size_t> donors;                         // places of the atoms bonded to the metal
    PlaneVector pivot;                                       // the metal or the donor atom
    PlaneVector axis{1, 0};                                  // from the metal through the donor, or towards a chelate's centroid
};

// The ligand's points about its pivot, along its axis and across it: where they go along a ray from
// the metal is a turn of these alone.
std::vector<PlaneVector> alongAxis(const Ligand& ligand) {
    std::vector<PlaneVector> local;
    local.reserve(ligand.points.size());
    for (const PlaneVector& p : ligand.points) {
        const PlaneVector d = p - ligand.pivot;
        local.push_back({core::dot(d, ligand.axis), core::cross(ligand.axis, d)});
    }
    return local;
}

// Where the ligand's pivot goes on the unit ray from the metal: a donor's bond to the metal drawn
// reach times its length (a chelate moved out by reach - 1 bonds).
PlaneVector pivotAlong(const Ligand& ligand, PlaneVector ray, double reach) {
    return ray * (ligand.donors.size() > 1 ? reach - 1 : core::length(ligand.pivot) * reach);
}

// A point of the ligand (l: alongAxis of it) with its pivot at start on the unit ray and its axis
// along the ray, mirrored across the axis when asked.
PlaneVector placedAlong(PlaneVector l, PlaneVector start, PlaneVector ray, bool mirrored) {
    if (mirrored) l.y = -l.y;
    return start + PlaneVector{l.x * ray.x - l.y * ray.y, l.x * ray.y + l.y * ray.x};
}

// The unit direction from atom a that halves the widest angle between its bonds (straight on from a
// single bond; along x from a lone atom).
PlaneVector roomiestDirection(const TSimpleMolecule& L, std::uint32_t a) {
    const PlaneVector here = core::atomPosition(L.atoms(), a);
    std::vector<double> angles;
    for (int k = 1; k <= L.atoms().GetNB(a); ++k) {
        const PlaneVector d = core::atomPosition(L.atoms(), L.atoms().GetAC(a, k)) - here;
        if (core::length(d) > 0) angles.push_back(std::atan2(d.y, d.x));
    }
    if (angles.empty()) return {1, 0};
    std::sort(angles.begin(), angles.end());
    double widest = -1, middle = 0;
    for (std::size_t k = 0; k < angles.size(); ++k) {
        const double from = angles[k], to = k + 1 < angles.size() ? angles[k + 1] : angles[0] + 2 * std::numbers::pi;
        if (to - from > widest + 1e-9) widest = to - from, middle = (from + to) / 2;
    }
    return {std::cos(middle), std::sin(middle)};
}

}  // namespace

std::uint32_t RadialMetalCentre(const TSimpleMolecule& F) {
    std::uint32_t centre = 0;
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a)
        if (core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(a)) && F.atoms().GetNB(a) >= 3 &&
            (centre == 0 || F.atoms().GetNB(a) > F.atoms().GetNB(centre)))
            centre = a;
    if (centre == 0 || partsWithout(F, centre).size() < 2) return 0;
    return centre;
}

namespace {

// One drawing of a part of F cut off at the metal: laid out with the metal (a chelate's rings need
// it) or alone, the metal then put where the one donor atom has most room. Empty atoms when the
// layout lost an atom.
Ligand drawLigand(const TSimpleMolecule& F, std::uint32_t centre, std::vector<std::uint32_t> part, bool withMetal,
                  const std::map<std::int32_t, std::uint32_t>& atomOf,
                  const std::function<void(TEditedMolecule&)>& layoutLigand) {
    Ligand ligand;
    if (withMetal) part.push_back(centre);
    TEditedMolecule L;
    subMolecule(F, part, L);
    if (L.nAtoms() > 1) layoutLigand(L);
    L.DefineConn();
    const double length = L.nBonds() > 0 ? L.AverageBondLength() : 1;
    if (!(length > 0) || !std::isfinite(length)) return {};
    std::vector<std::size_t> placeOf(L.nAtoms() + 1, 0);
    std::uint32_t metal = 0, donor = 0;
    for (std::uint32_t a = 1; a <= L.nAtoms(); ++a) {
        const auto it = atomOf.find(L.atoms().GetData(a).iDummy);
        if (it == atomOf.end()) return {};
        if (it->second == centre) {
            metal = a;
            continue;
        }
        placeOf[a] = ligand.atoms.size() + 1;
        ligand.atoms.push_back(it->second);
        ligand.points.push_back(core::atomPosition(L.atoms(), a) * (1 / length));
        if (F.bondNumber(static_cast<std::int32_t>(centre), static_cast<std::int32_t>(it->second)) > 0) {
            ligand.donors.push_back(ligand.points.size() - 1);
            donor = a;
        }
    }
    if (withMetal == (metal == 0) || ligand.donors.empty() || (!withMetal && ligand.donors.size() != 1)) return {};
    for (std::uint32_t b = 1; b <= L.nBonds(); ++b) {
        const std::size_t p1 = placeOf[L.bonds().GetAtomNumber(b, 1)], p2 = placeOf[L.bonds().GetAtomNumber(b, 2)];
        if (p1 != 0 && p2 != 0) ligand.bonds.push_back({p1 - 1, p2 - 1});
    }
    const PlaneVector origin = withMetal ? core::atomPosition(L.atoms(), metal) * (1 / length)
                                         : ligand.points[ligand.donors[0]] + roomiestDirection(L, donor);
    for (PlaneVector& p : ligand.points) p = p - origin;
    if (ligand.donors.size() > 1) {
        PlaneVector sum;
        for (const PlaneVector& p : ligand.points) sum = sum + p;
        if (core::length(sum) > 1e-6) ligand.axis = core::unit(sum);
    } else {
        ligand.pivot = ligand.points[ligand.donors[0]];
        if (core::length(ligand.pivot) > 1e-6) ligand.axis = core::unit(ligand.pivot);
    }
    return ligand;
}

// A bond drawn from a to b, with the box round it, which another bond must enter to cross it.
struct Segment {
    PlaneVector a, b, low, high;
    Segment(PlaneVector from, PlaneVector to)
        : a(from),
          b(to),
          low{std::min(from.x, to.x), std::min(from.y, to.y)},
          high{std::max(from.x, to.x), std::max(from.y, to.y)} {}
    // As segmentsCrossAt judges it, whose first test is the boxes'.
    bool crossedBy(PlaneVector p, PlaneVector q) const {
        if (std::min(p.x, q.x) > high.x || std::max(p.x, q.x) < low.x || std::min(p.y, q.y) > high.y ||
            std::max(p.y, q.y) < low.y)
            return false;
        return core::segmentsCrossAt(p, q, a, b, 0);
    }
};

// A ligand's drawing where it was put about the metal, and how well it sits among the others.
using Score = std::tuple<std::int64_t, std::int64_t, int, double, double>;
constexpr Score kLowestScore{std::numeric_limits<std::int64_t>::min(), 0, 0, 0, 0};
// The part of a score a place owes to how far out it is drawn: the shorter the better.
int stretchOf(double reach) { return -static_cast<int>(std::lround(reach * 2)); }
struct Placement {
    const Ligand* ligand = nullptr;
    std::vector<PlaneVector> points;
    double reach = 1;
    Score score = kLowestScore;
    // The box round the points and the metal, which a bond must enter to cross a bond to the metal,
    // and the one round the points alone, which it must enter to cross another.
    PlaneVector low, high, atomsLow, atomsHigh;
    std::vector<PlaneVector> bondsToMetal;   // the unit directions of the donors from the metal
    std::vector<Segment> bonds, metalBonds;  // the ligand's bonds as drawn, and those to the metal

    bool clear() const { return std::get<0>(score) == 0 && std::get<1>(score) == 0; }

    void frame() {
        atomsLow = atomsHigh = points.empty() ? PlaneVector{} : points.front();
        for (const PlaneVector& p : points) {
            atomsLow = {std::min(atomsLow.x, p.x), std::min(atomsLow.y, p.y)};
            atomsHigh = {std::max(atomsHigh.x, p.x), std::max(atomsHigh.y, p.y)};
        }
        low = {std::min(atomsLow.x, 0.0), std::min(atomsLow.y, 0.0)};
        high = {std::max(atomsHigh.x, 0.0), std::max(atomsHigh.y, 0.0)};
        bondsToMetal.clear();
        bonds.clear();
        metalBonds.clear();
        if (ligand == nullptr) return;
        for (const std::size_t d : ligand->donors) {
            bondsToMetal.push_back(core::unit(points[d]));
            metalBonds.emplace_back(PlaneVector{}, points[d]);
        }
        for (const auto& [u, v] : ligand->bonds) bonds.emplace_back(points[u], points[v]);
    }
    // The square of the distance from p to the box of the points, which none of them is nearer.
    double squaredDistanceToAtoms(PlaneVector p) const {
        const double dx = std::max({atomsLow.x - p.x, 0.0, p.x - atomsHigh.x});
        const double dy = std::max({atomsLow.y - p.y, 0.0, p.y - atomsHigh.y});
        return dx * dx + dy * dy;
    }
    static bool apart(PlaneVector p, PlaneVector q, PlaneVector boxLow, PlaneVector boxHigh) {
        return std::max(p.x, q.x) < boxLow.x || std::min(p.x, q.x) > boxHigh.x || std::max(p.y, q.y) < boxLow.y ||
               std::min(p.y, q.y) > boxHigh.y;
    }
};

// The bonds to the metal from the donors (at the places given) closer than 40 degrees to one of
// the others': they crowd the metal however far apart the ligands themselves keep.
std::int64_t narrowBondsAtMetal(const std::vector<PlaneVector>& donors, const std::vector<const Placement*>& others) {
    std::int64_t narrow = 0;
    for (const PlaneVector& donor : donors) {
        const PlaneVector bond = core::unit(donor);
        for (const Placement* other : others)
            for (const PlaneVector& e : other->bondsToMetal)
                if (core::dot(bond, e) > kNarrowestBondAngleCosine) ++narrow;
    }
    return narrow;
}

// Judged by the crossings with the ligands placed and the atoms closer than half a bond to theirs,
// then by the narrow bonds at the metal (which weigh less than a crossing: a thiocyanate between two
// chelates of ethylenediamine went through one of their rings), then by how little the bond to the
// metal is stretched, then by the atom that comes nearest them (a bond away is clear enough), then
// by how near all its atoms come (each up to three bonds): the second of two large ligands goes
// opposite the first.
// A placement that cannot beat bar is worse than one already had: its score is not worked out
// further, and it gets the lowest score. Faults only add up and the nearest atom only comes nearer
// as the atoms are measured, so a place is given up as soon as the best it could still reach is no
// better than bar: most trial places of a ligand among several crowd the bonds at the metal, and the
// crossing tests, the costly part, are left for the few that could win.
// narrow: narrowBondsAtMetal of the ligand's donors.
Score scoreAmong(const Ligand& ligand, const std::vector<PlaneVector>& points, double reach, std::int64_t narrow,
                 const std::vector<const Placement*>& others, const Score& bar) {
    const Score beaten = kLowestScore;
    const int stretch = stretchOf(reach);
    std::int64_t faults = 0;
    double nearest = kClear, room = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const PlaneVector p = points[k];
        // Squared distances while searching: the square root is taken once an atom's nearest is known.
        double own = kFar * kFar;
        for (const Placement* other : others) {
            if (other->squaredDistanceToAtoms(p) >= own) continue;
            for (const PlaneVector& q : other->points) {
                const PlaneVector d = p - q;
                own = std::min(own, d.x * d.x + d.y * d.y);
            }
        }
        own = std::sqrt(own);
        if (own < 0.5) ++faults;
        nearest = std::min(nearest, own);
        room += own;
        // The atoms still to come add at most kFar each (the margin covers the rounding of the sum).
        const double mostRoom = (room + kFar * static_cast<double>(points.size() - k - 1)) * (1 + 1e-9);
        if (!(Score{-faults, -narrow, stretch, nearest, mostRoom} > bar)) return beaten;
    }
    auto crossings = [&](PlaneVector p, PlaneVector q, bool toMetal) {
        std::int64_t count = 0;
        for (const Placement* other : others) {
            if (!Placement::apart(p, q, other->atomsLow, other->atomsHigh))
                for (const Segment& bond : other->bonds) count += bond.crossedBy(p, q) ? 1 : 0;
            if (!toMetal && !Placement::apart(p, q, other->low, other->high))
                for (const Segment& bond : other->metalBonds) count += bond.crossedBy(p, q) ? 1 : 0;
        }
        return count;
    };
    // Each crossing found can only make the place worse.
    auto hopeless = [&] { return !(Score{-faults, -narrow, stretch, nearest, room} > bar); };
    for (const auto& [i, j] : ligand.bonds)
        if (const std::int64_t count = crossings(points[i], points[j], false); count > 0 && (faults += count, hopeless()))
            return beaten;
    for (const std::size_t d : ligand.donors)
        if (const std::int64_t count = crossings(PlaneVector{}, points[d], true); count > 0 && (faults += count, hopeless()))
            return beaten;
    return {-faults, -narrow, stretch, nearest, room};
}

Score scoreAmong(const Placement& placement, const std::vector<const Placement*>& others) {
    std::vector<PlaneVector> donors;
    for (const std::size_t d : placement.ligand->donors) donors.push_back(placement.points[d]);
    return scoreAmong(*placement.ligand, placement.points, placement.reach, narrowBondsAtMetal(donors, others), others,
                      kLowestScore);
}

// Whether a place at reach with narrow crowded bonds at the metal may beat score: whether it would
// with no fault and its atoms clear.
bool mayBeat(std::int64_t narrow, double reach, const Score& score) {
    return std::tuple{std::int64_t{0}, -narrow, stretchOf(reach)} >=
           std::tuple{std::get<0>(score), std::get<1>(score), std::get<2>(score)};
}

// The best place for one of the drawings of a ligand among those placed. A ligand that finds no
// clear place at a bond's length goes farther out (two triphenylphosphines put their side rings on
// one another across the metal otherwise, and three chelates that each take more than a third of
// the turn overlap). The first ligand stays as it was drawn. Only places that beat bar are wanted:
// the others are not scored out, and none may be found.
Placement bestPlacement(const std::vector<Ligand>& drawings, const std::vector<const Placement*>& others, bool first,
                        const Score& bar = kLowestScore) {
    static const std::array<PlaneVector, kTurns> rays = [] {
        std::array<PlaneVector, kTurns> out;
        for (int turn = 0; turn < kTurns; ++turn) {
            const double angle = turn * 2 * std::numbers::pi / kTurns;
            out[static_cast<std::size_t>(turn)] = {std::cos(angle), std::sin(angle)};
        }
        return out;
    }();
    std::vector<std::vector<PlaneVector>> locals;
    for (const Ligand& ligand : drawings) locals.push_back(alongAxis(ligand));
    Placement best;
    best.score = bar;
    std::vector<PlaneVector> points, donors;
    for (const double reach : kReaches) {
        // A clear place at a shorter reach beats every place farther out.
        if (!mayBeat(0, reach, best.score)) break;
        for (std::size_t k = 0; k < drawings.size(); ++k)
            for (int turn = 0; turn < (first ? 1 : kTurns); ++turn)
                for (const bool mirrored : {false, true}) {
                    if (first && (mirrored || reach != 1.0)) continue;
                    const Ligand& ligand = drawings[k];
                    const PlaneVector ray = rays[static_cast<std::size_t>(turn)], start = pivotAlong(ligand, ray, reach);
                    // The bonds at the metal first: a place that crowds one where the best crowds
                    // none needs no other atom placed.
                    donors.clear();
                    for (const std::size_t d : ligand.donors) donors.push_back(placedAlong(locals[k][d], start, ray, mirrored));
                    const std::int64_t narrow = narrowBondsAtMetal(donors, others);
                    if (!mayBeat(narrow, reach, best.score)) continue;
                    points.clear();
                    for (const PlaneVector& l : locals[k]) points.push_back(placedAlong(l, start, ray, mirrored));
                    const Score score = scoreAmong(ligand, points, reach, narrow, others, best.score);
                    if (score > best.score) {
                        best.ligand = &ligand;
                        std::swap(best.points, points);
                        best.reach = reach;
                        best.score = score;
                    }
                }
    }
    best.frame();
    return best;
}

}  // namespace

bool LayOutAroundMetal(TEditedMolecule& F, const std::function<void(TEditedMolecule&)>& layoutLigand) {
    const std::uint32_t centre = RadialMetalCentre(F);
    if (centre == 0) return false;
    std::map<std::int32_t, std::uint32_t> atomOf;  // identity -> atom of F
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) atomOf[F.atoms().GetData(a).iDummy] = a;
    if (atomOf.size() != F.nAtoms()) return false;

    // Each part's drawings: with the metal; and for a ligand bonded once also alone, so that the
    // donor's own bonds spread as they would without the metal (a phosphine's three phenyls 120
    // degrees apart) where the metal's place among them (four bonds at right angles) crowds.
    std::vector<std::vector<Ligand>> ligands;
    for (const std::vector<std::uint32_t>& part : partsWithout(F, centre)) {
        std::vector<Ligand> drawings;
        for (const bool withMetal : {true, false}) {
            Ligand drawing = drawLigand(F, centre, part, withMetal, atomOf, layoutLigand);
            if (!drawing.atoms.empty()) drawings.push_back(std::move(drawing));
            if (drawings.empty() || drawings.front().donors.size() > 1 || part.size() == 1) break;
        }
        if (drawings.empty()) return false;
        ligands.push_back(std::move(drawings));
    }
    // The largest first: the small ones fill the gaps the large ones leave.
    std::stable_sort(ligands.begin(), ligands.end(), [](const std::vector<Ligand>& u, const std::vector<Ligand>& v) {
        return u.front().atoms.size() > v.front().atoms.size();
    });

    // The greedy placement, then rounds in which each ligand in turn is placed again among all the
    // others: three chelates, of which the second went opposite the first, end up a third of a
    // turn apart.
    std::vector<Placement> placements(ligands.size());
    for (std::size_t i = 0; i < ligands.size(); ++i) {
        std::vector<const Placement*> others;
        for (std::size_t j = 0; j < i; ++j) others.push_back(&placements[j]);
        placements[i] = bestPlacement(ligands[i], others, i == 0);
    }
    const bool clear = std::all_of(placements.begin(), placements.end(), [](const Placement& p) { return p.clear(); });
    for (int round = 0; round < kRounds && ligands.size() > 2 && !clear; ++round) {
        bool changed = false;
        for (std::size_t i = 0; i < ligands.size(); ++i) {
            std::vector<const Placement*> others;
            for (std::size_t j = 0; j < ligands.size(); ++j)
                if (j != i) others.push_back(&placements[j]);
            // Only a place better than the one it has is wanted.
            Placement again = bestPlacement(ligands[i], others, false, scoreAmong(placements[i], others));
            if (again.ligand != nullptr) placements[i] = std::move(again), changed = true;
        }
        if (!changed) break;
    }
    for (const Placement& placement : placements)
        for (std::size_t k = 0; k < placement.ligand->atoms.size(); ++k)
            core::placeAtom(F.atoms(), placement.ligand->atoms[k], placement.points[k]);
    core::placeAtom(F.atoms(), centre, PlaneVector{});
    return true;
}

namespace {

// The places of count atoms between p and q on the arc of bonds of length 1 that bulges away from
// the metal at the origin; on the straight line, bonds evenly longer, where the chain cannot span
// the distance.
std::vector<PlaneVector> evenArcAway(PlaneVector p, PlaneVector q, std::size_t count) {
    const int steps = static_cast<int>(count) + 1;
    std::vector<PlaneVector> out = EvenArc(p, q, steps, 1, (p + q) * 0.5);
    if (out.empty() && core::length(q - p) > 0)
        for (int k = 1; k < steps; ++k) out.push_back(p + (q - p) * (static_cast<double>(k) / steps));
    return out;
}

// The atoms of F joined to the metal by ring bonds, the metal first, when every ring among them
// passes through it and the rest hang together (one ligand of several chelate rings); else empty.
std::vector<std::uint32_t> ringSystemThroughMetal(const TSimpleMolecule& F, std::uint32_t metal) {
    auto ringBond = [&](std::uint32_t a, std::uint32_t b) {
        const std::int32_t link = F.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        return link > 0 && core::chem::inRing(F.bonds().GetCyclic(static_cast<std::uint32_t>(link)));
    };
    std::vector<std::uint32_t> system{metal};
    std::vector<bool> in(F.nAtoms() + 1, false);
    in[metal] = true;
    for (std::size_t k = 0; k < system.size(); ++k)
        for (int j = 1; j <= F.atoms().GetNB(system[k]); ++j) {
            const std::uint32_t next = F.atoms().GetAC(system[k], j);
            if (!in[next] && ringBond(system[k], next)) in[next] = true, system.push_back(next);
        }
    // Without the metal: a tree, as many bonds as atoms less one, and connected.
    std::size_t bonds = 0;
    for (std::size_t k = 1; k < system.size(); ++k)
        for (int j = 1; j <= F.atoms().GetNB(system[k]); ++j) {
            const std::uint32_t other = F.atoms().GetAC(system[k], j);
            if (other != metal && in[other] && other > system[k] && ringBond(system[k], other)) ++bonds;
        }
    if (system.size() < 4 || bonds + 2 != system.size()) return {};
    std::vector<std::uint32_t> reached{system[1]};
    std::vector<bool> seen(F.nAtoms() + 1, false);
    seen[system[1]] = seen[metal] = true;
    for (std::size_t k = 0; k < reached.size(); ++k)
        for (int j = 1; j <= F.atoms().GetNB(reached[k]); ++j) {
            const std::uint32_t next = F.atoms().GetAC(reached[k], j);
            if (in[next] && !seen[next] && ringBond(reached[k], next)) seen[next] = true, reached.push_back(next);
        }
    if (reached.size() + 1 != system.size()) return {};
    return system;
}

}  // namespace

std::vector<std::pair<std::uint32_t, PlaneVector>> ChelateWheel(const TSimpleMolecule& F) {
    std::uint32_t metal = 0;
    std::vector<std::uint32_t> system;
    for (std::uint32_t a = 1; a <= F.nAtoms() && system.empty(); ++a)
        if (core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(a))) system = ringSystemThroughMetal(F, metal = a);
    if (system.empty()) return {};
    std::vector<bool> in(F.nAtoms() + 1, false), donor(F.nAtoms() + 1, false);
    for (const std::uint32_t a : system) in[a] = true;
    auto treeNeighbours = [&](std::uint32_t a) {
        std::vector<std::uint32_t> out;
        for (int j = 1; j <= F.atoms().GetNB(a); ++j)
            if (const std::uint32_t b = F.atoms().GetAC(a, j); b != metal && in[b]) out.push_back(b);
        return out;
    };
    for (int j = 1; j <= F.atoms().GetNB(metal); ++j)
        if (const std::uint32_t b = F.atoms().GetAC(metal, j); in[b]) donor[b] = true;
    // The donors below each atom of the tree hung from root, and the tree walked in preorder with
    // the branch of most donors first: donors that follow one another round the metal are those
    // of one chelate ring as often as a flat drawing allows (EDTA: O, N, N, O, O, O).
    auto donorsBelow = [&](std::uint32_t root) {
        std::map<std::uint32_t, int> below;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> order{{root, 0}};  // atom, parent
        for (std::size_t k = 0; k < order.size(); ++k)
            for (const std::uint32_t b : treeNeighbours(order[k].first))
                if (b != order[k].second) order.push_back({b, order[k].first});
        for (std::size_t k = order.size(); k-- > 0;) {
            below[order[k].first] += donor[order[k].first] ? 1 : 0;
            if (order[k].second != 0) below[order[k].second] += below[order[k].first];
        }
        return below;
    };
    // The walk starts at the donor farthest from the others (an end of the longest chain of rings).
    std::uint32_t root = 0;
    std::size_t rootDepth = 0;
    for (const std::uint32_t start : system) {
        if (!donor[start]) continue;
        std::map<std::uint32_t, std::size_t> depth{{start, 0}};
        std::vector<std::uint32_t> queue{start};
        std::size_t deepest = 0;
        for (std::size_t k = 0; k < queue.size(); ++k)
            for (const std::uint32_t b : treeNeighbours(queue[k]))
                if (depth.emplace(b, depth[queue[k]] + 1).second) {
                    queue.push_back(b);
                    if (donor[b]) deepest = std::max(deepest, depth[b]);
                }
        if (root == 0 || deepest > rootDepth) root = start, rootDepth = deepest;
    }
    const std::map<std::uint32_t, int> below = donorsBelow(root);
    std::vector<std::uint32_t> walk;  // the tree in preorder
    std::map<std::uint32_t, std::uint32_t> parent{{root, 0}};
    std::vector<std::uint32_t> stack{root};
    while (!stack.empty()) {
        const std::uint32_t a = stack.back();
        stack.pop_back();
        walk.push_back(a);
        std::vector<std::uint32_t> children;
        for (const std::uint32_t b : treeNeighbours(a))
            if (b != parent[a]) parent[b] = a, children.push_back(b);
        // Fewest donors pushed first: the branch of most donors is walked next.
        std::stable_sort(children.begin(), children.end(),
                         [&](std::uint32_t u, std::uint32_t v) { return below.at(u) < below.at(v); });
        for (const std::uint32_t b : children) stack.push_back(b);
    }
    std::vector<std::uint32_t> donors;
    for (const std::uint32_t a : walk)
        if (donor[a]) donors.push_back(a);
    const std::size_t n = donors.size();
    if (n < 3) return {};
    // The path in the tree between two atoms, ends included.
    auto pathBetween = [&](std::uint32_t from, std::uint32_t to) {
        std::map<std::uint32_t, std::uint32_t> back{{from, 0}};
        std::vector<std::uint32_t> queue{from};
        for (std::size_t k = 0; k < queue.size() && back.count(to) == 0; ++k)
            for (const std::uint32_t b : treeNeighbours(queue[k]))
                if (back.emplace(b, queue[k]).second) queue.push_back(b);
        std::vector<std::uint32_t> path;
        for (std::uint32_t a = to; a != 0; a = back[a]) path.insert(path.begin(), a);
        return path;
    };
    // The chelate rings: two donors whose path passes no other donor.
    struct Ring {
        std::size_t first, second;  // places of the donors round the metal
        std::vector<std::uint32_t> path;
    };
    std::vector<Ring> rings;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            std::vector<std::uint32_t> path = pathBetween(donors[i], donors[j]);
            if (std::none_of(path.begin() + 1, path.end() - 1, [&](std::uint32_t a) { return donor[a]; }))
                rings.push_back({i, j, std::move(path)});
        }
    // Donors round the metal in that order, 60 degrees apart (evenly round it when more than six); a
    // ring between donors that do not follow one another runs inside those between them on its
    // shorter way round, which stand farther out. Two donors opposite would have their ring run
    // through the metal: with four donors, as with nitrilotriacetate, the last follows at 60 degrees.
    constexpr double kNear = 1.45, kFar = 1.9;  // the bonds to the metal, in bonds
    const double step = 2 * std::numbers::pi / static_cast<double>(std::max<std::size_t>(n, 6));
    std::vector<double> reach(n, kNear);
    for (const Ring& ring : rings) {
        const bool inward = static_cast<double>(ring.second - ring.first) * step <= std::numbers::pi + 1e-9;
        for (std::size_t k = 0; k < n; ++k)
            if (inward ? k > ring.first && k < ring.second : k > ring.second || k < ring.first) reach[k] = kFar;
    }
    std::map<std::uint32_t, PlaneVector> place{{metal, PlaneVector{}}};
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = std::numbers::pi - step * static_cast<double>(k);
        place[donors[k]] = PlaneVector{std::cos(angle), std::sin(angle)} * reach[k];
    }
    // Each ring's chain on the arc of even bonds between its donors, bulging away from the metal.
    for (const Ring& ring : rings) {
        const PlaneVector p = place[ring.path.front()], q = place[ring.path.back()];
        const std::vector<PlaneVector> arc = evenArcAway(p, q, ring.path.size() - 2);
        if (arc.empty()) return {};
        for (std::size_t k = 1; k + 1 < ring.path.size(); ++k) place.emplace(ring.path[k], arc[k - 1]);
    }
    if (place.size() != system.size()) return {};
    return {place.begin(), place.end()};
}

}  // namespace geometry::layout
