#include "geometry/layout/fine_redraw.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <numbers>
#include <optional>
#include <span>
#include <string>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/double_bond_sides.h"
#include "core/explicit_hydrogens.h"
#include "core/hydrogen_turns.h"
#include "core/molecule_append.h"
#include "core/plane_vector.h"
#include "core/stack_or_heap.h"
#include "core/stereo_keeper.h"
#include "core/wedge_choice.h"
#include "geometry/layout/clean_database.h"
#include "geometry/layout/crossings_and_flips.h"
#include "geometry/layout/crowding_relief.h"
#include "geometry/layout/folded_ring_units.h"
#include "geometry/layout/layout_steps.h"
#include "geometry/layout/layout_templates.h"
#include "geometry/layout/metal_centre_layout.h"
#include "geometry/layout/redraw_templates.h"
#include "geometry/layout/rigid_ring_systems.h"
#include "geometry/layout/ring_double_bonds.h"
#include "geometry/layout/template_placement.h"
#include "geometry/layout_helpers.h"

namespace geometry::layout {

using core::TListar;
using core::TSimpleMolecule;
using namespace core::chem;

namespace {

constexpr std::int32_t kNoCrossingsYet = 10'000'000;
constexpr std::int32_t kCrossingWeight = 4;
// A drawing of at most this many atoms and bonds has fewer faults than kNoCrossingsYet however it is
// drawn: at most the crossing weight for each pair of bonds, that and one for each pair of atoms, and
// one for each bond.
constexpr std::uint32_t kFewerFaultsThanNoCrossingsYet = 1000;
// Two atoms closer than this many bonds are relaxed apart, and a relaxed drawing otherwise as good
// is taken when its nearest atoms are this much farther apart.
constexpr double kComfortablyClear = 0.6, kClearlyFarther = 0.05;
constexpr std::uint32_t kMostRelaxedAtoms = 200;  // the relaxation weighs every pair of atoms
constexpr float kPackingRatio = 0.6666667f;

// Atoms all within 0.01 of one spot get whole-number random start coordinates in 0 .. n - 1;
// true when they did.
bool startFromRandomPoints(TSimpleMolecule& M, platform::RandomGenerator& random) {
    const std::uint32_t n = M.nAtoms();
    double minX = M.atoms().GetXCoor(1), maxX = minX, minY = M.atoms().GetYCoor(1), maxY = minY;
    for (std::uint32_t a = 2; a <= n; ++a) {
        minX = std::min(minX, M.atoms().GetXCoor(a)), maxX = std::max(maxX, M.atoms().GetXCoor(a));
        minY = std::min(minY, M.atoms().GetYCoor(a)), maxY = std::max(maxY, M.atoms().GetYCoor(a));
    }
    if (!(maxX - minX < 0.01 && maxY - minY < 0.01)) return false;
    for (std::uint32_t a = 1; a <= n; ++a) {
        M.atoms().SetXCoor(a, random.below(static_cast<int>(n)));
        M.atoms().SetYCoor(a, random.below(static_cast<int>(n)));
    }
    return true;
}

// Whether the walk from atom 1 along W's connection table reaches every atom, as fragmentOf's
// would (which counts up to 65 535 atoms): most molecules are one piece, and need no list of it.
bool onePiece(const TSimpleMolecule& W) {
    const std::uint32_t n = W.nAtoms();
    if (n == 0 || n > 65535) return false;
    // The marks by atom number, then the queue, which holds each atom once.
    core::StackOrHeap<std::uint32_t, 2 * 256 + 1> room(2 * std::size_t{n} + 1);
    std::uint32_t* const reached = room.values().data();
    std::fill_n(reached, n + 1, 0u);
    std::uint32_t* const queue = reached + n + 1;
    std::uint32_t queued = 0;
    queue[queued++] = 1;
    reached[1] = 1;
    for (std::uint32_t i = 0; i < queued; ++i)
        for (int k = 1; k <= W.atoms().GetNB(queue[i]); ++k) {
            const std::uint32_t x = W.atoms().GetAC(queue[i], k);
            if (x >= 1 && x <= n && reached[x] == 0) reached[x] = 1, queue[queued++] = x;
        }
    return queued == n;
}

// Each connected component of W (whose connection table is current) as a molecule of its own: its
// atoms in the order of their numbers and the bonds among them in theirs, its connection table not
// yet built (the layout perceives it first thing). One walk finds each component and one pass over
// the bonds deals them all out: cutting the components off one by one went over every bond for
// each. None when W is one piece, as most molecules are: W is then laid out itself.
std::vector<std::unique_ptr<TEditedMolecule>> splitFragments(const TEditedMolecule& W) {
    const std::uint32_t n = W.nAtoms();
    std::vector<std::unique_ptr<TEditedMolecule>> fragments;
    if (onePiece(W)) return fragments;
    std::vector<std::uint32_t> fragmentOf(n + 1, 0);  // 1-based, 0 before the atom is reached
    std::vector<std::uint16_t> number(n + 1, 0);      // the atom's number in its fragment
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (fragmentOf[a] != 0) continue;
        const std::vector<std::uint16_t> walked = W.fragmentOf(a).atoms;
        std::vector<std::uint32_t> members(walked.begin(), walked.end());
        std::sort(members.begin(), members.end());
        std::vector<core::TSingleAtom> atoms;
        for (const std::uint32_t x : members) {
            fragmentOf[x] = static_cast<std::uint32_t>(fragments.size() + 1);
            number[x] = static_cast<std::uint16_t>(atoms.size() + 1);
            atoms.push_back(W.atoms().GetData(x));
        }
        auto fragment = std::make_unique<TEditedMolecule>();
        fragment->atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
        fragments.push_back(std::move(fragment));
    }
    std::vector<std::vector<core::TSingleBond>> bonds(fragments.size());
    for (std::uint32_t b = 1; b <= W.nBonds(); ++b) {
        core::TSingleBond bond = W.bonds().GetData(b);
        const std::uint32_t e1 = bond.AT[0], e2 = bond.AT[1];
        if (!validAtom(e1, n) || !validAtom(e2, n) || fragmentOf[e1] == 0 || fragmentOf[e1] != fragmentOf[e2]) continue;
        bond.AT[0] = number[e1];
        bond.AT[1] = number[e2];
        bonds[fragmentOf[e1] - 1].push_back(bond);
    }
    for (std::size_t f = 0; f < fragments.size(); ++f)
        fragments[f]->bonds().Append(bonds[f].data(), static_cast<std::uint32_t>(bonds[f].size()));
    return fragments;
}

// The configuration each double bond of F must keep, by the identities of its two atoms, which
// travel with the atoms through every renumbering and copy of the layout (bond records do not: a
// piece cut off a template core is laid out on its own and joined back without them): a chain
// double bond its E/Z as the drawing gives it, a double bond of a ring of 8 or more whether its ring
// neighbours lie on opposite sides, as given or as drawn.
constexpr std::uint8_t kRingCis = 1, kRingTrans = 2;
using AtomPair = std::pair<std::int32_t, std::int32_t>;
using WantedDoubleBonds = std::map<AtomPair, std::uint16_t>;
// Ring double bonds whose configuration the caller gives, by the identities of their two atoms.
using GivenRingBonds = std::map<AtomPair, bool>;

// What one layout works with besides the fragment in hand, made once from the caller's arguments and
// passed down: nothing a drawing depends on is kept from one layout to the next or shared with a
// nested one.
struct LayoutWork {
    platform::RandomGenerator& random;
    // Lent to every rule layout of the drawing, nested ones too: each rule layout ends before the
    // next begins, and reads nothing an earlier one left in the lists.
    core::RuleLayoutWork& rules;
    // The caller's drawing counts (it is no random start): its chain double bonds keep their E/Z.
    bool drawingCounts = true;
    GivenRingBonds given{};
    // The mean bond of the caller's drawing, which the new drawing takes.
    double targetLength = 1;
};

AtomPair endsOf(const TSimpleMolecule& F, std::uint32_t b) {
    return std::minmax(identity(F, F.bonds().GetAtomNumber(b, 1)), identity(F, F.bonds().GetAtomNumber(b, 2)));
}

// connected: F's connection table is current, and only its rings are found (in the lists rings lends).
WantedDoubleBonds recordDoubleBonds(TEditedMolecule& F, bool drawingCounts, const GivenRingBonds& given, bool connected,
                                    core::RingPerceptionWork& rings) {
    if (!connected) F.DefineConn();
    F.AllAboutCycles(rings);
    WantedDoubleBonds out;
    if (drawingCounts) {
        core::StereoKeeper chain;
        chain.recordDoubleBonds(F, rings.bondTable());
        for (const core::StereoKeeper::DoubleBond& kept : chain.doubleBonds()) out[endsOf(F, kept.bond)] = kept.ze;
    }
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        std::uint16_t wanted = 0;
        const bool chainDouble = F.bonds().GetBondType(b) == kDoubleBond && !inRing(F.bonds().GetCyclic(b));
        if (const std::optional<bool> trans = chainDouble ? std::nullopt : RingDoubleBondTrans(F, b)) {
            if (const auto it = given.find(endsOf(F, b)); it != given.end()) wanted = it->second ? kRingTrans : kRingCis;
            else if (drawingCounts) wanted = *trans ? kRingTrans : kRingCis;
        }
        F.bonds().SetStereo(b, 0);
        if (wanted != 0) out[endsOf(F, b)] = wanted;
    }
    return out;
}

