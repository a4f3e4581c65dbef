// The menu scene through the headless program: a level button stores the level, the
// loading panel counts up to 100 %, an interstitial is asked for, and a finger on the
// screen lets the game scene in.
//
// The background load runs on its own thread while the headless program steps frames
// as fast as it can, so how many frames loading takes varies from run to run. The
// script therefore holds its finger down from before the load ends (a touch still
// held at 100 % counts) and the run is long in frames, though short in wall time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "run_program.h"

namespace colony::testing {
namespace {

using nlohmann::json;

const std::filesystem::path kSource(COLONY_SOURCE_DIR);

std::vector<json> parse_trace(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(json::parse(line));
  return lines;
}

// Index of the first line at or after `from` for which `match` holds, or -1.
template <class Match>
long find_line(const std::vector<json>& lines, long from, Match match) {
  for (long i = std::max(from, 0L); i < static_cast<long>(lines.size()); ++i)
    if (match(lines[static_cast<size_t>(i)])) return i;
  return -1;
}

// Whether `line` has every field of `want` with the same value (numbers within 1e-6).
bool contains(const json& line, const json& want) {
  for (const auto& [key, value] : want.items()) {
    if (!line.contains(key)) return false;
    const json& got = line[key];
    if (value.is_number() && got.is_number()) {
      if (std::abs(got.get<double>() - value.get<double>()) > 1e-6) return false;
    } else if (got != value) {
      return false;
    }
  }
  return true;
}

TEST(MenuHeadless, ALevelButtonLoadsTheGameSceneAfterTheBarReachesOneHundredAndATouch) {
  const std::string folder = make_temp_folder("colony-menu");
  const std::string prefs = folder + "/prefs.sqlite";
  {
    // Levels 0 to 2 have been cleared, so the third level button is open.
    auto store = PrefStore::open(prefs);
    store->set_int("Lock", 3);
  }
  const std::string trace_path = folder + "/trace.jsonl";
  const ProgramResult r = run_colony(
      {"--headless", "--assets", (kSource / "tests/data/scenes/menu").string(), "--prefs", prefs, "--script",
       (kSource / "tests/menu/headless/level_select.json").string(), "--seconds", "3600", "--trace", trace_path});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream trace_file(trace_path);
  const std::string whole((std::istreambuf_iterator<char>(trace_file)), std::istreambuf_iterator<char>());
  const std::vector<json> trace = parse_trace(whole);

  const long menu = find_line(trace, 0, [](const json& l) { return l["event"] == "scene" && l["build_index"] == 0; });
  ASSERT_EQ(menu, 0) << whole;

  const long level = find_line(
      trace, menu, [](const json& l) { return l["event"] == "pref" && l["key"] == "Lvl" && l["value"] == 2; });
  ASSERT_GE(level, 0) << "the level button stores \"Lvl\"\n" << whole;

  const long panel = find_line(trace, level, [](const json& l) {
    return l["event"] == "active" && l["path"] == "Canvas/Loading" && l["active"] == true;
  });
  ASSERT_GE(panel, 0) << "the loading panel\n" << whole;

  // The percentages only rise, and the last one is 100.
  std::vector<int> percents;
  long last_percent = -1;
  for (long i = level; i < static_cast<long>(trace.size()); ++i) {
    const json& l = trace[static_cast<size_t>(i)];
    if (l["event"] != "text" || l["path"] != "Canvas/Loading/Percent") continue;
    const std::string text = l["text"];
    ASSERT_EQ(text.rfind("Percent... ", 0), 0u) << text;
    ASSERT_EQ(text.back(), '%') << text;
    percents.push_back(std::stoi(text.substr(11)));
    last_percent = i;
  }
  ASSERT_FALSE(percents.empty()) << whole;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << whole;
  EXPECT_EQ(percents.back(), 100) << whole;

  // The frame after 100 %: the prompt and the interstitial request (the alternation
  // switch flips with every request).
  const long prompt = find_line(trace, last_percent, [](const json& l) {
    return l["event"] == "active" && l["path"] == "Canvas/Loading/Prompt" && l["active"] == true;
  });
  ASSERT_GE(prompt, 0) << whole;
  EXPECT_EQ(trace[static_cast<size_t>(prompt)]["frame"],
            trace[static_cast<size_t>(last_percent)]["frame"].get<int>() + 1);
  const long ad = find_line(trace, last_percent, [](const json& l) {
    return l["event"] == "pref" && l["key"] == "Interstitual Ad Switch" && l["value"] == 1;
  });
  ASSERT_GE(ad, 0) << "the interstitial request\n" << whole;
  EXPECT_EQ(trace[static_cast<size_t>(ad)]["frame"], trace[static_cast<size_t>(prompt)]["frame"]);

  const long game =
      find_line(trace, prompt, [](const json& l) { return l["event"] == "scene" && l["build_index"] == 1; });
  ASSERT_GE(game, 0) << "the game scene\n" << whole;
  EXPECT_GE(trace[static_cast<size_t>(game)]["real_time"].get<double>(), 0.6) << "not before the finger went down";
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const json& l) { return l["event"] == "pref" && l["key"] == "Interstitual Ad Switch"; }),
            1)
      << "one request per loading";

  const json& last = trace.back();
  EXPECT_EQ(last["event"], "exit");
  EXPECT_EQ(last["status"], 0);
  std::filesystem::remove_all(folder);
}

