// Query preparation and the fragment search: a backtracking over the query's bonds in a fixed
// search order, over compatibility matrices of structure atoms against query atoms and structure
// bonds against query bonds.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>

#include "core/chem_codes.h"
#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "geometry/fragment_search.h"
#include "geometry/screens.h"
#include "geometry/search_indices.h"
#include "platform/errors.h"
#include "platform/scope_exit.h"

namespace geometry {

using namespace core::chem;

namespace {

using core::kMaxAtomNeighbours;
using core::TAtomArray;
using core::TBondArray;
using core::TSimpleMolecule;
using core::TSingleAtom;
using core::TSingleBond;

constexpr std::uint8_t kUsedAtom = 255;  // a structure atom an earlier component holds: matches nothing
// The rank of a neighbour that the query leaves open (its implicit hydrogen): after every query atom.
constexpr std::uint16_t kOpenNeighbourRank = 65535;

// Numbers items 1..count by kind (kindOf[item], sized count + 1), from 0 in the order each kind
// first appears, where alike(a, b) tells two items of one kind; returns the number of kinds.
template <typename Alike> std::uint16_t sortIntoKinds(std::uint32_t count, Alike alike, std::vector<std::uint16_t>& kindOf) {
    std::vector<std::uint32_t> first;  // per kind, its first item
    for (std::uint32_t item = 1; item <= count; ++item) {
        std::size_t kind = 0;
        while (kind < first.size() && !alike(first[kind], item)) ++kind;
        if (kind == first.size()) first.push_back(item);
        kindOf[item] = static_cast<std::uint16_t>(kind);
    }
    return static_cast<std::uint16_t>(first.size());
}

void ensureSize(core::TVirtArray& list, std::uint32_t count) {
    if (list.MaxIndex() < count) list.ReDim(count);
}

void zero(core::TListar& list, std::uint32_t count) {
    ensureSize(list, std::max<std::uint32_t>(count, 1));
    // The items lie one after another: one fill instead of a write through the accessor for each.
    std::memset(list.GetItemPtr(1), 0, std::size_t{list.MaxIndex()} * list.ItemSize());
}

// A list's items where they lie, numbered from 1 as the list numbers them: the backtracking reads
// and writes its state with plain loads and stores instead of the list's accessors, which look up
// the item size at every call. The list is not resized while a view of it is used.
class ItemsOf {
public:
    explicit ItemsOf(core::TListar& list) : first_(reinterpret_cast<std::uint16_t*>(list.GetItemPtr(1))) {}
    std::uint16_t& operator[](std::uint32_t index) const { return first_[index - 1]; }

private:
    std::uint16_t* first_;
};

// Deuterium and tritium as hydrogen, isotopes not told apart.
void forgetIsotopes(TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        const int code = mol.atoms().GetPeriodicPosition(a);
        if (code == kDeuterium || code == kTritium) mol.atoms().SetPeriodicPosition(a, kHydrogen);
        mol.atoms().SetIzotopDifference(a, 0);
    }
}

// Hydrogen atoms labelled as deuterium or tritium become atoms of their own (codes 135 and 136), as
// the screens see them: while isotopes count, such an atom is no plain hydrogen of its carrier.
void isotopicHydrogensApart(TSimpleMolecule& mol) {
    for (std::uint32_t a = 1; a <= mol.nAtoms(); ++a) {
        if (mol.atoms().GetPeriodicPosition(a) != kHydrogen) continue;
        const int difference = mol.atoms().GetIzotopDifference(a);
        if (difference != 1 && difference != 2) continue;
        mol.atoms().SetPeriodicPosition(a, static_cast<std::uint8_t>(difference == 1 ? kDeuterium : kTritium));
        mol.atoms().SetIzotopDifference(a, 0);
    }
}

// Puts atom order[k] at position k + 1 (records whole) and renumbers the bond ends; brackets of a
// query carry nothing the search reads and are dropped.
void reorderAtoms(TSimpleMolecule& mol, const std::vector<std::uint32_t>& order) {
    std::vector<TSingleAtom> atoms;
    std::vector<std::uint32_t> position(mol.nAtoms() + 1, 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        atoms.push_back(mol.atoms().GetData(order[k]));
        position[order[k]] = static_cast<std::uint32_t>(k + 1);
    }
    mol.brackets().ReDim(0);
    for (std::uint32_t a = 1; a <= atoms.size(); ++a) mol.atoms().PutData(a, atoms[a - 1]);
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b) {
        TSingleBond bond = mol.bonds().GetData(b);
        for (std::uint16_t& end : bond.AT) end = static_cast<std::uint16_t>(position[end]);
        mol.bonds().PutData(b, bond);
    }
    mol.DefineConn();
}

}  // namespace

void TEditedMolecule::copySearchOptions(TEditedMolecule& target) const {
    target.FIOPT10 = FIOPT10;
    target.FIOPT11 = FIOPT11;
    target.FIOPT12 = FIOPT12;
    target.FIOPT13 = FIOPT13;
    target.FCompareHard = FCompareHard;
    target.FRejectAnyInStructure = FRejectAnyInStructure;
    target.FIgnoreStereo = FIgnoreStereo;
    target.FFormulaFilterDone = FFormulaFilterDone;
    target.fSaveRadicals = fSaveRadicals;
}

void TEditedMolecule::clearQuery() {
    FIsQueryPrepare = false;
    listsCreated_ = false;
    FRadicalsNumbers = {};
    QueryStas.clear();
    FQueryChirality.clear();
    FCheckChirality.clear();
    queryOriginalNumber_.clear();
    requiredElements_.clear();
    queryAtomKind_.clear();
    queryAtomKinds_ = 0;
    queryBondKind_.clear();
    queryBondKinds_ = 0;
    FChiralityDetected = false;
    QueryStereoQ = false;
    QueryTestSpace = false;
}

// ---- query preparation ----

// The query preparation's surface, which never raises to its caller: any failure of a step leaves
// no query and no sub-query, its message as the error text, and the result kNotBuilt.
template <typename Step> QueryPreparation TEditedMolecule::preparationCode(Step&& step) {
    return platform::absorbAnyFailure(step, [&](const std::exception& error) {
        SetLastError(error.what());
        FSearchQueryList.clear();
        clearQuery();
        return QueryPreparation::kNotBuilt;
    });
}

// Every component but the last one left becomes a sub-query of its own. kPrepared, or the result of
// the component that cannot be prepared (the sub-queries then go).
QueryPreparation TEditedMolecule::splitOffComponents() {
    RemoveGroups(false, true, nullptr);
    DefineConn();
    for (;;) {
        core::TListar enumerator;
        std::unique_ptr<TSimpleMolecule> fragment = ExtractFragment(1, &enumerator);
        if (!fragment || fragment->nAtoms() >= nAtoms()) break;
        fragment->DefineConn();
        fragment->DetermineFormula();
        core::TInt32List doomed;
        for (std::uint32_t a = 1; a <= enumerator.MaxIndex(); ++a)
            if (enumerator.GetData(a) != 0) doomed.Add(static_cast<std::int32_t>(a));
        deleteAtomList(doomed);
        DefineConn();
        DetermineFormula();
        auto item = std::make_unique<TEditedMolecule>();
        copySearchOptions(*item);
        const QueryPreparation result = item->PrepareQuery(fragment.get(), true);
        const bool oneAtom = result == QueryPreparation::kNoBonds && fragment->nAtoms() == 1;
        if (result != QueryPreparation::kPrepared && !oneAtom) {
            FSearchQueryList.clear();
            return result;
        }
        FSearchQueryList.push_back(std::move(item));
    }
    return QueryPreparation::kPrepared;
}

