#include "core/molecule.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "core/chem_codes.h"
#include "core/fragment_walker.h"
#include "core/molecule_kekule.h"

namespace core {

using namespace chem;

namespace {

constexpr std::uint32_t kMaxNumbered = 65535;  // atom and bond numbers are 16-bit
constexpr int kHighestPlainAtomCode = 136;     // T; codes above are pseudo atoms

// TBondArray::GetValence of every bond type a record can hold: DefineConn asks it at both ends of
// every bond of every record read, through a reference taken once per call.
const std::array<std::uint8_t, 256>& valencesOfTypes() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> valences{};
        for (int t = 0; t < 256; ++t) valences[t] = static_cast<std::uint8_t>(TBondArray::GetValence(t));
        return valences;
    }();
    return table;
}

// The bonds that enter the neighbour tables, per atom in bond order: the one rule behind DefineConn
// and DefineBondConnection (see the header). Bonds with an end that names no atom are skipped, and
// so are bonds past 65535, which a 16-bit bond table cannot hold. Lists holds the tables being
// written, each atom's found once per bond as record(atom): count(record), joined(record, atom, other),
// and add(record, other, bond, weight) with the bond's weight(bond record). The bond records are read
// in place, one after the other: every molecule a layout makes walks them many times.
template <typename Lists> void enterBonds(std::uint32_t n, const TBondArray& bonds, Lists& lists, std::uint32_t firstBond = 1) {
    const std::uint32_t m = std::min(bonds.NBonds(), kMaxNumbered);
    if (firstBond > m) return;
    const std::byte* record = bonds.Memory() + std::size_t{firstBond - 1} * sizeof(TSingleBond);
    for (std::uint32_t b = firstBond; b <= m; ++b, record += sizeof(TSingleBond)) {
        std::uint16_t ends[2];
        std::memcpy(ends, record + offsetof(TSingleBond, AT), sizeof ends);
        const std::uint32_t a1 = ends[0], a2 = ends[1];
        if (!validAtom(a1, n) || !validAtom(a2, n) || a1 == a2) continue;
        std::byte *const at1 = lists.record(a1), *const at2 = lists.record(a2);
        if (lists.count(at1) >= kMaxAtomNeighbours || lists.count(at2) >= kMaxAtomNeighbours) continue;
        if (lists.joined(at1, a1, a2)) continue;
        const auto weight = lists.weight(b, record);
        lists.add(at2, a1, b, weight);
        lists.add(at1, a2, b, weight);
    }
}

// The neighbour lists of DefineConn, written straight into the atom records, which every molecule a
// layout makes has built many times: NB and AC[0..NB-1] grow bond by bond, and CurrValence sums the
// valences of the bonds entered (20 bonds of at most 3 each fit its byte). The rest of the record
// is neither read nor written. The atoms before firstAtom keep the lists they hold.
class AtomLists {
public:
    AtomLists(TAtomArray& atoms, const std::vector<int>& types, std::uint32_t firstAtom = 1)
        : records_(atoms.Memory()), types_(types), valenceOf_(valencesOfTypes()) {
        const std::uint32_t n = atoms.NAtoms();
        for (std::uint32_t a = std::max(firstAtom, 1u); a <= n; ++a) {
            record(a)[offsetof(TSingleAtom, NB)] = std::byte{0};
            record(a)[offsetof(TSingleAtom, CurrValence)] = std::byte{0};
        }
    }
    std::byte* record(std::uint32_t atom) const { return records_ + std::size_t{atom - 1} * sizeof(TSingleAtom); }
    static std::uint8_t count(const std::byte* at) { return static_cast<std::uint8_t>(at[offsetof(TSingleAtom, NB)]); }
    static bool joined(const std::byte* at, std::uint32_t, std::uint32_t other) {
        const std::byte* list = at + offsetof(TSingleAtom, AC);
        for (int k = count(at); k > 0; --k, list += sizeof(std::uint16_t)) {
            std::uint16_t x;
            std::memcpy(&x, list, sizeof x);
            if (x == other) return true;
        }
        return false;
    }
    // The valence the bond adds at each end.
    std::uint8_t weight(std::uint32_t bond, const std::byte* bondRecord) const {
        const std::uint8_t type = types_.empty() ? static_cast<std::uint8_t>(bondRecord[offsetof(TSingleBond, TB)])
                                                 : static_cast<std::uint8_t>(types_[bond]);
        return valenceOf_[type];
    }
    static void add(std::byte* at, std::uint32_t other, std::uint32_t, std::uint8_t valence) {
        const std::uint8_t k = count(at);
        const auto entry = static_cast<std::uint16_t>(other);
        std::memcpy(at + offsetof(TSingleAtom, AC) + k * sizeof entry, &entry, sizeof entry);
        at[offsetof(TSingleAtom, NB)] = static_cast<std::byte>(k + 1);
        const auto current = static_cast<std::uint8_t>(at[offsetof(TSingleAtom, CurrValence)]);
        at[offsetof(TSingleAtom, CurrValence)] = static_cast<std::byte>(current + valence);
    }

private:
    std::byte* records_;
    const std::vector<int>& types_;  // the bond types a valence counts; empty: those drawn
    const std::array<std::uint8_t, 256>& valenceOf_;
};

