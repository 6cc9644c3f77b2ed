#include "core/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/chem_codes.h"
#include "core/default_valence.h"
#include "core/implicit_hydrogens.h"

namespace core {

using namespace chem;

namespace {

// The highest valency a removal writes: 15 would read back as "no implicit hydrogens".
constexpr int kHighestCarriedValency = 14;
// Bond ends are 16-bit numbers: an atom past this could not be bonded.
constexpr std::uint32_t kMostAtoms = 65535;
constexpr double kFallbackBondLength = 30;

int radicalOf(const TSingleAtom& atom) { return atom.RL & kRadicalBits; }

// The valency at which an atom whose bonds use `valence` has at least `wanted` implicit hydrogens:
// its own when that is enough (a valency is never lowered), else the one that gives exactly that
// many. Nothing when no valency below 15 can (a cation whose count ignores NV, or a count too high).
std::optional<int> valencyCarrying(TSingleAtom atom, int valence, int wanted) {
    if (implicitHydrogens(atom, valence) >= wanted) return atom.NV;
    const int needed = valence + std::abs(atom.NC) + radicalOf(atom) + wanted;
    if (needed > kHighestCarriedValency) return std::nullopt;
    atom.NV = static_cast<std::uint8_t>(needed);
    if (implicitHydrogens(atom, valence) != wanted) return std::nullopt;
    return needed;
}

// Removes the marked atoms and every bond at them in one pass. The others keep their records and
// order; brackets naming a removed atom go, the others are renumbered. Returns the new number of each
// old atom (0 for a removed one). NB, AC and CurrValence are stale until DefineConn.
std::vector<std::uint32_t> removeAtoms(TSimpleMolecule& mol, const std::vector<std::uint8_t>& removed) {
    TAtomArray& atoms = mol.atoms();
    TBondArray& bonds = mol.bonds();
    TBracketArray& brackets = mol.brackets();
    const std::uint32_t n = atoms.NAtoms();
    std::vector<std::uint32_t> newNumber(n + 1, 0);
    std::vector<TSingleAtom> keptAtoms;
    keptAtoms.reserve(n);
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (removed[a]) continue;
        keptAtoms.push_back(atoms.GetData(a));
        newNumber[a] = static_cast<std::uint32_t>(keptAtoms.size());
    }
    std::vector<TSingleBond> keptBonds;
    keptBonds.reserve(bonds.NBonds());
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        TSingleBond bond = bonds.GetData(b);
        if (!validAtom(bond.AT[0], atoms.NAtoms()) || !validAtom(bond.AT[1], atoms.NAtoms())) continue;
        if (newNumber[bond.AT[0]] == 0 || newNumber[bond.AT[1]] == 0) continue;
        bond.AT[0] = static_cast<std::uint16_t>(newNumber[bond.AT[0]]);
        bond.AT[1] = static_cast<std::uint16_t>(newNumber[bond.AT[1]]);
        keptBonds.push_back(bond);
    }
    std::vector<TSingleBracket> keptBrackets;
    for (std::uint32_t k = 1; k <= brackets.MaxIndex(); ++k) {
        TSingleBracket bracket = brackets.GetData(k);
        std::uint16_t* entries[] = {&bracket.BOND1[0], &bracket.BOND1[1], &bracket.BOND2[0], &bracket.BOND2[1]};
        bool namesRemoved = false;
        for (std::uint16_t* e : entries)
            if (*e != 0 && *e <= n && newNumber[*e] == 0) namesRemoved = true;
        if (namesRemoved) continue;
        for (std::uint16_t* e : entries)
            if (*e != 0 && *e <= n) *e = static_cast<std::uint16_t>(newNumber[*e]);
        keptBrackets.push_back(bracket);
    }
    atoms.ReDim(0);  // the bracket hook empties the brackets; they come back renumbered below
    if (!keptAtoms.empty()) atoms.Append(keptAtoms.data(), static_cast<std::uint32_t>(keptAtoms.size()));
    bonds.ReDim(0);
    if (!keptBonds.empty()) bonds.Append(keptBonds.data(), static_cast<std::uint32_t>(keptBonds.size()));
    brackets.ReDim(0);
    if (!keptBrackets.empty()) brackets.Append(keptBrackets.data(), static_cast<std::uint32_t>(keptBrackets.size()));
    return newNumber;
}

