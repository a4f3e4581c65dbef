// The follow camera: where it sits, how it smooths, how drags and the right stick turn
// the view, how a wall pulls it in, and that its target keeps still while the body turns.

#include <cmath>
#include <string>

#include "locomotion_fixture.h"
#include "platform/input/input_module.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/visual/creature_visual.h"
#include "platform/visual/mesh_renderer.h"

namespace colony::test {
namespace {

// How far (degrees) the camera stands above the creature, seen level with the world.
float elevation(Vec3 from, Vec3 to) { return glm::degrees(std::asin(glm::normalize(to - from).y)); }

class FollowCameraTest : public LocomotionTest {
 protected:
  FollowCameraTest() {
    floor();
    spawn();
    camera_object = &world.object("Camera");
    camera_object->set_active(false);
    camera = &world.add<FollowCamera>(*camera_object);
    camera->target = *body_object;
    camera->distance = 4.0f;
    camera->height = 1.0f;
    camera->smoothing = 8.0f;
    camera_object->set_active(true);
  }

  InputModule& input() { return *InputModule::current(); }
  Vec3 camera_position() const { return camera_object->transform().position(); }
  Transform& view() const { return camera->camera_target(); }
  // Where the camera settles for a view heading `forward` (level, pitch 0).
  Vec3 behind(Vec3 forward) const {
    return position() - glm::normalize(forward) * camera->distance + kWorldUp * camera->height;
  }
  float view_yaw() const { return signed_angle(kWorldForward, view().forward(), kWorldUp); }

  GameObject* camera_object = nullptr;
  FollowCamera* camera = nullptr;
};

TEST_F(FollowCameraTest, SitsBehindAndAboveTheTargetLookingAtIt) {
  seconds(1.0f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
  const Vec3 look = glm::normalize(position() - camera_position());
  expect_near(camera_object->transform().forward(), look, 1e-4f);
  expect_near(view().position(), position(), 1e-5f);
}

TEST_F(FollowCameraTest, SmoothsItsWayAfterTheTargetMovesWithoutOvershooting) {
  seconds(1.0f);
  body_object->transform().set_position(position() + Vec3(3.0f, 0.0f, 0.0f));
  steps(1);
  const float moved = camera_position().x - behind(kWorldForward).x + 3.0f;
  EXPECT_GT(moved, 0.05f);
  EXPECT_LT(moved, 1.5f);
  // Every frame closer to where it settles, never past it.
  float left = glm::length(camera_position() - behind(kWorldForward));
  for (int i = 0; i < 120; ++i) {
    steps(1);
    const float now = glm::length(camera_position() - behind(kWorldForward));
    ASSERT_LE(now, left + 1e-5f) << "step " << i;
    ASSERT_LE(camera_position().x, behind(kWorldForward).x + 1e-4f) << "past it, step " << i;
    left = now;
  }
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
}

TEST_F(FollowCameraTest, AViewTurnedFromOutsideSwingsRoundWithinItsSpeedAndStops) {
  seconds(0.5f);
  view().set_rotation(angle_axis(90.0f, kWorldUp));
  float last = 0.0f;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    // Round from behind (-z) toward behind a view along +x (-x).
    const Vec3 offset = camera_position() - position();
    const float swung = angle_between(Vec3(0.0f, 0.0f, -1.0f), Vec3(offset.x, 0.0f, offset.z));
    ASSERT_LE(swung, 90.0f + 1e-2f) << "past it, step " << i;
    ASSERT_GE(swung, last - 1e-3f) << "back again, step " << i;
    ASSERT_LE(swung - last, camera->orbit_speed * kStep / std::cos(glm::radians(30.0f)) + 0.01f) << "step " << i;
    last = swung;
  }
  EXPECT_NEAR(last, 90.0f, 0.1f);
}

TEST_F(FollowCameraTest, ADragOutsideTheControlsTurnsTheView) {
  seconds(0.5f);
  input().mouse_down(Vec2(640.0f, 360.0f));
  steps(1);
  input().mouse_move(Vec2(740.0f, 360.0f));  // 100 pixels to the right
  steps(1);
  input().mouse_up(Vec2(740.0f, 360.0f));
  steps(1);
  EXPECT_NEAR(view_yaw(), 100.0f * camera->drag_speed, 1e-3f);
  seconds(2.0f);
  expect_near(camera_position(), behind(view().forward()), 1e-3f);
  // The creature itself did not turn.
  expect_near(body->transform().forward(), kWorldForward, 1e-5f);
}

TEST_F(FollowCameraTest, ADragTurnsTheCameraAtOnceBeyondItsOwnTurnBound) {
  seconds(0.5f);
  const Quat before = camera_object->transform().rotation();
  input().mouse_down(Vec2(640.0f, 360.0f));
  steps(1);
  input().mouse_move(Vec2(740.0f, 360.0f));  // 25 degrees
  steps(1);
  const float turned =
      glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(before, camera_object->transform().rotation())))));
  EXPECT_GT(turned, 15.0f) << "the drag waits for the camera's own turn bound";
  input().mouse_up(Vec2(740.0f, 360.0f));
}

