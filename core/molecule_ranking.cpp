// Substituent ranking and the stereocentre tests built on it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/chem_codes.h"
#include "core/molecule.h"

namespace core {

using namespace chem;

namespace {

constexpr int kMaxSubstituents = 4;
// The caller's list always receives six entries, whatever the bond count.
constexpr std::uint32_t kRankListEntries = 6;

// Decision matrix values: M[i][j] = kPrecedes when i precedes j, kFollows when j precedes i.
constexpr int kUndecided = 0;
constexpr int kFollows = 1;
constexpr int kPrecedes = 2;
// A pair that a Z/E ranking leaves tied; large enough that neither member can win.
constexpr int kTied = 10;
// The score of the left-out double bond of a Z/E ranking: never the winner.
constexpr int kLeftOutScore = 100;

// The atoms as the ranking sees them: the far atom of a left-out double bond counts as code 0,
// so that the rest of its end is ranked as if that side were empty. Nothing is written to the
// molecule, which stays readable by others meanwhile.
class RankingView {
public:
    RankingView(const TSimpleMolecule& mol, std::uint32_t hiddenAtom) : mol_(mol), hidden_(hiddenAtom) {}

    int code(std::uint32_t atom) const { return atom == hidden_ ? 0 : mol_.atoms().GetPeriodicPosition(atom); }
    int isotope(std::uint32_t atom) const {
        const int difference = mol_.atoms().GetIzotopDifference(atom);
        return difference == kNoIsotope ? 0 : difference;
    }

    // The order in which substituents are numbered (signed: an isotope may lower it).
    int numberingKey(std::uint32_t atom) const { return 10 * code(atom) + isotope(atom); }
    // The neighbours of the centre. Tritium sits just above deuterium, as hydrogen with an isotope
    // difference of 2 would, rather than above every element as its atom code would put it.
    std::uint16_t firstSphereKey(std::uint32_t atom) const {
        const int c = code(atom);
        if (c == kDeuterium) return 110;
        if (c == kTritium) return 120;
        return static_cast<std::uint16_t>(100 * c + 10 * isotope(atom));
    }
    // Atom X (code atomCode) reached from an atom of code fromCode beyond the first sphere.
    std::uint16_t laterSphereKey(int fromCode, std::uint32_t atom, int atomCode) const {
        const int own = atomCode == kDeuterium ? 5 : atomCode == kTritium ? 6 : 4 * atomCode + isotope(atom);
        return static_cast<std::uint16_t>(230 * fromCode + own);
    }
    // The last tie-break: the element, then the hydrogens the atom carries.
    std::uint16_t fallbackKey(std::uint32_t atom) const {
        return static_cast<std::uint16_t>(230 * code(atom) + mol_.GetNH(static_cast<std::int32_t>(atom)));
    }

private:
    const TSimpleMolecule& mol_;
    std::uint32_t hidden_;
};

// Sphere values of the atoms a substituent's exploration reached, by atom number, without a pass
// over every atom per centre (a long chain asks about hundreds of centres): the values live in
// per-thread slots stamped with the exploration they belong to, and a slot of another exploration
// reads 0. Each substituent of a centre has slots of its own (which: 0 to 3); a map made while
// another with the same which is alive in its thread gets slots of its own.
class SphereMap {
public:
    SphereMap(std::size_t atomEntries, std::size_t which)
        : storage_(kept()[which].inUse ? own_ : kept()[which]) {
        storage_.inUse = true;
        if (++storage_.stamp == 0) {
            // The stamps went round: no slot may look current.
            std::fill(storage_.slots.begin(), storage_.slots.end(), Slot{});
            storage_.stamp = 1;
        }
        if (storage_.slots.size() < atomEntries) storage_.slots.resize(atomEntries);
    }
    ~SphereMap() { storage_.inUse = false; }
    SphereMap(const SphereMap&) = delete;
    SphereMap& operator=(const SphereMap&) = delete;

