/*
 * Turns queued input events into the state that game code reads during a frame. queue_event() only
 * stores an event; begin_frame() clears what belonged to the last frame and then applies the queue
 * in order. Real and scripted fingers share one path, pointer_event(), which offers a press to the
 * UI first and counts its movement as free drag if the UI does not take it. Key sources are kept
 * apart and merged in held_now(), so one source letting go does not lift a key that another still
 * holds.
 */
#include "platform/input/input_module.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/debug/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/ui/ui_system.h"

namespace colony {
namespace {

// Indexed by ControllerButton in apply(), so the entries must stay in that enum's order. A button
// without a key does nothing.
constexpr std::array<std::optional<Key>, static_cast<size_t>(ControllerButton::Count)> kButtonKeys = {
    Key::Space,      // South
    std::nullopt,    // East
    Key::LeftShift,  // West
    std::nullopt,    // North
    Key::Escape,     // Start
    std::nullopt,    // Back
};

// Walks the whole subtree without asking whether an object is active, so that hidden joysticks are
// registered too.
void collect_joysticks(GameObject& object, InputModule& input) {
  for (Joystick* j : object.get_components<Joystick>()) input.add_joystick(*j);
  for (auto& child : object.children()) collect_joysticks(*child, input);
}

}  // namespace

InputModule::InputModule(Engine& engine) : engine_(engine) {}

InputModule::~InputModule() = default;

void InputModule::scripted_axis(std::string_view name, float value) {
  const int which = axis_index(name);
  if (which < 0)
    throw std::invalid_argument("no input axis \"" + std::string(name) + "\" (there are Horizontal and Vertical)");
  // The axis index travels as the event id and apply() reads the value back from x: "Vertical" at
  // 0.5 sets scripted_axes_[1] to 0.5.
  queue_event(EventKind::ScriptAxis, which, Vec2(value));
}

void InputModule::press_control(std::string path) {
  // The id is this call's place among the scripted control calls since begin_frame() last reset
  // the counter, releases included: a press, a release and a click get 0, 1 and 2. A ScriptProblem
  // carries it back to show which call failed.
  queue_event(EventKind::Press, static_cast<int>(script_controls_++), Vec2(0.0f), true, Key::Count,
              ControllerButton::Count, std::move(path));
}

void InputModule::release_control(std::string path) {
  queue_event(EventKind::Release, static_cast<int>(script_controls_++), Vec2(0.0f), false, Key::Count,
              ControllerButton::Count, std::move(path));
}

void InputModule::click_control(std::string path) {
  queue_event(EventKind::Click, static_cast<int>(script_controls_++), Vec2(0.0f), true, Key::Count,
              ControllerButton::Count, std::move(path));
}

void InputModule::queue_event(EventKind kind, int id, Vec2 value, bool down, Key key, ControllerButton button,
                              std::string path) {
  Event e;
  e.kind = kind;
  e.id = id;
  e.value = value;
  e.down = down;
  e.key = key;
  e.button = button;
  e.path = std::move(path);
  // The observer runs when an event is queued, not when it is applied, and before the move below
  // takes the path away.
  if (observer_) observer_(e);
  events_.push_back(std::move(e));
}

bool InputModule::held_now(Key key) const {
  // Key::Count stands for no key; it reads as up and is not used as an index.
  if (key >= Key::Count) return false;
  const size_t i = index(key);
  return keyboard_.test(i) || controller_.test(i) || on_screen_[i] > 0;
}

// A key that goes down and up within one batch of events is no longer held, but still reads as
// held for that frame.
bool InputModule::key_held(Key key) const { return held_now(key) || key_pressed(key); }

Vec2 InputModule::dead_zoned(Vec2 stick) {
  // The dead zone tests the stick's length, not each axis, so a firm push to one side keeps its
  // small part on the other axis.
  return glm::length(stick) < kControllerDeadZone ? Vec2(0.0f) : glm::clamp(stick, Vec2(-1.0f), Vec2(1.0f));
}

float InputModule::axis(std::string_view name) const {
  const int which = axis_index(name);
  if (which < 0)
    throw std::invalid_argument("no input axis \"" + std::string(name) + "\" (there are Horizontal and Vertical)");

  float value = 0.0f;
  // An empty list lets the keys steer alone, while a list with only inactive or destroyed
  // joysticks makes the axis read 0.
  if (!joysticks_.empty()) {
    bool any_shown = false;
    for (const Ref<Joystick>& ref : joysticks_) {
      const Joystick* j = ref.get();
      if (!j || !j->game_object().active_in_hierarchy()) continue;
      any_shown = true;
      value += j->value()[which];
    }
    // Eating hides the joystick so the creature stands still, whatever else is held.
    if (!any_shown) return 0.0f;
  }
  value += steering_besides_joysticks()[which];
  // A joystick at 0.8 with D held adds up to 1.8 and reads 1.
  return std::clamp(value, -1.0f, 1.0f);
}

Vec2 InputModule::steering_besides_joysticks() const {
  auto held = [&](Key k) { return static_cast<float>(keyboard_.test(index(k))); };
  // Taking the larger of two keys makes D and Right together count as 1, and D with A cancel to 0.
  // The sum returned below is not clamped; axis() does that.
  const Vec2 keys(std::max(held(Key::D), held(Key::Right)) - std::max(held(Key::A), held(Key::Left)),
                  std::max(held(Key::W), held(Key::Up)) - std::max(held(Key::S), held(Key::Down)));
  return keys + dead_zoned(left_stick_) + scripted_axes_;
}

void InputModule::mark_if_pressed(Key key, bool was_held) {
  // Callers must read held_now() before they change a source. Space held on the keyboard is not
  // pressed again when the South button joins it.
  if (!was_held && held_now(key)) pressed_.set(index(key));
}

void InputModule::set_key(KeySource source, Key key, bool down) {
  const bool was = held_now(key);
  (source == KeySource::Keyboard ? keyboard_ : controller_).set(index(key), down);
  mark_if_pressed(key, was);
}

void InputModule::virtual_key(Key key, bool down) {
  if (key >= Key::Count) return;
  const bool was = held_now(key);
  int& count = on_screen_[index(key)];
  // Counts the on-screen controls holding the key: with two down, one release leaves it held. The
  // floor at 0 keeps a surplus release from cancelling the next press.
  count = std::max(0, count + (down ? 1 : -1));
  mark_if_pressed(key, was);
}

void InputModule::add_joystick(Joystick& joystick) {
  std::erase_if(joysticks_, [](const Ref<Joystick>& r) { return !r; });
  // A second entry for the same joystick would add its value twice in axis().
  for (const Ref<Joystick>& r : joysticks_)
    if (r.get() == &joystick) return;
  joysticks_.emplace_back(joystick);
}

void InputModule::remove_joystick(Joystick& joystick) {
  // Dead references go as well, so removing the last live joystick empties the list and the keys
  // steer again.
  std::erase_if(joysticks_, [&](const Ref<Joystick>& r) { return !r || r.get() == &joystick; });
}

Touch* InputModule::find_touch(int id) {
  // A finger lifted and put down again in one frame leaves its ended touch in the list.
  for (Touch& t : touches_)
    if (t.id == id && t.phase != TouchPhase::Ended) return &t;
  return nullptr;
}

void InputModule::pointer_event(const Event& e) {
  UiSystem& ui = engine_.scene().system<UiSystem>();
  if (e.id == kMouseTouchId) pointer_position_ = e.value;
  auto it = pointers_.find(e.id);
  switch (e.kind) {
    case EventKind::Down: {
      if (it != pointers_.end()) {
        // A down without its up: finish the old press where it was.
        Event up = e;
        up.kind = EventKind::Up;
        up.value = it->second.last;
        pointer_event(up);
      }
      const bool captured = ui.pointer_down(e.id, e.value);
      // Stored by id because the nested Up above may have erased the entry that the iterator
      // pointed to.
      pointers_[e.id] = Pointer{captured, e.value};
      touches_.push_back(Touch{e.id, e.value, Vec2(0.0f), TouchPhase::Began});
      break;
    }
    case EventKind::Move: {
      if (it == pointers_.end()) break;  // the mouse moving with no button down
      const Vec2 step = e.value - it->second.last;
      it->second.last = e.value;
      if (it->second.captured)
        ui.pointer_move(e.id, e.value);
      else
        free_drag_ += step;
      if (Touch* t = find_touch(e.id)) {
        // Several moves in one frame add up. A touch that also began in this frame stays Began:
        // down at (10, 10) and moved to (15, 10), it shows a delta of (5, 0).
        t->delta += step;
        t->position = e.value;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      }
      break;
    }
    case EventKind::Up: {
      if (it == pointers_.end()) break;
      const Pointer pointer = it->second;
      pointers_.erase(it);
      if (pointer.captured)
        ui.pointer_up(e.id, e.value);
      else
        free_drag_ += e.value - pointer.last;
      if (Touch* t = find_touch(e.id)) {
        t->delta += e.value - pointer.last;
        t->position = e.value;
        // The touch stays listed until the next begin_frame(). A tap that starts and ends within
        // one frame is therefore seen only as Ended.
        t->phase = TouchPhase::Ended;
      }
      break;
    }
    default:
      break;
  }
}

void InputModule::script_press(const std::string& path, size_t control) {
  std::string problem;
  const std::optional<Vec2> centre = engine_.scene().system<UiSystem>().control_centre(path, &problem);
  if (!centre) {
    log::warning("scripted press not made: " + problem);
    // An earlier press of the same path stays down in this case, as the return comes before its
    // release.
    script_problems_.push_back(ScriptProblem{control, problem});
    return;
  }
  script_release(path);  // pressed twice: the first finger lifts
  const int id = next_script_finger_++;
  script_fingers_[path] = id;
  Event down;
  down.kind = EventKind::Down;
  down.id = id;
  down.value = *centre;
  // Applied directly, not queued, so the press lands in this frame and a click can lift it
  // straight away.
  pointer_event(down);
}

void InputModule::script_release(const std::string& path) {
  auto it = script_fingers_.find(path);
  if (it == script_fingers_.end()) return;
  const int id = it->second;
  script_fingers_.erase(it);
  auto pointer = pointers_.find(id);
  if (pointer == pointers_.end()) return;
  Event up;
  up.kind = EventKind::Up;
  up.id = id;
  // The finger lifts where it last was, so the release adds no drag.
  up.value = pointer->second.last;
  pointer_event(up);
}

void InputModule::apply(const Event& e) {
  switch (e.kind) {
    case EventKind::Key:
      if (e.key >= Key::Count) break;
      if (e.down && keyboard_.test(index(e.key))) break;  // key repeat
      set_key(KeySource::Keyboard, e.key, e.down);
      break;
    case EventKind::Down:
    case EventKind::Move:
    case EventKind::Up:
      pointer_event(e);
      break;
    case EventKind::LeftStick:
      // Stored raw; the dead zone is applied when the axes are read.
      left_stick_ = e.value;
      break;
    case EventKind::RightStick:
      right_stick_ = e.value;
      break;
    case EventKind::Button:
      if (const auto key = kButtonKeys[static_cast<size_t>(e.button)]) set_key(KeySource::Controller, *key, e.down);
      break;
    case EventKind::ScriptAxis:
      // Holds until the next scripted value for this axis; ReleaseAll does not reset it.
      scripted_axes_[e.id] = e.value.x;
      break;
    case EventKind::Press:
      script_press(e.path, static_cast<size_t>(e.id));
      break;
    case EventKind::Release:
      script_release(e.path);
      break;
    case EventKind::Click:
      script_press(e.path, static_cast<size_t>(e.id));
      script_release(e.path);
      break;
    case EventKind::ReleaseAll: {
      // Let go, not released over anything: no clicks.
      for (auto& [id, pointer] : pointers_) {
        if (pointer.captured) engine_.scene().system<UiSystem>().pointer_cancel(id);
        if (Touch* t = find_touch(id)) t->phase = TouchPhase::Ended;
      }
      pointers_.clear();
      script_fingers_.clear();
      keyboard_.reset();
      controller_.reset();
      left_stick_ = right_stick_ = Vec2(0.0f);
      break;
    }
  }
}

void InputModule::begin_frame(float) {
  pressed_.reset();
  free_drag_ = Vec2(0.0f);
  // Ended touches must go before the loop below, which would turn them back into Stationary ones.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.delta = Vec2(0.0f);
  }
  // Handlers run from here may queue more input; that waits for the next frame. The
  // two lists trade places, so a steady frame allocates nothing.
  applying_.swap(events_);
  // Reset before the events are applied, so that scripted calls made by handlers during the loop
  // are numbered from 0 for the next frame.
  script_controls_ = 0;
  for (const Event& e : applying_) apply(e);
  // Events left here would return to events_ at the next swap and be applied a second time.
  applying_.clear();
}

void InputModule::scene_loaded(const SceneDocument&, std::shared_ptr<void>) {
  // Joysticks that start hidden never wake, but they still silence the axes.
  for (auto& root : engine_.scene().roots()) collect_joysticks(*root, *this);
}

namespace {
// The constant exists for its initialiser, which registers the factory; the module itself is
// created when an engine starts.
[[maybe_unused]] const bool kRegistered =
    register_engine_module(InputModule::kSlot, [](Engine& engine) { return std::make_unique<InputModule>(engine); });
}  // namespace

}  // namespace colony
