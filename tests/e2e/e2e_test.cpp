// Whole games on the shipped scenes: each input script starts in the menu, plays, and
// must produce the listed trace events in this order (other events may come between).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/pref_store.h"
#include "run_program.h"

namespace colony::testing {
namespace {

using nlohmann::json;

// Plays complete games through the headless program and judges them by the JSON trace it prints.
// Small builder functions assemble expected events into ordered steps, and the parameterized test
// stores a starting "Lock", runs the script, then walks the trace once, matching step after step.
// Forbidden events and death counts are checked afterwards over the whole trace. The remaining
// tests skip the menu, start a level directly and reason about positions, damage and timing. Both
// kinds depend on the same field comparison, so a change there shifts what every expectation
// accepts.
struct Step {
  std::string what;       // shown when the step is not found
  json match;             // every key must equal the trace line's value (numbers within 1e-3; "text*" a prefix)
  bool pays_100 = false;  // a "coins" write 100 above the balance before it
};

// One table entry, run as one test. The steps are ordered, while `never` and `deaths` ignore order
// and look at the whole trace.
struct Game {
  const char* name;
  const char* script;  // in tests/e2e
  // Has to cover the last listed step, because a step still unmatched when the trace ends fails
  // the game.
  double seconds;
  // Each entry sets this to the number of the level it plays, and a win then writes one more:
  // level3_feed_queen starts with 3 and expects 4.
  int lock;  // "Lock" in the store before the run
  std::vector<Step> steps;
  std::vector<json> never = {};  // events that must not appear anywhere in the trace
  // Creatures at a path that must have died, told apart by their id.
  std::pair<std::string, size_t> deaths = {};
};

// googletest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Game& g, std::ostream* os) { *os << g.name; }

// Compares only the keys in `want`, so extra fields on the trace line, such as a frame or an id,
// don't matter. An empty `want` would match any line.
bool matches(const json& line, const json& want) {
  for (const auto& [key, value] : want.items()) {
    // Has to come before the lookup: `line` is const, and operator[] on a const json object must
    // not be given a missing key.
    if (!line.contains(key)) return false;
    const json& got = line[key];
    // Only a trailing star on the expected side is special: "interstitial*" is cut to
    // "interstitial" and accepts any text beginning with it. A star in the trace is an ordinary
    // character.
    if (value.is_string() && got.is_string() && value.get<std::string>().ends_with("*")) {
      const std::string prefix = value.get<std::string>();
      if (!got.get<std::string>().starts_with(prefix.substr(0, prefix.size() - 1))) return false;
    } else if (value.is_number() && got.is_number()) {
      // Integers and floating-point values meet here as doubles, so an expected 5.0 accepts a
      // traced 5. Booleans aren't numbers in this library and fall through to the exact
      // comparison.
      if (std::abs(got.get<double>() - value.get<double>()) > 1e-3) return false;
    } else if (got != value) {
      return false;
    }
  }
  return true;
}

std::vector<json> parse_trace(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines are skipped because parsing an empty string throws. Any other line that isn't
    // JSON throws too and fails the test, so the program's standard output may carry nothing but
    // the trace.
    if (!line.empty()) lines.push_back(json::parse(line));
  }
  return lines;
}

json scene(int index) { return {{"event", "scene"}, {"build_index", index}}; }
json pref(const char* key, double value) { return {{"event", "pref"}, {"key", key}, {"value", value}}; }
// Matches only activation; a panel being hidden needs its own step with `active` false, as
// pause_and_restart has.
json shown(const char* path) { return {{"event", "active"}, {"path", path}, {"active", true}}; }
json text(const char* path, const char* value) { return {{"event", "text"}, {"path", path}, {"text", value}}; }
// Carries no id, so it matches the death of any creature at that path. The count in `deaths`
// relies on this.
json death(const char* path) { return {{"event", "death"}, {"path", path}}; }
// The star is added here, so callers pass just the beginning of the "asked" text.
json ad(const char* asked) { return {{"event", "ad"}, {"asked", std::string(asked) + "*"}}; }

// The menu part every game starts with: the level button, the loading panel up to
// 100 %, the interstitial, and the game scene once the script touches the screen.
std::vector<Step> enter_level(int level, bool first_run = false) {
  std::vector<Step> steps{{"the menu scene", scene(0)}};
  // The consent events belong between the menu scene and the level button. A game that doesn't
  // pass `first_run` still tolerates them, since unlisted events are skipped.
  if (first_run) {
    steps.push_back({"the consent dialog on a first run", {{"event", "consent"}, {"dialog", "shown"}}});
    steps.push_back({"closed by the player", {{"event", "consent"}, {"dialog", "closed"}}});
  }
  const std::vector<Step> rest{
      {"the level button stores Lvl", pref("Lvl", level)},
      {"the loading panel", shown("Canvas/Loading")},
      {"the loader reaches 100 %", text("Canvas/Loading/Percent", "Percent... 100%")},
      {"an interstitial before play", ad("interstitial")},
      {"the game scene", scene(1)},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

// `lock_after` is the level just cleared plus one. The order is strict: both store writes must be
// traced before the cleared screen appears, and the menu must load before its level panel opens.
std::vector<Step> clear_and_return(int lock_after) {
  return {
      {"Lock is raised", pref("Lock", lock_after)},
      {"100 coins more", {{"event", "pref"}, {"key", "coins"}}, true},
      {"the cleared screen", shown("HUD/Screens/Cleared")},
      {"the menu again", scene(0)},
      {"the level panel", shown("Canvas/Levels")},
  };
}

// Takes `a` by value and appends to that copy, so the calls can be nested; the steps of `a` stay
// ahead of those of `b`.
std::vector<Step> concat(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class EndToEnd : public ::testing::TestWithParam<Game> {};

TEST_P(EndToEnd, PlaysThroughInOrder) {
  const Game& g = GetParam();
  const std::string folder = make_temp_folder("colony-e2e");
  const std::string prefs = folder + "/prefs.db";
  {
    // The inner block ends the life of `store` before the program is started on the same database
    // file.
    auto store = PrefStore::open(prefs);
    store->set_int("Lock", g.lock);
  }
  const std::string script = std::string(COLONY_SOURCE_DIR) + "/tests/e2e/" + g.script;
  // "--trace -" sends the trace to standard output, which is why it is read from `r.out` below
  // while messages come from `r.err`.
  const ProgramResult r = run_colony(
      {"--headless", "--prefs", prefs, "--script", script, "--seconds", std::to_string(g.seconds), "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> trace = parse_trace(r.out);
  // Shared by all steps and never moved back, which is what enforces the order.
  size_t at = 0;
  double coins = 0.0;  // the balance as the trace last wrote it
  const json coins_write = {{"event", "pref"}, {"key", "coins"}};
  for (const Step& step : g.steps) {
    // The balance a payment is measured from. It starts at the last known value and follows every
    // coins write passed over during the search. With writes of 5 and then 105, the first gives 5
    // - 0 - 100 = -95 and is rejected, `before` becomes 5, and the second gives 0 and matches.
    double before = coins;
    while (at < trace.size()) {
      const bool is_coins = matches(trace[at], coins_write);
      // The match is tested first so that "value" is read only from a line already known to be a
      // coins write.
      if (matches(trace[at], step.match) &&
          (!step.pays_100 || std::abs(trace[at]["value"].get<double>() - before - 100.0) < 1e-3)) {
        // A matched write must update the balance as well, or a later paying step would measure
        // from an outdated amount.
        if (is_coins) coins = trace[at]["value"].get<double>();
        break;
      }
      if (is_coins) before = coins = trace[at]["value"].get<double>();
      ++at;
    }
    // Also reached at once when the previous step matched the final trace line, as there is
    // nothing left to search.
    if (at == trace.size()) {
      std::string tail;
      for (const json& line : trace) tail += line.dump() + "\n";
      // Only the last 30000 characters of the trace are shown. The size is compared first because
      // the subtraction is unsigned and would wrap around for a shorter trace.
      FAIL() << "not found in order: " << step.what << " " << step.match.dump() << "\nstderr:\n"
             << r.err << "\ntrace:\n"
             << tail.substr(tail.size() > 30000 ? tail.size() - 30000 : 0);
    }
    // Steps past the matched line, so one event can't satisfy two steps; the two scene(0) steps of
    // a cleared level need two separate menu loads.
    ++at;
  }
  // Covers lines before the first step and after the last one too, and reports each banned event
  // instead of stopping at the first.
  for (const json& line : trace)
    for (const json& banned : g.never) EXPECT_FALSE(matches(line, banned)) << "must not happen: " << line.dump();
  // An empty path, the default, means the game makes no claim about deaths.
  if (!g.deaths.first.empty()) {
    // Several creatures can share one path, so distinct ids are counted: level7_defend needs
    // exactly five different "EnemyRaider" ids, and a repeated id adds nothing.
    std::set<std::string> dead;
    for (const json& line : trace)
      if (matches(line, death(g.deaths.first.c_str()))) dead.insert(line["id"].get<std::string>());
    EXPECT_EQ(dead.size(), g.deaths.second) << g.deaths.first;
  }
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, EndToEnd,
    ::testing::Values(
        Game{"level0_eat", "level0_eat.json", 40.0, 0,
             concat(enter_level(0, /*first_run=*/true),
                    concat({{"the objective", text("HUD/Screens/Play/Objective", "Eat Something to gain health")}},
                           clear_and_return(1)))},
        Game{"level1_find_queen", "level1_find_queen.json", 40.0, 1, concat(enter_level(1), clear_and_return(2))},
        Game{
            "level3_feed_queen", "level3_feed_queen.json", 50.0, 3,
            concat(enter_level(3), concat({{"the objective", text("HUD/Screens/Play/Objective", "Take food to queen")}},
                                          clear_and_return(4)))},
        Game{"level2_follow_queen", "level2_follow_queen.json", 45.0, 2,
             concat(enter_level(2), concat({{"the objective", text("HUD/Screens/Play/Objective",
                                                                   "Follow queen and save him from enemies")},
                                            {"the party kills one enemy", death("LevelGroups/Level2/Enemy0")},
                                            {"and the other", death("LevelGroups/Level2/Enemy1")}},
                                           clear_and_return(3)))},
        Game{"level4_kill_enemies", "level4_kill_enemies.json", 35.0, 4,
             concat(enter_level(4), concat({{"the objective", text("HUD/Screens/Play/Objective", "Kill 3 enimies")},
                                            {"two left", text("HUD/Screens/Play/Objective", "2 Enemies left")},
                                            {"one left", text("HUD/Screens/Play/Objective", "1 Enemies left")},
                                            {"none left", text("HUD/Screens/Play/Objective", "0 Enemies left")}},
                                           clear_and_return(5)))},
        Game{"level4_stand_still",
             "level4_stand_still.json",
             65.0,
             4,
             concat(enter_level(4), {{"the objective", text("HUD/Screens/Play/Objective", "Kill 3 enimies")},
                                     {"bitten to death: the failure screen", shown("HUD/Screens/Failed")},
                                     {"the menu again", scene(0)}}),
             {pref("Lock", 5), shown("HUD/Screens/Cleared"), death("LevelGroups/Level4/Enemy0")}},
        Game{"level5_rescue", "level5_rescue.json", 60.0, 5,
             concat(enter_level(5),
                    concat({{"the objective", text("HUD/Screens/Play/Objective", "Rescue your Clan_member")},
                            {"its guards are killed: it follows",
                             text("HUD/Screens/Play/Objective", "Queen is waiting for you")}},
                           clear_and_return(6)))},
        Game{"level6_rescue", "level6_rescue.json", 65.0, 6,
             concat(enter_level(6),
                    concat({{"the objective", text("HUD/Screens/Play/Objective", "Rescue your another Clan_member")},
                            {"its guards are killed: it follows",
                             text("HUD/Screens/Play/Objective", "Queen is waiting for you")}},
                           clear_and_return(7)))},
        Game{"level7_defend",
             "level7_defend.json",
             90.0,
             7,
             concat(enter_level(7), {{"the objective", text("HUD/Screens/Play/Objective", "Protect Queen")},
                                     {"paused", shown("HUD/Screens/Pause")},
                                     {"home through the pause screen", scene(0)}}),
             {death("Queen"), shown("HUD/Screens/Failed"), shown("HUD/Screens/Cleared"), pref("Lock", 8)},
             {"EnemyRaider", 5}},
        Game{"level8_alone",
             "level8_alone.json",
             245.0,
             8,
             concat(enter_level(8), {{"the queen falls", text("HUD/Screens/Play/Objective", "Your Queen Is dead")},
                                     {"the failure screen", shown("HUD/Screens/Failed")},
                                     {"the menu again", scene(0)}}),
             {shown("HUD/Screens/Cleared"), pref("Lock", 9)}},
        Game{"pause_and_restart", "pause_and_restart.json", 40.0, 0,
             concat(enter_level(0),
                    {{"the pause stops time", {{"event", "timescale"}, {"value", 0}}},
                     {"the pause panel", shown("HUD/Screens/Pause")},
                     {"resumed", {{"event", "timescale"}, {"value", 1}}},
                     {"the panel goes", {{"event", "active"}, {"path", "HUD/Screens/Pause"}, {"active", false}}},
                     {"Escape reloads the level", scene(1)},
                     {"set up again", text("HUD/Screens/Play/Objective", "Eat Something to gain health")}})},
        Game{"escape_while_loading",
             "escape_while_loading.json",
             12.0,
             0,
             {{"the menu scene", scene(0)},
              {"the level button stores Lvl", pref("Lvl", 0)},
              {"the loader reaches 100 %", text("Canvas/Loading/Percent", "Percent... 100%")},
              {"the prompt waits for a tap", shown("Canvas/Loading/Prompt")},
              {"Escape reloads the menu", scene(0)},
              {"browsing again: the level list opens", shown("Canvas/Levels")},
              {"the loading panel", shown("Canvas/Loading")},
              {"the loader reaches 100 % again", text("Canvas/Loading/Percent", "Percent... 100%")},
              {"the game scene", scene(1)}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last traced position of `path` in a run of the shipped game scene at `level`.
std::vector<json> run_level(int level, const char* script, const std::string& watch, double seconds) {
  // A new folder per run means that no stored preferences carry over from one run to the next.
  const std::string folder = make_temp_folder("colony-e2e");
  const ProgramResult r =
      run_colony({"--headless", "--prefs", folder + "/prefs.db", "--scene", "1", "--level", std::to_string(level),
                  "--script", std::string(COLONY_SOURCE_DIR) + "/tests/e2e/" + script, "--seconds",
                  std::to_string(seconds), "--trace", "-", "--watch", watch});
  std::filesystem::remove_all(folder);
  // EXPECT is required here, as the ASSERT macros return without a value and can't be used in a
  // function that returns one.
  EXPECT_EQ(r.status, 0) << r.err;
  return parse_trace(r.out);
}

glm::vec3 last_position(const std::vector<json>& trace, const std::string& path) {
  // Stays NaN if the path was never traced. Every ordered comparison with NaN is false, so the
  // distance and position checks of the callers then fail instead of passing by accident.
  glm::vec3 p(NAN);
  // The event kind is checked first, since only position lines are relied on to have the fields
  // read after it.
  for (const json& line : trace)
    if (line["event"] == "position" && line["path"] == path)
      p = {line["position"][0].get<float>(), line["position"][1].get<float>(), line["position"][2].get<float>()};
  return p;
}

// Level 2's scout runs ahead to the nest as soon as the player sets off.
TEST(WorldCreatures, TheScoutIsSentToItsPointAndGetsThere) {
  const std::string scout = "LevelGroups/Level1/Scout";
  // Levels are numbered from zero in the arguments and paths, but from one in the descriptions
  // above these tests: level 2 there is 1 here.
  const std::vector<json> trace = run_level(1, "walk_north.json", scout, 10.0);
  bool ordered = false;
  for (const json& line : trace) ordered |= matches(line, {{"event", "order"}, {"member", scout}});
  EXPECT_TRUE(ordered);
  const glm::vec3 end = last_position(trace, scout);
  // Height is left out: x and z alone must lie within 5 units of the point (122, 176).
  EXPECT_LT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(122.0f, 176.0f)), 5.0f) << end.x << " " << end.z;
}

// Level 1's clan creatures keep pace beside the player as it walks away from them.
TEST(WorldCreatures, ClanCreaturesWalkAlongWithThePlayer) {
  // Only one path is watched per run, so the player and each clan creature come from separate runs
  // with the same script and length. Comparing their end positions depends on those runs playing
  // out alike.
  const glm::vec3 player = last_position(run_level(0, "walk_north.json", "Player", 12.0), "Player");
  for (const char* clan : {"LevelGroups/Level0/Clan0", "LevelGroups/Level0/Clan1"}) {
    SCOPED_TRACE(clan);
    const glm::vec3 end = last_position(run_level(0, "walk_north.json", clan, 12.0), clan);
    EXPECT_GT(end.z, 50.0f) << "it set off from z = 38";
    EXPECT_LT(glm::distance(end, player), 8.0f);
  }
}

// Keeps the order of the trace, which the bite test needs to measure the time between neighbouring
// events.
std::vector<json> events_of(const std::vector<json>& trace, const json& want) {
  std::vector<json> out;
  for (const json& line : trace)
    if (matches(line, want)) out.push_back(line);
  return out;
}

// Level 1's wild animal: a player who walks up to its home is run at and bitten, 3 a
// bite, once per length of its 1.2 s bite clip.
TEST(WorldCreatures, TheAnimalBitesAPlayerWhoComesNear) {
  const std::vector<json> bites =
      events_of(run_level(0, "walk_to_animal.json", "Player", 40.0), {{"event", "damage"}, {"path", "Player"}});
  // Stops the test when there are too few bites; otherwise the loop could pass without having
  // compared anything.
  ASSERT_GE(bites.size(), 5u);
  for (size_t i = 0; i < bites.size(); ++i) {
    // The trace writes the amount as a string, hence the conversion before comparing.
    EXPECT_EQ(std::stof(bites[i]["amount"].get<std::string>()), 3.0f);
    if (i == 0) continue;
    // Measured in game time, so the speed at which the headless program runs has no influence.
    // Gaps from 1.15 to 1.25 s pass.
    EXPECT_NEAR(bites[i]["game_time"].get<double>() - bites[i - 1]["game_time"].get<double>(), 1.2, 0.05);
  }
}

// Level 2's flying enemies: one closes in on a player who comes under their patrol and
// strikes, 5 a strike; the turret beside them hurts the one it aims at.
TEST(WorldCreatures, AFlyingEnemyStrikesThePlayerAndTheTurretHitsAFlyingEnemy) {
  const std::vector<json> trace = run_level(1, "walk_to_wasps.json", "Player", 40.0);
  const std::vector<json> strikes = events_of(trace, {{"event", "damage"}, {"path", "Player"}});
  // Has to be an ASSERT, because the next line reads the first strike.
  ASSERT_GE(strikes.size(), 1u);
  EXPECT_EQ(std::stof(strikes[0]["amount"].get<std::string>()), 5.0f);
  EXPECT_GE(events_of(trace, {{"event", "hit"}, {"path", "LevelGroups/Level1/Wasp1"}}).size(), 1u);
}

// The practice range's launcher lobs its shells onto the scarecrow.
TEST(WorldCreatures, TheLaunchersShellsComeDownByItsTarget) {
  const std::vector<json> trace = run_level(0, "walk_north.json", "FireShell", 12.0);
  const glm::vec3 target(58.0f, 0.0f, 143.0f);
  // Starts far above any plausible distance, so the first sample replaces it; with no samples the
  // final check fails.
  float nearest = 1e9f;
  size_t samples = 0;
  for (const json& line : events_of(trace, {{"event", "position"}, {"path", "FireShell"}})) {
    ++samples;
    // Height is set to 0 to match the target, leaving the distance along the ground. The minimum
    // over all samples is used because the last one may belong to a shell still on its way.
    const glm::vec3 p(line["position"][0].get<float>(), 0.0f, line["position"][2].get<float>());
    nearest = std::min(nearest, glm::distance(p, target));
  }
  EXPECT_GT(samples, 10u) << "shells in flight";
  EXPECT_LT(nearest, 1.5f) << "along the ground, one came down by the target";
}

}  // namespace
}  // namespace colony::testing
