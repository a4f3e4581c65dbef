// colony: the desktop game, or with --headless the same engine and scenes without a
// window, for tests, benchmarks and scripted play.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/headless.h"
#include "app/program_options.h"
#include "app/soak.h"

#ifdef COLONY_HAS_DESKTOP
#include "app/desktop.h"
#endif

#ifndef COLONY_DEFAULT_ASSETS
#define COLONY_DEFAULT_ASSETS "assets"
#endif

static int run(int argc, char** argv) {
  colony::ProgramOptions options;
  options.assets_dir = COLONY_DEFAULT_ASSETS;
  CLI::App app{"Colony"};
  app.add_flag("--headless", options.headless, "Run without a window, stepping frames as fast as possible");
  app.add_option("--assets", options.assets_dir, "The assets folder (build.json and scenes)");
  app.add_option("--scene", options.scene, "Build index of the scene to start in")->check(CLI::NonNegativeNumber);
  app.add_option("--level", options.level, "Store \"Lvl\" := N before the first frame");
  auto* seconds = app.add_option("--seconds", options.seconds, "Run this many seconds of real time, then exit")
                      ->check(CLI::PositiveNumber);
  app.add_option("--frames", options.frames, "Run this many frames, then exit")
      ->check(CLI::PositiveNumber)
      ->excludes(seconds);
  app.add_option("--dt", options.dt, "Frame length in seconds (headless)")->check(CLI::Range(1e-4, 1.0));
  app.add_option("--seed", options.seed, "Seed of the random generator");
  app.add_option("--prefs", options.prefs_path, "Preference store file");
  app.add_option("--script", options.script_path, "Input script (JSON)");
  app.add_option("--trace", options.trace_path, "Write the trace (JSON lines) to a file, or - for standard output");
  app.add_option("--watch", options.watch_paths,
                 "Trace the position of the object at this path every 0.25 s (headless)");
  app.add_option("--record", options.record_path,
                 "Write what the player did as an input script that replays the session (--soak: where a "
                 "failure's script goes)");
  app.add_option("--soak", options.soak_minutes,
                 "Headless: play every level with random input for this many minutes of game time, checking "
                 "each frame")
      ->check(CLI::PositiveNumber);
  app.add_option("--screenshot", options.screenshot_path, "Write a PNG screenshot (desktop)");
  app.add_option("--at", options.screenshot_at, "Game time in seconds of the --screenshot, then exit")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--width", options.width, "Window or headless screen width")->check(CLI::Range(64, 8192));
  app.add_option("--height", options.height, "Window or headless screen height")->check(CLI::Range(64, 8192));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  if (!std::filesystem::exists(std::filesystem::path(options.assets_dir) / "build.json")) {
    std::fprintf(stderr, "colony: %s/build.json: cannot open the file (give the assets folder with --assets)\n",
                 options.assets_dir.c_str());
    return 2;
  }
  if (options.soak_minutes) return colony::run_soak(options);
  if (options.headless) return colony::run_headless(options);
#ifdef COLONY_HAS_DESKTOP
  return colony::run_desktop(options);
#else
  std::fprintf(stderr, "colony: this build has no desktop program; use --headless\n");
  return 2;
#endif
}

// Whatever escapes is reported by name rather than ending the program without a word.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "colony: stopped by an unknown error\n");
  }
  return 1;
}
