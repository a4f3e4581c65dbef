/*
 * Turns the input module's events into script events and stamps them with the running time and the
 * number of the coming frame, so that a replay can feed them in at the same point. Input arrives
 * through the observer set in the constructor, the program's own actions through add(), and
 * end_frame() moves the clock on.
 */
#include "app/recorder.h"

#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/input/key.h"

namespace colony {
namespace {

ScriptEvent from_input(const InputModule::Event& e) {
  using Kind = InputModule::EventKind;
  ScriptEvent out;
  // The mouse shares the Down, Move and Up kinds with touches; its reserved id alone tells them
  // apart.
  const bool mouse = e.id == kMouseTouchId;
  switch (e.kind) {
    case Kind::Key:
      out.kind = e.down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
      out.name = std::string(key_name(e.key));
      break;
    case Kind::Down:
      out.kind = mouse ? ScriptEvent::Kind::MouseDown : ScriptEvent::Kind::TouchDown;
      break;
    case Kind::Move:
      out.kind = mouse ? ScriptEvent::Kind::MouseMove : ScriptEvent::Kind::TouchMove;
      break;
    case Kind::Up:
      out.kind = mouse ? ScriptEvent::Kind::MouseUp : ScriptEvent::Kind::TouchUp;
      break;
    case Kind::LeftStick:
      out.kind = ScriptEvent::Kind::LeftStick;
      break;
    case Kind::RightStick:
      out.kind = ScriptEvent::Kind::RightStick;
      break;
    case Kind::Button:
      out.kind = e.down ? ScriptEvent::Kind::ButtonDown : ScriptEvent::Kind::ButtonUp;
      out.name = controller_button_name(static_cast<int>(e.button));
      break;
    case Kind::ScriptAxis:
      out.kind = ScriptEvent::Kind::Axis;
      out.name = e.id == 0 ? "Horizontal" : "Vertical";
      out.value = e.value.x;
      break;
    case Kind::Press:
      out.kind = ScriptEvent::Kind::Press;
      out.name = e.path;
      break;
    case Kind::Release:
      out.kind = ScriptEvent::Kind::Release;
      out.name = e.path;
      break;
    case Kind::Click:
      out.kind = ScriptEvent::Kind::Click;
      out.name = e.path;
      break;
    case Kind::ReleaseAll:
      out.kind = ScriptEvent::Kind::ReleaseAll;
      break;
  }
  if (e.kind == Kind::Down || e.kind == Kind::Move || e.kind == Kind::Up || e.kind == Kind::LeftStick ||
      e.kind == Kind::RightStick)
    out.position = e.value;
  if (!mouse) out.touch_id = e.id;
  return out;
}

}  // namespace

Recorder::Recorder(Engine& engine, RecordedStart start) {
  // Copied before the first frame, so what the game stores during the session does not leak into
  // the replay's starting state.
  start.prefs = engine.prefs().values();
  script_.start = std::move(start);
  if (InputModule* input = engine.module<InputModule>()) {
    // The observer holds `this`, so the destructor has to take it off again.
    input->set_event_observer([this](const InputModule::Event& e) {
      if (!in_frame_) add(from_input(e));
    });
  }
}

Recorder::~Recorder() {
  if (InputModule* input = InputModule::current()) input->set_event_observer(nullptr);
}

void Recorder::add(ScriptEvent event) {
  event.time = real_time_;
  // frames() counts finished frames: after three, an event is due before frame 4.
  event.frame = frames() + 1;
  script_.events.push_back(std::move(event));
}

void Recorder::end_frame(float real_dt) {
  in_frame_ = false;
  script_.frames.push_back(real_dt);
  real_time_ += real_dt;
}

InputScript Recorder::script(const std::string& comment, bool quit) const {
  InputScript out = script_;
  out.comment = comment;
  // The quit goes into the copy, so recording can carry on after a call. After 10 frames it is due
  // before frame 11.
  if (quit) {
    ScriptEvent end;
    end.kind = ScriptEvent::Kind::Quit;
    end.time = real_time_;
    end.frame = frames() + 1;
    out.events.push_back(end);
  }
  return out;
}

}  // namespace colony
