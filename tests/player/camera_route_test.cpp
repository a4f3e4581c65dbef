// The follow camera on the shipped scenes, along the routes where players lost the
// creature: over a wall's top, over a block, round the queen's nest, into the food.
// Every frame: the picture does not roll, the creature is on screen and not hidden
// (whatever is in the line of sight is being faded), and the camera turns and moves
// within its bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/camera/camera.h"
#include "platform/input/input_module.h"
#include "platform/locomotion/follow_camera.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

constexpr float kFrame = TestWorld::kFrame;
// A blocker may stand in the line of sight at more than this opacity for at most
// kOpaqueFrames frames while it fades.
constexpr float kSeeThrough = 0.6f;
constexpr int kOpaqueFrames = 5;
// Of the screen: the creature stays inside this margin.
constexpr float kScreenMargin = 0.08f;
// The camera comes no closer to the creature than this on these routes.
constexpr float kClosest = 1.0f;

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

struct Route {
  const char* name;
  int level;
  // Where the creature is put and which way the view faces (degrees about up, 0 = +z);
  // no start keeps the level's own.
  std::optional<Vec3> start;
  float facing;
  float seconds;
  // The joystick through the route: from the time since the start (seconds), where the
  // creature is and the control frame the joystick is read in.
  std::function<Vec2(float, const Transform& creature, const Transform& view)> stick;
  // What the route must have reached, checked at its end.
  std::function<void(const Transform& creature, float highest)> reached;
};

struct Sample {
  Vec3 position{0.0f};
  Quat rotation{};
};

class CameraRouteTest : public ::testing::TestWithParam<Route> {
 protected:
  void load(int level) {
    prefs::Lvl.set(level);
    world.engine().load_scene(Playscreen::kGameScene);
    player = world.scene().find("Player");
    GameObject* camera_object = world.scene().find("MainCamera");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(camera_object, nullptr);
    camera = camera_object->get_component<Camera>();
    follow = camera_object->get_component<FollowCamera>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(follow, nullptr);
  }

  InputModule& input() { return *InputModule::current(); }

  // Why the creature is hidden this frame from the camera, or empty: a hit on
  // anything but the creature that is not being faded.
  std::string blocker(Vec3 from, Vec3 to, int& opaque_frames) const {
    const Vec3 span = to - from;
    const float length = glm::length(span) - 0.3f;
    if (length <= 0.0f) return {};
    const Vec3 direction = span / glm::length(span);
    Vec3 origin = from;
    float left = length;
    bool opaque = false;
    std::string what;
    for (int i = 0; i < 6 && left > 0.0f; ++i) {
      const auto hit = Physics::raycast(origin, direction, left);
      if (!hit) break;
      const GameObject& other = hit->object.deref();
      const bool trigger = hit->collider && hit->collider->is_trigger;
      if (!trigger && &other != player && !other.is_descendant_of(*player)) {
        const float alpha = follow->fade_of(other);
        if (alpha >= 1.0f) return other.name() + " (not fading)";
        if (alpha > kSeeThrough) {
          opaque = true;
          what = other.name();
        }
      }
      origin += direction * (hit->distance + 1e-3f);
      left -= hit->distance + 1e-3f;
    }
    opaque_frames = opaque ? opaque_frames + 1 : 0;
    if (opaque_frames > kOpaqueFrames) return what + " (still opaque)";
    return {};
  }

  TestWorld world{shipped_assets()};
  GameObject* player = nullptr;
  Camera* camera = nullptr;
  FollowCamera* follow = nullptr;
};

float rotation_angle(Quat a, Quat b) {
  return glm::degrees(2.0f * std::acos(std::clamp(std::abs(glm::dot(a, b)), 0.0f, 1.0f)));
}

