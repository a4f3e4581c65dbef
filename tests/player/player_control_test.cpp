/*
 * Builds a small world by hand, drives Player_control through its public calls and reads the
 * outcome from its fields, the objects it touches and the silent audio records. The fixture wires
 * everything while the player is inactive; start() then wakes it, so preferences and overrides
 * belong before that call. Eat, carry and attack requests are carried out by a later frame step,
 * which is why tests advance the world after making one. The last test loads the component from
 * scene text instead of using the fixture.
 */
#include "player/player_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/silent_audio_backend.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "platform/input/joystick.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/image.h"
#include "support/test_world.h"

namespace colony {
namespace {

using test::TestWorld;

// The tolerance applies to each axis separately, not to the distance between the two points.
void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The player creature standing on a floor at the origin, looking along +z, with two
// sensing rays at body height (one straight ahead, one 90 degrees to the right), a
// carrying slot above its back, its HUD pieces and the scene's result screens.
class PlayerControlTest : public ::testing::Test {
 protected:
  static constexpr float kBodyHeight = 0.25f;

  PlayerControlTest() {
    GameObject& floor = world.object("Floor");
    // The floor is 1 thick, so a centre at -0.5 puts its top at height 0.
    floor.transform().set_position(Vec3(0.0f, -0.5f, 0.0f));
    world.add<BoxCollider>(floor).size = Vec3(200.0f, 1.0f, 200.0f);
    make_screens();

    health_bar = &world.add<Image>(world.object("HealthBar"));
    joystick = &world.object("Joystick");
    world.add<Joystick>(*joystick);
    eat_button = &world.object("EatButton");
    pick_button = &world.object("PickButton");

    player = &world.object("Player");
    // Kept inactive until start(), because setup reads the references that are filled in further
    // down.
    player->set_active(false);
    player->transform().set_position(Vec3(0.0f, kBodyHeight, 0.0f));
    animator = &world.add<Animator>(*player);
    body = &world.add<LocomotionBody>(*player);
    audio = &world.add<AudioSource>(*player);
    control = &world.add<Player_control>(*player);
    ahead = &world.object("SensorAhead", player);
    // food_ahead() counts on this offset of 0.3 when it places a box, so the two have to change
    // together.
    ahead->transform().set_local_position(Vec3(0.0f, 0.0f, 0.3f));
    right = &world.object("SensorRight", player);
    right->transform().set_local_position(Vec3(0.3f, 0.0f, 0.0f));
    right->transform().set_local_rotation(angle_axis(90.0f, kWorldUp));
    slot = &world.object("Slot", player);
    slot->transform().set_local_position(Vec3(0.0f, 1.5f, 0.0f));
    for (int i = 0; i < 3; ++i) {
      bodies.push_back(&world.object("Body" + std::to_string(i), player));
      bodies.back()->set_active(false);
    }

    control->Phealthbar = *health_bar;
    for (GameObject* b : bodies) control->Spiders_Player.push_back(Ref<GameObject>(*b));
    control->spider = *body;
    // The order matters: the rays run in this order, so the one ahead is first to strike an enemy,
    // and the one to the right is last to pick up food.
    control->Ray_rotater = {Ref<GameObject>(*ahead), Ref<GameObject>(*right)};
    control->Slot = *slot;
    control->Joystick = *joystick;
    control->Eat_btn = *eat_button;
    control->Pick_Btn = *pick_button;
    control->audioSource_player = *audio;
    control->attack_sound = std::make_shared<const AudioClip>(AudioClip::silent("attack.wav", 0.3));
  }

  // The creation step runs here, so a test can set prefs and scene values first.
  void start() {
    player->set_active(true);
    world.frames(1);
  }

  // The object stays inactive until its screens and music are assigned. One audio source serves as
  // both pieces of music, since no test here looks at either.
  void make_screens() {
    GameObject& object = world.object("Screens");
    object.set_active(false);
    screens = &world.add<Playscreen>(object);
    AudioSource& music = world.add<AudioSource>(object);
    screens->bgMusic = music;
    screens->clearMusic = music;
    for (const char* name : {"Play", "Overlay", "Failed", "Cleared", "Pause"})
      screens->screens.push_back(Ref<GameObject>(world.object(name, &object)));
    object.set_active(true);
  }

