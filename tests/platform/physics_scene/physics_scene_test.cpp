// Colliders and bodies as scene components: what rays and contact handlers see once the
// engine mirrors the scene into the physics world.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// Counts the contact handlers it receives, by kind and other object ("begin Ball").
class ContactCounter : public Component {
 public:
  // Keys join the kind of event and the other object's name, so "stay Ground" on the ball and
  // "stay Ball" on the ground describe the same contact from its two sides.
  std::map<std::string, int> counts;
  void on_contact_begin(GameObject& other) override { ++counts["begin " + other.name()]; }
  void on_contact_stay(GameObject& other) override { ++counts["stay " + other.name()]; }
  void on_trigger_begin(GameObject& other) override { ++counts["trigger " + other.name()]; }
  // Looks the key up with find() rather than operator[], so asking about an event that never came
  // adds no entry and counts.empty() keeps meaning that nothing was received.
  int count(const std::string& what) const {
    auto it = counts.find(what);
    return it == counts.end() ? 0 : it->second;
  }
};

// refresh() comes after both fields are written, so it sees the final size and trigger flag.
BoxCollider& add_box(GameObject& object, Vec3 size, bool trigger = false) {
  BoxCollider& box = object.add_component<BoxCollider>();
  box.size = size;
  box.is_trigger = trigger;
  box.refresh();
  return box;
}

// The ray starts at the origin and is 20 long, so a wall centred on the z axis at z = 5 lies in
// its way. Without an argument it uses the default mask, which the layer tests rely on.
std::optional<RaycastHit> ray_forward(uint32_t mask = kDefaultRayMask) {
  return Physics::raycast(Vec3(0.0f), kWorldForward, 20.0f, mask);
}

// One way of taking a wall out of the rays' sight and its exact reverse. show must undo hide
// completely, because the test expects the same wall to be hit again afterwards.
struct Hider {
  const char* name;
  std::function<void(GameObject& holder, GameObject& wall, BoxCollider& box)> hide;
  std::function<void(GameObject& holder, GameObject& wall, BoxCollider& box)> show;
};

TEST(PhysicsScene, RaysSeeOnlyEnabledCollidersOfActiveObjectsOnTheMaskedLayers) {
  const Hider hiders[] = {
      {"collider disabled", [](GameObject&, GameObject&, BoxCollider& b) { b.set_enabled(false); },
       [](GameObject&, GameObject&, BoxCollider& b) { b.set_enabled(true); }},
      {"object inactive", [](GameObject&, GameObject& w, BoxCollider&) { w.set_active(false); },
       [](GameObject&, GameObject& w, BoxCollider&) { w.set_active(true); }},
      {"parent inactive", [](GameObject& h, GameObject&, BoxCollider&) { h.set_active(false); },
       [](GameObject& h, GameObject&, BoxCollider&) { h.set_active(true); }},
      {"layer set to ignore rays during play", [](GameObject&, GameObject& w, BoxCollider&) { w.set_layer(2); },
       [](GameObject&, GameObject& w, BoxCollider&) { w.set_layer(0); }},
  };
  // Each case builds its own world, so a wall left in an odd state by one case cannot affect the
  // next.
  for (const Hider& hider : hiders) {
    SCOPED_TRACE(hider.name);
    TestWorld world;
    GameObject& holder = world.object("Holder");
    GameObject& wall = world.object("Wall", &holder);
    wall.transform().set_position({0, 0, 5});
    BoxCollider& box = add_box(wall, {2, 2, 1});
    world.frames(1);
    auto hit = ray_forward();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &wall);
    // The wall is 1 deep and centred at z = 5, so its near face is at 5 - 0.5 = 4.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

    // No frame runs between the change and the next ray, so the query itself has to notice the
    // change; the same holds for show below.
    hider.hide(holder, wall, box);
    EXPECT_FALSE(ray_forward()) << "in the same frame";
    world.frames(1);
    EXPECT_FALSE(ray_forward()) << "a frame later";
    hider.show(holder, wall, box);
    hit = ray_forward();
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object.get(), &wall);
  }
}

TEST(PhysicsScene, AnObjectOnTheIgnoreRaysLayerIsHitOnlyByAMaskThatNamesIt) {
  TestWorld world;
  GameObject& wall = world.object("Wall");
  wall.set_layer(2);
  wall.transform().set_position({0, 0, 5});
  add_box(wall, {2, 2, 1});
  EXPECT_FALSE(ray_forward());
  // Layer 2 is bit 2 of the mask. The two hits also prove that the collider exists, without which
  // the miss above would show nothing.
  EXPECT_TRUE(ray_forward(1u << 2));
  EXPECT_TRUE(ray_forward(~0u));
}

TEST(PhysicsScene, RaysSeeMovesMadeByCodeAtOnceEvenWhileTimeStandsStill) {
  TestWorld world;
  GameObject& holder = world.object("Holder");
  GameObject& wall = world.object("Wall", &holder);
  wall.transform().set_local_position({0, 0, 5});
  add_box(wall, {2, 2, 1});
  world.frames(1);
  world.set_time_scale(0.0f);
  world.frames(1);

  // Moving the parent moves the child's collider; no physics step runs in between.
  holder.transform().set_position({0, 0, 3});
  auto hit = ray_forward();
  ASSERT_TRUE(hit);
  // The parent's 3 plus the local 5 puts the centre at z = 8, and half the depth brings the face
  // to 7.5.
  EXPECT_NEAR(hit->distance, 7.5f, 1e-3f);
  // At x = 5 the wall, 2 wide, covers x from 4 to 6, while the ray runs along x = 0.
  holder.transform().set_position({5, 0, 0});
  EXPECT_FALSE(ray_forward()) << "moved out of the ray's way";
  holder.transform().set_position({0, 0, 0});
  wall.transform().set_local_scale({1, 1, 4});
  hit = ray_forward();
  ASSERT_TRUE(hit);
  // Scaling z by 4 makes the wall 4 deep around z = 5, so its face moves to 5 - 2 = 3.
  EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);
}

