// Template placement, molecule combination, the embeddings of a query in a structure and the
// structure turned to follow the query's drawing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/chem_codes.h"
#include "core/fragment_walker.h"
#include "geometry/edited_molecule.h"
#include "geometry/layout_helpers.h"
#include "platform/errors.h"
#include "platform/scope_exit.h"

namespace geometry {

using core::TListar;
using core::TSimpleMolecule;

namespace {

// Defaults to the unit vector pointing right, so an empty Direction{} already serves as the
// fallback of mergeDirection.
struct Direction {
    double x = 1.0, y = 0.0;
};

double distance(const TSimpleMolecule& mol, std::uint32_t a, std::uint32_t b) {
    return std::hypot(mol.atoms().GetXCoor(a) - mol.atoms().GetXCoor(b), mol.atoms().GetYCoor(a) - mol.atoms().GetYCoor(b));
}

// The shortest bond at atom, 0 without neighbours.
double shortestBondAt(const TSimpleMolecule& mol, std::uint32_t atom) {
    double shortest = 0.0;
    for (int k = 1; k <= mol.atoms().GetNB(atom); ++k) {
        const double d = distance(mol, atom, mol.atoms().GetAC(atom, k));
        // The first neighbour seeds the minimum; comparing with the initial 0 alone would leave
        // the answer at 0.
        if (k == 1 || d < shortest) shortest = d;
    }
    return shortest;
}

Direction freeDirection(const TSimpleMolecule& mol, std::uint32_t atom) {
    Direction d;
    mol.UnitVector(atom, d.x, d.y);
    return d;
}

// Where a merged atom's bonds point on: from its only neighbour through it, its free direction
// between several, or to the right for a lone atom.
Direction mergeDirection(const TSimpleMolecule& mol, std::uint32_t atom) {
    const int count = mol.atoms().GetNB(atom);
    if (count == 0) return {};
    if (count > 1) return freeDirection(mol, atom);
    const std::uint32_t only = mol.atoms().GetAC(atom, 1);
    const double dx = mol.atoms().GetXCoor(atom) - mol.atoms().GetXCoor(only);
    const double dy = mol.atoms().GetYCoor(atom) - mol.atoms().GetYCoor(only);
    const double length = std::hypot(dx, dy);
    // With the two atoms drawn on the same spot there is no direction to continue, and dividing by
    // a length near zero would blow up. The answer falls back to pointing right.
    if (length <= 0.0001) return {};
    return {dx / length, dy / length};
}

Direction snapped(Direction d) {
    SnapDirection(d.x, d.y);
    return d;
}

// The turn that carries the reversed template direction m onto d, as AddFragment takes it.
void turnBetween(Direction d, Direction m, double& CFi, double& SFi) {
    CFi = d.x * m.x + d.y * m.y;
    SFi = m.x * d.y - d.x * m.y;
}

// The equivalence class of every structure atom (0 for a hydrogen): the classes are numbered over
// the atoms left when the plain hydrogens go, deuterium and tritium staying.
std::vector<std::int32_t> classesByAtom(const TSimpleMolecule& S) {
    core::TLongListar classes;
    TEditedMolecule work;
    TEditedMolecule::CalculateChemicalEquivalenceClasses(S, classes, work);
    std::vector<std::int32_t> byAtom(S.nAtoms() + 1, 0);
    std::uint32_t kept = 0;
    for (std::uint32_t a = 1; a <= S.nAtoms(); ++a) {
        // The value 1 for the isotope difference exempts a hydrogen from being skipped, so such an
        // atom consumes a class number like a heavy atom.
        const bool hydrogen = S.atoms().GetPeriodicPosition(a) == core::chem::kHydrogen && S.atoms().GetIzotopDifference(a) != 1;
        if (hydrogen) continue;
        // kept follows the numbering without plain hydrogens, while a runs over the full one. For
        // the atoms C, H, O the oxygen is a = 3 but kept = 2, so byAtom[3] takes the second class
        // and byAtom[2] stays 0.
        ++kept;
        if (kept <= classes.MaxIndex()) byAtom[a] = classes.GetData(kept);
    }
    return byAtom;
}

// Mirrors the part beyond a chain bond (as FlipAboutBond does) and swaps the wedges of the centres
// in that part, so that their configurations stay.
void flipKeepingWedges(TSimpleMolecule& mol, std::uint32_t bond) {
    // The bond must not be in a ring: the walk from second with first excluded has to stay on one
    // side, or the marks would cover atoms on both sides of the bond.
    const std::uint16_t first = mol.bonds().GetAtomNumber(bond, 1), second = mol.bonds().GetAtomNumber(bond, 2);
    std::vector<bool> mirrored(mol.nAtoms() + 1, false);
    for (const std::uint16_t a : mol.fragmentOf(second, first).atoms) mirrored[a] = true;
    FlipAboutBond(mol, bond);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        // A wedge belongs to the first atom of its bond, so that atom decides whether the wedge is
        // swapped. A bond leading into the mirrored part from a centre outside it keeps its wedge.
        const std::uint16_t centre = mol.bonds().GetAtomNumber(b, 1);
        if (centre == 0 || centre > mol.nAtoms() || !mirrored[centre]) continue;
        const int type = mol.bonds().GetBondType(b);
        if (type == core::chem::kWedgeUp) mol.bonds().SetBondType(b, core::chem::kWedgeDown);
        else if (type == core::chem::kWedgeDown) mol.bonds().SetBondType(b, core::chem::kWedgeUp);
    }
}

// A chain double bond whose drawing gives it E or Z: mirroring one side of it would invert it.
bool definesDoubleBond(const TSimpleMolecule& mol, std::uint32_t bond) {
    if (mol.bonds().GetBondType(bond) != core::chem::kDoubleBond) return false;
    std::uint16_t ez = 0;
    mol.AnalizeZE(static_cast<std::uint16_t>(bond), ez);
    return ez != 0;
}

// How addAsTemplate carries a template joined at its atom smAN onto atom thisAN of host: AddFragment's
// move, turn and scale.
struct AtomPlacement {
    // Reads both molecules as they are before anything is added, so it has to be built before
    // AddFragment changes the host. The template is scaled so that its shortest bond at smAN
    // becomes as long as the host's bonds: 1.5 in the template against 0.75 in the host gives a
    // scale of 0.5.
    AtomPlacement(const TSimpleMolecule& host, const TSimpleMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN,
                  bool isAddition) {
        const double templateLength =
            fragmentMol.atoms().GetNB(smAN) > 0 ? shortestBondAt(fragmentMol, smAN) : core::DefaultBondLength;
        const double hostLength = host.atoms().GetNB(thisAN) > 0 ? shortestBondAt(host, thisAN)
                                  : host.nBonds() > 0            ? host.AverageBondLength()
                                                                 : core::DefaultBondLength;
        // A template whose joining bond has no length leaves scale at 1.0 instead of dividing by
        // zero.
        if (templateLength > 0) scale = hostLength / templateLength;
        oldX = fragmentMol.atoms().GetXCoor(smAN);
        oldY = fragmentMol.atoms().GetYCoor(smAN);
        // An added template goes where the host atom has room. A merged one continues the host's
        // bond, because its joining atom takes the place of thisAN.
        const Direction d = snapped(isAddition ? freeDirection(host, thisAN) : mergeDirection(host, thisAN));
        newX = host.atoms().GetXCoor(thisAN);
        newY = host.atoms().GetYCoor(thisAN);
        // templateLength * scale equals the host's bond length, so the joining atom lands one host
        // bond away from thisAN. With lengths 1.5 and 0.75 that is 1.5 * 0.5 = 0.75. When merging
        // there is no shift and it lands exactly on thisAN.
        if (isAddition) {
            newX += templateLength * scale * d.x;
            newY += templateLength * scale * d.y;
        }
        // Turning -u onto d makes the free side of smAN face back to the host and the rest of the
        // template point away from it. With u and d both (1, 0) the result is CFi = -1, SFi = 0, a
        // half turn.
        const Direction u = freeDirection(fragmentMol, smAN);
        turnBetween(d, {-u.x, -u.y}, CFi, SFi);
    }
    double oldX = 0, oldY = 0, newX = 0, newY = 0, scale = 1.0, CFi = 1, SFi = 0;
};

}  // namespace

