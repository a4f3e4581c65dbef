// The review and update prompt: the store page, the version check against the remote
// configuration (server answers only), and the no-connection notice.

#include "services/iar_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/animation/legacy_animation.h"
#include "platform/device/device.h"
#include "platform/remote_config/remote_config.h"
#include "platform/ui/ui_handler.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony {
namespace {

using test::TestWorld;

constexpr const char* kStoreLink = "https://store.example.org/apps/colony";

// The manager's three paths point into the Screens tree of this same text. All three screens start
// inactive, so one found active was shown by the manager. The notice's clip lasts 3.0 s, which the
// connection test counts against.
constexpr const char* kScene = R"({"format": 1, "objects": [
  {"name": "Services", "components": [{"type": "IARManager", "popUpUpdateScreen": "Screens/Update",
    "uptodateScreen": "Screens/UpToDate", "checkConnection": "Screens/NoConnection"}]},
  {"name": "Screens", "children": [
    {"name": "Update", "active": false},
    {"name": "UpToDate", "active": false},
    {"name": "NoConnection", "active": false,
     "components": [{"type": "LegacyAnimation", "clips": [{"name": "IsConnected", "length": 3.0}]}]}]}]})";

class IARManagerTest : public ::testing::Test {
 protected:
  // The device is prepared before the scene is loaded, so the component already meets version 1.2
  // and a reachable network in its first frame. That frame lets it start before a test calls it.
  IARManagerTest() : world(test::test_data_dir() / "scenes" / "menu") {
    device().reset();
    device().set_version_text("1.2");
    device().set_reachability_override(true);
    // Records the last argument of each start request, which the tests compare with the store
    // link, and reports success. The hook captures the fixture, so it must not outlive it.
    device().set_spawn_hook([this](const std::vector<std::string>& argv) {
      links.push_back(argv.back());
      return true;
    });
    world.load_text(kScene);
    world.frames(1);
    manager = &world.scene().find("Services")->require_component<IARManager>();
  }
  // Runs while the members still exist, so the world can step the frames that deliver outstanding
  // answers before the manager is destroyed.
  ~IARManagerTest() override {
    wait_for_answers();
    device().reset();
  }

  GameObject& object(std::string_view path) { return *world.scene().find(path); }
  bool update_shown() { return object("Screens/Update").active_self(); }
  bool up_to_date_shown() { return object("Screens/UpToDate").active_self(); }
  bool notice_shown() { return object("Screens/NoConnection").active_self(); }
  const LegacyAnimation::State& notice_clip() {
    return object("Screens/NoConnection").require_component<LegacyAnimation>().states().at(0);
  }

  // The remote configuration answers from `remote` (a JSON text), as the server.
  void serve(const std::string& remote) {
    // Neither a cache file nor defaults are set, so the values can come only from the file written
    // here. Call this before pressing the button, because the check fetches from the source
    // configured at that time.
    RemoteConfigSettings settings;
    settings.source = folder.write("remote.json", remote).string();
    remote_config().configure(settings);
  }

