// Ring perception: over thousands of molecules of everyday size (the preparation of every stored
// structure and query), and over fused systems from ten rings to ten thousand, where a pass must cost
// about what the rings hold, not the bond count once per ring.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/molecule.h"
#include "core/ring_perception_work.h"
#include "platform/random.h"

namespace {

using core::TSimpleMolecule;

struct Bond {
    int a1, a2, type;
};

std::unique_ptr<TSimpleMolecule> build(const std::vector<int>& codes, const std::vector<Bond>& bonds) {
    auto mol = std::make_unique<TSimpleMolecule>();
    std::vector<core::TSingleAtom> atoms(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        core::TAtomArray::AtomZero(atoms[i]);
        atoms[i].NA = static_cast<std::uint8_t>(codes[i]);
    }
    mol->atoms().Append(atoms.data(), static_cast<std::uint32_t>(atoms.size()));
    for (const auto& b : bonds) mol->appendBond(static_cast<std::uint32_t>(b.a1), static_cast<std::uint32_t>(b.a2), b.type);
    mol->DefineConn();
    return mol;
}

// A drug-sized molecule: a few rings (benzene-like, five-membered with a heteroatom, saturated),
// fused or joined by short chains, with side chains.
std::unique_ptr<TSimpleMolecule> everydayMolecule(platform::RandomGenerator& random) {
    std::vector<int> codes{6};
    std::vector<Bond> bonds;
    auto add = [&](int code) {
        codes.push_back(code);
        return static_cast<int>(codes.size());
    };
    auto anyAtom = [&] { return 1 + random.below(static_cast<int>(codes.size())); };
    const int rings = 1 + random.below(4);
    for (int r = 0; r < rings; ++r) {
        const bool fused = !bonds.empty() && random.below(3) == 0;
        const Bond edge =
            fused ? bonds[static_cast<std::size_t>(random.below(static_cast<int>(bonds.size())))] : Bond{anyAtom(), 0, 1};
        const int kind = random.below(3);  // 0 aromatic six, 1 five with a heteroatom, 2 saturated six
        const int size = kind == 1 ? 5 : 6;
        int previous = edge.a1;
        if (!fused) {
            // Join the new ring through a short chain.
            for (int k = 0, n = random.below(3); k < n; ++k) {
                const int next = add(6);
                bonds.push_back({previous, next, 1});
                previous = next;
            }
        }
        const int first = previous;
        const int added = size - (fused ? 2 : 1);
        for (int k = 0; k < added; ++k) {
            const int next = add(kind == 1 && k == added / 2 ? 7 : 6);
            bonds.push_back({previous, next, kind == 0 ? 4 : (kind == 1 && k % 2 == 1 ? 2 : 1)});
            previous = next;
        }
        bonds.push_back({previous, fused ? edge.a2 : first, kind == 0 ? 4 : 1});
    }
    for (int k = 0, n = 2 + random.below(6); k < n; ++k) bonds.push_back({anyAtom(), add(random.below(4) == 0 ? 8 : 6), 1});
    return build(codes, bonds);
}

std::vector<std::unique_ptr<TSimpleMolecule>> everydayMolecules() {
    platform::RandomGenerator random(7);
    std::vector<std::unique_ptr<TSimpleMolecule>> molecules;
    for (int i = 0; i < 5000; ++i) molecules.push_back(everydayMolecule(random));
    return molecules;
}

// As a caller that prepares many structures does: one set of lists lent to every pass.
void BM_PerceiveEverydayMolecules(benchmark::State& state) {
    const auto molecules = everydayMolecules();
    core::RingPerceptionWork work;
    for (auto _ : state)
        for (auto& mol : molecules) mol->AllAboutCycles(work);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(molecules.size()));
}
BENCHMARK(BM_PerceiveEverydayMolecules)->Unit(benchmark::kMillisecond);

// Each pass in lists of its own, as a caller that perceives one molecule has it.
void BM_PerceiveEverydayMoleculesInListsOfTheirOwn(benchmark::State& state) {
    const auto molecules = everydayMolecules();
    for (auto _ : state)
        for (auto& mol : molecules) mol->AllAboutCycles();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(molecules.size()));
}
BENCHMARK(BM_PerceiveEverydayMoleculesInListsOfTheirOwn)->Unit(benchmark::kMillisecond);

// A row of fused rings, every bond aromatic (polyacene), or a square grid of fused rings (a graphite
// sheet, where each wave spreads in two dimensions).
std::unique_ptr<TSimpleMolecule> fusedRow(int rings) {
    const int rail = 2 * rings + 1;
    std::vector<Bond> bonds;
    for (int i = 1; i < rail; ++i) {
        bonds.push_back({i, i + 1, 4});
        bonds.push_back({rail + i, rail + i + 1, 4});
    }
    for (int i = 1; i <= rail; i += 2) bonds.push_back({i, rail + i, 4});
    return build(std::vector<int>(static_cast<std::size_t>(2 * rail), 6), bonds);
}

std::unique_ptr<TSimpleMolecule> fusedGrid(int side) {
    // (side + 1)^2 atoms on a square lattice: side^2 four-membered rings.
    const int width = side + 1;
    auto at = [width](int x, int y) { return y * width + x + 1; };
    std::vector<Bond> bonds;
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            if (x + 1 < width) bonds.push_back({at(x, y), at(x + 1, y), 1});
            if (y + 1 < width) bonds.push_back({at(x, y), at(x, y + 1), 1});
        }
    return build(std::vector<int>(static_cast<std::size_t>(width * width), 6), bonds);
}

void BM_PerceiveFusedRow(benchmark::State& state) {
    auto mol = fusedRow(static_cast<int>(state.range(0)));
    core::RingPerceptionWork work;
    for (auto _ : state) mol->AllAboutCycles(work);
    state.SetComplexityN(state.range(0));
    state.counters["bonds"] = mol->nBonds();
}
BENCHMARK(BM_PerceiveFusedRow)->RangeMultiplier(10)->Range(10, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_PerceiveFusedGrid(benchmark::State& state) {
    auto mol = fusedGrid(static_cast<int>(state.range(0)));
    core::RingPerceptionWork work;
    for (auto _ : state) mol->AllAboutCycles(work);
    state.SetComplexityN(state.range(0) * state.range(0));
    state.counters["bonds"] = mol->nBonds();
}
BENCHMARK(BM_PerceiveFusedGrid)->RangeMultiplier(2)->Range(8, 128)->Complexity()->Unit(benchmark::kMillisecond);

// A long chain between two rings: every chain bond is a bridge that starts no wave.
void BM_PerceiveRingsOnALongChain(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    std::vector<Bond> bonds;
    for (int i = 1; i < length; ++i) bonds.push_back({i, i + 1, 1});
    const int n = length + 10;
    for (int ring = 0; ring < 2; ++ring) {
        const int anchor = ring == 0 ? 1 : length, base = length + 5 * ring;
        bonds.push_back({anchor, base + 1, 1});
        for (int k = 1; k < 5; ++k) bonds.push_back({base + k, base + k + 1, 1});
        bonds.push_back({base + 5, anchor, 1});
    }
    auto mol = build(std::vector<int>(static_cast<std::size_t>(n), 6), bonds);
    core::RingPerceptionWork work;
    for (auto _ : state) mol->AllAboutCycles(work);
    state.SetComplexityN(length);
}
BENCHMARK(BM_PerceiveRingsOnALongChain)->RangeMultiplier(8)->Range(64, 32768)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
