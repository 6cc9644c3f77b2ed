// Template placement, molecule combination and the helpers of the embedding operations.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/chem_codes.h"
#include "geometry/edited_molecule.h"
#include "platform/errors.h"

namespace geometry {

using core::TListar;
using core::TSimpleMolecule;

namespace {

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

}  // namespace

void SnapDirection(double& x, double& y) {
    const double tangent = x <= -0.999 ? (y > 0 ? 1e9 : -1e9) : y / (x + 1.0);
    const double degrees = 2.0 * std::atan(tangent) * 180.0 / std::numbers::pi;
    const double k = std::nearbyint(degrees / 30.0);
    x = std::cos(k * std::numbers::pi / 6.0);
    y = std::sin(k * std::numbers::pi / 6.0);
}

void TEditedMolecule::addAsTemplate(const TEditedMolecule& fragmentMol, std::int32_t thisAN, std::int32_t smAN,
                                    std::int32_t thisBN, std::int32_t smBN, bool isAddition) {
    if (fragmentMol.nAtoms() == 0) return;
    const bool bondMode = thisAN <= 0 && thisBN >= 1;
    if (bondMode && (smBN < 1 || static_cast<std::uint32_t>(smBN) > fragmentMol.nBonds() ||
                     static_cast<std::uint32_t>(thisBN) > nBonds()))
        return;
    if (!bondMode && (thisAN < 1 || static_cast<std::uint32_t>(thisAN) > nAtoms() || smAN < 1 ||
                      static_cast<std::uint32_t>(smAN) > fragmentMol.nAtoms()))
        return;
    const std::uint32_t start = bondMode ? fragmentMol.bonds().GetAtomNumber(smBN, 1) : smAN;
    TListar list(kEditedBondLimit);
    std::uint16_t count = 0;
    bool reached = false;
    fragmentMol.MakeFragment(count, list, start, 0, reached);

    double scale = 1.0;
    double templateLength = 0.0, hostLength = 0.0;
    if (bondMode) {
        templateLength = fragmentMol.BondLength(smBN);
        hostLength = BondLength(thisBN);
    } else {
        templateLength = fragmentMol.atoms().GetNB(smAN) > 0 ? shortestBondAt(fragmentMol, smAN) : core::DefaultBondLength;
        hostLength = FAtom.GetNB(thisAN) > 0 ? shortestBondAt(*this, thisAN)
                     : nBonds() > 0         ? AverageBondLength()
                                            : core::DefaultBondLength;
    }
    if (templateLength > 0) scale = hostLength / templateLength;

    double oldX = 0, oldY = 0, newX = 0, newY = 0, CFi = 1, SFi = 0;
    if (bondMode) {
        const auto t1 = fragmentMol.bonds().GetAtomNumber(smBN, 1), t2 = fragmentMol.bonds().GetAtomNumber(smBN, 2);
        oldX = (fragmentMol.atoms().GetXCoor(t1) + fragmentMol.atoms().GetXCoor(t2)) / 2;
        oldY = (fragmentMol.atoms().GetYCoor(t1) + fragmentMol.atoms().GetYCoor(t2)) / 2;
        const auto h1 = FBond.GetAtomNumber(thisBN, 1), h2 = FBond.GetAtomNumber(thisBN, 2);
        newX = (FAtom.GetXCoor(h1) + FAtom.GetXCoor(h2)) / 2;
        newY = (FAtom.GetYCoor(h1) + FAtom.GetYCoor(h2)) / 2;
        Direction d, m;
        BondUnitVector(thisBN, d.x, d.y);
        fragmentMol.BondUnitVector(smBN, m.x, m.y);
        turnBetween(d, {-m.x, -m.y}, CFi, SFi);
        AddFragment(fragmentMol, count, 0, static_cast<std::uint16_t>(thisBN), static_cast<std::uint16_t>(smBN), list,
                    oldX, oldY, newX, newY, scale, CFi, SFi, 1);
        return;
    }
    oldX = fragmentMol.atoms().GetXCoor(smAN);
    oldY = fragmentMol.atoms().GetYCoor(smAN);
    const Direction d = snapped(isAddition ? freeDirection(*this, thisAN) : mergeDirection(*this, thisAN));
    newX = FAtom.GetXCoor(thisAN);
    newY = FAtom.GetYCoor(thisAN);
    if (isAddition) {
        newX += templateLength * scale * d.x;
        newY += templateLength * scale * d.y;
    }
    const Direction u = freeDirection(fragmentMol, smAN);
    turnBetween(d, {-u.x, -u.y}, CFi, SFi);
    const std::uint32_t before = nAtoms();
    AddFragment(fragmentMol, count, static_cast<std::uint16_t>(thisAN), 0, 0, list, oldX, oldY, newX, newY, scale, CFi,
                SFi, isAddition ? 1 : 2);
    if (isAddition && nAtoms() > before) AddBond(static_cast<std::uint16_t>(before + 1), static_cast<std::uint16_t>(thisAN));
}

bool TEditedMolecule::CombineMolecules(std::int32_t ANHere, const TEditedMolecule& MolAdd, std::int32_t ANAdd,
                                       bool IsFreeze) {
    if (nAtoms() == 0 || MolAdd.nAtoms() == 0) return false;
    if (ANHere < 1 || static_cast<std::uint32_t>(ANHere) > nAtoms() || ANAdd < 1 ||
        static_cast<std::uint32_t>(ANAdd) > MolAdd.nAtoms())
        return false;
    // A molecule without bonds has no length of its own: it takes the standard one, not the 1.0 that
    // AverageBondLength answers, which would put the added atom inside the merging distance.
    auto typicalLength = [](const TSimpleMolecule& mol, std::int32_t atom) {
        if (mol.nBonds() == 0) return static_cast<double>(core::DefaultBondLength);
        const double length = mol.atoms().GetNB(atom) > 0 ? distance(mol, atom, mol.atoms().GetAC(atom, 1))
                                                          : mol.AverageBondLength();
        return std::min(length, mol.usualBondLength(atom));
    };
    const double p = typicalLength(MolAdd, ANAdd);
    const double q = typicalLength(*this, ANHere);
    const double scale = p > 0 ? q / p : 1.0;
    const double oldX = MolAdd.atoms().GetXCoor(ANAdd), oldY = MolAdd.atoms().GetYCoor(ANAdd);
    const Direction d = snapped(IsFreeze ? mergeDirection(*this, ANHere) : freeDirection(*this, ANHere));
    double newX = FAtom.GetXCoor(ANHere), newY = FAtom.GetYCoor(ANHere);
    if (!IsFreeze) {
        newX += p * scale * d.x;
        newY += p * scale * d.y;
    }
    const Direction u = freeDirection(MolAdd, ANAdd);
    double CFi = 1, SFi = 0;
    turnBetween(d, {-u.x, -u.y}, CFi, SFi);
    const std::uint32_t addCount = MolAdd.nAtoms();
    TListar list(addCount);
    std::uint32_t k = 0;
    if (IsFreeze) list.PutData(++k, static_cast<std::uint16_t>(ANAdd));
    for (std::uint32_t a = 1; a <= addCount; ++a)
        if (!IsFreeze || a != static_cast<std::uint32_t>(ANAdd)) list.PutData(++k, static_cast<std::uint16_t>(a));
    const std::uint32_t before = nAtoms();
    const bool added = AddFragment(MolAdd, static_cast<std::uint16_t>(addCount), static_cast<std::uint16_t>(ANHere), 0,
                                   0, list, oldX, oldY, newX, newY, scale, CFi, SFi, IsFreeze ? 2 : 1);
    if (added && !IsFreeze && nAtoms() >= before + static_cast<std::uint32_t>(ANAdd))
        AddBond(static_cast<std::uint16_t>(before + static_cast<std::uint32_t>(ANAdd)), static_cast<std::uint16_t>(ANHere));
    return added;
}

std::int32_t IndexOfEqualIntList(const std::vector<core::TInt32List>& lists, const core::TInt32List& list) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const auto stored = lists[i].items();
        const auto probe = list.items();
        if (stored.size() <= probe.size() && std::equal(stored.begin(), stored.end(), probe.begin()))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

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

void TEditedMolecule::MatchOrientationCosines(const TSimpleMolecule& molecule, const std::vector<std::int32_t>& map,
                                              double& meanSine, std::vector<double>& cosines) const {
    cosines.clear();
    meanSine = 0.0;
    const std::uint32_t count = std::min<std::uint32_t>(nAtoms(), static_cast<std::uint32_t>(map.size()) - 1);
    auto mapped = [&](std::uint32_t k) {
        const std::int32_t s = map[k];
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
        if (lv <= 0.001 || lw <= 0.001) continue;
        cosines.push_back((vx * wx + vy * wy) / (lv * lw));
        sineSum += (vx * wy - wx * vy) / (lv * lw);
    }
    if (!cosines.empty()) meanSine = sineSum / static_cast<double>(cosines.size());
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
        query->FIOPT12 = core::ss_Ignore;
        query->FIOPT13 = core::sb_EqualDouble;
        query->PrepareQuery(fragment.get(), true);
        EMList.push_back(std::move(query));
    }
}

