/*
 * Keeps the health record of an enemy and registers its fields by name. A hit enters through
 * power, which reports it to Feedback before the shared take_damage lowers health and redraws the
 * bar.
 */
#include "core/enemy_script.h"

#include "core/health.h"
#include "platform/scene/reflect.h"
#include "platform/visual/feedback.h"

namespace colony {

void Enemy_Script::reflect(TypeBuilder<Enemy_Script>& t) {
  t.field("healthbar", &Enemy_Script::healthbar);
  t.field("player", &Enemy_Script::player);
  t.field("canvas", &Enemy_Script::canvas);
  t.field("distance", &Enemy_Script::distance);
  t.field("Dist_1", &Enemy_Script::Dist_1);
  t.field("Ray_rotater", &Enemy_Script::Ray_rotater);
  t.field("firerate", &Enemy_Script::firerate);
  t.field("Enemy_insight", &Enemy_Script::Enemy_insight);
  t.field("health", &Enemy_Script::health);
  t.field("maxhealth", &Enemy_Script::maxhealth);
  t.field("Enemy", &Enemy_Script::Enemy);
  t.field("attack_distance", &Enemy_Script::attack_distance);
  t.field("attack_power", &Enemy_Script::attack_power);
  t.operation("power", &Enemy_Script::power);
}

// Replaces whatever value the field held before.
void Enemy_Script::awake() { firerate = true; }

void Enemy_Script::power(float damage) {
  // Comes first so that the hit is reported even when a missing bar ends take_damage.
  Feedback::damaged(game_object(), damage);
  take_damage(health, maxhealth, healthbar, damage);
}

COLONY_REGISTER_COMPONENT(Enemy_Script)

}  // namespace colony
