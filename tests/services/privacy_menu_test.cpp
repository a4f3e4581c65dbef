// The consent dialog: shown at every start until the player has closed it once, then
// never again, across runs of the app.

#include "services/privacy_menu.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "platform/consent/consent_dialog.h"
#include "platform/debug/trace.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony {
namespace {

using test::TestWorld;

// A prefs path puts the store in a file, so what one engine saves can be read by the next one
// given the same path.
EngineOptions options_with_store(const std::filesystem::path& prefs_path) {
  EngineOptions options;
  options.assets_dir = test::test_data_dir() / "scenes" / "menu";
  options.prefs_path = prefs_path;
  return options;
}

// One run of the app: a menu that carries the consent component.
PrivacyMenu& start_menu(TestWorld& world) {
  // The component looks at the stored answer when it starts, which takes the frame below; a key
  // must therefore be set before this helper is called.
  PrivacyMenu& menu = world.add<PrivacyMenu>(world.object("Services"));
  world.frames(1);
  return menu;
}

// Each block is one run of the app and destroys its world at the closing brace, since two engines
// may not exist together. The folder is declared outside them, so the store carries over from run
// to run.
TEST(PrivacyMenu, IsShownOnEveryRunUntilClosedOnceAndThenNeverAgain) {
  const test::TempFolder folder;
  const std::filesystem::path store = folder.path() / "prefs.sqlite";
  {
    TestWorld first_run(options_with_store(store));
    PrivacyMenu& menu = start_menu(first_run);
    ConsentDialog* dialog = ConsentDialog::showing_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, menu.dialog());
    EXPECT_EQ(dialog->policy_link(), "https://colony.example.org/privacy.html");
    // Five seconds without input show that the dialog neither times out nor records an answer by
    // itself.
    first_run.seconds(5.0f);
    EXPECT_TRUE(dialog->is_showing());
    EXPECT_EQ(prefs::PolicyKey.get(), 0) << "only closing answers it";
  }
  EXPECT_EQ(ConsentDialog::showing_dialog(), nullptr) << "the dialog goes with its component";
  {
    // Stopped while the dialog was up: it comes again.
    TestWorld second_run(options_with_store(store));
    start_menu(second_run);
    ConsentDialog* dialog = ConsentDialog::showing_dialog();
    ASSERT_NE(dialog, nullptr);
    // The key is checked with no frame in between, so closing must store the answer at once. The
    // dialog object itself stays valid after closing, until its component goes.
    dialog->close();
    EXPECT_EQ(prefs::PolicyKey.get(), 1);
    EXPECT_FALSE(dialog->is_showing());
  }
  {
    TestWorld third_run(options_with_store(store));
    PrivacyMenu& menu = start_menu(third_run);
    EXPECT_EQ(ConsentDialog::showing_dialog(), nullptr);
    EXPECT_EQ(menu.dialog(), nullptr);
  }
}

// A scripted run must be able to see the first thing a fresh install shows.
TEST(PrivacyMenu, TheDialogShowingAndClosingIsInTheTrace) {
  std::vector<nlohmann::json> consent;
  // Installed before the world exists, so nothing from the first frame is missed. Other events are
  // dropped, which lets the sizes below count showings and closings alone.
  Trace::set_listener([&](const std::string& line) {
    const nlohmann::json event = nlohmann::json::parse(line);
    if (event["event"] == "consent") consent.push_back(event);
  });
  {
    TestWorld world(test::test_data_dir() / "scenes" / "menu");
    start_menu(world);
    ASSERT_EQ(consent.size(), 1u);
    EXPECT_EQ(consent[0]["dialog"], "shown");
    EXPECT_EQ(consent[0]["policy_link"], "https://colony.example.org/privacy.html");
    ConsentDialog::showing_dialog()->close();
    // The closing event has to be written during close(), as no frame runs before this check.
    ASSERT_EQ(consent.size(), 2u);
    EXPECT_EQ(consent[1]["dialog"], "closed");
    EXPECT_EQ(prefs::PolicyKey.get(), 1);
  }
  Trace::set_listener(nullptr);
}

class PrivacyMenuAnswered : public ::testing::TestWithParam<int> {};

TEST_P(PrivacyMenuAnswered, AnyNonZeroKeyCountsAsAnswered) {
  TestWorld world;
  // Set after the engine is up but before the component starts, which is when the key decides
  // whether the dialog appears.
  prefs::PolicyKey.set(GetParam());
  start_menu(world);
  EXPECT_EQ(ConsentDialog::showing_dialog(), nullptr);
  EXPECT_EQ(prefs::PolicyKey.get(), GetParam()) << "nothing rewrites it";
}

// 2 rules out a test for exactly 1, and -1 rules out a test for greater than 0.
INSTANTIATE_TEST_SUITE_P(Values, PrivacyMenuAnswered, ::testing::Values(1, 2, -1));

}  // namespace
}  // namespace colony
