// Crossings, flips, stretches, wedge normalisation, fragment packing and the atom equivalence
// classes of the layout code.
#include "geometry/layout_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/chem_codes.h"
#include "core/crossings.h"
#include "core/inchi_requests.h"
#include "core/plane_vector.h"
#include "core/wedge_choice.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"

namespace geometry {

using namespace core::chem;
using core::PlaneVector;
using core::TBondConnection;
using core::TLongListar;
using core::TSimpleMolecule;

namespace {

constexpr std::size_t kMaxSubsetCandidates = 16;
// Flip combinations times bonds counted that one search may spend (about 15 ms).
constexpr std::uint64_t kSubsetWork = std::uint64_t{1} << 17;

class SphereLayoutHelpers final : public LayoutHelpers {
public:
    void CalculateEquivalenceClasses(const TSimpleMolecule& mol, TLongListar& classes, bool skeleton) const override {
        geometry::CalculateEquivalenceClasses(mol, classes, skeleton);
    }
};

std::vector<std::uint32_t> reachedFrom(const TSimpleMolecule& mol, std::uint32_t start, std::uint32_t excluded) {
    core::TInt32List list;
    std::uint16_t n = 0;
    bool test = false;
    mol.MakeFragment(n, list, start, excluded, test);
    return {list.items().begin(), list.items().end()};
}

// Chain double bonds whose drawing gives them E or Z.
std::vector<bool> definedDoubleBonds(const TSimpleMolecule& mol) {
    std::vector<bool> defined(mol.nBonds() + 1, false);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (mol.bonds().GetBondType(b) != kDoubleBond || inRing(mol.bonds().GetCyclic(b))) continue;
        std::uint16_t ez = 0;
        mol.AnalizeZE(static_cast<std::uint16_t>(b), ez);
        defined[b] = ez != 0;
    }
    return defined;
}

// The count the flip searches minimise, ended at limit (a trial that reaches it cannot beat it).
std::int32_t crossingsAtSixth(const TSimpleMolecule& mol, std::int32_t limit) {
    return core::countCrossingsUpTo(mol, mol.AverageBondLength() / 6, limit);
}

std::vector<PlaneVector> positionsOf(const TSimpleMolecule& mol) {
    std::vector<PlaneVector> out(mol.nAtoms() + 1);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) out[a] = core::atomPosition(mol.atoms(), a);
    return out;
}

// Flips and stretches move atoms only: a trial is undone by putting the positions back.
void placeAll(TSimpleMolecule& mol, const std::vector<PlaneVector>& positions) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) core::placeAtom(mol.atoms(), a, positions[a]);
}

}  // namespace

// ---- equivalence classes ----

namespace {

// The sphere codes of atoms of one molecule (FragmentSecond over every distance), worked out when
// first asked for: equal lists make two atoms equivalent. The molecule is copied as it stands.
class SphereCodes {
public:
    SphereCodes(const TSimpleMolecule& molIn, bool skeleton) {
        mol_.MoleculeCopy(&molIn);
        if (skeleton) {
            for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) {
                mol_.atoms().SetPeriodicPosition(a, kCarbon);
                mol_.atoms().SetValency(a, 4);
                mol_.atoms().SetRadical(a, 0);
                mol_.atoms().SetCharge(a, 0);
            }
            for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) mol_.bonds().SetBondType(b, kSingleBond);
        }
        mol_.DefineConn();
        mol_.DetermineFormula();
        const std::uint32_t n = mol_.nAtoms();
        atomCodes_.assign(n + 1, 0);
        bondCodes_.assign(mol_.nBonds() + 1, 0);
        for (std::uint32_t a = 1; a <= n; ++a) atomCodes_[a] = AllAtAtom(mol_, a);
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) bondCodes_[b] = BondConversion(mol_, b);
        mol_.DefineBondConnection(connections_);
        spheres_.resize(n + 1);
        done_.assign(n + 1, false);
    }

    std::uint32_t atomCount() const { return mol_.nAtoms(); }

    const std::vector<std::int32_t>& of(std::uint32_t atom) {
        if (!done_[atom]) {
            const auto depth = static_cast<std::uint16_t>(std::min<std::uint32_t>(mol_.nAtoms(), 65535));
            FragmentSecond(mol_, depth, static_cast<std::uint16_t>(atom), 0, atomCodes_, bondCodes_, connections_,
                           spheres_[atom]);
            done_[atom] = true;
        }
        return spheres_[atom];
    }

    std::vector<std::vector<std::int32_t>> release() {
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) of(a);
        return {spheres_.begin() + 1, spheres_.end()};
    }

