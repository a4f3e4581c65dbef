// The headless program end to end: a long run of an empty scene with a trace, and each
// kind of bad input rejected with status 2 and a message naming the file and the place.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "run_program.h"

namespace colony::testing {
namespace {

// Builds the smallest assets folder for a run: a build.json that lists one scene, and that scene's
// text written exactly as given, so malformed JSON reaches the program untouched. The caller gets
// the folder's path and has to remove it.
std::string assets_with_scene(const std::string& scene_text) {
  std::string folder = make_temp_folder("colony-assets");
  write_file(folder + "/build.json", R"({"scenes": ["scenes/only.json"]})");
  write_file(folder + "/scenes/only.json", scene_text);
  return folder;
}

TEST(Headless, RunsAnEmptySceneForTenThousandFramesWithATrace) {
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": [{"name": "Empty"}]})");
  // The dash sends the trace to standard output, which is why the test reads it from r.out below.
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "10000", "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string first;
  std::string line;
  std::string last;
  // The first line is taken on its own because the loop below keeps only the latest line it has
  // read. The scene event has to open the trace and the exit event has to close it.
  std::getline(lines, first);
  while (std::getline(lines, line)) last = line;
  EXPECT_NE(first.find(R"("event":"scene")"), std::string::npos) << first;
  EXPECT_NE(last.find(R"("event":"exit")"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("frame":10000)"), std::string::npos) << last;
  EXPECT_NE(last.find(R"("status":0)"), std::string::npos) << last;
  std::filesystem::remove_all(assets);
}

// One scene the program must refuse. The name becomes the end of the test's name, so it has to be
// unique in the list and made of letters, digits and underscores.
struct BadScene {
  const char* name;
  const char* scene;
  const char* place;     // expected in the message
  const char* expected;  // expected in the message
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

class HeadlessBadScene : public ::testing::TestWithParam<BadScene> {};

// Runs once for each entry of the list below. The three texts are looked for separately, so the
// message may be reworded around them as long as it still carries the file, the place and the
// reason.
TEST_P(HeadlessBadScene, IsRejectedWithTheFileAndThePlace) {
  const BadScene& c = GetParam();
  const std::string assets = assets_with_scene(c.scene);
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "3"});
  // EXPECT rather than ASSERT, so a wrong status still lets the message checks and the removal of
  // the folder run.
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

// Only the status is fixed here, not the wording: the last check asks that something was written
// to at least one of the two streams.
TEST(Headless, RejectsABadOptionWithStatusTwo) {
  const ProgramResult r = run_colony({"--headless", "--frames", "-4"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(r.err.empty() && r.out.empty());
}

// CLI11's own checks let these through: nan compares false with every bound, and an
// unsigned option takes -1 and numbers past its range without a word.
TEST(Headless, RejectsNumbersThatAreNoNumbersWithStatusTwo) {
  // Each row holds an option and its value, which the loop reads as arguments[0] and arguments[1].
  // The message is matched as a part of the error output, so a row may stop before the value that
  // was found.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--dt", "nan"}, "--dt: expected a finite number, found \"nan\""},
      {{"--dt", "inf"}, "--dt: expected a finite number"},
      {{"--seconds", "nan"}, "--seconds: expected a finite number"},
      {{"--seconds", "0"}, "--seconds: expected a number above 0"},
      {{"--soak", "nan"}, "--soak: expected a finite number"},
      {{"--seed", "-1"}, "--seed: expected a whole number from 0 to 18446744073709551615, found \"-1\""},
      {{"--seed", "99999999999999999999"}, "--seed: expected a whole number from 0 to 18446744073709551615"},
      {{"--seed", "12abc"}, "--seed: expected a whole number"},
      // The bound is written short, not as the 309 digits of the largest double.
      {{"--scene", "-1"}, "--scene: expected a whole number, 0 or more, found \"-1\""},
      {{"--at", "-1"}, "--at: expected a number from 0 to 1e+09, found -1"},
      {{"--frames", "0"}, "--frames: expected a whole number, 1 or more"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // The two options that set the run's length are tried alone. With an added --frames 1 the
    // command line would carry two lengths, and a refusal might be about that instead of the value
    // under test.
    if (c.arguments[0] != "--seconds" && c.arguments[0] != "--frames")
      arguments.insert(arguments.end(), {"--frames", "1"});
    const ProgramResult r = run_colony(arguments);
    // All rows share one test, so the option and its value are printed to tell which row failed.
    EXPECT_EQ(r.status, 2) << c.arguments[0] << " " << c.arguments[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Keeps the message short enough to read: a bound written out with 309 digits would break this
    // limit by itself.
    EXPECT_LT(r.err.size(), 200u) << r.err;
  }
  // The largest seed is a seed.
  const ProgramResult largest = run_colony({"--headless", "--frames", "1", "--seed", "18446744073709551615"});
  // 18446744073709551615 is 2^64 - 1, the upper end named in the messages above, so this shows
  // that the range includes its end.
  EXPECT_EQ(largest.status, 0) << largest.err;
}

// Watches one path that exists and one that doesn't in the same run, to see that the error names
// the right one.
TEST(Headless, RejectsAWatchedPathThatNamesNothing) {
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": [{"name": "Empty"}]})");
  const ProgramResult r =
      run_colony({"--headless", "--assets", assets, "--frames", "30", "--watch", "Empty", "--watch", "World/Nobody"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--watch World/Nobody"), std::string::npos) << r.err;
  // The path that does resolve must not be blamed along with the other.
  EXPECT_EQ(r.err.find("--watch Empty"), std::string::npos) << r.err;
  // The same scene with the good path alone has to succeed, which ties the status 2 above to the
  // missing object and not to the use of --watch.
  const ProgramResult found = run_colony({"--headless", "--assets", assets, "--frames", "30", "--watch", "Empty"});
  EXPECT_EQ(found.status, 0) << found.err;
  std::filesystem::remove_all(assets);
}

// Two presses at the same time, the second on a hidden control: the message names the
// second event, not the first one that shares its time.
TEST(Headless, AFailedPressIsReportedAtItsOwnEvent) {
  // Both buttons have the same components and size. What sets Hidden apart is that it is inactive,
  // so that must be what makes its press fail.
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": [{"name": "Hud",
      "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "Shown", "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Button"}]},
        {"name": "Hidden", "active": false,
         "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Button"}]}]}]})");
  const std::string script = assets + "/script.json";
  write_file(script, R"({"events": [{"t": 0.1, "click": "Hud/Shown"}, {"t": 0.1, "click": "Hud/Hidden"}]})");
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "30", "--script", script});
  EXPECT_EQ(r.status, 2);
  // Events are counted from 0, so the second one is /events/1. Looking the event up by its time of
  // 0.1 would give /events/0.
  EXPECT_NE(r.err.find("/events/1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Hud/Hidden"), std::string::npos) << r.err;
  std::filesystem::remove_all(assets);
}

