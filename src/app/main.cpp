// colony: the desktop game, or with --headless the same engine and scenes without a
// window, for tests, benchmarks and scripted play.

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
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

namespace {

// The shortest text that reads back to the same double, so a bound prints as "0.25" or "1e+09" and
// not as a long row of digits. A double needs at most 24 characters in this form, so the 32 here
// leave room and the error code goes unread. to_chars writes no closing null, hence the string
// built from two pointers.
std::string shortest(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// CLI11's number checks let "nan" through (every comparison with it is false), and a
// frame length or a run time of nan is no number at all. `low` itself is allowed
// unless `above_low`.
CLI::Validator finite_number(double low, double high, bool above_low) {
  // The bounds are captured by copy because the option keeps the validator and runs it later,
  // during the parse. An empty string means the value is accepted; other text becomes the error
  // message.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double value = 0.0;
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value))
          return "expected a finite number, found \"" + text + "\"";
        // With `low` at 0, a value of 0 is refused for --seconds (`above_low` is true) and
        // accepted for --at. `high` itself is allowed in both forms.
        if (above_low ? value <= low || value > high : value < low || value > high) {
          return "expected a number " +
                 (above_low ? "above " + shortest(low) + " and at most " : "from " + shortest(low) + " to ") +
                 shortest(high) + ", found " + text;
        }
        return {};
      },
      "NUMBER");
}

// Counts: CLI11 words its range errors with the bound printed in full (309 digits for
// "no upper bound").
CLI::Validator whole_number(long long low) {
  return CLI::Validator(
      [low](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [last, error] = std::from_chars(text.data(), end, value);
        // from_chars stops at the first character it cannot use, so "12x" and "1.5" leave `last`
        // short of `end` and are refused, as are numbers too large for a long long.
        if (text.empty() || error != std::errc() || last != end || value < low)
          return "expected a whole number, " + std::to_string(low) + " or more, found \"" + text + "\"";
        return {};
      },
      "WHOLE");
}

// A seed is a whole number from 0 to 2^64 - 1, written in decimal: "-1" must not wrap
// and a longer number must not be cut down.
CLI::Validator seed_number() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [last, error] = std::from_chars(text.data(), end, value);
        // For an unsigned type from_chars takes no minus sign, so "-1" fails outright, and
        // 18446744073709551616, one past the top, comes back as out of range.
        if (text.empty() || error != std::errc() || last != end)
          return "expected a whole number from 0 to 18446744073709551615, found \"" + text + "\"";
        return {};
      },
      "SEED");
}

}  // namespace

// Returns the exit status: 2 when the command line, the assets folder or the build cannot serve
// the request, 0 after --help, otherwise whatever the chosen mode returns. The options are bound
// by reference, so the parse writes straight into `options` and leaves the defaults standing for
// what was not given.
static int run(int argc, char** argv) {
  colony::ProgramOptions options;
  options.assets_dir = COLONY_DEFAULT_ASSETS;
  CLI::App app{"Colony"};
  app.add_flag("--headless", options.headless, "Run without a window, stepping frames as fast as possible");
  app.add_option("--assets", options.assets_dir, "The assets folder (build.json and scenes)");
  app.add_option("--scene", options.scene, "Build index of the scene to start in")->check(whole_number(0));
  app.add_option("--level", options.level, "Store \"Lvl\" := N before the first frame");
  // Kept in a variable so that --frames below can exclude it: giving both run lengths is a parse
  // error.
  auto* seconds = app.add_option("--seconds", options.seconds, "Run this many seconds of real time, then exit")
                      ->check(finite_number(0.0, 1e9, true));
  app.add_option("--frames", options.frames, "Run this many frames, then exit")
      ->check(whole_number(1))
      ->excludes(seconds);
  app.add_option("--dt", options.dt, "Frame length in seconds (headless)")->check(finite_number(1e-4, 1.0, false));
  app.add_option("--seed", options.seed, "Seed of the random generator")->check(seed_number());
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
      ->check(finite_number(0.0, 1e6, true));
  app.add_option("--screenshot", options.screenshot_path, "Write a PNG screenshot (desktop)");
  app.add_option("--at", options.screenshot_at, "Game time in seconds of the --screenshot, then exit")
      ->check(finite_number(0.0, 1e9, false));
  app.add_option("--render-scale", options.render_scale,
                 "Draw the world at this fraction of the window's resolution and scale it up, the UI at full "
                 "resolution (desktop; default 1, or 0.5 on a software renderer with fewer than 8 cores)")
      ->check(finite_number(0.25, 1.0, false));
  app.add_option("--width", options.width, "Window or headless screen width")->check(CLI::Range(64, 8192));
  app.add_option("--height", options.height, "Window or headless screen height")->check(CLI::Range(64, 8192));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives here as an exception too. app.exit prints the help or the error and gives 0
    // for help; CLI11's various error codes are folded into 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  // Tested before a mode is chosen, so a wrong folder ends with a hint about --assets whichever
  // mode was asked for.
  if (!std::filesystem::exists(std::filesystem::path(options.assets_dir) / "build.json")) {
    std::fprintf(stderr, "colony: %s/build.json: cannot open the file (give the assets folder with --assets)\n",
                 options.assets_dir.c_str());
    return 2;
  }
  // --soak is looked at first, so it wins with or without --headless.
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
  // Reached only after one of the handlers above; 1 tells an escaped exception from the 2 that
  // run() gives for a bad command line or a missing build.json.
  return 1;
}
