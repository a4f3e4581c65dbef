// The escort companion: its death check, its agent's late start, following, and
// fighting the enemies its sweep sights.

#include <gtest/gtest.h>

#include <vector>

#include "combat/battle_world.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {
namespace {

using test::BattleWorld;

TEST(Team, DiesAtABarOfFivePercent) {
  struct Case {
    float fill;
    bool dies;
  };
  for (const Case c : {Case{0.05f, true}, Case{0.051f, false}}) {
    SCOPED_TRACE(c.fill);
    BattleWorld b;
    Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
    // The death check is driven through the bar's fill, not through the Health field. 0.05 itself
    // counts as dead and 0.051 does not.
    BattleWorld::bar_of(ant).set_fill_amount(c.fill);
    b.world().frames(2);
    EXPECT_EQ(ant.game_object().active_self(), !c.dies);
    EXPECT_EQ(b.dead_bodies().size(), c.dies ? 1u : 0u);
  }
}

TEST(Team, SwitchesItsAgentOnFourSecondsAfterItIsCreatedAndStandsStillUntilThen) {
  BattleWorld b;
  b.player({0.0f, 0.0f, 10.0f});
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
  ant.Player = b.scene().find("Player");
  ant.IsWith_Player = true;
  // 3.95 s and the 0.1 s after it bracket the four seconds: still off just before, on just after.
  b.world().seconds(3.95f);
  EXPECT_FALSE(ant.Agent->enabled());
  EXPECT_FALSE(BattleWorld::animator_of(ant).get_bool("runn"));
  b.world().seconds(0.1f);
  EXPECT_TRUE(ant.Agent->enabled());
  b.world().frames(2);
  EXPECT_TRUE(BattleWorld::animator_of(ant).get_bool("runn"));
  b.world().seconds(2.0f);
  EXPECT_GT(ant.transform().position().z, 5.0f) << "it follows";
}

// The player along +z; the agent switched on at once.
TEST(Team, FollowsFromThreeAndAClanMemberRunsBeyondSix) {
  struct Case {
    const char* tag;
    float distance;
    bool follows;
    float speed;
  };
  const Case cases[] = {
      {"Clan_member", 2.99f, false, 3.0f}, {"Clan_member", 3.0f, true, 3.0f}, {"Clan_member", 6.0f, true, 3.0f},
      {"Clan_member", 6.01f, true, 7.0f},  {"Queen", 6.01f, true, 3.25f},  // the queen and guards keep the speed they
                                                                           // were given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " at " << c.distance);
    BattleWorld b;
    b.player({0.0f, 0.0f, c.distance});
    Team& ant = b.companion("Ant", c.tag, {0.0f, 0.0f, 0.0f});
    // A speed that is neither the 3 nor the 7 a clan member switches between, so the Queen row can
    // show that hers was left alone.
    ant.Agent->speed = 3.25f;
    ant.Player = b.scene().find("Player");
    ant.IsWith_Player = true;
    ant.On_AGEnt();
    b.world().frames(1);
    EXPECT_FLOAT_EQ(ant.Distance, c.distance);
    EXPECT_EQ(BattleWorld::animator_of(ant).get_bool("runn"), c.follows);
    EXPECT_FLOAT_EQ(ant.Agent->speed, c.speed);
    // The player stands along +z, so a destination past z = 1 appears only when the companion was
    // sent after it. At 2.99 it keeps its place.
    EXPECT_EQ(ant.Agent->destination().z > 1.0f, c.follows);
  }
}

TEST(Team, NotFollowingItIdlesAndWalksOnToItsLastDestination) {
  BattleWorld b;
  b.player({0.0f, 0.0f, 8.0f});
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
  ant.Player = b.scene().find("Player");
  ant.IsWith_Player = true;
  ant.On_AGEnt();
  b.world().frames(1);
  // Clearing the flag stops the running animation but does not cancel the agent's path, so the
  // companion still covers the way to the player's place at z = 8.
  ant.IsWith_Player = false;
  b.world().seconds(3.0f);
  EXPECT_FALSE(BattleWorld::animator_of(ant).get_bool("runn"));
  EXPECT_GT(ant.transform().position().z, 5.0f);
}

// A companion dealing 10 a strike faces one enemy along +z, with the player far behind at z = -40.
// The enemy reference is bound in the constructor, after b has been built.
struct Fight {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, -40.0f});
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f}, 10.0f);
  Enemy_Script& enemy;

  explicit Fight(float distance, float enemy_health = 1000.0f)
      : enemy(b.enemy("Enemy", {0.0f, 0.0f, distance}, 3.0f, enemy_health)) {
    ant.On_AGEnt();
    enemy.attack_distance = 0.0f;  // it neither sweeps far nor bites back
    enemy.Ray_rotater.clear();
  }
};

