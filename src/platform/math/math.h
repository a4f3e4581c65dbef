#pragma once
// Vector and rotation helpers with the engine's rules: left-handed frame (x right,
// y up, z forward), Euler angles in degrees applied z, then x, then y, and a
// tolerance of 1e-5 for "zero" and "equal".

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace colony {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kVectorEpsilon = 1e-5f;
constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
constexpr Vec3 kWorldRight{1.0f, 0.0f, 0.0f};
constexpr Vec3 kWorldForward{0.0f, 0.0f, 1.0f};
inline const Quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

// A vector shorter than 1e-5 normalises to zero instead of to NaN.
Vec3 normalize_or_zero(Vec3 v);
// Equal when the difference is shorter than 1e-5.
bool approx_equal(Vec3 a, Vec3 b);
Vec3 clamp_length(Vec3 v, float max_length);

// Unsigned angle in degrees, 0..180; 0 when either vector is (almost) zero.
float angle_between(Vec3 a, Vec3 b);
// The unsigned angle, negative when axis . (a x b) < 0.
float signed_angle(Vec3 from, Vec3 to, Vec3 axis);
Vec3 project_on_plane(Vec3 v, Vec3 normal);

Quat angle_axis(float degrees, Vec3 axis);
// Forward axis along `forward`, up axis as close to `up` as possible; a zero
// forward gives the identity, and a forward parallel to up picks a stable up.
Quat look_rotation(Vec3 forward, Vec3 up = kWorldUp);
// Shortest-path spherical interpolation; the fraction is clamped to [0, 1].
Quat slerp_clamped(Quat a, Quat b, float t);
Vec3 lerp_clamped(Vec3 a, Vec3 b, float t);
float lerp_clamped(float a, float b, float t);

Quat euler_to_rotation(Vec3 degrees);
// Each angle in [0, 360).
Vec3 rotation_to_euler(Quat rotation);

inline Vec3 forward_of(Quat q) { return q * kWorldForward; }
inline Vec3 up_of(Quat q) { return q * kWorldUp; }
inline Vec3 right_of(Quat q) { return q * kWorldRight; }

// Turns a pose about a world point and axis: the position moves and the rotation turns.
void rotate_about(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees);
// World direction into local space: inverse rotation and inverse scale, no translation.
Vec3 inverse_transform_direction(Quat rotation, Vec3 scale, Vec3 direction);

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int round_half_even(float value);

}  // namespace colony
