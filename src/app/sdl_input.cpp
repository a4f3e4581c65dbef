/*
 * Translates SDL events into calls on the input module, with handle as the entry point for each
 * event. Keys go through a table, mouse and finger positions become pixels measured from the
 * bottom left, and stick axes become values from -1 to 1. Finger numbers, open controllers, the
 * last mouse position and both sticks are kept between events, since a single event carries only
 * part of that state. Controllers are opened and closed as SDL reports them, provided the
 * constructor could start SDL's controller subsystem.
 */
#include "app/sdl_input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/debug/log.h"
#include "platform/input/input_module.h"

namespace colony {
namespace {

// Searched in both directions by key_for_scancode and scancode_for_key, so each scancode and each
// key should appear in one row only.
constexpr std::array<std::pair<SDL_Scancode, Key>, 23> kKeys{{
    {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_W, Key::W},
    {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_Q, Key::Q},
    {SDL_SCANCODE_F, Key::F},
    {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
}};
// Ties the table's length to kKeyCount, so the two must change together; it compares sizes, not
// which keys are present.
static_assert(kKeys.size() == kKeyCount);

// Fingers of the touch screen are numbered below the ids input scripts use.
constexpr int kFingerIds = kFirstScriptTouchId;
constexpr float kStickRange = 32767.0f;
// SDL takes rumble strength up to 0xFFFF, so this is about three quarters of full.
constexpr Uint16 kRumbleStrength = 0xC000;
constexpr Uint32 kRumbleMilliseconds = 200;

// Face buttons are named by position, so SDL's A becomes South. Buttons without a case give none,
// and handle drops them.
std::optional<ControllerButton> controller_button(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return ControllerButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return ControllerButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return ControllerButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return ControllerButton::North;
    case SDL_CONTROLLER_BUTTON_START:
      return ControllerButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return ControllerButton::Back;
    default:
      return std::nullopt;
  }
}

// Scales window points to drawable pixels and flips y, as SDL counts it from the top. With an
// 800x600 window drawn at 1600x1200, the point (100, 50) becomes (200, 1100). The lower bound of 1
// prevents a division by zero when the window has no size.
Vec2 to_pixels(float x_points, float y_points, glm::ivec2 points, glm::ivec2 pixels) {
  const Vec2 scale = Vec2(pixels) / glm::max(Vec2(points), Vec2(1.0f));
  return {x_points * scale.x, static_cast<float>(pixels.y) - y_points * scale.y};
}

}  // namespace

std::optional<Key> key_for_scancode(SDL_Scancode code) {
  for (const auto& [scancode, key] : kKeys)
    if (scancode == code) return key;
  return std::nullopt;
}

SDL_Scancode scancode_for_key(Key key) {
  for (const auto& [scancode, k] : kKeys)
    if (k == key) return scancode;
  return SDL_SCANCODE_UNKNOWN;
}

SdlInput::SdlInput() {
  // A failure here costs only the controllers: open_controller then returns at once, while keys,
  // mouse and touch carry on.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    controller_ready_ = true;
  } else {
    log::warning(std::string("game controllers are not available: ") + SDL_GetError());
  }
}

SdlInput::~SdlInput() {
  // Controllers are closed while their subsystem is still running, and the subsystem is quit only
  // if the constructor's start succeeded, since SDL counts the two against each other.
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
  if (controller_ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Accepts the same six event types that pointer_position has a case for.
bool SdlInput::is_pointer_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return true;
    default:
      return false;
  }
}

// Fingers skip the points-to-pixels scaling: a finger at y 0.25 on a 1200 pixel high drawable
// lands at 900. The result is empty only for other event types, which is why handle can
// dereference it directly.
std::optional<Vec2> SdlInput::pointer_position(const SDL_Event& event, glm::ivec2 points, glm::ivec2 pixels) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return to_pixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y), points, pixels);
    case SDL_MOUSEMOTION:
      return to_pixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), points, pixels);
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      // Fingers come normalised to the window.
      return Vec2(event.tfinger.x * static_cast<float>(pixels.x),
                  (1.0f - event.tfinger.y) * static_cast<float>(pixels.y));
    default:
      return std::nullopt;
  }
}

