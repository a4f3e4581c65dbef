// The demonstration scene run by the headless program: a body walks a fixed path over
// the floor, up a wall and over it, over a block and on, and its trace shows each part.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_program.h"
#include "platform/math/math.h"

namespace colony::testing {
namespace {

const std::string kDemo = std::string(COLONY_SOURCE_DIR) + "/assets/scenes/locomotion_demo.json";

struct Sample {
  Vec3 position{0.0f};
  Vec3 up{0.0f};
  bool grounded = false;
  bool done = false;
};

Vec3 vector_of(const std::string& text) {
  std::istringstream in(text);
  Vec3 v{0.0f};
  in >> v.x >> v.y >> v.z;
  return v;
}

class DemoSceneTest : public ::testing::Test {
 protected:
  // Runs the demo for `seconds` and keeps the walker's trace.
  void run(const std::string& seconds) {
    assets = make_temp_folder("colony-locomotion-demo");
    // The demo is build index 0 of its own build list; scenes live inside the assets folder.
    std::filesystem::copy_file(kDemo, assets + "/locomotion_demo.json");
    write_file(assets + "/build.json", nlohmann::json{{"scenes", {"locomotion_demo.json"}}}.dump());
    result = run_colony({"--headless", "--assets", assets, "--seconds", seconds, "--trace", "-"});
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      const nlohmann::json event = nlohmann::json::parse(line);
      const std::string kind = event.at("event");
      if (kind == "warning") warnings.push_back(event.at("message"));
      if (kind != "walker") continue;
      samples.push_back(Sample{vector_of(event.at("position")), vector_of(event.at("up")),
                               event.at("grounded") == "true", event.at("done") == "true"});
    }
  }
  ~DemoSceneTest() override {
    if (!assets.empty()) std::filesystem::remove_all(assets);
  }

  bool any(const std::function<bool(const Sample&)>& test) const {
    for (const Sample& s : samples)
      if (test(s)) return true;
    return false;
  }

  std::string assets;
  ProgramResult result;
  std::vector<Sample> samples;
  std::vector<std::string> warnings;
};

bool facing(Vec3 up, Vec3 normal) { return angle_between(up, normal) < 10.0f; }

TEST_F(DemoSceneTest, TheBodyWalksOverTheFloorUpTheWallOverTheBlockAndOn) {
  run("10");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_GT(samples.size(), 50u);

  // Across the floor toward the wall.
  EXPECT_TRUE(
      any([](const Sample& s) { return facing(s.up, kWorldUp) && s.position.y < 0.3f && s.position.z > 3.0f; }));
  // Clinging to the wall's face (z = 6), part way up.
  EXPECT_TRUE(any([](const Sample& s) {
    return facing(s.up, Vec3(0, 0, -1)) && std::abs(s.position.z - 5.75f) < 0.05f && s.position.y > 1.0f && s.grounded;
  }));
  // On the wall's top (y = 3).
  EXPECT_TRUE(any([](const Sample& s) {
    return facing(s.up, kWorldUp) && std::abs(s.position.y - 3.25f) < 0.05f && s.position.z > 6.0f && s.grounded;
  }));
  // Down its far face (z = 7).
  EXPECT_TRUE(any([](const Sample& s) {
    return facing(s.up, Vec3(0, 0, 1)) && std::abs(s.position.z - 7.25f) < 0.05f && s.position.y > 0.5f;
  }));
  // On the block's top (y = 1, z 10 to 12).
  EXPECT_TRUE(any([](const Sample& s) {
    return facing(s.up, kWorldUp) && std::abs(s.position.y - 1.25f) < 0.05f && s.position.z > 10.0f &&
           s.position.z < 12.0f;
  }));

  // At the end: past the block, turned onto the second leg of the path, on the floor.
  ASSERT_TRUE(samples.back().done);
  const Sample& last = samples.back();
  EXPECT_TRUE(last.grounded);
  EXPECT_NEAR(last.position.y, 0.25f, 0.02f);
  EXPECT_GT(last.position.z, 12.0f);
  EXPECT_GT(last.position.x, 2.0f);
  EXPECT_TRUE(facing(last.up, kWorldUp));
}

}  // namespace
}  // namespace colony::testing