private:
    TSimpleMolecule mol_;
    std::vector<std::uint16_t> atomCodes_;
    std::vector<std::uint8_t> bondCodes_;
    TBondConnection connections_;
    std::vector<std::vector<std::int32_t>> spheres_;
    std::vector<bool> done_;
};

}  // namespace

void CalculateEquivalenceClasses(const TSimpleMolecule& molIn, TLongListar& classes, bool skeleton,
                                 std::vector<std::vector<std::int32_t>>* sphereLists) {
    SphereCodes codes(molIn, skeleton);
    const std::uint32_t n = codes.atomCount();
    classes.ReDim(n);
    for (std::uint32_t a = 1; a <= n; ++a) classes.PutData(a, 0);
    std::int32_t next = 0;
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (classes.GetData(a) != 0) continue;
        classes.PutData(a, ++next);
        for (std::uint32_t j = a + 1; j <= n; ++j)
            if (classes.GetData(j) == 0 && codes.of(j) == codes.of(a)) classes.PutData(j, next);
    }
    if (sphereLists != nullptr) *sphereLists = codes.release();
}

const LayoutHelpers& defaultLayoutHelpers() {
    static const SphereLayoutHelpers helpers;
    return helpers;
}

// ---- crossings ----

bool BondsCross(const TSimpleMolecule& mol, std::uint32_t bond1, std::uint32_t bond2, double tolerance) {
    const core::TAtomArray& atoms = mol.atoms();
    return core::segmentsCrossAt(core::atomPosition(atoms, mol.bonds().GetAtomNumber(bond1, 1)),
                                 core::atomPosition(atoms, mol.bonds().GetAtomNumber(bond1, 2)),
                                 core::atomPosition(atoms, mol.bonds().GetAtomNumber(bond2, 1)),
                                 core::atomPosition(atoms, mol.bonds().GetAtomNumber(bond2, 2)), tolerance);
}

// ---- flips and stretches ----

namespace {

// The atoms a flip about the bond mirrors (empty for none): they depend on the bonds alone, so a
// search that flips the same bonds again and again finds them once.
std::vector<std::uint32_t> flipSide(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (bond == 0 || bond > mol.nBonds()) return {};
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    if (!validAtom(first, mol.nAtoms()) || !validAtom(second, mol.nAtoms())) return {};
    return reachedFrom(mol, second, first);
}

// The side of the bond from first to second mirrored across its line, in positions get and put.
template <typename Get, typename Put>
void mirrorSide(std::uint32_t first, std::uint32_t second, const std::vector<std::uint32_t>& side, Get get, Put put) {
    if (side.size() <= 1) return;
    const PlaneVector origin = get(first);
    const PlaneVector along = get(second) - origin;
    if (core::length(along) < 1e-6) return;
    const PlaneVector u = core::unit(along);
    const double c = u.x * u.x - u.y * u.y, s = 2 * u.x * u.y;
    for (std::uint32_t a : side) {
        const PlaneVector d = get(a) - origin;
        put(a, origin + PlaneVector{d.x * c + d.y * s, d.x * s - d.y * c});
    }
}

void flipAcross(TSimpleMolecule& mol, std::uint32_t bond, const std::vector<std::uint32_t>& side) {
    mirrorSide(
        mol.bonds().GetAtomNumber(bond, 1), mol.bonds().GetAtomNumber(bond, 2), side,
        [&](std::uint32_t a) { return core::atomPosition(mol.atoms(), a); },
        [&](std::uint32_t a, PlaneVector p) { core::placeAtom(mol.atoms(), a, p); });
}

// flipAcross on positions held apart from the molecule (points[a] for atom a).
void flipAcross(std::vector<PlaneVector>& points, const TSimpleMolecule& mol, std::uint32_t bond,
                const std::vector<std::uint32_t>& side) {
    mirrorSide(
        mol.bonds().GetAtomNumber(bond, 1), mol.bonds().GetAtomNumber(bond, 2), side, [&](std::uint32_t a) { return points[a]; },
        [&](std::uint32_t a, PlaneVector p) { points[a] = p; });
}

}  // namespace

