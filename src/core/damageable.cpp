/*
 * Finds the damage record that answers for an object that was hit, and draws health on a bar.
 */
#include "core/damageable.h"

#include "platform/scene/game_object.h"
#include "platform/ui/image.h"

namespace colony {

void Damageable::show_health(const Ref<Image>& bar, float health, float maximum) {
  bar->set_fill_amount(health / maximum);
}

Damageable* damageable_on(const GameObject& object) { return object.get_component<Damageable>(); }

Damageable* damageable_on_or_above(const GameObject& object) {
  // Starts at the object itself, so its own record wins over any ancestor's.
  for (const GameObject* o = &object; o; o = o->parent())
    if (Damageable* d = damageable_on(*o)) return d;
  return nullptr;
}

}  // namespace colony
