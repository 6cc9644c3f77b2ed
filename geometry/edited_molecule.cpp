// The edited molecule: construction, atom classes, the search-index operations, and the
// normalisation shared by editing and matching (hydrogens, semipolar and stereo bonds, equivalence
// classes).
#include "geometry/edited_molecule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/chem_codes.h"
#include "geometry/screens.h"
#include "geometry/search_indices.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::TAtomArray;
using core::TBondArray;
using core::TBondConnection;
using core::TLongListar;
using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;

// Strips, joins and relabels atoms and bonds so that molecules can be indexed and compared in one
// normal form. The class and index methods hand over to free functions, while
// calculateHomologIndeces first cuts a molecule down to its skeleton and then indexes that.
// CorrectStereoBond removes hydrogens, has CalculateChemicalEquivalenceClasses sort the remaining
// atoms into classes, and uses these to drop wedges. Atoms and bonds are numbered from 1, and
// deleting an atom renumbers those after it, so neighbour lists must be rebuilt with DefineConn
// before they are read again.
struct Vec {
    double x = 0, y = 0;
};

// Coinciding atoms give the zero vector instead of a division by zero.
Vec unitFrom(const TSimpleMolecule& mol, std::uint32_t from, std::uint32_t to) {
    Vec v{mol.atoms().GetXCoor(to) - mol.atoms().GetXCoor(from), mol.atoms().GetYCoor(to) - mol.atoms().GetYCoor(from)};
    const double length = std::hypot(v.x, v.y);
    if (length > 0) v = {v.x / length, v.y / length};
    return v;
}

}  // namespace

// ---- class ----

TEditedMolecule::TEditedMolecule() = default;
TEditedMolecule::~TEditedMolecule() = default;

// Returns an empty molecule of this class through the base type; atoms, bonds and search options
// are not carried over.
std::unique_ptr<TSimpleMolecule> TEditedMolecule::Create() const { return std::make_unique<TEditedMolecule>(); }

// ---- atom classes and search indices ----

std::uint8_t TEditedMolecule::AtomValenceClass(std::uint32_t atom) const { return geometry::AtomValenceClass(*this, atom); }
// The geometry:: prefix is needed: inside the class the bare name finds the member, which does not
// take these arguments.
std::uint8_t TEditedMolecule::AtomElementClass(std::uint32_t atom) const { return geometry::AtomElementClass(*this, atom); }
std::uint8_t TEditedMolecule::AtomChargeClass(std::uint32_t atom) const { return geometry::AtomChargeClass(*this, atom); }
std::int32_t TEditedMolecule::MakeUniqueSymbol(const TBondConnection& BK) const { return geometry::MakeUniqueSymbol(*this, BK); }
std::uint16_t TEditedMolecule::AllAtAtom(std::uint32_t ATN) const { return geometry::AllAtAtom(*this, ATN); }
std::uint8_t TEditedMolecule::BondConversion(std::uint32_t BNB) const { return geometry::BondConversion(*this, BNB); }

bool TEditedMolecule::CalculateAllIndeces(TSimpleMolecule& Source) {
    // Taken before the call, because this object itself serves as the work copy and its options
    // can change there.
    const bool chargeSensitive = FIOPT10, isotopeSensitive = FIOPT11;
    const core::TOption12Flags stereo = FIOPT12;
    const core::TOption13Flags semipolar = FIOPT13;
    IndexOptions options;
    options.isQuery = FIsQuery;
    options.dummyScreens = FDummyScreens;
    const bool result = geometry::CalculateAllIndeces(Source, *this, options);
    // The work copy's options are the search options of this object: keep them.
    FIOPT10 = chargeSensitive;
    FIOPT11 = isotopeSensitive;
    FIOPT12 = stereo;
    FIOPT13 = semipolar;
    return result;
}

