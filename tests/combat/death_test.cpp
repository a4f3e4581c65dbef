// The death component, the world-space health display and timed objects.

#include <gtest/gtest.h>

#include "battle_world.h"
#include "combat/floatinghealth.h"
#include "combat/self_destruct.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

using test::BattleWorld;

// The pose is set by hand first, so a body that merely kept the template's pose would fail. No
// frame runs between the Dead call and the checks up to the first wait: copy, pose, deactivation
// and vibration must all be done when the call returns.
TEST(DamageManager, ADeadBodyTakesTheCreaturesPoseAndVanishesFourSecondsLater) {
  BattleWorld b;
  Team& ant = b.companion("Ant", "Clan_member", {3.0f, 0.0f, 4.0f});
  GameObject& creature = ant.game_object();
  creature.transform().set_rotation(angle_axis(40.0f, kWorldUp));
  creature.find_child("Head")->transform().set_local_position({0.0f, 0.4f, 0.7f});
  // A roll about z leaves the bone's forward axis where it was, so for the tail it is the
  // comparison of the up axes below that catches a lost rotation.
  creature.find_child("Tail")->transform().set_local_euler_angles({0.0f, 0.0f, 25.0f});
  // A bone the living creature lacks keeps the template's own pose.
  GameObject& model = *creature.require_component<DamageManager>().deadbody[0];
  b.scene().create_object("Shell", &model).transform().set_local_position({0.0f, 2.0f, 0.0f});

  creature.require_component<DamageManager>().Dead(0);
  ASSERT_EQ(b.dead_bodies().size(), 1u);
  GameObject& body = *b.dead_bodies()[0];
  EXPECT_FALSE(creature.active_self());
  EXPECT_EQ(b.vibrations(), 1);
  EXPECT_TRUE(approx_equal(body.transform().position(), creature.transform().position()));
  for (const char* bone : {"Head", "Tail"}) {
    SCOPED_TRACE(bone);
    EXPECT_TRUE(
        approx_equal(body.find_child(bone)->transform().position(), creature.find_child(bone)->transform().position()));
    const Transform& got = body.find_child(bone)->transform();
    const Transform& want = creature.find_child(bone)->transform();
    EXPECT_TRUE(approx_equal(got.forward(), want.forward()));
    EXPECT_TRUE(approx_equal(got.up(), want.up()));
  }
  EXPECT_TRUE(approx_equal(body.find_child("Shell")->transform().local_position(), {0.0f, 2.0f, 0.0f}));

  // 3.9 s and then 0.2 s more put the two checks at 3.9 and 4.1 s, either side of the 4 s.
  b.world().seconds(3.9f);
  EXPECT_EQ(b.dead_bodies().size(), 1u);
  b.world().seconds(0.2f);
  EXPECT_TRUE(b.dead_bodies().empty());
  // The living creature is only deactivated: references to it stay valid.
  EXPECT_TRUE(Ref<GameObject>(creature));
}

TEST(DamageManager, AnIndexOutsideTheTemplatesDoesNothingAtAll) {
  struct Case {
    const char* name;
    int templates;
    int index;
  };
  for (const Case& c : {Case{"no templates", 0, 0}, Case{"index -1", 1, -1}, Case{"index past the end", 1, 1}}) {
    SCOPED_TRACE(c.name);
    BattleWorld b;
    Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
    DamageManager& death = ant.game_object().require_component<DamageManager>();
    // With the list emptied, index 0 is out of range as well; the other rows keep the one template
    // and miss it from below and from above.
    if (c.templates == 0) death.deadbody.clear();
    death.Dead(c.index);
    b.world().frames(1);
    EXPECT_TRUE(b.dead_bodies().empty());
    EXPECT_TRUE(ant.game_object().active_self());
    EXPECT_EQ(b.vibrations(), 0);
  }
}

