/*
 * Keeps one loaded ad of each mobile kind ready, and sends every show request to one ad network
 * with the other as its fallback. start() loads the banner, interstitial and rewarded ad,
 * registers this object as a video listener, and then initialises the video network. Two of the
 * show calls flip a stored switch to pick the order; the other two try video first each time and
 * also serve as the video-first half of the first two. Coins arrive through callbacks rather than
 * from the show calls: the mobile ad's reward handler and on_finished.
 */
#include "services/ad_manager.h"

#include <map>

#include "core/pref_keys.h"
#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/mobile_ads.h"
#include "platform/ads/rewarded_ad.h"
#include "platform/ads/video_ads.h"
#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {
namespace {

// Used when the build settings name no identifier, so every ad still has one.
const std::map<std::string, std::string>& fallback_ids() {
  // Built on the first call, so the table exists even for a manager constructed while static
  // objects are still being set up.
  static const std::map<std::string, std::string> ids{
      {"banner", "ca-app-pub-0000000000000000/1000000001"},
      {"interstitial", "ca-app-pub-0000000000000000/1000000002"},
      {"rewarded", "ca-app-pub-0000000000000000/1000000003"},
      {"video_game", "4000001"},
      {"video_interstitial", "video"},
      {"video_rewarded", "rewardedVideo"},
  };
  return ids;
}

// Build settings win name by name, so a partly filled table there still works; without a running
// engine the lookup goes straight to the fallbacks. The name must be a key of the fallback table,
// or at() throws std::out_of_range.
std::string ad_id(const std::string& name) {
  if (const Engine* engine = Engine::current_or_null()) {
    const auto& ids = engine->build_settings().ad_ids;
    if (const auto it = ids.find(name); it != ids.end()) return it->second;
  }
  return fallback_ids().at(name);
}

// Flips an alternation switch; true when the video-ads network goes first.
bool flip_video_first(const IntPref& ad_switch) {
  // A stored 0 returns true and leaves 1; the next call returns false and leaves 0. The switch
  // moves before an ad is tried, so a turn is used up even when nothing can be shown.
  if (ad_switch.get() != 1) {
    ad_switch.set(1);
    return true;
  }
  ad_switch.set(0);
  return false;
}

}  // namespace

Ref<AdManager> AdManager::_instance;

void AdManager::reflect(TypeBuilder<AdManager>& t) {
  t.field("gameId", &AdManager::gameId);
  t.field("interstitialId", &AdManager::interstitialId);
  t.field("rewardedId", &AdManager::rewardedId);
  t.operation("ShowInterstitualAd", &AdManager::ShowInterstitualAd);
  t.operation("ShowInterstitialAd", &AdManager::ShowInterstitialAd);
  t.operation("PlayRewardAd", &AdManager::PlayRewardAd);
  t.operation("ShowRewardedVideo", &AdManager::ShowRewardedVideo);
}

// The video identifiers are read once, here; the mobile ones are looked up at each request.
AdManager::AdManager()
    : gameId(ad_id("video_game")), interstitialId(ad_id("video_interstitial")), rewardedId(ad_id("video_rewarded")) {}

// listening_ and videos_asked_ keep their defaults on purpose: the copy is not registered, so a
// copied flag would make its destructor remove a listener that was never added.
AdManager::AdManager(const AdManager& other)
    : Component(other),
      ads::VideoAdsListener(other),
      gameId(other.gameId),
      interstitialId(other.interstitialId),
      rewardedId(other.rewardedId),
      stand_in_(other.stand_in_) {}

AdManager::AdManager(StandIn) : AdManager() { stand_in_ = true; }

AdManager::~AdManager() {
  // A scene torn down without its destroy step must not leave a dangling listener.
  if (listening_) ads::VideoAds::remove_listener(*this);
}

AdManager* AdManager::Instance() {
  if (AdManager* held = _instance.get()) return held;
  if (Scene* scene = Scene::current()) {
    if (AdManager* found = scene->find_component<AdManager>()) {
      _instance = found;
      scene->mark_survive(found->game_object());
      return found;
    }
  }
  // Not kept: a scene loaded later may bring a real one.
  static AdManager stand_in{StandIn{}};
  log::warning("AdManager: none in the scene; ads are not shown");
  return &stand_in;
}

void AdManager::start() {
  ads::MobileAds::initialize([] {});
  RequestBanner();
  RequestInterstitial();
  RewardedAd();
  // Registered before the network is initialised, so no report can come ahead of the listener.
  ads::VideoAds::add_listener(*this);
  listening_ = true;
  ads::VideoAds::initialize(gameId, false);
}

