#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace colony {
namespace {

constexpr float kMaxRayDistance = 1.0e5f;
// Bullet keeps contact points a little before surfaces meet; closer than this counts as touching.
constexpr float kTouchDistance = 0.01f;
constexpr float kDefaultMargin = 0.04f;
constexpr float kRayLead = 0.05f;
constexpr float kMinExtent = 1.0e-4f;
// Moves smaller than this between read-back and write are rounding, not teleports.
constexpr float kPoseTolerance = 1.0e-5f;
const btVector3 kGravity(0.0f, -9.81f, 0.0f);

btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

[[noreturn]] void reject(PhysicsOwner owner, const std::string& what) {
  throw std::invalid_argument("physics: owner " + std::to_string(owner) + ": " + what);
}

// Kinematic bodies take their pose from here at every step, and Bullet derives
// their velocity from the move, so they push what they sweep into.
class TargetMotionState final : public btMotionState {
 public:
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& transform) const override { transform = target; }
  void setWorldTransform(const btTransform&) override {}
};

struct OwnerState;

struct MeshStorage {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
};

struct ColliderState {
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

struct BodyState {
  BodySettings settings;
  TargetMotionState motion;
  btEmptyShape empty;  // stands in while the body has no solid collider
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ColliderState*> children;  // by child index of the compound
  std::optional<glm::vec3> pending_move;
};

struct OwnerState {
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
  std::vector<ColliderState*> colliders;
  std::unique_ptr<BodyState> body;

