// Recordings: the input-script format they are written in reads back to the same
// script, bad recordings are refused at their place, a headless run replays its own
// recording to the same trace from the store it started with, and the soak's failure
// script replays the failure.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "platform/assets/asset_error.h"
#include "run_program.h"

namespace colony::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Reads in binary so that line ends are not translated: traces are compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fills the fields that all kinds share. What a kind needs beyond them (position, name, touch id,
// value, flag) is set by the caller on the event it has just pushed.
ScriptEvent event(ScriptEvent::Kind kind, long long frame, double time) {
  ScriptEvent e;
  e.kind = kind;
  e.frame = frame;
  e.time = time;
  return e;
}

// Builds a script with a start block, frame lengths and events, writes it to text, parses that
// text and compares field by field. Numbers are compared with plain equality throughout, so the
// writer must give enough digits for floats and doubles to come back bit for bit.
TEST(RecordingFormat, EveryKindOfEventReadsBackAsWritten) {
  using Kind = ScriptEvent::Kind;
  InputScript script;
  // The quotes have to be escaped in the JSON text and unescaped on the way back.
  script.comment = "a \"quoted\" comment";
  // In order: seed, scene, level, width, height, desktop, reachable and the stored preferences,
  // which are filled in below.
  script.start = RecordedStart{42, 1, 3, 800, 600, true, true, {}};
  // In key order, as a store lists them.
  script.start->prefs = {{"Interstitual Ad Switch", true, -1, 0}, {"Lock", true, 4, 0.0f}, {"sound", false, 0, 0.1f}};
  // Frame lengths as a desktop measures them: not short decimals, some runs of equal ones.
  script.frames = {1.0f / 60.0f, 0.0213f, 0.0213f, 0.0213f, 0.1f, 1e-7f, 0.033333335f};
  // A reference into the script, so the pushes below fill the script itself, and the same list
  // later serves as the expected one.
  std::vector<ScriptEvent>& e = script.events;
  e.push_back(event(Kind::Screen, 1, 0.0));
  e.back().position = Vec2(800, 600);
  e.push_back(event(Kind::MouseMove, 1, 0.0));
  e.back().position = Vec2(0.1f, 599.9f);
  e.push_back(event(Kind::MouseDown, 2, 1.0 / 60.0));
  // Thirds have no finite decimal form, so they come back equal only if enough digits are written.
  e.back().position = Vec2(1.0f / 3.0f, 2.0f / 3.0f);
  e.push_back(event(Kind::MouseUp, 2, 1.0 / 60.0));
  e.push_back(event(Kind::TouchDown, 3, 0.04));
  e.back().touch_id = 7;
  e.back().position = Vec2(10, 20);
  e.push_back(event(Kind::TouchMove, 3, 0.04));
  e.back().touch_id = 7;
  e.push_back(event(Kind::TouchUp, 3, 0.04));
  e.back().touch_id = 7;
  e.push_back(event(Kind::KeyDown, 4, 0.06));
  e.back().name = "LeftShift";
  e.push_back(event(Kind::KeyUp, 4, 0.06));
  e.back().name = "F12";
  e.push_back(event(Kind::LeftStick, 5, 0.08));
  // 1 is still a legal stick value; the refused recordings below go beyond it with 1.5 and -1.5.
  e.back().position = Vec2(-0.25f, 1.0f);
  e.push_back(event(Kind::RightStick, 5, 0.08));
  e.back().position = Vec2(0.7f, -0.3f);
  e.push_back(event(Kind::ButtonDown, 5, 0.08));
  e.back().name = "South";
  e.push_back(event(Kind::ButtonUp, 5, 0.08));
  e.back().name = "Back";
  e.push_back(event(Kind::Axis, 6, 0.1));
  e.back().name = "Vertical";
  e.back().value = -0.123456789f;
  e.push_back(event(Kind::Press, 6, 0.1));
  e.back().name = "HUD/Screens/Play/Eat";
  e.push_back(event(Kind::Release, 6, 0.1));
  e.back().name = "HUD/Screens/Play/Eat";
  e.push_back(event(Kind::Click, 6, 0.1));
  // A path with quotes and a space, to check that names are escaped just as the comment is.
  e.back().name = "Canvas/\"odd\" name";
  e.push_back(event(Kind::ReleaseAll, 7, 0.2));
  e.push_back(event(Kind::Reachable, 7, 0.2));
  e.back().flag = false;
  e.push_back(event(Kind::AdClose, 7, 0.2));
  e.push_back(event(Kind::Consent, 7, 0.2));
  e.push_back(event(Kind::ConsentLink, 7, 0.2));
  e.push_back(event(Kind::Quit, 8, 0.3));

  const InputScript back = parse_input_script_text(format_input_script(script), "recording.json");
  EXPECT_EQ(back.comment, script.comment);
  // Stops here if the start block is lost, because the lines below dereference it.
  ASSERT_TRUE(back.start);
  EXPECT_EQ(back.start->seed, 42u);
  EXPECT_EQ(back.start->scene, 1);
  EXPECT_EQ(back.start->level, 3);
  EXPECT_EQ(back.start->width, 800);
  EXPECT_EQ(back.start->height, 600);
  EXPECT_TRUE(back.start->desktop);
  EXPECT_EQ(back.start->reachable, true);
  // The size must match before the loop indexes three entries.
  ASSERT_EQ(back.start->prefs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.start->prefs[i].key, script.start->prefs[i].key);
    EXPECT_EQ(back.start->prefs[i].is_int, script.start->prefs[i].is_int);
    EXPECT_EQ(back.start->prefs[i].i, script.start->prefs[i].i);
    EXPECT_EQ(back.start->prefs[i].f, script.start->prefs[i].f) << "floats come back exactly";
  }
  // The three equal lengths of 0.0213 must come back as three separate entries, so the parsed list
  // has seven entries again.
  EXPECT_EQ(back.frames, script.frames) << "every frame length exactly, runs expanded";
  ASSERT_EQ(back.events.size(), e.size());
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(back.events[i].kind, e[i].kind);
    EXPECT_EQ(back.events[i].frame, e[i].frame);
    // Times such as 1.0 / 60.0 are doubles, so the digits that suffice for a float would not be
    // enough here.
    EXPECT_EQ(back.events[i].time, e[i].time);
    EXPECT_EQ(back.events[i].name, e[i].name);
    EXPECT_EQ(back.events[i].value, e[i].value);
    EXPECT_EQ(back.events[i].flag, e[i].flag);
    // The one Screen event is event 0, and its size is checked after the loop.
    if (e[i].kind != ScriptEvent::Kind::Screen) {
      EXPECT_EQ(back.events[i].position, e[i].position);
    }
    if (e[i].kind == ScriptEvent::Kind::TouchDown) {
      EXPECT_EQ(back.events[i].touch_id, 7);
    }
  }
  EXPECT_EQ(back.events[0].position, Vec2(800, 600));
}