// Rounds a unit vector to the nearest multiple of 30 degrees. The angle comes from the half-angle
// formula tan(a/2) = y / (1 + x), which holds for length 1. For (0.8, 0.6) the tangent is 0.333,
// the angle 36.9 degrees and k = 1, giving (0.866, 0.5).
void SnapDirection(double& x, double& y) {
    // Close to 180 degrees the denominator x + 1 vanishes. A huge tangent with the sign of y
    // stands in for the quotient and yields 180 or -180 degrees, both of which snap to the left.
    const double tangent = x <= -0.999 ? (y > 0 ? 1e9 : -1e9) : y / (x + 1.0);
    const double degrees = 2.0 * std::atan(tangent) * 180.0 / std::numbers::pi;
    const double k = std::nearbyint(degrees / 30.0);
    x = std::cos(k * std::numbers::pi / 6.0);
    y = std::sin(k * std::numbers::pi / 6.0);
}

void TEditedMolecule::addAsTemplate(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN,
                                    std::int32_t thisBN, std::int32_t smBN, bool isAddition) {
    if (fragmentMol.nAtoms() == 0) return;
    // A positive thisAN selects joining by atom even when a bond number is given too; bonds are
    // fused when thisAN is zero or negative and thisBN is at least 1. Numbers out of range for the
    // chosen mode end the call with the host unchanged.
    const bool bondMode = thisAN <= 0 && thisBN >= 1;
    if (bondMode &&
        (smBN < 1 || static_cast<std::uint32_t>(smBN) > fragmentMol.nBonds() || static_cast<std::uint32_t>(thisBN) > nBonds()))
        return;
    if (!bondMode && (thisAN < 1 || static_cast<std::uint32_t>(thisAN) > nAtoms() || smAN < 1 ||
                      static_cast<std::uint32_t>(smAN) > fragmentMol.nAtoms()))
        return;
    if (!bondMode) {
        // The template's atoms go in the order of a walk from smAN.
        const TSimpleMolecule::Fragment walked = fragmentMol.fragmentOf(smAN);
        TListar list;
        walked.writeTo(list);
        const auto count = static_cast<std::uint16_t>(walked.atoms.size());
        const AtomPlacement p(*this, fragmentMol, thisAN, smAN, isAddition);
        const std::uint32_t before = nAtoms();
        // The last argument separates the two ways of joining by atom: 1 appends the template
        // beside thisAN, 2 lets smAN coincide with it. The list holds what the walk from smAN
        // reached, so other disconnected parts of the template are left out.
        AddFragment(fragmentMol, count, static_cast<std::uint16_t>(thisAN), 0, 0, list, p.oldX, p.oldY, p.newX, p.newY, p.scale,
                    p.CFi, p.SFi, isAddition ? 1 : 2);
        // The walk starts at smAN, so its copy is the first atom appended: with 6 atoms before,
        // atom 7 is bonded to thisAN. A merge needs no such bond, since smAN and thisAN become
        // one.
        if (isAddition && nAtoms() > before) AddBond(static_cast<std::uint16_t>(before + 1), static_cast<std::uint16_t>(thisAN));
        return;
    }
    const TSimpleMolecule::Fragment walked = fragmentMol.fragmentOf(fragmentMol.bonds().GetAtomNumber(smBN, 1));
    TListar list;
    walked.writeTo(list);
    const auto count = static_cast<std::uint16_t>(walked.atoms.size());
    const double templateLength = fragmentMol.BondLength(smBN), hostLength = BondLength(thisBN);
    // Makes the template's bond as long as the host's, so that after the turn the ends of the two
    // bonds can coincide. A template bond of zero length keeps the scale at 1.
    const double scale = templateLength > 0 ? hostLength / templateLength : 1.0;
    const auto t1 = fragmentMol.bonds().GetAtomNumber(smBN, 1), t2 = fragmentMol.bonds().GetAtomNumber(smBN, 2);
    // The midpoints of the two bonds are laid on each other, which together with equal lengths and
    // parallel directions brings both pairs of end atoms together.
    const double oldX = (fragmentMol.atoms().GetXCoor(t1) + fragmentMol.atoms().GetXCoor(t2)) / 2;
    const double oldY = (fragmentMol.atoms().GetYCoor(t1) + fragmentMol.atoms().GetYCoor(t2)) / 2;
    const auto h1 = FBond.GetAtomNumber(thisBN, 1), h2 = FBond.GetAtomNumber(thisBN, 2);
    const double newX = (FAtom.GetXCoor(h1) + FAtom.GetXCoor(h2)) / 2;
    const double newY = (FAtom.GetYCoor(h1) + FAtom.GetYCoor(h2)) / 2;
    Direction d, m;
    BondUnitVector(thisBN, d.x, d.y);
    fragmentMol.BondUnitVector(smBN, m.x, m.y);
    double CFi = 1, SFi = 0;
    // The template bond's vector is reversed before it is turned onto the host bond's, as the free
    // direction is in AtomPlacement.
    turnBetween(d, {-m.x, -m.y}, CFi, SFi);
    AddFragment(fragmentMol, count, 0, static_cast<std::uint16_t>(thisBN), static_cast<std::uint16_t>(smBN), list, oldX, oldY,
                newX, newY, scale, CFi, SFi, 1);
}

