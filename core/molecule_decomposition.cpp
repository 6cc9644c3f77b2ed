// Cutting a molecule into its fused ring systems and the rest, for the template layout, and the
// related cutting services.
#include <algorithm>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "platform/errors.h"

namespace core {

using namespace chem;

namespace {

// A cut number is one byte of AFColor, and an atom has four of them.
constexpr std::uint32_t kMaxCutNumber = 255;
constexpr int kCutsPerAtom = 4;

// Writes cut into the first free byte of the colour; false when all four are taken.
bool recordCut(TAtomArray& atoms, std::uint32_t a, std::uint32_t cut) {
    // A zero byte means free, so cut numbers have to start at 1 and the colour has to be cleared
    // before the first cut. With colour 0x00000003 and cut 7, byte 0 is taken and byte 1 is free,
    // which gives 0x00000703.
    const std::uint32_t colour = atoms.GetAFColor(a);
    for (int i = 0; i < kCutsPerAtom; ++i)
        if (((colour >> (8 * i)) & 0xFFu) == 0) {
            atoms.SetAFColor(a, colour | (cut << (8 * i)));
            return true;
        }
    return false;
}

// Binary search, so poly must be in ascending order.
bool isPolycyclic(const std::vector<std::int32_t>& poly, std::uint32_t a) {
    return std::binary_search(poly.begin(), poly.end(), static_cast<std::int32_t>(a));
}

}  // namespace

// Returns false with an empty list when there is no polycycle or when the cuts cannot be numbered;
// the atoms and bonds of this molecule are then as they were, since all cutting is done on a copy.
// On success this molecule is replaced by the cut copy and list holds its fragments.
bool TSimpleMolecule::decomposeForRedraw(std::vector<std::unique_ptr<TSimpleMolecule>>& list, TSimpleMolecule* /*smDivided*/) {
    list.clear();
    TInt32List polyList;
    findPolycycles(polyList, 8);
    const std::vector<std::int32_t> poly(polyList.items().begin(), polyList.items().end());
    if (poly.empty()) return false;
    bool perceived = false;
    // One bond flagged as cyclic is enough to take the rings as already perceived. This comes
    // before the copy is made, because the copy's own ring flags decide below which bonds may be
    // cut.
    for (std::uint32_t b = 1; b <= FBond.NBonds() && !perceived; ++b) perceived = inRing(FBond.GetCyclic(b));
    if (!perceived) AllAboutCycles();

    std::unique_ptr<TSimpleMolecule> cut = Create();
    cut->MoleculeCopy(this);
    cut->DefineConn();
    TAtomArray& atoms = cut->atoms();
    TBondArray& bonds = cut->bonds();
    const std::uint32_t n = atoms.NAtoms();
    for (std::uint32_t a = 1; a <= n; ++a) {
        atoms.SetStereo(a, 0);
        // The enumerators keep the numbers from before the cut, so that an atom of a fragment can
        // be traced back to this molecule and looked up in poly.
        atoms.SetEnumerator(a, static_cast<std::uint16_t>(a));
        atoms.SetAFColor(a, 0);
    }
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        bonds.SetEnumerator(b, static_cast<std::uint16_t>(b));
        bonds.SetBColor(b, 0);
        // Double bond geometry and wedge parity are worked out in this loop, while each atom still
        // has all its neighbours; after the cuts the substituents they depend on may sit in
        // another fragment.
        if (!inRing(bonds.GetCyclic(b))) {
            std::uint16_t ze = 0;
            cut->AnalizeZE(static_cast<std::uint16_t>(b), ze);
            bonds.SetStereo(b, ze);
        }
        if (isWedge(bonds.GetBondType(b))) {
            const std::uint32_t root = bonds.GetAtomNumber(b, 1);
            // Asked of this molecule, not of the copy. Atom and bond numbers still agree between
            // the two, because nothing has been appended or deleted yet.
            const std::int32_t parity =
                SingleAtomicDescriptor(static_cast<std::int32_t>(root), static_cast<std::int32_t>(b), false);
            if (parity > 0) atoms.SetStereo(root, parity);
        }
    }

