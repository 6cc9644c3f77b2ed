// Editing operations of the edited molecule: atoms, bonds, groups, fragments, fused rings,
// templates, whole molecules and brackets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "core/chem_codes.h"
#include "core/molecule_append.h"
#include "core/plane_vector.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"
#include "platform/string_table.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::TAtomArray;
using core::TBondArray;
using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;

// Compared with the x and the y difference separately in AddAtom, so a new atom can line up with
// the old one along one axis and stay free along the other.
constexpr double kSnapDistance = 2.0;
// Compared with the straight distance in landsOn, which AddFragment and addFragmentApart share, so
// both agree on which atoms coincide.
constexpr double kMergeDistance = 3.0;

// Treats kNothingToRepaint as the neutral element, so callers can start from it and add rectangles
// one by one. Without the two tests its own coordinates would enter the minima and maxima and
// distort the result.
platform::Rect unite(const platform::Rect& a, const platform::Rect& b) {
    if (a == kNothingToRepaint) return b;
    if (b == kNothingToRepaint) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Whether a new atom at (dx, dy) from an old one lands on it, where AddFragment merges the two. A
// distance along either axis beyond the merging one settles it without the root.
bool landsOn(double dx, double dy) {
    // A distance of exactly kMergeDistance still counts as landing. Offsets (2, 2) give 2.83 and
    // merge; offsets (2.5, 2.5) pass both axis tests but give 3.54 and do not.
    return !(std::abs(dx) > kMergeDistance || std::abs(dy) > kMergeDistance || std::hypot(dx, dy) > kMergeDistance);
}

// The atoms AddFragment copies: those of List's first NaDEF entries that name an atom of the source.
std::vector<std::uint16_t> listedAtoms(const core::TListar& List, std::uint16_t NaDEF, std::uint32_t sourceAtoms) {
    // The order of List and any repeats are kept, because AddFragment gives meaning to the
    // positions: the first entry can replace CHA or is taken as an end of CHB1. NaDEF may exceed
    // the length of List; reading stops at its last entry.
    std::vector<std::uint16_t> order;
    order.reserve(std::min<std::uint32_t>(NaDEF, List.MaxIndex()));
    for (std::uint32_t k = 1; k <= NaDEF && k <= List.MaxIndex(); ++k)
        if (validAtom(List.GetData(k), sourceAtoms)) order.push_back(List.GetData(k));
    return order;
}

// Where AddFragment puts an atom drawn at (x, y): moved from the old centre to the new, turned and
// scaled. The atom records are packed: their coordinates are read and written by value.
struct FragmentMove {
    double oldX, oldY, newX, newY, scale, cosine, sine;
    std::pair<double, double> operator()(double x, double y) const {
        // AddFragment's angle grows the other way from core::turn's.
        const core::PlaneVector turned = core::Turning(cosine, -sine)({x - oldX, y - oldY});
        // The old centre is subtracted before turning and the new one added after scaling, so an
        // atom drawn at the old centre arrives exactly at the new one whatever the angle and
        // scale.
        return {newX + scale * turned.x, newY + scale * turned.y};
    }
};

// newNumber := each atom of source that order lists, numbered as it is appended after the
// firstNumber - 1 atoms already there (an atom listed twice takes its last place); 0 for the others.
void numberAppended(const TSimpleMolecule& source, std::span<const std::uint16_t> order, std::uint32_t firstNumber,
                    std::pmr::vector<std::uint32_t>& newNumber) {
    // One slot more than there are atoms lets the 1-based atom number serve as the index; slot 0
    // stays 0. With firstNumber 11 and order 4, 2 the result is newNumber[4] = 11 and newNumber[2]
    // = 12.
    newNumber.assign(source.nAtoms() + 1, 0);
    for (std::size_t k = 0; k < order.size(); ++k) newNumber[order[k]] = firstNumber + static_cast<std::uint32_t>(k);
}

// EIntOverflow, before anything changes, where listedCount atoms and the bonds of source at the
// atoms that listed numbers (appendedNumbers) would reach the editor's limits in target.
void checkRoomForFragment(const TSimpleMolecule& target, const TSimpleMolecule& source, std::uint32_t listedCount,
                          std::span<const std::uint32_t> listed) {
    if (target.nAtoms() + listedCount >= kEditedAtomLimit)
        throw platform::EIntOverflow(platform::text(platform::strings::FragmentAtomsOverLimit));
    const std::uint32_t sourceAtoms = source.nAtoms();
    std::uint32_t touching = 0;
    for (std::uint32_t b = 1; b <= source.nBonds(); ++b) {
        const std::uint16_t e1 = source.bonds().GetAtomNumber(b, 1), e2 = source.bonds().GetAtomNumber(b, 2);
        // Adds 1 when at least one end is listed. appendBondsBetween copies a bond only when both
        // ends are, so this count is never below the number of bonds copied from the same list,
        // and the check errs towards refusing.
        touching += (validAtom(e1, sourceAtoms) && listed[e1] != 0) || (validAtom(e2, sourceAtoms) && listed[e2] != 0);
    }
    if (target.nBonds() + touching >= kEditedBondLimit)
        throw platform::EIntOverflow(platform::text(platform::strings::FragmentBondsOverLimit));
}

// Appends to atoms the atoms of source in order, moved, with what tied them to the source cleared.
// They are written in place into the grown array: a list of copies for each piece cost more than
// the writing.
void appendMovedAtoms(TAtomArray& atoms, const TSimpleMolecule& source, std::span<const std::uint16_t> order,
                      const FragmentMove& move) {
    // Read before the array grows: the atom at position k of order must get number n0 + k + 1, the
    // same number that numberAppended gives it, or the copied bonds would join the wrong atoms.
    const std::uint32_t n0 = atoms.NAtoms();
    atoms.Append(nullptr, static_cast<std::uint32_t>(order.size()));
    for (std::size_t k = 0; k < order.size(); ++k) {
        TSingleAtom atom = source.atoms().GetData(order[k]);
        const auto [x, y] = move(atom.RX, atom.RY);
        atom.RX = x;
        atom.RY = y;
        atom.AEnumerator = 0;
        atom.FragIndex = 0;
        atom.AFColor = 0xFFFFFFFF;
        atom.ABColor = 0xFFFFFFFF;
        atoms.PutData(n0 + static_cast<std::uint32_t>(k) + 1, atom);
    }
}

// Appends to bonds the bonds of source between two atoms appended as newNumber numbers them, but
// bond skip; counted first, so that the array grows once and they are written in place.
void appendBondsBetween(TBondArray& bonds, const TSimpleMolecule& source, std::span<const std::uint32_t> newNumber,
                        std::uint32_t skip) {
    const std::uint32_t sourceAtoms = source.nAtoms();
    // Both passes below use this one test, so the count by which the array grows equals the number
    // of bonds written into it.
    auto appended = [&](std::uint32_t b, const TSingleBond& bond) {
        return b != skip && validAtom(bond.AT[0], sourceAtoms) && validAtom(bond.AT[1], sourceAtoms) &&
               newNumber[bond.AT[0]] != 0 && newNumber[bond.AT[1]] != 0;
    };
    std::uint32_t count = 0;
    for (std::uint32_t b = 1; b <= source.nBonds(); ++b) count += appended(b, source.bonds().GetData(b));
    if (count == 0) return;
    // Holds the last bond number in use before growth; it is raised before each write, so the
    // first copied bond goes to the first new place.
    std::uint32_t next = bonds.NBonds();
    bonds.Append(nullptr, count);
    for (std::uint32_t b = 1; b <= source.nBonds(); ++b) {
        const TSingleBond bond = source.bonds().GetData(b);
        if (appended(b, bond))
            bonds.PutData(++next, TBondArray::bondBetween(newNumber[bond.AT[0]], newNumber[bond.AT[1]], bond.TB));
    }
}

// Sets nothing but the coordinates on top of what AtomZero leaves. A caller that wants a
// particular element, such as AddAtom, fills in NA and NV itself.
TSingleAtom freshAtom(double x, double y) {
    TSingleAtom atom{};
    TAtomArray::AtomZero(atom);
    atom.RX = x;
    atom.RY = y;
    return atom;
}

// Removes partner from the neighbour list of atom a; an atom left with fewer than two neighbours
// keeps none listed (its NB becomes 0), as the editor has always recorded it.
void dropNeighbour(TAtomArray& atoms, std::uint32_t a, std::uint16_t partner) {
    // Works on a copy of the record and writes it back at the end. The recorded count is capped at
    // kMaxAtomNeighbours so the loops stay inside AC. Neighbours 5, 7, 9 without partner 7 become
    // 5, 9, 0, and NB goes from 3 to 2. If partner is not listed, the list stays as it was.
    TSingleAtom atom = atoms.GetData(a);
    int nb = std::min<int>(atom.NB, core::kMaxAtomNeighbours);
    for (int k = 0; k < nb; ++k) {
        if (atom.AC[k] != partner) continue;
        for (int j = k; j + 1 < nb; ++j) atom.AC[j] = atom.AC[j + 1];
        atom.AC[nb - 1] = 0;
        --nb;
        break;
    }
    atom.NB = static_cast<std::uint8_t>(nb < 1 ? 0 : nb);
    atoms.PutData(a, atom);
}

}  // namespace