// Gives SDL's finger id a small number that stays the same from touch down to touch up. New
// numbers wrap to 0 at kFingerIds, which keeps them out of the range scripts use. An unknown
// finger gets a number even when it is being removed.
int SdlInput::finger_id(SDL_FingerID finger, bool remove) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) {
    it = fingers_.emplace(finger, next_finger_).first;
    next_finger_ = (next_finger_ + 1) % kFingerIds;
  }
  // Copied first, because erasing the entry invalidates the iterator.
  const int id = it->second;
  if (remove) fingers_.erase(it);
  return id;
}

// Takes a device index, which SDL sends when a controller is added, whereas removal reports an
// instance id. The map is therefore keyed by instance, the id that close_controller will receive.
void SdlInput::open_controller(int device_index) {
  if (!controller_ready_ || !SDL_IsGameController(device_index)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) {
    log::warning(std::string("a game controller could not be opened: ") + SDL_GetError());
    return;
  }
  const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  // SDL counts repeated opens of the same controller, so this close undoes only the second open
  // and the stored handle stays valid.
  if (controllers_.count(instance)) {
    SDL_GameControllerClose(controller);
    return;
  }
  controllers_[instance] = controller;
  log::info(std::string("game controller connected: ") +
            (SDL_GameControllerName(controller) ? SDL_GameControllerName(controller) : "unnamed"));
}

void SdlInput::close_controller(SDL_JoystickID instance) {
  auto it = controllers_.find(instance);
  if (it == controllers_.end()) return;
  SDL_GameControllerClose(it->second);
  controllers_.erase(it);
}

// The rumble call stands to the left of the "or" so that it runs for every controller; the other
// way round, the first success would skip the rest. Returns true if at least one of them accepted
// it.
bool SdlInput::rumble() {
  bool any = false;
  for (auto& [id, controller] : controllers_)
    any = SDL_GameControllerRumble(controller, kRumbleStrength, kRumbleStrength, kRumbleMilliseconds) == 0 || any;
  return any;
}

void SdlInput::handle(const SDL_Event& event, InputModule& input, glm::ivec2 points, glm::ivec2 pixels) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const auto key = key_for_scancode(event.key.keysym.scancode)) {
        if (event.type == SDL_KEYDOWN) {
          // A held key sends repeated down events; only the first one counts as a press.
          if (!event.key.repeat) input.key_down(*key);
        } else {
          input.key_up(*key);
        }
      }
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = pointer_position(event, points, pixels);
      input.mouse_move(*mouse_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Touches arrive as finger events; their mouse echoes would press twice.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      const Vec2 at = *pointer_position(event, points, pixels);
      mouse_ = at;
      if (event.type == SDL_MOUSEBUTTONDOWN)
        input.mouse_down(at);
      else
        input.mouse_up(at);
      break;
    }
    case SDL_FINGERDOWN:
      input.touch_down(finger_id(event.tfinger.fingerId, false), *pointer_position(event, points, pixels));
      break;
    case SDL_FINGERMOTION:
      input.touch_move(finger_id(event.tfinger.fingerId, false), *pointer_position(event, points, pixels));
      break;
    case SDL_FINGERUP:
      input.touch_up(finger_id(event.tfinger.fingerId, true), *pointer_position(event, points, pixels));
      break;
    case SDL_CONTROLLERDEVICEADDED:
      open_controller(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      close_controller(event.cdevice.which);
      // The sticks are shared by all controllers, so they are centred only when the last one goes.
      // Without this a stick held at that moment would stay deflected, as no further axis event
      // would arrive.
      if (controllers_.empty()) {
        left_stick_ = right_stick_ = Vec2(0.0f);
        input.controller_left_stick(left_stick_);
        input.controller_right_stick(right_stick_);
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      // The raw range is lopsided: -32768 / 32767 falls just below -1, and the clamp brings it
      // back.
      const float value = std::clamp(static_cast<float>(event.caxis.value) / kStickRange, -1.0f, 1.0f);
      switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          left_stick_.x = value;
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          left_stick_.y = -value;
          break;  // SDL's y grows downward
        case SDL_CONTROLLER_AXIS_RIGHTX:
          right_stick_.x = value;
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          right_stick_.y = -value;
          break;
        default:
          // Other axes, such as the triggers, leave here without resending the sticks.
          return;
      }
      // An axis event brings one coordinate, so the other comes from the stored stick.
      input.controller_left_stick(left_stick_);
      input.controller_right_stick(right_stick_);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto button = controller_button(event.cbutton.button))
        input.controller_button(*button, event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      // Leaving the window clears the position until the next mouse event sets it again.
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) mouse_.reset();
      break;
    default:
      break;
  }
}

}  // namespace colony