// Leaves the skeleton in this object and returns its two codes and weight; smIn changes only when
// returnGomolog is set. With isChain, pentane loses its three middle carbons and ends as ethane,
// since plain end carbons are not marked.
void TEditedMolecule::calculateHomologIndeces(TSimpleMolecule& smIn, bool isChain, bool isRing, std::int32_t& unC1,
                                              std::int32_t& unC2, float& mw, bool returnGomolog) {
    TSimpleMolecule work;
    work.MoleculeCopy(&smIn);
    // Hydrogens go first, as each would count as a bond and hide the carbons that have only one or
    // two others.
    work.fastRemoveHydrogens(true, false);
    work.DefineConn();
    work.AllAboutCycles();
    core::TBondConnection bk;
    work.DefineBondConnection(bk);
    for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
        const core::TSingleAtom atom = work.atoms().GetData(a);
        const int bonds = bk.GetNB(a);
        // A carbon qualifies only if its one or two bonds are all single; an atom with no bonds or
        // with three or more fails at once.
        bool single = bonds == 1 || bonds == 2, inRing = false;
        for (int k = 1; k <= bonds; ++k) {
            single = single && work.bonds().GetBondType(bk.GetBN(a, k)) == core::chem::kSingleBond;
            inRing = inRing || work.bonds().GetCyclic(bk.GetBN(a, k)) > 1;
        }
        // An end carbon is marked only if it carries a charge of 1 or an RL of 1, which is then
        // handed inwards. Plain ends stay, so a chain does not vanish.
        const bool removable = atom.NA == core::chem::kCarbon && single && (bonds == 2 || atom.NC == 1 || atom.RL == 1);
        // The colour serves as the removal mark and travels with the copy into this object, where
        // the loop below looks for it.
        work.atoms().SetAFColor(a, removable && (inRing ? isRing : isChain) ? 1 : 0);
    }
    MoleculeCopy(&work);
    DefineConn();
    for (;;) {
        // Searched afresh on each turn, because a deletion renumbers atoms. The loop ends since
        // each turn deletes a marked atom or clears its mark.
        std::uint32_t a = nAtoms();
        while (a > 0 && atoms().GetAFColor(a) != 1) --a;
        if (a == 0) break;
        // Rebuilt on each turn, as the previous one changed the bonds and the numbering.
        DefineBondConnection(bk);
        if (bk.GetNB(a) == 2) {
            const std::uint32_t second = bk.GetBN(a, 2);
            const std::uint32_t n1 = bonds().getOppositeAtomNo(bk.GetBN(a, 1), a), n2 = bonds().getOppositeAtomNo(second, a);
            bool joined = false;
            // In a ring of three the two neighbours are already bonded, and a second bond between
            // them would be a duplicate. Cyclopropane thus loses one carbon here, a second as an
            // end carbon, and finishes as a single atom.
            for (int k = 1; k <= atoms().GetNB(n1); ++k) joined = joined || atoms().GetAC(n1, k) == n2;
            if (!joined) {
                // The new bond is a copy of the second one with other ends, so it keeps that
                // bond's remaining data.
                core::TSingleBond bond = bonds().GetData(second);
                bond.AT[0] = static_cast<std::uint16_t>(n1);
                bond.AT[1] = static_cast<std::uint16_t>(n2);
                bonds().Append(&bond, 1);
            }
        } else if (bk.GetNB(a) == 1) {
            const std::uint32_t neighbour = bonds().getOppositeAtomNo(bk.GetBN(a, 1), a);
            core::TSingleAtom taker = atoms().GetData(neighbour);
            const core::TSingleAtom giver = atoms().GetData(a);
            // The neighbour's own charge and radical bits are replaced, not added to, while its
            // other RL bits stay. In a propyl cation the charge moves from carbon to carbon until
            // it sits on the one that remains.
            taker.NC = giver.NC;
            taker.RL = static_cast<std::uint8_t>((taker.RL & ~core::chem::kRadicalBits) | (giver.RL & core::chem::kRadicalBits));
            atoms().PutData(neighbour, taker);
            atoms().SetRC(neighbour, atoms().GetRC(a));
        } else {
            // A carbon left alone (all that remains of a cycloalkane) is the skeleton itself.
            atoms().SetAFColor(a, 0);
            // Skips the deletion below.
            continue;
        }
        deleteAtom(static_cast<std::int32_t>(a), true);
    }
    // The three results are read from this fresh copy of the skeleton, so its neighbour lists,
    // formula and rings are worked out again before indexing.
    work.MoleculeCopy(this);
    work.DefineConn();
    work.DetermineFormula();
    work.AllAboutCycles();
    CalculateAllIndeces(work);
    unC1 = work.UnC1();
    unC2 = work.UnC2();
    mw = work.MolWeight();
    if (returnGomolog) smIn.MoleculeCopy(&work);
}

