// The shipped scenes as a player sees them, read without a window: every panel's
// controls on the screen, apart from each other and clear of the banner ad at the
// smallest and largest window sizes; creatures that stand on their own standing on the
// ground; and the objective points in the open, not inside a rock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "combat/floating_enemy.h"
#include "core/pref_keys.h"
#include "mission/levels.h"
#include "platform/input/joystick.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/terrain.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/visual/creature_visual.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

constexpr int kMenuScene = 0, kGameScene = 1;
// The desktop's banner: the standard size in UI units, scaled like the UI, at the top
// centre (src/app/desktop.cpp).
constexpr float kBannerWidth = 320, kBannerHeight = 50;
// A generous width of a DejaVu Sans glyph, in font sizes, to tell how far a text reaches.
constexpr float kGlyphWidth = 0.62f;

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

struct Box {
  Vec2 min{0.0f}, max{0.0f};
  bool empty() const { return max.x <= min.x || max.y <= min.y; }
  bool overlaps(const Box& o) const { return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y; }
  Box merged(const Box& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {glm::min(min, o.min), glm::max(max, o.max)};
  }
};

std::string describe(const Box& b) {
  std::ostringstream out;
  out << "(" << b.min.x << ", " << b.min.y << ") to (" << b.max.x << ", " << b.max.y << ")";
  return out.str();
}

// What a text covers of its rect: its lines' estimated width, placed by its alignment.
Box text_extent(const Text& text, const ScreenRect& r) {
  const std::string& s = text.text();
  size_t longest = 0, lines = 1, run = 0;
  for (char c : s) {
    if (c == '\n') {
      ++lines;
      run = 0;
    } else {
      longest = std::max(longest, ++run);
    }
  }
  const float size = text.font_size() * UiSystem::screen_scale();  // the painter scales type with the UI
  float width = static_cast<float>(longest) * kGlyphWidth * size;
  if (width > r.width) {  // wraps
    lines += static_cast<size_t>(std::ceil(width / r.width)) - 1;
    width = r.width;
  }
  const float height = static_cast<float>(lines) * size;
  float left = r.x;
  if (text.alignment() == TextAlignment::Center) left = r.x + (r.width - width) * 0.5f;
  if (text.alignment() == TextAlignment::Right) left = r.x + r.width - width;
  const float bottom = r.y + (r.height - height) * 0.5f;
  return {{left, bottom}, {left + width, bottom + height}};
}

// What an object and everything under it show on the screen.
Box extent(const GameObject& object) {
  Box box;
  if (const auto* rect = object.get_component<RectTransform>()) {
    const ScreenRect r = rect->rect();
    const auto* image = object.get_component<Image>();
    const bool shape = object.get_component<Button>() || object.get_component<Slider>() ||
                       object.get_component<Joystick>() || (image && image->color().w > 0.0f);
    if (shape) box = {r.min(), r.max()};
    if (const auto* text = object.get_component<Text>(); text && !text->text().empty())
      box = box.merged(text_extent(*text, r));
  }
  for (const auto& child : object.children()) box = box.merged(extent(*child));
  return box;
}

struct Panel {
  std::string scene;
  std::string path;
  std::vector<std::string> moving;                         // placed during play
  std::vector<std::pair<std::string, std::string>> apart;  // never shown together
};

