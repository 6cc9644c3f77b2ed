#pragma once
// The rule layout's part relief (TSimpleMolecule::Redraw): the parts of a drawing beyond chain bonds
// mirrored or turned while that lowers the count of crowded atom pairs and crossing bonds, and the
// part beyond a chain double bond mirrored back to the configuration the drawing gave it.
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "core/plane_vector.h"

namespace core {

// A ring the rule layout drew.
struct RingEntry {
    std::vector<std::uint16_t> bonds;  // in ring order
    std::vector<std::uint32_t> atoms;  // in cyclic order
    bool used = false;
};

// TSimpleMolecule::BondLength of a bond whose atoms are known to exist (a listed bond): the same
// length, without the checks.
inline double listedBondLength(const TSimpleMolecule& mol, std::uint32_t b) {
    const TAtomArray& A = mol.atoms();
    const std::uint32_t a1 = mol.bonds().GetAtomNumber(b, 1), a2 = mol.bonds().GetAtomNumber(b, 2);
    return std::hypot(A.GetXCoor(a2) - A.GetXCoor(a1), A.GetYCoor(a2) - A.GetYCoor(a1));
}

// A bond's ends, direction and extent, as the crowding count reads them.
struct BondEnds {
    PlaneVector p1, p2, along;
    double left, right, top, bottom;
    bool finite;
};

// The crowding count's lists, by place in the listed atoms and bonds.
struct CrowdingLists {
    std::vector<std::uint32_t> slot;  // by atom number: the place in the listed atoms
    std::vector<PlaneVector> points;
    std::vector<std::uint32_t> byX, byLeft;               // the sweeps' atoms and bonds
    std::vector<std::array<std::uint32_t, 2>> bondAtoms;  // places of each bond's two atoms
    std::vector<BondEnds> ends;
    std::vector<std::uint32_t> bondsAtStart, bondsAt;  // each atom's bonds, as one flat list
    std::vector<std::uint32_t> atomMark, bondMark, partBonds;
    std::vector<PlaneVector> savedPoints;                                // a trial's part before it moved
    std::vector<std::array<std::uint32_t, 2>> nearPairs, crossingPairs;  // the crowded pairs
};

// The crowding relief's lists: the walks for the parts beyond bonds and the parts found, by trial
// key the rejections, the atoms' marks, and the small rings of each atom.
struct ReliefLists {
    std::vector<std::uint32_t> partMark;
    std::vector<std::int32_t> walked, partAtoms;
    // By part key: where its atoms begin in partAtoms plus one (0: not found yet) and how many.
    std::vector<std::array<std::uint32_t, 2>> partPlace;
    std::vector<std::uint32_t> rejectedAt;
    std::vector<std::uint8_t> ringAtom, doubleBonded;
    // The small rings of atom a: ringsOf[ringsStart[a] .. ringsStart[a + 1]).
    std::vector<std::uint32_t> ringsStart, ringsOf;
};

// The atoms beyond start, seen from pivot, when none of them leads back to pivot and this call may
// move them all; empty otherwise. The atoms come in the order a walk from start over the neighbour
// table reaches them; the walk stops at the first atom that empties the part, and keeps its marks
// from one part to the next.
class MovablePartBeyond {
public:
    // mark: a list lent for the walks' marks.
    MovablePartBeyond(const TSimpleMolecule& mol, const std::vector<std::uint8_t>& movable, std::vector<std::uint32_t>& mark)
        : atoms_(mol.atoms()), movable_(movable), mark_(mark) {
        mark_.assign(mol.nAtoms() + 1, 0);
    }

    void operator()(std::uint32_t start, std::uint32_t pivot, std::vector<std::int32_t>& part) {
        part.clear();
        const std::uint32_t n = atoms_.NAtoms();
        if (!chem::validAtom(start, n) || start > kLargestAtomNumber) return;
        ++stamp_;
        if (!visit(start, part)) return;
        for (std::size_t i = 0; i < part.size(); ++i) {
            const auto atom = static_cast<std::uint32_t>(part[i]);
            for (int k = 1; k <= atoms_.GetNB(atom); ++k) {
                const std::uint32_t x = atoms_.GetAC(atom, k);
                if (x == pivot) {
                    // Met again from beyond start: a ring through the pivot.
                    if (i > 0) {
                        part.clear();
                        return;
                    }
                    continue;
                }
                if (chem::validAtom(x, n) && mark_[x] != stamp_ && !visit(x, part)) return;
            }
        }
    }

private:
    // Atom numbers are 16-bit.
    static constexpr std::uint32_t kLargestAtomNumber = 65535;
    // False, the part emptied, for an atom this call may not move.
    bool visit(std::uint32_t atom, std::vector<std::int32_t>& part) {
        if (!movable_[atom]) {
            part.clear();
            return false;
        }
        mark_[atom] = stamp_;
        part.push_back(static_cast<std::int32_t>(atom));
        return true;
    }

    const TAtomArray& atoms_;
    const std::vector<std::uint8_t>& movable_;
    std::vector<std::uint32_t>& mark_;
    std::uint32_t stamp_ = 0;
};

// Mirrors the part beyond a double bond's second atom (else its first) across the bond's line, when
// that part holds only atoms this call may move.
void mirrorBeyond(TSimpleMolecule& mol, std::uint32_t bond, const std::vector<std::uint8_t>& movable, ReliefLists& lists);

// After a layout in a mode that keeps the unlisted atoms where they are: rings are then every ring of
// the listed bonds. crowdingLists, reliefLists: lent for the count's and the relief's lists.
void relieveCrowding(TSimpleMolecule& mol, const std::vector<std::uint32_t>& atoms, const std::vector<std::uint32_t>& bonds,
                     const std::vector<std::uint8_t>& movable, CrowdingLists& crowdingLists, ReliefLists& reliefLists,
                     std::span<const RingEntry> rings);

}  // namespace core