using core::clearlyOnSide;

// A substituent of a large ring's double bond end drawn on the side of the end's ring neighbour (in
// the ring's angle there, where a macrocycle leaves room) is turned, with what hangs on it, to the
// middle of the angle outside: the InChI library reads the two neighbours of one side by their
// order round the end, which there gives the other configuration. Parts that close a ring back to
// the end stay.
void turnRingSubstituentsOut(TSimpleMolecule& F, const std::vector<RingBondConfiguration>& rings) {
    for (const RingBondConfiguration& ring : rings) {
        const auto neighbours = RingNeighbours(F, ring.bond);
        if (!neighbours) continue;
        const std::uint32_t ends[2] = {F.bonds().GetAtomNumber(ring.bond, 1), F.bonds().GetAtomNumber(ring.bond, 2)};
        const std::uint32_t ringNeighbour[2] = {neighbours->first, neighbours->second};
        for (int e = 0; e < 2; ++e) {
            const std::uint32_t end = ends[e];
            if (F.atoms().GetNB(end) != 3) continue;
            std::uint32_t substituent = 0;
            for (int k = 1; k <= 3; ++k)
                if (const std::uint32_t a = F.atoms().GetAC(end, k); a != ends[1 - e] && a != ringNeighbour[e]) substituent = a;
            if (substituent == 0) continue;
            const core::PlaneVector at = core::atomPosition(F.atoms(), end);
            const core::PlaneVector axis = core::atomPosition(F.atoms(), ends[1 - e]) - at;
            const core::PlaneVector inRing = core::atomPosition(F.atoms(), ringNeighbour[e]) - at;
            const core::PlaneVector arm = core::atomPosition(F.atoms(), substituent) - at;
            const double ringSide = core::cross(axis, inRing);
            if (ringSide == 0 || clearlyOnSide(axis, arm, -ringSide)) continue;
            const double axisLength = core::length(axis), ringLength = core::length(inRing), armLength = core::length(arm);
            if (!(axisLength > 0 && ringLength > 0 && armLength > 0)) continue;
            const core::PlaneVector outward = axis * (-1 / axisLength) + inRing * (-1 / ringLength);
            if (!clearlyOnSide(axis, outward, -ringSide)) continue;
            const TSimpleMolecule::Fragment part = F.fragmentOf(substituent, end);
            if (part.reachesExcluded) continue;
            const core::Turning toOutward(-std::atan2(core::cross(arm, outward), core::dot(arm, outward)));
            for (const std::uint32_t a : part.atoms)
                core::placeAtom(F.atoms(), a, at + toOutward(core::atomPosition(F.atoms(), a) - at));
        }
    }
}

// Whether every other neighbour of double bond b's ends lies clearly off its line, two at one end
// on its two sides: every reader then takes the configuration from the drawing alike (the InChI
// library reads two neighbours on one side by their order round the end, our own perception by the
// side of the preferred one).
bool drawnClearly(const TSimpleMolecule& F, std::uint32_t b) {
    const std::uint32_t ends[2] = {F.bonds().GetAtomNumber(b, 1), F.bonds().GetAtomNumber(b, 2)};
    for (int e = 0; e < 2; ++e) {
        const core::PlaneVector from = core::atomPosition(F.atoms(), ends[e]);
        const core::PlaneVector axis = core::atomPosition(F.atoms(), ends[1 - e]) - from;
        double first = 0;
        for (int k = 1; k <= F.atoms().GetNB(ends[e]); ++k) {
            const std::uint32_t a = F.atoms().GetAC(ends[e], k);
            if (a == ends[1 - e]) continue;
            const core::PlaneVector arm = core::atomPosition(F.atoms(), a) - from;
            const double side = first == 0 ? core::cross(axis, arm) : -first;
            if (!clearlyOnSide(axis, arm, side)) return false;
            if (first == 0) first = side;
        }
    }
    return true;
}

// The ends of chain double bond b drawn unclearly (a neighbour on the bond's line, or two on one
// side) are mended one at a time: a neighbour is turned about its end, with what hangs on it, to 120
// degrees from the bond, opposite the end's other neighbour, on the side that keeps the wanted
// configuration. A neighbour whose part closes a ring back to the end stays.
void drawDoubleBondClearly(TSimpleMolecule& F, std::uint32_t b, std::uint16_t wanted) {
    const std::uint32_t ends[2] = {F.bonds().GetAtomNumber(b, 1), F.bonds().GetAtomNumber(b, 2)};
    for (int e = 0; e < 2; ++e) {
        const core::PlaneVector at = core::atomPosition(F.atoms(), ends[e]);
        const core::PlaneVector axis = core::atomPosition(F.atoms(), ends[1 - e]) - at;
        if (!(core::length(axis) > 0)) return;
        std::vector<std::uint32_t> neighbours;
        for (int k = 1; k <= F.atoms().GetNB(ends[e]); ++k)
            if (const std::uint32_t a = F.atoms().GetAC(ends[e], k); a != ends[1 - e]) neighbours.push_back(a);
        if (neighbours.empty() || neighbours.size() > 2) continue;
        auto sideOf = [&](std::uint32_t a) {
            const core::PlaneVector arm = core::atomPosition(F.atoms(), a) - at;
            const double c = core::cross(axis, arm);
            return clearlyOnSide(axis, arm, c) ? (c > 0 ? 1 : -1) : 0;
        };
        const bool endClear =
            neighbours.size() == 1 ? sideOf(neighbours[0]) != 0 : sideOf(neighbours[0]) * sideOf(neighbours[1]) == -1;
        if (endClear) continue;
        const std::vector<core::PlaneVector> before = core::atomPositions(F.atoms());
        auto turnTo = [&](std::uint32_t a, const std::vector<std::uint16_t>& part, int side) {
            const core::PlaneVector arm = before[a] - at;
            const double angle = std::atan2(axis.y, axis.x) + side * 2 * std::numbers::pi / 3;
            const double turn = angle - std::atan2(arm.y, arm.x);
            const double c = std::cos(turn), s = std::sin(turn);
            for (const std::uint32_t p : part) {
                const core::PlaneVector d = before[p] - at;
                core::placeAtom(F.atoms(), p, at + core::PlaneVector{d.x * c - d.y * s, d.x * s + d.y * c});
            }
        };
        bool mended = false;
        for (std::size_t i = 0; i < neighbours.size() && !mended; ++i) {
            const TSimpleMolecule::Fragment part = F.fragmentOf(neighbours[i], ends[e]);
            if (part.reachesExcluded) continue;
            const int otherSide = neighbours.size() == 2 ? sideOf(neighbours[1 - i]) : 0;
            if (neighbours.size() == 2 && otherSide == 0) continue;
            for (const int side : {1, -1}) {
                if (otherSide != 0 && side != -otherSide) continue;
                turnTo(neighbours[i], part.atoms, side);
                std::uint16_t now = 0;
                F.AnalizeZE(static_cast<std::uint16_t>(b), now);
                if (now == wanted) {
                    mended = true;
                    break;
                }
                core::placeAtoms(F.atoms(), before);
            }
        }
    }
}

