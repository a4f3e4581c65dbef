#pragma once
// Input scripts (docs/input-script.md): timed joystick axes, key downs and ups, presses
// of on-screen controls by object path, touches, and what a recording adds: the mouse,
// controller sticks and buttons, the window's size, each frame's length and the state
// the session started from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/prefs/pref_store.h"

namespace colony {

struct ScriptEvent {
  enum class Kind {
    Axis,
    KeyDown,
    KeyUp,
    Press,
    Release,
    Click,
    TouchDown,
    TouchMove,
    TouchUp,
    Consent,
    Quit,
    MouseDown,
    MouseMove,
    MouseUp,
    LeftStick,
    RightStick,
    ButtonDown,
    ButtonUp,
    ReleaseAll,
    Screen,
    Reachable,
    AdClose,
    ConsentLink,
  };
  double time = 0.0;    // seconds of real time from the start of the run
  long long frame = 0;  // from 1: due before that frame runs; 0: due by `time`
  Kind kind = Kind::Axis;
  std::string name;     // axis name, key name, controller button or object path
  float value = 0.0f;   // axis value
  Vec2 position{0.0f};  // touches and the mouse in pixels from the bottom left; stick values; screen size
  int touch_id = 0;
  bool flag = false;  // reachable
  std::string place;  // where the event stands in the file, for errors raised later
};

// What a recorded session started from; a replay starts there too.
struct RecordedStart {
  uint64_t seed = 1;
  int scene = 0;
  std::optional<int> level;
  int width = 1280;
  int height = 720;
  bool desktop = false;                 // the desktop's ad stand-in (ads stay up until closed or timed out)
  std::optional<bool> reachable;        // the network as the game saw it
  std::vector<PrefStore::Value> prefs;  // the whole store
};

struct InputScript {
  std::string comment;
  std::vector<ScriptEvent> events;  // in time (and frame) order
  std::vector<float> frames;        // each frame's length in seconds, in order (recordings)
  std::optional<RecordedStart> start;
};

// Reads a script; throws AssetError naming the file, the place and what was expected.
InputScript load_input_script_file(const std::filesystem::path& path);
InputScript parse_input_script_text(const std::string& text, const std::string& file_name);
std::vector<ScriptEvent> load_input_script(const std::filesystem::path& path);
std::vector<ScriptEvent> parse_input_script(const std::string& text, const std::string& file_name);

// The script as text that the readers above read back to the same script: one event a
// line, runs of equal frame lengths as [length, count], numbers exact.
std::string format_input_script(const InputScript& script);
// Writes through a temporary file, so a crash never leaves half a script; throws
// std::runtime_error naming the path.
void write_input_script(const InputScript& script, const std::filesystem::path& path);

// Controller buttons by name: South, East, West, North, Start, Back.
const char* controller_button_name(int button);
std::optional<int> controller_button_from_name(const std::string& name);

}  // namespace colony