TEST(RecordingFormat, RunsOfEqualFramesAreWrittenOnce) {
  InputScript script;
  // Written one by one, 100000 lengths of eleven characters would take over a million characters.
  // As one pair of length and count they fit within the 200 allowed below. The short decimal
  // 0.016666668 still reads back as the float nearest 1/60.
  script.frames.assign(100000, 1.0f / 60.0f);
  const std::string text = format_input_script(script);
  EXPECT_THAT(text, HasSubstr("[0.016666668, 100000]"));
  EXPECT_LT(text.size(), 200u);
}

// One refused script: what names the test case, so it may hold just letters, digits and
// underscores; text is the whole script; place is the path from the root of the JSON to the value
// that must be blamed.
struct BadRecording {
  const char* what;
  const char* text;
  const char* place;
};

class BadRecordings : public ::testing::TestWithParam<BadRecording> {};

TEST_P(BadRecordings, AreRefusedAtTheirPlace) {
  const BadRecording& b = GetParam();
  try {
    parse_input_script_text(b.text, "rec.json");
    // Reached when the parser accepts the text. An exception of a type other than AssetError is
    // not caught here and fails the test as well.
    FAIL() << "accepted: " << b.text;
  } catch (const AssetError& e) {
    // The place must match exactly. List positions count from 0, so the second length in [0.01,
    // -0.01] is /frames/1. A bad number inside a pair is blamed on the pair: a screen of [1280, 0]
    // gives /start/screen, without an index.
    EXPECT_EQ(e.place(), b.place) << e.what();
    EXPECT_THAT(e.what(), HasSubstr("rec.json"));
  }
}

