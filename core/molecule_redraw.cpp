// Rule-based 2-D coordinates: rings as regular polygons, chains as zig-zags, substituents fanned out
// at fixed angles, all with bond length 1, then moved, turned or rescaled back by the mode.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/chem_codes.h"
#include "core/explicit_hydrogens.h"
#include "core/molecule.h"
#include "core/part_relief.h"
#include "core/plane_vector.h"
#include "core/redraw_modes.h"
#include "core/ring_store.h"
#include "core/rule_layout_work.h"
#include "core/smallest_rings.h"
#include "core/stereo_keeper.h"

namespace core {

using namespace chem;

namespace {

constexpr double kPi = std::numbers::pi;

enum StepKind : int { kSeed = 0, kChainAtom = 1, kRingOnAtom = 2, kRingOnBond = 3, kBridgingRing = 4 };

struct Step {
    StepKind kind = kSeed;
    std::uint32_t atom = 0;
    std::uint32_t anchor = 0, secondAnchor = 0;
    int count = 0;
    int group = -1;  // ring steps: the ring's new atoms in plan order
};

PlaneVector nonZero(PlaneVector v) { return v.x == 0 && v.y == 0 ? PlaneVector{1, 0} : v; }

int sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A bridge across a ring drawn before it (a cryptand's third strand): a zig-zag along the straight
// line between its two anchors, its end bonds flatter than the rest so that they keep clear of the
// ring bonds at the anchors. Empty when the bridge is too long or too short for the distance.
std::vector<PlaneVector> zigzagBridge(PlaneVector from, PlaneVector to, int atoms, bool mirrored) {
    const double d = length(to - from);
    if (atoms < 2 || !(d > 0)) return {};
    // Middle bonds at +-theta to the line, the end bonds at phi with sin phi = sin theta / 2, so
    // that the sideways steps cancel: 2 cos phi + (atoms - 1) cos theta = d.
    auto span = [&](double theta) { return 2 * std::cos(std::asin(std::sin(theta) / 2)) + (atoms - 1) * std::cos(theta); };
    constexpr double kSteepest = kPi / 3;
    if (d >= span(0) || d <= span(kSteepest)) return {};
    double low = 0, high = kSteepest;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (span(middle) > d ? low : high) = middle;
    }
    const double theta = (low + high) / 2, phi = std::asin(std::sin(theta) / 2);
    const PlaneVector u = unit(to - from), v = PlaneVector{-u.y, u.x} * (mirrored ? -1.0 : 1.0);
    std::vector<PlaneVector> result;
    PlaneVector p = from;
    for (int j = 0; j < atoms; ++j) {
        // Bond j: the first at +phi, then -theta, +theta, ... alternating.
        const double angle = j == 0 ? phi : (j % 2 == 1 ? -theta : theta);
        p = p + u * std::cos(angle) + v * std::sin(angle);
        result.push_back(p);
    }
    return result;
}

// Modes that keep the unlisted atoms where they are, and modes laid out from the anchor atom.
bool fixesUnlistedAtoms(RedrawMode mode) { return mode == kRedrawInPlace || mode == kRedrawAmongFixed; }
bool anchoredMode(RedrawMode mode) { return mode == kRedrawFromAnchor || mode == kRedrawOnAnchorAtom; }

constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
// Layouts of more atoms than this find the atoms near a new position through a grid of unit squares.
constexpr std::size_t kGriddedFrom = 128;
constexpr double kFullRoom = 1.0;

// The unit square of a coordinate, held within a range that every finite drawing keeps (a position
// that is not finite falls in the square of 0).
std::int64_t gridCell(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -1e9, 1e9)));
}
std::int64_t gridKey(std::int64_t x, std::int64_t y) { return x * 4'000'000'007LL + y; }

}  // namespace

// Each list is cleared or filled before it is read.
struct RuleLayoutWork::Lists {
    // Of one Redraw call: the listed atoms and bonds, each once (listed atoms marked by number in
    // movable), and the configurations the drawing gave before the layout.
    std::vector<std::uint32_t> atoms, bonds;
    std::vector<std::uint8_t> movable, bondListed;
    TBondConnection bondTable;
    StereoKeeper stereo;
    std::vector<std::uint8_t> listed, placed, groupDone, listedBond;
    std::vector<RingEntry> rings;
    // Rings of earlier calls, whose lists keep their room for the next call's, and the smallest
    // rings through the listed bonds as found.
    std::vector<RingEntry> spareRings;
    RingStore smallestRings;
    std::vector<Step> steps;
    // Ring steps' atoms, group after group in one list (group g's from groupStart[g] on), and the
    // ring being planned.
    std::vector<std::uint32_t> groupAtoms, cycle;
    std::vector<std::size_t> groupStart;
    std::vector<std::size_t> frontier, listPlace;
    std::vector<PlaneVector> roomScratch, ringPositions, trialPositions;
    std::vector<std::uint32_t> placedSlot, placedAtoms;
    std::vector<PlaneVector> placedPoints;
    std::vector<std::uint32_t> branchMark;
    std::uint32_t branchStamp = 0;  // kept too, so that old marks never equal a new walk's
    std::vector<std::uint32_t> branchQueue[2];
    CrowdingLists crowding;
    ReliefLists relief;
};

RuleLayoutWork::RuleLayoutWork() : lists_(std::make_unique<Lists>()) {}
RuleLayoutWork::~RuleLayoutWork() = default;

const TListar& RuleLayoutWork::numbersUpTo(std::uint32_t count) {
    const std::uint32_t held = numbers_.MaxIndex();
    if (count > held) {
        numbers_.ReDim(count);
        for (std::uint32_t k = held + 1; k <= count; ++k) numbers_.PutData(k, static_cast<std::uint16_t>(k));
    }
    return numbers_;
}