// The bond lists of DefineBondConnection, written straight into the table: NB and BN[0..NB-1].
class BondLists {
public:
    BondLists(TBondConnection& table, std::uint32_t n, const TBondArray& bonds)
        : records_(table.Memory()), bondRecords_(bonds.Memory()) {
        for (std::uint32_t a = 1; a <= n; ++a)
            std::memset(record(a) + offsetof(TSingleBondConnection, NB), 0, sizeof(std::uint16_t));
    }
    std::byte* record(std::uint32_t atom) const { return records_ + std::size_t{atom - 1} * sizeof(TSingleBondConnection); }
    static std::uint16_t count(const std::byte* at) { return entry(at, offsetof(TSingleBondConnection, NB)); }
    // An atom's bonds all end at it: the other end of each is the sum of its ends less the atom.
    bool joined(const std::byte* at, std::uint32_t atom, std::uint32_t other) const {
        const std::uint16_t k = count(at);
        for (std::uint16_t i = 0; i < k; ++i) {
            const std::uint32_t bond = entry(at, offsetof(TSingleBondConnection, BN) + i * sizeof(std::uint16_t));
            std::uint16_t ends[2];
            std::memcpy(ends, bondRecords_ + std::size_t{bond - 1} * sizeof(TSingleBond) + offsetof(TSingleBond, AT),
                        sizeof ends);
            if (std::uint32_t{ends[0]} + ends[1] - atom == other) return true;
        }
        return false;
    }
    static std::uint8_t weight(std::uint32_t, const std::byte*) { return 0; }
    static void add(std::byte* at, std::uint32_t, std::uint32_t bond, std::uint8_t) {
        const std::uint16_t k = count(at);
        const auto entry = static_cast<std::uint16_t>(bond), grown = static_cast<std::uint16_t>(k + 1);
        std::memcpy(at + offsetof(TSingleBondConnection, BN) + k * sizeof entry, &entry, sizeof entry);
        std::memcpy(at + offsetof(TSingleBondConnection, NB), &grown, sizeof grown);
    }

private:
    static std::uint16_t entry(const std::byte* at, std::size_t offset) {
        std::uint16_t value;
        std::memcpy(&value, at + offset, sizeof value);
        return value;
    }

    std::byte* records_;
    const std::byte* bondRecords_;  // the bonds the table lists, whose ends it reads in place
};

// Distance of every atom from start (kUnreachedDistance for atoms not reached), at most maxDepth
// bonds away; entry 0 unused.
std::vector<std::uint16_t> distancesFrom(const TAtomArray& atoms, std::uint32_t start, std::uint32_t maxDepth) {
    const std::uint32_t n = atoms.NAtoms();
    std::vector<std::uint16_t> dist(n + 1, kUnreachedDistance);
    if (!validAtom(start, n)) return dist;
    std::vector<std::uint16_t> queue{static_cast<std::uint16_t>(start)};
    dist[start] = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const std::uint32_t atom = queue[i];
        if (dist[atom] >= maxDepth) continue;
        const int nb = atoms.GetNB(atom);
        for (int k = 1; k <= nb; ++k) {
            const std::uint32_t x = atoms.GetAC(atom, k);
            if (validAtom(x, n) && dist[x] == kUnreachedDistance) {
                dist[x] = static_cast<std::uint16_t>(dist[atom] + 1);
                queue.push_back(static_cast<std::uint16_t>(x));
            }
        }
    }
    return dist;
}

void ensureSize(TVirtArray& list, std::uint32_t count) {
    if (list.MaxIndex() < count) list.ReDim(count);
}

// A new plain molecule of the listed atoms (ascending) and the given bonds among them; newNumber
// maps this molecule's atoms to the new numbers and must hold them for every listed atom.
std::unique_ptr<TSimpleMolecule> buildFragment(const TSimpleMolecule& source, std::span<const std::uint16_t> atomList,
                                               std::span<const std::uint32_t> bondList,
                                               const std::vector<std::uint16_t>& newNumber) {
    auto fragment = std::make_unique<TSimpleMolecule>();
    std::vector<TSingleAtom> atoms;
    atoms.reserve(atomList.size());
    for (std::uint16_t a : atomList) atoms.push_back(source.atoms().GetData(a));
    fragment->atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    std::vector<TSingleBond> bonds;
    bonds.reserve(bondList.size());
    for (std::uint32_t b : bondList) {
        TSingleBond bond = source.bonds().GetData(b);
        bond.AT[0] = newNumber[bond.AT[0]];
        bond.AT[1] = newNumber[bond.AT[1]];
        bonds.push_back(bond);
    }
    fragment->bonds().Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
    return fragment;
}

