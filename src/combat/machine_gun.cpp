/*
 * Every update turns the base toward the target and hands aim_and_fire the offset at full length,
 * not as a unit direction.
 */
#include "combat/machine_gun.h"

#include "combat/launcher_reflect.h"
#include "platform/scene/reflect.h"

namespace colony {

void machine_gun::reflect(TypeBuilder<machine_gun>& t) { reflect_launcher(t); }

void machine_gun::update() {
  const Vec3 aim = target->transform().position();
  Transform& base = parent->transform();
  const Vec3 to_target = aim - base.position();
  base.look_at(aim);
  aim_and_fire(to_target);
}

COLONY_REGISTER_COMPONENT(machine_gun)

}  // namespace colony