bool TEditedMolecule::RemoveCondenced(bool DeleteDoubleAttached, bool DeleteSingleAttached) {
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
                hetero = hetero || core::TAtomArray::IsHetero(FAtom.GetPeriodicPosition(FBond.GetAtomNumber(ring.GetData(i), end)));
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
    if (deleted) deleteAtomList(doomed);
    perceive();
    // Chain bonds go; a chain double bond stays when asked to keep those next to ring bonds.
    for (std::uint32_t b = nBonds(); b >= 1; --b) {
        if (core::chem::inRing(FBond.GetCyclic(b))) continue;
        bool remove = FBond.GetBondType(b) != core::chem::kDoubleBond || (DeleteDoubleAttached && DeleteSingleAttached);
        if (!remove) {
            bool besideRing = false;
            for (std::uint32_t o = 1; o <= nBonds() && !besideRing; ++o) {
                if (o == b || !core::chem::inRing(FBond.GetCyclic(o))) continue;
                for (int e = 1; e <= 2; ++e)
                    for (int f = 1; f <= 2; ++f) besideRing = besideRing || FBond.GetAtomNumber(o, e) == FBond.GetAtomNumber(b, f);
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
        if (db != 2 && db != 3) FBond.SetBondType(b, core::chem::kAromaticBond);
    }
    return deleted;
}

}  // namespace geometry