    std::uint32_t operator[](std::uint32_t atom) const {
        const Slot& slot = storage_.slots[atom];
        return slot.stamp == storage_.stamp ? slot.value : 0;
    }
    void set(std::uint32_t atom, std::uint32_t value) {
        Slot& slot = storage_.slots[atom];
        if (slot.stamp != storage_.stamp) reached_.push_back(atom);
        slot = {storage_.stamp, value};
    }
    // Every atom given a value, once each.
    const std::vector<std::uint32_t>& reached() const { return reached_; }

private:
    struct Slot {
        std::uint32_t stamp = 0;
        std::uint32_t value = 0;
    };
    struct Storage {
        std::vector<Slot> slots;
        std::uint32_t stamp = 0;
        bool inUse = false;
    };
    static std::array<Storage, kMaxSubstituents>& kept() {
        thread_local std::array<Storage, kMaxSubstituents> storage;
        return storage;
    }
    Storage own_;
    Storage& storage_;
    std::vector<std::uint32_t> reached_;
};

// One substituent of the centre: its bond, its first atom and how far its exploration has come.
struct Substituent {
    std::uint16_t bond = 0;
    std::uint16_t atom = 0;
    // 0 unreached, 1 the centre, 2 the first atom, s reached in sphere s (one entry per atom).
    std::unique_ptr<SphereMap> sphere;
    // The atoms whose sphere value is the one being explored next.
    std::vector<std::uint32_t> frontier;
    // The keys of the sphere last explored, largest first.
    std::vector<std::uint16_t> keys;
    std::vector<std::uint32_t> noted;  // the atoms met in the sphere being explored
    bool reachedNew = false;
    std::uint32_t deepest = 2;  // the greatest value in sphere
};

class Ranking {
public:
    Ranking(const TSimpleMolecule& mol, const TBondConnection& bk, const RankingView& view)
        : mol_(mol), bk_(bk), view_(view) {}

    // Explores sphere s of a substituent: every atom one bond out from its frontier, keys for the
    // atoms met (twice or three times over a double or triple bond), except the way back.
    void expandSphere(Substituent& sub, std::uint32_t s) const {
        sub.keys.clear();
        sub.reachedNew = false;
        std::vector<std::uint32_t>& noted = sub.noted;
        noted.clear();
        for (const std::uint32_t from : sub.frontier) {
            const std::uint16_t count = bk_.GetNB(from);
            const int fromCode = view_.code(from);
            for (int k = 1; k <= count; ++k) {
                const std::uint16_t bond = bk_.GetBN(from, k);
                const std::uint32_t atom = mol_.bonds().getOppositeAtomNo(bond, from);
                const int atomCode = view_.code(atom);
                if (atomCode == kHydrogen) continue;
                const std::uint16_t key = view_.laterSphereKey(fromCode, atom, atomCode);
                const std::uint32_t reached = (*sub.sphere)[atom];
                if (reached == 0) sub.reachedNew = true;
                if (reached != s - 1) {
                    sub.keys.push_back(key);
                    noted.push_back(atom);
                }
                const std::uint8_t type = mol_.bonds().GetBondType(bond);
                if (type == kDoubleBond || type == kTripleBond) sub.keys.push_back(key);
                if (type == kTripleBond) sub.keys.push_back(key);
            }
        }
        // Atoms met before move outward with the new ones: a ring is walked round again.
        sub.frontier.clear();
        for (const std::uint32_t atom : noted) {
            if ((*sub.sphere)[atom] == s + 1) continue;
            sub.sphere->set(atom, s + 1);
            sub.frontier.push_back(atom);
        }
        if (!sub.frontier.empty()) sub.deepest = std::max(sub.deepest, s + 1);
        std::sort(sub.keys.begin(), sub.keys.end(), std::greater<>());
    }

