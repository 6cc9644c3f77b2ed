/*
 * Counts the electrons of the rings drawn aromatic, of fused pairs and of three rings in a row,
 * and tells how the picture changes when atoms go without a double bond. The constructor lists
 * these cycles, marks those with 4n + 2 electrons and keeps in cover_ how many marked cycles hold
 * a bond. change() tries a set of atoms and returns the difference without making the choice;
 * leaveWithout() makes it and updates the marks and cover_. The needsDouble span is kept, not
 * copied, so its array must outlive the object.
 */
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
constexpr std::size_t kCircuitBonds = 12;
// Rings fused into a system of at most this many atoms are counted as one as well (a toolkit's
// perception looks no further).
constexpr std::size_t kMostFusedAtoms = 30;
constexpr int kTellurium = 52;

bool nitrogenLike(int code) { return code == kNitrogen || code == kPhosphorus || code == kArsenic || code == kAntimony; }
bool chalcogen(int code) { return code == kOxygen || code == kSulfur || code == kSelenium || code == kTellurium; }

// Both inputs must be ascending. A shared atom or bond comes out once, so two six-membered rings
// fused at one bond give 10 atoms and 11 bonds.
template <typename T> std::vector<T> merged(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

}  // namespace

RingElectrons::RingElectrons(const TSimpleMolecule& mol, const TBondConnection& bonds, std::span<const std::uint8_t> needsDouble)
    : needs_(needsDouble) {
    const std::uint32_t n = mol.nAtoms();
    const TAtomArray& atoms = mol.atoms();
    withoutElectrons_.assign(n + 1, 0);
    without_.assign(n + 1, 0);
    std::vector<int> fixed(n + 1, 0);  // the electrons of an atom that needs no double bond
    for (std::uint32_t a = 1; a <= n; ++a) {
        const int code = atoms.GetPeriodicPosition(a), charge = atoms.GetCharge(a);
        const bool lonePair = charge < 0 || (charge == 0 && (nitrogenLike(code) || chalcogen(code)));
        withoutElectrons_[a] = lonePair ? 2 : 0;
        bool doubled = false;  // a double bond drawn out of the ring: a C=O carbon gives none
        for (int k = 1; k <= bonds.GetNB(a); ++k) doubled = doubled || mol.bonds().GetBondType(bonds.GetBN(a, k)) == kDoubleBond;
        fixed[a] = doubled ? 0 : withoutElectrons_[a];
    }
    std::vector<std::uint32_t> openBonds;
    for (std::uint32_t b = 1; b <= mol.nBonds(); ++b)
        if (fixedOrder(mol.bonds().GetBondType(b)) == 0) openBonds.push_back(b);
    RingPerceptionWork work;
    RingStore found;
    SmallestRingsThrough(mol, openBonds, bonds, work, found);
    for (std::uint32_t k = 1; k <= found.count(); ++k) addRing(mol, found.bonds(k), fixed);
    // Two fused rings, and three fused in a row, hold their electrons together too.
    const std::size_t rings = cycles_.size();
    std::vector<std::vector<std::size_t>> ringsAtBond(mol.nBonds() + 1);
    for (std::size_t r = 0; r < rings; ++r)
        if (cycles_[r].kind != Kind::Circuit)
            for (std::uint32_t b : cycles_[r].bonds) ringsAtBond[b].push_back(r);
    std::vector<std::pair<std::size_t, std::size_t>> fusedPairs;
    for (const std::vector<std::size_t>& at : ringsAtBond)
        for (std::size_t i = 0; i < at.size(); ++i)
            for (std::size_t j = i + 1; j < at.size(); ++j) fusedPairs.emplace_back(at[i], at[j]);
    // Two rings that share several bonds are found once per shared bond; a repeated pair would be
    // added as a cycle twice and list the same neighbour twice in fusedTo.
    std::sort(fusedPairs.begin(), fusedPairs.end());
    fusedPairs.erase(std::unique(fusedPairs.begin(), fusedPairs.end()), fusedPairs.end());
    for (const auto& [i, j] : fusedPairs) {
        const std::size_t pair[] = {i, j};
        addFused(pair, fixed);
    }
    std::vector<std::vector<std::size_t>> fusedTo(rings);
    for (const auto& [i, j] : fusedPairs) {
        fusedTo[i].push_back(j);
        fusedTo[j].push_back(i);
    }
    // Ring r is the middle one. Three rings that each touch the other two come up three times,
    // once per middle; the repeats leave the score alone, since fused cycles are not tallied and
    // coveredBonds asks only whether cover_ is above zero.
    for (std::size_t r = 0; r < rings; ++r)
        for (std::size_t i = 0; i < fusedTo[r].size(); ++i)
            for (std::size_t j = i + 1; j < fusedTo[r].size(); ++j) {
                const std::size_t three[] = {fusedTo[r][i], r, fusedTo[r][j]};
                addFused(three, fixed);
            }
    for (Cycle& cycle : cycles_) cycle.aromatic = aromaticWith(cycle, {});
    cover_.assign(mol.nBonds() + 1, 0);
    coverChange_.assign(mol.nBonds() + 1, 0);
    for (const Cycle& cycle : cycles_)
        if (cycle.aromatic)
            for (std::uint32_t b : cycle.bonds) ++cover_[b];
    listCyclesOfAtoms();
}

