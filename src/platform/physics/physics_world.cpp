// The Bullet world and an owner's membership in it: its body and its standalone
// collider objects go in and come out together.

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/memory/block_pool.h"
#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

namespace {
// Bullet's allocations (bodies, shapes, broad-phase entries, contact caches) come from
// the block pool, so bodies made and removed every second reuse the same memory. Each
// block carries its size and offset in front of it: Bullet frees without a size.
struct BlockHeader {
  std::size_t total;
  std::size_t offset;
};
// Pool blocks start 16-aligned, so a header of at most 16 bytes leaves the aligned block
// within `align` of the start (8 bytes where size_t is 32 bits, as on the web).
static_assert(sizeof(BlockHeader) <= 16);

void* bullet_allocate(std::size_t size, int alignment) {
  const std::size_t align = std::max<std::size_t>(16, static_cast<std::size_t>(alignment));
  const std::size_t total = size + align;  // pool blocks start 16-aligned
  auto* base = static_cast<char*>(pool_allocate(total));
  const auto at = reinterpret_cast<std::uintptr_t>(base) + sizeof(BlockHeader);
  char* block = base + ((at + align - 1) & ~(align - 1)) - reinterpret_cast<std::uintptr_t>(base);
  auto* header = reinterpret_cast<BlockHeader*>(block) - 1;
  header->total = total;
  header->offset = static_cast<std::size_t>(block - base);
  return block;
}

void bullet_free(void* block) {
  if (!block) return;
  const BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  pool_free(static_cast<char*>(block) - header->offset, header->total);
}

// Set before any Bullet object exists (the physics library is linked whole).
[[maybe_unused]] const bool bullet_pooled = [] {
  btAlignedAllocSetCustomAligned(bullet_allocate, bullet_free);
  return true;
}();
}  // namespace

PhysicsWorld::Impl::Impl() {
  world.setGravity(kGravity);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
  // Resting static colliders keep their bounds; every move updates them on the spot.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& [key, owner] : owners) {
    detach(*owner);
  }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Impl::refresh_bounds(btCollisionObject& object) {
  if (object.getBroadphaseHandle() != nullptr) {
    world.updateSingleAabb(&object);
  }
}

void PhysicsWorld::Impl::detach(OwnerState& owner) {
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

void PhysicsWorld::Impl::configure_body(OwnerState& owner) {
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

  if (settings.kinematic) {
    rigid.setMassProps(0, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(1, 1, 1);
    if (body.compound) {
      body.compound->calculateLocalInertia(settings.mass, inertia);
    } else {
      inertia *= settings.mass / 6.0f;  // a unit cube's
    }
    rigid.setMassProps(settings.mass, inertia);
  }
  // The mass sets or clears the static flag; the kinematic flag is ours to set.
  const int flags = rigid.getCollisionFlags();
  rigid.setCollisionFlags(settings.kinematic ? flags | btCollisionObject::CF_KINEMATIC_OBJECT
                                             : flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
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

void PhysicsWorld::Impl::attach(OwnerState& owner) {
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

void PhysicsWorld::Impl::place_colliders(OwnerState& owner) {
  const btTransform frame = owner.frame();
  for (ColliderState* collider : owner.colliders) {
    if (collider->object) {
      collider->object->setWorldTransform(frame * collider->local);
      refresh_bounds(*collider->object);
    }
  }
}

void PhysicsWorld::Impl::teleport(OwnerState& owner, const btTransform& pose) {
  btRigidBody& rigid = *owner.body->rigid;
  rigid.setWorldTransform(pose);
  rigid.setInterpolationWorldTransform(pose);
  owner.body->motion.target = pose;
  owner.read_position = to_glm(pose.getOrigin());
  owner.read_rotation = to_glm(pose.getRotation());
  refresh_bounds(rigid);
}

}  // namespace colony