  GameObject& food(const std::string& name, Vec3 position, Vec3 scale = Vec3(1.0f)) {
    GameObject& object = world.object(name);
    object.set_tag("pick");
    object.transform().set_position(position);
    object.transform().set_local_scale(scale);
    world.add<BoxCollider>(object).size = Vec3(0.6f);
    world.add<Rigidbody>(object);
    return object;
  }

  // A food box (0.6 on a side) straight ahead, its near face `distance` from the ahead
  // sensor, so a case sits just inside or outside the sensing range.
  GameObject& food_ahead(const std::string& name, float distance) {
    GameObject& object = world.object(name);
    object.set_active(false);  // the collider takes its size when it wakes
    object.set_tag("pick");
    // The first 0.3 is the sensor's offset and the last is half the box. For a distance of 2.9 the
    // centre lands at z = 3.5 and the near face at 3.2, which is 2.9 from the sensor.
    object.transform().set_position(Vec3(0.0f, kBodyHeight, 0.3f + distance + 0.3f));
    world.add<BoxCollider>(object).size = Vec3(0.6f);
    world.add<Rigidbody>(object).use_gravity = false;
    object.set_active(true);
    return object;
  }

  // Health of 1000 is far more than the strikes of 20 in these tests can use up, so an enemy
  // outlives its test and the damage can be read as 1000 minus its health.
  Enemy_Script& enemy(const std::string& name, Vec3 position) {
    GameObject& object = world.object(name);
    object.set_tag("enemy");
    object.transform().set_position(position);
    world.add<BoxCollider>(object).size = Vec3(1.0f);
    Enemy_Script& script = world.add<Enemy_Script>(object);
    script.healthbar = world.add<Image>(world.object(name + "Bar"));
    script.health = 1000.0f;
    script.maxhealth = 1000.0f;
    return script;
  }

  // Reads the screen number, not which screen object is active.
  bool failure_shown() const { return screens->Screen_counter == Playscreen::kFailedScreen; }

  // A cast to a reference throws if another backend is installed, so a wrong setup fails at once
  // instead of giving empty records.
  SilentAudioBackend& silent_audio() { return dynamic_cast<SilentAudioBackend&>(audio_backend()); }

  // The pointers below are borrowed from this world and are valid only while their objects live in
  // it.
  TestWorld world;
  Playscreen* screens = nullptr;
  Image* health_bar = nullptr;
  GameObject* joystick = nullptr;
  GameObject* eat_button = nullptr;
  GameObject* pick_button = nullptr;
  GameObject* player = nullptr;
  Animator* animator = nullptr;
  LocomotionBody* body = nullptr;
  AudioSource* audio = nullptr;
  Player_control* control = nullptr;
  GameObject* ahead = nullptr;
  GameObject* right = nullptr;
  GameObject* slot = nullptr;
  std::vector<GameObject*> bodies;
};

// ---- setup -------------------------------------------------------------------

TEST_F(PlayerControlTest, SetupResetsHealthHidesButtonsAndTakesTheSoundVolume) {
  // The volume has to be stored before start(), since setup reads it. The odd health values show
  // that setup overwrites what the fields held before.
  prefs::sound.set(0.3f);
  control->Health = 50.0f;
  control->maxhealth = 60.0f;
  start();
  EXPECT_EQ(control->Health, 200.0f);
  EXPECT_EQ(control->maxhealth, 200.0f);
  EXPECT_FLOAT_EQ(audio->volume, 0.3f);
  EXPECT_FALSE(eat_button->active_self());
  EXPECT_FALSE(pick_button->active_self());
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 1.0f);

