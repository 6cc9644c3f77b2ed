// A fragment query drawn in Quorvex's editor dialog, searched over an index of 100 000 generated
// structures (BENCH_STRUCTURES for another size; BENCH_URB names a ready index): timed from OK in
// the dialog to the filled result tree, through the main window's handler. The index is written
// once per run into the temporary folder, with the window's settings beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/forms/main_window.h"
#include "editor/forms/structure_editor_dialog.h"
#include "platform/atomic_file.h"
#include "platform/program_folder.h"
#include "platform/qt/desktop.h"
#include "platform/random.h"
#include "platform/settings_store.h"
#include "platform/test_hooks.h"
#include "tools/generated_structures.h"
#include "tools/urb_builder.h"

namespace {

int structureCount() {
    const char* text = std::getenv("BENCH_STRUCTURES");
    const int wanted = text == nullptr ? 0 : std::atoi(text);
    return wanted > 0 ? wanted : 100000;
}

// The program folder of the bench: the index and nothing else.
std::filesystem::path benchFolder() {
    static const std::filesystem::path folder = [] {
        const auto made = std::filesystem::temp_directory_path() / "structure_query_bench";
        std::filesystem::create_directories(made);
        const auto file = made / "bench.urb";
        if (const char* ready = std::getenv("BENCH_URB")) {
            std::filesystem::copy_file(ready, file, std::filesystem::copy_options::overwrite_existing);
            return made;
        }
        platform::RandomGenerator random(20261212);
        tools::UrbBuildInput input;
        for (int k = 0; k < structureCount(); ++k) {
            tools::UrbStructureInput structure;
            structure.molecule = tools::generatedStructure(random);
            char key[32];
            std::snprintf(key, sizeof key, "QUERYBENCH%04d-%08dSA-N", k / 2 % 10000, k);
            structure.molecule->SetinChIKey(key);
            structure.name = "structure-" + std::to_string(k);
            structure.references = {"Ж. орг. химии 1985|RU-" + std::to_string(k % 2000)};
            input.structures.push_back(std::move(structure));
        }
        tools::UrbBuildOptions options;
        options.computeKeys = false;
        platform::writeFileAtomically(file, tools::buildUrb(input, options));
        return made;
    }();
    return folder;
}

// A benzene ring drawn as the editor draws it: 30-pixel bonds, Kekule double bonds.
std::vector<std::byte> benzeneVariant() {
    core::TSimpleMolecule ring;
    for (int k = 0; k < 6; ++k) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = 6;
        atom.RX = 30 * std::cos(k * 3.14159265358979 / 3);
        atom.RY = 30 * std::sin(k * 3.14159265358979 / 3);
        ring.atoms().Append(&atom, 1);
    }
    for (int k = 0; k < 6; ++k)
        ring.appendBond(static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>((k + 1) % 6 + 1), k % 2 == 0 ? 2 : 1);
    ring.DefineConn();
    return ring.Structure();
}

void BM_FragmentFromOkToFilledTree(benchmark::State& state) {
    platform::setProgramFolder(benchFolder());
    platform::setUserConfigFolder(benchFolder() / "settings");
    const std::vector<std::byte> query = benzeneVariant();
    app::forms::TFormFormula window;
    window.show();
    if (!QTest::qWaitFor([&] { return window.engine() != nullptr; }, 600000)) {
        state.SkipWithError("the search engine did not start");
        return;
    }
    {
        // The first search reads the stored screens once for the run; the bench times the ones after.
        core::TSimpleMolecule warm;
        warm.SetStructure(query);
        warm.DefineConn();
        warm.AllAboutCycles();
        window.engine()->subStructureSearch(warm, false);
    }
    platform::qt::setModalRunner([&](QDialog& dialog) {
        if (auto* editor = dynamic_cast<editor::forms::TFormSEDialog*>(&dialog)) {
            editor->SetMolecule(query);
            state.ResumeTiming();
            editor->SEActive->SE->BitOK->click();
            return editor->result();
        }
        return static_cast<int>(QMessageBox::Close);  // the result message
    });
    int formulas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.SpeedClearClick();
        window.SpeedFragmentSearchClick();
        formulas = window.treeModel()->rowCount();
    }
    platform::qt::setModalRunner({});
    state.counters["formulas"] = formulas;
    state.counters["structures"] = window.engine()->getStructureCount();
}
BENCHMARK(BM_FragmentFromOkToFilledTree)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
