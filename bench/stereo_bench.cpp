// R/S and Z/E perception over thousands of generated drawings, and the ranking on large molecules
// where the exploration runs through thousands of spheres.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/bench_molecules.h"
#include "core/chem_codes.h"
#include "core/molecule.h"
#include "platform/random.h"

namespace {

using namespace core::chem;

using bench::appendAtom;
using core::TSimpleMolecule;

// A drawn molecule of 15 to 45 atoms: a random tree of C, N, O and halogens, a few ring closures,
// some double bonds, and wedges on a third of the atoms that have three or more neighbours.
std::unique_ptr<TSimpleMolecule> randomMolecule(platform::RandomGenerator& random) {
    static constexpr int kCodes[] = {6, 6, 6, 6, 6, 7, 8, 9, 17, 35};
    auto mol = std::make_unique<TSimpleMolecule>();
    const int atoms = 15 + random.below(31);
    std::vector<int> degree(1, 0);
    appendAtom(*mol, 6, 0, 0);
    degree.push_back(0);
    for (int a = 2; a <= atoms; ++a) {
        int parent = 1 + random.below(a - 1);
        for (int tries = 0; tries < 8 && degree[parent] >= 4; ++tries) parent = 1 + random.below(a - 1);
        if (degree[parent] >= 4) break;
        const double angle = random.unit() * 2 * std::numbers::pi;
        const int code = kCodes[random.below(static_cast<int>(std::size(kCodes)))];
        appendAtom(*mol, code, mol->atoms().GetXCoor(parent) + 30 * std::cos(angle),
                   mol->atoms().GetYCoor(parent) + 30 * std::sin(angle));
        degree.push_back(1);
        ++degree[parent];
        mol->appendBond(parent, a, random.below(8) == 0 ? 2 : 1);
    }
    const int count = static_cast<int>(mol->nAtoms());
    for (int closures = random.below(3); closures > 0; --closures) {
        const int a = 1 + random.below(count), b = 1 + random.below(count);
        if (a != b && degree[a] < 4 && degree[b] < 4 && mol->bondNumber(a, b) < 0) {
            mol->appendBond(a, b, 1);
            ++degree[a];
            ++degree[b];
        }
    }
    mol->DefineConn();
    for (std::uint32_t b = 1; b <= mol->nBonds(); ++b) {
        const std::uint16_t a = mol->bonds().GetAtomNumber(b, 1);
        if (mol->bonds().GetBondType(b) == kSingleBond && mol->atoms().GetNB(a) >= 3 && random.below(3) == 0)
            mol->bonds().SetBondType(b, random.below(2) == 0 ? kWedgeUp : kWedgeDown);
    }
    return mol;
}

std::vector<std::unique_ptr<TSimpleMolecule>> randomMolecules(int count) {
    platform::RandomGenerator random(20240605);
    std::vector<std::unique_ptr<TSimpleMolecule>> out;
    for (int i = 0; i < count; ++i) out.push_back(randomMolecule(random));
    return out;
}

// CalculateStereo of every molecule: connection table, formula, rings, then R/S and Z/E.
void BM_CalculateStereoOfGeneratedMolecules(benchmark::State& state) {
    const auto molecules = randomMolecules(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const auto& mol : molecules) {
            mol->CalculateStereo();
            benchmark::DoNotOptimize(mol->atoms().GetStereo(1));
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalculateStereoOfGeneratedMolecules)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// AnalizeRS alone on every atom where a wedge starts.
void BM_AnalizeRSOfGeneratedMolecules(benchmark::State& state) {
    const auto molecules = randomMolecules(static_cast<int>(state.range(0)));
    std::vector<std::pair<TSimpleMolecule*, std::uint16_t>> centres;
    for (const auto& mol : molecules)
        for (std::uint32_t b = 1; b <= mol->nBonds(); ++b)
            if (isStereoBond(mol->bonds().GetBondType(b))) centres.emplace_back(mol.get(), mol->bonds().GetAtomNumber(b, 1));
    for (auto _ : state)
        for (const auto& [mol, centre] : centres) {
            std::uint16_t rsn = 0;
            mol->AnalizeRS(centre, rsn, false);
            benchmark::DoNotOptimize(rsn);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(centres.size()));
    int determined = 0;
    for (const auto& [mol, centre] : centres) {
        std::uint16_t rsn = 0;
        mol->AnalizeRS(centre, rsn, false);
        if (rsn != 0) ++determined;
    }
    state.counters["centres"] = static_cast<double>(centres.size());
    state.counters["determined"] = determined;
}
BENCHMARK(BM_AnalizeRSOfGeneratedMolecules)->Arg(5000)->Unit(benchmark::kMillisecond);

// A backbone of n CH(F)(Cl) centres ending in bromine, each wedged to its fluorine: the two
// backbone branches of a centre separate only at the nearer end, so ranking walks far.
std::unique_ptr<TSimpleMolecule> wedgedBackbone(int centres) {
    auto mol = std::make_unique<TSimpleMolecule>();
    appendAtom(*mol, 35, 0, 0);
    int previous = 1;
    for (int i = 1; i <= centres; ++i) {
        const double x = 30.0 * i, y = (i % 2) * 15.0;
        appendAtom(*mol, 6, x, y);
        const int centre = static_cast<int>(mol->nAtoms());
        appendAtom(*mol, 9, x, y - 30);
        appendAtom(*mol, 17, x, y + 30);
        mol->appendBond(previous, centre, 1);
        mol->appendBond(centre, centre + 1, 9);
        mol->appendBond(centre, centre + 2, 1);
        previous = centre;
    }
    mol->DefineConn();
    return mol;
}

void BM_CalculateStereoOfLongBackbone(benchmark::State& state) {
    const auto mol = wedgedBackbone(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        mol->CalculateStereo();
        benchmark::DoNotOptimize(mol->atoms().GetStereo(2));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalculateStereoOfLongBackbone)->Arg(100)->Arg(833)->Unit(benchmark::kMillisecond);

}  // namespace
