// Following surfaces: up a wall and over its top, along a ceiling, and letting go
// with ground checking off.

#include <algorithm>
#include <string>

#include "locomotion_fixture.h"
#include "platform/physics/rigidbody.h"

namespace colony::test {
namespace {

constexpr Vec3 kWallNormal{0.0f, 0.0f, -1.0f};

class SurfaceTest : public LocomotionTest {
 protected:
  // A wall 2 high whose face is at z = 3, 1 thick (its top runs to z = 4).
  void wall() { box("Wall", Vec3(0.0f, 1.0f, 3.5f), Vec3(6.0f, 2.0f, 1.0f)); }
  // A slab whose underside is 1.5 over the floor, from z = -2 to the wall's face.
  void ceiling() { box("Ceiling", Vec3(0.0f, 1.75f, 0.5f), Vec3(6.0f, 0.5f, 5.0f)); }

  // Steps until `done`, counting the most rays any step cast.
  bool walk_until(float limit, const std::function<bool()>& done) {
    return steps_until(limit, [&] {
      most_rays = std::max(most_rays, body->rays_last_step());
      return done();
    });
  }
  bool up_near(Vec3 normal, float degrees = 10.0f) const { return angle_between(up(), normal) < degrees; }

  int most_rays = 0;
};

TEST_F(SurfaceTest, WalkingIntoAWallClimbsItAndWalksOnOntoTheTop) {
  floor();
  wall();
  spawn();
  walk_forward();
  ASSERT_TRUE(walk_until(3.0f, [&] { return up_near(kWallNormal); }))
      << "up " << up().x << " " << up().y << " " << up().z;
  EXPECT_TRUE(body->grounded());
  EXPECT_NEAR(position().z, 3.0f - body->body_height, 0.02f);
  EXPECT_NEAR(glm::dot(body->ground_normal(), kWallNormal), 1.0f, 1e-4f);
  // Clinging: still on the wall a moment later, higher up.
  const float height = position().y;
  steps(10);
  EXPECT_GT(position().y, height);
  EXPECT_NEAR(position().z, 3.0f - body->body_height, 0.02f);

  ASSERT_TRUE(walk_until(3.0f, [&] { return up_near(kWorldUp) && position().y > 2.0f; }));
  EXPECT_NEAR(position().y, 2.0f + body->body_height, 0.02f);
  EXPECT_GT(position().z, 3.0f);
  EXPECT_LT(position().z, 4.0f);
  EXPECT_LE(most_rays, LocomotionBody::kMaxRaysPerStep);
}

// However little the last step up a wall carries the body past its top edge, it walks
// on over the edge: it never slips back down the face.
class OverTheEdgeTest : public SurfaceTest, public ::testing::WithParamInterface<float> {};

TEST_P(OverTheEdgeTest, NeverSlipsBackDownTheFace) {
  floor();
  wall();
  const float past_edge = GetParam();
  constexpr int kStepsUp = 9;  // of 3 x 0.02 each, up to the wall's top at y = 2
  spawn(Vec3(0.0f, 2.0f + past_edge - kStepsUp * 0.06f, 3.0f - 0.25f), look_rotation(kWorldUp, kWallNormal));
  walk_forward();
  float highest = position().y;
  for (int i = 0; i < kStepsUp + 5; ++i) {
    steps(1);
    EXPECT_GE(position().y, highest - 1e-3f) << "step " << i;
    highest = std::max(highest, position().y);
  }
  EXPECT_NEAR(position().y, 2.0f + body->body_height, 0.02f) << "on the top";
  EXPECT_GT(position().z, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverTheEdgeTest, ::testing::Values(0.003f, 0.006f, 0.009f, 0.03f, 0.055f));

TEST_F(SurfaceTest, RunningUpAWallWorksToo) {
  floor();
  wall();
  spawn();
  walk_forward(/*run=*/true);
  EXPECT_TRUE(walk_until(2.0f, [&] { return up_near(kWorldUp) && position().y > 2.0f; }));
  EXPECT_LE(most_rays, LocomotionBody::kMaxRaysPerStep);
}

TEST_F(SurfaceTest, WalksOverABlockAndDownItsFarSideOntoTheFloor) {
  floor();
  wall();
  spawn();
  walk_forward();
  ASSERT_TRUE(walk_until(4.0f, [&] { return up_near(kWorldUp) && position().y > 2.0f; }));
  // Over the top, down the far face (normal +z) and back onto the floor beyond it.
  ASSERT_TRUE(walk_until(4.0f, [&] { return up_near(-kWallNormal) && position().z > 4.0f; }));
  EXPECT_NEAR(position().z, 4.0f + body->body_height, 0.02f);
  ASSERT_TRUE(walk_until(4.0f, [&] { return up_near(kWorldUp) && position().y < 0.5f; }));
  EXPECT_NEAR(position().y, body->body_height, 0.02f);
  EXPECT_GT(position().z, 4.0f);
  EXPECT_LE(most_rays, LocomotionBody::kMaxRaysPerStep);
}

TEST_F(SurfaceTest, ClimbsFromAWallOntoACeilingAndWalksAlongItUpsideDown) {
  floor();
  wall();
  ceiling();
  spawn();
  walk_forward();
  ASSERT_TRUE(walk_until(5.0f, [&] { return up_near(-kWorldUp); }));
  EXPECT_NEAR(position().y, 1.5f - body->body_height, 0.02f);
  const float z = position().z;
  steps(25);
  // Back along the underside, away from the wall, still hanging on.
  EXPECT_TRUE(body->grounded());
  EXPECT_LT(position().z, z - 0.5f);
  EXPECT_NEAR(position().y, 1.5f - body->body_height, 0.02f);
  expect_near(body->ground_normal(), -kWorldUp, 1e-4f);
  EXPECT_LE(most_rays, LocomotionBody::kMaxRaysPerStep);
}

TEST_F(SurfaceTest, TriggerVolumesAreWalkedThroughNotClimbed) {
  floor();
  box("Fire", Vec3(0.0f, 1.0f, 3.0f), Vec3(6.0f, 2.0f, 2.0f), /*trigger=*/true);
  spawn();
  walk_forward();
  seconds(2.5f);
  EXPECT_GT(position().z, 5.0f);
  EXPECT_NEAR(position().y, body->body_height, 0.02f);
  EXPECT_TRUE(up_near(kWorldUp, 0.1f));
}

// Food and other loose bodies are pushed ahead, never climbed; a ball that is part of
// the world (kinematic) is climbed like a rock.
// A prop lower than the body's centre is stepped over: the body rises onto it and off
// again without tipping up as it would onto a wall.
TEST_F(SurfaceTest, ASmallPropIsSteppedOver) {
  floor();
  box("Pebble", Vec3(0.0f, 0.075f, 2.0f), Vec3(0.6f, 0.15f, 0.4f));
  spawn();
  walk_forward();
  float highest = 0.0f, most_tilt = 0.0f;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    highest = std::max(highest, position().y);
    most_tilt = std::max(most_tilt, angle_between(up(), kWorldUp));
  }
  EXPECT_GT(position().z, 3.5f) << "held up by it";
  EXPECT_NEAR(highest, 0.15f + body->body_height, 0.03f);
  EXPECT_LT(most_tilt, 30.0f);
  EXPECT_NEAR(position().y, body->body_height, 0.02f) << "not back on the floor";
}

class BallTest : public SurfaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BallTest, ALooseBallIsPushedAheadNotClimbed) {
  {
    const bool kinematic = GetParam();
    floor();
    GameObject& ball = world.object("Ball");
    ball.transform().set_position(Vec3(0.0f, 0.4f, 2.0f));
    auto& collider = world.add<SphereCollider>(ball);
    collider.radius = 0.4f;
    collider.refresh();
    world.add<Rigidbody>(ball).set_is_kinematic(kinematic);
    spawn();
    walk_forward();
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i) {
      steps(1);
      highest = std::max(highest, position().y);
    }
    if (kinematic) {
      EXPECT_GT(highest, 0.6f) << "never climbed onto it";
    } else {
      EXPECT_LT(highest, body->body_height + 0.05f) << "climbed onto it";
      EXPECT_GT(ball.transform().position().z, 2.5f) << "not pushed";
      EXPECT_GT(position().z, 2.0f);
      EXPECT_TRUE(up_near(kWorldUp, 0.1f));
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Balls, BallTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Kinematic" : "Loose"); });

TEST_F(SurfaceTest, StandingStillOnAWallItDoesNotSlide) {
  floor();
  wall();
  spawn(Vec3(0.0f, 1.0f, 3.0f - 0.25f), look_rotation(kWorldUp, kWallNormal));
  steps(5);
  ASSERT_TRUE(body->grounded());
  const Vec3 start = position();
  steps(100);
  expect_near(position(), start, 1e-5f);
}

struct LetGoCase {
  const char* name;
  Vec3 start;
  Vec3 start_up;
  bool on_again_in_the_air;  // else once it lies on the floor
};

void PrintTo(const LetGoCase& c, std::ostream* os) { *os << c.name; }

class LetGoTest : public SurfaceTest, public ::testing::WithParamInterface<LetGoCase> {};

TEST_P(LetGoTest, FallsToTheFloorAndClingsWhereItLands) {
  const LetGoCase& c = GetParam();
  floor();
  wall();
  ceiling();
  const Vec3 forward = std::abs(c.start_up.y) > 0.5f ? kWorldForward : kWorldUp;
  spawn(c.start, look_rotation(forward, c.start_up));
  steps(5);
  ASSERT_TRUE(body->grounded());
  expect_near(body->ground_normal(), c.start_up, 1e-4f);

  body->set_ground_check(false);
  expect_near(body->ground_normal(), kWorldUp, 0.0f);
  const float height = position().y;
  seconds(0.3f);
  // Ordinary gravity: about g t^2 / 2 in 0.3 s.
  EXPECT_NEAR(height - position().y, 0.5f * 9.81f * 0.09f, 0.05f);
  EXPECT_FALSE(body->grounded());
  expect_near(body->ground_normal(), kWorldUp, 0.0f);

  if (c.on_again_in_the_air) body->set_ground_check(true);
  seconds(1.0f);
  EXPECT_NEAR(position().y, body->body_height, 0.02f);
  body->set_ground_check(true);
  steps(2);
  EXPECT_TRUE(body->grounded());
  expect_near(body->ground_normal(), kWorldUp, 1e-4f);
  EXPECT_TRUE(up_near(kWorldUp, 1.0f));
  const Vec3 landed = position();
  seconds(1.0f);
  expect_near(position(), landed, 1e-5f);
  // And it walks on from there along the floor (sideways, clear of the wall).
  driver->each_step = [&] { body->walk(Vec3(-1.0f, 0.0f, 0.0f)); };
  steps(10);
  EXPECT_NEAR(position().y, body->body_height, 0.02f);
  EXPECT_GT(glm::length(position() - landed), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LetGoTest,
                         ::testing::Values(LetGoCase{"WallOnAgainOnTheFloor", {0.0f, 1.2f, 2.75f}, kWallNormal, false},
                                           LetGoCase{"WallOnAgainInTheAir", {0.0f, 1.2f, 2.75f}, kWallNormal, true},
                                           LetGoCase{"CeilingOnAgainOnTheFloor", {0.0f, 1.25f, 0.0f}, -kWorldUp, false},
                                           LetGoCase{"CeilingOnAgainInTheAir", {0.0f, 1.25f, 0.0f}, -kWorldUp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SurfaceTest, WithGroundCheckingOffItDoesNotGripAWallItWalksInto) {
  floor();
  wall();
  spawn();
  steps(5);
  body->set_ground_check(false);
  walk_forward();
  seconds(2.0f);
  EXPECT_FALSE(body->grounded());
  EXPECT_TRUE(up_near(kWorldUp, 1.0f));
  EXPECT_NEAR(position().y, body->body_height, 0.02f);
  EXPECT_LT(position().z, 3.0f);
}

}  // namespace
}  // namespace colony::test