// The hydrogen atoms marked for removal (each with one neighbour and one bond) whose neighbour could
// not carry them as implicit hydrogens are unmarked. CurrValence, NB and AC must be current.
void holdBackUncarried(const TSimpleMolecule& mol, std::vector<std::uint8_t>& removed) {
    const TAtomArray& atoms = mol.atoms();
    const TBondArray& bonds = mol.bonds();
    const std::uint32_t n = atoms.NAtoms();
    std::vector<int> lostValence(n + 1, 0), removedHere(n + 1, 0);
    for (std::uint32_t b = 1; b <= bonds.NBonds(); ++b) {
        const std::uint32_t a1 = bonds.GetAtomNumber(b, 1), a2 = bonds.GetAtomNumber(b, 2);
        if (!validAtom(a1, atoms.NAtoms()) || !validAtom(a2, atoms.NAtoms())) continue;
        for (auto [h, x] : {std::pair{a1, a2}, std::pair{a2, a1}})
            if (removed[h]) {
                lostValence[x] += TBondArray::GetValence(bonds.GetBondType(b));
                ++removedHere[x];
            }
    }
    for (std::uint32_t x = 1; x <= n; ++x) {
        if (removedHere[x] == 0) continue;
        const TSingleAtom atom = atoms.GetData(x);
        int explicitHere = 0;
        for (int k = 1; k <= atom.NB; ++k)
            if (validAtom(atom.AC[k - 1], atoms.NAtoms()) && atoms.GetPeriodicPosition(atom.AC[k - 1]) == kHydrogen)
                ++explicitHere;
        const int wanted = mol.GetNH(static_cast<std::int32_t>(x)) - (explicitHere - removedHere[x]);
        if (valencyCarrying(atom, atom.CurrValence - lostValence[x], wanted)) continue;
        for (int k = 1; k <= atom.NB; ++k)
            if (validAtom(atom.AC[k - 1], atoms.NAtoms())) removed[atom.AC[k - 1]] = 0;
    }
}

// After a removal (DefineConn done): every surviving atom gets back the hydrogen count it had,
// hydrogensBefore[old number], by a raised valency.
void restoreHydrogenCounts(TSimpleMolecule& mol, const std::vector<std::uint32_t>& newNumber,
                           const std::vector<int>& hydrogensBefore) {
    TAtomArray& atoms = mol.atoms();
    for (std::size_t old = 1; old < newNumber.size(); ++old) {
        const std::uint32_t a = newNumber[old];
        if (a == 0) continue;
        const int now = mol.GetNH(static_cast<std::int32_t>(a));
        if (now >= hydrogensBefore[old]) continue;
        TSingleAtom atom = atoms.GetData(a);
        const int explicitHere = now - mol.GetImplicitNH(static_cast<std::int32_t>(a));
        if (const auto valency = valencyCarrying(atom, atom.CurrValence, hydrogensBefore[old] - explicitHere)) {
            atom.NV = static_cast<std::uint8_t>(*valency);
            atoms.PutData(a, atom);
        }
    }
}

// What a molecule rebuilt from atoms and bonds alone would no longer carry.
void forgetIdentifiers(TSimpleMolecule& mol) {
    mol.SetinChIKey("");
    mol.SetUnC1(0);
    mol.SetUnC2(0);
    for (int k = 1; k <= 5; ++k) mol.SetScreens(k, 0);
    mol.StrCodes().ReDim(0);
    mol.FragmentCodeList().ReDim(0);
    mol.setFragments(nullptr);
}

std::vector<int> hydrogenCounts(const TSimpleMolecule& mol) {
    std::vector<int> counts(mol.nAtoms() + 1, 0);
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) counts[a] = mol.GetNH(static_cast<std::int32_t>(a));
    return counts;
}

}  // namespace

