// One fixed step: drag and pending moves, Bullet's step, poses read back, contacts.

#include <cmath>

#include "platform/physics/physics_internal.h"

namespace colony {

using namespace physics_detail;

namespace {

// Drag scales the velocity by 1 / (1 + drag * dt) at the start of each step.
// Bullet's own damping cannot: it works in (1 - damping)^dt, which in floats
// stops short of strong drag.
float drag_factor(float drag, float dt) { return 1.0f / (1.0f + drag * dt); }

}  // namespace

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

}  // namespace colony
