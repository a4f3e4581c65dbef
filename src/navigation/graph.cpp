#include "navigation/graph.h"

#include <algorithm>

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

void collect_labels(GameObject& object, std::vector<TextMesh*>& out) {
  for (TextMesh* label : object.get_components<TextMesh>()) out.push_back(label);
  for (const auto& child : object.children())
    if (child->active_self()) collect_labels(*child, out);
}

// The better of two open entries: the smaller total, and among equal totals the one
// that joined the open list later.
bool worse(const auto& a, const auto& b) { return a.f != b.f ? a.f > b.f : a.order < b.order; }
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
  first_node_.try_emplace(id.handle().key(), node.get());
  nodes.push_back(std::move(node));
}

Node* Graph::findNode(Ref<GameObject> id) const {
  auto it = first_node_.find(id.handle().key());
  return it == first_node_.end() ? nullptr : it->second;
}

float Graph::distance(const Node& a, const Node& b) {
  const float dx = a.xPos - b.xPos;
  const float dy = a.yPos - b.yPos;
  const float dz = a.zPos - b.zPos;
  return dx * dx + dy * dy + dz * dz;
}

void Graph::AddEdge(Ref<GameObject> fromNode, Ref<GameObject> toNode) {
  Node* from = findNode(fromNode);
  Node* to = findNode(toNode);
  if (!from || !to) return;
  edges.push_back(std::make_unique<Edge>(from, to));
  from->edgelist.push_back(edges.back().get());
}

bool Graph::AStar(Ref<GameObject> startId, Ref<GameObject> endId) {
  Node* start = findNode(startId);
  Node* end = findNode(endId);
  if (!start || !end) return false;

  // Stamps instead of lists: a node is open when it was opened and not closed in this
  // search, so nothing is cleared between searches.
  const unsigned search = ++search_;
  if (search == 0) {  // the stamps wrapped: old ones could read as current
    for (auto& node : nodes) node->opened_in_ = node->closed_in_ = 0;
    search_ = 1;
  }
  unsigned joined = 0;
  open_.clear();
  auto push = [this](Node& node) {
    open_.push_back({node.f, node.open_order_, &node});
    std::push_heap(open_.begin(), open_.end(), [](const OpenEntry& a, const OpenEntry& b) { return worse(a, b); });
  };

  start->g = 0.0f;
  start->h = distance(*start, *end);
  start->f = start->h;
  start->opened_in_ = search_;
  start->open_order_ = joined++;
  push(*start);

  const Handle goal = endId.handle();
  while (!open_.empty()) {
    std::pop_heap(open_.begin(), open_.end(), [](const OpenEntry& a, const OpenEntry& b) { return worse(a, b); });
    const OpenEntry entry = open_.back();
    open_.pop_back();
    Node& current = *entry.node;
    // Left behind when the node was closed, or when its cost improved.
    if (current.closed_in_ == search_ || entry.f != current.f) continue;

    if (current.id.handle() == goal) {
      reconstructPath(start, end);
      return true;
    }
    current.closed_in_ = search_;

    for (Edge* edge : current.edgelist) {
      Node& n = *edge->endNode;
      if (n.closed_in_ == search_) continue;
      const float t = current.g + distance(current, n);
      if (n.opened_in_ != search_) {
        n.opened_in_ = search_;
        n.open_order_ = joined++;
      } else if (!(t < n.g)) {
        continue;
      }
      n.cameFrom = &current;
      n.g = t;
      n.h = distance(n, *end);
      n.f = n.g + n.h;
      push(n);
    }
  }
  return false;
}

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

void Graph::debugDraw() const {
  for (const auto& edge : edges)
    DebugDraw::line(edge->startNode->id->transform().position(), edge->endNode->id->transform().position(), kEdgeColor);
  for (const auto& edge : edges) {
    const Vec3 from = edge->endNode->id->transform().position();
    const Vec3 back = edge->startNode->id->transform().position() - from;
    DebugDraw::ray(from, back * kEdgeEndPart, kEdgeEndColor);
  }
}

}  // namespace colony
