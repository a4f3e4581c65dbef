// The rest of the menu: start-up, panels, level buttons, the volume sliders, and the
// background load of the game scene with its bar, text, interstitial and tap to enter.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "menu/manuscript.h"
#include "menu_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_handler.h"

namespace colony {
namespace {

// The panel index outlives the menu: it is set to 5 before the scene loads, and the first frame
// shows kPanels[5], Canvas/Levels, and hides the other seven. The time scale left at 0 is back at
// 1 by the end of the same frame.
TEST_F(MenuTest, StartsAtFullSpeedAwakeAndShowsThePanelCountMenuNames) {
  world.set_time_scale(0.0f);  // a result screen of the game scene stopped time
  HandOver::countMenu = 5;
  manuscript& menu = open_menu();
  EXPECT_EQ(Time::time_scale(), 1.0f);
  EXPECT_TRUE(device().keep_awake());
  EXPECT_FALSE(menu._isClicked);
  EXPECT_FALSE(shown("Canvas/Loading/Prompt"));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown(kPanels[i]), i == 5) << kPanels[i];

  // An index that names no panel hides them all.
  menu.game_controls(9);
  world.frames(1);
  for (const char* panel : kPanels) EXPECT_FALSE(shown(panel)) << panel;
}

TEST_F(MenuTest, VolumesAreResetOnEveryStartAndTheSlidersFollowTheStore) {
  open_menu();
  Slider& music = object("Canvas/Settings/Music").require_component<Slider>();
  // Index 2 is Canvas/Settings in kPanels, so the slider's panel is up before the slider is
  // pressed.
  menu().game_controls(2);
  world.frames(1);

  // The player drags the music slider to its middle: the handler stores it and sets the source.
  Engine::current().module<InputModule>()->click_control("Canvas/Settings/Music");
  world.frames(1);
  EXPECT_FLOAT_EQ(prefs::music.get(), 0.5f);
  EXPECT_FLOAT_EQ(object("Audio/Music").require_component<AudioSource>().volume, 0.5f);
  EXPECT_FLOAT_EQ(music.value(), 0.5f);

  // The store drives the sliders every frame.
  prefs::sound.set(0.3f);
  world.frames(1);
  EXPECT_FLOAT_EQ(object("Canvas/Settings/Sound").require_component<Slider>().value(), 0.3f);
  menu().soundonn();
  EXPECT_FLOAT_EQ(object("Audio/Sound").require_component<AudioSource>().volume, 0.3f);

  // Back from a game: full volume again, whatever was set.
  open_menu();
  // Start overwrites both stored volumes, 0.5 and 0.3 at this point, with 1. The sliders are
  // looked up again because the scene has been loaded anew and `music` belongs to the earlier one.
  EXPECT_EQ(prefs::music.get(), 1.0f);
  EXPECT_EQ(prefs::sound.get(), 1.0f);
  EXPECT_EQ(object("Canvas/Settings/Music").require_component<Slider>().value(), 1.0f);
  EXPECT_EQ(object("Canvas/Settings/Sound").require_component<Slider>().value(), 1.0f);
}

// One stored value of Lock with the expected state of the four level buttons; open[i] belongs to
// the button with index i.
struct LockCase {
  const char* name;
  int lock;
  bool open[4];
};

// Googletest finds this by argument-dependent lookup and prints the case's name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LevelButtons : public MenuTest, public ::testing::WithParamInterface<LockCase> {};

// Button i needs Lock to be at least i + 1: a Lock of 3 satisfies 1, 2 and 3, so buttons 0 to 2
// open and button 3, which needs 4, stays shut.
TEST_P(LevelButtons, OpenButtonIWhenLockIsAtLeastIPlusOne) {
  const LockCase& c = GetParam();
  prefs::Lock.set(c.lock);
  // open_menu is not used here, since it would run the first frame at once; button 0 has to be
  // closed between the load and that frame.
  world.engine().load_scene(0);
  // The test scene opens button 0 itself; close it to see what the code opens.
  object("Canvas/Levels/Level0").require_component<Button>().set_interactable(false);
  world.frames(1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(object("Canvas/Levels/Level" + std::to_string(i)).require_component<Button>().interactable(), c.open[i])
        << "button " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lock, LevelButtons,
                         ::testing::Values(LockCase{"first_run", 0, {false, false, false, false}},
                                           LockCase{"level_0_cleared", 1, {true, false, false, false}},
                                           LockCase{"level_2_cleared", 3, {true, true, true, false}},
                                           LockCase{"level_3_cleared", 4, {true, true, true, true}},
                                           // More cleared than there are buttons: every one opens.
                                           LockCase{"every_level_cleared", 9, {true, true, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame pass opens buttons but does not close them. Lock 3 opens button 2; after Lock drops to
// 1 its condition, Lock at least 3, no longer holds, yet the button stays interactable.
TEST_F(MenuTest, ALowerLockNeverClosesAButton) {
  prefs::Lock.set(3);
  open_menu();
  menu().level_unlocker();  // "Lvl" is 0: "Lock" goes down to 1
  EXPECT_EQ(prefs::Lock.get(), 1);
  world.frames(1);
  EXPECT_TRUE(object("Canvas/Levels/Level2").require_component<Button>().interactable());
  EXPECT_TRUE(object("Canvas/Levels/Level0").require_component<Button>().interactable());
}

// Follows one load through its steps: the start inside levelselector, the bar filling, 100 %, the
// prompt with its interstitial one frame later, the wait, and the touch that lets the scene in.
// The test sets load.progress by hand, so it knows what each frame has to show.
TEST_F(MenuTest, TheLoaderShowsProgressThenThePromptAndOneInterstitialAndWaitsForATouch) {
  // The loader has to be replaced before levelselector asks for a load; otherwise the engine would
  // start a real one.
  script_the_load();
  manuscript& menu = open_menu();
  Image& bar = object("Canvas/Loading/Bar").require_component<Image>();
  Text& percent = object("Canvas/Loading/Percent").require_component<Text>();

  menu.levelselector(3);
  EXPECT_EQ(prefs::Lvl.get(), 3);
  EXPECT_EQ(manuscript::countMenu, manuscript::kLoadingPanel);
  ASSERT_EQ(load.started, 1);
  EXPECT_EQ(load.build_index, 1);
  EXPECT_EQ(percent.text(), "Percent... 0%") << "the first step runs inside the handler";
  world.frames(1);
  EXPECT_TRUE(shown("Canvas/Loading"));
  EXPECT_FALSE(shown("Canvas/Main"));

  // The bar shows progress divided by 0.9, so 0.45 gives 0.5 and the text 50%.
  load.progress = 0.45f;
  world.frames(1);
  EXPECT_FLOAT_EQ(bar.fill_amount(), 0.5f);
  EXPECT_EQ(percent.text(), "Percent... 50%");

  load.progress = 0.9f;  // held: loading is done
  world.frames(1);
  EXPECT_EQ(menu.progress, 1.0f);
  EXPECT_EQ(bar.fill_amount(), 1.0f);
  EXPECT_EQ(percent.text(), "Percent... 100%");
  EXPECT_FALSE(shown("Canvas/Loading/Prompt"));
  // The count comes from the trace: each write of the InterstitualAdSwitch key is one request.
  EXPECT_EQ(interstitial_requests(), 0u);

  world.frames(1);  // the frame after 100 %
  EXPECT_TRUE(shown("Canvas/Loading/Prompt"));
  EXPECT_EQ(interstitial_requests(), 1u);
  EXPECT_EQ(prefs::InterstitualAdSwitch.get(), 1);

  world.frames(30);
  EXPECT_EQ(interstitial_requests(), 1u);
  EXPECT_EQ(load.allowed, 0);
  EXPECT_EQ(manuscript::countMenu, manuscript::kLoadingPanel);

  touch_down();
  world.frames(1);
  EXPECT_TRUE(menu._isClicked);
  EXPECT_EQ(load.allowed, 1);
  EXPECT_FALSE(shown("Canvas/Loading/Prompt"));
  EXPECT_EQ(manuscript::countMenu, manuscript::kEnteringGamePanel);
  touch_up();
  // The scripted load never swaps scenes, so the menu is still there to show its entering panel,
  // and further frames must not allow the activation a second time.
  world.frames(2);
  EXPECT_TRUE(shown("Canvas/Entering"));
  EXPECT_EQ(load.allowed, 1);
  EXPECT_EQ(interstitial_requests(), 1u);
}

// A touch is not remembered: this one ends while progress is 0.5, so after completion the prompt
// is up and still waits for another.
TEST_F(MenuTest, ATouchBeforeLoadingCompletesDoesNotCountButOneStillHeldDoes) {
  script_the_load();
  manuscript& menu = open_menu();
  menu.Game_Start();
  EXPECT_EQ(prefs::Lvl.get(), 0) << "Game_Start keeps the stored level";

  // Tapped and let go while loading: nothing.
  load.progress = 0.5f;
  touch_down();
  world.frames(1);
  touch_up();
  world.frames(1);
  load.progress = 0.9f;
  // One frame shows 100 %, the next the prompt, and the third would reveal a touch kept from
  // before.
  world.frames(3);
  EXPECT_FALSE(menu._isClicked);
  EXPECT_EQ(load.allowed, 0);
  EXPECT_TRUE(shown("Canvas/Loading/Prompt"));
}

// Unlike in the test above, the finger is never lifted, so it counts in the first frame that looks
// for a touch, the one after 100 %.
TEST_F(MenuTest, ATouchHeldThroughCompletionEntersOnTheFrameThePromptAppears) {
  script_the_load();
  manuscript& menu = open_menu();
  menu.levelselector(1);
  load.progress = 0.6f;
  touch_down();
  world.frames(2);
  EXPECT_FALSE(menu._isClicked);

  load.progress = 0.9f;
  world.frames(1);  // shows 100 %
  EXPECT_EQ(load.allowed, 0);
  world.frames(1);  // the held touch counts now; the routine sees it at once
  EXPECT_TRUE(menu._isClicked);
  EXPECT_EQ(load.allowed, 1);
  EXPECT_EQ(interstitial_requests(), 1u);
  EXPECT_EQ(manuscript::countMenu, manuscript::kEnteringGamePanel);
}

// Uses the engine's own loader, so the number of frames until completion is not fixed and the test
// polls progress instead of counting frames.
TEST_F(MenuTest, TheEnginesBackgroundLoadReachesExactlyOneHundredAndTheGameSceneReplacesTheMenu) {
  prefs::Lvl.set(4);
  manuscript& menu = open_menu();
  menu.Game_Start();
  // The load runs on its own thread: frames go on while it works, for up to 10 s.
  for (int i = 0; i < 5000 && menu.progress < 1.0f; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    world.frames(1);
  }
  ASSERT_EQ(menu.progress, 1.0f) << "the held 0.9 divided by 0.9 is exactly 1";
  EXPECT_EQ(object("Canvas/Loading/Percent").require_component<Text>().text(), "Percent... 100%");
  world.frames(5);
  EXPECT_EQ(world.engine().active_scene_index(), 0) << "the menu stays until touched";

  touch_down();
  world.frames(2);
  EXPECT_EQ(world.engine().active_scene_index(), 1);
  EXPECT_NE(world.scene().find("Game"), nullptr);
  EXPECT_EQ(world.scene().find("Menu"), nullptr);
  // countMenu is static and can still be read here, while the reference `menu` belonged to the
  // scene that is gone.
  EXPECT_EQ(manuscript::countMenu, manuscript::kEnteringGamePanel);
  EXPECT_EQ(prefs::Lvl.get(), 4);
  touch_up();
}

TEST_F(MenuTest, OnExitQuits) {
  open_menu().On_Exit();
  EXPECT_TRUE(device().quit_requested());
}

// The percentage is cut, not rounded: 0.999 gives 99. loading_fraction divides by 0.9 and stops at
// 1, so 0.95, which would give about 1.06, also counts as complete.
TEST(MenuText, PercentIsTruncatedTowardZero) {
  EXPECT_EQ(manuscript::percent_text(0.46f), "Percent... 46%");
  EXPECT_EQ(manuscript::percent_text(0.999f), "Percent... 99%");
  EXPECT_EQ(manuscript::percent_text(manuscript::loading_fraction(0.45f)), "Percent... 50%");
  EXPECT_EQ(manuscript::loading_fraction(0.9f), 1.0f);
  EXPECT_EQ(manuscript::loading_fraction(0.95f), 1.0f);
}

// What the scene's controls bind to: each operation by name, with the argument it takes.
TEST_F(MenuTest, EveryOperationIsCallableByNameWithItsArgument) {
  struct Operation {
    const char* name;
    ArgumentKind argument;
  };
  const Operation operations[] = {{"countplus", ArgumentKind::None},      {"countminus", ArgumentKind::None},
                                  {"buyPlayer", ArgumentKind::None},      {"zerocoins", ArgumentKind::None},
                                  {"Select", ArgumentKind::None},         {"coinincrement", ArgumentKind::None},
                                  {"UnlockAll", ArgumentKind::None},      {"game_controls", ArgumentKind::Int},
                                  {"soundonn", ArgumentKind::None},       {"musiconn", ArgumentKind::None},
                                  {"Game_Start", ArgumentKind::None},     {"levelselector", ArgumentKind::Int},
                                  {"level_unlocker", ArgumentKind::None}, {"On_Exit", ArgumentKind::None}};
  const ComponentType* type = ComponentRegistry::instance().find("manuscript");
  ASSERT_NE(type, nullptr);
  for (const Operation& op : operations) {
    const OperationInfo* info = type->operation(op.name);
    ASSERT_NE(info, nullptr) << op.name;
    EXPECT_EQ(info->argument, op.argument) << op.name;
  }

  script_the_load();
  open_menu();
  // The argument is fixed when the handler is bound and reaches the operation on invoke, as 6 does
  // here.
  const UiHandler level = UiHandler::bind(object("Menu"), "manuscript", "levelselector", 6);
  level.invoke(menu(), "test");
  EXPECT_EQ(prefs::Lvl.get(), 6);
  const UiHandler nav = UiHandler::bind(object("Menu"), "manuscript", "game_controls", 2);
  nav.invoke(menu(), "test");
  EXPECT_EQ(manuscript::countMenu, 2);
}

// Through the scene's own buttons, as a player presses them.
TEST_F(MenuTest, TheLevelsButtonThenALevelButtonStartTheLevel) {
  script_the_load();
  // Lock 3 opens buttons 0 to 2, which makes Level2 the last one that can be pressed.
  prefs::Lock.set(3);
  open_menu();
  Engine::current().module<InputModule>()->click_control("Canvas/Main/LevelsButton");
  world.frames(2);
  EXPECT_TRUE(shown("Canvas/Levels"));
  Engine::current().module<InputModule>()->click_control("Canvas/Levels/Level2");
  world.frames(1);
  EXPECT_EQ(prefs::Lvl.get(), 2);
  EXPECT_EQ(load.started, 1);
  EXPECT_TRUE(Engine::current().module<InputModule>()->take_script_problems().empty());
}

}  // namespace
}  // namespace colony
