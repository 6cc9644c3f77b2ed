// The rule layout's part relief: see core/part_relief.h.
#include "core/part_relief.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace core {

using namespace chem;

namespace {

constexpr double kPi = std::numbers::pi;

// Pairs of the listed atoms closer than half a bond, plus pairs of listed bonds that cross. Judged
// for every trial move, where only the moved part changes. Nearly every trial is rejected, and most
// because every pair crowded before still is: those pairs, kept from the last count, are looked at
// first, with only their own atoms moved. Else the part is moved, and a small part's pairs, counted
// before and after, give the new total exactly without measuring the pairs that stayed; for a large
// part a count of all pairs costs less. Positions and bond ends are kept, in the order of the lists:
// the drawing's, with a trial's part moved while it is judged.
class CrowdingCounter {
public:
    CrowdingCounter(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms, const std::vector<std::uint32_t>& bonds,
                    double bondLength, CrowdingLists& lists);
    int total() const { return total_; }
    // Moves the part (listed atoms, each once) to where `moved` takes each position, in the molecule
    // too, when the drawing that leaves has fewer crowded pairs; else leaves everything as it was.
    template <typename Moved> bool moveIfFewer(TSimpleMolecule& mol, std::span<const std::int32_t> part, Moved moved) {
        ++stamp_;
        for (std::int32_t a : part) atomMark_[slot_[a]] = stamp_;
        if (crowdedPairsStay([&](std::uint32_t s) { return atomMark_[s] == stamp_ ? moved(points_[s]) : points_[s]; }))
            return false;
        markBonds(part);
        savedPoints_.clear();
        for (std::int32_t a : part) {
            PlaneVector& p = points_[slot_[a]];
            savedPoints_.push_back(p);
            p = moved(p);
        }
        readPartEnds();
        bool fewer = false;
        if (4 * part.size() < points_.size()) {
            const int now = pairsWith(part);
            swapSaved(part);
            const int was = pairsWith(part);
            swapSaved(part);
            fewer = now < was;
        } else {
            fewer = countAll(total_, false) < total_;
        }
        if (!fewer) {
            swapSaved(part);
            return false;
        }
        for (std::int32_t a : part) placeAtom(mol.atoms(), a, points_[slot_[a]]);
        recount();
        return true;
    }

private:
    using Ends = BondEnds;
    // Bonds whose extents lie apart never cross (only rounding could say so, of two bonds on one
    // line), nor does a bond with an end that is not finite. Two bonds that share an atom never
    // count: the shared end lies exactly on the other bond's line (its offset from that line's first
    // end is 0 or the line's own direction), so no atom numbers need comparing. The second bond's
    // sides are only looked at when the first bond's line separates its ends, which most pairs fail.
    static bool crosses(const Ends& u, const Ends& v) {
        if (!u.finite || !v.finite || u.right < v.left || v.right < u.left || u.bottom < v.top || v.bottom < u.top) return false;
        auto side = [](const Ends& line, PlaneVector c) { return cross(line.along, c - line.p1); };
        auto opposite = [](double s1, double s2) { return (s1 < 0 && s2 > 0) || (s1 > 0 && s2 < 0); };
        return opposite(side(u, v.p1), side(u, v.p2)) && opposite(side(v, u.p1), side(v, u.p2));
    }
    static Ends endsOf(PlaneVector p1, PlaneVector p2) {
        const bool finite = std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) && std::isfinite(p2.y);
        return {p1, p2, p2 - p1, std::min(p1.x, p2.x), std::max(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.y, p2.y), finite};
    }
    void readEnds(std::size_t bond) { ends_[bond] = endsOf(points_[bondAtoms_[bond][0]], points_[bondAtoms_[bond][1]]); }
    void readPartEnds() {
        for (std::uint32_t k : partBonds_) readEnds(k);
    }
    // Marks the bonds that hold an atom of the marked part.
    void markBonds(std::span<const std::int32_t> part);
    // Trades the marked part's positions for those it had before the trial, or back.
    void swapSaved(std::span<const std::int32_t> part);
    // Every pair crowded at the last count, with an atom of the marked part, is still crowded with
    // the atoms at position(place): only those pairs' atoms are moved to see.
    template <typename Position> bool crowdedPairsStay(Position position) const {
        auto moves = [&](std::uint32_t s) { return atomMark_[s] == stamp_; };
        for (const auto& [i, j] : nearPairs_)
            if ((moves(i) || moves(j)) && !near_(position(j) - position(i))) return false;
        auto endsNow = [&](std::uint32_t k) {
            const auto [s1, s2] = bondAtoms_[k];
            return moves(s1) || moves(s2) ? endsOf(position(s1), position(s2)) : ends_[k];
        };
        for (const auto& [k, l] : crossingPairs_) {
            const auto [k1, k2] = bondAtoms_[k];
            const auto [l1, l2] = bondAtoms_[l];
            if ((moves(k1) || moves(k2) || moves(l1) || moves(l2)) && !crosses(endsNow(k), endsNow(l))) return false;
        }
        return true;
    }
    // The count stops at limit; record: the crowded pairs are kept.
    int countAll(int limit, bool record);
    void recount() { total_ = countAll(std::numeric_limits<int>::max(), true); }
    // The pairs that hold an atom of the marked part, as last read.
    int pairsWith(std::span<const std::int32_t> part);

