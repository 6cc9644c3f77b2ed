// The units of macrocycles and the rings drawn aromatic beside them, by which the heteroatom engine
// judges the attempts of a ring system with several units, and the five-membered rings drawn
// aromatic, by which it ranks the attempts of the others.
#include "core/kekule_ring_units.h"

#include <algorithm>

#include "core/chem_codes.h"

namespace core::kekule {

using namespace chem;

// Starts a new structure and must come before the other methods, which read in_. The zero offsets
// give each atom an empty ring list, so passingWithHydrogens can index ringsFrom_ even if no ring
// search was made. findUnits comes last because it may run that search, whose results the resets
// would wipe.
void RingUnits::find(const EngineView& in) {
    in_ = in;
    rings_.clear();
    ringsFound_ = false;
    ringsFrom_.assign(in_.systemOf.size() + 1, 0);
    findUnits();
}

// The five- and six-membered rings drawn with aromatic bonds alone, and the rings of each atom;
// found where first asked for: most structures are judged without them.
void RingUnits::findDrawnRingsOnce() {
    if (ringsFound_) return;
    ringsFound_ = true;
    findDrawnRings();
    const std::size_t n = in_.systemOf.size();
    ringsFrom_.assign(n + 1, 0);
    for (const DrawnRing& ring : rings_) forRingAtoms(ring, [&](std::uint32_t atom) { ++ringsFrom_[atom + 1]; });
    for (std::size_t a = 0; a < n; ++a) ringsFrom_[a + 1] += ringsFrom_[a];
    ringsOfAtoms_.resize(ringsFrom_[n]);
    std::vector<std::uint32_t>& filled = scratchFrom_;
    filled.assign(ringsFrom_.begin(), ringsFrom_.end() - 1);
    for (std::size_t r = 0; r < rings_.size(); ++r)
        forRingAtoms(rings_[r], [&](std::uint32_t atom) { ringsOfAtoms_[filled[atom]++] = static_cast<std::uint32_t>(r); });
}

// The five- and six-membered rings drawn with aromatic bonds alone, as their bonds (from 0) in ring
// order, each listed once.
void RingUnits::findDrawnRings() {
    const auto n = static_cast<std::uint32_t>(in_.systemOf.size());
    rings_.clear();
    const auto drawn = [&](std::uint32_t bond) {
        return in_.mol->bonds().GetBondType(bond) == kAromaticBond && smallestRingBonds(in_.mol->bonds().GetCyclic(bond)) <= 6;
    };
    std::array<std::uint32_t, 6> path{}, bonds{};
    // depth is the number of atoms on the path, and bonds[depth - 1] leads on from the last of
    // them. Later slots are overwritten by the next try, so stepping back needs no undo.
    const auto extend = [&](auto& self, std::size_t depth) -> void {
        for (std::uint32_t bond : in_.bondsOf(path[depth - 1])) {
            if (!drawn(bond)) continue;
            const std::uint32_t w = in_.otherEnd(bond, path[depth - 1]);
            // A ring is walked from its lowest atom in both directions, and the comparison keeps
            // one of them: of 1-2-3-4-5 and 1-5-4-3-2 the first stays, as 2 < 5, and the second
            // goes. The bound on depth keeps out three- and four-membered rings.
            if (w == path[0] && depth >= 5 && path[1] < path[depth - 1]) {
                bonds[depth - 1] = bond - 1;
                DrawnRing ring{};
                ring.size = depth;
                std::copy(bonds.begin(), bonds.begin() + static_cast<std::ptrdiff_t>(depth), ring.bonds.begin());
                ring.atom = path[0] - 1;
                rings_.push_back(ring);
                continue;
            }
            // A lower atom is left to the walk that starts there, six atoms are the limit, and an
            // atom already on the path would close a smaller loop.
            if (w <= path[0] || depth == 6 ||
                std::find(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth), w) !=
                    path.begin() + static_cast<std::ptrdiff_t>(depth))
                continue;
            path[depth] = w;
            bonds[depth - 1] = bond - 1;
            self(self, depth + 1);
        }
    };
    for (std::uint32_t start = 1; start <= n; ++start) {
        path[0] = start;
        extend(extend, 1);
    }
}

