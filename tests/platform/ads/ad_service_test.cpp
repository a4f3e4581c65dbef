/*
 * Drives the ad classes while the test itself decides when time passes. Requests on ads and on
 * VideoAds go to the shared ad_service(), and pump() delivers the answers as callbacks, which the
 * fixture records as words in events_. An AdScript chooses the outcome: whether loads fill,
 * whether a show fails or earns a reward, and how long an ad stays up. The service outlives each
 * test, so the fixture resets it before and after, and tests that loop over cases also reset it
 * and clear events_ on each round.
 */
#include "platform/ads/ad_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/banner_view.h"
#include "platform/ads/interstitial_ad.h"
#include "platform/ads/mobile_ads.h"
#include "platform/ads/rewarded_ad.h"
#include "platform/ads/video_ads.h"
#include "platform/ads/video_ads_listener.h"

namespace colony::ads {
namespace {

using Events = std::vector<std::string>;

// Writes each video callback as one line of text, so order and arguments are compared in a single
// check. It holds a reference to the vector, which therefore has to outlive the listener.
class RecordingListener : public VideoAdsListener {
 public:
  explicit RecordingListener(Events& events) : events_(events) {}
  void on_ready(const std::string& placement) override { events_.push_back("ready " + placement); }
  void on_error(const std::string& message) override { events_.push_back("error " + message); }
  void on_started(const std::string& placement) override { events_.push_back("started " + placement); }
  void on_finished(const std::string& placement, ShowResult result) override {
    events_.push_back("finished " + placement + " " + to_string(result));
  }

 private:
  Events& events_;
};

class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override { ad_service().reset(); }
  void TearDown() override { ad_service().reset(); }

  void script(AdScript s) { ad_service().set_script(std::move(s)); }
  // The default step is about one frame at 60 frames a second; tests of timed ads pass their own
  // seconds.
  void pump(double dt = 0.016) { ad_service().pump(dt); }

  // The handlers capture the fixture and not the ad, so what they recorded stays readable after
  // the ad is destroyed.
  std::unique_ptr<InterstitialAd> make_interstitial() {
    auto ad = std::make_unique<InterstitialAd>("unit/interstitial");
    ad->on_loaded([this] { events_.push_back("loaded"); });
    ad->on_failed_to_load([this](const std::string&) { events_.push_back("failed_to_load"); });
    ad->on_opening([this] { events_.push_back("opening"); });
    ad->on_closed([this] { events_.push_back("closed"); });
    return ad;
  }

  // Uses the same words as make_interstitial for the events both kinds share, so a test that makes
  // both can tell them apart only by order. Failed shows and rewards are recorded for this kind
  // alone.
  std::unique_ptr<RewardedAd> make_rewarded() {
    auto ad = std::make_unique<RewardedAd>("unit/rewarded");
    ad->on_loaded([this] { events_.push_back("loaded"); });
    ad->on_failed_to_load([this](const std::string&) { events_.push_back("failed_to_load"); });
    ad->on_opening([this] { events_.push_back("opening"); });
    ad->on_failed_to_show([this](const std::string&) { events_.push_back("failed_to_show"); });
    ad->on_user_earned_reward([this](const Reward&) { events_.push_back("reward"); });
    ad->on_closed([this] { events_.push_back("closed"); });
    return ad;
  }

  Events events_;
};

TEST_F(AdsTest, NothingIsDeliveredBeforeThePump) {
  bool initialised = false;
  MobileAds::initialize([&] { initialised = true; });
  auto ad = make_interstitial();
  ad->load();
  EXPECT_FALSE(initialised);
  EXPECT_FALSE(ad->is_loaded());
  EXPECT_TRUE(events_.empty());

  pump();
  EXPECT_TRUE(initialised);
  EXPECT_TRUE(ad->is_loaded());
  EXPECT_EQ(events_, (Events{"loaded"}));

  ad->show();
  // show() makes the ad the service's current one at once, but the opening callback waits for the
  // next pump.
  EXPECT_EQ(events_, (Events{"loaded"}));
  EXPECT_FALSE(ad->is_loaded());  // an ad shows once
  ASSERT_TRUE(ad_service().current_ad());
  EXPECT_EQ(ad_service().current_ad()->kind, AdKind::Interstitial);
  EXPECT_EQ(ad_service().current_ad()->unit, "unit/interstitial");

  // Under the default script one short pump is enough to open and to close the ad, which leaves no
  // current ad.
  pump();
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));
  EXPECT_FALSE(ad_service().current_ad());
}