TEST(Team, ItsSweepSightsAnEnemyAndWalksToItBeyondFive) {
  Fight f(8.0f);
  // The sensors turn thirty degrees a frame, so the sweep gets a few frames to come round to the
  // enemy.
  f.b.world().frames(4);
  EXPECT_EQ(f.ant.enemy.get(), &f.enemy.game_object());
  EXPECT_TRUE(f.ant.attack_enemy);
  EXPECT_TRUE(BattleWorld::animator_of(f.ant).get_bool("Walk"));
  EXPECT_NEAR(f.ant.Agent->destination().z, 8.0f, 0.05f);
}

TEST(Team, AtFiveItNeitherWalksNorStrikesButStillFinishesADyingTarget) {
  Fight f(5.0f, 1.0f);
  // The target is assigned by hand, so the outcome does not wait on the sweep. At exactly 5
  // neither the walking nor the striking branch applies, yet the kill check still runs, and health
  // 1 already meets it.
  f.ant.enemy = f.enemy.game_object();
  f.ant.attack_enemy = true;
  f.b.world().frames(1);
  EXPECT_FALSE(BattleWorld::animator_of(f.ant).get_bool("Walk"));
  EXPECT_FALSE(BattleWorld::animator_of(f.ant).get_bool("Attack"));
  EXPECT_FALSE(f.enemy.game_object().active_self()) << "health 1 is finished off";
  EXPECT_FALSE(f.ant.enemy);
  EXPECT_EQ(f.b.dead_bodies().size(), 1u);
}

TEST(Team, DropsATargetAtItsAttackDistance) {
  // 10 is the companion's attack distance, and the limit itself already counts as out of range.
  // The target is let go, not killed: the enemy stays active.
  Fight f(10.0f);
  f.ant.enemy = f.enemy.game_object();
  f.ant.attack_enemy = true;
  f.b.world().frames(1);
  EXPECT_FALSE(f.ant.enemy);
  EXPECT_FALSE(f.ant.attack_enemy);
  EXPECT_TRUE(f.enemy.game_object().active_self());
}

TEST(Team, StrikesOncePerThreeSecondsWithinFive) {
  Fight f(2.0f);
  std::vector<double> strikes;
  float last = f.enemy.health;
  while (Time::game_time() < 10.0) {
    f.b.world().frames(1);
    // A strike is recognised by the enemy's health falling between two frames, so the test needs
    // no access to the companion's timer.
    if (f.enemy.health < last) strikes.push_back(Time::game_time());
    last = f.enemy.health;
  }
  ASSERT_EQ(strikes.size(), 4u);
  const double expected[] = {0.0, 3.0, 6.0, 9.0};
  // Times are taken relative to the first strike because the sweep needs a few frames to find the
  // enemy before the three-second rhythm starts.
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(strikes[i] - strikes[0], expected[i], 0.1) << i;
  EXPECT_FLOAT_EQ(f.enemy.health, 1000.0f - 4 * 10.0f);
}

TEST(Team, ACompanionThatDiesHoldingATargetFinishesItInTheSameFrame) {
  Fight f(2.0f);
  f.ant.enemy = f.enemy.game_object();
  f.ant.attack_enemy = true;
  f.b.world().frames(1);
  // The enemy has far more than 1 health left, so its end comes from the companion's death and not
  // from the kill check. Both leave a body, hence two.
  BattleWorld::bar_of(f.ant).set_fill_amount(0.05f);
  f.b.world().frames(1);
  EXPECT_FALSE(f.ant.game_object().active_self());
  EXPECT_FALSE(f.enemy.game_object().active_self());
  EXPECT_EQ(f.b.dead_bodies().size(), 2u);
}

