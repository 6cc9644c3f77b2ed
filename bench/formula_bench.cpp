// The gross formula after a fresh connection table, as the record readers and the formula index
// builder compute it for every structure: thousands of generated drug-sized molecules, and one
// molecule growing in size to show that both steps stay linear.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/molecule.h"
#include "platform/random.h"

namespace {

constexpr int kOrganicCodes[] = {6, 6, 6, 6, 6, 6, 7, 8, 8, 9, 16, 17, 35};

// A random tree of atomCount atoms with a few ring closures, double bonds now and then, and
// charges, isotopes and radicals on a few atoms.
std::unique_ptr<core::TSimpleMolecule> generatedMolecule(platform::RandomGenerator& random, int atomCount) {
    auto molecule = std::make_unique<core::TSimpleMolecule>();
    auto& atoms = molecule->atoms();
    auto& bonds = molecule->bonds();
    atoms.ReDim(static_cast<std::uint32_t>(atomCount));
    for (int k = 1; k <= atomCount; ++k) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = static_cast<std::uint8_t>(kOrganicCodes[random.below(std::size(kOrganicCodes))]);
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
        if (random.below(30) == 0) atom.NC = 1;
        if (random.below(40) == 0) atom.IZ = 1;
        if (random.below(50) == 0) atom.RL = 1;
        atoms.PutData(static_cast<std::uint32_t>(k), atom);
    }
    std::vector<core::TSingleBond> made;
    const auto bond = [&](int a, int b, int type) {
        made.push_back(core::TBondArray::bondBetween(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), type));
    };
    for (int k = 2; k <= atomCount; ++k) bond(random.below(k - 1) + 1, k, random.below(6) == 0 ? 2 : 1);
    for (int ring = 0; ring < atomCount / 8; ++ring) {
        const int a = random.below(atomCount) + 1, b = random.below(atomCount) + 1;
        if (a != b) bond(a, b, 1);
    }
    bonds.ReDim(static_cast<std::uint32_t>(made.size()));
    for (std::size_t k = 0; k < made.size(); ++k) bonds.PutData(static_cast<std::uint32_t>(k + 1), made[k]);
    return molecule;
}

void DetermineFormulaOfManyMolecules(benchmark::State& state) {
    platform::RandomGenerator random(20240611);
    std::vector<std::unique_ptr<core::TSimpleMolecule>> molecules;
    for (int k = 0; k < state.range(0); ++k) molecules.push_back(generatedMolecule(random, 10 + random.below(50)));
    for (auto _ : state) {
        for (const auto& molecule : molecules) {
            molecule->DefineConn();
            benchmark::DoNotOptimize(molecule->DetermineFormula());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DetermineFormulaOfManyMolecules)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void DetermineFormulaOfOneMolecule(benchmark::State& state) {
    platform::RandomGenerator random(7);
    const auto molecule = generatedMolecule(random, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        molecule->DefineConn();
        benchmark::DoNotOptimize(molecule->DetermineFormula());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(DetermineFormulaOfOneMolecule)->RangeMultiplier(4)->Range(64, 16384)->Complexity(benchmark::oN);

}  // namespace
