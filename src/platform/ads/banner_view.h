#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ad_types.h"

namespace colony::ads {

struct MobileAdState;

// A standard-size banner of the mobile ads network; shown once loaded, for as long
// as it exists. Handlers run from AdService::pump.
class BannerView {
 public:
  BannerView(std::string unit_id, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void load();
  bool is_loaded() const;
  const std::string& unit_id() const;
  AdPosition position() const;

  void on_loaded(std::function<void()> handler);
  void on_failed_to_load(std::function<void(const std::string& error)> handler);
  void on_opening(std::function<void()> handler);
  void on_closed(std::function<void()> handler);

 private:
  std::shared_ptr<MobileAdState> state_;
};

}  // namespace colony::ads