bool TEditedMolecule::addAsTemplateApart(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN) {
    TemplateApartWork work;
    return addAsTemplateApart(fragmentMol, thisAN, smAN, work);
}

// Does the addition branch of addAsTemplate through addFragmentApart. False means the template was
// not placed: either the arguments were out of range or addFragmentApart declined, and in both
// cases no joining bond is made. Passing the same work object to repeated calls lets its buffers
// be reused.
bool TEditedMolecule::addAsTemplateApart(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN,
                                         TemplateApartWork& work) {
    // Emptied before the checks, so that a refused call does not leave the walk of an earlier one
    // behind.
    work.walk.clear();
    if (fragmentMol.nAtoms() == 0 || thisAN < 1 || static_cast<std::uint32_t>(thisAN) > nAtoms() || smAN < 1 ||
        static_cast<std::uint32_t>(smAN) > fragmentMol.nAtoms())
        return false;
    const AtomPlacement p(*this, fragmentMol, thisAN, smAN, true);
    // Where nothing lands on an atom nothing merges: AddFragment's lists for merging and for bond
    // modes would cost more than the appending for a substituent of a few atoms.
    const std::uint32_t before = nAtoms();
    core::FragmentWalker walker(fragmentMol.atoms());
    bool excludedReached = false;  // nothing is excluded
    const std::span<const std::uint16_t> order = walker.walk(static_cast<std::uint32_t>(smAN), 0, excludedReached);
    // The span owns nothing, so the order is copied into work, where it outlives the local walker
    // and stays available to the caller.
    work.walk.assign(order.begin(), order.end());
    if (!addFragmentApart(fragmentMol, work.walk, p.oldX, p.oldY, p.newX, p.newY, p.scale, p.CFi, p.SFi, work.newNumber))
        return false;
    // As in addAsTemplate, smAN heads the walk and its copy is therefore atom before + 1.
    if (nAtoms() > before) AddBond(static_cast<std::uint16_t>(before + 1), static_cast<std::uint16_t>(thisAN));
    return true;
}

