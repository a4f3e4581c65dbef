#pragma once
// A pressable control: a press and a release over the same button clicks it, and the
// click calls its handlers in order (at the release). A non-interactable button
// takes no presses.

#include <functional>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_target.h"
#include "platform/ui/ui_handler.h"

namespace colony {

template <class T>
class TypeBuilder;

class Button : public Component, public PointerTarget {
 public:
  static void reflect(TypeBuilder<Button>& t);

  bool interactable() const { return interactable_; }
  void set_interactable(bool interactable);
  Vec4 color() const { return color_; }
  void set_color(Vec4 color) { color_ = color; }
  const std::vector<UiHandler>& on_click() const { return on_click_; }
  void add_handler(UiHandler handler) { on_click_.push_back(std::move(handler)); }
  // Called after the scene's handlers on each click.
  void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  // Held down by a pointer (for drawing).
  bool pressed() const { return pressed_; }

  // Runs the handlers as a click would, whatever the button's state.
  void click();

  bool catches_pointer() const override { return interactable_ && enabled(); }
  void pointer_down(Vec2 screen_px) override;
  void pointer_up(Vec2 screen_px, bool over) override;
  void pointer_cancel() override { pressed_ = false; }
  void on_disable() override { pressed_ = false; }

 private:
  bool interactable_ = true;
  Vec4 color_{1.0f};
  std::vector<UiHandler> on_click_;
  std::vector<std::function<void()>> listeners_;
  bool pressed_ = false;
};

}  // namespace colony