    const NearTest near_;
    std::vector<std::uint32_t>& slot_;
    std::vector<PlaneVector>& points_;
    std::vector<std::uint32_t>&byX_, &byLeft_;
    std::vector<std::array<std::uint32_t, 2>>& bondAtoms_;
    std::vector<Ends>& ends_;
    // The bonds at the atom in place s: bondsAt_[bondsAtStart_[s] .. bondsAtStart_[s + 1]), listed
    // by the first trial that moves a part (most drawings have nothing to relieve).
    std::vector<std::uint32_t>&bondsAtStart_, &bondsAt_;
    bool bondsListed_ = false;
    void listBondsAtAtoms();
    // The part of one trial: its atoms and bonds, marked with the trial's stamp.
    std::vector<std::uint32_t>&atomMark_, &bondMark_, &partBonds_;
    std::vector<PlaneVector>& savedPoints_;
    // The crowded pairs of atoms and of bonds at the last count, by place in the lists.
    std::vector<std::array<std::uint32_t, 2>>&nearPairs_, &crossingPairs_;
    std::uint32_t stamp_ = 0;
    int total_ = 0;
};

CrowdingCounter::CrowdingCounter(const TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms,
                                 const std::vector<std::uint32_t>& bonds, double bondLength, CrowdingLists& lists)
    : near_(bondLength / 2),
      slot_(lists.slot),
      points_(lists.points),
      byX_(lists.byX),
      byLeft_(lists.byLeft),
      bondAtoms_(lists.bondAtoms),
      ends_(lists.ends),
      bondsAtStart_(lists.bondsAtStart),
      bondsAt_(lists.bondsAt),
      atomMark_(lists.atomMark),
      bondMark_(lists.bondMark),
      partBonds_(lists.partBonds),
      savedPoints_(lists.savedPoints),
      nearPairs_(lists.nearPairs),
      crossingPairs_(lists.crossingPairs) {
    slot_.assign(mol.nAtoms() + 1, 0);
    atomMark_.assign(atoms.size(), 0);
    bondMark_.assign(bonds.size(), 0);
    points_.clear();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        slot_[atoms[i]] = static_cast<std::uint32_t>(i);
        points_.push_back(atomPosition(mol.atoms(), atoms[i]));
    }
    bondAtoms_.clear();
    for (std::uint32_t b : bonds)
        bondAtoms_.push_back({slot_[mol.bonds().GetAtomNumber(b, 1)], slot_[mol.bonds().GetAtomNumber(b, 2)]});
    ends_.resize(bonds.size());
    for (std::size_t k = 0; k < bonds.size(); ++k) readEnds(k);
    recount();
}

void CrowdingCounter::listBondsAtAtoms() {
    // Each atom's bond count, summed up to the end of its bonds in the list, which filling the list
    // from there backwards takes down to their start.
    const std::size_t atomCount = points_.size();
    bondsAtStart_.assign(atomCount + 1, 0);
    for (const auto& [s1, s2] : bondAtoms_) {
        ++bondsAtStart_[s1];
        ++bondsAtStart_[s2];
    }
    for (std::size_t s = 1; s <= atomCount; ++s) bondsAtStart_[s] += bondsAtStart_[s - 1];
    bondsAt_.resize(bondsAtStart_.back());
    for (std::size_t k = 0; k < bondAtoms_.size(); ++k)
        for (const std::uint32_t s : bondAtoms_[k]) bondsAt_[--bondsAtStart_[s]] = static_cast<std::uint32_t>(k);
    bondsListed_ = true;
}

