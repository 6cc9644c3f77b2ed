// The two layouts over thousands of molecules: the molecule model's rule layout (RedrawMolecule) and
// the whole-molecule layout (FineRedrawMolecule, ring-system templates). Time per molecule, and the
// quality a chemist sees, as counters: crossings per molecule (bond pairs that cross), close atom
// pairs per molecule (closer than half the average bond) and the share of molecules with any.
// The molecules: BENCH_SMILES names a SMILES file (one structure a line, as the reader takes it),
// else BENCH_SDF an SD file (its coordinates are wiped first), else 3 000 are generated. Each layout's
// drawings of the last run go to "layout_bench_fine.sdf" and "layout_bench_rule.sdf" in the temporary
// folder, each record named by its place in the input and carrying its own time ("layout_ms", the
// least of the runs), so that compare_layout_rdkit.py can measure RDKit's layout of the same
// molecules the same way. The counters median_ms and largest_ms tell the time of the median and the
// slowest molecule. BM_FineRedrawLongChain lays out one long chain, with and without stereocentres.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "core/rule_layout_work.h"
#include "core/text_file.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout/fine_redraw.h"
#include "geometry/layout_helpers.h"
#include "platform/atomic_file.h"
#include "platform/random.h"

namespace {

using core::TSimpleMolecule;

// Chains with branches, fused and joined rings, macrocycles: what the layout rules must handle.
std::unique_ptr<TSimpleMolecule> generatedMolecule(platform::RandomGenerator& random) {
    const int kind = random.below(4);
    if (kind == 0) return bench::generatedRingSystem(random);
    auto mol = std::make_unique<TSimpleMolecule>();
    if (kind == 1) {  // a branched chain
        bench::appendAtom(*mol, 6);
        for (int k = 0, n = 6 + random.below(15); k < n; ++k) {
            const std::uint32_t to = 1 + static_cast<std::uint32_t>(random.below(static_cast<int>(mol->nAtoms())));
            if (mol->atoms().GetNB(to) >= 3) continue;
            const std::uint32_t atom = bench::appendAtom(*mol, random.below(5) == 0 ? 8 : 6);
            mol->appendBond(to, atom, 1);
            mol->DefineConn();
        }
    } else if (kind == 2) {  // two to four rings fused in a row, with a substituent
        const int rings = 2 + random.below(3);
        const int rail = 2 * rings + 1;
        for (int i = 0; i < 2 * rail; ++i) bench::appendAtom(*mol, 6);
        for (int i = 0; i + 1 < rail; ++i) {
            mol->appendBond(i + 1, i + 2, 1);
            mol->appendBond(rail + i + 1, rail + i + 2, 1);
        }
        for (int i = 0; i < rail; i += 2) mol->appendBond(i + 1, rail + i + 1, 1);
        const std::uint32_t substituent = bench::appendAtom(*mol, 7);
        mol->appendBond(2, substituent, 1);
    } else {  // a macrocycle of 8 to 20 atoms with two side chains
        const int size = 8 + random.below(13);
        for (int i = 0; i < size; ++i) bench::appendAtom(*mol, random.below(6) == 0 ? 8 : 6);
        for (int i = 0; i < size; ++i) mol->appendBond(i + 1, (i + 1) % size + 1, 1);
        for (int s = 0; s < 2; ++s) {
            const std::uint32_t side = bench::appendAtom(*mol, 6);
            mol->appendBond(1 + s * size / 2, side, 1);
        }
    }
    mol->DefineConn();
    return mol;
}

// The structures of a SMILES file, in its order; lines the reader refuses are passed over.
std::vector<std::unique_ptr<TSimpleMolecule>> readSmilesFile(const char* path) {
    std::vector<std::unique_ptr<TSimpleMolecule>> result;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        auto mol = std::make_unique<TSimpleMolecule>();
        try {
            if (!exchange::ReadSmiles(line, *mol, false) || mol->nAtoms() == 0) continue;
        } catch (const std::exception&) {
            continue;
        }
        result.push_back(std::move(mol));
    }
    return result;
}

// The molecules as the reader or generator gives them: the SMILES reader draws stereocentres (so
// that their wedges mean something) and leaves the rest on one spot.
const std::vector<std::unique_ptr<TSimpleMolecule>>& molecules() {
    static const std::vector<std::unique_ptr<TSimpleMolecule>> list = [] {
        // A template database beside the program ("redrawBase.bin") keys skeletons by InChIKey.
        geometry::installInChIBinding();
        geometry::LoadInChILibrary();
        if (const char* path = std::getenv("BENCH_SMILES")) return readSmilesFile(path);
        std::vector<std::unique_ptr<TSimpleMolecule>> result = bench::readBenchSdf();
        if (result.empty()) {
            platform::RandomGenerator random(20261212);
            for (int i = 0; i < 3000; ++i) result.push_back(generatedMolecule(random));
        }
        for (auto& mol : result)
            for (std::uint32_t a = 1; a <= mol->nAtoms(); ++a) {
                mol->atoms().SetXCoor(a, 0);
                mol->atoms().SetYCoor(a, 0);
            }
        return result;
    }();
    return list;
}

int closePairs(const TSimpleMolecule& mol) {
    const double half = mol.AverageBondLength() / 2;
    int count = 0;
    for (std::uint32_t i = 1; i <= mol.nAtoms(); ++i)
        for (std::uint32_t j = i + 1; j <= mol.nAtoms(); ++j)
            if (mol.interatomicDistance(i, j) < half) ++count;
    return count;
}

