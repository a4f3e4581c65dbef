#include "combat/player_trajectory.h"

#include "combat/launcher_reflect.h"
#include "platform/scene/reflect.h"

namespace colony {

void player_trajectory::reflect(TypeBuilder<player_trajectory>& t) { reflect_launcher(t); }

void player_trajectory::update() {
  if (!Can_attack) return;
  const Vec3 aim = target->transform().position();
  Transform& base = parent->transform();
  const Vec3 to_target = normalize_or_zero(aim - base.position());
  base.look_at(aim);
  base.set_local_euler_angles(Vec3(0.0f, base.local_euler_angles().y, 0.0f));
  // Its fire gate opens only while the target's elevation seen from the base is below 40.
  aim_and_fire(to_target);
}

COLONY_REGISTER_COMPONENT(player_trajectory)

}  // namespace colony