int implicitHydrogens(const TSingleAtom& atom, int valence) {
    if (atom.NV == kNoImplicitHydrogens) return 0;
    int v = atom.NV;
    // A charged atom at its element's usual valency has no valency of its own: it takes the default
    // of its charge. The cations of N, O and S take it whatever their valency, as stored records
    // that keep them at valency 0 need.
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    const bool countedByDefault =
        atom.NC != 0 &&
        ((usual > 0 && atom.NV == usual) || (atom.NC == 1 && (atom.NA == kNitrogen || atom.NA == kOxygen || atom.NA == kSulfur)));
    const std::optional<int> byDefault = countedByDefault ? defaultValence(atom.NA, atom.NC) : std::nullopt;
    if (byDefault) v = *byDefault + std::abs(atom.NC);
    else if (atom.NA == kPhosphorus && valence == 4) v = 5;
    return std::max(v - valence - std::abs(atom.NC) - radicalOf(atom), 0);
}

std::optional<int> valencyGiving(TSingleAtom atom, int valence, int hydrogens) {
    const int usual = TAtomArray::ValencyOfAtom(atom.NA);
    const int counted = valence + std::abs(atom.NC) + radicalOf(atom) + hydrogens;
    for (const int valency : {usual, counted, int{kNoImplicitHydrogens}}) {
        if (valency < 0 || valency > kNoImplicitHydrogens) continue;
        atom.NV = static_cast<std::uint8_t>(valency);
        if (implicitHydrogens(atom, valence) == hydrogens) return valency;
    }
    return std::nullopt;
}

std::int32_t TSimpleMolecule::GetImplicitNH(std::int32_t AtomN) const {
    if (!validAtom(AtomN, FAtom.NAtoms())) return 0;
    const TSingleAtom atom = FAtom.GetData(static_cast<std::uint32_t>(AtomN));
    return implicitHydrogens(atom, atom.CurrValence);
}

std::int32_t TSimpleMolecule::GetNH(std::int32_t AtomN) const {
    if (!validAtom(AtomN, FAtom.NAtoms())) return 0;
    const TSingleAtom atom = FAtom.GetData(static_cast<std::uint32_t>(AtomN));
    std::int32_t count = implicitHydrogens(atom, atom.CurrValence);
    for (int k = 1; k <= std::min<int>(atom.NB, kMaxAtomNeighbours); ++k) {
        const std::uint16_t x = atom.AC[k - 1];
        if (validAtom(x, FAtom.NAtoms()) && FAtom.GetPeriodicPosition(x) == kHydrogen) ++count;
    }
    return count;
}

