// The crossing minimiser: chain bonds flipped and stretched while that lowers the crossing count.
#include "geometry/layout/crossings_and_flips.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory_resource>
#include <numbers>
#include <optional>
#include <span>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/plane_vector.h"
#include "core/stack_or_heap.h"
#include "geometry/layout/bond_sides.h"
#include "geometry/layout/rigid_ring_systems.h"
#include "geometry/layout_helpers.h"

namespace geometry::layout {

using namespace core::chem;
using core::PlaneVector;
using core::TSimpleMolecule;

namespace {

constexpr std::size_t kMaxSubsetCandidates = 16;
// All combinations of the candidates times bonds: bounds how many flips are candidates.
constexpr std::uint64_t kSubsetWork = std::uint64_t{1} << 17;
// Combinations of more flips are not tried: in 15 000 structures of three sets every drawing a
// combination mended came from at most three flips (one of four was passed on the way to a better
// one of three), and of 11 or 12 candidates (a metal with its ligands) most combinations are larger.
constexpr int kMostFlipsCombined = 3;

// Whether a chain bond is a double bond whose drawing gives it E or Z.
bool senseDrawn(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (mol.bonds().GetBondType(bond) != kDoubleBond || inRing(mol.bonds().GetCyclic(bond))) return false;
    // An end without another neighbour has no substituent to rank (a carbonyl's oxygen).
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    if (!validAtom(first, mol.nAtoms()) || !validAtom(second, mol.nAtoms()) || mol.atoms().GetNB(first) < 2 ||
        mol.atoms().GetNB(second) < 2)
        return false;
    std::uint16_t ez = 0;
    mol.AnalizeZE(static_cast<std::uint16_t>(bond), ez);
    return ez != 0;
}

// The crossings of a count no flip or stretch can mend: those of two bonds of one rigid ring system,
// which a later count of the search, by a closeness no smaller, finds in every trial drawing.
// closeness: a sixth of the mean bond.
std::int32_t crossingsNoMoveMends(const TSimpleMolecule& mol, std::span<const PlaneVector> position, double closeness,
                                  std::pmr::memory_resource* memory) {
    return RigidRingSystems(mol, position, 6 * closeness, memory).clearCrossings();
}

}  // namespace

void StretchBond(TSimpleMolecule& mol, std::uint32_t bond) {
    if (bond == 0 || bond > mol.nBonds()) return;
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    if (!validAtom(first, mol.nAtoms()) || !validAtom(second, mol.nAtoms())) return;
    PlaneVector shift = core::atomPosition(mol.atoms(), first) - core::atomPosition(mol.atoms(), second);
    if (shift.x == 0 && shift.y == 0) shift = {1, 1};
    for (std::uint32_t a : mol.fragmentOf(first, second).atoms)
        core::placeAtom(mol.atoms(), a, core::atomPosition(mol.atoms(), a) + shift);
}

namespace {

// Undoes StretchBond: the part on the bond's first atom (side) moves back by half the bond's vector.
void shrinkBond(TSimpleMolecule& mol, std::uint32_t bond, std::span<const std::uint32_t> side) {
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    const PlaneVector shift = (core::atomPosition(mol.atoms(), second) - core::atomPosition(mol.atoms(), first)) * 0.5;
    for (std::uint32_t a : side) core::placeAtom(mol.atoms(), a, core::atomPosition(mol.atoms(), a) + shift);
}

}  // namespace

namespace {

constexpr std::int32_t kUnbounded = std::numeric_limits<std::int32_t>::max();

// One search, phase by phase: flips one at a time, combinations of flips, stretches, and stretches
// undone where they are not needed. Each phase starts from the best drawing the one before left.
class CrossingSearch {
public:
    // best: the crossings of mol as it stands, more than floor, as counter (of mol's bonds) counted
    // them; floor: as many as no trial drawing can go below (crossingsNoMoveMends); sixth: a sixth of its
    // mean bond. mol's connections and rings are current. memory: where the search's lists are kept.
    CrossingSearch(TSimpleMolecule& mol, double sixth, std::int32_t best, std::int32_t floor, core::CrossingCounter counter,
                   std::pmr::memory_resource* memory)
        : mol_(mol),
          memory_(memory),
          sixth_(sixth),
          best_(best),
          floor_(floor),
          flips_(mol.nBonds() + 1, false, memory),
          flippable_(memory),
          kept_(mol.nAtoms() + 1, memory),
          tree_(mol, memory),
          side_(mol, tree_, memory),
          stretchSide_(mol, tree_, memory),
          counter_(std::move(counter)),
          here_(mol.nAtoms() + 1, memory) {
        // A flip whose side is one atom, the bond's own end, mirrors it onto itself: the drawing stays
        // as it was, and its count cannot beat the one it was made from. Whether the drawing defines
        // a double bond's E or Z is asked only of those whose flip would move atoms (a carbonyl's
        // would not).
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            if (inRing(mol.bonds().GetCyclic(b))) continue;
            side_.add(b, mol.bonds().GetAtomNumber(b, 2), mol.bonds().GetAtomNumber(b, 1));
            if (movesAtoms(side_.of(b)) && !senseDrawn(mol, b)) {
                flips_[b] = true;
                flippable_.push_back(b);
            }
        }
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) kept_[a] = core::atomPosition(mol.atoms(), a);
    }

