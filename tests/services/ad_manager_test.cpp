/*
 * Checks an ad manager against scripted ad networks: which network is tried first, how two stored
 * switches alternate that order, what pays coins, when a new ad is loaded and which manager
 * Instance() hands out. A test sets the networks' answers, makes a world, adds a manager and then
 * runs frames, because loads, ad ends and rewards arrive in later frames. An observer notes the
 * shown ads and load requests in two lists that the tests compare. The ad service is shared by the
 * whole process, so it is reset before and after each test.
 */
#include "services/ad_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/video_ads.h"
#include "platform/scene/game_object.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony {
namespace {

using ads::AdActivity;
using ads::AdKind;
using ads::AdReport;
using ads::AdScript;
using ads::ShowResult;

// The stand-in networks' defaults with a few answers changed.
AdScript with(const std::function<void(AdScript&)>& edit) {
  // Starts from the defaults on each call, so a script set later in a test does not keep the
  // changes of an earlier one.
  AdScript script;
  edit(script);
  return script;
}

// "video_ads video" or "mobile_ads ca-app-pub-..."; one entry per ad that went up.
std::string shown_text(const AdReport& r) { return std::string(ads::to_string(r.network)) + " " + r.unit; }

class AdManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ads::ad_service().reset(); }
  void TearDown() override {
    // The world goes first, so its managers are gone before the service they talk to is reset.
    world_.reset();
    ads::ad_service().reset();
  }

  // A world whose ad networks answer as `script` says; every shown ad and load request is recorded.
  test::TestWorld& make_world(AdScript script = {}, std::filesystem::path assets = {}) {
    // Set before the world exists, because a manager asks for its first ads as soon as it starts.
    ads::ad_service().set_script(std::move(script));
    world_.emplace(std::move(assets));
    ads::ad_service().set_observer([this](const AdReport& r) {
      // A show that fails leaves no entry here, which is how tests tell an attempt from an ad that
      // went up.
      if (r.activity == AdActivity::Shown) shown_.push_back(shown_text(r));
      if (r.activity == AdActivity::LoadRequested) loads_.push_back(r.kind);
    });
    return *world_;
  }

  AdManager& add_manager(const std::string& name = "Services") {
    GameObject& object = world_->object(name);
    AdManager& manager = world_->add<AdManager>(object);
    world_->frames(2);  // start, then the loads are answered
    return manager;
  }

  // Counts requests, whether or not they were filled.
  size_t loads_of(AdKind kind) const { return static_cast<size_t>(std::count(loads_.begin(), loads_.end(), kind)); }

  // Optional so that a test can choose its script and assets first, and so that TearDown() can
  // destroy the world at a set moment.
  std::optional<test::TestWorld> world_;
  // In the order they went up. A new world does not empty this list or the next one.
  std::vector<std::string> shown_;
  std::vector<AdKind> loads_;
};

// These have the form that shown_text() builds, with the identifiers used when the build settings
// name none.
const std::string kMobileInterstitial = "mobile_ads ca-app-pub-0000000000000000/1000000002";
const std::string kMobileRewarded = "mobile_ads ca-app-pub-0000000000000000/1000000003";
const std::string kVideoInterstitial = "video_ads video";
const std::string kVideoRewarded = "video_ads rewardedVideo";

TEST_F(AdManagerTest, StartLoadsBannerInterstitialAndRewardedAndJoinsTheVideoNetwork) {
  make_world();
  AdManager& manager = add_manager();
  // The lists are compared whole, so the order of the three requests matters and a fourth would
  // fail the test.
  EXPECT_EQ(loads_, (std::vector<AdKind>{AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded}));
  EXPECT_TRUE(ads::VideoAds::is_initialized());
  EXPECT_EQ(manager.gameId, "4000001");
  const auto banner = ads::ad_service().banner();
  ASSERT_TRUE(banner.has_value());
  EXPECT_EQ(banner->unit, "ca-app-pub-0000000000000000/1000000001");
  EXPECT_TRUE(shown_.empty());  // the banner is not a full-screen show
}

