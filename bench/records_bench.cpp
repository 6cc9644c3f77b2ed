// Reading stored structures: the inner loop of every index search reads the versioned record of
// each structure, with its connection table and formula, one record after the other. The records
// of 100 000 generated molecules are written once and read in each iteration.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "core/common.h"
#include "core/molecule.h"
#include "platform/random.h"
#include "platform/stream.h"

namespace {

using core::TSimpleMolecule;

constexpr int kRecordCount = 100'000;

// A molecule of 8 to 40 atoms (C, N, O, S, Cl): a random tree with a few ring closures, a charge
// now and then, and the identifiers an index record carries.
void generate(TSimpleMolecule& mol, platform::RandomGenerator& random) {
    static const std::uint8_t kCodes[] = {6, 6, 6, 6, 6, 7, 8, 16, 17};
    mol.MoleculeZero();
    const int atoms = 8 + random.below(33);
    for (int a = 1; a <= atoms; ++a) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = kCodes[random.below(9)];
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
        atom.NC = static_cast<std::int8_t>(random.below(20) == 0 ? 1 : 0);
        atom.RX = 30.0 * random.unit() * atoms;
        atom.RY = 30.0 * random.unit() * atoms;
        mol.atoms().Append(&atom, 1);
    }
    const auto addBond = [&](int a1, int a2, int type) {
        mol.appendBond(static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2), type);
    };
    for (int a = 2; a <= atoms; ++a) addBond(std::max(1, a - 1 - random.below(3)), a, random.below(6) == 0 ? 2 : 1);
    for (int k = random.below(3); k > 0; --k) {
        const int a1 = 1 + random.below(atoms), a2 = 1 + random.below(atoms);
        if (a1 != a2 && mol.bondNumber(a1, a2) < 0) addBond(a1, a2, 1);
    }
    mol.SetinChIKey("LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
    for (int k = 1; k <= 5; ++k) mol.SetScreens(k, static_cast<std::uint32_t>(random.below(1 << 30)));
    mol.FragmentCodeList().ReDim(static_cast<std::uint32_t>(random.below(6)));
}

// The records of all generated molecules, back to back, and the path of the same bytes as a file.
struct Records {
    std::vector<std::byte> bytes;
    std::filesystem::path file;
};

const Records& records() {
    static const Records all = [] {
        Records r;
        platform::RandomGenerator random(20240611);
        platform::MemoryStream out;
        TSimpleMolecule mol;
        for (int i = 0; i < kRecordCount; ++i) {
            generate(mol, random);
            if (mol.SaveToStreamEx(out) < 0) std::abort();
        }
        r.bytes.assign(out.data().begin(), out.data().end());
        r.file = std::filesystem::temp_directory_path() / "records_bench.bin";
        platform::FileStream file(r.file, platform::FileStream::Mode::Create);
        file.writeExact(r.bytes.data(), r.bytes.size());
        return r;
    }();
    return all;
}

void finish(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRecordCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(records().bytes.size()));
}

// The search loop: every record with connection table and formula.
void BM_ReadRecordsWithConnections(benchmark::State& state) {
    const Records& r = records();
    TSimpleMolecule mol;
    for (auto _ : state) {
        platform::MemoryStream in(r.bytes);
        for (int i = 0; i < kRecordCount; ++i)
            if (mol.LoadFromStreamEx(in, true, true) <= 0) state.SkipWithError("record refused");
        benchmark::DoNotOptimize(mol.MolWeight());
    }
    finish(state);
}
BENCHMARK(BM_ReadRecordsWithConnections)->Unit(benchmark::kMillisecond);

// The same from a file through the read-ahead buffer.
void BM_ReadRecordFileWithReadAhead(benchmark::State& state) {
    const Records& r = records();
    TSimpleMolecule mol;
    for (auto _ : state) {
        platform::FileStream file(r.file, platform::FileStream::Mode::Read);
        core::TReadAheadBuffer buffer;
        for (int i = 0; i < kRecordCount; ++i)
            if (mol.LoadFromFileEx(file, &buffer, true, true) <= 0) state.SkipWithError("record refused");
        benchmark::DoNotOptimize(mol.MolWeight());
    }
    finish(state);
}
BENCHMARK(BM_ReadRecordFileWithReadAhead)->Unit(benchmark::kMillisecond);

// Decoding alone, without connection table and formula: what the checked field reads cost.
void BM_ReadRecordsWithoutConnections(benchmark::State& state) {
    const Records& r = records();
    TSimpleMolecule mol;
    for (auto _ : state) {
        platform::MemoryStream in(r.bytes);
        for (int i = 0; i < kRecordCount; ++i)
            if (mol.LoadFromStreamEx(in, true, false) <= 0) state.SkipWithError("record refused");
        benchmark::DoNotOptimize(mol.nAtoms());
    }
    finish(state);
}
BENCHMARK(BM_ReadRecordsWithoutConnections)->Unit(benchmark::kMillisecond);

// The identifiers alone, as the screen prefilter takes them.
void BM_SkimRecords(benchmark::State& state) {
    const Records& r = records();
    TSimpleMolecule::TRecordIdentifiers ids;
    for (auto _ : state) {
        platform::MemoryStream in(r.bytes);
        for (int i = 0; i < kRecordCount; ++i) TSimpleMolecule::LoadFastFromStreamEx(in, ids);
        benchmark::DoNotOptimize(ids.screens);
    }
    finish(state);
}
BENCHMARK(BM_SkimRecords)->Unit(benchmark::kMillisecond);

}  // namespace
