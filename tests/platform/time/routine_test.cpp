/*
 * Pins down when routines and deferred calls run, measured in frames of a test world whose default
 * step is 1/60 s. Routines run up to their first wait as soon as they are started, then go on when
 * a later frame satisfies the wait; components record marks and frame numbers so that tests can
 * compare exact timing. The tests also cover what ends them: an inactive or destroyed object stops
 * its routines, whereas a deferred call survives deactivation and is dropped only with the
 * destroyed object in these cases. A failing step or call is logged and leaves the others running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;

// Routines that write their progress as (mark, frame) pairs.
class Waiter : public Component {
 public:
  // Runs parallel to frames: mark() appends to both, so equal indexes belong together. A test that
  // clears only this list must not call frame_of() afterwards.
  std::vector<std::string> marks;
  std::vector<uint64_t> frames;
  // Left unset on purpose; using it is how careless() makes a step fail.
  Ref<GameObject> nothing;

  void mark(std::string text) {
    marks.push_back(std::move(text));
    frames.push_back(Time::frame_count());
  }
  // Gives the frame of the first matching mark. Unknown text gives 0, which is also the frame
  // number before the first frame, so it suits marks expected on later frames.
  uint64_t frame_of(const std::string& text) const {
    for (size_t i = 0; i < marks.size(); ++i)
      if (marks[i] == text) return frames[i];
    return 0;
  }

  // The wait is taken by value because a coroutine keeps its own copy of such a parameter across
  // suspension; a reference could outlive the caller's object.
  Routine wait(WaitSeconds how) {
    mark("begin");
    co_await how;
    mark("end");
  }
  Routine ticks(int n) {
    // Marks before waiting, so ticks(3) started at frame 0 marks frames 0, 1 and 2 and ends on
    // frame 3, when its last wait is over.
    for (int i = 0; i < n; ++i) {
      mark("tick " + std::to_string(i));
      co_await next_frame();
    }
  }
  Routine two_waits(float first, float second) {
    co_await wait_seconds(first);
    mark("first");
    co_await wait_seconds(second);
    mark("second");
  }
  Routine hide_self_then_wait() {
    co_await wait_seconds(0.1f);
    // Deactivating the object stops its routines, but this one is in the middle of a step, so it
    // runs on to the next wait and is not resumed from there.
    game_object().set_active(false);
    mark("went on after hiding");
    co_await wait_seconds(0.1f);
    mark("never");
  }
  Routine stop_self() {
    co_await next_frame();
    stop_all_routines();
    mark("went on after stopping");
    co_await next_frame();
    mark("never");
  }
  Routine careless() {
    mark("begin");
    // Puts the failure into a resumed step, so it arises while a frame runs and not inside
    // start_routine().
    co_await next_frame();
    (void)nothing->name();
    mark("never");
  }
};

class Routines : public ::testing::Test {
 protected:
  // The waiter is added to the object, so object must stay declared before waiter, and world
  // before both.
  Routines() : object(world.object("Owner")), waiter(world.add<Waiter>(object)) {}
  TestWorld world;
  GameObject& object;
  Waiter& waiter;
};

TEST_F(Routines, TheFirstStepRunsAtOnce) {
  waiter.start_routine(waiter.wait(wait_seconds(1.0f)));
  EXPECT_THAT(waiter.marks, ElementsAre("begin"));
  EXPECT_EQ(waiter.running_routines(), 1u);
  world.seconds(1.0f);
  EXPECT_THAT(waiter.marks, ElementsAre("begin", "end"));
  EXPECT_EQ(waiter.running_routines(), 0u);
}

struct WaitCase {
  const char* name;
  WaitSeconds wait;
  float dt;
  float time_scale;
  // Must be at least 1, since the test runs one frame fewer than this before it checks that the
  // wait is still on.
  uint64_t ends_on_frame;
};

// A wait of t ends on the first frame at which at least t seconds of its own kind
// of time have passed (the routine starts before frame 1, at time 0).
TEST(RoutineWaits, EndOnTheFirstFrameAtWhichTheirTimeHasPassed) {
  // Each row divides the wait by the time that passes per frame. At half speed a 0.1 s frame adds
  // 0.05 s of game time, so 0.3 s takes 6 frames, while real time still needs 3. For 0.25 s the
  // sums 0.1 and 0.2 are too small and 0.3 is enough, giving frame 3.
  const WaitCase cases[] = {
      {"half a second of 1/60 frames", wait_seconds(0.5f), 1.0f / 60, 1.0f, 30},
      {"0.3 s of 0.1 s frames (float sums fall just short)", wait_seconds(0.3f), 0.1f, 1.0f, 3},
      {"0.25 s of 0.1 s frames", wait_seconds(0.25f), 0.1f, 1.0f, 3},
      {"a zero wait ends next frame", wait_seconds(0.0f), 0.1f, 1.0f, 1},
      {"a long frame ends a short wait", wait_seconds(0.1f), 0.5f, 1.0f, 1},
      {"game time at half speed", wait_seconds(0.3f), 0.1f, 0.5f, 6},
      {"real time at half speed", wait_real_seconds(0.3f), 0.1f, 0.5f, 3},
      {"real time with time standing still", wait_real_seconds(0.3f), 0.1f, 0.0f, 3},
      {"one frame", next_frame(), 0.1f, 1.0f, 1},
      {"one frame with time standing still", next_frame(), 0.1f, 0.0f, 1},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld fresh;  // the clock starts at 0
    Waiter& w = fresh.add<Waiter>(fresh.object("W"));
    fresh.set_time_scale(c.time_scale);
    w.start_routine(w.wait(c.wait));
    // Stops one frame short, so the check below catches a wait that ends early; for a wait ending
    // on frame 1 this runs no frames.
    fresh.frames(static_cast<int>(c.ends_on_frame) - 1, c.dt);
    EXPECT_THAT(w.marks, ElementsAre("begin")) << "ended too early";
    fresh.frames(1, c.dt);
    EXPECT_THAT(w.marks, ElementsAre("begin", "end"));
    EXPECT_EQ(w.frame_of("end"), c.ends_on_frame);
  }
}

TEST_F(Routines, GameTimeWaitsStandStillAtTimeScaleZero) {
  waiter.start_routine(waiter.wait(wait_seconds(0.5f)));
  world.frames(15);  // a quarter second
  world.set_time_scale(0.0f);
  world.frames(600);
  EXPECT_THAT(waiter.marks, ElementsAre("begin"));
  world.set_time_scale(1.0f);
  // 15 of the 30 frames passed before the stop and the 600 frozen ones add nothing, so 14 more
  // must still fall short and the next one ends the wait.
  world.frames(14);
  EXPECT_THAT(waiter.marks, ElementsAre("begin"));
  world.frames(1);
  EXPECT_THAT(waiter.marks, ElementsAre("begin", "end"));
}

TEST_F(Routines, AWaitCountsFromWhenItBegan) {
  world.frames(10);  // start mid-run
  waiter.start_routine(waiter.two_waits(0.5f, 0.25f));
  world.frames(30);
  // The wait starts at frame 10 and lasts 30 frames, ending on 40; the second counts its 15 frames
  // from there, ending on 55.
  EXPECT_EQ(waiter.frame_of("first"), 40u);
  world.frames(15);
  EXPECT_EQ(waiter.frame_of("second"), 55u);
}

TEST_F(Routines, OneFrameWaitsStepOncePerFrameAndSeveralRunTogether) {
  waiter.start_routine(waiter.ticks(3));
  waiter.start_routine(waiter.ticks(2));
  EXPECT_EQ(waiter.running_routines(), 2u);
  world.frames(1);
  world.frames(1);
  world.frames(1);
  // Both routines mark frame 0 when started and frame 1 after one wait; only the longer one marks
  // frame 2. The third frame ends its last wait, leaving nothing running.
  EXPECT_THAT(waiter.frames, ElementsAre(0u, 0u, 1u, 1u, 2u));
  EXPECT_EQ(waiter.running_routines(), 0u);
}

TEST_F(Routines, RoutinesStopWhenTheirObjectIsDeactivatedOrDestroyed) {
  waiter.start_routine(waiter.wait(wait_seconds(0.5f)));
  object.set_active(false);
  EXPECT_EQ(waiter.running_routines(), 0u);
  object.set_active(true);
  // Twice the length of the wait, so a routine that had merely been paused would have shown its
  // end by now.
  world.seconds(1.0f);
  EXPECT_THAT(waiter.marks, ElementsAre("begin")) << "a stopped routine does not come back";

  // Through a parent too.
  GameObject& parent = world.object("Parent");
  GameObject& child = world.object("Child", &parent);
  Waiter& in_child = world.add<Waiter>(child);
  in_child.start_routine(in_child.wait(wait_seconds(0.5f)));
  parent.set_active(false);
  EXPECT_EQ(in_child.running_routines(), 0u);

  GameObject& doomed = world.object("Doomed");
  Waiter& dying = world.add<Waiter>(doomed);
  dying.start_routine(dying.ticks(100));
  world.frames(2);
  world.scene().destroy(doomed);
  world.frames(1);
  // The routine still had most of its 100 ticks to go. This count is taken from the scene, because
  // the component that owned the routine has been destroyed.
  EXPECT_EQ(world.scene().routines().waiting(), 0u);
}

TEST_F(Routines, RoutinesGoOnWhenTheirComponentIsDisabled) {
  waiter.start_routine(waiter.wait(wait_seconds(0.5f)));
  // Disabling the component is not the same as deactivating its object: updates depend on the
  // former, routines on the latter.
  waiter.set_enabled(false);
  world.seconds(0.5f);
  EXPECT_THAT(waiter.marks, ElementsAre("begin", "end"));
}

TEST_F(Routines, ARoutineCannotStartOnAnInactiveObject) {
  object.set_active(false);
  waiter.start_routine(waiter.wait(wait_seconds(0.1f)));
  // Not even "begin" is marked: calling wait() only creates the routine, and its body runs when
  // start_routine() accepts it.
  EXPECT_TRUE(waiter.marks.empty());
  EXPECT_EQ(world.log().count("cannot start"), 1u) << world.log().text();
}

// A step that switches off its own object finishes; the routine then ends.
TEST_F(Routines, ARoutineThatHidesItsOwnObjectFinishesItsStep) {
  waiter.start_routine(waiter.hide_self_then_wait());
  world.seconds(1.0f);
  EXPECT_THAT(waiter.marks, ElementsAre("went on after hiding"));
  EXPECT_EQ(waiter.running_routines(), 0u);
  EXPECT_EQ(world.scene().routines().waiting(), 0u);

  // Routines are refused on an inactive object, and the one above hid its own, so it has to be
  // shown again first.
  object.set_active(true);
  waiter.marks.clear();
  waiter.start_routine(waiter.stop_self());
  // One frame resumes the routine so that it stops itself; the later ones would reach the second
  // mark if it were still alive.
  world.frames(3);
  EXPECT_THAT(waiter.marks, ElementsAre("went on after stopping"));
  EXPECT_EQ(waiter.running_routines(), 0u);
}

TEST_F(Routines, ARoutineWhoseStepFailsEndsAndLogs) {
  waiter.start_routine(waiter.careless());
  waiter.start_routine(waiter.ticks(3));
  world.frames(4);
  // The failure on frame 1 costs the other routine nothing: it still makes all three ticks.
  EXPECT_THAT(waiter.marks, ElementsAre("begin", "tick 0", "tick 1", "tick 2"));
  EXPECT_EQ(waiter.running_routines(), 0u);
  ASSERT_EQ(world.log().lines().size(), 1u) << world.log().text();
  EXPECT_THAT(world.log().lines()[0], ::testing::HasSubstr("missing reference"));
  EXPECT_THAT(world.log().lines()[0], ::testing::HasSubstr("routine"));
}

// Deferred calls.
class Caller : public Component {
 public:
  std::vector<uint64_t> calls;
  Ref<GameObject> nothing;
  void ping() { calls.push_back(Time::frame_count()); }
  void fail() { (void)nothing->name(); }
};

class Deferred : public ::testing::Test {
 protected:
  Deferred() : object(world.object("Caller")), caller(world.add<Caller>(object)) {}
  TestWorld world;
  GameObject& object;
  Caller& caller;
};

TEST_F(Deferred, FiresOnceAfterItsGameTime) {
  caller.invoke("ping", 1.0f, &Caller::ping);
  // At 1/60 s per frame, 1 s is due on frame 60, so 59 frames must leave the list empty.
  world.frames(59);
  EXPECT_TRUE(caller.calls.empty());
  world.frames(1);
  EXPECT_THAT(caller.calls, ElementsAre(60u));
  world.frames(120);
  EXPECT_EQ(caller.calls.size(), 1u);
}

TEST_F(Deferred, FiresWhileTheComponentIsDisabledOrItsObjectInactive) {
  caller.invoke("ping", 0.5f, &Caller::ping);
  caller.set_enabled(false);
  world.seconds(0.5f);
  EXPECT_EQ(caller.calls.size(), 1u);

  caller.set_enabled(true);
  caller.invoke("ping", 0.5f, &Caller::ping);
  object.set_active(false);
  world.seconds(0.5f);
  EXPECT_EQ(caller.calls.size(), 2u);
}

TEST_F(Deferred, TwoRequestsGiveTwoCalls) {
  caller.invoke("ping", 0.5f, &Caller::ping);
  caller.invoke("ping", 0.5f, &Caller::ping);
  caller.invoke("ping", 0.2f, &Caller::ping);
  world.seconds(0.5f);
  // The result follows the due times, not the order of the requests: 0.2 s is 12 frames and 0.5 s
  // is 30. Sharing a name does not make one request replace another.
  EXPECT_THAT(caller.calls, ElementsAre(12u, 30u, 30u));
}

TEST_F(Deferred, NeverFiresWhileTimeStandsStill) {
  caller.invoke("ping", 0.5f, &Caller::ping);
  world.frames(15);
  world.set_time_scale(0.0f);
  world.frames(600);
  EXPECT_TRUE(caller.calls.empty());
  world.set_time_scale(1.0f);
  world.frames(15);
  EXPECT_EQ(caller.calls.size(), 1u);
}

TEST_F(Deferred, ACallAskedForWhileTimeStandsStillWaitsForTimeToRun) {
  // Asked for from a per-frame step, as the result screens do, with and without a delay.
  class Asker : public Component {
   public:
    float delay = 0.0f;
    bool asked = false;
    std::vector<uint64_t> calls;
    void update() override {
      if (asked) return;
      // Set before the request so that later updates do not ask again, which keeps the expected
      // number of calls at one.
      asked = true;
      invoke("ping", delay, [this] { calls.push_back(Time::frame_count()); });
    }
  };
  for (const float delay : {0.0f, 0.02f}) {
    SCOPED_TRACE(delay);
    // The previous pass left time running, so it has to be stopped again before a new Asker makes
    // its request.
    world.set_time_scale(0.0f);
    Asker& asker = world.add<Asker>(world.object("Asker"));
    asker.delay = delay;
    world.frames(120);
    ASSERT_TRUE(asker.asked);
    EXPECT_TRUE(asker.calls.empty());
    world.set_time_scale(1.0f);
    // Two frames of 1/60 s give about 0.033 s, enough for the 0.02 s delay, which a single frame
    // would not cover.
    world.frames(2);
    EXPECT_EQ(asker.calls.size(), 1u);
  }
}

TEST_F(Deferred, DroppedWhenTheObjectIsDestroyed) {
  caller.invoke("ping", 0.5f, &Caller::ping);
  GameObject& other = world.object("Other");
  Caller& gone = world.add<Caller>(other);
  gone.invoke("ping", 0.5f, &Caller::ping);
  world.scene().destroy(other);
  world.seconds(1.0f);
  EXPECT_EQ(caller.calls.size(), 1u) << "the other object's call is dropped, this one fires";
}

TEST_F(Deferred, AFailingCallLogsAndTheOthersStillFire) {
  // Requested before the working call and due at the same time, so a failure that broke off the
  // processing of due calls would show.
  caller.invoke("fail", 0.5f, &Caller::fail);
  caller.invoke("ping", 0.5f, &Caller::ping);
  world.seconds(0.5f);
  EXPECT_EQ(caller.calls.size(), 1u);
  EXPECT_EQ(world.log().count("fail on Caller ended: missing reference"), 1u) << world.log().text();
}

TEST_F(Deferred, ACallRequestedByACallWaitsForItsOwnTime) {
  class Repeater : public Component {
   public:
    std::vector<uint64_t> calls;
    void again() {
      calls.push_back(Time::frame_count());
      // The limit of three ends the chain. A zero delay must still wait for the next frame; if it
      // fired at once, all three calls would carry the same frame number.
      if (calls.size() < 3) invoke("again", 0.0f, &Repeater::again);
    }
  };
  Repeater& repeater = world.add<Repeater>(object);
  repeater.invoke("again", 0.1f, &Repeater::again);
  world.frames(8);
  // 0.1 s is 6 frames, and each zero-delay request then adds one, giving 6, 7 and 8.
  EXPECT_THAT(repeater.calls, ElementsAre(6u, 7u, 8u));
}

}  // namespace
}  // namespace colony::test
