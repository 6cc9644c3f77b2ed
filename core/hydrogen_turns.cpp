#include "core/hydrogen_turns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <tuple>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/double_bond_sides.h"
#include "core/plane_vector.h"
#include "core/ring_polygons.h"

namespace core {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
// A turned bond keeps this far from the bonds beside it: nearer, two bonds read as one, or a double
// bond's substituent as in line with it.
constexpr double kMargin = std::numbers::pi / 6;
// The largest turn, in steps: beyond it a group no longer reads as standing in its gap's middle.
constexpr double kStep = std::numbers::pi / 36;
constexpr int kSteps = 12;
// Branches of more atoms than this are the layout's to place, not this pass's.
constexpr std::size_t kMaxBranch = 12;
constexpr double kCloseBonds = 0.55;
// Atoms nearer than this cover each other's labels: such a pair weighs as a crossing does.
constexpr double kOverlapBonds = 0.35;
// A fan of hydrogens in a crowded bay may close up to these shares of its spread.
constexpr double kNarrowerFans[] = {0.8, 0.65};
// ... or draw its hydrogens' bonds this long, in bonds.
constexpr double kShorterArm = 0.7;
// A hydrogen still across a bond or inside a ring may leave in any of these directions, at these
// lengths in bonds: short in free space reads better than across a bond. Its bond keeps this far
// from its atom's other bonds, and a double bond's end keeps its hydrogen on its side.
constexpr int kDirections = 72;
constexpr double kFreeArms[] = {1.0, 0.85, 0.7, 0.6, 0.5};
// ... and shorter still for an atom the rings enclose (a ring atom drawn inside a cage's outline),
// whose hydrogens have no way out of the rings: still longer than the third of a bond at which
// labels cover each other.
constexpr double kEnclosedArm = 0.42;
constexpr double kFreeMargin = std::numbers::pi / 12;

// Atoms that turn together about a pivot.
struct Rotor {
    std::uint32_t pivot;
    std::vector<std::uint32_t> atoms;
};

// How the moving atoms stand among the others; fewer is better, in this order: atoms inside rings,
// overlapping pairs and crossings together, pairs closer than half a bond. No move is taken that
// draws over more than was drawn over before it: a hydrogen out of a ring is not worth a phenyl
// turned across its neighbour.
struct Standing {
    std::int32_t inRings = 0, overlaps = 0, crossings = 0, close = 0;
    auto faults() const { return std::tuple(inRings, overlaps + crossings, close); }
    // The last resort's order, for atoms whose pivot the rings enclose (RingEnclosure) or not: there,
    // hydrogens inside rings come after the crossings, for there may be no way out of the rings but
    // across their bonds.
    auto faults(bool pivotInside) const { return std::tuple(pivotInside ? 0 : inRings, overlaps + crossings, inRings, close); }
    bool clean() const { return inRings == 0 && crossings == 0 && close == 0; }
    bool betterThan(const Standing& now, const Standing& before) const {
        return overlaps + crossings <= before.overlaps + before.crossings && faults() < now.faults();
    }
};

class GroupTurns {
public:
    GroupTurns(TSimpleMolecule& drawing, const std::vector<std::uint32_t>& hydrogens, const std::vector<RingPolygon>& rings,
               double bondLength)
        : mol_(drawing),
          rings_(rings),
          enclosure_(rings, drawing.nAtoms()),
          bondLength_(bondLength),
          neighbours_(drawing.nAtoms() + 1),
          isHydrogen_(drawing.nAtoms() + 1, false),
          moving_(drawing.nAtoms() + 1, false),
          faulty_(drawing.nAtoms() + 1, false),
          nearTurn_(drawing.nAtoms() + 1, false) {
        for (std::uint32_t b = 1; b <= drawing.nBonds(); ++b) {
            const std::uint32_t first = drawing.bonds().GetAtomNumber(b, 1), second = drawing.bonds().GetAtomNumber(b, 2);
            neighbours_[first].push_back(second);
            neighbours_[second].push_back(first);
        }
        for (const std::uint32_t h : hydrogens) isHydrogen_[h] = true;
        findRotors();
    }