// The units: the nitrogens of five-membered rings, the alpha carbons beside them and the meso
// atoms between alpha carbons of two of them, the circuit each unit's 4n + 2 electrons run round.
void RingUnits::findUnits() {
    const auto n = static_cast<std::uint32_t>(in_.systemOf.size());
    unitOf_.assign(n, -1);
    judged_.assign(in_.systems, 0);
    unitCount_ = 0;
    // Without a macrocycle the ring search is spared; unitOf_ stays at -1 and judged_ at 0
    // throughout.
    if (std::find(in_.macrocycle.begin(), in_.macrocycle.end(), 1) == in_.macrocycle.end()) return;
    findDrawnRingsOnce();
    const TAtomArray& atoms = in_.mol->atoms();
    std::vector<std::int32_t> parent(n);
    for (std::uint32_t a = 0; a < n; ++a) parent[a] = static_cast<std::int32_t>(a);
    // Finds the root of a group and shortens the path on the way: in a chain 1-2-3-4 with root 4,
    // the step from 1 links 1 to 3 and goes on from 3.
    const auto root = [&](std::uint32_t a) {
        while (parent[a] != static_cast<std::int32_t>(a)) a = static_cast<std::uint32_t>(parent[a] = parent[parent[a]]);
        return a;
    };
    const auto join = [&](std::uint32_t a, std::uint32_t b) { parent[root(a)] = static_cast<std::int32_t>(root(b)); };
    const auto fiveRing = [&](std::uint32_t bond) { return smallestRingBonds(in_.mol->bonds().GetCyclic(bond)) == 5; };
    std::vector<std::uint8_t> alpha(n, 0), pyrroleN(n, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        if (in_.systemOf[a] < 0 || atoms.GetPeriodicPosition(a + 1) != kNitrogen) continue;
        int carbons = 0;
        for (std::uint32_t bond : in_.bondsOf(a + 1))
            carbons += fiveRing(bond) && atoms.GetPeriodicPosition(in_.otherEnd(bond, a + 1)) == kCarbon;
        // Exactly two five-ring bonds to carbon are asked for, as in pyrrole; both carbons then
        // become alpha and join the nitrogen's group.
        if (carbons != 2) continue;
        pyrroleN[a] = 1;
        for (std::uint32_t bond : in_.bondsOf(a + 1))
            if (fiveRing(bond)) {
                alpha[in_.otherEnd(bond, a + 1) - 1] = 1;
                join(a, in_.otherEnd(bond, a + 1) - 1);
            }
    }
    // A second pass, since alpha must be complete before neighbours are counted. An atom with a
    // single alpha neighbour outside the five-membered rings bridges nothing. In a porphyrin four
    // nitrogens with two alpha carbons each make 12 atoms, and the four meso atoms between them
    // join these into one group of 16.
    for (std::uint32_t a = 0; a < n; ++a) {
        if (in_.systemOf[a] < 0) continue;
        int alphas = 0;
        for (std::uint32_t bond : in_.bondsOf(a + 1)) alphas += !fiveRing(bond) && alpha[in_.otherEnd(bond, a + 1) - 1];
        if (alphas < 2) continue;
        for (std::uint32_t bond : in_.bondsOf(a + 1))
            if (!fiveRing(bond) && alpha[in_.otherEnd(bond, a + 1) - 1]) join(a, in_.otherEnd(bond, a + 1) - 1);
    }
    std::vector<int> nitrogens(n, 0);
    // Totals are taken after the last join, because a join changes the root under which a group is
    // counted.
    for (std::uint32_t a = 0; a < n; ++a) nitrogens[root(a)] += pyrroleN[a];
    std::vector<std::int32_t> number(n, -1);
    std::vector<int> unitsIn(in_.systems, 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        const std::uint32_t r = root(a);
        if (nitrogens[r] < 3 || in_.systemOf[a] < 0) continue;
        if (number[r] < 0) {
            number[r] = static_cast<std::int32_t>(unitCount_++);
            ++unitsIn[static_cast<std::size_t>(in_.systemOf[a])];
        }
        unitOf_[a] = number[r];
    }
    // 2 marks a system with two or more units. One with a single unit gets 1 if a five-membered
    // ring outside the units holds an atom of hydrogenRank 2; the max below keeps a 2 from being
    // lowered.
    for (std::size_t system = 0; system < unitsIn.size(); ++system) judged_[system] = unitsIn[system] >= 2 ? 2 : 0;
    for (const DrawnRing& ring : rings_) {
        if (ring.size != 5) continue;
        std::int32_t system = -1;
        bool candidate = false, inUnit = false;
        forRingAtoms(ring, [&](std::uint32_t atom) {
            if (in_.systemOf[atom] >= 0) system = in_.systemOf[atom];
            candidate = candidate || in_.hydrogenRank[atom] == 2;
            inUnit = inUnit || unitOf_[atom] >= 0;
        });
        if (system >= 0 && candidate && !inUnit && unitsIn[static_cast<std::size_t>(system)] > 0)
            judged_[static_cast<std::size_t>(system)] = std::max<std::uint8_t>(judged_[static_cast<std::size_t>(system)], 1);
    }
}

