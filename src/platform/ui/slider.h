#pragma once
// A horizontal slider from min (left) to max (right). A player's press or drag moves
// the value to the pointer and calls the change handlers with the new value; setting
// the value from code does not call them. The knob is a circle as tall as the rect and
// travels between half the rect's height in from either end, so it stays under the
// pointer that drags it.

#include <functional>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_target.h"
#include "platform/ui/ui_handler.h"

namespace colony {

template <class T>
class TypeBuilder;

// A slider's handler: a float operation bound without an argument gets the value.
struct SliderHandler : UiHandler {};

class Slider : public Component, public PointerTarget {
 public:
  static void reflect(TypeBuilder<Slider>& t);

  float min_value() const { return min_; }
  float max_value() const { return max_; }
  void set_range(float min, float max);
  // Always within the range.
  float value() const;
  // From code: no handlers run.
  void set_value(float value);
  // The value as a fraction of the range, for drawing.
  float normalized_value() const;
  bool interactable() const { return interactable_; }
  void set_interactable(bool interactable) { interactable_ = interactable; }
  Vec4 color() const { return color_; }
  const std::vector<SliderHandler>& on_value_changed() const { return on_value_changed_; }
  void add_handler(SliderHandler handler) { on_value_changed_.push_back(std::move(handler)); }
  void add_listener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

  bool catches_pointer() const override { return interactable_ && enabled(); }
  void pointer_down(Vec2 screen_px) override { drag_to(screen_px); }
  void pointer_drag(Vec2 screen_px) override { drag_to(screen_px); }

 private:
  void drag_to(Vec2 screen_px);

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  bool interactable_ = true;
  Vec4 color_{1.0f};
  std::vector<SliderHandler> on_value_changed_;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace colony
