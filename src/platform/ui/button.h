#pragma once
// A pressable control: a press and a release over the same button clicks it, and the
// click calls its handlers in order (at the release). A non-interactable button
// takes no presses.
//
// Hold-to-act buttons (attack, eat) use the press and release handlers instead:
// on_press runs when the first pointer goes down on the button, on_release when the
// last one that pressed it lets go, wherever it is then. A hold also ends, with its
// on_release, when the button is hidden, disabled or made non-interactable, or the
// input is let go (the window lost focus); only a scene change drops it silently.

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
  const std::vector<UiHandler>& on_press() const { return on_press_; }
  const std::vector<UiHandler>& on_release() const { return on_release_; }
  void add_handler(UiHandler handler) { on_click_.push_back(std::move(handler)); }
  void add_press_handler(UiHandler handler) { on_press_.push_back(std::move(handler)); }
  void add_release_handler(UiHandler handler) { on_release_.push_back(std::move(handler)); }
  // Called after the scene's handlers on each click.
  void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  // Held down by a pointer (for drawing).
  bool pressed() const { return held_ > 0; }

  // Runs the handlers as a click would, whatever the button's state.
  void click();

  bool catches_pointer() const override { return interactable_ && enabled(); }
  void pointer_down(Vec2 screen_px) override;
  void pointer_up(Vec2 screen_px, bool over) override;
  void pointer_cancel() override;
  void pointer_drop() override { held_ = 0; }
  void on_disable() override { end_hold(); }

 private:
  // Every pointer lets go at once; on_release runs if any held the button.
  void end_hold();
  void run(const std::vector<UiHandler>& handlers, const char* step);

  bool interactable_ = true;
  Vec4 color_{1.0f};
  std::vector<UiHandler> on_click_;
  std::vector<UiHandler> on_press_;
  std::vector<UiHandler> on_release_;
  std::vector<std::function<void()>> listeners_;
  int held_ = 0;  // pointers holding the button down
};

}  // namespace colony
