// A body's physics step casts at most a handful of rays and allocates nothing, in
// every situation it meets: standing, walking, climbing, hanging and falling.

#include <algorithm>

#include "locomotion_fixture.h"
#include "platform/physics/collider.h"
#include "support/allocation_count.h"

namespace colony::test {
namespace {

class StepBudgetTest : public LocomotionTest {
 protected:
  // Runs `n` steps; the body's own surface steps are measured.
  void measure(int n) {
    for (int i = 0; i < n; ++i) {
      // The engine's own frame around it may allocate; only the body's part is counted.
      world.frames(1, kStep);
      allocations::start();
      if (walking) body->walk(body->transform().forward());
      body->settle(kStep);
      worst_allocations = std::max(worst_allocations, allocations::stop());
      worst_rays = std::max(worst_rays, body->rays_last_step());
    }
  }

  bool walking = true;
  long worst_allocations = 0;
  int worst_rays = 0;
};

TEST_F(StepBudgetTest, ClimbingAWallOntoACeilingAndFallingStaysWithinTheBudget) {
  floor();
  box("Wall", Vec3(0.0f, 1.0f, 3.5f), Vec3(6.0f, 2.0f, 1.0f));
  box("Ceiling", Vec3(0.0f, 1.75f, 0.5f), Vec3(6.0f, 0.5f, 5.0f));
  spawn();
  // Like the player: a collider of its own that the rays must look past, and a
  // child sensor in the way of the rays ahead.
  auto& own = world.add<CapsuleCollider>(*body_object);
  own.radius = 0.2f;
  own.height = 0.8f;
  own.direction = 2;
  own.refresh();
  GameObject& sensor = world.object("Sensor", body_object);
  sensor.transform().set_local_position(Vec3(0.0f, 0.0f, 0.3f));
  auto& tip = world.add<SphereCollider>(sensor);
  tip.radius = 0.05f;
  tip.refresh();

  // The engine's list of moved objects grows once, the first time they move.
  measure(1);
  worst_allocations = 0;
  measure(110);  // floor, wall, ceiling
  EXPECT_LT(angle_between(up(), -kWorldUp), 10.0f);
  body->set_ground_check(false);
  walking = false;
  measure(100);  // falling, then lying on the floor
  body->set_ground_check(true);
  measure(20);
  EXPECT_TRUE(body->grounded());

  EXPECT_EQ(worst_allocations, 0);
  EXPECT_LE(worst_rays, LocomotionBody::kMaxRaysPerStep);
  EXPECT_GT(worst_rays, 0);
}

}  // namespace
}  // namespace colony::test