// Each text holds a single defect, so there is just one place to blame. Where two keys clash, as
// with two kinds in one event or two types in one preference, the object that holds them is
// blamed, since neither key is wrong by itself.
INSTANTIATE_TEST_SUITE_P(
    Format, BadRecordings,
    ::testing::Values(
        BadRecording{"negative_frame", R"({"events": [], "frames": [0.01, -0.01]})", "/frames/1"},
        BadRecording{"frame_too_long", R"({"events": [], "frames": [2]})", "/frames/0"},
        BadRecording{"frame_over_a_second", R"({"events": [], "frames": [0.5, 1.5]})", "/frames/1"},
        BadRecording{"run_over_a_second", R"({"events": [], "frames": [[1.5, 3]]})", "/frames/0"},
        BadRecording{"run_of_negative", R"({"events": [], "frames": [[-0.5, 3]]})", "/frames/0"},
        BadRecording{"start_screen_fraction", R"({"events": [], "start": {"screen": [1280.5, 720]}})", "/start/screen"},
        BadRecording{"start_screen_height_zero", R"({"events": [], "start": {"screen": [1280, 0]}})", "/start/screen"},
        BadRecording{"run_without_count", R"({"events": [], "frames": [[0.01]]})", "/frames/0"},
        BadRecording{"run_of_none", R"({"events": [], "frames": [[0.01, 0]]})", "/frames/0"},
        BadRecording{"frames_not_a_list", R"({"events": [], "frames": 3})", "/frames"},
        BadRecording{"start_unknown_key", R"({"events": [], "start": {"speed": 1}})", "/start/speed"},
        BadRecording{"start_bad_screen", R"({"events": [], "start": {"screen": [0, 10]}})", "/start/screen"},
        BadRecording{"start_bad_services", R"({"events": [], "start": {"services": "phone"}})", "/start/services"},
        BadRecording{"pref_untyped", R"({"events": [], "start": {"prefs": {"Lock": 3}}})", "/start/prefs/Lock"},
        BadRecording{"pref_two_types", R"({"events": [], "start": {"prefs": {"Lock": {"int": 3, "float": 1}}}})",
                     "/start/prefs/Lock"},
        BadRecording{"frame_zero", R"({"events": [{"t": 0, "frame": 0, "quit": true}]})", "/events/0/frame"},
        BadRecording{"stick_too_far", R"({"events": [{"t": 0, "left_stick": [1.5, 0]}]})", "/events/0/left_stick"},
        BadRecording{"stick_too_low", R"({"events": [{"t": 0, "right_stick": [0, -1.5]}]})", "/events/0/right_stick"},
        BadRecording{"mouse_named", R"({"events": [{"t": 0, "mouse_down": ["a", 2]}]})", "/events/0/mouse_down"},
        BadRecording{"screen_height_fraction", R"({"events": [{"t": 0, "screen": [20, 10.5]}]})", "/events/0/screen"},
        BadRecording{"screen_too_wide", R"({"events": [{"t": 0, "screen": [20000, 10]}]})", "/events/0/screen"},
        BadRecording{"screen_too_high", R"({"events": [{"t": 0, "screen": [10, 20000]}]})", "/events/0/screen"},
        BadRecording{"unknown_button", R"({"events": [{"t": 0, "button_down": "Select"}]})", "/events/0/button_down"},
        BadRecording{"mouse_not_a_place", R"({"events": [{"t": 0, "mouse_move": "here"}]})", "/events/0/mouse_move"},
        BadRecording{"screen_not_whole", R"({"events": [{"t": 0, "screen": [10.5, 20]}]})", "/events/0/screen"},
        BadRecording{"reachable_text", R"({"events": [{"t": 0, "reachable": "yes"}]})", "/events/0/reachable"},
        BadRecording{"ad_open", R"({"events": [{"t": 0, "ad": "open"}]})", "/events/0/ad"},
        BadRecording{"consent_other", R"({"events": [{"t": 0, "consent": "accept"}]})", "/events/0/consent"},
        BadRecording{"release_all_false", R"({"events": [{"t": 0, "release_all": false}]})", "/events/0/release_all"},
        BadRecording{"two_kinds", R"({"events": [{"t": 0, "mouse_up": [1, 2], "release_all": true}]})", "/events/0"}),
    [](const auto& info) { return std::string(info.param.what); });

