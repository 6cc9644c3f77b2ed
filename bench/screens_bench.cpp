// Screens and search indices per molecule: over the structures of BENCH_SDF when it is set, else
// over generated ring systems with side chains and heteroatoms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "geometry/screens.h"
#include "geometry/search_indices.h"
#include "platform/random.h"

namespace {

// Generated molecules stand in only when the SDF reader returns nothing, so the corpus is not
// empty and the modulo in the benchmarks has a nonzero divisor. The fixed seed repeats the same
// 200 molecules.
std::vector<std::unique_ptr<core::TSimpleMolecule>> structures() {
    auto result = bench::readBenchSdf();
    if (result.empty()) {
        platform::RandomGenerator random(7);
        for (int i = 0; i < 200; ++i) result.push_back(bench::generatedRingSystem(random));
    }
    // Connections and rings are prepared once here, outside the timed loops.
    for (auto& mol : result) {
        mol->DefineConn();
        mol->AllAboutCycles();
    }
    return result;
}

// Whichever benchmark runs first builds the corpus, before its loop starts.
const std::vector<std::unique_ptr<core::TSimpleMolecule>>& corpus() {
    static const auto molecules = structures();
    return molecules;
}

void BM_StructureScreens(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    // One iteration handles one molecule, wrapping at the end: with 200 molecules, iteration 200
    // takes molecule 0 again. Items therefore equal iterations.
    for (auto _ : state) benchmark::DoNotOptimize(geometry::CalculateScreens(*molecules[i++ % molecules.size()], {}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StructureScreens);

void BM_QueryScreens(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    geometry::ScreenOptions query;
    // Same molecules as above, now screened as queries.
    query.isQuery = true;
    for (auto _ : state) benchmark::DoNotOptimize(geometry::CalculateScreens(*molecules[i++ % molecules.size()], query));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryScreens);

void BM_AllIndices(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    // Kept outside the loop so both objects are reused across iterations.
    core::TSimpleMolecule source, work;
    for (auto _ : state) {
        // The calculation gets a copy, which keeps the shared corpus unchanged; the copying is
        // part of the measured time.
        source.MoleculeCopy(molecules[i++ % molecules.size()].get());
        benchmark::DoNotOptimize(geometry::CalculateAllIndeces(source, work));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllIndices);

}  // namespace
