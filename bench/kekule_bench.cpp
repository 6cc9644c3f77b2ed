// Kekule structures of generated aromatic molecules: rings of six kinds (benzene, pyridine, pyrrole,
// furan, thiophene, imidazole), some with a benzo ring fused on, linked in chains of one to six
// rings; and one 2 500-atom chain of indoles. Each measured step copies the molecule and converts it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "core/molecule_kekule.h"
#include "platform/random.h"

namespace {

using core::TSimpleMolecule;

constexpr int kMoleculeCount = 2000;

// All four numbers are zero-based places in symbols, not atom numbers, which start at 1. Where a
// benzo ring is allowed, its two carbons differ from both link carbons, so no carbon is asked to
// take a link and a fusion at once.
struct RingKind {
    std::vector<std::string_view> symbols;
    int linkIn, linkOut;  // carbons that take the bonds to the ring before and after
    int fuseA, fuseB;     // two neighbouring carbons that may carry a benzo ring; -1 none
};

// The generator picks a row with random.below(6), so a row added or removed here needs that number
// changed too.
const RingKind kKinds[] = {
    {{"C", "C", "C", "C", "C", "C"}, 0, 3, 1, 2}, {{"N", "C", "C", "C", "C", "C"}, 1, 4, 2, 3},
    {{"N", "C", "C", "C", "C"}, 1, 4, 2, 3},      {{"O", "C", "C", "C", "C"}, 1, 4, 2, 3},
    {{"S", "C", "C", "C", "C"}, 1, 4, 2, 3},      {{"N", "C", "N", "C", "C"}, 1, 3, -1, -1},
};

// An atom given by its symbol; returns its number.
std::uint16_t addAtom(TSimpleMolecule& mol, std::string_view symbol, double x, double y) {
    return static_cast<std::uint16_t>(bench::appendAtom(mol, core::TAtomArray::PositionOfAtom(symbol), x, y));
}

// Every choice comes from the caller's generator, so the order and number of draws fix the whole
// list: one draw more or less changes all molecules after it.
std::unique_ptr<TSimpleMolecule> generatedMolecule(platform::RandomGenerator& random) {
    auto mol = std::make_unique<TSimpleMolecule>();
    const int rings = 1 + random.below(6);
    std::uint16_t previousOut = 0;
    for (int r = 0; r < rings; ++r) {
        const RingKind& kind = kKinds[random.below(6)];
        std::vector<std::uint16_t> ring;
        for (std::size_t i = 0; i < kind.symbols.size(); ++i)
            ring.push_back(addAtom(*mol, kind.symbols[i], 100.0 * r + static_cast<double>(i), static_cast<double>(i % 2)));
        // The modulo closes the ring: with five atoms, i = 4 bonds ring[4] back to ring[0]. Type 4
        // marks the bond as aromatic, which is what the measured conversions have to resolve.
        for (std::size_t i = 0; i < ring.size(); ++i) mol->appendBond(ring[i], ring[(i + 1) % ring.size()], 4);
        // The fuseA test comes first, so a kind that cannot be fused uses up no draw.
        if (kind.fuseA >= 0 && random.below(3) == 0) {
            // Four new carbons run from fuseA round to fuseB. With the two ring carbons, whose own
            // bond is already there, they make the six-membered ring.
            std::uint16_t last = ring[static_cast<std::size_t>(kind.fuseA)];
            for (int i = 0; i < 4; ++i) {
                const std::uint16_t next = addAtom(*mol, "C", 100.0 * r + 10 + i, 20);
                mol->appendBond(last, next, 4);
                last = next;
            }
            mol->appendBond(last, ring[static_cast<std::size_t>(kind.fuseB)], 4);
        }
        // Zero means there is no ring before, as no atom has that number.
        if (previousOut != 0) mol->appendBond(previousOut, ring[static_cast<std::size_t>(kind.linkIn)], 1);
        previousOut = ring[static_cast<std::size_t>(kind.linkOut)];
    }
    mol->DefineConn();
    return mol;
}

const std::vector<std::unique_ptr<TSimpleMolecule>>& molecules() {
    // Built on the first call and kept, so all benchmarks that go through convertAll get the same
    // molecules.
    static const std::vector<std::unique_ptr<TSimpleMolecule>> list = [] {
        platform::RandomGenerator random(2024);
        std::vector<std::unique_ptr<TSimpleMolecule>> out;
        for (int i = 0; i < kMoleculeCount; ++i) out.push_back(generatedMolecule(random));
        return out;
    }();
    return list;
}

// 250 indoles, each tied by a CH2 to C2 of the one before.
std::unique_ptr<TSimpleMolecule> indoleChain(int units) {
    auto mol = std::make_unique<TSimpleMolecule>();
    for (int k = 0; k < units; ++k) {
        std::vector<std::uint16_t> a;
        // a[0] to a[5] are the six-membered ring; a[6], a[7] and the nitrogen a[8] close the
        // five-membered one over the bond a[0]-a[5].
        for (int i = 0; i < 9; ++i) a.push_back(addAtom(*mol, i == 8 ? "N" : "C", 150.0 * k + 10 * i, i % 3));
        a.push_back(addAtom(*mol, "C", 150.0 * k - 50, 30));
        for (int i = 0; i < 6; ++i) mol->appendBond(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>((i + 1) % 6)], 4);
        mol->appendBond(a[0], a[6], 4);
        mol->appendBond(a[6], a[7], 4);
        mol->appendBond(a[7], a[8], 4);
        mol->appendBond(a[8], a[5], 4);
        mol->appendBond(a[2], a[9], 1);
        // Each unit adds ten atoms, so a[0] - 10 is the first atom of the unit before and + 7 its
        // a[7]. For k = 1, a[0] is 11 and the bond goes to atom 8.
        if (k > 0) mol->appendBond(a[9], static_cast<std::uint16_t>(a[0] - 10 + 7), 1);
    }
    mol->DefineConn();
    return mol;
}