void FlipAboutBond(TSimpleMolecule& mol, std::uint32_t bond) { flipAcross(mol, bond, flipSide(mol, bond)); }

void StretchBond(TSimpleMolecule& mol, std::uint32_t bond) {
    if (bond == 0 || bond > mol.nBonds()) return;
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    if (!validAtom(first, mol.nAtoms()) || !validAtom(second, mol.nAtoms())) return;
    PlaneVector shift = core::atomPosition(mol.atoms(), first) - core::atomPosition(mol.atoms(), second);
    if (shift.x == 0 && shift.y == 0) shift = {1, 1};
    for (std::uint32_t a : reachedFrom(mol, first, second))
        core::placeAtom(mol.atoms(), a, core::atomPosition(mol.atoms(), a) + shift);
}

namespace {

// Undoes StretchBond: the part on the bond's first atom moves back by half the bond's vector.
void shrinkBond(TSimpleMolecule& mol, std::uint32_t bond) {
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    const PlaneVector shift = (core::atomPosition(mol.atoms(), second) - core::atomPosition(mol.atoms(), first)) * 0.5;
    for (std::uint32_t a : reachedFrom(mol, first, second))
        core::placeAtom(mol.atoms(), a, core::atomPosition(mol.atoms(), a) + shift);
}

}  // namespace