// Mends the double bonds the layout drew otherwise: a chain double bond by mirroring one side, a
// large ring by drawing it anew (and a substituent drawn in its angle turned out).
// perceived: F's connections and rings are those of its bonds (as the rule layout and the template
// layout leave them).
void restoreDoubleBonds(TEditedMolecule& F, const WantedDoubleBonds& configurations, bool perceived) {
    if (configurations.empty()) return;
    if (!perceived) perceiveRings(F);
    std::vector<RingBondConfiguration> rings;
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const auto it = configurations.find(endsOf(F, b));
        if (it == configurations.end()) continue;
        const std::uint16_t wanted = it->second;
        if (!inRing(F.bonds().GetCyclic(b))) {
            std::uint16_t now = 0;
            F.AnalizeZE(static_cast<std::uint16_t>(b), now);
            if (now != wanted) FlipAboutBond(F, b);
            if (!drawnClearly(F, b)) drawDoubleBondClearly(F, b, wanted);
        } else if (F.bonds().GetBondType(b) == kDoubleBond) {
            rings.push_back({b, wanted == kRingTrans});
        }
    }
    if (rings.empty()) return;
    ShapeRingsForDoubleBonds(F, rings);
    turnRingSubstituentsOut(F, rings);
}

// The double bonds of configurations that F does not draw clearly as wanted, in order. F's
// connections and rings are those of its bonds.
std::vector<AtomPair> doubleBondsAstray(const TEditedMolecule& F, const WantedDoubleBonds& configurations) {
    std::vector<AtomPair> out;
    if (configurations.empty()) return out;
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const auto it = configurations.find(endsOf(F, b));
        if (it == configurations.end()) continue;
        bool right = false;
        if (!inRing(F.bonds().GetCyclic(b))) {
            std::uint16_t now = 0;
            F.AnalizeZE(static_cast<std::uint16_t>(b), now);
            right = now == it->second;
        } else if (const std::optional<bool> trans = RingDoubleBondTrans(F, b)) {
            right = *trans == (it->second == kRingTrans);
        }
        if (!right || !drawnClearly(F, b)) out.push_back(it->first);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Whether every atom of F stands exactly (to the bit) where points has it.
bool samePositions(const TSimpleMolecule& F, std::span<const core::PlaneVector> points) {
    if (points.size() != F.nAtoms() + 1) return false;
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) {
        const core::PlaneVector p = core::atomPosition(F.atoms(), a);
        if (std::memcmp(&p, &points[a], sizeof p) != 0) return false;
    }
    return true;
}

// F's positions by atom number (entry 0 unused) into positions, whose room is kept from drawing to
// drawing.
void takePositions(const TSimpleMolecule& F, std::pmr::vector<core::PlaneVector>& positions) {
    positions.resize(F.nAtoms() + 1);
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) positions[a] = core::atomPosition(F.atoms(), a);
}

bool everyPositionFinite(const TSimpleMolecule& F) {
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a)
        if (!std::isfinite(F.atoms().GetXCoor(a)) || !std::isfinite(F.atoms().GetYCoor(a))) return false;
    return true;
}

void clearBondStereo(TSimpleMolecule& F) {
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) F.bonds().SetStereo(b, 0);
}

// How a drawing is judged: its faults (a crossing weighs more than a crowded pair or a squeezed bond:
// it misleads about the bonds), then its uneven bonds.
struct DrawingScore {
    std::int32_t faults = kNoCrossingsYet, uneven = 0;
    auto operator<=>(const DrawingScore&) const = default;
};

// The pairs of F's atoms nearer than half of mean, F's AverageBondLength. points: room for F's
// positions, which the count reorders.
std::int32_t crowdedPairs(const TSimpleMolecule& F, double mean, std::pmr::vector<core::PlaneVector>& points) {
    points.resize(F.nAtoms());
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) points[a - 1] = core::atomPosition(F.atoms(), a);
    return core::countNearPairsInPlace(points, mean / 2, std::numeric_limits<std::int32_t>::max());
}

// meant: crossings the drawing has on purpose (those of a template in perspective). Faults beyond
// crossings are atoms closer than half a bond, and bonds squeezed or stretched beyond what a cage
// template allows; bonds a quarter longer or a fifth shorter than the mean are no fault, but a drawing
// with fewer of them is the better of two with the same faults (a template stretched over a ring fused
// on loses to the regular rings of the rule layout); bonds to a metal are not weighed so.
// counted: CountCrossings(F, false, mean / 6) where the caller knows it. mean: F's AverageBondLength.
// points: room for F's positions, which the count of crowded pairs reorders. crowded: that count
// (crowdedPairs) where the caller knows it.
DrawingScore scoreOf(const TSimpleMolecule& F, std::int32_t meant, std::optional<std::int32_t> counted, double mean,
                     std::pmr::vector<core::PlaneVector>& points, std::optional<std::int32_t> crowded = std::nullopt) {
    const std::int32_t crossings = std::max(0, (counted ? *counted : CountCrossings(F, false, mean / 6)) - meant);
    DrawingScore score{kCrossingWeight * crossings, 0};
    if (F.nBonds() == 0 || !(mean > 0)) return score;
    score.faults += crowded ? *crowded : crowdedPairs(F, mean, points);
    // Squared lengths tell the even bonds (nearly all) without the exact length's cost; the margin
    // leaves every bond they cannot tell for sure to the exact test.
    const double evenFrom = kEvenBondShortest * kEvenBondShortest * mean * mean * (1 + 1e-9);
    const double evenTo = kEvenBondLongest * kEvenBondLongest * mean * mean * (1 - 1e-9);
    const std::uint32_t n = F.nAtoms();
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) {
        const std::uint32_t a1 = F.bonds().GetAtomNumber(b, 1), a2 = F.bonds().GetAtomNumber(b, 2);
        if (a1 >= 1 && a1 <= n && a2 >= 1 && a2 <= n) {
            const core::PlaneVector d = core::atomPosition(F.atoms(), a1) - core::atomPosition(F.atoms(), a2);
            const double squared = d.x * d.x + d.y * d.y;
            if (squared > evenFrom && squared < evenTo) continue;
        }
        const double l = F.BondLength(b) / mean;
        if (l < kCageBondShortest || l > kCageBondLongest) ++score.faults;
        // A bond to a metal may be drawn longer on purpose (a ligand moved out, a donor beyond a
        // chelate ring that runs inside it): only the others are weighed for evenness.
        if ((l < kEvenBondShortest || l > kEvenBondLongest) &&
            !core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(F.bonds().GetAtomNumber(b, 1))) &&
            !core::TAtomArray::IsMetall(F.atoms().GetPeriodicPosition(F.bonds().GetAtomNumber(b, 2))))
            ++score.uneven;
    }
    return score;
}

// A ring atom of a rigid system, as leastFaultsAfterMending sorts them.
struct RingMember {
    std::uint32_t system;
    core::PlaneVector at;
};

