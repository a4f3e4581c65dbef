#include "companions/player_member.h"

#include "platform/scene/reflect.h"

namespace colony {

namespace {
constexpr int kOrdered = 1;
constexpr float kArrivedWithin = 5.0f;
}  // namespace

void player_member::reflect(TypeBuilder<player_member>& t) {
  t.field("this_selected_player", &player_member::this_selected_player);
  t.field("pointt", &player_member::pointt);
  t.field("attack_controll", &player_member::attack_controll);
  t.field("dist", &player_member::dist);
}

void player_member::awake() { agent = game_object().get_component<NavMeshAgent>(); }

void player_member::update() {
  if (attack_controll != kOrdered) return;
  const Vec3 point = pointt->transform().position();
  dist = glm::distance(point, this_selected_player->transform().position());
  if (dist > kArrivedWithin) {
    // Set anew every frame, so a moving point is followed.
    agent->set_destination(point);
    return;
  }
  // The agent is not stopped: it finishes its way under its own stopping rules.
  attack_controll = 0;
  this_selected_player.reset();
}

COLONY_REGISTER_COMPONENT(player_member)

}  // namespace colony