    std::uint32_t cutNumber = 0;
    // Runs downwards because Delete closes the gap in the numbering: bonds above b may shift, but
    // those still to be visited keep their numbers.
    for (std::uint32_t b = bonds.NBonds(); b >= 1; --b) {
        if (inRing(bonds.GetCyclic(b))) continue;
        const std::uint32_t a1 = bonds.GetAtomNumber(b, 1), a2 = bonds.GetAtomNumber(b, 2);
        const bool p1 = isPolycyclic(poly, a1), p2 = isPolycyclic(poly, a2);
        if (!p1 && !p2) continue;
        // Cut numbers that do not fit their bytes would make pieces join wrongly: the caller then
        // lays the molecule out by the rules instead.
        if (++cutNumber > kMaxCutNumber) return false;
        // A bond between two polycyclic atoms belongs to neither side, so it is deleted and only
        // the shared cut number tells which atoms to join again. If it is the first cut, both
        // atoms get a byte of value 1.
        if (p1 && p2) {
            if (!recordCut(atoms, a1, cutNumber) || !recordCut(atoms, a2, cutNumber)) return false;
            bonds.Delete(b, 1);
            continue;
        }
        // With one polycyclic end the bond stays with the substituent. A star atom placed on the
        // ring atom takes over that end, and both carry the same cut number. Appending leaves the
        // existing atom numbers alone, so ringAtom is still valid in FAtom as well as in the copy.
        const std::uint32_t ringAtom = p1 ? a1 : a2;
        TSingleAtom pseudo{};
        TAtomArray::AtomZero(pseudo);
        pseudo.NA = kStarAtom;
        pseudo.NV = kNoImplicitHydrogens;
        pseudo.RX = FAtom.GetXCoor(ringAtom);
        pseudo.RY = FAtom.GetYCoor(ringAtom);
        pseudo.RZ = FAtom.GetZCoor(ringAtom);
        pseudo.AFColor = cutNumber;
        atoms.Append(&pseudo, 1);
        bonds.SetAtomNumber(b, p1 ? 1 : 2, static_cast<std::uint16_t>(atoms.NAtoms()));
        if (!recordCut(atoms, ringAtom, cutNumber)) return false;
    }
    // The connections have to be rebuilt here, as bonds were deleted or led to new atoms since the
    // last call.
    cut->DefineConn();
    cut->CreateFragmentList(list);
    // The first atom with a non-zero enumerator stands for its whole fragment. Star atoms are
    // passed over, as they have no counterpart in this molecule.
    for (const auto& fragment : list) {
        std::uint32_t enumerated = 0;
        for (std::uint32_t a = 1; a <= fragment->nAtoms() && enumerated == 0; ++a)
            enumerated = fragment->atoms().GetEnumerator(a);
        if (enumerated == 0) {
            list.clear();
            throw platform::EInOutError("Error in algorithm-no atom enumeration in redraw");
        }
        const auto found = std::lower_bound(poly.begin(), poly.end(), static_cast<std::int32_t>(enumerated));
        const bool polycyclic = found != poly.end() && *found == static_cast<std::int32_t>(enumerated);
        // User data tells the two kinds apart: 1 for a polycyclic fragment, 0 for the rest. The
        // chiral flag marks the fragment represented by the lowest polycyclic atom: with poly {4,
        // 5, 6} that is the one whose first enumerated atom is 4.
        fragment->SetUserData(polycyclic ? 1 : 0);
        if (polycyclic && found == poly.begin()) fragment->SetChiral(1);
    }
    MoleculeCopy(cut.get());
    return true;
}

// Every bond at the carbon must be single or a stereo bond. With bk only the atom's own bonds are
// read, without it the whole bond table is scanned. A carbon without bonds passes, unless its
// valency is 2.
bool TSimpleMolecule::isSP3carbon(std::int32_t atomNo, const TBondConnection* bk) const {
    if (!validAtom(atomNo, FAtom.NAtoms()) || FAtom.GetPeriodicPosition(atomNo) != kCarbon || FAtom.GetValency(atomNo) == 2)
        return false;
    auto saturated = [&](std::uint32_t b) {
        const int type = FBond.GetBondType(b);
        return type == kSingleBond || isStereoBond(type);
    };
    if (bk != nullptr) {
        for (int k = 1; k <= bk->GetNB(atomNo); ++k)
            if (!saturated(bk->GetBN(atomNo, k))) return false;
        return true;
    }
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if ((FBond.GetAtomNumber(b, 1) == atomNo || FBond.GetAtomNumber(b, 2) == atomNo) && !saturated(b)) return false;
    return true;
}

