/*
 * Forwards initialization to the ad service, moving the callback along with it.
 */
#include "platform/ads/mobile_ads.h"

#include "platform/ads/ad_service.h"

namespace colony::ads {

void MobileAds::initialize(std::function<void()> on_done) { ad_service().mobile_initialize(std::move(on_done)); }

}  // namespace colony::ads
