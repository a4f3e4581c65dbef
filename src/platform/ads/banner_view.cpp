/*
 * Keeps one banner's data and handlers in a shared MobileAdState and passes it to the ad service
 * on load. The answers here are read straight from that state, and nothing in these methods sets
 * its loaded flag. Handlers have one slot per event, so setting another replaces the earlier one.
 */
#include "platform/ads/banner_view.h"

#include "platform/ads/ad_service.h"
#include "platform/ads/mobile_ad_state.h"

namespace colony::ads {

BannerView::BannerView(std::string unit_id, AdPosition position) : state_(std::make_shared<MobileAdState>()) {
  // The state starts out as Interstitial, so a banner must set its own kind before load.
  state_->kind = AdKind::Banner;
  state_->unit_id = std::move(unit_id);
  state_->position = position;
}

BannerView::~BannerView() = default;

void BannerView::load() { ad_service().load(state_); }

bool BannerView::is_loaded() const { return state_->loaded; }

const std::string& BannerView::unit_id() const { return state_->unit_id; }

AdPosition BannerView::position() const { return state_->position; }

void BannerView::on_loaded(std::function<void()> handler) { state_->on_loaded = std::move(handler); }

void BannerView::on_failed_to_load(std::function<void(const std::string&)> handler) {
  state_->on_failed_to_load = std::move(handler);
}

void BannerView::on_opening(std::function<void()> handler) { state_->on_opening = std::move(handler); }

void BannerView::on_closed(std::function<void()> handler) { state_->on_closed = std::move(handler); }

}  // namespace colony::ads