std::int32_t MinimizeCrossings(TSimpleMolecule& mol, std::optional<double> meanBondLength) {
    constexpr std::int32_t kUnbounded = std::numeric_limits<std::int32_t>::max();
    // Flips keep every bond length: the closeness the count judges by holds for the flip phases.
    const double sixth = (meanBondLength ? *meanBondLength : mol.AverageBondLength()) / 6;
    auto crossingsUpTo = [&](std::int32_t limit) { return core::countCrossingsUpTo(mol, sixth, limit); };
    // The count reads positions and bond ends alone: most drawings have nothing to mend, and need
    // no perception.
    std::int32_t best = crossingsUpTo(kUnbounded);
    if (best == 0) return 0;
    mol.DefineConn();
    mol.AllAboutCycles();
    const std::uint32_t m = mol.nBonds();
    const std::vector<bool> keepSense = definedDoubleBonds(mol);
    std::vector<std::uint32_t> flippable;
    for (std::uint32_t b = 1; b <= m; ++b)
        if (!inRing(mol.bonds().GetCyclic(b)) && !keepSense[b]) flippable.push_back(b);
    std::vector<PlaneVector> kept = positionsOf(mol);
    std::vector<std::vector<std::uint32_t>> side(m + 1);  // by bond number
    for (std::uint32_t b : flippable) side[b] = flipSide(mol, b);
    // Greedy flips, each kept only when it lowers the count.
    for (bool improved = true; improved && best > 0;) {
        improved = false;
        for (std::uint32_t b : flippable) {
            flipAcross(mol, b, side[b]);
            const std::int32_t count = crossingsUpTo(best);
            if (count < best) {
                best = count;
                kept = positionsOf(mol);
                improved = true;
            } else {
                placeAll(mol, kept);
            }
        }
    }

    if (best > 0) {
        // Every combination of the flips that can change the picture, when there are few.
        TLongListar classes;
        CalculateEquivalenceClasses(mol, classes, true);
        auto unequalOthers = [&](std::uint32_t atom, std::uint32_t far) {
            std::int32_t seen = 0;
            for (int k = 1; k <= mol.atoms().GetNB(atom); ++k) {
                const std::uint32_t x = mol.atoms().GetAC(atom, k);
                if (x == far) continue;
                if (seen != 0 && classes.GetData(x) != seen) return true;
                seen = classes.GetData(x);
            }
            return false;
        };
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t b : flippable) {
            const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
            const int nb1 = mol.atoms().GetNB(a1), nb2 = mol.atoms().GetNB(a2);
            if (nb1 < 2 || nb2 < 2) continue;
            if ((nb1 == 2 && nb2 == 2) || (nb1 > 2 && unequalOthers(a1, a2)) || (nb2 > 2 && unequalOthers(a2, a1)))
                candidates.push_back(b);
        }
        // Each combination costs a count over all bonds: the combinations are bounded by the work
        // they take (a metal with six ligands offered 65 536 of them). Beyond the bound, the flips
        // that alone come nearest the best count are combined, in their bond order.
        std::size_t limit = 0;
        while (limit < kMaxSubsetCandidates && (std::uint64_t{2} << limit) * std::max<std::uint32_t>(m, 1) <= kSubsetWork)
            ++limit;
        if (candidates.size() > limit) {
            std::vector<std::pair<std::int32_t, std::size_t>> alone;  // (count after the flip alone, place)
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                flipAcross(mol, candidates[k], side[candidates[k]]);
                alone.push_back({crossingsUpTo(kUnbounded), k});
                placeAll(mol, kept);
            }
            std::stable_sort(alone.begin(), alone.end(), [](const auto& u, const auto& v) { return u.first < v.first; });
            alone.resize(limit);
            std::sort(alone.begin(), alone.end(), [](const auto& u, const auto& v) { return u.second < v.second; });
            std::vector<std::uint32_t> chosen;
            for (const auto& entry : alone) chosen.push_back(candidates[entry.second]);
            candidates = std::move(chosen);
        }
        if (!candidates.empty()) {
            // The combinations are tried on positions held apart, counted by one counter: the
            // molecule's records are written once, with the best.
            std::vector<PlaneVector> bestLayout = kept, trial;
            core::CrossingCounter counter(mol);
            const std::uint32_t subsets = 1u << candidates.size();
            for (std::uint32_t subset = 0; subset < subsets && best > 0; ++subset) {
                trial = kept;
                for (std::size_t k = 0; k < candidates.size(); ++k)
                    if ((subset >> k) & 1u) flipAcross(trial, mol, candidates[k], side[candidates[k]]);
                const std::int32_t count = counter.upTo(trial, sixth, best);
                if (count < best) {
                    best = count;
                    bestLayout = trial;
                }
            }
            placeAll(mol, bestLayout);
        }
    }

    // Stretching a chain bond, alone or with a flip, while that helps. A trial moves atoms only and
    // is undone by putting the positions back.
    std::vector<std::uint32_t> chainBonds;
    std::vector<std::vector<std::uint32_t>> stretchSide(m + 1);  // by bond number
    for (std::uint32_t b = 1; b <= m; ++b)
        if (!inRing(mol.bonds().GetCyclic(b))) {
            chainBonds.push_back(b);
            stretchSide[b] = reachedFrom(mol, mol.bonds().GetAtomNumber(b, 1), mol.bonds().GetAtomNumber(b, 2));
            if (side[b].empty() && !keepSense[b]) side[b] = flipSide(mol, b);
        }
    auto stretch = [&](std::uint32_t b) {
        PlaneVector shift = core::atomPosition(mol.atoms(), mol.bonds().GetAtomNumber(b, 1)) -
                            core::atomPosition(mol.atoms(), mol.bonds().GetAtomNumber(b, 2));
        if (shift.x == 0 && shift.y == 0) shift = {1, 1};
        for (std::uint32_t a : stretchSide[b]) core::placeAtom(mol.atoms(), a, core::atomPosition(mol.atoms(), a) + shift);
    };
    std::vector<std::uint32_t> stretched;
    while (best > 0) {
        std::uint32_t bestBond = 0;
        bool withFlip = false;
        std::int32_t lowest = best;
        const std::vector<PlaneVector> here = positionsOf(mol);
        for (std::uint32_t b : chainBonds) {
            stretch(b);
            std::int32_t count = crossingsAtSixth(mol, lowest);
            if (count < lowest) {
                lowest = count;
                bestBond = b;
                withFlip = false;
            }
            if (!keepSense[b]) {
                flipAcross(mol, b, side[b]);
                count = crossingsAtSixth(mol, lowest);
                if (count < lowest) {
                    lowest = count;
                    bestBond = b;
                    withFlip = true;
                }
            }
            placeAll(mol, here);
        }
        if (bestBond == 0) break;
        stretch(bestBond);
        if (withFlip) flipAcross(mol, bestBond, side[bestBond]);
        best = lowest;
        stretched.push_back(bestBond);
    }
    // A bond twice as long as the others is itself a fault: each stretch is undone where the count
    // does not rise, with the stretched part turned a little about the bond's far atom when that is
    // what keeps it clear (a gem-disubstituted ring atom whose two substituents met).
    for (auto b = stretched.rbegin(); b != stretched.rend(); ++b) {
        const std::vector<PlaneVector> before = positionsOf(mol);
        // Judged also at a quarter bond: the shrink must not bring atoms within half a bond.
        constexpr std::int32_t kUnboundedCount = std::numeric_limits<std::int32_t>::max();
        const std::int32_t crowdedBefore = countCrossingsUpTo(mol, mol.AverageBondLength() / 4, kUnboundedCount);
        shrinkBond(mol, *b);
        const std::vector<PlaneVector> shrunk = positionsOf(mol);
        const std::uint32_t first = mol.bonds().GetAtomNumber(*b, 1), pivot = mol.bonds().GetAtomNumber(*b, 2);
        const std::vector<std::uint32_t> part = reachedFrom(mol, first, pivot);
        // Turning about a double bond's atom could carry a substituent across it.
        const bool turnable = mol.bonds().GetBondType(*b) == kSingleBond;
        std::int32_t lowest = best + 1;
        std::vector<PlaneVector> kept;
        for (const double degrees : {0.0, 10.0, -10.0, 20.0, -20.0, 30.0, -30.0, 45.0, -45.0}) {
            if (degrees != 0 && !turnable) break;
            placeAll(mol, shrunk);
            const double angle = degrees * std::numbers::pi / 180, c = std::cos(angle), sn = std::sin(angle);
            const PlaneVector centre = core::atomPosition(mol.atoms(), pivot);
            for (std::uint32_t a : part) {
                const PlaneVector d = core::atomPosition(mol.atoms(), a) - centre;
                core::placeAtom(mol.atoms(), a, centre + PlaneVector{d.x * c - d.y * sn, d.x * sn + d.y * c});
            }
            const std::int32_t count = crossingsAtSixth(mol, lowest);
            if (count < lowest && countCrossingsUpTo(mol, mol.AverageBondLength() / 4, kUnboundedCount) <= crowdedBefore) {
                lowest = count;
                kept = positionsOf(mol);
            }
            if (lowest == 0 && !kept.empty()) break;
        }
        if (!kept.empty() && lowest <= best) {
            best = lowest;
            placeAll(mol, kept);
        } else {
            placeAll(mol, before);
        }
    }
    return best;
}