// Each panel's direct children are its controls.
const std::vector<Panel>& panels() {
  static const std::vector<Panel> list = {
      {"menu", "Canvas/Main", {}, {}},
      {"menu", "Canvas/Shop", {}, {{"Buy", "Next"}}},
      {"menu", "Canvas/Settings", {}, {}},
      {"menu", "Canvas/About", {}, {}},
      {"menu", "Canvas/Loading", {}, {}},
      {"menu", "Canvas/Levels", {}, {}},
      {"menu", "Canvas/Entering", {}, {}},
      {"menu", "Canvas/UpdateScreen/Dialog", {}, {}},
      {"menu", "Canvas/UpToDateScreen/Dialog", {}, {}},
      {"menu", "Canvas/NoConnection", {}, {}},
      {"game", "HUD/Screens/Play", {"Marker"}, {}},
      {"game", "HUD/Screens/Pause", {}, {}},
      {"game", "HUD/Screens/Failed", {}, {}},
      {"game", "HUD/Screens/Cleared", {}, {}},
      {"game", "HUD/Screens/Stopped", {}, {}},
  };
  return list;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class ShippedLayout : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(ShippedLayout, ControlsStayOnTheScreenApartAndClearOfTheBanner) {
  const glm::ivec2 screen = GetParam();
  const Box whole{{0.0f, 0.0f}, Vec2(screen)};
  const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
  const float s = UiSystem::scale_for(Vec2(screen));
  const Box banner{{w * 0.5f - kBannerWidth * s * 0.5f, h - kBannerHeight * s},
                   {w * 0.5f + kBannerWidth * s * 0.5f, h}};
  for (const std::string scene : {"menu", "game"}) {
    TestWorld world(shipped_assets());
    world.engine().load_scene(scene == "menu" ? kMenuScene : kGameScene);
    world.engine().set_screen_size(screen.x, screen.y);
    for (const Panel& panel : panels()) {
      if (panel.scene != scene) continue;
      const GameObject* root = world.scene().find(panel.path);
      ASSERT_NE(root, nullptr) << panel.path;
      std::vector<std::pair<std::string, Box>> controls;
      for (const auto& child : root->children()) {
        if (listed(panel.moving, child->name())) continue;
        const Box box = extent(*child);
        if (box.empty()) continue;
        const std::string where = panel.path + "/" + child->name() + " " + describe(box);
        EXPECT_TRUE(box.min.x >= whole.min.x && box.min.y >= whole.min.y && box.max.x <= whole.max.x &&
                    box.max.y <= whole.max.y)
            << where << " leaves the screen";
        EXPECT_FALSE(box.overlaps(banner)) << where << " is under the banner ad";
        controls.emplace_back(child->name(), box);
      }
      for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
          const auto& a = controls[i].first;
          const auto& box_a = controls[i].second;
          const auto& b = controls[j].first;
          const auto& box_b = controls[j].second;
          const bool never_together = std::any_of(panel.apart.begin(), panel.apart.end(), [&](const auto& pair) {
            return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
          });
          if (never_together) continue;
          EXPECT_FALSE(box_a.overlaps(box_b))
              << panel.path << ": " << a << " " << describe(box_a) << " and " << b << " " << describe(box_b);
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ShippedLayout,
                         ::testing::Values(glm::ivec2(800, 600), glm::ivec2(1280, 720), glm::ivec2(1920, 1080)),
                         [](const auto& info) {
                           return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

template <class T>
const T* on_self_or_ancestor(const GameObject& object) {
  for (const GameObject* o = &object; o; o = o->parent())
    if (const T* found = o->get_component<T>(); found && found->enabled()) return found;
  return nullptr;
}

class ShippedLevel : public ::testing::TestWithParam<int> {};

// A creature drawn without a body of its own stands with its feet at its position: on
// the ground, not in the air and not buried in a hill. Creatures walked by a locomotion
// body or a navigation agent find the ground themselves; flying ones are meant to be up.
TEST_P(ShippedLevel, CreaturesStandOnTheGroundAndObjectivesAreInTheOpen) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(GetParam());
  world.engine().load_scene(kGameScene);
  world.frames(1);
  const Terrain* ground = world.scene().find_component<Terrain>();
  ASSERT_NE(ground, nullptr);
  for (const CreatureVisual* visual : world.scene().find_components<CreatureVisual>()) {
    const GameObject& object = visual->game_object();
    if (!object.active_in_hierarchy() || on_self_or_ancestor<LocomotionBody>(object) ||
        on_self_or_ancestor<NavMeshAgent>(object) || on_self_or_ancestor<floating_enemy>(object))
      continue;
    const Vec3 p = object.transform().position();
    EXPECT_NEAR(p.y, ground->height_at_world(p), 0.1f) << object.path() << " at x " << p.x << ", z " << p.z;
  }

  const Levels* levels = world.scene().find_component<Levels>();
  ASSERT_NE(levels, nullptr);
  const auto& objective = levels->Objectives_.at(static_cast<size_t>(GetParam()));
  ASSERT_TRUE(objective);
  const Vec3 point = objective->transform().position();
  EXPECT_GE(point.y, ground->height_at_world(point)) << "the objective is under the ground";
  for (const BoxCollider* box : world.scene().find_components<BoxCollider>()) {
    if (!box->game_object().active_in_hierarchy()) continue;
    const Vec3 local = box->transform().inverse_transform_point(point) - box->center;
    const bool inside = glm::all(glm::lessThan(glm::abs(local), box->size * 0.5f));
    EXPECT_FALSE(inside) << "the objective is inside " << box->game_object().path();
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(0, 9));

}  // namespace
}  // namespace colony::test