void CrowdingCounter::markBonds(std::span<const std::int32_t> part) {
    if (!bondsListed_) listBondsAtAtoms();
    partBonds_.clear();
    for (std::int32_t a : part) {
        const std::uint32_t s = slot_[a];
        for (std::uint32_t i = bondsAtStart_[s]; i < bondsAtStart_[s + 1]; ++i)
            if (const std::uint32_t k = bondsAt_[i]; bondMark_[k] != stamp_) {
                bondMark_[k] = stamp_;
                partBonds_.push_back(k);
            }
    }
}

void CrowdingCounter::swapSaved(std::span<const std::int32_t> part) {
    for (std::size_t i = 0; i < part.size(); ++i) std::swap(points_[slot_[part[i]]], savedPoints_[i]);
    readPartEnds();
}

int CrowdingCounter::countAll(int limit, bool record) {
    if (record) {
        nearPairs_.clear();
        crossingPairs_.clear();
    }
    int count = 0;
    // Atoms from left to right: only an atom less than the reach further right can be near another.
    byX_.clear();
    for (std::size_t s = 0; s < points_.size(); ++s)
        if (std::isfinite(points_[s].x) && std::isfinite(points_[s].y)) byX_.push_back(static_cast<std::uint32_t>(s));
    std::sort(byX_.begin(), byX_.end(), [&](std::uint32_t u, std::uint32_t v) { return points_[u].x < points_[v].x; });
    for (auto i = byX_.begin(); i != byX_.end(); ++i)
        for (auto j = i + 1; j != byX_.end(); ++j) {
            const PlaneVector d = points_[*j] - points_[*i];
            if (d.x >= near_.reach()) break;
            if (!near_(d)) continue;
            if (record) nearPairs_.push_back({*i, *j});
            if (++count >= limit) return count;
        }
    // Bonds from left to right: only a bond that starts before another ends can cross it.
    byLeft_.clear();
    for (std::size_t k = 0; k < ends_.size(); ++k)
        if (ends_[k].finite) byLeft_.push_back(static_cast<std::uint32_t>(k));
    std::sort(byLeft_.begin(), byLeft_.end(), [&](std::uint32_t u, std::uint32_t v) { return ends_[u].left < ends_[v].left; });
    for (auto i = byLeft_.begin(); i != byLeft_.end(); ++i)
        for (auto j = i + 1; j != byLeft_.end() && !(ends_[*i].right < ends_[*j].left); ++j) {
            if (!crosses(ends_[*i], ends_[*j])) continue;
            if (record) crossingPairs_.push_back({*i, *j});
            if (++count >= limit) return count;
        }
    return count;
}

int CrowdingCounter::pairsWith(std::span<const std::int32_t> part) {
    // A pair within the part is counted once, from its first member; a pair with an atom or a bond
    // that stayed, from the part's one.
    int count = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const PlaneVector p = points_[slot_[part[i]]];
        for (std::size_t j = i + 1; j < part.size(); ++j)
            if (near_(points_[slot_[part[j]]] - p)) ++count;
        for (std::size_t s = 0; s < points_.size(); ++s)
            if (atomMark_[s] != stamp_ && near_(points_[s] - p)) ++count;
    }
    for (std::size_t i = 0; i < partBonds_.size(); ++i) {
        const Ends& u = ends_[partBonds_[i]];
        for (std::size_t j = i + 1; j < partBonds_.size(); ++j)
            if (crosses(u, ends_[partBonds_[j]])) ++count;
        for (std::size_t k = 0; k < ends_.size(); ++k)
            if (bondMark_[k] != stamp_ && crosses(u, ends_[k])) ++count;
    }
    return count;
}

// Smaller rings draw their double bonds cis whatever the substituents do, and are the rings a
// substituent must stay out of.
constexpr std::size_t kSmallestLargeRing = 8;