// A run's trace without its time stamps' source of difference: none is expected, so
// the whole text is compared.
class Replays : public ::testing::Test {
 protected:
  // Runs before each test, so the tests do not see one another's recordings and traces.
  void SetUp() override { folder = make_temp_folder("colony-replay"); }
  void TearDown() override { fs::remove_all(folder); }
  // Builds a path inside the test's folder and creates nothing.
  std::string file(const std::string& name) const { return folder + "/" + name; }
  std::string folder;
};

// The first run plays a script and writes both a trace and a recording; the second plays that
// recording with the same object watched. For the traces to match, the recording has to carry
// everything that shapes the run: the start, the length of each frame and the frame each event
// falls in.
TEST_F(Replays, AHeadlessRunReplaysItsRecordingToTheSameTrace) {
  const std::string script = std::string(COLONY_SOURCE_DIR) + "/tests/e2e/level0_eat.json";
  const ProgramResult live = run_colony({"--headless", "--script", script, "--seconds", "22", "--watch", "Player",
                                         "--trace", file("live.jsonl"), "--record", file("rec.json")});
  ASSERT_EQ(live.status, 0) << live.err;
  // No --seconds here: the length of the run comes from the recorded frames.
  const ProgramResult replay =
      run_colony({"--headless", "--script", file("rec.json"), "--watch", "Player", "--trace", file("replay.jsonl")});
  ASSERT_EQ(replay.status, 0) << replay.err;
  const std::string trace = read_file(file("live.jsonl"));
  // Shows that the run got as far as clearing the level and that the trace is not empty, so the
  // equality below means something.
  EXPECT_THAT(trace, HasSubstr("\"path\":\"HUD/Screens/Cleared\""));
  EXPECT_EQ(read_file(file("replay.jsonl")), trace);
}

// Plays a handwritten recording. Its frames last 0.02 s, so an event at 0.2 s comes after ten full
// frames and belongs to frame 11, and one at 0.6 s to frame 31. The checks then read the trace for
// writes to the store, which show what values the run started from.
TEST_F(Replays, AReplayStartsFromTheRecordedStoreAndSettings) {
  // A store where level 3 is open and the player has coins; the level-list button of
  // level 3 works only when the replay starts from it.
  write_file(file("rec.json"), R"({
    "start": {"seed": 7, "scene": 0, "screen": [1024, 768], "services": "headless",
              "prefs": {"Lock": {"int": 3}, "PolicyKey": {"int": 1}, "coins": {"int": 250}, "sound": {"float": 0.25}}},
    "frames": [[0.02, 100]],
    "events": [
      {"t": 0.2, "frame": 11, "click": "Canvas/Main/Levels"},
      {"t": 0.6, "frame": 31, "click": "Canvas/Levels/Level2"}
    ]})");
  // The trace goes to standard output here, so it is read from r.out instead of a file.
  const ProgramResult r = run_colony({"--headless", "--script", file("rec.json"), "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string level_write, coins_write, exit_line;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // The level and exit lines are overwritten on each match, so the last one counts. For the
    // coins the first write is kept.
    if (line.find("\"key\":\"Lvl\"") != std::string::npos) level_write = line;
    if (line.find("\"event\":\"exit\"") != std::string::npos) exit_line = line;
    if (coins_write.empty() && line.find("\"key\":\"coins\"") != std::string::npos) coins_write = line;
  }
  EXPECT_THAT(level_write, HasSubstr("\"frame\":31,")) << r.out;
  // The closing brace is part of the match, so a longer number such as 25 would not pass. Levels
  // count from 0 here, so level 3 is stored as 2.
  EXPECT_THAT(level_write, HasSubstr("\"value\":2}")) << "level 3's button was open";
  EXPECT_THAT(coins_write, HasSubstr("\"value\":300}")) << "the ad's 50 coins on the recorded 250, written once";
  EXPECT_THAT(r.out, Not(HasSubstr("\"dialog\":\"shown\""))) << "the terms were accepted in the recorded store";
  // The float nearest 0.02 lies a hair below it, so a hundred frames add up to just under 2
  // seconds, and the time starts with 1.99.
  EXPECT_THAT(exit_line, HasSubstr("\"frame\":100,\"game_time\":1.99"))
      << "as many frames as recorded, of their length";
}

