// The world's edge: a creature walking off a floor with Space held (not gripping) is held
// at the edge; a creature or a loose ball below the world comes back where it last stood.

#include "utilities/world_bounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/debug/log.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// A 20 x 20 floor with its top at y = 0 over x, z in [0, 20], and the bounds around it.
class WorldBoundsTest : public ::testing::Test {
 protected:
  WorldBoundsTest() {
    GameObject& floor = world.object("Floor");
    floor.set_active(false);  // colliders take their size when they wake
    floor.transform().set_position(Vec3(10.0f, -0.5f, 10.0f));
    world.add<BoxCollider>(floor).size = Vec3(20.0f, 1.0f, 20.0f);
    floor.set_active(true);
    GameObject& edge = world.object("Edge");
    bounds = &world.add<WorldBounds>(edge);
    bounds->area_min = Vec2(0.0f);
    bounds->area_max = Vec2(20.0f);
    bounds->margin = 1.0f;
    bounds->fall_below = -5.0f;
  }

  LocomotionBody& creature(Vec3 at) {
    GameObject& object = world.object("Creature");
    object.transform().set_position(at);
    return world.add<LocomotionBody>(object);
  }

  TestWorld world;
  WorldBounds* bounds = nullptr;
};

TEST_F(WorldBoundsTest, ACreatureThatLetsGoCannotWalkOffTheEdge) {
  LocomotionBody& body = creature({17.0f, 0.25f, 10.0f});
  world.seconds(0.5f);
  ASSERT_TRUE(body.grounded());
  body.set_ground_check(false);  // Space held
  for (int i = 0; i < 30 * 60; ++i) {
    body.walk(Vec3(1.0f, 0.0f, 0.0f));
    world.frames(1);
  }
  const Vec3 p = body.transform().position();
  EXPECT_LE(p.x, 19.0f + 1e-3f);
  EXPECT_GT(p.x, 18.5f) << "it walked up to the edge";
  EXPECT_NEAR(p.y, 0.25f, 0.05f) << "still on the floor";
  EXPECT_EQ(bounds->put_back_count(), 0);
}

TEST_F(WorldBoundsTest, ACreatureBelowTheWorldComesBackWhereItLastStood) {
  LocomotionBody& body = creature({5.0f, 0.25f, 6.0f});
  world.seconds(0.5f);
  body.transform().set_position({12.0f, 0.25f, 13.0f});  // stands somewhere else since
  world.seconds(0.5f);
  ASSERT_TRUE(body.grounded());
  const Vec3 stood = body.transform().position();
  body.set_ground_check(false);  // Space held, falling
  world.frames(2);
  body.transform().set_position({5.0f, -5.5f, 6.0f});  // through the floor
  world.frames(1);
  EXPECT_EQ(bounds->put_back_count(), 1);
  EXPECT_GT(body.transform().position().y, stood.y) << "put back above the place";
  world.seconds(1.0f);
  EXPECT_EQ(bounds->put_back_count(), 1) << "and it stays";
  const Vec3 p = body.transform().position();
  EXPECT_NEAR(p.x, stood.x, 0.1f);
  EXPECT_NEAR(p.z, stood.z, 0.1f);
  EXPECT_NEAR(p.y, 0.25f, 0.05f) << "back on the floor";
}

// One that has never stood anywhere goes back to where it was first seen.
TEST_F(WorldBoundsTest, ACreatureThatNeverStoodComesBackWhereItAppeared) {
  LocomotionBody& body = creature({5.0f, 3.0f, 6.0f});
  body.set_ground_check(false);
  world.frames(1);
  body.transform().set_position({5.0f, -6.0f, 6.0f});
  world.frames(1);
  EXPECT_EQ(bounds->put_back_count(), 1);
  const Vec3 p = body.transform().position();
  EXPECT_NEAR(p.x, 5.0f, 0.1f);
  EXPECT_NEAR(p.z, 6.0f, 0.1f);
  EXPECT_GT(p.y, 2.5f) << "where it appeared, not inside the ground";
  body.set_ground_check(true);
  world.seconds(2.0f);
  EXPECT_NEAR(body.transform().position().y, 0.25f, 0.05f);
}

