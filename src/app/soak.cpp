/*
 * Plays the game headless for a set stretch of game time with a seeded random player, and stops at
 * the first sign of trouble. In each frame the player queues or releases input, the recorder wraps
 * the engine step, and the loop then checks transforms, object counts and logged warnings; once a
 * game minute it also checks memory, frame times and the stored preferences. Scene changes, wins
 * and losses arrive through the trace listener, which leaves a pending scene number for the loop
 * to pick up before the next step. A non-empty failure text is the shared stop signal. After a
 * failure the recorded input is written out as a script, so that the run can be replayed.
 */
#include "app/soak.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/engine_setup.h"
#include "app/recorder.h"
#include "core/pref_keys.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/silent_audio_backend.h"
#include "platform/consent/consent_dialog.h"
#include "platform/debug/log.h"
#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/input/joystick.h"
#include "platform/input/key_button.h"
#include "platform/locomotion/locomotion_body.h"
#include "platform/math/random.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/pref_store.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"

namespace colony {
namespace {

using Clock = std::chrono::steady_clock;

// How far under the lowest thing a level was built with a body may go, and for how long.
constexpr float kFloorMargin = 5.0f;
// Counted in game time without a break: a body seen at or above the floor for one frame starts
// again from zero.
constexpr double kBelowFloorSeconds = 1.0;
// Resident memory may grow this much over what the first minutes settled at (a leak of
// a scene's worth each time something happens shows within the hour).
constexpr double kMemoryGrowthFactor = 1.2;
// Added after the factor, so a small process gets some room too: a baseline of 100 MB allows 100 *
// 1.2 + 8 = 128 MB.
constexpr double kMemorySlackMb = 8.0;
// The baseline is the highest of these first samples, so the growth check starts with minute 4.
constexpr int kMemoryBaselineMinutes = 3;
// Memory that keeps growing: the least of the last minutes above the most of the early
// ones (after the baseline) by this much.
constexpr int kMemoryWindowMinutes = 10;
// The first comparison comes at minute 24, the most of minutes 4 to 13 against the least of
// minutes 15 to 24. Taking the least of the recent ones keeps a single spike from counting as a
// leak.
constexpr double kMemoryTrendMb = 4.0;
// Objects in a scene may grow this much over the most the first visits had.
constexpr double kObjectGrowthFactor = 2.0;
// Added after the factor: a scene that peaked at 300 objects may hold 2 * 300 + 100 = 700.
constexpr size_t kObjectSlack = 100;
// Peaks are collected during this much game time and then frozen. A level first entered later has
// no peak and is not compared.
constexpr double kObjectBaselineSeconds = 300.0;
// A frame much slower than the first minute's slowest, or a minute whose typical frame is.
constexpr double kSlowFrameFactor = 10.0;
// The limit is the larger of the two: a first minute with a slowest frame of 20 ms gives 200 ms,
// so 500 ms applies, while one of 80 ms gives 800 ms.
constexpr double kSlowFrameFloorSeconds = 0.5;
constexpr double kSlowMedianFactor = 4.0;
// Game time in one level before the player goes home to try another.
constexpr double kShortestVisit = 45.0, kLongestVisit = 150.0;
// A player always gets somewhere: no scene change in this much play is a stuck game.
constexpr double kStuckSeconds = 300.0;
// A level list with this many levels, all unlocked for the run.
constexpr int kLevels = 9;

// The second number in statm is the resident size in pages, so 25600 pages of 4096 bytes come to
// 100 MB. If the file cannot be read the result is 0.
double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// False as soon as one component is NaN or infinite. Comparisons with NaN are false, so a plain
// range check such as the floor test would not notice it.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Depth first, parent before children. The walk cannot be cut short, so a visitor that is done has
// to return early by itself.
void visit_objects(GameObject& object, const std::function<void(GameObject&)>& visit) {
  visit(object);
  for (auto& child : object.children()) visit_objects(*child, visit);
}

// Warnings and errors of the debug log and of the libraries' own spdlog calls.
class WarningSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Swaps the list for an empty one under the sink's lock, so each message is handed over once,
  // even if other threads are logging.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