TEST_F(FollowCameraTest, LookingDownFromHighOnFlatGroundIsNotHeldToTheWallLimits) {
  seconds(0.5f);
  input().mouse_down(Vec2(640.0f, 360.0f));
  steps(1);
  input().mouse_move(Vec2(640.0f, 0.0f));  // to the pitch limit, 60 degrees
  steps(1);
  input().mouse_up(Vec2(640.0f, 0.0f));
  seconds(2.0f);
  EXPECT_GT(elevation(position(), camera_position()), camera->max_wall_elevation + 10.0f);
  EXPECT_LE(elevation(position(), camera_position()), camera->max_elevation + 1e-3f);
}

TEST_F(FollowCameraTest, ADragThatStartsOnAControlLeavesTheViewAlone) {
  world.load_text(R"({"format": 1, "objects": [{"name": "HUD",
      "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
      "children": [{"name": "Attack", "components": [
          {"type": "RectTransform", "anchor_min": [0, 0], "anchor_max": [0, 0], "pivot": [0, 0],
           "anchored_position": [0, 0], "size": [300, 300]},
          {"type": "Button"}]}]}]})");
  seconds(0.5f);
  input().mouse_down(Vec2(100.0f, 100.0f));
  steps(1);
  input().mouse_move(Vec2(600.0f, 500.0f));
  steps(1);
  input().mouse_up(Vec2(600.0f, 500.0f));
  steps(1);
  EXPECT_NEAR(view_yaw(), 0.0f, 1e-4f);
  EXPECT_NEAR(camera->pitch(), 0.0f, 1e-4f);
}

TEST_F(FollowCameraTest, DraggingUpAndDownTiltsTheViewWithinItsLimits) {
  camera->min_pitch = -10.0f;
  camera->max_pitch = 50.0f;
  seconds(0.5f);
  input().mouse_down(Vec2(640.0f, 360.0f));
  steps(1);
  input().mouse_move(Vec2(640.0f, 320.0f));  // down: looks further down
  steps(1);
  EXPECT_NEAR(camera->pitch(), 40.0f * camera->drag_speed, 1e-3f);
  input().mouse_move(Vec2(640.0f, 0.0f));
  steps(1);
  EXPECT_NEAR(camera->pitch(), 50.0f, 1e-4f);
  input().mouse_move(Vec2(640.0f, 700.0f));
  steps(1);
  EXPECT_NEAR(camera->pitch(), -10.0f, 1e-4f);
  input().mouse_up(Vec2(640.0f, 700.0f));
  seconds(2.0f);
  // Looking up from below the target: the camera sits lower than its height.
  EXPECT_LT(camera_position().y, position().y + camera->height);
}

TEST_F(FollowCameraTest, TheRightStickTurnsTheViewAtTheControllerSpeed) {
  seconds(0.5f);
  input().controller_right_stick(Vec2(1.0f, 0.0f));
  world.frames(25, 0.02f);
  input().controller_right_stick(Vec2(0.0f, 0.0f));
  steps(1);
  EXPECT_NEAR(view_yaw(), camera->controller_speed * 0.5f, 0.5f);
}