bool TSimpleMolecule::AddDefaultHydrogen(std::int32_t ATN, bool forStereo, platform::RandomGenerator& random) {
    if (!validAtom(ATN, FAtom.NAtoms()) || FAtom.NAtoms() >= kMostAtoms) return false;
    const auto center = static_cast<std::uint32_t>(ATN);
    TSingleAtom host = FAtom.GetData(center);
    if (host.NB >= kMaxAtomNeighbours) return false;

    TSingleAtom hydrogen{};
    TAtomArray::AtomZero(hydrogen);
    hydrogen.NA = kHydrogen;
    hydrogen.NV = static_cast<std::uint8_t>(TAtomArray::ValencyOfAtom(kHydrogen));
    double XV = 1, YV = 0;
    UnitVector(center, XV, YV);

    bool placed = false;
    if (forStereo) {
        // A hydrogen that is to take over a wedge at a centre surrounded by three neighbours goes on
        // the narrow end of that wedge.
        std::vector<std::pair<double, double>> directions;
        bool valid = true;
        for (std::uint32_t b = 1; b <= FBond.NBonds() && directions.size() < 4; ++b) {
            const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
            if (a1 != center && a2 != center) continue;
            const std::uint32_t other = a1 == center ? a2 : a1;
            if (!validAtom(other, FAtom.NAtoms())) continue;
            const double dx = FAtom.GetXCoor(other) - host.RX, dy = FAtom.GetYCoor(other) - host.RY;
            const double l = std::hypot(dx, dy);
            if (l == 0) {
                valid = false;
                break;
            }
            directions.emplace_back(dx / l, dy / l);
        }
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
            const int type = FBond.GetBondType(b);
            const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
            if (type == kDoubleBond && (a1 == center || a2 == center)) break;
            if (!isWedge(type) || a1 != center || !valid || directions.size() != 3) continue;
            auto dotOf = [&](std::size_t i, std::size_t j) {
                return directions[i].first * directions[j].first + directions[i].second * directions[j].second;
            };
            if (dotOf(0, 1) <= 0 && dotOf(0, 2) <= 0 && dotOf(1, 2) <= 0 && validAtom(a2, FAtom.NAtoms())) {
                hydrogen.RX = FAtom.GetXCoor(a2);
                hydrogen.RY = FAtom.GetYCoor(a2);
                placed = true;
            }
            break;
        }
    }

    // A little jitter keeps hydrogens added at one spot apart.
    const double average = AverageBondLength();
    XV += (random.unit() - 0.5) * average / 1000;
    YV += (random.unit() - 0.5) * average / 1000;
    if (!placed) {
        double L = average;
        if (host.NB > 0 && validAtom(host.AC[0], FAtom.NAtoms()))
            L = std::hypot(FAtom.GetXCoor(host.AC[0]) - host.RX, FAtom.GetYCoor(host.AC[0]) - host.RY);
        if (!(L > 0)) L = kFallbackBondLength;
        hydrogen.RX = host.RX + XV * L;
        hydrogen.RY = host.RY + YV * L;
    }
    hydrogen.RZ = 0;

    const std::uint32_t added = FAtom.NAtoms() + 1;
    hydrogen.NB = 1;
    hydrogen.AC[0] = static_cast<std::uint16_t>(center);
    hydrogen.CurrValence = 1;
    FAtom.Append(&hydrogen, 1);
    host.AC[host.NB] = static_cast<std::uint16_t>(added);
    ++host.NB;
    host.CurrValence = static_cast<std::uint8_t>(std::min(host.CurrValence + 1, 255));
    FAtom.PutData(center, host);

    appendBond(center, added);
    return true;
}

bool TSimpleMolecule::AddAllHydrogens(bool forStereo, platform::RandomGenerator& random) {
    const std::uint32_t n = FAtom.NAtoms();
    for (std::uint32_t a = 1; a <= n; ++a) {
        // The count the molecule reports, cations included: an ammonium nitrogen gets all four.
        const int count = GetImplicitNH(static_cast<std::int32_t>(a));
        for (int k = 0; k < count; ++k)
            if (!AddDefaultHydrogen(static_cast<std::int32_t>(a), forStereo && count == 1, random)) return false;
    }
    return true;
}

bool TSimpleMolecule::AddAllHydrogensAromatic(bool forStereo, platform::RandomGenerator& random) {
    DefineConn();
    AllAboutCycles();
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<int> counts(n + 1, 0);
    bool fromKekule = false;
    if (hasAromatic()) {
        // A Kekule structure tells which nitrogen of a pyrrole or imidazole ring carries the
        // hydrogen; no local rule can.
        std::unique_ptr<TSimpleMolecule> kekule = Create();
        kekule->MoleculeCopy(this);
        kekule->DefineConn();
        fromKekule = kekule->AlternateBonds(random);
        if (fromKekule) {
            kekule->DefineConn();
            for (std::uint32_t a = 1; a <= n; ++a) counts[a] = kekule->GetImplicitNH(static_cast<std::int32_t>(a));
        }
    }
    if (!fromKekule) {
        std::vector<int> aromaticBonds(n + 1, 0);
        TBondConnection bk;
        DefineBondConnection(bk);
        for (std::uint32_t a = 1; a <= n; ++a) {
            for (int k = 1; k <= bk.GetNB(a); ++k)
                if (FBond.GetBondType(bk.GetBN(a, k)) == kAromaticBond) ++aromaticBonds[a];
            // CurrValence counts an aromatic bond as 1; as 1.5 each, rounded down once, a benzene
            // carbon keeps one hydrogen and a fusion carbon none.
            const TSingleAtom atom = FAtom.GetData(a);
            counts[a] = implicitHydrogens(atom, atom.CurrValence + aromaticBonds[a] / 2);
        }
    }
    for (std::uint32_t a = 1; a <= n; ++a)
        for (int k = 0; k < counts[a]; ++k)
            if (!AddDefaultHydrogen(static_cast<std::int32_t>(a), forStereo && counts[a] == 1, random)) return false;
    return true;
}