// The rings below a size among those the layout drew, and the rings of each atom: whether a point
// lies inside a small ring of an atom, as drawn now.
class SmallRings {
public:
    // lists: lent for the rings of each atom.
    SmallRings(const TSimpleMolecule& mol, std::span<const RingEntry> rings, std::size_t below, ReliefLists& lists)
        : mol_(mol), rings_(rings), ringsStart_(lists.ringsStart), ringsOf_(lists.ringsOf) {
        // Each atom's count, summed up to the end of its rings in the list, which filling the list
        // from the last ring back takes down to their start: each atom's rings stay in ring order.
        const std::size_t n = mol.nAtoms();
        ringsStart_.assign(n + 2, 0);
        for (const RingEntry& ring : rings)
            if (ring.atoms.size() < below)
                for (const std::uint32_t a : ring.atoms) ++ringsStart_[a];
        for (std::size_t a = 1; a < ringsStart_.size(); ++a) ringsStart_[a] += ringsStart_[a - 1];
        ringsOf_.resize(ringsStart_.back());
        for (std::size_t r = rings.size(); r-- > 0;)
            if (rings[r].atoms.size() < below)
                for (auto a = rings[r].atoms.rbegin(); a != rings[r].atoms.rend(); ++a)
                    ringsOf_[--ringsStart_[*a]] = static_cast<std::uint32_t>(r);
    }

    // Crossings of a ray from the point with each ring's outline.
    bool holds(std::uint32_t atom, PlaneVector point) const {
        for (std::uint32_t k = ringsStart_[atom]; k < ringsStart_[atom + 1]; ++k) {
            const std::uint32_t r = ringsOf_[k];
            const std::vector<std::uint32_t>& cycle = rings_[r].atoms;
            if (insidePolygon(
                    cycle.size(), [&](std::size_t i) { return atomPosition(mol_.atoms(), cycle[i]); }, point))
                return true;
        }
        return false;
    }

private:
    const TSimpleMolecule& mol_;
    std::span<const RingEntry> rings_;
    std::vector<std::uint32_t>&ringsStart_, &ringsOf_;
};

// The rules place each atom looking only at its neighbours, so distant parts can meet. The relief
// moves parts of the drawing while that lowers the count of crowded atom pairs and crossings: it
// mirrors the part beyond a chain single bond across it (which keeps every E/Z; the wedges are
// judged after), then, where mirroring leaves some, turns a substituent a little about its atom (a
// carboxyl ortho to the bond from a xanthene lay on the xanthene's ring atom, in either mirror image).
class CrowdingRelief {
public:
    // crowding: the count of the drawing as it is; lists: lent for the relief's own.
    CrowdingRelief(TSimpleMolecule& mol, const std::vector<std::uint32_t>& bonds, const std::vector<std::uint8_t>& movable,
                   CrowdingCounter& crowding, ReliefLists& lists)
        : mol_(mol), bonds_(bonds), crowding_(crowding), lists_(lists), findPart_(mol, movable, lists.partMark) {
        rejectedAt_.assign(trialKey(mol.nBonds() + 1, 1, 0), 0);
        partPlace_.assign(2 * (std::size_t{mol.nBonds()} + 1), {0, 0});
        lists.partAtoms.clear();
    }

    bool crowded() const { return crowding_.total() > 0; }
    void mirrorParts();
    // rings: those the layout drew.
    void turnSubstituents(std::span<const RingEntry> rings);

private:
    static constexpr int kPasses = 4;
    static constexpr double kSmallTurn = kPi / 6;
    static constexpr std::array<double, 3> kTurnAngles = {kSmallTurn, -kSmallTurn, kPi};

    bool chainSingle(std::uint32_t b) const {
        const int type = mol_.bonds().GetBondType(b);
        return !inRing(mol_.bonds().GetCyclic(b)) && type != kDoubleBond && type != kTripleBond;
    }
    // Moves the part to where `moved` takes each position; kept when that lowers the count. trial
    // names the move (trialKey): one rejected since the last kept move is not tried again, since it
    // would meet the same drawing and be rejected again.
    template <typename Moved> bool tryMove(std::size_t trial, std::span<const std::int32_t> part, Moved moved);
    // Mirrors have key b; turns of bond b about its atom at end (1 or 2) by its angle-th angle
    // follow them.
    std::size_t trialKey(std::uint32_t b) const { return b; }
    std::size_t trialKey(std::uint32_t b, int end, std::size_t angle) const {
        return mol_.nBonds() + 1 + kTurnAngles.size() * (2 * b + static_cast<std::size_t>(end - 1)) + angle;
    }
    // Mirrors the part beyond bond b across the bond.
    bool mirrorAcross(std::uint32_t b);
    // Turns the part beyond bond b at one of its ends; chainPivots: chain atoms may be the pivot too,
    // not only ring atoms.
    bool turnAt(std::uint32_t b, bool chainPivots, const SmallRings& smallRings);