  btTransform transform() const { return btTransform(to_bt(rotation), to_bt(position)); }
  // Where the colliders sit: the body's pose when there is one.
  btTransform frame() const { return body ? body->rigid->getWorldTransform() : transform(); }
};

bool ColliderState::in_body() const { return owner->body && desc.shape != ColliderShape::Mesh && !desc.trigger; }

// Bullet objects carry the layer in user index 2. A standalone collider object
// points at its ColliderState (user index = the collider id); a body points at
// its OwnerState (user index 0).
OwnerState* owner_of(const btCollisionObject* object) {
  if (object->getUserIndex() != 0) {
    return static_cast<ColliderState*>(object->getUserPointer())->owner;
  }
  return static_cast<OwnerState*>(object->getUserPointer());
}

bool is_trigger(const btCollisionObject* object) {
  return (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Which pairs Bullet looks at closely: pairs that report contacts (a moving,
// non-kinematic body on one side) and pairs with a trigger on either side.
class PairFilter final : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (owner_of(a) == owner_of(b)) {
      return false;
    }
    if (a->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE ||
        b->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE) {
      return false;
    }
    if (is_trigger(a) || is_trigger(b)) {
      return true;
    }
    return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
  }
};

bool shape_contains(const ColliderState& collider, const btVector3& p) {
  switch (collider.desc.shape) {
    case ColliderShape::Box: {
      const btVector3 half = static_cast<const btBoxShape&>(*collider.shape).getHalfExtentsWithMargin();
      return std::abs(p.x()) < half.x() && std::abs(p.y()) < half.y() && std::abs(p.z()) < half.z();
    }
    case ColliderShape::Sphere: {
      const btScalar radius = static_cast<const btSphereShape&>(*collider.shape).getRadius();
      return p.length2() < radius * radius;
    }
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const btCapsuleShape&>(*collider.shape);
      btVector3 on_axis(0, 0, 0);
      const int axis = capsule.getUpAxis();
      on_axis[axis] = std::clamp(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
      return (p - on_axis).length2() < capsule.getRadius() * capsule.getRadius();
    }
    case ColliderShape::Mesh:
      return false;  // open surfaces have no inside
  }
  return false;
}

// Bullet's ray against a convex shape gives a close point but a rough normal;
// the shape's own surface gives the exact one.
btVector3 surface_normal(const ColliderState& collider, const btVector3& p, const btVector3& fallback) {
  btVector3 normal = fallback;
  switch (collider.desc.shape) {
    case ColliderShape::Box: {
      const btVector3 half = static_cast<const btBoxShape&>(*collider.shape).getHalfExtentsWithMargin();
      int axis = 0;
      for (int i = 1; i < 3; ++i) {
        if (std::abs(p[i]) * half[axis] > std::abs(p[axis]) * half[i]) {
          axis = i;
        }
      }
      normal.setZero();
      normal[axis] = p[axis] < 0 ? -1.0f : 1.0f;
      break;
    }
    case ColliderShape::Sphere:
      normal = p;
      break;
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const btCapsuleShape&>(*collider.shape);
      btVector3 on_axis(0, 0, 0);
      const int axis = capsule.getUpAxis();
      on_axis[axis] = std::clamp(p[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
      normal = p - on_axis;
      break;
    }
    case ColliderShape::Mesh:
      break;
  }
  return normal.length2() > 1.0e-12f ? normal.normalized() : fallback;
}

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

void validate(PhysicsOwner owner, const ColliderDesc& desc) {
  if (!finite(desc.center)) {
    reject(owner, "collider center must be finite");
  }
  switch (desc.shape) {
    case ColliderShape::Box:
      if (!finite(desc.size) || desc.size.x < 0 || desc.size.y < 0 || desc.size.z < 0) {
        reject(owner, "box collider size must be finite and not negative");
      }
      break;
    case ColliderShape::Capsule:
      if (desc.direction < 0 || desc.direction > 2) {
        reject(owner,
               "capsule collider direction " + std::to_string(desc.direction) + " must be 0 (x), 1 (y) or 2 (z)");
      }
      if (!std::isfinite(desc.height) || desc.height < 0) {
        reject(owner, "capsule collider height must be finite and not negative");
      }
      [[fallthrough]];
    case ColliderShape::Sphere:
      if (!std::isfinite(desc.radius) || desc.radius <= 0) {
        reject(owner, "collider radius must be finite and positive");
      }
      break;
    case ColliderShape::Mesh: {
      if (desc.indices.empty() || desc.indices.size() % 3 != 0) {
        reject(owner, "mesh collider needs a non-empty index list of whole triangles, got " +
                          std::to_string(desc.indices.size()) + " indices");
      }
      for (size_t i = 0; i < desc.vertices.size(); ++i) {
        if (!finite(desc.vertices[i])) {
          reject(owner, "mesh collider vertex " + std::to_string(i) + " is not finite");
        }
      }
      for (size_t i = 0; i < desc.indices.size(); ++i) {
        if (desc.indices[i] >= desc.vertices.size()) {
          reject(owner, "mesh collider index " + std::to_string(i) + " is " + std::to_string(desc.indices[i]) +
                            ", past the " + std::to_string(desc.vertices.size()) + " vertices");
        }
      }
      break;
    }
    default:
      reject(owner, "unknown collider shape " + std::to_string(static_cast<int>(desc.shape)));
  }
}

void validate(PhysicsOwner owner, const BodySettings& settings) {
  if (!std::isfinite(settings.mass) || settings.mass <= 0) {
    reject(owner, "body mass must be finite and positive");
  }
  if (!std::isfinite(settings.drag) || settings.drag < 0 || !std::isfinite(settings.angular_drag) ||
      settings.angular_drag < 0) {
    reject(owner, "body drag and angular drag must be finite and not negative");
  }
}

// Scale is baked into the shape: box extents per axis, sphere radius by the
// largest axis, capsule radius by the largest cross axis and height by its own.
void build_shape(ColliderState& collider, glm::vec3 signed_scale) {
  const ColliderDesc& desc = collider.desc;
  const glm::vec3 scale = glm::abs(signed_scale);
  collider.local = btTransform(btQuaternion::getIdentity(), to_bt(desc.center * signed_scale));
  collider.mesh.reset();
  switch (desc.shape) {
    case ColliderShape::Box: {
      const glm::vec3 half = glm::max(desc.size * scale * 0.5f, glm::vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(to_bt(half));
      box->setMargin(std::min(kDefaultMargin, 0.5f * std::min({half.x, half.y, half.z})));
      collider.shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere:
      collider.shape =
          std::make_unique<btSphereShape>(std::max(desc.radius * std::max({scale.x, scale.y, scale.z}), kMinExtent));
      break;
    case ColliderShape::Capsule: {
      const int axis = desc.direction;
      const float cross = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float radius = std::max(desc.radius * cross, kMinExtent);
      const float straight = std::max(desc.height * scale[axis] - 2.0f * radius, 0.0f);
      if (axis == 0) {
        collider.shape = std::make_unique<btCapsuleShapeX>(radius, straight);
      } else if (axis == 1) {
        collider.shape = std::make_unique<btCapsuleShape>(radius, straight);
      } else {
        collider.shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
      }
      break;
    }
    case ColliderShape::Mesh: {
      auto mesh = std::make_unique<MeshStorage>();
      mesh->vertices.reserve(desc.vertices.size() * 3);
      for (const glm::vec3& v : desc.vertices) {
        const glm::vec3 scaled = v * signed_scale;
        mesh->vertices.insert(mesh->vertices.end(), {scaled.x, scaled.y, scaled.z});
      }
      mesh->indices.assign(desc.indices.begin(), desc.indices.end());
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(mesh->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = static_cast<int>(desc.vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
      part.m_vertexStride = 3 * sizeof(btScalar);
      mesh->array = std::make_unique<btTriangleIndexVertexArray>();
      mesh->array->addIndexedMesh(part, PHY_INTEGER);
      collider.shape = std::make_unique<btBvhTriangleMeshShape>(mesh->array.get(), true);
      collider.mesh = std::move(mesh);
      break;
    }
  }
}

bool same_pose(glm::vec3 p0, glm::quat r0, glm::vec3 p1, glm::quat r1) {
  return glm::length(p0 - p1) < kPoseTolerance && std::abs(glm::dot(r0, r1)) > 1.0f - kPoseTolerance;
}

// Drag scales the velocity by 1 / (1 + drag * dt) at the start of each step.
// Bullet's own damping cannot: it works in (1 - damping)^dt, which in floats
// stops short of strong drag.
float drag_factor(float drag, float dt) { return 1.0f / (1.0f + drag * dt); }

using OwnerPair = std::pair<PhysicsOwner, PhysicsOwner>;

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter pair_filter;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

  std::unordered_map<PhysicsOwner, std::unique_ptr<OwnerState>> owners;
  std::unordered_map<ColliderId, std::unique_ptr<ColliderState>> colliders;
  ColliderId next_collider = 1;
  std::vector<ContactEvent> events;
  std::set<OwnerPair> touching;         // solid pairs of the last step
  std::set<OwnerPair> inside_triggers;  // trigger pairs of the last step

  Impl() {
    world.setGravity(kGravity);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
    // Resting static colliders keep their bounds; every move updates them on the spot.
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (auto& [key, owner] : owners) {
      detach(*owner);
    }
  }

  OwnerState& get_owner(PhysicsOwner key) {
    auto& slot = owners[key];
    if (!slot) {
      slot = std::make_unique<OwnerState>();
      slot->key = key;
    }
    return *slot;
  }

  OwnerState* find_owner(PhysicsOwner key) const {
    const auto it = owners.find(key);
    return it == owners.end() ? nullptr : it->second.get();
  }

  ColliderState* find_collider(ColliderId id) const {
    const auto it = colliders.find(id);
    return it == colliders.end() ? nullptr : it->second.get();
  }

  void refresh_bounds(btCollisionObject& object) {
    if (object.getBroadphaseHandle() != nullptr) {
      world.updateSingleAabb(&object);
    }
  }

  void detach(OwnerState& owner) {
    if (!owner.in_world) {
      return;
    }
    if (owner.body) {
      world.removeRigidBody(owner.body->rigid.get());
    }
    for (ColliderState* collider : owner.colliders) {
      if (collider->object && collider->object->getBroadphaseHandle() != nullptr) {
        world.removeCollisionObject(collider->object.get());
      }
    }
    owner.in_world = false;
  }

  void configure_body(OwnerState& owner) {
    BodyState& body = *owner.body;
    btRigidBody& rigid = *body.rigid;
    const BodySettings& settings = body.settings;

    auto compound = std::make_unique<btCompoundShape>();
    body.children.clear();
    for (ColliderState* collider : owner.colliders) {
      if (collider->enabled && collider->in_body()) {
        compound->addChildShape(collider->local, collider->shape.get());
        body.children.push_back(collider);
      }
    }
    if (body.children.empty()) {
      rigid.setCollisionShape(&body.empty);
      body.compound.reset();
    } else {
      rigid.setCollisionShape(compound.get());
      body.compound = std::move(compound);
    }

    int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (settings.kinematic) {
      rigid.setMassProps(0, btVector3(0, 0, 0));
      flags = rigid.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
      btVector3 inertia(1, 1, 1);
      if (body.compound) {
        body.compound->calculateLocalInertia(settings.mass, inertia);
      } else {
        inertia *= settings.mass / 6.0f;  // a unit cube's
      }
      rigid.setMassProps(settings.mass, inertia);
      flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    rigid.setCollisionFlags(flags);
    rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rigid.setGravity(settings.use_gravity && !settings.kinematic ? kGravity : btVector3(0, 0, 0));
    btVector3 linear(1, 1, 1);
    btVector3 angular(1, 1, 1);
    for (int axis = 0; axis < 3; ++axis) {
      linear[axis] = settings.freeze_position[axis] ? 0.0f : 1.0f;
      angular[axis] = settings.freeze_rotation[axis] ? 0.0f : 1.0f;
    }
    rigid.setLinearFactor(linear);
    rigid.setAngularFactor(angular);
    rigid.updateInertiaTensor();
    rigid.forceActivationState(DISABLE_DEACTIVATION);
    rigid.setUserPointer(&owner);
    rigid.setUserIndex(0);
    rigid.setUserIndex2(owner.layer);
  }

  void attach(OwnerState& owner) {
    if (!owner.active || owner.in_world) {
      return;
    }
    if (owner.body) {
      configure_body(owner);
      world.addRigidBody(owner.body->rigid.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    const btTransform frame = owner.frame();
    for (ColliderState* collider : owner.colliders) {
      if (!collider->enabled || collider->in_body()) {
        continue;
      }
      if (!collider->object) {
        collider->object = std::make_unique<btCollisionObject>();
      }
      btCollisionObject& object = *collider->object;
      object.setCollisionShape(collider->shape.get());
      object.setWorldTransform(frame * collider->local);
      object.setUserPointer(collider);
      object.setUserIndex(static_cast<int>(collider->id));
      object.setUserIndex2(owner.layer);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (collider->desc.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      }
      object.setCollisionFlags(flags);
      // Triggers stay awake so they meet static colliders too.
      object.forceActivationState(collider->desc.trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      world.addCollisionObject(&object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    owner.in_world = true;
  }

  void rebuild(OwnerState& owner) {
    detach(owner);
    attach(owner);
  }

  // Standalone colliders follow the owner's frame.
  void place_colliders(OwnerState& owner) {
    const btTransform frame = owner.frame();
    for (ColliderState* collider : owner.colliders) {
      if (collider->object) {
        collider->object->setWorldTransform(frame * collider->local);
        refresh_bounds(*collider->object);
      }
    }
  }

  void teleport(OwnerState& owner, const btTransform& pose) {
    btRigidBody& rigid = *owner.body->rigid;
    rigid.setWorldTransform(pose);
    rigid.setInterpolationWorldTransform(pose);
    owner.body->motion.target = pose;
    owner.read_position = to_glm(pose.getOrigin());
    owner.read_rotation = to_glm(pose.getRotation());
    refresh_bounds(rigid);
  }

  void forget_pairs(PhysicsOwner key) {
    std::erase_if(events, [key](const ContactEvent& e) { return e.a == key || e.b == key; });
    const auto involves = [key](const OwnerPair& pair) { return pair.first == key || pair.second == key; };
    std::erase_if(touching, involves);
    std::erase_if(inside_triggers, involves);
  }

  void collect_contacts() {
    std::set<OwnerPair> now_touching;
    std::set<OwnerPair> now_inside;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
      bool touches = false;
      for (int p = 0; p < manifold->getNumContacts() && !touches; ++p) {
        touches = manifold->getContactPoint(p).getDistance() < kTouchDistance;
      }
      if (!touches) {
        continue;
      }
      const OwnerState* a = owner_of(manifold->getBody0());
      const OwnerState* b = owner_of(manifold->getBody1());
      if (a == b) {
        continue;
      }
      const OwnerPair pair = std::minmax(a->key, b->key);
      if (is_trigger(manifold->getBody0()) || is_trigger(manifold->getBody1())) {
        now_inside.insert(pair);
      } else {
        now_touching.insert(pair);
      }
    }
    for (const OwnerPair& pair : now_touching) {
      const ContactKind kind = touching.contains(pair) ? ContactKind::Stay : ContactKind::Begin;
      events.push_back({kind, pair.first, pair.second});
    }
    for (const OwnerPair& pair : now_inside) {
      if (!inside_triggers.contains(pair)) {
        events.push_back({ContactKind::TriggerBegin, pair.first, pair.second});
      }
    }
    touching = std::move(now_touching);
    inside_triggers = std::move(now_inside);
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::set_owner_pose(PhysicsOwner key, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
  if (!finite(position) || !finite(rotation) || !finite(scale)) {
    reject(key, "pose must be finite");
  }
  const float length = glm::length(rotation);
  rotation = length > 1.0e-6f ? rotation / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);

  OwnerState& owner = impl_->get_owner(key);
  const bool rescaled = scale != owner.scale;
  // The engine writes every pose before every step; only real moves touch the
  // broadphase, so resting static colliders stay settled there.
  bool moved = position != owner.position || rotation != owner.rotation;
  owner.position = position;
  owner.rotation = rotation;
  owner.scale = scale;
  if (owner.body) {
    moved = !same_pose(position, rotation, owner.read_position, owner.read_rotation);
    if (moved) {
      impl_->teleport(owner, owner.transform());
    }
  }
  if (rescaled) {
    impl_->detach(owner);
    for (ColliderState* collider : owner.colliders) {
      build_shape(*collider, scale);
    }
    impl_->attach(owner);
  } else if (moved) {
    impl_->place_colliders(owner);
  }
}

bool PhysicsWorld::owner_pose(PhysicsOwner key, glm::vec3& position, glm::quat& rotation) const {
  const OwnerState* owner = impl_->find_owner(key);
  if (owner == nullptr || !owner->body) {
    return false;
  }
  position = owner->read_position;
  rotation = owner->read_rotation;
  return true;
}

void PhysicsWorld::set_owner_active(PhysicsOwner key, bool active) {
  OwnerState& owner = impl_->get_owner(key);
  if (owner.active == active) {
    return;
  }
  owner.active = active;
  if (active) {
    impl_->attach(owner);
  } else {
    impl_->detach(owner);
    impl_->forget_pairs(key);
  }
}

void PhysicsWorld::set_owner_layer(PhysicsOwner key, int layer) {
  if (layer < 0 || layer > 31) {
    reject(key, "layer " + std::to_string(layer) + " is outside 0..31");
  }
  OwnerState& owner = impl_->get_owner(key);
  owner.layer = layer;
  if (owner.body) {
    owner.body->rigid->setUserIndex2(layer);
  }
  for (ColliderState* collider : owner.colliders) {
    if (collider->object) {
      collider->object->setUserIndex2(layer);
    }
  }
}

void PhysicsWorld::remove_owner(PhysicsOwner key) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner == nullptr) {
    return;
  }
  impl_->detach(*owner);
  for (ColliderState* collider : owner->colliders) {
    impl_->colliders.erase(collider->id);
  }
  impl_->owners.erase(key);
  impl_->forget_pairs(key);
}

ColliderId PhysicsWorld::add_collider(PhysicsOwner key, const ColliderDesc& desc) {
  validate(key, desc);
  OwnerState& owner = impl_->get_owner(key);
  auto collider = std::make_unique<ColliderState>();
  collider->id = impl_->next_collider++;
  collider->owner = &owner;
  collider->desc = desc;
  build_shape(*collider, owner.scale);
  if (desc.shape == ColliderShape::Mesh && owner.body) {
    spdlog::warn("physics: owner {}: a mesh collider on a body stays static geometry", key);
  }
  const ColliderId id = collider->id;
  impl_->detach(owner);
  owner.colliders.push_back(collider.get());
  impl_->colliders.emplace(id, std::move(collider));
  impl_->attach(owner);
  return id;
}

void PhysicsWorld::remove_collider(ColliderId id) {
  ColliderState* collider = impl_->find_collider(id);
  if (collider == nullptr) {
    return;
  }
  OwnerState& owner = *collider->owner;
  impl_->detach(owner);
  std::erase(owner.colliders, collider);
  impl_->colliders.erase(id);
  impl_->attach(owner);
}

void PhysicsWorld::set_collider_enabled(ColliderId id, bool enabled) {
  ColliderState* collider = impl_->find_collider(id);
  if (collider == nullptr || collider->enabled == enabled) {
    return;
  }
  impl_->detach(*collider->owner);
  collider->enabled = enabled;
  impl_->attach(*collider->owner);
}

void PhysicsWorld::set_body(PhysicsOwner key, const BodySettings& settings) {
  validate(key, settings);
  OwnerState& owner = impl_->get_owner(key);
  impl_->detach(owner);
  if (!owner.body) {
    auto body = std::make_unique<BodyState>();
    body->motion.target = owner.transform();
    btRigidBody::btRigidBodyConstructionInfo info(settings.mass, &body->motion, &body->empty);
    body->rigid = std::make_unique<btRigidBody>(info);
    owner.read_position = owner.position;
    owner.read_rotation = owner.rotation;
    owner.body = std::move(body);
    for (ColliderState* collider : owner.colliders) {
      if (collider->in_body()) {
        collider->object.reset();
      }
    }
  }
  owner.body->settings = settings;
  impl_->attach(owner);
}

void PhysicsWorld::remove_body(PhysicsOwner key) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner == nullptr || !owner->body) {
    return;
  }
  impl_->detach(*owner);
  owner->position = owner->read_position;
  owner->rotation = owner->read_rotation;
  owner->body.reset();
  impl_->attach(*owner);
}

bool PhysicsWorld::has_body(PhysicsOwner key) const {
  const OwnerState* owner = impl_->find_owner(key);
  return owner != nullptr && owner->body != nullptr;
}

void PhysicsWorld::set_velocity(PhysicsOwner key, glm::vec3 velocity) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner != nullptr && owner->body && finite(velocity)) {
    owner->body->rigid->setLinearVelocity(to_bt(velocity));
  }
}

glm::vec3 PhysicsWorld::velocity(PhysicsOwner key) const {
  const OwnerState* owner = impl_->find_owner(key);
  if (owner == nullptr || !owner->body) {
    return glm::vec3(0.0f);
  }
  return to_glm(owner->body->rigid->getLinearVelocity());
}

void PhysicsWorld::set_use_gravity(PhysicsOwner key, bool use_gravity) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner != nullptr && owner->body && owner->body->settings.use_gravity != use_gravity) {
    BodySettings settings = owner->body->settings;
    settings.use_gravity = use_gravity;
    set_body(key, settings);
  }
}

void PhysicsWorld::set_kinematic(PhysicsOwner key, bool kinematic) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner != nullptr && owner->body && owner->body->settings.kinematic != kinematic) {
    BodySettings settings = owner->body->settings;
    settings.kinematic = kinematic;
    owner->body->motion.target = owner->body->rigid->getWorldTransform();
    set_body(key, settings);
  }
}

void PhysicsWorld::add_force(PhysicsOwner key, glm::vec3 force, ForceMode mode) {
  OwnerState* owner = impl_->find_owner(key);
  // Outside the world nothing would clear an accumulated force.
  if (owner == nullptr || !owner->body || !owner->in_world || owner->body->settings.kinematic || !finite(force)) {
    return;
  }
  if (mode == ForceMode::Force) {
    owner->body->rigid->applyCentralForce(to_bt(force));
  } else {
    owner->body->rigid->applyCentralImpulse(to_bt(force));
  }
}

void PhysicsWorld::move_position(PhysicsOwner key, glm::vec3 position) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner != nullptr && owner->body && finite(position)) {
    owner->body->pending_move = position;
  }
}