// Takes every atom of MolAdd, connected to ANAdd or not. With IsFreeze the atom ANAdd is merged
// into ANHere; otherwise MolAdd is set beside ANHere and a bond joins the two atoms. False leaves
// this molecule without a joining bond.
bool TEditedMolecule::CombineMolecules(std::int32_t ANHere, const TEditedMolecule& MolAdd, std::int32_t ANAdd, bool IsFreeze) {
    if (nAtoms() == 0 || MolAdd.nAtoms() == 0) return false;
    if (ANHere < 1 || static_cast<std::uint32_t>(ANHere) > nAtoms() || ANAdd < 1 ||
        static_cast<std::uint32_t>(ANAdd) > MolAdd.nAtoms())
        return false;
    // A molecule without bonds has no length of its own: it takes the standard one, not the 1.0 that
    // AverageBondLength answers, which would put the added atom inside the merging distance.
    auto typicalLength = [](const TSimpleMolecule& mol, std::int32_t atom) {
        if (mol.nBonds() == 0) return static_cast<double>(core::DefaultBondLength);
        const double length =
            mol.atoms().GetNB(atom) > 0 ? distance(mol, atom, mol.atoms().GetAC(atom, 1)) : mol.AverageBondLength();
        // Capping by usualBondLength keeps one overlong drawn bond from setting the scale of the
        // whole combination.
        return std::min(length, mol.usualBondLength(atom));
    };
    const double p = typicalLength(MolAdd, ANAdd);
    const double q = typicalLength(*this, ANHere);
    const double scale = p > 0 ? q / p : 1.0;
    const double oldX = MolAdd.atoms().GetXCoor(ANAdd), oldY = MolAdd.atoms().GetYCoor(ANAdd);
    const Direction d = snapped(IsFreeze ? mergeDirection(*this, ANHere) : freeDirection(*this, ANHere));
    double newX = FAtom.GetXCoor(ANHere), newY = FAtom.GetYCoor(ANHere);
    if (!IsFreeze) {
        // p * scale comes back to q, so the new bond has the length typical here. With p = 1.5 and
        // q = 1.0 the added atom lies 1.0 from ANHere.
        newX += p * scale * d.x;
        newY += p * scale * d.y;
    }
    const Direction u = freeDirection(MolAdd, ANAdd);
    double CFi = 1, SFi = 0;
    turnBetween(d, {-u.x, -u.y}, CFi, SFi);
    const std::uint32_t addCount = MolAdd.nAtoms();
    TListar list(addCount);
    std::uint32_t k = 0;
    // For a merge ANAdd must lead the list, and the loop below then skips it so that it is not
    // listed twice. With ANAdd = 3 of 4 atoms the list is 3, 1, 2, 4; without merging it is 1, 2,
    // 3, 4.
    if (IsFreeze) list.PutData(++k, static_cast<std::uint16_t>(ANAdd));
    for (std::uint32_t a = 1; a <= addCount; ++a)
        if (!IsFreeze || a != static_cast<std::uint32_t>(ANAdd)) list.PutData(++k, static_cast<std::uint16_t>(a));
    const std::uint32_t before = nAtoms();
    const bool added = AddFragment(MolAdd, static_cast<std::uint16_t>(addCount), static_cast<std::uint16_t>(ANHere), 0, 0, list,
                                   oldX, oldY, newX, newY, scale, CFi, SFi, IsFreeze ? 2 : 1);
    // Here the list kept MolAdd's own order, so the copy of ANAdd is found at before + ANAdd: with
    // 6 atoms before and ANAdd = 3 it is atom 9. Changing the order of the list would break this
    // sum.
    if (added && !IsFreeze && nAtoms() >= before + static_cast<std::uint32_t>(ANAdd))
        AddBond(static_cast<std::uint16_t>(before + static_cast<std::uint32_t>(ANAdd)), static_cast<std::uint16_t>(ANHere));
    return added;
}

