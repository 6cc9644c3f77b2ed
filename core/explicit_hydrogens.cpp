#include "core/explicit_hydrogens.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <span>
#include <tuple>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/double_bond_sides.h"
#include "core/hydrogen_turns.h"
#include "core/plane_vector.h"
#include "core/ring_polygons.h"
#include "core/rule_layout_work.h"
#include "core/stereo_keeper.h"

namespace core {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// The pairs of atoms of mol closer than half its mean bond.
std::int32_t crowdedPairs(const TSimpleMolecule& mol) {
    std::vector<PlaneVector> at = atomPositions(mol.atoms());
    return countNearPairsInPlace(std::span(at).subspan(1), mol.AverageBondLength() / 2, std::numeric_limits<std::int32_t>::max());
}

// The rules draw a bridged skeleton after the drawing they start from: where their first drawing
// crosses bonds, a layout started from it may clear them, as laying out again a drawing without
// hydrogens does. The first drawing stays unless the second crosses fewer bonds with no more pairs
// of atoms crowded (a bridge folded onto its ring crosses nothing but hides an atom).
void layOutAgainWhereCrossed(TSimpleMolecule& drawing, const std::function<void(TSimpleMolecule&)>& layOut) {
    const std::int32_t crossings = CountCrossings(drawing, false, 0);
    if (crossings == 0) return;
    TSimpleMolecule again;
    again.MoleculeCopy(&drawing);
    layOut(again);
    if (CountCrossings(again, false, 0) < crossings && crowdedPairs(again) <= crowdedPairs(drawing)) drawing.MoleculeCopy(&again);
}

// The ways count hydrogens may leave an atom whose bonds leave at the given angles: each gap between
// those bonds shared evenly among them, or the whole turn when there are none. Each
// even share is followed by the same turned by up to a third of its spacing either way. widerOnly (an
// atom of two bonds, one of them double): its hydrogen stays in the wider gap, for in the other it
// stands on the side of the double bond that the other substituent takes, which reads as the other
// isomer.
struct Fan {
    std::vector<double> angles;
    bool turned = false;
};
std::vector<Fan> hydrogenFans(std::vector<double> bondAngles, std::size_t count, bool widerOnly) {
    std::vector<Fan> fans;
    auto fan = [&](double from, double width, double parts, double first, bool turnedFan) {
        Fan f{{}, turnedFan};
        for (std::size_t i = 0; i < count; ++i) f.angles.push_back(from + width * (first + static_cast<double>(i)) / parts);
        fans.push_back(std::move(f));
    };
    if (bondAngles.empty()) {
        fan(0, kTurn, static_cast<double>(count), 0, false);
        return fans;
    }
    std::sort(bondAngles.begin(), bondAngles.end());
    const auto gapTo = [&](std::size_t i) { return i + 1 < bondAngles.size() ? bondAngles[i + 1] : bondAngles.front() + kTurn; };
    widerOnly = widerOnly && bondAngles.size() == 2;
    const std::size_t wider = widerOnly && gapTo(0) - bondAngles[0] < gapTo(1) - bondAngles[1] ? 1 : 0;
    for (std::size_t i = 0; i < bondAngles.size(); ++i) {
        if (widerOnly && i != wider) continue;
        const double from = bondAngles[i], to = gapTo(i);
        const double parts = static_cast<double>(count + 1);
        fan(from, to - from, parts, 1, false);
        for (const double sixths : {-1.0, 1.0, -2.0, 2.0}) fan(from, to - from, parts, 1 + sixths / 6, true);
    }
    return fans;
}

// How a fan of hydrogens round carrier stands among the atoms drawn so far (marked in placed). Fans
// are compared by, in turn:
// - the hydrogens it puts inside the polygon of a ring (a hydrogen drawn into a ring reads as a
//   bond across it and hides the ring's shape);
// - the bonds its hydrogens' bonds cross;
// - the atoms its hydrogens stand within half a bond of (after the rings: the later steps turn a
//   crowded hydrogen, but not one out of a ring);
// - its crowding, the sum of inverse squared distances in bond lengths to those atoms, weighed more
//   for a fan turned from the even share (which keeps a double bond's ends symmetric).
struct FanScore {
    struct Value {
        std::int32_t crossings = std::numeric_limits<std::int32_t>::max(), close = std::numeric_limits<std::int32_t>::max();
        std::int32_t inRings = std::numeric_limits<std::int32_t>::max();
        bool turned = true;
        double crowding = std::numeric_limits<double>::infinity();
        bool operator<(const Value& other) const {
            if (inRings != other.inRings) return inRings < other.inRings;
            if (crossings != other.crossings) return crossings < other.crossings;
            if (close != other.close) return close < other.close;
            return crowding * (turned ? kTurnedCrowding : 1) < other.crowding * (other.turned ? kTurnedCrowding : 1);
        }
    };

