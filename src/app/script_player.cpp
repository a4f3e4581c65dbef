/*
 * Plays script events in list order, feeding those that are due and turning each into a call on
 * the input module, the dialog, the ad service, the device or the engine. The caller runs feed
 * before a frame and check_presses after it: presses are only queued by place while feeding, and
 * the input module's problems are matched to those places once the frame has handled them. Script
 * faults found here leave as an AssetError carrying the script's file and the event's place.
 */
#include "app/script_player.h"

#include "platform/ads/ad_service.h"
#include "platform/assets/asset_error.h"
#include "platform/consent/consent_dialog.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/input/input_module.h"
#include "platform/input/key.h"
#include "platform/ui/rect_transform.h"

namespace colony {

void close_consent_dialog(const std::string& file, const std::string& place) {
  ConsentDialog* dialog = ConsentDialog::showing_dialog();
  if (!dialog) throw AssetError(file, place, "a consent dialog to close, but none is showing");
  dialog->close();
}

// A dialog without a policy link is accepted and nothing is opened; only the absence of a dialog
// is an error.
void open_consent_link(const std::string& file, const std::string& place) {
  ConsentDialog* dialog = ConsentDialog::showing_dialog();
  if (!dialog) throw AssetError(file, place, "a consent dialog whose link to open, but none is showing");
  if (!dialog->policy_link().empty()) device().open_link(dialog->policy_link());
}

void close_showing_ad(const std::string& file, const std::string& place) {
  if (!ads::ad_service().current_ad()) throw AssetError(file, place, "an ad to close, but none is showing");
  ads::ad_service().close();
}

// The exchange empties the list before any return or throw, so the control indices of the next
// frame start again at 0. A problem's index selects the place: with two places queued, control 1
// names the second event, and an index past the end falls back to "/events".
void ScriptPlayer::check_presses() {
  const std::vector<std::string> places = std::exchange(pressed_places_, {});
  InputModule* input = Engine::current().module<InputModule>();
  if (!input) return;
  const std::vector<InputModule::ScriptProblem> problems = input->take_script_problems();
  if (problems.empty()) return;
  // The place of the event that failed, not of the first one fed with it.
  const InputModule::ScriptProblem& first = problems.front();
  throw AssetError(file_, first.control < places.size() ? places[first.control] : std::string("/events"),
                   "the control could not be pressed: " + first.text);
}

// A positive frame number decides alone when an event is due; otherwise its time does. The 1e-9
// absorbs rounding: ten steps of 0.1 add up to slightly under 1.0, yet an event at 1.0 still
// plays. An event that is not due holds back those after it, even if they are. The index moves on
// before apply runs, so an event that throws is not played again.
bool ScriptPlayer::feed(double real_time, long long next_frame) {
  auto due = [&](const ScriptEvent& e) { return e.frame > 0 ? e.frame <= next_frame : e.time <= real_time + 1e-9; };
  while (!quit_ && next_ < events_.size() && due(events_[next_])) apply(events_[next_++]);
  return !quit_;
}

// The input module is required for every kind of event, even those such as Quit that never use it.
void ScriptPlayer::apply(const ScriptEvent& event) {
  InputModule* input = Engine::current().module<InputModule>();
  if (!input) throw AssetError(file_, event.place, "the program has no input layer to play the script into");
  // A path that names no control is caught at once; whether the control can be
  // pressed is known only when the frame's input is handled (check_presses).
  auto control = [&]() -> const std::string& {
    GameObject* object = Engine::current().scene().find(event.name);
    if (!object) throw AssetError(file_, event.place, "no object at the path \"" + event.name + "\"");
    if (!object->get_component<RectTransform>()) {
      throw AssetError(file_, event.place, "the object \"" + event.name + "\" is not an on-screen control");
    }
    // Queued only after both checks pass, and once for each press, release or click, because
    // check_presses uses a problem's control number as an index into this list.
    pressed_places_.push_back(event.place);
    return event.name;
  };
  // The observer hears of these events before they take effect, so it is told even when closing a
  // dialog or an ad then throws.
  switch (event.kind) {
    case ScriptEvent::Kind::Consent:
    case ScriptEvent::Kind::ConsentLink:
    case ScriptEvent::Kind::AdClose:
    case ScriptEvent::Kind::Screen:
    case ScriptEvent::Kind::Reachable:
      if (program_events_) program_events_(event);
      break;
    default:
      break;
  }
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
      input->press_control(control());
      break;
    case ScriptEvent::Kind::Release:
      input->release_control(control());
      break;
    case ScriptEvent::Kind::Click:
      input->click_control(control());
      break;
    case ScriptEvent::Kind::TouchDown:
      input->touch_down(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::TouchMove:
      input->touch_move(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::TouchUp:
      input->touch_up(event.touch_id, event.position);
      break;
    case ScriptEvent::Kind::Consent:
      close_consent_dialog(file_, event.place);
      break;
    case ScriptEvent::Kind::ConsentLink:
      open_consent_link(file_, event.place);
      break;
    case ScriptEvent::Kind::AdClose:
      close_showing_ad(file_, event.place);
      break;
    case ScriptEvent::Kind::MouseDown:
      input->mouse_down(event.position);
      break;
    case ScriptEvent::Kind::MouseMove:
      input->mouse_move(event.position);
      break;
    case ScriptEvent::Kind::MouseUp:
      input->mouse_up(event.position);
      break;
    case ScriptEvent::Kind::LeftStick:
      input->controller_left_stick(event.position);
      break;
    case ScriptEvent::Kind::RightStick:
      input->controller_right_stick(event.position);
      break;
    case ScriptEvent::Kind::ButtonDown:
    case ScriptEvent::Kind::ButtonUp:
      // Both kinds share this call; the flag is true for ButtonDown and false for ButtonUp.
      input->controller_button(static_cast<ControllerButton>(*controller_button_from_name(event.name)),
                               event.kind == ScriptEvent::Kind::ButtonDown);
      break;
    case ScriptEvent::Kind::ReleaseAll:
      input->release_all();
      break;
    case ScriptEvent::Kind::Screen:
      // The position holds width and height here, and the casts drop any fraction.
      Engine::current().set_screen_size(static_cast<int>(event.position.x), static_cast<int>(event.position.y));
      break;
    case ScriptEvent::Kind::Reachable:
      device().set_reachability_override(event.flag);
      break;
    case ScriptEvent::Kind::Quit:
      // The loop in feed tests this flag before taking another event, so events after Quit stay
      // unplayed even when due in the same frame.
      quit_ = true;
      break;
  }
}

}  // namespace colony
