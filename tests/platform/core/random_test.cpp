/*
 * Checks that random draws stay within their bounds, that an int range yields each of its values,
 * and that equal seeds give equal draws.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <set>

using platform::Random;

namespace {

TEST(RandomTest, RangesAndSeeding) {
  Random::InitState(7);
  std::set<int> ints;
  for (int i = 0; i < 2000; ++i) ints.insert(Random::Range(0, 3));
  EXPECT_EQ(ints, (std::set<int>{0, 1, 2})) << "int ranges exclude the top";
  // A range with equal ends has nothing to choose from and returns that end.
  EXPECT_EQ(Random::Range(5, 5), 5);
  for (int i = 0; i < 2000; ++i) {
    const float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    const float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
  Random::InitState(42);
  const int a = Random::Range(0, 1000000);
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

}  // namespace