    // Each phase stops once the count is down to the floor: no trial after that can beat it.
    std::int32_t run() {
        flipOneAtATime();
        if (best_ > floor_) flipCombinations();
        undoStretches(stretchChainBonds());
        return best_;
    }

private:
    // Whether a flip mirroring side moves any atom: a side of one atom is the bond's own end.
    static bool movesAtoms(std::span<const std::uint32_t> side) { return side.size() > 1; }

    // Every count of the search is made by one counter: the bonds never change, and a trial drawing
    // mostly keeps the faults of the one before.
    std::int32_t crossingsUpTo(double closeness, std::int32_t limit) {
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) here_[a] = core::atomPosition(mol_.atoms(), a);
        return counter_.upTo(here_, closeness, limit);
    }
    // Flips keep every bond length: the closeness the count judges by holds for the flip phases.
    std::int32_t crossingsUpTo(std::int32_t limit) { return crossingsUpTo(sixth_, limit); }
    // The count the stretches minimise, at a sixth of the mean bond as it stands.
    std::int32_t crossingsAtSixth(std::int32_t limit) { return crossingsUpTo(mol_.AverageBondLength() / 6, limit); }

    // Greedy flips, each kept only when it lowers the count, in passes over the bonds in their order
    // until a pass keeps none. The flips a pass tries after the last it keeps would be tried again on
    // the same drawing by the pass after it, to the same end: the search stops once every flip has
    // been tried on the drawing as it stands. The trials are made on positions held apart: the
    // molecule is written once, with the best.
    void flipOneAtATime() {
        const std::size_t flips = flippable_.size();
        bool kept = false;
        for (std::size_t k = 0, triedSinceKept = 0; triedSinceKept < flips && best_ > floor_; k = (k + 1) % flips) {
            const std::uint32_t b = flippable_[k];
            here_ = kept_;
            FlipAcross(here_, mol_, b, side_.of(b));
            const std::int32_t count = counter_.upTo(here_, sixth_, best_);
            if (count < best_) {
                best_ = count;
                std::swap(kept_, here_);
                kept = true;
                triedSinceKept = 0;
            } else {
                ++triedSinceKept;
            }
        }
        if (kept) placeAll(kept_);
    }

    // The flips that can change the picture: about a bond between two atoms of two bonds each, or
    // at an atom whose other neighbours are not all equivalent. None where fewer than two could be.
    std::vector<std::uint32_t> combinationCandidates() const {
        std::vector<std::uint32_t> inner;  // the flips about bonds between atoms of two bonds or more
        for (std::uint32_t b : flippable_)
            if (mol_.atoms().GetNB(mol_.bonds().GetAtomNumber(b, 1)) >= 2 &&
                mol_.atoms().GetNB(mol_.bonds().GetAtomNumber(b, 2)) >= 2)
                inner.push_back(b);
        if (inner.size() < 2) return {};
        // Sphere codes cost more than the rest of the search on a small molecule: each atom's are
        // made when first compared.
        std::optional<AtomEquivalence> equivalent;
        auto unequalOthers = [&](std::uint32_t atom, std::uint32_t far) {
            if (!equivalent) equivalent.emplace(mol_, true);
            std::uint32_t first = 0;
            for (int k = 1; k <= mol_.atoms().GetNB(atom); ++k) {
                const std::uint32_t x = mol_.atoms().GetAC(atom, k);
                if (x == far) continue;
                if (first == 0) first = x;
                else if (!(*equivalent)(first, x)) return true;
            }
            return false;
        };
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t b : inner) {
            const std::uint32_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
            const int nb1 = mol_.atoms().GetNB(a1), nb2 = mol_.atoms().GetNB(a2);
            if ((nb1 == 2 && nb2 == 2) || (nb1 > 2 && unequalOthers(a1, a2)) || (nb2 > 2 && unequalOthers(a2, a1)))
                candidates.push_back(b);
        }
        return candidates;
    }

    // Each combination costs a count over all bonds: the combinations are bounded by the work they
    // take (a metal with six ligands offered 65 536 of them). Beyond the bound, the flips that alone
    // come nearest the best count are combined, in their bond order.
    std::vector<std::uint32_t> boundedCandidates(std::vector<std::uint32_t> candidates) {
        std::size_t limit = 0;
        while (limit < kMaxSubsetCandidates &&
               (std::uint64_t{2} << limit) * std::max<std::uint32_t>(mol_.nBonds(), 1) <= kSubsetWork)
            ++limit;
        if (candidates.size() <= limit) return candidates;
        std::vector<std::pair<std::int32_t, std::size_t>> alone;  // (count after the flip alone, place)
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            FlipAcross(mol_, candidates[k], side_.of(candidates[k]));
            alone.push_back({crossingsUpTo(kUnbounded), k});
            placeAll(kept_);
        }
        std::stable_sort(alone.begin(), alone.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
        alone.resize(limit);
        std::sort(alone.begin(), alone.end(), [](const auto& u, const auto& v) { return u.second < v.second; });
        std::vector<std::uint32_t> chosen;
        for (const auto& entry : alone) chosen.push_back(candidates[entry.second]);
        return chosen;
    }

    // Every combination of two to kMostFlipsCombined of the flips that can change the picture, in the
    // order of their bit patterns (each flip alone was tried on this drawing by the greedy flips,
    // which ended finding none that helps). The combinations are tried on positions held apart,
    // counted by one counter: the molecule's records are written once, with the best.
    void flipCombinations() {
        const std::vector<std::uint32_t> candidates = boundedCandidates(combinationCandidates());
        if (candidates.size() < 2) return;
        std::pmr::vector<PlaneVector> bestLayout(kept_, memory_), trial(memory_);
        const std::uint32_t subsets = 1u << candidates.size();
        for (std::uint32_t subset = 0; subset < subsets && best_ > floor_; ++subset) {
            if (const int flips = std::popcount(subset); flips < 2 || flips > kMostFlipsCombined) continue;
            trial = kept_;
            for (std::size_t k = 0; k < candidates.size(); ++k)
                if ((subset >> k) & 1u) FlipAcross(trial, mol_, candidates[k], side_.of(candidates[k]));
            const std::int32_t count = counter_.upTo(trial, sixth_, best_);
            if (count < best_) {
                best_ = count;
                bestLayout = trial;
            }
        }
        placeAll(bestLayout);
    }

    // Stretching a chain bond, alone or with a flip, while that helps. A trial moves atoms only and
    // is undone by putting the positions back. Returns the bonds stretched, in order.
    std::pmr::vector<std::uint32_t> stretchChainBonds() {
        // The stretches' sides cost a walk for each chain bond: none where there is nothing to mend.
        if (best_ <= floor_) return std::pmr::vector<std::uint32_t>(memory_);
        const std::uint32_t m = mol_.nBonds();
        std::pmr::vector<std::uint32_t> chainBonds(memory_);
        for (std::uint32_t b = 1; b <= m; ++b)
            if (!inRing(mol_.bonds().GetCyclic(b))) {
                chainBonds.push_back(b);
                stretchSide_.add(b, mol_.bonds().GetAtomNumber(b, 1), mol_.bonds().GetAtomNumber(b, 2));
            }
        auto stretch = [&](std::uint32_t b) {
            PlaneVector shift = core::atomPosition(mol_.atoms(), mol_.bonds().GetAtomNumber(b, 1)) -
                                core::atomPosition(mol_.atoms(), mol_.bonds().GetAtomNumber(b, 2));
            if (shift.x == 0 && shift.y == 0) shift = {1, 1};
            for (std::uint32_t a : stretchSide_.of(b))
                core::placeAtom(mol_.atoms(), a, core::atomPosition(mol_.atoms(), a) + shift);
        };
        // The trials are made on positions held apart, as stretch and FlipAcross make them in the
        // molecule. Each is counted at a sixth of its mean bond, summed as AverageBondLength sums it:
        // the bonds of atoms the trial leaves in place keep their lengths, which are not measured again.
        const std::uint32_t n = mol_.nAtoms();
        std::pmr::vector<PlaneVector> here(n + 1, memory_), trial(n + 1, memory_);
        std::pmr::vector<double> length(m + 1, memory_);
        std::pmr::vector<std::uint32_t> movedIn(n + 1, 0, memory_);  // the number of the trial that moved the atom
        std::uint32_t trialNumber = 0;
        // Each bond's ends, read once for the trials: a bond naming no atom has none (0, 0), and a
        // length of 0.
        struct Ends {
            std::uint32_t first, second;
        };
        std::pmr::vector<Ends> ends(m + 1, Ends{0, 0}, memory_);
        // By atom: its first bond in bond order (m + 1 for none). The sum of a trial runs as the sum
        // of the lengths as they stand up to the first bond it moves: from there on it is summed anew.
        std::pmr::vector<std::uint32_t> firstBond(n + 1, m + 1, memory_);
        for (std::uint32_t b = m; b >= 1; --b) {
            const std::uint32_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
            if (!validAtom(a1, n) || !validAtom(a2, n)) continue;
            ends[b] = {a1, a2};
            firstBond[a1] = firstBond[a2] = b;
        }
        std::pmr::vector<double> summed(m + 1, memory_);  // summed[b]: the lengths of bonds 1..b as they stand
        std::uint32_t firstMoved = m + 1;                 // the first bond the trial moves
        auto bondLength = [&](std::uint32_t b, std::span<const PlaneVector> at) {
            const Ends e = ends[b];
            if (e.first == 0) return 0.0;
            return std::hypot(at[e.second].x - at[e.first].x, at[e.second].y - at[e.first].y);
        };
        // Atom 0 is never marked as moved: a bond without ends keeps its length of 0.
        auto countAtSixth = [&](std::int32_t limit) {
            double sum = summed[firstMoved - 1];
            for (std::uint32_t b = firstMoved; b <= m; ++b) {
                const Ends e = ends[b];
                const bool moved = movedIn[e.first] == trialNumber || movedIn[e.second] == trialNumber;
                sum += moved ? bondLength(b, trial) : length[b];
            }
            return counter_.upTo(trial, sum / m / 6, limit);
        };
        std::pmr::vector<std::uint32_t> stretched(memory_);
        while (best_ > floor_) {
            std::uint32_t bestBond = 0;
            bool withFlip = false;
            std::int32_t lowest = best_;
            for (std::uint32_t a = 1; a <= n; ++a) here[a] = core::atomPosition(mol_.atoms(), a);
            for (std::uint32_t b = 1; b <= m; ++b) {
                length[b] = bondLength(b, here);
                summed[b] = summed[b - 1] + length[b];
            }
            for (std::uint32_t b : chainBonds) {
                ++trialNumber;
                firstMoved = m + 1;
                std::copy(here.begin(), here.end(), trial.begin());
                // A side is walked only from a bond between two atoms.
                if (const std::span<const std::uint32_t> side = stretchSide_.of(b); !side.empty()) {
                    PlaneVector shift = here[mol_.bonds().GetAtomNumber(b, 1)] - here[mol_.bonds().GetAtomNumber(b, 2)];
                    if (shift.x == 0 && shift.y == 0) shift = {1, 1};
                    for (std::uint32_t a : side) {
                        trial[a] = here[a] + shift;
                        movedIn[a] = trialNumber;
                        firstMoved = std::min(firstMoved, firstBond[a]);
                    }
                }
                std::int32_t count = countAtSixth(lowest);
                if (count < lowest) {
                    lowest = count;
                    bestBond = b;
                    withFlip = false;
                }
                if (flips_[b]) {
                    FlipAcross(trial, mol_, b, side_.of(b));
                    for (std::uint32_t a : side_.of(b)) {
                        movedIn[a] = trialNumber;
                        firstMoved = std::min(firstMoved, firstBond[a]);
                    }
                    count = countAtSixth(lowest);
                    if (count < lowest) {
                        lowest = count;
                        bestBond = b;
                        withFlip = true;
                    }
                }
            }
            if (bestBond == 0) break;
            stretch(bestBond);
            if (withFlip) FlipAcross(mol_, bestBond, side_.of(bestBond));
            best_ = lowest;
            stretched.push_back(bestBond);
        }
        return stretched;
    }

    // A bond twice as long as the others is itself a fault: each stretch is undone where the count
    // does not rise, with the stretched part turned a little about the bond's far atom when that is
    // what keeps it clear (a gem-disubstituted ring atom whose two substituents met).
    void undoStretches(const std::pmr::vector<std::uint32_t>& stretched) {
        for (auto b = stretched.rbegin(); b != stretched.rend(); ++b) {
            const std::vector<PlaneVector> before = core::atomPositions(mol_.atoms());
            // Judged also at a quarter bond: the shrink must not bring atoms within half a bond.
            const std::int32_t crowdedBefore = crossingsUpTo(mol_.AverageBondLength() / 4, kUnbounded);
            const std::span<const std::uint32_t> part = stretchSide_.of(*b);
            shrinkBond(mol_, *b, part);
            const std::vector<PlaneVector> shrunk = core::atomPositions(mol_.atoms());
            const std::uint32_t pivot = mol_.bonds().GetAtomNumber(*b, 2);
            // Turning about a double bond's atom could carry a substituent across it.
            const bool turnable = mol_.bonds().GetBondType(*b) == kSingleBond;
            std::int32_t lowest = best_ + 1;
            std::vector<PlaneVector> kept;
            for (const double degrees : {0.0, 10.0, -10.0, 20.0, -20.0, 30.0, -30.0, 45.0, -45.0}) {
                if (degrees != 0 && !turnable) break;
                core::placeAtoms(mol_.atoms(), shrunk);
                const core::Turning turning(-(degrees * std::numbers::pi / 180));
                const PlaneVector centre = core::atomPosition(mol_.atoms(), pivot);
                for (std::uint32_t a : part)
                    core::placeAtom(mol_.atoms(), a, centre + turning(core::atomPosition(mol_.atoms(), a) - centre));
                const std::int32_t count = crossingsAtSixth(lowest);
                if (count < lowest && crossingsUpTo(mol_.AverageBondLength() / 4, kUnbounded) <= crowdedBefore) {
                    lowest = count;
                    kept = core::atomPositions(mol_.atoms());
                }
                if (lowest == 0 && !kept.empty()) break;
            }
            if (!kept.empty() && lowest <= best_) {
                best_ = lowest;
                core::placeAtoms(mol_.atoms(), kept);
            } else {
                core::placeAtoms(mol_.atoms(), before);
            }
        }
    }

    // Writes the drawing of the search's own lists into the molecule.
    void placeAll(std::span<const PlaneVector> positions) {
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) core::placeAtom(mol_.atoms(), a, positions[a]);
    }

    TSimpleMolecule& mol_;
    std::pmr::memory_resource* const memory_;
    const double sixth_;
    std::int32_t best_;
    const std::int32_t floor_;
    std::pmr::vector<bool> flips_;  // by bond number: a flip about it may be tried
    std::pmr::vector<std::uint32_t> flippable_;
    std::pmr::vector<PlaneVector> kept_;  // the best drawing of the flip phases
    NeighbourTree tree_;                  // the sides of both lists below are cut from
    BondSides side_;                      // of the chain bonds: the atoms a flip mirrors
    BondSides stretchSide_;               // of the chain bonds, made for the stretches: the atoms a stretch moves
    core::CrossingCounter counter_;
    std::pmr::vector<PlaneVector> here_;  // mol_'s positions, counted
};

}  // namespace

