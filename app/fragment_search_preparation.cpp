#include "app/fragment_search_preparation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <system_error>

#include "app/chunked_scan.h"
#include "app/formula_index.h"
#include "app/urb_file.h"
#include "core/molecule.h"
#include "geometry/edited_molecule.h"
#include "geometry/path_fingerprint.h"
#include "geometry/screens.h"
#include "platform/errors.h"

namespace app {

namespace {

// Phenol, drawn: a ring, its double bonds and a heteroatom, as most queries hold them.
std::unique_ptr<core::TSimpleMolecule> phenol() {
    auto made = std::make_unique<core::TSimpleMolecule>();
    core::TSimpleMolecule& mol = *made;
    const auto addAtom = [&](std::string_view symbol, double angle, double radius) {
        core::TSingleAtom atom{};
        core::TAtomArray::AtomZero(atom);
        atom.NA = static_cast<std::uint8_t>(core::TAtomArray::PositionOfAtom(symbol));
        atom.NV = static_cast<std::uint8_t>(core::TAtomArray::ValencyOfAtom(atom.NA));
        atom.RX = radius * std::cos(angle);
        atom.RY = radius * std::sin(angle);
        mol.atoms().Append(&atom, 1);
    };
    const auto addBond = [&](std::uint16_t a1, std::uint16_t a2, std::uint8_t type) {
        core::TSingleBond bond{};
        core::TBondArray::BondZero(bond);
        bond.AT[0] = a1;
        bond.AT[1] = a2;
        bond.TB = type;
        mol.bonds().Append(&bond, 1);
    };
    constexpr double kBond = 1.5;
    for (int k = 0; k < 6; ++k) addAtom("C", std::numbers::pi / 3 * k, kBond);
    addAtom("O", 0, 2 * kBond);
    for (std::uint16_t k = 1; k <= 6; ++k) addBond(k, static_cast<std::uint16_t>(k % 6 + 1), k % 2 == 1 ? 2 : 1);
    addBond(1, 7, 1);
    mol.DefineConn();
    mol.AllAboutCycles();
    return made;
}

// As the fragment search prepares the query of each of its threads.
bool prepareQuery(geometry::TEditedMolecule& query, const core::TSimpleMolecule& drawing) {
    core::TSimpleMolecule drawn;
    drawn.MoleculeCopy(&drawing);
    query.SetIsQuery(true);
    query.CalculateAllIndeces(drawn);
    const int prepared = query.PrepareQuery(&drawn, true);
    return prepared == 0 || prepared == -4;
}

// Runs a query through what a fragment search does with it, on threads threads over blocks of
// neighbouring structures spread through the index, results dropped: the tables that the query's
// screens and fingerprint and the matcher build on their first use are made, and each thread's
// memory is taken from the system, to be handed on to the search's threads when these end. Twice:
// the buffers of the first pass, as large as a search's, come straight from the system and, given
// back, make the allocator keep such buffers in each thread's own memory from then on; in the
// second each thread takes them there.
void matchOnce(const UrbStructureEntries& entries, unsigned threads, std::stop_token stop) {
    // Neighbours enough to fill the longest run that readMolecules copies; the first few matched.
    constexpr std::size_t kBlock = 640, kMatched = 16;
    const std::unique_ptr<const core::TSimpleMolecule> drawn = phenol();
    geometry::moleculeScreens(*drawn);
    {
        geometry::TEditedMolecule query;
        if (!prepareQuery(query, *drawn)) return;
        geometry::PathFingerprinter().query(query);
    }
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
            geometry::TEditedMolecule query;
            if (!prepareQuery(query, *drawn)) return;
            std::vector<std::int32_t> ids(block);
            const auto first = static_cast<std::int32_t>(1 + chunk * (structures - block) / std::max<std::size_t>(1, threads - 1));
            for (std::size_t k = 0; k < block; ++k) ids[k] = first + static_cast<std::int32_t>(k);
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

FragmentSearchPreparation::Prepared FragmentSearchPreparation::finish() {
    // Both asked first: they stop together.
    thread_.request_stop();
    recordPages_.request_stop();
    for (std::jthread* thread : {&thread_, &recordPages_})
        if (thread->joinable()) thread->join();
    return std::move(prepared_);
}

}  // namespace app