// The lists each drawing of a fragment is judged with, made once for the fragment: they are
// refilled for every drawing, whose atoms are the fragment's. Those of a fragment of some dozens of
// atoms lie in room on the stack (a larger fragment's go on to the heap): they were nearly half the
// allocations of the fragment's own judging.
struct JudgingLists {
    explicit JudgingLists(const TSimpleMolecule& F) : laidOut(&room), points(&room), members(&room), listed(&room) {
        laidOut.reserve(F.nAtoms() + 1);
        points.reserve(F.nAtoms());
        members.reserve(2 * std::size_t{F.nBonds()});
        listed.reserve(F.nAtoms() + 1);
    }
    core::StackOrHeapMemory<3072> room;
    std::pmr::vector<core::PlaneVector> laidOut;  // F's positions by atom number, as the drawing came
    std::pmr::vector<core::PlaneVector> points;   // scoreOf's, reordered by its count
    std::pmr::vector<RingMember> members;         // leastFaultsAfterMending's, with the atoms listed
    std::pmr::vector<std::uint8_t> listed;
    std::vector<std::pair<double, std::uint32_t>> byX;  // relieveTerminalAtoms's atoms by x
};

// The fewest faults scoreOf can find in F, drawn with no crossing on purpose (its rings current), once
// MinimizeCrossings and relieveTerminalAtoms have mended it. Their flips, stretches and turns carry
// each rigid ring system along whole and shorten no bond, so the mean bond can only grow: bonds of one
// ring system that cross, its atoms closer than a half (or a third) of the mean and its bonds shorter
// than a cage allows stay faults. Only clear cases count, beyond what rounding could move. 0 where
// the systems are not rigid. mean: F's AverageBondLength. lists.laidOut: F's positions.
std::int32_t leastFaultsAfterMending(const TSimpleMolecule& F, double mean, JudgingLists& lists) {
    const std::pmr::vector<core::PlaneVector>& position = lists.laidOut;
    const RigidRingSystems systems(F, position, mean);
    if (!systems.rigid() || systems.ringBonds().empty()) return 0;
    std::int32_t faults = kCrossingWeight * systems.clearCrossings();
    for (const auto& [first, second] : systems.ringBonds()) {
        const core::PlaneVector d = position[second] - position[first];
        if (core::dot(d, d) < kCageBondShortest * kCageBondShortest * mean * mean * (1 - 1e-6)) ++faults;
    }
    // Crowded pairs: those nearer than a third of the mean are counted with the crossings as well.
    // Each ring atom once, by system and then along x: a pair half a mean apart along x is no nearer
    // in the plane.
    std::pmr::vector<RingMember>& members = lists.members;
    std::pmr::vector<std::uint8_t>& listed = lists.listed;
    members.clear();
    members.reserve(2 * systems.ringBonds().size());
    listed.assign(F.nAtoms() + 1, false);
    for (const auto& [first, second] : systems.ringBonds())
        for (const std::uint32_t a : {first, second})
            if (!listed[a]) listed[a] = true, members.push_back({systems.systemOf(a), position[a]});
    std::sort(members.begin(), members.end(), [](const RingMember& u, const RingMember& v) {
        return u.system != v.system ? u.system < v.system : u.at.x < v.at.x;
    });
    const double half = mean * mean / 4 * (1 - 1e-6), third = mean * mean / 9 * (1 - 1e-6);
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size() && members[j].system == members[i].system; ++j) {
            const core::PlaneVector d = members[j].at - members[i].at;
            if (d.x >= mean / 2) break;
            const double squared = core::dot(d, d);
            if (squared < half) faults += squared < third ? 1 + kCrossingWeight : 1;
        }
    return faults;
}

// A terminal atom closer than half a bond to another atom (a gem-dimethyl on a template's bridge, a
// methyl against a ring) is turned about its neighbour, by up to 60 degrees, to where it is farthest
// from the rest; it keeps its side of every double bond at that neighbour, so no E/Z changes, and a
// turn that adds a crossing is not taken. mean: F's AverageBondLength. Returns whether an atom
// moved: the caller's mean and counts hold for the drawing otherwise. byX: room for a list of the
// atoms.
bool relieveTerminalAtoms(TEditedMolecule& F, double mean, std::vector<std::pair<double, std::uint32_t>>& byX) {
    if (F.nBonds() < 2) return false;
    if (!(mean > 0)) return false;
    const std::uint32_t n = F.nAtoms();
    // The exact distance to the nearest other atom. Squared distances find the atoms that can be it
    // (a square within rounding of the least), and only those are measured exactly; squares that
    // overflow or lose their precision leave every atom to the exact measure.
    auto leastSquared = [&](std::uint32_t atom, core::PlaneVector p) {
        double least = std::numeric_limits<double>::infinity();
        for (std::uint32_t a = 1; a <= n; ++a) {
            const core::PlaneVector d = core::atomPosition(F.atoms(), a) - p;
            if (a != atom) least = std::min(least, d.x * d.x + d.y * d.y);
        }
        return least;
    };
    auto nearestWithin = [&](std::uint32_t atom, core::PlaneVector p, double least) {
        const double within = least >= 1e-280 && least < std::numeric_limits<double>::max()
                                  ? least * (1 + 1e-9)
                                  : std::numeric_limits<double>::infinity();
        double closest = std::numeric_limits<double>::max();
        for (std::uint32_t a = 1; a <= n; ++a) {
            const core::PlaneVector d = core::atomPosition(F.atoms(), a) - p;
            if (a != atom && !(d.x * d.x + d.y * d.y > within)) closest = std::min(closest, core::length(d));
        }
        return closest;
    };
    auto nearest = [&](std::uint32_t atom, core::PlaneVector p) { return nearestWithin(atom, p, leastSquared(atom, p)); };
    // Squared distances tell the atoms with room (nearly all) without the exact length's cost; the
    // margin leaves every atom the squares cannot tell for sure to the exact test.
    const double roomSquared = mean * mean / 4 * (1 + 1e-6);
    // Only the atoms within that room along x can lack it (the atoms by x, kept in step as terminal
    // atoms move): a long chain's terminal atoms are not each measured against every atom. A few
    // atoms are each measured against all, which costs less than putting them in order.
    const bool few = n <= 32;
    byX.clear();
    bool finite = true;
    if (!few) {
        byX.reserve(n);
        for (std::uint32_t a = 1; a <= n; ++a) {
            const core::PlaneVector p = core::atomPosition(F.atoms(), a);
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            byX.emplace_back(p.x, a);
        }
        std::sort(byX.begin(), byX.end());
    }
    const double window = std::sqrt(roomSquared) * 1.001;
    auto clearlyRoomy = [&](std::uint32_t atom, core::PlaneVector p) {
        if (few) {
            for (std::uint32_t a = 1; a <= n; ++a) {
                if (a == atom) continue;
                const core::PlaneVector d = core::atomPosition(F.atoms(), a) - p;
                if (!(d.x * d.x + d.y * d.y > roomSquared)) return false;
            }
            return true;
        }
        auto it = byX.begin(), end = byX.end();
        if (finite && std::isfinite(window)) {
            it = std::lower_bound(byX.begin(), byX.end(), std::pair{p.x - window, std::uint32_t{0}});
            end = std::upper_bound(it, byX.end(), std::pair{p.x + window, n + 1});
        }
        for (; it != end; ++it) {
            if (it->second == atom) continue;
            const core::PlaneVector d = core::atomPosition(F.atoms(), it->second) - p;
            if (!(d.x * d.x + d.y * d.y > roomSquared)) return false;
        }
        return true;
    };
    // A turn moves the one bond of t: it is judged by that bond's crossings alone, by a counter made
    // when the first crowded atom is found, over positions kept in step with F's.
    std::optional<core::CrossingCounter> counter;
    std::vector<core::PlaneVector> position;
    bool moved = false;
    for (std::uint32_t t = 1; t <= n; ++t) {
        if (F.atoms().GetNB(t) != 1) continue;
        const core::PlaneVector here = core::atomPosition(F.atoms(), t);
        if (clearlyRoomy(t, here)) continue;
        const double before = nearest(t, here);
        if (before >= mean / 2) continue;
        const std::uint32_t c = F.atoms().GetAC(t, 1);
        const core::PlaneVector centre = core::atomPosition(F.atoms(), c), arm = here - centre;
        // The sides t must keep: of each double bond from c to another atom.
        std::vector<std::pair<core::PlaneVector, double>> sides;
        for (int k = 1; k <= F.atoms().GetNB(c); ++k) {
            const std::uint32_t d = F.atoms().GetAC(c, k);
            const std::int32_t b = F.bondNumber(static_cast<std::int32_t>(c), static_cast<std::int32_t>(d));
            if (d == t || b <= 0 || F.bonds().GetBondType(static_cast<std::uint32_t>(b)) != kDoubleBond) continue;
            const core::PlaneVector axis = core::atomPosition(F.atoms(), d) - centre;
            sides.push_back({axis, core::cross(axis, arm)});
        }
        if (!counter) {
            counter.emplace(F);
            position.resize(n + 1);
            for (std::uint32_t a = 1; a <= n; ++a) position[a] = core::atomPosition(F.atoms(), a);
        }
        const std::int32_t crossings = counter->crossingsAt(position, t, 0);
        double best = before;
        core::PlaneVector kept = here;
        bool turned = false;
        for (int step = -6; step <= 6; ++step) {
            if (step == 0) continue;
            const double angle = step * std::numbers::pi / 18;
            const core::PlaneVector p = centre + core::PlaneVector{arm.x * std::cos(angle) - arm.y * std::sin(angle),
                                                                   arm.x * std::sin(angle) + arm.y * std::cos(angle)};
            if (!std::all_of(sides.begin(), sides.end(),
                             [&](const auto& side) { return clearlyOnSide(side.first, p - centre, side.second); }))
                continue;
            // The exact measure lies within rounding of the least square's root: where that root
            // cannot beat the best, neither can the measure.
            const double least = leastSquared(t, p);
            if (std::sqrt(least) * (1 + 1e-9) <= best + 1e-9) continue;
            const double room = nearestWithin(t, p, least);
            if (room <= best + 1e-9) continue;
            position[t] = p;
            if (counter->crossingsAt(position, t, 0) <= crossings) best = room, kept = p, turned = true;
            position[t] = here;
        }
        if (!turned) continue;
        moved = true;
        core::placeAtom(F.atoms(), t, kept);
        position[t] = kept;
        if (few || kept.x == here.x || !finite) continue;
        const core::PlaneVector now = core::atomPosition(F.atoms(), t);
        finite = std::isfinite(now.x) && std::isfinite(now.y);
        byX.erase(std::find(byX.begin(), byX.end(), std::pair{here.x, t}));
        const std::pair entry{now.x, t};
        byX.insert(std::lower_bound(byX.begin(), byX.end(), entry), entry);
    }
    return moved;
}

