// Molfile speed: reading SD files record by record, and writing molfile records. The SD file comes
// from the BENCH_SDF environment variable when it is set, otherwise from molecules generated here:
// ring systems with side chains, charges, isotopes and wedges, written by the molfile writer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/bench_molecules.h"
#include "core/molecule.h"
#include "core/sd_file.h"
#include "core/text_file.h"
#include "platform/random.h"

namespace {

using bench::appendAtom;
using core::TSimpleMolecule;

// A chain of benzene rings with a side chain at each, about 8 atoms per ring.
std::unique_ptr<TSimpleMolecule> generatedMolecule(platform::RandomGenerator& random, int rings) {
    auto mol = std::make_unique<TSimpleMolecule>();
    static constexpr int kHetero[] = {7, 8, 9, 16, 17};
    for (int r = 0; r < rings; ++r) {
        // Atoms are numbered from 1 and each pass adds eight, so the rings start at atoms 1, 9, 17
        // and so on.
        const int first = static_cast<int>(mol->nAtoms()) + 1;
        const double cx = r * 2.6 * 30, cy = 0;
        for (int k = 0; k < 6; ++k) appendAtom(*mol, 6, cx + 30 * std::cos(k * M_PI / 3), cy + 30 * std::sin(k * M_PI / 3));
        // The remainder closes the ring, k = 5 bonding the sixth atom back to the first; double
        // bonds fall on k = 0, 2 and 4.
        for (int k = 0; k < 6; ++k) mol->appendBond(first + k, first + (k + 1) % 6, k % 2 == 0 ? 2 : 1);
        // Here first - 2 is the side-chain carbon of the ring before, not a ring atom: for the
        // second ring first is 9, and atom 7 is bonded to atom 12. The offset holds only while
        // each pass adds the side chain last, as two atoms.
        if (r > 0) mol->appendBond(first - 2, first + 3, 1);
        const int side = static_cast<int>(mol->nAtoms()) + 1;
        appendAtom(*mol, 6, cx, cy - 60);
        appendAtom(*mol, kHetero[random.below(5)], cx + 26, cy - 75);
        mol->appendBond(first + 4, side, random.below(4) == 0 ? 9 : 1);
        mol->appendBond(side, side + 1, 1);
        if (random.below(5) == 0) mol->atoms().SetCharge(static_cast<std::uint32_t>(side + 1), -1);
        if (random.below(9) == 0) mol->atoms().SetIzotopDifference(static_cast<std::uint32_t>(side), 1);
    }
    mol->DefineConn();
    return mol;
}

std::string generatedSDFile(int records) {
    // The fixed seed gives the same molecules in every run, each of 1 to 6 rings, that is 8 to 48
    // atoms.
    platform::RandomGenerator random(7);
    std::ostringstream out;
    core::TextWriter writer(out);
    for (int k = 0; k < records; ++k) {
        auto mol = generatedMolecule(random, 1 + random.below(6));
        mol->SDFSave(writer, "generated " + std::to_string(k), "", nullptr, 0, true);
        writer.writeLine("M  END");
        writer.writeLine(">  <ID>");
        writer.writeLine(std::to_string(k));
        writer.writeLine("");
        writer.writeLine("$$$$");
    }
    return out.str();
}

const std::string& sdText() {
    // Made once, on the first call, and kept for the life of the program, so repeated runs of the
    // benchmark share one text.
    static const std::string text = [] {
        if (const char* path = std::getenv("BENCH_SDF")) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            return bytes.str();
        }
        return generatedSDFile(2000);
    }();
    return text;
}

void BM_ReadSDFile(benchmark::State& state) {
    const std::string& text = sdText();
    std::int64_t records = 0;
    for (auto _ : state) {
        // Reading uses up the stream, so each iteration opens a new one; the copy of the text this
        // makes is part of the measured time.
        std::istringstream in(text);
        core::TextReader reader(in);
        records += static_cast<std::int64_t>(core::readSdRecords(reader, {}, [](core::SdRecord& r) {
            benchmark::DoNotOptimize(r.ok);
            return true;
        }));
    }
    // kIsRate divides the total by the elapsed time, giving records per second.
    state.counters["records"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSDFile)->Unit(benchmark::kMillisecond);

void BM_WriteMolfile(benchmark::State& state) {
    platform::RandomGenerator random(11);
    auto mol = generatedMolecule(random, static_cast<int>(state.range(0)));
    std::ostringstream out;
    {
        // A trial write before the timing: if it fails, SkipWithError keeps the loop below from
        // running, so a refusal is not reported as a fast write.
        core::TextWriter check(out);
        if (!mol->SDFSave(check, "bench", "", nullptr, 0, true)) state.SkipWithError("the writer refuses the molecule");
    }
    core::TextWriter writer(out);
    for (auto _ : state) {
        // The one writer keeps appending to this stream, whose text would otherwise grow with the
        // iterations.
        out.str("");
        benchmark::DoNotOptimize(mol->SDFSave(writer, "bench", "", nullptr, 0, true));
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Eight atoms a ring: 8, 80 and 800 for the three arguments.
    state.counters["atoms"] = static_cast<double>(mol->nAtoms());
}
BENCHMARK(BM_WriteMolfile)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
