#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace colony {

struct ProgramOptions {
  bool headless = false;
  std::string assets_dir;
  int scene = 0;
  std::optional<int> level;
  std::optional<double> seconds;
  std::optional<long long> frames;
  double dt = 1.0 / 60.0;
  uint64_t seed = 1;
  std::string prefs_path;
  std::string script_path;
  std::string trace_path;
  std::vector<std::string> watch_paths;
  std::string record_path;             // write the session as an input script here
  std::optional<double> soak_minutes;  // random play for this many minutes of game time
  std::string screenshot_path;
  std::optional<double> screenshot_at;
  // Desktop: the world's resolution as a fraction of the window's; none: chosen for the
  // device (render::default_render_scale).
  std::optional<double> render_scale;
  int width = 1280;
  int height = 720;
};

}  // namespace colony
