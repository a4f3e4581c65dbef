// Parameter-driven controllers and clip animation as the game drives them: calls on
// anything never end a step, and both advance in game time only.

#include <gtest/gtest.h>

#include <string>

#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

TEST(Animator, ParametersAreSetResetAndReadByNameOnAnyObject) {
  TestWorld world;
  GameObject& hidden = world.object("Hidden");
  hidden.set_active(false);
  Animator& animator = world.add<Animator>(hidden);  // never woken: still takes parameters
  EXPECT_FALSE(animator.get_bool("walk"));
  EXPECT_EQ(animator.get_float("speed"), 0.0f);
  EXPECT_FALSE(animator.get_trigger("isIdle"));

  animator.set_bool("walk", true);
  animator.set_float("speed", 2.5f);
  animator.set_trigger("isIdle");
  EXPECT_TRUE(animator.get_bool("walk"));
  EXPECT_EQ(animator.get_float("speed"), 2.5f);
  EXPECT_TRUE(animator.get_trigger("isIdle"));
  animator.reset_trigger("isIdle");
  // Resetting a name that was never set has to pass silently; the empty log at the end covers this
  // and the reads of unset names above.
  animator.reset_trigger("neverSet");
  EXPECT_FALSE(animator.get_trigger("isIdle"));
  animator.set_bool("walk", false);
  EXPECT_FALSE(animator.get_bool("walk"));
  EXPECT_EQ(world.log().lines().size(), 0u) << world.log().text();
}

TEST(Animator, TheStateTableFollowsTheParametersInGameTime) {
  TestWorld world;
  GameObject& ant = world.object("Ant");
  Animator& animator = world.add<Animator>(ant);
  // Rows are tried from the top. Each gives a state, the pose it shows, and the bool or the
  // trigger that leads into it. Idle has neither, so it is where the animator ends up when nothing
  // else applies.
  animator.states = {{"Attack", "attack", "Attack", ""},
                     {"Walk", "walk", "walk", ""},
                     {"Shoot", "attack", "", "isShooting"},
                     {"Idle", "idle", "", ""}};
  world.frames(1);
  EXPECT_EQ(animator.current_pose(), "idle");
  animator.set_bool("walk", true);
  world.frames(1);
  EXPECT_EQ(animator.current_pose(), "walk");
  animator.set_bool("Attack", true);  // higher in the table wins
  world.frames(1);
  EXPECT_EQ(animator.current_pose(), "attack");
  animator.set_bool("Attack", false);
  animator.set_bool("walk", false);
  animator.set_trigger("isShooting");
  world.frames(1);
  // Attack and Shoot share this pose, so the pose alone does not tell which was entered; the
  // used-up trigger checked next shows that it was Shoot.
  EXPECT_EQ(animator.current_pose(), "attack");
  EXPECT_FALSE(animator.get_trigger("isShooting")) << "a trigger is used up when it leads into its state";
  world.frames(3);
  EXPECT_EQ(animator.current_pose(), "attack") << "and its state holds with nothing else true";

  world.set_time_scale(0.0f);
  // The parameter is stored while time stands still, but the table is not acted on until time
  // moves again.
  animator.set_bool("walk", true);
  const float held = animator.state_time();
  world.frames(30);
  EXPECT_EQ(animator.current_pose(), "attack") << "nothing advances while time stands still";
  EXPECT_EQ(animator.state_time(), held);
  world.set_time_scale(1.0f);
  // A single running frame is enough to leave Shoot, because Walk's condition is now true.
  world.frames(1);
  EXPECT_EQ(animator.current_pose(), "walk");
}