    void run() {
        constexpr int kPasses = 4;
        for (int pass = 0; pass < kPasses; ++pass) {
            // A rotor none of whose atoms is at fault stands clean: it is not tried, nor is one that
            // the last pass tried in vain and left as it found it. A turn marks what it may have
            // brought to fault.
            markFaults();
            if (pass > 0)
                for (std::size_t a = 0; a < faulty_.size(); ++a) faulty_[a] = faulty_[a] && nearTurn_[a];
            std::fill(nearTurn_.begin(), nearTurn_.end(), false);
            bool turned = false;
            for (const Rotor& rotor : rotors_)
                if (atFault(rotor) && turnBetter(rotor)) turned = true;
            for (const auto& [hydrogen, branch] : swaps_)
                if ((atFault(rotors_[hydrogen]) || atFault(rotors_[branch])) && swapBetter(rotors_[hydrogen], rotors_[branch]))
                    turned = true;
            if (!turned) return;
        }
    }

    // The last resort (freeHydrogen) for each hydrogen whose bond still crosses another, that covers
    // an atom or stands inside a ring.
    void freeHydrogens() {
        for (std::uint32_t h = 1; h < isHydrogen_.size(); ++h)
            if (isHydrogen_[h] && neighbours_[h].size() == 1) freeHydrogen(h);
    }

private:
    // Each carrier's hydrogens about it, then each branch of no ring that holds a placed hydrogen
    // about the atom it hangs on, the smallest first.
    void findRotors() {
        const std::uint32_t n = mol_.nAtoms();
        for (std::uint32_t c = 1; c <= n; ++c) {
            if (isHydrogen_[c]) continue;
            Rotor fan{c, {}};
            for (const std::uint32_t a : neighbours_[c])
                if (isHydrogen_[a]) fan.atoms.push_back(a);
            if (fan.atoms.size() > 1) rotors_.push_back(std::move(fan));
        }
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            if (mol_.bonds().GetBondType(b) == chem::kDoubleBond) continue;
            for (int end = 1; end <= 2; ++end) {
                const std::uint32_t pivot = mol_.bonds().GetAtomNumber(b, end), start = mol_.bonds().GetAtomNumber(b, 3 - end);
                if (isHydrogen_[pivot]) continue;
                Rotor branch{pivot, {start}};
                bool ring = false, hydrogen = false;
                for (std::size_t i = 0; i < branch.atoms.size() && !ring && branch.atoms.size() <= kMaxBranch; ++i)
                    for (const std::uint32_t next : neighbours_[branch.atoms[i]]) {
                        if (next == pivot && i > 0) ring = true;
                        if (next == pivot || std::find(branch.atoms.begin(), branch.atoms.end(), next) != branch.atoms.end())
                            continue;
                        branch.atoms.push_back(next);
                    }
                for (const std::uint32_t a : branch.atoms) hydrogen = hydrogen || isHydrogen_[a];
                if (!ring && hydrogen && branch.atoms.size() <= kMaxBranch) rotors_.push_back(std::move(branch));
            }
        }
        std::stable_sort(rotors_.begin(), rotors_.end(),
                         [](const Rotor& x, const Rotor& y) { return x.atoms.size() < y.atoms.size(); });
        // A hydrogen and a heavier branch at one atom may trade places: the wedges, set anew after the
        // layout, keep a centre's configuration.
        for (std::size_t i = 0; i < rotors_.size(); ++i) {
            if (rotors_[i].atoms.size() != 1 || !isHydrogen_[rotors_[i].atoms.front()]) continue;
            for (std::size_t j = 0; j < rotors_.size(); ++j)
                if (j != i && rotors_[j].pivot == rotors_[i].pivot && rotors_[j].atoms.size() > 1 &&
                    std::find(neighbours_[rotors_[j].pivot].begin(), neighbours_[rotors_[j].pivot].end(),
                              rotors_[j].atoms.front()) != neighbours_[rotors_[j].pivot].end() &&
                    !isHydrogen_[rotors_[j].atoms.front()])
                    swaps_.emplace_back(i, j);
        }
    }

