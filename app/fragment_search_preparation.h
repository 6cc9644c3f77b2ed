#pragma once
// The one-time work of the first fragment search of an index opened from a file, done on threads
// of its own while the program waits for its user to draw a query: the place of each formula made,
// the fingerprint cache mapped (when it fits the index), the matcher run over a few blocks of
// structures on the search's threads (the tables it builds on first use, the threads' memory), and
// the pages of the cache and, beside all that, of the structure records read into memory. What
// only the thread that searches can make for itself, prepareThisThread makes on it.
//
// The first search asks the threads to stop, waits for the step each is in (a megabyte of pages, a
// block of structures read) and takes what is ready, doing the rest itself. The threads read only the
// index file's tables and records, as the search's own threads do; they end before the engine's
// file goes, since the engine ends them first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/fingerprint_cache.h"

namespace app {

class UrbFile;

class FragmentSearchPreparation {
public:
    struct Prepared {
        std::optional<FingerprintTable> fingerprints;  // the cache file's table, when it is one for the index
        std::vector<std::int32_t> formulaPlaces;       // formulaPlaces(file); empty when not made
    };

    // Starts the threads; std::system_error when they cannot be started. key: the index's as it is,
    // threads: those the search uses. file must outlive this.
    FragmentSearchPreparation(const UrbFile& file, std::filesystem::path cacheFile, const FingerprintCacheKey& key,
                              unsigned threads);
    // Stops the threads and waits for them.
    ~FragmentSearchPreparation() = default;
    FragmentSearchPreparation(const FragmentSearchPreparation&) = delete;
    FragmentSearchPreparation& operator=(const FragmentSearchPreparation&) = delete;

    // Stops the threads, waits for them and gives what they made; once.
    Prepared finish();

    // What the threads cannot do for the thread that calls this, on which a search with few
    // candidates runs alone: the memory that its allocator and the buffers each thread keeps take
    // on first use, made by matching a query against a few hundred structures of file, results
    // dropped. A few milliseconds.
    static void prepareThisThread(const UrbFile& file);

private:
    void run(std::stop_token stop, const UrbFile& file, const std::filesystem::path& cacheFile, FingerprintCacheKey key,
             unsigned threads);

    Prepared prepared_;    // written by thread_, read once it has ended
    std::jthread thread_;  // after prepared_: stopped and joined before it goes
    std::jthread recordPages_;
};

}  // namespace app