// ---- normalisation ----

void TEditedMolecule::RemoveHydrogen(TSimpleMolecule& SMol, core::TListar* QHydr, TLongListar* QENumerator, bool FIOPT11) {
    TAtomArray& atoms = SMol.atoms();
    const std::uint32_t n = atoms.NAtoms();
    if (QENumerator != nullptr) {
        // Filled with unchanged numbers first, so the list is already right when nothing is
        // removed and the method returns early.
        QENumerator->ReDim(n);
        for (std::uint32_t a = 1; a <= n; ++a) QENumerator->PutData(a, static_cast<std::int32_t>(a));
    }
    // Without isotope sensitivity deuterium and tritium become plain hydrogen here and are then
    // removed with the rest. The parameter hides the member of the same name.
    if (!FIOPT11)
        for (std::uint32_t a = 1; a <= n; ++a) {
            const int code = atoms.GetPeriodicPosition(a);
            if (code == kDeuterium || code == kTritium) atoms.SetPeriodicPosition(a, kHydrogen);
        }

    // Zero marks an atom to be removed; the kept ones are numbered on from 1 in their old order.
    std::vector<std::uint32_t> newNumber(n + 1, 0);
    std::uint32_t kept = 0;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (atoms.GetPeriodicPosition(a) != kHydrogen) newNumber[a] = ++kept;
    if (QHydr != nullptr) {
        // The list only grows and has at least one entry even if no atom is kept. It is then
        // cleared over its full length, old entries included.
        if (QHydr->MaxIndex() < std::max<std::uint32_t>(kept, 1)) QHydr->ReDim(std::max<std::uint32_t>(kept, 1));
        for (std::uint32_t a = 1; a <= QHydr->MaxIndex(); ++a) QHydr->PutData(a, 0);
    }
    if (kept == n) return;

    // The carrier of a hydrogen is the other atom of the first bond that names it.
    std::vector<std::uint32_t> carrier(n + 1, 0);
    for (std::uint32_t b = 1; b <= SMol.nBonds(); ++b) {
        const TSingleBond bond = SMol.bonds().GetData(b);
        for (int e = 0; e < 2; ++e) {
            const std::uint32_t h = bond.AT[e], other = bond.AT[1 - e];
            // A hydrogen named by several bonds keeps its first valid carrier, so it is counted
            // once.
            if (h >= 1 && h <= n && newNumber[h] == 0 && carrier[h] == 0 && other >= 1 && other <= n) carrier[h] = other;
        }
    }
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (newNumber[a] != 0) {
            if (QENumerator != nullptr) QENumerator->PutData(a, static_cast<std::int32_t>(newNumber[a]));
            continue;
        }
        // Zero when the hydrogen has no carrier or the carrier is itself removed, as in H2; it is
        // then counted for no atom.
        const std::uint32_t p = carrier[a] != 0 ? newNumber[carrier[a]] : 0;
        if (QENumerator != nullptr) QENumerator->PutData(a, -static_cast<std::int32_t>(p));
        if (p != 0 && QHydr != nullptr) QHydr->PutData(p, static_cast<std::uint16_t>(QHydr->GetData(p) + 1));
    }

    std::vector<TSingleBond> bonds;
    for (std::uint32_t b = 1; b <= SMol.nBonds(); ++b) {
        TSingleBond bond = SMol.bonds().GetData(b);
        // Bonds that name an atom out of range are dropped, and the test must come before the
        // lookup in newNumber.
        if (bond.AT[0] < 1 || bond.AT[0] > n || bond.AT[1] < 1 || bond.AT[1] > n) continue;
        if (newNumber[bond.AT[0]] == 0 || newNumber[bond.AT[1]] == 0) continue;
        // The new numbers are worked out while the old ones still hold, before any atom is
        // deleted.
        bond.AT[0] = static_cast<std::uint16_t>(newNumber[bond.AT[0]]);
        bond.AT[1] = static_cast<std::uint16_t>(newNumber[bond.AT[1]]);
        bonds.push_back(bond);
    }
    // Highest first and one at a time, so that the bracket hook hears each number as it is.
    for (std::uint32_t a = n; a >= 1; --a)
        if (newNumber[a] == 0) atoms.Delete(a, 1);
    // Replaces the bond list as a whole with the renumbered bonds, whatever the deletions did to
    // it.
    SMol.bonds().ReDim(static_cast<std::uint32_t>(bonds.size()));
    SMol.bonds().CopyFrom(bonds.data(), 1, static_cast<std::uint32_t>(bonds.size()));
    SMol.DefineConn();
}

