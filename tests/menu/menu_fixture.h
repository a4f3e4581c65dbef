#pragma once
// The small menu scene of tests/data/scenes/menu, loaded into a test engine, with a
// hand-driven stand-in for the background load of the game scene and a record of
// the trace.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/pref_keys.h"
#include "menu/manuscript.h"
#include "platform/ads/ad_service.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/ui/text.h"
#include "support/test_world.h"

namespace colony {

// The background load, moved by the test: progress as the engine's loader reports it.
struct ScriptedLoad {
  float progress = 0.0f;
  int started = 0;
  int allowed = 0;
  int build_index = -1;
};

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : world(test::test_data_dir() / "scenes" / "menu") {
    HandOver::countMenu = 0;
    device().reset();
    device().set_reachability_override(false);
    ads::ad_service().reset();
    saved_loader_ = manuscript::background_loader();
    Trace::set_listener([this](const std::string& line) { trace.push_back(nlohmann::json::parse(line)); });
  }
  ~MenuTest() override {
    // Every reference of the test scene resolves, so no call of the menu ends early.
    EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
    Trace::set_listener(nullptr);
    manuscript::background_loader() = saved_loader_;
    device().reset();
    HandOver::countMenu = 0;
  }

  // The game scene's load goes to `load` instead of the engine.
  void script_the_load() {
    manuscript::background_loader() = [this](int build_index) {
      ++load.started;
      load.build_index = build_index;
      return manuscript::BackgroundLoad{[this] { return load.progress; }, [this] { ++load.allowed; }};
    };
  }

  // Loads the menu scene and runs its first frame (start, then the per-frame pass).
  manuscript& open_menu() {
    world.engine().load_scene(0);
    world.frames(1);
    return menu();
  }

  manuscript& menu() { return object("Menu").require_component<manuscript>(); }

  GameObject& object(std::string_view path) {
    GameObject* found = world.scene().find(path);
    if (!found) throw std::runtime_error("no object " + std::string(path));
    return *found;
  }
  bool shown(std::string_view path) { return object(path).active_self(); }
  std::string text_of(std::string_view path) { return object(path).require_component<Text>().text(); }

  void touch_down() { Engine::current().module<InputModule>()->touch_down(7, Vec2(640.0f, 40.0f)); }
  void touch_up() { Engine::current().module<InputModule>()->touch_up(7, Vec2(640.0f, 40.0f)); }

  // Writes of one preference key in the trace.
  size_t pref_writes(std::string_view key) const {
    size_t n = 0;
    for (const auto& line : trace)
      if (line["event"] == "pref" && line["key"] == std::string(key)) ++n;
    return n;
  }
  size_t interstitial_requests() const { return pref_writes(prefs::InterstitualAdSwitch.key); }

  test::TestWorld world;
  ScriptedLoad load;
  std::vector<nlohmann::json> trace;

 private:
  manuscript::BackgroundLoader saved_loader_;
};

inline constexpr const char* kPanels[] = {"Canvas/Main",    "Canvas/Shop",   "Canvas/Settings", "Canvas/About",
                                          "Canvas/Loading", "Canvas/Levels", "Canvas/Store",    "Canvas/Entering"};

}  // namespace colony