void PhysicsWorld::step(float dt) {
  impl_->events.clear();
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    return;
  }
  for (auto& [key, owner] : impl_->owners) {
    if (!owner->body || !owner->in_world) {
      continue;
    }
    BodyState& body = *owner->body;
    if (!body.settings.kinematic) {
      btRigidBody& rigid = *body.rigid;
      rigid.setLinearVelocity(rigid.getLinearVelocity() * drag_factor(body.settings.drag, dt));
      rigid.setAngularVelocity(rigid.getAngularVelocity() * drag_factor(body.settings.angular_drag, dt));
    }
    if (body.pending_move) {
      btTransform target = body.rigid->getWorldTransform();
      target.setOrigin(to_bt(*body.pending_move));
      if (body.settings.kinematic) {
        body.motion.target = target;
      } else {
        body.rigid->setWorldTransform(target);
        body.rigid->setInterpolationWorldTransform(target);
      }
      body.pending_move.reset();
    }
  }
  // One step of exactly dt; the engine keeps its own fixed-step clock.
  impl_->world.stepSimulation(dt, 0, dt);
  for (auto& [key, owner] : impl_->owners) {
    if (!owner->body || !owner->in_world) {
      continue;
    }
    const btTransform& pose = owner->body->rigid->getWorldTransform();
    owner->read_position = to_glm(pose.getOrigin());
    owner->read_rotation = to_glm(pose.getRotation());
    owner->position = owner->read_position;
    owner->rotation = owner->read_rotation;
    impl_->place_colliders(*owner);
  }
  impl_->collect_contacts();
}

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

const std::vector<ContactEvent>& PhysicsWorld::contact_events() const { return impl_->events; }

}  // namespace colony
