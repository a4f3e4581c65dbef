#pragma once
// The touch-input layer as game code reads it: touches, the virtual axes, key states
// and the cursor lock of the running engine. With no engine running everything
// reads as at rest.

#include <string_view>

#include "platform/input/key.h"
#include "platform/input/touch.h"
#include "platform/math/math.h"

namespace colony {

// The two virtual axes, by name.
inline constexpr std::string_view kHorizontalAxis = "Horizontal";
inline constexpr std::string_view kVerticalAxis = "Vertical";
// 0 for the horizontal axis, 1 for the vertical one, -1 for any other name.
constexpr int axis_index(std::string_view name) { return name == kHorizontalAxis ? 0 : name == kVerticalAxis ? 1 : -1; }

class Input {
 public:
  // Fingers on the screen this frame, those lifted this frame included.
  static int touch_count();
  // Throws std::out_of_range outside 0..touch_count()-1 (ends the calling step).
  static Touch touch(int index);
  // "Horizontal" or "Vertical", -1 to 1: on-screen joystick, keyboard (WASD and the
  // arrows) and controller together, clamped. While the scene's joystick is hidden
  // both read 0, keyboard and controller included.
  static float axis(std::string_view name);
  static bool key_held(Key key);
  // Went down in this frame's input phase.
  static bool key_pressed(Key key);
  // Locked: held at the screen centre and hidden (the desktop program applies it).
  static void set_cursor_locked(bool locked);
  static bool cursor_locked();
  // Movement this frame of presses that no control took, in pixels.
  static Vec2 free_drag_delta();
  // The controller's right stick, -1 to 1 on each axis.
  static Vec2 right_stick();
  // The mouse's last position in pixels from the bottom left.
  static Vec2 pointer_position();
};

}  // namespace colony
