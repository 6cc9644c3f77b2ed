// Quorvex's first fragment search against its later ones, headless: opens the index as the main
// window does, waits as a user drawing the query would, then runs the fragment search of each
// molfile given a few times over, each with the previous result cleared (and --gap MS after the one
// before, as a user drawing the next query would wait), and prints the first search beside the
// median of the later ones. Run by hand, in a fresh process each time (after one
// urb-query --fragment run on the index has written its fingerprint cache; FIRST_UNPREPARED=1 leaves
// out what the window does ahead):
//
//     bench/bench_first_fragment_search /work/benchdata/bench.urb [--wait MS] [--gap MS] [--repeat N] MOLFILE...
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/formula_index.h"
#include "core/text_file.h"
#include "geometry/model_services.h"
#include "tools/query_molfile.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> molfiles;
    int waitMs = 1000, gapMs = 0, repeat = 5;
    for (int k = 2; k < argc; ++k) {
        const std::string word = argv[k];
        if (word == "--wait" && k + 1 < argc) waitMs = std::stoi(argv[++k]);
        else if (word == "--gap" && k + 1 < argc) gapMs = std::stoi(argv[++k]);
        else if (word == "--repeat" && k + 1 < argc) repeat = std::max(2, std::stoi(argv[++k]));
        else molfiles.push_back(word);
    }
    if (argc < 3 || molfiles.empty()) {
        std::cerr << "usage: bench_first_fragment_search FILE.urb [--wait MS] [--gap MS] [--repeat N] MOLFILE...\n";
        return 2;
    }
    geometry::installModelServices();
    auto started = Clock::now();
    auto engine = app::TFormulaUkazatel::createFromFile(argv[1]);
    if (!std::getenv("FIRST_UNPREPARED")) engine->prepareFragmentSearch();  // as the main window does
    std::printf("opened in %.1f ms; waiting %d ms\n", msSince(started), waitMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));

    std::vector<std::unique_ptr<core::TSimpleMolecule>> queries;
    for (const std::string& name : molfiles) queries.push_back(tools::readQueryMolfile(name));
    std::vector<std::vector<double>> times(queries.size());
    for (int round = 0; round < repeat; ++round)
        for (std::size_t q = 0; q < queries.size(); ++q) {
            engine->clearSearchResuts();
            if (round + q > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            started = Clock::now();
            engine->subStructureSearch(*queries[q], false);
            times[q].push_back(msSince(started));
        }
    std::printf("%-20s%10s%10s%8s\n", "query", "first ms", "later ms", "ratio");
    for (std::size_t q = 0; q < queries.size(); ++q) {
        std::vector<double> later(times[q].begin() + 1, times[q].end());
        std::nth_element(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(later.size() / 2), later.end());
        const double median = later[later.size() / 2];
        std::printf("%-20s%10.1f%10.1f%8.2f\n", std::filesystem::path(molfiles[q]).stem().string().c_str(), times[q][0], median,
                    times[q][0] / median);
    }
    return 0;
}