TEST_F(AdManagerTest, IdentifiersComeFromTheBuildSettings) {
  test::TempFolder assets;
  assets.write("menu.json", R"({"format": 1, "objects": []})");
  assets.write("build.json", R"({"scenes": ["menu.json"], "settings": {"ads": {
      "interstitial": "pub/77", "video_game": "555", "video_interstitial": "inter_p", "video_rewarded": "rew_p"}}})");
  // With no video ready the request falls through to the mobile network, so the mobile identifier
  // from the settings can be seen in the shown ad.
  make_world(with([](AdScript& s) { s.video_ready = false; }), assets.path());
  AdManager& manager = add_manager();
  EXPECT_EQ(manager.gameId, "555");
  EXPECT_EQ(manager.interstitialId, "inter_p");
  EXPECT_EQ(manager.rewardedId, "rew_p");
  manager.ShowInterstitualAd();
  EXPECT_EQ(shown_, (std::vector<std::string>{"mobile_ads pub/77"}));
}

// Both kinds of request alternate the same way, each with its own switch.
struct Alternation {
  const char* name;
  // A pointer to the manager's method, called as (manager.*p.request)(), so the same test bodies
  // serve both kinds of ad.
  void (AdManager::*request)();
  // The stored switch that this request reads and flips; the other request has its own.
  const IntPref* key;
  std::string mobile;
  std::string video;
};

// GoogleTest finds this function by its name and argument type and prints the case's name instead
// of its raw bytes.
void PrintTo(const Alternation& p, std::ostream* os) { *os << p.name; }

class AlternationTest : public AdManagerTest, public ::testing::WithParamInterface<Alternation> {};

// A stored 0 means video first and becomes 1; a stored 1 means mobile first and becomes 0. Three
// requests on a new store thus show video, mobile, video.
TEST_P(AlternationTest, FreshStoreTriesVideoFirstThenMobileFirst) {
  const Alternation& p = GetParam();
  make_world();
  AdManager& manager = add_manager();
  EXPECT_EQ(p.key->get(), 0);

  (manager.*p.request)();
  EXPECT_EQ(p.key->get(), 1);
  world_->frames(3);  // the ad ends, and the mobile one is reloaded after a close
  (manager.*p.request)();
  EXPECT_EQ(p.key->get(), 0);
  world_->frames(3);
  (manager.*p.request)();
  EXPECT_EQ(p.key->get(), 1);

  EXPECT_EQ(shown_, (std::vector<std::string>{p.video, p.mobile, p.video}));
}

// The first request finds 0 and tries video, which is not ready, so the mobile ad shows and the
// switch becomes 1. The second request therefore tries mobile first, and has to fall back to
// video.
TEST_P(AlternationTest, EachSideFallsBackToTheOtherNetwork) {
  const Alternation& p = GetParam();
  // No video ready: the video-first request shows the mobile ad.
  make_world(with([](AdScript& s) { s.video_ready = false; }));
  AdManager& manager = add_manager();
  (manager.*p.request)();
  EXPECT_EQ(shown_, (std::vector<std::string>{p.mobile}));

  // Mobile ads empty (the shown one is gone and its reload finds no fill): mobile-first shows the video.
  ads::ad_service().set_script(with([](AdScript& s) {
    s.interstitial_fills = false;
    s.rewarded_fills = false;
  }));
  // The new script must be in place before these frames, in which the shown mobile ad closes and
  // its replacement is requested.
  world_->frames(3);
  (manager.*p.request)();
  EXPECT_EQ(shown_, (std::vector<std::string>{p.mobile, p.video}));
}