    TSimpleMolecule& mol_;
    const std::vector<std::uint32_t>& bonds_;
    CrowdingCounter& crowding_;
    ReliefLists& lists_;
    // The movable part beyond the atom at end (1 or 2) of each bond, seen from the bond's other atom:
    // the passes ask for the same parts again and again, and the bonds never change. Good until the
    // next part is asked for.
    std::span<const std::int32_t> partBeyond(std::uint32_t b, int end) {
        const std::size_t key = 2 * b + static_cast<std::size_t>(end - 1);
        std::array<std::uint32_t, 2>& place = partPlace_[key];
        std::vector<std::int32_t>& found = lists_.partAtoms;
        if (place[0] == 0) {
            // Found in a list kept for the walks, then kept after the parts found before.
            std::vector<std::int32_t>& walked = lists_.walked;
            findPart_(mol_.bonds().GetAtomNumber(b, end), mol_.bonds().GetAtomNumber(b, 3 - end), walked);
            place = {static_cast<std::uint32_t>(found.size() + 1), static_cast<std::uint32_t>(walked.size())};
            found.insert(found.end(), walked.begin(), walked.end());
        }
        return {found.data() + (place[0] - 1), place[1]};
    }
    MovablePartBeyond findPart_;
    std::vector<std::array<std::uint32_t, 2>>& partPlace_ = lists_.partPlace;
    // Moves kept so far, and by trial key the count of kept moves plus one at its last rejection (0:
    // not rejected yet).
    std::uint32_t kept_ = 0;
    std::vector<std::uint32_t>& rejectedAt_ = lists_.rejectedAt;
    // Of turnSubstituents: ring atoms, and atoms of a double bond whose E/Z the drawing says.
    std::vector<std::uint8_t>&ringAtom_ = lists_.ringAtom, &doubleBonded_ = lists_.doubleBonded;
};

template <typename Moved> bool CrowdingRelief::tryMove(std::size_t trial, std::span<const std::int32_t> part, Moved moved) {
    if (rejectedAt_[trial] == kept_ + 1) return false;
    if (crowding_.moveIfFewer(mol_, part, moved)) {
        ++kept_;
        return true;
    }
    rejectedAt_[trial] = kept_ + 1;
    return false;
}

bool CrowdingRelief::mirrorAcross(std::uint32_t b) {
    const std::uint32_t pivot = mol_.bonds().GetAtomNumber(b, 1), start = mol_.bonds().GetAtomNumber(b, 2);
    const std::span<const std::int32_t> side = partBeyond(b, 2);
    if (side.size() < 2) return false;
    const PlaneVector origin = atomPosition(mol_.atoms(), pivot);
    const PlaneVector along = atomPosition(mol_.atoms(), start) - origin;
    if (length(along) == 0) return false;
    return tryMove(trialKey(b), side, LineMirror(origin, along));
}

void CrowdingRelief::mirrorParts() {
    for (int pass = 0; pass < kPasses && crowding_.total() > 0; ++pass) {
        bool improved = false;
        for (std::uint32_t b : bonds_) {
            if (crowding_.total() == 0) break;
            if (chainSingle(b)) improved |= mirrorAcross(b);
        }
        if (!improved) break;
    }
}

