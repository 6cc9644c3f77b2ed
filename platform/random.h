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
    // is read from a file, the drawings, indices and files built from it). Draws as
    // RandomGenerator(1) does.
    static RandomGenerator reproducible();

private:
    struct DrawnAhead {};
    RandomGenerator(std::uint32_t seed, DrawnAhead) : engine_(seed, DrawnAhead{}) {}

    // The engine, able to hold its first output drawn ahead: a fresh engine's first draw regenerates
    // its whole state, which costs more than laying out a small molecule, and every layout starts a
    // reproducible generator. They start from a copy of one that has already paid it.
    class Bits {
    public:
        using result_type = std::mt19937::result_type;
        explicit Bits(std::uint32_t seed) : engine_(seed) {}
        // Draws ahead in the constructor: GCC 12 at -O3 miscompiled a static generator made by a
        // function that drew ahead on a local and returned it (its first draw came out wrong).
        Bits(std::uint32_t seed, DrawnAhead) : engine_(seed), ahead_(true), first_(engine_()) {}
        static constexpr result_type min() { return std::mt19937::min(); }
        static constexpr result_type max() { return std::mt19937::max(); }
        result_type operator()() {
            if (!ahead_) return engine_();
            ahead_ = false;
            return first_;
        }

    private:
        std::mt19937 engine_;
        bool ahead_ = false;
        result_type first_ = 0;
    };
    Bits engine_;
};

}  // namespace platform
