#include "app/script_player.h"

#include "platform/assets/asset_error.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/input/key.h"
#include "platform/ui/rect_transform.h"

namespace colony {

bool ScriptPlayer::feed(double real_time) {
  while (!quit_ && next_ < events_.size() && events_[next_].time <= real_time + 1e-9) apply(events_[next_++]);
  return !quit_;
}

void ScriptPlayer::apply(const ScriptEvent& event) {
  InputModule* input = InputModule::current();
  if (!input) throw AssetError(file_, event.place, "the program has no input layer to play the script into");
  auto control_centre = [&]() -> Vec2 {
    GameObject* object = Engine::current().scene().find(event.name);
    if (!object) throw AssetError(file_, event.place, "no object at the path \"" + event.name + "\"");
    auto* rect = object->get_component<RectTransform>();
    if (!rect) throw AssetError(file_, event.place, "the object \"" + event.name + "\" is not an on-screen control");
    return rect->rect().center();
  };
  switch (event.kind) {
    case ScriptEvent::Kind::Axis:
      input->scripted_axis(event.name, event.value);
      break;
    case ScriptEvent::Kind::KeyDown:
      input->key_down(*key_from_name(event.name));
      break;
    case ScriptEvent::Kind::KeyUp:
      input->key_up(*key_from_name(event.name));
      break;
    case ScriptEvent::Kind::Press:
      input->mouse_down(control_centre());
      break;
    case ScriptEvent::Kind::Release:
      input->mouse_up(control_centre());
      break;
    case ScriptEvent::Kind::Click: {
      const Vec2 centre = control_centre();
      input->mouse_down(centre);
      input->mouse_up(centre);
      break;
    }
    case ScriptEvent::Kind::TouchDown:
      input->touch_down(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::TouchMove:
      input->touch_move(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::TouchUp:
      input->touch_up(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::Quit:
      quit_ = true;
      break;
  }
}

}  // namespace colony