// The bond types whose orders an atom's valence counts where aromatic bonds are counted by a
// Kekule structure: those drawn, except that aromatic bonds take the order of a Kekule structure
// worked out on a copy, so that benzene drawn with aromatic bonds has the hydrogens of benzene.
// Where no Kekule structure exists, an aromatic bond counts 1.5, rounded down once per atom (a
// benzene carbon keeps one hydrogen, a fusion carbon none): that half is added to extra.
std::vector<int> kekuleBondTypes(const TAtomArray& atoms, const TBondArray& bonds, std::vector<int> types,
                                 std::vector<int>& extra) {
    const std::uint32_t m = bonds.NBonds();
    TSimpleMolecule copy;
    std::vector<TSingleAtom> atomRecords(atoms.NAtoms());
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) atomRecords[a - 1] = atoms.GetData(a);
    std::vector<TSingleBond> bondRecords(m);
    for (std::uint32_t b = 1; b <= m; ++b) bondRecords[b - 1] = bonds.GetData(b);
    if (!atomRecords.empty()) copy.atoms().Append(atomRecords.data(), atoms.NAtoms());
    copy.bonds().Append(bondRecords.data(), m);
    // The copy counts its own bonds as drawn: its orders are what is being worked out.
    const bool assigned = AlternateAromaticBonds(copy, ValenceCount::AsDrawn) && copy.nBonds() == m;
    if (assigned) {
        for (std::uint32_t b = 1; b <= m; ++b)
            if (types[b] == kAromaticBond) types[b] = copy.bonds().GetBondType(b);
        return types;
    }
    std::vector<int> aromaticAt(atoms.NAtoms() + 1, 0);
    for (std::uint32_t b = 1; b <= m; ++b) {
        if (types[b] != kAromaticBond) continue;
        for (int end = 1; end <= 2; ++end) {
            const std::uint32_t a = bonds.GetAtomNumber(b, end);
            if (validAtom(a, atoms.NAtoms())) ++aromaticAt[a];
        }
    }
    for (std::uint32_t a = 1; a <= atoms.NAtoms(); ++a) extra[a] += aromaticAt[a] / 2;
    return types;
}

}  // namespace

// ---- connection tables ----

std::optional<std::string> TSimpleMolecule::topologyProblem() const {
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    if (n > kMaxNumbered) return std::to_string(n) + " atoms; at most 65535 can be numbered";
    if (m > kMaxNumbered) return std::to_string(m) + " bonds; at most 65535 can be numbered";
    // Every record read is checked: a sound molecule is told apart in one quick pass, and only a faulty
    // one is walked again below for its message.
    {
        std::vector<std::uint8_t> degreeOf(n + 1, 0);
        std::vector<std::uint32_t> pairs;
        pairs.reserve(m);
        bool sound = true;
        for (std::uint32_t b = 1; b <= m && sound; ++b) {
            const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
            sound = validAtom(a1, n) && validAtom(a2, n) && a1 != a2 && ++degreeOf[a1] <= kMaxAtomNeighbours &&
                    ++degreeOf[a2] <= kMaxAtomNeighbours;
            pairs.push_back(std::min(a1, a2) << 16 | std::max(a1, a2));
        }
        std::sort(pairs.begin(), pairs.end());
        if (sound && std::adjacent_find(pairs.begin(), pairs.end()) == pairs.end()) return std::nullopt;
    }
    std::vector<std::uint8_t> degree(n + 1, 0);
    std::unordered_map<std::uint32_t, std::uint32_t> firstBondOfPair;
    for (std::uint32_t b = 1; b <= m; ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        for (std::uint32_t end : {a1, a2})
            if (!validAtom(end, n))
                return "bond " + std::to_string(b) + " names atom " + std::to_string(end) + ", but the molecule has " +
                       std::to_string(n) + " atoms";
        if (a1 == a2) return "bond " + std::to_string(b) + " joins atom " + std::to_string(a1) + " to itself";
        const std::uint32_t pair = std::min(a1, a2) << 16 | std::max(a1, a2);
        const auto [it, isNew] = firstBondOfPair.emplace(pair, b);
        if (!isNew)
            return "bond " + std::to_string(b) + " joins atoms " + std::to_string(a1) + " and " + std::to_string(a2) +
                   " again (bond " + std::to_string(it->second) + ")";
        for (std::uint32_t end : {a1, a2})
            if (++degree[end] > kMaxAtomNeighbours)
                return "atom " + std::to_string(end) + " has more than " + std::to_string(kMaxAtomNeighbours) + " bonds";
    }
    return std::nullopt;
}