// changeHeteroRightDown's mirror left to right alone: the heteroatoms towards larger X.
void mirrorHeteroRight(TSimpleMolecule& F) {
    const std::uint32_t n = F.nAtoms();
    if (n < 2) return;
    double low = F.atoms().GetXCoor(1), high = low;
    for (std::uint32_t a = 2; a <= n; ++a)
        low = std::min(low, F.atoms().GetXCoor(a)), high = std::max(high, F.atoms().GetXCoor(a));
    const double middle = (low + high) / 2;
    int before = 0, after = 0;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (core::TAtomArray::IsHetero(F.atoms().GetPeriodicPosition(a))) ++(F.atoms().GetXCoor(a) < middle ? before : after);
    if (before <= after) return;
    for (std::uint32_t a = 1; a <= n; ++a) F.atoms().SetXCoor(a, 2 * middle - F.atoms().GetXCoor(a));
    for (std::uint32_t b = 1; b <= F.nBonds(); ++b) F.bonds().toggleWedge(b);
}

struct FragmentDrawing {
    bool connected = true;     // F's connection table is current (the built-in layouts leave it so)
    bool perspective = false;  // drawn round a cage in perspective, upright as its template stands
};

// Whether two atoms of F may stand closer than bonds mean bonds (NearestAtoms' measure): squared
// distances, with a margin for rounding, pass over the pairs that surely do not. mean: F's
// AverageBondLength. points: room for F's positions.
bool mayStandCloser(const TSimpleMolecule& F, double bonds, double mean, std::pmr::vector<core::PlaneVector>& points) {
    const double bond = F.nBonds() > 0 ? mean : 0;
    if (!(bond > 0)) return false;
    const double limit = bonds * bonds * bond * bond * (1 + 1e-6);
    const std::uint32_t n = F.nAtoms();
    takePositions(F, points);
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = i + 1; j <= n; ++j) {
            const core::PlaneVector d = points[i] - points[j];
            if (!(d.x * d.x + d.y * d.y > limit)) return true;
        }
    return false;
}

FragmentDrawing layOutFragmentByAlternatives(TEditedMolecule& F, const LayoutWork& work, bool connectedOnEntry);

// The drawings of one fragment F, judged in turn: every template that fits it (and the rule layout
// last), the layout around a metal, a chelate wheel and the drawings put aside, each improved by flips
// and judged by its crossings, crowded atoms and squeezed bonds; the first best is kept, and relaxed
// at the last where atoms are still crowded. Its atoms numbered in AEnumerator first.
class FragmentAlternatives {
public:
    // connectedOnEntry: F's connection table is current as it comes.
    FragmentAlternatives(TEditedMolecule& F, const LayoutWork& work, bool connectedOnEntry)
        : F_(F),
          work_(work),
          configurations_(recordDoubleBonds(F, work.drawingCounts, work.given, connectedOnEntry, work.rules.rings())),
          folded_(F),
          lists_(F) {
        start_.MoleculeCopy(&F);
        radial_ = RadialMetalCentre(F) != 0;
    }

    // The templates in turn, the database's first where there is one, and the rule layout last.
    void tryTemplates();
    // A metal complex drawn round its metal, where no drawing so far is faultless.
    void tryAroundMetal() {
        if (radial_ && !metalTried_ && best_.faults > 0) judgeAroundMetal();
    }
    void tryChelateWheel();
    void mendSetAside();
    // F takes the best drawing, relaxed where atoms are still crowded.
    FragmentDrawing takeBest();

private:
    // Drawings that no mending makes faultless (rings drawn across one another by a template that
    // did not fit), put aside unmended with the fewest faults mending leaves: the flip search on
    // them is the costliest of all, and another drawing mostly beats them.
    struct SetAside {
        std::unique_ptr<TEditedMolecule> drawing;
        double mean;  // the drawing's AverageBondLength
        std::int32_t leastFaults;
        int turn;
    };

    void restart() {
        if (holdsBest_) {
            if (!B_) B_ = std::make_unique<TEditedMolecule>();
            B_->MoleculeCopy(&F_);
        }
        holdsBest_ = false;
        F_.MoleculeCopy(&start_);
    }
    // How the drawing in F came about.
    struct Drawn {
        bool builtIn = false;      // by a built-in layout, which leaves F perceived
        bool perspective = false;  // a cage in perspective
        bool aroundMetal = false;  // its ligands radiating from a metal
        // F is known to have nothing the flip search counts (countCrossingsUpTo at a sixth of mean
        // found none), where the search would count again and move nothing.
        bool uncrossed = false;
    };
    // The rest of judge: F mended and scored, and kept when it is the best so far.
    void mendAndScore(std::int32_t meantCrossings, double mean, Drawn drawn, int turn);
    // A metal complex: its ligands, each laid out alone, radiate from the metal, where the templates
    // and the rule layout fold ring ligands at one metal onto one another. Drawn when a drawing has
    // crossings to mend, so that they need not be mended where it is faultless, or at the last where
    // none is.
    void judgeAroundMetal();
    // The built-in layouts leave F perceived; a database's and the layout around a metal may not.
    // ligandCrossings: those of bonds from a metal inside a ring to ligands outside it, also meant.
    void judge(std::int32_t templateCrossings, bool builtIn, std::int32_t ligandCrossings = 0);
    bool hasMetal() const {
        for (std::uint32_t a = 1; a <= start_.nAtoms(); ++a)
            if (core::TAtomArray::IsMetall(start_.atoms().GetPeriodicPosition(a))) return true;
        return false;
    }

