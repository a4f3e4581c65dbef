/*
 * Covers three diagnostics: debug lines that last one frame, a trace file of JSON lines, and log
 * warnings passed to listeners. All three are reached through static or free functions, so the
 * tests switch drawing, tracing and quiet logging on and off themselves. Trace events come both
 * from direct calls and from changes to the time scale and preferences.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/debug/debug_draw.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/scene.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Draws one ray a frame, its length the frame number, so a frame's lines are told apart.
class RayCaster : public Component {
 public:
  void update() override { DebugDraw::ray(Vec3(0.0f), Vec3(0, 0, static_cast<float>(Time::frame_count()))); }
};

TEST(DebugDrawing, ShowsTheLinesOfTheFrameJustRunAndOnlyThose) {
  TestWorld world;
  DebugDraw::set_enabled(true);
  world.add<RayCaster>(world.object("Eye"));
  world.frames(3);
  // Three frames drew one ray each, so a single line means the older ones were dropped.
  ASSERT_EQ(DebugDraw::lines().size(), 1u);
  EXPECT_EQ(DebugDraw::lines()[0].to, Vec3(0, 0, 3)) << "the frame just run, not the one before";
  EXPECT_EQ(DebugDraw::lines()[0].color, Vec4(1, 0, 0, 1)) << "rays are red unless told";

  world.scene().find("Eye")->set_active(false);
  world.frames(1);
  EXPECT_THAT(DebugDraw::lines(), IsEmpty()) << "lines last one frame";

  DebugDraw::set_enabled(false);
  // The caster runs again, so the empty list below comes from the switch and not from a lack of
  // calls.
  world.scene().find("Eye")->set_active(true);
  world.frames(1);
  EXPECT_THAT(DebugDraw::lines(), IsEmpty()) << "nothing is recorded while drawing is off";
}

std::vector<json> lines_of(const std::filesystem::path& file) {
  std::vector<json> out;
  std::ifstream in(file);
  // The parser throws on a line that is not one complete JSON value, so an event split over two
  // lines fails the test here.
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

TEST(Trace, OneJsonLinePerEventStampedWithTheEnginesClock) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "trace.jsonl";
  {
    TestWorld world;
    Trace::open(file.string());
    world.frames(3, 0.5f);
    // Changing the scale writes an event by itself, stamped with the last frame run, which is 3.
    Time::set_time_scale(0.5f);
    world.frames(1, 0.5f);
    world.engine().prefs().set_int("Lvl", 3);
    world.engine().prefs().set_float("music", 0.25f);
    Trace::warning("a call ended");
    Trace::text("HUD/Objective", "Eat \"this\"\n");
    Trace::active("HUD/Cleared", false);
    Trace::exit(0);
    Trace::close();
  }
  const std::vector<json> lines = lines_of(file);
  // One time scale change, two preferences and four direct calls make seven. Opening the trace and
  // running frames add no lines.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0]["frame"], 3) << "set between frames 3 and 4";
  for (size_t i = 1; i < lines.size(); ++i) {
    const json& line = lines[i];
    EXPECT_EQ(line["frame"], 4);
    // Real time ignores the scale: 4 * 0.5 = 2.0. Game time is 3 * 0.5 + 0.5 * 0.5 = 1.75.
    EXPECT_DOUBLE_EQ(line["real_time"].get<double>(), 2.0);
    EXPECT_DOUBLE_EQ(line["game_time"].get<double>(), 1.75) << "three frames of 0.5 s, then one at half speed";
  }
  EXPECT_EQ(lines[0]["event"], "timescale");
  EXPECT_EQ(lines[0]["value"], 0.5);
  EXPECT_EQ(lines[1]["event"], "pref");
  EXPECT_EQ(lines[1]["key"], "Lvl");
  EXPECT_EQ(lines[1]["type"], "int");
  EXPECT_EQ(lines[1]["value"], 3);
  EXPECT_EQ(lines[2]["type"], "float");
  EXPECT_EQ(lines[2]["value"], 0.25);
  EXPECT_EQ(lines[3]["event"], "warning");
  EXPECT_EQ(lines[3]["message"], "a call ended");
  EXPECT_EQ(lines[4]["text"], "Eat \"this\"\n") << "text is escaped, one event stays one line";
  EXPECT_EQ(lines[5]["active"], false);
  EXPECT_EQ(lines[6]["event"], "exit");
}

TEST(Trace, NothingIsWrittenOnceClosedAndABadPathIsAnError) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "trace.jsonl";
  Trace::open(file.string());
  Trace::scene(1);
  Trace::close();
  // An event after closing is dropped without an error, so the file keeps its single line.
  Trace::scene(0);
  EXPECT_EQ(lines_of(file).size(), 1u);
  EXPECT_FALSE(Trace::enabled());
  // Opening does not create missing parent folders.
  EXPECT_THROW(Trace::open((folder.path() / "no" / "such" / "folder" / "t.jsonl").string()), std::runtime_error);
}

TEST(DebugLog, WarningsReachEveryListenerUntilItLeaves) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  log::set_quiet(true);
  const int a = log::add_warning_listener([&](std::string_view line) { first.emplace_back(line); });
  int b = 0;
  // The listener captures b by reference and reads it only when called, after the assignment has
  // stored the real id. That is why b is declared first.
  b = log::add_warning_listener([&](std::string_view line) {
    second.emplace_back(line);
    log::remove_warning_listener(b);  // leaving from inside a call is allowed
  });
  // Both listeners get this line. The second removes itself during the call, so the listener list
  // changes while the warning is being delivered.
  log::warning("one");
  log::warning("two");
  log::info("not a warning");
  log::remove_warning_listener(a);
  log::warning("three");
  log::set_quiet(false);
  EXPECT_THAT(first, ElementsAre("one", "two"));
  EXPECT_THAT(second, ElementsAre("one"));
}

}  // namespace
}  // namespace colony::test
