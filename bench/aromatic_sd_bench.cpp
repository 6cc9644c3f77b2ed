// Reading one SD file of aromatic molecules drawn with Kekule bonds and the same file drawn with
// aromatic bonds (type 4), each record completed with its formula. The aromatic file pays for the
// Kekule structure that its hydrogen counts are taken from; it should stay within 1.5 times the
// Kekule one. AROMATIC_SD_PAIR=PREFIX reads PREFIX_kekule.sdf and PREFIX_aromatic.sdf once each
// instead (a large set of real structures written both ways, kept outside the repository).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"

namespace {

constexpr int kCopies = 100;

std::string repeatedFile(const char* name) {
    const char* pair = std::getenv("AROMATIC_SD_PAIR");
    const std::string suffix = std::string(name).substr(std::string(name).find_last_of('_'));
    std::ifstream in(pair != nullptr ? pair + suffix : std::string(BENCH_DATA) + "/" + name, std::ios::binary);
    std::ostringstream once;
    once << in.rdbuf();
    std::string text;
    for (int k = 0; k < (pair != nullptr ? 1 : kCopies); ++k) text += once.str();
    return text;
}

void readAll(benchmark::State& state, const char* name) {
    const std::string text = repeatedFile(name);
    for (auto _ : state) {
        std::istringstream in(text);
        core::TextReader reader(in);
        std::size_t records = 0;
        std::string line, recordName, comment;
        while (!reader.atEnd()) {
            core::TSimpleMolecule mol;
            if (!mol.SDFLoad(reader, recordName, comment, nullptr, true, nullptr, false)) state.SkipWithError("unreadable");
            benchmark::DoNotOptimize(mol.DetermineFormula());
            while (reader.readLine(line) && line != "$$$$") {}
            ++records;
        }
        state.counters["records"] = static_cast<double>(records);
    }
}

void BM_ReadSdKekule(benchmark::State& state) { readAll(state, "aromatic_pairs_kekule.sdf"); }
void BM_ReadSdAromatic(benchmark::State& state) { readAll(state, "aromatic_pairs_aromatic.sdf"); }

BENCHMARK(BM_ReadSdKekule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSdAromatic)->Unit(benchmark::kMillisecond);

}  // namespace