TEST(Team, AnEnemyThatDiedOnItsOwnIsStruckOnUntilItsHealthIsOne) {
  // Strikes of 10 take 21 to 11 and then to 1. The first sets off the enemy's own death, the
  // second brings it to the kill check.
  Fight f(2.0f, 21.0f);
  f.enemy.maxhealth = 100.0f;  // the first strike leaves 11: its own death check fires at 11 %
  f.ant.enemy = f.enemy.game_object();
  f.ant.attack_enemy = true;
  f.b.world().frames(2);
  EXPECT_FALSE(f.enemy.game_object().active_self());
  EXPECT_EQ(f.b.dead_bodies().size(), 1u);
  EXPECT_TRUE(f.ant.enemy) << "only deactivated: still the target";
  // Just over one strike interval, enough for exactly one more blow. The deactivated enemy still
  // exists, so the reference holds and its health goes on falling.
  f.b.world().seconds(3.2f);
  EXPECT_FLOAT_EQ(f.enemy.health, 1.0f);
  EXPECT_FALSE(f.ant.enemy);
  EXPECT_EQ(f.b.dead_bodies().size(), 2u) << "told Dead once more";
}

}  // namespace
}  // namespace colony

namespace colony {
namespace {

TEST(Team, TurnsItsSensorsThirtyDegreesAFrameAndItselfTwiceFrameTimeTowardItsTarget) {
  test::BattleWorld b;
  b.player({0.0f, 0.0f, -40.0f});
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
  // The enemy stands along +x while the companion faces +z, so there are 90 degrees to turn.
  Enemy_Script& enemy = b.enemy("Enemy", {3.0f, 0.0f, 0.0f}, 0.0f, 1000.0f);
  enemy.Ray_rotater.clear();
  ant.On_AGEnt();
  ant.enemy = enemy.game_object();
  ant.attack_enemy = true;
  std::vector<Vec3> before;
  // Directions are taken in local space, so the companion's own turn in the same frame does not
  // add to the thirty degrees of its sensors.
  for (const auto& sensor : ant.Ray_rotater)
    before.push_back(sensor->transform().local_rotation() * Vec3(0.0f, 0.0f, 1.0f));
  b.world().frames(1);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_NEAR(angle_between(before[i], ant.Ray_rotater[i]->transform().local_rotation() * Vec3(0.0f, 0.0f, 1.0f)),
                30.0f, 0.01f)
        << i;
  // One frame of 1/60 s covers a fraction 2/60 of the 90 degrees, so about 3 degrees.
  EXPECT_NEAR(angle_between(Vec3(0.0f, 0.0f, 1.0f), ant.transform().forward()), 90.0f * 2.0f / 60.0f, 0.05f);
}

// The kill check finishes a target at health 1 or less, not above.
TEST(Team, FinishesATargetAtHealthOneNotAbove) {
  struct Case {
    float health_after_strike;
    bool finished;
  };
  for (const Case c : {Case{1.0f, true}, Case{1.5f, false}}) {
    SCOPED_TRACE(c.health_after_strike);
    test::BattleWorld b;
    b.player({0.0f, 0.0f, -40.0f});
    Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
    // The strike's 10 is added on top, so the first frame leaves the wanted value: 11 falls to 1
    // and is finished, 11.5 falls to 1.5 and is not.
    Enemy_Script& enemy = b.enemy("Enemy", {0.0f, 0.0f, 2.0f}, 0.0f, c.health_after_strike + 10.0f);
    enemy.maxhealth = 1.0f;  // its own death check (at 15 %) stays out of it
    enemy.Ray_rotater.clear();
    ant.On_AGEnt();
    ant.enemy = enemy.game_object();
    ant.attack_enemy = true;
    b.world().frames(1);
    EXPECT_FLOAT_EQ(enemy.health, c.health_after_strike);
    EXPECT_EQ(enemy.game_object().active_self(), !c.finished);
  }
}

}  // namespace
}  // namespace colony