QueryPreparation TEditedMolecule::PrepareQuery(const TSimpleMolecule* SMol, bool calculateIndeces) {
    FSearchQueryList.clear();
    clearQuery();
    if (SMol == nullptr || SMol->nAtoms() == 0) return QueryPreparation::kNoAtoms;

    // The caller's molecule is not changed: its indices are computed on a copy.
    TSimpleMolecule source;
    source.MoleculeCopy(SMol);
    if (calculateIndeces) {
        TSimpleMolecule work;
        work.FIOPT10 = FIOPT10;
        work.FIOPT11 = FIOPT11;
        work.FIOPT13 = FIOPT13;
        IndexOptions options;
        options.isQuery = true;
        geometry::CalculateAllIndeces(source, work, options);
        FIsQuery = false;
    }
    MoleculeCopy(&source);
    if (nAtoms() == 1 && FAtom.GetPeriodicPosition(1) == kHydrogen) return QueryPreparation::kNoAtoms;

    if (const QueryPreparation split = preparationCode([&] { return splitOffComponents(); });
        split != QueryPreparation::kPrepared)
        return split;
    if (nAtoms() == 1 && FAtom.GetPeriodicPosition(1) == kHydrogen) {
        FSearchQueryList.clear();
        return QueryPreparation::kNoAtoms;
    }

    std::vector<std::int32_t> descriptors;
    return preparationCode([&] { return prepareComponent(descriptors); });
}

QueryPreparation TEditedMolecule::prepareComponent(std::vector<std::int32_t>& descriptors) {
    FIsQueryPrepare = true;
    if (FIOPT11) isotopicHydrogensApart(*this);
    else forgetIsotopes(*this);
    if (!fSaveRadicals) stripRAtoms();
    descriptorsFromWedges(descriptors);

    RemoveHydrogen(*this, &QueryQHydr, &QueryEnum, FIOPT11);
    if (FIOPT13 == core::sb_EqualDouble) ATomBondChange(*this);
    DefineConn();
    DefineBondConnection(QueryBk);
    listsCreated_ = true;

    const std::optional<SearchOrder> order = searchOrderFrom(startAtom());
    if (!order) {
        FIsQueryPrepare = false;
        return QueryPreparation::kUnreachableAtom;
    }
    renumberIntoSearchOrder(*order, descriptors);
    collectRequiredElements();
    sortQueryAtomsAndBondsIntoKinds();
    planCisTransChecks();
    if (nBonds() == 0) {
        FIsQueryPrepare = false;
        return QueryPreparation::kNoBonds;
    }
    markAromaticFiveRings();
    planChiralityChecks();
    return QueryPreparation::kPrepared;
}

// R atoms: all of them to the end, in their order; those on a single bond are stripped and their
// attachment atom (numbered as QSMatch counts) remembered.
void TEditedMolecule::stripRAtoms() {
    std::vector<std::uint32_t> order;
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t a = 1; a <= nAtoms(); ++a)
            if (isRAtom(FAtom.GetPeriodicPosition(a)) == (pass == 1)) order.push_back(a);
    reorderAtoms(*this, order);
    bool stripped = false;
    for (std::uint32_t a = nAtoms(); a >= 1 && isRAtom(FAtom.GetPeriodicPosition(a)); --a) {
        if (FAtom.GetNB(a) != 1) continue;
        const std::uint16_t neighbour = FAtom.GetAC(a, 1);
        const std::int32_t bond = bondNumber(static_cast<std::int32_t>(a), neighbour);
        if (bond <= 0 || FBond.GetBondType(static_cast<std::uint32_t>(bond)) != kSingleBond) continue;
        FRadicalsNumbers[FAtom.GetPeriodicPosition(a) - kFirstRAtom] = neighbour;
        deleteAtom(static_cast<std::int32_t>(a), true);
        stripped = true;
    }
    if (stripped) DefineConn();
}

// R/S descriptors from the wedges as drawn, before the hydrogens go, so that a wedge to a
// hydrogen counts. Neighbours rank by their numbers after hydrogen removal, a hydrogen last, as
// an implicit hydrogen ranks where a structure is checked. descriptors: by number after removal.
void TEditedMolecule::descriptorsFromWedges(std::vector<std::int32_t>& descriptors) {
    DefineConn();
    const std::uint32_t drawn = nAtoms();
    std::vector<std::uint32_t> afterRemoval(drawn + 1, 0);
    std::uint32_t heavy = 0;
    for (std::uint32_t a = 1; a <= drawn; ++a)
        if (FAtom.GetPeriodicPosition(a) != kHydrogen) afterRemoval[a] = ++heavy;
    std::vector<std::uint16_t> savedEnumerators(drawn + 1, 0);
    for (std::uint32_t a = 1; a <= drawn; ++a) {
        savedEnumerators[a] = FAtom.GetEnumerator(a);
        FAtom.SetEnumerator(a, afterRemoval[a] != 0 ? static_cast<std::uint16_t>(afterRemoval[a]) : kOpenNeighbourRank);
    }
    descriptors.assign(heavy + 1, 0);
    for (std::uint32_t b = 1; b <= nBonds(); ++b) {
        if (!isWedge(FBond.GetBondType(b))) continue;
        const std::uint16_t a = FBond.GetAtomNumber(b, 1);
        if (a < 1 || a > drawn || afterRemoval[a] == 0 || descriptors[afterRemoval[a]] != 0) continue;
        descriptors[afterRemoval[a]] = SingleAtomicDescriptor(a, static_cast<std::int32_t>(b), true);
    }
    for (std::uint32_t a = 1; a <= drawn; ++a) FAtom.SetEnumerator(a, savedEnumerators[a]);
}

// The start atom: a heteroatom before carbon, then more bonds.
std::uint32_t TEditedMolecule::startAtom() const {
    const std::uint32_t n = nAtoms();
    std::uint32_t start = 1;
    if (n > 2) {
        auto hetero = [&](std::uint32_t a) {
            const int code = FAtom.GetPeriodicPosition(a);
            return code <= kLastNonQueryCode && code != kCarbon;
        };
        for (std::uint32_t c = 2; c <= n; ++c) {
            const bool more = QueryBk.GetNB(c) > QueryBk.GetNB(start);
            if ((more && !hetero(start)) || (hetero(c) && !hetero(start)) || (more && hetero(c) && hetero(start))) start = c;
        }
    }
    return start;
}

// A depth-first walk; each bond is oriented from the atom it was taken at. None when the walk
// leaves atoms unreached.
std::optional<TEditedMolecule::SearchOrder> TEditedMolecule::searchOrderFrom(std::uint32_t start) const {
    const std::uint32_t n = nAtoms(), nb = nBonds();
    SearchOrder order;
    std::vector<std::uint32_t>& atomOrder = order.atomOrder;
    std::vector<std::uint32_t>& bondOrder = order.bondOrder;
    atomOrder.assign(n + 1, 0);
    bondOrder.assign(nb + 1, 0);
    order.bondFrom.assign(nb + 1, 0);
    order.reached.assign(nb + 1, 0);
    std::uint32_t nextAtom = 1, nextBond = 1;
    if (n >= 1) atomOrder[start] = nextAtom++;
    auto firstOpenBond = [&](std::uint32_t a) -> std::uint32_t {
        for (int k = 1; k <= QueryBk.GetNB(a); ++k)
            if (bondOrder[QueryBk.GetBN(a, k)] == 0) return QueryBk.GetBN(a, k);
        return 0;
    };
    for (;;) {
        std::uint32_t current = 0;
        for (std::uint32_t a = 1; a <= n && current == 0; ++a)
            if (atomOrder[a] != 0 && firstOpenBond(a) != 0) current = a;
        if (current == 0) break;
        for (std::uint32_t b = firstOpenBond(current); b != 0; b = firstOpenBond(current)) {
            bondOrder[b] = nextBond++;
            order.bondFrom[b] = current;
            const std::uint32_t other = FBond.getOppositeAtomNo(b, current);
            if (atomOrder[other] != 0) break;
            atomOrder[other] = nextAtom++;
            order.reached[bondOrder[b]] = other;
            current = other;
        }
    }
    if (nextAtom <= n) return std::nullopt;
    return order;
}