// The bonds are in ring order, so crossing bond k from the current atom reaches the next one: from
// atom 0 over 0-1 to 1, then over 1-2 to 2. Out of order, the walk would leave the ring. Atoms and
// bonds count from 0 here.
template <typename Visit> void RingUnits::forRingAtoms(const DrawnRing& ring, const Visit& visit) const {
    std::uint32_t atom = ring.atom;
    for (std::size_t k = 0; k < ring.size; ++k) {
        visit(atom);
        const std::uint32_t bond = ring.bonds[k];
        atom = in_.first[bond] == static_cast<std::int32_t>(atom) ? static_cast<std::uint32_t>(in_.second[bond])
                                                                  : static_cast<std::uint32_t>(in_.first[bond]);
    }
}

// Goes through hold(), so it replaces the counts that passingWithHydrogens builds on. A system
// with nothing to judge gives 0 == 0 and passes.
bool RingUnits::aromatic(std::size_t system, std::span<const std::uint8_t> doubled, std::span<const std::uint8_t> keepsHydrogen) {
    oneSystem_.assign(in_.systems, 0);
    oneSystem_[system] = 1;
    const auto [passing, all] = hold(oneSystem_, doubled, keepsHydrogen);
    return passing == all;
}

// Stores the electrons, the sums and the number passing as the baseline for passingWithHydrogens.
// A sum of -1 marks a unit or ring that is not counted, as distinct from one that holds 0
// electrons.
std::pair<int, int> RingUnits::hold(std::span<const std::uint8_t> counted, std::span<const std::uint8_t> doubled,
                                    std::span<const std::uint8_t> keepsHydrogen) {
    const auto n = static_cast<std::uint32_t>(in_.systemOf.size());
    const auto isCounted = [&](std::uint32_t atom) {
        return in_.systemOf[atom] >= 0 && counted[static_cast<std::size_t>(in_.systemOf[atom])] != 0;
    };
    heldElectrons_.resize(n);
    for (std::uint32_t a = 0; a < n; ++a) heldElectrons_[a] = electrons(a, doubled, keepsHydrogen);
    heldUnits_.assign(unitCount_, -1);
    for (std::uint32_t a = 0; a < n; ++a)
        if (unitOf_[a] >= 0 && isCounted(a)) {
            int& count = heldUnits_[static_cast<std::size_t>(unitOf_[a])];
            // The first atom lifts the mark of -1 to 0 before adding: atoms giving 1 and 2 take it
            // from -1 to 1 and then to 3.
            count = std::max(count, 0) + heldElectrons_[a];
        }
    int all = 0;
    heldPassing_ = 0;
    for (int count : heldUnits_)
        if (count >= 0) {
            ++all;
            heldPassing_ += unitPasses(count);
        }
    heldRings_.assign(rings_.size(), -1);
    for (std::size_t r = 0; r < rings_.size(); ++r) {
        int sum = 0;
        bool here = false, inUnit = false;
        forRingAtoms(rings_[r], [&](std::uint32_t atom) {
            here = here || isCounted(atom);
            inUnit = inUnit || unitOf_[atom] >= 0;
            sum += heldElectrons_[atom];
        });
        // A ring with an atom in a unit is left out, as the unit's own count stands for it.
        if (!here || inUnit) continue;
        heldRings_[r] = sum;
        ++all;
        heldPassing_ += ringPasses(sum);
    }
    return {heldPassing_, all};
}