// Cuts off the ring-free groups that hang on a ring atom through a saturated carbon, and marks the
// ring atoms they leave as radicals. The groups go to molList when it is given and are dropped
// otherwise. Bond colours are overwritten: 0 means the bond stays, g that it belongs to group g.
void TSimpleMolecule::removeAcyclicNonSP3(std::vector<std::unique_ptr<TSimpleMolecule>>* molList) {
    DefineConn();
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    for (std::uint32_t b = 1; b <= m; ++b) FBond.SetBColor(b, 0);
    TBondConnection bk;
    DefineBondConnection(bk);
    auto ringAtom = [&](std::uint32_t a) {
        for (int k = 1; k <= bk.GetNB(a); ++k)
            if (inRing(FBond.GetCyclic(bk.GetBN(a, k)))) return true;
        return false;
    };
    // Only double and triple bonds disqualify the carbon. A carbon with four neighbours, three of
    // them fluorine, is refused too, so a trifluoromethyl group stays on its ring.
    auto saturatedCarbon = [&](std::uint32_t c) {
        if (FAtom.GetPeriodicPosition(c) != kCarbon) return false;
        int fluorines = 0;
        for (int k = 1; k <= bk.GetNB(c); ++k) {
            const std::uint32_t b = bk.GetBN(c, k);
            const int type = FBond.GetBondType(b);
            if (type == kDoubleBond || type == kTripleBond) return false;
            if (FAtom.GetPeriodicPosition(FBond.getOppositeAtomNo(b, c)) == 9) ++fluorines;
        }
        return !(FAtom.GetNB(c) == 4 && fluorines == 3);
    };
    std::uint32_t groups = 0;
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (inRing(FBond.GetCyclic(b)) || FBond.GetBColor(b) != 0) continue;
        std::uint32_t r = FBond.GetAtomNumber(b, 1), c = FBond.GetAtomNumber(b, 2);
        // The bond may be stored either way round; after this r is the ring end and c the carbon,
        // or the bond is skipped.
        if (!(ringAtom(r) && saturatedCarbon(c))) std::swap(r, c);
        if (!(ringAtom(r) && saturatedCarbon(c))) continue;
        TInt32List piece;
        for (const std::uint16_t x : fragmentOf(c, r).atoms) piece.Add(x);
        // A ring atom on the far side means the carbon links two ring systems, as in
        // diphenylmethane, and nothing is cut there.
        const bool acyclic =
            std::none_of(piece.items().begin(), piece.items().end(), [&](std::int32_t a) { return ringAtom(a); });
        if (!acyclic) continue;
        ++groups;
        FBond.SetBColor(b, groups);
        // Colouring all bonds of the group also keeps the loop from starting a second group inside
        // it.
        for (std::int32_t a : piece.items())
            for (int k = 1; k <= bk.GetNB(a); ++k) FBond.SetBColor(bk.GetBN(a, k), groups);
    }
    if (groups == 0) return;

    // A new molecule of the bonds the test accepts and the atoms numbered on the way.
    auto extract = [&](auto acceptBond, auto acceptAtom, bool keepRings) {
        // Entry 0 means the atom is not taken; others are numbered as the accepted bonds reach
        // them. Bonds 3-7 and 7-5 give 3 the number 1, 7 the number 2 and 5 the number 3.
        std::vector<std::uint32_t> newNumber(n + 1, 0), order;
        for (std::uint32_t b = 1; b <= m; ++b) {
            if (!acceptBond(b)) continue;
            for (int e = 1; e <= 2; ++e) {
                const std::uint32_t a = FBond.GetAtomNumber(b, e);
                if (newNumber[a] != 0 || !acceptAtom(a)) continue;
                order.push_back(a);
                newNumber[a] = static_cast<std::uint32_t>(order.size());
            }
        }
        std::unique_ptr<TSimpleMolecule> piece = Create();
        for (std::uint32_t a : order) {
            TSingleAtom atom = FAtom.GetData(a);
            piece->atoms().Append(&atom, 1);
        }
        for (std::uint32_t b = 1; b <= m; ++b) {
            if (!acceptBond(b)) continue;
            const std::uint32_t e1 = newNumber[FBond.GetAtomNumber(b, 1)], e2 = newNumber[FBond.GetAtomNumber(b, 2)];
            // A bond that lost one end is left out; this is how the bond to the ring atom
            // disappears from a group.
            if (e1 == 0 || e2 == 0) continue;
            TSingleBond bond = FBond.GetData(b);
            bond.AT[0] = static_cast<std::uint16_t>(e1);
            bond.AT[1] = static_cast<std::uint16_t>(e2);
            if (!keepRings) bond.DB = 0;
            piece->bonds().Append(&bond, 1);
        }
        return std::make_pair(std::move(piece), std::move(newNumber));
    };
    // Keeps the ring atom out of the extracted group: its ring bonds have colour 0, while the
    // atoms of a group have only coloured bonds.
    auto allColoured = [&](std::uint32_t a) {
        for (int k = 1; k <= bk.GetNB(a); ++k)
            if (FBond.GetBColor(bk.GetBN(a, k)) == 0) return false;
        return true;
    };
    if (molList != nullptr)
        for (std::uint32_t g = 1; g <= groups; ++g) {
            auto [piece, numbers] = extract([&](std::uint32_t b) { return FBond.GetBColor(b) == g; }, allColoured, false);
            piece->DefineConn();
            piece->DetermineFormula();
            molList->push_back(std::move(piece));
        }
    auto [rest, numbers] =
        extract([&](std::uint32_t b) { return FBond.GetBColor(b) == 0; }, [](std::uint32_t) { return true; }, true);
    // A coloured bond with an end in the rest is one that was cut, and that end is the ring atom.
    // Losing several groups still sets its radical to 1.
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (FBond.GetBColor(b) == 0) continue;
        for (int e = 1; e <= 2; ++e) {
            const std::uint32_t kept = numbers[FBond.GetAtomNumber(b, e)];
            if (kept != 0) rest->atoms().SetRadical(kept, 1);
        }
    }
    rest->DefineConn();
    rest->DetermineFormula();
    rest->AllAboutCycles();
    MoleculeCopy(rest.get());
    DefineConn();
}

