// Feedback in the shipped game scene: the player's creature hurt flashes, reddens the
// screen's edges and rumbles; another creature hurt only flashes; eating, a death and
// a cleared level each give their cue. None of it changes health or the outcome.

#include "platform/visual/feedback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "combat/damage_manager.h"
#include "combat/enemy_script.h"
#include "companions/team.h"
#include "core/pref_keys.h"
#include "mission/playscreen.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/input/input_module.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "player/player_control.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

std::filesystem::path shipped_assets() { return std::filesystem::path(COLONY_SOURCE_DIR) / "assets"; }

// Runs the shipped scene and counts what Feedback sends out: rumbles through the device hook, cues
// through the trace listener. Both are process-wide hooks that point back into the fixture.
class FeedbackTest : public ::testing::Test {
 protected:
  // The level preference is set before the scene loads so that the scene starts on that level. The
  // hooks go in last, which keeps anything sent during loading and the first two frames out of the
  // counts.
  void load(int level) {
    prefs::Lvl.set(level);
    world.engine().load_scene(Playscreen::kGameScene);
    world.frames(2);
    player = world.scene().find("Player");
    ASSERT_NE(player, nullptr);
    control = player->get_component<Player_control>();
    feedback = Feedback::current();
    ASSERT_NE(feedback, nullptr) << "the game scene has no Feedback";
    device().set_vibrate_hook([this] { ++rumbles; });
    Trace::set_listener([this](const std::string& line) {
      if (line.find("\"feedback\"") != std::string::npos) cues.push_back(line);
    });
  }
  // Both hooks capture this, so they are removed before the members are destroyed. The cue list
  // goes before the world does, and a trace line during the world's teardown would otherwise be
  // pushed into a dead vector.
  ~FeedbackTest() override {
    Trace::set_listener(nullptr);
    device().reset();
  }
  // The cue is matched with its quotes, so a longer word that merely contains it does not count.
  bool cued(const std::string& cue) const {
    for (const std::string& line : cues)
      if (line.find("\"" + cue + "\"") != std::string::npos) return true;
    return false;
  }

  TestWorld world{shipped_assets()};
  GameObject* player = nullptr;
  Player_control* control = nullptr;
  Feedback* feedback = nullptr;
  int rumbles = 0;
  std::vector<std::string> cues;
};

TEST_F(FeedbackTest, ThePlayerBittenFlashesReddensTheEdgesAndRumblesThenItFades) {
  load(0);
  const GameObject& body = player->child(0);
  EXPECT_EQ(feedback->flash_of(*player), 0.0f);
  control->Power(0.0f);
  EXPECT_EQ(feedback->flash_of(*player), 0.0f) << "no damage, no flash";
  EXPECT_EQ(rumbles, 0);
  control->Power(10.0f);
  EXPECT_FLOAT_EQ(control->Health, 190.0f) << "feedback changes no rule";
  EXPECT_FLOAT_EQ(feedback->flash_of(*player), 1.0f);
  EXPECT_FLOAT_EQ(feedback->flash_of(body), 1.0f) << "the visual on a child flashes with it";
  EXPECT_FLOAT_EQ(feedback->vignette(), 1.0f);
  EXPECT_EQ(rumbles, 1);
  EXPECT_TRUE(cued("hurt"));
  // Half the flash time has passed, so the flash should be about half gone. The wide limits allow
  // for frame rounding.
  world.seconds(0.5f * feedback->flash_seconds);
  EXPECT_GT(feedback->flash_of(*player), 0.2f);
  EXPECT_LT(feedback->flash_of(*player), 0.8f);
  // Real time: it fades while the game's time stands still too.
  world.set_time_scale(0.0f);
  // This wait has to cover the second half of the flash as well as the vignette, since both are
  // expected at exactly zero.
  world.seconds(feedback->vignette_seconds);
  EXPECT_EQ(feedback->flash_of(*player), 0.0f);
  EXPECT_EQ(feedback->vignette(), 0.0f);
}

TEST_F(FeedbackTest, AnotherCreatureHurtOnlyFlashesAndSoundsTheStrike) {
  load(1);
  GameObject* queen = world.scene().find("Queen");
  ASSERT_NE(queen, nullptr);
  queen->require_component<Team>().Power(5.0f);
  EXPECT_FLOAT_EQ(feedback->flash_of(*queen), 1.0f);
  EXPECT_EQ(feedback->flash_of(*player), 0.0f);
  EXPECT_EQ(feedback->vignette(), 0.0f);
  EXPECT_EQ(rumbles, 0);
  EXPECT_TRUE(cued("hit"));
  EXPECT_FALSE(cued("hurt"));
}

TEST_F(FeedbackTest, AnEnemyStruckAndKilledFlashesAndGivesItsCues) {
  load(4);
  GameObject* enemy = world.scene().find("LevelGroups/Level4/Enemy0");
  ASSERT_NE(enemy, nullptr);
  enemy->require_component<Enemy_Script>().power(20.0f);
  EXPECT_FLOAT_EQ(feedback->flash_of(*enemy), 1.0f);
  EXPECT_TRUE(cued("hit"));
  EXPECT_EQ(feedback->vignette(), 0.0f);
  // Called directly, so the death cue is tested without first running the enemy's health down.
  enemy->require_component<DamageManager>().Dead(0);
  EXPECT_TRUE(cued("death"));
}

TEST_F(FeedbackTest, EatingDyingAndClearingEachGiveTheirCue) {
  load(0);
  control->Eat_true();
  // The eat request stays pending while the player walks forward until a ray meets food. The limit
  // of 600 frames turns food that is out of reach into a failed check instead of an endless loop.
  for (int i = 0; i < 600 && !cued("eat"); ++i) {
    InputModule::current()->scripted_axis("Vertical", 1.0f);
    world.frames(1);
  }
  InputModule::current()->scripted_axis("Vertical", 0.0f);
  EXPECT_TRUE(cued("eat"));
  // Damage equal to the current health leaves 0, and the next frame reports the death.
  control->Power(control->Health);
  world.frames(1);
  EXPECT_TRUE(cued("death"));
  EXPECT_EQ(rumbles, 2);  // the bite and the death
  world.scene().find_component<Playscreen>()->_Screen(false, 0.0f);
  // The failure screen follows a death by half a second, so this 0.2 s wait ends before it can
  // interfere.
  world.seconds(0.2f);
  EXPECT_TRUE(cued("cleared"));
}

}  // namespace
}  // namespace colony::test
