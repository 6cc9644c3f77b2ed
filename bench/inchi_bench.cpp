// InChIKeys per second through the InChI library, over the structures of BENCH_SDF when it is set,
// else over 2 000 generated drug-sized molecules (rings joined by short chains, heteroatoms,
// a wedge on some ring atoms); and the substitute key for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "geometry/inchi_binding.h"
#include "platform/random.h"

namespace {

using bench::appendAtom;

// Rings side by side, each joined to the one before by a one-atom bridge, with two substituents
// pointing away from the ring centre; every third substituent on a wedge.
std::unique_ptr<core::TSimpleMolecule> generated(platform::RandomGenerator& random) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    const int hetero[] = {7, 8, 16, 9, 17, 6};
    std::uint32_t previous = 0;
    const int rings = 2 + random.below(3);
    for (int r = 0; r < rings; ++r) {
        const int size = 5 + random.below(2);
        const double cx = r * 4.0, cy = 0, radius = 1.0 / (2 * std::sin(std::numbers::pi / size));
        const std::uint32_t first = mol->nAtoms() + 1;
        for (int k = 0; k < size; ++k) {
            const double angle = 2 * std::numbers::pi * k / size;
            appendAtom(*mol, k == 0 && random.below(3) == 0 ? 7 : 6, cx + radius * std::cos(angle),
                       cy + radius * std::sin(angle));
        }
        for (int k = 0; k < size; ++k) mol->appendBond(first + k, first + (k + 1) % size, size == 6 && k % 2 == 0 ? 2 : 1);
        if (previous != 0) {
            const std::uint32_t bridge = appendAtom(*mol, random.below(2) == 0 ? 8 : 6, cx - 2.0, cy + 1.5);
            mol->appendBond(previous, bridge, 1);
            mol->appendBond(bridge, first + size / 2, 1);
        }
        previous = first;
        for (int s = 0; s < 2; ++s) {
            const std::uint32_t at = first + 1 + s;
            const double ax = mol->atoms().GetXCoor(at), ay = mol->atoms().GetYCoor(at);
            const double d = std::hypot(ax - cx, ay - cy);
            const std::uint32_t sub = appendAtom(*mol, hetero[random.below(6)], ax + (ax - cx) / d, ay + (ay - cy) / d);
            mol->appendBond(at, sub, random.below(3) == 0 ? 9 : 1);
        }
    }
    mol->DefineConn();
    mol->DetermineFormula();
    return mol;
}

std::vector<std::unique_ptr<core::TSimpleMolecule>> structures() {
    auto result = bench::readBenchSdf();
    if (result.empty()) {
        platform::RandomGenerator random(11);
        for (int i = 0; i < 2000; ++i) result.push_back(generated(random));
    }
    return result;
}

const std::vector<std::unique_ptr<core::TSimpleMolecule>>& corpus() {
    static const auto molecules = structures();
    return molecules;
}

void BM_InChIKey(benchmark::State& state) {
    if (!geometry::LoadInChILibrary()) {
        state.SkipWithError(geometry::missingInChILibraryMessage().c_str());
        return;
    }
    const auto& molecules = corpus();
    std::size_t i = 0, substitutes = 0;
    for (auto _ : state) {
        const std::string key = geometry::InChIKeyOfMolecule(*molecules[i++ % molecules.size()], core::InChIAtomLimit, false);
        if (key.size() == core::kInChIKeyLength && key.back() == '0') ++substitutes;
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(state.iterations());
    // The share of molecules the library gave no key: a fault in what it is sent shows here first.
    state.counters["substitute share"] = benchmark::Counter(static_cast<double>(substitutes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InChIKey)->Unit(benchmark::kMicrosecond);

void BM_InChIText(benchmark::State& state) {
    if (!geometry::LoadInChILibrary()) {
        state.SkipWithError(geometry::missingInChILibraryMessage().c_str());
        return;
    }
    const auto& molecules = corpus();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(geometry::InChIOfMolecule(*molecules[i++ % molecules.size()], core::InChIAtomLimit, false));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InChIText)->Unit(benchmark::kMicrosecond);

void BM_SubstituteKey(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(geometry::SubstituteInChIKey(*molecules[i++ % molecules.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubstituteKey)->Unit(benchmark::kMicrosecond);

}  // namespace