// ---- wedges ----

namespace {

// The InChIKey of mol, or empty when the library cannot give one.
std::string inChIKeyOf(TSimpleMolecule& mol) {
    try {
        mol.DetermineFormula();
        mol.DefineConn();
        return mol.calculateInChIKey();
    } catch (const platform::EInOutError&) {
        return {};
    }
}

bool hydrogenAt(const TSimpleMolecule& mol, std::uint32_t b, std::uint32_t centre) {
    return mol.atoms().GetPeriodicPosition(mol.bonds().getOppositeAtomNo(b, centre)) == kHydrogen;
}

// Turns bond b to start at centre with the given type, and makes w single.
void moveWedge(TSimpleMolecule& mol, std::uint32_t w, std::uint32_t b, std::uint32_t centre, int type) {
    const std::uint16_t other = mol.bonds().getOppositeAtomNo(b, centre);
    mol.bonds().SetAtomNumber(b, 1, static_cast<std::uint16_t>(centre));
    mol.bonds().SetAtomNumber(b, 2, other);
    mol.bonds().SetBondType(b, type);
    mol.bonds().SetBondType(w, kSingleBond);
}

bool moveWedges(TSimpleMolecule& mol) {
    TBondConnection bk;
    mol.DefineBondConnection(bk);
    bool changed = false;
    const auto opposite = [](int type) { return type == kWedgeUp ? kWedgeDown : kWedgeUp; };
    for (std::uint32_t pass = 0, moved = 1; moved != 0 && pass <= mol.nBonds(); ++pass) {
        moved = 0;
        for (std::uint32_t w = 1; w <= mol.nBonds(); ++w) {
            const int type = mol.bonds().GetBondType(w);
            if (!isWedge(type)) continue;
            const std::uint32_t c = mol.bonds().GetAtomNumber(w, 1);
            int wedges = 0;
            bool plain = true;
            std::uint32_t hydrogenBond = 0, firstChain = 0;
            const int bonds = bk.GetNB(c);
            for (int k = 1; k <= bonds; ++k) {
                const std::uint32_t b = bk.GetBN(c, k);
                const int t = mol.bonds().GetBondType(b);
                if (isWedge(t)) ++wedges;
                else if (t != kSingleBond) plain = false;
                if (hydrogenAt(mol, b, c)) hydrogenBond = b;
                if (firstChain == 0 && b != w && !inRing(mol.bonds().GetCyclic(b))) firstChain = b;
            }
            if (!plain || wedges != 1) continue;
            // A wedge moves only to a bond it reads clearly from.
            const auto clear = [&](std::uint32_t b) { return core::wedgeReadsClearly(mol, static_cast<std::int32_t>(c), b); };
            if (bonds == 4 && hydrogenBond != 0) {
                if (hydrogenBond == w) continue;
                moveWedge(mol, w, hydrogenBond, c, opposite(type));
            } else if (mol.atoms().GetPeriodicPosition(c) == kCarbon && bonds == 3 && !inAromaticRing(mol.bonds().GetCyclic(w)) &&
                       smallestRingBonds(mol.bonds().GetCyclic(w)) >= 4) {
                if (hydrogenBond != 0 && clear(hydrogenBond)) moveWedge(mol, w, hydrogenBond, c, opposite(type));
                else if (firstChain != 0 && clear(firstChain)) moveWedge(mol, w, firstChain, c, type);
                else continue;
            } else {
                continue;
            }
            ++moved;
            changed = true;
        }
    }
    return changed;
}

// How many of the atoms are not equivalent to one another.
int distinctAtoms(SphereCodes& codes, const std::vector<std::uint32_t>& atoms) {
    int distinct = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = codes.of(atoms[j]) == codes.of(atoms[i]);
        if (!seen) ++distinct;
    }
    return distinct;
}

