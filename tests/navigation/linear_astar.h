#pragma once
// The waypoint search written the plain way, step for step: linear node lookup, the
// open-list choice by a scan that lets a later equal total win, list membership by
// scans, and fresh lists for every search. The graph's own search must give the same
// results; the tests and the benchmark compare the two.

#include <vector>

#include "navigation/graph.h"

namespace colony::reference {

inline Node* find_node(const Graph& graph, Ref<GameObject> id) {
  for (const auto& node : graph.nodes)
    if (node->id.handle() == id.handle()) return node.get();
  return nullptr;
}

inline float distance(const Node& a, const Node& b) {
  const float dx = a.xPos - b.xPos;
  const float dy = a.yPos - b.yPos;
  const float dz = a.zPos - b.zPos;
  return dx * dx + dy * dy + dz * dz;
}

inline int lowest_f(const std::vector<Node*>& list) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(list.size()); ++i)
    if (list[i]->f <= list[best]->f) best = i;
  return best;
}

inline bool contains(const std::vector<Node*>& list, const Node* node) {
  for (const Node* n : list)
    if (n == node) return true;
  return false;
}

inline void reconstruct_path(Graph& graph, Node* start, Node* end) {
  graph.pathList.clear();
  graph.pathList.push_back(end);
  if (start != end) {
    Node* p = end->cameFrom;
    while (p != start && p != nullptr) {
      graph.pathList.insert(graph.pathList.begin(), p);
      p = p->cameFrom;
    }
  }
  graph.pathList.insert(graph.pathList.begin(), start);
}

inline bool astar(Graph& graph, Ref<GameObject> startId, Ref<GameObject> endId) {
  Node* start = find_node(graph, startId);
  Node* end = find_node(graph, endId);
  if (start == nullptr || end == nullptr) return false;
  std::vector<Node*> open;
  std::vector<Node*> closed;
  start->g = 0.0f;
  start->h = distance(*start, *end);
  start->f = start->h;
  open.push_back(start);
  while (!open.empty()) {
    const int i = lowest_f(open);
    Node* current = open[i];
    if (current->id.handle() == endId.handle()) {
      reconstruct_path(graph, start, end);
      return true;
    }
    open.erase(open.begin() + i);
    closed.push_back(current);
    for (Edge* edge : current->edgelist) {
      Node* n = edge->endNode;
      if (contains(closed, n)) continue;
      const float t = current->g + distance(*current, *n);
      bool accept = false;
      if (!contains(open, n)) {
        open.push_back(n);
        accept = true;
      } else if (t < n->g) {
        accept = true;
      }
      if (accept) {
        n->cameFrom = current;
        n->g = t;
        n->h = distance(*n, *end);
        n->f = n->g + n->h;
      }
    }
  }
  return false;
}

}  // namespace colony::reference
