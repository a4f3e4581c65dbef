// The ground enemy: its death check, whom it engages at which distance, its bites, its
// companion targets and what it takes from fire.

#include <gtest/gtest.h>

#include "battle_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using test::BattleWorld;

// One frame (the sensors turn 30 degrees a frame: 4 frames show three sensors all around).
constexpr int kSweepFrames = 4;

// The limit is inclusive: 0.15 dies, 0.151 lives. Only the bar's fill is changed and health is
// left alone, so it is the bar that the death check reads. The three frames afterwards would yield
// more than one body if a dead enemy's step still ran.
TEST(EnemyScript, DiesAtABarOfFifteenPercentWithExactlyOneBody) {
  struct Case {
    float fill;
    bool dies;
  };
  for (const Case c : {Case{0.15f, true}, Case{0.151f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.fill);
    BattleWorld b;
    b.player({0.0f, 0.0f, 20.0f});
    Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f});
    b.world().frames(1);
    BattleWorld::bar_of(ant).set_fill_amount(c.fill);
    b.world().frames(3);
    EXPECT_EQ(ant.game_object().active_self(), !c.dies);
    EXPECT_EQ(b.dead_bodies().size(), c.dies ? 1u : 0u) << "the inactive enemy's step runs no more";
  }
}

// No companion in sight: the player's distance decides (attack_distance 3).
TEST(EnemyScript, EngagesThePlayerWithinEightBitesWithinItsAttackDistanceElseFreezes) {
  struct Case {
    const char* name;
    float distance;
    bool walk, attack, canvas, stopped, frozen;
  };
  // The chase reaches up to 8 inclusive and the bite starts below 3; both show the canvas and
  // leave x unfrozen. The agent is stopped only in the bite row: the far enemy is held by its
  // frozen body, not by a stopped agent.
  const Case cases[] = {
      {"just beyond 8: idle and frozen", 8.01f, false, false, false, false, true},
      {"exactly 8: chased", 8.0f, true, false, true, false, false},
      {"between: chased", 5.0f, true, false, true, false, false},
      {"within the attack distance: bitten", 2.9f, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleWorld b;
    b.player({0.0f, 0.0f, c.distance});
    Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f});
    b.world().frames(1);
    Animator& anim = BattleWorld::animator_of(ant);
    EXPECT_EQ(anim.get_bool("walk"), c.walk);
    EXPECT_EQ(anim.get_bool("Attack"), c.attack);
    EXPECT_EQ(BattleWorld::canvas_of(ant).active_self(), c.canvas);
    const NavMeshAgent& agent = ant.game_object().require_component<NavMeshAgent>();
    EXPECT_EQ(agent.is_stopped(), c.stopped);
    EXPECT_EQ(ant.game_object().require_component<Rigidbody>().freeze_position_x, c.frozen);
    if (c.walk) {
      EXPECT_NEAR(agent.destination().z, c.distance, 0.05f);
    }
  }
}

// 3.0 is neither below nor above the attack distance, so neither the bite nor the chase takes it.
// The canvas is tried both shown and hidden, which tells a canvas left alone from one that is set
// to a fixed state.
TEST(EnemyScript, AtExactlyItsAttackDistanceThePlayerChangesNothing) {
  for (const bool shown : {true, false}) {
    BattleWorld b;
    b.player({0.0f, 0.0f, 3.0f});
    Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f}, 3.0f);
    BattleWorld::canvas_of(ant).set_active(shown);
    b.world().frames(1);
    EXPECT_EQ(BattleWorld::canvas_of(ant).active_self(), shown);
    EXPECT_FALSE(BattleWorld::animator_of(ant).get_bool("walk"));
    EXPECT_FALSE(BattleWorld::animator_of(ant).get_bool("Attack"));
  }
}

TEST(EnemyScript, BitesThePlayerOncePerTwoSecondsWhenASensorSeesIt) {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 2.0f});
  b.enemy("Ant", {0.0f, 0.0f, 0.0f});
  // Bites at least 2 s apart, the first soon after the start, fall near 0, 2 and 4 s; a fourth
  // could not come before 6 s.
  b.world().seconds(5.0f);
  ASSERT_EQ(player.hits.size(), 3u);
  for (float hit : player.hits) EXPECT_FLOAT_EQ(hit, 4.0f);
  for (size_t i = 1; i < player.hit_times.size(); ++i) {
    EXPECT_GE(player.hit_times[i] - player.hit_times[i - 1], 2.0);
    // Once the 2 s are over, a sensor must see the player again. Three sensors 120 degrees apart,
    // turning 30 degrees a frame, repeat the same directions every 4 frames, about 0.07 s, well
    // inside the 0.2 s allowed.
    EXPECT_LT(player.hit_times[i] - player.hit_times[i - 1], 2.2) << "the next sighting comes within a few frames";
  }
}

