// The shipped game scene against what the mission driver and the result screens rely
// on: a start point, an objective and a level group for every level, the guards, the
// captives and the wave templates, and a quiet run of every level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/pref_keys.h"
#include "mission/levels.h"
#include "mission/playscreen.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"
#include "utilities/world_bounds.h"

namespace colony::test {
namespace {

constexpr int kLevels = 9;

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

GameObject& game_object(TestWorld& world) {
  GameObject* game = world.scene().find("Game");
  if (!game) throw std::runtime_error("the shipped game scene has no Game object");
  return *game;
}

void expect_entries(const std::vector<Ref<GameObject>>& list, size_t at_least, const std::string& what) {
  EXPECT_GE(list.size(), at_least) << what;
  for (size_t i = 0; i < list.size(); ++i) EXPECT_TRUE(list[i]) << what << " entry " << i;
}

void expect_team(const Ref<GameObject>& object, const std::string& what) {
  ASSERT_TRUE(object) << what;
  EXPECT_NE(object->get_component<Team>(), nullptr) << what << " has no Team";
}

TEST(ShippedGameScene, WiresEveryListTheLevelsUse) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(8);
  world.engine().load_scene(Playscreen::kGameScene);
  const Levels& levels = *game_object(world).get_component<Levels>();
  const Playscreen& screens = *game_object(world).get_component<Playscreen>();

  expect_entries(levels.Plyr_Pos, kLevels, "Plyr_Pos");
  expect_entries(levels.Objectives_, kLevels, "Objectives_");
  expect_entries(screens.Levels, kLevels, "Playscreen.Levels");
  expect_entries(screens.screens, 5, "screens");
  expect_entries(levels.Queen_Guard, 2, "Queen_Guard");
  for (size_t i = 0; i < levels.Queen_Guard.size(); ++i)
    expect_team(levels.Queen_Guard[i], "guard " + std::to_string(i));
  expect_team(levels.Queen, "Queen");
  expect_team(levels.Clan_member, "Clan_member");
  expect_team(levels.Clan_1, "Clan_1");
  expect_team(levels.Clan_2, "Clan_2");
  // Freed captives, and Clan_2 from the start of level 6, follow whatever their Team
  // names: without it the rescue can never reach the queen.
  for (const Ref<GameObject>* clan : {&levels.Clan_member, &levels.Clan_1, &levels.Clan_2})
    EXPECT_TRUE((*clan)->get_component<Team>()->Player) << (*clan)->name() << " follows nothing";
  EXPECT_TRUE(levels.Queen->get_component<Team>()->enabled()) << "level 2 needs her Team on";
  EXPECT_TRUE(levels.Clr_Pos && levels.Obj_object && levels.Obj && levels.Meter && levels.Objective);

  expect_entries(levels.points, 1, "points");
  expect_entries(levels.Enmy, 1, "Enmy");
  expect_entries(levels.points_last, 4, "points_last");
  expect_entries(levels.Enmy_last, 4, "Enmy_last");
  for (const auto* templates : {&levels.Enmy, &levels.Enmy_last})
    for (const Ref<GameObject>& model : *templates) {
      ASSERT_TRUE(model);
      EXPECT_NE(model->get_component<Enemy_Script>(), nullptr) << model->name();
    }
  EXPECT_EQ(levels.Cntr_enmy, 0);
  EXPECT_FALSE(levels.Can_create);
}

class ShippedLevel : public ::testing::TestWithParam<int> {};

TEST_P(ShippedLevel, StartsOnItsPointWithItsGroupAndRunsWithoutWarnings) {
  const int level = GetParam();
  TestWorld world(shipped_assets());
  prefs::Lvl.set(level);
  world.engine().load_scene(Playscreen::kGameScene);
  Levels& levels = *game_object(world).get_component<Levels>();
  const Playscreen& screens = *game_object(world).get_component<Playscreen>();
  world.seconds(5.0f);

  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
  EXPECT_EQ(levels.Lvl_Check, level);
  for (int i = 0; i < kLevels; ++i)
    EXPECT_EQ(screens.Levels[static_cast<size_t>(i)]->active_self(), i == level) << "group " << i;
  const Vec3 start = levels.Plyr_Pos[static_cast<size_t>(level)]->transform().position();
  const Vec3 spawn_offset = levels.Player->transform().position() - start;
  EXPECT_LT(std::hypot(spawn_offset.x, spawn_offset.z), 0.5f) << "the player stands on the level's start";
  EXPECT_EQ(screens.Screen_counter, Playscreen::kPlaying) << "nothing is won or lost by standing still";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ShippedLevel, ::testing::Range(0, kLevels));

// Left alone for a minute, level 3's food is where the designer put it: it lies on the
// nest's rise and must not roll back toward the start.
TEST(ShippedGameScene, Level3sFoodStaysWhereItLiesForAMinute) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(3);
  world.engine().load_scene(Playscreen::kGameScene);
  GameObject* food = world.scene().find("LevelGroups/Level3/Food3");
  ASSERT_NE(food, nullptr);
  world.seconds(1.0f);
  const Vec3 placed = food->transform().position();
  world.seconds(60.0f);
  EXPECT_LT(glm::distance(food->transform().position(), placed), 0.1f)
      << "from z " << placed.z << " to " << food->transform().position().z;
}