void TSimpleMolecule::RemoveExplicitHydrogens() {
    const std::uint32_t n = FAtom.NAtoms();
    bool anyHydrogen = false;
    for (std::uint32_t a = 1; a <= n && !anyHydrogen; ++a) anyHydrogen = FAtom.GetPeriodicPosition(a) == kHydrogen;
    if (!anyHydrogen) return;
    DefineConn();
    DetermineFormula();
    std::vector<std::uint8_t> removed(n + 1, 0);
    for (std::uint32_t a = 1; a <= n; ++a) {
        FAtom.SetEnumerator(a, static_cast<std::uint16_t>(a));
        const TSingleAtom atom = FAtom.GetData(a);
        // A hydrogen bridging two atoms, or bonded to another hydrogen, has no one atom to go to.
        removed[a] = atom.NA == kHydrogen && atom.NB == 1 && atom.IZ == 0 && atom.NC == 0 &&
                     validAtom(atom.AC[0], FAtom.NAtoms()) && FAtom.GetPeriodicPosition(atom.AC[0]) != kHydrogen;
    }
    holdBackUncarried(*this, removed);
    const std::vector<int> before = hydrogenCounts(*this);
    const std::vector<std::uint32_t> newNumber = removeAtoms(*this, removed);
    DefineConn();
    restoreHydrogenCounts(*this, newNumber, before);
    DetermineFormula();
}

bool TSimpleMolecule::safeRemoveHydrogens() {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return false;
    DefineConn();
    TBondConnection bk;
    DefineBondConnection(bk);
    // Whether every bond of atom x keeps its hydrogens out of any stereo or tautomer question.
    auto plainBonds = [&](std::uint32_t x) {
        for (int k = 1; k <= bk.GetNB(x); ++k) {
            const std::uint32_t b = bk.GetBN(x, k);
            const int type = FBond.GetBondType(b);
            const bool fine = type == kSingleBond || type == kTripleBond || (isWedge(type) && FBond.GetAtomNumber(b, 1) != x) ||
                              (type == kDoubleBond && inRing(FBond.GetCyclic(b)));
            if (!fine) return false;
        }
        return true;
    };
    std::vector<std::uint8_t> removed(n + 1, 0);
    bool any = false;
    for (std::uint32_t h = 1; h <= n; ++h) {
        const TSingleAtom atom = FAtom.GetData(h);
        if (atom.NA != kHydrogen || bk.GetNB(h) != 1 || atom.NC != 0 || atom.IZ != 0) continue;
        const std::uint32_t b = bk.GetBN(h, 1);
        if (FBond.GetBondType(b) != kSingleBond) continue;
        const std::uint32_t x = FBond.getOppositeAtomNo(b, h);
        const int code = FAtom.GetPeriodicPosition(x);
        if (code != kCarbon && code != kNitrogen && code != kOxygen && code != kSulfur) continue;
        if (!plainBonds(x)) continue;
        removed[h] = 1;
        any = true;
    }
    if (!any) return false;
    holdBackUncarried(*this, removed);
    if (std::none_of(removed.begin(), removed.end(), [](std::uint8_t r) { return r != 0; })) return false;

    std::string key = GetinChIKey();
    if (key.empty()) key = calculateInChIKey();
    const std::vector<int> before = hydrogenCounts(*this);
    TSimpleMolecule reduced;
    reduced.MoleculeCopy(this);
    const std::vector<std::uint32_t> reducedNumbers = removeAtoms(reduced, removed);
    reduced.DefineConn();
    restoreHydrogenCounts(reduced, reducedNumbers, before);
    const std::string reducedKey = reduced.calculateInChIKey();
    if (reducedKey != key) return false;

    const std::vector<std::uint32_t> newNumber = removeAtoms(*this, removed);
    DefineConn();
    restoreHydrogenCounts(*this, newNumber, before);
    SetinChIKey(reducedKey);
    FUnC1 = 0;
    FUnC2 = 0;
    setFragments(nullptr);
    return true;
}

