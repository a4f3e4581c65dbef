/*
 * Checks how AdScript::from_json turns a JSON object of ad settings into a script. Settings that
 * are given replace the defaults and settings left out keep them. Bad input throws a
 * std::runtime_error whose text begins with the source name passed in, here build.json, and then
 * says which setting is wrong.
 */
#include "platform/ads/ad_script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace colony::ads {
namespace {

TEST(AdScript, ReadsEveryField) {
  // banner_fills and video_result get values other than the defaults checked further down (true
  // and finished), so a setting that was skipped would show.
  const auto script = AdScript::from_json(nlohmann::json::parse(R"({
        "banner_fills": false, "interstitial_fills": false, "rewarded_fills": false,
        "rewarded_show_fails": true, "rewarded_earns": false, "video_ready": false,
        "video_result": "skipped", "video_placements": ["video"],
        "video_rewarded_placements": ["rewardedVideo"], "show_seconds": null})"),
                                          "build.json");
  EXPECT_FALSE(script.banner_fills);
  EXPECT_FALSE(script.interstitial_fills);
  EXPECT_FALSE(script.rewarded_fills);
  EXPECT_TRUE(script.rewarded_show_fails);
  EXPECT_FALSE(script.rewarded_earns);
  EXPECT_FALSE(script.video_ready);
  EXPECT_EQ(script.video_result, ShowResult::Skipped);
  EXPECT_EQ(script.video_placements, std::vector<std::string>{"video"});
  EXPECT_EQ(script.video_rewarded_placements, std::vector<std::string>{"rewardedVideo"});
  // null leaves the optional empty, which is different from a duration of 0.
  EXPECT_FALSE(script.show_seconds);

  const auto defaults = AdScript::from_json(nlohmann::json::parse(R"({"show_seconds": 4})"), "build.json");
  EXPECT_TRUE(defaults.banner_fills);
  EXPECT_EQ(defaults.video_result, ShowResult::Finished);
  EXPECT_EQ(defaults.show_seconds, 4.0);
}

TEST(AdScript, RejectsBadSettingsNamingThem) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Indexes in the messages count from 0, so video_placements[1] is the number 2 in the list.
  const Case cases[] = {
      {R"([])", "build.json: ads: expected an object"},
      {R"({"banner_fill": true})", "build.json: unknown ad setting 'banner_fill'"},
      {R"({"video_ready": 1})", "build.json: video_ready: expected true or false, found 1"},
      {R"({"video_result": "done"})", "build.json: video_result: expected \"finished\""},
      {R"({"video_placements": ["a", 2]})", "build.json: video_placements[1]: expected a string"},
      {R"({"show_seconds": -1})", "build.json: show_seconds: expected a number of seconds >= 0 or null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      AdScript::from_json(nlohmann::json::parse(c.json), "build.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 can match only at the start, so the message must begin with the
      // expected text but may go on after it.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0U) << e.what();
    }
  }
}

}  // namespace
}  // namespace colony::ads
