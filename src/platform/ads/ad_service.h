#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_script.h"
#include "platform/ads/ad_types.h"

namespace colony::ads {

struct MobileAdState;
class VideoAdsListener;

// Both stand-in networks. Requests are answered by the script; every answer and
// every event reaches the game from pump(), which the engine calls once per frame
// on the main thread, never from inside the call that caused it. Events caused by
// a handler during a pump wait for the next pump.
class AdService {
 public:
  void set_script(AdScript script) { script_ = std::move(script); }
  const AdScript& script() const { return script_; }

  void pump(double real_dt);

  // The full-screen ad that is up, if any.
  std::optional<ShowingAd> current_ad() const;
  // The newest banner that has loaded and still exists.
  std::optional<ShowingAd> banner() const;
  // The player closes the ad that is up. Before its time is over this is a skip:
  // a rewarded ad pays nothing. Its events follow on the next pump.
  void close();

  void set_observer(std::function<void(const AdReport&)> observer) { observer_ = std::move(observer); }
  // Forgets every ad, listener, queued event and the script (between tests).
  void reset();

  // Used by the ad objects.
  void mobile_initialize(std::function<void()> on_done);
  void load(const std::shared_ptr<MobileAdState>& ad);
  void show(const std::shared_ptr<MobileAdState>& ad);
  void video_initialize(const std::string& game_id, bool test_mode);
  bool video_initialized() const { return video_initialized_; }
  bool video_ready() const;
  void video_show(const std::string& placement);
  void add_listener(VideoAdsListener* listener);
  void remove_listener(VideoAdsListener* listener);

 private:
  struct Showing {
    ShowingAd ad;
    std::weak_ptr<MobileAdState> mobile;  // empty for video
    double elapsed = 0.0;
  };

  void report(AdActivity activity, AdNetwork network, AdKind kind, const std::string& unit, std::string detail = {});
  void post(std::function<void()> event) { queue_.push_back(std::move(event)); }
  void notify_listeners(const std::function<void(VideoAdsListener&)>& call);
  AdKind video_kind(const std::string& placement) const;
  void finish_showing(ShowResult result);

  AdScript script_;
  std::vector<std::function<void()>> queue_;
  std::vector<std::function<void()>> spare_;
  std::optional<Showing> showing_;
  std::vector<std::weak_ptr<MobileAdState>> banners_;
  std::vector<VideoAdsListener*> listeners_;
  std::function<void(const AdReport&)> observer_;
  bool video_initialized_ = false;
  bool video_init_answered_ = false;
};

// The process-wide ad service.
AdService& ad_service();

}  // namespace colony::ads
