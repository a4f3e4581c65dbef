/*
 * Checks two behaviours of the settings object in a small fixture scene: the cursor is locked once
 * at creation, and Escape loads the active scene again. The fixture loads scene 0 before each test
 * body, so creation has already happened when a test starts. A reload is detected through
 * references to a marker object, which turn empty when the old scene is destroyed.
 */
#include "player/general_settings.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/input_module.h"
#include "support/test_world.h"

namespace colony {
namespace {

using test::TestWorld;

std::filesystem::path fixture_assets() {
  return std::filesystem::path(COLONY_SOURCE_DIR) / "tests" / "player" / "data";
}

class GeneralSettingsTest : public ::testing::Test {
 protected:
  GeneralSettingsTest() { world.engine().load_scene(0); }

  TestWorld world{fixture_assets()};
};

TEST_F(GeneralSettingsTest, LocksTheCursorWhenCreated) {
  EXPECT_TRUE(Input::cursor_locked());
  Engine::current().module<InputModule>()->set_cursor_locked(false);
  world.frames(3);
  EXPECT_FALSE(Input::cursor_locked()) << "only the creation step locks it";
}

struct ReloadCase {
  const char* name;
  float time_scale;
};

class EscapeReloadTest : public GeneralSettingsTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(EscapeReloadTest, EscapeLoadsTheActiveSceneAgain) {
  world.set_time_scale(GetParam().time_scale);
  world.frames(2);
  const Ref<GameObject> marker(world.scene().find("Marker"));
  ASSERT_TRUE(marker);

  // No key-up follows, so the key stays held for the rest of the test. If holding it caused
  // another reload, the second marker reference would turn empty too.
  Engine::current().module<InputModule>()->key_down(Key::Escape);
  world.frames(1);
  EXPECT_FALSE(marker) << "the old scene is gone";
  const Ref<GameObject> reloaded(world.scene().find("Marker"));
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(world.engine().active_scene_index(), 0);

  // Held, not pressed again: no further reload.
  world.frames(3);
  EXPECT_TRUE(reloaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeReloadTest,
                         ::testing::Values(ReloadCase{"WhilePlaying", 1.0f}, ReloadCase{"OnAResultScreen", 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace colony
