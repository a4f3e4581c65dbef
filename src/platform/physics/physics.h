#pragma once
// Rays against the running scene's colliders.

#include <cstdint>
#include <optional>

#include "platform/math/math.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/handle.h"

namespace colony {

class GameObject;
class Collider;
class Transform;

struct RaycastHit {
  Ref<GameObject> object;  // the object whose collider was hit
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  // The hit collider's transform (its object's).
  Transform& transform() const;
};

class Physics {
 public:
  static constexpr Vec3 kGravity{0.0f, -9.81f, 0.0f};
  // The nearest hit within max_distance. Rays see triggers, honour the layer mask
  // (default: every layer but 2), ignore a collider that contains the origin, and see
  // poses set this frame.
  static std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                           uint32_t layer_mask = kDefaultRayMask);
};

}  // namespace colony