// Appends an unbonded atom; AP serves for alignment alone and is not joined to it, which takes a
// separate AddBond. An AP that names no atom just turns the snapping off. At the atom limit
// nothing changes and kNothingToRepaint comes back.
platform::Rect TEditedMolecule::AddAtom(std::uint16_t ATN, std::uint16_t AP, double X, double Y) {
    if (FAtom.NAtoms() >= kEditedAtomLimit) return kNothingToRepaint;
    TSingleAtom atom = freshAtom(X, Y);
    atom.NA = static_cast<std::uint8_t>(ATN);
    atom.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(ATN));
    if (validAtom(AP, FAtom.NAtoms())) {
        // With AP at (100, 50), a request for (101.5, 60) is placed at (100, 60): x is within
        // kSnapDistance and is taken over, y is not.
        if (std::fabs(FAtom.GetXCoor(AP) - X) <= kSnapDistance) atom.RX = FAtom.GetXCoor(AP);
        if (std::fabs(FAtom.GetYCoor(AP) - Y) <= kSnapDistance) atom.RY = FAtom.GetYCoor(AP);
    }
    FAtom.Append(&atom, 1);
    const int x = XRoundForDC(atom.RX), y = YRoundForDC(atom.RY), b = FFontBoxSize;
    // The margin of three font boxes sideways and two up and down leaves room around the point for
    // a label. With a box of 8, an atom at (100, 60) gives the rectangle 76, 44, 124, 76.
    return {x - 3 * b, y - 2 * b, x + 3 * b, y + 2 * b};
}

