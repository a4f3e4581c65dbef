/*
 * Tests the way from waypoint objects to a driven route, and the checkpoint lists and waypoint
 * labels beside it. WPManager turns its waypoints and links into a graph in the first frame; a
 * GoTo call on FollowPath then searches that graph, and later frames move the car along the path
 * stored there. So the route tests set up, run a frame, give an order, and then check both the
 * graph's path and the follower's currentWP, goal and position. The checkpoint tests compare a
 * list sorted with culture_compare against one in the order found, and the label tests watch the
 * names that WaypointDebug hands out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/culture_compare.h"
#include "navigation/follow_path.h"
#include "navigation/game_enviroment.h"
#include "navigation/game_environment.h"
#include "navigation/waypoint_debug.h"
#include "navigation/wp_manager.h"
#include "platform/debug/debug_draw.h"
#include "platform/visual/text_mesh.h"
#include "support/test_world.h"

namespace colony::test {
namespace {

// Reads through each ref, so the objects must still be alive.
std::vector<std::string> names(const std::vector<Ref<GameObject>>& objects) {
  std::vector<std::string> out;
  for (const auto& o : objects) out.push_back(o->name());
  return out;
}

// Built piece by piece: GCC 12 warns falsely on string + chains at -O3.
std::string numbered(const char* prefix, int i) {
  std::string text = prefix;
  text += std::to_string(i);
  return text;
}

// Waypoints on a line along +x, 10 apart, linked as given, with a manager and a
// follower; the manager builds its graph when the scene starts (the first frame).
struct Route {
  // Held by reference, so a test declares its TestWorld before the Route and the world outlives
  // it.
  TestWorld& world;
  std::vector<GameObject*> wps;
  WPManager* manager = nullptr;
  FollowPath* follower = nullptr;
  GameObject* car = nullptr;

  // The numbers in links are indices into wps and must be below count; they are not checked here.
  Route(TestWorld& w, int count, const std::vector<std::tuple<int, int, direction>>& links, Vec3 car_at = Vec3(0))
      : world(w) {
    GameObject& holder = world.object("Waypoints");
    for (int i = 0; i < count; ++i) {
      GameObject& wp = world.object(numbered("W", i), &holder);
      wp.transform().set_position(Vec3(10.0f * static_cast<float>(i), 0, 0));
      wps.push_back(&wp);
    }
    manager = &world.add<WPManager>(holder);
    for (GameObject* wp : wps) manager->waypoints.emplace_back(wp);
    for (auto [a, b, d] : links) manager->links.push_back(Link{Ref<GameObject>(wps[a]), Ref<GameObject>(wps[b]), d});
    car = &world.object("Car");
    car->set_active(false);  // the follower reads the manager when it is created
    car->transform().set_position(car_at);
    follower = &world.add<FollowPath>(*car);
    follower->wpManager = Ref<GameObject>(holder);
    // Must come after wpManager is set: activating the car is what creates the follower's running
    // state, and that reads the manager.
    car->set_active(true);
    // Without this frame the graph would still be empty when a test gives its first GoTo order.
    world.frames(1);
  }
  Vec3 at() const { return car->transform().position(); }
  const Graph& graph() const { return manager->graph; }
};

TEST(FollowPath, OneWayLinkLetsItGoButNotBack) {
  TestWorld world;
  Route route(world, 3, {{0, 1, BI}, {1, 2, UNI}});
  route.follower->GoToHeli();  // waypoint 2
  ASSERT_EQ(route.graph().getPathLength(), 3);
  world.seconds(8.0f);
  EXPECT_LT(glm::length(route.at() - Vec3(20, 0, 0)), 1.0f);
  EXPECT_EQ(route.follower->currentNode.get(), route.wps[2]);

  // No way back from 2: the old path stays and is driven again from its first point.
  route.follower->GoToRuin();
  // Waypoint 2 has no outgoing link, so the search fails and pathList keeps its 3 points. A search
  // that had started at waypoint 0 would have found it at once and left a length of 2.
  EXPECT_EQ(route.graph().getPathLength(), 3);
  EXPECT_EQ(route.follower->currentWP, 0);
  world.frames(1);
  EXPECT_EQ(route.follower->goal.get(), route.wps[0]) << "heads back to the path's start";
  world.seconds(8.0f);
  // From about x = 20 the car drives straight toward waypoint 0, although no link leads back:
  // links limit the search, not the movement.
  EXPECT_LT(route.at().x, 15.0f);
}

// The car is 8 away from waypoint 0, yet the search starts and ends there. Such a path holds the
// waypoint twice, hence the length of 2 and the same object at both points.
TEST(FollowPath, GoToRuinAtTheStartDrivesToWaypointZero) {
  TestWorld world;
  Route route(world, 1, {}, Vec3(0, 0, -8));
  route.follower->GoToRuin();
  ASSERT_EQ(route.graph().getPathLength(), 2);
  EXPECT_EQ(route.graph().getPathPoint(0).get(), route.wps[0]);
  EXPECT_EQ(route.graph().getPathPoint(1).get(), route.wps[0]);
  world.seconds(4.0f);
  EXPECT_LT(glm::length(route.at() - Vec3(0, 0, 0)), 1.0f);
  // Both points have been passed, so currentWP equals the path length. That is the finished state,
  // one past the last valid index.
  EXPECT_EQ(route.follower->currentWP, 2);
  const Vec3 stopped = route.at();
  world.seconds(1.0f);
  // Compared exactly, so even a small drift after arrival fails.
  EXPECT_EQ(route.at(), stopped) << "idle at the end of the path";
  EXPECT_TRUE(world.log().lines().empty()) << world.log().text();
}

// The car starts 0.5 from waypoint 0, which already counts as reached. A single frame must
// therefore raise currentWP from 0 to 1, take waypoint 1 as the goal and start moving, with no
// frame lost standing still.
TEST(FollowPath, WithinReachPassesOnInTheSameFrameAndDrivesLevel) {
  TestWorld world;
  Route route(world, 3, {{0, 1, UNI}, {1, 2, UNI}}, Vec3(0.5f, 0, 0));
  route.wps[1]->transform().set_position(Vec3(10, 0.5f, 0));  // the follower aims at its own height
  route.follower->GoToHeli();
  world.frames(1);
  EXPECT_EQ(route.follower->currentWP, 1);
  EXPECT_EQ(route.follower->goal.get(), route.wps[1]);
  EXPECT_GT(route.at().x, 0.5f) << "already moving on to the next point";
  world.seconds(6.0f);
  // Waypoint 1 lies 0.5 higher, so steering at its real position would have changed y. The exact 0
  // shows that the height never entered the movement.
  EXPECT_EQ(route.at().y, 0.0f);
  EXPECT_LT(glm::length(route.at() - Vec3(20, 0, 0)), 1.0f);
  EXPECT_EQ(route.follower->currentWP, 3);
}

// GoBehindHeli asks for waypoint index 5, and this route has 0 and 1. The guard turns the failure
// into one log line, and the path length of 0 shows that no path was stored before it.
TEST(FollowPath, TooFewWaypointsEndsTheCallOnly) {
  TestWorld world;
  Route route(world, 2, {{0, 1, UNI}});
  Scene::guarded(*route.follower, "GoBehindHeli", [&] { route.follower->GoBehindHeli(); });
  EXPECT_EQ(route.graph().getPathLength(), 0);
  EXPECT_EQ(world.log().count("index 5"), 1u);
}

TEST(WPManager, BuildsNodesThenBothWaysForBiAndHidesTheWaypoints) {
  TestWorld world;
  GameObject& holder = world.object("Other");
  std::vector<GameObject*> wps;
  for (int i = 0; i < 3; ++i) {
    GameObject& wp = world.object(numbered("P", i), &holder);
    GameObject& label = world.object("Label", &wp);
    world.add<TextMesh>(label);
    wps.push_back(&wp);
  }
  auto& manager = world.add<WPManager>(holder);
  for (GameObject* wp : wps) manager.waypoints.emplace_back(wp);
  manager.links = {Link{Ref<GameObject>(wps[0]), Ref<GameObject>(wps[1]), BI},
                   Link{Ref<GameObject>(wps[1]), Ref<GameObject>(wps[2]), UNI}};
  world.frames(2);
  // Edges follow the order of the links. The BI link gives 0 to 1 and then 1 to 0, the UNI link
  // gives 1 to 2, so there are 3 edges from 2 links and edges[1] is the way back.
  ASSERT_EQ(manager.graph.nodes.size(), 3u);
  ASSERT_EQ(manager.graph.edges.size(), 3u);
  EXPECT_EQ(manager.graph.edges[1]->startNode->id.get(), wps[1]);
  EXPECT_EQ(manager.graph.edges[1]->endNode->id.get(), wps[0]);
  EXPECT_EQ(wps[0]->find_child("Label"), nullptr) << "labels vanish at run time";
  DebugDraw::set_enabled(true);
  world.frames(1);
  DebugDraw::set_enabled(false);
  // 3 edges at 2 lines each make 6; the two directions of the BI link are drawn separately.
  EXPECT_EQ(DebugDraw::lines().size(), 6u) << "each edge drawn every frame, red and its blue end";
  // The UNI link gives waypoint 2 no outgoing edge, so even its neighbour 1 is out of reach from
  // there.
  EXPECT_TRUE(manager.graph.AStar(Ref<GameObject>(wps[2]), Ref<GameObject>(wps[0])) == false);
}

// The link joins two live objects, but neither is listed in waypoints. Nodes come from that list
// alone, so the link must not bring any in.
TEST(WPManager, NoWaypointsReadsNoLinks) {
  TestWorld world;
  GameObject& a = world.object("A");
  GameObject& b = world.object("B");
  auto& manager = world.add<WPManager>(world.object("Manager"));
  manager.links = {Link{Ref<GameObject>(a), Ref<GameObject>(b), BI}};
  world.frames(1);
  EXPECT_TRUE(manager.graph.nodes.empty());
  EXPECT_TRUE(manager.graph.edges.empty());
}

TEST(WPManager, ReadsLinksFromSceneDataAndNamesABadOne) {
  const std::string objects = R"({"format": 1, "objects": [
      {"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [4, 0, 0]},
      {"name": "Net", "components": [{"type": "WPManager", "waypoints": ["A", "B"],
                                      "links": [{"node1": "A", "node2": "B", "dir": DIR}]}]}]})";
  // Puts a raw JSON value in place of DIR, so callers pass the quotes themselves and can also pass
  // a bare number. The search is case-sensitive and skips the key "dir".
  auto with = [&](const std::string& dir) {
    std::string text = objects;
    text.replace(text.find("DIR"), 3, dir);
    return text;
  };
  {
    TestWorld world;
    world.load_text(with("\"BI\""), "net.json");
    world.frames(1);
    const auto& manager = *world.scene().find("Net")->get_component<WPManager>();
    ASSERT_EQ(manager.links.size(), 1u);
    EXPECT_EQ(manager.links[0].dir, BI);
    EXPECT_EQ(manager.graph.edges.size(), 2u);
  }
  // A number is refused just like an unknown word: scene data has to spell the direction out. The
  // message must name the file, the field and the accepted words, so that a bad entry can be found
  // from the log.
  for (const char* bad : {"\"SIDEWAYS\"", "1"}) {
    TestWorld world;
    try {
      world.load_text(with(bad), "net.json");
      // Reached when load_text did not throw; without it, accepted bad data would let the test
      // pass.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const std::exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("net.json"), std::string::npos) << what;
      EXPECT_NE(what.find("dir"), std::string::npos) << what;
      EXPECT_NE(what.find("\"UNI\" or \"BI\""), std::string::npos) << what;
    }
  }
}

struct OrderCase {
  const char* a;
  const char* b;
  // The expected order as -1, 0 or 1.
  int sign;
};

// Digits compare one character at a time, so "Checkpoint10" comes before "Checkpoint2" because 1
// is below 2. Case matters only when the letters are otherwise equal: "A1" precedes "a2" on the
// digit, although "a" precedes "A". Byte order would differ, putting "Banana" before "apple" and
// "~" after the digits.
TEST(CultureCompare, ReadsTextOrderNotNumbersOrBytes) {
  const OrderCase cases[] = {
      {"Checkpoint1", "Checkpoint10", -1},
      {"Checkpoint10", "Checkpoint2", -1},
      {"Checkpoint2", "Checkpoint1", 1},
      {"apple", "Banana", -1},
      {"Banana", "apple", 1},
      {"cp", "Cp", -1},
      {"Cp", "cp", 1},
      {"same", "same", 0},
      {"a b", "a1", -1},
      {"A1", "a2", -1},
      {"", "a", -1},
      {"a1", "aa", -1},  // digits before letters
      {"0", "a", -1},
      {"0", "z", -1},
      {"9", "A", -1},
      {"9", "Z", -1},
      {"-", "0", -1},  // punctuation before digits
      {"~", "9", -1},
      {"z", "\xc3\xa9", -1},  // outside ASCII after the letters
      {"\x7f", "\x80", -1},
      {"z", "\x80", -1},
      {"~", "0", -1},
      {"a", "A", -1},  // same letters: lower case first
      {"z", "Z", -1},
  };
  for (const OrderCase& c : cases) {
    const int got = culture_compare(c.a, c.b);
    // Reduces the result to its sign, so culture_compare may return any magnitude.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// GameEnvironment sorts its list by name and GameEnviroment keeps the order the tag search found,
// here the order of creation. The class names differ by one letter, so take care which one a line
// uses.
TEST(Checkpoints, SortedByNameOrAsFoundAndBuiltAgainAfterALoad) {
  TestWorld world;
  for (const char* name : {"Checkpoint10", "Checkpoint2", "Checkpoint1"}) world.object(name).set_tag("Checkpoint");
  world.object("Other");
  GameObject& hidden = world.object("Checkpoint0");
  hidden.set_tag("Checkpoint");
  hidden.set_active(false);  // the tag search finds active objects only
  EXPECT_EQ(names(GameEnvironment::Singleton().Checkpoints()),
            (std::vector<std::string>{"Checkpoint1", "Checkpoint10", "Checkpoint2"}));
  EXPECT_EQ(names(GameEnviroment::singleton().Checkpoints()),
            (std::vector<std::string>{"Checkpoint10", "Checkpoint2", "Checkpoint1"}));
  // Kept: a checkpoint made later is not added, and the list is the same list.
  world.object("Checkpoint3").set_tag("Checkpoint");
  // Compares addresses: a second call must hand back the stored list, not build an equal one.
  EXPECT_EQ(&GameEnvironment::Singleton().Checkpoints(), &GameEnvironment::Singleton().Checkpoints());
  EXPECT_EQ(GameEnvironment::Singleton().Checkpoints().size(), 3u);

  // The kept lists refer to objects that this removes, so both must be built again on the next
  // call.
  world.scene().unload();  // another load: the old objects are gone
  world.object("B").set_tag("Checkpoint");
  world.object("a").set_tag("Checkpoint");
  world.object("B").set_tag("Checkpoint");
  // Sorting by bytes would put "B" before "a". The two objects named "B" both stay, since entries
  // are objects and not unique names.
  EXPECT_EQ(names(GameEnvironment::Singleton().Checkpoints()), (std::vector<std::string>{"a", "B", "B"}));
  EXPECT_EQ(names(GameEnviroment::singleton().Checkpoints()), (std::vector<std::string>{"B", "a", "B"}));
}

// Equal names compare as 0, so the sort has to be stable. The objects are told apart by address
// because their names cannot do it.
TEST(Checkpoints, EqualNamesKeepTheOrderFound) {
  TestWorld world;
  GameObject& first = world.object("Same");
  GameObject& second = world.object("Same");
  first.set_tag("Checkpoint");
  second.set_tag("Checkpoint");
  const auto& list = GameEnvironment::Singleton().Checkpoints();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].get(), &first);
  EXPECT_EQ(list[1].get(), &second);
}

// Labels are objects tagged "wp" under a waypoint group, each with a text and a WaypointDebug.
GameObject& label(TestWorld& world, const std::string& name, GameObject& parent) {
  GameObject& o = world.object(name, &parent);
  // Made inactive before the components go on, so WaypointDebug does not run until the text and
  // tag are in place. The object is returned inactive and the caller switches it on.
  o.set_active(false);
  o.set_tag("wp");
  world.add<TextMesh>(o);
  world.add<WaypointDebug>(o);
  return o;
}

TEST(WaypointDebug, RenumbersLeavingTheDestroyedOneOut) {
  TestWorld world;
  GameObject& group = world.object("Route");
  GameObject& x = label(world, "X", group);
  GameObject& y = label(world, "Y", group);
  GameObject& z = label(world, "Z", group);
  for (GameObject* o : {&x, &y, &z}) o->set_active(true);
  EXPECT_EQ(x.name(), "X") << "not under a fresh \"WayPoint\": no renumbering";
  // The label being destroyed triggers the renumbering while others are still tagged "wp". If y
  // were counted, z would become WP003 instead of WP002.
  world.scene().destroy(y);
  world.frames(1);
  EXPECT_EQ(x.name(), "WP001");
  EXPECT_EQ(z.name(), "WP002");
}

TEST(WaypointDebug, RenumbersWhenMadeUnderAFreshWaypointAndShowsTheParentsName) {
  TestWorld world;
  GameObject& a = world.object("A");
  a.set_tag("wp");
  GameObject& b = world.object("B");
  b.set_tag("wp");
  GameObject& fresh = world.object("WayPoint");
  GameObject& text = world.object("Label", &fresh);
  // The label stays off until it has its text. Switching it on under a parent named "WayPoint"
  // then renumbers at once, which is why the names of a and b are checked before any frame runs.
  text.set_active(false);
  world.add<TextMesh>(text);
  world.add<WaypointDebug>(text);
  text.set_active(true);
  EXPECT_EQ(a.name(), "WP001");
  EXPECT_EQ(b.name(), "WP002");
  world.frames(1);
  // The parent carries no "wp" tag, so the renumbering left its name alone.
  EXPECT_EQ(text.get_component<TextMesh>()->text, "WayPoint");
  fresh.set_name("Gate");
  // The text follows the parent's name while running, so one frame after the rename is enough.
  world.frames(1);
  EXPECT_EQ(text.get_component<TextMesh>()->text, "Gate");
}

}  // namespace
}  // namespace colony::test