    TEditedMolecule& F_;
    const LayoutWork& work_;
    const WantedDoubleBonds configurations_;
    // A porphyrinoid's ring units folded onto its macrocycle weigh as crossings.
    const FoldedRingUnits folded_;
    DrawingScore withFoldedUnits(DrawingScore score) const {
        score.faults += kCrossingWeight * folded_.count(F_);
        return score;
    }
    DrawingScore best_;
    // The best drawing so far is F's own while holdsBest_ (the first scored always is the best so
    // far), else B_'s: it goes to B_ only when F is to take another drawing, which most fragments
    // never do.
    std::unique_ptr<TEditedMolecule> B_;
    bool holdsBest_ = false, bestPerceived_ = false, bestInPerspective_ = false;
    // The best drawing is the one around a metal, which ranks after the others wherever it is drawn:
    // any drawing as good, and any faultless one, is taken over it.
    bool bestAroundMetal_ = false;
    double bestMean_ = 0;    // the best drawing's AverageBondLength
    TSimpleMolecule start_;  // a copy of F's molecule alone: the search state of a TEditedMolecule is not needed
    // A template database must never make a drawing worse than the built-in templates do: where its
    // best still has faults, the built-in route is tried too and the better kept (a tie keeps the
    // database's).
    const bool database_ = RedrawDatabase() != nullptr;
    // Drawings are judged in turn, and of two as good the one judged first is kept; a drawing put
    // aside (below) keeps its turn.
    int judged_ = 0, bestTurn_ = 0;
    std::vector<SetAside> setAside_;
    bool mayPutAside_ = false;  // while the templates and the rule layout are tried
    // Lists every drawing judged takes in turn, made once for the fragment.
    JudgingLists lists_;
    bool radial_ = false;  // F is a metal complex whose ligands may radiate from the metal
    bool metalTried_ = false;
};

void FragmentAlternatives::mendAndScore(std::int32_t meantCrossings, double mean, Drawn drawn, int turn) {
    TEditedMolecule& F = F_;
    const bool builtIn = drawn.builtIn, uncrossed = drawn.uncrossed;
    takePositions(F, lists_.laidOut);
    // A built-in layout leaves F perceived (as restoreDoubleBonds takes it). A drawing the search
    // left as it was has the crossings the search counted in it, and a drawing not moved since
    // its mean was taken has that mean.
    const std::int32_t crossings = uncrossed ? 0 : MinimizeCrossings(F, mean, builtIn && !database_, lists_.laidOut);
    const bool mended = !uncrossed && !samePositions(F, lists_.laidOut);
    const double mendedMean = mended ? F.AverageBondLength() : mean;
    // A terminal atom is turned only where it stands nearer than half a bond to another atom:
    // where no two atoms do, none is (most drawings), and the count that tells so is scoreOf's.
    std::optional<std::int32_t> crowded;
    if (F.nBonds() > 0 && mendedMean > 0 && everyPositionFinite(F)) crowded = crowdedPairs(F, mendedMean, lists_.points);
    const bool relieved = (!crowded || *crowded > 0) && relieveTerminalAtoms(F, mendedMean, lists_.byX);
    const bool unmoved = !mended && !relieved;
    const double scoredMean = relieved ? F.AverageBondLength() : mendedMean;
    if (const DrawingScore score = withFoldedUnits(scoreOf(F, meantCrossings, unmoved ? std::optional(crossings) : std::nullopt,
                                                           scoredMean, lists_.points, relieved ? std::nullopt : crowded));
        score < best_ || (score == best_ && turn < bestTurn_) || (bestAroundMetal_ && (score.faults == 0 || score == best_))) {
        best_ = score;
        bestTurn_ = turn;
        bestAroundMetal_ = drawn.aroundMetal;
        bestMean_ = scoredMean;
        holdsBest_ = true;
        bestPerceived_ = builtIn && !database_;
        bestInPerspective_ = drawn.perspective;
    }
}

void FragmentAlternatives::judgeAroundMetal() {
    TEditedMolecule& F = F_;
    metalTried_ = true;
    restart();
    F.DefineConn();
    const LayoutWork& work = work_;
    if (!LayOutAroundMetal(F, [&](TEditedMolecule& L) { layOutFragmentByAlternatives(L, work, false); })) return;
    restoreDoubleBonds(F, configurations_, false);
    mendAndScore(0, F.AverageBondLength(), {.aroundMetal = true}, ++judged_);
}

void FragmentAlternatives::judge(std::int32_t templateCrossings, bool builtIn, std::int32_t ligandCrossings) {
    TEditedMolecule& F = F_;
    const int turn = ++judged_;
    // A template that crosses its own bonds on purpose is a cage in perspective.
    const bool perspective = templateCrossings > 0;
    const std::int32_t meantCrossings = templateCrossings + ligandCrossings;
    restoreDoubleBonds(F, configurations_, builtIn && !database_);
    // A drawing that had no crossing to mend and was not moved since has none to count again,
    // and the mean bond it was measured by.
    const double mean = F.AverageBondLength();
    // Whether F has crossings beyond those meant, which the flip search would mend: counted
    // when first asked (the drawing around the metal leaves F as it was).
    std::optional<bool> toMend;
    auto hasCrossingsToMend = [&] {
        if (!toMend) toMend = core::countCrossingsUpTo(F, mean / 6, meantCrossings + 1) > meantCrossings;
        return *toMend;
    };
    // One that cannot beat the best however mended is not mended: the rule layout of a cage
    // crosses its own bonds. Before any drawing is scored the bound beats nothing, and only puts
    // a drawing with crossings to mend aside: most first drawings have none, and the count that
    // tells so spares the flip search's own.
    std::int32_t leastFaults = 0;
    if (builtIn && !database_ && meantCrossings == 0) {
        const bool beatsNothing = best_.faults == kNoCrossingsYet && F.nAtoms() <= kFewerFaultsThanNoCrossingsYet &&
                                  F.nBonds() <= kFewerFaultsThanNoCrossingsYet;
        if (!beatsNothing || (mayPutAside_ && hasCrossingsToMend())) {
            takePositions(F, lists_.laidOut);
            if ((leastFaults = leastFaultsAfterMending(F, mean, lists_)) > best_.faults) return;
        }
    }
    if (radial_ && !metalTried_ && hasCrossingsToMend()) {
        TEditedMolecule held;
        held.MoleculeCopy(&F);
        judgeAroundMetal();
        restart();
        F.MoleculeCopy(&held);
    }
    // A drawing with crossings to mend does not displace a faultless one around the metal: the
    // search for the flips that mend it (milliseconds for a few ring ligands at one metal) is saved.
    if (bestAroundMetal_ && best_.faults == 0 && hasCrossingsToMend()) return;
    // leastFaults > 0 only where no crossing is meant.
    if (mayPutAside_ && leastFaults > 0 && hasCrossingsToMend()) {
        auto drawing = std::make_unique<TEditedMolecule>();
        drawing->MoleculeCopy(&F);
        setAside_.push_back({std::move(drawing), mean, leastFaults, turn});
        return;
    }
    mendAndScore(meantCrossings, mean,
                 {.builtIn = builtIn, .perspective = perspective, .uncrossed = meantCrossings == 0 && toMend == false}, turn);
}