// Joins two atoms, or raises the order of the bond already between them. It adjusts neighbour
// counts, neighbour lists and current valences itself instead of calling DefineConn, so a change
// to one of these steps must keep the other two in line.
platform::Rect TEditedMolecule::AddBond(std::uint16_t AT1, std::uint16_t AT2) {
    const std::uint32_t n = FAtom.NAtoms();
    if (AT1 == AT2 || !validAtom(AT1, n) || !validAtom(AT2, n)) return kNothingToRepaint;
    const TSingleAtom first = FAtom.GetData(AT1);
    // The neighbour list of AT1 decides between the two cases, so it must be up to date: after a
    // stale list, a second bond could be appended between the same atoms.
    const bool joined = std::find(first.AC, first.AC + std::min<int>(first.NB, core::kMaxAtomNeighbours), AT2) !=
                        first.AC + std::min<int>(first.NB, core::kMaxAtomNeighbours);
    if (joined) {
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            const TSingleBond bond = FBond.GetData(b);
            if (!((bond.AT[0] == AT1 && bond.AT[1] == AT2) || (bond.AT[0] == AT2 && bond.AT[1] == AT1))) continue;
            int type = bond.TB;
            // Bonds of other types are left as they are, yet the rectangle around the atoms is
            // still returned.
            if (type != kSingleBond && type != kDoubleBond && !isStereoBond(type)) continue;
            // A stereo bond counts as a single one here, so raising it gives kSingleBond + 1 and
            // drops the stereo mark.
            if (isStereoBond(type)) type = kSingleBond;
            FBond.SetBondType(b, type + 1);
            FAtom.SetCurrValence(AT1, static_cast<std::uint8_t>(FAtom.GetCurrValence(AT1) + 1));
            FAtom.SetCurrValence(AT2, static_cast<std::uint8_t>(FAtom.GetCurrValence(AT2) + 1));
        }
    } else {
        // All limits are tested before the bond is appended, so a refusal leaves both atoms and
        // the bond array untouched.
        if (FAtom.GetNB(AT1) >= core::kMaxAtomNeighbours || FAtom.GetNB(AT2) >= core::kMaxAtomNeighbours ||
            FBond.NBonds() >= kEditedBondLimit)
            return kNothingToRepaint;
        appendBond(AT1, AT2);
        for (const auto& [a, partner] : {std::pair{AT1, AT2}, std::pair{AT2, AT1}}) {
            const int nb = FAtom.GetNB(a) + 1;
            FAtom.SetNB(a, nb);
            // GetAC and SetAC number neighbours from 1, whereas the AC array in the atom record,
            // as dropNeighbour uses it, starts at 0. The new partner therefore goes to place nb,
            // just after the old ones.
            FAtom.SetAC(a, nb, partner);
            FAtom.SetCurrValence(a, static_cast<std::uint8_t>(FAtom.GetCurrValence(a) + 1));
        }
    }
    const int x1 = XRoundForDC(FAtom.GetXCoor(AT1)), y1 = YRoundForDC(FAtom.GetYCoor(AT1));
    const int x2 = XRoundForDC(FAtom.GetXCoor(AT2)), y2 = YRoundForDC(FAtom.GetYCoor(AT2));
    const int b = FFontBoxSize;
    return {std::min(x1, x2) - 3 * b, std::min(y1, y2) - 2 * b, std::max(x1, x2) + 3 * b, std::max(y1, y2) + 2 * b};
}

// Removes the bond and takes it out of the neighbour lists and valences of its ends, without
// DefineConn. Later bonds move down by one number, which loops that call this must allow for. The
// rectangle spans the two end points with no margin; an index out of range gives
// kNothingToRepaint.
platform::Rect TEditedMolecule::DeleteBond(std::uint32_t Index) {
    if (Index == 0 || Index > FBond.NBonds()) return kNothingToRepaint;
    const TSingleBond bond = FBond.GetData(Index);
    const std::uint32_t n = FAtom.NAtoms();
    platform::Rect rect = kNothingToRepaint;
    for (int e = 0; e < 2; ++e) {
        const std::uint16_t a = bond.AT[e];
        if (!validAtom(a, n)) continue;
        const int x = XRoundForDC(FAtom.GetXCoor(a)), y = YRoundForDC(FAtom.GetYCoor(a));
        rect = unite(rect, {x, y, x, y});
        dropNeighbour(FAtom, a, bond.AT[1 - e]);
        const int valence = FAtom.GetCurrValence(a) - TBondArray::GetValence(bond.TB);
        // The valence is stored in an unsigned byte, so it is held at 0 first; a difference of -1
        // would otherwise be stored as 255.
        FAtom.SetCurrValence(a, static_cast<std::uint8_t>(std::max(0, valence)));
    }
    FBond.Delete(Index, 1);
    return rect;
}

// Deletes the atom's bonds, then the atom, then renumbers the bond ends. Atoms above Index move
// down by one, so numbers a caller has kept are out of date afterwards. The rectangle covers the
// atom and the far ends of its bonds.
platform::Rect TEditedMolecule::DeleteAtom(std::uint32_t Index) {
    if (!validAtom(Index, FAtom.NAtoms())) return kNothingToRepaint;
    const int x = XRoundForDC(FAtom.GetXCoor(Index)), y = YRoundForDC(FAtom.GetYCoor(Index));
    platform::Rect rect{x, y, x, y};
    // After a deletion the next bond has moved into place b, so b advances only when the bond
    // stays.
    for (std::uint32_t b = 1; b <= FBond.NBonds();) {
        if (FBond.GetAtomNumber(b, 1) == Index || FBond.GetAtomNumber(b, 2) == Index) rect = unite(rect, DeleteBond(b));
        else ++b;
    }
    FAtom.Delete(Index, 1);
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        TSingleBond bond = FBond.GetData(b);
        // Once atom 4 is gone, old atom 7 is atom 6, so a bond 3-7 must become 3-6. No end equals
        // Index here, as those bonds were deleted above. The neighbour lists still hold old
        // numbers, hence the DefineConn that follows.
        for (std::uint16_t& end : bond.AT)
            if (end > Index) --end;
        FBond.PutData(b, bond);
    }
    DefineConn();
    return rect;
}

