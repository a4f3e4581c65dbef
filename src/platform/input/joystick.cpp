/*
 * Turns a pointer's position into a steering vector. Pointer calls move the knob offset, kept in
 * screen pixels, and value() divides it by the radius at the time of reading. Disabling drops the
 * hold and centres the knob, but the input module keeps the joystick listed until it is destroyed.
 */
#include "platform/input/joystick.h"

#include <algorithm>

#include "platform/input/input_module.h"
#include "platform/scene/reflect.h"
#include "platform/ui/rect_transform.h"

namespace colony {

void Joystick::reflect(TypeBuilder<Joystick>& t) {
  t.field("dead_zone", &Joystick::dead_zone_);
  t.field("radius", &Joystick::radius_);
}

float Joystick::radius() const {
  const RectTransform* rect = game_object().get_component<RectTransform>();
  if (radius_ > 0.0f) return rect ? radius_ * rect->scale() : radius_;
  if (!rect) return 0.0f;
  const ScreenRect r = rect->rect();
  return std::min(r.width, r.height) * 0.5f;
}

Vec2 Joystick::value() const {
  const float r = radius();
  if (!is_active_and_enabled() || r <= 0.0f) return Vec2(0.0f);
  // With a radius of 80, a knob at (4, 4) gives (0.05, 0.05); its length, 0.07, is under the
  // default dead zone of 0.1, so the result is zero.
  const Vec2 v = glm::clamp(knob_ / r, Vec2(-1.0f), Vec2(1.0f));
  return glm::length(v) < dead_zone_ ? Vec2(0.0f) : v;
}

Vec2 Joystick::shown_knob_offset() const {
  if (held_ > 0) return knob_;
  const InputModule* input = InputModule::current();
  if (!input || !enabled()) return knob_;
  Vec2 steer = input->steering_besides_joysticks();
  // Steering of (1, 1) is 1.41 long and would put the knob outside its circle.
  if (const float length = glm::length(steer); length > 1.0f) steer /= length;
  return steer * radius();
}

void Joystick::drag_to(Vec2 screen_px) {
  const RectTransform* rect = game_object().get_component<RectTransform>();
  if (!rect) return;
  const Vec2 offset = screen_px - rect->rect().center();
  const float r = radius();
  const float length = glm::length(offset);
  // At radius 100, an offset of (120, 160) is 200 long and becomes (60, 80).
  knob_ = length > r && length > 0.0f ? offset * (r / length) : offset;
}

void Joystick::pointer_down(Vec2 screen_px) {
  ++held_;
  drag_to(screen_px);
}

void Joystick::pointer_up(Vec2, bool) { pointer_cancel(); }

void Joystick::pointer_cancel() {
  // A release can arrive after on_disable has zeroed the count, so it stops at zero.
  held_ = std::max(0, held_ - 1);
  if (held_ == 0) knob_ = Vec2(0.0f);
}

void Joystick::awake() {
  if (InputModule* input = InputModule::current()) input->add_joystick(*this);
}

void Joystick::on_disable() {
  held_ = 0;
  knob_ = Vec2(0.0f);
}

void Joystick::on_destroy() {
  if (InputModule* input = InputModule::current()) input->remove_joystick(*this);
}

COLONY_REGISTER_COMPONENT(Joystick)

}  // namespace colony
