// A headless play on the shipped game scene past the scouts' camp: the scouts see the
// player, run to it and stand facing it (their animation triggers in the trace), and
// the zone on the way sends the rover along its waypoints to the helicopter.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace colony::testing {
namespace {

using nlohmann::json;

std::vector<json> run_camp_play() {
  const std::string folder = make_temp_folder("colony-npc");
  const std::string script = std::string(COLONY_SOURCE_DIR) + "/tests/e2e/npc_camp.json";
  const ProgramResult r = run_colony({"--headless", "--prefs", folder + "/prefs.db", "--script", script, "--seconds",
                                      "30", "--trace", "-", "--watch", "Rover"});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(json::parse(line));
  return lines;
}

float flat_distance(const json& position, float x, float z) {
  return std::hypot(position[0].get<float>() - x, position[2].get<float>() - z);
}

class CampPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { trace_ = new std::vector<json>(run_camp_play()); }
  static void TearDownTestSuite() {
    delete trace_;
    trace_ = nullptr;
  }
  static std::vector<json>* trace_;
};
std::vector<json>* CampPlay::trace_ = nullptr;

TEST_F(CampPlay, AScoutSeesThePlayerRunsToItAndStandsToFaceIt) {
  // After the game scene loads: a scout's "isRunning", then "isRunning" reset and
  // "isShooting" set on the next frame, by the same scout.
  bool in_game = false;
  std::optional<std::string> runner;
  std::optional<uint64_t> reset_at;
  bool faced = false;
  for (const json& line : *trace_) {
    if (line["event"] == "scene" && line["build_index"] == 1) in_game = true;
    if (!in_game || line["event"] != "trigger") continue;
    const std::string path = line["path"];
    ASSERT_TRUE(path.starts_with("Camp/Scout")) << path;
    if (!runner && line["trigger"] == "isRunning" && line["state"] == "set") runner = path;
    if (runner && path == *runner && line["trigger"] == "isRunning" && line["state"] == "reset")
      reset_at = line["frame"].get<uint64_t>();
    if (reset_at && path == *runner && line["trigger"] == "isShooting" && line["state"] == "set") {
      EXPECT_EQ(line["frame"].get<uint64_t>(), *reset_at + 1);
      faced = true;
      break;
    }
  }
  EXPECT_TRUE(in_game);
  ASSERT_TRUE(runner.has_value()) << "no scout ran after the player";
  EXPECT_TRUE(faced) << *runner << " never stood to face the player";
}

TEST_F(CampPlay, TheZoneSendsTheRoverAlongItsWaypointsToTheHelicopter) {
  std::vector<json> places;
  for (const json& line : *trace_)
    if (line["event"] == "position" && line["path"] == "Rover") places.push_back(line["position"]);
  ASSERT_GT(places.size(), 20u);
  EXPECT_LT(flat_distance(places.front(), 49, 10), 0.01f) << "idle until the player walks into the zone";
  // By the second waypoint (62, 9), then within reach of the helicopter's (71, 16), where it stays.
  size_t past_second = places.size();
  for (size_t i = 0; i < places.size() && past_second == places.size(); ++i)
    if (flat_distance(places[i], 62, 9) < 2.0f) past_second = i;
  ASSERT_LT(past_second, places.size()) << "never came by the second waypoint";
  EXPECT_LT(flat_distance(places.back(), 71, 16), 1.0f);
  EXPECT_EQ(places.back(), places[places.size() - 8]) << "stands at the end of its path";
}

}  // namespace
}  // namespace colony::testing
