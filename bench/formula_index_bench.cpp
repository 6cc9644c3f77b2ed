// The formula-index engine on an index of 100 000 structures: opening it, and each search kind.
// BENCH_URB names a ready index to use; else the index is written by make-urb's library from the
// structures of BENCH_SDF, or from generated ring systems with side chains and heteroatoms, into
// the temporary folder (once per run). The fragment searches report the share of records that
// their screens rejected before any molecule was built.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/formula_index.h"
#include "bench/bench_molecules.h"
#include "core/formula.h"
#include "platform/atomic_file.h"
#include "platform/random.h"
#include "tools/urb_builder.h"

namespace {

constexpr int kStructures = 100000;

using bench::appendAtom;
using bench::appendBond;

// One to three five- or six-membered rings (benzene, pyridine, cyclohexane, furan-like) joined by
// short chains, with a few N, O, S, halogen and carbon substituents.
std::unique_ptr<core::TSimpleMolecule> generated(platform::RandomGenerator& random) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    const int substituents[] = {6, 6, 7, 8, 16, 9, 17, 35};
    std::uint32_t previous = 0;
    const int rings = 1 + random.below(3);
    for (int r = 0; r < rings; ++r) {
        const int size = 5 + random.below(2);
        const bool aromatic = size == 6 && random.below(3) != 0;
        const std::uint32_t first = mol->nAtoms() + 1;
        for (int k = 0; k < size; ++k)
            appendAtom(*mol, k == 0 && random.below(4) == 0 ? (size == 5 ? 8 : 7) : 6, 3.0 * r + k % 3, k / 3);
        for (int k = 0; k < size; ++k)
            appendBond(*mol, first + k, first + (k + 1) % size, aromatic && k % 2 == 0 ? 2 : 1);
        if (previous != 0) {
            appendAtom(*mol, random.below(3) == 0 ? 8 : 6, 3.0 * r - 1, 2);
            appendBond(*mol, previous, mol->nAtoms(), 1);
            appendBond(*mol, mol->nAtoms(), first + 2, 1);
        }
        previous = first + 3;
        const int count = random.below(4);
        for (int s = 0; s < count; ++s) {
            appendAtom(*mol, substituents[random.below(8)], 3.0 * r + s, 3);
            appendBond(*mol, first + 1 + static_cast<std::uint32_t>(s), mol->nAtoms(), 1);
        }
    }
    mol->DefineConn();
    return mol;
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
        auto molecules = bench::readBenchSdf(false, kStructures);
        const char* words[] = {"бензол", "пиридин", "кислота", "эфир", "амин", "фенол", "хлорид", "тиофен"};
        tools::UrbBuildInput input;
        for (int k = 0; k < kStructures; ++k) {
            tools::UrbStructureInput structure;
            if (molecules.empty()) {
                structure.molecule = generated(random);
            } else {
                structure.molecule = std::make_unique<core::TSimpleMolecule>();
                structure.molecule->MoleculeCopy(molecules[static_cast<std::size_t>(k) % molecules.size()].get());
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

// Ring fragments as queries: benzene, pyridine, chlorobenzene.
std::unique_ptr<core::TSimpleMolecule> ringQuery(int heteroAtom, int substituent) {
    auto mol = std::make_unique<core::TSimpleMolecule>();
    for (int k = 0; k < 6; ++k) appendAtom(*mol, k == 0 && heteroAtom != 0 ? heteroAtom : 6, k % 3, k / 3);
    for (int k = 0; k < 6; ++k) appendBond(*mol, 1 + k, 1 + (k + 1) % 6, k % 2 == 0 ? 2 : 1);
    if (substituent != 0) {
        appendAtom(*mol, substituent, 4, 0);
        appendBond(*mol, 4, 7, 1);
    }
    mol->DefineConn();
    mol->AllAboutCycles();
    return mol;
}

void BM_FragmentSearch(benchmark::State& state, int heteroAtom, int substituent) {
    engine().subStructureSearch(*ringQuery(heteroAtom, substituent), false);  // the stored screens are read once
    for (auto _ : state) {
        auto query = ringQuery(heteroAtom, substituent);
        engine().clearSearchResuts();
        benchmark::DoNotOptimize(engine().subStructureSearch(*query, false));
    }
    const auto& counts = engine().lastFragmentSearchCounts();
    state.counters["rejected_by_screens"] =
        counts.tested == 0 ? 0.0 : static_cast<double>(counts.rejectedByScreens) / static_cast<double>(counts.tested);
    state.counters["found"] = static_cast<double>(engine().structureIndexList().size());
}
BENCHMARK_CAPTURE(BM_FragmentSearch, benzene, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FragmentSearch, pyridine, 7, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FragmentSearch, chlorobenzene, 0, 17)->Unit(benchmark::kMillisecond);

// The first fragment search of a run also reads every record's screens from the file.
void BM_FragmentSearchFirst(benchmark::State& state) {
    const auto file = benchIndex();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = app::TFormulaUkazatel::createFromFile(file);
        auto query = ringQuery(0, 17);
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