// Splits at bond BS and lists in List the side that holds AN, while ToAtomConnected gets the
// bond's end on the opposite side. For a BS that names no bond, N becomes 0 and neither List nor
// ToAtomConnected is written.
void TEditedMolecule::MakeGroup(std::uint16_t& N, std::uint16_t& ToAtomConnected, std::uint16_t& ToBondConnected,
                                core::TListar& List, std::uint16_t BS, std::uint16_t AN) {
    ToBondConnected = BS;
    N = 0;
    if (BS == 0 || BS > FBond.NBonds()) return;
    const std::uint16_t a1 = FBond.GetAtomNumber(BS, 1), a2 = FBond.GetAtomNumber(BS, 2);
    std::vector<std::uint16_t> side = fragmentOf(a1, a2).atoms;
    ToAtomConnected = a2;
    // The side of a1 is tried first. If AN is not in it, the side of a2 is taken without a further
    // test, and the attachment atom changes to a1.
    if (std::find(side.begin(), side.end(), AN) == side.end()) {
        side = fragmentOf(a2, a1).atoms;
        ToAtomConnected = a1;
    }
    N = static_cast<std::uint16_t>(side.size());
    const std::uint32_t size = std::max<std::uint32_t>({FAtom.NAtoms(), N, 1});
    if (List.MaxIndex() < size) List.ReDim(size);
    // Places after the group are filled with 0, the mark at which DeleteGroup stops reading, so
    // entries from an earlier, longer group do not survive there.
    for (std::uint32_t k = 1; k <= size; ++k) List.PutData(k, k <= N ? side[k - 1] : 0);
}

// Reads ListA up to its first 0 or its end. The entries are copied and sorted from highest to
// lowest because DeleteAtom renumbers what lies above: deleting 3 before 5 would make the second
// call hit the former atom 6. For the same reason an atom must be listed once only.
void TEditedMolecule::DeleteGroup(const core::TListar& ListA) {
    std::vector<std::uint16_t> doomed;
    for (std::uint32_t k = 1; k <= ListA.MaxIndex() && ListA.GetData(k) != 0; ++k) doomed.push_back(ListA.GetData(k));
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    for (std::uint16_t a : doomed) DeleteAtom(a);
}

// Deletes many atoms in one pass instead of renumbering after each. atomList must be in ascending
// order, since it is searched by bisection. AEnumerator is used as scratch space, so its earlier
// contents are lost. Unlike DeleteAtom, it does not call DefineConn.
void TEditedMolecule::deleteAtomList(const core::TInt32List& atomList) {
    const std::uint32_t n = FAtom.NAtoms();
    std::span<const std::int32_t> listed = atomList.items();
    std::uint16_t next = 0;
    for (std::uint32_t a = 1; a <= n; ++a) {
        const bool doomed = std::binary_search(listed.begin(), listed.end(), static_cast<std::int32_t>(a));
        // Survivors get their future number, doomed atoms 0. With five atoms and 2 and 4 listed,
        // the marks are 1, 0, 2, 0, 3, so a bond 3-5 becomes 2-3 and a bond 1-2 is dropped.
        FAtom.SetEnumerator(a, doomed ? 0 : ++next);
    }
    // Bonds come before atoms, because their ends are still old numbers and the marks are looked
    // up by old number. Walking down from the last bond keeps a deletion from shifting bonds not
    // yet visited.
    for (std::uint32_t b = FBond.NBonds(); b >= 1; --b) {
        TSingleBond bond = FBond.GetData(b);
        const bool survives = validAtom(bond.AT[0], n) && validAtom(bond.AT[1], n) && FAtom.GetEnumerator(bond.AT[0]) != 0 &&
                              FAtom.GetEnumerator(bond.AT[1]) != 0;
        if (!survives) {
            FBond.Delete(b, 1);
            continue;
        }
        bond.AT[0] = FAtom.GetEnumerator(bond.AT[0]);
        bond.AT[1] = FAtom.GetEnumerator(bond.AT[1]);
        FBond.PutData(b, bond);
    }
    for (std::uint32_t a = n; a >= 1; --a)
        if (FAtom.GetEnumerator(a) == 0) FAtom.Delete(a, 1);
}

// Collects the whole fragment of ATT before the first deletion, as the numbers and connections
// change with each one, and then deletes from the highest number down so that those still waiting
// keep theirs.
void TEditedMolecule::DeleteFragment(std::uint16_t ATT) {
    if (!validAtom(ATT, FAtom.NAtoms())) return;
    std::vector<std::uint16_t> doomed = fragmentOf(ATT).atoms;
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    for (std::uint16_t a : doomed) DeleteAtom(a);
}

// Goes by the neighbour count NB, not by the bond array. After a deletion the next atom has taken
// number a, so a stays and is tested again. Returns how many atoms went.
int TEditedMolecule::DeleteUnconnected() {
    int deleted = 0;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms();) {
        if (FAtom.GetNB(a) == 0) {
            DeleteAtom(a);
            ++deleted;
        } else {
            ++a;
        }
    }
    return deleted;
}

