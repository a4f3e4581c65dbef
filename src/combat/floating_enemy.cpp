#include "combat/floating_enemy.h"

#include "platform/scene/reflect.h"

namespace colony {

void floating_enemy::reflect(TypeBuilder<floating_enemy>& t) {
  t.field("healthbar", &floating_enemy::healthbar);
  t.field("health", &floating_enemy::health);
  t.operation("power", &floating_enemy::power);
}

void floating_enemy::awake() { maxhealth = health; }

void floating_enemy::power(float damage) {
  health -= damage;
  show_health(healthbar, health, maxhealth);
}

COLONY_REGISTER_COMPONENT(floating_enemy)

}  // namespace colony
