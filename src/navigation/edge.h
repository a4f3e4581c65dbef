#pragma once
// A one-way link of the waypoint graph.

namespace colony {

class Node;

class Edge {
 public:
  Edge(Node* from, Node* to) : startNode(from), endNode(to) {}

  Node* startNode;
  Node* endNode;
};

}  // namespace colony
