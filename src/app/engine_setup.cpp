/*
 * Turns program options into engine options, sets up the device and ad services for a desktop or
 * headless run, and connects the input script, the trace and the warning log. The device, the ad
 * service, the trace and the log are shared across the process, so these calls change more than
 * the engine passed in. A replay must call apply_recorded_start before engine_options_from, which
 * copies the fields it overwrites. PositionWatch then samples once frames are being stepped.
 */
#include "app/engine_setup.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/ads/ad_script.h"
#include "platform/ads/ad_service.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/scene/game_object.h"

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

void configure_services(Engine& engine, bool desktop, bool desktop_ads, std::optional<bool> reachable) {
  const BuildSettings& build = engine.build_settings();
  Device& d = device();
  d.reset();
  d.set_version_text(build.app_version);
  d.set_link_observer([](const std::string& url) { Trace::event("link", {{"url", url}}); });
  if (!desktop) {
    // A headless run never leaves the machine: no network, links are only written down.
    d.set_reachability_override(reachable.value_or(false));
    d.set_spawn_hook([](const std::vector<std::string>&) { return true; });
    d.set_vibrate_hook([] { Trace::event("vibrate", {}); });
  }
  ads::AdScript script;
  // The order matters: index 0 is the interstitial and index 1 the rewarded video, which the next
  // statement picks out by index.
  script.video_placements = {
      build.ad_ids.count("video_interstitial") ? build.ad_ids.at("video_interstitial") : "video",
      build.ad_ids.count("video_rewarded") ? build.ad_ids.at("video_rewarded") : "rewardedVideo"};
  script.video_rewarded_placements = {script.video_placements[1]};
  // On the desktop a shown ad stays up for a few seconds, with a close control.
  script.show_seconds = desktop_ads ? std::optional<double>(4.0) : std::optional<double>(0.0);
  ads::ad_service().set_script(script);
}

bool open_script_and_trace(const ProgramOptions& options, InputScript& script, int& warnings_token) {
  try {
    // The script loads before the trace opens, so a bad script leaves no trace opened. On failure
    // the listener below is not registered and warnings_token keeps the caller's value.
    if (!options.script_path.empty()) script = load_input_script_file(options.script_path);
    if (!options.trace_path.empty()) Trace::open(options.trace_path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "colony: %s\n", e.what());
    return false;
  }
  if (options.trace_path == "-") log::set_quiet(true);  // stdout is the trace's
  warnings_token = log::add_warning_listener([](std::string_view message) { Trace::warning(std::string(message)); });
  return true;
}

void apply_recorded_start(const RecordedStart& start, ProgramOptions& options) {
  options.seed = start.seed;
  options.scene = start.scene;
  options.level = start.level;
  options.width = start.width;
  options.height = start.height;
}

void PositionWatch::after_frame(Engine& engine) {
  const double real_time = engine.clock().real_time;
  constexpr double kInterval = 0.25;
  if (paths_.empty() || real_time < next_) return;
  // Advances from the due time, not the current time, so late frames don't shift the schedule: the
  // sample due at 0.25 s but taken at 0.3 leaves the next due at 0.5, not 0.55. After a long frame
  // it catches up one sample per call.
  next_ += kInterval;
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (GameObject* object = engine.scene().find(paths_[i])) {
      found_[i] = true;
      const Vec3 p = object->transform().position();
      Trace::position(paths_[i], p.x, p.y, p.z);
    }
  }
}

std::vector<std::string> PositionWatch::never_found() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < paths_.size(); ++i)
    if (!found_[i]) out.push_back(paths_[i]);
  return out;
}

bool quit_requested() { return device().quit_requested(); }

}  // namespace colony
