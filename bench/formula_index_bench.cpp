// The formula-index engine on an index of 100 000 structures (BENCH_STRUCTURES for another size):
// opening it, and each search kind. BENCH_URB names a ready index to use; else the index is written
// by make-urb's library from the structures of BENCH_SDF (each once, the first ones), or from
// generated ring systems with side chains and heteroatoms, into the temporary folder (once per
// run); generated structures are also written to "formula_index_bench.sdf" there, so that
// compare_rdkit.py searches the very same structures. The fragment searches report the hits and the
// share of records that their screens rejected before any molecule was built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/formula_index.h"
#include "bench/bench_molecules.h"
#include "core/formula.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "tools/generated_structures.h"
#include "tools/urb_builder.h"

namespace {

int structureCount() {
    static const int count = [] {
        const char* text = std::getenv("BENCH_STRUCTURES");
        const int wanted = text == nullptr ? 0 : std::atoi(text);
        return wanted > 0 ? wanted : 100000;
    }();
    return count;
}

std::string key(int k) {
    // Pairs of structures share the first block, as stereoisomers do.
    char text[32];
    std::snprintf(text, sizeof text, "BENCH%09d-%08dSA-N", k / 2, k);
    return text;
}

std::filesystem::path benchIndex() {
    if (const char* ready = std::getenv("BENCH_URB")) return ready;
    static const std::filesystem::path written = [] {
        platform::RandomGenerator random(20240611);
        auto molecules = bench::readBenchSdf(false, static_cast<std::size_t>(structureCount()));
        const int count = molecules.empty() ? structureCount() : static_cast<int>(molecules.size());
        std::ostringstream sd;
        core::TextWriter sdWriter(sd, core::TextEncoding::Utf8, "\n");
        const char* words[] = {"бензол", "пиридин", "кислота", "эфир", "амин", "фенол", "хлорид", "тиофен"};
        tools::UrbBuildInput input;
        for (int k = 0; k < count; ++k) {
            tools::UrbStructureInput structure;
            if (molecules.empty()) {
                structure.molecule = tools::generatedStructure(random);
                if (!structure.molecule->SDFSave(sdWriter, key(k), "", nullptr, 0, true))
                    throw std::runtime_error("generated structure " + std::to_string(k) + " cannot be written");
                sdWriter.writeLine("M  END");
                sdWriter.writeLine("$$$$");
            } else {
                structure.molecule = std::move(molecules[static_cast<std::size_t>(k)]);
            }
            structure.molecule->SetinChIKey(key(k));
            structure.name = std::string(words[random.below(8)]) + "-" + std::to_string(k) + "|" + words[random.below(8)];
            structure.references = {"Ж. орг. химии " + std::to_string(1950 + random.below(70)) + ", " +
                                    std::to_string(random.below(2000)) + "|RU-" + std::to_string(k % 2000)};
            if (random.below(3) == 0) structure.terms.push_back({"A", 1 + random.below(20), ""});
            if (random.below(5) == 0) structure.terms.push_back({"B", 1 + random.below(10), ""});
            input.structures.push_back(std::move(structure));
        }
        tools::UrbBuildOptions options;
        options.computeKeys = false;
        const auto bytes = tools::buildUrb(input, options);
        const auto file = std::filesystem::temp_directory_path() / "formula_index_bench.urb";
        platform::writeFileAtomically(file, bytes);
        if (molecules.empty()) {
            const std::string text = sd.str();
            platform::writeFileAtomically(std::filesystem::temp_directory_path() / "formula_index_bench.sdf",
                                          std::as_bytes(std::span(text.data(), text.size())));
        }
        return file;
    }();
    return written;
}

app::TFormulaUkazatel& engine() {
    static const std::unique_ptr<app::TFormulaUkazatel> opened = app::TFormulaUkazatel::createFromFile(benchIndex());
    return *opened;
}

void BM_OpenIndex(benchmark::State& state) {
    const auto file = benchIndex();
    for (auto _ : state) benchmark::DoNotOptimize(app::TFormulaUkazatel::createFromFile(file));
    state.SetLabel(std::to_string(engine().getStructureCount()) + " structures");
}
BENCHMARK(BM_OpenIndex)->Unit(benchmark::kMillisecond);

void BM_FormulaSearch(benchmark::State& state, const char* query) {
    core::TElementCounts minimum{}, maximum{};
    bool nonOrganic = false;
    core::ParseFormulaRangeQuery(query, minimum, maximum, true, nonOrganic);
    engine().formulaSearch(minimum, maximum, false);  // opens the index and parses its formulas once
    for (auto _ : state) {
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().formulaSearch(minimum, maximum, false));
    }
    state.counters["structures"] = engine().NStrForFormula();
}
BENCHMARK_CAPTURE(BM_FormulaSearch, C8_12, "C8-12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormulaSearch, C10_14H_N, "C10-14H8-20N")->Unit(benchmark::kMillisecond);

void BM_NameSearch(benchmark::State& state) {
    engine().nameSearch("ПИРИДИН-1", false);  // opens the index and upper-cases its names once
    for (auto _ : state) {
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().nameSearch("ПИРИДИН-1", false));
    }
    state.counters["structures"] = engine().getStructureCount();
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond);

