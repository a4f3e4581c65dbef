/*
 * Wraps a shared MobileAdState for a full-screen ad and passes that same state to the ad service
 * for both load and show. The loaded flag is read here but not set here. Handlers have one slot
 * per event, so a later one replaces the earlier.
 */
#include "platform/ads/interstitial_ad.h"

#include "platform/ads/ad_service.h"
#include "platform/ads/mobile_ad_state.h"

namespace colony::ads {

InterstitialAd::InterstitialAd(std::string unit_id) : state_(std::make_shared<MobileAdState>()) {
  state_->kind = AdKind::Interstitial;
  state_->unit_id = std::move(unit_id);
}

InterstitialAd::~InterstitialAd() = default;

void InterstitialAd::load() { ad_service().load(state_); }

bool InterstitialAd::is_loaded() const { return state_->loaded; }

// Passes the state on without testing the loaded flag; the caller can ask is_loaded first.
void InterstitialAd::show() { ad_service().show(state_); }

const std::string& InterstitialAd::unit_id() const { return state_->unit_id; }

void InterstitialAd::on_loaded(std::function<void()> handler) { state_->on_loaded = std::move(handler); }

void InterstitialAd::on_failed_to_load(std::function<void(const std::string&)> handler) {
  state_->on_failed_to_load = std::move(handler);
}

void InterstitialAd::on_opening(std::function<void()> handler) { state_->on_opening = std::move(handler); }

void InterstitialAd::on_closed(std::function<void()> handler) { state_->on_closed = std::move(handler); }

}  // namespace colony::ads
