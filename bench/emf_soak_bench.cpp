// The reaction card's pictures in a long session: every scheme and structure picture of the
// sample reaction base is loaded from its file and painted, 100 000 times in one process. The
// resident memory after the first round and at the end are reported; the second must not grow
// past the first. Run by hand: bench_emf_soak.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/qt/emf_picture.h"
#include "tools/sdr_builder.h"

namespace fs = std::filesystem;

namespace {

// Resident memory in kilobytes.
double residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
}

// The pictures of the sample base, built once into a scratch folder.
std::vector<fs::path> samplePictures() {
    const fs::path folder = fs::temp_directory_path() / ("emf_soak_" + std::to_string(getpid()));
    std::ifstream in(SAMPLE_DESCRIPTION, std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(in)), {});
    tools::buildSdrFolder(description, SAMPLE_DESCRIPTION, folder / "SDR");
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".emf") pictures.push_back(entry.path());
    return pictures;
}

void LoadAndPaintCardPictures(benchmark::State& state) {
    static const std::vector<fs::path> pictures = samplePictures();
    QImage card(320, 200, QImage::Format_ARGB32);
    auto paintOne = [&](std::size_t k) {
        const auto picture = platform::qt::EmfPicture::fromFile(pictures[k % pictures.size()]);
        card.fill(Qt::white);
        QPainter painter(&card);
        picture.paint(painter, QRectF(0, 0, 320, 200));
    };
    for (std::size_t k = 0; k < pictures.size(); ++k) paintOne(k);  // fonts and caches settle first
    const double start = residentKilobytes();
    std::size_t k = 0;
    for (auto _ : state) paintOne(k++);
    state.counters["pictures"] = static_cast<double>(pictures.size());
    state.counters["rss_start_kB"] = start;
    state.counters["rss_end_kB"] = residentKilobytes();
}
BENCHMARK(LoadAndPaintCardPictures)->Iterations(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