// Atoms, bonds and every per-atom and per-bond list of the query into search order.
void TEditedMolecule::renumberIntoSearchOrder(const SearchOrder& order, const std::vector<std::int32_t>& descriptors) {
    const std::uint32_t n = nAtoms(), nb = nBonds();
    const std::vector<std::uint32_t>& atomOrder = order.atomOrder;
    const std::vector<std::uint32_t>& bondOrder = order.bondOrder;
    std::vector<std::uint32_t> atomAt(n + 1, 0);
    for (std::uint32_t a = 1; a <= n; ++a) atomAt[atomOrder[a]] = a;
    std::vector<TSingleAtom> atoms(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) atoms[atomOrder[a]] = FAtom.GetData(a);
    std::vector<TSingleBond> bonds(nb + 1);
    for (std::uint32_t b = 1; b <= nb; ++b) {
        TSingleBond bond = FBond.GetData(b);
        const std::uint32_t other = FBond.getOppositeAtomNo(b, order.bondFrom[b]);
        bond.AT[0] = static_cast<std::uint16_t>(atomOrder[order.bondFrom[b]]);
        bond.AT[1] = static_cast<std::uint16_t>(atomOrder[other]);
        bonds[bondOrder[b]] = bond;
    }
    FBrackets.ReDim(0);
    for (std::uint32_t o = 1; o <= n; ++o) FAtom.PutData(o, atoms[o]);
    for (std::uint32_t o = 1; o <= nb; ++o) FBond.PutData(o, bonds[o]);
    std::vector<std::uint16_t> hydrogens(n + 1, 0);
    for (std::uint32_t a = 1; a <= n; ++a) hydrogens[atomOrder[a]] = QueryQHydr.GetData(a);
    zero(QueryQHydr, n);
    for (std::uint32_t o = 1; o <= n; ++o) QueryQHydr.PutData(o, hydrogens[o]);
    zero(QueryAGer, nb);
    for (std::uint32_t k = 1; k <= nb; ++k)
        QueryAGer.PutData(k, order.reached[k] != 0 ? static_cast<std::uint16_t>(atomOrder[order.reached[k]]) : 0);
    zero(QueryInverse, n);
    for (std::uint32_t a = 1; a <= n; ++a) QueryInverse.PutData(a, static_cast<std::uint16_t>(atomOrder[a]));
    zero(BSTestedStore, nb);
    for (std::uint32_t b = 1; b <= nb; ++b) BSTestedStore.PutData(b, static_cast<std::uint16_t>(bondOrder[b]));
    queryOriginalNumber_.assign(n + 1, 0);
    FQueryChirality.assign(n + 1, 0);
    for (std::uint32_t o = 1; o <= n; ++o) {
        queryOriginalNumber_[o] = static_cast<std::uint16_t>(atomAt[o]);
        FQueryChirality[o] = atomAt[o] < descriptors.size() ? descriptors[atomAt[o]] : 0;
    }
    DefineConn();
    DefineBondConnection(QueryBk);
}

// The formula filter demands only what a structure can hold: real elements counted from the
// query's own atoms (not its formula, which also counts list, R and query atoms); hydrogen never,
// deuterium and tritium only while isotopes count.
void TEditedMolecule::collectRequiredElements() {
    std::array<std::uint32_t, 256> counts{};
    for (std::uint32_t o = 1; o <= nAtoms(); ++o) {
        const TSingleAtom atom = FAtom.GetData(o);
        if ((atom.Special & kAtomListBits) != 0 || atom.NA == kHydrogen) continue;
        if ((atom.NA >= 1 && atom.NA <= kLastElement) || (FIOPT11 && (atom.NA == kDeuterium || atom.NA == kTritium)))
            ++counts[atom.NA];
    }
    for (int code = 1; code < 256; ++code)
        if (counts[code] != 0) requiredElements_.push_back({static_cast<std::uint8_t>(code), counts[code]});
}

// A template is mostly atoms of one kind and bonds of few: the structure atoms and bonds are then
// tested once for each kind, not once for each query atom or bond.
void TEditedMolecule::sortQueryAtomsAndBondsIntoKinds() {
    const std::uint32_t n = nAtoms();
    queryAtomKind_.assign(n + 1, 0);
    std::vector<TSingleAtom> atoms(n + 1);
    for (std::uint32_t a = 1; a <= n; ++a) atoms[a] = FAtom.GetData(a);
    auto alike = [&](std::uint32_t a, std::uint32_t b) {
        const TSingleAtom &x = atoms[a], &y = atoms[b];
        return x.NA == y.NA && x.NV == y.NV && x.NC == y.NC && x.IZ == y.IZ && x.RL == y.RL && x.NB == y.NB &&
               x.Special == y.Special && std::equal(std::begin(x.AList), std::end(x.AList), std::begin(y.AList)) &&
               QueryQHydr.GetData(a) == QueryQHydr.GetData(b) && (FQueryChirality[a] != 0) == (FQueryChirality[b] != 0);
    };
    queryAtomKinds_ = sortIntoKinds(n, alike, queryAtomKind_);

    const std::uint32_t nb = nBonds();
    queryBondKind_.assign(nb + 1, 0);
    auto bondsAlike = [&](std::uint32_t a, std::uint32_t b) {
        const TSingleBond x = FBond.GetData(a), y = FBond.GetData(b);
        return x.TB == y.TB && x.DB == y.DB && x.Special == y.Special && x.BEnumerator == y.BEnumerator;
    };
    queryBondKinds_ = sortIntoKinds(nb, bondsAlike, queryBondKind_);
}

// Cis/trans relations, each checked when the last of its three bonds is assigned.
void TEditedMolecule::planCisTransChecks() {
    const std::uint32_t nb = nBonds();
    QueryStas.assign(nb + 1, {});
    for (std::uint32_t p = 1; p <= nb; ++p) {
        const TSingleBond bond = FBond.GetData(p);
        if (bond.Special <= 2) continue;
        QueryTestSpace = true;
        for (int i = 1; i <= QueryBk.GetNB(bond.AT[0]); ++i) {
            const std::uint16_t first = QueryBk.GetBN(bond.AT[0], i);
            if (first == p) continue;
            for (int s = 1; s <= QueryBk.GetNB(bond.AT[1]); ++s) {
                const std::uint16_t second = QueryBk.GetBN(bond.AT[1], s);
                if (second == p || second == first) continue;
                const CisTransCheck check{static_cast<std::uint16_t>(p), first, second, SProduct(*this, p, second, first)};
                QueryStas[std::max<std::uint32_t>({p, first, second})].push_back(check);
            }
        }
    }
}