void FragmentAlternatives::tryTemplates() {
    TEditedMolecule& F = F_;
    bool fresh = true;  // F is still a copy of start
    // Every layout below starts from a copy of start: what the template list finds of it holds for all.
    FragmentFacts facts;
    mayPutAside_ = true;
    for (const TemplateRoute route : {TemplateRoute::Configured, TemplateRoute::BuiltIn}) {
        if (route == TemplateRoute::BuiltIn && (!database_ || (best_.faults == 0 && !bestAroundMetal_))) break;
        for (std::int32_t J = 0; J >= 0;) {
            if (!fresh) restart();
            fresh = false;
            // The parts of a database drawing that did not join are laid out otherwise inside
            // layoutFragment; anything else it raises is a fault of ours, not a worse drawing.
            std::int32_t made = 0;
            J = layoutFragment(F, J, 0, route, work_.rules, &made, &facts);
            // J - 1 is the template this layout went round, whose own crossings are meant.
            judge(J > 0 ? templatesOf(route).ownCrossings[static_cast<std::size_t>(J - 1)] : 0, true, made);
            if (best_.faults == 0 && !bestAroundMetal_) J = -1;
        }
    }
    mayPutAside_ = false;
}

// A faultless template drawing is kept even with uneven bonds: against it, the rule layout drew a
// cage across itself nearly every time, and nothing a chemist would rather see.
// A metal whose chelate rings are all one ligand's and pass through it: the rings as a wheel round the
// metal, the core the rest is drawn round. The templates and the rule layout fold them onto one
// another. Without a metal there is no wheel to look for, nor F to restart and perceive for it.
void FragmentAlternatives::tryChelateWheel() {
    TEditedMolecule& F = F_;
    if ((best_.faults > 0 || bestAroundMetal_) && hasMetal()) {
        restart();
        perceiveRings(F);
        if (const auto wheel = ChelateWheel(F); !wheel.empty()) {
            TEditedMolecule T;
            std::vector<std::uint32_t> image{0};
            for (const auto& [a, p] : wheel) {
                core::TSingleAtom atom = F.atoms().GetData(a);
                atom.RX = p.x;
                atom.RY = p.y;
                T.atoms().Append(&atom, 1);
                image.push_back(a);
            }
            layoutAroundTemplate(F, T, image, TemplateRoute::Configured, work_.rules);
            judge(0, true);
        }
    }
}

// A drawing put aside is mended only where it may still beat the best. None of them stopped the
// templates early or kept the drawings after them from being tried: none can come out faultless.
// Those that mending may leave with the fewest faults are mended first: the best they make spares
// the others whose least faults it already beats (the best is the same in any order, as two
// drawings as good are told apart by their turns).
void FragmentAlternatives::mendSetAside() {
    std::stable_sort(setAside_.begin(), setAside_.end(),
                     [](const SetAside& u, const SetAside& v) { return u.leastFaults < v.leastFaults; });
    for (const SetAside& aside : setAside_) {
        if (aside.leastFaults > best_.faults) continue;
        restart();
        F_.MoleculeCopy(aside.drawing.get());
        mendAndScore(0, aside.mean, {.builtIn = true}, aside.turn);
    }
}

FragmentDrawing FragmentAlternatives::takeBest() {
    TEditedMolecule& F = F_;
    if (!holdsBest_) F.MoleculeCopy(B_.get());
    // F now holds the best drawing; its connection table is current when a built-in layout drew it.
    if (!bestPerceived_) F.DefineConn();
    bool connected = true;
    // Atoms still crowded (two donors of one chelate at its metal), or two atoms of one ring system
    // only just clear (a trans double bond in a bridge): the best drawing relaxed as a whole, taken
    // when it is better, or as good with those atoms farther apart.
    // A faultless drawing rarely has two atoms that close: the nearest pair is looked for only where
    // one may be. A faultless drawing around a metal is not relaxed: each ligand was drawn, and
    // relaxed, on its own (a chelate with its metal), and a ring system through the metal only joins
    // atoms of two ligands, which the relaxation would pull out of their places.
    if (F.nAtoms() <= kMostRelaxedAtoms &&
        (best_.faults > 0 || (!bestAroundMetal_ && mayStandCloser(F, kComfortablyClear, bestMean_, lists_.laidOut)))) {
        const NearestPair nearest = NearestAtoms(F, bestMean_);
        const bool tight = nearest.distance < kComfortablyClear && InOneRingSystem(F, nearest.first, nearest.second);
        if (best_.faults > 0 || tight) {
            if (!B_) B_ = std::make_unique<TEditedMolecule>();
            B_->MoleculeCopy(&F);
            connected = false;
            // The relaxation may pull a double bond's neighbour onto its line or across it: a
            // drawing that leaves a double bond less clear than the best drew it is not taken.
            if (!bestPerceived_ && !configurations_.empty()) perceiveRings(F);
            const std::vector<AtomPair> astray = doubleBondsAstray(F, configurations_);
            if (RelaxCrowdedDrawing(F, bestMean_)) {
                restoreDoubleBonds(F, configurations_, false);
                const std::vector<AtomPair> astrayNow = doubleBondsAstray(F, configurations_);
                const bool kept = std::includes(astray.begin(), astray.end(), astrayNow.begin(), astrayNow.end());
                const double relaxedMean = F.AverageBondLength();
                const double scoredMean = relieveTerminalAtoms(F, relaxedMean, lists_.byX) ? F.AverageBondLength() : relaxedMean;
                const DrawingScore score = withFoldedUnits(scoreOf(F, 0, std::nullopt, scoredMean, lists_.points));
                if (kept && (score < best_ || (tight && score == best_ &&
                                               NearestAtoms(F, scoredMean).distance > nearest.distance + kClearlyFarther))) {
                    B_->MoleculeCopy(&F);
                    best_ = score;
                }
            }
            F.MoleculeCopy(B_.get());
        }
    }
    clearBondStereo(F);
    return {connected, bestInPerspective_};
}

// Every template that fits F in turn (and the rule layout last), each improved by flips and judged
// by its crossings, crowded atoms and squeezed bonds; the first best is kept. connectedOnEntry: F's
// connection table is current as it comes.
FragmentDrawing layOutFragmentByAlternatives(TEditedMolecule& F, const LayoutWork& work, bool connectedOnEntry) {
    for (std::uint32_t a = 1; a <= F.nAtoms(); ++a) {
        core::TSingleAtom atom = F.atoms().GetData(a);
        atom.AEnumerator = static_cast<std::uint16_t>(a);
        F.atoms().PutData(a, atom);
    }
    FragmentAlternatives alternatives(F, work, connectedOnEntry);
    alternatives.tryTemplates();
    alternatives.tryAroundMetal();
    alternatives.tryChelateWheel();
    alternatives.mendSetAside();
    return alternatives.takeBest();
}

// The fragments, each laid out, one after another in W, with the rectangle each takes.
std::vector<FragmentRect> joinFragments(TEditedMolecule& W, const std::vector<std::unique_ptr<TEditedMolecule>>& fragments) {
    W.MoleculeZero();
    std::vector<FragmentRect> rects;
    for (const auto& fragment : fragments) {
        double fx0 = 0, fx1 = 0, fy0 = 0, fy1 = 0;
        bool first = true;
        const auto offset = static_cast<std::uint16_t>(core::appendMolecule(W, *fragment, [&](core::TSingleAtom& atom) {
            const double x = atom.RX, y = atom.RY;  // the record is packed: no references to its fields
            if (first) fx0 = fx1 = x, fy0 = fy1 = y, first = false;
            fx0 = std::min(fx0, x), fx1 = std::max(fx1, x);
            fy0 = std::min(fy0, y), fy1 = std::max(fy1, y);
        }));
        FragmentRect rect;
        rect.firstAtom = offset + 1;
        rect.width = static_cast<float>(fx1 - fx0);
        rect.height = static_cast<float>(fy1 - fy0);
        rects.push_back(rect);
    }
    W.DefineConn();
    return rects;
}

// Several fragments side by side, each in its packed rectangle.
void packFragments(TEditedMolecule& W, std::vector<FragmentRect>& rects) {
    if (rects.size() < 2) return;
    const double H = W.AverageBondLength();
    for (FragmentRect& rect : rects) rect.width += static_cast<float>(H), rect.height += static_cast<float>(H);
    PackFragmentRects(rects, kPackingRatio);
    for (const FragmentRect& rect : rects) {
        const std::vector<std::uint16_t> walked = W.fragmentOf(static_cast<std::uint32_t>(rect.firstAtom)).atoms;
        const std::vector<std::uint32_t> atoms(walked.begin(), walked.end());
        PlaceFragmentInRect(W, atoms, H / 2, rect);
    }
}

