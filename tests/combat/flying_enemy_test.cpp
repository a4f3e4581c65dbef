// The flying enemy: its damage table, how it picks its behaviour by distance, its
// strikes, its patrol and speed recovery, and its health rules.

#include <gtest/gtest.h>

#include "battle_world.h"
#include "combat/floating_enemy.h"
#include "core/pref_keys.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {
namespace {

using test::BattleWorld;

// make() initialises the last member and uses wasp, canvas, bar and aim, so those must stay
// declared above enemy. The wasp starts 40 from the player, beyond the 30 where patrol begins, and
// has no waypoints, so it hovers until a test places it.
struct Sky {
  test::BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 0.0f});
  GameObject& wasp = b.world().object("Wasp");
  GameObject& canvas = b.world().object("Canvas", &wasp);
  Image& bar = b.world().add<Image>(b.world().object("Bar", &canvas));
  GameObject& aim = b.world().object("Aim", &wasp);
  floating_enemy& enemy = make();

  floating_enemy& make() {
    wasp.transform().set_position({0.0f, 0.2f, 40.0f});
    wasp.transform().set_rotation(angle_axis(180.0f, kWorldUp));  // facing the player
    auto& body = wasp.add_component<Rigidbody>();
    body.set_is_kinematic(true);
    body.set_use_gravity(false);
    auto& collider = wasp.add_component<SphereCollider>();
    collider.radius = 0.4f;
    collider.refresh();
    // The object is inactive while the component is added and filled in, so it wakes with its bar,
    // canvas and aim already set.
    wasp.set_active(false);
    auto& e = wasp.add_component<floating_enemy>();
    e.health = 100.0f;
    e.healthbar = bar;
    e.canvas = canvas;
    e.point = aim;
    e.attack_power = 5.0f;
    e.speed = e.orignalspeed = 4.0f;
    e.stoping_speed = 1.0f;
    e.rotation = 2.0f;
    wasp.set_active(true);
    return e;
  }
  void place(float distance) {
    // This puts the wasp at the player's own height, unlike the 0.2 it starts at, so the distance
    // is exact and the limits can be tested.
    wasp.transform().set_position(player.transform().position() + Vec3(0.0f, 0.0f, distance));
  }
};

TEST(FloatingEnemy, TakesFireAndElectricDamageFromTheExactStoredStrengths) {
  struct Case {
    float stored;
    float damage;
  };
  // 0.6 is not in the table: the damage stays as the last exact value set it.
  for (const Case c : {Case{0.0f, 30.0f}, Case{0.62f, 180.0f}, Case{0.12f, 60.0f}, Case{1.0f, 300.0f}}) {
    SCOPED_TRACE(c.stored);
    Sky s;
    prefs::Fire_Strength.set(c.stored);
    prefs::Electric_Strength.set(c.stored);
    s.b.world().frames(1);
    EXPECT_FLOAT_EQ(s.enemy.Fire_Float, c.damage);
    EXPECT_FLOAT_EQ(s.enemy.Electric_Float, c.damage);
    prefs::Fire_Strength.set(0.6f);
    s.b.world().frames(1);
    EXPECT_FLOAT_EQ(s.enemy.Fire_Float, c.damage);
  }
}

