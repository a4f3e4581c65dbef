/*
 * Counts the pointers that hold the button and runs handlers when the count leaves or reaches
 * zero; a release over the button also clicks it.
 */
#include "platform/ui/button.h"

#include "platform/scene/scene.h"
#include "platform/ui/ui_handler_codec.h"

namespace colony {

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable_);
  t.field("color", &Button::color_);
  t.field("on_click", &Button::on_click_);
  t.field("on_press", &Button::on_press_);
  t.field("on_release", &Button::on_release_);
  t.operation("click", &Button::click);
}

void Button::set_interactable(bool interactable) {
  // Set first, so release handlers already see the button as non-interactable.
  interactable_ = interactable;
  if (!interactable) end_hold();
}

void Button::run(const std::vector<UiHandler>& handlers, const char* step) {
  // A copy: a handler may change the list (or destroy this button's object).
  const std::vector<UiHandler> copy = handlers;  // NOLINT(performance-unnecessary-copy-initialization): see above
  for (const UiHandler& h : copy) h.invoke(*this, step);
}

void Button::click() {
  // Copied before the handlers run, so a listener they add is first called on the next click.
  const auto listeners = listeners_;
  run(on_click_, "on_click");
  for (const auto& listener : listeners) Scene::guarded(*this, "on_click", listener);
}

void Button::pointer_down(Vec2) {
  // With two fingers, only the first runs on_press.
  if (held_++ == 0) run(on_press_, "on_press");
}

void Button::pointer_up(Vec2, bool over) {
  if (held_ == 0) return;  // the hold already ended (hidden, disabled) while the pointer was down
  if (--held_ == 0) run(on_release_, "on_release");
  // Checked after on_release, whose handlers may have disabled the button; then no click follows.
  if (over && catches_pointer()) click();
}

void Button::pointer_cancel() {
  if (held_ == 0) return;
  if (--held_ == 0) run(on_release_, "on_release");
}

void Button::end_hold() {
  if (held_ == 0) return;
  // Zeroed before the handlers run, so one that disables the button does not run on_release again.
  held_ = 0;
  run(on_release_, "on_release");
}

COLONY_REGISTER_COMPONENT(Button)

}  // namespace colony
