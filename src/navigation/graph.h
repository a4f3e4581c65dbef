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
  // (Edges go in through here: the search keeps a packed copy of them.)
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
  // What the search reads per node, packed by node index; the nodes' own search values
  // are written when a search ends.
  struct Hot {
    float x, y, z;
    float g, h, f;
    int came;  // index of the predecessor, or -1
    unsigned opened, closed, order;
  };
  Node* findNode(Ref<GameObject> id) const;
  static float distance(const Node& a, const Node& b);
  // Rebuilds the packed copies after nodes or edges were added.
  void refresh();

  std::unordered_map<uint64_t, Node*> first_node_;  // object handle -> its first node
  // Packed copies of the nodes and their edges' ends (each node's in edgelist order).
  std::vector<Hot> hot_;
  std::vector<uint64_t> keys_;
  std::vector<int> edge_begin_;
  std::vector<int> edge_end_;
  size_t packed_nodes_ = 0;
  size_t packed_edges_ = 0;
  // A min-heap of keys that order the open list: the total's bits above (totals are
  // never negative, so their bits sort as the numbers do), and below the complement of
  // when the node joined, so among equal totals the later one comes first. Kept
  // between searches for its memory.
  std::vector<uint64_t> open_;
  std::vector<int> touched_;  // nodes in the order they joined this search's open list
  unsigned search_ = 0;
};

}  // namespace colony
