/*
 * Workers, the calling thread among them, draw chunk numbers from one shared counter until it runs
 * past the last chunk. What a call throws goes into its chunk's own slot, so the slots need no
 * lock, and the lowest failed chunk number is shared to stop later chunks. The slots are read back
 * only after the workers have joined.
 */
#include "app/chunked_scan.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace app {

// hardware_concurrency may return 0 when the number is not known; that counts as one thread.
unsigned defaultScanThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void runChunkedScan(const ChunkedScan& scan, std::stop_token stop,
                    const std::function<void(unsigned, std::size_t, std::size_t, std::size_t, std::stop_token)>& work) {
    const std::size_t chunks = scan.chunkCount();
    if (chunks == 0) return;
    std::vector<std::exception_ptr> errors(chunks);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> firstFailed{chunks};

    const auto runWorker = [&](unsigned worker) {
        for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
            // Chunks after a failed one are of no use; those before it still run, so that the
            // earliest error is the one reported.
            if (chunk > firstFailed.load()) break;
            const std::size_t begin = chunk * scan.chunkSize;
            const std::size_t end = std::min(scan.count, begin + scan.chunkSize);
            try {
                work(worker, chunk, begin, end, stop);
            } catch (...) {
                errors[chunk] = std::current_exception();
                std::size_t seen = firstFailed.load();
                // A failed exchange reloads seen, so the lowest number wins: chunks 5 and 3
                // failing together leave 3 in either order.
                while (chunk < seen && !firstFailed.compare_exchange_weak(seen, chunk)) {}
            }
        }
    };

    // 8 threads for 3 chunks become 3: two started here and the caller.
    const unsigned threads = static_cast<unsigned>(std::clamp<std::size_t>(scan.threads, 1, chunks));
    if (threads == 1) {
        runWorker(0);
    } else {
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (unsigned w = 1; w < threads; ++w) workers.emplace_back(runWorker, w);
        runWorker(0);
    }  // the workers join here
    if (const std::size_t chunk = firstFailed.load(); chunk < chunks) std::rethrow_exception(errors[chunk]);
}

}  // namespace app
