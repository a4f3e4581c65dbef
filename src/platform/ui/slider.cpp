/*
 * Turns a pointer position into a slider value and reports changes. Both press and drag end in
 * drag_to, which maps the pointer's x to a fraction of the range, stores it through set_value and
 * then runs the scene's handlers followed by the listeners added in code. The range is put in
 * order wherever a value is clamped, since loaded fields need not have min below max.
 */
#include "platform/ui/slider.h"

#include <algorithm>

#include "platform/scene/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_handler_codec.h"

namespace colony {

template <>
struct FieldCodec<SliderHandler> {
  static constexpr const char* expected = FieldCodec<UiHandler>::expected;
  static void read(SliderHandler& v, const Json& j, LoadContext& c) { read_ui_handler(v, j, c, true); }
  static void remap(SliderHandler& v, const HandleRemap& map) { FieldCodec<UiHandler>::remap(v, map); }
};

void Slider::reflect(TypeBuilder<Slider>& t) {
  t.field("min", &Slider::min_);
  t.field("max", &Slider::max_);
  t.field("value", &Slider::value_);
  t.field("interactable", &Slider::interactable_);
  t.field("color", &Slider::color_);
  t.field("on_value_changed", &Slider::on_value_changed_);
  t.operation("set_value", &Slider::set_value);
}

void Slider::set_range(float min, float max) {
  min_ = std::min(min, max);
  max_ = std::max(min, max);
}

float Slider::value() const { return std::clamp(value_, std::min(min_, max_), std::max(min_, max_)); }

void Slider::set_value(float value) { value_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_)); }

// An empty range would divide zero by zero. A reversed one still works: min 10, max 0 and value 10
// give 0.
float Slider::normalized_value() const { return max_ == min_ ? 0.0f : (value() - min_) / (max_ - min_); }

void Slider::drag_to(Vec2 screen_px) {
  const RectTransform* rect_transform = game_object().get_component<RectTransform>();
  if (!rect_transform) return;
  const ScreenRect r = rect_transform->rect();
  // The knob, a circle as tall as the rect, travels between half its height in from
  // each end: the value follows the knob's centre, which stays under the pointer.
  const float inset = std::min(0.5f * r.height, 0.5f * r.width);
  // For a rect at x 100, 200 wide and 20 high, inset is 10 and travel 180, so a pointer at x 190
  // gives t = 80 / 180, about 0.44. A rect no wider than it is high has no travel and yields min.
  const float travel = r.width - 2.0f * inset;
  const float t = travel > 0.0f ? std::clamp((screen_px.x - r.x - inset) / travel, 0.0f, 1.0f) : 0.0f;
  const float old = value();
  set_value(min_ + (max_ - min_) * t);
  if (value() == old) return;
  const float now = value();
  // Both lists are copied, so a handler that adds another does not disturb the loops.
  const std::vector<SliderHandler> handlers = on_value_changed_;
  const auto listeners = listeners_;
  for (const SliderHandler& h : handlers) h.invoke(*this, "on_value_changed", now);
  for (const auto& listener : listeners) Scene::guarded(*this, "on_value_changed", [&] { listener(now); });
}

COLONY_REGISTER_COMPONENT(Slider)

}  // namespace colony
