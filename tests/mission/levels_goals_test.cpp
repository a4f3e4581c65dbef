/*
 * Plays the goals of the levels in a MissionWorld and checks the state Lvl_Cntr, the objective
 * text, the marker and the screen that follows. A test places food, enemies and start points,
 * calls start with the level and then runs frames, since the arrangement has to be there when the
 * level begins. A goal that is met asks for its screen after a delay in game time, which
 * expect_screen_after checks; expect_no_outcome checks that play simply goes on. The distance
 * rules, the rescues and the queen's death run as parameterized suites.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "mission_world.h"
#include "platform/time/time.h"
#include "support/log_capture.h"

namespace colony::test {
namespace {

// The screen asked for `delay` seconds ago is not there a little before the delay and
// is there a little after it; the first request wins, as game time then stands still.
void expect_screen_after(MissionWorld& m, float delay, int screen) {
  // The two looks lie 0.05 s either side of the delay: for 2 s they come 1.95 and 2.05 s after the
  // call. It must therefore be called right after the frame that met the goal.
  m.world.seconds(delay - 0.05f);
  EXPECT_EQ(m.screen(), Playscreen::kPlaying) << "too early";
  m.world.seconds(0.1f);
  EXPECT_EQ(m.screen(), screen);
  EXPECT_EQ(Time::time_scale(), 0.0f);
}

// Fits only a world where nothing has been paid yet and time runs at normal speed, since it also
// compares the coins with 0 and the time scale with 1.
void expect_no_outcome(MissionWorld& m, float seconds) {
  m.world.seconds(seconds);
  EXPECT_EQ(m.screen(), Playscreen::kPlaying);
  EXPECT_EQ(Time::time_scale(), 1.0f);
  EXPECT_EQ(prefs::coins.get(), 0);
}

// ---- Level 0: eat something ----

TEST(Level0, EatingTheFoodWinsOneFrameAfterItIsGone) {
  MissionWorld m;
  GameObject& apple = m.food({40.0f, 0.0f, 60.0f});
  m.start(0);
  m.world.frames(1);
  ASSERT_EQ(m.levels->Food_Cntr, 1);

  m.world.scene().destroy(apple);  // what eating does
  m.world.frames(1);               // still counted in the frame it is destroyed
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
  m.world.frames(1);  // one food fewer
  EXPECT_EQ(m.levels->Food_Cntr, 0);
  EXPECT_EQ(m.levels->Lvl_Cntr, 1) << "the win waits for the next frame";
  m.world.frames(1);
  // State 1 means the food count has dropped; the step to 3 comes a frame later and starts the 1 s
  // wait for the screen.
  EXPECT_EQ(m.levels->Lvl_Cntr, 3);
  expect_screen_after(m, 1.0f, Playscreen::kClearedScreen);
  EXPECT_EQ(prefs::coins.get(), 100);
}

TEST(Level0, CarryingTheFoodHidesTheMarkerButDoesNotWin) {
  MissionWorld m;
  GameObject& apple = m.food({40.0f, 0.0f, 60.0f});
  m.start(0);
  m.world.frames(1);
  EXPECT_TRUE(m.marker_shown());
  // Picked up: it keeps its tag and goes where the player goes.
  apple.set_parent(m.player);
  // This is about 1.12 from the player, inside the marker's bound of 3, so the marker goes; the
  // food still exists and is still counted, so the level is not won.
  apple.transform().set_local_position({0.0f, 0.5f, 1.0f});
  expect_no_outcome(m, 5.0f);
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
  EXPECT_FALSE(m.marker_shown());
}

TEST(Level0, OnlyTheFirstFoodFoundHidesTheMarker) {
  MissionWorld m;
  m.food({40.0f, 0.0f, 300.0f});
  m.food({20.0f, 0.0f, 21.0f});  // next to the start point, but second
  m.start(0);
  m.world.frames(3);
  EXPECT_TRUE(m.marker_shown());
}

// The marker points at the second food object: only nearness to the first one hides
// the marker, so it is still shown when the food it points at is eaten.
TEST(Level0, EatingTheFoodTheMarkerPointsAtStillWins) {
  MissionWorld m;
  m.food({40.0f, 0.0f, 300.0f});
  GameObject& berry = m.food({20.0f, 0.0f, 23.0f});
  // Entry i of Objectives_ is what the marker points at in level i; it is replaced before start so
  // that the marker begins on the second food.
  m.levels->Objectives_[0] = &berry;
  m.start(0);
  m.world.frames(1);
  ASSERT_TRUE(m.marker_shown());

  m.world.scene().destroy(berry);
  // Three frames cover the sequence of level 0: the destroyed food is still counted, the count
  // drops, the state becomes 3.
  m.world.frames(3);
  EXPECT_EQ(m.levels->Lvl_Cntr, 3);
  EXPECT_EQ(m.world.log().count("missing reference"), 0u) << m.world.log().text();
  expect_screen_after(m, 1.0f, Playscreen::kClearedScreen);
}

// ---- Level 1: find the queen ----

TEST(Level1, WonWithinFourOfTheQueenAndNotAtFour) {
  struct Case {
    float distance;
    bool won;
  };
  for (const Case c : {Case{4.0f, false}, Case{3.9f, true}}) {
    MissionWorld m;
    // The player begins at the start point of the level, so moving that point sets the distance to
    // the queen, who stands at kNest.
    m.start_points[1]->transform().set_position(kNest + Vec3(c.distance, 0.0f, 0.0f));
    m.start(1);
    m.world.frames(1);
    EXPECT_NEAR(m.levels->Dist_queen, c.distance, 1e-4f);
    EXPECT_EQ(m.levels->Lvl_Cntr, c.won ? 1 : 0) << c.distance;
    EXPECT_EQ(m.marker_shown(), !c.won) << "the marker goes at once: " << c.distance;
    if (c.won)
      expect_screen_after(m, 3.0f, Playscreen::kClearedScreen);
    else
      expect_no_outcome(m, 5.0f);
  }
}

// ---- Level 2: follow the queen to her destination ----

TEST(Level2, WonWhenThePlayerIsNearTheQueenAndSheIsNearTheClearPoint) {
  // Both distances must be in bounds at once, below 6 and below 8: the first case meets both, the
  // second fails on 6.5 and the third on 8.5.
  struct Case {
    float player_to_queen;
    float queen_to_clear_point;
    bool won;
  };
  for (const Case c : {Case{5.0f, 7.0f, true}, Case{6.5f, 7.0f, false}, Case{5.0f, 8.5f, false}}) {
    MissionWorld m;
    m.start_points[2]->transform().set_position(kNest - Vec3(0.0f, 0.0f, c.player_to_queen));
    m.clear_point->transform().set_position(kNest + Vec3(0.0f, 0.0f, c.queen_to_clear_point));
    m.start(2);
    m.world.frames(1);
    EXPECT_EQ(m.levels->Lvl_Cntr, c.won ? 1 : 0) << c.player_to_queen << " " << c.queen_to_clear_point;
    if (c.won)
      expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
    else
      expect_no_outcome(m, 3.0f);
  }
}

// ---- Level 3: bring food to the queen ----

TEST(Level3, TouchingFoodThatLiesByTheQueenWinsInOneFrame) {
  // The food lies 2 from the queen and the player starts 1 from the food, so touching and
  // delivering are both met in the first frame and the state is already 3 after it.
  MissionWorld m;
  const Vec3 food_at = kNest + Vec3(0.0f, 0.0f, -2.0f);
  m.food(food_at);
  m.start_points[3]->transform().set_position(food_at + Vec3(1.0f, 0.0f, 0.0f));
  m.start(3);
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 3);
  EXPECT_EQ(m.objective->text(), "Take food to queen");
  EXPECT_FALSE(m.marker_shown());
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

TEST(Level3, AfterTouchingOneAnyFoodByTheQueenWins) {
  MissionWorld m;
  m.food({40.0f, 0.0f, 30.0f});  // the one the player touches
  GameObject& other_food = m.food({60.0f, 0.0f, 30.0f});
  // One unit from the first food counts as touching it; the state stays at 1 while no food is
  // within 3 of the queen.
  m.start_points[3]->transform().set_position({40.0f, 0.0f, 31.0f});
  m.start(3);
  m.world.frames(2);
  EXPECT_EQ(m.levels->Lvl_Cntr, 1);
  EXPECT_EQ(m.objective->text(), "Take food to queen");
  expect_no_outcome(m, 1.0f);

  // Not the one the player touched.
  other_food.transform().set_position(kNest + Vec3(0.0f, 0.0f, 2.5f));
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 3);
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

// ---- Level 4: kill every enemy ----

TEST(Level4, CountsTheEnemiesDownAndWinsTwoSecondsAfterTheLast) {
  MissionWorld m;
  std::vector<GameObject*> enemies;
  for (int i = 0; i < 3; ++i) enemies.push_back(&m.enemy({300.0f, 0.0f, 10.0f * static_cast<float>(i)}));
  m.start(4);
  m.world.frames(1);
  // The first text gives the number at the start; each death then replaces it with the number
  // left, and the last one, at 0, sets the state to 2 in the same frame.
  EXPECT_EQ(m.objective->text(), "Kill 3 enimies");
  for (const char* left : {"2 Enemies left", "1 Enemies left", "0 Enemies left"}) {
    EXPECT_EQ(m.levels->Lvl_Cntr, 0);
    enemies.back()->set_active(false);  // what a death does to it
    enemies.pop_back();
    m.world.frames(1);
    EXPECT_EQ(m.objective->text(), left);
  }
  EXPECT_EQ(m.levels->Lvl_Cntr, 2);
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

TEST(Level4, AnEnemyThatAppearsLaterDoesNotRaiseTheCount) {
  MissionWorld m;
  GameObject& first = m.enemy({300.0f, 0.0f, 0.0f});
  GameObject& second = m.enemy({300.0f, 0.0f, 10.0f});
  m.start(4);
  m.world.frames(1);
  first.set_active(false);
  m.world.frames(1);
  EXPECT_EQ(m.objective->text(), "1 Enemies left");
  // The counter only goes down: from here the live enemies number 2, 1 and 0 while the text stays
  // at 1, 1 and then reads 0. The win waits for the newcomer all the same.
  GameObject& newcomer = m.enemy({300.0f, 0.0f, 20.0f});
  m.world.frames(1);
  EXPECT_EQ(m.levels->Enemies.size(), 2u);
  EXPECT_EQ(m.levels->Enemy_counter, 1);
  EXPECT_EQ(m.objective->text(), "1 Enemies left");
  second.set_active(false);
  m.world.frames(5);
  EXPECT_EQ(m.levels->Lvl_Cntr, 0) << "the newcomer is still there";
  EXPECT_EQ(m.objective->text(), "1 Enemies left");
  newcomer.set_active(false);
  m.world.frames(1);
  EXPECT_EQ(m.objective->text(), "0 Enemies left");
  EXPECT_EQ(m.levels->Lvl_Cntr, 2);
}

TEST(Level4, StartingWithoutEnemiesWinsInTheFirstFrame) {
  MissionWorld m;
  // Nothing is left to kill, so the state goes to 2 at once and the text keeps its opening form.
  // Levels 5 and 6 treat a start without enemies differently: they never advance.
  m.start(4);
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 2);
  EXPECT_EQ(m.objective->text(), "Kill 0 enimies");
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

TEST(Level4, TheMarkerGoesNearTheSpot) {
  MissionWorld m;
  // A living enemy keeps the level from being won, so the marker can go only because of the spot,
  // 4.9 away with a bound of 5.
  m.enemy({300.0f, 0.0f, 0.0f});
  m.spot4->transform().set_position(m.start_points[4]->transform().position() + Vec3(0.0f, 0.0f, 4.9f));
  m.start(4);
  m.world.frames(1);
  EXPECT_FALSE(m.marker_shown());
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
}

// ---- Levels 5 and 6: rescue a clan member ----

struct RescueCase {
  int level;
  // A pointer to member, since each test builds its own world: applied to that world it picks the
  // captive, clan_member in level 5 and clan_1 in level 6.
  GameObject* MissionWorld::*captive;
  const char* first_text;
};

void PrintTo(const RescueCase& c, std::ostream* os) { *os << "level " << c.level; }

class Rescue : public ::testing::TestWithParam<RescueCase> {};

// The state goes from 0 to 2 when the last enemy falls and from 2 to 4 when the freed captive is
// within 5 of the queen; the 2 s before the screen run from state 4.
TEST_P(Rescue, FreedWhenTheLastEnemyDiesAndWonByTheQueen) {
  const RescueCase& c = GetParam();
  MissionWorld m;
  GameObject& guard_a = m.enemy({300.0f, 0.0f, 0.0f});
  GameObject& guard_b = m.enemy({300.0f, 0.0f, 10.0f});
  m.start(c.level);
  GameObject& captive = *(m.*c.captive);
  m.world.frames(1);
  EXPECT_EQ(m.objective->text(), c.first_text);

  guard_a.set_active(false);
  m.world.frames(1);
  EXPECT_EQ(m.levels->Enemy_counter, 1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
  EXPECT_EQ(m.objective->text(), c.first_text) << "not updated while enemies die";
  EXPECT_FALSE(m.team(captive).enabled());

  guard_b.set_active(false);
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 2);
  EXPECT_EQ(m.objective->text(), "Queen is waiting for you");
  EXPECT_EQ(m.levels->Objectives_[static_cast<size_t>(c.level)].get(), m.queen) << "the marker leads to the queen";
  EXPECT_TRUE(m.marker_shown());
  EXPECT_TRUE(m.team(captive).enabled());
  EXPECT_TRUE(m.team(captive).IsWith_Player);
  EXPECT_EQ(captive.tag(), "Clan_member");
  expect_no_outcome(m, 1.0f);

  captive.transform().set_position(kNest + Vec3(4.9f, 0.0f, 0.0f));
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 4);
  EXPECT_FALSE(m.marker_shown());
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

// Freeing and arriving are both handled in one frame, so with the captive 3 from the queen the
// state is seen to go from 0 straight to 4.
TEST_P(Rescue, ACaptiveAlreadyByTheQueenWinsInTheFrameItIsFreed) {
  const RescueCase& c = GetParam();
  MissionWorld m;
  GameObject& guard = m.enemy({300.0f, 0.0f, 0.0f});
  (m.*c.captive)->transform().set_position(kNest + Vec3(0.0f, 0.0f, 3.0f));
  m.start(c.level);
  m.world.frames(1);
  guard.set_active(false);
  m.world.frames(1);
  EXPECT_EQ(m.levels->Lvl_Cntr, 4);
  expect_screen_after(m, 2.0f, Playscreen::kClearedScreen);
}

// The captive is freed by the last enemy's death, not by there being no enemy: without one at the
// start the state stays 0 and the tag unchanged, even though the captive stands only 3 from the
// queen.
TEST_P(Rescue, NeverAdvancesWithoutEnemiesAtTheStart) {
  const RescueCase& c = GetParam();
  MissionWorld m;
  (m.*c.captive)->transform().set_position(kNest + Vec3(0.0f, 0.0f, 3.0f));
  m.start(c.level);
  expect_no_outcome(m, 3.0f);
  EXPECT_EQ(m.levels->Lvl_Cntr, 0);
  EXPECT_EQ((m.*c.captive)->tag(), "Untagged");
}

INSTANTIATE_TEST_SUITE_P(BothRescues, Rescue,
                         ::testing::Values(RescueCase{5, &MissionWorld::clan_member, "Rescue your Clan_member"},
                                           RescueCase{6, &MissionWorld::clan_1, "Rescue your another Clan_member"}),
                         [](const ::testing::TestParamInfo<RescueCase>& info) {
                           return "level" + std::to_string(info.param.level);
                         });

// ---- Every distance rule of the goals, on both sides of its bound ----

struct DistanceRule {
  // Becomes the test's name suffix, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* name;
  int level;
  float inside;   // just within the bound: the rule applies
  float outside;  // the bound itself: it does not (the rules compare with "less than")
  // Puts the two objects the rule measures `distance` apart, before the start.
  std::function<void(MissionWorld&, float distance)> arrange;
  // Runs the frames the rule needs and tells whether it applied.
  std::function<bool(MissionWorld&)> applied;
};

void PrintTo(const DistanceRule& c, std::ostream* os) { *os << c.name; }

// Level 5 or 6: the one enemy dies and the captive stands `distance` from the queen.
DistanceRule rescue_rule(const char* name, int level, GameObject* MissionWorld::*captive) {
  return {name,
          level,
          4.9f,
          5.0f,
          [captive](MissionWorld& m, float d) {
            // Without an enemy at the start the rescue never advances, so one is placed here and
            // taken down in the second lambda.
            m.enemy({300.0f, 0.0f, 0.0f});
            (m.*captive)->transform().set_position(kNest + Vec3(d, 0.0f, 0.0f));
          },
          [](MissionWorld& m) {
            m.world.frames(1);
            std::vector<GameObject*> enemies;
            m.world.scene().find_all_with_tag("enemy", enemies);
            for (GameObject* e : enemies) e->set_active(false);
            m.world.frames(1);
            return m.levels->Lvl_Cntr == 4;
          }};
}

std::vector<DistanceRule> distance_rules() {
  // Wraps a check so that it runs after exactly one frame. The inner lambda copies `check`, so it
  // stays valid after first_frame returns.
  auto first_frame = [](auto&& check) {
    return [check](MissionWorld& m) {
      m.world.frames(1);
      return check(m);
    };
  };
  return {
      {"Level0PlayerNearTheFirstFoodHidesTheMarker", 0, 2.9f, 3.0f,
       [](MissionWorld& m, float d) { m.food(m.start_points[0]->transform().position() + Vec3(0.0f, 0.0f, d)); },
       first_frame([](MissionWorld& m) { return !m.marker_shown(); })},
      {"Level1PlayerNearTheQueen", 1, 3.9f, 4.0f,
       [](MissionWorld& m, float d) { m.start_points[1]->transform().set_position(kNest + Vec3(d, 0.0f, 0.0f)); },
       first_frame([](MissionWorld& m) { return m.levels->Lvl_Cntr == 1; })},
      // Offsets along x, where the nest's coordinate is whole: the distances come out exact.
      {"Level2PlayerNearTheQueen", 2, 5.9f, 6.0f,
       [](MissionWorld& m, float d) {
         m.start_points[2]->transform().set_position(kNest - Vec3(d, 0.0f, 0.0f));
         // 7 is within the clear point's bound of 8, so only the player's distance decides.
         m.clear_point->transform().set_position(kNest + Vec3(7.0f, 0.0f, 0.0f));
       },
       first_frame([](MissionWorld& m) { return m.levels->Lvl_Cntr == 1; })},
      {"Level2QueenNearTheClearPoint", 2, 7.9f, 8.0f,
       [](MissionWorld& m, float d) {
         m.start_points[2]->transform().set_position(kNest - Vec3(5.0f, 0.0f, 0.0f));
         m.clear_point->transform().set_position(kNest + Vec3(d, 0.0f, 0.0f));
       },
       first_frame([](MissionWorld& m) { return m.levels->Lvl_Cntr == 1; })},
      {"Level3PlayerTouchesTheFood", 3, 2.9f, 3.0f,
       [](MissionWorld& m, float d) {
         m.food({40.0f, 0.0f, 30.0f});
         m.start_points[3]->transform().set_position({40.0f, 0.0f, 30.0f - d});
       },
       first_frame([](MissionWorld& m) { return m.levels->Lvl_Cntr == 1; })},
      {"Level3FoodNearTheQueen", 3, 2.9f, 3.0f,
       [](MissionWorld& m, float d) {
         const Vec3 food_at = kNest + Vec3(d, 0.0f, 0.0f);
         m.food(food_at);
         // The player stands 1 from the food, so touching is met and the food's distance to the
         // queen decides whether state 3 is reached.
         m.start_points[3]->transform().set_position(food_at + Vec3(0.0f, 0.0f, -1.0f));
       },
       first_frame([](MissionWorld& m) { return m.levels->Lvl_Cntr == 3; })},
      {"Level4PlayerNearTheSpotHidesTheMarker", 4, 4.9f, 5.0f,
       [](MissionWorld& m, float d) {
         // Keeps level 4 unwon, so that the spot alone can hide the marker.
         m.enemy({300.0f, 0.0f, 0.0f});
         m.spot4->transform().set_position(m.start_points[4]->transform().position() + Vec3(0.0f, 0.0f, d));
       },
       first_frame([](MissionWorld& m) { return !m.marker_shown(); })},
      rescue_rule("Level5CaptiveNearTheQueen", 5, &MissionWorld::clan_member),
      rescue_rule("Level6CaptiveNearTheQueen", 6, &MissionWorld::clan_1),
  };
}

class GoalDistance : public ::testing::TestWithParam<DistanceRule> {};

// Each rule is tried twice, each time in a new world: once just inside and once at the bound
// itself. For the queen of level 1 that is 3.9, which wins, and 4.0, which a less-or-equal
// comparison would wrongly accept.
TEST_P(GoalDistance, AppliesWithinItsBoundAndNotBeyond) {
  const DistanceRule& c = GetParam();
  for (const bool inside : {true, false}) {
    MissionWorld m;
    const float d = inside ? c.inside : c.outside;
    c.arrange(m, d);
    m.start(c.level);
    EXPECT_EQ(c.applied(m), inside) << "at " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRule, GoalDistance, ::testing::ValuesIn(distance_rules()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Each level's final state is reached once ----

// A level won, its cleared screen shown, and then time set running again (as nothing
// in the game does, but a request left pending would then fire): no second screen, no
// second payment. Each level's arrangement wins it at once.
class FinalState : public ::testing::TestWithParam<int> {};

TEST_P(FinalState, TheClearedScreenIsAskedForOnce) {
  const int level = GetParam();
  MissionWorld m;
  // Set only in level 0, where the food must be counted before it goes; it is destroyed after the
  // first frame.
  GameObject* eaten = nullptr;
  switch (level) {
    case 0:
      eaten = &m.food({40.0f, 0.0f, 300.0f});
      break;
    case 1:
      m.start_points[1]->transform().set_position(kNest + Vec3(2.0f, 0.0f, 0.0f));
      break;
    case 2:
      m.start_points[2]->transform().set_position(kNest - Vec3(0.0f, 0.0f, 3.0f));
      m.clear_point->transform().set_position(kNest + Vec3(0.0f, 0.0f, 4.0f));
      break;
    case 3:
      m.food(kNest + Vec3(0.0f, 0.0f, -2.0f));
      m.start_points[3]->transform().set_position(kNest + Vec3(1.0f, 0.0f, -2.0f));
      break;
    case 5:
    case 6:
      m.enemy({300.0f, 0.0f, 0.0f});
      (level == 5 ? m.clan_member : m.clan_1)->transform().set_position(kNest + Vec3(2.0f, 0.0f, 0.0f));
      break;
    default:
      break;  // level 4 without enemies is won in its first frame
  }
  m.start(level);
  m.world.frames(1);
  if (eaten) m.world.scene().destroy(*eaten);
  std::vector<GameObject*> tagged_e;
  m.world.scene().find_all_with_tag("enemy", tagged_e);
  for (GameObject* e : tagged_e) e->set_active(false);
  // Indexed by level: the Lvl_Cntr at which each level from 0 to 6 is over.
  const int final_state[] = {3, 1, 1, 3, 2, 4, 4};
  // Longer than the longest wait, the 3 s of level 1.
  m.world.seconds(4.0f);
  ASSERT_EQ(m.screen(), Playscreen::kClearedScreen) << "level " << level;
  EXPECT_EQ(m.levels->Lvl_Cntr, final_state[level]);
  Time::set_time_scale(1.0f);
  m.world.seconds(10.0f);
  EXPECT_EQ(m.levels->Lvl_Cntr, final_state[level]);
  EXPECT_EQ(prefs::coins.get(), 100) << "paid once";
  EXPECT_EQ(MissionWorld::ad_switch(), 1) << "one interstitial";
}

INSTANTIATE_TEST_SUITE_P(Levels0To6, FinalState, ::testing::Range(0, 7));

// ---- The queen's death, in every level ----

class QueenDeath : public ::testing::TestWithParam<int> {};

TEST_P(QueenDeath, BelowFiveFailsTwoSecondsLaterOnce) {
  const int level = GetParam();
  MissionWorld m;
  m.food({40.0f, 0.0f, 300.0f});
  // The living enemy keeps level 4 from being won during the 3 s wait below.
  m.enemy({300.0f, 0.0f, 0.0f});
  m.start(level);
  m.world.frames(1);
  m.queen_team().Health = 5.0f;
  expect_no_outcome(m, 3.0f);
  EXPECT_FALSE(m.levels->Queen_dead);

  m.queen_team().Health = 4.9f;
  m.world.frames(1);
  EXPECT_TRUE(m.levels->Queen_dead);
  EXPECT_EQ(m.objective->text(), "Your Queen Is dead");
  expect_screen_after(m, 2.0f, Playscreen::kFailedScreen);
  m.world.seconds(3.0f);
  EXPECT_EQ(MissionWorld::ad_switch(), 1) << "one failure, one interstitial";
}

// -1 and 9 are included because the queen's death is checked even in levels that have no goal of
// their own.
INSTANTIATE_TEST_SUITE_P(EveryLevel, QueenDeath, ::testing::Values(-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9));

TEST(LevelsWithoutARow, RunQuietlyWithNoMarkerToUpdate) {
  for (const int level : {-1, 9}) {
    // Declared before the world so that it captures from the world's construction on and is
    // destroyed after it.
    LogCapture log;
    MissionWorld m;
    m.start(level);
    m.world.seconds(1.0f);
    EXPECT_TRUE(log.lines().empty()) << "level " << level << ":\n" << log.text();
    EXPECT_EQ(m.levels->Lvl_Check, level);
  }
}

TEST(QueenDeathCheck, StaysQuietWhileSheLivesAndAsksOnceWhileTimeRuns) {
  MissionWorld m;
  m.start(7);
  Time::set_time_scale(2.0f);  // Failed leaves a time scale above 1 running
  m.queen_team().Health = 1.0f;
  m.world.seconds(5.0f);
  EXPECT_EQ(m.screen(), Playscreen::kFailedScreen);
  EXPECT_EQ(MissionWorld::ad_switch(), 1) << "the death is reported once, not every frame";
}

TEST(QueenDeathCheck, Levels7And8AreNeverCleared) {
  for (const int level : {7, 8}) {
    MissionWorld m;
    m.start(level);
    expect_no_outcome(m, 30.0f);
  }
}

// A level won at 1 s and a queen dying at 1.5 s: the cleared screen comes at 3 s and
// stops time, so the failure due at 3.5 s never comes.
TEST(Outcomes, ClearedThenTheQueenDiesShowsTheClearedScreen) {
  MissionWorld m;
  GameObject& food = m.food({40.0f, 0.0f, 300.0f});
  m.start(3);
  m.world.seconds(1.0f);
  // The food is now 2 from the queen and the player 1 from the food, so both steps of level 3 are
  // met in the next frame, about 1 s into play.
  food.transform().set_position(kNest + Vec3(0.0f, 0.0f, 2.0f));
  m.player->transform().set_position(kNest + Vec3(0.0f, 0.0f, 3.0f));
  m.world.frames(1);
  ASSERT_EQ(m.levels->Lvl_Cntr, 3);
  m.world.seconds(0.5f);
  m.queen_team().Health = 0.0f;
  m.world.frames(1);
  EXPECT_EQ(m.objective->text(), "Your Queen Is dead");

  // The cleared screen falls due at 1 + 2 = 3 s and the failure at 1.5 + 2 = 3.5 s; the looks at
  // about 2.9 and 3.1 s lie either side of the first.
  m.world.seconds(1.4f);  // about 2.9 s of play
  EXPECT_EQ(m.screen(), Playscreen::kPlaying);
  m.world.seconds(0.2f);
  EXPECT_EQ(m.screen(), Playscreen::kClearedScreen);
  // Game time no longer moves at scale 0, so these 20 s never reach the 3.5 s at which the failure
  // is due.
  m.world.seconds(20.0f);
  EXPECT_EQ(m.screen(), Playscreen::kClearedScreen);
  EXPECT_EQ(Time::time_scale(), 0.0f);
  EXPECT_EQ(prefs::coins.get(), 100);
  EXPECT_EQ(MissionWorld::ad_switch(), 1) << "only the cleared screen asked for an ad";
  EXPECT_TRUE(m.panels[Playscreen::kClearedScreen]->active_self());
  EXPECT_FALSE(m.panels[Playscreen::kFailedScreen]->active_self());
}

}  // namespace
}  // namespace colony::test