// One iteration converts the whole list, so the reported time is for 2000 molecules, while items
// per second counts single ones.
template <typename Convert> void convertAll(benchmark::State& state, Convert convert) {
    const auto& list = molecules();
    TSimpleMolecule work;
    std::int64_t converted = 0;
    for (auto _ : state) {
        for (const auto& mol : list) {
            // The conversion works in place, so each pass needs a fresh copy with its aromatic
            // bonds. The copy and DefineConn are timed in every benchmark alike.
            work.MoleculeCopy(mol.get());
            work.DefineConn();
            converted += convert(work) ? 1 : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
    // The share of conversions that returned true: 5400 out of 3 passes over 2000 molecules gives
    // 0.9.
    state.counters["converted"] =
        static_cast<double>(converted) / static_cast<double>(state.iterations() * static_cast<std::int64_t>(list.size()));
}

void BM_AlternateBonds(benchmark::State& state) {
    platform::RandomGenerator random(1);
    convertAll(state, [&](TSimpleMolecule& m) { return m.AlternateBonds(random); });
}
BENCHMARK(BM_AlternateBonds)->Unit(benchmark::kMillisecond);

void BM_ValenceDrivenAssignment(benchmark::State& state) {
    convertAll(state, [](TSimpleMolecule& m) { return core::AlternateAromaticBonds(m); });
}
BENCHMARK(BM_ValenceDrivenAssignment)->Unit(benchmark::kMillisecond);

void BM_RingRules(benchmark::State& state) {
    convertAll(state, [](TSimpleMolecule& m) {
        // Runs on every copy before the ring rules, so its cost is part of this benchmark's time.
        m.AllAboutCycles();
        return m.AlternateRingBonds();
    });
}
BENCHMARK(BM_RingRules)->Unit(benchmark::kMillisecond);

void BM_RandomOrderFallback(benchmark::State& state) {
    platform::RandomGenerator random(1);
    convertAll(state, [&](TSimpleMolecule& m) { return m.AlternateRandomOrder(random); });
}
BENCHMARK(BM_RandomOrderFallback)->Unit(benchmark::kMillisecond);

void BM_IndoleChain(benchmark::State& state) {
    // The chain is built before the loop and so is not timed.
    const auto chain = indoleChain(static_cast<int>(state.range(0)));
    platform::RandomGenerator random(1);
    TSimpleMolecule work;
    for (auto _ : state) {
        work.MoleculeCopy(chain.get());
        work.DefineConn();
        benchmark::DoNotOptimize(work.AlternateBonds(random));
    }
    // N is the number of units, a tenth of the atoms.
    state.SetComplexityN(state.range(0));
}
// Runs 16, 64 and 256 units, that is 160, 640 and 2560 atoms, and fits a growth curve to the three
// times.
BENCHMARK(BM_IndoleChain)->RangeMultiplier(4)->Range(16, 256)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
