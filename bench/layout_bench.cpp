// The whole-molecule layout over thousands of molecules without coordinates: time per molecule, and
// the quality a chemist sees, as counters: crossings per molecule (bond pairs that cross) and the
// share of molecules with two atoms closer than half a bond. BENCH_SDF names an SD file to lay out
// instead of the generated molecules (its coordinates are wiped first).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "geometry/layout_helpers.h"
#include "platform/random.h"

namespace {

using core::TSimpleMolecule;

// Chains with branches, fused and joined rings, macrocycles: what the layout rules must handle.
std::unique_ptr<TSimpleMolecule> generatedMolecule(platform::RandomGenerator& random) {
    const int kind = random.below(4);
    if (kind == 0) return bench::generatedRingSystem(random);
    auto mol = std::make_unique<TSimpleMolecule>();
    if (kind == 1) {  // a branched chain
        bench::appendAtom(*mol, 6);
        for (int k = 0, n = 6 + random.below(15); k < n; ++k) {
            const std::uint32_t to = 1 + static_cast<std::uint32_t>(random.below(static_cast<int>(mol->nAtoms())));
            if (mol->atoms().GetNB(to) >= 3) continue;
            const std::uint32_t atom = bench::appendAtom(*mol, random.below(5) == 0 ? 8 : 6);
            bench::appendBond(*mol, to, atom, 1);
            mol->DefineConn();
        }
    } else if (kind == 2) {  // two to four rings fused in a row, with a substituent
        const int rings = 2 + random.below(3);
        const int rail = 2 * rings + 1;
        for (int i = 0; i < 2 * rail; ++i) bench::appendAtom(*mol, 6);
        for (int i = 0; i + 1 < rail; ++i) {
            bench::appendBond(*mol, i + 1, i + 2, 1);
            bench::appendBond(*mol, rail + i + 1, rail + i + 2, 1);
        }
        for (int i = 0; i < rail; i += 2) bench::appendBond(*mol, i + 1, rail + i + 1, 1);
        const std::uint32_t substituent = bench::appendAtom(*mol, 7);
        bench::appendBond(*mol, 2, substituent, 1);
    } else {  // a macrocycle of 8 to 20 atoms with two side chains
        const int size = 8 + random.below(13);
        for (int i = 0; i < size; ++i) bench::appendAtom(*mol, random.below(6) == 0 ? 8 : 6);
        for (int i = 0; i < size; ++i) bench::appendBond(*mol, i + 1, (i + 1) % size + 1, 1);
        for (int s = 0; s < 2; ++s) {
            const std::uint32_t side = bench::appendAtom(*mol, 6);
            bench::appendBond(*mol, 1 + s * size / 2, side, 1);
        }
    }
    mol->DefineConn();
    return mol;
}

std::vector<std::unique_ptr<TSimpleMolecule>> molecules() {
    std::vector<std::unique_ptr<TSimpleMolecule>> result = bench::readBenchSdf();
    if (result.empty()) {
        platform::RandomGenerator random(20261212);
        for (int i = 0; i < 3000; ++i) result.push_back(generatedMolecule(random));
    }
    for (auto& mol : result)
        for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
            mol->atoms().SetXCoor(a, 0);
            mol->atoms().SetYCoor(a, 0);
        }
    return result;
}

bool crowded(const TSimpleMolecule& mol) {
    const double half = mol.AverageBondLength() / 2;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
            if (mol.interatomicDistance(i, j) < half) return true;
    return false;
}

void BM_RedrawMolecule(benchmark::State& state) {
    const std::vector<std::unique_ptr<TSimpleMolecule>> originals = molecules();
    TSimpleMolecule work;
    double crossings = 0, crowdedMolecules = 0, laidOut = 0;
    for (auto _ : state) {
        crossings = crowdedMolecules = laidOut = 0;
        for (const auto& original : originals) {
            work.MoleculeCopy(original.get());
            work.RedrawMolecule();
            state.PauseTiming();
            if (work.nBonds() > 0) {
                crossings += geometry::CountCrossings(work, false, 0);
                crowdedMolecules += crowded(work) ? 1 : 0;
                ++laidOut;
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(originals.size()));
    state.counters["molecules"] = laidOut;
    state.counters["crossings_per_molecule"] = laidOut > 0 ? crossings / laidOut : 0;
    state.counters["crowded_share"] = laidOut > 0 ? crowdedMolecules / laidOut : 0;
}
BENCHMARK(BM_RedrawMolecule)->Unit(benchmark::kMillisecond);

}  // namespace
