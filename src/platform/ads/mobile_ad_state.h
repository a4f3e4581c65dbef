#pragma once

// Shared between an ad object and the service; not for game code.

#include <functional>
#include <string>

#include "platform/ads/ad_types.h"

namespace colony::ads {

struct MobileAdState {
  AdKind kind = AdKind::Interstitial;
  std::string unit_id;
  AdPosition position = AdPosition::Top;
  bool loaded = false;

  std::function<void()> on_loaded;
  std::function<void(const std::string& error)> on_failed_to_load;
  std::function<void()> on_opening;
  std::function<void()> on_closed;
  std::function<void(const std::string& error)> on_failed_to_show;
  std::function<void(const Reward& reward)> on_user_earned_reward;
};

}  // namespace colony::ads
