/*
 * Checks how a controller turns stick input and a follow camera's view into a movement direction,
 * turns and moves the body by it, and sets animator flags and ground checking from keys. A shared
 * fixture puts a spider with a locomotion body over a floor and ties a camera and the controller
 * to it. The direction tests script the stick, sample it in a frame with time stopped, pose the
 * camera target by hand and then ask the controller. The key tests run ordinary frames and read
 * the animator and the body afterwards.
 */
#include "player/spider_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "support/test_world.h"

namespace colony {
namespace {

using test::TestWorld;

// A creature with a locomotion body over a floor, and a follow camera on it.
class SpiderControllerTest : public ::testing::Test {
 protected:
  SpiderControllerTest() {
    GameObject& floor = world.object("Floor");
    // Centred half its thickness below the origin, so the floor's top is at y = 0.
    floor.transform().set_position(Vec3(0.0f, -0.5f, 0.0f));
    world.add<BoxCollider>(floor).size = Vec3(50.0f, 1.0f, 50.0f);

    spider_object = &world.object("Spider");
    spider_object->transform().set_position(Vec3(0.0f, 0.25f, 0.0f));
    animator = &world.add<Animator>(*spider_object);
    body = &world.add<LocomotionBody>(*spider_object);

    GameObject& camera_object = world.object("Camera");
    // Inactive while the camera is set up, so the component has its target before it first wakes.
    camera_object.set_active(false);
    camera = &world.add<FollowCamera>(camera_object);
    camera->target = *spider_object;
    camera_object.set_active(true);

    controller = &world.add<SpiderController>(*spider_object);
    controller->spider = *body;
    controller->smoothCam = *camera;
  }

  InputModule& input() { return *Engine::current().module<InputModule>(); }

  // Samples the input without running a physics step, so nothing moves.
  void sample_input() {
    const float scale = Time::time_scale();
    world.set_time_scale(0.0f);
    world.frames(1);
    world.set_time_scale(scale);
  }

