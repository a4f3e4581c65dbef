/*
 * Checks the waypoint graph by comparing what AStar returns and leaves behind with fixed answers
 * and with a plain reference search. Comparison tests build two equal graphs, because a search
 * writes g, f, cameFrom and pathList into the graph it runs on and the two must not mix. Plain
 * keys from waypoint() stand in for objects there, and path_of turns the nodes of pathList back
 * into numbers. Where AddNode strips components or debugDraw reads positions, a TestWorld supplies
 * live objects instead.
 */
#include "navigation/graph.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "linear_astar.h"
#include "platform/debug/debug_draw.h"
#include "platform/physics/collider.h"
#include "platform/visual/mesh_renderer.h"
#include "platform/visual/text_mesh.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// Objects for graphs built without a scene: handles of a generation no live object
// has, so they only ever serve as keys.
Ref<GameObject> waypoint(int i) {
  Ref<GameObject> ref;
  // The index is shifted by one, so waypoint 0 has handle index 1 and index 0 belongs to no
  // waypoint. Equal i gives equal handles, which is what lookup by id relies on.
  ref.set_handle(Handle{static_cast<uint32_t>(i + 1), 0xC0DE0000u});
  return ref;
}

// Takes back the + 1 of waypoint(): handle index 3 reads as 2, which is R. It fits graphs keyed by
// waypoint(), not those made from scene objects.
std::vector<int> path_of(const Graph& g) {
  std::vector<int> out;
  for (const Node* n : g.pathList) out.push_back(static_cast<int>(n->id.handle().index) - 1);
  return out;
}

// A graph description that can be poured into several graphs, giving each its own nodes. Nodes go
// in before links, since AddEdge makes no edge while an end has no node. places[i] becomes both
// waypoint(i) and nodes[i].
struct Built {
  std::vector<Vec3> places;
  std::vector<std::pair<int, int>> links;
  void into(Graph& g) const {
    for (size_t i = 0; i < places.size(); ++i) g.AddNode(waypoint(static_cast<int>(i)), places[i]);
    for (auto [a, b] : links) g.AddEdge(waypoint(a), waypoint(b));
  }
};

// Readable names for the positions 0 to 3 in places.
enum { P, Q, R, S };

struct PartCase {
  const char* name;
  Built graph;
  std::vector<std::pair<int, int>> searches;  // run in order on one graph
  // One entry per search, in the same order: the test reads found[i] for searches[i].
  std::vector<bool> found;
  std::vector<int> path;  // pathList after the last search
};

class PartCases : public ::testing::TestWithParam<PartCase> {};

TEST_P(PartCases, FindTheListedPath) {
  const PartCase& c = GetParam();
  Graph ours;
  Graph plain;
  c.graph.into(ours);
  c.graph.into(plain);
  // Searches share the graph, so a failed one is also checked for leaving the earlier pathList
  // alone.
  for (size_t i = 0; i < c.searches.size(); ++i) {
    auto [from, to] = c.searches[i];
    EXPECT_EQ(ours.AStar(waypoint(from), waypoint(to)), c.found[i]) << "search " << i;
    EXPECT_EQ(reference::astar(plain, waypoint(from), waypoint(to)), c.found[i]) << "plain search " << i;
  }
  EXPECT_EQ(path_of(ours), c.path);
  EXPECT_EQ(path_of(plain), c.path);
  EXPECT_EQ(ours.getPathLength(), static_cast<int>(c.path.size()));
}

