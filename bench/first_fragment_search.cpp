// Quorvex's first fragment search against its later ones, headless: opens the index as the main
// window does, waits as a user drawing the query would, then runs the fragment search of each
// molfile given a few times over, each with the previous result cleared (and --gap MS after the one
// before, as a user drawing the next query would wait), and prints the first search beside the
// median of the later ones: wall time, processor time of all threads, page faults (on a shared
// machine the wall time of one search wanders; the other two show what the first one pays for),
// and the candidates that the prefilters left (fewer than about a thousand run on this thread alone).
// --wait (1 000 ms by default) is the time between the index opened and the first search: a
// Quorvex user spends it opening the structure editor (about 0.1 s of the window's own work) and
// drawing a query (a second at the very least); --wait 0 shows a search that nobody could start
// that soon. Run by hand, in a fresh process each time (after one urb-query --fragment run on the
// index has written its fingerprint cache; FIRST_UNPREPARED=1 leaves out what the window does ahead,
// FIRST_NOT_HERE=1 its own thread's part of it; bench/first_fragment_search.py runs many):
//
//     bench/bench_first_fragment_search /work/benchdata/bench.urb [--wait MS] [--gap MS] [--repeat N] MOLFILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "app/formula_index.h"
#include "core/text_file.h"
#include "geometry/model_services.h"
#include "tools/query_molfile.h"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The process's page faults and processor time (all threads) so far: on a shared machine the wall
// time of one search wanders, what it costs the processor much less.
struct Usage {
    double faults = 0, cpuMs = 0;
    static Usage now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        return {static_cast<double>(usage.ru_minflt + usage.ru_majflt), ms(usage.ru_utime) + ms(usage.ru_stime)};
    }
    Usage operator-(const Usage& other) const { return {faults - other.faults, cpuMs - other.cpuMs}; }
};

// With PERF_CTL=CONTROL-FIFO,ACK-FIFO (perf record --control=fifo:CONTROL-FIFO,ACK-FIFO -D -1) and
// PERF_RUN=N, perf records search N of the process alone (0: the first).
class PerfControl {
public:
    PerfControl() {
        const char* fifos = std::getenv("PERF_CTL");
        const char* run = std::getenv("PERF_RUN");
        const std::string_view names = fifos ? fifos : "";
        if (names.find(',') == std::string_view::npos) return;
        control_.open(std::string(names.substr(0, names.find(','))));
        ack_.open(std::string(names.substr(names.find(',') + 1)));
        run_ = run ? std::atoi(run) : 0;
    }
    void around(int run, bool enable) {
        if (run != run_ || !control_.is_open()) return;
        control_ << (enable ? "enable" : "disable") << std::endl;
        std::string answer;
        std::getline(ack_, answer);
    }

private:
    std::ofstream control_;
    std::ifstream ack_;
    int run_ = -1;
};

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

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
    const double openMs = msSince(started);
    // As the main window does: the preparation started with the index, then the window's thread's own part.
    if (!std::getenv("FIRST_UNPREPARED")) engine->prepareFragmentSearch();
    started = Clock::now();
    if (!std::getenv("FIRST_UNPREPARED") && !std::getenv("FIRST_NOT_HERE")) engine->prepareFragmentSearchOnThisThread();
    std::printf("opened in %.1f ms, this thread prepared in %.1f ms; waiting %d ms\n", openMs, msSince(started), waitMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));

    std::vector<std::unique_ptr<core::TSimpleMolecule>> queries;
    for (const std::string& name : molfiles) queries.push_back(tools::readQueryMolfile(name));
    PerfControl perf;
    std::vector<std::vector<double>> times(queries.size()), faults(queries.size()), cpu(queries.size());
    std::vector<std::int64_t> candidates(queries.size());
    for (int round = 0; round < repeat; ++round)
        for (std::size_t q = 0; q < queries.size(); ++q) {
            engine->clearSearchResuts();
            if (round + q > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            const int run = round * static_cast<int>(queries.size()) + static_cast<int>(q);
            perf.around(run, true);
            const Usage before = Usage::now();
            started = Clock::now();
            engine->subStructureSearch(*queries[q], false);
            times[q].push_back(msSince(started));
            perf.around(run, false);
            const Usage used = Usage::now() - before;
            faults[q].push_back(used.faults);
            const auto& counts = engine->lastFragmentSearchCounts();
            candidates[q] = counts.tested - counts.rejectedByScreens - counts.rejectedByFingerprints;
            cpu[q].push_back(used.cpuMs);
        }
    // Later: the median of the runs after the first. Processor time is of all threads, faults of the process.
    std::printf("%-16s%10s%10s%8s%10s%10s%10s%10s%12s\n", "query", "first ms", "later ms", "ratio", "first cpu", "later cpu",
                "first flt", "later flt", "candidates");
    const auto later = [](const std::vector<double>& runs) { return median({runs.begin() + 1, runs.end()}); };
    for (std::size_t q = 0; q < queries.size(); ++q)
        std::printf("%-16s%10.1f%10.1f%8.2f%10.1f%10.1f%10.0f%10.0f%12lld\n",
                    std::filesystem::path(molfiles[q]).stem().string().c_str(), times[q][0], later(times[q]),
                    times[q][0] / later(times[q]), cpu[q][0], later(cpu[q]), faults[q][0], later(faults[q]),
                    static_cast<long long>(candidates[q]));
    return 0;
}
