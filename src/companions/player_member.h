#pragma once
// A clan member that can be sent to a point: while the order is given it walks there,
// until the member whose arrival counts is within 5 of it; then the order ends by
// itself. Orders come from scene events (a trigger zone, a button).

#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class player_member : public Component {
 public:
  static void reflect(TypeBuilder<player_member>& t);

  Ref<GameObject> this_selected_player;  // emptied when the order ends
  Ref<GameObject> pointt;
  int attack_controll = 0;  // 1 while the order is given; any other value is no order
  float dist = 0.0f;

  void awake() override;
  void update() override;

  void enemy_point(Ref<GameObject> target) { pointt = target; }
  void this_player(Ref<GameObject> target) { this_selected_player = target; }

 private:
  Ref<NavMeshAgent> agent;
};

}  // namespace colony
