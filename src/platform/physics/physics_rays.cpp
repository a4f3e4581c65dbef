// Rays: the nearest enabled collider on the mask's layers, looking past any
// collider the ray starts inside.

#include <algorithm>
#include <optional>

#include <glm/geometric.hpp>

#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

namespace {

// Closest hit, filtered by layer in the broadphase; a hit on a collider that
// contains the origin is skipped so the ray goes on to what lies beyond.
class ClosestLayerRay final : public btCollisionWorld::ClosestRayResultCallback {
 public:
  // The cast starts `lead` before `origin` (see PhysicsWorld::raycast); what lies
  // behind the origin is not hit.
  ClosestLayerRay(const btVector3& origin, const btVector3& from, const btVector3& to, uint32_t mask, btScalar lead)
      : ClosestRayResultCallback(from, to), origin_(origin), mask_(mask), lead_fraction_(lead / (to - from).length()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return ((mask_ >> object->getUserIndex2()) & 1u) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world) override {
    const ColliderState* collider = collider_of(result);
    if (collider == nullptr) {
      return m_closestHitFraction;
    }
    btTransform frame = result.m_collisionObject->getWorldTransform();
    if (result.m_collisionObject->getUserIndex() == 0) {
      frame = frame * collider->local;  // a child of a body's compound
    }
    if (result.m_hitFraction < lead_fraction_ || shape_contains(*collider, frame.invXform(origin_))) {
      return m_closestHitFraction;
    }
    hit = collider;
    hit_frame = frame;
    return ClosestRayResultCallback::addSingleResult(result, normal_in_world);
  }

  const ColliderState* hit = nullptr;
  btTransform hit_frame = btTransform::getIdentity();

 private:
  btVector3 origin_;
  uint32_t mask_;
  btScalar lead_fraction_;

  static const ColliderState* collider_of(const btCollisionWorld::LocalRayResult& result) {
    const btCollisionObject* object = result.m_collisionObject;
    if (object->getUserIndex() != 0) {
      return static_cast<const ColliderState*>(object->getUserPointer());
    }
    const BodyState* body = static_cast<const OwnerState*>(object->getUserPointer())->body.get();
    // A compound reports the child it hit as the triangle index.
    if (body == nullptr || result.m_localShapeInfo == nullptr) {
      return nullptr;
    }
    const int child = result.m_localShapeInfo->m_triangleIndex;
    if (child < 0 || child >= static_cast<int>(body->children.size())) {
      return nullptr;
    }
    return body->children[static_cast<size_t>(child)];
  }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                            uint32_t layer_mask) const {
  const float length = glm::length(direction);
  if (!finite(origin) || !std::isfinite(length) || length < 1.0e-5f || !(max_distance > 0.0f)) {
    return std::nullopt;
  }
  const float reach = std::min(max_distance, kMaxRayDistance);
  // Bullet's convex ray test misses a face it starts within about 0.01 of, so the
  // cast starts a little before the origin.
  const glm::vec3 unit = direction / length;
  const btVector3 start = to_bt(origin);
  const btVector3 from = to_bt(origin - unit * kRayLead);
  const btVector3 to = to_bt(origin + unit * reach);
  ClosestLayerRay ray(start, from, to, layer_mask, kRayLead);
  impl_->world.rayTest(from, to, ray);
  if (!ray.hasHit()) {
    return std::nullopt;
  }
  btVector3 normal = ray.m_hitNormalWorld;
  if (normal.length2() > 0) {
    normal.normalize();
  }
  const btVector3 local = ray.hit_frame.invXform(ray.m_hitPointWorld);
  normal = ray.hit_frame.getBasis() * surface_normal(*ray.hit, local, ray.hit_frame.getBasis().transpose() * normal);
  return RayHit{ray.hit->owner->key, ray.hit->id, to_glm(ray.m_hitPointWorld), to_glm(normal),
                std::max(0.0f, ray.m_closestHitFraction * (reach + kRayLead) - kRayLead)};
}

}  // namespace colony
