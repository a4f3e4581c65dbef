/*
 * Holds waypoints as nodes joined by one-way edges and finds routes between them with A*. AddNode
 * and AddEdge build the graph, and AddEdge needs both nodes to exist already. AStar first packs
 * nodes and edges into flat arrays through refresh, searches on those, copies the results back
 * into the nodes and has reconstructPath fill pathList. That list stays until the next successful
 * search, and getPathPoint reads it.
 */
#include "navigation/graph.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "platform/debug/debug_draw.h"
#include "platform/debug/log.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/visual/text_mesh.h"

namespace colony {

namespace {
const Vec4 kEdgeColor{1.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kEdgeEndColor{0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kEdgeEndPart = 0.05f;

// Inactive children are skipped with everything below them. The labels are gathered before the
// caller destroys any, so the walk never runs over objects being removed.
void collect_labels(GameObject& object, std::vector<TextMesh*>& out) {
  for (TextMesh* label : object.get_components<TextMesh>()) out.push_back(label);
  for (const auto& child : object.children())
    if (child->active_self()) collect_labels(*child, out);
}

// Costs here are sums of squares, and the bits of non-negative floats sort like their values, so
// the high half orders by cost. The inverted join order in the low half breaks ties in favour of
// the later node: at equal cost, order 7 gives a smaller key than order 3 and is taken first.
uint64_t open_key(float f, unsigned order) {
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(f)) << 32) | static_cast<uint32_t>(~order);
}
unsigned order_of(uint64_t key) { return ~static_cast<uint32_t>(key); }
float total_of(uint64_t key) { return std::bit_cast<float>(static_cast<uint32_t>(key >> 32)); }
}  // namespace

void Graph::AddNode(GameObject& id, bool removeRenderer, bool removeCollider, bool removeId) {
  AddNode(Ref<GameObject>(id), id.transform().position());
  Scene& scene = id.scene();
  if (removeCollider)
    if (Collider* collider = id.get_component<Collider>()) scene.destroy(*collider);
  if (removeRenderer)
    if (MeshRenderer* renderer = id.get_component<MeshRenderer>()) scene.destroy(*renderer);
  if (removeId && id.active_in_hierarchy()) {
    std::vector<TextMesh*> labels;
    collect_labels(id, labels);
    for (TextMesh* label : labels) scene.destroy(label->game_object());
  }
}

void Graph::AddNode(Ref<GameObject> id, Vec3 position) {
  auto node = std::make_unique<Node>(id, position);
  node->index_ = static_cast<int>(nodes.size());
  // If an object is added twice, both nodes are stored but lookups keep returning the first.
  first_node_.try_emplace(id.handle().key(), node.get());
  nodes.push_back(std::move(node));
}

Node* Graph::findNode(Ref<GameObject> id) const {
  auto it = first_node_.find(id.handle().key());
  return it == first_node_.end() ? nullptr : it->second;
}

// Squared length, the same measure AStar computes inline. It favours short hops: two of length 3
// cost 9 + 9 = 18, while a single one of length 6 costs 36.
float Graph::distance(const Node& a, const Node& b) {
  const float dx = a.xPos - b.xPos;
  const float dy = a.yPos - b.yPos;
  const float dz = a.zPos - b.zPos;
  return dx * dx + dy * dy + dz * dz;
}

void Graph::AddEdge(Ref<GameObject> fromNode, Ref<GameObject> toNode) {
  Node* from = findNode(fromNode);
  Node* to = findNode(toNode);
  // An edge to an object that was never added is dropped silently.
  if (!from || !to) return;
  edges.push_back(std::make_unique<Edge>(from, to));
  // edges owns the Edge; the node keeps a plain pointer, which stays valid when the vector grows
  // because the Edge itself does not move.
  from->edgelist.push_back(edges.back().get());
}

void Graph::refresh() {
  // Only the counts are compared, so a node position changed after packing goes unnoticed until a
  // node or edge is added.
  if (packed_nodes_ == nodes.size() && packed_edges_ == edges.size()) return;
  hot_.resize(nodes.size());
  keys_.resize(nodes.size());
  edge_begin_.assign(nodes.size() + 1, 0);
  edge_end_.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& node = *nodes[i];
    node.index_ = static_cast<int>(i);
    hot_[i] = Hot{node.xPos, node.yPos, node.zPos, node.g, node.h, node.f, -1, 0, 0, 0};
    keys_[i] = node.id.handle().key();
  }
  // A second pass, because each index_ must be set before edges refer to it. Nodes with 2, 0 and 1
  // edges give edge_begin_ 0, 2, 2, 3; the extra last entry closes the final range.
  for (size_t i = 0; i < nodes.size(); ++i) {
    edge_begin_[i] = static_cast<int>(edge_end_.size());
    for (const Edge* edge : nodes[i]->edgelist) edge_end_.push_back(edge->endNode->index_);
  }
  edge_begin_[nodes.size()] = static_cast<int>(edge_end_.size());
  packed_nodes_ = nodes.size();
  packed_edges_ = edges.size();
  // The fresh stamps are 0 and the next search is number 1, so no node starts out as opened or
  // closed.
  search_ = 0;
}

