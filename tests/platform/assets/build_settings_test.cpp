/*
 * Checks BuildSettings::load, which reads build.json from a folder into a scene list and settings,
 * and scene_path, which turns a build index into a path under that folder. Each test writes its
 * own build.json into a temporary folder, so the cases share nothing. Failures must arrive as an
 * AssetError holding the file, the place inside it and a text that says what was wanted.
 */
#include "platform/assets/build_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/assets/asset_error.h"
#include "support/temp_folder.h"

namespace colony::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

TEST(BuildSettings, ReadsTheScenesAndTheSettings) {
  TempFolder folder;
  // Covers the settings that have a field of their own, the nested ads object that becomes ad_ids,
  // and support_mail, which has no field and so ends up in extra.
  folder.write("build.json", R"({
    "scenes": ["scenes/menu.json", "scenes/game.json"],
    "settings": {
      "app_version": "1.4",
      "store_link": "https://example.org/store",
      "privacy_policy_link": "https://example.org/privacy",
      "remote_config": "remote.json",
      "ads": {"banner": "b-1", "rewarded": "r-2"},
      "support_mail": "help@example.org"
    }
  })");
  const BuildSettings settings = BuildSettings::load(folder.path());
  EXPECT_THAT(settings.scenes, ElementsAre("scenes/menu.json", "scenes/game.json"));
  EXPECT_EQ(settings.app_version, "1.4");
  EXPECT_EQ(settings.store_link, "https://example.org/store");
  EXPECT_EQ(settings.privacy_policy_link, "https://example.org/privacy");
  EXPECT_EQ(settings.remote_config_source, "remote.json");
  EXPECT_THAT(settings.ad_ids, UnorderedElementsAre(Pair("banner", "b-1"), Pair("rewarded", "r-2")));
  // The matcher also fails on surplus entries, so settings with a field of their own must not turn
  // up in extra as well.
  EXPECT_THAT(settings.extra, UnorderedElementsAre(Pair("support_mail", "help@example.org")));
  EXPECT_EQ(settings.scene_path(1), folder.path() / "scenes/game.json");
}

TEST(BuildSettings, SettingsAreOptional) {
  TempFolder folder;
  folder.write("build.json", R"({"scenes": ["menu.json"]})");
  const BuildSettings settings = BuildSettings::load(folder.path());
  EXPECT_EQ(settings.scene_path(0), folder.path() / "menu.json");
  EXPECT_TRUE(settings.ad_ids.empty());
  // A text setting that is left out becomes an empty string and is not an error.
  EXPECT_EQ(settings.app_version, "");
}

TEST(BuildSettings, ABuildIndexOutsideTheListIsAnError) {
  TempFolder folder;
  folder.write("build.json", R"({"scenes": ["menu.json", "game.json"]})");
  const BuildSettings settings = BuildSettings::load(folder.path());
  // The two values lie just outside the valid indexes 0 and 1 of a list of two.
  for (int index : {-1, 2}) {
    try {
      (void)settings.scene_path(index);
      ADD_FAILURE() << index;
    } catch (const AssetError& e) {
      // The place is the list as a whole, since an index outside it has no entry to point to.
      EXPECT_EQ(e.place(), "/scenes");
      EXPECT_THAT(e.what(), HasSubstr("build index " + std::to_string(index)));
      EXPECT_THAT(e.what(), HasSubstr("has 2"));
    }
  }
}

TEST(BuildSettings, BadFilesNameTheFileThePlaceAndWhatWasExpected) {
  const struct {
    const char* text;
    const char* place;
    const char* expected;
  } cases[] = {
      {"{\n  \"scenes\": [\"a.json\"\n}", "line 3, column 1", "not valid JSON"},
      {R"([])", "/", "expected an object"},
      {R"({})", "/scenes", "a list of scene files"},
      {R"({"scenes": []})", "/scenes", "a list of scene files"},
      {R"({"scenes": "menu.json"})", "/scenes", "a list of scene files"},
      {R"({"scenes": ["menu.json", 4]})", "/scenes/1", "a scene file name"},
      // Scene paths stay inside the assets folder, as the files scenes name do.
      {R"({"scenes": ["menu.json", "../../etc/passwd"]})", "/scenes/1", "a scene file inside the assets folder"},
      {R"({"scenes": ["scenes/../../x.json"]})", "/scenes/0", "inside the assets folder"},
      {R"({"scenes": ["/etc/passwd"]})", "/scenes/0", "inside the assets folder"},
      {R"({"scenes": [""]})", "/scenes/0", "inside the assets folder"},
      {R"({"scenes": ["m.json"], "settings": []})", "/settings", "expected an object"},
      {R"({"scenes": ["m.json"], "settings": {"app_version": 14}})", "/settings/app_version", "expected a string"},
      {R"({"scenes": ["m.json"], "settings": {"ads": "x"}})", "/settings/ads", "an object of ad identifiers"},
      {R"({"scenes": ["m.json"], "settings": {"ads": {"banner": 1}}})", "/settings/ads/banner", "expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder folder;
    const std::filesystem::path file = folder.write("build.json", c.text);
    try {
      BuildSettings::load(folder.path());
      ADD_FAILURE() << "loaded";
    } catch (const AssetError& e) {
      // The error carries the full path that write() returned, while the message is only required
      // to contain the file's name.
      EXPECT_EQ(e.file(), file.string());
      EXPECT_EQ(e.place(), c.place) << e.what();
      EXPECT_THAT(e.what(), HasSubstr("build.json"));
      EXPECT_THAT(e.what(), HasSubstr(c.expected));
    }
  }
}

TEST(BuildSettings, AMissingFileIsNamed) {
  TempFolder folder;
  try {
    BuildSettings::load(folder.path());
    ADD_FAILURE() << "loaded";
  } catch (const AssetError& e) {
    // Nothing was written to the folder, so the expected path is put together here from the folder
    // and the fixed file name.
    EXPECT_EQ(e.file(), (folder.path() / "build.json").string());
    EXPECT_THAT(e.what(), HasSubstr("cannot open"));
  }
}

}  // namespace
}  // namespace colony::test