// Space held (letting go of walls) while walking at the ground's edge: the creature is
// held at the edge instead of dropping below the world for ever.
TEST(ShippedGameScene, TheCreatureCannotWalkOffTheWorld) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  GameObject& player = *world.scene().find("Player");
  player.transform().set_position({160.0f, 0.6f, 240.0f});  // flat ground 20 short of the north edge
  world.seconds(1.0f);
  InputModule& input = *Engine::current().module<InputModule>();
  input.key_down(Key::Space);
  input.scripted_stick({0.0f, 1.0f});  // on, away from the camera behind it
  float lowest = player.transform().position().y;
  float furthest = 0.0f;
  for (int second = 0; second < 30; ++second) {
    world.seconds(1.0f);
    const Vec3 p = player.transform().position();
    lowest = std::min(lowest, p.y);
    furthest = std::max(furthest, p.z);
    EXPECT_TRUE(p.x >= 0.0f && p.x <= 260.0f && p.z >= 0.0f && p.z <= 260.0f) << p.x << " " << p.z;
  }
  EXPECT_GT(lowest, -1.0f) << "it fell below the world";
  EXPECT_GT(furthest, 255.0f) << "it walked up to the edge";
  EXPECT_EQ(Playscreen::kPlaying, game_object(world).get_component<Playscreen>()->Screen_counter);
}

// Food pushed below the world comes back where it lay, so level 0 can still be won.
TEST(ShippedGameScene, FoodBelowTheWorldComesBack) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  GameObject& food = *world.scene().find("LevelGroups/Level0/Food0");
  world.seconds(1.0f);
  const Vec3 lay = food.transform().position();
  food.transform().set_position(lay - Vec3(0.0f, 30.0f, 0.0f));
  world.seconds(2.0f);
  const Vec3 back = food.transform().position();
  EXPECT_LT(std::hypot(back.x - lay.x, back.z - lay.z), 0.5f);
  EXPECT_NEAR(back.y, lay.y, 0.2f);
}

// The practice range's launcher lobs a shell every half second at the scarecrow: each
// lands and bursts on the ground, none sinks through it to be put back by the world's edge.
TEST(ShippedGameScene, TheLaunchersShellsBurstOnTheGround) {
  TestWorld world(shipped_assets());
  prefs::Lvl.set(0);
  world.engine().load_scene(Playscreen::kGameScene);
  const WorldBounds* bounds = world.scene().find_component<WorldBounds>();
  ASSERT_NE(bounds, nullptr);
  int fired = 0;
  float lowest = 1e9f;
  std::vector<GameObject*> shells;
  for (int frame = 0; frame < 8 * 60; ++frame) {
    world.frames(1);
    shells.clear();
    for (const auto& root : world.scene().roots())
      if (root->name() == "FireShell") shells.push_back(root.get());
    for (GameObject* shell : shells) lowest = std::min(lowest, shell->transform().position().y);
    fired = std::max(fired, static_cast<int>(shells.size()));
  }
  EXPECT_GE(fired, 2) << "the launcher fires";
  EXPECT_LE(fired, 7) << "shells burst on landing rather than living out their 4 s";
  EXPECT_EQ(bounds->put_back_count(), 0);
  EXPECT_GT(lowest, -1.0f) << "no shell went into the ground";
}

}  // namespace
}  // namespace colony::test
