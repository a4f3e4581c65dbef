/*
 * Checks the properties callers can rely on in perlin_noise(): repeatable, between 0 and 1,
 * smooth, and with features about one unit wide. The tests sample it over grids and compare
 * statistics or neighbouring points instead of stored values.
 */
#include "platform/math/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace colony {
namespace {

TEST(PerlinNoise, IsDeterministicAndHalfAtLatticePoints) {
  EXPECT_EQ(perlin_noise(3.7f, -12.25f), perlin_noise(3.7f, -12.25f));
  // Gradient noise is zero at whole-number coordinates, and zero maps to 0.5.
  for (float x : {-300.0f, -1.0f, 0.0f, 2.0f, 255.0f, 256.0f, 1e6f}) {
    EXPECT_FLOAT_EQ(perlin_noise(x, 7.0f), 0.5f) << x;
  }
}

TEST(PerlinNoise, StaysWithinZeroToOneAndUsesTheRange) {
  float low = 1.0f;
  float high = 0.0f;
  for (int i = -400; i <= 400; ++i) {
    for (int j = -400; j <= 400; ++j) {
      const float value = perlin_noise(static_cast<float>(i) * 0.0713f, static_cast<float>(j) * 0.0691f);
      ASSERT_GE(value, 0.0f);
      ASSERT_LE(value, 1.0f);
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  EXPECT_LT(low, 0.2f);
  EXPECT_GT(high, 0.8f);
}

TEST(PerlinNoise, SmallStepsGiveSmallChanges) {
  // The slope is bounded, so a step of 1e-3 moves the value by a few thousandths at most.
  constexpr float kStep = 1e-3f;
  float largest = 0.0f;
  for (int i = 0; i < 20000; ++i) {
    const float x = static_cast<float>(i) * 0.01237f - 100.0f;
    // y wraps every 997 steps while x keeps advancing, so the samples spread over the plane
    // instead of following one line.
    const float y = static_cast<float>(i % 997) * 0.0311f - 15.0f;
    largest = std::max(largest, std::abs(perlin_noise(x + kStep, y) - perlin_noise(x, y)));
    largest = std::max(largest, std::abs(perlin_noise(x, y + kStep) - perlin_noise(x, y)));
  }
  EXPECT_LT(largest, 5e-3f);
  // Guards against a constant function, which would pass the bound above.
  EXPECT_GT(largest, 0.0f);
}

// Compares points 2e-4 apart across each edge, along x and then y, so a wrong fold of negative or
// wrapped cells would show as a jump.
TEST(PerlinNoise, NegativeCoordinatesAndCellEdgesAreContinuous) {
  for (float edge : {-256.0f, -3.0f, -1.0f, 0.0f, 1.0f, 255.0f, 256.0f}) {
    for (float y : {0.3f, 0.77f}) {
      EXPECT_NEAR(perlin_noise(edge - 1e-4f, y), perlin_noise(edge + 1e-4f, y), 2e-3f) << edge;
      EXPECT_NEAR(perlin_noise(y, edge - 1e-4f), perlin_noise(y, edge + 1e-4f), 2e-3f) << edge;
    }
  }
}

// Correlation of the noise with a copy shifted by offset in x and half of it in y: 1 for identical
// samples, near 0 for unrelated ones. The samples form a grid of 200 columns and 100 rows.
double correlation_at(float offset) {
  std::vector<double> a;
  std::vector<double> b;
  for (int i = 0; i < 20000; ++i) {
    const float x = static_cast<float>(i % 200) * 0.537f + 0.123f;
    const float y = static_cast<float>(i / 200) * 0.611f + 0.457f;
    a.push_back(perlin_noise(x, y));
    b.push_back(perlin_noise(x + offset, y + offset * 0.5f));
  }
  double mean_a = 0.0;
  double mean_b = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    mean_a += a[i];
    mean_b += b[i];
  }
  mean_a /= static_cast<double>(a.size());
  mean_b /= static_cast<double>(b.size());
  double cov = 0.0;
  double var_a = 0.0;
  double var_b = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    cov += (a[i] - mean_a) * (b[i] - mean_b);
    var_a += (a[i] - mean_a) * (a[i] - mean_a);
    var_b += (b[i] - mean_b) * (b[i] - mean_b);
  }
  return cov / std::sqrt(var_a * var_b);
}

TEST(PerlinNoise, FeaturesAreAboutOneUnitAcross) {
  EXPECT_GT(correlation_at(0.05f), 0.95);
  EXPECT_GT(correlation_at(0.25f), 0.5);
  EXPECT_LT(std::abs(correlation_at(1.5f)), 0.15);
  EXPECT_LT(std::abs(correlation_at(3.0f)), 0.15);
}

TEST(PerlinNoise, NonFiniteInputGivesMiddle) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(perlin_noise(nan, 0.3f), 0.5f);
  EXPECT_EQ(perlin_noise(0.3f, -inf), 0.5f);
  // Finite but far beyond the range of an int, so only the output range is required here.
  const float far = perlin_noise(3.0e38f, -3.0e38f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LE(far, 1.0f);
}

}  // namespace
}  // namespace colony