// The flip belongs to the request and not to a successful show: with nothing to show, the switch
// still goes 0, 1, 0, 1.
TEST_P(AlternationTest, WithNeitherNetworkReadyEveryRequestStillFlipsTheSwitch) {
  const Alternation& p = GetParam();
  make_world(with([](AdScript& s) {
    s.interstitial_fills = false;
    s.rewarded_fills = false;
    s.video_ready = false;
  }));
  AdManager& manager = add_manager();
  std::vector<int> stored;
  for (int i = 0; i < 3; ++i) {
    (manager.*p.request)();
    stored.push_back(p.key->get());
    world_->frames(1);
  }
  EXPECT_EQ(stored, (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(shown_.empty());
}

TEST_P(AlternationTest, AnyStoredValueOtherThanOneCountsAsZero) {
  const Alternation& p = GetParam();
  make_world();
  AdManager& manager = add_manager();
  for (const int odd : {7, -1, 2}) {
    // Set again in each round, because the request before it left a 1. Each odd value leads to
    // video first and a stored 1, just as 0 does.
    p.key->set(odd);
    (manager.*p.request)();
    EXPECT_EQ(p.key->get(), 1) << odd;
    world_->frames(3);
  }
  EXPECT_EQ(shown_, (std::vector<std::string>{p.video, p.video, p.video}));
}

INSTANTIATE_TEST_SUITE_P(Requests, AlternationTest,
                         ::testing::Values(Alternation{"Interstitial", &AdManager::ShowInterstitualAd,
                                                       &prefs::InterstitualAdSwitch, kMobileInterstitial,
                                                       kVideoInterstitial},
                                           Alternation{"Rewarded", &AdManager::PlayRewardAd, &prefs::RewardAdSwitch,
                                                       kMobileRewarded, kVideoRewarded}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two interstitial requests bring their switch back to 0 and one reward request leaves its own at
// 1. A single shared switch would read 1 in both places after three flips.
TEST_F(AdManagerTest, TheTwoSwitchesAreIndependent) {
  make_world(with([](AdScript& s) {
    s.interstitial_fills = false;
    s.rewarded_fills = false;
    s.video_ready = false;
  }));
  AdManager& manager = add_manager();
  manager.ShowInterstitualAd();
  manager.ShowInterstitualAd();
  manager.PlayRewardAd();
  EXPECT_EQ(prefs::InterstitualAdSwitch.get(), 0);
  EXPECT_EQ(prefs::RewardAdSwitch.get(), 1);
}

TEST_F(AdManagerTest, DirectShowsTryVideoFirstAndLeaveTheSwitchesAlone) {
  make_world();
  AdManager& manager = add_manager();
  manager.ShowRewardedVideo();
  world_->frames(3);
  // Mind the spelling: this is the direct show, while ShowInterstitualAd() is the request that
  // alternates by the stored switch.
  manager.ShowInterstitialAd();
  world_->frames(3);
  EXPECT_EQ(shown_, (std::vector<std::string>{kVideoRewarded, kVideoInterstitial}));
  EXPECT_EQ(prefs::InterstitualAdSwitch.get(), 0);
  EXPECT_EQ(prefs::RewardAdSwitch.get(), 0);
}

// What a video of the video-ads network pays as it ends, whichever placement it was.
struct VideoEnd {
  const char* name;
  ShowResult result;
  // Picks the method under test: the rewarded video when true, the interstitial when false.
  bool rewarded_placement;
  // Coins added on top of what the player had, not the new total.
  int coins;
  size_t warnings;
};

void PrintTo(const VideoEnd& p, std::ostream* os) { *os << p.name; }

class VideoEndTest : public AdManagerTest, public ::testing::WithParamInterface<VideoEnd> {};

TEST_P(VideoEndTest, PaysOnlyForAFinishedVideo) {
  const VideoEnd& p = GetParam();
  make_world(with([&p](AdScript& s) { s.video_result = p.result; }));
  AdManager& manager = add_manager();
  // A start value other than 0 shows that the payment is added to the coins and does not replace
  // them.
  prefs::coins.set(10);
  if (p.rewarded_placement) {
    manager.ShowRewardedVideo();
  } else {
    manager.ShowInterstitialAd();
  }
  world_->frames(4);
  EXPECT_EQ(prefs::coins.get(), 10 + p.coins);
  EXPECT_EQ(world_->log().count("The ad did not finish due to an error."), p.warnings) << world_->log().text();
}

// A finished interstitial pays 50 like a rewarded video, since the payment depends on the result
// and not on the placement. A skipped video pays nothing and logs nothing; a failed one logs one
// warning.
INSTANTIATE_TEST_SUITE_P(Results, VideoEndTest,
                         ::testing::Values(VideoEnd{"RewardedFinished", ShowResult::Finished, true, 50, 0},
                                           VideoEnd{"InterstitialFinished", ShowResult::Finished, false, 50, 0},
                                           VideoEnd{"RewardedSkipped", ShowResult::Skipped, true, 0, 0},
                                           VideoEnd{"RewardedFailed", ShowResult::Failed, true, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdManagerTest, VideoClosedEarlyByThePlayerPaysNothing) {
  // Long enough that the video is still up after the two frames below, so close() ends it early.
  make_world(with([](AdScript& s) { s.show_seconds = 30.0; }));
  AdManager& manager = add_manager();
  manager.PlayRewardAd();
  world_->frames(2);
  ads::ad_service().close();
  world_->frames(3);
  EXPECT_EQ(prefs::coins.get(), 0);
}

// Two things are kept apart here: coins depend on earning the reward, while the replacement is
// requested on closing, earned or not. The loop runs the test once for each case, in a new world.
TEST_F(AdManagerTest, MobileRewardedPaysWhenEarnedAndIsReplacedWhenClosed) {
  for (const bool earns : {true, false}) {
    SCOPED_TRACE(earns ? "earned" : "closed before the reward");
    make_world(with([earns](AdScript& s) {
      s.rewarded_earns = earns;
      // Without a video, both requests reach the mobile network, whichever side the switch tries
      // first.
      s.video_ready = false;
    }));
    AdManager& manager = add_manager();
    ASSERT_EQ(loads_of(AdKind::Rewarded), 1u);
    manager.PlayRewardAd();
    world_->frames(3);
    EXPECT_EQ(prefs::coins.get(), earns ? 50 : 0);
    EXPECT_EQ(loads_of(AdKind::Rewarded), 2u);
    // The replacement is loaded and shows on the next request.
    world_->frames(1);
    manager.PlayRewardAd();
    EXPECT_EQ(shown_, (std::vector<std::string>{kMobileRewarded, kMobileRewarded}));
    // Called by hand to end this pass's world and reset the service. The lists live in the
    // fixture, so they have to be emptied separately before the next pass counts from zero.
    TearDown();
    shown_.clear();
    loads_.clear();
  }
}

// An ad that fails to show is used up all the same: it leaves no shown entry and pays nothing, but
// a second load is requested.
TEST_F(AdManagerTest, MobileRewardedThatFailsToShowIsReplaced) {
  make_world(with([](AdScript& s) {
    s.rewarded_show_fails = true;
    s.video_ready = false;
  }));
  AdManager& manager = add_manager();
  manager.PlayRewardAd();
  world_->frames(2);
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(loads_of(AdKind::Rewarded), 2u);
  EXPECT_EQ(prefs::coins.get(), 0);
}

TEST_F(AdManagerTest, ClosingAMobileInterstitialLoadsANewOneAndPaysNothing) {
  make_world(with([](AdScript& s) { s.video_ready = false; }));
  AdManager& manager = add_manager();
  manager.ShowInterstitualAd();
  EXPECT_EQ(loads_of(AdKind::Interstitial), 1u);
  world_->frames(2);  // the ad ends, then its closed handler runs
  EXPECT_EQ(loads_of(AdKind::Interstitial), 2u);
  EXPECT_EQ(prefs::coins.get(), 0);
  // A failed load is not retried.
  ads::ad_service().set_script(with([](AdScript& s) {
    s.interstitial_fills = false;
    s.video_ready = false;
  }));
  // The second ad was requested while ads still filled, so it can be shown. Closing it makes the
  // third load, which finds nothing; the request after that and five more frames bring no fourth.
  world_->frames(1);
  manager.ShowInterstitualAd();
  world_->frames(1);
  manager.ShowInterstitualAd();
  world_->frames(5);
  EXPECT_EQ(loads_of(AdKind::Interstitial), 3u);
}

// Two scenes: the menu carries the manager (on a child object, as designers may put it), the game none.
class AdManagerScenesTest : public AdManagerTest {
 protected:
  void SetUp() override {
    AdManagerTest::SetUp();
    assets_.write("build.json", R"({"scenes": ["menu.json", "game.json"]})");
    assets_.write(
        "menu.json",
        R"({"format": 1, "objects": [{"name": "Menu", "children": [{"name": "Services", "components": [{"type": "AdManager"}]}]}]})");
    assets_.write("game.json", R"({"format": 1, "objects": [{"name": "Game"}]})");
    // The scene files are written first, because the world is given their folder here.
    make_world({}, assets_.path());
  }

  test::TempFolder assets_;
};

TEST_F(AdManagerScenesTest, TheHandedOutInstanceSurvivesSceneChanges) {
  // Scenes are numbered by their place in the build file: 0 is the menu, 1 the game.
  world_->engine().load_scene(0);
  world_->frames(2);
  // This call matters for more than the pointer: a manager that has been handed out stays alive
  // when the scene changes.
  AdManager* first = AdManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->is_stand_in());
  EXPECT_EQ(AdManager::Instance(), first);

  world_->engine().load_scene(1);
  world_->frames(2);
  ASSERT_EQ(AdManager::Instance(), first);
  // The menu object is gone but its child is still there, so the manager's object no longer hangs
  // under its old parent.
  EXPECT_EQ(world_->scene().find("Menu"), nullptr);
  EXPECT_NE(world_->scene().find("Services"), nullptr);

  // It still shows and pays after the change.
  first->ShowInterstitualAd();
  world_->frames(4);
  EXPECT_EQ(shown_, (std::vector<std::string>{kVideoInterstitial}));
  EXPECT_EQ(prefs::coins.get(), 50);
}

// After the return to the menu two managers hear the end of a video, the survivor and the menu's
// new one. The coins must come to 50, not 100, and Instance() must keep giving the first.
TEST_F(AdManagerScenesTest, BackInTheMenuTheSurvivorStaysAndAVideoPaysOnce) {
  world_->engine().load_scene(0);
  world_->frames(2);
  AdManager* first = AdManager::Instance();
  world_->engine().load_scene(1);
  world_->frames(2);
  world_->engine().load_scene(0);
  world_->frames(2);
  // The menu brought its own manager, which started and listens too.
  EXPECT_EQ(world_->scene().find_components<AdManager>().size(), 2u);
  ASSERT_EQ(AdManager::Instance(), first);

  first->ShowRewardedVideo();
  world_->frames(4);
  EXPECT_EQ(prefs::coins.get(), 50);
}

TEST_F(AdManagerScenesTest, AManagerNeverHandedOutIsGoneWithItsScene) {
  world_->engine().load_scene(0);
  world_->frames(2);
  world_->engine().load_scene(1);
  world_->frames(2);
  AdManager* instance = AdManager::Instance();
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->is_stand_in());
}

TEST_F(AdManagerTest, WithoutAManagerAStandInFlipsTheSwitchAndShowsNothing) {
  make_world();
  AdManager* stand_in = AdManager::Instance();
  ASSERT_NE(stand_in, nullptr);
  EXPECT_TRUE(stand_in->is_stand_in());
  EXPECT_TRUE(world_->log().contains("AdManager: none in the scene"));

  stand_in->ShowInterstitualAd();
  stand_in->PlayRewardAd();
  world_->frames(3);
  EXPECT_EQ(prefs::InterstitualAdSwitch.get(), 1);
  EXPECT_EQ(prefs::RewardAdSwitch.get(), 1);
  EXPECT_TRUE(shown_.empty());

  // Not kept: a manager that appears later is found.
  AdManager& real = add_manager();
  EXPECT_EQ(AdManager::Instance(), &real);
}

TEST_F(AdManagerTest, InstanceSkipsInactiveObjectsAndFindsTheFirstActive) {
  make_world();
  GameObject& hidden = world_->object("Hidden");
  world_->add<AdManager>(hidden);
  // The hidden manager was added first, so it would be the one found if inactive objects counted.
  hidden.set_active(false);
  AdManager& second = add_manager("Second");
  add_manager("Third");
  EXPECT_EQ(AdManager::Instance(), &second);
}

TEST_F(AdManagerTest, ADestroyedManagerHearsNoMoreVideoEnds) {
  make_world(with([](AdScript& s) { s.show_seconds = 1.0; }));
  AdManager& manager = add_manager();
  manager.ShowRewardedVideo();
  // Destroyed while its one-second video is still running; the two seconds below carry the world
  // past the video's end.
  world_->scene().destroy(manager.game_object());
  world_->seconds(2.0f);
  EXPECT_EQ(prefs::coins.get(), 0);
  // Shows that the video did end, so the missing coins come from the manager being gone and not
  // from an ad still playing.
  EXPECT_TRUE(ads::ad_service().current_ad() == std::nullopt);
}

}  // namespace
}  // namespace colony