void RingElectrons::addRing(const TSimpleMolecule& mol, std::span<const std::uint16_t> ring, std::span<const int> fixed) {
    if (!std::all_of(ring.begin(), ring.end(), [&](std::uint16_t b) { return fixedOrder(mol.bonds().GetBondType(b)) == 0; }))
        return;  // only rings drawn aromatic
    Cycle cycle;
    // A ring atom comes in by two bonds, hence the unique below; the ascending order is what
    // merged() needs.
    for (std::uint16_t b : ring) {
        cycle.bonds.push_back(b);
        for (int end = 1; end <= 2; ++end) cycle.atoms.push_back(mol.bonds().GetAtomNumber(b, end));
    }
    std::sort(cycle.bonds.begin(), cycle.bonds.end());
    std::sort(cycle.atoms.begin(), cycle.atoms.end());
    cycle.atoms.erase(std::unique(cycle.atoms.begin(), cycle.atoms.end()), cycle.atoms.end());
    for (std::uint32_t a : cycle.atoms) cycle.fixedElectrons += needs_[a] ? 0 : fixed[a];
    cycle.kind = ring.size() >= kCircuitBonds ? Kind::Circuit : ring.size() == 5 ? Kind::FiveRing : Kind::OtherRing;
    cycles_.push_back(std::move(cycle));
}

void RingElectrons::addFused(std::span<const std::size_t> rings, std::span<const int> fixed) {
    Cycle fused;
    fused.kind = Kind::Fused;
    for (std::size_t r : rings) {
        fused.atoms = merged(fused.atoms, cycles_[r].atoms);
        fused.bonds = merged(fused.bonds, cycles_[r].bonds);
    }
    if (fused.atoms.size() > kMostFusedAtoms) return;
    // Summed anew over the merged atoms: adding up the rings' own sums would count an atom shared
    // by two rings twice.
    for (std::uint32_t a : fused.atoms) fused.fixedElectrons += needs_[a] ? 0 : fixed[a];
    cycles_.push_back(std::move(fused));
}