TEST(DamageManager, EachCallMakesABodyEvenOnACreatureAlreadyDown) {
  BattleWorld b;
  Team& ant = b.companion("Ant", "Clan_member", {0.0f, 0.0f, 0.0f});
  DamageManager& death = ant.game_object().require_component<DamageManager>();
  death.Dead(0);
  // The first call has already deactivated the creature, and Dead does not look at that: a caller
  // that could call it twice must guard against it itself.
  death.Dead(0);
  EXPECT_EQ(b.dead_bodies().size(), 2u);
  EXPECT_EQ(b.vibrations(), 2);
}

// Members are initialised in the order they are declared and build on those above them, so the
// world must stay first and display last.
struct DisplayWorld {
  BattleWorld b;
  test::TestPrey& player = b.player({0.0f, 0.0f, 0.0f});
  GameObject& creature = b.world().object("Beetle");
  GameObject& canvas = b.world().object("Canvas", &creature);
  Image& bar = b.world().add<Image>(b.world().object("Bar", &canvas));
  floatinghealth& display = [this]() -> floatinghealth& {
    // The component is added while its object is inactive, so health and healthBar are in place
    // before it wakes. maxHealth is not set here; a test below finds it at 50, the starting
    // health.
    creature.set_active(false);
    auto& d = creature.add_component<floatinghealth>();
    d.health = 50.0f;
    d.healthBar = &bar;
    creature.set_active(true);
    return d;
  }();
};

TEST(FloatingHealth, ShowsItsCanvasOnlyWhileThePlayerIsNearerThanEight) {
  struct Case {
    float distance;
    bool shown;
  };
  for (const Case c : {Case{7.99f, true}, Case{8.0f, false}, Case{12.0f, false}, Case{0.5f, true}}) {
    SCOPED_TRACE(c.distance);
    DisplayWorld w;
    // The offset from the player runs along one axis, so the distance is c.distance itself and 8.0
    // tests the limit, which is exclusive.
    w.creature.transform().set_position(w.player.transform().position() + Vec3(0.0f, 0.0f, c.distance));
    w.b.world().frames(1);
    EXPECT_EQ(w.canvas.active_self(), c.shown);
  }
}

TEST(FloatingHealth, TurnsItsCanvasToTheCameraAndHitShowsItsOwnHealth) {
  DisplayWorld w;
  w.creature.transform().set_position({5.0f, 0.0f, 3.0f});
  w.b.world().frames(1);
  const Vec3 to_camera = glm::normalize(w.b.camera().transform().position() - w.canvas.transform().position());
  EXPECT_GT(glm::dot(w.canvas.transform().forward(), to_camera), 0.9999f);
  EXPECT_FLOAT_EQ(w.display.maxHealth, 50.0f);
  damageable_on(w.creature)->apply_damage(10.0f);
  EXPECT_FLOAT_EQ(w.display.health, 40.0f);
  // 50 - 10 leaves 40, and 40 of 50 fills 0.8 of the bar.
  EXPECT_FLOAT_EQ(w.bar.fill_amount(), 0.8f);
}

TEST(SelfDestruct, LivesFourSecondsAndOnlyLogsAWallItHits) {
  BattleWorld b;
  GameObject& wall = b.world().object("Wall");
  wall.set_tag("wall");
  wall.transform().set_position({0.0f, 1.0f, 0.0f});
  auto& box = b.world().add<BoxCollider>(wall);
  box.size = Vec3(4.0f, 2.0f, 0.5f);
  box.refresh();

  GameObject& shell = b.world().object("Shell");
  shell.transform().set_position({0.0f, 1.0f, -1.0f});
  auto& ball = b.world().add<SphereCollider>(shell);
  ball.radius = 0.2f;
  ball.refresh();
  auto& body = b.world().add<Rigidbody>(shell);
  body.set_use_gravity(false);
  // The ball's front starts at z = -0.8 and the wall's near face is at z = -0.25: 0.55 to go at 6
  // a second, so it hits after about 0.09 s, far inside the first second.
  body.set_velocity({0.0f, 0.0f, 6.0f});
  b.world().add<self_destruct>(shell);
  const Ref<GameObject> ref(shell);

  b.world().seconds(1.0f);
  EXPECT_TRUE(ref);
  b.world().seconds(2.9f);
  EXPECT_TRUE(ref) << "a wall does not end it early";
  b.world().seconds(0.2f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace colony