namespace {

// The smallest distance from the positions to the points forEach(visit) hands to visit, 1e9 without
// any. Squared distances find the nearest cheaply; the exact lengths (which the callers compare) are
// taken only of the pairs within rounding of it, among which the smallest length lies. Those pairs
// are kept as they come, dropping those a nearer pair leaves out of reach, so that the points are
// walked once; only where more than a few are within reach at once are they walked again.
template <typename ForEach> double nearestDistance(std::span<const PlaneVector> positions, ForEach forEach) {
    constexpr double kRounding = 1 + 1e-9;
    auto squared = [](PlaneVector d) { return d.x * d.x + d.y * d.y; };
    std::array<PlaneVector, 8> kept;
    std::size_t keptCount = 0;
    bool overflow = false;
    double nearestSquared = std::numeric_limits<double>::infinity();
    forEach([&](PlaneVector q) {
        for (const PlaneVector& p : positions) {
            const PlaneVector d = p - q;
            const double s = squared(d);
            if (!(s <= nearestSquared * kRounding)) continue;
            if (s < nearestSquared) {
                // Every pair kept lies at the nearest so far or beyond: clearly beyond the new
                // reach, all go.
                const double reach = s * kRounding;
                if (nearestSquared > reach) keptCount = 0;
                else
                    keptCount = static_cast<std::size_t>(std::remove_if(kept.begin(), kept.begin() + keptCount,
                                                                        [&](PlaneVector e) { return !(squared(e) <= reach); }) -
                                                         kept.begin());
                nearestSquared = s;
            }
            if (keptCount < kept.size()) kept[keptCount++] = d;
            else overflow = true;
        }
    });
    const double candidate = nearestSquared * kRounding;
    double nearest = 1e9;
    if (!overflow) {
        for (std::size_t i = 0; i < keptCount; ++i)
            if (squared(kept[i]) <= candidate) nearest = std::min(nearest, length(kept[i]));
        return nearest;
    }
    forEach([&](PlaneVector q) {
        for (const PlaneVector& p : positions) {
            const PlaneVector d = p - q;
            if (squared(d) <= candidate) nearest = std::min(nearest, length(d));
        }
    });
    return nearest;
}

// Everything one Redraw call works with.
class Layout {
public:
    // bk: the molecule's bond table, current; the layout moves atoms and never changes a bond.
    Layout(RuleLayoutWork& work, TSimpleMolecule& mol, const TBondConnection& bk, const std::vector<std::uint32_t>& atoms,
           const std::vector<std::uint32_t>& bonds, RedrawMode mode, std::uint32_t anchorAtom, std::uint32_t anchorBond)
        : lists_(work.lists()),
          ringWork_(work.rings()),
          mol_(mol),
          A_(mol.atoms()),
          B_(mol.bonds()),
          bk_(bk),
          listedAtoms_(atoms),
          listedBonds_(bonds),
          mode_(mode),
          anchorAtom_(anchorAtom),
          anchorBond_(anchorBond) {
        const std::uint32_t n = A_.NAtoms();
        listed_.assign(n + 1, false);
        for (std::uint32_t a : listedAtoms_) listed_[a] = true;
        placed_.assign(n + 1, false);
        for (RingEntry& ring : rings_) lists_.spareRings.push_back(std::move(ring));
        rings_.clear();
        steps_.clear();
        groupAtoms_.clear();
        groupStart_.assign(1, 0);
        frontier_.clear();
        placedAtoms_.clear();
        placedPoints_.clear();
        // Room for every atom at once: lists grown step by step would allocate again and again in
        // fresh work lists.
        for (auto* list : {&placedAtoms_, &branchQueue_[0], &branchQueue_[1]}) list->reserve(n + 1);
        placedPoints_.reserve(n + 1);
        roomScratch_.reserve(n + 1);
        frontier_.reserve(n + 1);
        steps_.reserve(n + 1);
    }

    void run(bool pushApart);

private:
    bool fixesUnlisted() const { return fixesUnlistedAtoms(mode_); }
    bool anchored() const { return anchoredMode(mode_); }
    PlaneVector at(std::uint32_t a) const { return atomPosition(A_, a); }
    void put(std::uint32_t a, PlaneVector p) {
        placeAtom(A_, a, p);
        if (a < placedSlot_.size() && placedSlot_[a] != 0) placedPoints_[placedSlot_[a] - 1] = p;
    }

    void buildRings();
    void centreAndScale();
    void resetPlaced();
    void markPlanned(std::uint32_t a);
    void pushFrontier(std::size_t place) {
        frontier_.push_back(place);
        std::push_heap(frontier_.begin(), frontier_.end(), std::greater<>());
    }
    void plan();
    bool planRing();
    void planOneAtom();
    std::uint32_t seedAtom() const;
    void walk();
    // What the rules for a chain atom read at its anchor: the anchor's place and neighbour count, the
    // sum of the bonds from its placed neighbours (a direction where they cancel out) and of the
    // bonds one step further back.
    struct ChainSite {
        std::uint32_t anchor = 0, atom = 0;
        PlaneVector here, sum, behind;
        int neighbours = 0, placedCount = 0;
    };
    void placeChainAtom(std::uint32_t anchor, std::uint32_t atom);
    ChainSite chainSite(std::uint32_t anchor, std::uint32_t atom) const;
    void placeFrom(const ChainSite& site, std::uint32_t x, PlaneVector direction);
    // A neighbour placed here besides the planned atom must be an atom this call may move.
    bool movableHere(std::uint32_t x) const { return !placed_[x] && listed_[x]; }
    // The first placed neighbour of previous other than anchor: the atom before the previous one.
    std::uint32_t atomBefore(std::uint32_t previous, std::uint32_t anchor) const;
    // Positive when an atom one step from the anchor along direction lies on the side of the bond
    // from previous to the anchor that beforePrevious lies on, negative on the other side.
    double sidesAlong(const ChainSite& site, std::uint32_t previous, std::uint32_t beforePrevious, PlaneVector direction) const;
    // The rule for a carbon of four neighbours, two of them ends, and the rule for an atom between
    // two rings; false, nothing placed, where the rule does not apply.
    bool placeAroundQuaternaryCarbon(const ChainSite& site);
    bool placeAtRingJunction(const ChainSite& site);
    // The anchor's neighbour count as a chain's shape reads it: 3 for an atom that a chain passes
    // straight through (a triple bond, an allene, a bridge between two heavy hubs).
    int chainNeighbourCount(std::uint32_t anchor) const;
    // The turn from the sum's direction to the planned atom, by the chain rules.
    double chainTurn(const ChainSite& site);
    void placeRing(const Step& step);
    PlaneVector placedSum(std::uint32_t a, int& placedCount) const;
    PlaneVector ringSide(std::uint32_t a1, std::uint32_t a2) const;
    double clearance(std::span<const PlaneVector> positions, std::span<const std::uint32_t> fresh) const;
    // The room clearance gives where it is under half a bond, and kFullRoom where every atom it measures
    // lies clearly farther: the callers look no further then, and most positions have that room.
    double roomUnderHalf(std::span<const PlaneVector> positions, std::span<const std::uint32_t> fresh) const;
    void markPlaced(std::uint32_t a);
    std::uint32_t bondBetween(std::uint32_t a1, std::uint32_t a2) const;
    void rescale(std::uint32_t a) { put(a, centre_ + (at(a) - centre_) * (1 / scale_)); }
    void placeSeedClear(std::uint32_t seed);
    bool branchAtLeastAsLarge(std::uint32_t first, std::uint32_t second, std::uint32_t excluded);

