#pragma once
// Small worlds for the locomotion body: static boxes (a floor, a wall, a block, a
// ceiling) and one body on them, stepped one physics step per frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/animation/animator.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/scene/component.h"
#include "platform/time/time.h"
#include "support/test_world.h"

namespace colony::test {

// Calls `each_step` in every physics step and `each_frame` in every per-frame step, as
// a controller would.
class StepDriver final : public Component {
 public:
  std::function<void()> each_step;
  std::function<void()> each_frame;
  void fixed_update() override {
    if (each_step) each_step();
  }
  void update() override {
    if (each_frame) each_frame();
  }
};

inline void expect_near(Vec3 actual, Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

class LocomotionTest : public ::testing::Test {
 protected:
  static constexpr float kStep = Time::kDefaultFixedStep;

  // A static box of full size `size` centred at `centre`.
  GameObject& box(const std::string& name, Vec3 centre, Vec3 size, bool trigger = false) {
    GameObject& object = world.object(name);
    object.transform().set_position(centre);
    auto& collider = world.add<BoxCollider>(object);
    collider.size = size;
    collider.is_trigger = trigger;
    collider.refresh();  // added with the default size; send the real one
    return object;
  }
  // 60 x 60 with its top at y = 0.
  GameObject& floor() { return box("Floor", Vec3(0.0f, -0.5f, 0.0f), Vec3(60.0f, 1.0f, 60.0f)); }

  // A body with an animator whose centre stands body_height over a floor at y = 0.
  LocomotionBody& spawn(Vec3 position = Vec3(0.0f, 0.25f, 0.0f), Quat rotation = kIdentityRotation) {
    body_object = &world.object("Body");
    body_object->transform().set_position(position);
    body_object->transform().set_rotation(rotation);
    animator = &world.add<Animator>(*body_object);
    body = &world.add<LocomotionBody>(*body_object);
    driver = &world.add<StepDriver>(*body_object);
    return *body;
  }

  // `n` frames of one physics step each.
  void steps(int n) { world.frames(n, kStep); }
  void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }
  // Steps until `done` holds, at most `limit` seconds; false if it never did.
  bool steps_until(float limit, const std::function<bool()>& done) {
    for (int i = 0; i * kStep < limit; ++i) {
      steps(1);
      if (done()) return true;
    }
    return false;
  }

  // Walks along the body's own forward axis every step (running with `run`).
  void walk_forward(bool run = false) {
    driver->each_step = [this, run] {
      const Vec3 forward = body->transform().forward();
      if (run)
        body->run(forward);
      else
        body->walk(forward);
    };
  }

  Vec3 position() const { return body->transform().position(); }
  Vec3 up() const { return body->transform().up(); }

  TestWorld world;
  GameObject* body_object = nullptr;
  Animator* animator = nullptr;
  LocomotionBody* body = nullptr;
  StepDriver* driver = nullptr;
};

}  // namespace colony::test
