#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ad_types.h"

namespace colony::ads {

struct MobileAdState;

// A rewarded ad of the mobile ads network. It shows once; showing it when it is not
// loaded reports a failure to show. Handlers run from AdService::pump.
class RewardedAd {
 public:
  explicit RewardedAd(std::string unit_id);
  ~RewardedAd();
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void load();
  bool is_loaded() const;
  void show();
  const std::string& unit_id() const;

  void on_loaded(std::function<void()> handler);
  void on_failed_to_load(std::function<void(const std::string& error)> handler);
  void on_opening(std::function<void()> handler);
  void on_failed_to_show(std::function<void(const std::string& error)> handler);
  void on_user_earned_reward(std::function<void(const Reward& reward)> handler);
  void on_closed(std::function<void()> handler);

 private:
  std::shared_ptr<MobileAdState> state_;
};

}  // namespace colony::ads
