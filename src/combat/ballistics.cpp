/*
 * Solves the launch equation in closed form, one root per call, without keeping state.
 */
#include "combat/ballistics.h"

#include <cmath>

namespace colony {

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace

std::optional<float> launch_angle(Vec3 from, Vec3 to, float speed, bool low) {
  const Vec3 d = to - from;
  const float y = d.y;
  const float x = glm::length(Vec3(d.x, 0.0f, d.z));
  const float v2 = speed * speed;
  const float g = kShellGravity;
  const float D = v2 * v2 - g * (g * x * x + 2.0f * y * v2);
  // Level ground at speed 15 gives 225 / 9.81, about 22.9 units of reach; beyond it no real root
  // exists.
  if (D < 0.0f) return std::nullopt;
  const float r = std::sqrt(D);
  return std::atan2(low ? v2 - r : v2 + r, g * x) * kDegreesPerRadian;
}

}  // namespace colony