void TSimpleMolecule::DefineConn(ValenceCount count) {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return;
    const std::uint32_t m = FBond.NBonds();
    bool aromatic = false;
    const std::byte* record = FBond.Memory();
    for (std::uint32_t b = 1; b <= m; ++b, record += sizeof(TSingleBond)) {
        std::uint16_t ends[2];
        std::memcpy(ends, record + offsetof(TSingleBond, AT), sizeof ends);
        if (!validAtom(ends[0], n) || !validAtom(ends[1], n)) {
            MoleculeZero();
            return;
        }
        aromatic |= static_cast<std::uint8_t>(record[offsetof(TSingleBond, TB)]) == kAromaticBond;
    }
    // The valences first: with aromatic bonds they define the connections of a copy of the molecule.
    // Most molecules need neither list: their bonds count as drawn and no bracket opens a valence.
    std::vector<int> types, extra;
    if (aromatic && count == ValenceCount::Kekule) {
        types.resize(m + 1, 0);
        for (std::uint32_t b = 1; b <= m; ++b) types[b] = FBond.GetBondType(b);
        extra.resize(n + 1, 0);
        types = kekuleBondTypes(FAtom, FBond, std::move(types), extra);
    }
    // An open valence crosses each polymer bracket at the atoms it names.
    for (std::uint32_t k = 1; k <= FBrackets.MaxIndex() && m > 0; ++k) {
        const TSingleBracket bracket = FBrackets.GetData(k);
        if (!TBracketArray::GetBracketIsPolymer(bracket.BTYPE)) continue;
        if (extra.empty()) extra.resize(n + 1, 0);
        for (std::uint16_t entry : {bracket.BOND1[0], bracket.BOND1[1], bracket.BOND2[0], bracket.BOND2[1]})
            if (validAtom(entry, n)) ++extra[entry];
    }
    AtomLists lists(FAtom, types);
    enterBonds(n, FBond, lists);
    if (extra.empty()) return;
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (extra[a] == 0) continue;
        std::byte* const valence = FAtom.GetItemPtr(a) + offsetof(TSingleAtom, CurrValence);
        *valence = static_cast<std::byte>(std::min(static_cast<int>(*valence) + extra[a], 255));
    }
}

void TSimpleMolecule::enterNewConnections(std::uint32_t firstAtom, std::uint32_t firstBond) {
    const std::uint32_t n = FAtom.NAtoms(), m = FBond.NBonds();
    bool whole = FBrackets.MaxIndex() > 0 || firstAtom == 0 || firstBond == 0, reachesBefore = false;
    for (std::uint32_t b = firstBond; b <= m && !whole; ++b) {
        const std::uint32_t a1 = FBond.GetAtomNumber(b, 1), a2 = FBond.GetAtomNumber(b, 2);
        whole = FBond.GetBondType(b) == kAromaticBond || !validAtom(a1, n) || !validAtom(a2, n);
        reachesBefore = reachesBefore || a1 < firstAtom || a2 < firstAtom;
    }
    for (std::uint32_t b = 1; b < firstBond && reachesBefore && !whole; ++b) whole = FBond.GetBondType(b) == kAromaticBond;
    if (whole) {
        DefineConn();
        return;
    }
    static const std::vector<int> drawnTypes;  // no Kekule structure: every bond counts as drawn
    AtomLists lists(FAtom, drawnTypes, firstAtom);
    enterBonds(n, FBond, lists, firstBond);
}

void TSimpleMolecule::DefineBondConnection(TBondConnection& Bk) const {
    const std::uint32_t n = FAtom.NAtoms();
    ensureSize(Bk, n);
    if (n == 0) return;
    BondLists lists(Bk, n, FBond);
    enterBonds(n, FBond, lists);
}

// ---- walks ----

TSimpleMolecule::Fragment TSimpleMolecule::fragmentOf(std::uint32_t start, std::uint32_t excluded) const {
    FragmentWalker walker(FAtom);
    Fragment fragment;
    const std::span<const std::uint16_t> order = walker.walk(start, excluded, fragment.reachesExcluded);
    fragment.atoms.assign(order.begin(), order.end());
    return fragment;
}

void TSimpleMolecule::Fragment::writeTo(TListar& list) const {
    ensureSize(list, std::max<std::uint32_t>(static_cast<std::uint32_t>(atoms.size()), 1));
    list.PutData(1, 0);
    for (std::size_t i = 0; i < atoms.size(); ++i) list.PutData(static_cast<std::uint32_t>(i + 1), atoms[i]);
}

bool TSimpleMolecule::RingBond(std::uint32_t BN, TListar& List, std::uint16_t& I) const {
    I = 0;
    if (BN == 0 || BN > FBond.NBonds()) return false;
    const Fragment side = fragmentOf(FBond.GetAtomNumber(BN, 1), FBond.GetAtomNumber(BN, 2));
    I = static_cast<std::uint16_t>(side.atoms.size());
    side.writeTo(List);
    return side.reachesExcluded;
}