// Must run after the last cycle is added. Atoms count from 1, so slots 0 and 1 of ringFrom_ stay
// zero and the running sum can start at 1.
void RingElectrons::listCyclesOfAtoms() {
    const std::size_t n = without_.size() - 1;
    ringFrom_.assign(n + 2, 0);
    for (const Cycle& cycle : cycles_)
        for (std::uint32_t a : cycle.atoms) ++ringFrom_[a + 1];
    for (std::size_t a = 1; a <= n; ++a) ringFrom_[a + 1] += ringFrom_[a];
    cyclesOfAtom_.resize(ringFrom_[n + 1]);
    std::vector<std::uint32_t> filled(ringFrom_.begin(), ringFrom_.end() - 1);
    for (std::uint32_t k = 0; k < cycles_.size(); ++k)
        for (std::uint32_t a : cycles_[k].atoms) cyclesOfAtom_[filled[a]++] = k;
}

// An atom that needs a double bond gives 1 while it has one, and 2 or 0 by its lone pair when it
// goes without. A ring of four such carbons and a nitrogen holds 5 while the nitrogen is doubled
// and 4 + 2 = 6 once it goes without; 6 % 4 is 2, so the ring passes.
bool RingElectrons::aromaticWith(const Cycle& cycle, std::span<const std::uint32_t> extra) const {
    int electrons = cycle.fixedElectrons;
    for (std::uint32_t a : cycle.atoms) {
        if (!needs_[a]) continue;
        const bool left = without_[a] || std::find(extra.begin(), extra.end(), a) != extra.end();
        electrons += left ? withoutElectrons_[a] : 1;
    }
    return electrons % 4 == 2;
}

void RingElectrons::count(AromaticRingScore& score, Kind kind, int sign) {
    if (kind == Kind::Circuit) score.circuits += sign;
    else if (kind == Kind::FiveRing) score.fiveRings += sign;
    else if (kind == Kind::OtherRing) score.otherRings += sign;
}

AromaticRingScore RingElectrons::change(std::span<const std::uint32_t> atoms) {
    touched_.clear();
    for (std::uint32_t a : atoms)
        touched_.insert(touched_.end(), cyclesOfAtom_.begin() + ringFrom_[a], cyclesOfAtom_.begin() + ringFrom_[a + 1]);
    // Two of the atoms in one cycle list that cycle twice; left so, its gain or loss would be
    // counted double.
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
    AromaticRingScore delta;
    touchedBonds_.clear();
    for (std::uint32_t k : touched_) {
        const Cycle& cycle = cycles_[k];
        const bool after = aromaticWith(cycle, atoms);
        if (after == cycle.aromatic) continue;
        const int sign = after ? 1 : -1;
        count(delta, cycle.kind, sign);
        for (std::uint32_t b : cycle.bonds) {
            // A bond whose changes cancel to zero midway is listed again at the next change. The
            // loop below takes the full sum at the first entry and resets it, so the second entry
            // adds 0.
            if (coverChange_[b] == 0) touchedBonds_.push_back(b);
            coverChange_[b] += sign;
        }
    }
    for (std::uint32_t b : touchedBonds_) {
        // What counts is a bond gaining its first aromatic cycle or losing its last: cover 1 with
        // change -1 gives -1, cover 2 with change -1 gives 0.
        delta.coveredBonds += (cover_[b] + coverChange_[b] > 0) - (cover_[b] > 0);
        coverChange_[b] = 0;
    }
    return delta;
}

// Atoms are applied one at a time, so a cycle holding two of them may lose its mark and regain it;
// cover_ follows each flip and ends up right. Nothing here puts an atom back.
void RingElectrons::leaveWithout(std::span<const std::uint32_t> atoms) {
    for (std::uint32_t a : atoms) {
        without_[a] = 1;
        for (std::uint32_t i = ringFrom_[a]; i < ringFrom_[a + 1]; ++i) {
            Cycle& cycle = cycles_[cyclesOfAtom_[i]];
            const bool after = aromaticWith(cycle, {});
            if (after == cycle.aromatic) continue;
            cycle.aromatic = after;
            for (std::uint32_t b : cycle.bonds) cover_[b] += after ? 1 : -1;
        }
    }
}

}  // namespace core::kekule