    Value operator()(const std::vector<PlaneVector>& points, bool turned) const {
        Value value{0, 0, 0, turned, 0};
        for (const PlaneVector& p : points)
            if (insideAnyRing(rings, p)) ++value.inRings;
        const TAtomArray& atoms = mol.atoms();
        for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
            if (a == carrier || !placed[a]) continue;
            for (const PlaneVector& p : points) {
                const PlaneVector v = atomPosition(atoms, a) - p;
                const double squared = (v.x * v.x + v.y * v.y) / (bondLength * bondLength);
                value.crowding += 1 / std::max(squared, 1e-6);
                if (squared < kCloseBonds * kCloseBonds) ++value.close;
            }
        }
        const PlaneVector at = atomPosition(atoms, carrier);
        for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
            const std::uint32_t first = mol.bonds().GetAtomNumber(b, 1), second = mol.bonds().GetAtomNumber(b, 2);
            if (first == carrier || second == carrier || !placed[first] || !placed[second]) continue;
            for (const PlaneVector& p : points)
                if (segmentsCrossAt(at, p, atomPosition(atoms, first), atomPosition(atoms, second), bondLength / 6))
                    ++value.crossings;
        }
        return value;
    }

    // A fan turned from the even share counts as this much more crowded: it is taken where it stands
    // clearly freer, not for a hair.
    static constexpr double kTurnedCrowding = 1.5;
    // A little over half a bond: the drawing's mean bond, which judges it, is not quite this one.
    static constexpr double kCloseBonds = 0.55;
    const TSimpleMolecule& mol;
    const std::vector<RingPolygon>& rings;  // every ring of the drawing
    const std::vector<bool>& placed;
    std::uint32_t carrier;
    double bondLength;
};

}  // namespace

ExplicitHydrogens::ExplicitHydrogens(const TSimpleMolecule& mol) : ExplicitHydrogens(mol, Choice()) {}

ExplicitHydrogens::ExplicitHydrogens(const TSimpleMolecule& mol, const Choice& setAside) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (mol.atoms().GetPeriodicPosition(a) != chem::kHydrogen || mol.atoms().GetNB(a) != 1) continue;
        const std::uint32_t carrier = mol.atoms().GetAC(a, 1);
        if (mol.atoms().GetPeriodicPosition(carrier) == chem::kHydrogen) continue;
        const std::int32_t bond = mol.bondNumber(static_cast<std::int32_t>(a), static_cast<std::int32_t>(carrier));
        if (bond <= 0 || (setAside && !setAside(a, carrier, static_cast<std::uint32_t>(bond)))) continue;
        hydrogens_.push_back({a, carrier, static_cast<std::uint32_t>(bond)});
        // Most molecules name no hydrogen: the marks are made at the first that does.
        if (setAside_.empty()) setAside_.assign(mol.nAtoms() + 1, false);
        setAside_[a] = true;
    }
}

void ExplicitHydrogens::copySkeleton(const TSimpleMolecule& mol, TSimpleMolecule& skeleton,
                                     std::vector<std::uint32_t>* bondNumbers) const {
    if (bondNumbers != nullptr) bondNumbers->assign(mol.nBonds() + 1, 0);
    skeleton.MoleculeZero();
    std::vector<std::uint32_t> number(mol.nAtoms() + 1, 0);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (a < setAside_.size() && setAside_[a]) continue;
        TSingleAtom atom = mol.atoms().GetData(a);
        atom.iDummy = static_cast<std::int32_t>(a);
        skeleton.atoms().Append(&atom, 1);
        number[a] = skeleton.nAtoms();
    }
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        TSingleBond bond = mol.bonds().GetData(b);
        const std::uint32_t first = number[bond.AT[0]], second = number[bond.AT[1]];
        if (first == 0 || second == 0) continue;
        bond.AT[0] = static_cast<std::uint16_t>(first);
        bond.AT[1] = static_cast<std::uint16_t>(second);
        skeleton.bonds().Append(&bond, 1);
        if (bondNumbers != nullptr) (*bondNumbers)[b] = skeleton.nBonds();
    }
}

