// SMILES reading with layout, per molecule, on drug-like structures (aromatic rings with [nH],
// stereocentres, marked double bonds, charges). A reference toolkit's MolFromSmiles plus
// Compute2DCoords is the yardstick for molecules per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/molecule.h"
#include "exchange/smiles_reader.h"
#include "geometry/inchi_binding.h"
#include "geometry/layout_helpers.h"

namespace {

const std::vector<std::string>& drugLike() {
    static const std::vector<std::string> texts = {
        "CC(=O)Oc1ccccc1C(=O)O",
        "CN1C=NC2=C1C(=O)N(C(=O)N2C)C",
        "CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O",
        "N[C@@H](Cc1c[nH]c2ccccc12)C(=O)O",
        "CC1=C(C(=O)N(N1C)c2ccccc2)N(C)CS(=O)(=O)[O-].[Na+]",
        "COc1ccc2[nH]cc(CCNC(C)=O)c2c1",
        "C[C@H]1CC[C@@H]2[C@@H](C)C(=O)O[C@@H]3O[C@@]4(C)CC[C@@H]1[C@]32OO4",
        "CC/C=C\\C/C=C\\C/C=C\\CCCCCCCC(=O)O",
        "O=C(O)c1cn(C2CC2)c2cc(N3CCNCC3)c(F)cc2c1=O",
        "c1ccc2c(c1)ccc1ccccc12",
    };
    return texts;
}

void BM_ReadSmilesWithLayout(benchmark::State& state) {
    const std::vector<std::string>& texts = drugLike();
    std::size_t k = 0;
    // Lent to every read, as a caller that reads many texts does.
    core::RuleLayoutWork rules;
    for (auto _ : state) {
        core::TSimpleMolecule mol;
        benchmark::DoNotOptimize(exchange::ReadSmiles(texts[k++ % texts.size()], mol, true, rules));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadSmilesWithLayout);

// The 8 001-atom chain of the layout benchmarks read with layout, plain (range 0) or with a
// stereocentre every 20th atom (range 1): the reader's whole cost on a large molecule, layout, wedges
// and their normalisation included.
void BM_ReadLongChainWithLayout(benchmark::State& state) {
    geometry::installInChIBinding();
    geometry::LoadInChILibrary();
    std::string text;
    for (int i = 0; i < 8001; ++i)
        text += state.range(0) == 0 || i % 20 != 10 || i > 7990 ? "C" : (i / 20) % 2 == 0 ? "[C@H](Cl)" : "[C@@H](O)";
    for (auto _ : state) {
        core::TSimpleMolecule mol;
        benchmark::DoNotOptimize(exchange::ReadSmiles(text, mol, true));
    }
}
BENCHMARK(BM_ReadLongChainWithLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A long chain: the parser's cost per atom, with no aromatic or stereo work.
void BM_ReadLongChain(benchmark::State& state) {
    std::string text;
    for (int k = 0; k < state.range(0); ++k) text += k % 10 == 0 ? "C(O)" : "C";
    for (auto _ : state) {
        core::TSimpleMolecule mol;
        benchmark::DoNotOptimize(exchange::ReadSmiles(text, mol, false));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_ReadLongChain)->Arg(100)->Arg(1000);

// The wedge normalisation that follows a layout, with the InChI library loaded as the programs load
// it, over chain lengths: a plain chain, and one with a stereocentre every twentieth atom. The time
// per atom should stay flat as the chain grows.
void normaliseChain(benchmark::State& state, bool centres) {
    geometry::installInChIBinding();
    if (!geometry::LoadInChILibrary()) {
        state.SkipWithError(geometry::missingInChILibraryMessage().c_str());
        return;
    }
    std::string text;
    for (int k = 0; k < state.range(0); ++k) text += centres && k % 20 == 10 ? "[C@H](O)" : "C";
    core::TSimpleMolecule read;
    if (!exchange::ReadSmiles(text, read, false)) {
        state.SkipWithError("the chain's SMILES is not read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        core::TSimpleMolecule mol;
        mol.MoleculeCopy(&read);
        mol.DefineConn();
        state.ResumeTiming();
        benchmark::DoNotOptimize(geometry::NormalizeWedgeBonds(mol));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
void BM_NormalizeWedgesPlainChain(benchmark::State& state) { normaliseChain(state, false); }
void BM_NormalizeWedgesChainWithCentres(benchmark::State& state) { normaliseChain(state, true); }
BENCHMARK(BM_NormalizeWedgesPlainChain)->Arg(500)->Arg(2001)->Arg(8001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeWedgesChainWithCentres)->Arg(500)->Arg(2001)->Arg(8001)->Unit(benchmark::kMillisecond);

}  // namespace