// Counts deuterium as hydrogen unless isotopes matter: entries C1 H3 D1 become C1 H4. A formula
// without deuterium is left alone.
void TEditedMolecule::CorrectFormula(core::TFormula& Form) const {
    if (FIOPT11) return;
    int deuterium = -1, hydrogen = -1;
    for (int k = 0; k < Form.ND; ++k) {
        if (Form.EList[k] == kDeuterium) deuterium = k;
        if (Form.EList[k] == kHydrogen) hydrogen = k;
    }
    if (deuterium < 0) return;
    const std::uint16_t count = Form.ENumber[deuterium];
    auto removeEntry = [&Form](int k) {
        for (int j = k; j + 1 < Form.ND; ++j) {
            Form.EList[j] = Form.EList[j + 1];
            Form.ENumber[j] = Form.ENumber[j + 1];
        }
        --Form.ND;
    };
    if (hydrogen >= 0) {
        // The sum is held at 65535, the largest count the entry can store, instead of wrapping
        // round.
        Form.ENumber[hydrogen] = static_cast<std::uint16_t>(std::min<int>(Form.ENumber[hydrogen] + count, 65535));
        removeEntry(deuterium);
        return;
    }
    // Removing the entry before inserting the new one leaves the number of entries as it was, so
    // the arrays need no extra room.
    removeEntry(deuterium);
    // Hydrogen goes right after a leading carbon and otherwise to the front: C1 D4 becomes C1 H4,
    // and O1 D2 becomes H2 O1.
    const int at = Form.ND > 0 && Form.EList[0] == kCarbon ? 1 : 0;
    // Runs from the end down so that no entry is overwritten before it has been moved.
    for (int j = Form.ND; j > at; --j) {
        Form.EList[j] = Form.EList[j - 1];
        Form.ENumber[j] = Form.ENumber[j - 1];
    }
    Form.EList[at] = kHydrogen;
    Form.ENumber[at] = count;
    ++Form.ND;
}

// The screens see semipolar bonds through the same rule, so one function serves both: a query and
// a structure are then normalised alike, which the screen test relies on.
void TEditedMolecule::ATomBondChange(TSimpleMolecule& SMol) { semipolarBondsToDouble(SMol); }

// True only under ss_Replace with at least one wedge still in place. ss_Exact changes nothing,
// ss_Ignore flattens wedges and either bonds, and the other modes flatten only the either bonds.
bool TEditedMolecule::StereoBondChange(TSimpleMolecule& SMol, core::TOption12Flags FIOPT12) {
    if (SMol.nBonds() == 0 || FIOPT12 == core::ss_Exact) return false;
    TBondArray& bonds = SMol.bonds();
    bool wedgeLeft = false;
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const int type = bonds.GetBondType(b);
        if (FIOPT12 == core::ss_Ignore) {
            if (isWedge(type) || type == kEitherBond) bonds.SetBondType(b, kSingleBond);
        } else if (type == kEitherBond) {
            bonds.SetBondType(b, kSingleBond);
        } else if (isWedge(type)) {
            wedgeLeft = true;
        }
    }
    return FIOPT12 == core::ss_Replace && wedgeLeft;
}

void TEditedMolecule::ExchangeStereo(TSimpleMolecule& QMol) {
    for (std::uint32_t b = 1; b <= QMol.nBonds(); ++b) QMol.bonds().toggleWedge(b);
}

