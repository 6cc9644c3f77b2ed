#include "platform/random.h"

#include <chrono>

namespace platform {

RandomGenerator::RandomGenerator()
    : engine_(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {}

int RandomGenerator::below(int n) {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

double RandomGenerator::unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

RandomGenerator& RandomGenerator::shared() {
    static RandomGenerator generator;
    return generator;
}

}  // namespace platform