void TSimpleMolecule::MakeSpheres(std::int32_t ATN, std::int32_t MaxSphere, TListar& List) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return;
    List.ReDim(n);
    for (std::uint32_t a = 1; a <= n; ++a) List.PutData(a, 0);
    if (!validAtom(ATN, n)) return;
    const std::uint32_t maxDepth = MaxSphere < 1 ? kMaxNumbered : static_cast<std::uint32_t>(MaxSphere);
    const std::vector<std::uint16_t> dist = distancesFrom(FAtom, static_cast<std::uint32_t>(ATN), maxDepth);
    for (std::uint32_t a = 1; a <= n; ++a)
        if (dist[a] != kUnreachedDistance)
            List.PutData(a, static_cast<std::uint16_t>(std::min<std::uint32_t>(dist[a] + 1u, 65535u)));
}

bool TSimpleMolecule::CalculateTopoDistance(std::uint32_t AtomNumber, TListar* List) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (List == nullptr || !validAtom(AtomNumber, n)) return false;
    const std::vector<std::uint16_t> dist = distancesFrom(FAtom, AtomNumber, kMaxNumbered);
    List->ReDim(n);
    for (std::uint32_t a = 1; a <= n; ++a) List->PutData(a, dist[a]);
    return true;
}

bool TSimpleMolecule::atomsConnected(std::int32_t an1, std::int32_t an2) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(an1, n) || !validAtom(an2, n)) return false;
    FragmentWalker walker(FAtom);
    bool reachedExcluded = false;
    walker.walk(static_cast<std::uint32_t>(an1), 0, reachedExcluded);
    return walker.reached(static_cast<std::uint32_t>(an2));
}

void TSimpleMolecule::ReturnAllJJ(TInt32List* List, const TLongListar& EQList) const {
    if (List == nullptr || List->Count() == 0) return;
    const auto pair = static_cast<std::uint32_t>(List->getAsLongint(0));
    List->Clear();
    const std::uint32_t a1 = pair & 0xFFFF, a2 = pair >> 16;
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(a1, n) || !validAtom(a2, n)) return;
    // An atom past the end of the class list belongs to no class.
    const std::uint32_t classified = std::min(n, EQList.MaxIndex());
    if (a1 > classified || a2 > classified) return;
    const std::int32_t c1 = EQList.GetData(a1), c2 = EQList.GetData(a2);
    const std::uint16_t d = distancesFrom(FAtom, a1, kMaxNumbered)[a2];
    std::unordered_set<std::uint32_t> listed;
    for (std::uint32_t i = 1; i <= classified; ++i) {
        if (EQList.GetData(i) != c1) continue;
        const std::vector<std::uint16_t> dist = distancesFrom(FAtom, i, kMaxNumbered);
        for (std::uint32_t j = 1; j <= classified; ++j) {
            if (EQList.GetData(j) != c2 || dist[j] != d) continue;
            const std::uint32_t packed = std::max(i, j) << 16 | std::min(i, j);
            if (listed.insert(packed).second) List->Add(static_cast<std::int32_t>(packed));
        }
    }
}

std::int32_t TSimpleMolecule::GetAtomEnviroment(std::int32_t ATN, std::int32_t SphereSize, TInt32List* List) {
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) FAtom.SetEnumerator(a, 0);
    if (List != nullptr) List->Clear();
    DefineConn();
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(ATN, n)) return 0;
    FAtom.SetEnumerator(static_cast<std::uint32_t>(ATN), 1);
    if (List != nullptr) List->Add(ATN);
    if (SphereSize <= 0) return SphereSize;
    std::vector<std::uint16_t> front{static_cast<std::uint16_t>(ATN)}, next;
    for (std::int32_t s = 1; s <= SphereSize; ++s) {
        next.clear();
        for (std::uint16_t atom : front) {
            const int nb = FAtom.GetNB(atom);
            for (int k = 1; k <= nb; ++k) {
                const std::uint32_t x = FAtom.GetAC(atom, k);
                if (!validAtom(x, n) || FAtom.GetEnumerator(x) != 0) continue;
                FAtom.SetEnumerator(x, static_cast<std::uint16_t>(s + 1));
                next.push_back(static_cast<std::uint16_t>(x));
                if (List != nullptr) List->Add(static_cast<std::int32_t>(x));
            }
        }
        if (next.empty()) return s - 1;
        front.swap(next);
    }
    return SphereSize;
}

bool TSimpleMolecule::MoleculeIsSingleFragment() const {
    const std::uint32_t n = FAtom.NAtoms();
    if (n == 0) return true;
    FragmentWalker walker(FAtom);
    bool reachedExcluded = false;
    return walker.walk(1, 0, reachedExcluded).size() == n;
}

// ---- fragments ----

