// The fragment search of several queries over a set of structures, screens first: the structures of
// BENCH_SDF (else 2 000 generated ring systems with side chains), the queries of BENCH_QUERIES (else
// a few small fragments drawn here). Each benchmark is one query over every structure; the counters
// say the share of structures the screens reject and the hits.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "geometry/fragment_search.h"
#include "geometry/search_indices.h"
#include "platform/random.h"

namespace {

// Structures as the formula index stores them: ring values and screens computed.
const std::vector<std::unique_ptr<core::TSimpleMolecule>>& structures() {
    // Built at the first call and shared by every benchmark after it. Both benchmarks call this
    // ahead of their timing loops, so reading or generating the structures and computing their
    // values is not part of the measured time.
    static const auto molecules = [] {
        auto result = bench::readBenchSdf();
        if (result.empty()) {
            // The fixed seed gives the same 2 000 structures in every run, which keeps hits and
            // screen shares comparable between runs.
            platform::RandomGenerator random(11);
            for (int i = 0; i < 2000; ++i) result.push_back(bench::generatedRingSystem(random));
        }
        for (auto& mol : result) geometry::CalculateAllIndeces(*mol);
        return result;
    }();
    return molecules;
}

// Owns its molecule, so it can be moved but not copied. The name ends up in the benchmark's name.
struct Query {
    std::string name;
    std::unique_ptr<core::TSimpleMolecule> mol;
};

// Builds a query from atomic numbers and {atom, atom, bond type} triples, with atoms counted from
// 1 in the order given: {6, 6, 8} with {1, 2, 1} and {2, 3, 1} is C-C-O. DefineConn comes last
// because the connection table has to cover all the bonds.
std::unique_ptr<core::TSimpleMolecule> drawn(std::initializer_list<int> codes, std::initializer_list<std::array<int, 3>> bonds) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    for (int code : codes) bench::appendAtom(*mol, code);
    for (const auto& b : bonds) mol->appendBond(static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[1]), b[2]);
    mol->DefineConn();
    return mol;
}

std::vector<Query> queries() {
    std::vector<Query> result;
    // Queries from a file are named by position, "query 1", "query 2" and so on. A file that
    // yields none leaves the list empty, and the built-in queries below are used instead.
    if (const char* path = std::getenv("BENCH_QUERIES")) {
        int k = 0;
        for (auto& mol : bench::readSdf(path)) result.push_back({"query " + std::to_string(++k), std::move(mol)});
    }
    if (result.empty()) {
        result.push_back({"C-C-O", drawn({6, 6, 8}, {{1, 2, 1}, {2, 3, 1}})});
        result.push_back(
            {"six-ring", drawn({6, 6, 6, 6, 6, 6}, {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}})});
        result.push_back({"N in a five-ring", drawn({7, 6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 1, 1}})});
        // Two separate pieces in one query: no bond joins atoms 2 and 3, so a hit needs both C-S
        // and C-Cl.
        result.push_back({"C-S and C-Cl", drawn({6, 16, 6, 17}, {{1, 2, 1}, {3, 4, 1}})});
        // Atoms 1 to 5 are the first ring and 7 to 11 the second, closed by {5, 1, 1} and {11, 7,
        // 1}; the oxygen, atom 6, is bonded to atoms 3 and 7.
        result.push_back({"two rings joined by O", drawn({6, 6, 6, 6, 6, 8, 6, 6, 6, 6, 6}, {{1, 2, 1},
                                                                                             {2, 3, 1},
                                                                                             {3, 4, 1},
                                                                                             {4, 5, 1},
                                                                                             {5, 1, 1},
                                                                                             {3, 6, 1},
                                                                                             {6, 7, 1},
                                                                                             {7, 8, 1},
                                                                                             {8, 9, 1},
                                                                                             {9, 10, 1},
                                                                                             {10, 11, 1},
                                                                                             {11, 7, 1}})});
        // Queries whose screens follow from query features: a bond allowed in rings only, an atom
        // list, and a ring of any atoms.
        auto ringBond = drawn({6, 6}, {{1, 2, 1}});
        ringBond->bonds().SetSpecial(1, 2);
        result.push_back({"C-C in a ring", std::move(ringBond)});
        auto list = drawn({6, 6, 7}, {{1, 2, 1}, {2, 3, 1}});
        // The atom is edited as a local copy, so the list takes effect only once PutData stores it
        // back. The flag is added with |= to keep the atom's other Special bits.
        core::TSingleAtom listAtom = list->atoms().GetData(3);
        listAtom.Special |= 0x08;
        listAtom.AList[0] = 7;
        listAtom.AList[1] = 8;
        list->atoms().PutData(3, listAtom);
        result.push_back({"C-C-[N,O]", std::move(list)});
        result.push_back({"six-ring of any atoms", drawn({213, 213, 213, 213, 213, 213},
                                                         {{1, 2, 8}, {2, 3, 8}, {3, 4, 8}, {4, 5, 8}, {5, 6, 8}, {6, 1, 8}})});
    }
    return result;
}