    RuleLayoutWork::Lists& lists_;
    RingPerceptionWork& ringWork_;
    TSimpleMolecule& mol_;
    TAtomArray& A_;
    TBondArray& B_;
    const TBondConnection& bk_;
    const std::vector<std::uint32_t>& listedAtoms_;
    const std::vector<std::uint32_t>& listedBonds_;
    RedrawMode mode_;
    std::uint32_t anchorAtom_, anchorBond_;
    std::vector<std::uint8_t>& listed_ = lists_.listed;
    std::vector<std::uint8_t>& placed_ = lists_.placed;
    std::vector<RingEntry>& rings_ = lists_.rings;
    std::vector<Step>& steps_ = lists_.steps;
    std::vector<std::uint32_t>& groupAtoms_ = lists_.groupAtoms;
    std::vector<std::size_t>& groupStart_ = lists_.groupStart;
    std::size_t groupCount() const { return groupStart_.size() - 1; }
    std::span<const std::uint32_t> group(int g) const {
        const auto k = static_cast<std::size_t>(g);
        return {groupAtoms_.data() + groupStart_[k], groupStart_[k + 1] - groupStart_[k]};
    }
    // While planning: the places in listedAtoms_ of unplaced atoms that have a placed neighbour,
    // smallest first (entries whose atom was placed since are skipped: a heap by std::greater), and
    // each atom's place in listedAtoms_ (kUnlisted for an atom not listed).
    std::vector<std::size_t>& frontier_ = lists_.frontier;
    std::vector<std::size_t>& listPlace_ = lists_.listPlace;
    // While walking a large layout: the placed atoms by the unit square they lie in.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid_;
    bool gridded_ = false;
    std::vector<PlaneVector>& roomScratch_ = lists_.roomScratch;  // clearance's atoms
    // While walking: the placed atoms and their positions, in the order they were placed (an atom's
    // place in the lists plus one in placedSlot_, 0 while it is not placed), so that measuring room
    // reads neither the unplaced atoms nor the atom table.
    std::vector<std::uint32_t>& placedSlot_ = lists_.placedSlot;
    std::vector<std::uint32_t>& placedAtoms_ = lists_.placedAtoms;
    std::vector<PlaneVector>& placedPoints_ = lists_.placedPoints;
    PlaneVector centre_;
    double scale_ = 1;
    PlaneVector anchorDirection_{1, 0};
    // The two walks of branchAtLeastAsLarge: atoms reached, marked with the walk's stamp.
    std::vector<std::uint32_t>& branchMark_ = lists_.branchMark;
    std::uint32_t& branchStamp_ = lists_.branchStamp;
    std::vector<std::uint32_t> (&branchQueue_)[2] = lists_.branchQueue;
};

// The atoms reached from first and from second without passing through excluded are counted in
// turn, one atom each, and the count stops once the smaller branch is done: a long chain with side
// groups is not walked to its end at every branch point. Two walks that meet are one branch.
bool Layout::branchAtLeastAsLarge(std::uint32_t first, std::uint32_t second, std::uint32_t excluded) {
    const std::uint32_t n = A_.NAtoms();
    if (branchMark_.size() < n + 1) branchMark_.assign(n + 1, 0);
    if (branchStamp_ + 2 < branchStamp_) {
        std::fill(branchMark_.begin(), branchMark_.end(), 0);
        branchStamp_ = 0;
    }
    const std::uint32_t stamps[2] = {branchStamp_ + 1, branchStamp_ + 2};
    branchStamp_ += 2;
    std::size_t head[2] = {0, 0};
    for (int w = 0; w < 2; ++w) {
        branchQueue_[w].clear();
        const std::uint32_t start = w == 0 ? first : second;
        branchQueue_[w].push_back(start);
        branchMark_[start] = stamps[w];
    }
    // One atom of walk w explored; false when the other walk's atoms were met.
    auto step = [&](int w) {
        std::vector<std::uint32_t>& queue = branchQueue_[w];
        const std::uint32_t atom = queue[head[w]++];
        for (int k = 1; k <= A_.GetNB(atom); ++k) {
            const std::uint32_t x = A_.GetAC(atom, k);
            if (x == excluded || x == 0 || x > n || branchMark_[x] == stamps[w]) continue;
            if (branchMark_[x] == stamps[1 - w]) return false;
            branchMark_[x] = stamps[w];
            queue.push_back(x);
        }
        return true;
    };
    auto done = [&](int w) { return head[w] == branchQueue_[w].size(); };
    while (!done(0) && !done(1))
        if (!step(0) || !step(1)) return true;
    if (done(0)) {
        const std::size_t size = branchQueue_[0].size();
        while (!done(1) && branchQueue_[1].size() <= size)
            if (!step(1)) return true;
        return branchQueue_[1].size() <= size;
    }
    const std::size_t size = branchQueue_[1].size();
    while (!done(0) && branchQueue_[0].size() < size)
        if (!step(0)) return true;
    return branchQueue_[0].size() >= size;
}

std::uint32_t Layout::bondBetween(std::uint32_t a1, std::uint32_t a2) const {
    for (int k = 1; k <= bk_.GetNB(a1); ++k) {
        const std::uint32_t b = bk_.GetBN(a1, k);
        if (B_.getOppositeAtomNo(b, a1) == a2) return b;
    }
    return 0;
}

void Layout::buildRings() {
    RingStore& found = lists_.smallestRings;
    SmallestRingsThrough(mol_, listedBonds_, bk_, ringWork_, found);
    std::vector<RingEntry>& spare = lists_.spareRings;
    for (std::uint32_t k = 1; k <= found.count(); ++k) {
        const std::span<const std::uint16_t> bonds = found.bonds(k);
        if (bonds.size() < 3) continue;
        RingEntry ring;
        if (!spare.empty()) {
            ring = std::move(spare.back());
            spare.pop_back();
        }
        ring.bonds.assign(bonds.begin(), bonds.end());
        ring.atoms.clear();
        ring.used = false;
        const std::uint16_t b1 = ring.bonds[0], b2 = ring.bonds[1];
        std::uint32_t a = B_.GetAtomNumber(b1, 1);
        if (a != B_.GetAtomNumber(b2, 1) && a != B_.GetAtomNumber(b2, 2)) a = B_.GetAtomNumber(b1, 2);
        ring.atoms.push_back(a);
        for (std::size_t i = 1; i < ring.bonds.size(); ++i) {
            a = B_.getOppositeAtomNo(ring.bonds[i], a);
            ring.atoms.push_back(a);
        }
        // With nothing fixed, a ring that leaves the listed atoms cannot be drawn from them.
        if (!fixesUnlisted() && std::any_of(ring.atoms.begin(), ring.atoms.end(), [&](std::uint32_t x) { return !listed_[x]; })) {
            spare.push_back(std::move(ring));
            continue;
        }
        rings_.push_back(std::move(ring));
    }
}

void Layout::centreAndScale() {
    auto meanLength = [&](bool wantListed, double& shortest, int& count) {
        double sum = 0;
        count = 0;
        shortest = 1e10;
        std::vector<std::uint8_t>& listedBond = lists_.listedBond;
        listedBond.assign(B_.NBonds() + 1, false);
        for (std::uint32_t b : listedBonds_) listedBond[b] = true;
        for (std::uint32_t b = 1; b <= B_.NBonds(); ++b) {
            if ((listedBond[b] != 0) != wantListed) continue;
            const double l = wantListed ? listedBondLength(mol_, b) : mol_.BondLength(b);
            sum += l;
            shortest = std::min(shortest, l);
            ++count;
        }
        return count == 0 ? 0.0 : sum / count;
    };
    auto centroidOf = [&](bool wantListed, int& count) {
        PlaneVector sum;
        count = 0;
        for (std::uint32_t a = 1; a <= A_.NAtoms(); ++a)
            if (listed_[a] == wantListed) {
                sum = sum + at(a);
                ++count;
            }
        return count == 0 ? sum : sum * (1.0 / count);
    };
    int count = 0;
    double shortest = 0;
    if (anchored()) {
        centre_ = at(anchorAtom_);
        scale_ = anchorBond_ != 0 ? mol_.BondLength(anchorBond_) : 0;
        if (anchorBond_ != 0) {
            const std::uint32_t other = B_.getOppositeAtomNo(anchorBond_, anchorAtom_);
            // A bond of length 0 has no direction to keep: keep the x axis.
            if (length(at(other) - centre_) > 0) anchorDirection_ = unit(at(other) - centre_);
        }
    } else if (mode_ == kRedrawAmongFixed) {
        centre_ = centroidOf(false, count);
        if (count == 0) centre_ = centroidOf(true, count);
        const double mean = meanLength(false, shortest, count);
        scale_ = count == 0 ? 0 : (5 * shortest < mean ? mean : shortest);
    } else {
        centre_ = centroidOf(true, count);
        scale_ = meanLength(true, shortest, count);
    }
    // A scale of (nearly) zero would divide the drawing by zero.
    if (!(scale_ >= 0.01)) scale_ = 1.0;
}

void Layout::resetPlaced() {
    if (!fixesUnlisted()) {
        if (placed_.size() > 1) std::fill(placed_.begin() + 1, placed_.end(), std::uint8_t{0});
        return;
    }
    for (std::uint32_t a = 1; a < placed_.size(); ++a) placed_[a] = !listed_[a];
}

bool Layout::planRing() {
    RingEntry* best = nullptr;
    int bestPlaced = 0;
    for (RingEntry& ring : rings_) {
        if (ring.used) continue;
        const int p =
            static_cast<int>(std::count_if(ring.atoms.begin(), ring.atoms.end(), [&](std::uint32_t a) { return placed_[a]; }));
        if (p == 0) continue;
        if (best == nullptr || p > bestPlaced || (p == bestPlaced && ring.atoms.size() < best->atoms.size())) {
            best = &ring;
            bestPlaced = p;
        }
    }
    if (best == nullptr) return false;
    best->used = true;
    const std::size_t size = best->atoms.size();
    if (bestPlaced == static_cast<int>(size)) return false;
    std::vector<std::uint32_t>& cycle = lists_.cycle;
    cycle.assign(best->atoms.begin(), best->atoms.end());
    while (!(placed_[cycle.front()] && !placed_[cycle.back()])) std::rotate(cycle.begin(), cycle.begin() + 1, cycle.end());
    const int p = bestPlaced;
    const StepKind kind = p == 1 ? kRingOnAtom : p == 2 ? kRingOnBond : kBridgingRing;
    const int group = static_cast<int>(groupCount());
    groupAtoms_.insert(groupAtoms_.end(), cycle.begin() + p, cycle.end());
    groupStart_.push_back(groupAtoms_.size());
    for (std::size_t i = static_cast<std::size_t>(p); i < size; ++i) {
        // A placed atom among the new ones (the ring's placed atoms need not be one run) keeps its
        // place; the ring's geometry still counts it.
        if (placed_[cycle[i]]) continue;
        steps_.push_back({kind, cycle[i], cycle[static_cast<std::size_t>(p) - 1], cycle[0], static_cast<int>(size) - p, group});
        markPlanned(cycle[i]);
    }
    return true;
}

std::uint32_t Layout::seedAtom() const {
    if (anchored()) {
        const std::uint32_t last = listedAtoms_.back();
        if (!placed_[last]) return last;
    } else {
        const RingEntry* smallest = nullptr;
        for (const RingEntry& ring : rings_)
            if (!ring.used && (smallest == nullptr || ring.atoms.size() < smallest->atoms.size())) smallest = &ring;
        if (smallest != nullptr && !placed_[smallest->atoms.front()]) return smallest->atoms.front();
    }
    // Every further component starts at its first unplaced atom.
    for (std::uint32_t a : listedAtoms_)
        if (!placed_[a]) return a;
    return 0;
}

void Layout::markPlanned(std::uint32_t a) {
    placed_[a] = true;
    // The atoms that list a as a neighbour are a's own neighbours: the connection table enters each
    // bond at both its atoms, or at neither. The order they come in does not matter, for the
    // frontier gives back the smallest place first whatever order it was filled in.
    for (int k = 1; k <= A_.GetNB(a); ++k)
        if (const std::uint32_t x = A_.GetAC(a, k); x < listPlace_.size() && !placed_[x] && listPlace_[x] != kUnlisted)
            pushFrontier(listPlace_[x]);
}

void Layout::planOneAtom() {
    // The first listed atom, in list order, that has a placed neighbour goes on from its first one.
    while (!frontier_.empty()) {
        std::pop_heap(frontier_.begin(), frontier_.end(), std::greater<>());
        const std::uint32_t a = listedAtoms_[frontier_.back()];
        frontier_.pop_back();
        if (placed_[a]) continue;
        for (int k = 1; k <= A_.GetNB(a); ++k) {
            const std::uint32_t x = A_.GetAC(a, k);
            if (!placed_[x]) continue;
            steps_.push_back({kChainAtom, a, x});
            markPlanned(a);
            return;
        }
    }
    const std::uint32_t seed = seedAtom();
    if (seed == 0) return;
    steps_.push_back({kSeed, seed});
    markPlanned(seed);
}

void Layout::plan() {
    const std::uint32_t n = A_.NAtoms();
    listPlace_.assign(n + 1, kUnlisted);
    for (std::size_t i = 0; i < listedAtoms_.size(); ++i) listPlace_[listedAtoms_[i]] = i;
    for (std::size_t i = 0; i < listedAtoms_.size(); ++i) {
        const std::uint32_t a = listedAtoms_[i];
        for (int k = 1; k <= A_.GetNB(a) && !placed_[a]; ++k)
            if (placed_[A_.GetAC(a, k)]) {
                pushFrontier(i);
                break;
            }
    }
    const std::size_t wanted = listedAtoms_.size();
    while (steps_.size() < wanted) {
        const std::size_t before = steps_.size();
        while (steps_.size() < wanted && planRing()) {}
        if (steps_.size() < wanted) planOneAtom();
        if (steps_.size() == before) break;  // every listed atom is planned
    }
}

PlaneVector Layout::placedSum(std::uint32_t a, int& placedCount) const {
    PlaneVector sum;
    placedCount = 0;
    for (int k = 1; k <= A_.GetNB(a); ++k) {
        const std::uint32_t p = A_.GetAC(a, k);
        if (!placed_[p]) continue;
        sum = sum + (at(a) - at(p));
        ++placedCount;
    }
    return sum;
}

Layout::ChainSite Layout::chainSite(std::uint32_t anchor, std::uint32_t atom) const {
    ChainSite site;
    site.anchor = anchor;
    site.atom = atom;
    site.here = at(anchor);
    site.neighbours = A_.GetNB(anchor);
    site.sum = placedSum(anchor, site.placedCount);
    for (int k = 1; k <= site.neighbours; ++k) {
        const std::uint32_t p = A_.GetAC(anchor, k);
        if (!placed_[p]) continue;
        for (int j = 1; j <= A_.GetNB(p); ++j) {
            const std::uint32_t z = A_.GetAC(p, j);
            if (placed_[z]) site.behind = site.behind + (at(p) - at(z));
        }
    }
    if (std::abs(site.sum.x) <= 1e-5 && std::abs(site.sum.y) <= 1e-5) {
        const std::uint32_t b = bondBetween(anchor, atom);
        double x = 0, y = 0;
        if (b != 0 && mol_.RingAtomUnitVector(anchor, b, x, y, &bk_)) site.sum = {x, y};
        else site.sum = site.behind;
    }
    site.sum = nonZero(site.sum);
    return site;
}

void Layout::placeFrom(const ChainSite& site, std::uint32_t x, PlaneVector direction) {
    put(x, site.here + direction);
    markPlaced(x);
}

std::uint32_t Layout::atomBefore(std::uint32_t previous, std::uint32_t anchor) const {
    for (int k = 1; previous != 0 && k <= A_.GetNB(previous); ++k) {
        const std::uint32_t z = A_.GetAC(previous, k);
        if (z != anchor && placed_[z]) return z;
    }
    return 0;
}

double Layout::sidesAlong(const ChainSite& site, std::uint32_t previous, std::uint32_t beforePrevious,
                          PlaneVector direction) const {
    const PlaneVector axis = site.here - at(previous);
    const double before = cross(axis, at(beforePrevious) - at(previous));
    const double after = cross(axis, site.here + direction - at(previous));
    return before * after;
}

bool Layout::placeAroundQuaternaryCarbon(const ChainSite& site) {
    if (site.neighbours != 4 || A_.GetPeriodicPosition(site.anchor) != kCarbon) return false;
    std::uint32_t b1 = 0, b2 = 0, lastFree = 0;
    int terminals = 0;
    for (int k = 1; k <= site.neighbours; ++k) {
        const std::uint32_t x = A_.GetAC(site.anchor, k);
        if (!movableHere(x)) continue;
        lastFree = x;
        if (A_.GetNB(x) == 1) ++terminals;
        else if (b1 == 0) b1 = x;
        else b2 = x;
    }
    if (b1 == 0 && terminals == 3) {
        b1 = lastFree;
        terminals = 2;
    }
    if (terminals != 2 || b1 == 0) return false;
    // A chain going on through the centre zig-zags like any other chain (a fixed turn would curl a
    // run of CF2 groups into a ring); a tert-butyl end keeps the fixed turn.
    double turnTo = kPi / 3;
    if (A_.GetNB(b1) > 1) {
        // Opposite the atom before the previous one, across the bond that leads here.
        std::uint32_t previous = 0;
        for (int k = 1; k <= site.neighbours && previous == 0; ++k)
            if (placed_[A_.GetAC(site.anchor, k)]) previous = A_.GetAC(site.anchor, k);
        const std::uint32_t beforePrevious = atomBefore(previous, site.anchor);
        if (beforePrevious != 0 && sidesAlong(site, previous, beforePrevious, unit(turn(site.sum, turnTo))) > 0) turnTo = -turnTo;
    }
    placeFrom(site, b1, unit(turn(site.sum, turnTo)));
    if (b2 != 0) placeFrom(site, b2, unit(turn(site.sum, -turnTo)));
    int placedCount = 0;
    const PlaneVector sum = nonZero(placedSum(site.anchor, placedCount));
    double theta = kPi / 6;
    for (int k = 1; k <= site.neighbours; ++k) {
        const std::uint32_t x = A_.GetAC(site.anchor, k);
        if (!movableHere(x)) continue;
        placeFrom(site, x, unit(turn(sum, theta)));
        theta = -theta;
    }
    if (!placed_[site.atom]) placeFrom(site, site.atom, unit(turn(sum, theta)));
    return true;
}

bool Layout::placeAtRingJunction(const ChainSite& site) {
    if (site.placedCount != 2 || (site.neighbours != 4 && site.neighbours != 5)) return false;
    int ringBonds = 0, lastRing = 0;
    for (int k = 1; k <= bk_.GetNB(site.anchor); ++k) {
        const int ring = smallestRingBonds(B_.GetCyclic(bk_.GetBN(site.anchor, k)));
        if (ring != 0 && ring != 4) {
            ++ringBonds;
            lastRing = ring;
        }
    }
    if (ringBonds != 2) return false;
    double theta = site.neighbours == 4 && lastRing != 3 ? kPi / 6 : kPi / 3;
    placeFrom(site, site.atom, unit(turn(site.sum, theta)));
    bool first = true;
    for (int k = 1; k <= site.neighbours; ++k) {
        const std::uint32_t x = A_.GetAC(site.anchor, k);
        if (!movableHere(x)) continue;
        placeFrom(site, x, unit(turn(site.sum, -theta)));
        if (first) theta = 0;
        first = false;
    }
    return true;
}

int Layout::chainNeighbourCount(std::uint32_t anchor) const {
    if (bk_.GetNB(anchor) != 2) return A_.GetNB(anchor);
    const int t1 = B_.GetBondType(bk_.GetBN(anchor, 1)), t2 = B_.GetBondType(bk_.GetBN(anchor, 2));
    const bool carbon = A_.GetPeriodicPosition(anchor) == kCarbon;
    if (t1 == kTripleBond || t2 == kTripleBond || (t1 == kDoubleBond && t2 == kDoubleBond && carbon)) return 3;
    int effective = A_.GetNB(anchor);
    if (effective == 2 && !carbon) {
        const std::uint32_t n1 = A_.GetAC(anchor, 1), n2 = A_.GetAC(anchor, 2);
        auto heavyHub = [&](std::uint32_t x) { return A_.GetNB(x) >= 4 && A_.GetPeriodicPosition(x) != kCarbon; };
        if (heavyHub(n1) && heavyHub(n2)) effective = 3;
    }
    return effective;
}

double Layout::chainTurn(const ChainSite& site) {
    const int effective = chainNeighbourCount(site.anchor);
    double theta = (site.neighbours - site.placedCount - 1) * kPi / site.neighbours;
    if (effective == 3 && site.neighbours == 3 && site.placedCount == 1) {
        // A branch point of a chain: of its two new neighbours the larger branch goes on trans to
        // the atom before the previous one, so that a chain with side groups zig-zags instead of
        // turning the same way at every branch.
        std::uint32_t previous = 0, otherNew = 0;
        for (int k = 1; k <= site.neighbours; ++k) {
            const std::uint32_t x = A_.GetAC(site.anchor, k);
            if (placed_[x]) previous = x;
            else if (x != site.atom) otherNew = x;
        }
        const std::uint32_t beforePrevious = atomBefore(previous, site.anchor);
        if (beforePrevious != 0 && otherNew != 0) {
            const bool larger = branchAtLeastAsLarge(site.atom, otherNew, site.anchor);
            const bool trans = sidesAlong(site, previous, beforePrevious, unit(turn(site.sum, theta))) < 0;
            if (trans != larger) theta = -theta;
        }
    }
    if (effective == 2) {
        const PlaneVector m = nonZero(site.behind);
        const double c = site.sum.y * m.x - site.sum.x * m.y;
        theta = c < 0 ? -kPi / 3 : kPi / 3;
        // The zig-zag turns the other way where its side is taken by atoms already drawn.
        const std::uint32_t self[1] = {site.atom};
        const PlaneVector onSide[1] = {site.here + unit(turn(site.sum, theta))};
        const double room = roomUnderHalf(onSide, self);
        if (room < 0.5) {
            const PlaneVector otherSide[1] = {site.here + unit(turn(site.sum, -theta))};
            if (clearance(otherSide, self) > room) theta = -theta;
        }
    }
    return theta;
}

void Layout::placeChainAtom(std::uint32_t anchor, std::uint32_t atom) {
    const ChainSite site = chainSite(anchor, atom);
    if (placeAroundQuaternaryCarbon(site) || placeAtRingJunction(site)) return;
    placeFrom(site, atom, unit(turn(site.sum, chainTurn(site))));
}

PlaneVector Layout::ringSide(std::uint32_t a1, std::uint32_t a2) const {
    if (at(a1).x == at(a2).x && at(a1).y == at(a2).y) return {1, 1};
    const PlaneVector t = unit(at(a1) - at(a2));
    int vote = 0;
    for (const auto& [end, other] : {std::pair{a1, a2}, std::pair{a2, a1}})
        for (int k = 1; k <= A_.GetNB(end); ++k) {
            const std::uint32_t q = A_.GetAC(end, k);
            if (q == other || !placed_[q]) continue;
            const PlaneVector d = at(q) - at(end);
            vote += sign(d.x * t.y - d.y * t.x);
        }
    if (vote == 0) {
        // The neighbours cancel out (a ring fused onto a macrocycle at three atoms): the ring goes
        // to the side away from the drawing so far, out of the macrocycle, not into it.
        const PlaneVector middle = (at(a1) + at(a2)) * 0.5;
        double weight = 0;
        for (std::uint32_t q = 1; q < placed_.size(); ++q)
            if (placed_[q] && q != a1 && q != a2) weight += cross(t, at(q) - middle);
        vote = -sign(weight);
    }
    const int s = vote < 0 ? -1 : 1;
    return {-t.y * s, t.x * s};
}

// The smallest distance from the new positions to the atoms placed so far (those of fresh that are
// placed keep their own places and do not count). Every caller only asks whether the room is under
// half a bond and which of two rooms under that is larger: a large layout looks only at the atoms
// within one bond of each position, and a room of a bond or more reads as kFullRoom.
double Layout::clearance(std::span<const PlaneVector> positions, std::span<const std::uint32_t> fresh) const {
    auto isFresh = [&](std::uint32_t a) { return std::find(fresh.begin(), fresh.end(), a) != fresh.end(); };
    // A small layout measures against the placed atoms where they are kept, with no copy.
    if (!gridded_)
        return nearestDistance(positions, [&](auto&& visit) {
            for (std::size_t k = 0; k < placedAtoms_.size(); ++k)
                if (!isFresh(placedAtoms_[k])) visit(placedPoints_[k]);
        });
    // The atoms in the grid's cells around each position (which may hold one more than once, which
    // the smallest distance does not mind).
    std::vector<PlaneVector>& others = roomScratch_;
    others.clear();
    for (const PlaneVector& p : positions) {
        const std::int64_t cx = gridCell(p.x), cy = gridCell(p.y);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                if (const auto found = grid_.find(gridKey(cx + dx, cy + dy)); found != grid_.end())
                    for (std::uint32_t a : found->second)
                        if (!isFresh(a)) others.push_back(at(a));
    }
    return std::min(nearestDistance(positions,
                                    [&](auto&& visit) {
                                        for (const PlaneVector& q : others) visit(q);
                                    }),
                    kFullRoom);
}

double Layout::roomUnderHalf(std::span<const PlaneVector> positions, std::span<const std::uint32_t> fresh) const {
    // Squared distances beyond a quarter by more than their rounding are lengths of half a bond or more
    // (a distance that is not a number is no nearer than clearance finds it). A large layout measures
    // through its grid at once.
    constexpr double kClearlyBeyond = 0.25 * (1 + 1e-9);
    if (!gridded_) {
        bool near = false;
        for (std::size_t k = 0; k < placedAtoms_.size() && !near; ++k) {
            const std::uint32_t a = placedAtoms_[k];
            if (std::find(fresh.begin(), fresh.end(), a) != fresh.end()) continue;
            for (const PlaneVector& p : positions) {
                const PlaneVector d = p - placedPoints_[k];
                if (d.x * d.x + d.y * d.y <= kClearlyBeyond) near = true;
            }
        }
        if (!near) return kFullRoom;
    }
    return clearance(positions, fresh);
}

void Layout::markPlaced(std::uint32_t a) {
    placed_[a] = true;
    if (placedSlot_[a] == 0) {
        placedAtoms_.push_back(a);
        placedPoints_.push_back(at(a));
        placedSlot_[a] = static_cast<std::uint32_t>(placedAtoms_.size());
    } else {
        placedPoints_[placedSlot_[a] - 1] = at(a);
    }
    if (gridded_) grid_[gridKey(gridCell(at(a).x), gridCell(at(a).y))].push_back(a);
}

void Layout::placeRing(const Step& step) {
    const std::span<const std::uint32_t> fresh = group(step.group);
    const int k = step.count;
    // The ring's positions and a trial's, in lists kept from ring to ring.
    std::vector<PlaneVector>&positions = lists_.ringPositions, &other = lists_.trialPositions;
    if (step.kind == kRingOnAtom) {
        const std::uint32_t a = step.anchor;
        int placedCount = 0;
        const PlaneVector sum = nonZero(placedSum(a, placedCount));
        const int nb = A_.GetNB(a);
        const PlaneVector ruleDirection = unit(turn(sum, (nb - placedCount - 2) * kPi / nb));
        const int n = k + 1;
        const double radius = 1 / (2 * std::sin(kPi / n));
        auto polygon = [&](PlaneVector dir, std::vector<PlaneVector>& result) {
            const PlaneVector centre = at(a) + dir * radius;
            const PlaneVector w = at(a) - centre;
            result.clear();
            for (int i = 1; i <= k; ++i) result.push_back(centre + turn(w, i * 2 * kPi / n));
        };
        polygon(ruleDirection, positions);
        // Where the rule's direction runs the ring into atoms already drawn (two rings on one atom),
        // the ring is turned about its atom to the nearest direction that leaves it room.
        double room = roomUnderHalf(positions, fresh);
        for (const double angle : {kPi / 6, -kPi / 6, kPi / 3, -kPi / 3, kPi / 2, -kPi / 2, 2 * kPi / 3, -2 * kPi / 3}) {
            if (room >= 0.5) break;
            polygon(turn(ruleDirection, angle), other);
            const double otherRoom = clearance(other, fresh);
            if (otherRoom > room + 1e-9) {
                std::swap(positions, other);
                room = otherRoom;
            }
        }
    } else {
        const std::uint32_t a1 = step.anchor, a2 = step.secondAnchor;
        const double d = length(at(a1) - at(a2));
        int n = k + 2, extra = 0;
        double h = 0;
        if (step.kind == kRingOnBond) {
            h = d * std::cos(kPi / n) / (2 * std::sin(kPi / n));
        } else {
            extra = static_cast<int>(std::lround(d + 0.51));
            n = k + 2 + extra;
            const double r1 = d / (2 * std::sin((k + 1) * kPi / n));
            h = std::sqrt(std::max(0.0, r1 * r1 - d * d / 4));
        }
        auto arc = [&](PlaneVector dir, bool reversed, std::vector<PlaneVector>& result) {
            const PlaneVector centre = (at(a1) + at(a2)) * 0.5 + dir * h;
            const PlaneVector w = at(a1) - centre;
            double phi = 2 * kPi / n;
            const PlaneVector check = centre + turn(w, (extra + 1) * phi);
            if (std::abs(check.x - at(a2).x) <= 0.01 && std::abs(check.y - at(a2).y) <= 0.01) phi = -phi;
            if (reversed) phi = -phi;
            result.clear();
            for (int i = 1; i <= k; ++i) result.push_back(centre + turn(w, i * phi));
        };
        const PlaneVector side = ringSide(a1, a2);
        arc(side, false, positions);
        // The side the neighbours vote for may still be crowded (a bridge, a ring drawn round): the
        // other side, or the other way round the centre, is taken when it leaves the new atoms
        // clearly more room.
        double room = roomUnderHalf(positions, fresh);
        for (const auto& [dir, reversed] : {std::pair{side * -1, false}, std::pair{side, true}, std::pair{side * -1, true}}) {
            if (room >= 0.5) break;
            arc(dir, reversed, other);
            const double otherRoom = clearance(other, fresh);
            // A margin, as for rings on one atom: two arcs equally crowded up to rounding are a tie,
            // and a tie keeps the side the neighbours voted for.
            if (otherRoom > room + 1e-9) {
                std::swap(positions, other);
                room = otherRoom;
            }
        }
        // Every arc runs along the ring the bridge spans: it goes straight across instead.
        for (const bool mirrored : {false, true}) {
            if (room >= 0.5 || step.kind != kBridgingRing) break;
            std::vector<PlaneVector> straight = zigzagBridge(at(a1), at(a2), k, mirrored);
            const double straightRoom = straight.empty() ? 0 : clearance(straight, fresh);
            if (straightRoom > room + 1e-9) {
                positions = std::move(straight);
                room = straightRoom;
            }
        }
    }
    for (std::size_t i = 0; i < fresh.size() && i < positions.size(); ++i) {
        const std::uint32_t x = fresh[i];
        // An atom a chain step already put down keeps its place; the others still get theirs.
        if (placed_[x]) continue;
        put(x, positions[i]);
        markPlaced(x);
    }
}

// A further component whose seed falls on the drawing so far (a salt read without coordinates has
// every atom on one point) starts two bonds right of it instead.
void Layout::placeSeedClear(std::uint32_t seed) {
    double right = 0;
    bool any = false, crowded = false;
    for (std::uint32_t a = 1; a < placed_.size(); ++a) {
        if (!placed_[a]) continue;
        right = any ? std::max(right, at(a).x) : at(a).x;
        any = true;
        crowded = crowded || length(at(a) - at(seed)) < 1.5;
    }
    if (crowded) put(seed, {right + 2, at(seed).y});
}

void Layout::walk() {
    std::vector<std::uint8_t>& groupDone = lists_.groupDone;
    groupDone.assign(groupCount(), false);
    for (const Step& step : steps_) {
        switch (step.kind) {
            case kSeed:
                rescale(step.atom);
                placeSeedClear(step.atom);
                markPlaced(step.atom);
                break;
            case kChainAtom:
                if (!placed_[step.atom]) placeChainAtom(step.anchor, step.atom);
                break;
            default:
                if (groupDone[static_cast<std::size_t>(step.group)]) break;
                groupDone[static_cast<std::size_t>(step.group)] = true;
                placeRing(step);
                break;
        }
    }
}

void Layout::run(bool pushApart) {
    buildRings();
    centreAndScale();
    resetPlaced();
    plan();
    resetPlaced();
    if (fixesUnlisted())
        for (std::uint32_t a = 1; a <= A_.NAtoms(); ++a)
            if (!listed_[a]) rescale(a);
    gridded_ = A_.NAtoms() > kGriddedFrom;
    placedSlot_.assign(A_.NAtoms() + 1, 0);
    for (std::uint32_t a = 1; a <= A_.NAtoms(); ++a)
        if (placed_[a]) markPlaced(a);
    walk();

    // The mean bond length as drawn, which only pushing apart and the anchored rescaling read.
    double q = 1;
    if (pushApart || mode_ == kRedrawFromAnchor) {
        q = 0;
        for (std::uint32_t b : listedBonds_) q += listedBondLength(mol_, b);
        q /= static_cast<double>(listedBonds_.size());
        if (!(q > 0)) q = 1;
    }
    PlaneVector g;
    for (std::uint32_t a : listedAtoms_) g = g + at(a);
    g = g * (1.0 / static_cast<double>(listedAtoms_.size()));

    if (pushApart)
        for (std::size_t i = 0; i < listedAtoms_.size(); ++i)
            for (std::size_t j = i + 1; j < listedAtoms_.size(); ++j) {
                const std::uint32_t ai = listedAtoms_[i], aj = listedAtoms_[j];
                const PlaneVector pi = at(ai), pj = at(aj);
                if (!(std::abs(pi.x - pj.x) < q && std::abs(pi.y - pj.y) < q)) continue;
                const PlaneVector w = pj - (pi + pj) * 0.5;
                const double wl = length(w);
                if (wl > 0.001) {
                    const PlaneVector shift = w * (q / (2 * wl));
                    put(aj, pj + shift);
                    put(ai, pi - shift);
                } else {
                    put(aj, pj + PlaneVector{q, q});
                }
            }

    if (mode_ == kRedrawFromAnchor) {
        const PlaneVector pivot = at(anchorAtom_);
        PlaneVector u{1, 0};
        if (anchorBond_ != 0) {
            const PlaneVector towards = at(B_.getOppositeAtomNo(anchorBond_, anchorAtom_)) - pivot;
            if (length(towards) > 0) u = unit(towards);
        }
        const double c = dot(u, anchorDirection_), s = cross(u, anchorDirection_);
        const double factor = scale_ / q;
        for (std::uint32_t a : listedAtoms_) {
            const PlaneVector d = at(a) - pivot;
            put(a, PlaneVector{(c * d.x - s * d.y) * factor, (s * d.x + c * d.y) * factor});
        }
        g = {0, 0};
    }
    if (mode_ != kRedrawAmongFixed)
        for (std::uint32_t a : listedAtoms_) put(a, at(a) + (centre_ - g));
}

// The listed atoms, each once and existing, marked in listed; the listed bonds, each once, existing,
// and joining two listed atoms. Callers build proper lists; anything else is dropped rather than
// left to stall the plan.
void cleanLists(const TSimpleMolecule& mol, const TListar& atomList, std::uint16_t atomCount, const TListar& bondList,
                std::uint16_t bondCount, RuleLayoutWork::Lists& lists) {
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    std::vector<std::uint32_t>&atoms = lists.atoms, &bonds = lists.bonds;
    std::vector<std::uint8_t>&listed = lists.movable, &bondListed = lists.bondListed;
    atoms.clear();
    bonds.clear();
    listed.assign(n + 1, false);
    bondListed.assign(m + 1, false);
    for (std::uint32_t i = 1; i <= atomCount && i <= atomList.MaxIndex(); ++i) {
        const std::uint32_t a = atomList.GetData(i);
        if (!validAtom(a, n) || listed[a]) continue;
        listed[a] = true;
        atoms.push_back(a);
    }
    for (std::uint32_t i = 1; i <= bondCount && i <= bondList.MaxIndex(); ++i) {
        const std::uint32_t b = bondList.GetData(i);
        if (b == 0 || b > m || bondListed[b]) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (!validAtom(a1, n) || !validAtom(a2, n) || !listed[a1] || !listed[a2]) continue;
        bondListed[b] = true;
        bonds.push_back(b);
    }
}

// RedrawSulfur on a molecule whose connection table is current; perceived: its rings are too (a
// layout's call, which reads no formula), else its rings and formula are found again as RedrawSulfur
// does. bondTable: the molecule's bond table where the caller has it current, else null.
void redrawSulfur(TSimpleMolecule& mol, bool perceived, const TBondConnection* bondTable) {
    TAtomArray& FAtom = mol.atoms();
    TBondArray& FBond = mol.bonds();
    // Only a heteroatom with four neighbours can be a sulfonyl centre: most molecules have none,
    // and their rings and formula need not be found again.
    bool candidate = false;
    for (std::uint32_t x = 1; x <= FAtom.NAtoms() && !candidate; ++x)
        candidate = FAtom.GetNB(x) == 4 && FAtom.GetPeriodicPosition(x) != kCarbon;
    if (!candidate) return;
    // The hydrogens are counted from the connections, not from the formula.
    if (!perceived) {
        mol.DetermineFormula();
        mol.AllAboutCycles();
    }
    TBondConnection built;
    if (bondTable == nullptr) mol.DefineBondConnection(built);
    const TBondConnection& bk = bondTable != nullptr ? *bondTable : built;
    for (std::uint32_t x = 1; x <= FAtom.NAtoms(); ++x) {
        if (FAtom.GetNB(x) != 4 || FAtom.GetPeriodicPosition(x) == kCarbon) continue;
        std::uint32_t o[2] = {0, 0}, ob[2] = {0, 0};
        int recorded = 0;
        bool disqualified = false;
        for (int k = 1; k <= bk.GetNB(x); ++k) {
            const std::uint32_t b = bk.GetBN(x, k);
            if (FBond.GetBondType(b) != kDoubleBond) continue;
            if (inRing(FBond.GetCyclic(b))) disqualified = true;
            const std::uint32_t end = FBond.getOppositeAtomNo(b, x);
            if (FAtom.GetNB(end) == 1 && mol.GetNH(static_cast<std::int32_t>(end)) == 0) {
                if (recorded < 2) {
                    o[recorded] = end;
                    ob[recorded] = b;
                }
                ++recorded;
            }
        }
        if (disqualified || recorded != 2) continue;
        const PlaneVector centre = atomPosition(FAtom, x);
        const PlaneVector d1 = atomPosition(FAtom, o[0]) - centre, d2 = atomPosition(FAtom, o[1]) - centre;
        if (length(d1) == 0 || length(d2) == 0) continue;
        if (dot(d1, d2) / (length(d1) * length(d2)) <= -0.9) continue;
        std::uint32_t r = 0;
        for (int k = 1; k <= bk.GetNB(x) && r == 0; ++k) {
            const std::uint32_t b = bk.GetBN(x, k);
            if (b != ob[0] && b != ob[1] && !inRing(FBond.GetCyclic(b))) r = b;
        }
        if (r == 0) continue;
        const PlaneVector ds = atomPosition(FAtom, FBond.getOppositeAtomNo(r, x)) - centre;
        if (length(ds) == 0) continue;
        const double cosine = dot(ds, d1) / (length(d1) * length(ds));
        mol.ExchangeBonds(static_cast<std::int32_t>(r), static_cast<std::int32_t>(cosine < -0.9 ? ob[1] : ob[0]));
    }
}

}  // namespace

