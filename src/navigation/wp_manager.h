#pragma once
// Puts the waypoint graph into the scene: the waypoints and links set in the scene
// become nodes and edges when the scene starts, and the edges are drawn every frame
// as debug lines.

#include <vector>

#include "navigation/graph.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

enum direction { UNI = 0, BI = 1 };

struct Link {
  Ref<GameObject> node1;
  Ref<GameObject> node2;
  direction dir = UNI;
};

class WPManager final : public Component {
 public:
  static void reflect(TypeBuilder<WPManager>& t);

  std::vector<Ref<GameObject>> waypoints;  // their order gives the indices a follower uses
  std::vector<Link> links;
  Graph graph;

  void start() override;
  void update() override;
};

}  // namespace colony
