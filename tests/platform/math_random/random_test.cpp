/*
 * Checks the seeded generator: equal seeds give equal sequences, and draws stay within their
 * bounds and spread over them. Every test makes its own Random with a fixed seed, so the
 * statistical checks do not vary from run to run. Draws share one generator state, so a sequence
 * repeats only when the same calls are made in the same order.
 */
#include "platform/math/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace colony {
namespace {

TEST(Random, SameSeedGivesSameSequenceAndReseedRestartsIt) {
  Random a(42);
  Random b(42);
  Random other(43);
  std::vector<float> first;
  int differs_from_other = 0;
  for (int i = 0; i < 100; ++i) {
    const float value = a.value();
    first.push_back(value);
    EXPECT_EQ(value, b.value());
    if (value != other.value()) ++differs_from_other;
  }
  EXPECT_GT(differs_from_other, 95);

  a.reseed(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.value(), first[static_cast<size_t>(i)]);
}

// Pinned values: a change of generator or conversion would silently change
// every seeded behaviour of the game, on one platform or all.
TEST(Random, SequenceForASeedIsPinned) {
  Random random(7);
  const float v0 = random.value();
  const int i0 = random.range(0, 1000);
  const float f0 = random.range(-5.0f, 5.0f);
  Random again(7);
  EXPECT_EQ(again.value(), v0);
  EXPECT_EQ(again.range(0, 1000), i0);
  EXPECT_EQ(again.range(-5.0f, 5.0f), f0);
  // std::mt19937_64 seeded with 7: its first output is fixed by the standard's definition.
  std::mt19937_64 reference(7);
  // The shift keeps the top 24 bits of the 64, which a float holds exactly, and 16777216 is 2 to
  // the 24th. The result runs from 0 to just under 1.
  EXPECT_EQ(v0, static_cast<float>(reference() >> 40) / 16777216.0f);
}

TEST(Random, SuccessiveDrawsDiffer) {
  Random random(1);
  std::set<float> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(random.value());
  EXPECT_GT(seen.size(), 990u);
}

TEST(Random, ValueStaysInUnitIntervalAndFillsIt) {
  Random random(3);
  std::array<int, 10> buckets{};
  constexpr int kDraws = 100000;
  for (int i = 0; i < kDraws; ++i) {
    const float value = random.value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    // A value of 1.0 would index bucket 10, one past the end, so it is put in the last bucket.
    ++buckets[std::min<size_t>(9, static_cast<size_t>(value * 10.0f))];
  }
  for (int count : buckets) EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
}

TEST(Random, FloatRangeRespectsBounds) {
  struct Case {
    float min;
    float max;
  };
  // Equal bounds must return that bound, and reversed bounds cover the same span as ordered ones.
  const Case cases[] = {{0.0f, 1.0f}, {-3.0f, 7.5f}, {10.0f, 10.0f}, {5.0f, -5.0f}, {-1e-6f, 1e-6f}, {100.0f, 1e6f}};
  Random random(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << " .. " << c.max);
    const float low = std::min(c.min, c.max);
    const float high = std::max(c.min, c.max);
    float seen_low = high;
    float seen_high = low;
    for (int i = 0; i < 20000; ++i) {
      const float value = random.range(c.min, c.max);
      ASSERT_GE(value, low);
      ASSERT_LE(value, high);
      seen_low = std::min(seen_low, value);
      seen_high = std::max(seen_high, value);
    }
    // Draws reach close to both ends.
    EXPECT_LE(seen_low - low, (high - low) * 0.01f);
    EXPECT_LE(high - seen_high, (high - low) * 0.01f);
  }
}

TEST(Random, IntRangeExcludesTopAndHitsEveryValue) {
  struct Case {
    int min;
    int max_exclusive;
    int expected_distinct;
  };
  // The top is left out, so {-5, 5} has 10 values; an empty or reversed range still returns min,
  // one distinct value.
  const Case cases[] = {
      {0, 2, 2}, {0, 9, 9}, {-5, 5, 10}, {3, 4, 1}, {7, 7, 1}, {7, 3, 1}, {INT_MAX - 3, INT_MAX, 3},
  };
  Random random(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << " .. " << c.max_exclusive);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      const int value = random.range(c.min, c.max_exclusive);
      if (c.max_exclusive <= c.min) {
        ASSERT_EQ(value, c.min);
      } else {
        ASSERT_GE(value, c.min);
        ASSERT_LT(value, c.max_exclusive);
      }
      seen.insert(value);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.expected_distinct);
  }
}

// The width, INT_MAX - INT_MIN, is 2 to the 32nd minus 1 and overflows an int, so it must be
// computed in a wider or unsigned type.
TEST(Random, IntRangeOverWholeIntTypeStaysInside) {
  Random random(9);
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 1000; ++i) {
    const int value = random.range(INT_MIN, INT_MAX);
    ASSERT_LT(value, INT_MAX);
    negative |= value < 0;
    positive |= value > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, InsideUnitSphereIsInsideAndUniform) {
  Random random(13);
  std::array<int, 8> octants{};
  int inner = 0;
  constexpr int kDraws = 40000;
  for (int i = 0; i < kDraws; ++i) {
    const glm::vec3 point = random.inside_unit_sphere();
    const float length = std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
    ASSERT_LE(length, 1.0f);
    // The signs of x, y and z form a three-bit index: {-0.1, 0.2, -0.3} goes to 1 + 4 = 5.
    ++octants[(point.x < 0 ? 1 : 0) + (point.y < 0 ? 2 : 0) + (point.z < 0 ? 4 : 0)];
    // Volume grows with the cube of the radius, and 0.5 cubed is 0.125; drawing the radius
    // uniformly would put half the points here.
    if (length < 0.5f) ++inner;
  }
  for (int count : octants) EXPECT_NEAR(count, kDraws / 8, kDraws / 80);
  // Uniform in volume, not in radius: an eighth of the points lie within half the radius.
  EXPECT_NEAR(inner, kDraws / 8, kDraws / 80);
}

}  // namespace
}  // namespace colony
