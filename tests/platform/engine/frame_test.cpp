/*
 * Checks how game time drives physics steps and in what order a frame runs its phases.
 * PhysicsCounter counts steps and keeps what Time reported during them. Recorder writes to the
 * same journal as the recording module, so one list shows component steps and engine phases
 * interleaved. The journal and its switch are shared by the program, so the order tests clear the
 * journal and turn recording on and off around their frames.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_probes.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;

class PhysicsCounter : public Component {
 public:
  int fixed = 0;
  int updates = 0;
  // Both flags start at the opposite of the expected value, so a step that never ran fails the
  // test.
  bool in_step_during_fixed = false;
  bool in_step_during_update = true;
  float fixed_dt = 0.0f;
  void fixed_update() override {
    ++fixed;
    in_step_during_fixed = Time::in_physics_step();
    fixed_dt = Time::fixed_delta_time();
  }
  void update() override {
    ++updates;
    in_step_during_update = Time::in_physics_step();
  }
};

TEST(Frame, PhysicsStepsFollowGameTimeInFixedStepsOfAtMostTenPerFrame) {
  // A step is 0.02 s of game time, so one second gives 50. A stall of 0.5 s would need 25 and is
  // cut to ten. Three frames of 0.01 s make 0.03 s: one step, with 0.01 s left over.
  const struct {
    const char* name;
    float dt;
    int frames;
    float time_scale;
    int fixed_steps;
  } cases[] = {
      {"one second of 1/60 s frames", 1.0f / 60, 60, 1.0f, 50},
      {"frames of exactly one step", 0.02f, 10, 1.0f, 10},
      {"one frame of five steps", 0.1f, 1, 1.0f, 5},
      {"a stall is capped at ten", 0.5f, 1, 1.0f, 10},
      {"half speed", 1.0f / 60, 60, 0.5f, 25},
      {"double speed", 1.0f / 60, 30, 2.0f, 50},
      {"time standing still", 1.0f / 60, 60, 0.0f, 0},
      {"short frames add up", 0.01f, 3, 1.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld world;
    world.set_time_scale(c.time_scale);
    PhysicsCounter& counter = world.add<PhysicsCounter>(world.object("Counter"));
    world.frames(c.frames, c.dt);
    EXPECT_EQ(counter.fixed, c.fixed_steps);
    EXPECT_EQ(counter.updates, c.frames);
  }
}

TEST(Frame, APhysicsStepKnowsItIsOne) {
  TestWorld world;
  PhysicsCounter& counter = world.add<PhysicsCounter>(world.object("Counter"));
  world.frames(2, 0.02f);
  EXPECT_TRUE(counter.in_step_during_fixed);
  EXPECT_FALSE(counter.in_step_during_update);
  EXPECT_FLOAT_EQ(counter.fixed_dt, 0.02f);
}

TEST(Frame, NoPhysicsStepRunsWhileTimeStandsStillEvenAfterAStall) {
  TestWorld world;
  PhysicsCounter& counter = world.add<PhysicsCounter>(world.object("Counter"));
  // One second asks for 50 steps and only ten run. The other 40 must not come out in the frames
  // that follow at time scale zero.
  world.frames(1, 1.0f);
  EXPECT_EQ(counter.fixed, 10);
  world.set_time_scale(0.0f);
  world.frames(5);
  EXPECT_EQ(counter.fixed, 10);
  EXPECT_EQ(counter.updates, 6);
}

// One component with every kind of step, and the engine's own phases around them.
class Recorder : public Component {
 public:
  void start() override {
    note("start");
    start_routine(resume_each_frame());
    invoke("deferred call", 0.0f, &Recorder::deferred);
  }
  void fixed_update() override { note("fixed update"); }
  void update() override { note("update"); }
  void late_update() override { note("late update"); }
  void on_destroy() override { note("destruction"); }

 private:
  static void note(const char* step) {
    if (frame_recording()) frame_journal().add(step);
  }
  void deferred() {
    note("deferred call");
    // Asks for itself again with no delay. The new call waits for the next frame, so the journal
    // shows one deferred call per frame.
    invoke("deferred call", 0.0f, &Recorder::deferred);
  }
  Routine resume_each_frame() {
    for (;;) {
      // The routine pauses before its first note. Started in frame 1, it is first heard in frame
      // 2, which is why the first list below has no "routine".
      co_await next_frame();
      note("routine");
    }
  }
};

TEST(Frame, RunsItsPhasesInOrder) {
  TestWorld world;
  frame_journal().clear();
  set_frame_recording(true);
  GameObject& object = world.object("Recorder");
  world.add<Recorder>(object);
  world.frames(1, 0.02f);
  EXPECT_THAT(frame_journal().entries(),
              ElementsAre("input", "start", "fixed update", "world step", "update", "deferred call", "navigation",
                          "animation", "late update", "end of frame"));
  frame_journal().clear();
  // Only a request: the object still goes through the whole next frame and is destroyed after its
  // late update.
  world.scene().destroy(object);
  // 0.04 s holds two steps, and each fixed update is followed by its own world step rather than
  // both being run together.
  world.frames(1, 0.04f);
  set_frame_recording(false);
  EXPECT_THAT(frame_journal().entries(),
              ElementsAre("input", "fixed update", "world step", "fixed update", "world step", "update", "routine",
                          "deferred call", "navigation", "animation", "late update", "destruction", "end of frame"));
}

TEST(Frame, NavigationAndAnimationStandStillAtTimeScaleZero) {
  TestWorld world;
  world.set_time_scale(0.0f);
  frame_journal().clear();
  set_frame_recording(true);
  world.frames(1);
  set_frame_recording(false);
  // Only the two phases that do not depend on game time are left.
  EXPECT_THAT(frame_journal().entries(), ElementsAre("input", "end of frame"));
}

TEST(Frame, FrameTimeIsRealTimeTimesTheTimeScale) {
  TestWorld world;
  world.frames(2, 0.1f);
  EXPECT_FLOAT_EQ(Time::delta_time(), 0.1f);
  world.set_time_scale(0.5f);
  world.frames(2, 0.1f);
  EXPECT_FLOAT_EQ(Time::delta_time(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaled_delta_time(), 0.1f);
  // Game time is 2 * 0.1 + 2 * 0.05 = 0.3, while real time is 4 * 0.1 = 0.4.
  EXPECT_NEAR(Time::game_time(), 0.3, 1e-6);
  EXPECT_NEAR(Time::real_time(), 0.4, 1e-6);
  EXPECT_EQ(Time::frame_count(), 4u);
  EXPECT_EQ(world.engine().frame(), 4u);
  world.set_time_scale(0.0f);
  world.frames(3, 0.1f);
  EXPECT_EQ(Time::delta_time(), 0.0f);
  EXPECT_NEAR(Time::game_time(), 0.3, 1e-6);
  EXPECT_NEAR(Time::real_time(), 0.7, 1e-6);
  world.set_time_scale(-2.0f);
  EXPECT_EQ(Time::time_scale(), 0.0f) << "a negative scale stops time rather than reversing it";
}

TEST(Frame, OnlyOneEngineRunsAtATime) {
  TestWorld world;
  EXPECT_EQ(&Engine::current(), &world.engine());
  // The world's engine is still alive here, so constructing a second one must throw.
  EXPECT_THROW(Engine(EngineOptions{}), std::logic_error);
}

}  // namespace
}  // namespace colony::test