// Gives each test one animal with three clips: attack plays once for 0.5 seconds, Walk loops over
// 1 second and idle over 2 seconds.
class Clips : public ::testing::Test {
 protected:
  // Set up as the animal's scene data and creation step do: the clips are in place
  // when the object first becomes active.
  static LegacyAnimation& make(GameObject& animal) {
    animal.set_active(false);
    LegacyAnimation& animation = animal.add_component<LegacyAnimation>();
    animation.clips = {{"attack", 0.5f, false}, {"Walk", 1.0f, true}, {"idle", 2.0f, true}};
    animal.set_active(true);
    return animation;
  }
  // Depends on the order in which the members are declared: world is built first, then animal from
  // it, then animation from animal.
  Clips() : animal(world.object("Animal")), animation(make(animal)) {}
  void SetUp() override {
    // The clips sit on different layers, so a fade that stops the other clips has to reach beyond
    // its own layer.
    animation.set_layer("attack", 111);
    animation.set_layer("Walk", 112);
    animation.set_layer("idle", 114);
  }
  // An unknown name throws and so fails the test, instead of yielding a state that might satisfy a
  // check by chance.
  const LegacyAnimation::State& state(const std::string& name) const {
    for (const auto& s : animation.states())
      if (s.name == name) return s;
    throw std::logic_error("no state " + name);
  }
  TestWorld world;
  GameObject& animal;
  LegacyAnimation& animation;
};

TEST_F(Clips, CrossFadingEveryFrameKeepsThePlayingClipAndStopsTheOthers) {
  animation.cross_fade("Walk", 0.1f, true);
  // Thirty frames bring the clip to 0.5 seconds, so one frame is 1/60 of a second.
  world.frames(30);
  EXPECT_TRUE(animation.is_playing("Walk"));
  EXPECT_NEAR(state("Walk").time, 0.5f, 1e-3f);
  // Another 45 frames add 0.75 seconds: 0.5 + 0.75 = 1.25, which wraps to 0.25 in a clip of 1
  // second. If each call restarted the clip, its time would never get past a single frame.
  for (int i = 0; i < 45; ++i) {
    animation.cross_fade("Walk", 0.1f, true);
    world.frames(1);
  }
  EXPECT_NEAR(state("Walk").time, 0.25f, 1e-3f) << "not restarted, and looping";

  animation.cross_fade("idle", 0.1f, true);
  EXPECT_TRUE(animation.is_playing("idle"));
  EXPECT_FALSE(animation.is_playing("Walk"));
  // No frame has run since the fade began: idle stands at its start, while Walk was stopped by the
  // call itself.
  EXPECT_EQ(state("idle").time, 0.0f);
}

TEST_F(Clips, APlayOnceClipComesToRestAndStaysThereWhileCrossFadedAgain) {
  EXPECT_EQ(animation.length("attack"), 0.5f);
  EXPECT_EQ(animation.length("nothing"), 0.0f);
  // Sixty frames last 1 second, twice the length of the clip, so about half of these calls find it
  // already at its end and must not start it again.
  for (int i = 0; i < 60; ++i) {
    animation.cross_fade("attack", 0.1f, true);
    world.frames(1);
  }
  EXPECT_FALSE(animation.is_playing("attack"));
  EXPECT_EQ(state("attack").time, 0.5f) << "resting on its last frame";
  EXPECT_FALSE(animation.is_playing());

  // After another clip, it plays again from the start.
  animation.cross_fade("Walk", 0.1f, true);
  world.frames(1);
  // Walk has taken over in between, so this call is a fresh start and not a repeat of the same
  // fade.
  animation.cross_fade("attack", 0.1f, true);
  EXPECT_TRUE(animation.is_playing("attack"));
  EXPECT_EQ(state("attack").time, 0.0f);
  // play() always starts over.
  world.frames(6);
  animation.play("attack");
  EXPECT_EQ(state("attack").time, 0.0f);
}

TEST_F(Clips, ClipsStandStillWhileTimeStandsStillAndUnknownNamesAreIgnored) {
  EXPECT_FALSE(animation.play("IsConnected"));
  animation.cross_fade("IsConnected");
  EXPECT_FALSE(animation.is_playing());
  animation.play("Walk");
  world.frames(6);
  const float time = state("Walk").time;
  world.set_time_scale(0.0f);
  world.frames(60);
  EXPECT_EQ(state("Walk").time, time);
  world.set_time_scale(0.5f);
  // Six frames are 0.1 seconds of real time, which at half speed moves the clip by 0.05.
  world.frames(6);
  EXPECT_NEAR(state("Walk").time, time + 0.05f, 1e-4f) << "clip time is game time";
}

}  // namespace
}  // namespace colony::test