// Drops wedges that mark no stereocentre and leaves at most one at a centre that started with
// several. The hydrogens of SMIn are removed even if it has no wedge.
void TEditedMolecule::CorrectStereoBond(TSimpleMolecule& SMIn, const LayoutHelpers& layout) {
    {
        TSimpleMolecule copy;
        copy.MoleculeCopy(&SMIn);
        copy.DefineConn();
        // Must run before the removal, while the bonds to hydrogen still exist.
        copy.EnumerateHydrogenStereobonds();
        RemoveHydrogen(copy, nullptr, nullptr, true);
        SMIn.MoleculeCopy(&copy);
    }
    SMIn.DefineConn();
    const std::uint32_t n = SMIn.nAtoms();
    TBondArray& bonds = SMIn.bonds();

    // Counts the wedges that start at each atom. A double or triple bond sets the entry to -1, and
    // the test for a value of zero or more keeps it there whatever order the bonds come in.
    std::vector<int> wedgesAt(n + 1, 0);
    std::vector<bool> ringAtom(n + 1, false);
    bool anyWedge = false;
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        if (bond.AT[0] < 1 || bond.AT[0] > n || bond.AT[1] < 1 || bond.AT[1] > n) continue;
        if (isWedge(bond.TB)) {
            anyWedge = true;
            if (wedgesAt[bond.AT[0]] >= 0) ++wedgesAt[bond.AT[0]];
        }
        for (std::uint16_t end : bond.AT) {
            if (bond.TB == kDoubleBond || bond.TB == kTripleBond) wedgesAt[end] = -1;
            if (inRing(bond.DB)) ringAtom[end] = true;
        }
    }
    if (!anyWedge) return;

    TEditedMolecule work;
    TLongListar classes;
    // Plain hydrogens are already gone from SMIn, so the removal inside this call deletes no atom
    // and the class list fits the atom numbers used below.
    CalculateChemicalEquivalenceClasses(SMIn, classes, work, layout);
    // Atoms beyond the list share class 0 and so compare as equal.
    auto classOf = [&](std::uint32_t a) { return a <= classes.MaxIndex() ? classes.GetData(a) : 0; };

    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const TSingleBond bond = bonds.GetData(b);
        if (!isWedge(bond.TB) || bond.AT[0] < 1 || bond.AT[0] > n) continue;
        // A wedge belongs to the atom at its first end, so only that atom is tested.
        const std::uint32_t centre = bond.AT[0];
        if (wedgesAt[centre] == -1) {
            bonds.SetBondType(b, kSingleBond);
            continue;
        }
        const int nb = SMIn.atoms().GetNB(centre);
        int pairs = 0;
        if (nb <= 2) {
            // With two neighbours or fewer there is no stereocentre; 3 is enough to remove the
            // wedge in the test below.
            pairs = 3;
        } else {
            for (int i = 1; i <= nb; ++i)
                for (int j = i + 1; j <= nb; ++j)
                    pairs += classOf(SMIn.atoms().GetAC(centre, i)) == classOf(SMIn.atoms().GetAC(centre, j));
        }
        // Neighbour classes 1, 1, 1, 2 make three equal pairs and the wedge always goes. Classes
        // 1, 1, 2, 2 make two pairs, and the wedge stays only on a ring atom, where the two ways
        // round can still differ.
        if (pairs > 2 || (pairs == 2 && !ringAtom[centre])) bonds.SetBondType(b, kSingleBond);
    }

    for (std::uint32_t centre = 1; centre <= n; ++centre) {
        if (wedgesAt[centre] <= 1) continue;
        // Collected again from the bonds, because wedgesAt still holds the count from before the
        // loop above flattened some of them.
        std::vector<std::uint32_t> wedges, all;
        for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
            const TSingleBond bond = bonds.GetData(b);
            if (bond.AT[0] == centre && isWedge(bond.TB)) wedges.push_back(b);
            if (bond.AT[0] == centre || bond.AT[1] == centre) all.push_back(b);
        }
        if (wedges.size() <= 1) continue;
        std::uint32_t keep = 0;
        // Larger than any distance between two unit vectors, which is at most 2.
        double best = 100.0;
        for (std::uint32_t w : wedges) {
            const Vec vw = unitFrom(SMIn, centre, bonds.getOppositeAtomNo(w, centre));
            for (std::uint32_t other : all) {
                if (other == w) continue;
                const Vec vo = unitFrom(SMIn, centre, bonds.getOppositeAtomNo(other, centre));
                // The distance between unit vectors grows with the angle: about 0.52 at 30 degrees
                // and 1.41 at 90. The wedge with the closest neighbouring bond is kept, and on a
                // tie the first in bond order wins.
                const double d = std::hypot(vw.x - vo.x, vw.y - vo.y);
                if (d < best) {
                    best = d;
                    keep = w;
                }
            }
        }
        for (std::uint32_t w : wedges)
            if (w != keep) bonds.SetBondType(w, kSingleBond);
    }
}