    PlaneVector at(std::uint32_t a) const { return atomPosition(mol_.atoms(), a); }

    // Marks every atom inside a ring, within half a bond of another or at an end of a bond that
    // crosses another.
    void markFaults() {
        const std::uint32_t n = mol_.nAtoms(), m = mol_.nBonds();
        std::fill(faulty_.begin(), faulty_.end(), false);
        for (std::uint32_t a = 1; a <= n; ++a) {
            if (insideAnyRing(rings_, at(a))) faulty_[a] = true;
            for (std::uint32_t other = a + 1; other <= n; ++other)
                if (length(at(other) - at(a)) < kCloseBonds * bondLength_) faulty_[a] = faulty_[other] = true;
        }
        const double tolerance = bondLength_ / 6;
        for (std::uint32_t b = 1; b <= m; ++b) {
            const std::uint32_t first = mol_.bonds().GetAtomNumber(b, 1), second = mol_.bonds().GetAtomNumber(b, 2);
            for (std::uint32_t other = b + 1; other <= m; ++other) {
                const std::uint32_t x = mol_.bonds().GetAtomNumber(other, 1), y = mol_.bonds().GetAtomNumber(other, 2);
                if (x == first || x == second || y == first || y == second) continue;
                if (segmentsCrossAt(at(first), at(second), at(x), at(y), tolerance))
                    faulty_[first] = faulty_[second] = faulty_[x] = faulty_[y] = true;
            }
        }
    }
    bool atFault(const Rotor& rotor) const {
        return std::any_of(rotor.atoms.begin(), rotor.atoms.end(), [&](std::uint32_t a) { return faulty_[a]; });
    }

