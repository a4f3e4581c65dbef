#include "app/engine_setup.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/ads/ad_script.h"
#include "platform/ads/ad_service.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"

namespace colony {

EngineOptions engine_options_from(const ProgramOptions& options) {
  EngineOptions out;
  out.assets_dir = options.assets_dir;
  out.prefs_path = options.prefs_path;
  out.cache_dir = default_cache_dir();
  out.seed = options.seed;
  out.screen_width = options.width;
  out.screen_height = options.height;
  out.headless = options.headless;
  return out;
}

void configure_services(Engine& engine, bool desktop) {
  const BuildSettings& build = engine.build_settings();
  Device& d = device();
  d.reset();
  d.set_version_text(build.app_version);
  if (!desktop) {
    // A headless run never leaves the machine: no network, links are only written down.
    d.set_reachability_override(false);
    d.set_spawn_hook([](const std::vector<std::string>& argv) {
      Trace::event("link", {{"url", argv.size() > 1 ? argv[1] : std::string()}});
      return true;
    });
    d.set_vibrate_hook([] { Trace::event("vibrate", {}); });
  }
  ads::AdScript script;
  script.video_placements = {
      build.ad_ids.count("video_interstitial") ? build.ad_ids.at("video_interstitial") : "video",
      build.ad_ids.count("video_rewarded") ? build.ad_ids.at("video_rewarded") : "rewardedVideo"};
  script.video_rewarded_placements = {script.video_placements[1]};
  // On the desktop a shown ad stays up for a few seconds, with a close control.
  script.show_seconds = desktop ? std::optional<double>(4.0) : std::optional<double>(0.0);
  ads::ad_service().set_script(script);
}

bool open_script_and_trace(const ProgramOptions& options, std::vector<ScriptEvent>& script, int& warnings_token) {
  try {
    if (!options.script_path.empty()) script = load_input_script(options.script_path);
    if (!options.trace_path.empty()) Trace::open(options.trace_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    return false;
  }
  if (options.trace_path == "-") log::set_quiet(true);  // stdout is the trace's
  warnings_token = log::add_warning_listener([](std::string_view message) { Trace::warning(std::string(message)); });
  return true;
}

bool quit_requested() { return device().quit_requested(); }

}  // namespace colony
