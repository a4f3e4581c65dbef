// The owner, collider and body calls of PhysicsWorld: each edits the owner's state
// and takes it out of the world and back in when its Bullet objects change.

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>
#include <glm/geometric.hpp>

#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

namespace {

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped:
// a dot of -1 still compares as equal.
bool same_pose(glm::vec3 p0, glm::quat r0, glm::vec3 p1, glm::quat r1) {
  return glm::length(p0 - p1) < kPoseTolerance && std::abs(glm::dot(r0, r1)) > 1.0f - kPoseTolerance;
}

}  // namespace

// Creates the owner on first use, so a pose, a layer or a collider may come first. The map holds
// pointers, so the owner's address stays put as the map grows, and the colliders' owner pointers
// rely on that.
PhysicsWorld::Impl::OwnerState& PhysicsWorld::Impl::get_owner(PhysicsOwner key) {
  auto& slot = owners[key];
  if (!slot) {
    slot = std::make_unique<OwnerState>();
    slot->key = key;
  }
  return *slot;
}

// Unlike get_owner this never creates one: queries and removals on an unknown key must leave no
// owner behind.
PhysicsWorld::Impl::OwnerState* PhysicsWorld::Impl::find_owner(PhysicsOwner key) const {
  const auto it = owners.find(key);
  return it == owners.end() ? nullptr : it->second.get();
}

PhysicsWorld::Impl::ColliderState* PhysicsWorld::Impl::find_collider(ColliderId id) const {
  const auto it = colliders.find(id);
  return it == colliders.end() ? nullptr : it->second.get();
}

void PhysicsWorld::set_owner_pose(PhysicsOwner key, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
  if (!finite(position) || !finite(rotation) || !finite(scale)) {
    reject(key, "pose must be finite");
  }
  const float length = glm::length(rotation);
  // A quaternion too short to normalize becomes the identity, which avoids dividing by almost
  // zero.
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
    // With a body, the pose is compared with the one last read back, not the one last sent. The
    // simulation moves the body in between, and the engine returning that same pose must not count
    // as a teleport.
    moved = !same_pose(position, rotation, owner.read_position, owner.read_rotation);
    if (moved) {
      impl_->teleport(owner, owner.transform());
    }
  }
  // Scale is part of the shapes, so a new scale rebuilds them all. The owner is out of the world
  // meanwhile, as Bullet's objects there would still point at the shapes being replaced.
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

// Gives the body's pose as last read back or teleported to. Without a body it returns false and
// leaves both outputs as they were.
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
    // Without this, an owner switched off and on again would report Stay for a contact that has
    // just begun.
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
  // Colliders that are part of the body have no object of their own; the body carries the layer
  // for them.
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
  // The order matters: Bullet lets go of the objects first, then the colliders are destroyed while
  // the owner's list still names them, then the owner and its body.
  impl_->detach(*owner);
  for (ColliderState* collider : owner->colliders) {
    impl_->colliders.erase(collider->id);
  }
  impl_->owners.erase(key);
  impl_->forget_pairs(key);
}

ColliderId PhysicsWorld::add_collider(PhysicsOwner key, const ColliderDesc& desc) {
  // Checked before get_owner, so a rejected description creates no owner.
  validate(key, desc);
  OwnerState& owner = impl_->get_owner(key);
  auto collider = std::make_unique<ColliderState>();
  // Ids start at 1 because user index 0 marks a body in owner_of.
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
  // The list holds plain pointers, so the entry goes before the map destroys the collider.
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

// Creates the body, or only replaces the settings of an existing one, which keeps its rigid body
// and velocity through this code. The owner is detached throughout, and attach brings it back with
// the new settings.
void PhysicsWorld::set_body(PhysicsOwner key, const BodySettings& settings) {
  validate(key, settings);
  OwnerState& owner = impl_->get_owner(key);
  impl_->detach(owner);
  if (!owner.body) {
    auto body = std::make_unique<BodyState>();
    // Bullet's constructor reads the starting pose from the motion state, so the target is set
    // first.
    body->motion.target = owner.transform();
    btRigidBody::btRigidBodyConstructionInfo info(settings.mass, &body->motion, &body->empty);
    body->rigid = std::make_unique<btRigidBody>(info);
    // No step has read the body back yet. Starting from the owner's pose lets owner_pose answer at
    // once and keeps the next unchanged pose from counting as a teleport.
    owner.read_position = owner.position;
    owner.read_rotation = owner.rotation;
    owner.body = std::move(body);
    // in_body looks at owner.body, so this runs after the body is stored. Solid colliders join the
    // body and give up their own object; meshes and triggers keep theirs.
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
  // Without a body, the colliders sit at the owner's own pose. Taking over the read-back pose
  // keeps them where the simulation left them, not where the engine last put them.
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
    // A kinematic body takes its pose from the target at every step. Setting it to where the body
    // is now keeps the switch from pulling it back to an old target.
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
  // A force builds up and acts over the step; an impulse changes the velocity at once, so 10 on a
  // mass of 2 adds 5.
  if (mode == ForceMode::Force) {
    owner->body->rigid->applyCentralForce(to_bt(force));
  } else {
    owner->body->rigid->applyCentralImpulse(to_bt(force));
  }
}

// Only records the wish. A second call before it is used replaces the first, and a position that
// is not finite is ignored.
void PhysicsWorld::move_position(PhysicsOwner key, glm::vec3 position) {
  OwnerState* owner = impl_->find_owner(key);
  if (owner != nullptr && owner->body && finite(position)) {
    owner->body->pending_move = position;
  }
}

}  // namespace colony
