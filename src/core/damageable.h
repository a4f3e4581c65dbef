#pragma once
// The shared health record: what every creature that can be hurt offers the others.
// A ray or contact that hits a creature reaches its damage call through this
// interface, found on the object that was hit.

#include "platform/scene/handle.h"

namespace colony {

class GameObject;
class Image;

class Damageable {
 public:
  // The creature's own damage call (`Power`, `power` or `Hit`): health drops by `damage`
  // and the bar shows health / maximum. Health is not clamped and the sign of the damage
  // is not tested: death is the owner's business, in its own per-frame step.
  virtual void apply_damage(float damage) = 0;
  virtual float current_health() const = 0;
  virtual float maximum_health() const = 0;
  // The image whose fill shows the health; empty when the scene gave none.
  virtual const Ref<Image>& health_bar() const = 0;

 protected:
  ~Damageable() = default;
  // The record's display rule, shared by every damage call. A missing bar ends the
  // call, after health has changed.
  static void show_health(const Ref<Image>& bar, float health, float maximum);
};

// The damage call on `object` itself, or nullptr: the collider a ray meets belongs to
// the creature's own object.
Damageable* damageable_on(const GameObject& object);
// The damage call on `object` or on its nearest ancestor that has one (a creature's
// collider kept on a child object).
Damageable* damageable_on_or_above(const GameObject& object);

}  // namespace colony
