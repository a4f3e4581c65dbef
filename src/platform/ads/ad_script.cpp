/*
 * Turns the ad settings from JSON into an AdScript, stopping at the first wrong value with an
 * exception. from_json first rejects keys it does not know, then lets small readers overwrite the
 * defaults of a fresh script field by field. Since the script is a local value until the end, a
 * failure never hands the caller a half-read one.
 */
#include "platform/ads/ad_script.h"

#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace colony::ads {
namespace {

// A new setting must be named here as well as read in from_json; otherwise its key is rejected as
// unknown.
const std::set<std::string> kFields{
    "banner_fills", "interstitial_fills", "rewarded_fills",   "rewarded_show_fails",       "rewarded_earns",
    "video_ready",  "video_result",       "video_placements", "video_rewarded_placements", "show_seconds"};

[[noreturn]] void fail(std::string_view source, const std::string& field, const std::string& expected,
                       const nlohmann::json& found) {
  // For example, -1 for show_seconds ends with "show_seconds: expected a number of seconds >= 0 or
  // null, found -1".
  throw std::runtime_error(std::string(source) + ": " + field + ": expected " + expected + ", found " + found.dump());
}

void read_bool(const nlohmann::json& settings, std::string_view source, const char* field, bool& out) {
  if (const auto it = settings.find(field); it != settings.end()) {
    if (!it->is_boolean()) {
      fail(source, field, "true or false", *it);
    }
    out = it->get<bool>();
  }
}

void read_names(const nlohmann::json& settings, std::string_view source, const char* field,
                std::vector<std::string>& out) {
  if (const auto it = settings.find(field); it != settings.end()) {
    if (!it->is_array()) {
      fail(source, field, "a list of strings", *it);
    }
    // A given list replaces the default instead of adding to it, so an empty array leaves no
    // names.
    out.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
      if (!(*it)[i].is_string()) {
        // The index goes into the field name, so a bad second entry is reported as
        // video_placements[1].
        fail(source, std::string(field) + "[" + std::to_string(i) + "]", "a string", (*it)[i]);
      }
      out.push_back((*it)[i].get<std::string>());
    }
  }
}

}  // namespace

AdScript AdScript::from_json(const nlohmann::json& settings, std::string_view source) {
  if (!settings.is_object()) {
    fail(source, "ads", "an object", settings);
  }
  // Without this check a misspelt key would silently leave its setting at the default.
  for (const auto& [key, value] : settings.items()) {
    if (!kFields.contains(key)) {
      throw std::runtime_error(std::string(source) + ": unknown ad setting '" + key + "'");
    }
  }
  AdScript script;
  read_bool(settings, source, "banner_fills", script.banner_fills);
  read_bool(settings, source, "interstitial_fills", script.interstitial_fills);
  read_bool(settings, source, "rewarded_fills", script.rewarded_fills);
  read_bool(settings, source, "rewarded_show_fails", script.rewarded_show_fails);
  read_bool(settings, source, "rewarded_earns", script.rewarded_earns);
  read_bool(settings, source, "video_ready", script.video_ready);
  read_names(settings, source, "video_placements", script.video_placements);
  read_names(settings, source, "video_rewarded_placements", script.video_rewarded_placements);
  if (const auto it = settings.find("video_result"); it != settings.end()) {
    const std::string text = it->is_string() ? it->get<std::string>() : "";
    if (text == "finished") {
      script.video_result = ShowResult::Finished;
    } else if (text == "skipped") {
      script.video_result = ShowResult::Skipped;
    } else if (text == "failed") {
      script.video_result = ShowResult::Failed;
    } else {
      fail(source, "video_result", "\"finished\", \"skipped\" or \"failed\"", *it);
    }
  }
  // Null and absent differ: null clears the limit, so an ad stays up until close(), while an
  // absent field keeps the default of 0.0.
  if (const auto it = settings.find("show_seconds"); it != settings.end()) {
    if (it->is_null()) {
      script.show_seconds.reset();
    } else if (it->is_number() && it->get<double>() >= 0.0) {
      script.show_seconds = it->get<double>();
    } else {
      fail(source, "show_seconds", "a number of seconds >= 0 or null", *it);
    }
  }
  return script;
}

}  // namespace colony::ads