// Returns the zero-based index of the first stored list that the probe begins with, or -1. A
// stored {1, 2} is thus found for {1, 2, 5}. In enumerateInsertions all lists have one entry for
// each query atom, so there a hit means equality.
std::int32_t IndexOfEqualIntList(const std::vector<core::TInt32List>& lists, const core::TInt32List& list) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto stored = lists[i].items();
        const auto probe = list.items();
        if (stored.size() <= probe.size() && std::equal(stored.begin(), stored.end(), probe.begin()))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Gives the sample deviation, dividing by n - 1: {0, 0.5, 1} has mean 0.5 and deviation sqrt(0.5 /
// 2) = 0.5. No values give 0 for both, and a single value gives deviation 0.
void MeanAndDeviation(const std::vector<double>& values, double& mean, double& deviation) {
    mean = 0.0;
    deviation = 0.0;
    if (values.empty()) return;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    if (values.size() < 2) return;
    double sum = 0.0;
    for (double v : values) sum += (v - mean) * (v - mean);
    deviation = std::sqrt(sum / static_cast<double>(values.size() - 1));
}

// Compares the two drawings independently of their position: for each matched atom it takes the
// vector from the centroid of the matched atoms, in the query and in the molecule, and records the
// cosine between the two. map is indexed by query atom from 1, slot 0 being unused.
void TEditedMolecule::MatchOrientationCosines(const TSimpleMolecule& molecule, const std::vector<std::int32_t>& map,
                                              double& meanSine, std::vector<double>& cosines) const {
    cosines.clear();
    meanSine = 0.0;
    const std::uint32_t count = std::min<std::uint32_t>(nAtoms(), static_cast<std::uint32_t>(map.size()) - 1);
    auto mapped = [&](std::uint32_t k) {
        const std::int32_t s = map[k];
        // Entries outside the molecule's atoms count as unmatched and take part in neither the
        // centroids nor the angles.
        return s >= 1 && static_cast<std::uint32_t>(s) <= molecule.nAtoms() ? s : 0;
    };
    double qx = 0, qy = 0, sx = 0, sy = 0;
    std::uint32_t used = 0;
    for (std::uint32_t k = 1; k <= count; ++k) {
        if (mapped(k) == 0) continue;
        qx += FAtom.GetXCoor(k), qy += FAtom.GetYCoor(k);
        sx += molecule.atoms().GetXCoor(mapped(k)), sy += molecule.atoms().GetYCoor(mapped(k));
        ++used;
    }
    if (used == 0) return;
    qx /= used, qy /= used, sx /= used, sy /= used;
    double sineSum = 0.0;
    for (std::uint32_t k = 1; k <= count; ++k) {
        if (mapped(k) == 0) continue;
        const double vx = FAtom.GetXCoor(k) - qx, vy = FAtom.GetYCoor(k) - qy;
        const double wx = molecule.atoms().GetXCoor(mapped(k)) - sx, wy = molecule.atoms().GetYCoor(mapped(k)) - sy;
        const double lv = std::hypot(vx, vy), lw = std::hypot(wx, wy);
        // An atom sitting on the centroid has no direction. Skipping it avoids a division by zero
        // and means cosines can be shorter than the number of matched atoms.
        if (lv <= 0.001 || lw <= 0.001) continue;
        cosines.push_back((vx * wx + vy * wy) / (lv * lw));
        // The sign tells the sense of the turn from query to molecule: a query vector (1, 0)
        // against (0, 1) adds cosine 0 and sine 1.
        sineSum += (vx * wy - wx * vy) / (lv * lw);
    }
    if (!cosines.empty()) meanSine = sineSum / static_cast<double>(cosines.size());
}

void TEditedMolecule::FindAllInsertions(const TSimpleMolecule* Molecule1, std::vector<std::unique_ptr<core::TLongListar>>& All,
                                        const TNoticeAssignEvent& NoteEvent, bool removeEquivalent) {
    All.clear();
    if (Molecule1 == nullptr || Molecule1->nAtoms() == 0) return;
    // Without preparation a query of one atom can still be answered by comparing atom fields
    // directly; a larger one finds nothing. In this branch equivalent atoms are all reported and
    // NoteEvent is not called.
    if (!FIsQueryPrepare) {
        if (nAtoms() != 1) return;
        TSimpleMolecule S;
        // Working on a copy lets DefineConn rebuild the connections while the caller's molecule
        // stays const.
        S.MoleculeCopy(Molecule1);
        S.DefineConn();
        const core::TSingleAtom query = FAtom.GetData(1);
        for (std::uint32_t s = 1; s <= S.nAtoms(); ++s) {
            const core::TSingleAtom atom = S.atoms().GetData(s);
            if (atom.NA != query.NA || atom.NC != query.NC || atom.RL != query.RL || atom.NV != query.NV) continue;
            // The query's hydrogen count is a minimum: a structure atom with more hydrogens still
            // matches.
            if (QueryQHydr.MaxIndex() >= 1 && S.GetNH(static_cast<std::int32_t>(s)) < QueryQHydr.GetData(1)) continue;
            auto embedding = std::make_unique<core::TLongListar>(1);
            embedding->PutData(1, static_cast<std::int32_t>(s));
            All.push_back(std::move(embedding));
        }
        return;
    }
    if (nBonds() == 0) return;
    // A failure does not reach the caller but is kept as the last error. Embeddings pushed into
    // All before it happened remain there.
    platform::absorbAnyFailure([&] { enumerateInsertions(*Molecule1, All, NoteEvent, removeEquivalent); },
                               [&](const std::exception& error) { SetLastError(error.what()); });
}

void TEditedMolecule::enumerateInsertions(const TSimpleMolecule& Molecule1, std::vector<std::unique_ptr<core::TLongListar>>& All,
                                          const TNoticeAssignEvent& NoteEvent, bool removeEquivalent) {
    TSimpleMolecule S;
    S.MoleculeCopy(&Molecule1);
    normalizeForSearch(S);
    // Computed after normalizeForSearch, so that classOf is indexed by the same atoms of S that
    // the search will report.
    const std::vector<std::int32_t> classOf = removeEquivalent ? classesByAtom(S) : std::vector<std::int32_t>{};
    if (!formulaFilterPasses(S)) return;
    const bool wedgesLeft = StereoBondChange(S, FIOPT12);
    // Stereo ignored means no R/S check either: the wedges it would read are gone.
    const bool ignoredStereo = FIgnoreStereo;
    if (FIOPT12 == core::ss_Ignore) FIgnoreStereo = true;
    // FIgnoreStereo is a member that outlives this search, so its value has to be put back on
    // every way out, exceptions included.
    const platform::ScopeExit restoreStereo([&] { FIgnoreStereo = ignoredStereo; });
    cancelled_ = false;
    readStructure(S);

    const auto queryAtoms = static_cast<std::int32_t>(QueryEnum.MaxIndex());
    std::vector<core::TInt32List> keptClasses;
    const auto accept = [&] {
        auto embedding = std::make_unique<core::TLongListar>(static_cast<std::uint32_t>(queryAtoms));
        for (std::int32_t i = 1; i <= queryAtoms; ++i) embedding->PutData(static_cast<std::uint32_t>(i), QSMatch(i));
        if (removeEquivalent) {
            std::vector<std::int32_t> classes;
            for (std::int32_t i = 1; i <= queryAtoms; ++i) {
                const std::int32_t s = embedding->GetData(static_cast<std::uint32_t>(i));
                classes.push_back(s > 0 && static_cast<std::size_t>(s) < classOf.size() ? classOf[static_cast<std::size_t>(s)]
                                                                                        : 0);
            }
            // Sorting drops the order of the query atoms, so two embeddings count as equivalent
            // when they cover the same classes. Matches with classes {3, 1} and {1, 3} both become
            // {1, 3}, and the second is not stored.
            std::sort(classes.begin(), classes.end());
            core::TInt32List sorted;
            for (std::int32_t c : classes) sorted.Add(c);
            if (IndexOfEqualIntList(keptClasses, sorted) >= 0) return false;
            keptClasses.push_back(std::move(sorted));
        }
        All.push_back(std::move(embedding));
        return false;  // and on to the next match
    };
    SearchHooks hooks;
    // The limit is applied through this hook; accept itself stores whatever it is given.
    hooks.takeStart = [&] { return All.size() < kInsertionLimit; };
    if (NoteEvent)
        hooks.afterBond = [&](int bond, bool assigned) {
            NoteEvent(bond, assigned, QueryBQCounter, QueryAQTested, BSTested, QueryBQTested, ASTested, *this, S);
        };
    searchOnce(S, accept, &hooks);
    if (cancelled_ || !wedgesLeft || FIOPT12 != core::ss_Replace || !QueryStereoQ || FIgnoreStereo) return;
    // Either configuration counts: the embeddings of the query's mirror image join those found.
    auto mirror = [this] {
        // Swapping 1 and 2 is its own inverse, {1, 0, 2} becoming {2, 0, 1} and then {1, 0, 2}
        // again, so the scope exit can restore the query by running the same function once more.
        for (std::int32_t& d : FQueryChirality) d = d == 1 ? 2 : d == 2 ? 1 : d;
    };
    mirror();
    const platform::ScopeExit mirrorBack(mirror);
    // Uses the same accept, so keptClasses still filters out embeddings equivalent to those of the
    // first search.
    searchOnce(S, accept, &hooks);
}

// Rearranges sm in place so that its matched part is drawn like the query: it flips chain bonds,
// chooses between the drawing and its mirror image, then turns the result. It throws when the
// query is not prepared and returns false when there is no match.
bool TEditedMolecule::renderStructure(TSimpleMolecule& sm) {
    if (!listsCreated_) throw platform::EInOutError("One has to call Prepare Query first");
    if (!FragmentSearch(&sm, nullptr)) return false;
    sm.DefineConn();
    std::vector<std::int32_t> map(nAtoms() + 1, 0);
    const std::uint32_t matched = std::min<std::uint32_t>(ASTested.MaxIndex(), sm.nAtoms());
    for (std::uint32_t v = 1; v <= matched; ++v) {
        const std::uint16_t q = ASTested.GetData(v);
        // ASTested goes from structure atom to query atom; map is its inverse. If ASTested holds 2
        // for atom 7, map[2] becomes 7, and query atoms without a partner keep 0.
        if (q > 0 && q <= nAtoms()) map[q] = static_cast<std::int32_t>(v);
    }

    TSimpleMolecule mirror;
    mirror.MoleculeCopy(&sm);
    for (std::uint32_t a = 1; a <= mirror.nAtoms(); ++a) mirror.atoms().SetXCoor(a, -mirror.atoms().GetXCoor(a));
    // Reflecting the coordinates alone would invert the configurations drawn by the wedges, so
    // these are exchanged along with it.
    ExchangeStereo(mirror);
    mirror.DefineConn();

    auto otherNeighbour = [this](std::uint32_t atom, std::uint32_t excluded) {
        const std::uint16_t first = FAtom.GetAC(atom, 1);
        return first != excluded ? first : FAtom.GetAC(atom, 2);
    };
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        if (FBond.GetCyclic(b) != 0) continue;
        const std::uint16_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        const int nb1 = FAtom.GetNB(a1), nb2 = FAtom.GetNB(a2);
        // Each end needs a second neighbour to show on which side the drawing goes on, and
        // otherNeighbour relies on there being at least two.
        if (nb1 < 2 || nb1 > 3 || nb2 < 2 || nb2 > 3) continue;
        const std::uint16_t c1 = otherNeighbour(a1, a2), c2 = otherNeighbour(a2, a1);
        int queryBond = 0, structureBond = 0;
        const int rq = findSProduct(*this, a1, a2, c1, c2, queryBond);
        const int rs = findSProduct(sm, map[a1], map[a2], map[c1], map[c2], structureBond);
        // Zero means one of the drawings does not decide the side, so nothing is flipped. Nonzero
        // and different results mean the structure continues on the other side of the bond than
        // the query.
        if (rq == 0 || rs == 0 || rq == rs) continue;
        if (definesDoubleBond(sm, static_cast<std::uint32_t>(structureBond))) continue;
        flipKeepingWedges(sm, static_cast<std::uint32_t>(structureBond));
        // mirror is a copy of sm with the same numbering, so one bond number serves both, and
        // flipping both keeps them mirror images of each other.
        flipKeepingWedges(mirror, static_cast<std::uint32_t>(structureBond));
    }

    double sine = 0, mirrorSine = 0, mean = 0, deviation = 0, mirrorMean = 0, mirrorDeviation = 0;
    std::vector<double> cosines, mirrorCosines;
    MatchOrientationCosines(sm, map, sine, cosines);
    MatchOrientationCosines(mirror, map, mirrorSine, mirrorCosines);
    MeanAndDeviation(cosines, mean, deviation);
    MeanAndDeviation(mirrorCosines, mirrorMean, mirrorDeviation);
    // If the drawings differ by a pure turn, every atom shows the same angle and the cosines do
    // not spread. The smaller deviation therefore marks the better fitting image, and a tie keeps
    // the original.
    if (mirrorDeviation < deviation) {
        sm.MoleculeCopy(&mirror);
        sm.DefineConn();
        cosines.swap(mirrorCosines);
        mean = mirrorMean;
        sine = mirrorSine;
    }
    // A match of one atom gives no direction: a mean cosine of 0 would turn the structure by 90 degrees.
    if (cosines.empty()) return true;
    // Rounding can carry the mean slightly past 1, which would put a negative number under the
    // square root below.
    const double c = std::clamp(mean, -1.0, 1.0);
    // The mean sine lends its sign only. Its size is derived from c so that c * c + s * s = 1 and
    // the turn does not change the bond lengths.
    const double s = std::copysign(std::sqrt(1 - c * c), sine);
    for (std::uint32_t a = 1; a <= sm.nAtoms(); ++a) {
        // Both old coordinates are read before either is written, as each new one depends on both.
        // The turn undoes the angle found: with c = 0 and s = 1 the point (0, 1) goes to (1, 0).
        // It runs about the origin, so sm is not moved onto the query's position.
        const double x = sm.atoms().GetXCoor(a), y = sm.atoms().GetYCoor(a);
        sm.atoms().SetXCoor(a, c * x + s * y);
        sm.atoms().SetYCoor(a, -s * x + c * y);
    }
    return true;
}