// At 7 the player is within 8 and far inside the reach of 100, so the bite applies from the start.
// Walking is checked after each frame to catch even a brief chase, and 60 frames are 1 s, too
// short for a second bite.
TEST(EnemyScript, AWaveEnemyWithReachOfAHundredBitesAPlayerWithinEightAndNeverChases) {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 7.0f});
  Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f}, 100.0f);
  for (int i = 0; i < 60; ++i) {
    b.world().frames(1);
    ASSERT_FALSE(BattleWorld::animator_of(ant).get_bool("walk"));
  }
  EXPECT_EQ(player.hits.size(), 1u);
}

TEST(EnemyScript, ItsSweepTakesTheFirstCompanionItSeesAndKeepsIt) {
  struct Case {
    const char* tag;
    bool hunted;
  };
  // Tags are matched by exact case: Clan_member is hunted, Clan_Member is not.
  for (const Case c : {Case{"Clan_member", true}, Case{"Queen_guard", true}, Case{"Queen", true},
                       Case{"Untagged", false}, Case{"Clan_Member", false}}) {
    SCOPED_TRACE(c.tag);
    BattleWorld b;
    b.player({0.0f, 0.0f, -25.0f});
    Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f}, 10.0f);
    Team& first = b.companion("First", c.tag, {0.0f, 0.0f, 7.0f});
    b.world().frames(kSweepFrames);
    EXPECT_EQ(ant.Enemy_insight, c.hunted);
    EXPECT_EQ(ant.Enemy.get(), c.hunted ? &first.game_object() : nullptr);
    if (!c.hunted) continue;
    // Another companion right beside it later: the held target stays.
    b.companion("Second", "Queen", {0.0f, 0.0f, 6.5f});
    b.world().frames(kSweepFrames * 3);
    EXPECT_EQ(ant.Enemy.get(), &first.game_object());
  }
}

// Hands the enemy its target directly, so no sweep is needed. The player waits 30 behind, outside
// the 8 that would engage it. prey is declared after b because its initialiser uses that world,
// and it is built in the constructor because its distance varies.
struct Hunt {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, -30.0f});
  Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f}, 10.0f);
  Team& prey;

  explicit Hunt(float distance) : prey(b.companion("Guard", "Queen_guard", {0.0f, 0.0f, distance})) {
    prey.attack_controll = 1;  // it does not fight back
    // As the waves set it.
    ant.Enemy = prey.game_object();
    ant.Enemy_insight = true;
  }
};

TEST(EnemyScript, WalksToATargetBeyondFiveBitesItWithinFiveAndAtFiveDoesNeither) {
  struct Case {
    float distance;
    bool walk, attack, bitten;
  };
  // Below 5 bites, above 5 walks, and exactly 5 falls between the two. These distances are all
  // below the attack distance of 10, so the target is kept.
  for (const Case c :
       {Case{6.0f, true, false, false}, Case{5.0f, false, false, false}, Case{4.99f, false, true, true}}) {
    SCOPED_TRACE(c.distance);
    Hunt h(c.distance);
    h.b.world().frames(1);
    EXPECT_FLOAT_EQ(h.ant.Dist_1, c.distance);
    EXPECT_EQ(BattleWorld::animator_of(h.ant).get_bool("walk"), c.walk);
    EXPECT_EQ(BattleWorld::animator_of(h.ant).get_bool("Attack"), c.attack);
    EXPECT_EQ(h.prey.Health < 100.0f, c.bitten);
    EXPECT_TRUE(h.ant.Enemy) << "kept";
  }
}

TEST(EnemyScript, DropsATargetAtItsAttackDistanceOrWhenItsBarShowsFourPercent) {
  {
    // 10 equals the attack distance Hunt gives its enemy, so reaching the limit itself already
    // drops the target.
    Hunt h(10.0f);
    h.b.world().frames(1);
    EXPECT_FALSE(h.ant.Enemy);
    EXPECT_FALSE(h.ant.Enemy_insight);
    EXPECT_FALSE(BattleWorld::canvas_of(h.ant).active_self());
  }
  struct Case {
    float fill;
    bool kept;
  };
  for (const Case c : {Case{0.04f, false}, Case{0.045f, true}}) {
    SCOPED_TRACE(c.fill);
    // 7 is inside the attack distance and outside biting range, so neither distance nor a bite
    // decides: only the bar does.
    Hunt h(7.0f);
    BattleWorld::bar_of(h.prey).set_fill_amount(c.fill);
    h.b.world().frames(1);
    EXPECT_EQ(static_cast<bool>(h.ant.Enemy), c.kept);
  }
}

