#pragma once
// Input scripts for the headless program (docs/input-script.md): timed joystick
// axes, key downs and ups, presses of on-screen controls by object path, and touches.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace colony {

struct ScriptEvent {
  enum class Kind { Axis, KeyDown, KeyUp, Press, Release, Click, TouchDown, TouchMove, TouchUp, Consent, Quit };
  double time = 0.0;  // seconds of real time from the start of the run
  Kind kind = Kind::Axis;
  std::string name;     // axis name, key name or object path
  float value = 0.0f;   // axis value
  Vec2 position{0.0f};  // touches, in pixels from the bottom left
  int touch_id = 0;
  std::string place;  // where the event stands in the file, for errors raised later
};

// Reads a script; throws AssetError naming the file, the place and what was expected.
std::vector<ScriptEvent> load_input_script(const std::filesystem::path& path);
std::vector<ScriptEvent> parse_input_script(const std::string& text, const std::string& file_name);

}  // namespace colony