void ExplicitHydrogens::placeBack(const TSimpleMolecule& mol, TSimpleMolecule& skeleton, double bondLength) const {
    std::map<std::int32_t, std::uint32_t> byIdentity;
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a) byIdentity[skeleton.atoms().GetData(a).iDummy] = a;
    // The angles of each carrier's bonds in the skeleton, before any hydrogen is added.
    std::map<std::uint32_t, std::vector<double>> bondAngles;
    std::set<std::uint32_t> doubleBonded;  // carriers with a double bond in the skeleton
    std::map<std::uint32_t, std::vector<const Hydrogen*>> onCarrier;
    for (const Hydrogen& h : hydrogens_) onCarrier[byIdentity.at(static_cast<std::int32_t>(h.carrier))].push_back(&h);
    // The hydrogens are terminal: the skeleton's rings are the molecule's.
    const std::vector<RingPolygon> rings = ringPolygons(skeleton);
    for (std::uint32_t b = 1; b <= skeleton.nBonds(); ++b) {
        const std::uint32_t ends[2] = {skeleton.bonds().GetAtomNumber(b, 1), skeleton.bonds().GetAtomNumber(b, 2)};
        for (int i = 0; i < 2; ++i) {
            if (!onCarrier.contains(ends[i])) continue;
            const PlaneVector d = atomPosition(skeleton.atoms(), ends[1 - i]) - atomPosition(skeleton.atoms(), ends[i]);
            bondAngles[ends[i]].push_back(std::atan2(d.y, d.x));
            if (skeleton.bonds().GetBondType(b) == chem::kDoubleBond) doubleBonded.insert(ends[i]);
        }
    }
    // Of the gaps between an atom's bonds, its hydrogens take the one where they stand clearest of
    // every atom drawn so far (not the inside of a ring, not on a neighbour's hydrogen); the most
    // bound atoms choose first, having the fewest gaps.
    std::vector<std::uint32_t> carriers;
    for (const auto& entry : onCarrier) carriers.push_back(entry.first);
    std::stable_sort(carriers.begin(), carriers.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return bondAngles[x].size() > bondAngles[y].size(); });
    // Each hydrogen with its bond is appended at its atom, and moved to its place as its atom's turn
    // comes: placed marks the atoms that count as drawn.
    std::map<std::uint32_t, std::vector<std::uint32_t>> added;
    for (const std::uint32_t carrier : carriers)
        for (const Hydrogen* h : onCarrier[carrier]) {
            TSingleAtom atom = mol.atoms().GetData(h->atom);
            atom.iDummy = static_cast<std::int32_t>(h->atom);
            skeleton.atoms().Append(&atom, 1);
            added[carrier].push_back(skeleton.nAtoms());
            placeAtom(skeleton.atoms(), skeleton.nAtoms(), atomPosition(skeleton.atoms(), carrier));
            TSingleBond bond = mol.bonds().GetData(h->bond);
            const bool hydrogenFirst = bond.AT[0] == h->atom;
            bond.AT[hydrogenFirst ? 0 : 1] = static_cast<std::uint16_t>(skeleton.nAtoms());
            bond.AT[hydrogenFirst ? 1 : 0] = static_cast<std::uint16_t>(carrier);
            skeleton.bonds().Append(&bond, 1);
        }
    std::vector<bool> placed(skeleton.nAtoms() + 1, true);
    for (const auto& entry : added)
        for (const std::uint32_t h : entry.second) placed[h] = false;
    auto place = [&](std::uint32_t carrier) {
        const std::vector<std::uint32_t>& hydrogens = added[carrier];
        for (const std::uint32_t h : hydrogens) placed[h] = false;
        const PlaneVector at = atomPosition(skeleton.atoms(), carrier);
        auto positions = [&](const std::vector<double>& fan) {
            std::vector<PlaneVector> points;
            for (const double angle : fan) points.push_back(at + PlaneVector{std::cos(angle), std::sin(angle)} * bondLength);
            return points;
        };
        const FanScore score{skeleton, rings, placed, carrier, bondLength};
        std::vector<PlaneVector> best;
        FanScore::Value bestValue;
        // The turned fans are tried where no even share keeps clear and out of the rings.
        const std::vector<Fan> fans = hydrogenFans(bondAngles[carrier], hydrogens.size(), doubleBonded.contains(carrier));
        for (const bool turned : {false, true}) {
            if (turned && bestValue.crossings == 0 && bestValue.close == 0 && bestValue.inRings == 0) break;
            for (const Fan& fan : fans) {
                if (fan.turned != turned) continue;
                std::vector<PlaneVector> points = positions(fan.angles);
                if (const FanScore::Value v = score(points, fan.turned); v < bestValue) bestValue = v, best = std::move(points);
            }
        }
        for (std::size_t i = 0; i < hydrogens.size(); ++i) {
            placeAtom(skeleton.atoms(), hydrogens[i], best[i]);
            placed[hydrogens[i]] = true;
        }
    };
    for (const std::uint32_t carrier : carriers) place(carrier);
    // Placed once more, each among all the others: an atom that chose first may have taken a gap
    // a later one's hydrogens needed.
    for (const std::uint32_t carrier : carriers) place(carrier);
    // A hydrogen whose fan still leaves it crossing a bond or crowding an atom (a tert-butyl's
    // methyls drawn 60 degrees apart have no fans that keep clear of each other) is turned alone about
    // its atom, by up to 60 degrees, within its gap and 15 degrees clear of the bonds that bound it,
    // and on its side of a double bond at its atom.
    constexpr double kStep = std::numbers::pi / 18, kMargin = std::numbers::pi / 12;
    for (const std::uint32_t carrier : carriers) {
        const PlaneVector at = atomPosition(skeleton.atoms(), carrier);
        for (const std::uint32_t h : added[carrier]) {
            placed[h] = false;
            const FanScore score{skeleton, rings, placed, carrier, bondLength};
            const DoubleBondSides sides(skeleton, std::span(&carrier, 1));
            const PlaneVector arm = atomPosition(skeleton.atoms(), h) - at;
            FanScore::Value best = score({at + arm}, false);
            PlaneVector kept = at + arm;
            // The room within the gap either way, short of its bonds by a margin.
            const double angle = std::atan2(arm.y, arm.x);
            double ahead = kTurn, behind = kTurn;
            // Its atom's other hydrogens bound it too: turned onto one, it would hide it.
            std::vector<double> bounds = bondAngles[carrier];
            for (const std::uint32_t other : added[carrier])
                if (other != h) {
                    const PlaneVector v = atomPosition(skeleton.atoms(), other) - at;
                    bounds.push_back(std::atan2(v.y, v.x));
                }
            for (const double bond : bounds) {
                const double d = std::fmod(bond - angle + 2 * kTurn, kTurn);
                ahead = std::min(ahead, d);
                behind = std::min(behind, kTurn - d);
            }
            for (int step = -6; step <= 6 && (best.crossings > 0 || best.close > 0); ++step) {
                const double turn = step * kStep;
                if (step == 0 || turn >= ahead - kMargin || -turn >= behind - kMargin) continue;
                const PlaneVector p = at + PlaneVector{std::cos(angle + turn), std::sin(angle + turn)} * length(arm);
                placeAtom(skeleton.atoms(), h, p);
                if (!sides.kept(skeleton)) continue;
                if (const FanScore::Value v = score({p}, true); v < best) best = v, kept = p;
            }
            placeAtom(skeleton.atoms(), h, kept);
            placed[h] = true;
        }
    }
    std::vector<std::uint32_t> placedHydrogens;
    for (const auto& entry : added) placedHydrogens.insert(placedHydrogens.end(), entry.second.begin(), entry.second.end());
    turnCrowdedGroups(skeleton, placedHydrogens, bondLength);
}

