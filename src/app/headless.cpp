/*
 * Runs the game without a display for a chosen number of frames and returns 0, or 2 when loading,
 * running, saving the recording or finding a watched path fails. Each frame feeds the script's
 * events, steps the engine, then checks presses and samples watched positions. A recorded start
 * replaces the matching options before the engine is built, and its preferences are restored
 * before the scene loads. Afterwards the recording is written, the trace gets its exit line and
 * the objects are torn down, in that order.
 */
#include "app/headless.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "app/engine_setup.h"
#include "app/recorder.h"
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
}  // namespace

int run_headless(const ProgramOptions& given) {
  InputScript script;
  int warnings = 0;
  if (!open_script_and_trace(given, script, warnings)) return 2;
  // A recorded session replays from where it started, whatever the options say.
  ProgramOptions options = given;
  if (script.start) apply_recorded_start(*script.start, options);
  const bool desktop_ads = script.start && script.start->desktop;
  const std::optional<bool> reachable = script.start ? script.start->reachable : std::nullopt;
  int status = 0;
  std::unique_ptr<Engine> running;  // outlives the try, so the exit line carries the clock
  std::unique_ptr<Recorder> recorder;
  try {
    EngineOptions engine_options = engine_options_from(options);
    engine_options.headless = true;
    running = std::make_unique<Engine>(engine_options);
    Engine& engine = *running;
    configure_services(engine, /*desktop=*/false, desktop_ads, reachable);
    if (script.start) engine.prefs().restore(script.start->prefs);
    if (!options.record_path.empty()) {
      recorder = std::make_unique<Recorder>(engine, RecordedStart{options.seed,
                                                                  options.scene,
                                                                  options.level,
                                                                  options.width,
                                                                  options.height,
                                                                  desktop_ads,
                                                                  reachable.value_or(false),
                                                                  {}});
    }
    // Written after the restore, so it overrides a level in the recorded preferences, and before
    // the load, so the scene starts with it in place.
    if (options.level) engine.prefs().set_int(prefs::Lvl.key, *options.level);
    engine.load_scene(options.scene);
    ScriptPlayer player(std::move(script.events), options.script_path);
    if (recorder) player.set_program_event_observer([&](const ScriptEvent& e) { recorder->add(e); });
    const std::vector<float>& lengths = script.frames;
    // The first source that is set wins. Two seconds at a dt of 0.02 give 100 frames; rounding
    // keeps a quotient such as 99.9999 from losing one.
    const long long frames = options.frames     ? *options.frames
                             : options.seconds  ? std::llround(*options.seconds / options.dt)
                             : !lengths.empty() ? static_cast<long long>(lengths.size())
                                                : kDefaultFrames;
    PositionWatch watch(options.watch_paths);
    double real_time = 0.0;
    for (long long i = 0; i < frames; ++i) {
      // Frames are numbered from 1 for the script, and events go in before the step so that this
      // frame sees them. A false result ends the run early with the status unchanged.
      if (!player.feed(real_time, i + 1)) break;
      if (quit_requested()) break;
      // A recording's frames keep their lengths; past them, and without one, --dt.
      const bool recorded = static_cast<size_t>(i) < lengths.size();
      const float dt = recorded ? lengths[static_cast<size_t>(i)] : static_cast<float>(options.dt);
      if (recorder) recorder->begin_frame();
      engine.step(dt);
      if (recorder) recorder->end_frame(dt);
      player.check_presses();
      // Without a recorded length this adds the double from the options, since summing its float
      // copy would drift over a long run.
      real_time += recorded ? static_cast<double>(dt) : options.dt;
      watch.after_frame(engine);
    }
    // A path that never names an object is a mistake in the command, not an empty trace.
    for (const std::string& path : watch.never_found()) {
      std::fprintf(stderr, "colony: --watch %s: no object at this path in any frame of the run\n", path.c_str());
      status = 2;
    }
  } catch (const AssetError& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    status = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    status = 2;
  }
  // Outside the try above, so a run that threw still saves what it had recorded.
  if (recorder) {
    try {
      write_input_script(recorder->script("recorded by the headless program"), options.record_path);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "colony: %s\n", e.what());
      status = 2;
    }
  }
  Trace::exit(status);
  // The recorder was built on the engine, so it goes first. The listener forwards to the trace, so
  // it is removed before the trace closes.
  recorder.reset();
  running.reset();
  log::remove_warning_listener(warnings);
  Trace::close();
  return status;
}

}  // namespace colony
