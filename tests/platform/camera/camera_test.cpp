/*
 * Checks how a camera turns world points into pixel positions, which camera counts as the main
 * one, and how scene data sets the lens. Each test builds its own TestWorld, adds or loads cameras
 * there, and asks them for results. The projection reads the screen size and the camera's
 * transform at the time of the call, so tests change either one and simply ask again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera/camera.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

void expect_near(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-2f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-2f) << what;
  // Depth is a plain distance near 10 and can be held tighter than pixels. Near 1360 neighbouring
  // floats lie about 0.00012 apart, so 1e-4 would demand an exact match there.
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A 90 degree camera on a 1280x720 screen: focal length 1, aspect 16/9.
TEST(CameraProjection, WorldToScreenInFrontFarRightAndBehind) {
  TestWorld world;
  GameObject& eye = world.object("Eye");
  Camera& camera = world.add<Camera>(eye);
  camera.set_field_of_view(90.0f);
  struct Case {
    const char* name;
    Vec3 point;
    Vec3 screen;
  };
  // The point behind gives 4 / (16/9) / -10 = -0.225, so x = (1 - 0.225) / 2 * 1280 = 496. Its
  // depth stays negative, which is how a caller tells it from a visible point.
  const Case cases[] = {
      {"straight ahead", {0, 0, 10}, {640, 360, 10}},
      // x: (4 / (16/9) / 10 + 1) / 2 * 1280 = 784; y: (2 / 10 + 1) / 2 * 720 = 432
      {"up and right", {4, 2, 10}, {784, 432, 10}},
      // far right: (20 / (16/9) / 10 + 1) / 2 * 1280 = 1360, past the right edge
      {"far right", {20, 0, 10}, {1360, 360, 10}},
      // behind, up and right: the divide by -10 mirrors it to the lower left
      {"behind", {4, 2, -10}, {496, 288, -10}},
  };
  for (const Case& c : cases) expect_near(camera.world_to_screen(c.point), c.screen, c.name);

  // Turned to look along +x from (0, 1, 0): a point 5 ahead and 1 to its right (-z).
  eye.transform().set_position({0, 1, 0});
  eye.transform().set_euler_angles({0, 90, 0});
  // One to the right over depth 5 is 0.2, which moves x by 72 pixels to 712. The point is at the
  // camera's own height, so y stays in the middle.
  expect_near(camera.world_to_screen({5, 1, -1}), {640 + 0.2f / (16.0f / 9.0f) * 640, 360, 5}, "turned");

  world.engine().set_screen_size(800, 800);
  eye.transform().set_position({0, 0, 0});
  eye.transform().set_euler_angles({0, 0, 0});
  // With aspect 1 nothing shrinks x: (1 / 10 + 1) / 2 * 800 = 440.
  expect_near(camera.world_to_screen({1, 0, 10}), {440, 400, 10}, "square screen");
  EXPECT_EQ(Camera::screen_size(), glm::ivec2(800, 800));
}

TEST(CameraProjection, MainIsTheFirstActiveTaggedCamera) {
  TestWorld world;
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject& untagged = world.object("Untagged");
  world.add<Camera>(untagged);
  GameObject& off = world.object("Off");
  off.set_tag("MainCamera");
  world.add<Camera>(off).set_enabled(false);
  GameObject& hidden = world.object("Hidden");
  hidden.set_tag("MainCamera");
  world.add<Camera>(hidden);
  // The camera itself stays enabled here; its inactive object alone must rule it out, just as the
  // disabled component above does on an active object.
  hidden.set_active(false);
  GameObject& first = world.object("First");
  first.set_tag("MainCamera");
  Camera& main = world.add<Camera>(first);
  GameObject& second = world.object("Second");
  second.set_tag("MainCamera");
  world.add<Camera>(second);
  EXPECT_EQ(Camera::main(), &main);
  // This object was created before the current main camera, so it takes over at once. An answer
  // remembered from the earlier call would fail here.
  hidden.set_active(true);
  EXPECT_EQ(&Camera::main()->game_object(), &hidden) << "scene order";
}

TEST(CameraProjection, SceneDataSetsTheLensAndThePlaneOfTheCameraStaysFinite) {
  TestWorld world;
  world.load_text(R"({"format": 1, "objects": [{"name": "Eye", "tag": "MainCamera", "components": [)"
                  R"({"type": "Camera", "field_of_view": 90, "near": 0.5, "far": 250}]}]})");
  Camera* camera = Camera::main();
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->field_of_view(), 90.0f);
  EXPECT_FLOAT_EQ(camera->near_plane(), 0.5f);
  EXPECT_FLOAT_EQ(camera->far_plane(), 250.0f);
  EXPECT_FLOAT_EQ(camera->aspect(), 1280.0f / 720.0f);
  // This point lies in the camera's own plane, at depth 0, where the perspective divide has no
  // finite result.
  const Vec3 beside = camera->world_to_screen({1, 0, 0});
  EXPECT_TRUE(std::isfinite(beside.x) && std::isfinite(beside.y)) << "no divide by a zero depth";
  EXPECT_EQ(beside.z, 0.0f);
  EXPECT_GT(beside.x, 1280.0f) << "to the right, far off the screen";
}

}  // namespace
}  // namespace colony::test
