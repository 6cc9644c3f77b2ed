// Screens and search indices per molecule: over the structures of BENCH_SDF when it is set, else
// over generated ring systems with side chains and heteroatoms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/molecule.h"
#include "core/text_file.h"
#include "geometry/screens.h"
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

std::vector<std::unique_ptr<core::TSimpleMolecule>> structures() {
    std::vector<std::unique_ptr<core::TSimpleMolecule>> result;
    if (const char* path = std::getenv("BENCH_SDF")) {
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
    }
    if (result.empty()) {
        platform::RandomGenerator random(7);
        for (int i = 0; i < 200; ++i) result.push_back(generated(random));
    }
    for (auto& mol : result) {
        mol->DefineConn();
        mol->AllAboutCycles();
    }
    return result;
}

const std::vector<std::unique_ptr<core::TSimpleMolecule>>& corpus() {
    static const auto molecules = structures();
    return molecules;
}

void BM_StructureScreens(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(geometry::CalculateScreens(*molecules[i++ % molecules.size()], {}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StructureScreens);

void BM_QueryScreens(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    geometry::ScreenOptions query;
    query.isQuery = true;
    for (auto _ : state) benchmark::DoNotOptimize(geometry::CalculateScreens(*molecules[i++ % molecules.size()], query));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryScreens);

void BM_AllIndices(benchmark::State& state) {
    const auto& molecules = corpus();
    std::size_t i = 0;
    core::TSimpleMolecule source, work;
    for (auto _ : state) {
        source.MoleculeCopy(molecules[i++ % molecules.size()].get());
        benchmark::DoNotOptimize(geometry::CalculateAllIndeces(source, work));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AllIndices);

}  // namespace