void AdManager::on_destroy() {
  if (listening_) ads::VideoAds::remove_listener(*this);
  // Cleared so that the destructor does not remove the listener a second time.
  listening_ = false;
}

void AdManager::RequestBanner() {
  bannerView = std::make_unique<ads::BannerView>(ad_id("banner"), ads::AdPosition::Top);
  bannerView->on_loaded([] {});
  bannerView->on_failed_to_load([](const std::string&) {});
  bannerView->on_opening([] {});
  bannerView->on_closed([] {});
  bannerView->load();
}

// Replaces the held ad, which destroys the one before it; closing an ad therefore loads the next.
void AdManager::RequestInterstitial() {
  interstitial = std::make_unique<ads::InterstitialAd>(ad_id("interstitial"));
  interstitial->on_loaded([] {});
  interstitial->on_failed_to_load([](const std::string&) {});
  interstitial->on_opening([] {});
  // The handler lives in the ad it replaces; the service copies it out before the call.
  interstitial->on_closed([this] { RequestInterstitial(); });
  interstitial->load();
}

// A mobile ad object serves one show, so both a close and a failed show load a fresh one. Coins
// are added in the reward handler and not on close: an ad closed early pays nothing.
void AdManager::RewardedAd() {
  rewardedAd = std::make_unique<ads::RewardedAd>(ad_id("rewarded"));
  rewardedAd->on_loaded([] {});
  rewardedAd->on_opening([] {});
  rewardedAd->on_failed_to_show([this](const std::string&) { RewardedAd(); });
  rewardedAd->on_user_earned_reward([](const ads::Reward&) { prefs::coins.set(prefs::coins.get() + kRewardCoins); });
  rewardedAd->on_closed([this] { RewardedAd(); });
  rewardedAd->load();
}

void AdManager::ShowInterstitualAd() {
  if (stand_in_ && !Engine::current_or_null()) return;
  if (flip_video_first(prefs::InterstitualAdSwitch)) {
    ShowInterstitialAd();
    return;
  }
  if (show_mobile_interstitial() == "none") show_video(interstitialId);
}

// Leaves the switch alone, so calling this directly does not change whose turn is next.
void AdManager::ShowInterstitialAd() {
  if (show_video(interstitialId) == "none") show_mobile_interstitial();
}

// Alternates like ShowInterstitualAd but on its own switch, so interstitials do not use up a
// rewarded ad's turn.
void AdManager::PlayRewardAd() {
  if (stand_in_ && !Engine::current_or_null()) return;
  if (flip_video_first(prefs::RewardAdSwitch)) {
    ShowRewardedVideo();
    return;
  }
  if (show_mobile_rewarded() == "none") show_video(rewardedId);
}

void AdManager::ShowRewardedVideo() {
  if (show_video(rewardedId) == "none") show_mobile_rewarded();
}

// The pointer is empty until start() has run, hence the check before is_loaded().
std::string AdManager::show_mobile_interstitial() {
  if (!interstitial || !interstitial->is_loaded()) return "none";
  interstitial->show();
  return "mobile_ads";
}

std::string AdManager::show_mobile_rewarded() {
  if (!rewardedAd || !rewardedAd->is_loaded()) return "none";
  rewardedAd->show();
  return "mobile_ads";
}

std::string AdManager::show_video(const std::string& placement) {
  // The stand-in never registered as a listener, so it does not show what it cannot hear end.
  if (stand_in_ || !ads::VideoAds::is_ready()) return "none";
  ads::VideoAds::show(placement);
  // on_finished takes one off for each end it hears: two shows and two ends bring this back to 0.
  ++videos_asked_;
  return "video_ads";
}

// Nothing to do here, because show_video asks is_ready() at the moment of showing.
void AdManager::on_ready(const std::string&) {}

void AdManager::on_error(const std::string&) {}

void AdManager::on_started(const std::string&) {}

void AdManager::on_finished(const std::string&, ads::ShowResult result) {
  // Every AdManager that started listens; only the one that asked for a video is paid
  // for it, or a second manager (a menu loaded again) would pay twice.
  if (videos_asked_ == 0) return;
  // Taken off whatever the result, so a failed or skipped video cannot leave a count that claims
  // another manager's video later.
  --videos_asked_;
  switch (result) {
    case ads::ShowResult::Failed:
      log::warning("The ad did not finish due to an error.");
      break;
    case ads::ShowResult::Finished:
      prefs::coins.set(prefs::coins.get() + kRewardCoins);
      break;
    case ads::ShowResult::Skipped:
      break;
  }
}

COLONY_REGISTER_COMPONENT(AdManager)

}  // namespace colony