    // The keys of the deepest atoms reached, by element and hydrogen count.
    void hydrogenFallback(Substituent& sub) const {
        sub.keys.clear();
        for (const std::uint32_t atom : sub.sphere->reached())
            if ((*sub.sphere)[atom] == sub.deepest) sub.keys.push_back(view_.fallbackKey(atom));
        std::sort(sub.keys.begin(), sub.keys.end(), std::greater<>());
    }

private:
    const TSimpleMolecule& mol_;
    const TBondConnection& bk_;
    const RankingView& view_;
};

// Key entry i (from 0) of a list padded with zeros.
std::uint16_t keyAt(const std::vector<std::uint16_t>& keys, std::size_t i) { return i < keys.size() ? keys[i] : 0; }

void clearRankList(TListar& List) {
    if (List.MaxIndex() < kRankListEntries) List.ReDim(kRankListEntries);
    for (std::uint32_t i = 1; i <= kRankListEntries; ++i) List.PutData(i, 0);
}

}  // namespace

void TSimpleMolecule::RankSubstituents(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List,
                                       std::int16_t& ZEBlocked, std::uint16_t& BondCount,
                                       const TBondConnection* BK) const {
    clearRankList(List);
    BondCount = 0;
    if (ATN == 0 || ATN > FAtom.NAtoms()) return;
    TBondConnection ownTable;
    if (BK == nullptr || BK->MaxIndex() < FAtom.NAtoms()) {
        DefineBondConnection(ownTable);
        BK = &ownTable;
    }
    const TBondConnection& bk = *BK;
    BondCount = bk.GetNB(ATN);
    if (BondCount < 2 || BondCount > kMaxSubstituents) return;

    const int n = BondCount;
    std::array<Substituent, kMaxSubstituents> subs;
    for (int k = 0; k < n; ++k) {
        subs[k].bond = bk.GetBN(ATN, k + 1);
        subs[k].atom = FBond.getOppositeAtomNo(subs[k].bond, ATN);
        if (FBond.GetBondType(subs[k].bond) == kEitherBond) return;
    }
    HasDouble = false;
    for (int k = 0; k < n; ++k)
        if (FBond.GetBondType(subs[k].bond) == kDoubleBond) HasDouble = true;
    // A valency of 15 stands for "no implicit hydrogens", as everywhere in the model.
    const int valency = FAtom.GetValency(ATN) == kNoImplicitHydrogens ? 0 : FAtom.GetValency(ATN);
    const int implicitHydrogens = std::max(0, valency - FAtom.GetCurrValence(ATN) - std::abs(FAtom.GetCharge(ATN)));

    ZEBlocked = 1;
    std::uint32_t hidden = 0;
    if (CHB != 0) {
        const auto left = std::find_if(subs.begin(), subs.begin() + n, [&](const Substituent& s) { return s.bond == CHB; });
        if (left == subs.begin() + n) return;
        hidden = left->atom;
        const std::uint8_t type = FBond.GetBondType(CHB);
        if (type == kSingleBond || type == kDoubleBond) ZEBlocked = 0;
        if (type == kDoubleBond)
            for (int k = 0; k < n; ++k)
                if (subs[k].bond != CHB && FBond.GetBondType(subs[k].bond) == kDoubleBond) ZEBlocked = 1;
    }
    const RankingView view(*this, hidden);

    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (view.numberingKey(subs[i].atom) < view.numberingKey(subs[j].atom)) std::swap(subs[i], subs[j]);

    // A plain explicit hydrogen beside implicit ones: the centre carries two hydrogens.
    if (n <= 3 && implicitHydrogens > 0)
        for (int k = 0; k < n; ++k)
            if (view.code(subs[k].atom) == kHydrogen && view.isotope(subs[k].atom) == 0) return;

    std::array<std::array<int, kMaxSubstituents>, kMaxSubstituents> M{};
    auto prefer = [&M](int winner, int loser) {
        M[winner][loser] = kPrecedes;
        M[loser][winner] = kFollows;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (view.firstSphereKey(subs[j].atom) < view.firstSphereKey(subs[i].atom)) prefer(i, j);

    const std::size_t atomEntries = std::size_t{FAtom.NAtoms()} + 1;
    for (int k = 0; k < n; ++k) {
        subs[k].sphere = std::make_unique<SphereMap>(atomEntries, static_cast<std::size_t>(k));
        subs[k].sphere->set(ATN, 1);
        subs[k].sphere->set(subs[k].atom, 2);
        subs[k].frontier = {subs[k].atom};
    }

    const Ranking ranking(*this, bk, view);
    auto undecided = [&](int k) {
        for (int j = 0; j < n; ++j)
            if (j != k && M[k][j] == kUndecided) return true;
        return false;
    };
    bool fallbackUsed = false;
    for (std::uint32_t s = 2;; ++s) {
        std::array<bool, kMaxSubstituents> open{};
        bool anyOpen = false;
        for (int k = 0; k < n; ++k) anyOpen |= open[k] = undecided(k);
        if (!anyOpen) break;

        std::size_t longest = 0;
        bool reachedNew = false;
        for (int k = 0; k < n; ++k) {
            if (!open[k]) continue;
            ranking.expandSphere(subs[k], s);
            reachedNew |= subs[k].reachedNew;
            longest = std::max(longest, subs[k].keys.size());
        }
        bool exhausted = longest == 0 || !reachedNew;
        if (exhausted && !fallbackUsed) {
            fallbackUsed = true;
            for (int k = 0; k < n; ++k)
                if (open[k]) ranking.hydrogenFallback(subs[k]);
            longest = 1;
            exhausted = false;
        }
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (M[i][j] != kUndecided) continue;
                if (exhausted) {
                    // Nothing left to compare: the substituent that reaches further wins.
                    if (subs[i].deepest > subs[j].deepest) prefer(i, j);
                    else if (subs[j].deepest > subs[i].deepest) prefer(j, i);
                    continue;
                }
                for (std::size_t e = 0; e < longest; ++e) {
                    const std::uint16_t a = keyAt(subs[i].keys, e), b = keyAt(subs[j].keys, e);
                    if (a == b) continue;
                    if (a > b) prefer(i, j);
                    else prefer(j, i);
                    break;
                }
            }
        if (exhausted) break;
    }

    std::array<int, kMaxSubstituents> score{};
    if (CHB != 0) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (i != j && M[i][j] == kUndecided) M[i][j] = kTied;
        for (int k = 0; k < n; ++k) {
            for (int i = 0; i < n; ++i) score[k] += M[i][k];
            if (subs[k].bond == CHB) score[k] = kLeftOutScore;
        }
        int best = -1;
        for (int k = 0; k < n; ++k)
            if (score[k] < kLeftOutScore && (best < 0 || score[k] < score[best])) best = k;
        if (best < 0) return;
        for (int k = 0; k < n; ++k)
            if (k != best && score[k] == score[best]) return;
        List.PutData(1, subs[best].bond);
        return;
    }