// Builds a regular ring of cycleSize atoms on bond chb, which becomes one of its sides. The ring
// lies on the side BondUnitVector points to, the one with fewer neighbours. Nothing happens for
// fewer than three atoms or an invalid bond. DefineConn is not called here.
void TEditedMolecule::drawCycle(std::uint32_t chb, int cycleSize) {
    if (chb == 0 || chb > FBond.NBonds() || cycleSize < 3) return;
    const std::uint16_t a1 = FBond.GetAtomNumber(chb, 1), a2 = FBond.GetAtomNumber(chb, 2);
    if (!validAtom(a1, FAtom.NAtoms()) || !validAtom(a2, FAtom.NAtoms())) return;
    double xv = 0, yv = 0;
    BondUnitVector(chb, xv, yv);
    const double d = BondLength(chb);
    // Distance from the middle of a side to the centre of the ring. For a bond of length 20 this
    // is 10 in a square and about 17.3 in a hexagon.
    const double h = d / (2 * std::tan(std::numbers::pi / cycleSize));
    const double cx = (FAtom.GetXCoor(a1) + FAtom.GetXCoor(a2)) / 2 + h * xv;
    const double cy = (FAtom.GetYCoor(a1) + FAtom.GetYCoor(a2)) / 2 + h * yv;
    const double theta = 2 * std::numbers::pi / cycleSize;
    const core::Turning turning(theta);
    auto rotate = [&](double& x, double& y) {
        const core::PlaneVector r = turning({x - cx, y - cy});
        x = cx + r.x;
        y = cy + r.y;
    };
    std::uint16_t start = a1, end = a2;
    double x = FAtom.GetXCoor(a1), y = FAtom.GetYCoor(a1);
    rotate(x, y);
    // One step of the turn takes a1 either onto a2 or away from it. In the first case the walk
    // must begin at a2, or the first new atom would lie on an existing one. The tolerance of 0.01
    // absorbs rounding.
    if (std::hypot(x - FAtom.GetXCoor(a2), y - FAtom.GetYCoor(a2)) < 0.01) std::swap(start, end);
    x = FAtom.GetXCoor(start);
    y = FAtom.GetYCoor(start);
    const std::uint32_t first = FAtom.NAtoms() + 1;
    // Two corners exist already, so a hexagon gains four atoms. Each one is the previous position
    // turned by one more step.
    for (int k = 0; k < cycleSize - 2; ++k) {
        rotate(x, y);
        const TSingleAtom atom = freshAtom(x, y);
        FAtom.Append(&atom, 1);
    }
    const std::uint32_t last = FAtom.NAtoms();
    // Chains the new atoms, then ties the chain's two ends to the bond. For a triangle first
    // equals last, the loop does nothing, and both closing bonds meet at the one new atom.
    for (std::uint32_t a = first; a < last; ++a) appendBond(a, a + 1);
    appendBond(start, first);
    appendBond(end, last);
}

// Gives the unit vector at right angles to bond BN, towards the side where fewer neighbours of its
// two atoms lie. drawCycle uses it to place a ring in free space. An invalid bond gives (1, 0).
void TEditedMolecule::BondUnitVector(std::uint32_t BN, double& Xv, double& Yv) const {
    Xv = 1;
    Yv = 0;
    if (BN == 0 || BN > FBond.NBonds()) return;
    const std::uint16_t a1 = FBond.GetAtomNumber(BN, 1), a2 = FBond.GetAtomNumber(BN, 2);
    if (!validAtom(a1, FAtom.NAtoms()) || !validAtom(a2, FAtom.NAtoms())) return;
    double ux = FAtom.GetXCoor(a1) - FAtom.GetXCoor(a2), uy = FAtom.GetYCoor(a1) - FAtom.GetYCoor(a2);
    const double length = std::hypot(ux, uy);
    if (length > 0) {
        ux /= length;
        uy /= length;
    }
    int sum = 0;
    for (const auto& [centre, other] : {std::pair{a1, a2}, std::pair{a2, a1}}) {
        for (int k = 1; k <= FAtom.GetNB(centre); ++k) {
            const std::uint16_t s = FAtom.GetAC(centre, k);
            if (s == other || !validAtom(s, FAtom.NAtoms())) continue;
            const double e =
                (FAtom.GetXCoor(s) - FAtom.GetXCoor(centre)) * uy - (FAtom.GetYCoor(s) - FAtom.GetYCoor(centre)) * ux;
            // Only the side counts, not the distance; a neighbour in line with the bond adds 0.
            // For a1 at (10, 0), a2 at (0, 0) and a neighbour of a1 at (15, 8), e is -8, the sum
            // is -1, and the result is (0, -1), away from the neighbour. A tie keeps the first
            // direction.
            sum += (e > 0) - (e < 0);
        }
    }
    Xv = -uy;
    Yv = ux;
    if (sum < 0) {
        Xv = uy;
        Yv = -ux;
    }
}

// Searches the bonds from the first and accepts the ends in either order. BT and K are both 0 when
// no bond joins the atoms, and K = 0 is a clear sign of that since bonds are numbered from 1.
void TEditedMolecule::BondType(std::uint16_t AT1, std::uint16_t AT2, std::uint16_t& BT, std::uint16_t& K) const {
    BT = 0;
    K = 0;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::uint16_t e1 = FBond.GetAtomNumber(b, 1), e2 = FBond.GetAtomNumber(b, 2);
        if ((e1 == AT1 && e2 == AT2) || (e1 == AT2 && e2 == AT1)) {
            BT = FBond.GetBondType(b);
            K = static_cast<std::uint16_t>(b);
            return;
        }
    }
}

