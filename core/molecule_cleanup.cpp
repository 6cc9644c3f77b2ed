// Chemical clean-up: stored valencies, radical counts, metal neighbours, ammonium halide salts and
// nitro groups.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "core/chem_codes.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

// The neighbours an atom's table lists (no more than its 20 places).
int neighbourCount(const TSingleAtom& atom) { return std::min<int>(atom.NB, kMaxAtomNeighbours); }

}  // namespace

// Tries the usual valency of the element on each atom and keeps it only where the hydrogen count
// from GetNH stays the same, so this step alone never adds or removes hydrogens.
void TSimpleMolecule::CorrectValencies() {
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        const std::uint8_t stored = FAtom.GetValency(a);
        const int usual = TAtomArray::ValencyOfAtom(FAtom.GetPeriodicPosition(a));
        // A stored 0 is left as it is, and so is a valency at or above the usual one: values are
        // only ever raised.
        if (stored == 0 || stored >= usual) continue;
        const std::int32_t hydrogens = GetNH(static_cast<std::int32_t>(a));
        FAtom.SetValency(a, usual);
        // The trial changed the hydrogen count, so the lower stored valency carries meaning and is
        // put back.
        if (GetNH(static_cast<std::int32_t>(a)) != hydrogens) FAtom.SetValency(a, stored);
    }
}

// Counts atoms, not electrons: an atom with both a radical value and the RC mark adds one.
std::int32_t TSimpleMolecule::nRadicals() const {
    std::int32_t count = 0;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a)
        if (FAtom.GetRadical(a) != 0 || FAtom.GetRC(a)) ++count;
    return count;
}

// Reads the neighbour table, so DefineConn must have run since the bonds last changed. An atom
// number out of range gives false.
bool TSimpleMolecule::metalBonded(std::int32_t atomNo) const {
    if (!validAtom(atomNo, FAtom.NAtoms())) return false;
    const TSingleAtom atom = FAtom.GetData(static_cast<std::uint32_t>(atomNo));
    for (int k = 1; k <= neighbourCount(atom); ++k) {
        const std::uint16_t neighbour = atom.AC[k - 1];
        if (validAtom(neighbour, FAtom.NAtoms()) && TAtomArray::IsMetall(FAtom.GetPeriodicPosition(neighbour))) return true;
    }
    return false;
}

// Turns N(+)-H with a free X(-) into neutral N and H-X by moving one end of the N-H bond. The
// neighbour tables are not rebuilt after the moves.
void TSimpleMolecule::unifySaltPart() {
    DetermineFormula();
    // The test for halides without neighbours and the walk over AC below both need fresh tables.
    DefineConn();
    std::deque<std::uint32_t> halides;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        const TSingleAtom atom = FAtom.GetData(a);
        if (TAtomArray::IsHalogen(atom.NA) && atom.NC == -1 && atom.NB == 0) halides.push_back(a);
    }
    for (std::uint32_t n = 1; n <= FAtom.NAtoms() && !halides.empty(); ++n) {
        const TSingleAtom nitrogen = FAtom.GetData(n);
        if (nitrogen.NA != kNitrogen || nitrogen.NC != 1) continue;
        // Only the N-H bond moves: a hydrogen that bridges to a second atom keeps that bond, and
        // one halide is used per nitrogen.
        for (int k = 1; k <= neighbourCount(nitrogen); ++k) {
            const std::uint16_t hydrogen = nitrogen.AC[k - 1];
            if (!validAtom(hydrogen, FAtom.NAtoms()) || FAtom.GetPeriodicPosition(hydrogen) != kHydrogen) continue;
            const std::int32_t bond = bondNumber(static_cast<std::int32_t>(n), hydrogen);
            if (bond < 1) continue;
            const std::uint32_t halide = halides.front();
            halides.pop_front();
            const auto b = static_cast<std::uint32_t>(bond);
            // With nitrogen 3, hydrogen 8 and halide 12, a bond stored as 3-8 becomes 12-8, and
            // one stored as 8-3 becomes 8-12.
            const int nitrogenEnd = FBond.GetAtomNumber(b, 1) == n ? 1 : 2;
            FBond.SetAtomNumber(b, nitrogenEnd, static_cast<std::uint16_t>(halide));
            // +1 and -1 both go to 0, so the total charge is unchanged.
            FAtom.SetCharge(n, 0);
            FAtom.SetCharge(halide, 0);
            break;
        }
    }
}

// Gives a neutral nitrogen with three neighbours the charge-separated form N(+)-O(-). NB comes
// from the tables, which must be current.
void TSimpleMolecule::correctNitro() {
    for (std::uint32_t n = 1; n <= FAtom.NAtoms(); ++n) {
        const TSingleAtom nitrogen = FAtom.GetData(n);
        if (nitrogen.NA != kNitrogen || nitrogen.NC != 0 || nitrogen.NB != 3) continue;
        int valence = 0;
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
            if (FBond.GetAtomNumber(b, 1) == n || FBond.GetAtomNumber(b, 2) == n)
                valence += TBondArray::GetValence(FBond.GetBondType(b));
        // Bond orders 1+2+2 give 5, a nitro group drawn with two N=O bonds; 1+2+1 give 4, one
        // whose charges were left out.
        if (valence != 4 && valence != 5) continue;
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            const std::uint16_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
            if (a1 != n && a2 != n) continue;
            const std::uint16_t oxygen = a1 == n ? a2 : a1;
            if (!validAtom(oxygen, FAtom.NAtoms()) || FAtom.GetPeriodicPosition(oxygen) != kOxygen) continue;
            const std::uint8_t type = FBond.GetBondType(b);
            // At 5 the first N=O found becomes single; at 4 the bonds stay, and the oxygen must be
            // single-bonded with no other neighbour, so a bridging oxygen is never charged.
            if (valence == 5) {
                if (type != kDoubleBond) continue;
                FBond.SetBondType(b, kSingleBond);
            } else if (type != kSingleBond || FAtom.GetNB(oxygen) != 1) {
                continue;
            }
            FAtom.SetCharge(oxygen, -1);
            FAtom.SetCharge(n, 1);
            // One oxygen per nitrogen: going on would also make the second N=O of a sum of 5
            // single, leaving two O(-) against one N(+).
            break;
        }
    }
}

}  // namespace core