// Leaves molecule untouched and normalises the copy in work. The classes are indexed by the atoms
// of work, so they match molecule only if it had no plain hydrogens to remove.
void TEditedMolecule::CalculateChemicalEquivalenceClasses(const TSimpleMolecule& molecule, TLongListar& classes,
                                                          TEditedMolecule& work, const LayoutHelpers& layout) {
    work.MoleculeCopy(&molecule);
    work.DefineConn();
    work.DetermineFormula();
    TAtomArray& atoms = work.atoms();
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a)
        if (atoms.GetPeriodicPosition(a) == kHydrogen && atoms.GetIzotopDifference(a) == 1) {
            // Hydrogen marked one unit heavier is turned into deuterium so that the removal of
            // plain hydrogens below spares it.
            atoms.SetPeriodicPosition(a, kDeuterium);
            atoms.SetIzotopDifference(a, 0);
        }
    RemoveHydrogen(work, nullptr, nullptr, true);
    ATomBondChange(work);
    work.DefineConn();
    // Bond types numbered above kAnyBond count as single, so they cannot set otherwise equal atoms
    // apart.
    for (std::uint32_t b = 1; b <= work.nBonds(); ++b)
        if (work.bonds().GetBondType(b) > kAnyBond) work.bonds().SetBondType(b, kSingleBond);

    layout.CalculateEquivalenceClasses(work, classes, false);

    // Terminal pairs of carboxylate, nitro, sulfonyl and amidine-like centres count as equivalent.
    for (std::uint32_t a = 1; a <= atoms.NAtoms() && a <= classes.MaxIndex(); ++a) {
        const int code = atoms.GetPeriodicPosition(a);
        const int nb = atoms.GetNB(a);
        if (!((code == kCarbon && nb == 3) || (code == kNitrogen && nb == 3) || (code == kPhosphorus && nb == 4) ||
              (code == kSulfur && nb >= 3)))
            continue;
        // Finds the neighbours of the given element that have no other neighbour themselves.
        auto terminals = [&](int element) {
            std::vector<std::uint32_t> found;
            for (int k = 1; k <= nb; ++k) {
                const std::uint32_t x = atoms.GetAC(a, k);
                if (atoms.GetPeriodicPosition(x) == element && atoms.GetNB(x) == 1) found.push_back(x);
            }
            return found;
        };
        // Nitrogens are tried only when there are fewer than two end oxygens, so a nitro or
        // carboxylate group is judged by its oxygens.
        std::vector<std::uint32_t> ends = terminals(kOxygen);
        if (ends.size() < 2) ends = terminals(kNitrogen);
        if (ends.size() < 2) continue;
        const std::int32_t first = classes.GetData(ends[0]);
        std::int32_t deviating = 0;
        int deviations = 0;
        for (std::size_t k = 1; k < ends.size(); ++k)
            if (classes.GetData(ends[k]) != first) {
                ++deviations;
                deviating = classes.GetData(ends[k]);
            }
        // Merges only when exactly one end differs from the first; with no difference there is
        // nothing to merge.
        if (deviations != 1) continue;
        const std::int32_t low = std::min(first, deviating), high = std::max(first, deviating);
        // Goes over the whole list, since other atoms can share the higher class. Merging 3 and 5
        // turns 5 into 3 and 6 into 5, which leaves no gap in the numbering.
        for (std::uint32_t x = 1; x <= classes.MaxIndex(); ++x) {
            const std::int32_t c = classes.GetData(x);
            if (c == high) classes.PutData(x, low);
            else if (c > high) classes.PutData(x, c - 1);
        }
    }
}

}  // namespace geometry
