#pragma once
// A scan over many items split over threads: the items in chunks, handed out in order to the
// workers, so that results kept per chunk and joined chunk by chunk come in the order of a serial
// scan.
#include <cstddef>
#include <functional>
#include <stop_token>

namespace app {

// The threads a scan uses by default: one per core.
unsigned defaultScanThreads();

struct ChunkedScan {
    std::size_t count = 0;  // items 0..count - 1
    std::size_t chunkSize = 1024;
    unsigned threads = 1;  // 1: in the caller's thread
    std::size_t chunkCount() const { return chunkSize == 0 ? 0 : (count + chunkSize - 1) / chunkSize; }
};

// Calls work(worker, chunk, begin, end) once for every chunk [begin, end) of the items, worker
// numbered 0..threads - 1 (one worker never runs two calls at once), with the caller's stop token.
// When calls raise, the chunks after the first chunk that raised are not started, those before it
// run to their end, and that chunk's exception is rethrown here: the error a serial scan would
// have met first.
void runChunkedScan(const ChunkedScan& scan, std::stop_token stop,
                    const std::function<void(unsigned worker, std::size_t chunk, std::size_t begin, std::size_t end,
                                             std::stop_token stop)>& work);

}  // namespace app
