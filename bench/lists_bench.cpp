// Sorting and the set operations of the integer lists at 10^5 and 10^6 items.
#include <benchmark/benchmark.h>

#include <random>

#include "core/common.h"
#include "core/int_lists.h"

namespace {

// n items drawn from 0..2n-1, so that about half of one list's items are in another list.
core::TInt32List randomList(std::int64_t n, unsigned seed) {
    // The fixed seed makes a list the same in every run; callers pass different seeds so that
    // their two operands differ.
    std::mt19937 random(seed);
    core::TInt32List list;
    list.SetCount(static_cast<std::int32_t>(n));
    for (std::int32_t i = 0; i < list.Count(); ++i) list.setAsLongint(i, static_cast<std::int32_t>(random() % (2 * n)));
    return list;
}

// Sorting works in place, so each iteration starts from a fresh copy of the same unsorted list;
// otherwise every pass after the first would time the sorting of sorted data. The copy is made
// while the timer is paused.
void BM_Int32ListSort(benchmark::State& state) {
    const core::TInt32List original = randomList(state.range(0), 1);
    for (auto _ : state) {
        state.PauseTiming();
        core::TInt32List list = original;
        state.ResumeTiming();
        list.Sort(core::CompareIntegers);
        benchmark::DoNotOptimize(list.List());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Int32ListSort)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_Int32ListAssign(benchmark::State& state) {
    // The second benchmark argument is a TListAssignOp value, carried as an integer by ArgsProduct
    // and cast back here.
    const auto op = static_cast<core::TListAssignOp>(state.range(1));
    const core::TInt32List a = randomList(state.range(0), 2), b = randomList(state.range(0), 3);
    for (auto _ : state) {
        state.PauseTiming();
        // Assign puts its result into list itself, so a must be copied again for the next
        // iteration.
        core::TInt32List list = a;
        state.ResumeTiming();
        list.Assign(b, op);
        benchmark::DoNotOptimize(list.List());
    }
    // Both operands count: two lists of 100 000 give 200 000 items an iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Int32ListAssign)
    ->ArgNames({"n", "op"})
    ->ArgsProduct({{100'000, 1'000'000}, {core::laAnd, core::laOr, core::laXor, core::laSrcUnique, core::laDestUnique}})
    ->Unit(benchmark::kMillisecond);

void BM_Int64ListAssign(benchmark::State& state) {
    const auto op = static_cast<core::TListAssignOp>(state.range(1));
    // Halving keeps equal integers equal and different ones different, so the lists overlap as
    // much as the integer ones do, while odd values become fractions: 7 gives 3.5.
    const auto toDoubles = [](const core::TInt32List& ints) {
        core::TInt64List list;
        list.SetCount(ints.Count());
        for (std::int32_t i = 0; i < ints.Count(); ++i) list.setAsDouble(i, ints.getAsLongint(i) * 0.5);
        return list;
    };
    const core::TInt64List a = toDoubles(randomList(state.range(0), 4)), b = toDoubles(randomList(state.range(0), 5));
    for (auto _ : state) {
        state.PauseTiming();
        core::TInt64List list = a;
        state.ResumeTiming();
        list.Assign(b, op);
        benchmark::DoNotOptimize(list.list());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Int64ListAssign)
    ->ArgNames({"n", "op"})
    ->ArgsProduct({{100'000, 1'000'000}, {core::laAnd, core::laXor}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