// Its own death check fires at 5 %: the companion is only deactivated, and the enemy
// keeps biting it until its bar shows 4 % or less.
TEST(EnemyScript, AFallenCompanionStaysTheTargetUntilItsBarShowsFourPercent) {
  Hunt h(2.0f);
  h.prey.Health = 9.0f;  // the first bite leaves 5: its own death check fires, but 5 % is above 4 %
  h.b.world().frames(2);
  EXPECT_FALSE(h.prey.game_object().active_self());
  EXPECT_TRUE(h.ant.Enemy);
  h.b.world().seconds(1.9f);
  EXPECT_TRUE(h.ant.Enemy);
  EXPECT_FLOAT_EQ(h.prey.Health, 5.0f);
  // The wait before this ended at about 1.93 s, inside the first bite's cooldown; this one ends at
  // about 2.23 s. The second bite takes 5 to 1, which is 1 % of the bar, and the target is
  // dropped.
  h.b.world().seconds(0.3f);
  EXPECT_FLOAT_EQ(h.prey.Health, 1.0f) << "bitten again after its fall";
  EXPECT_FALSE(h.ant.Enemy);
}

TEST(EnemyScript, PlayerAndTargetBitesShareOneCooldown) {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 2.0f});
  Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f});
  b.world().seconds(0.2f);
  ASSERT_EQ(player.hits.size(), 1u);
  Team& guard = b.companion("Guard", "Queen_guard", {0.0f, 0.0f, -2.0f});
  guard.attack_controll = 1;
  ant.Enemy = guard.game_object();
  ant.Enemy_insight = true;
  // The player was bitten at some moment in the first 0.2 s. At 1.7 s the shared cooldown is still
  // running; at 2.2 s it is over whichever moment that was, and one bite of 4 leaves 96.
  b.world().seconds(1.5f);
  EXPECT_FLOAT_EQ(guard.Health, 100.0f) << "bitten within 2 s of the player's bite";
  b.world().seconds(0.5f);
  EXPECT_FLOAT_EQ(guard.Health, 96.0f);
}

TEST(EnemyScript, EachFirstTouchOfFireCostsFive) {
  BattleWorld b;
  b.player({0.0f, 0.0f, 30.0f});
  Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f});
  for (const char* tag : {"fire", "Untagged"}) {
    GameObject& ember = b.world().object(std::string(tag) + "Ember");
    ember.set_tag(tag);
    ember.transform().set_position({0.0f, 2.5f, 0.0f});
    auto& ball = b.world().add<SphereCollider>(ember);
    ball.radius = 0.3f;
    ball.refresh();
    b.world().add<Rigidbody>(ember);
  }
  b.world().seconds(3.0f);  // they fall on its back and stay there
  // Only the ember tagged fire costs health, and 95 after seconds of contact means its 5 were
  // taken once, not per frame.
  EXPECT_FLOAT_EQ(ant.health, 95.0f);
}

}  // namespace
}  // namespace colony

namespace colony {
namespace {

// Fixed steps per frame, not scaled by frame time; turns toward prey by 3 x frame time.
TEST(EnemyScript, TurnsItsSensorsThirtyDegreesAFrameAndItselfThreeTimesFrameTimeTowardThePlayer) {
  test::BattleWorld b;
  b.player({2.0f, 0.0f, 0.0f});  // to its right, within its reach: bitten, its agent stopped
  Enemy_Script& ant = b.enemy("Ant", {0.0f, 0.0f, 0.0f});
  std::vector<Vec3> before;
  // Local rotations are compared, because the enemy itself turns in the same frame and would add
  // to a world angle.
  for (const auto& sensor : ant.Ray_rotater)
    before.push_back(sensor->transform().local_rotation() * Vec3(0.0f, 0.0f, 1.0f));
  b.world().frames(1);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_NEAR(angle_between(before[i], ant.Ray_rotater[i]->transform().local_rotation() * Vec3(0.0f, 0.0f, 1.0f)),
                30.0f, 0.01f)
        << i;
  // The player is 90 degrees to the right; one frame closes 3 x 1/60 = 0.05 of that, 4.5 degrees.
  EXPECT_NEAR(angle_between(Vec3(0.0f, 0.0f, 1.0f), ant.transform().forward()), 90.0f * 3.0f / 60.0f, 0.05f);
}

}  // namespace
}  // namespace colony