TEST_F(FollowCameraTest, AThinWallInBetweenIsFadedWhileTheCameraStaysOut) {
  seconds(1.0f);
  GameObject& wall = box("Wall", Vec3(0.0f, 1.0f, -2.0f), Vec3(10.0f, 4.0f, 0.2f));
  world.add<MeshRenderer>(wall);
  steps(1);
  EXPECT_LT(camera->fade_of(wall), 1.0f);
  seconds(0.3f);
  EXPECT_NEAR(camera->fade_of(wall), FollowCamera::kFadedAlpha, 1e-4f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
  // Out of the way again, it fades back in.
  wall.transform().set_position(Vec3(20.0f, 1.0f, -2.0f));
  seconds(1.0f);
  EXPECT_EQ(camera->fade_of(wall), 1.0f);
  EXPECT_TRUE(camera->fades().empty());
}

TEST_F(FollowCameraTest, ACompanionInTheWayIsFadedNotPulledInFor) {
  seconds(1.0f);
  GameObject& queen = world.object("Queen");
  queen.transform().set_position(Vec3(0.0f, 1.0f, -2.5f));
  auto& capsule = world.add<CapsuleCollider>(queen);
  capsule.radius = 1.0f;
  capsule.height = 3.0f;
  capsule.refresh();
  world.add<CreatureVisual>(queen);
  seconds(0.5f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
  EXPECT_NEAR(camera->fade_of(queen), FollowCamera::kFadedAlpha, 1e-4f);
}

TEST_F(FollowCameraTest, ARockItCannotStandBeyondPullsItInSmoothly) {
  seconds(1.0f);
  const float away = glm::length(camera_position() - position());
  // From 1.5 behind the creature to far past where the camera stands.
  GameObject& rock = box("Rock", Vec3(0.0f, 2.0f, -11.5f), Vec3(10.0f, 30.0f, 20.0f));
  world.add<MeshRenderer>(rock);
  steps(1);
  const float first = glm::length(camera_position() - position());
  EXPECT_LT(first, away);
  EXPECT_GE(first, away - camera->pull_in_speed * kStep - 1e-3f) << "no snap";
  seconds(1.0f);
  EXPECT_GT(camera_position().z, -1.5f);
  EXPECT_LT(camera_position().z, position().z);
  // Gone again: it backs out to its distance.
  world.scene().destroy(rock);
  seconds(3.0f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
}

TEST_F(FollowCameraTest, ATriggerVolumeInBetweenDoesNotPullItIn) {
  box("Fire", Vec3(0.0f, 1.0f, -2.0f), Vec3(10.0f, 4.0f, 0.5f), /*trigger=*/true);
  seconds(1.0f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
}

TEST_F(FollowCameraTest, TheTargetStaysPutWhenTheCallerRestoresItAroundATurn) {
  seconds(0.5f);
  Vec3 before_position{0.0f}, after_position{0.0f};
  Quat before_rotation{}, after_rotation{};
  driver->each_step = [&] {
    Transform& target = camera->camera_target();
    before_rotation = target.rotation();
    before_position = target.position();
    body->turn(Vec3(1.0f, 0.0f, 0.0f));
    target.set_rotation(before_rotation);
    target.set_position(before_position);
    after_rotation = target.rotation();
    after_position = target.position();
  };
  for (int i = 0; i < 20; ++i) {
    steps(1);
    EXPECT_EQ(after_position, before_position);
    EXPECT_EQ(after_rotation, before_rotation);
  }
  // The body has turned to face right; the view has not swung with it.
  expect_near(body->transform().forward(), Vec3(1.0f, 0.0f, 0.0f), 1e-4f);
  seconds(1.0f);
  EXPECT_NEAR(view_yaw(), 0.0f, 1e-3f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
}

TEST_F(FollowCameraTest, AViewSetFromOutsideIsKept) {
  seconds(0.5f);
  view().set_rotation(angle_axis(90.0f, kWorldUp) * angle_axis(20.0f, kWorldRight));
  seconds(2.0f);
  EXPECT_NEAR(view_yaw(), 90.0f, 1e-3f);
  EXPECT_NEAR(camera->pitch(), 20.0f, 1e-3f);
  const Vec3 offset = camera_position() - position();
  EXPECT_LT(offset.x, -1.0f);  // behind a view that looks along +x
}

TEST_F(FollowCameraTest, TheViewLeansUpAWallWithTheBody) {
  box("Wall", Vec3(0.0f, 2.0f, 3.5f), Vec3(10.0f, 4.0f, 1.0f));
  walk_forward();
  ASSERT_TRUE(steps_until(3.0f, [&] { return angle_between(up(), Vec3(0.0f, 0.0f, -1.0f)) < 2.0f; }));
  driver->each_step = nullptr;
  seconds(2.0f);
  EXPECT_LT(angle_between(view().up(), up()), 1.0f);
  // Out from the wall's face, never inside the wall.
  EXPECT_LT(camera_position().z, 3.0f - 0.5f * camera->collision_radius);
}

// On a tall box's faces the camera keeps a view of the creature and the face: out from
// the face, upright, not pulled in to the creature nor looking down onto the grass.
TEST_F(FollowCameraTest, ClimbingTheNearFaceKeepsTheCameraOutFromItAndUpright) {
  box("Rock", Vec3(0.0f, 5.0f, 3.5f), Vec3(10.0f, 10.0f, 1.0f));  // face at z = 3
  walk_forward();
  ASSERT_TRUE(steps_until(3.0f, [&] { return angle_between(up(), Vec3(0.0f, 0.0f, -1.0f)) < 2.0f; }));
  for (int s = 0; s < 100; ++s) {
    steps(1);
    if (position().y < 1.0f) continue;
    // Never below the ground nor in among it, a few units out from the face.
    EXPECT_GT(camera_position().y, 0.5f) << "step " << s;
    EXPECT_GT(glm::length(camera_position() - position()), 3.0f) << "step " << s;
    EXPECT_LT(camera_position().z, 3.0f - 2.0f) << "step " << s;
    const float above = elevation(position(), camera_position());
    EXPECT_GT(above, camera->min_wall_elevation - 10.0f) << "step " << s;
    EXPECT_LT(above, camera->max_wall_elevation + 10.0f) << "step " << s;
    EXPECT_GT(camera_object->transform().up().y, 0.5f) << "upright, step " << s;
  }
  EXPECT_GT(position().y, 3.0f);
}

TEST_F(FollowCameraTest, OnTheFarFaceItDoesNotLookStraightDownOntoTheGrass) {
  box("Rock", Vec3(0.0f, 5.0f, 3.5f), Vec3(10.0f, 10.0f, 1.0f));  // far face at z = 4
  seconds(0.5f);
  // Heading down the far face, as after climbing over the top.
  body_object->transform().set_position(Vec3(0.0f, 4.0f, 4.25f));
  body_object->transform().set_rotation(look_rotation(Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)));
  seconds(3.0f);
  ASSERT_LT(angle_between(up(), Vec3(0.0f, 0.0f, 1.0f)), 2.0f);
  EXPECT_LE(elevation(position(), camera_position()), camera->max_wall_elevation + 1.0f);
  EXPECT_GT(camera_position().z, 4.0f + 2.0f);
  // It looks at the creature on the face, not down at the ground.
  EXPECT_GT(angle_between(camera_object->transform().forward(), -kWorldUp), 45.0f);
  EXPECT_GT(camera_object->transform().up().y, 0.5f);
}

enum class Outcome { kFullDistance, kRaised, kPulledIn };

struct ObstacleCase {
  const char* name;
  float wall_z;    // a wall across the view there, `top` high
  float top;       // or, when 0, a ball in the line of sight
  bool kinematic;  // of the ball
  Outcome outcome;
};

class CameraObstacleTest : public FollowCameraTest, public ::testing::WithParamInterface<ObstacleCase> {};

TEST_P(CameraObstacleTest, KeepsItsLeastDistanceWhereThereIsRoom) {
  const ObstacleCase& c = GetParam();
  seconds(0.5f);
  if (c.top > 0.0f) {
    box("Wall", Vec3(0.0f, 0.5f * c.top, c.wall_z), Vec3(10.0f, c.top, 0.2f));
  } else {
    // A ball lying in the line of sight, half way to the camera.
    GameObject& ball = world.object("Ball");
    ball.transform().set_position(Vec3(0.0f, 0.6f, -2.0f));
    auto& collider = world.add<SphereCollider>(ball);
    collider.radius = 0.6f;
    collider.refresh();
    world.add<Rigidbody>(ball).set_is_kinematic(c.kinematic);
  }
  seconds(2.0f);
  const float away = glm::length(camera_position() - position());
  switch (c.outcome) {
    case Outcome::kFullDistance:
      EXPECT_NEAR(away, glm::length(behind(kWorldForward) - position()), 0.05f);
      break;
    case Outcome::kRaised:
      EXPECT_GE(away, camera->min_distance);
      EXPECT_GT(camera_position().y, behind(kWorldForward).y + 0.3f);
      break;
    case Outcome::kPulledIn:
      EXPECT_LT(away, camera->min_distance);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, CameraObstacleTest,
    ::testing::Values(ObstacleCase{"LowWallIsLookedOver", -1.0f, 1.2f, false, Outcome::kRaised},
                      ObstacleCase{"WallToTheSkyPullsItIn", -0.6f, 30.0f, false, Outcome::kPulledIn},
                      ObstacleCase{"LooseBallIsLookedThrough", 0.0f, 0.0f, false, Outcome::kFullDistance},
                      ObstacleCase{"KinematicBallIsLookedOver", 0.0f, 0.0f, true, Outcome::kRaised}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace colony::test