void TSimpleMolecule::Redraw(const TListar& ListAtomClean, const TListar& ListBondClean, const std::uint16_t& AtomClean,
                             const std::uint16_t& BondClean, RedrawMode SPN, std::uint16_t SCHA1, std::uint16_t SCHB1, bool IOPT7,
                             bool perceived) {
    RuleLayoutWork work;
    Redraw(work, ListAtomClean, ListBondClean, AtomClean, BondClean, SPN, SCHA1, SCHB1, IOPT7, perceived);
}

void TSimpleMolecule::Redraw(RuleLayoutWork& work, const TListar& ListAtomClean, const TListar& ListBondClean,
                             const std::uint16_t& AtomClean, const std::uint16_t& BondClean, RedrawMode SPN, std::uint16_t SCHA1,
                             std::uint16_t SCHB1, bool IOPT7, bool perceived) {
    if (AtomClean == 0 || BondClean == 0) return;
    // Hydrogens drawn as atoms (a 3-D record names them all) make nearly every ring atom
    // four-connected, and the rules then crossed bonds: a copy is laid out with them set aside and
    // put back afterwards. Where that still reads worse than the rules' drawing with the hydrogens as
    // atoms (readsWorse: crowded groups with no room for every hydrogen), the rules' drawing stays.
    const auto aside =
        redrawWithHydrogensAside(*this, work, {ListAtomClean, ListBondClean, AtomClean, BondClean, SPN, SCHA1, SCHB1, IOPT7});
    redrawByRules(work, ListAtomClean, ListBondClean, AtomClean, BondClean, SPN, SCHA1, SCHB1, IOPT7, perceived);
    if (!aside || readsWorse(*aside, *this)) return;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        placeAtom(FAtom, a, atomPosition(aside->atoms(), a));
        FAtom.SetZCoor(a, aside->atoms().GetZCoor(a));
    }
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) FBond.SetBondType(b, aside->bonds().GetBondType(b));
}