void BM_ExactSearch(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    const std::string wanted = engine().getInChIey(4321);
    for (auto _ : state) {
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().structureSearch(wanted, stereo, false));
    }
    state.counters["structures"] = engine().getStructureCount();
}
BENCHMARK(BM_ExactSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::unique_ptr<core::TSimpleMolecule> smilesQuery(const char* smiles) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    std::string problem;
    if (!exchange::ReadSmiles(smiles, *mol, false, &problem))
        throw std::runtime_error(std::string("query ") + smiles + ": " + problem);
    mol->DefineConn();
    mol->AllAboutCycles();
    return mol;
}

// One query over the whole index, on one thread or on every core. The label carries the SMILES,
// for compare_rdkit.py.
void BM_FragmentQuery(benchmark::State& state, const tools::EverydayFragment* fragment, unsigned threads) {
    engine().setFragmentSearchOptions({.threads = threads});
    engine().subStructureSearch(*smilesQuery(fragment->smiles), false);  // screens and fingerprints are made once
    for (auto _ : state) {
        auto query = smilesQuery(fragment->smiles);
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().subStructureSearch(*query, false));
    }
    const auto& counts = engine().lastFragmentSearchCounts();
    const auto share = [&](std::int64_t part) {
        return counts.tested == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(counts.tested);
    };
    state.counters["rejected_by_screens"] = share(counts.rejectedByScreens);
    state.counters["rejected_by_fingerprints"] = share(counts.rejectedByFingerprints);
    state.counters["hits"] = static_cast<double>(engine().structureIndexList().size());
    state.counters["structures"] = engine().file().structureCount();
    state.SetLabel(fragment->smiles);
}
const bool fragmentQueriesRegistered = [] {
    for (const auto& fragment : tools::kEverydayFragments) {
        benchmark::RegisterBenchmark((std::string("BM_FragmentQuery/") + fragment.name).c_str(), BM_FragmentQuery, &fragment, 1u)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_FragmentQueryAllCores/") + fragment.name).c_str(), BM_FragmentQuery,
                                     &fragment, 0u)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// The first fragment search of a run also reads every record's screens from the file.
void BM_FragmentSearchFirst(benchmark::State& state) {
    const auto file = benchIndex();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = app::TFormulaUkazatel::createFromFile(file);
        auto query = smilesQuery("ClC1=CC=CC=C1");
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh->subStructureSearch(*query, false));
    }
}
BENCHMARK(BM_FragmentSearchFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TermSearch(benchmark::State& state) {
    const std::vector<app::TTermRecord> terms{{"A", 7, ""}, {"B", 3, ""}};
    for (auto _ : state) {
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().termSearch(terms, false));
    }
    state.counters["rows"] = static_cast<double>(engine().refIndexList().size());
}
BENCHMARK(BM_TermSearch)->Unit(benchmark::kMillisecond);

// A name search within the result of a term search: the intersection with the stored lists.
void BM_NameWithinTerms(benchmark::State& state) {
    const std::vector<app::TTermRecord> terms{{"A", 7, ""}};
    for (auto _ : state) {
        state.PauseTiming();
        engine().clearSearchResuts();
        engine().termSearch(terms, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine().nameSearch("эфир", true));
    }
}
BENCHMARK(BM_NameWithinTerms)->Unit(benchmark::kMillisecond);

// What the tree asks for every formula node it shows.
void BM_TreeFormulaNodes(benchmark::State& state) {
    engine().clearSearchResuts();
    for (auto _ : state) {
        std::int64_t shown = 0;
        for (std::int32_t place = 0; place < engine().getFormulaCount(); ++place) {
            const std::int32_t formula = engine().getFormulaEnumerator(place);
            shown += engine().formulaContainNonGlossary(formula) ? engine().getNStructuresForFormula(formula) : 0;
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["formulas"] = engine().getFormulaCount();
}
BENCHMARK(BM_TreeFormulaNodes)->Unit(benchmark::kMillisecond);

}  // namespace