// An A atom in a five-membered ring drawn with double bonds stands for an aromatic ring.
void TEditedMolecule::markAromaticFiveRings() {
    // Without a double bond no ring is drawn so; a ring template has none, and its A atoms would each
    // have their ring walked for nothing.
    bool doubleBond = false;
    for (std::uint32_t b = 1; b <= nBonds() && !doubleBond; ++b) doubleBond = FBond.GetBondType(b) == kDoubleBond;
    if (!doubleBond) return;
    for (std::uint32_t a = 1; a <= nAtoms(); ++a) {
        if (FAtom.GetPeriodicPosition(a) != kAnyAtom || QueryBk.GetNB(a) == 0) continue;
        int fiveRingBonds = 0;
        bool aromatic = false;
        for (int k = 1; k <= QueryBk.GetNB(a); ++k) {
            const int db = FBond.GetCyclic(QueryBk.GetBN(a, k));
            fiveRingBonds += !inAromaticRing(db) && smallestRingBonds(db) == 5;
            aromatic = aromatic || inAromaticRing(db);
        }
        if (fiveRingBonds < 2 || aromatic) continue;
        core::TListar ring;
        std::uint16_t size = 0;
        VaweBond(QueryBk.GetBN(a, 1), QueryBk, size, ring);
        if (size != 5) continue;
        bool doubles = true;
        for (std::uint16_t k = 1; k <= size && doubles; ++k) {
            const std::uint16_t first = FBond.GetAtomNumber(ring.GetData(k), 1);
            if (first == a) continue;
            bool hasDouble = false;
            for (int j = 1; j <= QueryBk.GetNB(first); ++j)
                hasDouble = hasDouble || FBond.GetBondType(QueryBk.GetBN(first, j)) == kDoubleBond;
            doubles = hasDouble;
        }
        if (doubles)
            for (std::uint16_t k = 1; k <= size; ++k) FBond.SetEnumerator(ring.GetData(k), kAromaticQueryBond);
    }
}

// Each chiral atom is checked when the last of its bonds is assigned: its neighbours are then all
// matched.
void TEditedMolecule::planChiralityChecks() {
    FCheckChirality.assign(nBonds() + 1, {});
    for (std::uint32_t o = 1; o <= nAtoms(); ++o) {
        if (FQueryChirality[o] == 0) continue;
        FChiralityDetected = true;
        QueryStereoQ = true;
        std::uint32_t last = 0;
        for (int k = 1; k <= QueryBk.GetNB(o); ++k) last = std::max<std::uint32_t>(last, QueryBk.GetBN(o, k));
        if (last != 0) FCheckChirality[last].push_back(static_cast<std::uint16_t>(o));
    }
}

// ---- the search ----

bool TEditedMolecule::searchable(const TSimpleMolecule* Molecule1) {
    cancelled_ = stopToken_.stop_requested();
    if (cancelled_) return false;
    if (Molecule1 == nullptr || Molecule1->nAtoms() == 0) return false;
    const bool oneAtom = nAtoms() == 1 && listsCreated_;
    return FIsQueryPrepare || oneAtom;
}

bool TEditedMolecule::FragmentSearch(const TSimpleMolecule* Molecule1, core::TVirtArray* BondLabel) {
    if (!searchable(Molecule1)) return false;
    // Any error during the search, a failed resize too, answers no match.
    return platform::absorbAnyFailure([&] { return searchCopyOf(*Molecule1, BondLabel); },
                                      [&](const std::exception& error) {
                                          SetLastError(error.what());
                                          return false;
                                      });
}

bool TEditedMolecule::FragmentSearchAmong(TSimpleMolecule& structure, std::span<const std::uint64_t> mayStand) {
    if (!searchable(&structure)) return false;
    const Normalizing normalizing = normalizingOf(structure);
    // Expanding groups numbers the atoms anew: such a structure is searched without the say.
    if (!normalizing.groups) mayStand_ = mayStand;
    const platform::ScopeExit forget([this] { mayStand_ = {}; });
    // The search writes into its structure only to hold the atoms of a further component and to rank
    // neighbours for a chirality check; with neither, a structure that normalising would leave as it
    // is is searched where it lies, and the copy (the largest part of a search of a template in a
    // small fragment) is saved.
    const bool asIs = !normalizing.changes() && FSearchQueryList.empty() && (!FChiralityDetected || FIgnoreStereo);
    return platform::absorbAnyFailure(
        [&] { return asIs ? searchNormalized(structure, nullptr) : searchCopyOf(structure, nullptr); },
        [&](const std::exception& error) {
            SetLastError(error.what());
            return false;
        });
}

bool TEditedMolecule::FragmentSearchInPlace(TSimpleMolecule& structure) {
    if (!searchable(&structure)) return false;
    return platform::absorbAnyFailure(
        [&] {
            normalizeForSearch(structure);
            return searchNormalized(structure, nullptr);
        },
        [&](const std::exception& error) {
            SetLastError(error.what());
            return false;
        });
}

bool TEditedMolecule::searchCopyOf(const TSimpleMolecule& Molecule1, core::TVirtArray* BondLabel) {
    // The search normalises the structure and marks atoms; it does so on its own copy.
    if (!searchCopy_) searchCopy_ = std::make_unique<TSimpleMolecule>();
    TSimpleMolecule& S = *searchCopy_;
    S.MoleculeCopy(&Molecule1);
    normalizeForSearch(S);
    return searchNormalized(S, BondLabel);
}

TEditedMolecule::Normalizing TEditedMolecule::normalizingOf(const TSimpleMolecule& S) const {
    Normalizing found;
    for (std::uint32_t a = 1; a <= S.nAtoms(); ++a) {
        // The code, the charge and the isotope lead the atom's record: read in place, as this is asked
        // before every search of a template.
        const std::byte* const record = S.atoms().GetItemPtr(a);
        std::uint8_t code = 0;
        std::int8_t charge = 0, isotope = 0;
        std::memcpy(&code, record + offsetof(TSingleAtom, NA), sizeof code);
        std::memcpy(&charge, record + offsetof(TSingleAtom, NC), sizeof charge);
        std::memcpy(&isotope, record + offsetof(TSingleAtom, IZ), sizeof isotope);
        found.groups = found.groups || code == kGroupAtom;
        found.charges = found.charges || charge != 0;
        // Isotopes forgotten turn deuterium and tritium into hydrogen; told apart, they turn labelled
        // hydrogen into deuterium and tritium. Both clear every difference.
        found.isotopes = found.isotopes || isotope != 0 || (!FIOPT11 && (code == kDeuterium || code == kTritium));
    }
    // Charges change a structure only through a semipolar bond raised: a salt or a zwitterion
    // without one is searched where it lies, as its search changes nothing in it.
    if (found.charges) found.charges = FIOPT13 == core::sb_EqualDouble && raisesSemipolarBond(S);
    return found;
}

void TEditedMolecule::normalizeForSearch(TSimpleMolecule& S) const {
    S.DefineConn();
    const Normalizing normalizing = normalizingOf(S);
    if (normalizing.groups) S.RemoveGroups(false, true, nullptr);
    // Semipolar bonds join charged atoms: without charges (and groups that may bring some) the
    // molecule stays as it is, and so do its connections.
    if (normalizing.groups || normalizing.charges) {
        if (FIOPT13 == core::sb_EqualDouble) ATomBondChange(S);
        S.DefineConn();
    }
    if (FIOPT11) isotopicHydrogensApart(S);
    else forgetIsotopes(S);
}

