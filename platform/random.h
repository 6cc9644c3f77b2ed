#pragma once
// Every random choice takes a generator the caller gives, seeded on purpose: the same input gives the
// same result in every run and every process.
#include <cstdint>
#include <random>

namespace platform {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed) : engine_(seed) {}

    // A whole number in 0..n-1; 0 when n <= 0.
    int below(int n);
    // A number in [0, 1).
    double unit();

    // A generator with a fixed seed, for work whose output must not change from run to run (what
    // is read from a file, the drawings, indices and files built from it).
    static RandomGenerator reproducible() { return RandomGenerator(1); }

private:
    std::mt19937 engine_;
};

}  // namespace platform