std::unique_ptr<TSimpleMolecule> TSimpleMolecule::ExtractFragment(std::uint32_t AtomN, TListar* Enumerator) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(AtomN, n)) return nullptr;
    if (Enumerator != nullptr) {
        ensureSize(*Enumerator, n);
        for (std::uint32_t a = 1; a <= n; ++a) Enumerator->PutData(a, 0);
    }
    FragmentWalker walker(FAtom);
    bool reachedExcluded = false;
    const std::span<const std::uint16_t> order = walker.walk(AtomN, 0, reachedExcluded);
    std::vector<std::uint16_t> atomList(order.begin(), order.end());
    std::sort(atomList.begin(), atomList.end());
    std::vector<std::uint16_t> newNumber(n + 1, 0);
    for (std::size_t k = 0; k < atomList.size(); ++k) {
        newNumber[atomList[k]] = static_cast<std::uint16_t>(k + 1);
        if (Enumerator != nullptr) Enumerator->PutData(atomList[k], static_cast<std::uint16_t>(k + 1));
    }
    // Both ends are asked for, not only the first: with a stale AC a bond could otherwise leave the
    // fragment and name atom 0 in the copy.
    std::vector<std::uint32_t> bondList;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::uint32_t e1 = FBond.GetAtomNumber(b, 1), e2 = FBond.GetAtomNumber(b, 2);
        if (validAtom(e1, n) && validAtom(e2, n) && newNumber[e1] != 0 && newNumber[e2] != 0) bondList.push_back(b);
    }
    return buildFragment(*this, atomList, bondList, newNumber);
}

void TSimpleMolecule::ExtractFragmentFast(const TInt32List& AList, TSimpleMolecule& SMExtracted) {
    if (&SMExtracted == this) {
        // Emptying the target would empty the source: extract into a copy first.
        TSimpleMolecule extracted;
        ExtractFragmentFast(AList, extracted);
        MoleculeCopy(&extracted);
        return;
    }
    const std::uint32_t n = FAtom.NAtoms();
    for (std::uint32_t a = 1; a <= n; ++a) FAtom.SetEnumerator(a, 0);
    SMExtracted.MoleculeZero();
    std::vector<TSingleAtom> atoms;
    for (std::int32_t p = 0; p < AList.Count() && atoms.size() < kMaxNumbered; ++p) {
        const std::int32_t a = AList.getAsLongint(p);
        if (!validAtom(a, n)) continue;  // a number that names no atom has nothing to copy
        atoms.push_back(FAtom.GetData(static_cast<std::uint32_t>(a)));
        FAtom.SetEnumerator(static_cast<std::uint32_t>(a), static_cast<std::uint16_t>(atoms.size()));
    }
    SMExtracted.FAtom.Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    std::vector<TSingleBond> bonds;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        TSingleBond bond = FBond.GetData(b);
        if (!validAtom(bond.AT[0], n) || !validAtom(bond.AT[1], n)) continue;
        const std::uint16_t e1 = FAtom.GetEnumerator(bond.AT[0]), e2 = FAtom.GetEnumerator(bond.AT[1]);
        if (e1 == 0 || e2 == 0) continue;
        bond.AT[0] = e1;
        bond.AT[1] = e2;
        bonds.push_back(bond);
    }
    SMExtracted.FBond.Append(bonds.data(), static_cast<std::uint32_t>(bonds.size()));
    SMExtracted.DefineConn();
}

void TSimpleMolecule::CreateFragmentList(std::vector<std::unique_ptr<TSimpleMolecule>>& List, ValenceCount count) const {
    const std::uint32_t n = FAtom.NAtoms();
    // Every fragment is found by one walk and gets its bonds in one pass over the bonds, so the cost
    // stays linear however many fragments there are.
    std::vector<std::uint32_t> fragmentOf(n + 1, 0);
    std::vector<std::vector<std::uint16_t>> fragmentAtoms;
    FragmentWalker walker(FAtom);
    for (std::uint32_t a = 1; a <= n && a <= kMaxNumbered; ++a) {
        if (fragmentOf[a] != 0) continue;
        bool reachedExcluded = false;
        const std::span<const std::uint16_t> order = walker.walk(a, 0, reachedExcluded);
        std::vector<std::uint16_t> atomList(order.begin(), order.end());
        std::sort(atomList.begin(), atomList.end());
        fragmentAtoms.push_back(std::move(atomList));
        for (std::uint16_t x : fragmentAtoms.back()) fragmentOf[x] = static_cast<std::uint32_t>(fragmentAtoms.size());
    }
    std::vector<std::vector<std::uint32_t>> fragmentBonds(fragmentAtoms.size());
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::uint32_t e1 = FBond.GetAtomNumber(b, 1), e2 = FBond.GetAtomNumber(b, 2);
        if (validAtom(e1, n) && validAtom(e2, n) && fragmentOf[e1] != 0 && fragmentOf[e1] == fragmentOf[e2])
            fragmentBonds[fragmentOf[e1] - 1].push_back(b);
    }
    std::vector<std::uint16_t> newNumber(n + 1, 0);
    for (std::size_t f = 0; f < fragmentAtoms.size(); ++f) {
        for (std::size_t k = 0; k < fragmentAtoms[f].size(); ++k)
            newNumber[fragmentAtoms[f][k]] = static_cast<std::uint16_t>(k + 1);
        std::unique_ptr<TSimpleMolecule> fragment = buildFragment(*this, fragmentAtoms[f], fragmentBonds[f], newNumber);
        fragment->DefineConn(count);
        fragment->DetermineFormula();
        std::unique_ptr<TSimpleMolecule> copy = Create();
        copy->MoleculeCopy(fragment.get());
        List.push_back(std::move(copy));
    }
    // Larger fragments first, then those with more bonds, then the lighter. A stable sort keeps
    // fragments that tie on all three in the order of their first atoms.
    std::stable_sort(List.begin(), List.end(), [](const auto& x, const auto& y) {
        if (x->nAtoms() != y->nAtoms()) return x->nAtoms() > y->nAtoms();
        if (x->nBonds() != y->nBonds()) return x->nBonds() > y->nBonds();
        return x->MolWeight() < y->MolWeight();
    });
}

