#include "platform/ui/button.h"

#include "platform/scene/scene.h"
#include "platform/ui/ui_handler_codec.h"

namespace colony {

void Button::reflect(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable_);
  t.field("color", &Button::color_);
  t.field("on_click", &Button::on_click_);
  t.operation("click", &Button::click);
}

void Button::set_interactable(bool interactable) {
  interactable_ = interactable;
  if (!interactable) pressed_ = false;
}

void Button::click() {
  // Copies: a handler may change the list (or destroy this button's object).
  const std::vector<UiHandler> handlers = on_click_;
  const auto listeners = listeners_;
  for (const UiHandler& h : handlers) h.invoke(*this, "on_click");
  for (const auto& listener : listeners) Scene::guarded(*this, "on_click", listener);
}

void Button::pointer_down(Vec2) { pressed_ = true; }

void Button::pointer_up(Vec2, bool over) {
  const bool was_pressed = pressed_;
  pressed_ = false;
  if (was_pressed && over && catches_pointer()) click();
}

COLONY_REGISTER_COMPONENT(Button)

}  // namespace colony