// Copies the listed atoms and joins them in one of three ways: with a valid CHB the piece is fused
// on that bond; otherwise ButtonStatus below 2 merges atoms that coincide, and from 2 on the first
// copied atom takes the place of CHA. Lack of room is reported by an exception before anything
// changes, and the result is otherwise true.
bool TEditedMolecule::AddFragment(const TEditedMolecule& EMolecule, std::uint16_t NaDEF, std::uint16_t CHA, std::uint16_t CHB,
                                  std::uint16_t CHB1, core::TListar& List, double XOldCenter, double YOldCenter,
                                  double XNewCenter, double YNewCenter, double Scale, double CFi, double SFi,
                                  std::uint8_t ButtonStatus) {
    std::vector<std::uint16_t> order = listedAtoms(List, NaDEF, EMolecule.nAtoms());
    const std::uint32_t n0 = FAtom.NAtoms();
    std::pmr::vector<std::uint32_t> newNumber;
    numberAppended(EMolecule, order, n0 + 1, newNumber);
    checkRoomForFragment(*this, EMolecule, NaDEF, newNumber);

    const bool bondMode = CHB != 0 && CHB <= FBond.NBonds();
    std::uint16_t b1 = 0, b2 = 0;
    if (bondMode) {
        b1 = FBond.GetAtomNumber(CHB, 1);
        b2 = FBond.GetAtomNumber(CHB, 2);
        if (CHB1 != 0 && CHB1 <= EMolecule.nBonds() && !order.empty()) {
            const std::uint16_t r = EMolecule.bonds().GetAtomNumber(CHB1, 1), q = EMolecule.bonds().GetAtomNumber(CHB1, 2);
            // Moves the ends r and q of CHB1 to the end of the order, which expects List to begin
            // with r and to contain q. With r = 3 and q = 7, the order 3, 5, 7, 9 becomes 5, 9, 3,
            // 7. The numbers must then be worked out again.
            order.erase(order.begin());
            order.push_back(r);
            order.erase(std::find(order.begin(), order.end(), q) == order.end() ? order.end()
                                                                                : std::find(order.begin(), order.end(), q));
            order.push_back(q);
            numberAppended(EMolecule, order, n0 + 1, newNumber);
        }
    }

    // Marks the border between old and copied bonds; repairValences may change only those above
    // it.
    const std::uint32_t oldBonds = FBond.NBonds();
    const FragmentMove move{XOldCenter, YOldCenter, XNewCenter, YNewCenter, Scale, CFi, SFi};
    appendMovedAtoms(FAtom, EMolecule, order, move);
    const std::uint32_t imageQ = FAtom.NAtoms(), imageR = imageQ - 1;
    // When fusing, bond CHB1 is not copied, because CHB already stands for it.
    if (!(bondMode && CHB1 == 0)) appendBondsBetween(FBond, EMolecule, newNumber, bondMode ? CHB1 : 0);

    if (bondMode && order.size() >= 2) {
        auto distance = [&](std::uint32_t a, std::uint32_t b) {
            return std::hypot(FAtom.GetXCoor(a) - FAtom.GetXCoor(b), FAtom.GetYCoor(a) - FAtom.GetYCoor(b));
        };
        // The image of q goes to the nearer end of CHB and the image of r to the other one, so the
        // fused piece is not twisted. At equal distances q goes to b1.
        std::uint32_t pairQ = b1, pairR = b2;
        if (distance(imageQ, b2) < distance(imageQ, b1)) {
            pairQ = b2;
            pairR = b1;
        }
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            TSingleBond bond = FBond.GetData(b);
            for (std::uint16_t& end : bond.AT) {
                if (end == imageQ) end = static_cast<std::uint16_t>(pairQ);
                else if (end == imageR) end = static_cast<std::uint16_t>(pairR);
            }
            FBond.PutData(b, bond);
        }
        // The two images are the last atoms, so no bond names a higher number and nothing needs
        // renumbering. This is what moving r and q to the end of the order is for.
        FAtom.Delete(imageR, 2);
    }

    if (bondMode || ButtonStatus < 2) {
        // New atoms that land on old ones become those atoms.
        for (std::uint32_t p = 1; p <= n0; ++p) {
            for (std::uint32_t q = n0 + 1; q <= FAtom.NAtoms();) {
                if (!landsOn(FAtom.GetXCoor(p) - FAtom.GetXCoor(q), FAtom.GetYCoor(p) - FAtom.GetYCoor(q))) {
                    ++q;
                    continue;
                }
                // The bonds of q are handed to p first; DeleteAtom would otherwise delete them
                // together with q. Afterwards the next new atom has number q, which is why q does
                // not advance.
                for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
                    TSingleBond bond = FBond.GetData(b);
                    for (std::uint16_t& end : bond.AT)
                        if (end == q) end = static_cast<std::uint16_t>(p);
                    FBond.PutData(b, bond);
                }
                DeleteAtom(q);
                std::set<std::pair<std::uint16_t, std::uint16_t>> seen;
                for (std::uint32_t b = 1; b <= FBond.NBonds();) {
                    const TSingleBond bond = FBond.GetData(b);
                    const auto key = std::minmax(bond.AT[0], bond.AT[1]);
                    // Merging can leave a bond with both ends on one atom, or two bonds between
                    // the same pair. The lower-numbered one of a pair is kept, so an old bond
                    // outlasts a copied one. minmax makes 3-8 and 8-3 the same key.
                    if (bond.AT[0] == bond.AT[1] || !seen.insert(key).second) FBond.Delete(b, 1);
                    else ++b;
                }
            }
        }
    }

    if (bondMode || ButtonStatus < 2) {
        DefineConn();
    } else if (validAtom(CHA, n0) && FAtom.NAtoms() > n0) {
        // The first copied atom, number n0 + 1, inherits the bonds of CHA. By the time
        // DeleteAtom(CHA) runs, no bond names CHA, so just the atom disappears and the copies move
        // down by one.
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            TSingleBond bond = FBond.GetData(b);
            for (std::uint16_t& end : bond.AT)
                if (end == CHA) end = static_cast<std::uint16_t>(n0 + 1);
            FBond.PutData(b, bond);
        }
        DefineConn();
        DeleteAtom(CHA);
    } else {
        DefineConn();
    }

    if (bondMode) repairValences(oldBonds);
    return true;
}