  // The attack sound plays once per press, at the player's volume.
  silent_audio().clear_records();
  control->Attack();
  ASSERT_EQ(silent_audio().records().size(), 1u);
  EXPECT_EQ(silent_audio().records()[0].kind, SilentAudioBackend::Kind::OneShot);
  EXPECT_FLOAT_EQ(silent_audio().records()[0].volume, 0.3f);
}

struct BodyChoiceCase {
  const char* name;
  int selectplayer;
  std::vector<bool> active_after;  // bodies 0 and 2 start active and inactive
};

class BodyChoiceTest : public PlayerControlTest, public ::testing::WithParamInterface<BodyChoiceCase> {};

// Body 0 is switched on beforehand to show that setup does not switch other bodies off: choosing 1
// leaves both 0 and 1 active. The numbers 7 and -1 match no body, so the list stays as it was.
TEST_P(BodyChoiceTest, ActivatesOnlyTheChosenBodyAndLeavesTheOthersAlone) {
  const BodyChoiceCase& c = GetParam();
  bodies[0]->set_active(true);
  prefs::selectplayer.set(c.selectplayer);
  start();
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i]->active_self(), c.active_after[i]) << "body " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, BodyChoiceTest,
                         ::testing::Values(BodyChoiceCase{"Chosen1", 1, {true, true, false}},
                                           BodyChoiceCase{"Chosen2", 2, {true, false, true}},
                                           BodyChoiceCase{"NoSuchBody", 7, {true, false, false}},
                                           BodyChoiceCase{"Negative", -1, {true, false, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- health and death --------------------------------------------------------

struct DeathCase {
  const char* name;
  float damage;  // from 6
  bool reported;
};

class DeathTest : public PlayerControlTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DeathTest, FailureScreenHalfASecondAfterHealthReachesFive) {
  const DeathCase& c = GetParam();
  start();
  control->Health = 6.0f;
  control->Power(c.damage);
  EXPECT_FLOAT_EQ(control->Health, 6.0f - c.damage);
  world.frames(1);
  EXPECT_EQ(control->Player_dead, c.reported);
  // With the single frame above, this comes to about 0.47 s, just short of the half-second delay.
  // The next 0.1 s brings it to about 0.57 s, just past it.
  world.seconds(0.45f);
  EXPECT_FALSE(failure_shown());
  world.seconds(0.1f);
  EXPECT_EQ(failure_shown(), c.reported);
  // The failure screen stops game time, so the time scale tells the two outcomes apart as well.
  EXPECT_EQ(Time::time_scale(), c.reported ? 0.0f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeathTest,
                         ::testing::Values(DeathCase{"ToExactlyFive", 1.0f, true},
                                           DeathCase{"ToFiveAndAHalf", 0.5f, false},
                                           DeathCase{"FarBelowZero", 300.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlTest, DeathIsReportedOnce) {
  start();
  // 200 - 195 leaves exactly 5, the highest health that counts as death.
  control->Power(195.0f);
  world.seconds(0.6f);
  ASSERT_TRUE(failure_shown());
  // Play on as if the screen had been left: no second report comes.
  world.set_time_scale(1.0f);
  screens->Screen_counter = Playscreen::kPlaying;
  control->Power(50.0f);
  world.seconds(2.0f);
  EXPECT_FALSE(failure_shown());
  EXPECT_TRUE(control->Player_dead);
}

TEST_F(PlayerControlTest, HealthBarFollowsHealthAndStaysEmptyBelowZero) {
  start();
  control->Power(50.0f);
  // No frame has run since the damage, so Power itself must have updated the bar: 150 / 200 =
  // 0.75.
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 0.75f);
  control->Health = 100.0f;  // the frame step refreshes the bar from the field too
  world.frames(1);
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 0.5f);
  control->Power(150.0f);
  world.frames(1);
  EXPECT_FLOAT_EQ(control->Health, -50.0f);
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 0.0f);
}

// ---- eating ------------------------------------------------------------------

TEST_F(PlayerControlTest, EatingShrinksTheFoodToAQuarterThenDestroysIt) {
  start();
  // The stick is held forward for the whole test. A zero reading later therefore means that eating
  // blocks the input, and a reading of 1 at the end means that the block was lifted.
  Engine::current().module<InputModule>()->scripted_axis("Vertical", 1.0f);
  GameObject& berry = food("Berry", Vec3(0.0f, 0.3f, 2.0f));
  const Ref<GameObject> berry_ref(berry);
  world.frames(1);
  EXPECT_TRUE(eat_button->active_self());
  EXPECT_TRUE(pick_button->active_self());
  // Food in range brings up the buttons, but eating does not start without a request.
  EXPECT_FALSE(control->Can_eat);

  control->Eat_true();
  world.frames(1);
  EXPECT_TRUE(control->Can_eat);
  EXPECT_FALSE(control->eat);
  EXPECT_EQ(control->Eat_object.get(), &berry);
  // The target is a quarter of the scale the food had when eating began. It is fixed at that
  // moment; a quarter of the shrinking scale would keep moving away.
  EXPECT_EQ(control->for_check, Vec3(0.25f));
  EXPECT_FALSE(joystick->active_self());
  EXPECT_EQ(Input::axis("Vertical"), 0.0f) << "the creature stands still while it eats";
  // The first shrink happened in the same frame: 1 + (0.25 - 1) * 2 / 60.
  expect_near(berry.transform().local_scale(), Vec3(0.975f), 1e-5f);

  Vec3 last = berry.transform().local_scale();
  float eaten_after = 0.0f;
  // Each frame closes 1/30 of the remaining gap. The gap starts at 0.75 per axis, about 1.3 in
  // length, and needs roughly 350 frames, near 5.8 s, to fall under 1e-5. The 20 s limit stops the
  // loop if the food is never destroyed.
  while (berry_ref && eaten_after < 20.0f) {
    // The scale is saved before each step because the food can no longer be asked once it is
    // destroyed.
    last = berry_ref->transform().local_scale();
    world.frames(1);
    eaten_after += TestWorld::kFrame;
  }
  ASSERT_FALSE(berry_ref) << "the food is destroyed";
  // It lived until the frame whose shrink came within the tolerance, and no longer.
  EXPECT_GE(glm::length(last - Vec3(0.25f)), 1e-5f);
  // Repeats the final shrink, which cannot be observed since the food was destroyed in the same
  // frame.
  const Vec3 final_scale = lerp_clamped(last, Vec3(0.25f), 2.0f * TestWorld::kFrame);
  EXPECT_LT(glm::length(final_scale - Vec3(0.25f)), 1e-5f);
  EXPECT_GT(eaten_after, 4.0f);
  EXPECT_FALSE(control->Can_eat);
  EXPECT_TRUE(joystick->active_self());
  // The input comes back one frame after eating ends.
  world.frames(1);
  EXPECT_EQ(Input::axis("Vertical"), 1.0f);
  EXPECT_EQ(control->Health, 200.0f) << "eating does not heal";
}

TEST_F(PlayerControlTest, EatRequestWaitsForARayAndIsDroppedOnSomethingElse) {
  start();
  control->Eat_true();
  world.frames(5);
  EXPECT_TRUE(control->eat) << "nothing in range: the request stays pending";

  GameObject& stone = world.object("Stone");
  stone.transform().set_position(Vec3(0.0f, 0.3f, 2.0f));
  world.add<BoxCollider>(stone).size = Vec3(0.6f);
  // Switched on by hand, so that finding it off afterwards proves the ray on the stone hid it.
  eat_button->set_active(true);
  world.frames(1);
  EXPECT_FALSE(control->eat) << "a ray on something that is not food clears it";
  EXPECT_FALSE(eat_button->active_self());
  EXPECT_FALSE(control->Can_eat);

  world.scene().destroy(stone);
  // A frame runs with the stone gone before the next request, so the stone cannot clear that one
  // as well.
  world.frames(1);
  control->Eat_true();
  food("Berry", Vec3(0.0f, 0.3f, 2.5f), Vec3(2.0f));
  world.frames(1);
  EXPECT_TRUE(control->Can_eat);
  // Twice the usual scale gives twice the target: 2 * 0.25 = 0.5.
  EXPECT_EQ(control->for_check, Vec3(0.5f));
}

// The sensing range of 3 decides the eat button, the eat request and picking up.
TEST_F(PlayerControlTest, SensesFoodWithinThreeAndNotBeyond) {
  start();
  struct Case {
    float distance;
    bool sensed;
  };
  for (const Case c : {Case{2.9f, true}, Case{3.1f, false}}) {
    SCOPED_TRACE(c.distance);
    {  // the buttons, and an eat request
      GameObject& berry = food_ahead("Berry", c.distance);
      control->Eat_true();
      world.frames(1);
      EXPECT_EQ(eat_button->active_self(), c.sensed);
      EXPECT_EQ(pick_button->active_self(), c.sensed);
      EXPECT_EQ(control->Can_eat, c.sensed);
      EXPECT_EQ(control->eat, !c.sensed) << "the request waits for a ray";
      // The food is about to be destroyed in the middle of being eaten, so the eating state, the
      // pending request and the hidden joystick are reset by hand. Left alone, they would carry
      // over into the carrying check and the next distance.
      control->Can_eat = false;
      control->Eat_false();
      joystick->set_active(true);
      world.scene().destroy(berry);
      world.frames(1);
      eat_button->set_active(false);
      pick_button->set_active(false);
    }
    {  // carrying
      GameObject& leaf = food_ahead("Leaf", c.distance);
      control->For_object_pick();
      world.frames(1);
      EXPECT_EQ(control->Object_picked.get() == &leaf, c.sensed);
      EXPECT_EQ(leaf.parent() == slot, c.sensed);
      // The call is a toggle. This second one drops the leaf if it was picked up, and otherwise
      // just ends carry mode, so the next round starts with it off.
      control->For_object_pick();
      world.frames(1);
      world.scene().destroy(leaf);
      world.frames(1);
      eat_button->set_active(false);
      pick_button->set_active(false);
    }
  }
}

// Eating runs in game time: while the game stands still the food neither shrinks nor
// goes, or a paused level 0 would be won.
TEST_F(PlayerControlTest, EatingStandsStillWhileGameTimeIsStopped) {
  start();
  GameObject& berry = food_ahead("Berry", 1.0f);
  const Ref<GameObject> berry_ref(berry);
  world.set_time_scale(0.0f);
  control->Eat_true();
  world.frames(1);
  ASSERT_TRUE(control->Can_eat);
  // Ten seconds is longer than a whole meal of about 5.8 s, so food that shrank in real time would
  // be gone by now.
  world.seconds(10.0f);
  ASSERT_TRUE(berry_ref) << "eaten while the game stood still";
  EXPECT_EQ(berry.transform().local_scale(), Vec3(1.0f));
  world.set_time_scale(1.0f);
  // Thirty frames bring the scale to about 0.25 + 0.75 * 0.36 = 0.52, well under the limit below.
  world.seconds(0.5f);
  EXPECT_LT(berry.transform().local_scale().x, 0.9f) << "and goes on once time runs";
}

// ---- carrying ----------------------------------------------------------------

// The player turned a quarter to the right: what it picks up keeps its own rotation in
// the world, and a drop pushes it along the player's forward, not the world's +z.
TEST_F(PlayerControlTest, CarryingAndDroppingFollowThePlayersOwnFrame) {
  player->transform().set_rotation(angle_axis(90.0f, kWorldUp));  // facing +x
  start();
  GameObject& leaf = world.object("Leaf");
  leaf.set_active(false);
  leaf.set_tag("pick");
  // With the player facing +x, this spot is straight ahead. The right-hand sensor now looks along
  // -z and misses it.
  leaf.transform().set_position(Vec3(2.0f, kBodyHeight, 0.0f));
  // The rotation both turns and tilts the leaf, and forward and up are both compared below.
  // Comparing forward alone would miss a roll around it.
  const Quat own = angle_axis(30.0f, kWorldUp) * angle_axis(10.0f, kWorldRight);
  leaf.transform().set_rotation(own);
  world.add<BoxCollider>(leaf).size = Vec3(0.6f);
  Rigidbody& rigidbody = world.add<Rigidbody>(leaf);
  leaf.set_active(true);

  control->For_object_pick();
  world.frames(1);
  ASSERT_EQ(control->Object_picked.get(), &leaf);
  EXPECT_LT(angle_between(forward_of(leaf.transform().rotation()), forward_of(own)), 0.1f);
  EXPECT_LT(angle_between(up_of(leaf.transform().rotation()), up_of(own)), 0.1f);

  control->For_object_pick();
  world.frames(3);
  EXPECT_NEAR(rigidbody.velocity().x, 0.012f, 2e-3f) << "along the player's forward";
  // A push along the world's +z would swap these two results: 0 on x and 0.012 on z.
  EXPECT_NEAR(rigidbody.velocity().z, 0.0f, 1e-4f);
}

TEST_F(PlayerControlTest, CarryModePicksUpTheFirstFoodARayTouchesLater) {
  start();
  // Carry mode stays on with nothing in reach, so food that turns up later is picked up without
  // another press.
  control->For_object_pick();
  world.frames(3);
  EXPECT_FALSE(control->Object_picked);

  GameObject& leaf = food("Leaf", Vec3(0.0f, 0.3f, 2.9f));
  world.frames(1);
  ASSERT_EQ(control->Object_picked.get(), &leaf);
  EXPECT_EQ(leaf.parent(), slot);
  EXPECT_EQ(leaf.transform().local_position(), Vec3(0.0f));
  Rigidbody& rigidbody = *leaf.get_component<Rigidbody>();
  // While carried, the food is taken out of the simulation. Gravity or a collision would otherwise
  // pull it away from the slot, and an enabled collider would still be found by the rays.
  EXPECT_FALSE(rigidbody.use_gravity);
  EXPECT_TRUE(rigidbody.is_kinematic);
  EXPECT_FALSE(leaf.get_component<BoxCollider>()->enabled());
  EXPECT_TRUE(pick_button->active_self());

  // Carried along, and out of sight of the rays.
  world.seconds(1.0f);
  EXPECT_EQ(leaf.parent(), slot);
  expect_near(leaf.transform().position(), slot->transform().position());
}

TEST_F(PlayerControlTest, DroppingLetsTheObjectFallWithAGentlePushForward) {
  start();
  GameObject& leaf = food("Leaf", Vec3(0.0f, 0.3f, 2.0f));
  control->For_object_pick();
  world.frames(1);
  ASSERT_EQ(control->Object_picked.get(), &leaf);
  // Saved while the leaf still hangs in the slot, to show that letting go changes its parent but
  // not its place in the world.
  const Vec3 carried_at = leaf.transform().position();

  control->For_object_pick();
  world.frames(1);
  EXPECT_FALSE(control->Object_picked);
  EXPECT_FALSE(pick_button->active_self());
  EXPECT_EQ(leaf.parent(), nullptr);
  expect_near(leaf.transform().position(), carried_at);
  Rigidbody& rigidbody = *leaf.get_component<Rigidbody>();
  EXPECT_TRUE(rigidbody.use_gravity);
  EXPECT_FALSE(rigidbody.is_kinematic);
  EXPECT_TRUE(leaf.get_component<BoxCollider>()->enabled());

  // A force of 0.6 over one 0.02 s step on a mass of 1 gives 0.012 forward; an
  // impulse would have given 0.6.
  world.frames(3);
  // Three frames last 0.05 s, enough for the 0.02 s step in which the push acts. The speed then
  // stays at 0.012 because the force is applied once, not on each step.
  EXPECT_NEAR(rigidbody.velocity().z, 0.012f, 2e-3f);
  EXPECT_NEAR(rigidbody.velocity().x, 0.0f, 1e-4f);
  EXPECT_LT(rigidbody.velocity().y, 0.0f);
  world.seconds(1.5f);
  // The slot is at 0.25 + 1.5 = 1.75, and a free fall from there takes about 0.6 s, so 1.5 s is
  // ample.
  EXPECT_LT(leaf.transform().position().y, 0.5f) << "it fell to the floor";
}

TEST_F(PlayerControlTest, EveryFoodTouchedIsCarriedButOnlyTheLastIsDropped) {
  start();
  GameObject& first = food("Ahead", Vec3(0.0f, 0.3f, 2.0f));
  GameObject& second = food("Right", Vec3(2.0f, 0.3f, 0.0f));
  control->For_object_pick();
  world.frames(1);
  EXPECT_EQ(first.parent(), slot);
  EXPECT_EQ(second.parent(), slot);
  // Object_picked holds a single reference and each pick overwrites it. Both foods hang in the
  // slot, but a drop reaches just the one picked last, so the first stays there.
  EXPECT_EQ(control->Object_picked.get(), &second) << "the rays run in array order";

  control->For_object_pick();
  world.frames(1);
  EXPECT_EQ(first.parent(), slot);
  EXPECT_EQ(second.parent(), nullptr);
}

// ---- attack ------------------------------------------------------------------

TEST_F(PlayerControlTest, OneStrikePerCooldownHoweverManyRaysTouchEnemies) {
  start();
  Enemy_Script& front = enemy("Front", Vec3(0.0f, kBodyHeight, 15.0f));
  Enemy_Script& side = enemy("Side", Vec3(15.0f, kBodyHeight, 0.0f));
  // Damage is summed over both enemies because a strike turns the player and its rays with it, so
  // later strikes may land on either one. The sum still counts strikes at 20 each.
  auto damage_dealt = [&] { return 2000.0f - front.health - side.health; };

  control->Attack();
  world.frames(1);
  EXPECT_TRUE(animator->get_bool("Attack"));
  EXPECT_FLOAT_EQ(damage_dealt(), 20.0f);
  EXPECT_FLOAT_EQ(front.health, 980.0f) << "the first ray in array order strikes";
  EXPECT_TRUE(control->firerate);

  // The first frame and this wait come to about 0.397 s, just inside a cooldown of about 0.4 s;
  // 0.05 s more lets the second strike through. By about 1.95 s, strikes near 0, 0.4, 0.8, 1.2 and
  // 1.6 s make five, or 100 damage.
  world.seconds(0.38f);
  EXPECT_FLOAT_EQ(damage_dealt(), 20.0f);
  world.seconds(0.05f);
  EXPECT_FLOAT_EQ(damage_dealt(), 40.0f);
  world.seconds(1.5f);  // 2 s held in all
  EXPECT_FLOAT_EQ(damage_dealt(), 100.0f);
  EXPECT_FLOAT_EQ(front.healthbar->fill_amount(), front.health / 1000.0f);

  control->attack_false();
  // Another second would have room for two more strikes if the attack were still on.
  world.seconds(1.0f);
  EXPECT_FALSE(animator->get_bool("Attack"));
  EXPECT_FLOAT_EQ(damage_dealt(), 100.0f);
}

struct ReachCase {
  const char* name;
  float distance;
  bool struck;
};

class AttackReachTest : public PlayerControlTest, public ::testing::WithParamInterface<ReachCase> {};

// The distance is measured to the enemy's centre. Its near face is 0.5 closer and the sensor sits
// 0.3 ahead, so 21 means a gap of 20.2, just out of reach. The case at 2 shows that an enemy
// inside the shorter food range is struck as well.
TEST_P(AttackReachTest, StrikesOnlyWithinTwentyUnits) {
  const ReachCase& c = GetParam();
  start();
  Enemy_Script& target = enemy("Target", Vec3(0.0f, kBodyHeight, c.distance));
  control->Attack();
  world.frames(2);
  // The animation follows the button and not the hit, so it plays even when the target is out of
  // reach.
  EXPECT_TRUE(animator->get_bool("Attack"));
  EXPECT_FLOAT_EQ(target.health, c.struck ? 980.0f : 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttackReachTest,
                         ::testing::Values(ReachCase{"Fifteen", 15.0f, true}, ReachCase{"TwentyOne", 21.0f, false},
                                           ReachCase{"WithinSensingRange", 2.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControlTest, StrikingTurnsThePlayerLevelTowardTheEnemy) {
  start();
  // Up on a ledge to the right: only the side ray sees it.
  GameObject& ledge_enemy = enemy("High", Vec3(10.0f, 3.0f, 0.0f)).game_object();
  // Tilts the side ray upward: 2.75 is the enemy's height of 3 less the body height of 0.25.
  right->transform().set_local_rotation(look_rotation(Vec3(10.0f, 2.75f, -0.3f)));
  control->Attack();
  world.frames(1);
  EXPECT_FLOAT_EQ(ledge_enemy.get_component<Enemy_Script>()->health, 980.0f);
  const Vec3 facing = player->transform().forward();
  // Looking straight at the enemy would tilt forward to a y of about 0.27. The expected y of 0
  // shows that the height difference is left out of the turn.
  expect_near(facing, Vec3(1.0f, 0.0f, 0.0f), 1e-3f);
  expect_near(player->transform().up(), kWorldUp, 1e-3f);
}

TEST_F(PlayerControlTest, AnEnemyWithoutItsRecordStillLetsTheCooldownEnd) {
  start();
  GameObject& dummy = world.object("Dummy");
  dummy.set_tag("enemy");
  dummy.transform().set_position(Vec3(0.0f, kBodyHeight, 5.0f));
  // Tagged as an enemy but given no Enemy_Script, so the strike finds nothing to damage. The
  // cooldown must start and end all the same, or the player could not attack again.
  world.add<BoxCollider>(dummy);
  control->Attack();
  world.frames(1);
  EXPECT_TRUE(control->firerate);
  world.scene().destroy(dummy);
  Enemy_Script& real = enemy("Real", Vec3(0.0f, kBodyHeight, 8.0f));
  // Half a second fits the end of one cooldown but not a second one, so the real enemy takes
  // exactly one strike.
  world.seconds(0.5f);
  EXPECT_FLOAT_EQ(real.health, 980.0f);
}

TEST_F(PlayerControlTest, CooldownStandsStillWhileGameTimeIsStopped) {
  start();
  Enemy_Script& target = enemy("Target", Vec3(0.0f, kBodyHeight, 10.0f));
  control->Attack();
  world.frames(1);
  world.set_time_scale(0.0f);
  // In running time this second would allow two more strikes. Health still at 980 and firerate
  // still set show that the cooldown waits for game time.
  world.seconds(1.0f);
  EXPECT_FLOAT_EQ(target.health, 980.0f);
  EXPECT_TRUE(control->firerate);
  world.set_time_scale(1.0f);
  // The cooldown resumes and ends once in this half second, giving one more strike: 980 - 20 =
  // 960.
  world.seconds(0.5f);
  EXPECT_FLOAT_EQ(target.health, 960.0f);
}

// ---- member command and toggles ----------------------------------------------

TEST_F(PlayerControlTest, SelectMemberSwitchesTheChosenMembersFollowing) {
  start();
  control->Select_member();  // unset: nothing happens, nothing is logged
  EXPECT_EQ(world.log().count("missing reference"), 0u);

  GameObject& member = world.object("Clan");
  Team& team = world.add<Team>(member);
  control->which_is_slected = member;
  control->Select_member();
  // Each call flips the member's flag, so the second one sends it back.
  EXPECT_TRUE(team.IsWith_Player);
  control->Select_member();
  EXPECT_FALSE(team.IsWith_Player);

  control->Player_follow_btn();
  EXPECT_TRUE(control->can_folw_plr);
  control->Eat_true();
  // No frame runs between the two calls, so the request is withdrawn before any ray could answer
  // it.
  control->Eat_false();
  EXPECT_FALSE(control->eat);
}

// ---- scene data --------------------------------------------------------------

TEST(PlayerSceneData, EveryFieldLoadsByItsName) {
  // Uses a bare world, because the scene text creates all the objects itself. References are
  // written as names or as paths such as Player/Slot, and some point to objects that come later in
  // the text or to children of the same object.
  TestWorld world;
  world.load_text(R"({
    "format": 1,
    "objects": [
      {"name": "Bar", "components": [{"type": "Image"}]},
      {"name": "Joystick"}, {"name": "Eat"}, {"name": "Pick"}, {"name": "Clan"}, {"name": "Point"},
      {"name": "Camera", "components": [{"type": "FollowCamera", "target": "Player"}]},
      {"name": "Settings", "components": [{"type": "GeneralSettings"}]},
      {"name": "Player", "components": [
        {"type": "Animator"},
        {"type": "LocomotionBody"},
        {"type": "AudioSource"},
        {"type": "SpiderController", "spider": "Player", "smoothCam": "Camera"},
        {"type": "Player_control",
         "Phealthbar": "Bar", "Spiders_Player": ["Player/Body0"], "eat": false, "can_pick": false,
         "Can_eat": false, "Clan_Members": ["Clan"], "can_folw_plr": true, "spider": "Player",
         "which_is_slected": "Clan", "player_clan_control": 3, "pos_p_m": [1, 2, 3], "Health": 200,
         "maxhealth": 200, "Point": "Point", "attack": false, "Ray_rotater": ["Player/Sensor"],
         "Slot": "Player/Slot", "Object_picked": null, "for_check": [0, 0, 0], "Joystick": "Joystick",
         "Eat_object": null, "Eat_btn": "Eat", "Pick_Btn": "Pick", "firerate": false,
         "Player_dead": false, "audioSource_player": "Player", "attack_sound": null}],
       "children": [{"name": "Body0", "active": false}, {"name": "Sensor"}, {"name": "Slot"}]}
    ]
  })");
  GameObject* player = world.scene().find("Player");
  ASSERT_NE(player, nullptr);
  Player_control& control = player->require_component<Player_control>();
  EXPECT_EQ(control.player_clan_control, 3);
  EXPECT_EQ(control.pos_p_m, Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(control.can_folw_plr);
  EXPECT_EQ(control.Slot.get(), world.scene().find("Player/Slot"));
  // Body0 is inactive in the text, so finding it active shows that setup ran after the body list
  // had been filled.
  EXPECT_TRUE(world.scene().find("Player/Body0")->active_self()) << "character 0 is chosen on a first run";
  EXPECT_EQ(control.which_is_slected.get(), world.scene().find("Clan"));
  // The fields given as null must load quietly. A name that matched no object would be logged
  // here.
  EXPECT_EQ(world.log().count("missing reference"), 0u);
}

}  // namespace
}  // namespace colony
