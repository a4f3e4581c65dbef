/*
 * Takes hits for a creature whose maximum health is not registered as a field but copied from its
 * starting health.
 */
#include "core/floating_enemy.h"

#include "core/health.h"
#include "platform/scene/reflect.h"
#include "platform/visual/feedback.h"

namespace colony {

void floating_enemy::reflect(TypeBuilder<floating_enemy>& t) {
  t.field("healthbar", &floating_enemy::healthbar);
  t.field("health", &floating_enemy::health);
  t.operation("power", &floating_enemy::power);
}

// With a starting health of 250, a hit of 50 fills the bar to 200 / 250 = 0.8.
void floating_enemy::awake() { maxhealth = health; }

void floating_enemy::power(float damage) {
  Feedback::damaged(game_object(), damage);
  take_damage(health, maxhealth, healthbar, damage);
}

COLONY_REGISTER_COMPONENT(floating_enemy)

}  // namespace colony