// The shipped menu, pressed as a player would: the shop's controls call what the shop
// presumes they call, and the trace shows each thing the player sees change.
TEST(MenuHeadless, TheShippedShopSettingsAndUpdateButtonsDoWhatThePlayerSees) {
  const std::string folder = make_temp_folder("colony-menu-shop");
  const std::string prefs = folder + "/prefs.sqlite";
  {
    auto store = PrefStore::open(prefs);
    store->set_int("coins", 500);
  }
  const ProgramResult r =
      run_colony({"--headless", "--prefs", prefs, "--script",
                  (kSource / "tests/menu/headless/shipped_shop.json").string(), "--seconds", "20", "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> trace = parse_trace(r.out);

  auto active = [](const char* path, bool shown) {
    return json{{"event", "active"}, {"path", path}, {"active", shown}};
  };
  auto text = [](const char* path, const char* shown) {
    return json{{"event", "text"}, {"path", path}, {"text", shown}};
  };
  auto pref = [](const char* key, const json& value) {
    return json{{"event", "pref"}, {"key", key}, {"value", value}};
  };
  struct Step {
    const char* what;
    json match;
  };
  const Step steps[] = {
      {"the consent dialog of a fresh install", {{"event", "consent"}, {"dialog", "shown"}}},
      {"the balance", text("Canvas/Shop/Wallet/Coins", "500")},
      {"the shop panel", active("Canvas/Shop", true)},
      {"character 1's price", text("Canvas/Shop/PriceBox/Price", "400")},
      {"its buy control", active("Canvas/Shop/Buy", true)},
      {"paid", pref("coins", 100)},
      {"owned", pref("unlock1", 1)},
      {"the new balance", text("Canvas/Shop/Wallet/Coins", "100")},
      {"select instead of buy", active("Canvas/Shop/Next", true)},
      {"character 2's price", text("Canvas/Shop/PriceBox/Price", "800")},
      {"no arrow past the last character", active("Canvas/Shop/Right", false)},
      {"too few coins", active("Canvas/Shop/NotEnoughCoins", true)},
      {"the message goes", active("Canvas/Shop/NotEnoughCoins", false)},
      {"back at character 1, owned", active("Canvas/Shop/Next", true)},
      {"chosen", pref("selectplayer", 1)},
      {"on to the levels", active("Canvas/Levels", true)},
      {"the settings", active("Canvas/Settings", true)},
      {"music at the slider's middle", pref("music", 0.5)},
      {"sound at the slider's middle", pref("sound", 0.5)},
      {"no connection", active("Canvas/NoConnection", true)},
      {"the notice goes", active("Canvas/NoConnection", false)},
  };
  std::vector<double> at;
  size_t next = 0;
  for (const Step& step : steps) {
    while (next < trace.size() && !contains(trace[next], step.match)) ++next;
    ASSERT_LT(next, trace.size()) << "missing after the previous step: " << step.what << "\n" << r.out;
    at.push_back(trace[next]["real_time"].get<double>());
    ++next;
  }
  // The failed purchase shows its message for 2 s; the notice stays 3 s.
  EXPECT_NEAR(at[12] - at[11], 2.0, 0.02);
  EXPECT_NEAR(at[20] - at[19], 3.0, 0.02);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const json& l) { return l["event"] == "pref" && l["key"] == "coins"; }),
            1)
      << "only the purchase that went through pays";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace colony::testing
