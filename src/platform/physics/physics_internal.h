#pragma once
// The physics world's own state, shared by its .cpp files in this folder. It holds
// Bullet types, so nothing outside src/platform/physics includes it: the game sees
// physics_world.h only.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/memory/block_pool.h"
#include "platform/physics/physics_world.h"

namespace colony {
namespace physics_detail {

constexpr float kMaxRayDistance = 1.0e5f;
// Bullet keeps contact points a little before surfaces meet; closer than this counts as touching.
constexpr float kTouchDistance = 0.01f;
constexpr float kDefaultMargin = 0.04f;
constexpr float kRayLead = 0.05f;
constexpr float kMinExtent = 1.0e-4f;
// Moves smaller than this between read-back and write are rounding, not teleports.
constexpr float kPoseTolerance = 1.0e-5f;
inline const btVector3 kGravity(0.0f, -9.81f, 0.0f);

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(glm::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

[[noreturn]] void reject(PhysicsOwner owner, const std::string& what);

// Kinematic bodies take their pose from here at every step, and Bullet derives
// their velocity from the move, so they push what they sweep into.
class TargetMotionState final : public btMotionState {
 public:
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& transform) const override { transform = target; }
  void setWorldTransform(const btTransform& /*transform*/) override {}
};

struct OwnerState;

struct MeshStorage {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderState : PoolAllocated {
  ColliderId id = 0;
  OwnerState* owner = nullptr;
  ColliderDesc desc;
  bool enabled = true;
  btTransform local = btTransform::getIdentity();  // offset from the owner, scale applied
  // Declared in this order so the object goes before its shape and the shape before its triangles.
  std::unique_ptr<MeshStorage> mesh;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // when not a child of the owner's body

  bool in_body() const;
};

struct BodyState : PoolAllocated {
  BodySettings settings;
  TargetMotionState motion;
  btEmptyShape empty;  // stands in while the body has no solid collider
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  PooledVector<ColliderState*> children;  // by child index of the compound
  std::optional<glm::vec3> pending_move;
};

struct OwnerState : PoolAllocated {
  PhysicsOwner key = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool active = true;
  bool in_world = false;
  // The body's pose as last read back or teleported to.
  glm::vec3 read_position{0.0f};
  glm::quat read_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  PooledVector<ColliderState*> colliders;
  std::unique_ptr<BodyState> body;

  btTransform transform() const { return btTransform(to_bt(rotation), to_bt(position)); }
  // Where the colliders sit: the body's pose when there is one.
  btTransform frame() const { return body ? body->rigid->getWorldTransform() : transform(); }
};

inline bool ColliderState::in_body() const { return owner->body && desc.shape != ColliderShape::Mesh && !desc.trigger; }

// Bullet objects carry the layer in user index 2. A standalone collider object
// points at its ColliderState (user index = the collider id); a body points at
// its OwnerState (user index 0).
inline OwnerState* owner_of(const btCollisionObject* object) {
  if (object->getUserIndex() != 0) {
    return static_cast<ColliderState*>(object->getUserPointer())->owner;
  }
  return static_cast<OwnerState*>(object->getUserPointer());
}

inline bool is_trigger(const btCollisionObject* object) {
  return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Which pairs Bullet looks at closely (pair_filter.cpp).
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Shapes (physics_shapes.cpp).
void validate(PhysicsOwner owner, const ColliderDesc& desc);
void validate(PhysicsOwner owner, const BodySettings& settings);
// Builds the collider's Bullet shape for the owner's scale.
void build_shape(ColliderState& collider, glm::vec3 signed_scale);
// Whether a point in the collider's own frame lies inside it.
bool shape_contains(const ColliderState& collider, const btVector3& p);
// The exact normal at a point on the collider's surface, in its own frame.
btVector3 surface_normal(const ColliderState& collider, const btVector3& p, const btVector3& fallback);

using OwnerPair = std::pair<PhysicsOwner, PhysicsOwner>;

}  // namespace physics_detail

struct PhysicsWorld::Impl {
  using OwnerState = physics_detail::OwnerState;
  using ColliderState = physics_detail::ColliderState;
  using OwnerPair = physics_detail::OwnerPair;

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  physics_detail::PairFilter pair_filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  // Bodies come and go (shells, sparks): their records, and Bullet's own objects, live
  // in the block pool.
  PooledMap<PhysicsOwner, std::unique_ptr<OwnerState>> owners;
  PooledMap<ColliderId, std::unique_ptr<ColliderState>> colliders;
  ColliderId next_collider = 1;
  std::vector<ContactEvent> events;
  // Pairs of the last step, sorted. The lists of the step being collected are kept
  // too: every step reuses their storage, so a steady step allocates nothing.
  std::vector<OwnerPair> touching;         // solid pairs
  std::vector<OwnerPair> inside_triggers;  // trigger pairs
  std::vector<OwnerPair> now_touching;
  std::vector<OwnerPair> now_inside;

  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Owners and colliders (physics_owners.cpp).
  OwnerState& get_owner(PhysicsOwner key);
  OwnerState* find_owner(PhysicsOwner key) const;
  ColliderState* find_collider(ColliderId id) const;

  // World membership (physics_world.cpp): an active owner is attached, with its body
  // and its standalone collider objects; any change to them detaches and reattaches.
  void attach(OwnerState& owner);
  void detach(OwnerState& owner);
  void configure_body(OwnerState& owner);
  void refresh_bounds(btCollisionObject& object);
  // Standalone colliders follow the owner's frame.
  void place_colliders(OwnerState& owner);
  void teleport(OwnerState& owner, const btTransform& pose);

  // Contacts (physics_contacts.cpp).
  void collect_contacts();
  void forget_pairs(PhysicsOwner key);
};

}  // namespace colony