void TSimpleMolecule::redrawByRules(RuleLayoutWork& work, const TListar& ListAtomClean, const TListar& ListBondClean,
                                    std::uint16_t AtomClean, std::uint16_t BondClean, RedrawMode SPN, std::uint16_t SCHA1,
                                    std::uint16_t SCHB1, bool IOPT7, bool perceived) {
    RuleLayoutWork::Lists& lists = work.lists();
    cleanLists(*this, ListAtomClean, AtomClean, ListBondClean, BondClean, lists);
    const std::vector<std::uint32_t>&atoms = lists.atoms, &bonds = lists.bonds;
    const std::vector<std::uint8_t>& movable = lists.movable;
    if (atoms.empty() || bonds.empty()) return;
    const bool anchored = anchoredMode(SPN);
    if (anchored && !validAtom(SCHA1, FAtom.NAtoms())) return;
    std::uint32_t anchorBond = SCHB1;
    if (anchored && (anchorBond == 0 || anchorBond > FBond.NBonds() ||
                     (FBond.GetAtomNumber(anchorBond, 1) != SCHA1 && FBond.GetAtomNumber(anchorBond, 2) != SCHA1)))
        anchorBond = 0;
    // The configurations the drawing gives before the layout, kept aside (not in any record field).
    // The layout moves atoms, never bonds: one bond table serves every centre, each centre is ranked
    // once for both readings, and the layout itself walks the same table. It is zeroed, of one record
    // per atom, as a table made for this call would be: the ring perception's own where the rings are
    // perceived here (no step below perceives them again in its lists), else one built here.
    const std::uint32_t n = FAtom.NAtoms();
    const TBondConnection* table = nullptr;
    if (!perceived) {
        AllAboutCycles(work.rings());
        table = &work.rings().bondTable();
    } else {
        TBondConnection& built = lists.bondTable;
        built.ReDim(n);
        if (built.Memory() != nullptr) std::memset(built.Memory(), 0, static_cast<std::size_t>(built.GetMemSize()));
        DefineBondConnection(built);
        table = &built;
    }
    const TBondConnection& bondTable = *table;
    // The wedges are read from the atoms' neighbour lists, which a caller that has the rings found
    // here may have left stale.
    StereoKeeper& stereo = lists.stereo;
    if (!perceived && std::any_of(bonds.begin(), bonds.end(), [&](std::uint32_t b) { return isWedge(FBond.GetBondType(b)); }))
        DefineConn();
    stereo.recordCentres(*this, bondTable, bonds);
    stereo.recordDoubleBonds(*this, bondTable, bonds);

    Layout(work, *this, bondTable, atoms, bonds, SPN, SCHA1, anchorBond).run(IOPT7);

    // The connection table is current unless the caller left it stale: it is built again only then.
    if (!perceived) DefineConn();
    // The sulfonyl centres are tidied first: swapping their substituents afterwards could undo what
    // the relief gained (a tosyl turned off one ring was swapped onto another).
    // The rings are current: the caller's, or found above; so is the bond table, for the layout
    // moved atoms only.
    redrawSulfur(*this, true, &bondTable);
    if (SPN == kRedrawInPlace) relieveCrowding(*this, atoms, bonds, movable, lists.crowding, lists.relief, lists.rings);
    // A chain double bond the layout drew the other way round is mirrored back before the wedges
    // are judged, so that the wedge check below sees the final drawing.
    for (const StereoKeeper::DoubleBond& recorded : stereo.doubleBonds()) {
        const std::uint16_t now = StereoKeeper::drawnZE(*this, recorded);
        if (now != 0 && now != recorded.ze) mirrorBeyond(*this, recorded.bond, movable, lists.relief);
    }
    stereo.restoreCentres(*this, bondTable);
    flattenDepth(FAtom);
}

void TSimpleMolecule::RedrawMolecule() {
    RuleLayoutWork work;
    RedrawMolecule(work);
}

void TSimpleMolecule::RedrawMolecule(RuleLayoutWork& work) {
    if (FAtom.NAtoms() == 0) return;
    DefineConn();
    DetermineFormula();
    // The rings: Redraw finds them first thing.
    const std::uint32_t n = std::min<std::uint32_t>(FAtom.NAtoms(), 65535), m = std::min<std::uint32_t>(FBond.NBonds(), 65535);
    if (m == 0) return;
    const TListar& numbers = work.numbersUpTo(std::max(n, m));
    const auto atomCount = static_cast<std::uint16_t>(n), bondCount = static_cast<std::uint16_t>(m);
    Redraw(work, numbers, numbers, atomCount, bondCount, kRedrawInPlace, 1, 0, FIOPT7);
}

void TSimpleMolecule::RedrawSulfur() {
    DefineConn();
    redrawSulfur(*this, false, nullptr);
}

}  // namespace core
