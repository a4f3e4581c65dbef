#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/pref_keys.h"
#include "mission_world.h"

namespace colony::test {
namespace {

void expect_near(Vec3 actual, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

// What the setup leaves behind, level by level; "scene" means the value the scene gave.
struct SetupCase {
  int level;
  std::optional<std::string> text;  // nullopt: the scene's own text
  bool queen_active;
  bool queen_team_enabled;
  bool guards_active;
  bool homes_active;
  bool guards_follow_queen;
  bool marker_shown;
  std::optional<int> counter;  // Lvl_Cntr; nullopt: the scene's value
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << "level " << c.level; }

class LevelSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(LevelSetup, ArrangesTheLevelAsItsRowSays) {
  const SetupCase& c = GetParam();
  MissionWorld m;
  m.food({10.0f, 0.0f, 300.0f});
  m.food({20.0f, 0.0f, 300.0f});
  m.levels->Queen_dead = true;  // the setup starts every level with a living queen
  const Vec3 player_start = m.player->transform().position();
  const Quat player_turn = glm::angleAxis(glm::radians(30.0f), Vec3(0.0f, 1.0f, 0.0f));
  m.player->transform().set_rotation(player_turn);
  m.start(c.level);

  EXPECT_EQ(m.objective->text(), c.text.value_or(kSceneObjective));
  EXPECT_EQ(m.queen->active_self(), c.queen_active);
  EXPECT_EQ(m.queen_team().enabled(), c.queen_team_enabled);
  EXPECT_EQ(m.guard0->active_self(), c.guards_active);
  EXPECT_EQ(m.guard1->active_self(), c.guards_active);
  EXPECT_EQ(m.guard_home0->active_self(), c.homes_active);
  EXPECT_EQ(m.guard_home1->active_self(), c.homes_active);
  for (GameObject* guard : {m.guard0, m.guard1}) {
    const Team& team = m.team(*guard);
    EXPECT_EQ(team.IsWith_Player, c.guards_follow_queen) << guard->name();
    EXPECT_EQ(team.Player.get(), c.guards_follow_queen ? m.queen : nullptr) << guard->name();
  }
  EXPECT_EQ(m.marker_shown(), c.marker_shown);
  EXPECT_EQ(m.levels->Obj_Contrl_Bool, !c.marker_shown);
  EXPECT_EQ(m.levels->Lvl_Cntr, c.counter.value_or(kSceneCounter));
  EXPECT_FALSE(m.levels->Queen_dead);

  // Common steps: the food of the scene, and the start point of the level if it has one.
  EXPECT_EQ(m.levels->Food.size(), 2u);
  EXPECT_EQ(m.levels->Food_Cntr, c.level == 0 ? 2 : kSceneCount);
  const bool has_start = c.level >= 0 && c.level < MissionWorld::kLevelCount;
  expect_near(m.player->transform().position(),
              has_start ? m.start_points[static_cast<size_t>(c.level)]->transform().position() : player_start,
              "player position");
  EXPECT_NEAR(glm::dot(m.player->transform().rotation(), player_turn), 1.0f, 1e-5f) << "the rotation is kept";

  // Nothing else happens in the first frame of a scene arranged this way.
  m.world.frames(1);
  EXPECT_EQ(m.screen(), Playscreen::kPlaying);
  if (has_start) {
    EXPECT_EQ(m.levels->Lvl_Check, c.level);
  }
}

// level, text, queen active, her Team enabled, guards active, homes active, guards
// follow the queen, marker shown, Lvl_Cntr
const SetupCase kSetupCases[] = {
    {0, "Eat Something to gain health", false, true, false, false, false, true, 0},
    {1, "Find your Queen", true, false, true, false, true, true, 0},
    {2, "Follow queen and save him from enemies", true, true, true, true, true, false, 0},
    {3, "Find food for Queen", true, false, true, true, false, true, 0},
    {4, "Kill 0 enimies", true, false, true, true, false, true, 0},
    {5, "Rescue your Clan_member", true, false, true, true, false, true, 0},
    {6, "Rescue your another Clan_member", true, false, true, true, false, true, 0},
    {7, "Protect Queen", true, true, true, true, false, false, std::nullopt},
    {8, std::nullopt, true, true, true, true, false, true, std::nullopt},
    {9, std::nullopt, true, true, true, true, false, true, std::nullopt},
    {-1, std::nullopt, true, true, true, true, false, true, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSetup, ::testing::ValuesIn(kSetupCases),
                         [](const ::testing::TestParamInfo<SetupCase>& info) {
                           return info.param.level < 0 ? std::string("minus1")
                                                       : "level" + std::to_string(info.param.level);
                         });

// Level 1 places the queen and her guards in world coordinates, level 2 uses the same
// numbers relative to each one's parent.
TEST(LevelSetupPlaces, Level1InTheWorldLevel2RelativeToTheParent) {
  for (const int level : {1, 2}) {
    MissionWorld m;
    GameObject& nest = m.world.object("Nest");
    nest.transform().set_position({10.0f, -3.0f, 5.0f});
    // Each starts somewhere else, so a creature the setup misses is seen to stay there.
    float x = 40.0f;
    for (GameObject* creature : {m.queen, m.guard0, m.guard1}) {
      creature->set_parent(&nest);
      creature->transform().set_position({x, 0.0f, 40.0f});
      x += 10.0f;
    }
    m.start(level);

    const Vec3 queen{126.0f, 1.0f, 181.84f};
    const Vec3 guard0{128.0f, 1.0f, 181.84f};
    const Vec3 guard1{124.0f, 1.0f, 181.84f};
    const std::string at = "level " + std::to_string(level);
    if (level == 1) {
      expect_near(m.queen->transform().position(), queen, at + " queen");
      expect_near(m.guard0->transform().position(), guard0, at + " guard 0");
      expect_near(m.guard1->transform().position(), guard1, at + " guard 1");
    } else {
      expect_near(m.queen->transform().local_position(), queen, at + " queen");
      expect_near(m.guard0->transform().local_position(), guard0, at + " guard 0");
      expect_near(m.guard1->transform().local_position(), guard1, at + " guard 1");
      expect_near(m.queen->transform().position(), queen + Vec3(10.0f, -3.0f, 5.0f), at + " queen in the world");
    }
  }
}

TEST(LevelSetupPlaces, RecordsTheReferenceObjectsLocalAndWorldPosition) {
  MissionWorld m;
  GameObject& holder = m.world.object("Holder");
  holder.transform().set_position({100.0f, 0.0f, 0.0f});
  m.reference->set_parent(&holder);  // keeps its world position (3, 4, 5)
  m.start(8);
  expect_near(m.levels->Location, {3.0f, 4.0f, 5.0f}, "Location");
  expect_near(m.levels->Local_Location, {-97.0f, 4.0f, 5.0f}, "Local_Location");
}

TEST(LevelSetupFollow, Level2SendsTheQueenToTheClearPointAndLevel7AfterThePlayer) {
  {
    MissionWorld m;
    m.start(2);
    EXPECT_EQ(m.queen_team().Player.get(), m.clear_point);
    EXPECT_TRUE(m.queen_team().IsWith_Player);
  }
  {
    MissionWorld m;
    m.queen_team().set_enabled(false);
    m.start(7);
    EXPECT_EQ(m.queen_team().Player.get(), m.player);
    EXPECT_TRUE(m.queen_team().enabled());
  }
}

TEST(LevelSetupCounts, Level4CountsTheActiveEnemiesIntoItsText) {
  MissionWorld m;
  for (int i = 0; i < 6; ++i) m.enemy({300.0f, 0.0f, 10.0f * static_cast<float>(i)});
  m.enemy({300.0f, 0.0f, 100.0f}).set_active(false);  // not counted
  GameObject& fallen = m.world.object("Fallen");
  fallen.set_active(false);
  m.enemy({300.0f, 0.0f, 110.0f}, &fallen);  // inactive through its parent: not counted
  m.start(4);
  EXPECT_EQ(m.objective->text(), "Kill 6 enimies");
  EXPECT_EQ(m.levels->Enemy_counter, 6);
  EXPECT_EQ(m.levels->Enemies.size(), 6u);
}

TEST(LevelSetupCounts, Levels5And6HoldTheirCaptiveAndCountTheGuardsOfIt) {
  struct Case {
    int level;
    GameObject* MissionWorld::*captive;
  };
  for (const Case c : {Case{5, &MissionWorld::clan_member}, Case{6, &MissionWorld::clan_1}}) {
    MissionWorld m;
    m.enemy({300.0f, 0.0f, 0.0f});
    m.enemy({300.0f, 0.0f, 10.0f});
    m.start(c.level);
    GameObject& captive = *(m.*c.captive);
    EXPECT_FALSE(m.team(captive).enabled()) << c.level;
    EXPECT_EQ(captive.tag(), "Untagged") << c.level;
    EXPECT_EQ(m.levels->Enemy_counter, 2) << c.level;
    // The other two clan members are left alone, except that level 6 makes Clan_2 follow.
    GameObject& other = c.level == 5 ? *m.clan_1 : *m.clan_member;
    EXPECT_TRUE(m.team(other).enabled()) << c.level;
    EXPECT_EQ(other.tag(), "Clan_member") << c.level;
    EXPECT_EQ(m.team(*m.clan_2).IsWith_Player, c.level == 6) << c.level;
  }
}

// Playscreen's creation switches on the level's group first, so the setup counts only
// the food and the enemies of the level being played.
TEST(LevelSetupCounts, CountsOnlyTheGroupOfTheCurrentLevel) {
  MissionWorld m;
  m.food({10.0f, 0.0f, 300.0f}, m.level_groups[0]);
  m.food({20.0f, 0.0f, 300.0f}, m.level_groups[0]);
  m.food({30.0f, 0.0f, 300.0f}, m.level_groups[3]);
  m.enemy({300.0f, 0.0f, 0.0f}, m.level_groups[4]);
  m.start(0);
  EXPECT_EQ(m.levels->Food_Cntr, 2);
  EXPECT_FALSE(m.level_groups[3]->active_self());

  // Nothing vanished, so the level is not won.
  m.world.frames(3);
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
}

TEST(LevelOperations, LvlupAndLvlDownMoveTheStoredLevelWithoutBound) {
  MissionWorld m;
  m.start(8);
  m.levels->Lvlup();
  EXPECT_EQ(prefs::Lvl.get(), 9);
  m.levels->LvlDown();
  m.levels->LvlDown();
  EXPECT_EQ(prefs::Lvl.get(), 7);
  prefs::Lvl.set(0);
  m.levels->LvlDown();
  EXPECT_EQ(prefs::Lvl.get(), -1);
  m.levels->Player_Thoghts("Where is everyone?");
  EXPECT_EQ(m.objective->text(), "Where is everyone?");
}

// "Lvl" is read every frame: a new number switches the goal checks at once, without
// the new level's setup.
TEST(LevelOperations, ANewLevelNumberSwitchesTheGoalsWithoutItsSetup) {
  MissionWorld m;
  m.start(3);
  m.world.frames(1);
  m.levels->Lvlup();  // level 4, whose setup never counted the enemies
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Check, 4);
  EXPECT_EQ(m.levels->Enemy_counter, 0);
  EXPECT_EQ(m.objective->text(), "0 Enemies left");
  EXPECT_EQ(m.levels->Lvl_Cntr, 2);
}

}  // namespace
}  // namespace colony::test