  TestWorld world;
  GameObject* spider_object = nullptr;
  Animator* animator = nullptr;
  LocomotionBody* body = nullptr;
  FollowCamera* camera = nullptr;
  SpiderController* controller = nullptr;
};

void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct DirectionCase {
  const char* name;
  Vec2 stick;        // x Horizontal, y Vertical
  float camera_yaw;  // degrees about world up
  // In world space; its length is the share of full speed, so it may be below 1.
  Vec3 expected;
};

class MovementDirectionTest : public SpiderControllerTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(MovementDirectionTest, FollowsTheCameraOnTheBodysPlane) {
  const DirectionCase& c = GetParam();
  input().scripted_stick(c.stick);
  // The frame comes before the camera target is posed, so nothing in it can change the pose before
  // the direction is read.
  sample_input();
  camera->camera_target().set_rotation(angle_axis(c.camera_yaw, kWorldUp));
  const Vec3 direction = controller->getInput();
  expect_near(direction, c.expected);
  // A tighter check on the length alone: the stick (-0.6, -0.8) is already 1 long (0.36 + 0.64)
  // and must come through unscaled.
  EXPECT_NEAR(glm::length(direction), glm::length(c.expected), 1e-6f);
}

const float kHalfRoot = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(Cases, MovementDirectionTest,
                         ::testing::Values(
                             // The sum is about 1.41 long and is scaled down to exactly 1, halfway between.
                             DirectionCase{"FullForwardAndRight", {1.0f, 1.0f}, 0.0f, {kHalfRoot, 0.0f, kHalfRoot}},
                             DirectionCase{"HalfForwardIsHalfSpeed", {0.0f, 0.5f}, 0.0f, {0.0f, 0.0f, 0.5f}},
                             DirectionCase{"AtRest", {0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
                             DirectionCase{"ForwardOfATurnedCamera", {0.0f, 1.0f}, 90.0f, {1.0f, 0.0f, 0.0f}},
                             DirectionCase{"BackAndLeft", {-0.6f, -0.8f}, 0.0f, {-0.6f, 0.0f, -0.8f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpiderControllerTest, CameraLookingAlongTheBodysUpGivesNoForwardPart) {
  input().scripted_stick(Vec2(0.0f, 1.0f));
  sample_input();
  // The view is now parallel to the body's up, so laying it onto the body's plane leaves nothing.
  // The result must be zero, not a rounding error stretched to full length.
  camera->camera_target().set_rotation(angle_axis(90.0f, kWorldRight));  // looks straight down
  expect_near(controller->getInput(), Vec3(0.0f));
}

TEST_F(SpiderControllerTest, DirectionIsTiltedFromTheBodysPlaneOntoTheGround) {
  input().scripted_stick(Vec2(0.0f, 1.0f));
  sample_input();
  // The body leans back 30 degrees; with ground checking off its ground is level.
  spider_object->transform().set_rotation(angle_axis(-30.0f, kWorldRight));
  body->set_ground_check(false);
  camera->camera_target().set_rotation(kIdentityRotation);
  // With the lean, the body's own forward is about (0, 0.5, 0.87), so a missing tilt would show in
  // both y and z.
  const Vec3 direction = controller->getInput();
  // Untilted it would climb along the body's forward; tilted it runs level.
  expect_near(direction, Vec3(0.0f, 0.0f, 1.0f));
}

// On a wall the body's up is not the world's: the camera's view is laid onto the wall,
// not onto level ground.
TEST_F(SpiderControllerTest, OnAWallTheDirectionLiesInTheWallsPlane) {
  GameObject& wall = world.object("Wall");
  wall.set_active(false);  // the collider takes its size when it wakes
  wall.transform().set_position(Vec3(-0.5f, 10.0f, 0.0f));
  world.add<BoxCollider>(wall).size = Vec3(1.0f, 20.0f, 50.0f);
  wall.set_active(true);
  // The wall's near face is at x = -0.5 + 0.5 = 0, so the spider starts 0.25 off it, as far as the
  // fixture puts it above the floor.
  spider_object->transform().set_position(Vec3(0.25f, 5.0f, 0.0f));
  spider_object->transform().set_rotation(angle_axis(-90.0f, kWorldForward));  // up along +x
  world.frames(20);
  ASSERT_LT(glm::length(body->ground_normal() - Vec3(1.0f, 0.0f, 0.0f)), 1e-3f) << "clings to the wall";
  ASSERT_LT(glm::length(spider_object->transform().up() - Vec3(1.0f, 0.0f, 0.0f)), 1e-3f);

  input().scripted_stick(Vec2(0.0f, 1.0f));
  sample_input();
  // The view looks ahead and into the wall.
  camera->camera_target().set_rotation(angle_axis(-45.0f, kWorldUp));
  // The view points along about (-0.71, 0, 0.71). Dropping the part into the wall leaves (0, 0,
  // 0.71), which is stretched back to length 1 because the stick is fully forward.
  expect_near(controller->getInput(), Vec3(0.0f, 0.0f, 1.0f), 1e-3f);
}

TEST_F(SpiderControllerTest, RunKeyWithTheJoystickAtRestChangesNothing) {
  world.frames(30);  // settle on the floor
  // Preset by hand as if walking, so a change made by the run key alone would show.
  animator->set_bool("walk", true);
  animator->set_bool("runn", false);
  const Vec3 before = spider_object->transform().position();
  input().key_down(Key::LeftShift);
  world.frames(10);
  EXPECT_TRUE(animator->get_bool("walk"));
  EXPECT_FALSE(animator->get_bool("runn"));
  expect_near(spider_object->transform().position(), before);

  // The run key is still down; with the stick pushed as well, the two flags swap.
  input().scripted_stick(Vec2(0.0f, 1.0f));
  world.frames(10);
  EXPECT_TRUE(animator->get_bool("runn"));
  EXPECT_FALSE(animator->get_bool("walk"));
  EXPECT_GT(spider_object->transform().position().z, before.z + 0.5f);

  input().key_up(Key::LeftShift);
  world.frames(1);
  EXPECT_TRUE(animator->get_bool("walk"));
  EXPECT_FALSE(animator->get_bool("runn"));
}

TEST_F(SpiderControllerTest, TurningLeavesTheCameraTargetWhereItWas) {
  input().scripted_stick(Vec2(1.0f, 0.0f));
  sample_input();
  Transform& target = camera->camera_target();
  target.set_position(Vec3(1.0f, 2.0f, 3.0f));
  target.set_rotation(angle_axis(20.0f, kWorldUp));
  const Quat body_before = spider_object->transform().rotation();
  // Read back after being set, so rounding in the setters cannot upset the exact comparisons
  // below.
  const Vec3 position = target.position();
  const Quat rotation = target.rotation();

  // Called directly rather than through a frame, so the camera gets no turn to move its own
  // target.
  controller->fixed_update();

  // Proves that the body did turn; without a turn, an unmoved target would show nothing.
  EXPECT_GT(angle_between(forward_of(body_before), spider_object->transform().forward()), 1.0f);
  EXPECT_EQ(target.position(), position);
  EXPECT_EQ(target.rotation(), rotation);
}

TEST_F(SpiderControllerTest, TurningPutsBackACameraTargetThatTheBodyCarries) {
  input().scripted_stick(Vec2(1.0f, 0.0f));
  sample_input();
  Transform& target = camera->camera_target();
  // As a child of the spider the target is swung round when the body turns, so its world pose has
  // to be put back after the turn.
  target.game_object().set_parent(spider_object, true);
  target.set_position(Vec3(0.5f, 2.0f, -3.0f));
  target.set_rotation(angle_axis(20.0f, kWorldUp));
  const Vec3 position = target.position();
  const Quat rotation = target.rotation();

  controller->fixed_update();

  expect_near(target.position(), position);
  // Forward and up together fix a rotation. Comparing them avoids a false mismatch between q and
  // -q, which are the same rotation.
  EXPECT_LT(angle_between(forward_of(target.rotation()), forward_of(rotation)), 1e-2f);
  EXPECT_LT(angle_between(up_of(target.rotation()), up_of(rotation)), 1e-2f);
}

TEST_F(SpiderControllerTest, GroundCheckingIsOffOnlyWhileSpaceIsHeld) {
  world.frames(1);
  EXPECT_TRUE(body->ground_check());
  input().key_down(Key::Space);
  world.frames(1);
  EXPECT_FALSE(body->ground_check());
  // A second frame without a new press shows that holding the key counts, not just the moment it
  // goes down.
  world.frames(1);
  EXPECT_FALSE(body->ground_check());
  input().key_up(Key::Space);
  world.frames(1);
  EXPECT_TRUE(body->ground_check());

  // A tap that goes down and up between two frames still lets go for one frame.
  input().key_down(Key::Space);
  input().key_up(Key::Space);
  world.frames(1);
  EXPECT_FALSE(body->ground_check());
  world.frames(1);
  EXPECT_TRUE(body->ground_check());
}

}  // namespace
}  // namespace colony
