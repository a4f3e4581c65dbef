#pragma once
// One waypoint of the graph: the scene object it stands for, its position when the
// node was made (never refreshed) and the working values of the last search that
// reached it.

#include <vector>

#include "platform/math/math.h"
#include "platform/scene/game_object.h"

namespace colony {

class Edge;

class Node {
 public:
  Node(Ref<GameObject> object, Vec3 position) : id(object), xPos(position.x), yPos(position.y), zPos(position.z) {}

  Ref<GameObject> getId() const { return id; }

  std::vector<Edge*> edgelist;  // leaving this node, in the order added
  Ref<GameObject> id;
  float xPos = 0.0f;
  float yPos = 0.0f;
  float zPos = 0.0f;
  float f = 0.0f;
  float g = 0.0f;
  float h = 0.0f;
  Node* cameFrom = nullptr;

 private:
  friend class Graph;
  int index_ = 0;  // the place in the graph's list
};

}  // namespace colony
