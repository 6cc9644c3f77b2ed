#include "platform/random.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Drawings, indices and files depend on the exact sequence a reproducible generator gives: it must
// be the seeded generator's, from its very first number, however many were handed out before.
TEST(RandomGenerator, ReproducibleDrawsExactlyAsSeedOne) {
    for (int round = 0; round < 3; ++round) {
        RandomGenerator reproducible = RandomGenerator::reproducible(), seeded(1);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(reproducible.below(1000 + i), seeded.below(1000 + i)) << "draw " << i;
            ASSERT_EQ(reproducible.unit(), seeded.unit()) << "draw " << i;
        }
    }
}

TEST(RandomGenerator, BelowStaysInRangeAndGivesZeroForNoChoice) {
    RandomGenerator random = RandomGenerator::reproducible();
    EXPECT_EQ(random.below(0), 0);
    EXPECT_EQ(random.below(-5), 0);
    for (int i = 0; i < 1000; ++i) {
        const int value = random.below(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        const double unit = random.unit();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
    }
}

}  // namespace
}  // namespace platform
