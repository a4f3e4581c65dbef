#pragma once
// Advertising on the two ad networks: a banner, interstitials and rewarded ads,
// alternating networks on each request, 50 coins for a rewarded ad watched to its end.

#include <memory>
#include <string>

#include "platform/ads/ad_types.h"
#include "platform/ads/video_ads_listener.h"
#include "platform/scene/component.h"

namespace colony {

namespace ads {
class BannerView;
class InterstitialAd;
class RewardedAd;
}  // namespace ads

template <class T>
class TypeBuilder;

class AdManager : public Component, public ads::VideoAdsListener {
 public:
  static constexpr int kRewardCoins = 50;

  static void reflect(TypeBuilder<AdManager>& t);

  // The video-ads identifiers come from the build settings.
  AdManager();
  // A copy makes its own ads when it starts.
  AdManager(const AdManager& other);
  ~AdManager() override;

  // The first AdManager of the loaded scene, kept across scene changes from the first
  // call on. With none in the scene: a stand-in that shows nothing but still flips
  // the alternation switches, so callers never fail for want of one.
  static AdManager* Instance();

  void start() override;
  void on_destroy() override;

  void ShowInterstitualAd();
  void ShowInterstitialAd();
  void PlayRewardAd();
  void ShowRewardedVideo();

  void on_ready(const std::string& placement) override;
  void on_error(const std::string& message) override;
  void on_started(const std::string& placement) override;
  void on_finished(const std::string& placement, ads::ShowResult result) override;

  bool is_stand_in() const { return stand_in_; }

  std::string gameId;
  std::string interstitialId;
  std::string rewardedId;

 private:
  struct StandIn {};
  explicit AdManager(StandIn);

  void RequestBanner();
  void RequestInterstitial();
  void RewardedAd();

  // Which network a show went to ("mobile_ads", "video_ads") or "none".
  std::string show_mobile_interstitial();
  std::string show_mobile_rewarded();
  std::string show_video(const std::string& placement);

  // The handed-out instance; a handle, so one whose object was destroyed reads as none.
  static Ref<AdManager> _instance;

  std::unique_ptr<ads::BannerView> bannerView;
  std::unique_ptr<ads::InterstitialAd> interstitial;
  std::unique_ptr<ads::RewardedAd> rewardedAd;
  bool stand_in_ = false;
  bool listening_ = false;
  int videos_asked_ = 0;  // video shows asked for whose end has not been heard
};

}  // namespace colony
