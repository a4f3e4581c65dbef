#pragma once

#include <functional>
#include <memory>
#include <string>

namespace colony::ads {

struct MobileAdState;

// A full-screen interstitial of the mobile ads network. It shows once; showing it
// when it is not loaded does nothing. Handlers run from AdService::pump.
class InterstitialAd {
 public:
  explicit InterstitialAd(std::string unit_id);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void load();
  bool is_loaded() const;
  void show();
  const std::string& unit_id() const;

  void on_loaded(std::function<void()> handler);
  void on_failed_to_load(std::function<void(const std::string& error)> handler);
  void on_opening(std::function<void()> handler);
  void on_closed(std::function<void()> handler);

 private:
  std::shared_ptr<MobileAdState> state_;
};

}  // namespace colony::ads