// The simpler case of AddFragment, for a piece that touches nothing. It returns false, with the
// molecule and newNumber unchanged, as soon as one moved atom would land on an existing one; lack
// of room throws, also before atoms are added. The entries of order must be valid atoms of
// EMolecule, since they are not filtered here.
bool TEditedMolecule::addFragmentApart(const TEditedMolecule& EMolecule, std::span<const std::uint16_t> order, double XOldCenter,
                                       double YOldCenter, double XNewCenter, double YNewCenter, double Scale, double CFi,
                                       double SFi, std::pmr::vector<std::uint32_t>& newNumber) {
    const FragmentMove move{XOldCenter, YOldCenter, XNewCenter, YNewCenter, Scale, CFi, SFi};
    const std::uint32_t n0 = FAtom.NAtoms(), m0 = FBond.NBonds();
    for (const std::uint16_t a : order) {
        const auto [x, y] = move(EMolecule.atoms().GetXCoor(a), EMolecule.atoms().GetYCoor(a));
        for (std::uint32_t p = 1; p <= n0; ++p) {
            // Most atoms lie apart along x: their y need not be read.
            const double dx = FAtom.GetXCoor(p) - x;
            if (std::abs(dx) <= kMergeDistance && landsOn(dx, FAtom.GetYCoor(p) - y)) return false;
        }
    }
    numberAppended(EMolecule, order, n0 + 1, newNumber);
    checkRoomForFragment(*this, EMolecule, static_cast<std::uint32_t>(order.size()), newNumber);
    appendMovedAtoms(FAtom, EMolecule, order, move);
    appendBondsBetween(FBond, EMolecule, newNumber, 0);
    // Because no atom was merged, the old atoms and bonds keep their connections, and it is enough
    // to pass on where the new ones begin.
    enterNewConnections(n0 + 1, m0 + 1);
    return true;
}

// Lowers atoms whose current valence exceeds that of their element by swapping double and single
// bonds along a path of bonds numbered above oldBonds. Bonds of other types are not touched.
void TEditedMolecule::repairValences(std::uint32_t oldBonds) {
    std::vector<bool> used(FBond.NBonds() + 1, false);
    auto overValent = [&]() -> std::uint32_t {
        for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a)
            if (FAtom.GetCurrValence(a) > TAtomArray::ValencyOfAtom(FAtom.GetPeriodicPosition(a))) return a;
        return 0;
    };
    auto newBondAt = [&](std::uint32_t atom, int type, std::uint32_t except) -> std::uint32_t {
        for (std::uint32_t b = oldBonds + 1; b <= FBond.NBonds(); ++b) {
            if (b == except || used[b] || FBond.GetBondType(b) != type) continue;
            if (FBond.GetAtomNumber(b, 1) == atom || FBond.GetAtomNumber(b, 2) == atom) return b;
        }
        return 0;
    };
    // Each round uses at least one bond for good, so the rounds end.
    for (std::uint32_t start = overValent(); start != 0; start = overValent()) {
        std::vector<std::uint32_t> path;
        std::uint32_t current = start, previous = 0;
        // The path leaves start by a double bond and then alternates. For double, single, double
        // the swap gives single, double, single: start and the last atom each lose one, while the
        // atoms between lose one and gain one. If the path ends with a single bond, its last atom
        // gains one instead.
        for (int type = kDoubleBond;; type = type == kDoubleBond ? kSingleBond : kDoubleBond) {
            const std::uint32_t b = newBondAt(current, type, previous);
            if (b == 0) break;
            used[b] = true;
            path.push_back(b);
            previous = b;
            current = FBond.getOppositeAtomNo(b, current);
        }
        if (!path.empty()) {
            for (std::uint32_t b : path) FBond.SetBondType(b, FBond.GetBondType(b) == kDoubleBond ? kSingleBond : kDoubleBond);
        } else {
            // Reached when start has no unused double bond among the new ones, so what is found
            // here was set by an earlier path. It is made single without a swap further on. If
            // there is none, the whole repair stops and the atom keeps its excess.
            std::uint32_t b = 0;
            for (std::uint32_t c = oldBonds + 1; c <= FBond.NBonds() && b == 0; ++c)
                if (FBond.GetBondType(c) == kDoubleBond &&
                    (FBond.GetAtomNumber(c, 1) == start || FBond.GetAtomNumber(c, 2) == start))
                    b = c;
            if (b == 0) break;
            used[b] = true;
            FBond.SetBondType(b, kSingleBond);
        }
        // Needed before the next round, as overValent reads the current valences, which the
        // changed bond types have put out of date.
        DefineConn();
    }
}

// Puts Molecule with its origin at the rounded position, scaled and with x and y rounded to whole
// device units; z is scaled but neither shifted nor rounded. False means a limit would be passed,
// and then nothing has been added.
bool TEditedMolecule::AddMolecule(double XPos, double YPos, double Scale, const TSimpleMolecule& Molecule) {
    if (FAtom.NAtoms() + Molecule.nAtoms() > kEditedAtomLimit || FBond.NBonds() + Molecule.nBonds() > kEditedBondLimit)
        return false;
    if (Molecule.nAtoms() == 0) return true;
    const double x0 = std::nearbyint(XPos), y0 = std::nearbyint(YPos);
    core::appendMolecule(*this, Molecule, [&](TSingleAtom& atom) {
        atom.RX = XRoundForDC(x0 + Scale * atom.RX);
        atom.RY = YRoundForDC(y0 + Scale * atom.RY);
        atom.RZ *= Scale;
    });
    DefineConn();
    return true;
}

