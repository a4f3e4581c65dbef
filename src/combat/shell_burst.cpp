/*
 * When a trigger contact begins, the other object is tested and, if it stops shells, this
 * component's own object is destroyed.
 */
#include "combat/shell_burst.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {

void ShellBurst::reflect(TypeBuilder<ShellBurst>&) {}

bool ShellBurst::stops_shells(const GameObject& other) {
  if (other.get_component<Rigidbody>()) return false;  // creatures, food: flown through
  // One enabled collider that is not a trigger is enough: a trigger zone plus a solid box stops
  // the shell, the zone alone does not.
  for (const auto& component : other.components())
    if (auto* collider = dynamic_cast<const Collider*>(component.get()))
      if (collider->enabled() && !collider->is_trigger) return true;
  return false;
}

void ShellBurst::on_trigger_begin(GameObject& other) {
  if (stops_shells(other)) scene().destroy(game_object());
}

COLONY_REGISTER_COMPONENT(ShellBurst)

}  // namespace colony