TEST(PhysicsScene, MovePositionPutsTheObjectThereInTheNextPhysicsStep) {
  for (const bool kinematic : {false, true}) {
    SCOPED_TRACE(kinematic ? "kinematic" : "simulated");
    TestWorld world;
    GameObject& wasp = world.object("Wasp");
    add_box(wasp, {1, 1, 1});
    Rigidbody& body = wasp.add_component<Rigidbody>();
    // Gravity would pull the simulated body down and break the exact position checks below.
    body.set_use_gravity(false);
    body.set_is_kinematic(kinematic);
    world.frames(1, 0.01f);  // no physics step yet
    body.move_position({0, 0, 2});
    EXPECT_EQ(wasp.transform().position(), Vec3(0.0f)) << "not before the step";
    // The second 0.01 frame brings the total to 0.02, enough for one physics step, which carries
    // out the move.
    world.frames(1, 0.01f);
    EXPECT_EQ(wasp.transform().position(), Vec3(0, 0, 2));
    auto hit = Physics::raycast({0, 0, -5}, kWorldForward, 20.0f);
    ASSERT_TRUE(hit);
    // The box's near face is at 2 - 0.5 = 1.5 and the ray starts at z = -5, which gives 6.5.
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
    world.frames(5, 0.02f);
    EXPECT_EQ(wasp.transform().position(), Vec3(0, 0, 2)) << "and it stays";
  }
}

// A ball dropped through a trigger plate onto the ground.
class FallingBall : public ::testing::Test {
 protected:
  // The ground's top is at y = 0 and the plate covers y from 0.9 to 1.1. The ball's lowest point
  // starts at 1.5, so it passes the plate first and comes to rest with its centre near 0.5.
  FallingBall() : ground(world.object("Ground")), plate(world.object("Plate")), ball(world.object("Ball")) {
    ground.transform().set_position({0, -0.5f, 0});
    add_box(ground, {20, 1, 20});
    plate.transform().set_position({0, 1.0f, 0});
    add_box(plate, {4, 0.2f, 4}, true);
    ball.transform().set_position({0, 2.0f, 0});
    SphereCollider& sphere = ball.add_component<SphereCollider>();
    sphere.radius = 0.5f;
    sphere.refresh();
    ball.add_component<Rigidbody>();
    on_ground = &ground.add_component<ContactCounter>();
    on_plate = &plate.add_component<ContactCounter>();
    on_ball = &ball.add_component<ContactCounter>();
  }
  // Must stay declared before the references: members are initialised in declaration order, and
  // the three objects are created from this world.
  TestWorld world;
  GameObject& ground;
  GameObject& plate;
  GameObject& ball;
  ContactCounter* on_ground;
  ContactCounter* on_plate;
  ContactCounter* on_ball;
};

TEST_F(FallingBall, ContactsBeginOnceStayEveryStepAndReachBothObjects) {
  world.seconds(1.5f);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f) << "the body's pose comes back into the scene";
  EXPECT_EQ(on_plate->count("trigger Ball"), 1);
  EXPECT_EQ(on_ball->count("trigger Plate"), 1);
  EXPECT_EQ(on_ground->count("begin Ball"), 1);
  EXPECT_EQ(on_ball->count("begin Ground"), 1);
  // The number of stays depends on the step in which the ball lands, so it is recorded and
  // compared rather than written as a constant.
  const int stays = on_ball->count("stay Ground");
  EXPECT_GT(stays, 0);
  EXPECT_EQ(on_ground->count("stay Ball"), stays);

  world.frames(10, 0.02f);  // ten physics steps
  // Exactly one stay for each step, so a ball at rest must go on reporting its contact.
  EXPECT_EQ(on_ball->count("stay Ground"), stays + 10);
  EXPECT_EQ(on_ball->count("begin Ground"), 1);
}

TEST_F(FallingBall, NothingFallsOrTouchesWhileTimeStandsStill) {
  // Lets the ball start falling but not reach the plate, 0.4 below it; the check for empty counts
  // depends on that.
  world.frames(10);
  world.set_time_scale(0.0f);
  const Vec3 held = ball.transform().position();
  world.frames(120);
  EXPECT_EQ(ball.transform().position(), held);
  EXPECT_TRUE(on_ball->counts.empty());
  // Rays still work and see the held ball.
  auto hit = Physics::raycast({0, 5, 0}, -kWorldUp, 10.0f);
  ASSERT_TRUE(hit);
  // Coming from above, the ray meets the ball before the plate and the ground, so this also shows
  // that the nearest object is returned.
  EXPECT_EQ(hit->object.get(), &ball);

  world.set_time_scale(1.0f);
  world.seconds(1.5f);
  // Once time runs again the fall completes with one begin for each contact, so the pause neither
  // lost nor repeated an event.
  EXPECT_EQ(on_ball->count("trigger Plate"), 1);
  EXPECT_EQ(on_ball->count("begin Ground"), 1);
}

}  // namespace
}  // namespace colony::test
