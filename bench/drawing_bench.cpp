// Drawing a structure of 100 atoms: into a recorded metafile (print quality) and into an image.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "geometry/drawing/draw_molecule.h"
#include "platform/metafile.h"
#include "platform/qt/painter_canvas.h"
#include "tests/support/structures.h"

namespace {

// Sixteen benzene rings in a row, each joined to the next, with four hydroxy groups: 100 atoms.
std::unique_ptr<geometry::TDrawMolecule> hundredAtoms() {
    auto mol = std::make_unique<geometry::TDrawMolecule>();
    geometry::testing::Sketch s(*mol);
    std::vector<std::uint16_t> previous;
    for (int k = 0; k < 16; ++k) {
        // Rings stand 2.8 apart and alternate between y = 0 and y = 0.8, so the row zigzags.
        const auto ring = s.ring(6, 2.8 * k, (k % 2) * 0.8, 30);
        s.kekule(ring);
        if (!previous.empty()) s.bond(previous[0], ring[3]);
        // True for k = 1, 5, 9 and 13, which adds four oxygens to the 96 ring atoms.
        if (k % 4 == 1) s.away(ring[1], 2.8 * k, (k % 2) * 0.8, "O");
        previous = ring;
    }
    s.finish();
    return mol;
}

void DrawIntoMetafile(benchmark::State& state) {
    const auto model = hundredAtoms();
    geometry::TDrawMolecule mol;
    mol.MoleculeCopy(model.get());
    for (auto _ : state) {
        // A new metafile for each pass keeps records from piling up over the iterations. Its size
        // is 8 x 3 inches at 254 units per inch, matching the inches given to MetafileSave.
        platform::Metafile picture(platform::Size{8 * 254, 3 * 254}, 254);
        mol.MetafileSave(picture, 0, 0, 8, 3, nullptr, -30, false, 0);
        benchmark::DoNotOptimize(picture.records().size());
    }
    // Counts atoms as items, so the reported rate is atoms drawn per second.
    state.SetItemsProcessed(state.iterations() * mol.nAtoms());
}
BENCHMARK(DrawIntoMetafile);

void DrawIntoImage(benchmark::State& state) {
    const auto model = hundredAtoms();
    geometry::TDrawMolecule mol;
    QImage image(1600, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        // Copied inside the loop, unlike in the metafile benchmark, so that RectResize starts from
        // the model's own coordinates in every pass; the time measured therefore includes the copy
        // and the fill.
        mol.MoleculeCopy(model.get());
        image.fill(Qt::white);
        // The painter ends with each pass, before the image is filled again, and it is declared
        // before the canvas so that it outlives it.
        QPainter painter(&image);
        platform::qt::PainterCanvas canvas(painter);
        mol.RectResize(20, 20, 1580, 380, false);
        mol.DisplayMolecule(canvas);
    }
    state.SetItemsProcessed(state.iterations() * mol.nAtoms());
}
BENCHMARK(DrawIntoImage);

}  // namespace