// Same limits and results as AddMolecule, but the coordinates are taken over as they are, so
// Molecule must already be drawn in this molecule's scale and place.
bool TEditedMolecule::AddMoleculeNoScale(const TSimpleMolecule& Molecule) {
    if (FAtom.NAtoms() + Molecule.nAtoms() > kEditedAtomLimit || FBond.NBonds() + Molecule.nBonds() > kEditedBondLimit)
        return false;
    if (Molecule.nAtoms() == 0) return true;
    core::appendMolecule(*this, Molecule);
    DefineConn();
    return true;
}

// Sets molecule to the right of the present drawing, at the same bond length. The result tells the
// cases apart and is no sign of failure: true when molecule is empty or was copied into an empty
// drawing, false when it was appended beside existing atoms.
bool TEditedMolecule::addMoleculeAutoScale(const TSimpleMolecule& molecule) {
    if (molecule.nAtoms() == 0) return true;
    if (FAtom.NAtoms() == 0) {
        MoleculeCopy(&molecule);
        return true;
    }
    auto scaleOf = [](const TSimpleMolecule& m) {
        // Falls back from the average bond length to the average atom distance and then to 1, so
        // the result is positive and the division by D below is sound. The negated comparison also
        // catches a NaN.
        double length = m.nBonds() > 0 ? m.AverageBondLength() : 0;
        if (!(length > 0)) length = m.AverageAtomDistance();
        if (!(length > 0)) length = 1;
        return length;
    };
    auto extent = [](const TSimpleMolecule& m, double& minX, double& maxX, double& minY, double& maxY) {
        minX = minY = std::numeric_limits<double>::max();
        maxX = maxY = std::numeric_limits<double>::lowest();
        for (std::uint32_t a = 1; a <= m.nAtoms(); ++a) {
            minX = std::min(minX, m.atoms().GetXCoor(a));
            maxX = std::max(maxX, m.atoms().GetXCoor(a));
            minY = std::min(minY, m.atoms().GetYCoor(a));
            maxY = std::max(maxY, m.atoms().GetYCoor(a));
        }
    };
    const double B = scaleOf(*this), D = scaleOf(molecule);
    double minX, maxX, minY, maxY, mMinX, mMaxX, mMinY, mMaxY;
    extent(*this, minX, maxX, minY, maxY);
    extent(molecule, mMinX, mMaxX, mMinY, mMaxY);
    core::appendMolecule(*this, molecule, [&](TSingleAtom& atom) {
        // With B = 20 and D = 1.5, the new left edge lies 40 beyond the old right edge, and a
        // source 3 wide becomes 40 wide. The extents were taken before appending, so the growing
        // molecule does not shift the target. In y the two middles are aligned.
        atom.RX = maxX + 2 * B + (atom.RX - mMinX) * B / D;
        atom.RY = (maxY + minY) / 2 + (atom.RY - (mMaxY + mMinY) / 2) * B / D;
    });
    return false;
}

// Sets a bracket at two atoms. If one already stands there, its types and group number are
// replaced and the stored order of its atoms is kept, so repeated calls add no duplicates. Invalid
// atoms leave everything as it is.
void TEditedMolecule::AddBrackets(int AN1, int AN2, int BracketType, int UnitType, int GroupNo) {
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(AN1, n) || !validAtom(AN2, n)) return;
    // A bracket stands at the same two atoms when its two brackets name them, in either order.
    for (std::uint32_t k = 1; k <= FBrackets.MaxIndex(); ++k) {
        core::TSingleBracket bracket = FBrackets.GetData(k);
        const bool same =
            (bracket.BOND1[0] == AN1 && bracket.BOND2[0] == AN2) || (bracket.BOND1[0] == AN2 && bracket.BOND2[0] == AN1);
        // A bracket with a second number in BOND1 or BOND2 is not matched, even if the first
        // numbers agree; the search goes on.
        if (!same || bracket.BOND1[1] != 0 || bracket.BOND2[1] != 0) continue;
        bracket.BTYPE = static_cast<std::uint8_t>(BracketType);
        bracket.UTYPE = static_cast<std::uint8_t>(UnitType);
        bracket.GroupNo = static_cast<std::uint16_t>(GroupNo);
        FBrackets.PutData(k, bracket);
        return;
    }
    core::TSingleBracket bracket{};
    core::TBracketArray::BracketZero(bracket);
    bracket.BTYPE = static_cast<std::uint8_t>(BracketType);
    bracket.UTYPE = static_cast<std::uint8_t>(UnitType);
    bracket.GroupNo = static_cast<std::uint16_t>(GroupNo);
    bracket.BOND1[0] = static_cast<std::uint16_t>(AN1);
    bracket.BOND1[1] = 0;
    bracket.BOND2[0] = static_cast<std::uint16_t>(AN2);
    bracket.BOND2[1] = 0;
    FBrackets.Append(&bracket, 1);
    DefineConn();
}

void TEditedMolecule::DeleteBrackets(int BN) {
    // BN is tested against 1 while still signed; a negative value cast first would become a large
    // unsigned number. A BN out of range deletes nothing, though DefineConn still runs.
    if (BN >= 1 && static_cast<std::uint32_t>(BN) <= FBrackets.MaxIndex()) FBrackets.Delete(static_cast<std::uint32_t>(BN), 1);
    DefineConn();
}

}  // namespace geometry
