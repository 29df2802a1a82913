/*
 * Checks the conversion of floating-point values to 64-bit integers and a pseudo-random generator
 * that can be repeated from its seed. All random calls share one seed, so each Random test sets it
 * before relying on a result.
 */
#include "common/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/random.h"

namespace diascope {
namespace {

TEST(Numeric, TruncAndRoundTable) {
  struct Case {
    long double v;
    int64_t trunc, round;
  } cases[] = {
      {0.0L, 0, 0},
      {2.5L, 2, 2},
      {3.5L, 3, 4},
      {-2.5L, -2, -2},
      {-3.5L, -3, -4},
      {1.9999L, 1, 2},
      {-1.9999L, -1, -2},
      {0.5L, 0, 0},
      {1.5L, 1, 2},
      {-0.5L, 0, 0},
      {1e18L, 1000000000000000000LL, 1000000000000000000LL},
      {2.4999L, 2, 2},
      {2.5001L, 2, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trunc(c.v), c.trunc) << static_cast<double>(c.v);
    EXPECT_EQ(Round(c.v), c.round) << static_cast<double>(c.v);
  }
}

TEST(Numeric, OutOfRangeGivesIndefinite) {
  const long double bad[] = {std::numeric_limits<long double>::quiet_NaN(),
                             std::numeric_limits<long double>::infinity(),
                             -std::numeric_limits<long double>::infinity(), 1e30L, -1e30L};
  for (long double v : bad) {
    // The lowest 64-bit value stands for every result that doesn't fit, NaN included, so callers
    // can't tell it from a true INT64_MIN.
    EXPECT_EQ(Trunc(v), INT64_MIN);
    EXPECT_EQ(Round(v), INT64_MIN);
  }
}

TEST(Random, LinearCongruentialSequence) {
  set_rand_seed(0);
  // seed 0 -> 1 -> 134775814 -> ...; random(n) takes the high part of seed * n.
  EXPECT_EQ(random(100), 0);  // (1 * 100) >> 32
  EXPECT_EQ(rand_seed(), 1u);
  EXPECT_EQ(random(1 << 16), 2056);  // (134775814 * 65536) >> 32
  EXPECT_EQ(rand_seed(), 134775814u);
  set_rand_seed(1642000);
  // The declarators are evaluated from left to right, so a is surely the first number drawn and b
  // the second.
  const int32_t a = random(1000), b = random(1000);
  set_rand_seed(1642000);
  EXPECT_EQ(random(1000), a);
  EXPECT_EQ(random(1000), b);
}

TEST(Random, StaysInRangeAndAdvancesOnZero) {
  set_rand_seed(12345);
  for (int i = 0; i < 10000; ++i) {
    int32_t r = random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
  // A range of 0 can only give 0, but the seed still moves on. Skipping the step would shift all
  // later numbers.
  const uint32_t before = rand_seed();
  EXPECT_EQ(random(0), 0);
  EXPECT_NE(rand_seed(), before);
  double f = random_float();
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);
}

}  // namespace
}  // namespace diascope