// The query is prepared once, outside the timing, so the figures cover only the search. The
// pointer is borrowed from allQueries().
void BM_FragmentSearch(benchmark::State& state, const Query* query) {
    const auto& library = structures();
    geometry::TEditedMolecule prepared;
    if (!geometry::canSearchWith(prepared.PrepareQuery(query->mol.get(), true))) {
        state.SkipWithError("the query cannot be prepared");
        return;
    }
    geometry::StructureSearchResult result;
    for (auto _ : state) {
        // Each pass replaces the previous result, so the counters below describe one pass over the
        // library, however many iterations run.
        result = geometry::SearchStructures(prepared, library.size(), [&](std::size_t k) { return library[k].get(); });
        benchmark::DoNotOptimize(result.hits.data());
    }
    state.counters["structures"] = static_cast<double>(library.size());
    // With 1 500 of 2 000 structures screened out this reads 0.75. The divisor is not zero, since
    // an empty BENCH_SDF result is replaced by generated structures.
    state.counters["screen_rejects"] = static_cast<double>(result.screenedOut) / static_cast<double>(library.size());
    state.counters["hits"] = static_cast<double>(result.hits.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(library.size()));
}

// The search alone, screens left out: what the screens save.
void BM_FragmentSearchWithoutScreens(benchmark::State& state, const Query* query) {
    const auto& library = structures();
    geometry::TEditedMolecule prepared;
    if (!geometry::canSearchWith(prepared.PrepareQuery(query->mol.get(), true))) {
        state.SkipWithError("the query cannot be prepared");
        return;
    }
    // Declared outside the loop so that the last pass's count is still there for the counter, and
    // reset in each pass so that it does not add up. It can be compared with the hits of the
    // screened benchmark for the same query: a difference would mean that the screens change the
    // result.
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& mol : library) hits += prepared.FragmentSearch(mol.get(), nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(library.size()));
}

// The registered benchmarks keep pointers to these elements, so the list must live until they have
// run and must not be resized.
const std::vector<Query>& allQueries() {
    static const std::vector<Query> list = queries();
    return list;
}

// Registration is a side effect of initializing this constant, because the queries are known only
// at run time. BENCH_QUERIES is therefore read at program start, while the structures wait for the
// first benchmark that needs them. Each query gives a pair, such as FragmentSearch/C-C-O and
// FragmentSearchWithoutScreens/C-C-O.
[[maybe_unused]] const bool registered = [] {
    for (const Query& q : allQueries()) {
        benchmark::RegisterBenchmark(("FragmentSearch/" + q.name).c_str(), BM_FragmentSearch, &q)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FragmentSearchWithoutScreens/" + q.name).c_str(), BM_FragmentSearchWithoutScreens, &q)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
