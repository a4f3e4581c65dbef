/*
 * Registers a companion's fields by name and takes the hits made on it, reporting each to Feedback
 * before its health drops.
 */
#include "core/team.h"

#include "core/health.h"
#include "platform/scene/reflect.h"
#include "platform/visual/feedback.h"

namespace colony {

// Agent and Anim are left out because the companion looks them up itself.
void Team::reflect(TypeBuilder<Team>& t) {
  t.field("Player", &Team::Player);
  t.field("enemy", &Team::enemy);
  t.field("Distance", &Team::Distance);
  t.field("enmy_dist", &Team::enmy_dist);
  t.field("Fire_Rate", &Team::Fire_Rate);
  t.field("IsWith_Player", &Team::IsWith_Player);
  t.field("attack_enemy", &Team::attack_enemy);
  t.field("Phealthbar", &Team::Phealthbar);
  t.field("Health", &Team::Health);
  t.field("Maxhealth", &Team::Maxhealth);
  t.field("attack_controll", &Team::attack_controll);
  t.field("Ray_rotater", &Team::Ray_rotater);
  t.field("Attack_Distance", &Team::Attack_Distance);
  t.field("Attack_Power", &Team::Attack_Power);
  t.operation("Power", &Team::Power);
}

void Team::Power(float damage) {
  Feedback::damaged(game_object(), damage);
  // Levels::check_queen compares the queen's Health with 5 each frame, so Health must stay in
  // points, not become a fraction.
  take_damage(Health, Maxhealth, Phealthbar, damage);
}

COLONY_REGISTER_COMPONENT(Team)

}  // namespace colony