    // What a turn of the moving atoms about pivot can meet: the fixed atoms and bonds within the reach
    // of the circle they sweep, and the bonds that move.
    struct Reach {
        std::vector<std::uint32_t> atoms;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> fixedBonds, movingBonds;
    };
    // reachOut: the farthest the atoms may go from the pivot, where more than where they stand.
    Reach reach(const Rotor& rotor, double reachOut = 0) const {
        const PlaneVector centre = at(rotor.pivot);
        double radius = reachOut;
        for (const std::uint32_t a : rotor.atoms) radius = std::max(radius, length(at(a) - centre));
        radius += bondLength_;
        Reach r;
        auto near = [&](PlaneVector p) { return std::abs(p.x - centre.x) <= radius && std::abs(p.y - centre.y) <= radius; };
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a)
            if (!moving_[a] && a != rotor.pivot && near(at(a))) r.atoms.push_back(a);
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) {
            const std::uint32_t first = mol_.bonds().GetAtomNumber(b, 1), second = mol_.bonds().GetAtomNumber(b, 2);
            if (moving_[first] || moving_[second]) r.movingBonds.emplace_back(first, second);
            else {
                const PlaneVector p = at(first), q = at(second);
                const bool apart = std::min(p.x, q.x) > centre.x + radius || std::max(p.x, q.x) < centre.x - radius ||
                                   std::min(p.y, q.y) > centre.y + radius || std::max(p.y, q.y) < centre.y - radius;
                if (!apart) r.fixedBonds.emplace_back(first, second);
            }
        }
        return r;
    }

    Standing standing(const Rotor& rotor, const Reach& near) const {
        Standing s;
        for (const std::uint32_t a : rotor.atoms) {
            const PlaneVector p = at(a);
            if (insideAnyRing(rings_, p)) ++s.inRings;
            for (const std::uint32_t other : near.atoms) {
                const double apart = length(at(other) - p);
                if (apart < kCloseBonds * bondLength_) ++s.close;
                if (apart < kOverlapBonds * bondLength_) ++s.overlaps;
            }
        }
        const double tolerance = bondLength_ / 6;
        for (const auto& [first, second] : near.movingBonds)
            for (const auto& [x, y] : near.fixedBonds) {
                if (x == first || x == second || y == first || y == second) continue;
                if (segmentsCrossAt(at(first), at(second), at(x), at(y), tolerance)) ++s.crossings;
            }
        return s;
    }

    void markNear(const Rotor& rotor, const Reach& near) {
        for (const std::uint32_t a : rotor.atoms) faulty_[a] = nearTurn_[a] = true;
        for (const std::uint32_t a : near.atoms) faulty_[a] = nearTurn_[a] = true;
    }

    // The turns the pivot's other bonds leave the rotor's bonds at it, either way.
    std::pair<double, double> room(const Rotor& rotor) const {
        double ahead = kTurn, behind = kTurn;
        const PlaneVector centre = at(rotor.pivot);
        for (const std::uint32_t m : neighbours_[rotor.pivot]) {
            if (!moving_[m]) continue;
            const double angle = std::atan2(at(m).y - centre.y, at(m).x - centre.x);
            for (const std::uint32_t f : neighbours_[rotor.pivot]) {
                if (moving_[f]) continue;
                const double d = std::fmod(std::atan2(at(f).y - centre.y, at(f).x - centre.x) - angle + 2 * kTurn, kTurn);
                ahead = std::min(ahead, d - kMargin);
                behind = std::min(behind, kTurn - d - kMargin);
            }
        }
        return {ahead, behind};
    }

    void place(const std::vector<std::uint32_t>& atoms, const std::vector<PlaneVector>& positions) {
        for (std::size_t i = 0; i < atoms.size(); ++i) placeAtom(mol_.atoms(), atoms[i], positions[i]);
    }

    // Turns the rotor to the smallest turn that leaves it with the fewest faults, where that is fewer;
    // a branch may also be mirrored in its bond to the pivot first (an hydroxyl's hydrogen to the
    // bond's other side). No turn takes a neighbour of a double bond at the pivot off its side of the
    // bond, and the wedges, set anew after the layout, keep the centres' configurations.
    bool turnBetter(const Rotor& rotor) {
        for (const std::uint32_t a : rotor.atoms) moving_[a] = true;
        const Reach near = reach(rotor);
        const DoubleBondSides sides(mol_, std::span(&rotor.pivot, 1));
        const Standing before = standing(rotor, near);
        Standing best = before;
        bool turned = false;
        if (!best.clean()) {
            const auto [ahead, behind] = room(rotor);
            const PlaneVector centre = at(rotor.pivot);
            std::vector<PlaneVector> from, kept;
            for (const std::uint32_t a : rotor.atoms) from.push_back(at(a));
            std::vector<std::vector<PlaneVector>> starts{from};
            if (!isHydrogen_[rotor.atoms.front()]) starts.push_back(mirrored(from, centre, from.front()));
            else {
                if (rotor.atoms.size() > 1)
                    for (const double share : kNarrowerFans) starts.push_back(narrowed(from, centre, share));
                const std::size_t fans = starts.size();
                for (std::size_t k = 0; k < fans; ++k) starts.push_back(shortened(starts[k], centre));
            }
            auto tryTurn = [&](const std::vector<PlaneVector>& start, double turn) {
                std::vector<PlaneVector> trial;
                for (const PlaneVector& p : start) trial.push_back(centre + rotated(p - centre, turn));
                place(rotor.atoms, trial);
                if (!sides.kept(mol_)) return;
                if (const Standing s = standing(rotor, near); s.betterThan(best, before)) best = s, kept = trial;
            };
            for (std::size_t k = 1; k < starts.size(); ++k) tryTurn(starts[k], 0);
            for (int step = 1; step <= kSteps && !best.clean(); ++step)
                for (const std::vector<PlaneVector>& start : starts)
                    for (const double side : {1.0, -1.0}) {
                        const double turn = side * step * kStep;
                        if (turn <= ahead && -turn <= behind) tryTurn(start, turn);
                    }
            turned = !kept.empty();
            place(rotor.atoms, turned ? kept : from);
            if (turned) markNear(rotor, near);
        }
        for (const std::uint32_t a : rotor.atoms) moving_[a] = false;
        return turned;
    }

    // The fan of points round centre drawn closer to its middle direction, each angle from it
    // shortened to share of itself.
    static std::vector<PlaneVector> narrowed(const std::vector<PlaneVector>& fan, PlaneVector centre, double share) {
        PlaneVector middle{0, 0};
        for (const PlaneVector& p : fan) middle = middle + (p - centre) * (1 / length(p - centre));
        const double towards = std::atan2(middle.y, middle.x);
        std::vector<PlaneVector> result;
        for (const PlaneVector& p : fan) {
            const PlaneVector v = p - centre;
            const double off = std::remainder(std::atan2(v.y, v.x) - towards, kTurn);
            result.push_back(centre + rotated(v, -off * (1 - share)));
        }
        return result;
    }

    // The hydrogens' bonds drawn shorter, as a chemist draws them in a crowded bay.
    std::vector<PlaneVector> shortened(const std::vector<PlaneVector>& fan, PlaneVector centre) const {
        std::vector<PlaneVector> result;
        for (const PlaneVector& p : fan)
            result.push_back(centre + (p - centre) * (kShorterArm * bondLength_ / length(p - centre)));
        return result;
    }

    // The points mirrored in the line through a and b.
    static std::vector<PlaneVector> mirrored(const std::vector<PlaneVector>& points, PlaneVector a, PlaneVector b) {
        const PlaneVector axis = (b - a) * (1 / length(b - a));
        std::vector<PlaneVector> result;
        for (const PlaneVector& p : points) {
            const PlaneVector v = p - a;
            result.push_back(a + axis * (2 * dot(v, axis)) - v);
        }
        return result;
    }

    // Puts the hydrogen where the branch's first atom stood and turns the branch to where the hydrogen
    // stood, mirrored in its bond where only that helps, where that leaves both with fewer faults and
    // each double bond at their atom as it was drawn.
    bool swapBetter(const Rotor& hydrogen, const Rotor& branch) {
        Rotor both{hydrogen.pivot, hydrogen.atoms};
        both.atoms.insert(both.atoms.end(), branch.atoms.begin(), branch.atoms.end());
        for (const std::uint32_t a : both.atoms) moving_[a] = true;
        const Reach near = reach(both);
        const DoubleBondSides sides(mol_, std::span(&both.pivot, 1));
        const Standing now = standing(both, near);
        const auto better = [&] { return sides.kept(mol_) && standing(both, near).betterThan(now, now); };
        bool swapped = false;
        if (!now.clean()) {
            const PlaneVector centre = at(both.pivot), h = at(hydrogen.atoms.front()) - centre,
                              first = at(branch.atoms.front()) - centre;
            const double turn = std::atan2(h.y, h.x) - std::atan2(first.y, first.x);
            std::vector<PlaneVector> from, trial;
            for (const std::uint32_t a : both.atoms) from.push_back(at(a));
            trial.push_back(centre + first * (length(h) / length(first)));
            for (std::size_t i = 1; i < from.size(); ++i) trial.push_back(centre + rotated(from[i] - centre, turn));
            place(both.atoms, trial);
            swapped = better();
            if (!swapped) {
                const std::vector<PlaneVector> branchAt(trial.begin() + 1, trial.end());
                const std::vector<PlaneVector> mirror = mirrored(branchAt, centre, branchAt.front());
                std::copy(mirror.begin(), mirror.end(), trial.begin() + 1);
                place(both.atoms, trial);
                swapped = better();
            }
            if (swapped) markNear(both, near);
            else place(both.atoms, from);
        }
        for (const std::uint32_t a : both.atoms) moving_[a] = false;
        return swapped;
    }

    // Every direction round the hydrogen's atom and every length of kFreeArms (and kEnclosedArm for
    // an atom the rings enclose): the place with the fewest faults is taken where they are fewer than
    // where it stands, the longest of those, then the one farthest from the atoms near. The wedges,
    // set anew after the layout, keep its centre's configuration.
    void freeHydrogen(std::uint32_t h) {
        const Rotor alone{neighbours_[h].front(), {h}};
        moving_[h] = true;
        const Reach near = reach(alone, bondLength_);
        const Standing now = standing(alone, near);
        if (now.inRings + now.overlaps + now.crossings > 0) {
            const PlaneVector centre = at(alone.pivot), from = at(h);
            PlaneVector kept = from;
            const bool inside = enclosure_.encloses(alone.pivot, centre);
            auto best = std::tuple(now.faults(inside), -std::numeric_limits<double>::infinity(), 0.0);
            const DoubleBondSides sides(mol_, std::span(&alone.pivot, 1));
            std::vector<double> arms(std::begin(kFreeArms), std::end(kFreeArms));
            if (inside) arms.push_back(kEnclosedArm);
            for (const double arm : arms)
                for (int step = 0; step < kDirections; ++step) {
                    const double angle = kTurn * step / kDirections;
                    const PlaneVector towards{std::cos(angle), std::sin(angle)};
                    if (!mayLeave(alone.pivot, h, towards)) continue;
                    placeAtom(mol_.atoms(), h, centre + towards * (arm * bondLength_));
                    if (!sides.kept(mol_)) continue;
                    const Standing s = standing(alone, near);
                    // Never across more than before: a hydrogen out of a ring is not worth a crossing.
                    if (s.overlaps + s.crossings > now.overlaps + now.crossings) continue;
                    const auto trial = std::tuple(s.faults(inside), -arm, crowding(h, near));
                    if (trial < best) best = trial, kept = at(h);
                }
            placeAtom(mol_.atoms(), h, kept);
        }
        moving_[h] = false;
    }

    // Whether the hydrogen h of carrier may leave it towards a direction: clear of its other bonds by
    // kFreeMargin.
    bool mayLeave(std::uint32_t carrier, std::uint32_t h, PlaneVector towards) const {
        const PlaneVector centre = at(carrier);
        return std::none_of(neighbours_[carrier].begin(), neighbours_[carrier].end(), [&](std::uint32_t other) {
            return other != h && dot(unit(at(other) - centre), towards) > std::cos(kFreeMargin);
        });
    }

    // The sum of inverse squared distances, in bonds, from the atom to the atoms near it.
    double crowding(std::uint32_t a, const Reach& near) const {
        double sum = 0;
        for (const std::uint32_t other : near.atoms) {
            const PlaneVector d = (at(other) - at(a)) * (1 / bondLength_);
            sum += 1 / std::max(dot(d, d), 1e-6);
        }
        return sum;
    }

    static PlaneVector rotated(PlaneVector v, double angle) {
        return {v.x * std::cos(angle) - v.y * std::sin(angle), v.x * std::sin(angle) + v.y * std::cos(angle)};
    }

    TSimpleMolecule& mol_;
    const std::vector<RingPolygon>& rings_;
    const RingEnclosure enclosure_;
    double bondLength_;
    std::vector<std::vector<std::uint32_t>> neighbours_;
    std::vector<bool> isHydrogen_, moving_, faulty_;
    std::vector<bool> nearTurn_;  // the atoms a turn of this pass moved, or came within reach of
    std::vector<Rotor> rotors_;
    std::vector<std::pair<std::size_t, std::size_t>> swaps_;  // a hydrogen's rotor, a branch's at its atom
};

}  // namespace

void turnCrowdedGroups(TSimpleMolecule& drawing, const std::vector<std::uint32_t>& hydrogens, double bondLength) {
    if (hydrogens.empty()) return;
    // No turn moves a ring atom: the polygons stay as drawn.
    const std::vector<RingPolygon> rings = ringPolygons(drawing);
    GroupTurns turns(drawing, hydrogens, rings, bondLength);
    turns.run();
    turns.freeHydrogens();
}

}  // namespace core
