// The follow camera: where it sits, how it smooths, how drags and the right stick turn
// the view, how a wall pulls it in, and that its target keeps still while the body turns.

#include <cmath>
#include <string>

#include "locomotion_fixture.h"
#include "platform/input/input_module.h"
#include "platform/locomotion/follow_camera.h"

namespace colony::test {
namespace {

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

TEST_F(FollowCameraTest, SmoothsItsWayAfterTheTargetMoves) {
  seconds(1.0f);
  body_object->transform().set_position(position() + Vec3(3.0f, 0.0f, 0.0f));
  steps(1);
  const float moved = camera_position().x - behind(kWorldForward).x + 3.0f;
  EXPECT_GT(moved, 0.05f);
  EXPECT_LT(moved, 1.5f);
  seconds(2.0f);
  expect_near(camera_position(), behind(kWorldForward), 1e-3f);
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

TEST_F(FollowCameraTest, AWallBetweenTheTargetAndTheCameraPullsItIn) {
  seconds(1.0f);
  box("Wall", Vec3(0.0f, 1.0f, -2.0f), Vec3(10.0f, 4.0f, 0.2f));
  steps(1);
  // At once, not smoothed through the wall.
  EXPECT_GT(camera_position().z, -1.9f);
  seconds(1.0f);
  EXPECT_GT(camera_position().z, -1.9f);
  EXPECT_LT(camera_position().z, position().z);
  // Gone again: it backs out to its distance.
  world.scene().destroy(*world.scene().find("Wall"));
  seconds(2.0f);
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

}  // namespace
}  // namespace colony::test