// The new coordinates into M, once W has been checked to name every atom of M exactly once.
void writeCoordinatesBack(TSimpleMolecule& M, const TSimpleMolecule& W) {
    const std::uint32_t n = M.nAtoms();
    assert(W.nAtoms() == n);
    // W's atom for each of M's.
    core::StackOrHeap<std::uint32_t, 256 + 1> room(std::size_t{n} + 1);
    std::uint32_t* const source = room.values().data();
    std::fill_n(source, n + 1, 0u);
    for (std::uint32_t k = 1; k <= n; ++k) {
        const std::int32_t i = identity(W, k);
        assert(i >= 1 && static_cast<std::uint32_t>(i) <= n && source[static_cast<std::uint32_t>(i)] == 0 &&
               "W names each atom of M once");
        source[static_cast<std::uint32_t>(i)] = k;
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
        M.atoms().SetXCoor(i, W.atoms().GetXCoor(source[i]));
        M.atoms().SetYCoor(i, W.atoms().GetYCoor(source[i]));
    }
}

}  // namespace

void FineRedrawMolecule(TSimpleMolecule& M, const std::vector<RingBondConfiguration>& givenRingBonds) {
    platform::RandomGenerator random = platform::RandomGenerator::reproducible();
    FineRedrawMolecule(M, random, givenRingBonds);
}

void FineRedrawMolecule(TSimpleMolecule& M, platform::RandomGenerator& random,
                        const std::vector<RingBondConfiguration>& givenRingBonds) {
    core::RuleLayoutWork rules;
    FineRedrawMolecule(M, random, rules, givenRingBonds);
}

void FineRedrawMolecule(TSimpleMolecule& M, platform::RandomGenerator& random, core::RuleLayoutWork& rules,
                        const std::vector<RingBondConfiguration>& givenRingBonds) {
    M.DefineConn();
    // A bond that names no atom empties the molecule.
    const std::uint32_t n = M.nAtoms();
    if (n == 0) return;
    LayoutWork work{random, rules};
    const bool randomStart = startFromRandomPoints(M, work.random);
    work.drawingCounts = !randomStart;
    work.targetLength = M.AverageBondLength();
    for (const RingBondConfiguration& c : givenRingBonds)
        if (c.bond >= 1 && c.bond <= M.nBonds())
            work.given[std::minmax<std::int32_t>(M.bonds().GetAtomNumber(c.bond, 1), M.bonds().GetAtomNumber(c.bond, 2))] =
                c.trans;

    // The working copy holds M's atoms and bonds alone, as each fragment cut from it would, but for
    // the hydrogens drawn as atoms, which are put back once the rest is laid out.
    const core::ExplicitHydrogens hydrogens(M);
    const core::HydrogenAloneEnds hydrogenEnds(M, hydrogens, [&](std::uint32_t) { return work.drawingCounts; });
    TEditedMolecule W;
    if (hydrogens.empty()) {
        M.atoms().AssignTo(W.atoms());
        M.bonds().AssignTo(W.bonds());
        for (std::uint32_t a = 1; a <= n; ++a) setIdentity(W, a, static_cast<std::int32_t>(a));
    } else {
        hydrogens.copySkeleton(M, W);
        W.DefineConn();
    }
    // The rule layout keeps its clearances in bond lengths of about 1, and tangles fused rings from
    // a start whose bonds are several units long: the working copy starts at bond length 1, and the
    // drawing is scaled to targetLength at the end.
    if (randomStart) scaleFromBondLength(W, work.targetLength, 1.0);
    // The wedged centres, read before the layout: M's connection table is current.
    core::StereoKeeper stereo;
    core::TBondConnection table;
    bool wedgedBefore = false;
    for (std::uint32_t b = 1; b <= M.nBonds() && !wedgedBefore; ++b) wedgedBefore = isWedge(M.bonds().GetBondType(b));
    if (wedgedBefore) {
        M.DefineBondConnection(table);
        stereo.recordCentres(M, table);
    }

    // W's connection table is M's, which is current.
    const std::vector<std::unique_ptr<TEditedMolecule>> fragments = splitFragments(W);
    // A molecule of one piece is laid out in W, whose atoms are M's with their connections as just
    // built, unless M's brackets counted in the valences (W has none).
    const bool connected = fragments.empty() && M.brackets().MaxIndex() == 0;
    auto layOutPiece = [&](TEditedMolecule& F) {
        const FragmentDrawing drawing = layOutFragmentByAlternatives(F, work, connected);
        if (!drawing.connected) F.DefineConn();
        // A cage in perspective keeps the way its template stands (the rule that turns flat ring
        // systems to their widest turned adamantane by 45 degrees); it may only be mirrored left to
        // right, which keeps it upright.
        if (!drawing.perspective) OrientFragment(F, nullptr);
        scaleToBondLength(F, work.targetLength);
        if (drawing.perspective) mirrorHeteroRight(F);
        else F.changeHeteroRightDown(nullptr, 0);
    };
    if (fragments.empty()) layOutPiece(W);
    for (const auto& fragment : fragments) layOutPiece(*fragment);
    // One piece is the drawing itself: nothing to join or pack (scaled once more all the same, as
    // the joined drawing would be, which may move the last bit).
    if (!fragments.empty()) {
        std::vector<FragmentRect> rects = joinFragments(W, fragments);
        packFragments(W, rects);
    }
    scaleToBondLength(W, work.targetLength);
    if (!hydrogens.empty()) {
        // Put back where they stand clearest, then mended as the layout mends its own drawings: a
        // group whose hydrogens cross a bond is flipped. A flip may leave a group's hydrogens in a
        // ring, across a bond or crowding an atom again, and it is turned once more (the layout's
        // relief of crowded terminal atoms pushed hydrogens into rings).
        hydrogens.placeBack(M, W, work.targetLength);
        W.DefineConn();
        // The flips and turns of the crossing search may take a double bond's neighbour across its
        // line, which reads as the other isomer: such a search is not kept.
        const core::DoubleBondSides sides(W);
        const std::vector<core::PlaneVector> placed = core::atomPositions(W.atoms());
        MinimizeCrossings(W, W.AverageBondLength());
        if (!sides.kept(W)) core::placeAtoms(W.atoms(), placed);
        core::turnCrowdedGroups(W, hydrogens.placedIn(W), W.AverageBondLength());
    }
    // A new drawing that leaves a wedged centre unreadable, where the old one was readable, is not
    // taken: the configuration outweighs the looks. Without a wedged centre every drawing is readable.
    const bool mayKeepOld = !randomStart && stereo.hasCentres();
    const std::vector<core::PlaneVector> drawn = mayKeepOld ? core::atomPositions(M.atoms()) : std::vector<core::PlaneVector>{};
    writeCoordinatesBack(M, W);
    if (mayKeepOld && !stereo.everyCentreReadable(M)) {
        core::placeAtoms(M.atoms(), drawn);
        if (stereo.everyCentreReadable(M)) return;
        writeCoordinatesBack(M, W);
    }
    core::flattenDepth(M.atoms());
    hydrogenEnds.restore(M);
    // M's bonds, and so its connection table, are those the centres were read with.
    stereo.restoreCentres(M, table);
    // The new drawing may leave a wedge between two neighbours it now reads both ways from. Without
    // a wedge there is nothing to move (M's connection table, built above, is current).
    bool wedged = false;
    for (std::uint32_t b = 1; b <= M.nBonds() && !wedged; ++b) wedged = isWedge(M.bonds().GetBondType(b));
    if (wedged) core::moveUnclearWedges(M);
}

}  // namespace geometry::layout
