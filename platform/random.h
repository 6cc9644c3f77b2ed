#pragma once
// Every random choice takes a generator. Its seed is fixed: what is read, laid out, drawn or stored
// comes out the same in every run, and a test chooses its own seed.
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

    // The generator for work whose output must not change from run to run (a drawing, what is read
    // from a file, the indices and files built from it); a fresh one for each piece of work, so that
    // the same input gives the same output whatever came before it.
    static RandomGenerator reproducible() { return RandomGenerator(1); }

private:
    std::mt19937 engine_;
};

}  // namespace platform