// Costs are squared distances. In SquaredCostsPreferHops the direct link P to R costs 2 * 2 = 4,
// while the two hops cost 1 + 1 = 2, so R is first opened at 4 and then improved through Q. In
// EqualRoutesGoToTheLaterOpened Q and R both get g = 2, h = 2, f = 4; R was opened later and wins
// the tie, then S, also at 4, wins over Q. The names become test name suffixes, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Graph, PartCases,
    ::testing::Values(
        PartCase{
            "OneWayChainForward", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{P, Q}, {Q, R}}}, {{P, R}}, {true}, {P, Q, R}},
        PartCase{"OneWayChainBackKeepsThePath",
                 {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{P, Q}, {Q, R}}},
                 {{P, R}, {R, P}},
                 {true, false},
                 {P, Q, R}},
        // Q and R mirror each other across the line P-S: equal costs and estimates.
        PartCase{"EqualRoutesGoToTheLaterOpened",
                 {{{0, 0, 0}, {1, 0, 1}, {1, 0, -1}, {2, 0, 0}}, {{P, Q}, {P, R}, {Q, S}, {R, S}}},
                 {{P, S}},
                 {true},
                 {P, R, S}},
        PartCase{"SquaredCostsPreferHops",
                 {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{P, R}, {P, Q}, {Q, R}}},
                 {{P, R}},
                 {true},
                 {P, Q, R}},
        PartCase{"ToItselfIsThatWaypointTwice", {{{0, 0, 0}, {1, 0, 0}}, {{P, Q}}}, {{Q, Q}}, {true}, {Q, Q}},
        PartCase{"UnknownEndFails", {{{0, 0, 0}}, {}}, {{P, Q}}, {false}, {}},
        PartCase{"NothingBeforeTheFirstSuccess", {{{0, 0, 0}, {1, 0, 0}}, {}}, {{P, Q}}, {false}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lookup by id stops at the first match, so the link from Q ends at the node at (0, 0, 0) with
// cost 1. Had it ended at the second P, at (5, 0, 0), the cost would be 4 * 4 = 16.
TEST(Graph, SameObjectTwiceMakesTwoNodesAndLinksTheFirst) {
  Graph g;
  g.AddNode(waypoint(P), Vec3(0, 0, 0));
  g.AddNode(waypoint(Q), Vec3(1, 0, 0));
  g.AddNode(waypoint(P), Vec3(5, 0, 0));
  g.AddEdge(waypoint(Q), waypoint(P));
  ASSERT_EQ(g.nodes.size(), 3u);
  ASSERT_EQ(g.edges.size(), 1u);
  EXPECT_EQ(g.edges[0]->endNode, g.nodes[0].get());
  EXPECT_TRUE(g.nodes[2]->edgelist.empty());
  ASSERT_TRUE(g.AStar(waypoint(Q), waypoint(P)));
  ASSERT_EQ(g.getPathLength(), 2);
  EXPECT_EQ(g.pathList[1], g.nodes[0].get());
  EXPECT_FLOAT_EQ(g.nodes[0]->g, 1.0f);
}

// The unknown waypoint is tried as the end and as the start. Neither call may leave a trace in
// edges or in the existing node's edgelist.
TEST(Graph, EdgeWithAMissingEndIsNotMade) {
  Graph g;
  g.AddNode(waypoint(P), Vec3(0));
  g.AddEdge(waypoint(P), waypoint(Q));
  g.AddEdge(waypoint(Q), waypoint(P));
  EXPECT_TRUE(g.edges.empty());
  EXPECT_TRUE(g.nodes[0]->edgelist.empty());
}

// Random graphs on a small integer lattice: many equal totals, one-way and two-way
// links, duplicate links, self-links and parts that cannot be reached. A run of
// searches goes on one graph, so values left by earlier searches are in play too.
TEST(Graph, SearchMatchesThePlainAlgorithmOnRandomGraphs) {
  // The fixed seed repeats the same sequence on each run of a build, so a round named in a failure
  // can be run again.
  std::mt19937 random(20261225);
  int found = 0;
  int failed = 0;
  for (int round = 0; round < 3000; ++round) {
    const int count = 2 + static_cast<int>(random() % 40);
    // Coordinates run from 0 to span, with y at 0 or 1. A span of 1 leaves 2 * 2 * 2 = 8 places
    // for up to 41 nodes, so nodes often share a place and some links cost 0.
    const int span = 1 + static_cast<int>(random() % 4);
    Built built;
    for (int i = 0; i < count; ++i)
      built.places.emplace_back(static_cast<float>(random() % (span + 1)), static_cast<float>(random() % 2),
                                static_cast<float>(random() % (span + 1)));
    const int link_count = static_cast<int>(random() % (3 * count));
    for (int i = 0; i < link_count; ++i) {
      const int a = static_cast<int>(random() % count);
      const int b = static_cast<int>(random() % count);
      built.links.emplace_back(a, b);
      if (random() % 2) built.links.emplace_back(b, a);
    }
    Graph ours;
    Graph plain;
    built.into(ours);
    built.into(plain);
    for (int search = 0; search < 8; ++search) {
      // Now and then an end that has no node.
      const int from = static_cast<int>(random() % count);
      const int to = static_cast<int>(random() % (count + 1));
      const bool got = ours.AStar(waypoint(from), waypoint(to));
      const bool want = reference::astar(plain, waypoint(from), waypoint(to));
      // ASSERT stops at the first difference. Scores stay in the nodes for later searches, so
      // going on could report follow-up differences instead of the cause.
      ASSERT_EQ(got, want) << "round " << round << " search " << from << " to " << to;
      ASSERT_EQ(path_of(ours), path_of(plain)) << "round " << round << " search " << from << " to " << to;
      for (int i = 0; i < count; ++i) {
        const Node& a = *ours.nodes[i];
        const Node& b = *plain.nodes[i];
        // Exact comparison works because coordinates are small whole numbers: a step costs at most
        // 16 + 1 + 16 = 33, and such sums have no rounding in float. Nodes are compared after
        // failed searches too.
        ASSERT_EQ(a.g, b.g) << "round " << round << " node " << i;
        ASSERT_EQ(a.f, b.f) << "round " << round << " node " << i;
        // 0 can mean "no parent" because waypoint() hands out indices from 1 up.
        ASSERT_EQ(a.cameFrom ? a.cameFrom->id.handle().index : 0u, b.cameFrom ? b.cameFrom->id.handle().index : 0u)
            << "round " << round << " node " << i;
      }
      (got ? found : failed)++;
    }
  }
  // Both outcomes were exercised in bulk.
  EXPECT_GT(found, 5000);
  // The floors are set against 3000 * 8 = 24000 searches, so a change to the generator that nearly
  // removes one outcome shows up here.
  EXPECT_GT(failed, 2000);
}

// A graph that grows between searches: new waypoints and links take part in the next one.
TEST(Graph, NodesAndEdgesAddedAfterASearchAreSearchedToo) {
  Graph ours;
  Graph plain;
  for (Graph* g : {&ours, &plain}) {
    g->AddNode(waypoint(P), Vec3(0, 0, 0));
    g->AddNode(waypoint(Q), Vec3(1, 0, 0));
    g->AddEdge(waypoint(P), waypoint(Q));
  }
  ASSERT_TRUE(ours.AStar(waypoint(P), waypoint(Q)));
  for (Graph* g : {&ours, &plain}) g->AddNode(waypoint(R), Vec3(2, 0, 0));
  // R has no links yet, but a search from a node to itself succeeds at once.
  EXPECT_TRUE(ours.AStar(waypoint(R), waypoint(R)));
  EXPECT_FALSE(ours.AStar(waypoint(Q), waypoint(R)));
  for (Graph* g : {&ours, &plain}) g->AddEdge(waypoint(Q), waypoint(R));
  ASSERT_TRUE(ours.AStar(waypoint(P), waypoint(R)));
  EXPECT_EQ(path_of(ours), (std::vector<int>{P, Q, R}));
  for (Graph* g : {&ours, &plain}) {
    g->AddNode(waypoint(S), Vec3(1, 0, 1));
    g->AddEdge(waypoint(P), waypoint(S));
    g->AddEdge(waypoint(S), waypoint(R));
  }
  ASSERT_TRUE(ours.AStar(waypoint(P), waypoint(R)));
  // This is the first search on plain but the fifth on ours, so values left by the earlier four
  // must not affect the path. The new way through S costs 2 + 2 = 4 against 1 + 1 = 2 through Q.
  ASSERT_TRUE(reference::astar(plain, waypoint(P), waypoint(R)));
  EXPECT_EQ(path_of(ours), path_of(plain));
}

// Both waypoints get the same parts and differ in the flags passed to AddNode. The kept one shows
// that a part missing from the bare one was removed because of the flags.
TEST(Graph, AddNodeTakesThePositionAndRemovesWhatItIsAsked) {
  TestWorld world;
  GameObject& kept = world.object("Kept");
  GameObject& bare = world.object("Bare");
  for (GameObject* wp : {&kept, &bare}) {
    wp->transform().set_position(Vec3(3, 1, 2));
    world.add<BoxCollider>(*wp);
    world.add<MeshRenderer>(*wp);
    GameObject& label = world.object("Label", wp);
    world.add<TextMesh>(label);
    GameObject& hidden = world.object("Hidden", wp);
    GameObject& deep = world.object("Deep", &hidden);
    world.add<TextMesh>(deep);
    hidden.set_active(false);
  }
  Graph g;
  g.AddNode(kept, false, false, false);
  g.AddNode(bare, true, true, true);
  // Removal is checked after a frame, since destruction is a phase of the frame.
  world.frames(1);
  EXPECT_EQ(g.nodes[1]->xPos, 3.0f);
  EXPECT_EQ(g.nodes[1]->yPos, 1.0f);
  EXPECT_EQ(g.nodes[1]->zPos, 2.0f);
  EXPECT_NE(kept.get_component<Collider>(), nullptr);
  EXPECT_NE(kept.get_component<MeshRenderer>(), nullptr);
  EXPECT_NE(kept.find_child("Label"), nullptr);
  EXPECT_EQ(bare.get_component<Collider>(), nullptr);
  EXPECT_EQ(bare.get_component<MeshRenderer>(), nullptr);
  EXPECT_EQ(bare.find_child("Label"), nullptr);
  // Labels under an inactive child are not found.
  EXPECT_NE(bare.find("Hidden/Deep"), nullptr);
}

// The edge is 10 long when the nodes are made and 20 when it is drawn, so an end at x = 20 proves
// that the live positions were read.
TEST(Graph, DrawsEachEdgeRedThenItsLastTwentiethBlue) {
  TestWorld world;
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  b.transform().set_position(Vec3(10, 0, 0));
  Graph g;
  g.AddNode(a, false, false, false);
  g.AddNode(b, false, false, false);
  g.AddEdge(a, b);
  b.transform().set_position(Vec3(20, 0, 0));  // lines follow the objects, not the stored places
  DebugDraw::set_enabled(true);
  DebugDraw::begin_frame();
  g.debugDraw();
  DebugDraw::end_frame();
  DebugDraw::set_enabled(false);
  const auto& lines = DebugDraw::lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].from, Vec3(0, 0, 0));
  EXPECT_EQ(lines[0].to, Vec3(20, 0, 0));
  EXPECT_EQ(lines[0].color, Vec4(1, 0, 0, 1));
  EXPECT_EQ(lines[1].from, Vec3(20, 0, 0));
  // A twentieth of 20 is 1, so the blue piece runs from 20 back to 19 and marks the end the edge
  // leads to. The comparison leaves room for rounding.
  EXPECT_TRUE(approx_equal(lines[1].to, Vec3(19, 0, 0)));
  EXPECT_EQ(lines[1].color, Vec4(0, 0, 1, 1));
}

}  // namespace
}  // namespace colony::test
