// Stepping through the records of a large SD file, as the structure number dialog does: loading record
// n through an offset index built once (StructureFileIndex) against finding it by a rescan of the
// whole file at every step (LoadStructureNumber by file name). Records of 20 to 40 atoms with two data
// items each; the argument is the number of records in the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_molecules.h"
#include "exchange/molfile_exchange.h"
#include "exchange/structure_files.h"

namespace {

namespace fs = std::filesystem;

// The SD file of that many records, written once per run into the temporary folder.
const fs::path& sdFile(int records) {
    static std::map<int, fs::path> files;
    auto found = files.find(records);
    if (found != files.end()) return found->second;
    const fs::path path = fs::temp_directory_path() / ("structure-file-index-bench-" + std::to_string(records) + ".sdf");
    std::ofstream out(path, std::ios::binary);
    for (int r = 1; r <= records; ++r) {
        core::TSimpleMolecule mol;
        const int atoms = 20 + r % 21;
        for (int a = 1; a <= atoms; ++a) bench::appendAtom(mol, a % 7 == 0 ? 8 : 6, a * 1.3, (a % 2) * 0.75);
        for (int a = 2; a <= atoms; ++a) mol.appendBond(a - 1, a, a % 5 == 0 ? 2 : 1);
        mol.DefineConn();
        mol.SetMoleculeName("record " + std::to_string(r));
        std::string text;
        exchange::WriteMolfileV2000(mol, nullptr, false, text);
        out << text << "> <ID>\r\n" << r << "\r\n\r\n> <SOURCE>\r\nbenchmark\r\n\r\n$$$$\r\n";
    }
    return files.emplace(records, path).first->second;
}

// The records stepped to: spread over the whole file, the same sequence for both ways.
int recordAt(std::int64_t step, int records) { return static_cast<int>((step * 7919) % records) + 1; }

void BM_StepThroughOffsetIndex(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const fs::path& file = sdFile(records);
    const exchange::StructureFileIndex index(file, exchange::kMolfileFormat);
    std::int64_t step = 0;
    for (auto _ : state) {
        core::TSimpleMolecule mol;
        benchmark::DoNotOptimize(
            exchange::LoadStructureNumber(index, exchange::kMolfileFormat, recordAt(step++, records), mol, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StepByRescan(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const fs::path& file = sdFile(records);
    std::int64_t step = 0;
    for (auto _ : state) {
        core::TSimpleMolecule mol;
        benchmark::DoNotOptimize(
            exchange::LoadStructureNumber(file, exchange::kMolfileFormat, recordAt(step++, records), mol, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}

// What the index costs once, before the first step.
void BM_BuildOffsetIndex(benchmark::State& state) {
    const fs::path& file = sdFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const exchange::StructureFileIndex index(file, exchange::kMolfileFormat);
        benchmark::DoNotOptimize(index.count());
    }
}

BENCHMARK(BM_StepThroughOffsetIndex)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_StepByRescan)->Arg(1000)->Arg(10000)->Arg(50000);
BENCHMARK(BM_BuildOffsetIndex)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