    for (int k = 0; k < n; ++k)
        if (undecided(k)) return;
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) score[k] += M[i][k];
    std::array<int, kMaxSubstituents> order{0, 1, 2, 3};
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (score[order[j]] < score[order[i]]) std::swap(order[i], order[j]);
    for (int k = 0; k < n; ++k) List.PutData(static_cast<std::uint32_t>(k + 1), subs[order[k]].bond);
}

bool TSimpleMolecule::RankSubstituentsOK(std::uint16_t ATN, std::uint16_t CHB, bool& HasDouble, TListar& List,
                                         std::int16_t& ZEBlocked, std::uint16_t& BondCount,
                                         const TBondConnection* BK) const {
    RankSubstituents(ATN, CHB, HasDouble, List, ZEBlocked, BondCount, BK);
    return true;
}

bool TSimpleMolecule::IsChiralAtom(std::int32_t ATN) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    if (FAtom.GetPeriodicPosition(ATN) != kCarbon || FAtom.GetNB(ATN) <= 2) return false;
    TListar list(kRankListEntries);
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituents(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount);
    return list.GetData(1) != 0 && !hasDouble;
}

bool TSimpleMolecule::IsChiral(std::int32_t ATN) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    TListar list(kRankListEntries);
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituentsOK(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount);
    if (hasDouble || bondCount < 3 || bondCount > 4) return false;
    for (std::uint32_t k = 1; k <= bondCount; ++k)
        if (list.GetData(k) == 0) return false;
    return true;
}

bool TSimpleMolecule::CanPickUpWithStereoBond(std::int32_t ATN, const TBondConnection* BK, TListar* List) const {
    if (ATN < 1 || static_cast<std::uint32_t>(ATN) > FAtom.NAtoms()) return false;
    const int code = FAtom.GetPeriodicPosition(ATN);
    const int neighbours = FAtom.GetNB(ATN);
    const bool fits = (code == kCarbon && neighbours >= 3) || (code == kNitrogen && neighbours >= 2) ||
                      (code == kPhosphorus && neighbours == 4);
    if (!fits) return false;

    TBondConnection ownTable;
    if (BK == nullptr) {
        DefineBondConnection(ownTable);
        BK = &ownTable;
    }
    const std::uint16_t bondsHere = ATN <= static_cast<std::int32_t>(BK->MaxIndex()) ? BK->GetNB(ATN) : 0;
    if (code == kCarbon || code == kNitrogen)
        for (int k = 1; k <= bondsHere; ++k) {
            const std::uint8_t type = FBond.GetBondType(BK->GetBN(ATN, k));
            if (type == kDoubleBond || type == kTripleBond) return false;
        }

    TListar ownList(kRankListEntries);
    TListar& list = List != nullptr ? *List : ownList;
    bool hasDouble = false;
    std::int16_t zeBlocked = 0;
    std::uint16_t bondCount = 0;
    RankSubstituentsOK(static_cast<std::uint16_t>(ATN), 0, hasDouble, list, zeBlocked, bondCount, BK);
    if ((bondCount == 3 || bondCount == 4) && list.GetData(1) != 0) return true;
    // Ring atoms whose substituents rank equal (cis and trans ring positions) still take a wedge.
    for (int k = 1; k <= bondsHere; ++k)
        if (inRing(FBond.GetCyclic(BK->GetBN(ATN, k)))) return true;
    return false;
}

}  // namespace core