bool CrowdingRelief::turnAt(std::uint32_t b, bool chainPivots, const SmallRings& smallRings) {
    for (int end = 1; end <= 2; ++end) {
        const std::uint32_t pivot = mol_.bonds().GetAtomNumber(b, end), start = mol_.bonds().GetAtomNumber(b, 3 - end);
        if (!chainPivots && !ringAtom_[pivot]) continue;
        const std::span<const std::int32_t> part = partBeyond(b, 3 - end);
        if (part.empty()) continue;
        const PlaneVector origin = atomPosition(mol_.atoms(), pivot);
        // The half turn takes a ring atom's substituent across the atom (a calixarene's hydroxyl,
        // drawn out of the macrocycle onto the benzene ring around it, goes inside), but never into a
        // small ring; an atom of a double bond whose E/Z the drawing says keeps its substituent's side.
        const PlaneVector across = origin + (origin - atomPosition(mol_.atoms(), start)) * 0.5;
        for (std::size_t k = 0; k < kTurnAngles.size(); ++k) {
            const double angle = kTurnAngles[k];
            if (angle == kPi && (!ringAtom_[pivot] || doubleBonded_[pivot] || smallRings.holds(pivot, across))) continue;
            // Turned about the pivot, the cosine and sine taken once for the whole part.
            const Turning turning(angle);
            auto turned = [&](PlaneVector p) { return origin + turning(p - origin); };
            if (tryMove(trialKey(b, end, k), part, turned)) return true;
        }
    }
    return false;
}

void CrowdingRelief::turnSubstituents(std::span<const RingEntry> rings) {
    ringAtom_.assign(mol_.nAtoms() + 1, false);
    doubleBonded_.assign(mol_.nAtoms() + 1, false);
    for (std::uint32_t b : bonds_) {
        const std::uint32_t a1 = mol_.bonds().GetAtomNumber(b, 1), a2 = mol_.bonds().GetAtomNumber(b, 2);
        if (inRing(mol_.bonds().GetCyclic(b))) ringAtom_[a1] = ringAtom_[a2] = true;
        const int ring = smallestRingBonds(mol_.bonds().GetCyclic(b));
        if (mol_.bonds().GetBondType(b) == kDoubleBond && (ring == 0 || ring >= static_cast<int>(kSmallestLargeRing)))
            doubleBonded_[a1] = doubleBonded_[a2] = true;
    }
    const SmallRings smallRings(mol_, rings, kSmallestLargeRing, lists_);
    // Substituents of ring atoms first; then those of chain atoms too, from where that left the
    // drawing, so that turning more never ends worse than turning ring substituents alone.
    for (const bool chainPivots : {false, true})
        for (int pass = 0; pass < kPasses && crowding_.total() > 0; ++pass) {
            bool improved = false;
            for (std::uint32_t b : bonds_) {
                if (crowding_.total() == 0) break;
                if (chainSingle(b)) improved |= turnAt(b, chainPivots, smallRings);
            }
            if (!improved) break;
        }
}

}  // namespace

void mirrorBeyond(TSimpleMolecule& mol, std::uint32_t bond, const std::vector<std::uint8_t>& movable, ReliefLists& lists) {
    MovablePartBeyond partBeyond(mol, movable, lists.partMark);
    std::vector<std::int32_t>& side = lists.walked;
    for (int end = 2; end >= 1; --end) {
        const std::uint32_t pivot = mol.bonds().GetAtomNumber(bond, 3 - end), start = mol.bonds().GetAtomNumber(bond, end);
        partBeyond(start, pivot, side);
        if (side.empty()) continue;
        const PlaneVector origin = atomPosition(mol.atoms(), pivot);
        const PlaneVector along = atomPosition(mol.atoms(), start) - origin;
        if (length(along) == 0) return;
        const LineMirror mirror(origin, along);
        for (std::int32_t a : side) placeAtom(mol.atoms(), a, mirror(atomPosition(mol.atoms(), a)));
        return;
    }
}

void relieveCrowding(TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms, const std::vector<std::uint32_t>& bonds,
                     const std::vector<std::uint8_t>& movable, CrowdingLists& crowdingLists, ReliefLists& reliefLists,
                     std::span<const RingEntry> rings) {
    constexpr std::size_t kLargest = 300;  // the count is quadratic; large molecules keep the rules' layout
    if (atoms.size() > kLargest || bonds.empty()) return;
    double sum = 0;
    for (std::uint32_t b : bonds) sum += listedBondLength(mol, b);
    CrowdingCounter crowding(mol, atoms, bonds, sum / static_cast<double>(bonds.size()), crowdingLists);
    // Most drawings have nothing to relieve: the relief's own lists are not made for them.
    if (crowding.total() == 0) return;
    CrowdingRelief relief(mol, bonds, movable, crowding, reliefLists);
    relief.mirrorParts();
    if (relief.crowded()) relief.turnSubstituents(rings);
}

}  // namespace core
