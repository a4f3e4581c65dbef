/*
 * Checks how bodies move: gravity, pushes, drag, frozen axes, kinematic motion, teleports and
 * coming to rest. Each test places an owner, turns it into a body with `set_body`, steps the world
 * and compares the pose or velocity with a value worked out by hand from `kStep`. Where several
 * bodies share a world they are set apart, so that they do not touch unless the test is about
 * contact.
 */
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "physics_fixture.h"

namespace colony::test {
namespace {

// For results that follow directly from the step arithmetic. Resting positions get a wider
// tolerance because contact solving is less exact.
constexpr float kTight = 1.0e-4f;

void expect_near(glm::vec3 actual, glm::vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PhysicsTest, GravityPullsABodyDownAtNineEightyOne) {
  place(1, {0, 100, 0}, sphere_desc(0.5f));
  BodySettings settings;
  settings.angular_drag = 0;
  world.set_body(1, settings);
  step(10);
  // Ten steps give -9.81 x 0.2 = -1.962. The drop checked next is 9.81 x 0.0004 x 55 = 0.2158,
  // more than the 0.1962 of the continuous formula, so it pins down the order of integration.
  expect_near(world.velocity(1), {0, -9.81f * 10 * kStep, 0}, kTight);
  // Velocity first, then position, each step: 1 + 2 + ... + 10 steps' worth of speed.
  EXPECT_NEAR(position_of(1).y, 100.0f - 9.81f * kStep * kStep * 55.0f, kTight);
}

TEST_F(PhysicsTest, UseGravityCanBeSwitched) {
  place(1, {0, 10, 0}, sphere_desc(0.5f));
  world.set_body(1, floating_body());
  step(5);
  EXPECT_FLOAT_EQ(position_of(1).y, 10.0f);
  // Switches gravity on for a body that already exists; a single step then adds -0.1962 to its
  // speed.
  world.set_use_gravity(1, true);
  step();
  EXPECT_NEAR(world.velocity(1).y, -9.81f * kStep, kTight);
}

// The two expected velocities tell the modes apart: an impulse shows at once, a force only after
// the world has stepped.
struct PushCase {
  const char* name;
  float mass;
  ForceMode mode;
  glm::vec3 push;
  glm::vec3 before_step;  // velocity right after the call
  glm::vec3 after_step;   // after one step
};

class PushTest : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, ChangesVelocityByTheRightAmount) {
  const PushCase& c = GetParam();
  place(1, {0, 0, 0}, box_desc({1, 1, 1}));
  world.set_body(1, floating_body(c.mass));
  world.add_force(1, c.push, c.mode);
  expect_near(world.velocity(1), c.before_step, kTight);
  step();
  expect_near(world.velocity(1), c.after_step, kTight);
  // A force lasts one step only.
  step();
  expect_near(world.velocity(1), c.after_step, kTight);
}

// A force adds push / mass x step: 10 / 4 x 0.02 = 0.05 for the heavy body. An impulse adds push /
// mass with no step factor: -8 / 4 = -2.
INSTANTIATE_TEST_SUITE_P(
    Modes, PushTest,
    ::testing::Values(PushCase{"force", 1, ForceMode::Force, {10, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}},
                      PushCase{"force_heavy", 4, ForceMode::Force, {0, 0, 10}, {0, 0, 0}, {0, 0, 0.05f}},
                      PushCase{"impulse", 1, ForceMode::Impulse, {10, 0, 0}, {10, 0, 0}, {10, 0, 0}},
                      PushCase{"impulse_heavy", 4, ForceMode::Impulse, {0, -8, 0}, {0, -2, 0}, {0, -2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ForcesAddedBeforeAStepAreSummed) {
  place(1, {0, 0, 0}, box_desc({1, 1, 1}));
  world.set_body(1, floating_body(2));
  for (int i = 0; i < 3; ++i) {
    world.add_force(1, {0, 0, 200}, ForceMode::Force);
  }
  step();
  // Three pushes of 200 make 600, and 600 x 0.02 / 2 gives a speed of 6. Had only the last push
  // counted, it would be 2.
  EXPECT_NEAR(world.velocity(1).z, 600 * kStep / 2, kTight);
}

TEST_F(PhysicsTest, KinematicAndMissingBodiesIgnorePushes) {
  place(1, {0, 0, 0}, box_desc({1, 1, 1}));
  BodySettings settings = floating_body();
  settings.kinematic = true;
  world.set_body(1, settings);
  // Both modes are tried, because an impulse and a force take effect at different times.
  world.add_force(1, {0, 0, 100}, ForceMode::Impulse);
  world.add_force(1, {0, 0, 100}, ForceMode::Force);
  step();
  EXPECT_FLOAT_EQ(position_of(1).z, 0.0f);
  // No body: nothing to push and nothing to read.
  place(2, {0, 0, 5}, box_desc({1, 1, 1}));
  // Owner 2 has a collider but no body. The push does nothing, the velocity reads as zero, and
  // `owner_pose` returns false instead of the placed pose.
  world.add_force(2, {0, 0, 100}, ForceMode::Impulse);
  EXPECT_EQ(world.velocity(2), glm::vec3(0));
  glm::vec3 position;
  glm::quat rotation;
  EXPECT_FALSE(world.owner_pose(2, position, rotation));
}

TEST_F(PhysicsTest, DragSlowsByOneOverOnePlusDragTimesStep) {
  const struct { float drag; } cases[] = {{0}, {0.5f}, {5}, {40}};
  PhysicsOwner owner = 1;
  for (const auto& c : cases) {
    // Owners 1 to 4 stand at x = 10, 20, 30 and 40, so all four drags can be measured in the same
    // step without the spheres meeting.
    place(owner, {owner * 10.0f, 0, 0}, sphere_desc(0.5f));
    BodySettings settings = floating_body();
    settings.drag = c.drag;
    world.set_body(owner, settings);
    world.set_velocity(owner, {0, 0, 10});
    ++owner;
  }
  step();
  owner = 1;
  for (const auto& c : cases) {
    // With drag 40 the speed becomes 10 / 1.8, about 5.56. Multiplying by 1 - drag x step would
    // give 2 instead, so the large value is the one that separates the two formulas. Dividing also
    // cannot turn the velocity round, however large the drag.
    EXPECT_NEAR(world.velocity(owner).z, 10.0f / (1.0f + c.drag * kStep), 1.0e-3f) << c.drag;
    ++owner;
  }
}

class FreezePositionTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FreezePositionTest, HoldsTheFrozenAxisOnly) {
  const int axis = GetParam();
  place(1, {1, 2, 3}, box_desc({1, 1, 1}));
  BodySettings settings;  // gravity on: a frozen y holds against it too
  settings.freeze_position[axis] = true;
  world.set_body(1, settings);
  // Pushes along all three axes at once, so the frozen one has something to resist while the other
  // two have to move.
  world.add_force(1, {5, 5, 5}, ForceMode::Impulse);
  step(3);
  const glm::vec3 start{1, 2, 3};
  const glm::vec3 moved = position_of(1) - start;
  for (int other = 0; other < 3; ++other) {
    if (other == axis) {
      EXPECT_FLOAT_EQ(moved[other], 0.0f) << "axis " << other;
      EXPECT_FLOAT_EQ(world.velocity(1)[other], 0.0f) << "axis " << other;
    } else {
      EXPECT_GT(std::abs(moved[other]), 0.1f) << "axis " << other;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Axes, FreezePositionTest, ::testing::Values(0, 1, 2));

// A box dropped corner-first onto the ground tips over unless its rotation is frozen.
TEST_F(PhysicsTest, FrozenRotationKeepsATiltedBoxFromTipping) {
  // The ground gets owner 100 to leave 1 and 2 free for the boxes.
  ground(100);
  const glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 0, 1)));
  for (const bool frozen : {false, true}) {
    const PhysicsOwner owner = frozen ? 2 : 1;
    // Both boxes start with the same tilt and height, 10 units apart. Whether rotation is frozen
    // is the one setting that differs.
    place(owner, {frozen ? 5.0f : -5.0f, 1.5f, 0}, box_desc({1, 1, 1}), tilt);
    BodySettings settings;
    for (bool& axis : settings.freeze_rotation) {
      axis = frozen;
    }
    world.set_body(owner, settings);
  }
  step(60);
  // The absolute dot product of two unit quaternions is the cosine of half the angle between them,
  // and the absolute value is needed because q and -q are the same rotation. Below 0.99 means the
  // box has turned by more than about 16 degrees.
  EXPECT_LT(std::abs(glm::dot(rotation_of(1), tilt)), 0.99f);
  EXPECT_NEAR(std::abs(glm::dot(rotation_of(2), tilt)), 1.0f, 1.0e-5f);
}

TEST_F(PhysicsTest, ABodyComesToRestOnTheGround) {
  ground(100);
  place(1, {0, 3, 0}, sphere_desc(0.5f));
  world.set_body(1, BodySettings{});
  // The sphere has 2.5 units to fall, about 0.7 s, so three seconds leave time to settle. It then
  // rests with its centre one radius above the ground.
  step(150);
  EXPECT_NEAR(position_of(1).y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(world.velocity(1)), 0.05f);
}

TEST_F(PhysicsTest, ABodyWithoutCollidersStillFalls) {
  // Sets the pose directly, since `place` would add a collider. The body still falls, but a ray
  // through it has no shape to hit.
  world.set_owner_pose(1, {0, 10, 0}, kIdentity, glm::vec3(1));
  world.set_body(1, BodySettings{});
  step();
  EXPECT_LT(world.velocity(1).y, 0.0f);
  EXPECT_FALSE(world.raycast({0, 20, 0}, {0, -1, 0}, 50.0f).has_value());
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsPoseAndIgnoresGravity) {
  place(1, {0, 5, 0}, box_desc({1, 1, 1}));
  BodySettings settings;
  settings.kinematic = true;
  world.set_body(1, settings);
  step(5);
  // Compared exactly: a kinematic body must not drift at all while its pose is left alone.
  EXPECT_EQ(position_of(1), glm::vec3(0, 5, 0));
  const glm::quat turn = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
  world.set_owner_pose(1, {3, 5, 1}, turn, glm::vec3(1));
  step();
  expect_near(position_of(1), {3, 5, 1}, kTight);
  EXPECT_NEAR(std::abs(glm::dot(rotation_of(1), turn)), 1.0f, 1.0e-6f);
}

TEST_F(PhysicsTest, MovePositionTakesEffectInTheNextStep) {
  for (const bool kinematic : {false, true}) {
    const PhysicsOwner owner = kinematic ? 2 : 1;
    place(owner, {kinematic ? 10.0f : 0.0f, 0, 0}, box_desc({1, 1, 1}));
    BodySettings settings = floating_body();
    settings.kinematic = kinematic;
    world.set_body(owner, settings);
    const glm::vec3 target{kinematic ? 10.0f : 0.0f, 0, 2};
    world.move_position(owner, target);
    // The request is only stored, so the old position can still be read until the world steps.
    // This holds for dynamic and kinematic bodies alike.
    EXPECT_FLOAT_EQ(position_of(owner).z, 0.0f);
    step();
    expect_near(position_of(owner), target, kTight);
  }
}

TEST_F(PhysicsTest, KinematicMovePositionPushesABodyInTheWay) {
  ground(100);
  place(1, {0, 0.5f, 0}, box_desc({1, 1, 1}));
  BodySettings kinematic;
  kinematic.kinematic = true;
  world.set_body(1, kinematic);
  place(2, {1.6f, 0.5f, 0}, box_desc({1, 1, 1}));
  world.set_body(2, BodySettings{});
  // The pusher advances 0.1 per step, or 5 units a second, and closes the gap of 0.6 by the sixth
  // step. It ends at x = 2.5, so a body left standing at 1.6 would have been driven through
  // instead of pushed.
  for (int i = 1; i <= 25; ++i) {
    world.move_position(1, {0.1f * static_cast<float>(i), 0.5f, 0});
    step();
  }
  EXPECT_GT(position_of(2).x, 2.5f);
}

TEST_F(PhysicsTest, WritingBackTheReadPoseKeepsMotionAndANewPoseTeleports) {
  place(1, {0, 0, 0}, sphere_desc(0.5f));
  world.set_body(1, floating_body());
  world.set_velocity(1, {1, 0, 0});
  for (int i = 0; i < 10; ++i) {
    glm::vec3 position;
    glm::quat rotation;
    ASSERT_TRUE(world.owner_pose(1, position, rotation));
    // Writes back exactly what was read, every frame. This must not count as a teleport or disturb
    // the motion, and ten steps at speed 1 still cover 0.2.
    world.set_owner_pose(1, position, rotation, glm::vec3(1));
    step();
  }
  EXPECT_NEAR(position_of(1).x, 10 * kStep, kTight);

  world.set_owner_pose(1, {100, 0, 0}, kIdentity, glm::vec3(1));
  // The new pose can be read before any step.
  expect_near(position_of(1), {100, 0, 0}, kTight);
  step();
  EXPECT_NEAR(position_of(1).x, 100 + kStep, kTight);  // velocity kept through the teleport
}

TEST_F(PhysicsTest, SettingsUpdateKeepsTheBodyAndItsVelocity) {
  place(1, {0, 0, 0}, sphere_desc(0.5f));
  world.set_body(1, floating_body());
  world.set_velocity(1, {0, 0, 3});
  step();
  BodySettings heavier = floating_body(5);
  // A second `set_body` changes the existing body instead of starting a new one at rest. The
  // impulse below proves that the new mass is in use: 3 + 5 / 5 = 4, where the old mass of 1 would
  // give 8. Adding a collider does not alter the mass either.
  world.set_body(1, heavier);
  world.add_collider(1, box_desc({1, 1, 1}));
  expect_near(world.velocity(1), {0, 0, 3}, kTight);
  world.add_force(1, {0, 0, 5}, ForceMode::Impulse);
  EXPECT_NEAR(world.velocity(1).z, 4.0f, kTight);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesStaticCollidersWhereItWas) {
  place(1, {0, 0, 0}, sphere_desc(0.5f));
  world.set_body(1, floating_body());
  world.set_velocity(1, {0, 0, 5});
  step(10);  // now at z = 1
  world.remove_body(1);
  EXPECT_FALSE(world.has_body(1));
  step(10);
  const auto hit = world.raycast({0, 0, -10}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit.has_value());
  // The sphere's near side is at 1 - 0.5 = 0.5, which is 10.5 from the ray's start. Had it kept
  // moving for the ten steps after the removal, the distance would be 11.5.
  EXPECT_NEAR(hit->distance, 10.5f, 2.0e-3f);
}

TEST_F(PhysicsTest, ScaledColliderOnABodyRestsAtItsScaledSize) {
  ground(100);
  // A sphere grows by the largest scale axis, so its radius becomes 0.5 x 2 = 1 and that is its
  // resting height, although the y scale is 1.
  place(1, {0, 3, 0}, sphere_desc(0.5f), kIdentity, glm::vec3(2, 1, 1));
  world.set_body(1, BodySettings{});
  step(150);
  EXPECT_NEAR(position_of(1).y, 1.0f, 0.02f);
}

}  // namespace
}  // namespace colony::test