// Puts each connected set of ring bonds into list as a molecule of its own, leaving this one
// unchanged. Biphenyl gives two systems, since the bond between its rings is not cyclic; spiro
// rings share an atom and stay together.
void TSimpleMolecule::decomposeForCyclic(std::vector<std::unique_ptr<TSimpleMolecule>>& list) const {
    list.clear();
    std::unique_ptr<TSimpleMolecule> rings = Create();
    rings->MoleculeCopy(this);
    for (std::uint32_t b = rings->nBonds(); b >= 1; --b)
        if (!inRing(rings->bonds().GetCyclic(b))) rings->bonds().Delete(b, 1);
    rings->DefineConn();
    rings->DetermineFormula();
    std::vector<bool> visited(rings->nAtoms() + 1, false);
    for (std::uint32_t a = 1; a <= rings->nAtoms(); ++a) {
        // Atoms outside rings have lost all their bonds by now and are passed over.
        if (visited[a] || rings->atoms().GetNB(a) == 0) continue;
        TInt32List piece;
        for (const std::uint16_t x : rings->fragmentOf(a).atoms) piece.Add(x);
        for (std::int32_t x : piece.items()) visited[x] = true;
        if (piece.Count() <= 2) continue;
        std::unique_ptr<TSimpleMolecule> system = Create();
        rings->ExtractFragmentFast(piece, *system);
        system->DefineConn();
        system->DetermineFormula();
        system->AllAboutCycles();
        list.push_back(std::move(system));
    }
}

// Compares element by element, so order matters: {1, 2, 3} does not match {3, 2, 1}. An empty list
// matches nothing, and null members are skipped. The counts are compared first, which keeps
// std::equal within the second list.
bool TSimpleMolecule::ContainsEqualList(const std::vector<std::unique_ptr<TInt32List>>& lists, const TInt32List& list) {
    for (const auto& member : lists)
        if (member != nullptr && member->Count() == list.Count() && list.Count() > 0 &&
            std::equal(member->items().begin(), member->items().end(), list.items().begin()))
            return true;
    return false;
}

}  // namespace core