bool TSimpleMolecule::fastRemoveHydrogens(bool includeHetero, bool careRemove) {
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    if (n == 0 || m == 0) return false;
    DefineConn();
    AllAboutCycles();
    // A carbon where rings fuse and a ring wedge starts keeps its hydrogen with care: it holds the
    // configuration of the fusion.
    std::vector<int> ringBonds(n + 1, 0);
    std::vector<std::uint8_t> ringWedgeStarts(n + 1, 0);
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (!inRing(FBond.GetCyclic(b))) continue;
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (!validAtom(a1, FAtom.NAtoms()) || !validAtom(a2, FAtom.NAtoms())) continue;
        ++ringBonds[a1];
        ++ringBonds[a2];
        if (isWedge(FBond.GetBondType(b))) ringWedgeStarts[a1] = 1;
    }
    std::vector<std::uint8_t> removed(n + 1, 0);
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        if (!validAtom(a1, FAtom.NAtoms()) || !validAtom(a2, FAtom.NAtoms())) continue;
        const bool firstIsHydrogen = FAtom.GetPeriodicPosition(a1) == kHydrogen;
        const std::uint32_t h = firstIsHydrogen ? a1 : a2, x = firstIsHydrogen ? a2 : a1;
        const TSingleAtom hydrogen = FAtom.GetData(h);
        const int partner = FAtom.GetPeriodicPosition(x);
        // Only a hydrogen with this one bond can become implicit on its partner.
        if (hydrogen.NA != kHydrogen || hydrogen.NB != 1 || partner == kHydrogen) continue;
        const bool plain = hydrogen.NC == 0 && hydrogen.IZ == 0 && FBond.GetBondType(b) == kSingleBond;
        bool goes = false;
        if (partner == kCarbon) goes = !careRemove || (plain && !(ringWedgeStarts[x] && ringBonds[x] >= 3));
        else if (includeHetero)
            goes = (TAtomArray::IsHetero(partner) || (TAtomArray::IsHalogen(partner) && FAtom.GetNB(x) == 1)) &&
                   (!careRemove || plain);
        if (goes) removed[h] = 1;
    }
    holdBackUncarried(*this, removed);
    const bool any = std::any_of(removed.begin(), removed.end(), [](std::uint8_t r) { return r != 0; });
    if (any) {
        const std::vector<int> before = hydrogenCounts(*this);
        const std::vector<std::uint32_t> newNumber = removeAtoms(*this, removed);
        DefineConn();
        restoreHydrogenCounts(*this, newNumber, before);
        forgetIdentifiers(*this);
    }
    DetermineFormula();
    DefineConn();
    return any;
}