bool TEditedMolecule::searchNormalized(TSimpleMolecule& S, core::TVirtArray* BondLabel) {
    searchSteps_ = 0;

    // Components after the first find their match among the atoms the earlier ones leave free;
    // when one finds none, the earlier ones go on to their next match. A query of one component
    // takes its first match, and the hold (a function on the heap) is not made for it.
    std::function<bool(TEditedMolecule&, std::size_t)> holdAndGoOn;
    if (!FSearchQueryList.empty())
        holdAndGoOn = [&](TEditedMolecule& component, std::size_t next) -> bool {
            if (next == FSearchQueryList.size()) return true;
            std::vector<std::pair<std::uint32_t, std::uint8_t>> held;
            for (std::uint32_t q = 1; q <= component.nAtoms(); ++q) {
                const std::uint32_t s = component.QueryAQTested.GetData(q);
                if (s == 0 || s > S.nAtoms()) continue;
                held.emplace_back(s, S.atoms().GetPeriodicPosition(s));
                S.atoms().SetPeriodicPosition(s, kUsedAtom);
            }
            TEditedMolecule& sub = *FSearchQueryList[next];
            sub.stopToken_ = stopToken_;
            sub.searchSteps_ = 0;
            const bool found = sub.searchPrepared(S, [&] { return holdAndGoOn(sub, next + 1); });
            if (!found)
                for (const auto& [s, code] : held) S.atoms().SetPeriodicPosition(s, code);
            return found;
        };
    const bool found = holdAndGoOn ? searchPrepared(S, [&] { return holdAndGoOn(*this, 0); }) : searchPrepared(S, {});
    if (!found && stopToken_.stop_requested()) cancelled_ = true;

    if (BondLabel != nullptr && BondLabel->ItemSize() == 4 && nBonds() > 0) {
        BondLabel->ReDim(std::max(BondLabel->MaxIndex(), S.nBonds() / 32 + 1));
        for (std::uint32_t k = 1; k <= BondLabel->MaxIndex(); ++k) {
            const std::uint32_t none = 0;
            BondLabel->PutItem(k, &none);
        }
        if (found)
            for (std::uint32_t sb = 1; sb <= S.nBonds() && sb <= BSTested.MaxIndex(); ++sb)
                if (BSTested.GetData(sb) != 0) core::SetBitInVirtArray(BondLabel, sb, true);
    }
    return found;
}

bool TEditedMolecule::formulaFilterPasses(const TSimpleMolecule& S) const {
    std::array<std::uint32_t, 256> counts{};
    for (std::uint32_t a = 1; a <= S.nAtoms(); ++a) ++counts[S.atoms().GetPeriodicPosition(a)];
    // An A atom of a structure can stand for any query atom.
    const std::uint64_t wildcards = FRejectAnyInStructure ? 0 : counts[kAnyAtom];
    std::uint64_t missing = 0;
    for (const RequiredElement& e : requiredElements_)
        if (counts[e.code] < e.count) missing += e.count - counts[e.code];
    return missing <= wildcards;
}

void TEditedMolecule::readStructure(const TSimpleMolecule& S) {
    const std::uint32_t ns = S.nAtoms(), nbs = S.nBonds();
    structureHydrogens_.assign(ns + 1, 0);
    structureFlags_.assign(ns + 1, 0);
    structureDegree_.assign(ns + 1, 0);
    if (structureNeighbours_.size() < (std::size_t{ns} + 1) * kMaxAtomNeighbours)
        structureNeighbours_.resize((std::size_t{ns} + 1) * kMaxAtomNeighbours);
    // The codes are read in place: every bond asks for both of its ends.
    auto code = [&](std::uint32_t a) {
        std::uint8_t value = 0;
        std::memcpy(&value, S.atoms().GetItemPtr(a) + offsetof(TSingleAtom, NA), sizeof value);
        return value;
    };
    // The bond lists follow DefineBondConnection's rule, whose order the backtracking takes its
    // matches in: bonds in order, up to the 65535 a list can name, none with an end that names no
    // atom, none to an atom already listed, and no more than kMaxAtomNeighbours at an atom.
    constexpr std::uint32_t kMaxListed = 65535;
    for (std::uint32_t b = 1; b <= nbs; ++b) {
        const TSingleBond bond = S.bonds().GetData(b);
        const std::uint16_t a1 = bond.AT[0], a2 = bond.AT[1];
        if (!validAtom(a1, ns) || !validAtom(a2, ns)) continue;
        std::uint8_t flags = 0;
        if (bond.TB == kDoubleBond || bond.TB == kTripleBond) flags |= kStructureUnsaturated;
        if (inAromaticRing(bond.DB)) flags |= kStructureAromatic;
        structureFlags_[a1] |= flags;
        structureFlags_[a2] |= flags;
        if (isWedge(bond.TB)) structureFlags_[a1] |= kStructureStereoCentre;
        if (code(a1) == kHydrogen) ++structureHydrogens_[a2];
        if (code(a2) == kHydrogen) ++structureHydrogens_[a1];
        if (a1 == a2 || b > kMaxListed) continue;
        std::uint8_t &degree1 = structureDegree_[a1], &degree2 = structureDegree_[a2];
        if (degree1 >= kMaxAtomNeighbours || degree2 >= kMaxAtomNeighbours) continue;
        StructureNeighbour* const row1 = structureNeighbours_.data() + std::size_t{a1} * kMaxAtomNeighbours;
        StructureNeighbour* const row2 = structureNeighbours_.data() + std::size_t{a2} * kMaxAtomNeighbours;
        if (std::any_of(row1, row1 + degree1, [&](const StructureNeighbour& n) { return n.atom == a2; })) continue;
        row1[degree1++] = {static_cast<std::uint16_t>(b), a2};
        row2[degree2++] = {static_cast<std::uint16_t>(b), a1};
    }
}

bool TEditedMolecule::searchPrepared(TSimpleMolecule& S, const std::function<bool()>& accept) {
    cancelled_ = false;
    if (!FFormulaFilterDone && !formulaFilterPasses(S)) return false;
    const std::uint32_t ns = S.nAtoms();
    readStructure(S);

    if (nBonds() == 0) {
        if (nAtoms() != 1) return false;
        const TSingleAtom query = FAtom.GetData(1);
        zero(ASTested, ns);
        zero(QueryAQTested, 1);
        for (std::uint32_t s = 1; s <= ns; ++s) {
            if (FIncludedList != nullptr && (FIncludedList->Count() < 1 || FIncludedList->getAsLongint(0) != std::int64_t{s}))
                continue;
            if (!S.atoms().AtomEquivalent(S.atoms().GetData(s), query, structureHydrogens_[s], QueryQHydr.GetData(1), FIOPT10,
                                          FIOPT11, FCompareHard, FRejectAnyInStructure, false))
                continue;
            if ((query.Special & kAromaticAtomBit) != 0 && (structureFlags_[s] & kStructureAromatic) == 0) continue;
            QueryAQTested.PutData(1, static_cast<std::uint16_t>(s));
            ASTested.PutData(s, 1);
            if (!accept || accept()) return true;
            ASTested.PutData(s, 0);
            QueryAQTested.PutData(1, 0);
            if (stopRequested()) return false;
        }
        return false;
    }

    if (searchOnce(S, accept)) return true;
    if (cancelled_) return false;
    bool structureHasWedges = false;
    for (std::uint32_t b = 1; b <= S.nBonds() && !structureHasWedges; ++b) structureHasWedges = isWedge(S.bonds().GetBondType(b));
    if (!QueryStereoQ || !structureHasWedges || FIOPT12 != core::ss_Replace) return false;
    // The mirror image of the query, for this structure only: left on the query it would decide
    // the next structure's match, and the hits would depend on the order of the structures.
    auto mirror = [this] {
        for (std::int32_t& d : FQueryChirality) d = d == 1 ? 2 : d == 2 ? 1 : d;
    };
    mirror();
    const platform::ScopeExit mirrorBack(mirror);
    return searchOnce(S, accept);
}

TEditedMolecule::SearchTables TEditedMolecule::searchTables(const TSimpleMolecule& S) {
    return {structureNeighbours_.data(),
            structureDegree_.data(),
            AEQ.cells(),
            atomCandidateStart_.data(),
            atomCandidates_.data(),
            querySteps_.data(),
            bondVerdicts_.data(),
            std::size_t{S.nBonds()} + 1,
            S.bonds(),
            FBond,
            FCompareHard};
}

