/*
 * Decodes links from the scene's JSON and builds the graph from them once, in start(); update()
 * then only draws it. Nodes must all exist before the first link is handled, because AddEdge adds
 * nothing when either end has no node.
 */
#include "navigation/wp_manager.h"

#include "platform/scene/reflect.h"

namespace colony {

template <>
struct FieldCodec<Link> {
  static constexpr const char* expected = "a link {node1, node2, dir: \"UNI\" or \"BI\"}";
  static void read(Link& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.fail(expected);
    for (auto it = j.begin(); it != j.end(); ++it) {
      c.push_place(it.key());
      if (it.key() == "node1") {
        FieldCodec<Ref<GameObject>>::read(v.node1, *it, c);
      } else if (it.key() == "node2") {
        FieldCodec<Ref<GameObject>>::read(v.node2, *it, c);
      } else if (it.key() == "dir") {
        if (*it == "UNI")
          v.dir = UNI;
        else if (*it == "BI")
          v.dir = BI;
        else
          c.fail("\"UNI\" or \"BI\"");
      } else {
        // Leaving the key's place first makes the failure point at the link itself.
        c.pop_place();
        c.fail(std::string(expected) + ", not \"" + it.key() + "\"");
      }
      c.pop_place();
    }
  }
  // The direction holds no handle, so only the two ends need remapping.
  static void remap(Link& v, const HandleRemap& map) {
    FieldCodec<Ref<GameObject>>::remap(v.node1, map);
    FieldCodec<Ref<GameObject>>::remap(v.node2, map);
  }
};

void WPManager::reflect(TypeBuilder<WPManager>& t) {
  t.field("waypoints", &WPManager::waypoints);
  t.field("links", &WPManager::links);
}

void WPManager::start() {
  if (waypoints.empty()) return;
  for (const Ref<GameObject>& wp : waypoints) graph.AddNode(*wp, true, true, true);
  for (const Link& link : links) {
    graph.AddEdge(link.node1, link.node2);
    // Edges are one-way, so a BI link between A and B becomes two: A to B, then B to A.
    if (link.dir == BI) graph.AddEdge(link.node2, link.node1);
  }
}

void WPManager::update() { graph.debugDraw(); }

COLONY_REGISTER_COMPONENT(WPManager)

}  // namespace colony