// Returns false when either object has no node or no route exists, and pathList then keeps its
// earlier content.
bool Graph::AStar(Ref<GameObject> startId, Ref<GameObject> endId) {
  Node* start_node = findNode(startId);
  Node* end_node = findNode(endId);
  if (!start_node || !end_node) return false;
  refresh();

  // Stamps instead of lists: a node is open when it was opened and not closed in this
  // search, so nothing is cleared between searches.
  if (++search_ == 0) {  // the stamps wrapped: old ones could read as current
    for (Hot& h : hot_) h.opened = h.closed = 0;
    search_ = 1;
  }
  const unsigned search = search_;
  const std::greater<uint64_t> better;
  const int start = start_node->index_;
  const int end = end_node->index_;
  const Hot goal_place = hot_[end];
  const auto estimate = [&goal_place](const Hot& n) {
    const float dx = n.x - goal_place.x;
    const float dy = n.y - goal_place.y;
    const float dz = n.z - goal_place.z;
    return dx * dx + dy * dy + dz * dz;
  };
  unsigned joined = 0;
  open_.clear();
  touched_.clear();

  Hot& first = hot_[start];
  first.came = -2;  // kept: the start's predecessor is not part of this search
  first.g = 0.0f;
  first.h = estimate(first);
  first.f = first.h;
  first.opened = search;
  first.order = joined++;
  touched_.push_back(start);
  // A single entry is already a valid heap, so no push_heap is needed.
  open_.push_back(open_key(first.f, first.order));

  const uint64_t goal = endId.handle().key();
  bool found = false;
  while (!open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), better);
    const uint64_t key = open_.back();
    open_.pop_back();
    // joined and touched_ grow together, so the node with join order k sits at touched_[k].
    const int at = touched_[order_of(key)];
    Hot& current = hot_[at];
    // Left behind when the node was closed, or when its cost improved.
    if (current.closed == search || total_of(key) != current.f) continue;
    // Tested when taken out rather than when first reached, so a cheaper way to the goal found in
    // between still counts.
    if (keys_[at] == goal) {
      found = true;
      break;
    }
    current.closed = search;

    for (int e = edge_begin_[at]; e < edge_begin_[at + 1]; ++e) {
      const int index = edge_end_[e];
      Hot& n = hot_[index];
      if (n.closed == search) continue;
      const float dx = current.x - n.x;
      const float dy = current.y - n.y;
      const float dz = current.z - n.z;
      const float t = current.g + (dx * dx + dy * dy + dz * dz);
      if (n.opened != search) {
        n.opened = search;
        n.order = joined++;
        touched_.push_back(index);
      } else if (!(t < n.g)) {
        continue;
      }
      n.came = at;
      n.g = t;
      n.h = estimate(n);
      n.f = n.g + n.h;
      // The older entry of an improved node stays in the heap and is skipped later because its
      // total no longer matches.
      open_.push_back(open_key(n.f, n.order));
      std::push_heap(open_.begin(), open_.end(), better);
    }
  }

  // The nodes' own values, as a search over the nodes themselves leaves them.
  for (int index : touched_) {
    const Hot& h = hot_[index];
    Node& node = *nodes[index];
    node.g = h.g;
    node.h = h.h;
    node.f = h.f;
    if (h.came >= 0) node.cameFrom = nodes[h.came].get();
  }
  if (found) reconstructPath(start_node, end_node);
  return found;
}

// Follows cameFrom back from the end and then reverses: C, B, A becomes A, B, C. When start and
// end are the same node the path holds it twice, so its length is 2.
void Graph::reconstructPath(Node* start, Node* end) {
  pathList.clear();
  pathList.push_back(end);
  if (start != end) {
    // Bounded by the node count: links left from earlier searches could otherwise loop.
    size_t steps = 0;
    for (Node* p = end->cameFrom; p && p != start && steps < nodes.size(); p = p->cameFrom, ++steps)
      pathList.push_back(p);
  }
  pathList.push_back(start);
  std::reverse(pathList.begin(), pathList.end());
}

Ref<GameObject> Graph::getPathPoint(int index) const { return element(pathList, index)->id; }

void Graph::printPath() const {
  for (const Node* node : pathList) log::info(node->id ? node->id->name() : std::string("(destroyed)"));
}

// Reads the objects' present positions, whereas the search uses those stored in the nodes, so
// every linked object must still exist here.
void Graph::debugDraw() const {
  for (const auto& edge : edges)
    DebugDraw::line(edge->startNode->id->transform().position(), edge->endNode->id->transform().position(), kEdgeColor);
  for (const auto& edge : edges) {
    const Vec3 from = edge->endNode->id->transform().position();
    const Vec3 back = edge->startNode->id->transform().position() - from;
    // Marks the direction: on an edge 10 long, the last 0.5 before the end node is drawn in the
    // end colour.
    DebugDraw::ray(from, back * kEdgeEndPart, kEdgeEndColor);
  }
}

}  // namespace colony
