/*
 * Static front to the ad service for video ads; it keeps no state of its own, so every call is
 * forwarded.
 */
#include "platform/ads/video_ads.h"

#include "platform/ads/ad_service.h"

namespace colony::ads {

void VideoAds::initialize(const std::string& game_id, bool test_mode) {
  ad_service().video_initialize(game_id, test_mode);
}

bool VideoAds::is_initialized() { return ad_service().video_initialized(); }

// Only the address is passed on, so ownership stays with the caller.
void VideoAds::add_listener(VideoAdsListener& listener) { ad_service().add_listener(&listener); }

void VideoAds::remove_listener(VideoAdsListener& listener) { ad_service().remove_listener(&listener); }

bool VideoAds::is_ready() { return ad_service().video_ready(); }

void VideoAds::show(const std::string& placement) { ad_service().video_show(placement); }

}  // namespace colony::ads