TEST_F(AdsTest, ClosedHandlerMayReplaceItsOwnAd) {
  std::unique_ptr<InterstitialAd> ad;
  // Both ad and request live outside the handler that uses them, so they remain valid while that
  // handler destroys the ad it belongs to.
  std::function<void()> request = [&] {
    ad = make_interstitial();
    // Setting a handler again replaces the one from make_interstitial; if both ran, "closed" would
    // be recorded twice.
    ad->on_closed([&] {
      events_.push_back("closed");
      request();  // destroys the ad whose handler is running
    });
    ad->load();
  };
  request();
  pump();
  ad->show();
  pump();
  // The replacement's load is answered a pump later, not inside the closed handler's pump.
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));
  EXPECT_FALSE(ad->is_loaded());
  pump();
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed", "loaded"}));
  EXPECT_TRUE(ad->is_loaded());
}

TEST_F(AdsTest, DestroyedAdHearsNothing) {
  auto ad = make_interstitial();
  ad->load();
  // The load is still unanswered here. Destroying the ad has to drop its pending answer, or the
  // pump would call handlers of an ad that no longer exists.
  ad.reset();
  pump();
  EXPECT_TRUE(events_.empty());
}

TEST_F(AdsTest, ScriptedLoadFailuresAreNotRetried) {
  struct Case {
    const char* label;
    // A pointer to member lets the table say which flag to turn off, so one loop body serves both
    // kinds.
    bool AdScript::*fills;
  };
  const Case cases[] = {{"interstitial", &AdScript::interstitial_fills}, {"rewarded", &AdScript::rewarded_fills}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ad_service().reset();
    events_.clear();
    AdScript s;
    s.*c.fills = false;
    script(s);
    auto interstitial = make_interstitial();
    auto rewarded = make_rewarded();
    interstitial->load();
    rewarded->load();
    pump();
    // Exactly one kind fails in each case, so the rewarded ad is expected to load just when the
    // interstitial does not.
    const bool interstitial_fails = c.fills == &AdScript::interstitial_fills;
    EXPECT_EQ(interstitial->is_loaded(), !interstitial_fails);
    EXPECT_EQ(rewarded->is_loaded(), interstitial_fails);
    // Answers come in the order of the load() calls, interstitial first, which is what gives the
    // shared words their meaning here.
    EXPECT_EQ(events_,
              interstitial_fails ? (Events{"failed_to_load", "loaded"}) : (Events{"loaded", "failed_to_load"}));
    // A further pump must add nothing: a failed load is not requested again on its own, so the
    // count stays at two.
    pump();
    EXPECT_EQ(events_.size(), 2U);
  }
}

TEST_F(AdsTest, ShowingAnUnloadedAdShowsNothing) {
  auto interstitial = make_interstitial();
  auto rewarded = make_rewarded();
  interstitial->show();
  rewarded->show();
  EXPECT_FALSE(ad_service().current_ad());
  pump();
  // The single entry comes from the rewarded ad, the only one of the two with a handler for a
  // failed show.
  EXPECT_EQ(events_, (Events{"failed_to_show"}));
}

