/*
 * Destruction is scheduled once, in awake, so the 4 s count from there and nothing that happens
 * later in this code shortens or extends them.
 */
#include "combat/self_destruct.h"

#include "core/tags.h"
#include "platform/debug/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {

namespace {
constexpr float kLifetime = 4.0f;
}  // namespace

void self_destruct::reflect(TypeBuilder<self_destruct>&) {}

void self_destruct::awake() { scene().destroy(game_object(), kLifetime); }

void self_destruct::on_contact_begin(GameObject& other) {
  if (other.compare_tag(tags::kWall)) log::info("destroy");
}

COLONY_REGISTER_COMPONENT(self_destruct)

}  // namespace colony