TEST(FloatingEnemy, ChoosesItsBehaviourByThePlayersDistance) {
  struct Case {
    const char* name;
    float distance;
    bool moves;
    bool canvas_shown_after;  // the canvas starts shown
  };
  // From 20 to 30, both ends included, no behaviour applies and the canvas stays as it was. The
  // row at 10 looks like a chase because its canvas starts shown; the turn rates tell the two
  // apart further down.
  const Case cases[] = {
      {"beyond 30: patrols (no waypoints: hovers) and hides its canvas", 30.01f, false, false},
      {"exactly 30: nothing", 30.0f, false, true},
      {"exactly 20: nothing", 20.0f, false, true},
      {"just within 20: chases", 19.99f, true, true},
      {"just above 10: chases", 10.01f, true, true},
      {"exactly 10: strikes", 10.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sky s;
    s.place(c.distance);
    const Vec3 start = s.wasp.transform().position();
    s.b.world().frames(1);
    EXPECT_FLOAT_EQ(s.enemy.distance, c.distance);
    EXPECT_EQ(s.canvas.active_self(), c.canvas_shown_after);
    s.b.world().frames(1);  // its move of the first frame is carried out by the next physics step
    EXPECT_EQ(glm::distance(s.wasp.transform().position(), start) > 0.01f, c.moves);
  }
}

TEST(FloatingEnemy, StrikesThePlayerOnItsAimRayOncePerFourSeconds) {
  Sky s;
  s.place(6.0f);
  s.b.world().seconds(12.0f);
  // The wasp goes on flying while it strikes, so how often its aim ray meets the player is left
  // open. What is fixed is 5 per hit, its attack_power, and at least 4 s between hits.
  ASSERT_GE(s.player.hits.size(), 1u);
  for (float hit : s.player.hits) EXPECT_FLOAT_EQ(hit, 5.0f);
  for (size_t i = 1; i < s.player.hit_times.size(); ++i)
    EXPECT_GE(s.player.hit_times[i] - s.player.hit_times[i - 1], 4.0);
}

TEST(FloatingEnemy, ASingleWaypointIsDrawnAgainOnEveryArrival) {
  Sky s;
  GameObject& only = s.b.world().object("Waypoint");
  // The waypoint is about 63 from the player and the wasp starts 40 away, so the flight stays in
  // the patrol range beyond 30.
  only.transform().set_position({20.0f, 4.0f, 60.0f});
  s.enemy.Way_Points = {only};
  s.b.world().seconds(20.0f);
  // With one waypoint the draw can only give index 0, so arriving must neither move way past the
  // list nor end the patrol.
  EXPECT_EQ(s.enemy.way, 0);
  EXPECT_LT(glm::distance(s.wasp.transform().position(), only.transform().position()), 6.0f) << "it circles back";
}

TEST(FloatingEnemy, SpeedRecoveryEndsOnlyOnAnExactMatch) {
  Sky s;
  // At 0.5 recovery starts in the next frame. After 2 s the speed has passed 0.6 and the flag is
  // still set: rising above the starting limit does not end it. Setting speed to orignalspeed
  // itself does, in the following frame.
  s.enemy.speed = 0.5f;
  s.enemy.orignalspeed = 4.0f;
  s.b.world().frames(1);
  EXPECT_TRUE(s.enemy.speed_cntrl) << "at 0.6 or below it recovers";
  s.b.world().seconds(2.0f);
  EXPECT_GT(s.enemy.speed, 0.6f);
  EXPECT_LT(s.enemy.speed, 4.0f);
  EXPECT_TRUE(s.enemy.speed_cntrl) << "approaching is not reaching";
  s.enemy.speed = 4.0f;
  s.b.world().frames(1);
  EXPECT_FALSE(s.enemy.speed_cntrl);
}

TEST(FloatingEnemy, ABarAtOneFifthEmptiesOnTheNextHitAndAtFifteenPercentItStops) {
  Sky s;
  s.place(50.0f);
  s.b.world().frames(1);
  s.enemy.power(80.0f);  // 20 of 100: exactly a fifth
  EXPECT_FLOAT_EQ(s.bar.fill_amount(), 0.2f);
  // No hit falls here: the wasp's own step finds the bar at a fifth and takes health from 20 to 0.
  // After the next power call the bar reads 0 too, below the 15 % it must exceed to act.
  s.b.world().frames(1);
  EXPECT_FLOAT_EQ(s.enemy.health, 0.0f);
  s.enemy.power(30.0f);
  EXPECT_FLOAT_EQ(s.bar.fill_amount(), 0.0f);
  s.place(15.0f);  // chasing range: it would move
  const Vec3 stopped = s.wasp.transform().position();
  s.b.world().frames(5);
  EXPECT_EQ(s.wasp.transform().position(), stopped);
}

TEST(FloatingEnemy, FireAndElectricTriggersBothCountInOneFrame) {
  Sky s;
  s.place(50.0f);
  s.b.world().frames(1);
  for (const char* tag : {"Fire_Attack", "Electric_Attack"}) {
    GameObject& spark = s.b.world().object(tag);
    spark.set_tag(tag);
    spark.transform().set_position(s.wasp.transform().position() + Vec3(0.3f, 0.0f, 0.0f));
    auto& c = s.b.world().add<SphereCollider>(spark);
    c.radius = 0.5f;
    c.is_trigger = true;
    c.refresh();
    s.b.world().add<Rigidbody>(spark).set_use_gravity(false);
  }
  s.b.world().frames(2);
  // 30 is what the damage table gives for a stored strength of 0. Both are taken although they
  // arrive together, and each once although the overlap lasts.
  EXPECT_FLOAT_EQ(s.enemy.health, 100.0f - 30.0f - 30.0f);
}

}  // namespace
}  // namespace colony