bool TEditedMolecule::searchOnce(TSimpleMolecule& S, const std::function<bool()>& accept, const SearchHooks* hooks) {
    const bool chirality = FChiralityDetected && !FIgnoreStereo;
    return listAtomCandidates(S, chirality) && listBondCandidates(S) && backtrack(S, accept, hooks, chirality);
}

bool TEditedMolecule::listAtomCandidates(const TSimpleMolecule& S, bool chirality) {
    const std::uint32_t ns = S.nAtoms(), nq = nAtoms();
    AEQ.reset(ns, nq);
    const CandidateTable::Cells atomFits = AEQ.cells();
    // The structure atoms each query atom may stand on are listed as they are found, ascending: the
    // bond candidates and the start atoms are looked for along them. A query atom or bond without
    // any ends the search before the rest are looked for. A query atom has at most every structure
    // atom: the list is sized for that once.
    atomCandidateStart_.assign(nq + 2, 0);
    if (atomCandidates_.size() < std::size_t{nq} * ns) atomCandidates_.resize(std::size_t{nq} * ns);
    std::uint32_t* const candidateStart = atomCandidateStart_.data();
    std::uint16_t* const candidates = atomCandidates_.data();
    std::uint32_t listed = 0;
    auto mayStandOn = [&](std::uint32_t q, std::uint32_t s) {
        atomFits.put(s, q);
        candidates[listed++] = static_cast<std::uint16_t>(s);
    };
    if (FIncludedList != nullptr) {
        for (std::uint32_t q = 1; q <= nq; ++q) {
            candidateStart[q] = listed;
            if (static_cast<std::int32_t>(q) > FIncludedList->Count()) return false;
            const std::int32_t s = FIncludedList->getAsLongint(static_cast<std::int32_t>(q) - 1);
            if (s < 1 || static_cast<std::uint32_t>(s) > ns) return false;
            mayStandOn(q, static_cast<std::uint32_t>(s));
        }
    } else {
        // Only the atoms the caller's say leaves are compared: the comparison is most of the search
        // on a structure of a few dozen atoms. Each is compared once for each kind of query atom; the
        // verdicts on the first 64 atoms are kept as bits, and a query atom's candidates among them
        // are found a word at a time.
        const std::uint64_t firstAtoms = ns >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << ns) - 1;
        const bool kinds = queryAtomKind_.size() == nq + 1;
        const std::size_t kindCount = kinds ? queryAtomKinds_ : 0;
        atomKindBits_.assign(2 * kindCount, 0);
        atomVerdicts_.assign(ns > 64 ? kindCount * (ns + 1) : 0, 0);
        const std::uint8_t* const flagsOf = structureFlags_.data();
        for (std::uint32_t q = 1; q <= nq; ++q) {
            candidateStart[q] = listed;
            const TSingleAtom query = FAtom.GetData(q);
            const std::uint16_t queryHydrogens = QueryQHydr.GetData(q);
            auto passes = [&](std::uint32_t s) {
                std::uint8_t neighbours = 0;
                std::memcpy(&neighbours, S.atoms().GetItemPtr(s) + offsetof(TSingleAtom, NB), sizeof neighbours);
                if (neighbours < query.NB) return false;
                const std::uint8_t flags = flagsOf[s];
                if ((query.Special & kAromaticAtomBit) != 0 && (flags & kStructureAromatic) == 0) return false;
                if (chirality && FQueryChirality[q] != 0 && (flags & kStructureStereoCentre) == 0) return false;
                return S.atoms().AtomEquivalent(S.atoms().GetData(s), query, structureHydrogens_[s], queryHydrogens, FIOPT10,
                                                FIOPT11, FCompareHard, FRejectAnyInStructure,
                                                (flags & kStructureUnsaturated) != 0);
            };
            const std::uint64_t allowed = q <= mayStand_.size() ? mayStand_[q - 1] & firstAtoms : firstAtoms;
            std::uint64_t passed = 0;
            if (kinds) {
                std::uint64_t* const bits = atomKindBits_.data() + 2 * std::size_t{queryAtomKind_[q]};  // asked, passed
                for (std::uint64_t rest = allowed & ~bits[0]; rest != 0; rest &= rest - 1)
                    if (passes(static_cast<std::uint32_t>(std::countr_zero(rest)) + 1)) bits[1] |= rest & (~rest + 1);
                bits[0] |= allowed;
                passed = allowed & bits[1];
            } else {
                for (std::uint64_t rest = allowed; rest != 0; rest &= rest - 1)
                    if (passes(static_cast<std::uint32_t>(std::countr_zero(rest)) + 1)) passed |= rest & (~rest + 1);
            }
            for (; passed != 0; passed &= passed - 1) mayStandOn(q, static_cast<std::uint32_t>(std::countr_zero(passed)) + 1);
            std::uint8_t* const verdicts =
                kinds && ns > 64 ? atomVerdicts_.data() + std::size_t{queryAtomKind_[q]} * (ns + 1) : nullptr;
            for (std::uint32_t s = 65; s <= ns; ++s) {
                if (verdicts == nullptr) {
                    if (passes(s)) mayStandOn(q, s);
                    continue;
                }
                if (verdicts[s] == 0) verdicts[s] = passes(s) ? 1 : 2;
                if (verdicts[s] == 1) mayStandOn(q, s);
            }
            if (listed == candidateStart[q]) return false;
        }
    }
    candidateStart[nq + 1] = listed;
    return true;
}

bool TEditedMolecule::listBondCandidates(const TSimpleMolecule& S) {
    const std::uint32_t nbs = S.nBonds(), nbq = nBonds();
    // Whether structure bond sb passes the bond test of query bond qb, asked where the search first
    // meets the two and kept for the kind of query bond (each bond its own kind where none are
    // sorted): most structure bonds are never met by most query bonds.
    // (SearchTables::bondPasses).
    const bool bondKinds = queryBondKind_.size() == nbq + 1;
    const std::size_t verdictRow = std::size_t{nbs} + 1;
    bondVerdicts_.assign((bondKinds ? queryBondKinds_ : nbq) * verdictRow, 0);
    querySteps_.resize(nbq + 1);
    const SearchTables tables = searchTables(S);
    const CandidateTable::Cells atomFits = tables.atomFits;
    const std::uint32_t* const candidateStart = tables.candidateStart;
    const std::uint16_t* const candidates = tables.candidates;
    QueryStep* const steps = tables.steps;
    auto bondsAt = [&tables](std::uint32_t s) { return tables.bondsAt(s); };
    auto bondPasses = [&tables](std::uint32_t qb, std::uint32_t sb) { return tables.bondPasses(qb, sb); };
    // A structure bond may stand for a query bond when it passes the bond test and its ends may
    // stand for the query bond's ends, either way round. A query bond without one ends the search
    // before any backtracking: looked for from the candidates of its first atom, along their bonds
    // (the bonds the backtracking walks).
    for (std::uint32_t qb = 1; qb <= nbq; ++qb) {
        const std::uint16_t from = FBond.GetAtomNumber(qb, 1), to = FBond.GetAtomNumber(qb, 2);
        steps[qb] = {from, to, QueryAGer.GetData(qb), static_cast<std::uint16_t>(bondKinds ? queryBondKind_[qb] : qb - 1)};
        bool found = false;
        for (std::uint32_t c = candidateStart[from]; c < candidateStart[from + 1] && !found; ++c)
            for (const auto [sb, across] : bondsAt(candidates[c]))
                if (atomFits.get(across, to) && bondPasses(qb, sb)) {
                    found = true;
                    break;
                }
        if (!found) return false;
    }
    auto bondFits = [&](std::uint32_t qb, std::uint32_t sb, std::uint32_t s1, std::uint32_t s2) {
        const QueryStep& step = steps[qb];
        return ((atomFits.get(s1, step.from) && atomFits.get(s2, step.to)) ||
                (atomFits.get(s2, step.from) && atomFits.get(s1, step.to))) &&
               bondPasses(qb, sb);
    };

    // The start atoms: candidates of the first query atom with a bond that may stand for the first
    // query bond.
    std::vector<std::uint32_t>& starts = startAtoms_;
    starts.clear();
    for (std::uint32_t c = candidateStart[1]; c < candidateStart[2]; ++c) {
        const std::uint32_t s = candidates[c];
        bool bonded = false;
        for (const auto [sb, across] : bondsAt(s)) bonded = bonded || bondFits(1, sb, s, across);
        if (bonded) starts.push_back(s);
    }
    return true;
}

