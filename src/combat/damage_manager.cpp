/*
 * Swaps a creature for a corpse: Dead() spawns the body, copies the pose bone by bone, schedules
 * its removal and only then switches the creature off.
 */
#include "combat/damage_manager.h"

#include <string>

#include "platform/debug/trace.h"
#include "platform/device/device.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"
#include "platform/visual/feedback.h"

namespace colony {

namespace {
constexpr float kBodyLifetime = 4.0f;
}  // namespace

void DamageManager::reflect(TypeBuilder<DamageManager>& t) {
  t.field("deadbody", &DamageManager::deadbody);
  t.operation("Dead", &DamageManager::Dead);
}

void DamageManager::Dead(int suffix) {
  // Checked before the first side effect, so a bad index neither vibrates nor spawns. The sign
  // test comes first because a negative int would turn into a huge size_t.
  if (suffix < 0 || static_cast<size_t>(suffix) >= deadbody.size()) return;
  const GameObject& model = *deadbody[static_cast<size_t>(suffix)];
  Transform& self = transform();
  GameObject& body = scene().instantiate(model, self.position(), self.rotation());
  device().vibrate();
  Feedback::died(game_object());
  CopyTransformsRecurse(self, body);
  scene().destroy(body, kBodyLifetime);
  game_object().set_active(false);
  // Copies of one template share a path; the id tells the creatures apart.
  if (Trace::enabled())
    Trace::event("death", {{"path", game_object().path()}, {"id", std::to_string(game_object().id())}});
}

void DamageManager::CopyTransformsRecurse(const Transform& src, GameObject& dst) {
  // The parent is placed before its children: moving it later would carry them away from the world
  // pose they had just been given.
  dst.transform().set_position(src.position());
  dst.transform().set_rotation(src.rotation());
  const GameObject& from = src.game_object();
  for (const auto& child : dst.children()) {
    for (const auto& candidate : from.children()) {
      if (candidate->name() != child->name()) continue;
      CopyTransformsRecurse(candidate->transform(), *child);
      break;
    }
  }
}

COLONY_REGISTER_COMPONENT(DamageManager)

}  // namespace colony
