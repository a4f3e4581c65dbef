/*
 * Simulates two ad networks: a request is checked at once, but the game hears the answer from an
 * event that pump() runs later. One slot, showing_, holds the full-screen ad for both networks, so
 * an ad of one also blocks the other. An ad ends in pump() when its time runs out, or in close();
 * both go through finish_showing, which queues the closing events. Mobile ads are held weakly and
 * answered through their own handlers, while video events go to the registered listeners.
 */
#include "platform/ads/ad_service.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "platform/ads/mobile_ad_state.h"
#include "platform/ads/video_ads_listener.h"

namespace colony::ads {
namespace {

// A handler may replace the ad it belongs to, destroying the state it lives in, so
// the handler is copied out before it runs, and an ad destroyed meanwhile hears nothing.
template <typename Member, typename... Args>
std::function<void()> deliver(const std::shared_ptr<MobileAdState>& ad, Member member, Args... args) {
  // The handler is looked up when the event runs, not when it is queued, so one assigned in
  // between is still called and an unset one is passed over. The lock keeps the state alive during
  // the call.
  return [weak = std::weak_ptr<MobileAdState>(ad), member, args...] {
    if (const auto state = weak.lock()) {
      if (auto handler = (*state).*member) {
        handler(args...);
      }
    }
  };
}

}  // namespace

const char* to_string(AdNetwork network) { return network == AdNetwork::MobileAds ? "mobile_ads" : "video_ads"; }

const char* to_string(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

const char* to_string(ShowResult result) {
  switch (result) {
    case ShowResult::Failed:
      return "failed";
    case ShowResult::Skipped:
      return "skipped";
    case ShowResult::Finished:
      return "finished";
  }
  return "?";
}

const char* to_string(AdActivity activity) {
  switch (activity) {
    case AdActivity::LoadRequested:
      return "load_requested";
    case AdActivity::Loaded:
      return "loaded";
    case AdActivity::LoadFailed:
      return "load_failed";
    case AdActivity::ShowRequested:
      return "show_requested";
    case AdActivity::Shown:
      return "shown";
    case AdActivity::NotShown:
      return "not_shown";
    case AdActivity::Closed:
      return "closed";
  }
  return "?";
}

void AdService::pump(double real_dt) {
  if (showing_) {
    // The network test must stay: a video has an empty weak pointer, which also counts as expired,
    // and would be dropped here without its finishing event.
    if (showing_->ad.network == AdNetwork::MobileAds && showing_->mobile.expired()) {
      showing_.reset();  // its owner let it go while it was up
    } else {
      // A negative frame time adds nothing. With a limit of 0 the test is 0 >= 0 and the ad ends
      // on this pump; with 2.0 and frames of 0.5 it ends on the fourth.
      showing_->elapsed += std::max(real_dt, 0.0);
      if (script_.show_seconds && showing_->elapsed >= *script_.show_seconds) {
        const bool rewarded_mobile =
            showing_->ad.network == AdNetwork::MobileAds && showing_->ad.kind == AdKind::Rewarded;
        // A video ends as the script says. A mobile ad finishes, except a rewarded one that the
        // script denies its reward: Skipped makes finish_showing leave the reward out.
        finish_showing(showing_->ad.network == AdNetwork::VideoAds
                           ? script_.video_result
                           : (rewarded_mobile && !script_.rewarded_earns ? ShowResult::Skipped : ShowResult::Finished));
      }
    }
  }
  // Only what was queued before this pump: handlers that ask for more wait a frame.
  std::deque<std::function<void()>> due;
  due.swap(queue_);
  for (auto& event : due) {
    event();
  }
}

std::optional<ShowingAd> AdService::current_ad() const {
  if (!showing_) {
    return std::nullopt;
  }
  ShowingAd ad = showing_->ad;
  if (script_.show_seconds) {
    // The script can be replaced while an ad is up, so the limit may drop below the time already
    // spent: 2.0 against 3.0 elapsed gives 0, not -1.
    ad.seconds_left = std::max(0.0, *script_.show_seconds - showing_->elapsed);
  }
  return ad;
}

std::optional<ShowingAd> AdService::banner() const {
  // load() appends, so walking backwards meets the latest requested banner first; one still
  // waiting for its answer, or not filled, is passed over for an older one.
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
    if (const auto state = it->lock(); state && state->loaded) {
      return ShowingAd{AdKind::Banner, AdNetwork::MobileAds, state->unit_id, std::nullopt};
    }
  }
  return std::nullopt;
}

void AdService::close() {
  if (!showing_) {
    return;
  }
  // With a limit of 5 and 2 seconds elapsed this is a skip, whatever the script says. Without a
  // limit no close is early, so the result comes from the branches below.
  const bool early = script_.show_seconds && showing_->elapsed < *script_.show_seconds;
  ShowResult result = ShowResult::Finished;
  if (early) {  // NOLINT(bugprone-branch-clone): skipped early, or below for an unearned reward
    result = ShowResult::Skipped;
  } else if (showing_->ad.network == AdNetwork::VideoAds) {
    result = script_.video_result;
  } else if (showing_->ad.kind == AdKind::Rewarded && !script_.rewarded_earns) {
    result = ShowResult::Skipped;
  }
  finish_showing(result);
}

// Assigning a default-built service also drops the observer and clears both video flags, so a new
// observer must be set and video initialised again.
void AdService::reset() { *this = AdService(); }

void AdService::mobile_initialize(std::function<void()> on_done) {
  post([on_done = std::move(on_done)] {
    if (on_done) {
      on_done();
    }
  });
}

void AdService::load(const std::shared_ptr<MobileAdState>& ad) {
  report(AdActivity::LoadRequested, AdNetwork::MobileAds, ad->kind, ad->unit_id);
  // Decided now and captured by the event, so a script set before the answer arrives does not
  // change it.
  const bool fills = ad->kind == AdKind::Banner         ? script_.banner_fills
                     : ad->kind == AdKind::Interstitial ? script_.interstitial_fills
                                                        : script_.rewarded_fills;
  if (ad->kind == AdKind::Banner) {
    // Clears out destroyed banners, and takes out this one if it was loaded before, so that it
    // moves to the back as the newest without being listed twice.
    std::erase_if(banners_, [&ad](const auto& weak) { return weak.expired() || weak.lock() == ad; });
    banners_.push_back(ad);
  }
  post([this, weak = std::weak_ptr<MobileAdState>(ad), fills] {
    const auto state = weak.lock();
    if (!state) {
      return;
    }
    // An unfilled reload also cancels an earlier successful load, and show() then refuses the ad.
    state->loaded = fills;
    report(fills ? AdActivity::Loaded : AdActivity::LoadFailed, AdNetwork::MobileAds, state->kind, state->unit_id,
           fills ? "" : "no fill");
    if (fills) {
      // Called directly rather than posted, because this code already runs as a queued event.
      deliver(state, &MobileAdState::on_loaded)();
    } else {
      deliver(state, &MobileAdState::on_failed_to_load, std::string("No fill"))();
    }
  });
}

void AdService::show(const std::shared_ptr<MobileAdState>& ad) {
  report(AdActivity::ShowRequested, AdNetwork::MobileAds, ad->kind, ad->unit_id);
  std::string refusal;
  if (!ad->loaded) {
    refusal = "not loaded";
  } else if (showing_) {
    refusal = "another ad is showing";
  } else if (ad->kind == AdKind::Rewarded && script_.rewarded_show_fails) {
    refusal = "failed to show";
    // A scripted show failure uses up the load, as a real show does; the refusal for another ad
    // being up leaves it loaded for a later try.
    ad->loaded = false;
  }
  if (!refusal.empty()) {
    report(AdActivity::NotShown, AdNetwork::MobileAds, ad->kind, ad->unit_id, refusal);
    // Other kinds get no callback when refused; only the report tells of it.
    if (ad->kind == AdKind::Rewarded) {
      post(deliver(ad, &MobileAdState::on_failed_to_show, refusal));
    }
    return;
  }
  // An ad shows once; a new one must be loaded for the next show.
  ad->loaded = false;
  showing_ = Showing{ShowingAd{ad->kind, AdNetwork::MobileAds, ad->unit_id, std::nullopt}, ad, 0.0};
  report(AdActivity::Shown, AdNetwork::MobileAds, ad->kind, ad->unit_id);
  post(deliver(ad, &MobileAdState::on_opening));
}

void AdService::video_initialize(const std::string& game_id, bool test_mode) {
  if (video_initialized_) {
    return;
  }
  // Set at the request, so a second call before the answer queues nothing more.
  video_initialized_ = true;
  spdlog::info("ads: video network initialised with game id '{}'{}", game_id, test_mode ? " (test mode)" : "");
  post([this] {
    // Set before the listeners are told, so one that calls video_show from on_ready passes the
    // video_ready() check.
    video_init_answered_ = true;
    if (!script_.video_ready) {
      notify_listeners([](VideoAdsListener& l) { l.on_error("No fill for any placement"); });
      return;
    }
    for (const std::string& placement : script_.video_placements) {
      notify_listeners([&placement](VideoAdsListener& l) { l.on_ready(placement); });
    }
  });
}

bool AdService::video_ready() const { return video_init_answered_ && script_.video_ready; }

void AdService::video_show(const std::string& placement) {
  const AdKind kind = video_kind(placement);
  report(AdActivity::ShowRequested, AdNetwork::VideoAds, kind, placement);
  std::string refusal;
  if (!video_ready()) {
    refusal = "not ready";
  } else if (showing_) {
    refusal = "another ad is showing";
  }
  if (!refusal.empty()) {
    report(AdActivity::NotShown, AdNetwork::VideoAds, kind, placement, refusal);
    // A refused video still gets a finishing event, after the error, so a listener waiting for
    // on_finished is not left hanging.
    post([this, placement, refusal] {
      notify_listeners([&](VideoAdsListener& l) { l.on_error("Placement " + placement + ": " + refusal); });
      notify_listeners([&](VideoAdsListener& l) { l.on_finished(placement, ShowResult::Failed); });
    });
    return;
  }
  showing_ = Showing{ShowingAd{kind, AdNetwork::VideoAds, placement, std::nullopt}, {}, 0.0};
  report(AdActivity::Shown, AdNetwork::VideoAds, kind, placement);
  post([this, placement] { notify_listeners([&](VideoAdsListener& l) { l.on_started(placement); }); });
}

void AdService::add_listener(VideoAdsListener* listener) {
  // Null and repeated registrations are ignored, so a listener hears each event once. The list
  // does not own its listeners: they must be removed before they are destroyed.
  if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void AdService::remove_listener(VideoAdsListener* listener) { std::erase(listeners_, listener); }

void AdService::report(AdActivity activity, AdNetwork network, AdKind kind, const std::string& unit,
                       std::string detail) {
  if (observer_) {
    observer_(AdReport{activity, network, kind, unit, std::move(detail)});
  }
}

void AdService::notify_listeners(const std::function<void(VideoAdsListener&)>& call) {
  // A listener may remove itself or another one while being told.
  const std::vector<VideoAdsListener*> listeners = listeners_;
  for (VideoAdsListener* listener : listeners) {
    // The live list is checked before each call, so a listener removed by an earlier one is not
    // touched. One added meanwhile is not in the copy and first hears the next event.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
      call(*listener);
    }
  }
}

AdKind AdService::video_kind(const std::string& placement) const {
  const auto& rewarded = script_.video_rewarded_placements;
  return std::find(rewarded.begin(), rewarded.end(), placement) != rewarded.end() ? AdKind::Rewarded
                                                                                  : AdKind::Interstitial;
}

void AdService::finish_showing(ShowResult result) {
  // Needs an ad to be up. The slot is emptied before anything is reported, so the observer already
  // sees no current ad.
  const Showing showing = std::move(*showing_);
  showing_.reset();
  report(AdActivity::Closed, showing.ad.network, showing.ad.kind, showing.ad.unit, to_string(result));
  if (showing.ad.network == AdNetwork::VideoAds) {
    post([this, placement = showing.ad.unit, result] {
      notify_listeners([&](VideoAdsListener& l) { l.on_finished(placement, result); });
    });
    return;
  }
  // If the owner has destroyed the ad, the close is still reported above but no handler is left to
  // tell.
  const auto ad = showing.mobile.lock();
  if (!ad) {
    return;
  }
  // The reward is queued ahead of the closing event, so a game that acts on on_closed already
  // knows whether it was earned.
  if (ad->kind == AdKind::Rewarded && result == ShowResult::Finished) {
    post(deliver(ad, &MobileAdState::on_user_earned_reward, Reward{"Reward", 1.0}));
  }
  post(deliver(ad, &MobileAdState::on_closed));
}

AdService& ad_service() {
  static AdService service;
  return service;
}

}  // namespace colony::ads