bool TSimpleMolecule::removeStereoHydrogens() {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return false;
    DefineConn();
    AllAboutCycles();
    TBondConnection bk;
    DefineBondConnection(bk);
    const std::vector<int> before = hydrogenCounts(*this);
    std::vector<std::uint8_t> removed(n + 1, 0);
    bool any = false;
    for (std::uint32_t h = n; h >= 1; --h) {
        const TSingleAtom hydrogen = FAtom.GetData(h);
        if (hydrogen.NA != kHydrogen || hydrogen.NC != 0 || hydrogen.IZ != 0 || bk.GetNB(h) != 1) continue;
        const std::uint32_t wedge = bk.GetBN(h, 1);
        const int wedgeType = FBond.GetBondType(wedge);
        const std::uint32_t centre = FBond.GetAtomNumber(wedge, 1);
        if (!isWedge(wedgeType) || centre == h || !validAtom(centre, FAtom.NAtoms())) continue;
        const TSingleAtom carbon = FAtom.GetData(centre);
        if (carbon.NA != kCarbon || bk.GetNB(centre) != 4) continue;

        int wedgesFromCentre = 0, ringBondCount = 0;
        std::int64_t candidate = 0;  // 0 none yet, -1 a bond that cannot take the wedge
        for (int k = 1; k <= bk.GetNB(centre); ++k) {
            const std::uint32_t b = bk.GetBN(centre, k);
            const int type = FBond.GetBondType(b);
            if (isWedge(type) && FBond.GetAtomNumber(b, 1) == centre) ++wedgesFromCentre;
            if (inRing(FBond.GetCyclic(b))) ++ringBondCount;
            if (b == wedge) continue;
            if (type != kSingleBond) {
                candidate = -1;
            } else if (candidate == 0) {
                candidate = b;
            } else {
                // Prefer a bond whose far atom carries no stereo bond of its own.
                const std::uint32_t far = FBond.getOppositeAtomNo(b, centre);
                bool farStereo = false;
                for (int j = 1; j <= bk.GetNB(far) && !farStereo; ++j)
                    farStereo = isStereoBond(FBond.GetBondType(bk.GetBN(far, j)));
                if (!farStereo) candidate = b;
            }
        }
        if (ringBondCount > 2 || candidate <= 0) continue;
        // The carbon must be able to carry the hydrogen implicitly.
        int explicitHere = 0;
        for (int k = 1; k <= carbon.NB; ++k)
            if (validAtom(carbon.AC[k - 1], FAtom.NAtoms()) && FAtom.GetPeriodicPosition(carbon.AC[k - 1]) == kHydrogen &&
                !removed[carbon.AC[k - 1]])
                ++explicitHere;
        if (!valencyCarrying(carbon, carbon.CurrValence - 1, before[centre] - (explicitHere - 1))) continue;

        const auto moved = static_cast<std::uint32_t>(candidate);
        TSingleBond bond = FBond.GetData(moved);
        if (wedgesFromCentre == 1) bond.TB = static_cast<std::uint8_t>(oppositeWedge(wedgeType));
        const std::uint16_t other = bond.AT[0] == centre ? bond.AT[1] : bond.AT[0];
        bond.AT[0] = static_cast<std::uint16_t>(centre);
        bond.AT[1] = other;
        FBond.PutData(moved, bond);
        removed[h] = 1;
        FAtom.SetCurrValence(centre, static_cast<std::uint8_t>(carbon.CurrValence - 1));
        any = true;
    }
    if (!any) return false;
    // The bookkeeping above lowered CurrValence as it went; DefineConn gives the true one again.
    DefineConn();
    const std::vector<std::uint32_t> newNumber = removeAtoms(*this, removed);
    DefineConn();
    restoreHydrogenCounts(*this, newNumber, before);
    DetermineFormula();
    return true;
}

void TSimpleMolecule::MoveHBondsLast() {
    const std::uint32_t m = FBond.NBonds();
    if (m < 2) return;
    auto toHydrogen = [&](std::uint32_t b) {
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t a = FBond.GetAtomNumber(b, end);
            if (validAtom(a, FAtom.NAtoms()) && FAtom.GetPeriodicPosition(a) == kHydrogen) return true;
        }
        return false;
    };
    std::uint32_t i = 1, j = m;
    while (i < j) {
        if (toHydrogen(i)) {
            const TSingleBond first = FBond.GetData(i);
            FBond.PutData(i, FBond.GetData(j));
            FBond.PutData(j, first);
            --j;
        } else {
            ++i;
        }
    }
}

}  // namespace core
