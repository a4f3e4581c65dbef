/*
 * Checks how Playscreen handles music, panels, time, rewards and scene changes. The Screens
 * fixture builds the controller in code, and its tests call Screen_ for an immediate change or
 * _Screen for a delayed result, then advance the world and read the counter, the preferences and
 * the time scale. Delays count in scaled time, so a stopped clock also stops pending results. The
 * ScreensLeaving tests load real scene files instead and trigger operations through a Presser
 * component, because those operations replace the running scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/time/time.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// Used by the scene-changing tests only; the fixture tests create their objects in code.
std::filesystem::path mission_data() { return std::filesystem::path(COLONY_SOURCE_DIR) / "tests" / "mission" / "data"; }

// Tells odd from even rather than counting: each request flips the value, so 0 can mean no request
// or two. Tests that expect 1 must therefore start from 0.
int ad_switch() { return prefs::InterstitualAdSwitch.get(); }

// The result-screen controller alone: its music, five panels and a group per level.
class Screens : public ::testing::Test {
 protected:
  // Call it once per test, since panels and groups are appended to the members. Anything the
  // creation step should react to, such as a time scale, must be set before the call. The groups
  // parameter hides the member of that name, hence the this-> below.
  void create(int level, int groups = 9) {
    prefs::Lvl.set(level);
    GameObject& music = world.object("Music");
    bg = &world.add<AudioSource>(world.object("Background", &music));
    clear = &world.add<AudioSource>(world.object("Clear", &music));
    bg->set_enabled(false);  // the wrong way round, so creation shows its work
    GameObject& screens = world.object("Screens");
    for (const char* name : {"Play", "Pause", "Failed", "Cleared", "Stopped"})
      panels.push_back(&world.object(name, &screens));
    GameObject& holder = world.object("LevelGroups");
    for (int i = 0; i < groups; ++i) this->groups.push_back(&world.object("Level" + std::to_string(i), &holder));

    GameObject& game = world.object("Game");
    // Kept inactive while the fields are filled, because the creation step already uses the music,
    // the panels and the level groups.
    game.set_active(false);
    ps = &world.add<Playscreen>(game);
    ps->bgMusic = bg;
    ps->clearMusic = clear;
    ps->Levels = {this->groups.begin(), this->groups.end()};
    ps->screens = {panels.begin(), panels.end()};
    // Runs the creation step within this call; the first test relies on that by checking the
    // results without advancing a frame.
    game.set_active(true);
  }
  // The two music checks are not opposites: with both sources on, or both off, each returns false.
  bool music_is_play() const { return bg->enabled() && !clear->enabled(); }
  bool music_is_result() const { return !bg->enabled() && clear->enabled(); }

  TestWorld world;
  AudioSource* bg = nullptr;
  AudioSource* clear = nullptr;
  std::vector<GameObject*> panels;
  std::vector<GameObject*> groups;
  Playscreen* ps = nullptr;
};

TEST_F(Screens, CreationStartsTimeShowsPlayAndOnlyTheLevelsGroup) {
  // Stopped beforehand, so that the 1.0 expected below can only come from the creation step.
  world.set_time_scale(0.0f);
  // Six groups with level 5 make the last valid index the active one.
  create(5, 6);
  EXPECT_EQ(Time::time_scale(), 1.0f);
  EXPECT_TRUE(music_is_play());
  EXPECT_EQ(ps->Screen_counter, Playscreen::kPlaying);
  EXPECT_FALSE(panels[Playscreen::kOverlay]->active_self());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(groups[static_cast<size_t>(i)]->active_self(), i == 5) << i;
}

TEST(ScreensGroups, OnlyTheGroupWhoseIndexIsTheLevelIsActive) {
  struct Case {
    int level;
    int active_group;  // -1: none
  };
  // With nine groups the valid indexes are 0 to 8. Level 9 is just past the end and -1 just before
  // the start; no i equals -1, so all nine groups must then be inactive.
  for (const Case c : {Case{0, 0}, Case{8, 8}, Case{9, -1}, Case{-1, -1}}) {
    TestWorld world;
    prefs::Lvl.set(c.level);
    std::vector<GameObject*> groups;
    for (int i = 0; i < 9; ++i) groups.push_back(&world.object("Level" + std::to_string(i)));
    GameObject& game = world.object("Game");
    game.set_active(false);
    Playscreen& ps = world.add<Playscreen>(game);
    ps.bgMusic = &world.add<AudioSource>(world.object("Background"));
    ps.clearMusic = &world.add<AudioSource>(world.object("Clear"));
    ps.screens = {&world.object("Play"), &world.object("Pause")};
    ps.Levels = {groups.begin(), groups.end()};
    game.set_active(true);
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(groups[static_cast<size_t>(i)]->active_self(), i == c.active_group) << c.level << " group " << i;
  }
}

TEST_F(Screens, EachFrameShowsTheCountersPanelAndHidesNone) {
  create(0);
  world.frames(1);
  // The play panel too: one hidden from outside is back the next frame.
  panels[Playscreen::kPlaying]->set_active(false);
  world.frames(1);
  EXPECT_TRUE(panels[Playscreen::kPlaying]->active_self());
  ps->Screen_(Playscreen::kFailedScreen);
  world.frames(1);
  EXPECT_TRUE(panels[Playscreen::kFailedScreen]->active_self());
  ps->Screen_(Playscreen::kClearedScreen);
  world.frames(1);
  EXPECT_TRUE(panels[Playscreen::kClearedScreen]->active_self());
  EXPECT_TRUE(panels[Playscreen::kFailedScreen]->active_self()) << "a panel once shown stays";
  EXPECT_TRUE(panels[Playscreen::kPlaying]->active_self());

  // A number without a panel only changes the counter: just past the last, and further.
  for (const int beyond : {5, 7}) {
    ps->Screen_(beyond);
    world.frames(1);
    EXPECT_EQ(ps->Screen_counter, beyond);
  }
  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
}

TEST_F(Screens, ScreenOneSwitchesTheMusicAndScreenZeroHidesItAgain) {
  create(0);
  ps->Screen_(Playscreen::kOverlay);
  world.frames(1);
  EXPECT_TRUE(music_is_result());
  EXPECT_TRUE(panels[Playscreen::kOverlay]->active_self());
  // No frame runs after this call, so the music and the hidden overlay must change inside Screen_
  // itself. Showing a panel, by contrast, is the work of the frame step.
  ps->Screen_(Playscreen::kPlaying);
  EXPECT_TRUE(music_is_play());
  EXPECT_FALSE(panels[Playscreen::kOverlay]->active_self());
}

TEST_F(Screens, ScreenFourStopsTimeAndScreenZeroDoesNotStartIt) {
  create(0);
  ps->Screen_(Playscreen::kPauseScreen);
  EXPECT_EQ(Time::time_scale(), 0.0f);
  // Returning to the play screen does not resume time. Whoever stops it through the pause screen
  // has to set the time scale separately.
  ps->Screen_(Playscreen::kPlaying);
  EXPECT_EQ(Time::time_scale(), 0.0f);
}

TEST_F(Screens, ClearedPaysStopsTimeAndSetsLockFromTheLevel) {
  create(2);
  prefs::Lock.set(6);  // replaced, not kept as the larger
  prefs::coins.set(250);
  // Unlike the pause screen, this direct call leaves time running, which the delayed request below
  // needs in order to arrive.
  ps->Screen_(Playscreen::kFailedScreen);
  world.frames(1);
  ps->_Screen(false, 1.0f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kPlaying) << "back to playing at once";

  // Stops short of the 1 s delay, so nothing may be paid yet. The further 0.1 s brings the total
  // to 1.05 s, just past it.
  world.seconds(0.95f);
  EXPECT_EQ(prefs::coins.get(), 250);
  EXPECT_EQ(ad_switch(), 0);
  world.seconds(0.1f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kClearedScreen);
  // Level 2 gives a Lock of 2 + 1 = 3, even though 6 was stored. The coins go from 250 to 350, a
  // reward of 100.
  EXPECT_EQ(prefs::Lock.get(), 3);
  EXPECT_EQ(prefs::coins.get(), 350);
  EXPECT_EQ(prefs::Lvl.get(), 2);
  EXPECT_EQ(Time::time_scale(), 0.0f);
  EXPECT_TRUE(music_is_result());
  EXPECT_EQ(ad_switch(), 1) << "an interstitial was asked for";
  world.frames(1);
  EXPECT_TRUE(panels[Playscreen::kClearedScreen]->active_self());
}

TEST_F(Screens, FailedStopsTimeUnlessItRunsFasterThanNormal) {
  struct Case {
    float scale;
    float after;  // the time scale after the failure screen
  };
  create(4);
  for (const Case c : {Case{1.0f, 0.0f}, Case{0.5f, 0.0f}, Case{2.0f, 2.0f}}) {
    world.set_time_scale(c.scale);
    // All cases share one controller, so the switch is put back to 0; otherwise the second request
    // would flip it from 1 to 0.
    prefs::InterstitualAdSwitch.set(0);
    ps->_Screen(true, 0.5f);
    // The delay is 0.5 s of scaled time, so the real wait is 0.5 s at scale 1, 1 s at scale 0.5
    // and 0.25 s at scale 2, plus a margin of 0.05 s.
    world.seconds(0.5f / c.scale + 0.05f);
    EXPECT_EQ(ps->Screen_counter, Playscreen::kFailedScreen) << c.scale;
    EXPECT_EQ(Time::time_scale(), c.after) << c.scale;
    EXPECT_TRUE(music_is_result()) << c.scale;
    EXPECT_EQ(ad_switch(), 1) << c.scale;
    EXPECT_EQ(prefs::coins.get(), 0) << c.scale;
    // Level 4 would have set Lock to 5 if cleared; a failure neither unlocks nor pays.
    EXPECT_EQ(prefs::Lock.get(), 0) << c.scale;
  }
}

TEST_F(Screens, NothingAskedForWhileTimeStandsStillComesUntilItRunsAgain) {
  create(1);
  ps->Screen_(Playscreen::kPauseScreen);
  ps->_Screen(false, 1.0f);
  ps->_Screen(true, 0.5f);
  world.seconds(60.0f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kPlaying);
  EXPECT_EQ(prefs::coins.get(), 0);
  EXPECT_EQ(ad_switch(), 0);

  // Only a change of the time scale from outside lets them come, in their order.
  world.set_time_scale(1.0f);
  // The failure is due at 0.5 s and stops time again. The cleared request still lacks nearly half
  // a second then, so the 5 s that follow bring it no closer.
  world.seconds(0.55f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kFailedScreen);
  world.seconds(5.0f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kFailedScreen) << "the failure stopped time before the other came";
  EXPECT_EQ(prefs::coins.get(), 0);
}

TEST_F(Screens, EveryRequestIsCarriedOut) {
  create(3);
  world.set_time_scale(2.0f);  // the failure screen leaves this running
  ps->_Screen(true, 0.5f);
  ps->_Screen(true, 1.0f);
  ps->_Screen(false, 1.5f);
  // One real second is 2 s of scaled time, so the requests come due after 0.25, 0.5 and 0.75 real
  // seconds. Only the last one pays, hence 100 coins.
  world.seconds(1.0f);
  EXPECT_EQ(ps->Screen_counter, Playscreen::kClearedScreen);
  EXPECT_EQ(prefs::coins.get(), 100);
  EXPECT_EQ(ad_switch(), 1) << "three interstitials asked for: 1, 0, 1";
}

// ---- Leaving the game scene ----

// Calls an operation by its registered name during a frame, as a button would.
class Presser : public Component {
 public:
  Component* target = nullptr;
  const OperationInfo* operation = nullptr;
  void update() override {
    if (!operation) return;
    // Emptied before the call, so one press runs once. It also means no member is needed after the
    // call, which may replace the scene this component belongs to.
    const OperationInfo* pressed = std::exchange(operation, nullptr);
    pressed->call(*target, {});
  }
};

void press(TestWorld& world, Component& target, const std::string& operation) {
  // typeid on the reference yields the component's actual class, not Component, and that class is
  // the key the registry needs.
  const ComponentType* type = ComponentRegistry::instance().find(std::type_index(typeid(target)));
  // A failed ASSERT leaves only this function, so the calling test carries on with its own checks.
  ASSERT_NE(type, nullptr);
  Presser& presser = world.add<Presser>(world.object("Presser"));
  presser.target = &target;
  presser.operation = type->operation(operation);
  ASSERT_NE(presser.operation, nullptr) << operation;
  // This single frame must cover both the press and the scene change, as callers look at the new
  // scene right afterwards.
  world.frames(1);
}

// Looks the controller up afresh on each call, because a reference taken before a scene change
// belongs to the scene that was left. Throwing makes a missing object fail the test instead of
// being dereferenced.
Playscreen& loaded_playscreen(TestWorld& world) {
  GameObject* game = world.scene().find("Game");
  if (!game) throw std::runtime_error("no Game object in the loaded scene");
  return game->require_component<Playscreen>();
}

TEST(ScreensLeaving, ClearAndHomeGoToTheMenuWithTheirPanel) {
  struct Case {
    const char* operation;
    int panel;
  };
  for (const Case c : {Case{"Clear", 5}, Case{"Home", 0}}) {
    TestWorld world(mission_data());
    prefs::Lvl.set(2);
    world.engine().load_scene(Playscreen::kGameScene);
    // Differs from both expected values, 5 and 0, so each case proves that the operation wrote the
    // panel number.
    HandOver::countMenu = 3;
    press(world, loaded_playscreen(world), c.operation);
    EXPECT_EQ(world.engine().active_scene_index(), Playscreen::kMenuScene) << c.operation;
    EXPECT_NE(world.scene().find("Menu"), nullptr) << c.operation;
    EXPECT_EQ(HandOver::countMenu, c.panel) << c.operation;
    EXPECT_EQ(prefs::Lvl.get(), 2) << c.operation;
  }
  // The value is static and outlives the worlds above, so it is put back for the tests that
  // follow.
  HandOver::countMenu = 0;
}

// The shipped scene's wiring in small: level 1 starts next to the queen, so it is won
// at once. Restarting from the cleared screen sets it up again and pays again.
TEST(ScreensLeaving, RestartReplaysTheLevelAndPaysAgain) {
  TestWorld world(mission_data());
  prefs::Lvl.set(1);
  world.engine().load_scene(Playscreen::kGameScene);
  // Stops here if loading logged anything, before a wiring problem shows up as a puzzling result
  // further down.
  ASSERT_TRUE(world.log().lines().empty()) << world.log().text();
  world.seconds(3.1f);
  EXPECT_EQ(loaded_playscreen(world).Screen_counter, Playscreen::kClearedScreen);
  EXPECT_EQ(prefs::coins.get(), 100);
  EXPECT_EQ(prefs::Lock.get(), 2);
  EXPECT_EQ(Time::time_scale(), 0.0f);

  // Time stands still at this point, yet the press gets through, because components are still
  // updated each frame at time scale 0.
  press(world, loaded_playscreen(world), "Restart");
  EXPECT_EQ(world.engine().active_scene_index(), Playscreen::kGameScene);
  EXPECT_EQ(Time::time_scale(), 1.0f) << "the new scene's controller starts time";
  Playscreen& again = loaded_playscreen(world);
  EXPECT_EQ(again.Screen_counter, Playscreen::kPlaying);
  world.seconds(3.1f);
  EXPECT_EQ(again.Screen_counter, Playscreen::kClearedScreen);
  // The second win adds another 100 to the 100 already stored, so the coins survive the reload and
  // a replayed level pays in full.
  EXPECT_EQ(prefs::coins.get(), 200);
  EXPECT_EQ(prefs::Lvl.get(), 1);
}

}  // namespace
}  // namespace colony::test