void TEditedMolecule::PrepareQueryList(std::vector<std::unique_ptr<TEditedMolecule>>& EMList, const TSimpleMolecule& SM) {
    EMList.clear();
    std::vector<std::unique_ptr<TSimpleMolecule>> fragments;
    SM.CreateFragmentList(fragments);
    for (const auto& fragment : fragments) {
        auto query = std::make_unique<TEditedMolecule>();
        query->SetSaveRadicals(true);
        query->FIOPT10 = true;
        query->FIOPT11 = true;
        // With this option enumerateInsertions leaves stereo out of the comparison for these
        // queries.
        query->FIOPT12 = core::ss_Ignore;
        query->FIOPT13 = core::sb_EqualDouble;
        // The list holds one query for each fragment, in order: a fragment that cannot be a query
        // (a lone hydrogen) keeps its place unprepared, and a search finds it nowhere.
        static_cast<void>(query->PrepareQuery(fragment.get(), true));
        EMList.push_back(std::move(query));
    }
}

// Deletes the atoms that no marked bond touches, a bond being marked when it is in a chain or in a
// ring with a hetero atom. In quinoline the four carbons belonging to the benzene ring alone go,
// while the two fusion atoms stay through their bonds in the nitrogen ring. Most chain bonds are
// removed afterwards. The result reports deleted atoms, not deleted bonds.
bool TEditedMolecule::RemoveCondenced(bool DeleteDoubleAttached, bool DeleteSingleAttached) {
    // Ring flags and connections describe the molecule as it was last perceived, so this has to
    // run again after atoms or bonds have been deleted.
    auto perceive = [this] {
        DefineConn();
        DetermineFormula();
        AllAboutCycles();
    };
    perceive();
    const std::uint32_t bondCount = nBonds();
    std::vector<bool> bondMarked(bondCount + 1, false);
    core::TBondConnection BK;
    DefineBondConnection(BK);
    TListar ring;
    for (std::uint32_t b = 1; b <= bondCount; ++b) {
        if (!core::chem::inRing(FBond.GetCyclic(b))) {
            bondMarked[b] = true;
            continue;
        }
        std::uint16_t size = 0;
        VaweBond(static_cast<std::uint16_t>(b), BK, size, ring);
        bool hetero = false;
        for (std::uint16_t i = 1; i <= size && !hetero; ++i)
            for (int end = 1; end <= 2; ++end)
                hetero =
                    hetero || core::TAtomArray::IsHetero(FAtom.GetPeriodicPosition(FBond.GetAtomNumber(ring.GetData(i), end)));
        // One hetero atom saves the whole ring, including bonds the outer loop has already passed.
        if (hetero)
            for (std::uint16_t i = 1; i <= size; ++i) bondMarked[ring.GetData(i)] = true;
    }
    std::vector<bool> atomMarked(nAtoms() + 1, false);
    for (std::uint32_t b = 1; b <= bondCount; ++b)
        if (bondMarked[b]) atomMarked[FBond.GetAtomNumber(b, 1)] = atomMarked[FBond.GetAtomNumber(b, 2)] = true;
    core::TInt32List doomed;
    for (std::uint32_t a = 1; a <= nAtoms(); ++a)
        if (!atomMarked[a]) doomed.Add(static_cast<std::int32_t>(a));
    const bool deleted = doomed.Count() > 0;
    // bondMarked and atomMarked use the numbering from before this deletion and must not be read
    // after it.
    if (deleted) deleteAtomList(doomed);
    perceive();
    // Chain bonds go; a chain double bond stays when asked to keep those next to ring bonds.
    for (std::uint32_t b = nBonds(); b >= 1; --b) {
        if (core::chem::inRing(FBond.GetCyclic(b))) continue;
        // A chain double bond survives in one case: DeleteDoubleAttached is true,
        // DeleteSingleAttached is false and the bond shares an atom with a ring bond. With both
        // false the test below still removes it.
        bool remove = FBond.GetBondType(b) != core::chem::kDoubleBond || (DeleteDoubleAttached && DeleteSingleAttached);
        if (!remove) {
            bool besideRing = false;
            for (std::uint32_t o = 1; o <= nBonds() && !besideRing; ++o) {
                if (o == b || !core::chem::inRing(FBond.GetCyclic(o))) continue;
                for (int e = 1; e <= 2; ++e)
                    for (int f = 1; f <= 2; ++f)
                        besideRing = besideRing || FBond.GetAtomNumber(o, e) == FBond.GetAtomNumber(b, f);
            }
            remove = !(DeleteDoubleAttached && besideRing);
        }
        if (remove) FBond.Delete(b, 1);
    }
    perceive();
    deleteUnconnected(0);
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        if (FBond.GetEnumerator(b) == 0) continue;
        FBond.SetEnumerator(b, 0);
        const int db = FBond.GetCyclic(b);
        if (!core::chem::inAromaticRing(db)) FBond.SetBondType(b, core::chem::kAromaticBond);
    }
    return deleted;
}

}  // namespace geometry
