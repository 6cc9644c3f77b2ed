// Graph walks of the molecule on long chains and fused ring rows: each walk must cost the size
// of what it reaches, far beyond the 999 atoms of the editor.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/molecule.h"

namespace {

using core::TSimpleMolecule;

void addCarbons(TSimpleMolecule& mol, int count) {
    std::vector<core::TSingleAtom> atoms(static_cast<std::size_t>(count));
    for (core::TSingleAtom& atom : atoms) core::TAtomArray::AtomZero(atom);
    mol.atoms().Append(atoms.data(), static_cast<std::uint32_t>(count));
}

void addBonds(TSimpleMolecule& mol, const std::vector<std::pair<int, int>>& pairs) {
    for (const auto& [a1, a2] : pairs) mol.appendBond(static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2));
}

std::unique_ptr<TSimpleMolecule> chain(int atoms) {
    auto mol = std::make_unique<TSimpleMolecule>();
    addCarbons(*mol, atoms);
    std::vector<std::pair<int, int>> pairs;
    for (int a = 1; a < atoms; ++a) pairs.emplace_back(a, a + 1);
    addBonds(*mol, pairs);
    mol->DefineConn();
    return mol;
}

// Rings fused in a row (anthracene for 3): two rails of 2 r + 1 atoms joined at every second atom.
std::unique_ptr<TSimpleMolecule> polyacene(int rings) {
    const int rail = 2 * rings + 1;
    auto mol = std::make_unique<TSimpleMolecule>();
    addCarbons(*mol, 2 * rail);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 1; i < rail; ++i) {
        pairs.emplace_back(i, i + 1);
        pairs.emplace_back(rail + i, rail + i + 1);
    }
    for (int i = 1; i <= rail; i += 2) pairs.emplace_back(i, rail + i);
    addBonds(*mol, pairs);
    mol->DefineConn();
    return mol;
}

// Shapes by atom count, so that the complexity fit reads in atoms.
std::unique_ptr<TSimpleMolecule> shape(bool fused, int atoms) { return fused ? polyacene((atoms - 2) / 4) : chain(atoms); }

void FragmentWhole(benchmark::State& state, bool fused) {
    const auto mol = shape(fused, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mol->fragmentOf(1));
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(mol->nAtoms()));
}

// The bond in the middle: the walk covers half the molecule (chain) or all of it (ring row).
void RingBondMiddle(benchmark::State& state, bool fused) {
    const auto mol = shape(fused, static_cast<int>(state.range(0)));
    core::TListar list(mol->ListarSize());
    const std::uint32_t bond = mol->nBonds() / 2;
    std::uint16_t reached = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mol->RingBond(bond, list, reached));
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(mol->nAtoms()));
}

void BM_FragmentOfChain(benchmark::State& state) { FragmentWhole(state, false); }
void BM_FragmentOfPolyacene(benchmark::State& state) { FragmentWhole(state, true); }
void BM_RingBondChain(benchmark::State& state) { RingBondMiddle(state, false); }
void BM_RingBondPolyacene(benchmark::State& state) { RingBondMiddle(state, true); }

// 999 atoms (the editor's size) first, then growing towards the 16-bit limit of bond numbers
// (a ring row of 50000 atoms has 62500 bonds).
void sizes(benchmark::internal::Benchmark* b) {
    for (int atoms : {999, 2000, 4000, 8000, 16000, 32000, 50000}) b->Arg(atoms);
    b->Complexity(benchmark::oN);
}

BENCHMARK(BM_FragmentOfChain)->Apply(sizes);
BENCHMARK(BM_FragmentOfPolyacene)->Apply(sizes);
BENCHMARK(BM_RingBondChain)->Apply(sizes);
BENCHMARK(BM_RingBondPolyacene)->Apply(sizes);

}  // namespace