std::int32_t MinimizeCrossings(TSimpleMolecule& mol, std::optional<double> meanBondLength, bool perceived,
                               std::span<const PlaneVector> positions) {
    const double sixth = (meanBondLength ? *meanBondLength : mol.AverageBondLength()) / 6;
    // The count reads positions and bond ends alone: most drawings have nothing to mend, and need
    // no perception. Their count is mostly its allocations otherwise: the counter's lists and the
    // positions start on the stack (a large molecule's, and the search's, go on to the heap).
    core::StackOrHeapMemory<16384> memory;
    core::CrossingCounter counter(mol, &memory);
    // Positions not one for each atom are not mol's: they are read from mol instead.
    const bool given = positions.size() == std::size_t{mol.nAtoms()} + 1;
    std::pmr::vector<PlaneVector> read(&memory);
    if (!given) {
        read.resize(mol.nAtoms() + 1);
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) read[a] = core::atomPosition(mol.atoms(), a);
    }
    const std::span<const PlaneVector> position = given ? positions : std::span<const PlaneVector>(read);
    const std::int32_t best = counter.upTo(position, sixth, kUnbounded);
    if (best == 0) return 0;
    if (!perceived) {
        mol.DefineConn();
        mol.AllAboutCycles();
    }
    // A cage drawn in perspective crosses its own bonds: a search for flips that cannot mend them
    // would try every one and keep none.
    // The count counts each of those crossings, so they are never more; were they more, the bound
    // would not hold, and the search goes on as far as it can.
    const std::int32_t floor = crossingsNoMoveMends(mol, position, sixth, &memory);
    if (floor == best) return best;
    return CrossingSearch(mol, sixth, best, floor < best ? floor : 0, std::move(counter), &memory).run();
}

}  // namespace geometry::layout