// Works from the last hold(), with no find() or first ring search in between, and leaves the held
// counts alone, so many sets can be tried against one baseline. An atom may be listed once only: a
// repeat would add its change twice.
int RingUnits::passingWithHydrogens(std::span<const std::uint32_t> atoms) {
    // The units and rings the atoms lie in, each with its count changed; a few at most.
    std::vector<std::pair<std::size_t, int>>&units = changedUnits_, &rings = changedRings_;
    units.clear();
    rings.clear();
    const auto change = [](std::vector<std::pair<std::size_t, int>>& list, std::size_t which, int held, int delta) {
        for (auto& [listed, count] : list)
            if (listed == which) {
                count += delta;
                return;
            }
        list.emplace_back(which, held + delta);
    };
    for (std::uint32_t atom : atoms) {
        // With a hydrogen an atom is taken to give 2: one that held 1 in a ring with 5 electrons
        // brings the ring to 6.
        const int delta = 2 - heldElectrons_[atom];
        if (const std::int32_t unit = unitOf_[atom]; unit >= 0 && heldUnits_[static_cast<std::size_t>(unit)] >= 0)
            change(units, static_cast<std::size_t>(unit), heldUnits_[static_cast<std::size_t>(unit)], delta);
        for (std::uint32_t k = ringsFrom_[atom]; k < ringsFrom_[atom + 1]; ++k)
            if (const std::uint32_t r = ringsOfAtoms_[k]; heldRings_[r] >= 0) change(rings, r, heldRings_[r], delta);
    }
    int passing = heldPassing_;
    for (const auto& [unit, count] : units) passing += unitPasses(count) - unitPasses(heldUnits_[unit]);
    for (const auto& [ring, sum] : rings) passing += ringPasses(sum) - ringPasses(heldRings_[ring]);
    return passing;
}

std::pair<int, int> RingUnits::fiveRingsPassing(std::size_t system, std::span<const std::uint8_t> ringDouble,
                                                std::span<const std::uint8_t> keepsHydrogen) {
    std::pair<int, int> count{0, 0};
    if (in_.macrocycle[system]) return count;
    findDrawnRingsOnce();
    for (const DrawnRing& ring : rings_) {
        if (ring.size != 5) continue;
        int sum = 0;
        bool judgedHere = false;
        // One atom must meet both conditions, the rank and the system; the sum still takes in the
        // ring's other atoms, whatever their system.
        forRingAtoms(ring, [&](std::uint32_t atom) {
            judgedHere = judgedHere || (in_.hydrogenRank[atom] == 2 && in_.systemOf[atom] == static_cast<std::int32_t>(system));
            sum += electrons(atom, ringDouble, keepsHydrogen);
        });
        if (!judgedHere) continue;
        ++count.second;
        count.first += ringPasses(sum);
    }
    return count;
}

// The atom counts from 0 here, from 1 in the molecule. A kept hydrogen or a negative NC decides at
// once, whatever the element. After that nitrogen and phosphorus need NB of 3 besides NC of 0, and
// an element not named here gives false.
bool RingUnits::lonePair(std::uint32_t atom, std::span<const std::uint8_t> keepsHydrogen) const {
    const TSingleAtom data = in_.mol->atoms().GetData(atom + 1);
    if (keepsHydrogen[atom] || data.NC < 0) return true;
    if (data.NA == kOxygen || data.NA == kSulfur || data.NA == kSelenium) return data.NC == 0;
    return (data.NA == kNitrogen || data.NA == kPhosphorus) && data.NC == 0 && data.NB == 3;
}

}  // namespace core::kekule
