// The engine's physics step of a steady scene allocates nothing: poses mirrored in,
// the world stepped, poses written back and contacts handed to both objects.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics/collider.h"
#include "platform/physics/physics_module.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "support/allocation_count.h"
#include "support/test_world.h"

#ifdef COLONY_COUNTS_ALLOCATIONS

namespace colony::test {
namespace {

class StayCounter : public Component {
 public:
  int stays = 0;
  void on_contact_stay(GameObject& /*other*/) override { ++stays; }
};

TEST(PhysicsSceneSteps, ASteadyPhysicsStepAllocatesNothing) {
  TestWorld world;
  GameObject& ground = world.object("Ground");
  ground.transform().set_position({0, -0.5f, 0});
  BoxCollider& floor = world.add<BoxCollider>(ground);
  floor.size = {20, 1, 20};
  floor.refresh();
  GameObject& ball = world.object("Ball");
  ball.transform().set_position({0, 0.6f, 0});
  SphereCollider& sphere = world.add<SphereCollider>(ball);
  sphere.radius = 0.5f;
  sphere.refresh();
  world.add<Rigidbody>(ball);
  auto& stays = world.add<StayCounter>(ball);
  GameObject& lift = world.object("Lift");
  lift.transform().set_position({0, 3, 5});
  BoxCollider& deck = world.add<BoxCollider>(lift);
  deck.size = {2, 0.2f, 2};
  deck.refresh();
  Rigidbody& lift_body = world.add<Rigidbody>(lift);
  lift_body.set_is_kinematic(true);
  world.seconds(1.0f);
  ASSERT_GT(stays.stays, 0) << "the ball rests on the ground";

  PhysicsModule& physics = PhysicsModule::instance();
  long worst = 0;
  // The lists of moved bodies grow once, the first time the lift moves; then they are reused.
  for (int i = 0; i < 210; ++i) {
    const float phase = static_cast<float>(i % 100) / 100.0f;
    const int before = stays.stays;
    allocations::start();
    lift_body.move_position(Vec3(0, 3 + 2 * (phase < 0.5f ? phase : 1 - phase), 5));
    physics.physics_step(0.02f);
    const long counted = allocations::stop();
    if (i >= 10) worst = std::max(worst, counted);
    ASSERT_EQ(stays.stays, before + 1) << "step " << i;
  }
  EXPECT_EQ(worst, 0);
  EXPECT_NEAR(lift.transform().position().y, 3.18f, 1e-3f) << "the lift's moves reach the scene";
}

}  // namespace
}  // namespace colony::test

#endif  // COLONY_COUNTS_ALLOCATIONS
