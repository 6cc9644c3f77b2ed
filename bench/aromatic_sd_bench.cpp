// Reading one SD file of aromatic molecules drawn with Kekule bonds and the same file drawn with
// aromatic bonds (type 4), each record completed with its formula. The aromatic file pays for the
// Kekule structure that its hydrogen counts are taken from; it should stay within 1.5 times the
// Kekule one. AROMATIC_SD_PAIR=PREFIX reads PREFIX_kekule.sdf and PREFIX_aromatic.sdf once each
// instead (a large set of real structures written both ways, kept outside the repository). The
// porphine tapes (up to 9 units) and pyrrole ladders (up to 17 pyrroles) are single ring systems
// with more candidates for a hydrogen than the small cases' matchings take: they measure the large
// ones'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/molecule.h"
#include "core/text_file.h"

namespace {

constexpr int kCopies = 100;

// copies 0: the file once, never the pair's.
std::string repeatedFile(const char* name, int copies) {
    const char* pair = copies > 0 ? std::getenv("AROMATIC_SD_PAIR") : nullptr;
    const std::string suffix = std::string(name).substr(std::string(name).find_last_of('_'));
    std::ifstream in(pair != nullptr ? pair + suffix : std::string(BENCH_DATA) + "/" + name, std::ios::binary);
    std::ostringstream once;
    once << in.rdbuf();
    std::string text;
    for (int k = 0; k < (pair != nullptr ? 1 : std::max(copies, 1)); ++k) text += once.str();
    return text;
}

void readAll(benchmark::State& state, const char* name, int copies = kCopies) {
    const std::string text = repeatedFile(name, copies);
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

void BM_ReadSdPorphyrinTapes(benchmark::State& state) { readAll(state, "porphyrin_tapes_aromatic.sdf", 0); }
void BM_ReadSdPyrroleLadders(benchmark::State& state) { readAll(state, "pyrrole_ladders_aromatic.sdf", 0); }

BENCHMARK(BM_ReadSdKekule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSdAromatic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSdPorphyrinTapes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSdPyrroleLadders)->Unit(benchmark::kMillisecond);

}  // namespace
