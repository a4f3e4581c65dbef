#pragma once

#include <functional>

namespace colony::ads {

// The mobile ads network as a whole.
class MobileAds {
 public:
  // on_done is called from a later pump. Ads may be made and loaded without waiting.
  static void initialize(std::function<void()> on_done);
};

}  // namespace colony::ads
