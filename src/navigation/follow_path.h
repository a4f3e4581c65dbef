#pragma once
// Drives its object along a waypoint path like a vehicle: it always moves along its
// own nose and turns towards the next point, counting a point reached within
// `accuracy`. Idle until GoToHeli, GoToRuin or GoBehindHeli (scene events) asks the
// manager's graph for a path; at the end it keeps the last point as the next start.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;
class Graph;
class WPManager;

class FollowPath final : public Component {
 public:
  static void reflect(TypeBuilder<FollowPath>& t);

  Ref<GameObject> goal;
  float speed = 5.0f;
  float accuracy = 1.0f;
  float rotSpeed = 2.0f;
  Ref<GameObject> wpManager;
  std::vector<Ref<GameObject>> wps;
  Ref<GameObject> currentNode;
  int currentWP = 0;
  Graph* g = nullptr;  // the manager's graph, while the manager lives

  void awake() override;
  void late_update() override;

  void GoToHeli();
  void GoToRuin();
  void GoBehindHeli();

 private:
  void go_to(int waypoint_index);
  // The manager's graph, or none once the manager is gone.
  Graph* graph();

  Ref<WPManager> manager_;
};

}  // namespace colony