bool TEditedMolecule::backtrack(TSimpleMolecule& S, const std::function<bool()>& accept, const SearchHooks* hooks,
                                bool chirality) {
    const std::uint32_t ns = S.nAtoms(), nbs = S.nBonds(), nq = nAtoms(), nbq = nBonds();
    const SearchTables tables = searchTables(S);
    const CandidateTable::Cells atomFits = tables.atomFits;
    const QueryStep* const steps = tables.steps;
    auto bondsAt = [&tables](std::uint32_t s) { return tables.bondsAt(s); };
    auto bondPasses = [&tables](std::uint32_t qb, std::uint32_t sb) { return tables.bondPasses(qb, sb); };
    const std::vector<std::uint32_t>& starts = startAtoms_;
    zero(QueryAQTested, nq);
    zero(QueryBQTested, nbq);
    zero(QueryBQCounter, nbq);
    zero(ASTested, ns);
    zero(BSTested, nbs);
    // The match so far, both ways, and per query bond the position in its first atom's bond list
    // last tried; sized above and not resized while the search runs.
    const ItemsOf atomOf(QueryAQTested), queryAtomOf(ASTested), bondOf(QueryBQTested), queryBondOf(BSTested),
        tried(QueryBQCounter);
    // Query bond k to the next structure bond, after the ones tried before, at the structure atom
    // its first atom stands on; the match of the bond (and of a newly reached atom) is recorded.
    auto assign = [&](std::uint32_t k) {
        const QueryStep step = steps[k];
        const std::uint16_t s1 = atomOf[step.from];
        if (s1 == 0) return false;
        const std::span<const StructureNeighbour> bonds = bondsAt(s1);
        const auto count = static_cast<std::uint32_t>(bonds.size());
        for (std::uint32_t position = tried[k] + 1U; position <= count; ++position) {
            // Named copies, not a structured binding: clang 14 refuses a lambda that captures one.
            const std::uint16_t sb = bonds[position - 1].bond;
            const std::uint16_t s2 = bonds[position - 1].atom;
            if (queryBondOf[sb] != 0) continue;
            // Both ends stand where they may (the one reached now is asked here, a ring closure's
            // stood when reached): the bond itself is left to ask.
            bool test = (step.reached == 0 ? atomOf[step.to] == s2 : queryAtomOf[s2] == 0 && atomFits.get(s2, step.to)) &&
                        bondPasses(k, sb);
            if (test && QueryTestSpace) {
                auto structureBond = [&](std::uint16_t q) -> std::uint32_t { return q == k ? sb : bondOf[q]; };
                for (const CisTransCheck& check : QueryStas[k]) {
                    if (SProduct(S, structureBond(check.relation), structureBond(check.first), structureBond(check.second)) !=
                        check.scalar) {
                        test = false;
                        break;
                    }
                }
            }
            if (test && chirality && !FCheckChirality[k].empty()) test = chiralityHolds(static_cast<int>(k), S, step.reached, s2);
            if (!test) continue;
            tried[k] = static_cast<std::uint16_t>(position);
            if (step.reached != 0) {
                atomOf[step.to] = s2;
                queryAtomOf[s2] = step.to;
            }
            queryBondOf[sb] = static_cast<std::uint16_t>(k);
            bondOf[k] = sb;
            return true;
        }
        tried[k] = static_cast<std::uint16_t>(count);
        return false;
    };
    auto undo = [&](std::uint32_t k) {
        const std::uint16_t sb = bondOf[k];
        if (sb != 0) queryBondOf[sb] = 0;
        bondOf[k] = 0;
        const std::uint16_t reached = steps[k].reached;
        if (reached == 0) return;
        const std::uint16_t s = atomOf[reached];
        if (s != 0) queryAtomOf[s] = 0;
        atomOf[reached] = 0;
    };
    const std::function<void(int, bool)>* const afterBond = hooks != nullptr && hooks->afterBond ? &hooks->afterBond : nullptr;
    for (const std::uint32_t start : starts) {
        if (stopToken_.stop_requested()) {
            cancelled_ = true;
            return false;
        }
        if (hooks != nullptr && hooks->takeStart && !hooks->takeStart()) break;
        atomOf[1] = static_cast<std::uint16_t>(start);
        queryAtomOf[start] = 1;
        std::uint32_t k = 1;
        for (;;) {
            if (stopRequested()) return false;
            const bool assigned = assign(k);
            if (afterBond != nullptr) (*afterBond)(static_cast<int>(k), assigned);
            if (assigned) {
                if (k < nbq) {
                    ++k;
                    continue;
                }
                if (!accept || accept()) return true;
                if (stopRequested()) return false;
                undo(k);  // and try the bond's next candidate
                continue;
            }
            tried[k] = 0;
            if (k == 1) break;
            --k;
            undo(k);
        }
        // Every later bond has been undone on the way back: only the start atom is left.
        queryAtomOf[start] = 0;
        atomOf[1] = 0;
    }
    return false;
}

bool TEditedMolecule::chiralityHolds(int bond, TSimpleMolecule& S, std::uint32_t newAtom, std::uint32_t newStructureAtom) {
    // The descriptor is read with the structure's neighbours ranked by the query's numbers; the
    // ranks live in AEnumerator of the search's own copy and are cleared again.
    if (newAtom != 0) {
        QueryAQTested.PutData(newAtom, static_cast<std::uint16_t>(newStructureAtom));
        ASTested.PutData(newStructureAtom, static_cast<std::uint16_t>(newAtom));
    }
    bool holds = true;
    for (std::uint16_t o : FCheckChirality[static_cast<std::uint32_t>(bond)]) {
        for (int k = 1; k <= QueryBk.GetNB(o); ++k) {
            const std::uint16_t neighbour = FBond.getOppositeAtomNo(QueryBk.GetBN(o, k), o);
            if (QueryAQTested.GetData(neighbour) == 0) throw platform::EInOutError("Algorithm error");
        }
        const std::uint16_t centre = QueryAQTested.GetData(o);
        const int nb = S.atoms().GetNB(centre);
        int open = 0;
        for (int k = 1; k <= nb; ++k) {
            const std::uint16_t x = S.atoms().GetAC(centre, k);
            const std::uint16_t q = x <= ASTested.MaxIndex() ? ASTested.GetData(x) : 0;
            open += q == 0;
            S.atoms().SetEnumerator(x, q != 0 ? queryOriginalNumber_[q] : kOpenNeighbourRank);
        }
        // One neighbour the query leaves open stands where the query's implicit hydrogen is; with two
        // the configuration is not the query's to judge.
        const std::int32_t descriptor = open <= 1 ? S.SingleAtomicDescriptor(centre, 0, true) : 0;
        for (int k = 1; k <= nb; ++k) S.atoms().SetEnumerator(S.atoms().GetAC(centre, k), 0);
        if (descriptor != FQueryChirality[o]) {
            holds = false;
            break;
        }
    }
    if (newAtom != 0) {
        QueryAQTested.PutData(newAtom, 0);
        ASTested.PutData(newStructureAtom, 0);
    }
    return holds;
}

