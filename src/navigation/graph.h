#pragma once
// A directed graph over waypoint objects with an A* search that keeps the last path
// found. Costs and the estimate to the end are squared distances, so several short
// hops beat one long one. Ties between equal estimated totals go to the node that
// joined the open list last, and a node whose cost improves keeps its place: the
// search gives exactly the paths of a plain list-scanning A*, on a heap instead.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "navigation/edge.h"
#include "navigation/node.h"

namespace colony {

class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Appends a node for `id` at its current world position (a second node for the same
  // object is made, but lookups find the first). Then removes, as asked, its collider,
  // its renderer and the objects of the 3D text labels on it and its active descendants.
  void AddNode(GameObject& id, bool removeRenderer, bool removeCollider, bool removeId);
  // A node for an object at a given place, touching nothing in the scene (tools, tests).
  void AddNode(Ref<GameObject> id, Vec3 position);
  // One edge from the first object's node to the second's; nothing when either has none.
  void AddEdge(Ref<GameObject> fromNode, Ref<GameObject> toNode);

  // True when a path was found: pathList holds it, start first. False leaves pathList.
  bool AStar(Ref<GameObject> startId, Ref<GameObject> endId);
  void reconstructPath(Node* start, Node* end);
  int getPathLength() const { return static_cast<int>(pathList.size()); }
  // The caller keeps the index within the path (outside, the call ends as a bad index).
  Ref<GameObject> getPathPoint(int index) const;
  void printPath() const;
  // Every edge as a red line, and its last twentieth in blue at the end it points to.
  void debugDraw() const;

  std::vector<std::unique_ptr<Edge>> edges;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Node*> pathList;

 private:
  struct OpenEntry {
    float f;
    unsigned order;
    Node* node;
  };
  Node* findNode(Ref<GameObject> id) const;
  static float distance(const Node& a, const Node& b);

  std::unordered_map<uint64_t, Node*> first_node_;  // object handle -> its first node
  std::vector<OpenEntry> open_;                     // a heap, kept between searches for its memory
  unsigned search_ = 0;
};

}  // namespace colony
