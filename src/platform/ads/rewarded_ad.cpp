/*
 * Wraps a shared MobileAdState for an ad that can pay out a reward, and passes that same state to
 * the ad service for both load and show. Besides the load, open and close handlers, the state
 * carries one for a failed show and one for the earned reward. Each event has one slot, so a later
 * handler replaces the earlier.
 */
#include "platform/ads/rewarded_ad.h"

#include "platform/ads/ad_service.h"
#include "platform/ads/mobile_ad_state.h"

namespace colony::ads {

RewardedAd::RewardedAd(std::string unit_id) : state_(std::make_shared<MobileAdState>()) {
  // The state's default kind is Interstitial, so this must be set before load.
  state_->kind = AdKind::Rewarded;
  state_->unit_id = std::move(unit_id);
}

RewardedAd::~RewardedAd() = default;

void RewardedAd::load() { ad_service().load(state_); }

bool RewardedAd::is_loaded() const { return state_->loaded; }

void RewardedAd::show() { ad_service().show(state_); }

const std::string& RewardedAd::unit_id() const { return state_->unit_id; }

void RewardedAd::on_loaded(std::function<void()> handler) { state_->on_loaded = std::move(handler); }

void RewardedAd::on_failed_to_load(std::function<void(const std::string&)> handler) {
  state_->on_failed_to_load = std::move(handler);
}

void RewardedAd::on_opening(std::function<void()> handler) { state_->on_opening = std::move(handler); }

void RewardedAd::on_failed_to_show(std::function<void(const std::string&)> handler) {
  state_->on_failed_to_show = std::move(handler);
}

void RewardedAd::on_user_earned_reward(std::function<void(const Reward&)> handler) {
  state_->on_user_earned_reward = std::move(handler);
}

void RewardedAd::on_closed(std::function<void()> handler) { state_->on_closed = std::move(handler); }

}  // namespace colony::ads