// ---- geometry of cis/trans relations ----

std::uint8_t TEditedMolecule::SProduct(const TSimpleMolecule& Molecule, std::uint32_t BR, std::uint32_t I1, std::uint32_t I2) {
    const TBondArray& bonds = Molecule.bonds();
    const std::uint32_t count = bonds.NBonds();
    if (BR < 1 || BR > count || I1 < 1 || I1 > count || I2 < 1 || I2 > count) return 0;
    const std::uint16_t p0 = bonds.GetAtomNumber(BR, 1), p1 = bonds.GetAtomNumber(BR, 2);
    auto farAtom = [&](std::uint32_t b) {
        const std::uint16_t e1 = bonds.GetAtomNumber(b, 1);
        return e1 != p0 && e1 != p1 ? e1 : bonds.GetAtomNumber(b, 2);
    };
    const std::uint16_t p2 = farAtom(I1), p3 = farAtom(I2);
    const TAtomArray& atoms = Molecule.atoms();
    for (std::uint16_t a : {p0, p1, p2, p3})
        if (a < 1 || a > atoms.NAtoms()) return 0;
    const double ux = atoms.GetXCoor(p1) - atoms.GetXCoor(p0), uy = atoms.GetYCoor(p1) - atoms.GetYCoor(p0);
    auto cross = [&](std::uint16_t p) {
        return ux * (atoms.GetYCoor(p) - atoms.GetYCoor(p0)) - uy * (atoms.GetXCoor(p) - atoms.GetXCoor(p0));
    };
    const double d1 = cross(p2), d2 = cross(p3);
    if (d1 == 0 || d2 == 0) return 0;
    return (d1 > 0) == (d2 > 0) ? 1 : 2;
}

int TEditedMolecule::findSProduct(const TSimpleMolecule& sm, int an1, int an2, int anConnectedTo1, int anConnectedTo2, int& BR) {
    int first = 0, second = 0;
    BR = 0;
    auto joins = [&](std::uint32_t b, int x, int y) {
        const int e1 = sm.bonds().GetAtomNumber(b, 1), e2 = sm.bonds().GetAtomNumber(b, 2);
        return (e1 == x && e2 == y) || (e1 == y && e2 == x);
    };
    for (std::uint32_t b = 1; b <= sm.nBonds(); ++b) {
        if (joins(b, an1, an2)) BR = static_cast<int>(b);
        if (joins(b, an1, anConnectedTo1)) first = static_cast<int>(b);
        if (joins(b, an2, anConnectedTo2)) second = static_cast<int>(b);
    }
    if (BR == 0 || first == 0 || second == 0) return 0;
    if (inRing(sm.bonds().GetCyclic(static_cast<std::uint32_t>(BR)))) return 0;
    return SProduct(sm, static_cast<std::uint32_t>(BR), static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second));
}

// ---- the match in the caller's numbering ----

int TEditedMolecule::QSMatch(int i) const {
    if (!listsCreated_ || i < 1 || static_cast<std::uint32_t>(i) > QueryEnum.MaxIndex()) return -1;
    const std::int32_t e = QueryEnum.GetData(static_cast<std::uint32_t>(i));
    if (e == 0) return -1;
    const auto atom = static_cast<std::uint32_t>(e > 0 ? e : -e);
    if (atom > QueryInverse.MaxIndex()) return -1;
    const std::uint16_t searchNumber = QueryInverse.GetData(atom);
    if (searchNumber == 0 || searchNumber > QueryAQTested.MaxIndex()) return -1;
    const int matched = QueryAQTested.GetData(searchNumber);
    return e > 0 ? matched : -matched;
}

int TEditedMolecule::AtomQueryEnumerator(int i) const {
    if (!listsCreated_ || i < 1 || static_cast<std::uint32_t>(i) > QueryEnum.MaxIndex()) return -1;
    const std::int32_t e = QueryEnum.GetData(static_cast<std::uint32_t>(i));
    if (e == 0) return -1;
    const auto atom = static_cast<std::uint32_t>(e > 0 ? e : -e);
    if (atom > QueryInverse.MaxIndex()) return -1;
    const int searchNumber = QueryInverse.GetData(atom);
    return e > 0 ? searchNumber : -searchNumber;
}

int TEditedMolecule::BondQueryMatch(int b) const {
    if (!listsCreated_ || b < 1 || static_cast<std::uint32_t>(b) > BSTestedStore.MaxIndex()) return 0;
    const std::uint16_t searchNumber = BSTestedStore.GetData(static_cast<std::uint32_t>(b));
    if (searchNumber == 0 || searchNumber > QueryBQTested.MaxIndex()) return 0;
    return QueryBQTested.GetData(searchNumber);
}

int TEditedMolecule::AtomConnectedWithRadical(int k) const {
    return k >= 1 && k <= 9 ? FRadicalsNumbers[static_cast<std::size_t>(k - 1)] : 0;
}

int TEditedMolecule::RadicalMatch(int k) const {
    const int atom = AtomConnectedWithRadical(k);
    if (atom <= 0) return 0;
    const int matched = QSMatch(atom);
    return matched > 0 ? matched : 0;
}

void TEditedMolecule::GetConnectedAtomBond(const TSimpleMolecule& structure, int k, bool& hasHydrogen, std::vector<int>& bonds,
                                           std::vector<int>& atoms) const {
    std::fill(bonds.begin(), bonds.end(), 0);
    std::fill(atoms.begin(), atoms.end(), 0);
    hasHydrogen = false;
    const int a = RadicalMatch(k);
    if (a <= 0 || static_cast<std::uint32_t>(a) > structure.nAtoms()) return;
    int wanted = 1;
    for (int j = 1; j < k; ++j) wanted += RadicalMatch(j) == a;
    int seen = 0;
    for (std::uint32_t b = 1; b <= structure.nBonds(); ++b) {
        const int e1 = structure.bonds().GetAtomNumber(b, 1), e2 = structure.bonds().GetAtomNumber(b, 2);
        if (e1 != a && e2 != a) continue;
        if (b <= BSTested.MaxIndex() && BSTested.GetData(b) != 0) continue;
        if (++seen != wanted) continue;
        if (bonds.empty()) bonds.resize(1);
        if (atoms.empty()) atoms.resize(1);
        bonds[0] = static_cast<int>(b);
        atoms[0] = e1 == a ? e2 : e1;
        break;
    }
    hasHydrogen = structure.GetNH(a) > 0;
}

// ---- many structures ----

StructureSearchResult SearchStructures(TEditedMolecule& query, std::size_t count,
                                       const std::function<const TSimpleMolecule*(std::size_t)>& structureAt) {
    StructureSearchResult result;
    const ScreenWords queryScreens = moleculeScreens(query);
    for (std::size_t k = 0; k < count; ++k) {
        if (query.stopToken().stop_requested()) {
            result.cancelled = true;
            break;
        }
        const TSimpleMolecule* structure = structureAt(k);
        ++result.searched;
        if (structure == nullptr) continue;
        if (!ScreensContain(moleculeScreens(*structure), queryScreens)) {
            ++result.screenedOut;
            continue;
        }
        if (query.FragmentSearch(structure, nullptr)) result.hits.push_back(k);
        if (query.Cancelled()) {
            result.cancelled = true;
            --result.searched;
            break;
        }
    }
    return result;
}

}  // namespace geometry
