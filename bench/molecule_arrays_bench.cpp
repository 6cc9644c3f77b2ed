// Filling a molecule's arrays one atom and one bond at a time, as readers and the editor do.
// The complexity report should show linear growth: appending one record is amortised constant.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "core/atom_array.h"
#include "core/bond_array.h"

namespace {

// Blocks above 128 KiB (1000 atoms) would otherwise be mapped and unmapped, or the heap trimmed,
// in every iteration, and the timings would show the kernel's page faults instead of the arrays.
const bool kAllocatorKeepsPages = [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
}();

void AppendAtomsAndBonds(benchmark::State& state) {
    const auto atomCount = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        core::TAtomArray atoms;
        core::TBondArray bonds;
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        core::TSingleBond bond{};
        core::TBondArray::BondZero(bond);
        for (std::uint32_t k = 1; k <= atomCount; ++k) {
            atom.RX = k;
            atom.AEnumerator = static_cast<std::uint16_t>(k);
            atoms.Append(&atom, 1);
            if (k > 1) {
                bond.AT[0] = static_cast<std::uint16_t>(k - 1);
                bond.AT[1] = static_cast<std::uint16_t>(k);
                bonds.Append(&bond, 1);
            }
        }
        benchmark::DoNotOptimize(atoms.Memory());
        benchmark::DoNotOptimize(bonds.Memory());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AppendAtomsAndBonds)->RangeMultiplier(2)->Range(250, 2000)->Complexity(benchmark::oN);

// The same through the field setters: grow by one record, then fill its fields one by one.
void GrowAndSetFields(benchmark::State& state) {
    const auto atomCount = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        core::TAtomArray atoms;
        for (std::uint32_t k = 1; k <= atomCount; ++k) {
            atoms.ReDim(k);
            atoms.SetPeriodicPosition(k, 6);
            atoms.SetXCoor(k, k);
            atoms.SetYCoor(k, -static_cast<double>(k));
            atoms.SetCharge(k, 0);
        }
        benchmark::DoNotOptimize(atoms.Memory());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(GrowAndSetFields)->RangeMultiplier(2)->Range(250, 2000)->Complexity(benchmark::oN);

}  // namespace