namespace colony {
namespace {

// One frame from rest with the player off to the side tells the behaviours apart: the
// chase turns by rotation x frame time (2 here) and shows the canvas, the strike turns by
// 3 x frame time and leaves the canvas; both fly at 3 along their facing first.
TEST(FloatingEnemy, ChaseAndStrikeTurnAndFlyAtTheirOwnRates) {
  struct Case {
    const char* name;
    float distance;
    float turn_rate;
    bool canvas;
  };
  for (const Case& c : {Case{"chase", 15.0f, 2.0f, true}, Case{"strike", 8.0f, 3.0f, false}}) {
    SCOPED_TRACE(c.name);
    Sky s;
    // The canvas is hidden first, so that finding it shown afterwards is the chase's doing.
    s.canvas.set_active(false);
    // The player 90 degrees to its right, at the distance.
    s.wasp.transform().set_position(s.player.transform().position() + Vec3(-c.distance, 0.0f, 0.0f));
    s.wasp.transform().set_rotation(kIdentityRotation);
    const Vec3 start = s.wasp.transform().position();
    s.b.world().frames(1);
    // Chase: 90 x 2/60 = 3 degrees. Strike: 90 x 3/60 = 4.5 degrees.
    EXPECT_NEAR(angle_between(Vec3(0.0f, 0.0f, 1.0f), s.wasp.transform().forward()), 90.0f * c.turn_rate / 60.0f,
                0.05f);
    EXPECT_EQ(s.canvas.active_self(), c.canvas);
    s.b.world().frames(1);
    // One frame's flight at 3 is 0.05, in both rows and although speed is 4. Two frames have run,
    // but the move of the second waits for the next physics step.
    EXPECT_NEAR(glm::distance(s.wasp.transform().position(), start), 3.0f / 60.0f, 0.005f);
  }
}

TEST(FloatingEnemy, ActsAboveFifteenPercentOfItsBarAndTurnsItsSensorsTwentyDegreesAFrame) {
  struct Case {
    float fill;
    bool acts;
  };
  for (const Case c : {Case{0.16f, true}, Case{0.15f, false}}) {
    SCOPED_TRACE(c.fill);
    Sky s;
    GameObject& sensor = s.b.world().object("Sensor", &s.wasp);
    s.enemy.Ray_rotater = {sensor};
    s.place(15.0f);
    s.bar.set_fill_amount(c.fill);
    const Vec3 start = s.wasp.transform().position();
    s.b.world().frames(2);
    EXPECT_EQ(glm::distance(s.wasp.transform().position(), start) > 0.01f, c.acts);
    // Two frames of 20 degrees, expected in both rows: the sensors turn even when the bar is too
    // low for the wasp to act.
    EXPECT_NEAR(angle_between(Vec3(0.0f, 0.0f, 1.0f), sensor.transform().local_rotation() * Vec3(0.0f, 0.0f, 1.0f)),
                40.0f, 0.01f);
  }
}

TEST(FloatingEnemy, SlowsWithinTenOfItsWaypointAndRecoversFromSixTenths) {
  {
    Sky s;
    GameObject& way = s.b.world().object("Waypoint");
    s.enemy.Way_Points = {way};
    way.transform().set_position(s.wasp.transform().position() + Vec3(0.0f, 0.0f, -10.5f));  // just beyond 10
    s.b.world().frames(1);
    EXPECT_FLOAT_EQ(s.enemy.speed, 4.0f);
    // The waypoint is placed anew from where the wasp is now, so 9 is exact even if the first
    // frame moved it.
    way.transform().set_position(s.wasp.transform().position() + Vec3(0.0f, 0.0f, -9.0f));
    s.b.world().frames(1);
    EXPECT_LT(s.enemy.speed, 4.0f);
    // 4 - 3.5/60 is about 3.9417: with stoping_speed at 1, one frame closes 1/60 of the gap to
    // 0.5.
    EXPECT_NEAR(s.enemy.speed, 4.0f + (0.5f - 4.0f) * (1.0f / 60.0f), 1e-4f) << "toward 0.5 by stoping_speed x dt";
  }
  struct Case {
    float speed;
    bool recovers;
  };
  for (const Case c : {Case{0.6f, true}, Case{0.61f, false}}) {
    SCOPED_TRACE(c.speed);
    Sky s;
    s.place(25.0f);  // neither patrolling nor chasing
    s.enemy.speed = c.speed;
    s.b.world().frames(1);
    EXPECT_EQ(s.enemy.speed_cntrl, c.recovers);
  }
}

// A "Clan_Member" in its sweep is hunted: struck within 10 through its damage call once
// per 4 s, let go once its bar shows 4 % or less or when it is beyond the sweep's reach.
TEST(FloatingEnemy, HuntsASightedClanMemberAndLetsItGo) {
  Sky s;
  s.enemy.attack_Enemy_dist = 12.0f;
  s.player.transform().set_position({0.0f, 0.2f, -60.0f});
  // The member stands 6 in front of the wasp, inside the sweep's 12 and the 10 for a strike, while
  // the player is 100 away and out of the fight.
  Team& member = s.b.companion("Member", "Clan_Member", {0.0f, 0.0f, 34.0f});
  member.attack_controll = 1;
  GameObject& sensor = s.b.world().object("Sensor", &s.wasp);
  s.enemy.Ray_rotater = {sensor};
  // At 20 degrees a frame, 18 frames are a full turn, so 20 take the single sensor once all the
  // way round.
  s.b.world().frames(20);
  ASSERT_EQ(s.enemy.Enemy.get(), &member.game_object());
  s.b.world().seconds(5.0f);
  // The 20 frames and 5 s make about 5.3 s; strikes 4 s apart allow two at most, which cost 10.
  EXPECT_GE(member.Health, 100.0f - 2 * 5.0f);
  EXPECT_LT(member.Health, 100.0f) << "struck";
  BattleWorld::bar_of(member).set_fill_amount(0.04f);
  member.Health = 4.0f;
  s.b.world().frames(1);
  EXPECT_FALSE(s.enemy.Enemy);
  EXPECT_FALSE(s.enemy.Enemy_insight);
}

TEST(FloatingEnemy, LetsAClanMemberGoBeyondItsSweepsReach) {
  Sky s;
  s.enemy.attack_Enemy_dist = 12.0f;
  s.player.transform().set_position({0.0f, 0.2f, -60.0f});
  Team& member = s.b.companion("Member", "Clan_Member", {0.0f, 0.0f, 52.5f});
  member.attack_controll = 1;
  // The target is set by hand, since a sweep reaching 12 would not find it here.
  s.enemy.Enemy = member.game_object();
  s.enemy.Enemy_insight = true;
  s.b.world().frames(1);
  EXPECT_FALSE(s.enemy.Enemy) << "12.5 away: beyond 12";
}

}  // namespace
}  // namespace colony
