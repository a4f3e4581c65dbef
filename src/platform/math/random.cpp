#include "platform/math/random.h"

#include <limits>

namespace colony {

namespace {
constexpr int kFloatMantissaBits = 24;
constexpr float kFloatStep = 1.0f / static_cast<float>(1u << kFloatMantissaBits);
}  // namespace

Random::Random(uint64_t seed) : engine_(seed) {}

void Random::reseed(uint64_t seed) { engine_.seed(seed); }

float Random::value() {
  // The top 24 bits fill a float's mantissa exactly, so every value is equally likely.
  return static_cast<float>(engine_() >> (64 - kFloatMantissaBits)) * kFloatStep;
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

int Random::range(int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max_exclusive) - min);
  // Draws at or above the largest multiple of the span are redrawn, so no value is favoured.
  const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
  uint64_t draw = engine_();
  while (draw >= limit) draw = engine_();
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(draw % span));
}

glm::vec3 Random::inside_unit_sphere() {
  for (;;) {
    const glm::vec3 point{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (point.x * point.x + point.y * point.y + point.z * point.z <= 1.0f) return point;
  }
}

}  // namespace colony