bool clearWedgesAtNonCentres(TSimpleMolecule& mol, SphereCodes& codes) {
    bool changed = false;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (!isWedge(mol.bonds().GetBondType(b))) continue;
        const std::uint32_t c = mol.bonds().GetAtomNumber(b, 1);
        if (mol.atoms().GetNB(c) != 4) continue;
        std::vector<std::uint32_t> neighbours;
        for (int k = 1; k <= 4; ++k) neighbours.push_back(mol.atoms().GetAC(c, k));
        if (distinctAtoms(codes, neighbours) > 2) continue;
        mol.bonds().SetBondType(b, kSingleBond);
        changed = true;
    }
    return changed;
}

bool clearEitherBondsAtPlainDoubleBonds(TSimpleMolecule& mol, SphereCodes& codes) {
    bool anyEither = false;
    for (std::uint32_t b = 1; b <= mol.nBonds() && !anyEither; ++b) anyEither = mol.bonds().GetBondType(b) == kEitherBond;
    if (!anyEither) return false;
    TBondConnection bk;
    mol.DefineBondConnection(bk);
    const std::uint32_t n = mol.nAtoms();
    std::vector<bool> stereogenic(n + 1, false), noted(mol.nBonds() + 1, false);
    auto endPasses = [&](std::uint32_t atom, std::uint32_t doubleBond) {
        const int nb = mol.atoms().GetNB(atom);
        if (nb != 2 && nb != 3) return false;
        for (int k = 1; k <= bk.GetNB(atom); ++k) {
            const std::uint32_t b = bk.GetBN(atom, k);
            const int t = mol.bonds().GetBondType(b);
            if (b != doubleBond && (t == kDoubleBond || t == kTripleBond)) return false;
        }
        if (nb == 2) return true;
        const std::uint32_t far = mol.bonds().getOppositeAtomNo(doubleBond, atom);
        std::vector<std::uint32_t> others;
        for (int k = 1; k <= nb; ++k)
            if (mol.atoms().GetAC(atom, k) != far) others.push_back(mol.atoms().GetAC(atom, k));
        return others.size() == 2 && distinctAtoms(codes, others) == 2;
    };
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        if (mol.bonds().GetBondType(b) != kDoubleBond || inRing(mol.bonds().GetCyclic(b))) continue;
        const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
        if (endPasses(a1, b) && endPasses(a2, b)) {
            stereogenic[a1] = stereogenic[a2] = true;
            continue;
        }
        for (std::uint32_t end : {a1, a2})
            for (int k = 1; k <= bk.GetNB(end); ++k)
                if (mol.bonds().GetBondType(bk.GetBN(end, k)) == kEitherBond) noted[bk.GetBN(end, k)] = true;
    }
    bool changed = false;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (noted[b] && !stereogenic[mol.bonds().GetAtomNumber(b, 1)] && !stereogenic[mol.bonds().GetAtomNumber(b, 2)]) {
            mol.bonds().SetBondType(b, kSingleBond);
            changed = true;
        }
    return changed;
}

}  // namespace