TEST_F(WorldBoundsTest, ALooseBallBelowTheWorldComesBackAtRest) {
  GameObject& ball = world.object("Ball");
  ball.set_active(false);
  ball.transform().set_position({8.0f, 0.3f, 8.0f});
  world.add<SphereCollider>(ball).radius = 0.3f;
  world.add<Rigidbody>(ball).mass = 0.2f;
  ball.set_active(true);
  world.seconds(1.0f);
  const Vec3 rested = ball.transform().position();
  ASSERT_NEAR(rested.y, 0.3f, 0.05f);
  ball.transform().set_position({8.0f, -6.0f, 8.0f});
  world.frames(1);
  EXPECT_EQ(bounds->put_back_count(), 1);
  world.seconds(2.0f);
  const Vec3 p = ball.transform().position();
  EXPECT_NEAR(p.x, rested.x, 0.1f);
  EXPECT_NEAR(p.z, rested.z, 0.1f);
  EXPECT_NEAR(p.y, 0.3f, 0.05f);
  EXPECT_LT(glm::length(ball.get_component<Rigidbody>()->velocity()), 0.1f);
}

TEST_F(WorldBoundsTest, ABallRollingAtTheEdgeStaysInside) {
  GameObject& ball = world.object("Ball");
  ball.set_active(false);
  ball.transform().set_position({15.0f, 0.3f, 10.0f});
  world.add<SphereCollider>(ball).radius = 0.3f;
  world.add<Rigidbody>(ball).mass = 0.2f;
  ball.set_active(true);
  world.frames(1);
  Rigidbody& rigidbody = *ball.get_component<Rigidbody>();
  rigidbody.set_velocity({3.0f, 0.0f, -20.0f});  // toward z = 0, and along the edge
  world.seconds(0.75f);
  EXPECT_GT(rigidbody.velocity().z, -0.5f) << "the push into the edge stops";
  EXPECT_GT(rigidbody.velocity().x, 0.5f) << "rolling along the edge goes on";
  world.seconds(2.25f);
  const Vec3 p = ball.transform().position();
  EXPECT_GE(p.z, 1.0f - 1e-3f);
  EXPECT_NEAR(p.y, 0.3f, 0.05f) << "on the floor, not below it";
  EXPECT_EQ(bounds->put_back_count(), 0);
}

// Copies of one template that keep falling through the floor are put back every time,
// and logged once for their name.
TEST_F(WorldBoundsTest, PutBacksAreLoggedOncePerName) {
  auto trigger_ball = [&](const char* name, Vec3 at) -> GameObject& {
    GameObject& ball = world.object(name);
    ball.set_active(false);
    ball.transform().set_position(at);
    auto& sphere = world.add<SphereCollider>(ball);
    sphere.radius = 0.3f;
    sphere.is_trigger = true;  // falls through the floor
    world.add<Rigidbody>(ball).mass = 0.2f;
    ball.set_active(true);
    return ball;
  };
  trigger_ball("Shell", {5.0f, 2.0f, 5.0f});
  trigger_ball("Shell", {9.0f, 2.0f, 9.0f});
  trigger_ball("Pebble", {13.0f, 2.0f, 13.0f});
  // Info lines go to the console only.
  log::set_quiet(false);
  testing::internal::CaptureStderr();
  world.seconds(6.0f);
  std::fflush(nullptr);
  const std::string out = testing::internal::GetCapturedStderr();
  log::set_quiet(true);
  EXPECT_GE(bounds->put_back_count(), 6) << "each falls again and again";
  auto lines = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(lines("world edge: Shell fell below the world and was put back"), 1u) << out;
  EXPECT_EQ(lines("world edge: Pebble fell below the world and was put back"), 1u) << out;
}

}  // namespace
}  // namespace colony::test
