#pragma once
// The touch-input layer's engine part. The programs feed it raw events between
// frames (SDL's keys, mouse, fingers and controller on the desktop; the input
// script in the headless program); at the start of each frame it turns them into
// that frame's state, in the order they came, and sends presses to the UI system.
// Game code reads the state through the static Input facade (input.h).
//
// Pointers: the mouse (while its button is down) counts as a touch with id
// kMouseTouchId, so a click is a tap. A press that starts over a control (button,
// slider, joystick, key button) belongs to it until released; any other press is a
// free drag, whose movement the follow camera reads.

#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/engine_module.h"
#include "platform/input/key.h"
#include "platform/input/touch.h"
#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace colony {

class Joystick;

enum class ControllerButton { South, East, West, North, Start, Back, Count };

constexpr int kMouseTouchId = -1;
// Fingers of input scripts are numbered from here, clear of real ones.
constexpr int kFirstScriptTouchId = 1000;
// Controller sticks below this much read 0.
constexpr float kControllerDeadZone = 0.2f;

class InputModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Input;
  explicit InputModule(Engine& engine);
  ~InputModule() override;
  InputModule(const InputModule&) = delete;
  InputModule& operator=(const InputModule&) = delete;

  // A raw event as the programs queue it.
  enum class EventKind {
    Key,
    Down,
    Move,
    Up,
    LeftStick,
    RightStick,
    Button,
    ScriptAxis,
    Press,
    Release,
    Click,
    ReleaseAll
  };
  struct Event {
    EventKind kind = EventKind::Key;
    int id = 0;
    Key key = Key::Count;
    ControllerButton button = ControllerButton::Count;
    Vec2 value{0.0f};
    bool down = false;
    std::string path;
  };
  // Told of every raw event as it is queued, before any frame sees it (the programs'
  // recorder writes them into an input script).
  using EventObserver = std::function<void(const Event&)>;
  void set_event_observer(EventObserver observer) { observer_ = std::move(observer); }

  // Raw events; positions in pixels from the bottom left. A key already held by the
  // keyboard ignores further downs (key repeat).
  void key_down(Key key) { queue_event(EventKind::Key, 0, {}, true, key); }
  void key_up(Key key) { queue_event(EventKind::Key, 0, {}, false, key); }
  void mouse_down(Vec2 position) { queue_event(EventKind::Down, kMouseTouchId, position); }
  void mouse_move(Vec2 position) { queue_event(EventKind::Move, kMouseTouchId, position); }
  void mouse_up(Vec2 position) { queue_event(EventKind::Up, kMouseTouchId, position); }
  void touch_down(int id, Vec2 position) { queue_event(EventKind::Down, id, position); }
  void touch_move(int id, Vec2 position) { queue_event(EventKind::Move, id, position); }
  void touch_up(int id, Vec2 position) { queue_event(EventKind::Up, id, position); }
  // Each axis -1 to 1, y up.
  void controller_left_stick(Vec2 value) { queue_event(EventKind::LeftStick, 0, value); }
  void controller_right_stick(Vec2 value) { queue_event(EventKind::RightStick, 0, value); }
  // South holds Space, West holds LeftShift, Start holds Escape; the others hold nothing.
  void controller_button(ControllerButton button, bool down) {
    queue_event(EventKind::Button, 0, {}, down, Key::Count, button);
  }
  // Input scripts (headless): an axis held at a value until changed, added like the
  // joystick's; and a finger pressed, released or tapped on the centre of the control
  // at `path` (see UiSystem::control_centre). A control that cannot be pressed when
  // its event comes writes a warning and is kept for take_script_problems().
  // scripted_axis throws std::invalid_argument for a name other than Horizontal or Vertical.
  void scripted_axis(std::string_view name, float value);
  void scripted_stick(Vec2 value) {
    scripted_axis("Horizontal", value.x);
    scripted_axis("Vertical", value.y);
  }
  void press_control(std::string path);
  void release_control(std::string path);
  void click_control(std::string path);
  // `control` counts the press, release and click calls made for the frame the problem
  // came in, from 0, so the caller can tell which of several calls failed.
  struct ScriptProblem {
    size_t control = 0;
    std::string text;
  };
  std::vector<ScriptProblem> take_script_problems() { return std::exchange(script_problems_, {}); }
  // Everything held is let go (the window lost focus): keys go up, presses on controls
  // end without clicks, hold-to-act buttons hear their release.
  void release_all() { queue_event(EventKind::ReleaseAll); }

  // This frame's state (the Input facade reads these). A key pressed during the frame
  // counts as held for the whole frame, even if it went up again before the frame began:
  // a quick tap is never lost.
  bool key_held(Key key) const;
  bool key_pressed(Key key) const { return key < Key::Count && pressed_.test(index(key)); }
  // "Horizontal" or "Vertical"; throws std::invalid_argument for another name.
  float axis(std::string_view name) const;
  const std::vector<Touch>& touches() const { return touches_; }
  Vec2 free_drag_delta() const { return free_drag_; }
  // The axes' other sources: the keys (WASD, arrows), the controller's left stick and
  // the script. Unclamped.
  Vec2 steering_besides_joysticks() const;
  Vec2 right_stick() const { return dead_zoned(right_stick_); }
  Vec2 pointer_position() const { return pointer_position_; }
  bool cursor_locked() const { return cursor_locked_; }
  void set_cursor_locked(bool locked) { cursor_locked_ = locked; }

  // Held by on-screen key buttons while a pointer holds them down.
  void virtual_key(Key key, bool down);
  // The scene's on-screen joysticks, shown or not: while there is one and none is
  // shown, the axes read 0.
  void add_joystick(Joystick& joystick);
  void remove_joystick(Joystick& joystick);

  void begin_frame(float real_dt) override;
  void scene_loaded(const SceneDocument& document, std::shared_ptr<void> prepared) override;

 private:
  struct Pointer {
    bool captured = false;
    Vec2 last{0.0f};
  };
  enum class KeySource { Keyboard, Controller };

  static size_t index(Key key) { return static_cast<size_t>(key); }
  static Vec2 dead_zoned(Vec2 stick);
  void queue_event(EventKind kind, int id = 0, Vec2 value = Vec2(0.0f), bool down = true, Key key = Key::Count,
                   ControllerButton button = ControllerButton::Count, std::string path = {});
  void apply(const Event& event);
  void set_key(KeySource source, Key key, bool down);
  void pointer_event(const Event& event);
  void script_press(const std::string& path, size_t control);
  void script_release(const std::string& path);
  void mark_if_pressed(Key key, bool was_held);
  bool held_now(Key key) const;
  Touch* find_touch(int id);

  Engine& engine_;
  std::vector<Event> events_;
  std::vector<Event> applying_;
  std::bitset<kKeyCount> keyboard_;
  std::bitset<kKeyCount> controller_;
  std::array<int, kKeyCount> on_screen_{};
  std::bitset<kKeyCount> pressed_;
  std::vector<Touch> touches_;
  std::unordered_map<int, Pointer> pointers_;
  std::vector<Ref<Joystick>> joysticks_;
  Vec2 free_drag_{0.0f};
  Vec2 left_stick_{0.0f};
  Vec2 right_stick_{0.0f};
  Vec2 scripted_axes_{0.0f};
  std::unordered_map<std::string, int> script_fingers_;  // control path -> touch id
  int next_script_finger_ = kFirstScriptTouchId;
  std::vector<ScriptProblem> script_problems_;
  size_t script_controls_ = 0;
  Vec2 pointer_position_{0.0f};
  bool cursor_locked_ = false;
  EventObserver observer_;
};

}  // namespace colony
