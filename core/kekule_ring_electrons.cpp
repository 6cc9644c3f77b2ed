#include "core/kekule_ring_electrons.h"

#include <algorithm>

#include "core/chem_codes.h"
#include "core/ring_perception_work.h"
#include "core/ring_store.h"
#include "core/smallest_rings.h"

namespace core::kekule {

using namespace chem;

namespace {

// A ring of at least this many bonds is a macrocycle's circuit (a porphyrin's is 16).
constexpr std::uint32_t kCircuitBonds = 12;

bool nitrogenLike(int code) { return code == kNitrogen || code == kPhosphorus || code == kArsenic || code == kAntimony; }
constexpr int kTellurium = 52;
bool chalcogen(int code) { return code == kOxygen || code == kSulfur || code == kSelenium || code == kTellurium; }

}  // namespace

RingElectrons::RingElectrons(const TSimpleMolecule& mol, const TBondConnection& bonds, std::span<const std::uint8_t> needsDouble)
    : needs_(needsDouble) {
    const std::uint32_t n = mol.nAtoms();
    const TAtomArray& atoms = mol.atoms();
    withoutElectrons_.assign(n + 1, 0);
    std::vector<int> fixed(n + 1, 0);  // the electrons of an atom that needs no double bond
    for (std::uint32_t a = 1; a <= n; ++a) {
        const int code = atoms.GetPeriodicPosition(a), charge = atoms.GetCharge(a);
        const bool lonePair = charge < 0 || (charge == 0 && (nitrogenLike(code) || chalcogen(code)));
        withoutElectrons_[a] = lonePair ? 2 : 0;
        bool doubled = false;  // a double bond drawn out of the ring: a C=O carbon gives none
        for (int k = 1; k <= bonds.GetNB(a); ++k) doubled = doubled || mol.bonds().GetBondType(bonds.GetBN(a, k)) == kDoubleBond;
        fixed[a] = doubled ? 0 : withoutElectrons_[a];
    }
    std::vector<std::uint32_t> aromaticBonds;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (fixedOrder(mol.bonds().GetBondType(b)) == 0) aromaticBonds.push_back(b);
    RingPerceptionWork work;
    RingStore found;
    SmallestRingsThrough(mol, aromaticBonds, bonds, work, found);
    for (std::uint32_t k = 1; k <= found.count(); ++k) {
        const std::span<const std::uint16_t> ring = found.bonds(k);
        if (!std::all_of(ring.begin(), ring.end(), [&](std::uint16_t b) { return fixedOrder(mol.bonds().GetBondType(b)) == 0; }))
            continue;
        Ring r;
        for (std::uint16_t b : ring)
            for (int end = 1; end <= 2; ++end) r.atoms.push_back(mol.bonds().GetAtomNumber(b, end));
        std::sort(r.atoms.begin(), r.atoms.end());
        r.atoms.erase(std::unique(r.atoms.begin(), r.atoms.end()), r.atoms.end());
        for (std::uint32_t a : r.atoms) r.fixedElectrons += needs_[a] ? 0 : fixed[a];
        r.kind = ring.size() >= kCircuitBonds ? 0 : ring.size() == 5 ? 1 : 2;
        rings_.push_back(std::move(r));
    }
    ringFrom_.assign(n + 2, 0);
    for (const Ring& r : rings_)
        for (std::uint32_t a : r.atoms) ++ringFrom_[a + 1];
    for (std::uint32_t a = 1; a <= n; ++a) ringFrom_[a + 1] += ringFrom_[a];
    ringsOfAtom_.resize(ringFrom_[n + 1]);
    std::vector<std::uint32_t> filled(ringFrom_.begin(), ringFrom_.end() - 1);
    for (std::uint32_t k = 0; k < rings_.size(); ++k)
        for (std::uint32_t a : rings_[k].atoms) ringsOfAtom_[filled[a]++] = k;
}

int RingElectrons::electronsWithout(std::uint32_t atom) const { return withoutElectrons_[atom]; }

int RingElectrons::electrons(const Ring& ring, std::span<const std::uint8_t> without,
                             std::span<const std::uint32_t> extra) const {
    int count = ring.fixedElectrons;
    for (std::uint32_t a : ring.atoms) {
        if (!needs_[a]) continue;
        const bool left = without[a] || std::find(extra.begin(), extra.end(), a) != extra.end();
        count += left ? withoutElectrons_[a] : 1;
    }
    return count;
}

void RingElectrons::add(AromaticRingScore& score, int kind, int count) {
    (kind == 0 ? score.circuits : kind == 1 ? score.fiveRings : score.others) += count;
}

AromaticRingScore RingElectrons::score(std::span<const std::uint8_t> without) const {
    AromaticRingScore s;
    for (const Ring& r : rings_) add(s, r.kind, electrons(r, without, {}) % 4 == 2);
    return s;
}

AromaticRingScore RingElectrons::change(std::span<const std::uint8_t> without, std::span<const std::uint32_t> atoms) const {
    std::vector<std::uint32_t> touched;
    for (std::uint32_t a : atoms)
        touched.insert(touched.end(), ringsOfAtom_.begin() + ringFrom_[a], ringsOfAtom_.begin() + ringFrom_[a + 1]);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    AromaticRingScore delta;
    for (std::uint32_t k : touched) {
        const Ring& r = rings_[k];
        add(delta, r.kind, (electrons(r, without, atoms) % 4 == 2) - (electrons(r, without, {}) % 4 == 2));
    }
    return delta;
}

}  // namespace core::kekule