// Lets the program make a real store, raises the version number inside the file, and runs again on
// it. The second run has to stop with an error and leave the file as it was.
TEST(Headless, RefusesAPreferenceStoreOfANewerVersionAndLeavesIt) {
  const std::string assets = assets_with_scene(R"({"format": 1, "objects": [{"name": "Empty"}]})");
  const std::string store = assets + "/prefs.db";
  // This run creates the store that is patched below. It is an ASSERT because the rest of the test
  // has nothing to work on without that file.
  ASSERT_EQ(run_colony({"--headless", "--assets", assets, "--frames", "1", "--prefs", store, "--level", "4"}).status,
            0);
  // The schema version is the big-endian number at byte 60 of the file's header.
  std::string bytes;
  {
    // The inner block closes the stream before the file is written again. The empty braces in the
    // next call stand for the end-of-stream iterator.
    std::ifstream in(store, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Makes sure that the four version bytes, 60 to 63, exist before one of them is changed.
  ASSERT_GT(bytes.size(), 64u);
  // Byte 63 is the lowest of the four, so 00 00 00 01 would become 00 00 00 02. The test relies on
  // 2 being above the version the program writes; when that version goes up, this number has to go
  // up too.
  bytes[63] = 2;
  write_file(store, bytes);
  const ProgramResult r = run_colony({"--headless", "--assets", assets, "--frames", "1", "--prefs", store});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("newer version"), std::string::npos) << r.err;
  std::string after;
  {
    std::ifstream in(store, std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Compares the whole file, so a changed header or a partial upgrade would show up as well.
  EXPECT_EQ(after, bytes) << "left untouched";
  // The store must not be set aside under a .broken name either, as a copy or by renaming.
  for (const auto& entry : std::filesystem::directory_iterator(assets))
    EXPECT_EQ(entry.path().filename().string().find(".broken"), std::string::npos) << entry.path();
  std::filesystem::remove_all(assets);
}

// The scene is valid and has no objects, so the unknown axis name in the script is the one thing
// left to refuse.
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

// The message is expected to name build.json, the file looked for inside the folder. There is no
// temporary folder here to remove.
TEST(Headless, RejectsAMissingAssetsFolder) {
  const ProgramResult r = run_colony({"--headless", "--assets", "/nonexistent/colony", "--frames", "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("build.json"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace colony::testing
