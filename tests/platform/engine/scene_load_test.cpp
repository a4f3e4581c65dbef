/*
 * Loads scenes by build index, at once and in the background, and checks what is alive at each
 * point. A load outside a frame swaps the scene before it returns, while one asked for during a
 * frame waits for that frame's end. A background load holds at 0.9 until it is allowed, then
 * activates on the main thread at the end of a frame. EngineProbe's list of wakes shows when and
 * on which thread creation steps ran.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_probes.h"
#include "platform/assets/asset_error.h"
#include "platform/scene/scene.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using ::testing::HasSubstr;

// tests/data/scenes/build.json: 0 menu, 1 game, 2 a broken reference, 3 a syntax error.
constexpr int kMenu = 0;
constexpr int kGame = 1;
constexpr int kBroken = 2;
constexpr int kBadSyntax = 3;

class SceneLoading : public ::testing::Test {
 protected:
  // The list is shared by the whole program, so entries from an earlier test would otherwise be
  // found by wake_of.
  void SetUp() override { EngineProbe::wakes().clear(); }

  // Steps frames until the background load holds (or gives up after a few seconds of
  // wall time: the worker thread runs on its own).
  void frames_until_held(const SceneLoad& load) {
    for (int i = 0; i < 5000 && load.progress() < 0.9f; ++i) {
      world.frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Compared exactly, since the hold is at 0.9f itself. A failed ASSERT in a helper returns only
    // from the helper, so the calling test goes on.
    ASSERT_EQ(load.progress(), 0.9f);
  }
  // Returns the first match, or null when the object never woke. The pointer leads into the shared
  // list and may dangle once another probe wakes.
  const EngineProbe::Wake* wake_of(const std::string& object) const {
    for (const auto& w : EngineProbe::wakes())
      if (w.object == object) return &w;
    return nullptr;
  }

  TestWorld world{test_data_dir() / "scenes"};
};

TEST_F(SceneLoading, LoadsByBuildIndexAtOnceOutsideAFrame) {
  EXPECT_EQ(world.engine().build_settings().app_version, "test");
  world.engine().load_scene(kMenu);
  EXPECT_EQ(world.engine().active_scene_index(), kMenu);
  ASSERT_NE(world.scene().find("Menu"), nullptr);
  world.engine().load_scene(kGame);
  EXPECT_EQ(world.scene().find("Menu"), nullptr);
  ASSERT_NE(world.scene().find("Arena"), nullptr);
  ASSERT_NE(wake_of("Arena"), nullptr);
  EXPECT_TRUE(wake_of("Arena")->found) << "creation steps run once every object of the load exists";
}

TEST_F(SceneLoading, ALoadAskedForDuringAFrameHappensAtItsEnd) {
  world.engine().load_scene(kMenu);
  Ref<GameObject> menu(world.scene().find("Menu"));
  class Asker : public Component {
   public:
    bool asked = false;
    bool menu_still_there_in_late_update = false;
    Ref<GameObject> menu;
    void update() override {
      // Asks only once; otherwise the second frame would load the scene again.
      if (asked) return;
      asked = true;
      Engine::current().load_scene(kGame);
    }
    // A Ref turns false when its object is destroyed, so this shows that the old scene lasts
    // through the rest of the frame.
    void late_update() override { menu_still_there_in_late_update = static_cast<bool>(menu); }
  };
  GameObject& keeper = world.object("Keeper");
  // Without the mark the load would destroy the asker too, and the checks after the frame would
  // read a dead component.
  world.scene().mark_survive(keeper);
  Asker& asker = world.add<Asker>(keeper);
  asker.menu = menu;
  world.frames(1);
  EXPECT_TRUE(asker.menu_still_there_in_late_update);
  EXPECT_FALSE(menu);
  ASSERT_NE(world.scene().find("Arena"), nullptr);
  // Arena wakes at the end of frame 1, but its start step waits for frame 2.
  EXPECT_EQ(wake_of("Arena")->frame, 1u);
  world.frames(1);
  EXPECT_EQ(world.scene().find("Arena")->get_component<EngineProbe>()->started_on, 2u);
}

TEST_F(SceneLoading, AnObjectMarkedToSurviveIsKeptWithItsRoutinesAndDeferredCalls) {
  world.engine().load_scene(kMenu);
  class Survivor : public Component {
   public:
    int calls = 0;
    int ticks = 0;
    void ping() { ++calls; }
    Routine tick() {
      for (;;) {
        co_await next_frame();
        ++ticks;
      }
    }
  };
  GameObject& keeper = world.object("Keeper");
  GameObject& child = world.object("Child", &keeper);
  Survivor& survivor = world.add<Survivor>(child);
  // Only the parent is marked; the child and its component are kept along with it.
  world.scene().mark_survive(keeper);
  survivor.start_routine(survivor.tick());
  survivor.invoke("ping", 0.5f, &Survivor::ping);
  GameObject& left_behind = world.object("LeftBehind");
  // The Ref can be tested after the load, when the plain reference to the object is no longer
  // valid.
  Ref<GameObject> left(left_behind);
  world.frames(2);

  world.engine().load_scene(kGame);
  EXPECT_FALSE(left);
  EXPECT_NE(world.scene().find("Arena"), nullptr);
  ASSERT_EQ(world.scene().find("Keeper/Child"), &child);
  world.seconds(0.5f);
  EXPECT_EQ(survivor.calls, 1);
  // Two ticks come from the frames before the load and thirty from the half second after it, so
  // the load neither lost nor repeated any.
  EXPECT_EQ(survivor.ticks, 32);
  // Still kept through the next load too.
  world.engine().load_scene(kMenu);
  EXPECT_EQ(world.scene().find("Keeper/Child"), &child);
}

// A load outside a frame (the program's first scene, a test) comes before the frame's
// end, where destruction asked for earlier would have happened.
TEST_F(SceneLoading, DestructionAskedForBeforeALoadStillHappens) {
  world.engine().load_scene(kMenu);
  GameObject& keeper = world.object("Keeper");
  world.scene().mark_survive(keeper);
  GameObject& spare = world.object("Spare");
  world.scene().mark_survive(spare);
  EngineProbe& extra = world.add<EngineProbe>(spare);
  Ref<EngineProbe> extra_ref(extra);
  GameObject& left_behind = world.object("LeftBehind");
  world.add<EngineProbe>(left_behind);
  world.frames(1);

  // Three requests are pending when the load comes: a surviving object, one component of a
  // survivor, and a component whose object leaves with the old scene. The last must not be acted
  // on again once its object is gone.
  world.scene().destroy(keeper);
  world.scene().destroy(extra);
  world.scene().destroy(*left_behind.components().front());  // its object goes with the old scene
  world.engine().load_scene(kGame);
  world.frames(1);
  EXPECT_EQ(world.scene().find("Keeper"), nullptr) << "a survivor asked to go still goes";
  EXPECT_FALSE(extra_ref);
  EXPECT_EQ(world.scene().find("Spare"), &spare);
  EXPECT_EQ(world.scene().find("LeftBehind"), nullptr);
  // Destroyed objects can be asked for again without harm, and the count is right.
  world.scene().destroy(spare);
  world.frames(1);
  // The mark protects an object from loads only, so Spare goes when asked to, and no survivor is
  // left in the count.
  EXPECT_EQ(world.scene().object_count(), 3u) << "the game scene's own objects";
}

TEST_F(SceneLoading, ASceneThatFailsToLoadIsReportedAndLeavesNothingBehind) {
  world.engine().load_scene(kMenu);
  // Catches the error by hand because its message and place are checked as well as its type.
  try {
    world.engine().load_scene(kBroken);
    ADD_FAILURE() << "loaded";
  } catch (const AssetError& e) {
    EXPECT_THAT(e.what(), HasSubstr("engine_broken.json"));
    // The place leads to the partner field of the first component of the second object, counting
    // from 0.
    EXPECT_EQ(e.place(), "/objects/1/components/0/partner");
  }
  EXPECT_EQ(world.scene().find("Half"), nullptr);
  EXPECT_EQ(wake_of("Half"), nullptr) << "no creation step of a failed load runs";
  // The build list ends at index 3, so 7 names no scene.
  EXPECT_THROW(world.engine().load_scene(7), AssetError);
}

TEST_F(SceneLoading, BackgroundLoadingHoldsAtExactlyNineTenthsUntilAllowed) {
  world.engine().load_scene(kMenu);
  EngineProbe& menu = *world.scene().find("Menu")->get_component<EngineProbe>();
  std::shared_ptr<SceneLoad> load = world.engine().load_scene_async(kGame);
  EXPECT_FALSE(load->allow_activation());
  frames_until_held(*load);
  world.frames(30);
  EXPECT_EQ(load->progress(), 0.9f);
  // Dividing by the same float gives exactly 1, so a progress bar scaled by 0.9 can fill up
  // completely while the load is held.
  EXPECT_EQ(load->progress() / 0.9f, 1.0f);
  EXPECT_FALSE(load->is_done());
  EXPECT_EQ(world.scene().find("Arena"), nullptr);
  // Copied now because the probe goes away with the menu scene when the load activates.
  const int menu_updates = menu.updates;
  EXPECT_GT(menu_updates, 30) << "the old scene runs on while the new one waits";

  load->set_allow_activation(true);
  // The counter holds the last frame run, so the frame about to run is one more.
  const uint64_t frame = world.engine().frame() + 1;
  world.frames(1);
  EXPECT_TRUE(load->is_done());
  EXPECT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(world.engine().active_scene_index(), kGame);
  EXPECT_EQ(world.scene().find("Menu"), nullptr);
  ASSERT_NE(world.scene().find("Arena"), nullptr);
  const EngineProbe::Wake* arena = wake_of("Arena");
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(arena->thread, std::this_thread::get_id()) << "activation runs on the main thread";
  EXPECT_EQ(arena->frame, frame) << "at the end of the frame in which it was allowed";
  EXPECT_TRUE(arena->found) << "creation steps run once every object exists";
  world.frames(1);
  EXPECT_EQ(world.scene().find("Arena")->get_component<EngineProbe>()->started_on, frame + 1);
}

TEST_F(SceneLoading, AHeldBackLoadNoOneCanAllowIsLetGo) {
  world.engine().load_scene(kMenu);
  std::shared_ptr<SceneLoad> load = world.engine().load_scene_async(kGame);
  frames_until_held(*load);
  // A weak pointer does not keep the load alive, so it expires only when the engine has let go as
  // well.
  const std::weak_ptr<SceneLoad> watch = load;
  world.frames(5);
  EXPECT_FALSE(watch.expired()) << "held back while its handle lives";
  load.reset();  // the menu that asked for it is gone
  world.frames(1);
  EXPECT_TRUE(watch.expired()) << "nothing could ever allow it";
  // Dropping the load must not activate it, so the old scene is still in place.
  EXPECT_NE(world.scene().find("Menu"), nullptr);
  // Another load still works.
  load = world.engine().load_scene_async(kGame);
  load->set_allow_activation(true);
  for (int i = 0; i < 5000 && !load->is_done(); ++i) {
    world.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(world.scene().find("Arena"), nullptr);
}

TEST_F(SceneLoading, ABackgroundLoadAllowedAtOnceActivatesWhenReady) {
  std::shared_ptr<SceneLoad> load = world.engine().load_scene_async(kGame);
  load->set_allow_activation(true);
  // Activation happens inside a frame, so the loop has to keep running frames. The short sleep
  // gives the worker thread wall time to finish.
  for (int i = 0; i < 5000 && !load->is_done(); ++i) {
    world.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(load->is_done());
  EXPECT_NE(world.scene().find("Arena"), nullptr);
}

TEST_F(SceneLoading, ABackgroundLoadOfABadFileReportsItOnTheMainThread) {
  std::shared_ptr<SceneLoad> load = world.engine().load_scene_async(kBadSyntax);
  bool reported = false;
  for (int i = 0; i < 5000 && !reported; ++i) {
    // The bad file does not make load_scene_async throw. The error comes out of a later frame, so
    // the frame call is what needs the try block.
    try {
      world.frames(1);
    } catch (const AssetError& e) {
      reported = true;
      EXPECT_THAT(e.what(), HasSubstr("bad_syntax.json"));
      EXPECT_THAT(e.what(), HasSubstr("line 4"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reported);
  // A failed load never becomes done, so code that waits on is_done alone would wait forever.
  EXPECT_FALSE(load->is_done());
  // An error reported a second time would be thrown here, outside the try block, and fail the
  // test.
  world.frames(2);  // reported once
}

}  // namespace
}  // namespace colony::test