struct LaidOut {
    std::unique_ptr<TSimpleMolecule> molecule;
    double milliseconds = 0;
};

// Each record named by its place in the input, with its layout time as a data item.
void writeDrawings(const std::vector<LaidOut>& drawings, const char* fileName) {
    std::ostringstream sd;
    core::TextWriter writer(sd, core::TextEncoding::Utf8, "\n");
    for (std::size_t k = 0; k < drawings.size(); ++k) {
        // A molecule no record holds (over 999 atoms) is left out; the names keep the rest matched.
        if (!drawings[k].molecule->SDFSave(writer, std::to_string(k + 1), "", nullptr, 0, true)) continue;
        writer.writeLine("M  END");
        writer.writeLine("> <layout_ms>");
        writer.writeLine(std::to_string(drawings[k].milliseconds));
        writer.writeLine("");
        writer.writeLine("$$$$");
    }
    const std::string text = sd.str();
    platform::writeFileAtomically(std::filesystem::temp_directory_path() / fileName,
                                  std::as_bytes(std::span(text.data(), text.size())));
}

// The median and the largest of the times.
std::pair<double, double> medianAndLargest(std::vector<double> times) {
    if (times.empty()) return {0, 0};
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

void measureLayout(benchmark::State& state, const std::function<void(TSimpleMolecule&)>& layout, const char* fileName) {
    const auto& originals = molecules();
    std::vector<LaidOut> drawings(originals.size());
    // Each molecule's time is the least of the runs: other work on the machine only adds to it.
    std::vector<double> fastest(originals.size(), std::numeric_limits<double>::infinity());
    double crossings = 0, close = 0, crowdedMolecules = 0, laidOut = 0;
    for (auto _ : state) {
        crossings = close = crowdedMolecules = laidOut = 0;
        for (std::size_t k = 0; k < originals.size(); ++k) {
            auto work = std::make_unique<TSimpleMolecule>();
            work->MoleculeCopy(originals[k].get());
            const auto started = std::chrono::steady_clock::now();
            layout(*work);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
            state.PauseTiming();
            if (work->nBonds() > 0) {
                crossings += geometry::CountCrossings(*work, false, 0);
                const int pairs = closePairs(*work);
                close += pairs;
                crowdedMolecules += pairs > 0 ? 1 : 0;
                ++laidOut;
            }
            fastest[k] = std::min(fastest[k], took.count());
            drawings[k] = {std::move(work), fastest[k]};
            state.ResumeTiming();
        }
    }
    writeDrawings(drawings, fileName);
    // The first layout of a run also builds the template list: it is left out of the median and
    // the largest, which speak of a molecule's own time.
    const auto [median, largest] =
        medianAndLargest(fastest.size() > 1 ? std::vector<double>(fastest.begin() + 1, fastest.end()) : std::vector<double>());
    state.counters["median_ms"] = median;
    state.counters["largest_ms"] = largest;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(originals.size()));
    state.counters["molecules"] = laidOut;
    state.counters["crossings_per_molecule"] = laidOut > 0 ? crossings / laidOut : 0;
    state.counters["close_pairs_per_molecule"] = laidOut > 0 ? close / laidOut : 0;
    state.counters["crowded_share"] = laidOut > 0 ? crowdedMolecules / laidOut : 0;
}

// Each benchmark lends its layouts one set of work lists, as a caller that lays out many molecules does.
void BM_RedrawMolecule(benchmark::State& state) {
    core::RuleLayoutWork rules;
    measureLayout(
        state, [&](TSimpleMolecule& mol) { mol.RedrawMolecule(rules); }, "layout_bench_rule.sdf");
}
BENCHMARK(BM_RedrawMolecule)->Unit(benchmark::kMillisecond);

// Each molecule gets a reproducible generator of its own, as every caller of the layout in the
// programs gives it (and is timed making it): one generator shared along the list would draw a
// molecule differently in each run, by what came before it.
void BM_FineRedrawMolecule(benchmark::State& state) {
    core::RuleLayoutWork rules;
    measureLayout(
        state,
        [&](TSimpleMolecule& mol) {
            platform::RandomGenerator random = platform::RandomGenerator::reproducible();
            geometry::layout::FineRedrawMolecule(mol, random, rules);
        },
        "layout_bench_fine.sdf");
}
BENCHMARK(BM_FineRedrawMolecule)->Unit(benchmark::kMillisecond);

// An 8 001-atom chain, plain (range 0) or with a stereocentre every 20th atom (range 1), laid out from
// no coordinates: each step of the layout must grow with the chain, not with its square.
void BM_FineRedrawLongChain(benchmark::State& state) {
    std::string smiles;
    for (int i = 0; i < 8001; ++i)
        smiles += state.range(0) == 0 || i % 20 != 10 || i > 7990 ? "C" : (i / 20) % 2 == 0 ? "[C@H](Cl)" : "[C@@H](O)";
    TSimpleMolecule chain;
    if (!exchange::ReadSmiles(smiles, chain, false)) {
        state.SkipWithError("the chain was not read");
        return;
    }
    platform::RandomGenerator random(7);
    for (auto _ : state) {
        TSimpleMolecule work;
        work.MoleculeCopy(&chain);
        for (std::uint32_t a = 1; a <= work.nAtoms(); ++a) {
            work.atoms().SetXCoor(a, 0);
            work.atoms().SetYCoor(a, 0);
        }
        geometry::layout::FineRedrawMolecule(work, random);
    }
    state.counters["atoms"] = chain.nAtoms();
}
BENCHMARK(BM_FineRedrawLongChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
