#pragma once

#include <string>

namespace colony::ads {

class VideoAdsListener;

// The video-ads network as a whole. Listener calls come from AdService::pump.
class VideoAds {
 public:
  static void initialize(const std::string& game_id, bool test_mode);
  static bool is_initialized();
  static void add_listener(VideoAdsListener& listener);
  static void remove_listener(VideoAdsListener& listener);
  // Whether the default placement has an ad to show.
  static bool is_ready();
  // Not ready: the listeners hear an error and a failed finish.
  static void show(const std::string& placement);
};

}  // namespace colony::ads
