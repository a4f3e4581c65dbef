// A steady physics step allocates nothing: bodies resting on the ground, a body of
// several colliders, a body inside a trigger, a kinematic body on its way and a
// static collider being moved step after step.

#include <vector>

#include "physics_fixture.h"
#include "support/allocation_count.h"

#ifdef COLONY_COUNTS_ALLOCATIONS

namespace colony::test {
namespace {

constexpr PhysicsOwner kGround = 1;
constexpr PhysicsOwner kBall = 2;
constexpr PhysicsOwner kCrate = 3;  // two boxes side by side
constexpr PhysicsOwner kZone = 4;
constexpr PhysicsOwner kPebble = 5;  // rests inside the zone
constexpr PhysicsOwner kLift = 6;    // kinematic, on its way up and down
constexpr PhysicsOwner kDoor = 7;    // static, its pose written anew every step

class StepAllocationTest : public PhysicsTest {
 protected:
  void build() {
    ground(kGround);
    place(kBall, {0, 0.6f, 0}, sphere_desc(0.5f));
    world.set_body(kBall, BodySettings{});
    ColliderDesc left = box_desc({1, 1, 1});
    left.center = {-0.6f, 0, 0};
    ColliderDesc right = box_desc({1, 1, 1});
    right.center = {0.6f, 0, 0};
    place(kCrate, {4, 0.55f, 0}, left);
    world.add_collider(kCrate, right);
    world.set_body(kCrate, BodySettings{});
    place(kZone, {-4, 1, 0}, box_desc({3, 2, 3}, true));
    place(kPebble, {-4, 0.3f, 0}, sphere_desc(0.25f));
    world.set_body(kPebble, BodySettings{});
    place(kLift, {0, 3, 5}, box_desc({2, 0.2f, 2}));
    BodySettings lift;
    lift.kinematic = true;
    world.set_body(kLift, lift);
    place(kDoor, {0, 1, -5}, box_desc({2, 2, 0.2f}));
  }

  // One step as the engine makes it: poses written first, then the step itself.
  void engine_step(int i) {
    const float phase = static_cast<float>(i % 100) / 100.0f;
    world.move_position(kLift, {0, 3 + 2 * (phase < 0.5f ? phase : 1 - phase), 5});
    world.set_owner_pose(kDoor, {phase, 1, -5}, kIdentity, glm::vec3(1.0f));
    world.step(kStep);
  }
};

TEST_F(StepAllocationTest, ASteadyStepAllocatesNothing) {
  build();
  for (int i = 0; i < 100; ++i) {
    engine_step(i);
  }
  long worst = 0;
  for (int i = 100; i < 400; ++i) {
    allocations::start();
    engine_step(i);
    worst = std::max(worst, allocations::stop());
    // What is being measured: the resting pairs report Stay on every step.
    const std::vector<ContactEvent> stays = events_between(kGround, kCrate);
    ASSERT_EQ(stays.size(), 1u) << "step " << i;
    EXPECT_EQ(stays[0].kind, ContactKind::Stay);
    ASSERT_EQ(events_between(kGround, kBall).size(), 1u) << "step " << i;
    ASSERT_EQ(events_between(kGround, kPebble).size(), 1u) << "step " << i;
    EXPECT_TRUE(events_between(kZone, kPebble).empty());  // its trigger began long ago
  }
  EXPECT_EQ(worst, 0);

  // The count sees Bullet's own allocations too (they come from the block pool, which
  // grows through operator new): a new body makes some.
  allocations::start();
  place(8, {8, 0.5f, 0}, sphere_desc(0.5f));
  world.set_body(8, BodySettings{});
  EXPECT_GT(allocations::stop(), 0);
}

}  // namespace
}  // namespace colony::test

#endif  // COLONY_COUNTS_ALLOCATIONS