 protected:
  // The base class calls this with its mutex held, so the list needs no lock of its own here. The
  // payload is a view of the logger's buffer and has to be copied to outlive the call.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (msg.level >= spdlog::level::warn) messages_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> messages_;
};

// Warnings the shipped game gives in ordinary play: not faults.
bool expected_warning(const std::string& message) {
  // These are compared with the bare message, without the time or level a formatted line would
  // carry, so each prefix must match from the first character.
  static const char* const kExpected[] = {
      "ads: ",  // the ad stand-in's no-fill and pacing notes
      // A baked walkable mesh that is missing or was replaced by another run's (tests share
      // one cache folder) is built again: slower, not wrong.
      "navigation mesh cache: ",
  };
  for (const char* prefix : kExpected)
    if (message.rfind(prefix, 0) == 0) return true;
  return false;
}

// A snapshot of one control, taken for a single decision. The kind picks the gesture in use();
// Button is what remains when none of the special components is found.
struct Control {
  std::string path;
  ScreenRect rect;
  enum class Kind { Button, Hold, Slider, Joystick } kind = Kind::Button;
};

// A player who does plausible things at random: walks, turns, runs, lets go, presses
// whatever is on screen, drags the view and the sliders, closes ads and the terms dialog,
// and goes home now and then to play another level.
class Player {
 public:
  Player(Engine& engine, Recorder& recorder, uint64_t seed)
      : engine_(engine), recorder_(recorder), random_(seed ^ 0x5eed5eedULL) {}

  void before_frame();
  // Called once for each level entered. The visit count steers decide() towards levels played
  // less, and the time to leave is drawn afresh, 45 to 150 s of game time from now.
  void entered_level(int level) {
    ++visits_[level];
    leave_at_ = now() + random_.range(static_cast<float>(kShortestVisit), static_cast<float>(kLongestVisit));
    in_level_ = true;
  }
  void entered_menu() { in_level_ = false; }

 private:
  // Visits are measured in game time, but gestures and decisions in the clock's real time, so a
  // finger is still lifted and a button still pressed while game time stands still.
  double now() const { return engine_.clock().game_time; }
  double real_now() const { return engine_.clock().real_time; }
  // Closing an ad or the dialog is a direct call, not a touch, so it must be added to the
  // recording by itself for a replay to repeat it.
  void program_event(ScriptEvent::Kind kind) {
    ScriptEvent e;
    e.kind = kind;
    recorder_.add(e);
  }
  std::vector<Control> controls() const;
  const Control* find(const std::vector<Control>& all, const std::string& suffix) const;
  void decide();
  void use(const Control& control);
  // The action runs in the first before_frame() at or after its time, so delays are rounded up to
  // whole frames. Actions capture plain values and look up the current input module when they run,
  // not when they are queued.
  void later(double delay, std::function<void()> action) {
    pending_.push_back({real_now() + delay, std::move(action)});
  }
  // Ids go round 1 to 9 and then 0, so gestures that overlap get different fingers unless ten more
  // start before the first one ends.
  int finger() { return next_finger_ = (next_finger_ + 1) % 10; }
  // Keeps a tenth of the size away from each edge: a rectangle at x 50 and 100 wide gives x from
  // 60 to 140.
  Vec2 random_point_in(const ScreenRect& r) {
    return {r.x + random_.range(0.1f, 0.9f) * r.width, r.y + random_.range(0.1f, 0.9f) * r.height};
  }

