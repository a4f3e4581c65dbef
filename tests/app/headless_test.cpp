// The headless program end to end: a long run of an empty scene with a trace, and each
// kind of bad input rejected with status 2 and a message naming the file and the place.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "run_program.h"

namespace colony::testing {
namespace {

std::string assets_with_scene(const std::string& scene_text) {
  std::string folder = make_temp_folder("colony-assets");
  write_file(folder + "/build.json", R"({"scenes": ["scenes/only.json"]})");
  write_file(folder + "/scenes/only.json", scene_text);
  return folder;
}

TEST(Headless, RunsAnEmptySceneForTenThousandFramesWithATrace) {
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": [{"name": "Empty"}]})");
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "10000", "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string first;
  std::string line;
  std::string last;
  std::getline(lines, first);
  while (std::getline(lines, line)) last = line;
  EXPECT_NE(first.find(R"("event":"scene")"), std::string::npos) << first;
  EXPECT_NE(last.find(R"("event":"exit")"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("frame":10000)"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("status":0)"), std::string::npos) << last;
  std::filesystem::remove_all(assets);
}

struct BadScene {
  const char* name;
  const char* scene;
  const char* place;     // expected in the message
  const char* expected;  // expected in the message
};

void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

class HeadlessBadScene : public ::testing::TestWithParam<BadScene> {};

TEST_P(HeadlessBadScene, IsRejectedWithTheFileAndThePlace) {
  const BadScene& c = GetParam();
  const std::string assets = assets_with_scene(c.scene);
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("scenes/only.json"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.place), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
  std::filesystem::remove_all(assets);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeadlessBadScene,
    ::testing::Values(
        BadScene{"syntax", "{\"format\": 1,\n \"objects\": [ }", "line 2", "not valid JSON"},
        BadScene{"unknown_component", R"({"format":1,"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
                 "/objects/0/components/0/type", "unknown component type \"Nope\""},
        BadScene{"unknown_field",
                 R"({"format":1,"objects":[{"name":"A","components":[{"type":"BoxCollider","sise":[1,1,1]}]}]})",
                 "/objects/0/components/0/sise", "unknown field \"sise\""},
        BadScene{"wrong_type",
                 R"({"format":1,"objects":[{"name":"A","components":[{"type":"BoxCollider","size":"big"}]}]})",
                 "/objects/0/components/0/size", "expected a list of 3 numbers"},
        BadScene{"unresolved_reference",
                 R"({"format":1,"objects":[{"name":"A","components":[{"type":"AudioSource"},{"type":"Animator"}]},
                    {"name":"B","components":[{"type":"FollowCamera","target":"World/Nobody"}]}]})",
                 "/objects/1/components/0/target", "resolves to no object"},
        BadScene{"missing_template",
                 R"({"format":1,"objects":[{"name":"B","components":[{"type":"FollowCamera","target":"#Ghost"}]}]})",
                 "/objects/0/components/0/target", "\"#Ghost\" resolves to no object"},
        BadScene{"wrong_format", R"({"format":7,"objects":[]})", "/format", "format version 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Headless, RejectsABadOptionWithStatusTwo) {
  const ProgramResult r = run_colony({"--headless", "--frames", "-4"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty() && r.out.empty());
}

TEST(Headless, RejectsABadScriptNamingThePlace) {
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": []})");
  const std::string script = assets + "/script.json";
  write_file(script, R"({"events": [{"t": 0.5, "axis": "Sideways", "value": 1}]})");
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "3", "--script", script});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("script.json"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("/events/0/axis"), std::string::npos) << r.err;
  std::filesystem::remove_all(assets);
}

TEST(Headless, RejectsAMissingAssetsFolder) {
  const ProgramResult r = run_colony({"--headless", "--assets", "/nonexistent/colony", "--frames", "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("build.json"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace colony::testing