  // Frames until every fetch has answered (answers reach handlers at the start of a frame).
  void wait_for_answers() {
    // Gives up after 1000 rounds, at least 2 s of real waiting. Each round also moves the world on
    // by 1/60 s, so animations advance while a test waits.
    for (int i = 0; i < 1000 && remote_config().fetch_pending(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      world.frames(1);
    }
    // A fatal assertion leaves only this function; the calling test carries on with its own
    // checks.
    ASSERT_FALSE(remote_config().fetch_pending());
  }

  // Members are destroyed in reverse order, so the folder outlives the engine that may read files
  // from it.
  test::TempFolder folder;
  TestWorld world;
  IARManager* manager = nullptr;
  std::vector<std::string> links;
};

TEST_F(IARManagerTest, IsReadyAfterStartWithTheKeyOfTheNewestVersion) {
  EXPECT_EQ(manager->IsConnected, 1);
  EXPECT_EQ(manager->update, "UpdateString");
}

TEST_F(IARManagerTest, TheBuildsRemoteConfigurationIsAskedForTheNewestVersion) {
  // tests/data/scenes/menu/remote_config.json offers 1.3 to an app at 1.2.
  manager->CallReview_or_Update(0);
  wait_for_answers();
  EXPECT_FLOAT_EQ(manager->updateVersion, 1.3f);
  EXPECT_TRUE(update_shown());
  EXPECT_FALSE(up_to_date_shown());
}

// update_version is the number read from the remote side, kept whether or not it leads to an
// offer: the "older" case expects 1.1 and no update screen.
struct VersionCase {
  const char* name;
  const char* app_version;
  const char* remote;
  bool offers_update;
  float update_version;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// VersionCase; failures then print the case name instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionCheck : public IARManagerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, OffersTheUpdateOnlyWhenTheRemoteNumberIsGreater) {
  const VersionCase& c = GetParam();
  // Replaces the 1.2 set by the fixture after the component has started, so the check must read
  // the app version when the button is pressed.
  device().set_version_text(c.app_version);
  serve(c.remote);
  manager->CallReview_or_Update(0);
  wait_for_answers();
  EXPECT_EQ(update_shown(), c.offers_update);
  // Exactly one of the two screens has to appear, so a check that shows both or neither fails in
  // every case.
  EXPECT_EQ(up_to_date_shown(), !c.offers_update);
  EXPECT_FLOAT_EQ(manager->updateVersion, c.update_version);
  EXPECT_TRUE(links.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCheck,
    ::testing::Values(VersionCase{"newer", "1.2", R"({"UpdateString": 1.3})", true, 1.3f},
                      VersionCase{"equal_is_not_newer", "1.2", R"({"UpdateString": 1.2})", false, 1.2f},
                      VersionCase{"older", "1.2", R"({"UpdateString": 1.1})", false, 1.1f},
                      VersionCase{"absent_key_reads_0", "1.2", R"({"Other": 5})", false, 0.0f},
                      VersionCase{"two_dots_read_as_0", "1.2.3", R"({"UpdateString": 0.1})", true, 0.1f},
                      VersionCase{"two_dots_against_0", "1.2.3", R"({"UpdateString": 0})", false, 0.0f},
                      VersionCase{"not_a_number", "beta", R"({"UpdateString": 0.5})", true, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IARManagerTest, AnswersFromTheCacheOrTheDefaultsShowNothing) {
  // 9.0 is far above the app's 1.2, so an update screen would appear if the manager acted on a
  // cached value.
  const std::filesystem::path cache = folder.write("cache.json", R"({"UpdateString": 9.0})");
  RemoteConfigSettings from_cache;
  // Nothing writes this file, so the fetch fails and the configuration has to fall back.
  from_cache.source = (folder.path() / "unreachable.json").string();
  from_cache.cache_file = cache;
  remote_config().configure(from_cache);
  manager->CallReview_or_Update(0);
  wait_for_answers();
  // Proves that the fallback was really used; otherwise the hidden screens below would say nothing
  // about cached values.
  ASSERT_EQ(remote_config().origin(), ConfigOrigin::Cache);
  EXPECT_FALSE(update_shown());
  EXPECT_FALSE(up_to_date_shown());
  EXPECT_EQ(manager->updateVersion, 0.0f);

  // A fresh settings object without a cache file, so the only values left to fall back on are the
  // defaults.
  RemoteConfigSettings from_defaults;
  from_defaults.source = (folder.path() / "unreachable.json").string();
  from_defaults.defaults = {{"UpdateString", 9.0}};
  remote_config().configure(from_defaults);
  manager->CallReview_or_Update(0);
  wait_for_answers();
  ASSERT_EQ(remote_config().origin(), ConfigOrigin::Default);
  EXPECT_FALSE(update_shown());
  EXPECT_FALSE(up_to_date_shown());
  EXPECT_EQ(manager->updateVersion, 0.0f);
}

TEST_F(IARManagerTest, WithoutAConnectionTheNoticeStartsOnceAndAgainAfterItHides) {
  device().set_reachability_override(false);
  manager->CallReview_or_Update(0);
  EXPECT_TRUE(notice_shown());
  EXPECT_EQ(manager->IsConnected, 0);
  EXPECT_TRUE(notice_clip().playing);

  // The presses and waits add up to 90 + 1 + 90 frames, just over 3.0 s after the first press. Had
  // the second press restarted the clip, its time would be near 0 here instead of above 1.4, and
  // the notice would still be up at the end.
  world.seconds(1.5f);
  manager->CallReview_or_Update(1);  // a second press while it is up: nothing restarts
  world.frames(1);
  EXPECT_TRUE(notice_shown());
  EXPECT_GT(notice_clip().time, 1.4f);

  world.seconds(1.5f);
  EXPECT_FALSE(notice_shown()) << "hidden 3.0 s after the first press";
  EXPECT_EQ(manager->IsConnected, 1);

  manager->CallReview_or_Update(0);
  world.frames(1);
  EXPECT_TRUE(notice_shown());
  EXPECT_EQ(manager->IsConnected, 0);
  EXPECT_LT(notice_clip().time, 0.1f) << "its animation started again";
  EXPECT_TRUE(links.empty());
  // Pressing 0 while offline must not even begin a fetch.
  EXPECT_FALSE(remote_config().fetch_pending());
}

TEST_F(IARManagerTest, TheReviewButtonOpensTheStorePageAndTakesDownANoticeThatWasUp) {
  device().set_reachability_override(false);
  manager->CallReview_or_Update(1);
  ASSERT_TRUE(notice_shown());

  // As the scene's review button calls it: by name, with its argument.
  device().set_reachability_override(true);
  // No frame is stepped after the call, so the notice must go down and the link must open within
  // the call itself.
  UiHandler::bind(object("Services"), "IARManager", "CallReview_or_Update", 1).invoke(*manager, "test");
  EXPECT_FALSE(notice_shown());
  // Fatal on purpose: with an empty list, links[0] below would be out of range.
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], kStoreLink);
  EXPECT_FALSE(remote_config().fetch_pending()) << "a review asks for no version";
  EXPECT_FALSE(update_shown());
  EXPECT_FALSE(up_to_date_shown());
}

TEST_F(IARManagerTest, LaterHidesBothScreensAndUpdateAlsoOpensTheStorePage) {
  // The screens are switched on by hand, so this test needs no version check or remote answer.
  object("Screens/Update").set_active(true);
  object("Screens/UpToDate").set_active(true);
  manager->RemindMeLater();
  EXPECT_FALSE(update_shown());
  EXPECT_FALSE(up_to_date_shown());
  EXPECT_TRUE(links.empty());

  object("Screens/Update").set_active(true);
  manager->OpenStoreLink();
  EXPECT_FALSE(update_shown());
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], kStoreLink);
}

}  // namespace
}  // namespace colony
