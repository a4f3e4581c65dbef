// The clan creature that keeps in step with the player on its own locomotion body.

#include <gtest/gtest.h>

#include "companions/clan.h"
#include "platform/animation/animator.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "support/test_world.h"

namespace colony {
namespace {

constexpr float kStep = Time::kDefaultFixedStep;

// A floor with its top at y = 0; the player stands at `player_at` facing `facing`, the
// clan creature at `at`; both bodies walk at 2.
struct ClanWorld {
  test::TestWorld world;
  GameObject& player = world.object("Player");
  GameObject& creature = world.object("Clan");
  LocomotionBody* body = nullptr;
  clan* component = nullptr;

  ClanWorld(Vec3 at, Vec3 player_at, Quat facing = kIdentityRotation) {
    GameObject& floor = world.object("Floor");
    floor.transform().set_position({0.0f, -0.5f, 0.0f});
    auto& box = world.add<BoxCollider>(floor);
    box.size = Vec3(80.0f, 1.0f, 80.0f);
    box.refresh();
    player.transform().set_position(player_at);
    player.transform().set_rotation(facing);
    auto& player_body = world.add<LocomotionBody>(player);
    player_body.walk_speed = 2.0f;
    player_body.set_enabled(false);  // it stands where it is put
    creature.transform().set_position(at + Vec3(0.0f, 0.25f, 0.0f));
    world.add<Animator>(creature);
    body = &world.add<LocomotionBody>(creature);
    body->walk_speed = 2.0f;
    component = &world.add<clan>(creature);
    component->spider = body;
    component->Player = player;
    component->player_spider = player_body;
    world.frames(3, kStep);  // settles on the floor
  }
  Vec3 position() const { return creature.transform().position(); }
};

TEST(Clan, FollowsFromThreeAwayNotNearer) {
  struct Case {
    float distance;
    bool follows;
  };
  for (const Case c : {Case{3.0f, true}, Case{2.99f, false}, Case{10.0f, true}}) {
    SCOPED_TRACE(c.distance);
    ClanWorld w({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    w.component->set_enabled(false);
    w.player.transform().set_position(w.position() + Vec3(c.distance, 0.0f, 0.0f));
    w.component->update();
    EXPECT_FLOAT_EQ(w.component->Dis_from_player, c.distance);
    EXPECT_EQ(w.component->Can_follow, c.follows);
  }
}

// The player at the origin facing +z, the creature 4 away, both walking at 2: the point
// ahead is (0, 0, 1), and the creature walks toward it from where it stands.
TEST(Clan, EvadeWalksFromTheCreatureTowardThePointAheadOfThePlayer) {
  ClanWorld w({4.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 0.0f});
  w.component->set_enabled(false);  // only Evade, by hand
  const Vec3 before = w.position();
  for (int i = 0; i < 10; ++i) {
    w.component->Evade();
    w.world.frames(1, kStep);
  }
  const Vec3 moved = w.position() - before;
  const Vec3 wanted = glm::normalize(Vec3(0.0f, 0.0f, 1.0f) - Vec3(before.x, 0.0f, before.z));
  EXPECT_GT(glm::length(moved), 0.3f);
  EXPECT_GT(glm::dot(glm::normalize(Vec3(moved.x, 0.0f, moved.z)), wanted), 0.99f)
      << "not along the point's position vector (+z) from the origin";
}

TEST(Clan, KeepsPaceWithThePlayersFacingWhileThreeOrMoreAway) {
  ClanWorld w({0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 6.0f}, angle_axis(90.0f, kWorldUp));  // facing +x
  w.world.seconds(1.0f, kStep);
  EXPECT_GT(w.position().x, 1.0f) << "walked the player's way";
  EXPECT_GT(glm::dot(w.creature.transform().forward(), Vec3(1.0f, 0.0f, 0.0f)), 0.9f) << "and turned to it";
}

TEST(Clan, APlayerFacingAlongItsUpGivesNoDirection) {
  ClanWorld w({0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 6.0f}, angle_axis(-90.0f, Vec3(1.0f, 0.0f, 0.0f)));
  ASSERT_GT(glm::dot(w.player.transform().forward(), kWorldUp), 0.999f);
  EXPECT_TRUE(approx_equal(w.component->getInput(), Vec3(0.0f)));
}

TEST(Clan, WanderWalksTenAheadPlusAPointOnACircleOfTen) {
  ClanWorld w({0.0f, 0.0f, 0.0f}, {0.0f, 0.25f, 30.0f});
  w.component->set_enabled(false);
  const Vec3 before = w.position();
  for (int i = 0; i < 30; ++i) {
    w.component->Wander();
    w.world.frames(1, kStep);
  }
  const Vec3 moved = w.position() - before;
  // (0, 0, 10) plus a point of length 10 on the ground plane: never backwards.
  EXPECT_GT(glm::length(moved), 0.5f);
  EXPECT_GE(moved.z, -1e-3f);
}

}  // namespace
}  // namespace colony
