// Flips, wedge normalisation, arcs and the atom equivalence classes of the layout code.
#include "geometry/layout_helpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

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

class SphereLayoutHelpers final : public LayoutHelpers {
public:
    void CalculateEquivalenceClasses(const TSimpleMolecule& mol, TLongListar& classes, bool skeleton) const override {
        geometry::CalculateEquivalenceClasses(mol, classes, skeleton);
    }
};

}  // namespace

// ---- equivalence classes ----

// The sphere codes of atoms of one molecule (FragmentSecond over every distance, all by one walker),
// worked out when first asked for: equal lists make two atoms equivalent. The molecule is copied as
// it stands.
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
        const std::uint32_t n = mol_.nAtoms();
        atomCodes_.assign(n + 1, 0);
        bondCodes_.assign(mol_.nBonds() + 1, 0);
        for (std::uint32_t a = 1; a <= n; ++a) atomCodes_[a] = AllAtAtom(mol_, a);
        for (std::uint32_t b = 1; b <= mol_.nBonds(); ++b) bondCodes_[b] = BondConversion(mol_, b);
        mol_.DefineBondConnection(connections_);
        walk_.emplace(mol_, connections_);
        spheres_.resize(n + 1);
        done_.assign(n + 1, false);
        first_.assign(n + 1, 0);
        firstDone_.assign(n + 1, false);
    }

    std::uint32_t atomCount() const { return mol_.nAtoms(); }

    // Whether two atoms' codes agree at the first distance, which a walk of one sphere gives as the
    // walk over every distance does: most atoms that differ differ there, for a small part of the cost.
    bool sameFirstSphere(std::uint32_t a, std::uint32_t b) {
        if (done_[a] && done_[b]) return spheres_[a][1] == spheres_[b][1];
        return firstSphere(a) == firstSphere(b);
    }

    const std::vector<std::int32_t>& of(std::uint32_t atom) {
        if (!done_[atom]) {
            const auto depth = static_cast<std::uint16_t>(std::min<std::uint32_t>(mol_.nAtoms(), 65535));
            (*walk_)(depth, static_cast<std::uint16_t>(atom), 0, atomCodes_, bondCodes_, spheres_[atom]);
            done_[atom] = true;
        }
        return spheres_[atom];
    }

    std::vector<std::vector<std::int32_t>> release() {
        for (std::uint32_t a = 1; a <= mol_.nAtoms(); ++a) of(a);
        return {spheres_.begin() + 1, spheres_.end()};
    }

private:
    std::int32_t firstSphere(std::uint32_t atom) {
        if (done_[atom]) return spheres_[atom][1];
        if (!firstDone_[atom]) {
            (*walk_)(1, static_cast<std::uint16_t>(atom), 0, atomCodes_, bondCodes_, walked_);
            first_[atom] = walked_[1];
            firstDone_[atom] = true;
        }
        return first_[atom];
    }

    TSimpleMolecule mol_;
    std::vector<std::uint16_t> atomCodes_;
    std::vector<std::uint8_t> bondCodes_;
    TBondConnection connections_;
    std::optional<SphereCodeWalk> walk_;  // over mol_ and connections_
    std::vector<std::vector<std::int32_t>> spheres_;
    std::vector<bool> done_;
    std::vector<std::int32_t> first_;  // by atom, where firstDone_: its code at the first distance
    std::vector<bool> firstDone_;
    std::vector<std::int32_t> walked_;  // a walk of one sphere
};

AtomEquivalence::AtomEquivalence(const TSimpleMolecule& mol, bool skeleton)
    : codes_(std::make_unique<SphereCodes>(mol, skeleton)) {}

AtomEquivalence::~AtomEquivalence() = default;

bool AtomEquivalence::operator()(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t n = codes_->atomCount();
    if (a == 0 || b == 0 || a > n || b > n) return false;
    return a == b || (codes_->sameFirstSphere(a, b) && codes_->of(a) == codes_->of(b));
}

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

// ---- flips ----

std::vector<std::uint32_t> FlipSide(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (bond == 0 || bond > mol.nBonds()) return {};
    const std::uint32_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    if (!validAtom(first, mol.nAtoms()) || !validAtom(second, mol.nAtoms())) return {};
    const std::vector<std::uint16_t> side = mol.fragmentOf(second, first).atoms;
    return {side.begin(), side.end()};
}

namespace {

// The side of the bond from first to second mirrored across its line, in positions get and put.
template <typename Get, typename Put>
void mirrorSide(std::uint32_t first, std::uint32_t second, std::span<const std::uint32_t> side, Get get, Put put) {
    if (side.size() <= 1) return;
    const PlaneVector origin = get(first);
    const PlaneVector along = get(second) - origin;
    if (core::length(along) < 1e-6) return;
    const core::LineMirror mirror(origin, along);
    for (std::uint32_t a : side) put(a, mirror(get(a)));
}

}  // namespace

void FlipAcross(TSimpleMolecule& mol, std::uint32_t bond, std::span<const std::uint32_t> side) {
    mirrorSide(
        mol.bonds().GetAtomNumber(bond, 1), mol.bonds().GetAtomNumber(bond, 2), side,
        [&](std::uint32_t a) { return core::atomPosition(mol.atoms(), a); },
        [&](std::uint32_t a, PlaneVector p) { core::placeAtom(mol.atoms(), a, p); });
}

void FlipAcross(std::span<PlaneVector> points, const TSimpleMolecule& mol, std::uint32_t bond,
                std::span<const std::uint32_t> side) {
    mirrorSide(
        mol.bonds().GetAtomNumber(bond, 1), mol.bonds().GetAtomNumber(bond, 2), side, [&](std::uint32_t a) { return points[a]; },
        [&](std::uint32_t a, PlaneVector p) { points[a] = p; });
}

void FlipAboutBond(TSimpleMolecule& mol, std::uint32_t bond) { FlipAcross(mol, bond, FlipSide(mol, bond)); }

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
                moveWedge(mol, w, hydrogenBond, c, oppositeWedge(type));
            } else if (mol.atoms().GetPeriodicPosition(c) == kCarbon && bonds == 3 && !inAromaticRing(mol.bonds().GetCyclic(w)) &&
                       smallestRingBonds(mol.bonds().GetCyclic(w)) >= 4) {
                if (hydrogenBond != 0 && clear(hydrogenBond)) moveWedge(mol, w, hydrogenBond, c, oppositeWedge(type));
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
