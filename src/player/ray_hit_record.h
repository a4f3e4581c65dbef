#pragma once
// What a sensing ray last hit, kept between frames by weak references so that a hit
// object destroyed later reads as empty instead of dangling.

#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace colony {

class GameObject;
class Collider;
class Transform;
struct RaycastHit;

struct RayHitRecord {
  Ref<GameObject> object;
  Ref<Collider> collider;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;

  static RayHitRecord from(const RaycastHit& hit);
  // The hit collider's transform; an empty record ends the call like a missing reference.
  Transform& transform() const;
};

}  // namespace colony
