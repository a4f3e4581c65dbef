// The animal enemy and the random roaming it switches on and off.

#include <gtest/gtest.h>

#include "battle_world.h"
#include "combat/enemy_ai.h"
#include "combat/floatinghealth.h"
#include "combat/randommove.h"
#include "core/pref_keys.h"
#include "platform/animation/legacy_animation.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {
namespace {

constexpr float kBiteClip = 1.2f;

// The player's body tagged "Player" with its low collider child tagged "Player_coll",
// and an animal facing it along +z.
struct Den {
  test::BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 50.0f});
  GameObject& feet = b.world().object("Feet", &player.game_object());
  GameObject& animal = b.world().object("Wolf");
  EnemyAI& ai = make();

  EnemyAI& make() {
    animal.set_active(false);  // every part in place before anything is created
    feet.set_tag("Player_coll");
    auto& box = feet.add_component<BoxCollider>();
    box.size = Vec3(1.0f, 0.3f, 1.2f);
    box.refresh();
    animal.transform().set_position({0.0f, 0.2f, 0.0f});
    GameObject& mouth = b.world().object("Mouth", &animal);
    mouth.transform().set_local_position({0.0f, 0.0f, 0.5f});
    auto& clips = animal.add_component<LegacyAnimation>();
    clips.clips = {{"bite", kBiteClip, false}, {"walk", 1.0f, true}, {"run", 0.8f, true}, {"rest", 2.0f, true}};
    animal.add_component<AudioSource>();
    animal.add_component<NavMeshAgent>();
    auto& body = animal.add_component<Rigidbody>();
    body.set_is_kinematic(true);
    animal.add_component<floatinghealth>().set_enabled(false);
    world_canvas();
    animal.add_component<randommove>().walkingrange = 5;
    auto& e = animal.add_component<EnemyAI>();
    e.firepoint = mouth;
    e.attack = "bite";
    e.Walk = "walk";
    e.Run = "run";
    e.idle = "rest";
    e.Isgrounded = true;
    animal.set_active(true);
    return e;
  }
  void world_canvas() {
    GameObject& canvas = b.world().object("Canvas", &animal);
    animal.require_component<floatinghealth>().healthBar = &b.world().add<Image>(canvas);
  }
  // The player's body so far ahead that its feet are `d` from the animal.
  void player_at(float d) { player.transform().set_position(animal.transform().position() + Vec3(0.0f, 0.0f, d)); }
  LegacyAnimation& clips() { return animal.require_component<LegacyAnimation>(); }
};

TEST(EnemyAI, SetsUpItsClipsItsSoundAndItsHome) {
  Den d;
  prefs::music.set(0.0f);
  prefs::sound.set(1.0f);
  d.b.world().frames(1);
  const struct {
    const char* clip;
    int layer;
    WrapMode wrap;
  } table[] = {{"bite", 111, WrapMode::Once},
               {"walk", 112, WrapMode::Loop},
               {"run", 113, WrapMode::Loop},
               {"rest", 114, WrapMode::Loop}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.clip);
    bool found = false;
    for (const auto& state : d.clips().states())
      if (state.name == row.clip) {
        found = true;
        EXPECT_EQ(state.layer, row.layer);
        EXPECT_EQ(state.wrap, row.wrap);
      }
    EXPECT_TRUE(found);
  }
  AudioSource& sound = d.animal.require_component<AudioSource>();
  EXPECT_FLOAT_EQ(sound.volume, 0.0f) << "the music volume, whatever the sound volume";
  EXPECT_TRUE(sound.mute);
  EXPECT_TRUE(d.animal.require_component<floatinghealth>().enabled());
  ASSERT_TRUE(d.ai.home());
  EXPECT_TRUE(approx_equal(d.ai.home()->transform().position(), d.animal.transform().position()));
  EXPECT_FALSE(d.ai.home()->require_component<BoxCollider>().enabled());
}