TEST_P(CameraRouteTest, KeepsTheHorizonLevelAndTheCreatureInSightWithinItsBounds) {
  const Route& route = GetParam();
  load(route.level);
  world.seconds(1.0f);  // settle onto the ground
  Transform& body = player->transform();
  if (route.start) {
    body.set_position(*route.start);
    body.set_rotation(angle_axis(route.facing, kWorldUp));
    follow->camera_target().set_rotation(angle_axis(route.facing, kWorldUp));
    world.seconds(1.0f);
  }
  const glm::ivec2 screen = Camera::screen_size();
  const float turn_bound = follow->max_turn_speed * kFrame + 1e-2f;
  const float move_bound = follow->max_speed * kFrame + 1e-3f;
  const float reach = std::hypot(follow->distance, follow->height);
  Sample last{camera->transform().position(), camera->transform().rotation()};
  float worst_turn = 0.0f, worst_move = 0.0f, worst_roll = 0.0f, highest = body.position().y;
  float closest = 1e9f;
  int faded_frames = 0;
  int opaque_frames = 0;
  const int frames = static_cast<int>(route.seconds / kFrame);
  for (int f = 0; f < frames; ++f) {
    const Vec2 stick = route.stick(static_cast<float>(f) * kFrame, body, follow->camera_target());
    input().scripted_axis("Horizontal", stick.x);
    input().scripted_axis("Vertical", stick.y);
    world.frames(1, kFrame);
    const Transform& view = camera->transform();
    std::ostringstream at;
    at << route.name << " frame " << f << ": creature at " << body.position().x << ", " << body.position().y << ", "
       << body.position().z << ", camera at " << view.position().x << ", " << view.position().y << ", "
       << view.position().z;
    // Roll: the picture's right axis stays level.
    const float roll = glm::degrees(std::asin(std::clamp(view.right().y, -1.0f, 1.0f)));
    worst_roll = std::max(worst_roll, std::abs(roll));
    ASSERT_LT(std::abs(roll), 0.01f) << at.str();
    // On screen, in front of the camera.
    const Vec3 seen = camera->world_to_screen(body.position());
    ASSERT_GT(seen.z, 0.0f) << at.str();
    ASSERT_GT(seen.x, kScreenMargin * screen.x) << at.str();
    ASSERT_LT(seen.x, (1.0f - kScreenMargin) * screen.x) << at.str();
    ASSERT_GT(seen.y, kScreenMargin * screen.y) << at.str();
    ASSERT_LT(seen.y, (1.0f - kScreenMargin) * screen.y) << at.str();
    // Neither a speck in the distance nor an extreme close-up.
    const float away = glm::length(view.position() - body.position());
    ASSERT_LT(away, reach + 0.5f) << at.str();
    ASSERT_GT(away, kClosest) << at.str();
    closest = std::min(closest, away);
    faded_frames += follow->fades().empty() ? 0 : 1;
    const std::string hidden = blocker(view.position(), body.position(), opaque_frames);
    ASSERT_TRUE(hidden.empty()) << at.str() << ": hidden by " << hidden;
    // Bounded turn and move.
    const float turn = rotation_angle(last.rotation, view.rotation());
    const float move = glm::length(view.position() - last.position);
    worst_turn = std::max(worst_turn, turn);
    worst_move = std::max(worst_move, move);
    ASSERT_LE(turn, turn_bound) << at.str();
    ASSERT_LE(move, move_bound) << at.str();
    // Never looking down steeper than its highest elevation allows.
    ASSERT_GT(angle_between(view.forward(), -kWorldUp), 90.0f - follow->max_elevation - 1.0f) << at.str();
    last = {view.position(), view.rotation()};
    highest = std::max(highest, body.position().y);
  }
  route.reached(body, highest);
  RecordProperty("worst_turn_degrees_per_frame", std::to_string(worst_turn));
  RecordProperty("worst_move_per_frame", std::to_string(worst_move));
  std::printf(
      "%s: worst turn %.3f deg/frame, worst move %.3f per frame, worst roll %.4f deg, closest %.2f, "
      "%d of %d frames fading something\n",
      route.name, static_cast<double>(worst_turn), static_cast<double>(worst_move), static_cast<double>(worst_roll),
      static_cast<double>(closest), faded_frames, frames);
}

Vec2 forward(float, const Transform&, const Transform&) { return {0.0f, 1.0f}; }

// The stick that walks along a world direction, read in the view's frame.
Vec2 toward(Vec3 direction, const Transform& view) {
  const Vec3 ahead = normalize_or_zero(project_on_plane(view.forward(), kWorldUp));
  const Vec3 side = normalize_or_zero(project_on_plane(view.right(), kWorldUp));
  return {glm::dot(direction, side), glm::dot(direction, ahead)};
}

// Up to the queen, then round her at about 3.5 (her guards stand 2 either side).
constexpr Vec3 kNest{126.0f, 1.0f, 181.84f};
Vec2 round_the_nest(float t, const Transform& creature, const Transform& view) {
  Vec3 out = creature.position() - kNest;
  out.y = 0.0f;
  const float radius = glm::length(out);
  if (t < 3.0f && radius > 3.5f) return toward(-out / radius, view);
  const Vec3 along = glm::normalize(glm::cross(kWorldUp, out));
  return toward(glm::normalize(along + out / radius * (3.5f - radius)), view);
}

INSTANTIATE_TEST_SUITE_P(ShippedScene, CameraRouteTest,
                         ::testing::Values(
                             // Wall0 stands 3 high, 0.6 thick, across x = 34 from z = 41 to 47: up its east face,
                             // over the top and down the west face.
                             Route{"OverWall0sTop", 0, Vec3(37.0f, 0.6f, 44.0f), -90.0f, 7.0f, forward,
                                   [](const Transform& t, float highest) {
                                     EXPECT_GT(highest, 2.8f) << "never reached the top";
                                     EXPECT_LT(t.position().x, 33.5f) << "never got down the far side";
                                   }},
                             // Rock0, a 3 x 2 x 2.5 block at (48, 52): over it from the south.
                             Route{"OverTheBlock", 0, Vec3(48.0f, 0.6f, 47.0f), 0.0f, 6.0f, forward,
                                   [](const Transform& t, float highest) {
                                     EXPECT_GT(highest, 1.8f) << "never went over it";
                                     EXPECT_GT(t.position().z, 54.0f) << "never got past it";
                                   }},
                             // Level 3 (the queen and her guards at the nest, nothing to clear it on the way):
                             // from the nest's open side up to the queen, then round and round among her guards.
                             Route{"AroundTheNest", 3, Vec3(126.0f, 1.4f, 173.0f), 0.0f, 14.0f, round_the_nest,
                                   [](const Transform& t, float) {
                                     EXPECT_LT(glm::length(t.position() - Vec3(kNest.x, t.position().y, kNest.z)),
                                               6.0f);
                                   }},
                             // Level 0's food lies just ahead of the start: walk into it and on.
                             Route{"NextToTheFood", 0, std::nullopt, 0.0f, 5.0f, forward,
                                   [](const Transform& t, float highest) {
                                     EXPECT_LT(highest, 1.2f) << "climbed onto the food";
                                     EXPECT_GT(t.position().z, 44.0f);
                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace colony::test