// ---- deletion ----

void TSimpleMolecule::deleteAtom(std::int32_t an, bool calcConnection, ValenceCount count) {
    if (!validAtom(an, FAtom.NAtoms())) return;
    // A molecule with a bond to a missing atom is emptied, as DefineConn empties it. The tables are
    // built before the deletion only where none are built after it, which would replace them all.
    if (calcConnection) {
        const std::uint32_t n = FAtom.NAtoms();
        for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
            if (!validAtom(FBond.GetAtomNumber(b, 1), n) || !validAtom(FBond.GetAtomNumber(b, 2), n)) {
                MoleculeZero();
                return;
            }
    } else {
        DefineConn(count);
        if (!validAtom(an, FAtom.NAtoms())) return;  // DefineConn emptied a molecule with a broken bond
    }
    const auto deleted = static_cast<std::uint32_t>(an);
    FAtom.Delete(deleted, 1);  // one notice for this atom: the brackets follow
    std::vector<TSingleBond> kept;
    kept.reserve(FBond.NBonds());
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        TSingleBond bond = FBond.GetData(b);
        if (bond.AT[0] == deleted || bond.AT[1] == deleted) continue;
        for (std::uint16_t& end : bond.AT)
            if (end > deleted) --end;
        kept.push_back(bond);
    }
    FBond.ReDim(static_cast<std::uint32_t>(kept.size()));
    FBond.CopyFrom(kept.data(), 1, static_cast<std::uint32_t>(kept.size()));
    if (calcConnection) DefineConn(count);
}

void TSimpleMolecule::deleteUnconnected(std::int32_t an) {
    DefineConn();
    const std::uint32_t n = FAtom.NAtoms();
    std::vector<std::uint32_t> newNumber(n + 1, 0);
    std::vector<std::uint32_t> doomed;
    for (std::uint32_t a = 1; a <= n; ++a)
        if (FAtom.GetNB(a) == 0 && (an <= 0 || FAtom.GetPeriodicPosition(a) == an)) doomed.push_back(a);
    if (doomed.empty()) {
        DefineConn();
        return;
    }
    // Last to first, one atom at a time, so that each deletion tells the bracket hook its number.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) FAtom.Delete(*it, 1);
    std::uint32_t next = 0;
    std::size_t d = 0;
    for (std::uint32_t a = 1; a <= n; ++a) {
        if (d < doomed.size() && doomed[d] == a) {
            ++d;
            continue;
        }
        newNumber[a] = ++next;
    }
    // An atom without neighbours can still be named by a bond the tables leave out (a bond from the
    // atom to itself): such bonds go with the atom.
    std::vector<TSingleBond> kept;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        TSingleBond bond = FBond.GetData(b);
        if (newNumber[bond.AT[0]] == 0 || newNumber[bond.AT[1]] == 0) continue;
        bond.AT[0] = static_cast<std::uint16_t>(newNumber[bond.AT[0]]);
        bond.AT[1] = static_cast<std::uint16_t>(newNumber[bond.AT[1]]);
        kept.push_back(bond);
    }
    FBond.ReDim(static_cast<std::uint32_t>(kept.size()));
    FBond.CopyFrom(kept.data(), 1, static_cast<std::uint32_t>(kept.size()));
    DefineConn();
}

// ---- small queries ----

void TSimpleMolecule::numberOfGivenTypeAtoms(std::int32_t na, std::int32_t& nUnconnected, std::int32_t& nConnected) const {
    nUnconnected = 0;
    nConnected = 0;
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a) {
        if (FAtom.GetPeriodicPosition(a) != na) continue;
        if (FAtom.GetNB(a) != 0) ++nConnected;
        else ++nUnconnected;
    }
}

bool TSimpleMolecule::hasAromatic() const {
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (FBond.GetBondType(b) == kAromaticBond) return true;
    return false;
}

