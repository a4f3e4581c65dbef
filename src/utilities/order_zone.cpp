/*
 * Measures the player's distance each frame and gives the member its order once; `given` then
 * makes later frames return at once.
 */
#include "utilities/order_zone.h"

#include "core/tags.h"
#include "platform/debug/trace.h"
#include "platform/scene/reflect.h"
#include "platform/scene/scene.h"

namespace colony {

void OrderZone::reflect(TypeBuilder<OrderZone>& t) {
  t.field("member", &OrderZone::member);
  t.field("point", &OrderZone::point);
  t.field("radius", &OrderZone::radius);
  t.field("given", &OrderZone::given);
}

void OrderZone::update() {
  if (given) return;
  const GameObject* player = scene().find_with_tag(tags::kPlayer);
  // The limit itself is outside: with a radius of 3, 2.99 triggers the order and 3.0 does not.
  if (!player || glm::distance(player->transform().position(), transform().position()) >= radius) return;
  given = true;
  member->enemy_point(point);
  member->this_player(member->game_object());
  member->attack_controll = 1;
  if (Trace::enabled()) Trace::event("order", {{"member", member->game_object().path()}, {"point", point->path()}});
}

COLONY_REGISTER_COMPONENT(OrderZone)

}  // namespace colony
