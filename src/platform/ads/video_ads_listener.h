#pragma once

#include <string>

#include "platform/ads/ad_types.h"

namespace colony::ads {

// Told of what the video-ads network does; called only from AdService::pump.
class VideoAdsListener {
 public:
  virtual ~VideoAdsListener() = default;
  virtual void on_ready(const std::string& placement) = 0;
  virtual void on_error(const std::string& message) = 0;
  virtual void on_started(const std::string& placement) = 0;
  virtual void on_finished(const std::string& placement, ShowResult result) = 0;
};

}  // namespace colony::ads
