#include "app/fragment_search_preparation.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/chunked_scan.h"
#include "app/formula_index.h"
#include "app/fragment_query.h"
#include "app/urb_file.h"
#include "core/molecule.h"
#include "core/text_file.h"
#include "geometry/edited_molecule.h"
#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "platform/errors.h"

namespace app {

namespace {

// Phenol, drawn: a ring, its double bonds and a heteroatom, as most queries hold them.
constexpr std::string_view kPhenol = R"(phenol


  7  7  0  0  0  0  0  0  0  0999 V2000
    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.7500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.7500    1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.7500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.7500   -1.2990    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  2  0
  2  3  1  0
  3  4  2  0
  4  5  1  0
  5  6  2  0
  6  1  1  0
  1  7  1  0
M  END
)";

// Read as urb-query reads a query; null, leaving nothing to prepare with, should the reader refuse it.
std::unique_ptr<core::TSimpleMolecule> phenol() {
    std::istringstream in{std::string(kPhenol)};
    core::TextReader reader(in);
    auto made = std::make_unique<core::TSimpleMolecule>();
    std::string name, comment;
    const bool read = made->SDFLoad(reader, name, comment, nullptr, false, nullptr, false);
    assert(read);
    if (!read) return nullptr;
    made->DefineConn();
    made->AllAboutCycles();
    return made;
}

// Reads the structures first .. first + count - 1 as a fragment search reads its candidates and
// matches query against the first few, results dropped.
void matchBlock(const UrbStructureEntries& entries, const core::TSimpleMolecule& drawn, std::int32_t first, std::size_t count,
                std::stop_token stop) {
    constexpr std::size_t kMatched = 16;
    geometry::TEditedMolecule query;
    if (!prepareFragmentQuery(query, drawn)) return;
    std::vector<std::int32_t> ids(count);
    for (std::size_t k = 0; k < count; ++k) ids[k] = first + static_cast<std::int32_t>(k);
    core::TSimpleMolecule structure;
    std::vector<std::byte> buffer;
    std::size_t read = 0;
    platform::absorbAnyFailure(
        [&] {
            entries.readMolecules(ids, structure, buffer, [&](std::int32_t) {
                if (read++ < kMatched && !stop.stop_requested()) query.FragmentSearchInPlace(structure);
            });
            return true;
        },
        [](const std::exception&) { return false; });
}

// The tables that the query's screens and fingerprint build on their first use.
void screenAndFingerprint(const core::TSimpleMolecule& drawn) {
    geometry::moleculeScreens(drawn);
    geometry::TEditedMolecule query;
    if (prepareFragmentQuery(query, drawn)) geometry::PathFingerprinter().query(query);
}

// Neighbours enough to fill the longest run that readMolecules copies.
constexpr std::size_t kBlock = 640;

// Runs a query through what a fragment search does with it, on threads threads over blocks of
// neighbouring structures spread through the index, results dropped: the tables that the query's
// screens and fingerprint and the matcher build on their first use are made, and each thread's
// memory is taken from the system, to be handed on to the search's threads when these end. Twice:
// the buffers of the first pass, as large as a search's, come straight from the system and, given
// back, make the allocator keep such buffers in each thread's own memory from then on; in the
// second each thread takes them there.
void matchOnce(const UrbStructureEntries& entries, unsigned threads, std::stop_token stop) {
    const std::unique_ptr<const core::TSimpleMolecule> drawn = phenol();
    if (!drawn) return;
    screenAndFingerprint(*drawn);
    const auto structures = static_cast<std::size_t>(entries.count());
    const std::size_t block = std::min(kBlock, structures / threads);
    if (block == 0) return;
    const ChunkedScan scan{.count = std::size_t{threads} * block, .chunkSize = block, .threads = threads};
    for (int pass = 0; pass < 2 && !stop.stop_requested(); ++pass) {
        // A chunk a thread: each thread waits in its chunk for the others to take theirs, so that
        // none takes two and leaves another without memory of its own. Stopping ends the wait too
        // (a thread that could not be started never comes, so the wait is bounded).
        std::atomic<unsigned> arrived{0};
        runChunkedScan(scan, stop, [&](unsigned, std::size_t chunk, std::size_t, std::size_t, std::stop_token stop) {
            ++arrived;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (arrived.load() < threads && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            const auto first =
                static_cast<std::int32_t>(1 + chunk * (structures - block) / std::max<std::size_t>(1, threads - 1));
            matchBlock(entries, *drawn, first, block, stop);
        });
    }
}

}  // namespace

FragmentSearchPreparation::FragmentSearchPreparation(const UrbFile& file, std::filesystem::path cacheFile,
                                                     const FingerprintCacheKey& key, unsigned threads)
    : thread_([this, &file, cacheFile = std::move(cacheFile), key, threads](std::stop_token stop) {
          run(std::move(stop), file, cacheFile, key, threads);
      }),
      // The pages of the records, most of the time, beside the rest: their reads wait for memory,
      // the matcher's for the processor.
      recordPages_([&file](std::stop_token stop) {
          platform::absorbAnyFailure(
              [&] {
                  file.prefetchStructureEntries(stop);
                  return true;
              },
              [](const std::exception&) { return false; });
      }) {}

void FragmentSearchPreparation::run(std::stop_token stop, const UrbFile& file, const std::filesystem::path& cacheFile,
                                    FingerprintCacheKey key, unsigned threads) {
    // Nothing here may end the program: whatever fails is left to the search, which meets it as it
    // would have without this.
    platform::absorbAnyFailure(
        [&] {
            // What the search needs first, cheap: made whole, even once stop is asked.
            prepared_.formulaPlaces = formulaPlaces(file);
            std::error_code error;
            if (std::filesystem::is_regular_file(cacheFile, error))
                prepared_.fingerprints = FingerprintTable::of(platform::MappedFile::open(cacheFile), key);
            // Then what each search meets, little; then the pages of the table, of which a search
            // reads the columns of its query's bits.
            if (!stop.stop_requested()) matchOnce(file.structureEntries(), threads, stop);
            if (prepared_.fingerprints) prepared_.fingerprints->readAhead(stop);
            return true;
        },
        [](const std::exception&) { return false; });
}

void FragmentSearchPreparation::prepareThisThread(const UrbFile& file) {
    platform::absorbAnyFailure(
        [&] {
            const std::unique_ptr<const core::TSimpleMolecule> drawn = phenol();
            if (!drawn) return false;
            screenAndFingerprint(*drawn);
            const UrbStructureEntries& entries = file.structureEntries();
            // Twice, as on the search's threads; from the middle of the index, whose records are
            // as long as most.
            const std::size_t block = std::min(kBlock, static_cast<std::size_t>(entries.count()));
            const auto first = static_cast<std::int32_t>(1 + (static_cast<std::size_t>(entries.count()) - block) / 2);
            for (int pass = 0; pass < 2; ++pass) matchBlock(entries, *drawn, first, block, {});
            return true;
        },
        [](const std::exception&) { return false; });
}

FragmentSearchPreparation::Prepared FragmentSearchPreparation::finish() {
    // Both asked first: they stop together.
    thread_.request_stop();
    recordPages_.request_stop();
    for (std::jthread* thread : {&thread_, &recordPages_})
        if (thread->joinable()) thread->join();
    return std::move(prepared_);
}

}  // namespace app
