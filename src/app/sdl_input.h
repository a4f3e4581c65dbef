#pragma once
// SDL's keyboard, mouse, touch and game-controller events into the touch-input layer:
// positions become pixels from the bottom left of the drawable, fingers get small ids
// of their own, controllers come and go as they are plugged in.

#include <SDL.h>

#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/input/key.h"
#include "platform/math/math.h"

namespace colony {

class InputModule;

// The key the game knows for a physical key, if any.
std::optional<Key> key_for_scancode(SDL_Scancode code);
SDL_Scancode scancode_for_key(Key key);

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // `points`: the window's size in points (event coordinates); `pixels`: its drawable size.
  void handle(const SDL_Event& event, InputModule& input, glm::ivec2 points, glm::ivec2 pixels);
  // A pointer event (mouse button, mouse motion or finger) at pixels from the bottom
  // left; nothing for other events.
  static std::optional<Vec2> pointer_position(const SDL_Event& event, glm::ivec2 points, glm::ivec2 pixels);
  static bool is_pointer_event(const SDL_Event& event);

  // The mouse in pixels from the bottom left while it is over the window.
  std::optional<Vec2> mouse() const { return mouse_; }
  // One short rumble on every open controller; false when there is none.
  bool rumble();
  int controller_count() const { return static_cast<int>(controllers_.size()); }

 private:
  void open_controller(int device_index);
  void close_controller(SDL_JoystickID instance);
  int finger_id(SDL_FingerID finger, bool remove);

  std::unordered_map<SDL_JoystickID, SDL_GameController*> controllers_;
  std::unordered_map<SDL_FingerID, int> fingers_;
  int next_finger_ = 0;
  Vec2 left_stick_{0.0f};
  Vec2 right_stick_{0.0f};
  std::optional<Vec2> mouse_;
  bool controller_ready_ = false;
};

}  // namespace colony