TEST(EnemyAI, ChasesBeyondFourBitesBetweenOneAndAHalfAndFourAndIgnoresTheRest) {
  struct Case {
    const char* name;
    float distance;  // from the animal to the player's feet collider object... its body
    const char* clip;
    bool roaming, agent;
  };
  const Case cases[] = {
      {"just within 16: chased", 15.99f, "run", true, true}, {"exactly 16: roams", 16.0f, "walk", true, true},
      {"exactly 4: nothing", 4.0f, nullptr, true, true},     {"within the bite band", 3.0f, "bite", false, false},
      {"within 1.5: nothing", 1.4f, nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Den d;
    d.player_at(c.distance);
    d.b.world().frames(1);
    EXPECT_FLOAT_EQ(d.ai.Playerdistance, c.distance);
    if (c.clip) {
      EXPECT_TRUE(d.clips().is_playing(c.clip));
    } else {
      EXPECT_FALSE(d.clips().is_playing());
    }
    EXPECT_EQ(d.animal.require_component<randommove>().enabled(), c.roaming);
    EXPECT_EQ(d.animal.require_component<NavMeshAgent>().enabled(), c.agent);
  }
}

TEST(EnemyAI, BitesThreeOncePerLengthOfItsBiteClip) {
  Den d;
  d.player_at(3.0f);
  d.b.world().seconds(4.0f);
  ASSERT_GE(d.player.hits.size(), 3u);
  for (float hit : d.player.hits) EXPECT_FLOAT_EQ(hit, 3.0f);
  for (size_t i = 1; i < d.player.hit_times.size(); ++i)
    EXPECT_NEAR(d.player.hit_times[i] - d.player.hit_times[i - 1], kBiteClip, 0.05);
  EXPECT_EQ(d.ai.Player_attack_controll, 1);
  EXPECT_FALSE(d.animal.require_component<AudioSource>().mute) << "unmuted by its first bite";
}

TEST(EnemyAI, AHomeThatIsGoneIsMadeAgainWhereTheAnimalStands) {
  Den d;
  d.b.world().frames(1);
  d.animal.transform().set_position({7.0f, 0.2f, 3.0f});
  d.b.scene().destroy(*d.ai.home());
  d.b.world().frames(2);
  ASSERT_TRUE(d.ai.home());
  EXPECT_NEAR(d.ai.home()->transform().position().x, 7.0f, 0.5f);
}

TEST(EnemyAI, WalksHomeWhenItHasStrayedThirtyWhileThePlayerIsFar) {
  Den d;
  d.b.world().frames(1);
  d.animal.transform().set_position({0.0f, 0.2f, -25.0f});
  d.ai.walking_distance = 30.0f;
  d.b.world().frames(1);
  EXPECT_FALSE(d.animal.require_component<randommove>().enabled());
  EXPECT_NEAR(d.animal.require_component<NavMeshAgent>().destination().z, 0.0f, 0.5f);
}

TEST(EnemyAI, IsPushedDownWhileNotGrounded) {
  Den d;
  Rigidbody& body = d.animal.require_component<Rigidbody>();
  body.set_is_kinematic(false);
  body.set_use_gravity(false);
  d.animal.require_component<NavMeshAgent>().set_enabled(false);
  d.ai.enemy = false;  // only the push
  d.ai.Isgrounded = false;
  d.animal.transform().set_position({0.0f, 10.0f, 0.0f});
  d.b.world().frames(1);
  const float before = body.velocity().y;
  const double t0 = Time::game_time();
  d.b.world().frames(6);
  // 200 on a body of mass 1, every frame, spread over the frame's physics steps.
  const float pushed = body.velocity().y - before;
  EXPECT_NEAR(pushed / static_cast<float>(Time::game_time() - t0), -200.0f, 40.0f);
}

TEST(EnemyAI, RunsAtTwoAndAHalfAndTurnsAtTwiceFrameTime) {
  {
    Den d;
    d.player_at(20.0f);
    d.b.world().frames(5);  // roaming: the walk clip plays
    d.player_at(10.0f);
    d.b.world().frames(1);
    EXPECT_FLOAT_EQ(d.animal.require_component<NavMeshAgent>().speed, 2.5f);
  }
  Den d;
  // The player in the bite band, 90 degrees to its right.
  d.player.transform().set_position(d.animal.transform().position() + Vec3(3.0f, 0.0f, 0.0f));
  d.b.world().frames(1);
  EXPECT_NEAR(angle_between(Vec3(0.0f, 0.0f, 1.0f), d.animal.transform().forward()), 90.0f * 2.0f / 60.0f, 0.1f);
}

struct Roamer {
  test::BattleWorld b;
  GameObject& animal = b.world().object("Roamer");
  randommove& roam = make();
  randommove& make() {
    animal.transform().set_position({20.0f, 0.2f, 20.0f});
    animal.add_component<NavMeshAgent>();
    auto& r = animal.add_component<randommove>();
    r.walkingrange = 8;
    return r;
  }
};

TEST(RandomMove, DrawsAPointInItsFirstFrameAndOnArrivalAtSix) {
  Roamer r;
  r.b.world().frames(1);
  EXPECT_LE(glm::distance(r.roam.randomDirection, Vec3(20.0f, 0.2f, 20.0f)), 8.0f) << "lost branch: a fresh point";
  // Exactly 6 from its point: arrived, a new point drawn.
  r.animal.require_component<NavMeshAgent>().set_stopped(true);
  r.b.world().frames(1);
  const Vec3 here = r.animal.transform().position();
  r.roam.randomDirection = here + Vec3(6.0f, 0.0f, 0.0f);
  const Vec3 old = r.roam.randomDirection;
  r.b.world().frames(1);
  EXPECT_NE(r.roam.randomDirection, old);
  EXPECT_TRUE(approx_equal(r.roam.player_last, here));
}

TEST(RandomMove, ACheckpointAboveSeventyAndTheStuckBranchFromSixtyOne) {
  struct Case {
    int timer;
    float moved;  // since the last checkpoint
    int timer_after;
    bool redrawn;
  };
  const Case cases[] = {
      {70, 1.0f, 70, true},   // no checkpoint; stuck (61..70, within 7)
      {71, 1.0f, 0, false},   // checkpoint: the stuck branch cannot fire
      {61, 7.0f, 61, true},   // stuck at exactly 7
      {61, 7.5f, 61, false},  // not stuck
      {60, 1.0f, 60, false},  // not yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.timer << " " << c.moved);
    Roamer r;
    r.b.world().frames(1);
    r.b.world().frames(30);  // walking to its first point
    r.animal.require_component<NavMeshAgent>().set_stopped(true);
    r.b.world().frames(1);
    const Vec3 here = r.animal.transform().position();
    r.roam.player_last = here - Vec3(c.moved, 0.0f, 0.0f);
    r.roam.randomDirection = here + Vec3(0.0f, 0.0f, 7.5f);  // not arrived
    r.roam.timer = c.timer;
    const Vec3 before = r.roam.randomDirection;
    r.b.world().frames(1);
    EXPECT_EQ(r.roam.timer, c.timer_after);
    EXPECT_EQ(r.roam.randomDirection != before, c.redrawn);
  }
}

TEST(RandomMove, ItsCountRunsTwentySecondsLateEvenWhileTimeStandsStill) {
  Roamer r;
  r.b.world().seconds(1.0f);  // on its way: paused, its path stays
  r.b.world().set_time_scale(0.0f);
  r.b.world().seconds(18.9f);
  EXPECT_EQ(r.roam.timer, 0);
  r.b.world().seconds(1.1f);  // then about one a frame
  EXPECT_GE(r.roam.timer, 55);
  EXPECT_LE(r.roam.timer, 62);
}

// Each frame adds one 20 s of real time after it, at any frame rate: a fast machine's
// many frames wait their turn too. Frame lengths of whole binary fractions keep the
// clock exact, so the count is exact.
TEST(RandomMove, ItsCountIsOnePerFrameTwentySecondsLateAtAnyFrameRate) {
  for (const int rate : {64, 256}) {
    SCOPED_TRACE(rate);
    Roamer r;
    const float dt = 1.0f / static_cast<float>(rate);
    r.b.world().frames(rate, dt);  // on its way: paused, its path stays
    r.b.world().set_time_scale(0.0f);
    r.b.world().frames(19 * rate, dt);
    EXPECT_EQ(r.roam.timer, 0) << "nothing for the first 20 s";
    r.b.world().frames(50, dt);
    EXPECT_EQ(r.roam.timer, 50) << "then one a frame";
    // Switched off, its frames still come due.
    r.roam.set_enabled(false);
    r.b.world().frames(10, dt);
    EXPECT_EQ(r.roam.timer, 60);
  }
}

}  // namespace
}  // namespace colony