TEST_F(AdsTest, RewardedAdOutcomes) {
  struct Case {
    const char* label;
    bool earns;
    bool show_fails;
    Events events;
  };
  // The last case also sets earns, which shows that a failed show comes first: there is no
  // opening, no reward and no closed.
  const Case cases[] = {
      {"watched", true, false, {"loaded", "opening", "reward", "closed"}},
      {"not earned", false, false, {"loaded", "opening", "closed"}},
      {"fails to show", true, true, {"loaded", "failed_to_show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ad_service().reset();
    events_.clear();
    AdScript s;
    s.rewarded_earns = c.earns;
    s.rewarded_show_fails = c.show_fails;
    script(s);
    auto ad = make_rewarded();
    ad->load();
    pump();
    ad->show();
    pump();
    // One pump already completes the show; the second would bring out late or repeated events.
    pump();
    EXPECT_EQ(events_, c.events);
    EXPECT_FALSE(ad->is_loaded());
  }
}

TEST_F(AdsTest, TimedAdStaysUpAndAnEarlyCloseSkips) {
  AdScript s;
  s.show_seconds = 3.0;
  script(s);
  auto ad = make_rewarded();
  ad->load();
  pump();
  ad->show();
  // The pump that opens the ad also counts towards its time, so 3.0 - 1.0 leaves 2.0 seconds.
  pump(1.0);
  ASSERT_TRUE(ad_service().current_ad());
  EXPECT_DOUBLE_EQ(*ad_service().current_ad()->seconds_left, 2.0);
  // Closing with 2.0 seconds left counts as skipping, so the reward is withheld although the same
  // script grants one to the full viewing below.
  ad_service().close();
  pump();
  EXPECT_EQ(events_, (Events{"loaded", "opening", "closed"}));  // no reward

  events_.clear();
  // An ad that was shown can be loaded again through the same object, and its handlers stay in
  // place.
  ad->load();
  pump();
  ad->show();
  // Two steps of 1.5 add up to exactly 3.0 seconds, and reaching the end is enough to close the ad
  // and earn the reward.
  pump(1.5);
  pump(1.5);
  EXPECT_FALSE(ad_service().current_ad());
  EXPECT_EQ(events_, (Events{"loaded", "opening", "reward", "closed"}));
}

TEST_F(AdsTest, UntimedAdWaitsForClose) {
  AdScript s;
  // With no duration the ad has no seconds_left, so the 100 seconds pumped below cannot end it.
  s.show_seconds.reset();
  script(s);
  auto ad = make_interstitial();
  ad->load();
  pump();
  ad->show();
  for (int i = 0; i < 100; ++i) {
    pump(1.0);
  }
  EXPECT_EQ(events_, (Events{"loaded", "opening"}));
  ASSERT_TRUE(ad_service().current_ad());
  EXPECT_FALSE(ad_service().current_ad()->seconds_left);

  // Only one full-screen ad at a time.
  auto second = make_interstitial();
  second->load();
  pump();
  second->show();
  EXPECT_EQ(ad_service().current_ad()->unit, "unit/interstitial");
  // An accepted show uses up the load at once, so an ad that is still loaded had its show()
  // refused. The unit name is the same for both ads and cannot tell them apart.
  EXPECT_TRUE(second->is_loaded());

  ad_service().close();
  pump();
  // There are two loads but only one opening and one closed, all belonging to the first ad.
  EXPECT_EQ(events_, (Events{"loaded", "opening", "loaded", "closed"}));
}

TEST_F(AdsTest, BannerShowsOnceLoadedWhileItExists) {
  auto banner = std::make_unique<BannerView>("unit/banner", AdPosition::Top);
  bool loaded = false;
  banner->on_loaded([&] { loaded = true; });
  banner->load();
  // A banner has no show call: the pump that answers its load also puts it up.
  EXPECT_FALSE(ad_service().banner());
  pump();
  EXPECT_TRUE(loaded);
  ASSERT_TRUE(ad_service().banner());
  EXPECT_EQ(ad_service().banner()->unit, "unit/banner");
  EXPECT_FALSE(ad_service().current_ad());  // a banner is not full-screen
  // Destroying the view takes the banner down at once, without a pump.
  banner.reset();
  EXPECT_FALSE(ad_service().banner());

  AdScript s;
  s.banner_fills = false;
  script(s);
  BannerView unfilled("unit/banner", AdPosition::Top);
  unfilled.load();
  pump();
  EXPECT_FALSE(ad_service().banner());
}

TEST_F(AdsTest, VideoNetworkReadinessAndResults) {
  struct Case {
    ShowResult result;
    const char* finished;
  };
  const Case cases[] = {{ShowResult::Finished, "finished video finished"},
                        {ShowResult::Skipped, "finished video skipped"},
                        {ShowResult::Failed, "finished video failed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finished);
    ad_service().reset();
    events_.clear();
    AdScript s;
    s.video_result = c.result;
    s.video_placements = {"video", "rewardedVideo"};
    script(s);
    RecordingListener listener(events_);
    VideoAds::add_listener(listener);
    VideoAds::initialize("game", false);
    EXPECT_TRUE(VideoAds::is_initialized());
    // initialize() counts as done immediately, but readiness waits for the pump that reports each
    // placement.
    EXPECT_FALSE(VideoAds::is_ready());
    pump();
    EXPECT_TRUE(VideoAds::is_ready());
    VideoAds::show("video");
    // show() adds nothing yet; started and finished both arrive with the next pump.
    EXPECT_EQ(events_, (Events{"ready video", "ready rewardedVideo"}));
    pump();
    EXPECT_EQ(events_, (Events{"ready video", "ready rewardedVideo", "started video", c.finished}));
    // The listener lives for one round of the loop, so it is taken off before it is destroyed and
    // the next case adds its own.
    VideoAds::remove_listener(listener);
  }
}

TEST_F(AdsTest, VideoShowWhenNotReadyFails) {
  AdScript s;
  s.video_ready = false;
  script(s);
  RecordingListener listener(events_);
  VideoAds::add_listener(listener);
  // This early show accounts for the first two events, an error and a failed finish. The third is
  // a further error, which comes from initializing while the script says video is not ready.
  VideoAds::show("video");  // before initialize
  VideoAds::initialize("game", false);
  pump();
  EXPECT_FALSE(VideoAds::is_ready());
  ASSERT_EQ(events_.size(), 3U);
  EXPECT_EQ(events_[0], "error Placement video: not ready");
  EXPECT_EQ(events_[1], "finished video failed");
  EXPECT_EQ(events_[2].rfind("error ", 0), 0U);
  EXPECT_FALSE(ad_service().current_ad());

  // Readiness follows the script once the network has answered.
  s.video_ready = true;
  script(s);
  // There is no pump between the new script and this check, so a changed script affects readiness
  // straight away.
  EXPECT_TRUE(VideoAds::is_ready());
}

TEST_F(AdsTest, RemovedListenerHearsNothing) {
  Events other;
  RecordingListener stays(events_);
  RecordingListener leaves(other);
  VideoAds::add_listener(stays);
  VideoAds::add_listener(leaves);
  VideoAds::add_listener(stays);  // once only
  AdScript s;
  s.video_placements = {"video"};
  script(s);
  VideoAds::initialize("game", true);
  // Removed after initialize() but before the pump: the listeners that count are those present at
  // delivery, not those present when the request was made.
  VideoAds::remove_listener(leaves);
  pump();
  EXPECT_EQ(events_, (Events{"ready video"}));
  EXPECT_TRUE(other.empty());
}

TEST_F(AdsTest, ObserverSeesWhatWasAskedAndShown) {
  std::vector<std::string> reports;
  // Joins activity, network, kind and, if there is one, the detail into a line, so the whole
  // sequence can be compared at once.
  ad_service().set_observer([&](const AdReport& r) {
    reports.push_back(std::string(to_string(r.activity)) + " " + to_string(r.network) + " " + to_string(r.kind) +
                      (r.detail.empty() ? "" : " " + r.detail));
  });
  AdScript s;
  // Listing the placement as rewarded is what makes its reports say "rewarded".
  s.video_rewarded_placements = {"rewardedVideo"};
  s.video_ready = false;
  script(s);
  auto ad = make_interstitial();
  ad->show();
  ad->load();
  VideoAds::show("rewardedVideo");
  pump();
  ad->show();
  pump();
  // The interstitial's "loaded" comes after the refused video because its load, though requested
  // earlier, is answered only by the pump.
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "show_requested mobile_ads interstitial",
                         "not_shown mobile_ads interstitial not loaded",
                         "load_requested mobile_ads interstitial",
                         "show_requested video_ads rewarded",
                         "not_shown video_ads rewarded not ready",
                         "loaded mobile_ads interstitial",
                         "show_requested mobile_ads interstitial",
                         "shown mobile_ads interstitial",
                         "closed mobile_ads interstitial finished",
                     }));
}

}  // namespace
}  // namespace colony::ads
