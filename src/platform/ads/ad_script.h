#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ads/ad_types.h"

namespace colony::ads {

// How the stand-in networks behave: tests set it, the desktop program reads it from
// the build settings. Each answer is decided when the request is made.
struct AdScript {
  bool banner_fills = true;
  bool interstitial_fills = true;
  bool rewarded_fills = true;
  bool rewarded_show_fails = false;
  bool rewarded_earns = true;  // a mobile rewarded ad watched to its end pays
  bool video_ready = true;
  ShowResult video_result = ShowResult::Finished;
  std::vector<std::string> video_placements;           // announced as ready after initialize
  std::vector<std::string> video_rewarded_placements;  // the others count as interstitials
  // How long a shown ad stays up, in real seconds; 0 ends it on the next pump,
  // none keeps it until close().
  std::optional<double> show_seconds = 0.0;

  // Reads an object with the fields above by name; absent fields keep their
  // defaults. Throws std::runtime_error naming `source`, the field and what was expected.
  static AdScript from_json(const nlohmann::json& settings, std::string_view source);
};

}  // namespace colony::ads