std::vector<std::uint32_t> ExplicitHydrogens::placedIn(const TSimpleMolecule& drawing) const {
    std::vector<std::uint32_t> placed;
    for (std::uint32_t a = 1; a <= drawing.nAtoms(); ++a)
        if (const std::int32_t identity = drawing.atoms().GetData(a).iDummy;
            identity > 0 && setAside(static_cast<std::uint32_t>(identity)))
            placed.push_back(a);
    return placed;
}

bool readsWorse(const TSimpleMolecule& drawing, const TSimpleMolecule& other) {
    const auto faults = [&](const TSimpleMolecule& mol) {
        return std::tuple(hydrogensInsideRings(mol, InsideRings::Mendable), CountCrossings(mol, false, 0), crowdedPairs(mol));
    };
    return faults(drawing) > faults(other);
}

HydrogenAloneEnds::HydrogenAloneEnds(const TSimpleMolecule& mol, const ExplicitHydrogens& hydrogens,
                                     const std::function<bool(std::uint32_t bond)>& counted) {
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (mol.bonds().GetBondType(b) != chem::kDoubleBond || !counted(b)) continue;
        for (int k = 1; k <= 2; ++k) {
            const std::uint32_t end = mol.bonds().GetAtomNumber(b, k);
            if (mol.atoms().GetNB(end) != 2) continue;
            const std::uint32_t other = mol.bonds().GetAtomNumber(b, 3 - k);
            const std::uint32_t h = mol.atoms().GetAC(end, 1) == other ? mol.atoms().GetAC(end, 2) : mol.atoms().GetAC(end, 1);
            if (!hydrogens.setAside(h)) continue;
            End entry{b, end, h, mol.RankDoubleBond(static_cast<std::uint16_t>(b)), 0};
            mol.AnalizeZE(static_cast<std::uint16_t>(b), entry.ranking, entry.ze);
            if (entry.ze != 0) ends_.push_back(entry);
        }
    }
}