// Runs the soak twice: on the normal assets, where it must end clean and leave no file, and on a
// tiny world made to fail, where it must exit with 1 and write a script. That script is then
// replayed to see the same fall.
TEST_F(Replays, TheSoakPlaysCleanAndItsFailureScriptReplaysTheFailure) {
  const ProgramResult clean = run_colony({"--soak", "1", "--seed", "3", "--record", file("clean.json")});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_THAT(clean.out, HasSubstr("soak: clean"));
  EXPECT_THAT(clean.out, HasSubstr("soak: levels entered"));
  EXPECT_FALSE(fs::exists(file("clean.json"))) << "a clean run writes no script";

  // A world with a body and nothing under it: it falls for good.
  fs::create_directories(file("assets/scenes"));
  // The build file names the scenes by paths relative to the assets folder, so the soak enters the
  // void scene and no other.
  write_file(file("assets/build.json"), R"({"scenes": ["scenes/void.json"]})");
  write_file(file("assets/scenes/void.json"), R"({"format": 1, "objects": [
    {"name": "Ground", "position": [0, 0, 0]},
    {"name": "Stone", "position": [0, 2, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.3}]}
  ]})");
  const ProgramResult fall =
      run_colony({"--soak", "1", "--seed", "5", "--assets", file("assets"), "--record", file("fall.json")});
  EXPECT_EQ(fall.status, 1) << fall.out << fall.err;
  EXPECT_THAT(fall.out, HasSubstr("Stone has been below the world's floor"));
  EXPECT_THAT(fall.out, HasSubstr("seed 5"));
  // The replay below needs this file, so the test stops here without it.
  ASSERT_TRUE(fs::exists(file("fall.json")));
  const ProgramResult replay = run_colony(
      {"--headless", "--assets", file("assets"), "--script", file("fall.json"), "--watch", "Stone", "--trace", "-"});
  // A replay shows the failure but does not judge it, so it ends with status 0 where the soak
  // ended with 1.
  ASSERT_EQ(replay.status, 0) << replay.err;
  // The replay ends where the soak stopped, with the stone as far down.
  const size_t last = replay.out.rfind("\"path\":\"Stone\"");
  ASSERT_NE(last, std::string::npos);
  // Cuts the output at the start of the last line about the stone. If that is the very first line,
  // rfind gives npos, and adding 1 wraps to 0, the start of the text.
  const std::string line = replay.out.substr(replay.out.rfind('\n', last) + 1);
  // The searched key with its bracket is 12 characters long, so the search for a comma starts at x
  // and stops behind it. For "position":[0,-5.2,0] the text after that comma starts with -5.2, and
  // stof stops reading at the next comma.
  const size_t y = line.find(',', line.find("\"position\":[") + 12);
  // The stone starts at y = 2, so being below -3 means it has fallen more than 5 units.
  EXPECT_LT(std::stof(line.substr(y + 1)), -3.0f) << line;
}

}  // namespace
}  // namespace colony::testing
