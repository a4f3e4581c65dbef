#pragma once
// The on-screen joystick: a press inside its rect (mouse or finger) grabs the knob,
// which follows the pointer up to `radius` UI units from the centre (0: half the
// rect's smaller side), scaled with its canvas like the rect, and springs back on
// release. Its value is the knob's offset
// over the radius, 0 inside the dead zone. The Input facade adds it to the
// "Horizontal" and "Vertical" axes.

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer_target.h"

namespace colony {

template <class T>
class TypeBuilder;

class Joystick : public Component, public PointerTarget {
 public:
  static void reflect(TypeBuilder<Joystick>& t);

  // x right, y up, each -1 to 1; 0 while hidden, disabled or at rest.
  Vec2 value() const;
  float dead_zone() const { return dead_zone_; }
  void set_dead_zone(float dead_zone) { dead_zone_ = dead_zone; }
  // In screen pixels: the radius field times the canvas scale.
  float radius() const;
  void set_radius(float radius) { radius_ = radius; }
  // Where the pointer holds the knob, from the centre in pixels.
  Vec2 knob_offset() const { return knob_; }
  // Where the knob is drawn: held, where the pointer holds it; otherwise where the keys
  // or the controller's stick steer, so the knob shows every way of steering.
  Vec2 shown_knob_offset() const;
  bool held() const { return held_ > 0; }

  bool catches_pointer() const override { return enabled(); }
  void pointer_down(Vec2 screen_px) override;
  void pointer_drag(Vec2 screen_px) override { drag_to(screen_px); }
  void pointer_up(Vec2 screen_px, bool over) override;
  void pointer_cancel() override;

  void awake() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  void drag_to(Vec2 screen_px);

  float dead_zone_ = 0.1f;
  float radius_ = 0.0f;
  Vec2 knob_{0.0f};
  int held_ = 0;
};

}  // namespace colony
