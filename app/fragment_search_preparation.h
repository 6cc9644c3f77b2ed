#pragma once
// The one-time work of the first fragment search of an index opened from a file, done on a thread
// of its own while the program waits for its user to draw a query: the fingerprint cache mapped
// (when it fits the index), the place of each formula made, the matcher run once over a few
// structures on the search's threads (the tables it builds on first use, the threads' memory),
// and the pages of the cache and of the structure records read.
//
// The first search asks the thread to stop, waits for the step it is in (a megabyte of pages, a
// structure matched) and takes what is ready, doing the rest itself. The thread reads only the
// index file's tables and records, as the search's own threads do; it ends before the engine's file
// goes, since the engine ends it first.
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

    // Starts the thread; std::system_error when none can be started. key: the index's as it is,
    // threads: those the search uses. file must outlive this.
    FragmentSearchPreparation(const UrbFile& file, std::filesystem::path cacheFile, const FingerprintCacheKey& key,
                              unsigned threads);
    // Stops the thread and waits for it.
    ~FragmentSearchPreparation() = default;
    FragmentSearchPreparation(const FragmentSearchPreparation&) = delete;
    FragmentSearchPreparation& operator=(const FragmentSearchPreparation&) = delete;

    // Stops the thread, waits for it and gives what it made; once.
    Prepared finish();

private:
    void run(std::stop_token stop, const UrbFile& file, const std::filesystem::path& cacheFile, FingerprintCacheKey key,
             unsigned threads);

    Prepared prepared_;    // written by the thread, read once it has ended
    std::jthread thread_;  // last: stopped and joined before prepared_ goes
};

}  // namespace app
