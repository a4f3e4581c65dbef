#pragma once
// The engine: owns the scene, the clock, the preference store and the random
// generator, runs one frame at a time in a fixed order, and loads scenes by build
// index, at once or in the background.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/assets/build_settings.h"
#include "platform/assets/scene_file.h"
#include "platform/engine/engine_module.h"
#include "platform/math/random.h"
#include "platform/scene/scene.h"
#include "platform/time/time.h"

namespace colony {

class PrefStore;

struct EngineOptions {
  std::filesystem::path assets_dir;  // holds build.json and the scenes
  std::filesystem::path prefs_path;  // empty: a store in memory
  std::filesystem::path cache_dir;   // data baked on first load (walkable meshes); empty: none kept
  uint64_t seed = 1;
  int screen_width = 1280;
  int screen_height = 720;
  bool headless = true;
  // Background loads advance per frame, not with the work, as headless: a recorded
  // desktop session replays with its scenes arriving at the same frames.
  bool paced_loads = false;
};

// Where the programs keep data they bake: $XDG_CACHE_HOME/colony, else
// $HOME/.cache/colony; empty when neither is set.
std::filesystem::path default_cache_dir();

// A scene file loading on a worker thread. Progress rises to 0.9 and holds there
// until activation is allowed; activation happens on the main thread at the end of a frame.
class SceneLoad {
 public:
  float progress() const { return progress_.load(); }
  bool allow_activation() const { return allow_.load(); }
  void set_allow_activation(bool allow) { allow_.store(allow); }
  bool is_done() const { return done_.load(); }
  int build_index() const { return build_index_; }

 private:
  friend class Engine;
  int build_index_ = 0;
  std::atomic<float> progress_{0.0f};
  std::atomic<bool> allow_{true};
  std::atomic<bool> done_{false};
  std::atomic<bool> ready_{false};  // parsed and prepared, waiting to activate
  bool paced_ = false;              // headless: progress advances per frame, not with the work
  std::thread worker_;
  std::mutex mutex_;
  std::exception_ptr error_;
  std::unique_ptr<SceneDocument> document_;
  std::vector<std::shared_ptr<void>> prepared_;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // The running engine; throws when there is none.
  static Engine& current();
  static Engine* current_or_null();

  // One frame of `real_dt` seconds (tests choose the length; the desktop loop measures it).
  void step(float real_dt);
  // The frame number of the frame now running (or last run).
  uint64_t frame() const { return clock_.frame; }

  Scene& scene() { return *scene_; }
  PrefStore& prefs() { return *prefs_; }
  Random& random() { return random_; }
  Time::Clock& clock() { return clock_; }
  const BuildSettings& build_settings() const { return build_; }
  const EngineOptions& options() const { return options_; }
  int screen_width() const { return options_.screen_width; }
  int screen_height() const { return options_.screen_height; }
  void set_screen_size(int width, int height);

  // Replaces the scene's objects with those of the scene file at `build_index`:
  // at the end of the current frame when called during one, otherwise now.
  void load_scene(int build_index);
  std::shared_ptr<SceneLoad> load_scene_async(int build_index);
  int active_scene_index() const { return active_scene_; }

  template <class M>
  M* module() const {
    for (auto& m : modules_)
      if (auto* found = dynamic_cast<M*>(m.get())) return found;
    return nullptr;
  }

 private:
  void load_now(int build_index);
  void activate(SceneLoad& load);
  void finish_pending_loads();

  EngineOptions options_;
  BuildSettings build_;
  Time::Clock clock_;
  Random random_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<EngineModule>> modules_;
  std::optional<int> requested_load_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  int active_scene_ = -1;
  bool in_frame_ = false;
};

// The preference store of the running engine.
struct Prefs {
  static int32_t get_int(std::string_view key);
  static void set_int(std::string_view key, int32_t value);
  static float get_float(std::string_view key);
  static void set_float(std::string_view key, float value);
};

}  // namespace colony
