// Where a fragment query's time goes, on one thread, over a ready index: the screen and
// fingerprint test of every structure, reading the records they leave, and matching them. Prints,
// for each molfile given, the candidates left after each prefilter beside the true hits, and the
// milliseconds of each phase. Run by hand (after one urb-query --fragment run on the index has
// written its fingerprint cache):
//
//     bench/bench_fragment_phases /work/benchdata/bench.urb /work/benchdata/queries/*.mol
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/fingerprint_cache.h"
#include "app/formula_index.h"
#include "core/text_file.h"
#include "geometry/edited_molecule.h"
#include "geometry/model_services.h"
#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "tools/query_molfile.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: bench_fragment_phases FILE.urb MOLFILE...\n";
        return 2;
    }
    geometry::installModelServices();
    const std::filesystem::path index = argv[1];
    auto engine = app::TFormulaUkazatel::createFromFile(index);
    const app::UrbStructureEntries& entries = engine->file().structureEntries();
    const auto key = app::fingerprintCacheKey(index, static_cast<std::uint32_t>(entries.count()));
    if (std::getenv("PHASES_REBUILD")) {
        // The cache built anew by the search itself, as the fingerprints are made now.
        std::filesystem::remove(app::fingerprintCacheFile(index));
        auto first = tools::readQueryMolfile(argv[2]);
        const auto started = Clock::now();
        engine->subStructureSearch(*first, false);
        std::printf("cache built in %.0f ms\n", msSince(started));
    }
    const auto table = app::FingerprintTable::of(platform::MappedFile::open(app::fingerprintCacheFile(index), true), *key);
    if (!table) {
        std::cerr << "no fingerprint cache for " << index << ": run urb-query --fragment on it first\n";
        return 1;
    }
    std::printf("%-16s%8s%8s%8s%9s%9s%9s%9s\n", "query", "screens", "prints", "hits", "prep ms", "scan ms", "read ms",
                "match ms");
    for (int q = 2; q < argc; ++q) {
        const std::string name = std::filesystem::path(argv[q]).stem().string();
        auto drawn = tools::readQueryMolfile(argv[q]);
        auto started = Clock::now();
        geometry::TEditedMolecule query;
        query.SetIsQuery(true);
        query.CalculateAllIndeces(*drawn);
        if (!geometry::canSearchWith(query.PrepareQuery(drawn.get(), true))) {
            std::cerr << name << ": the drawing cannot be a query\n";
            continue;
        }
        const geometry::ScreenWords queryScreens = geometry::moleculeScreens(*drawn);
        const geometry::PathFingerprint queryPrint = geometry::PathFingerprinter().query(query);
        const double prepare = msSince(started);

        started = Clock::now();
        const app::FingerprintTable::Candidates passed = table->candidates(queryScreens, queryPrint);
        const std::vector<std::int32_t>& candidates = passed.ids;
        const std::size_t passScreens = passed.passedScreens;
        const double scan = msSince(started);

        // One molecule read into again and again, as each thread of the search does.
        core::TSimpleMolecule structure;
        double read = 0, match = 0;
        std::size_t hits = 0;
        std::vector<std::int32_t> misses;
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            const std::int32_t id = candidates[k];
            started = Clock::now();
            entries.readMolecule(id, structure);
            const auto readEnd = Clock::now();
            const bool hit = query.FragmentSearchInPlace(structure);
            match += msSince(readEnd);
            read += std::chrono::duration<double, std::milli>(readEnd - started).count();
            if (hit) ++hits;
            else misses.push_back(id);
        }
        std::printf("%-16s%8zu%8zu%8zu%9.1f%9.2f%9.1f%9.1f\n", name.c_str(), passScreens, candidates.size(), hits, prepare, scan,
                    read, match);
        if (std::getenv("PHASES_MISSES")) {
            for (std::size_t k = 0; k < misses.size() && k < 40; ++k) std::printf(" %d", misses[k]);
            std::printf("\n");
        }
    }
    return 0;
}