bool TSimpleMolecule::hasGroup() const {
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a)
        if (FAtom.GetPeriodicPosition(a) > kHighestPlainAtomCode) return true;
    return false;
}

bool TSimpleMolecule::hasGroupAtom() const {
    for (std::uint32_t a = 1; a <= FAtom.NAtoms(); ++a)
        if (FAtom.GetPeriodicPosition(a) == kGroupAtom) return true;
    return false;
}

std::int32_t TSimpleMolecule::getOppositeLabel(std::int32_t atomNo) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (!validAtom(atomNo, n)) return 0;
    const std::uint8_t code = FAtom.GetPeriodicPosition(static_cast<std::uint32_t>(atomNo));
    for (std::uint32_t a = 1; a <= n; ++a)
        if (a != static_cast<std::uint32_t>(atomNo) && FAtom.GetPeriodicPosition(a) == code) return static_cast<std::int32_t>(a);
    return 0;
}

std::int32_t TSimpleMolecule::getOppositeAttachedAtom(std::int32_t atomNo) const {
    const std::int32_t label = getOppositeLabel(atomNo);
    return label == 0 ? 0 : FAtom.GetAC(static_cast<std::uint32_t>(label), 1);
}

void TSimpleMolecule::bondListToAtomList(const TInt32List& bondList, TInt32List& atomList) const {
    atomList.Clear();
    std::vector<std::int32_t> ends;
    for (std::int32_t i = 0; i < bondList.Count(); ++i) {
        const std::int32_t b = bondList.getAsLongint(i);
        if (b < 1 || static_cast<std::uint32_t>(b) > FBond.NBonds()) continue;
        ends.push_back(FBond.GetAtomNumber(static_cast<std::uint32_t>(b), 1));
        ends.push_back(FBond.GetAtomNumber(static_cast<std::uint32_t>(b), 2));
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    for (std::int32_t a : ends) atomList.Add(a);
}

std::int32_t TSimpleMolecule::bondNumber(std::int32_t an1, std::int32_t an2) const {
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b) {
        const std::int32_t e1 = FBond.GetAtomNumber(b, 1), e2 = FBond.GetAtomNumber(b, 2);
        if ((e1 == an1 && e2 == an2) || (e1 == an2 && e2 == an1)) return static_cast<std::int32_t>(b);
    }
    return -1;
}

bool TSimpleMolecule::hasDoubleBond(std::int32_t atomNo, const TBondConnection& bk) const {
    if (atomNo < 1 || static_cast<std::uint32_t>(atomNo) > bk.MaxIndex()) return false;
    const int nb = std::min<int>(bk.GetNB(static_cast<std::uint32_t>(atomNo)), kMaxAtomNeighbours);
    for (int k = 1; k <= nb; ++k) {
        const std::uint32_t b = bk.GetBN(static_cast<std::uint32_t>(atomNo), k);
        if (b >= 1 && b <= FBond.NBonds() && FBond.GetBondType(b) == kDoubleBond) return true;
    }
    return false;
}

bool TSimpleMolecule::atomInRing(std::int32_t atomNo, const TInt32List& bondList) const {
    for (std::int32_t i = 0; i < bondList.Count(); ++i) {
        const std::int32_t b = bondList.getAsLongint(i);
        if (b < 1 || static_cast<std::uint32_t>(b) > FBond.NBonds()) continue;
        if (FBond.GetAtomNumber(static_cast<std::uint32_t>(b), 1) == atomNo ||
            FBond.GetAtomNumber(static_cast<std::uint32_t>(b), 2) == atomNo)
            return true;
    }
    return false;
}

double TSimpleMolecule::usualBondLength(std::int32_t an) const {
    const std::uint32_t n = FAtom.NAtoms();
    if (FBond.NBonds() == 0 || !validAtom(an, n)) return DefaultBondLength;
    FragmentWalker walker(FAtom);
    bool reachedExcluded = false;
    walker.walk(static_cast<std::uint32_t>(an), 0, reachedExcluded);
    std::vector<double> lengths;
    for (std::uint32_t b = 1; b <= FBond.NBonds(); ++b)
        if (walker.reached(FBond.GetAtomNumber(b, 1)) && walker.reached(FBond.GetAtomNumber(b, 2)))
            lengths.push_back(BondLength(b));
    const std::size_t k = lengths.size() / 3;
    if (k == 0) {
        if (lengths.empty()) return 1.0;  // the average bond length of a fragment without bonds
        double sum = 0;
        for (double length : lengths) sum += length;
        return sum / double(lengths.size());
    }
    // The middle third is chosen and averaged from the lengths in single precision.
    std::vector<float> single(lengths.begin(), lengths.end());
    std::sort(single.begin(), single.end());
    double sum = 0;
    for (std::size_t i = k; i <= 2 * k; ++i) sum += single[i];
    return sum / double(k + 1);
}

}  // namespace core