  Engine& engine_;
  Recorder& recorder_;
  Random random_;
  double next_decision_ = 0.5;
  double leave_at_ = 0.0;
  bool in_level_ = false;
  std::map<int, int> visits_;
  struct Pending {
    double at;
    std::function<void()> action;
  };
  std::vector<Pending> pending_;
  int next_finger_ = 0;
};

// Rebuilt for each decision, since what can be reached changes with screens and popups. The hit
// test at the centre must return the object itself, so a covered control is left out.
std::vector<Control> Player::controls() const {
  std::vector<Control> out;
  UiSystem& ui = engine_.scene().system<UiSystem>();
  ui.visit_screen([&](GameObject& object, const ScreenRect& rect) {
    if (rect.width < 2 || rect.height < 2) return;
    // Only what a finger on its centre would reach: shown, interactable, not covered.
    if (ui.hit_test(rect.center()) != &object) return;
    Control c;
    c.path = object.path();
    c.rect = rect;
    // The first match wins, so an object with several of these components is treated as a slider
    // before a joystick, and as a joystick before a held key.
    if (object.get_component<Slider>())
      c.kind = Control::Kind::Slider;
    else if (object.get_component<Joystick>())
      c.kind = Control::Kind::Joystick;
    else if (object.get_component<KeyButton>())
      c.kind = Control::Kind::Hold;
    // Quitting ends the run: the one control a soak leaves alone.
    if (c.path.size() >= 5 && c.path.compare(c.path.size() - 5, 5, "/Quit") == 0) return;
    out.push_back(std::move(c));
  });
  return out;
}

// Returns the first control whose path ends in the suffix, or null. The pointer goes into the
// given list and is good only as long as that list is. The leading slash in the suffixes used here
// makes the last name match whole, not just its end.
const Control* Player::find(const std::vector<Control>& all, const std::string& suffix) const {
  for (const Control& c : all)
    if (c.path.size() >= suffix.size() && c.path.compare(c.path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return &c;
  return nullptr;
}

// The finger goes down at once; its moves and its release are queued with later(). Each branch
// queues exactly one touch_up for its touch_down, or the finger would stay down for the rest of
// the run.
void Player::use(const Control& control) {
  InputModule& input = *InputModule::current();
  const int id = finger();
  const Vec2 at = control.rect.center();
  switch (control.kind) {
    case Control::Kind::Button: {
      input.touch_down(id, at);
      later(random_.range(0.03f, 0.25f), [id, at] { InputModule::current()->touch_up(id, at); });
      break;
    }
    case Control::Kind::Hold: {
      input.touch_down(id, at);
      later(random_.range(0.1f, 2.5f), [id, at] { InputModule::current()->touch_up(id, at); });
      break;
    }
    case Control::Kind::Slider: {
      // Grab the knob's track somewhere and slide along it.
      const Vec2 from = random_point_in(control.rect);
      // The end may lie a tenth of the width outside on either side, to try both stops: a slider
      // at x 100 and 200 wide gives 80 to 320.
      const Vec2 to(control.rect.x + random_.range(-0.1f, 1.1f) * control.rect.width, from.y);
      input.touch_down(id, from);
      // Four equal moves at 0.05, 0.10, 0.15 and 0.20 s, the last one at the end point, so the
      // release at 0.25 s does not jump.
      for (int step = 1; step <= 4; ++step) {
        const Vec2 p = from + (to - from) * (static_cast<float>(step) / 4.0f);
        later(0.05 * step, [id, p] { InputModule::current()->touch_move(id, p); });
      }
      later(0.25, [id, to] { InputModule::current()->touch_up(id, to); });
      break;
    }
    case Control::Kind::Joystick: {
      const float angle = random_.range(0.0f, 6.2831853f);
      // From a fifth of the half width to a fifth beyond it: a stick 100 pixels wide is pulled 10
      // to 60 pixels from its centre, so pulls past the rim happen too.
      const float reach = random_.range(0.2f, 1.2f) * control.rect.width * 0.5f;
      const Vec2 to = at + Vec2(std::cos(angle), std::sin(angle)) * reach;
      input.touch_down(id, at);
      later(0.05, [id, to] { InputModule::current()->touch_move(id, to); });
      later(random_.range(0.3f, 3.0f), [id, to] { InputModule::current()->touch_up(id, to); });
      break;
    }
  }
}

// Runs what is due and then makes at most one decision, so releases from earlier gestures come
// before new touches in the same frame.
void Player::before_frame() {
  const double t = real_now();
  for (size_t i = 0; i < pending_.size();) {
    if (pending_[i].at <= t) {
      // Taken out of the list before it runs, so the list is already consistent if the action
      // queues something more. The index stays put because erasing moves the next entry into this
      // slot; the order is kept, so moves that fall due together still run in sequence.
      auto action = std::move(pending_[i].action);
      pending_.erase(pending_.begin() + static_cast<long>(i));
      action();
    } else {
      ++i;
    }
  }
  if (t >= next_decision_) {
    decide();
    next_decision_ = t + random_.range(0.15f, 1.5f);
  }
}

// What blocks the screen comes first: the terms dialog, then an ad, then the wish to go home, then
// the level list, and last a random act. Each call draws from the seeded generator, so adding or
// reordering a draw changes what every seed plays from there on.
void Player::decide() {
  InputModule& input = *InputModule::current();
  if (ConsentDialog* dialog = ConsentDialog::showing_dialog()) {
    // About one time in ten the policy link is opened instead and the dialog stays, so a later
    // decision has to deal with it again.
    if (random_.value() < 0.1f && !dialog->policy_link().empty()) {
      program_event(ScriptEvent::Kind::ConsentLink);
      device().open_link(dialog->policy_link());
    } else {
      program_event(ScriptEvent::Kind::Consent);
      dialog->close();
    }
    return;
  }
  // A full-screen ad takes every touch: close it, or wait for it to end.
  if (ads::ad_service().current_ad()) {
    // Closes the ad in about four of ten decisions; otherwise nothing is touched until the next
    // one.
    if (random_.value() < 0.4f) {
      program_event(ScriptEvent::Kind::AdClose);
      ads::ad_service().close();
    }
    return;
  }
  const std::vector<Control> all = controls();
  // Going home after a while in a level, to play another.
  if (in_level_ && now() >= leave_at_) {
    // Home is tried first, and Pause when Home cannot be reached. The time to leave stays passed
    // until the scene changes, so the following decisions keep trying.
    if (const Control* home = find(all, "/Home")) return use(*home);
    if (const Control* pause = find(all, "/Pause")) return use(*pause);
  }
  // In the level list, mostly the level played least so far.
  if (random_.value() < 0.8f) {
    const Control* least = nullptr;
    int fewest = 1 << 30;
    // Only buttons that can be reached now take part, and a level not yet visited counts as 0.
    // Ties go to the lowest number: with visits 2, 1, 1 on the first three, index 1 is chosen.
    for (int level = 0; level < kLevels; ++level) {
      const Control* button = find(all, "/Levels/Level" + std::to_string(level));
      if (button && visits_[level] < fewest) {
        least = button;
        fewest = visits_[level];
      }
    }
    if (least) return use(*least);
    // Reached when no level button is on screen. Outside a level, the way to the list is taken in
    // about 0.8 * 0.7 = 56% of decisions.
    if (!in_level_ && random_.value() < 0.7f) {
      if (const Control* levels = find(all, "/Main/Levels")) return use(*levels);
    }
  }
  // The limits below are running totals: 25% stick, 8% letting go, 7% Shift, 4% Space, 4% a
  // walking key, 8% dragging the view, 1% Escape, and the remaining 43% some control on screen, or
  // nothing if there is none.
  const float roll = random_.value();
  if (roll < 0.25f) {
    // Walk and turn with the stick held somewhere.
    input.scripted_axis("Vertical", random_.value() < 0.7f ? random_.range(0.3f, 1.0f) : random_.range(-1.0f, 0.0f));
    input.scripted_axis("Horizontal", random_.range(-1.0f, 1.0f));
  } else if (roll < 0.33f) {
    input.scripted_stick(Vec2(0.0f));  // let go of the stick
  } else if (roll < 0.40f) {
    input.key_down(Key::LeftShift);
    later(random_.range(0.3f, 3.0f), [] { InputModule::current()->key_up(Key::LeftShift); });
  } else if (roll < 0.44f) {
    input.key_down(Key::Space);
    later(random_.range(0.03f, 0.3f), [] { InputModule::current()->key_up(Key::Space); });
  } else if (roll < 0.48f) {
    static constexpr Key kWalkKeys[] = {Key::W, Key::A, Key::S, Key::D};
    const Key key = kWalkKeys[random_.range(0, 4)];
    input.key_down(key);
    later(random_.range(0.2f, 2.0f), [key] { InputModule::current()->key_up(key); });
  } else if (roll < 0.56f) {
    // Drag the view from a spot where no control is.
    const Vec2 screen = UiSystem::screen_size();
    const Vec2 from(random_.range(0.1f, 0.9f) * screen.x, random_.range(0.1f, 0.9f) * screen.y);
    // A drag starting on a control would work that control, so this decision is given up.
    if (engine_.scene().system<UiSystem>().hit_test(from)) return;
    const int id = finger();
    // One step of the drag, up to 40 pixels across and 20 up or down. Five of them are made, so
    // the view is dragged 200 pixels across at most.
    const Vec2 step(random_.range(-40.0f, 40.0f), random_.range(-20.0f, 20.0f));
    input.touch_down(id, from);
    for (int i = 1; i <= 5; ++i) {
      const Vec2 p = from + step * static_cast<float>(i);
      later(0.04 * i, [id, p] { InputModule::current()->touch_move(id, p); });
    }
    later(0.25, [id, p = from + step * 5.0f] { InputModule::current()->touch_up(id, p); });
  } else if (roll < 0.57f) {
    input.key_down(Key::Escape);
    later(0.1, [] { InputModule::current()->key_up(Key::Escape); });
  } else if (!all.empty()) {
    // The index must stay below the size, which relies on the integer range leaving out its upper
    // bound.
    use(all[static_cast<size_t>(random_.range(0, static_cast<int>(all.size())))]);
  }
}

// State of one visit to a scene, replaced as a whole at each scene change, so object addresses
// from the last scene are never looked up in the new one. The default floor is so low that nothing
// counts as below it until the scene has been measured.
struct SceneWatch {
  int build_index = -1;
  int level = -1;
  float floor = -1e9f;
  std::map<GameObject*, double> below_since;
};

// What the soak found; the first failure ends it.
struct Figures {
  long long frames = 0;
  int levels_entered = 0;
  std::map<int, int> entered_by_level;
  int wins = 0;
  int losses = 0;
  std::vector<double> minute_memory;  // resident MB at the end of each game minute
  double slowest_frame = 0.0;
  long long slowest_frame_number = 0;
  double first_minute_slowest = 0.0;
  double first_minute_median = 0.0;
};

// Takes a copy because nth_element reorders it. With an even count it gives the upper of the two
// middle values, so 1, 2, 3, 4 gives 3; an empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The floor for the fall check: the lowest finite object height less the margin, so a lowest
// object at y -2 gives -7. A scene with no usable height gives -1e9, which in effect turns the
// check off.
float lowest_point(Scene& scene) {
  float lowest = 1e9f;
  for (auto& root : scene.roots())
    visit_objects(*root, [&](GameObject& o) {
      const float y = o.transform().position().y;
      if (std::isfinite(y)) lowest = std::min(lowest, y);
    });
  return lowest < 1e8f ? lowest - kFloorMargin : -1e9f;
}

// Creatures and solid bodies: what stands on the world. A body whose colliders are all
// triggers (a shell) passes through the ground by design.
bool is_body(const GameObject& o) {
  if (o.get_component<LocomotionBody>() || o.get_component<NavMeshAgent>()) return true;
  if (!o.get_component<Rigidbody>()) return false;
  // One solid collider is enough. A rigidbody without colliders falls through to false, as nothing
  // could hold it up.
  for (const Collider* c : o.get_components<Collider>())
    if (!c->is_trigger) return true;
  return false;
}

// Opens a copy, so the check never touches the database the game has open. Each value in memory
// must be on disk with the same type and value; extra keys on disk are not reported. Returns
// nothing when the two agree.
std::optional<std::string> store_problem(PrefStore& store, const std::filesystem::path& copy_folder) {
  const std::filesystem::path& path = store.path();
  // A store without a path has no file to compare with.
  if (path.empty()) return std::nullopt;
  std::error_code error;
  // The last minute's copy goes first: a log left over from it must not be paired with the new
  // database file.
  std::filesystem::remove_all(copy_folder, error);
  std::filesystem::create_directories(copy_folder, error);
  const std::filesystem::path copy = copy_folder / path.filename();
  // SQLite may keep committed changes in the write-ahead log until they are moved into the main
  // file, so both are copied. A log that does not exist is skipped.
  for (const char* suffix : {"", "-wal"}) {
    const std::filesystem::path from = path.string() + suffix;
    if (std::filesystem::exists(from))
      std::filesystem::copy_file(from, copy.string() + suffix, std::filesystem::copy_options::overwrite_existing,
                                 error);
    if (error) return "the store " + path.string() + " cannot be copied: " + error.message();
  }
  try {
    const auto reopened = PrefStore::open(copy);
    const auto on_disk = reopened->values();
    const auto in_memory = store.values();
    for (const PrefStore::Value& v : in_memory) {
      auto it = std::find_if(on_disk.begin(), on_disk.end(), [&](const auto& d) { return d.key == v.key; });
      if (it == on_disk.end()) return "the store on disk has no \"" + v.key + "\"";
      // Floats are compared exactly, since a stored value should come back unchanged, and only
      // when the entry is not an integer.
      if (it->is_int != v.is_int || it->i != v.i || (!v.is_int && it->f != v.f))
        return "the store on disk holds another value for \"" + v.key + "\"";
    }
  } catch (const std::exception& e) {
    return std::string("the store cannot be read: ") + e.what();
  }
  return std::nullopt;
}

}  // namespace

// Returns 0 for a run without failure, 1 for a failure and 2 if the script and trace setup fails.
// soak_minutes must be set, as it is read without a check.
int run_soak(const ProgramOptions& given) {
  ProgramOptions options = given;
  options.headless = true;
  const double game_seconds = *options.soak_minutes * 60.0;
  const std::string script_path =
      options.record_path.empty() ? "soak-" + std::to_string(options.seed) + ".json" : options.record_path;
  InputScript unused;
  int warnings = 0;
  // The random player supplies the input, so the script path is cleared.
  ProgramOptions no_script = options;
  no_script.script_path.clear();
  if (!open_script_and_trace(no_script, unused, warnings)) return 2;

  // A store on disk, as a player's, so each minute can check it still reads back.
  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     ("colony-soak-" + std::to_string(getpid()) + "-" + std::to_string(options.seed));
  // The process id and the seed are both in the name, so soaks running side by side do not share a
  // store.
  std::filesystem::create_directories(work);
  if (options.prefs_path.empty()) options.prefs_path = (work / "prefs.sqlite").string();

  // Warnings are caught here; standard error keeps only errors, not an hour of notes.
  auto sink = std::make_shared<WarningSink>();
  // Must come before the new sink is added, or that sink would be raised to errors too and miss
  // the warnings it is there for.
  for (auto& existing : spdlog::default_logger()->sinks()) existing->set_level(spdlog::level::err);
  spdlog::default_logger()->sinks().push_back(sink);

  Figures figures;
  // Empty while the run is good; the loop condition and the breaks below test it.
  std::string failure;
  // Declared outside the try block, so after an exception the clock can still be read and the
  // recording still written.
  std::unique_ptr<Engine> engine_holder;
  std::unique_ptr<Recorder> recorder;
  const auto started = Clock::now();
  try {
    EngineOptions engine_options = engine_options_from(options);
    engine_options.headless = true;
    engine_holder = std::make_unique<Engine>(engine_options);
    Engine& engine = *engine_holder;
    configure_services(engine, /*desktop=*/false, /*desktop_ads=*/true, false);
    // Every level open from the start, as after winning them all.
    engine.prefs().set_int(prefs::Lock.key, kLevels);
    recorder = std::make_unique<Recorder>(
        engine, RecordedStart{options.seed, 0, std::nullopt, options.width, options.height, true, false, {}});
    Player player(engine, *recorder, options.seed);
    SceneWatch watch;
    int pending_scene = -1;
    // Only takes notes: the scene number is left for the loop, which handles it between frames and
    // not in the middle of a step. Plain text searches come first, so JSON is parsed just for
    // scene lines. It is set before the first load so that scene is seen too.
    Trace::set_listener([&](const std::string& line) {
      if (line.find("\"event\":\"scene\"") != std::string::npos) {
        pending_scene = nlohmann::json::parse(line).value("build_index", -1);
      } else if (line.find("\"event\":\"active\"") != std::string::npos &&
                 line.find("\"active\":true") != std::string::npos) {
        if (line.find("\"HUD/Screens/Cleared\"") != std::string::npos) ++figures.wins;
        if (line.find("\"HUD/Screens/Failed\"") != std::string::npos) ++figures.losses;
      }
    });
    engine.load_scene(0);

    std::vector<double> minute_frames;
    int minute = 0;
    double last_scene_change = 0.0;
    // Keyed by scene and level together, because the levels share scene 1 and differ in how many
    // objects they hold.
    std::map<std::pair<int, int>, size_t> object_peak;
    // Four times the frames the run should need, plus 1000, so a game clock that stops cannot loop
    // for ever. Sixty minutes at 1/60 s a frame give 864000 + 1000.
    const long long frame_cap = static_cast<long long>(game_seconds / options.dt * 4.0) + 1000;
    while (engine.clock().game_time < game_seconds && failure.empty()) {
      if (figures.frames >= frame_cap) {
        failure = "game time stood still: " + std::to_string(figures.frames) + " frames for " +
                  std::to_string(engine.clock().game_time) + " s of game time";
        break;
      }
      // Uses the clock's real time, so a game left paused counts as stuck too. The limit is twice
      // the longest visit, which leaves time to find the way home.
      if (pending_scene < 0 && engine.clock().real_time - last_scene_change > kStuckSeconds) {
        char text[200];
        std::snprintf(text, sizeof text, "stuck: no scene change in %.0f s of play (scene %d)", kStuckSeconds,
                      watch.build_index);
        failure = text;
        break;
      }
      // Handled before the player acts and the engine steps, so the floor is measured before the
      // next step can let anything fall.
      if (pending_scene >= 0) {
        last_scene_change = engine.clock().real_time;
        watch = SceneWatch{};
        watch.build_index = pending_scene;
        // Scene 1 is the one that holds levels, and the preferences say which level it was. Other
        // scenes are treated as menus with level -1.
        watch.level = pending_scene == 1 ? engine.prefs().get_int(prefs::Lvl.key) : -1;
        watch.floor = lowest_point(engine.scene());
        if (pending_scene == 1) {
          ++figures.levels_entered;
          ++figures.entered_by_level[watch.level];
          player.entered_level(watch.level);
        } else {
          player.entered_menu();
        }
        pending_scene = -1;
      }
      player.before_frame();
      // Started after the player's turn, so the time covers the recorder and the engine step, not
      // the choice of input.
      const auto before = Clock::now();
      recorder->begin_frame();
      engine.step(static_cast<float>(options.dt));
      recorder->end_frame(static_cast<float>(options.dt));
      const double took = std::chrono::duration<double>(Clock::now() - before).count();
      ++figures.frames;
      // The player never presses Quit, so a request to quit is a failure here.
      if (quit_requested()) {
        failure = "the game asked to quit";
        break;
      }
      minute_frames.push_back(took);
      if (took > figures.slowest_frame) {
        figures.slowest_frame = took;
        figures.slowest_frame_number = figures.frames;
      }
      // Waits for the first full minute, since its slowest frame is the measure and is still 0
      // until then.
      if (minute > 0 && took > std::max(kSlowFrameFactor * figures.first_minute_slowest, kSlowFrameFloorSeconds)) {
        char text[160];
        std::snprintf(text, sizeof text, "a frame took %.1f ms (the first minute's slowest took %.1f ms)", took * 1e3,
                      figures.first_minute_slowest * 1e3);
        failure = text;
        break;
      }

      // Transforms, and bodies under the floor.
      const double now = engine.clock().game_time;
      // Built anew each frame from what is below the floor now. Bodies that came back up or were
      // destroyed drop out, so no old address lives on in the map.
      std::map<GameObject*, double> below;
      for (auto& root : engine.scene().roots()) {
        visit_objects(*root, [&](GameObject& o) {
          // The walk goes on after a failure, so this keeps the first message from being
          // overwritten.
          if (!failure.empty()) return;
          const Transform& t = o.transform();
          if (!finite(t.position()) || !finite(t.rotation()) || !finite(t.local_scale())) {
            failure = "the transform of " + o.path() + " is not finite";
            return;
          }
          if (o.active_in_hierarchy() && t.position().y < watch.floor && is_body(o)) {
            auto it = watch.below_since.find(&o);
            // A body seen below for the first time starts at now; otherwise its earlier time is
            // carried over.
            const double since = it == watch.below_since.end() ? now : it->second;
            below[&o] = since;
            if (now - since > kBelowFloorSeconds) {
              char text[256];
              std::snprintf(text, sizeof text, "%s has been below the world's floor (y %.1f) for %.1f s, at y %.1f",
                            o.path().c_str(), watch.floor, now - since, t.position().y);
              failure = text;
            }
          }
        });
      }
      watch.below_since = std::move(below);
      if (!failure.empty()) break;

      // Objects: a scene's count may not run away from what its first visits held.
      const auto key = std::make_pair(watch.build_index, watch.level);
      const size_t count = engine.scene().object_count();
      if (now < kObjectBaselineSeconds) {
        object_peak[key] = std::max(object_peak[key], count);
      } else if (object_peak.count(key) &&
                 static_cast<double>(count) >
                     kObjectGrowthFactor * static_cast<double>(object_peak[key]) + static_cast<double>(kObjectSlack)) {
        failure = "the scene holds " + std::to_string(count) + " objects; its first visits held at most " +
                  std::to_string(object_peak[key]);
        break;
      }

      // Emptied each frame, so a warning is reported with the frame it came up in. The first frame
      // also receives those logged while the engine was being set up.
      for (const std::string& message : sink->take()) {
        if (!expected_warning(message)) {
          failure = "an unexpected warning: " + message;
          break;
        }
      }
      if (!failure.empty()) break;

      // Once a game minute: memory, frame times, the store.
      if (now >= (minute + 1) * 60.0) {
        // At most one minute is counted per frame; if game time jumps further, the next frames
        // catch up.
        ++minute;
        const double mb = resident_mb();
        figures.minute_memory.push_back(mb);
        const double typical = median(minute_frames);
        // Minute 1 sets the measures for the rest of the run. Later minutes fail when their median
        // is over four times the first one's and also above 2 ms, so tiny frame times do not trip
        // on noise.
        if (minute == 1) {
          figures.first_minute_slowest = *std::max_element(minute_frames.begin(), minute_frames.end());
          figures.first_minute_median = typical;
        } else if (typical > kSlowMedianFactor * figures.first_minute_median && typical > 0.002) {
          char text[160];
          std::snprintf(text, sizeof text, "minute %d's typical frame took %.2f ms, the first minute's %.2f ms", minute,
                        typical * 1e3, figures.first_minute_median * 1e3);
          failure = text;
        }
        minute_frames.clear();
        // Sample n is stored at index n - 1, so the first three entries are minutes 1 to 3, and
        // from minute 4 on they are all there.
        if (minute > kMemoryBaselineMinutes) {
          const double baseline =
              *std::max_element(figures.minute_memory.begin(), figures.minute_memory.begin() + kMemoryBaselineMinutes);
          if (mb > baseline * kMemoryGrowthFactor + kMemorySlackMb) {
            char text[160];
            std::snprintf(text, sizeof text, "resident memory grew to %.1f MB from %.1f MB in the first minutes", mb,
                          baseline);
            failure = text;
          }
        }
        if (minute >= kMemoryBaselineMinutes + 1 + 2 * kMemoryWindowMinutes) {
          const auto& m = figures.minute_memory;
          const double early = *std::max_element(m.begin() + kMemoryBaselineMinutes,
                                                 m.begin() + kMemoryBaselineMinutes + kMemoryWindowMinutes);
          const double recent = *std::min_element(m.end() - kMemoryWindowMinutes, m.end());
          if (recent > early + kMemoryTrendMb) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "resident memory keeps growing: at least %.1f MB in the last %d minutes, at most %.1f MB "
                          "in minutes %d to %d",
                          recent, kMemoryWindowMinutes, early, kMemoryBaselineMinutes + 1,
                          kMemoryBaselineMinutes + kMemoryWindowMinutes);
            failure = text;
          }
        }
        if (auto problem = store_problem(engine.prefs(), work / "store-copy")) failure = *problem;
        // The silent sound back end writes down every sound for tests; an hour of them is
        // the soak's own memory, not the game's.
        if (auto* silent = dynamic_cast<SilentAudioBackend*>(&audio_backend())) silent->clear_records();
        // Printed and flushed each minute, so progress shows even when the output goes to a pipe
        // or a file.
        std::printf("soak: minute %d: %lld frames, %d levels entered, %.1f MB resident\n", minute, figures.frames,
                    figures.levels_entered, mb);
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& e) {
    // An exception from setup or play becomes an ordinary failure, so the report and the replay
    // script below still come out.
    failure = std::string("the game stopped with an error: ") + e.what();
  }
  // The listener holds references to local variables, so it is taken off before the reporting and
  // teardown below.
  Trace::set_listener(nullptr);
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  // The engine is missing if its construction threw.
  const double game_time = engine_holder ? engine_holder->clock().game_time : 0.0;

  std::printf("soak: seed %llu, %.1f minutes of game time: %lld frames in %.0f s of real time\n",
              static_cast<unsigned long long>(options.seed), game_time / 60.0, figures.frames, wall);
  std::string by_level;
  for (const auto& [level, n] : figures.entered_by_level)
    by_level +=
        (by_level.empty() ? "" : ", ") + std::string("level ") + std::to_string(level + 1) + ": " + std::to_string(n);
  std::printf("soak: levels entered %d (%s), wins %d, losses %d\n", figures.levels_entered, by_level.c_str(),
              figures.wins, figures.losses);
  // A run that ended before its first full minute has no samples, and front() and back() need at
  // least one.
  if (!figures.minute_memory.empty())
    std::printf("soak: resident memory %.1f MB at minute 1, %.1f MB at minute %zu, peak %.1f MB\n",
                figures.minute_memory.front(), figures.minute_memory.back(), figures.minute_memory.size(),
                *std::max_element(figures.minute_memory.begin(), figures.minute_memory.end()));
  std::printf("soak: slowest frame %.1f ms (frame %lld); the first minute's slowest %.1f ms, typical %.2f ms\n",
              figures.slowest_frame * 1e3, figures.slowest_frame_number, figures.first_minute_slowest * 1e3,
              figures.first_minute_median * 1e3);
  int status = 0;
  if (!failure.empty()) {
    status = 1;
    std::printf("soak: FAILED at frame %lld (%.2f s of game time): %s\n", figures.frames, game_time, failure.c_str());
    // Failing to write the script is only reported; the status stays 1 for the failure itself.
    // There is no recorder, and so no script, if setup stopped before it was made.
    try {
      if (recorder) {
        write_input_script(recorder->script("soak failure, seed " + std::to_string(options.seed) + ": " + failure),
                           script_path);
        std::printf("soak: seed %llu; the run replays with: colony --headless --script %s --trace -\n",
                    static_cast<unsigned long long>(options.seed), script_path.c_str());
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "colony: %s\n", e.what());
    }
  } else {
    std::printf("soak: clean\n");
  }
  std::fflush(stdout);
  // The status goes to the trace while it is still open.
  Trace::exit(status);
  // The recorder was built on the engine, so it goes first.
  recorder.reset();
  engine_holder.reset();
  auto& sinks = spdlog::default_logger()->sinks();
  // The default logger outlives this call, so the sink is taken out again and does not go on
  // collecting messages.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  log::remove_warning_listener(warnings);
  // Closed after the engine is gone, so what its teardown traces can still be written.
  Trace::close();
  std::error_code ignored;
  // Last, because the engine had its store open in this folder. Errors are ignored, so a failed
  // cleanup does not change the result.
  std::filesystem::remove_all(work, ignored);
  return status;
}

}  // namespace colony