bool NormalizeWedgeBonds(TSimpleMolecule& mol) {
    // Every step moves or clears wedges and either bonds; without them there is no key to keep.
    bool anyStereoBond = false;
    for (std::uint32_t b = 1; b <= mol.nBonds() && !anyStereoBond; ++b) anyStereoBond = isStereoBond(mol.bonds().GetBondType(b));
    if (!anyStereoBond) return false;
    core::InChIBinding* binding = core::inChIBinding();
    if (binding == nullptr || !binding->LoadInChILibrary()) return false;
    // The library keys molecules of up to InChIAtomLimit atoms other than hydrogen; a larger one
    // gets the model's substitute key, which is blind to stereo, so it could never undo a step and
    // cost quadratic time on a long chain: beyond the limit the steps are kept unchecked.
    std::int32_t heavyAtoms = 0;
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) heavyAtoms += mol.atoms().GetPeriodicPosition(a) != kHydrogen;
    const bool checked = heavyAtoms <= core::InChIAtomLimit;
    const std::string key = checked ? inChIKeyOf(mol) : std::string();
    if (checked && key.empty()) return false;
    mol.DefineConn();
    mol.AllAboutCycles();
    bool changed = false;
    TSimpleMolecule before;
    // Each step stands on its own: one that changes the key is undone, whatever the others did.
    auto keepIfSameKey = [&](bool stepChanged) {
        if (!stepChanged) return;
        if (!checked || inChIKeyOf(mol) == key) {
            changed = true;
            before.MoleculeCopy(&mol);
        } else {
            mol.MoleculeCopy(&before);
            mol.DefineConn();
            mol.AllAboutCycles();
        }
    };
    before.MoleculeCopy(&mol);
    keepIfSameKey(moveWedges(mol));
    // Equivalence as the molecule stands now, each atom's codes worked out only when a wedge or an
    // either bond asks for them: whole-molecule classes made a long chain quadratic.
    SphereCodes codes(mol, false);
    mol.DefineConn();
    keepIfSameKey(clearWedgesAtNonCentres(mol, codes));
    mol.DefineConn();
    keepIfSameKey(clearEitherBondsAtPlainDoubleBonds(mol, codes));
    mol.DefineConn();
    return changed;
}

// ---- packing ----

