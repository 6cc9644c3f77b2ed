// The fragment search of several queries over a set of structures, screens first: the structures of
// BENCH_SDF (else 2 000 generated ring systems with side chains), the queries of BENCH_QUERIES (else
// a few small fragments drawn here). Each benchmark is one query over every structure; the counters
// say the share of structures the screens reject and the hits.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/text_file.h"
#include "geometry/edited_molecule.h"
#include "geometry/fragment_search.h"
#include "geometry/search_indices.h"
#include "platform/random.h"

namespace {

void addAtom(core::TSimpleMolecule& mol, int code) {
    core::TSingleAtom atom{};
    core::TAtomArray::AtomZero(atom);
    atom.NA = static_cast<std::uint8_t>(code);
    atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(code));
    mol.atoms().Append(&atom, 1);
}

void addBond(core::TSimpleMolecule& mol, std::uint32_t a1, std::uint32_t a2, int type) {
    core::TSingleBond bond{};
    core::TBondArray::BondZero(bond);
    bond.AT[0] = static_cast<std::uint16_t>(a1);
    bond.AT[1] = static_cast<std::uint16_t>(a2);
    bond.TB = static_cast<std::uint8_t>(type);
    mol.bonds().Append(&bond, 1);
}

// A drug-sized molecule: a few five- and six-membered rings joined by short chains, with N, O, S and
// halogen substituents.
std::unique_ptr<core::TSimpleMolecule> generated(platform::RandomGenerator& random) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    const int hetero[] = {7, 8, 16, 9, 17};
    std::uint32_t previous = 0;
    const int rings = 2 + random.below(3);
    for (int r = 0; r < rings; ++r) {
        const int size = 5 + random.below(2);
        const std::uint32_t first = mol->nAtoms() + 1;
        for (int k = 0; k < size; ++k) addAtom(*mol, k == 0 && random.below(3) == 0 ? 7 : 6);
        for (int k = 0; k < size; ++k)
            addBond(*mol, first + k, first + (k + 1) % size, size == 6 && k % 2 == 0 ? 2 : 1);
        if (previous != 0) {
            addAtom(*mol, random.below(2) == 0 ? 8 : 6);
            addBond(*mol, previous, mol->nAtoms(), 1);
            addBond(*mol, mol->nAtoms(), first + 2, 1);
        }
        previous = first + 3;
        for (int s = 0; s < 2; ++s) {
            addAtom(*mol, hetero[random.below(5)]);
            addBond(*mol, first + 1 + s * 2, mol->nAtoms(), 1);
        }
    }
    mol->DefineConn();
    return mol;
}

std::vector<std::unique_ptr<core::TSimpleMolecule>> readSdFile(const char* path) {
    std::vector<std::unique_ptr<core::TSimpleMolecule>> result;
    std::ifstream file(path, std::ios::binary);
    core::TextReader reader(file);
    while (!reader.atEnd()) {
        auto mol = std::make_unique<core::TSimpleMolecule>();
        std::string name, comment, line;
        const bool read = mol->SDFLoad(reader, name, comment, nullptr, true, nullptr, false);
        while (reader.readLine(line) && line != "$$$$") {
        }
        if (read && mol->nAtoms() > 0) result.push_back(std::move(mol));
    }
    return result;
}

// Structures as the formula index stores them: ring values and screens computed.
const std::vector<std::unique_ptr<core::TSimpleMolecule>>& structures() {
    static const auto molecules = [] {
        std::vector<std::unique_ptr<core::TSimpleMolecule>> result;
        if (const char* path = std::getenv("BENCH_SDF")) result = readSdFile(path);
        if (result.empty()) {
            platform::RandomGenerator random(11);
            for (int i = 0; i < 2000; ++i) result.push_back(generated(random));
        }
        for (auto& mol : result) geometry::CalculateAllIndeces(*mol);
        return result;
    }();
    return molecules;
}

struct Query {
    std::string name;
    std::unique_ptr<core::TSimpleMolecule> mol;
};

std::unique_ptr<core::TSimpleMolecule> drawn(std::initializer_list<int> codes,
                                             std::initializer_list<std::array<int, 3>> bonds) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    for (int code : codes) addAtom(*mol, code);
    for (const auto& b : bonds) addBond(*mol, static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[1]), b[2]);
    mol->DefineConn();
    return mol;
}

std::vector<Query> queries() {
    std::vector<Query> result;
    if (const char* path = std::getenv("BENCH_QUERIES")) {
        int k = 0;
        for (auto& mol : readSdFile(path)) result.push_back({"query " + std::to_string(++k), std::move(mol)});
    }
    if (result.empty()) {
        result.push_back({"C-C-O", drawn({6, 6, 8}, {{1, 2, 1}, {2, 3, 1}})});
        result.push_back({"six-ring", drawn({6, 6, 6, 6, 6, 6}, {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}})});
        result.push_back({"N in a five-ring", drawn({7, 6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 1, 1}})});
        result.push_back({"C-S and C-Cl", drawn({6, 16, 6, 17}, {{1, 2, 1}, {3, 4, 1}})});
        result.push_back({"two rings joined by O", drawn({6, 6, 6, 6, 6, 8, 6, 6, 6, 6, 6},
                                                         {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 1, 1}, {3, 6, 1},
                                                          {6, 7, 1}, {7, 8, 1}, {8, 9, 1}, {9, 10, 1}, {10, 11, 1}, {11, 7, 1}})});
    }
    return result;
}

void BM_FragmentSearch(benchmark::State& state, const Query* query) {
    const auto& library = structures();
    geometry::TEditedMolecule prepared;
    prepared.PrepareQuery(query->mol.get(), true);
    geometry::StructureSearchResult result;
    for (auto _ : state) {
        result = geometry::SearchStructures(prepared, library.size(), [&](std::size_t k) { return library[k].get(); });
        benchmark::DoNotOptimize(result.hits.data());
    }
    state.counters["structures"] = static_cast<double>(library.size());
    state.counters["screen_rejects"] = static_cast<double>(result.screenedOut) / static_cast<double>(library.size());
    state.counters["hits"] = static_cast<double>(result.hits.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(library.size()));
}

// The search alone, screens left out: what the screens save.
void BM_FragmentSearchWithoutScreens(benchmark::State& state, const Query* query) {
    const auto& library = structures();
    geometry::TEditedMolecule prepared;
    prepared.PrepareQuery(query->mol.get(), true);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& mol : library) hits += prepared.FragmentSearch(mol.get(), nullptr);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(library.size()));
}

const std::vector<Query>& allQueries() {
    static const std::vector<Query> list = queries();
    return list;
}

[[maybe_unused]] const bool registered = [] {
    for (const Query& q : allQueries()) {
        benchmark::RegisterBenchmark(("FragmentSearch/" + q.name).c_str(), BM_FragmentSearch, &q)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FragmentSearchWithoutScreens/" + q.name).c_str(), BM_FragmentSearchWithoutScreens, &q)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
