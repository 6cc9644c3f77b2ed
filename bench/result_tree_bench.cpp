// The result tree on an index of 100 000 structures: from opening the index to the formulas of a
// filled tree, and opening a formula node of 1 000 structures (its structures made, sorted by
// name, glossary ones left out). The index is written once per run into the temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "app/forms/result_tree_model.h"
#include "app/formula_index.h"
#include "bench/bench_molecules.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "tools/urb_builder.h"

namespace {

constexpr int kStructures = 100000;
constexpr int kLargeFormulaStructures = 1000;

// A carbon chain with a few oxygen, nitrogen and sulfur atoms: some thousand formulas over the
// index. The first kLargeFormulaStructures structures share one formula (with chlorine, which no
// other structure has).
std::unique_ptr<core::TSimpleMolecule> chain(int k) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    const bool large = k < kLargeFormulaStructures;
    const int carbons = large ? 12 : 1 + k % 40;
    const int oxygens = large ? 1 : (k / 40) % 4, nitrogens = large ? 0 : (k / 160) % 3, sulfurs = large ? 0 : (k / 480) % 2;
    std::uint32_t previous = 0;
    auto add = [&](int code) {
        const std::uint32_t atom = bench::appendAtom(*mol, code, 1.5 * mol->nAtoms(), (mol->nAtoms() % 2) * 0.8);
        if (previous != 0) mol->appendBond(previous, atom, 1);
        previous = atom;
    };
    for (int c = 0; c < carbons; ++c) add(6);
    for (int o = 0; o < oxygens; ++o) add(8);
    for (int n = 0; n < nitrogens; ++n) add(7);
    for (int s = 0; s < sulfurs; ++s) add(16);
    if (large) add(17);
    mol->DefineConn();
    return mol;
}

std::filesystem::path benchIndex() {
    static const std::filesystem::path written = [] {
        platform::RandomGenerator random(20261212);
        const char* words[] = {"бензол", "пиридин", "кислота", "эфир", "амин", "фенол", "хлорид", "тиофен"};
        tools::UrbBuildInput input;
        for (int k = 0; k < kStructures; ++k) {
            tools::UrbStructureInput structure;
            structure.molecule = chain(k);
            char key[32];
            std::snprintf(key, sizeof key, "TREEBENCH%05d-%08dSA-N", k / 2, k);
            structure.molecule->SetinChIKey(key);
            structure.name = std::string(words[random.below(8)]) + "-" + std::to_string(random.below(kStructures));
            structure.references = {"Ж. орг. химии " + std::to_string(1950 + random.below(70)) + "|RU-" +
                                    std::to_string(k % 2000)};
            structure.terms.push_back({"A", 1 + random.below(20), ""});
            structure.glossaryOnly = random.below(50) == 0;
            input.structures.push_back(std::move(structure));
        }
        tools::UrbBuildOptions options;
        options.computeIndices = false;  // the tree reads no screens
        options.computeKeys = false;
        const auto file = std::filesystem::temp_directory_path() / "result_tree_bench.urb";
        platform::writeFileAtomically(file, tools::buildUrb(input, options));
        return file;
    }();
    return written;
}

void BM_OpenToFilledTree(benchmark::State& state) {
    const auto file = benchIndex();
    int formulas = 0;
    for (auto _ : state) {
        auto engine = app::TFormulaUkazatel::createFromFile(file);
        app::forms::ResultTreeModel model;
        model.reset(engine.get());
        formulas = model.rowCount();
        model.reset(nullptr);
    }
    state.counters["formulas"] = formulas;
}
BENCHMARK(BM_OpenToFilledTree)->Unit(benchmark::kMillisecond);

void BM_OpenFormulaNode(benchmark::State& state) {
    auto engine = app::TFormulaUkazatel::createFromFile(benchIndex());
    app::forms::ResultTreeModel model;
    int structures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset(engine.get());
        QModelIndex large;
        for (int row = 0; row < model.rowCount() && !large.isValid(); ++row)
            if (model.index(row, 0).data().toString().contains("Cl")) large = model.index(row, 0);
        // The engine keeps the sorted structures of the formula asked last: ask another one.
        const app::forms::TResultNodeData* other = model.nodeData(model.index(large.row() == 0 ? 1 : 0, 0));
        engine->getStructureIndex(other->formulaNo, 0);
        state.ResumeTiming();
        model.fetchMore(large);
        structures = model.rowCount(large);
    }
    state.counters["structures"] = structures;
}
BENCHMARK(BM_OpenFormulaNode)->Unit(benchmark::kMillisecond);

}  // namespace
