#include "app/headless.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "app/engine_setup.h"
#include "app/script_player.h"
#include "core/pref_keys.h"
#include "platform/assets/asset_error.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/engine/engine.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {
constexpr long long kDefaultFrames = 600;
constexpr double kWatchInterval = 0.25;
}  // namespace

int run_headless(const ProgramOptions& options) {
  std::vector<ScriptEvent> script;
  int warnings = 0;
  if (!open_script_and_trace(options, script, warnings)) return 2;
  int status = 0;
  std::unique_ptr<Engine> running;  // outlives the try, so the exit line carries the clock
  try {
    EngineOptions engine_options = engine_options_from(options);
    engine_options.headless = true;
    running = std::make_unique<Engine>(engine_options);
    Engine& engine = *running;
    configure_services(engine, /*desktop=*/false);
    if (options.level) engine.prefs().set_int(prefs::Lvl.key, *options.level);
    engine.load_scene(options.scene);
    ScriptPlayer player(std::move(script), options.script_path);
    const long long frames = options.frames    ? *options.frames
                             : options.seconds ? static_cast<long long>(*options.seconds / options.dt + 0.5)
                                               : kDefaultFrames;
    double real_time = 0.0;
    double next_watch = 0.0;
    // A path that never names an object is a mistake in the command, not an empty trace.
    std::vector<bool> watch_found(options.watch_paths.size(), false);
    for (long long i = 0; i < frames; ++i) {
      if (!player.feed(real_time)) break;
      if (quit_requested()) break;
      engine.step(static_cast<float>(options.dt));
      player.check_presses();
      real_time += options.dt;
      if (!options.watch_paths.empty() && real_time >= next_watch) {
        next_watch += kWatchInterval;
        for (size_t w = 0; w < options.watch_paths.size(); ++w) {
          const std::string& path = options.watch_paths[w];
          if (GameObject* object = engine.scene().find(path)) {
            watch_found[w] = true;
            const Vec3 p = object->transform().position();
            Trace::position(path, p.x, p.y, p.z);
          }
        }
      }
    }
    for (size_t w = 0; w < options.watch_paths.size(); ++w) {
      if (watch_found[w]) continue;
      std::fprintf(stderr, "colony: --watch %s: no object at this path in any frame of the run\n",
                   options.watch_paths[w].c_str());
      status = 2;
    }
  } catch (const AssetError& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    status = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    status = 2;
  }
  Trace::exit(status);
  running.reset();
  log::remove_warning_listener(warnings);
  Trace::close();
  return status;
}

}  // namespace colony
