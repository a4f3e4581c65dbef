/*
 * Does vector and rotation arithmetic in free functions that share no state. Degenerate input,
 * such as a zero axis, normal or scale, gets a fixed answer instead of a division by zero. The two
 * Euler conversions are a pair: one reads back angles in the order the other composes them, so
 * they must change together.
 */
#include "platform/math/math.h"

#include <algorithm>
#include <cmath>

namespace colony {

Vec3 normalize_or_zero(Vec3 v) {
  const float length = glm::length(v);
  if (length < kVectorEpsilon) return Vec3(0.0f);
  return v / length;
}

bool approx_equal(Vec3 a, Vec3 b) { return glm::length(a - b) < kVectorEpsilon; }

Vec3 clamp_length(Vec3 v, float max_length) {
  const float length = glm::length(v);
  // The second test matters for a negative limit, where a zero vector would otherwise divide by
  // zero.
  if (length > max_length && length > 0.0f) return v * (max_length / length);
  return v;
}

float angle_between(Vec3 a, Vec3 b) {
  const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can push the ratio just past 1, where acos would return NaN.
  const float cosine = std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f);
  return glm::degrees(std::acos(cosine));
}

float signed_angle(Vec3 from, Vec3 to, Vec3 axis) {
  const float unsigned_angle = angle_between(from, to);
  // Exactly opposite vectors have a zero cross product, so they give +180 whatever the axis.
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -unsigned_angle : unsigned_angle;
}

Vec3 project_on_plane(Vec3 v, Vec3 normal) {
  // Dividing by the squared length lets the normal have any length: (1, 2, 0) against (0, 2, 0)
  // gives 4 / 4 = 1, leaving (1, 0, 0).
  const float n2 = glm::dot(normal, normal);
  if (n2 < 1e-20f) return v;
  return v - normal * (glm::dot(v, normal) / n2);
}

Quat angle_axis(float degrees, Vec3 axis) {
  const Vec3 unit = normalize_or_zero(axis);
  if (unit == Vec3(0.0f)) return kIdentityRotation;
  return glm::angleAxis(glm::radians(degrees), unit);
}

Quat look_rotation(Vec3 forward, Vec3 up) {
  const Vec3 f = normalize_or_zero(forward);
  if (f == Vec3(0.0f)) return kIdentityRotation;
  Vec3 r = glm::cross(up, f);  // left-handed: right = up x forward
  // For forward (0, 1, 0) the substitute up is (0, 0, -1), which gives right (1, 0, 0); straight
  // down gives the same right.
  if (glm::length(r) < kVectorEpsilon) {
    // Looking straight along up: keep a right axis that is stable in the xz plane.
    r = glm::cross(std::abs(f.y) < 0.999f ? kWorldUp : Vec3(0, 0, -1) * (f.y > 0 ? 1.0f : -1.0f), f);
    if (glm::length(r) < kVectorEpsilon) r = kWorldRight;
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 basis(r, u, f);  // columns are the rotated x, y, z axes
  return glm::normalize(glm::quat_cast(basis));
}

Quat slerp_clamped(Quat a, Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // Negating a quaternion keeps its rotation, so this changes the path but not the end pose.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::slerp(a, b, t));
}

Vec3 lerp_clamped(Vec3 a, Vec3 b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}

float lerp_clamped(float a, float b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}

Quat euler_to_rotation(Vec3 degrees) {
  const Quat yaw = glm::angleAxis(glm::radians(degrees.y), kWorldUp);
  const Quat pitch = glm::angleAxis(glm::radians(degrees.x), kWorldRight);
  const Quat roll = glm::angleAxis(glm::radians(degrees.z), kWorldForward);
  return glm::normalize(yaw * pitch * roll);  // roll first, then pitch, then yaw
}

namespace {
float wrap_degrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  // fmod keeps the sign, so -90 stays -90 here and becomes 270.
  if (wrapped < 0.0f) wrapped += 360.0f;
  if (wrapped >= 360.0f - 1e-4f) wrapped = 0.0f;
  return wrapped;
}
}  // namespace

Vec3 rotation_to_euler(Quat q) {
  // R = Ry * Rx * Rz; read the angles back from the rotated axes.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; the forward axis is column 2, up column 1, right column 0.
  const float sin_pitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  float pitch = std::asin(sin_pitch);
  float yaw = 0.0f;
  float roll = 0.0f;
  // Both atan2 calls below use terms scaled by the cosine of pitch, which vanishes near 90 degrees
  // and leaves only rounding noise.
  if (std::abs(sin_pitch) < 0.99999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all of the turn into yaw.
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  return Vec3(wrap_degrees(glm::degrees(pitch)), wrap_degrees(glm::degrees(yaw)), wrap_degrees(glm::degrees(roll)));
}

void rotate_about(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees) {
  const Quat turn = angle_axis(degrees, axis);
  position = point + turn * (position - point);
  // Multiplying on the left applies the turn in world axes; normalizing stops drift building up
  // over repeated calls.
  rotation = glm::normalize(turn * rotation);
}

Vec3 inverse_transform_direction(Quat rotation, Vec3 scale, Vec3 direction) {
  Vec3 local = glm::inverse(rotation) * direction;
  // A flattened axis yields 0 rather than infinity.
  for (int i = 0; i < 3; ++i) local[i] = scale[i] != 0.0f ? local[i] / scale[i] : 0.0f;
  return local;
}

// nearbyint follows the current floating-point rounding mode, so half-to-even relies on the
// default mode being in force.
int round_half_even(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace colony
