#pragma once
// A running engine with an empty scene, for tests that build the smallest scene that
// shows a behaviour and step frames by hand:
//
//   TestWorld world;                                  // no assets, prefs in memory, seed 1
//   GameObject& queen = world.object("Queen");
//   GameObject& crown = world.object("Crown", &queen);
//   auto& probe = world.add<MyProbe>(queen);          // creation step runs now (object active)
//   world.frames(2);                                  // start, then two per-frame steps
//   world.seconds(1.5f);                              // whole frames of 1/60 s until 1.5 s passed
//   EXPECT_EQ(world.log().count("missing reference"), 1u);
//
// Scene text can be loaded straight into the scene with load_text() (the loader's
// checks and errors apply); a TestWorld built with an assets folder also reads its
// build.json, so Engine::load_scene works. Only one TestWorld (one Engine) may exist at
// a time. The log capture starts before the engine, so warnings of its set-up count.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "support/log_capture.h"

namespace colony::test {

// The folder of checked-in test data (tests/data).
std::filesystem::path test_data_dir();

class TestWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit TestWorld(std::filesystem::path assets_dir = {});
  explicit TestWorld(EngineOptions options);

  Engine& engine() { return engine_; }
  Scene& scene() { return engine_.scene(); }
  LogCapture& log() { return log_; }

  // A new active object (a root, or the last child of `parent`).
  GameObject& object(std::string name, GameObject* parent = nullptr);
  template <class T, class... Args>
  T& add(GameObject& object, Args&&... args) {
    return object.add_component<T>(std::forward<Args>(args)...);
  }

  // `n` frames of `dt` real seconds each.
  void frames(int n, float dt = kFrame);
  // Whole frames of `dt` until at least `s` seconds of real time have passed.
  void seconds(float s, float dt = kFrame);
  void set_time_scale(float scale) { Time::set_time_scale(scale); }

  // Parses and instantiates scene text into the scene; throws AssetError like a file would.
  std::vector<GameObject*> load_text(const std::string& text, const std::string& file_name = "test.json");

 private:
  LogCapture log_;
  Engine engine_;
};

}  // namespace colony::test