bool PointInRect(const FragmentRect& rect, float x, float y) {
    return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

bool RectOverlapsPlaced(const std::vector<FragmentRect>& rects, std::size_t n, float y, float x) {
    const FragmentRect& r = rects[n];
    // Whole rectangles, bounds included: a rectangle inside another, or crossing it without a corner
    // inside, overlaps too.
    for (std::size_t k = 0; k < n; ++k) {
        const FragmentRect& p = rects[k];
        if (x <= p.x + p.width && p.x <= x + r.width && y <= p.y + p.height && p.y <= y + r.height) return true;
    }
    return false;
}

void PlaceFragmentRect(std::vector<FragmentRect>& rects, std::size_t n, float ratio) {
    if (n == 0 || n >= rects.size()) return;
    float left = rects[0].x, top = rects[0].y, right = rects[0].x + rects[0].width, bottom = rects[0].y + rects[0].height;
    for (std::size_t k = 1; k < n; ++k) {
        left = std::min(left, rects[k].x);
        top = std::min(top, rects[k].y);
        right = std::max(right, rects[k].x + rects[k].width);
        bottom = std::max(bottom, rects[k].y + rects[k].height);
    }
    FragmentRect& r = rects[n];
    double best = 1'000'000;
    float placeX = 0, placeY = 0;
    auto score = [&](float x, float y) {
        const double width = std::max(right, x + r.width) - std::min(left, x);
        const double height = std::max(bottom, y + r.height) - std::min(top, y);
        const double proportion = width > 0 ? height / width : 1.0;
        if (std::abs(proportion - ratio) < best) {
            best = std::abs(proportion - ratio);
            placeX = x;
            placeY = y;
        }
    };
    for (std::size_t k = 0; k < n; ++k) {
        const FragmentRect& b = rects[k];
        for (const auto& [x, y] : {std::pair{b.x + b.width + 1, b.y}, std::pair{b.x, b.y + b.height + 1}}) {
            if (RectOverlapsPlaced(rects, n, y, x)) continue;
            if (x >= left && x + r.width <= right && y >= top && y + r.height <= bottom) {
                r.x = x;
                r.y = y;
                return;
            }
            score(x, y);
        }
    }
    score(right, 0);
    score(0, bottom);
    r.x = placeX;
    r.y = placeY;
}

void PackFragmentRects(std::vector<FragmentRect>& rects, float ratio) {
    const std::size_t count = rects.size();
    if (count < 2) return;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (rects[j].width > rects[i].width) std::swap(rects[i], rects[j]);
    for (std::size_t k = 2; k < count; ++k)
        if (rects[k].height > rects[1].height) std::swap(rects[1], rects[k]);
    FragmentRect& r1 = rects[0];
    FragmentRect& r2 = rects[1];
    auto proportion = [](double height, double width) { return width > 0 ? height / width : 1.0; };
    const double side = proportion(std::max(r1.height, r2.height), r1.width + r2.width);
    const double stacked = proportion(r1.height + r2.height, r1.width);
    if (std::abs(side - ratio) >= std::abs(stacked - ratio)) r2.y = r1.height;
    else if (r1.height > r2.height) r2.x = r1.width;
    else r1.x = r2.width;
    for (std::size_t n = 2; n < count; ++n) PlaceFragmentRect(rects, n, ratio);
}

std::vector<core::PlaneVector> EvenArc(core::PlaneVector p, core::PlaneVector q, int steps, double bond,
                                       core::PlaneVector towards) {
    const double d = core::length(q - p);
    if (!(d > 0) || d >= steps * bond * 0.999) return {};
    // The angle each bond takes at the arc's centre: sin(steps t / 2) / sin(t / 2) = d / bond.
    double low = 1e-9, high = 2 * std::numbers::pi / steps;
    for (int k = 0; k < 60; ++k) {
        const double t = (low + high) / 2;
        (std::sin(steps * t / 2) / std::sin(t / 2) > d / bond ? low : high) = t;
    }
    const double t = (low + high) / 2, radius = bond / (2 * std::sin(t / 2));
    const core::PlaneVector middle = (p + q) * 0.5, axis = core::unit(q - p);
    core::PlaneVector normal{-axis.y, axis.x};
    if (core::dot(towards, normal) < 0) normal = normal * -1.0;
    // The centre lies off the chord away from the bulge while the arc is less than half the circle.
    const double offset = std::sqrt(std::max(0.0, radius * radius - d * d / 4));
    const core::PlaneVector centre = middle - normal * (steps * t < std::numbers::pi ? offset : -offset);
    // Of the two turns by steps t from p about the centre, the one that lands on q.
    const core::PlaneVector start = p - centre;
    const double way =
        core::length(core::turn(start, steps * t) + centre - q) < core::length(core::turn(start, -steps * t) + centre - q) ? 1
                                                                                                                           : -1;
    std::vector<core::PlaneVector> out;
    for (int k = 1; k < steps; ++k) out.push_back(centre + core::turn(start, k * t * way));
    return out;
}

}  // namespace geometry