// Straight on, our reading may still tell a configuration; other programs' does not.
void HydrogenAloneEnds::restore(TSimpleMolecule& drawing) const {
    for (const End& e : ends_) {
        std::uint16_t now = 0;
        const PlaneVector at = atomPosition(drawing.atoms(), e.end);
        const PlaneVector towards = atomPosition(drawing.atoms(), drawing.bonds().getOppositeAtomNo(e.bond, e.end)) - at;
        const double reach = length(atomPosition(drawing.atoms(), e.hydrogen) - at);
        if (!(length(towards) > 0)) continue;
        const double angle = std::atan2(towards.y, towards.x);
        for (const double side : {1.0, -1.0}) {
            const double turned = angle + side * 2 * std::numbers::pi / 3;
            placeAtom(drawing.atoms(), e.hydrogen, at + PlaneVector{std::cos(turned), std::sin(turned)} * reach);
            drawing.AnalizeZE(static_cast<std::uint16_t>(e.bond), e.ranking, now);
            if (now == e.ze) break;
        }
    }
}

std::unique_ptr<TSimpleMolecule> redrawWithHydrogensAside(const TSimpleMolecule& mol, RuleLayoutWork& work,
                                                          const RuleLayoutCall& call) {
    const TListar &atomList = call.atoms, &bondList = call.bonds;
    const std::uint16_t atomCount = call.atomCount, bondCount = call.bondCount, anchorAtom = call.anchorAtom,
                        anchorBond = call.anchorBond;
    const RedrawMode mode = call.mode;
    const std::uint32_t n = mol.nAtoms(), m = mol.nBonds();
    // Most layouts list no hydrogen atom: they are told at once.
    const std::uint32_t listedCount = std::min<std::uint32_t>(atomCount, atomList.MaxIndex());
    bool anyHydrogen = false;
    for (std::uint32_t i = 1; i <= listedCount && !anyHydrogen; ++i) {
        const std::uint32_t a = atomList.GetData(i);
        anyHydrogen = a != 0 && a <= n && mol.atoms().GetPeriodicPosition(a) == chem::kHydrogen;
    }
    if (!anyHydrogen) return nullptr;
    std::vector<std::uint8_t> listed(n + 1, false), bondListed(m + 1, false);
    for (std::uint32_t i = 1; i <= listedCount; ++i)
        if (const std::uint32_t a = atomList.GetData(i); a != 0 && a <= n) listed[a] = true;
    for (std::uint32_t i = 1; i <= bondCount && i <= bondList.MaxIndex(); ++i)
        if (const std::uint32_t b = bondList.GetData(i); b != 0 && b <= m) bondListed[b] = true;
    // An anchored layout keeps its anchor atom and bond where they are: a hydrogen among them stays.
    const bool anchored = mode == kRedrawFromAnchor || mode == kRedrawOnAnchorAtom;
    auto anchoring = [&](std::uint32_t h) {
        if (!anchored) return false;
        if (h == anchorAtom) return true;
        return anchorBond != 0 && anchorBond <= m &&
               (mol.bonds().GetAtomNumber(anchorBond, 1) == h || mol.bonds().GetAtomNumber(anchorBond, 2) == h);
    };
    const ExplicitHydrogens hydrogens(mol, [&](std::uint32_t h, std::uint32_t carrier, std::uint32_t bond) {
        return listed[h] && listed[carrier] && bondListed[bond] && !anchoring(h);
    });
    if (hydrogens.empty()) return nullptr;

    TSimpleMolecule skeleton;
    std::vector<std::uint32_t> bondNumbers;
    hydrogens.copySkeleton(mol, skeleton, &bondNumbers);
    std::vector<std::uint32_t> atomNumbers(n + 1, 0);
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a)
        atomNumbers[static_cast<std::uint32_t>(skeleton.atoms().GetData(a).iDummy)] = a;
    TListar atoms, bonds;
    atoms.ReDim(std::max<std::uint32_t>(skeleton.nAtoms(), 1));
    bonds.ReDim(std::max<std::uint32_t>(skeleton.nBonds(), 1));
    std::uint16_t atomsKept = 0, bondsKept = 0;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (listed[a] && atomNumbers[a] != 0) atoms.PutData(++atomsKept, static_cast<std::uint16_t>(atomNumbers[a]));
    for (std::uint32_t b = 1; b <= m; ++b)
        if (bondListed[b] && bondNumbers[b] != 0) bonds.PutData(++bondsKept, static_cast<std::uint16_t>(bondNumbers[b]));
    // A skeleton of one atom has nothing to lay out and no bond to give the hydrogens' length.
    if (bondsKept == 0) return nullptr;

    // The configurations the wedges give before the layout: the skeleton's layout keeps those of its
    // own wedges, but not of wedges to hydrogens it never saw.
    TBondConnection table;
    mol.DefineBondConnection(table);
    StereoKeeper kept;
    kept.recordCentres(mol, table, [&](std::uint32_t b) { return bondListed[b] != 0; });

    const HydrogenAloneEnds hydrogenEnds(mol, hydrogens, [&](std::uint32_t b) { return bondListed[b] != 0; });

    skeleton.DefineConn();
    skeleton.DetermineFormula();
    const std::uint16_t skeletonAnchor =
        anchorAtom != 0 && anchorAtom <= n ? static_cast<std::uint16_t>(atomNumbers[anchorAtom]) : 0;
    const std::uint16_t skeletonAnchorBond =
        anchorBond != 0 && anchorBond <= m ? static_cast<std::uint16_t>(bondNumbers[anchorBond]) : 0;
    skeleton.Redraw(work, atoms, bonds, atomsKept, bondsKept, mode, skeletonAnchor, skeletonAnchorBond, call.pushApart);
    layOutAgainWhereCrossed(skeleton, [&](TSimpleMolecule& drawing) {
        drawing.Redraw(work, atoms, bonds, atomsKept, bondsKept, mode, skeletonAnchor, skeletonAnchorBond, call.pushApart);
    });
    double meanLength = 0;
    for (std::uint16_t k = 1; k <= bondsKept; ++k) meanLength += skeleton.BondLength(bonds.GetData(k));
    meanLength /= bondsKept;
    skeleton.DefineConn();
    hydrogens.placeBack(mol, skeleton, meanLength > 0 ? meanLength : 1.0);

    auto copy = std::make_unique<TSimpleMolecule>();
    copy->MoleculeCopy(&mol);
    TSimpleMolecule& drawing = *copy;
    // Into the copy of mol: every atom's place, and the bonds the skeleton's layout turned (its wedges).
    for (std::uint32_t a = 1; a <= skeleton.nAtoms(); ++a)
        placeAtom(drawing.atoms(), static_cast<std::uint32_t>(skeleton.atoms().GetData(a).iDummy),
                  atomPosition(skeleton.atoms(), a));
    // A drawing in the plane, as the rule layout leaves every drawing: a depth kept would be read as
    // a shape in space.
    flattenDepth(drawing.atoms());
    for (std::uint32_t b = 1; b <= m; ++b)
        if (bondNumbers[b] != 0) drawing.bonds().SetBondType(b, skeleton.bonds().GetBondType(bondNumbers[b]));
    hydrogenEnds.restore(drawing);
    kept.restoreCentres(drawing, table);
    return copy;
}

}  // namespace core
