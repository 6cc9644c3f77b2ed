/*
 * Draws numbers from the generator's own engine, and hands out copies of one prepared generator
 * for repeatable work.
 */
#include "platform/random.h"

namespace platform {

int RandomGenerator::below(int n) {
    if (n <= 0) return 0;
    // The distribution includes both ends, hence n - 1; it requires a non-empty range, which the
    // check above ensures.
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

double RandomGenerator::unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

RandomGenerator RandomGenerator::reproducible() {
    // Built once and never drawn from itself: each caller gets a copy that starts at the same
    // point of the sequence.
    static const RandomGenerator started(1, DrawnAhead{});
    return started;
}

}  // namespace platform
