/*
 * Builds the collider and body descriptions the physics tests share and gives each test a
 * `PhysicsWorld` of its own. A test normally places an owner, gives it a body if it should move,
 * steps the world and then reads poses, velocities or contact events. An owner without a body acts
 * as static geometry.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/physics_world.h"

namespace colony::test {

// Fifty steps make one second, which is how the tests turn step counts into expected distances.
constexpr float kStep = 0.02f;
// The constructor takes w first, then x, y and z.
const glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

inline ColliderDesc box_desc(glm::vec3 size, bool trigger = false) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Box;
  desc.size = size;
  desc.trigger = trigger;
  return desc;
}

inline ColliderDesc sphere_desc(float radius, bool trigger = false) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Sphere;
  desc.radius = radius;
  desc.trigger = trigger;
  return desc;
}

// `height` is the full length, caps included: radius 0.5 and height 4 reach 2 from the centre.
// `direction` 0, 1 or 2 picks the x, y or z axis.
inline ColliderDesc capsule_desc(float radius, float height, int direction) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Capsule;
  desc.radius = radius;
  desc.height = height;
  desc.direction = direction;
  return desc;
}

// A flat square of two triangles at y = 0.
inline ColliderDesc quad_desc(float half) {
  ColliderDesc desc;
  desc.shape = ColliderShape::Mesh;
  desc.vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
  desc.indices = {0, 1, 2, 0, 2, 3};
  return desc;
}

// Without gravity or angular drag, a velocity seen in a test comes from what the test did to the
// body.
inline BodySettings floating_body(float mass = 1.0f) {
  BodySettings settings;
  settings.mass = mass;
  settings.use_gravity = false;
  settings.angular_drag = 0.0f;
  return settings;
}

class PhysicsTest : public ::testing::Test {
 protected:
  // Sets the pose before adding the collider. Calling it again for the same owner also resets that
  // owner's pose, so tests add further colliders through `world.add_collider`.
  ColliderId place(PhysicsOwner owner, glm::vec3 position, const ColliderDesc& desc, glm::quat rotation = kIdentity,
                   glm::vec3 scale = glm::vec3(1.0f)) {
    world.set_owner_pose(owner, position, rotation, scale);
    return world.add_collider(owner, desc);
  }

  // A static slab whose top is at y = 0.
  void ground(PhysicsOwner owner) { place(owner, {0, -0.5f, 0}, box_desc({100, 1, 100})); }

  // One engine step: poses written back as the engine would, then the world steps.
  void step(int count = 1) {
    for (int i = 0; i < count; ++i) {
      world.step(kStep);
    }
  }

  // Works for owners that have a body. Without one `owner_pose` returns false, which fails the
  // test here but lets it run on.
  glm::vec3 position_of(PhysicsOwner owner) {
    glm::vec3 position{0.0f};
    glm::quat rotation = kIdentity;
    EXPECT_TRUE(world.owner_pose(owner, position, rotation));
    return position;
  }

  glm::quat rotation_of(PhysicsOwner owner) {
    glm::vec3 position{0.0f};
    glm::quat rotation = kIdentity;
    EXPECT_TRUE(world.owner_pose(owner, position, rotation));
    return rotation;
  }

  // Accepts the two owners in either order, so callers need not know which one the world reports
  // as `a`.
  std::vector<ContactEvent> events_between(PhysicsOwner a, PhysicsOwner b) const {
    std::vector<ContactEvent> found;
    for (const ContactEvent& e : world.contact_events()) {
      if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
        found.push_back(e);
      }
    }
    return found;
  }

  PhysicsWorld world;
};

}  // namespace colony::test
